"""The warnings before the action in the built program, seen and answered
as a user does: read through the accessibility tree (AT-SPI), clicked with
the real pointer (xdotool) where the tree says a button is on the screen.
    action-warnings.py VESPERON_BINARY ROW [SCREENSHOT.png]
Rows (Shutdown after a delay):
  countdown-postpone  8 s: the countdown window comes up without taking the
                      keyboard from the main window, its sentence counts
                      down; "Postpone 10 minutes" puts the action 10 minutes
                      later and the window goes
  countdown-cancel    8 s: its Cancel disarms: "Not Active", the program
                      goes on, and no request reaches logind after the
                      moment has passed
  countdown-announced 8 s, twice (Cancel between): each time the countdown
                      window opens, a screen reader listening over AT-SPI
                      is told once that a notification came into view,
                      whose plain text is the sentence: what Orca speaks of
                      a window that comes without the focus; nothing more
                      while it stays
  notice-answered     62 s, python-dbusmock's notification daemon on the
                      session bus: the one-minute notice reaches it, critical,
                      with the program's icon and both answers; its
                      "Postpone 10 minutes" moves the action and the
                      notification is closed
  notice-in-tray      62 s, no notification server: the notice shows as the
                      tray icon's message, and goes when the countdown's
                      Cancel is clicked
With SCREENSHOT, the countdown window is photographed there as it shows.
Runs on the desktop of desktop-session.sh (the mock logind on the private
system bus), with a window manager of its own started here: whether a
window shown takes the keyboard is the window manager's decision, made from
what the program asks for."""
import re
import subprocess
import sys
import time

import pyatspi

from atspi_session import (SENTENCE, Events, Failure, Warned, elements, expect_postponed, logind_requests, pause,
                           run_row, seconds_of, showing, started_program, wait_for)
from notification_mock import start_notification_server
from x_desktop import arm, click, countdown_x_properties, photograph, start_window_manager, x_focus

COUNTDOWN_DELAY = 8
NOTICE_DELAY = 62


def countdown_row(window, row, screenshot):
    armed = arm(window, COUNTDOWN_DELAY)
    typing_in = x_focus()
    frame, sentence = window.wait_for_countdown(3)
    first, first_read = seconds_of(sentence.name), time.monotonic()
    if frame.name != "Vesperon":
        raise Failure(f"the countdown window is titled {frame.name!r}")
    box = frame.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    width, height = map(int, subprocess.run(["xdotool", "getdisplaygeometry"], check=True, capture_output=True,
                                            text=True).stdout.split())
    off_centre = (box.x + box.width / 2 - width / 2, box.y + box.height / 2 - height / 2)
    print(f"warnings [{row}]: the countdown window at {box.x},{box.y} {box.width}x{box.height} "
          f"on a {width}x{height} screen")
    if max(map(abs, off_centre)) > 2:
        raise Failure(f"the countdown window is not centred on the screen: {off_centre} off")
    # Shown, it leaves the keyboard where it was.
    pause(0.5)
    if x_focus() != typing_in:
        raise Failure(f"the countdown took the keyboard: focus {x_focus()}, was {typing_in}")
    if frame.getState().contains(pyatspi.STATE_ACTIVE):
        raise Failure("the countdown window became the active window")
    # Any window manager following the desktop's conventions keeps it above
    # the others and gives it no focus on showing; it still takes a click.
    properties = countdown_x_properties()
    for wanted in ("_NET_WM_STATE_ABOVE", "_NET_WM_USER_TIME(CARDINAL) = 0\n",
                   "Client accepts input or input focus: True"):
        if wanted not in properties:
            raise Failure(f"the countdown's X window lacks {wanted.strip()!r}: {properties}")
    if screenshot:
        photograph(frame, screenshot)
    pause(1.6)
    later, passed = seconds_of(window.countdown()[1].name), time.monotonic() - first_read
    print(f"warnings [{row}]: the sentence went from {first} s to {later} s in {passed:.1f} s")
    if later >= first or abs(first - later - passed) > 1.5:
        raise Failure(f"the sentence did not count down: {first} s, then {later} s {passed:.1f} s later")

    if row == "countdown-postpone":
        expect_postponed(window, lambda: click(window.element("push button", "Postpone 10 minutes", frame)),
                         f"warnings [{row}]", "Postpone")
        if window.countdown() is not None:
            raise Failure("the countdown window stayed after Postpone")
    else:
        click(window.element("push button", "Cancel", frame))
        status = window.main_label("Status:")
        if status != "Status: Not Active":
            raise Failure(f"Cancel left {status!r}")
        if window.countdown() is not None:
            raise Failure("the countdown window stayed after Cancel")
        # Past the moment the action would have come.
        pause(max(0.0, COUNTDOWN_DELAY + 1.5 - (time.monotonic() - armed)))


def spoken_on_showing(notification):
    """What Orca says when a notification comes into view, focused or not:
    its role and name, then the text of its plain labels: those showing,
    related to no other object (a field's label is not read), that do not
    repeat the name."""
    texts = []
    for element in elements(notification):
        if element.getRoleName() not in ("label", "static") or element.getRelationSet():
            continue
        if element.getState().contains(pyatspi.STATE_SHOWING) and element.name and \
                element.name not in notification.name:
            texts.append(element.name)
    return [notification.getRoleName(), notification.name] + texts


def countdown_announced(window, row):
    # Orca presents a window that becomes active; of one that only comes
    # into view, it speaks a notification (and a tool tip), not an alert,
    # nor any other role.
    events = Events("object:state-changed:showing")
    try:
        for opening in (1, 2):
            events.heard.clear()
            arm(window, COUNTDOWN_DELAY)
            typing_in = x_focus()
            frame, _ = window.wait_for_countdown(3)
            events.listen(1.0)
            told = [source for _, shown, source in events.heard if shown and source.getRoleName() == "notification"]
            if len(told) != 1 or told[0] != frame:
                heard = [(kind, shown, source.getRoleName(), source.name) for kind, shown, source in events.heard]
                raise Failure(f"opening {opening}: not told once that the countdown came into view: {heard}")
            spoken = spoken_on_showing(frame)
            print(f"warnings [{row}]: opening {opening}: a screen reader says {spoken}")
            if spoken[:2] != ["notification", "Vesperon"] or len(spoken) != 3 or not SENTENCE.match(spoken[2]):
                raise Failure(f"opening {opening}: the countdown would be read as {spoken}")
            if x_focus() != typing_in or frame.getState().contains(pyatspi.STATE_ACTIVE):
                raise Failure(f"opening {opening}: the countdown took the focus to be heard")
            # The sentence goes on counting down; the window is not told again.
            events.heard.clear()
            events.listen(2.5)
            again = [source.name for _, shown, source in events.heard
                     if shown and source.getRoleName() == "notification"]
            if again:
                raise Failure(f"opening {opening}: told again while it stayed open: {again}")
            click(window.element("push button", "Cancel", frame))
            if window.countdown() is not None:
                raise Failure("the countdown window stayed after Cancel")
    finally:
        events.close()


def notice_answered(window, row, mock):
    import dbus  # pylint: disable=import-outside-toplevel
    arm(window, NOTICE_DELAY)
    calls = wait_for(lambda: mock.GetMethodCalls("Notify"), 5, "no notice reached the notification server")
    _, (app_name, replaces, _, summary, body, actions, hints, timeout) = calls[0]
    app_name, replaces, summary, body = str(app_name), int(replaces), str(summary), str(body)
    actions, timeout = [str(action) for action in actions], int(timeout)
    print(f"warnings [{row}]: Notify({app_name!r}, {replaces}, summary {summary!r}, body {body!r}, "
          f"actions {actions}, urgency {int(hints.get('urgency', -1))}, timeout {timeout})")
    if (app_name, replaces, summary) != ("Vesperon", 0, "Vesperon"):
        raise Failure("the notice is not the program's own")
    if not re.fullmatch(r"The computer will shut down at \d\d:\d\d \(in 1 minute\)\. Save your work\.", body):
        raise Failure(f"the notice says {body!r}")
    if actions != ["CancelButton", "Cancel", "PostponeButton", "Postpone 10 minutes"]:
        raise Failure(f"the notice offers {actions}")
    if int(hints.get("urgency", -1)) != 2 or timeout != 0:
        raise Failure("the last minute's notice is not critical")
    width, height, stride, _, _, channels, pixels = hints["image-data"]
    if (width, height, channels, len(pixels)) != (48, 48, 4, stride * height):
        raise Failure(f"the notice's icon is {width}x{height}, {channels} channels, {len(pixels)} bytes")
    def postpone():
        mock.EmitSignal("", "ActionInvoked", "us", [dbus.UInt32(1), "PostponeButton"])
        wait_for(lambda: mock.GetMethodCalls("CloseNotification"), 5, "the answered notice was not closed")
    expect_postponed(window, postpone, f"warnings [{row}]", "the notice's Postpone")


def notice_in_tray(window):
    def tray_message():
        for i in range(window.app.childCount):
            shown = window.app.getChildAtIndex(i)
            if shown is not None and showing(shown) and window.find("label", "The computer will shut down at",
                                                                    shown):
                return shown
        return None

    arm(window, NOTICE_DELAY)
    message = wait_for(tray_message, 5, "no tray message came")
    text = window.element("label", "The computer will shut down at", message).name
    if window.find("label", "Vesperon", message) is None or "(in 1 minute)" not in text:
        raise Failure(f"the tray message says {text!r}")
    frame, _ = window.wait_for_countdown(3)
    click(window.element("push button", "Cancel", frame))
    wait_for(lambda: tray_message() is None, 3, "the tray message stayed after Cancel")
    if window.main_label("Status:") != "Status: Not Active":
        raise Failure("the countdown's Cancel did not disarm")


def run(binary, row, screenshot):
    manager = start_window_manager()
    server, mock = start_notification_server() if row == "notice-answered" else (None, None)
    try:
        with started_program(binary) as (program, app):
            window = Warned(app)
            if row == "countdown-announced":
                countdown_announced(window, row)
            elif row.startswith("countdown-"):
                countdown_row(window, row, screenshot)
            elif row == "notice-answered":
                notice_answered(window, row, mock)
            elif row == "notice-in-tray":
                notice_in_tray(window)
            else:
                raise Failure(f"no row named {row}")
            if program.poll() is not None:
                raise Failure(f"the program ended (status {program.returncode})")
            if logind_requests():
                raise Failure(f"a request reached logind: {logind_requests()}")
    finally:
        for process in (server, manager):
            if process is not None:
                process.terminate()
                process.wait(10)


def main():
    binary, row = sys.argv[1], sys.argv[2]
    screenshot = sys.argv[3] if len(sys.argv) > 3 else None
    return run_row("warnings", row, lambda: run(binary, row, screenshot))


if __name__ == "__main__":
    sys.exit(main())
