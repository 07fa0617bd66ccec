"""python-dbusmock's notification daemon on the desktop's session bus, as
the scripts that check the program's notices start it."""
import subprocess

from atspi_session import Failure, pause

NOTIFICATIONS = "org.freedesktop.Notifications"
NOTIFICATIONS_PATH = "/org/freedesktop/Notifications"
MOCK = "org.freedesktop.DBus.Mock"


def start_notification_server():
    """python-dbusmock's notification daemon, showing actions, on the
    desktop's session bus; returns the process and the mock's interface."""
    import dbus  # pylint: disable=import-outside-toplevel
    server = subprocess.Popen(["/usr/bin/python3", "-m", "dbusmock", "--template", "notification_daemon", "-p",
                               '{"capabilities": "body actions"}'],
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    bus = dbus.SessionBus()
    for _ in range(100):
        if bus.name_has_owner(NOTIFICATIONS):
            return server, dbus.Interface(bus.get_object(NOTIFICATIONS, NOTIFICATIONS_PATH), MOCK)
        pause(0.1)
    server.terminate()
    server.wait(10)
    raise Failure("the mock notification daemon did not start")
