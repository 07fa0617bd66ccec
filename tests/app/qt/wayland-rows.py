"""The built program in a Wayland session of KDE's compositor, beside another
program's Wayland window (qt_other_window, the window the user works in),
with the watcher and host of sni-watcher.py and python-dbusmock's
notification daemon on the session bus.
    wayland-rows.py VESPERON_BINARY OTHER_WINDOW_BINARY ROW
Rows:
  xwayland       with XWayland: the program runs through it (its window is
                 an X window), the main window at 0,0 with the layout's
                 size; the tray's item hides and shows it; armed for 62 s
                 while the user works in the other window, the one-minute
                 notice comes, critical, and the countdown opens above the
                 other window and the main window without taking the
                 focus, and stays above when the other window is activated
                 again; the notice's Cancel disarms
  user-platform  with XWayland and QT_QPA_PLATFORM=wayland, the user's own
                 choice: the program runs as a Wayland client, no X window
  wayland-only   without XWayland: the program runs on Wayland; the tray's
                 item hides and shows the window; armed for 8 s (too short
                 for a notice of its own), the countdown's sentence goes out
                 beside the countdown as a critical notice with both
                 answers and follows it; the notice's Postpone moves the
                 action 10 minutes, closes the notice and the countdown
Runs in the session of wayland-session.sh (the mock logind on the private
system bus). The stacking and the places are the compositor's own, read
through its scripting interface; the program is driven through the
accessibility tree."""
import os
import re
import subprocess
import sys

import dbus

from atspi_session import (SENTENCE, Failure, Warned, expect_postponed, logind_requests, pause, program_in_tree,
                           run_row, seconds_of, wait_for)
from kwin_session import MAIN_SIZE, Session
from notification_mock import start_notification_server
from status_notifier import Watcher, Item

OTHER = "Other program"
NOTICE_DELAY = 62
COUNTDOWN_DELAY = 8
ANSWERS = ["CancelButton", "Cancel", "PostponeButton", "Postpone 10 minutes"]


def x_windows():
    return subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^Vesperon$"], capture_output=True,
                          text=True).stdout.split()


def start_program(session, binary, environment=None):
    program = session.start([binary], environment)
    app = program_in_tree()
    wait_for(lambda: session.window("Vesperon", program.pid), 10, "the compositor shows no window of the program")
    return program, Warned(app)


def start_tray_and_notices(session):
    """The watcher and host of the tray's items, and the notification
    server, in the session: the watcher and the server's mock."""
    watcher = Watcher()
    session.processes.append(watcher.process)
    server, mock = start_notification_server()
    session.processes.append(server)
    return watcher, mock


def toggle_from_tray(session, watcher, program):
    """The item is the program's, and each Activate hides, then shows, the
    main window."""
    line = watcher.expect("item ", 10)
    if f"-{program.pid}-" not in line:
        raise Failure(f"not the program's item: {line!r}")
    item = Item(line)
    for shown in (False, True):
        item.call("Activate", 0, 0)
        wait_for(lambda: (session.window("Vesperon", program.pid) is not None) == shown, 5,
                 f"Activate did not {'show' if shown else 'hide'} the window")


def arm(window, seconds):
    window.press("radio button", "Shutdown")
    window.press("radio button", "Set Delay")
    window.enter("text", "Seconds", str(seconds))
    window.press("push button", "Activate")


def notifications(mock):
    """Each Notify the server had: (replaces, body, actions, urgency, timeout)."""
    return [(int(args[1]), str(args[4]), [str(action) for action in args[5]], int(args[6].get("urgency", -1)),
             int(args[7])) for _, args in mock.GetMethodCalls("Notify")]


def check_above(session, program, row, when):
    countdown = session.window("Vesperon", program.pid, smaller_than_main=True)
    main = session.window("Vesperon", program.pid, smaller_than_main=False)
    other = session.window(OTHER)
    if countdown is None or main is None or other is None:
        raise Failure(f"{when}: the compositor lacks a window: {session.kwin.windows()}")
    print(f"wayland [{row}]: {when}: stacking: countdown {countdown['order']} (above: {countdown['above']}), "
          f"main {main['order']}, other {other['order']} (active: {other['active']})")
    if not countdown["above"] or countdown["order"] <= max(main["order"], other["order"]):
        raise Failure(f"{when}: the countdown is not above the other windows: {session.kwin.windows()}")
    if countdown["active"]:
        raise Failure(f"{when}: the countdown took the focus")


def xwayland_row(session, binary, row):
    watcher, mock = start_tray_and_notices(session)
    program, window = start_program(session, binary)
    main = session.window("Vesperon", program.pid)
    shown = x_windows()
    geometry = subprocess.run(["xwininfo", "-id", shown[0]], capture_output=True, text=True).stdout if shown else ""
    size = tuple(int(re.search(rf"{name}: (\d+)", geometry).group(1)) for name in ("Width", "Height")) \
        if geometry else None
    print(f"wayland [{row}]: X windows {shown}; the main window's frame at {main['x']},{main['y']}, "
          f"its client area {size}")
    if len(shown) != 1:
        raise Failure("the program did not run through XWayland")
    if (main["x"], main["y"]) != (0, 0) or size != MAIN_SIZE:
        raise Failure("the main window is not at its place with its size")
    toggle_from_tray(session, watcher, program)

    session.kwin.activate(OTHER)
    arm(window, NOTICE_DELAY)
    session.kwin.activate(OTHER)
    wait_for(lambda: notifications(mock), 5, "no notice reached the notification server")
    window.wait_for_countdown(5)
    _, body, actions, urgency, timeout = notifications(mock)[0]
    print(f"wayland [{row}]: notice {body!r}, urgency {urgency}, timeout {timeout}")
    if "(in 1 minute)" not in body or urgency != 2 or timeout != 0 or actions != ANSWERS:
        raise Failure("the one-minute notice is not the critical one with both answers")
    pause(0.5)
    check_above(session, program, row, "as it opens")
    session.kwin.activate(OTHER)
    check_above(session, program, row, "the other window activated")

    mock.EmitSignal("", "ActionInvoked", "us", [dbus.UInt32(1), "CancelButton"])
    wait_for(lambda: mock.GetMethodCalls("CloseNotification"), 5, "the answered notice was not closed")
    wait_for(lambda: window.countdown() is None, 5, "the countdown stayed after the notice's Cancel")
    if window.main_label("Status:") != "Status: Not Active":
        raise Failure("the notice's Cancel did not disarm")
    if program.poll() is not None:
        raise Failure("the program ended")


def user_platform_row(session, binary, row):
    program, _ = start_program(session, binary, dict(os.environ, QT_QPA_PLATFORM="wayland"))
    pause(0.5)
    print(f"wayland [{row}]: X windows {x_windows()}, compositor {session.window('Vesperon', program.pid)}")
    if x_windows():
        raise Failure("the program went through XWayland though the user asked for Wayland")


def wayland_only_row(session, binary, row):
    if os.environ.get("DISPLAY"):
        raise Failure("this row needs a session without XWayland")
    watcher, mock = start_tray_and_notices(session)
    program, window = start_program(session, binary)
    toggle_from_tray(session, watcher, program)

    arm(window, COUNTDOWN_DELAY)
    window.wait_for_countdown(3)
    given = wait_for(lambda: notifications(mock)[1:] and notifications(mock), 4,
                     "no notice beside the countdown, or it did not follow it")
    for replaces, body, actions, urgency, timeout in given[:2]:
        print(f"wayland [{row}]: notice (replaces {replaces}) {body!r}, urgency {urgency}, timeout {timeout}, "
              f"actions {actions}")
    (first_replaces, first, actions, urgency, timeout), (second_replaces, second, *_) = given[:2]
    if not SENTENCE.match(first) or urgency != 2 or timeout != 0 or actions != ANSWERS or first_replaces != 0:
        raise Failure("the notice beside the countdown is not its sentence, critical, with both answers")
    if second_replaces != 1 or not SENTENCE.match(second) or seconds_of(second) >= seconds_of(first):
        raise Failure("the notice did not follow the countdown in place")

    def postpone():
        mock.EmitSignal("", "ActionInvoked", "us", [dbus.UInt32(1), "PostponeButton"])
        wait_for(lambda: mock.GetMethodCalls("CloseNotification"), 5, "the answered notice was not closed")
        wait_for(lambda: window.countdown() is None, 5, "the countdown stayed after the notice's Postpone")
    expect_postponed(window, postpone, f"wayland [{row}]", "the notice's Postpone")
    # Closed with the countdown, the notice does not come back.
    given = len(notifications(mock))
    pause(1.5)
    if len(notifications(mock)) != given:
        raise Failure(f"notices came after the countdown closed: {notifications(mock)[given:]}")
    if program.poll() is not None:
        raise Failure("the program ended")


ROWS = {"xwayland": xwayland_row, "user-platform": user_platform_row, "wayland-only": wayland_only_row}


def run(binary, other, row):
    session = Session()
    try:
        # The window the user works in, a Wayland client of its own.
        session.start([other], dict(os.environ, QT_QPA_PLATFORM="wayland"))
        wait_for(lambda: session.window(OTHER), 10, "the other program's window did not come")
        ROWS[row](session, binary, row)
        if logind_requests():
            raise Failure("a request reached logind")
    finally:
        session.stop()


def main():
    binary, other, row = sys.argv[1:4]
    if row not in ROWS:
        print(f"wayland: no row named {row}", file=sys.stderr)
        return 2
    return run_row("wayland", row, lambda: run(binary, other, row))


if __name__ == "__main__":
    sys.exit(main())
