"""What the scripts that read or drive the running program through the
accessibility tree (AT-SPI) share: switching accessibility on and off on
the session bus, walking the tree, and finding the program in it."""
import select
import subprocess

import pyatspi


def pause(seconds):
    # Not time.sleep: under libfaketime its clock reads fail.
    select.select([], [], [], seconds)


def set_accessibility(on):
    """As when a screen reader starts (or stops)."""
    subprocess.run(["dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus", "/org/a11y/bus",
                    "org.freedesktop.DBus.Properties.Set", "string:org.a11y.Status", "string:IsEnabled",
                    f"variant:boolean:{'true' if on else 'false'}"], check=True, stdout=subprocess.DEVNULL)


def elements(accessible):
    yield accessible
    for i in range(accessible.childCount):
        child = accessible.getChildAtIndex(i)
        if child is not None:
            yield from elements(child)


def find_application(name, seconds):
    """The running application of that name, or None after seconds."""
    for _ in range(int(seconds / 0.2)):
        desktop = pyatspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            app = desktop.getChildAtIndex(i)
            if app is not None and app.name == name and app.childCount > 0:
                return app
        pause(0.2)
    return None
