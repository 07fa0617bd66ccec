"""The X desktop of desktop-session.sh under a window manager of the
script's own, as a user at the screen has it: which window has the
keyboard, what the window manager reads of the countdown's X window, clicks
with the real pointer where the accessibility tree says a control is, a
photograph of a window, and arming as the user does it."""
import subprocess
import time

import pyatspi

from atspi_session import Failure, pause


def start_window_manager():
    """Openbox, which gives each new window the focus unless it asks not to
    have it; returns once it manages the screen."""
    manager = subprocess.Popen(["openbox", "--sm-disable"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    for _ in range(100):
        check = subprocess.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], capture_output=True, text=True)
        if "window id #" in check.stdout:
            return manager
        if manager.poll() is not None:
            break
        pause(0.1)
    manager.terminate()
    manager.wait(10)
    raise Failure("the window manager did not start")


def x_focus():
    return subprocess.run(["xdotool", "getwindowfocus"], check=True, capture_output=True, text=True).stdout.strip()


def countdown_x_properties():
    """What the window manager reads of the countdown's X window: the
    program's one utility window."""
    found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^Vesperon$"], capture_output=True,
                           text=True).stdout.split()
    for window in found:
        properties = subprocess.run(["xprop", "-id", window, "_NET_WM_WINDOW_TYPE", "_NET_WM_STATE",
                                     "_NET_WM_USER_TIME", "WM_HINTS"], capture_output=True, text=True).stdout
        if "_NET_WM_WINDOW_TYPE_UTILITY" in properties:
            return properties
    raise Failure("no X window of the countdown")


def click(element):
    box = element.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    subprocess.run(["xdotool", "mousemove", str(box.x + box.width // 2), str(box.y + box.height // 2), "click", "1"],
                   check=True)
    pause(0.5)


def photograph(window, path):
    box = window.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    subprocess.run(["import", "-window", "root", "-crop", f"{box.width}x{box.height}+{box.x}+{box.y}", "+repage",
                    path], check=True)
    print(f"warnings: the countdown window ({box.width}x{box.height}) photographed to {path}")


def arm(window, seconds):
    window.press("radio button", "Shutdown")
    window.press("radio button", "Set Delay")
    window.enter("text", "Seconds", str(seconds))
    # Activate clicked with the pointer: the user's last input went to this
    # program just now, and a window it shows next would have the focus by
    # right unless it asks not to.
    click(window.element("push button", "Activate"))
    return time.monotonic()
