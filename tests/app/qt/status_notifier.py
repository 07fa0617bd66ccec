"""The test's side of a StatusNotifierItem tray, shared by the scripts that
check the program's item: the watcher and host of sni-watcher.py started
and stopped on the session bus, and the program's item read and used as a
panel does (its properties, its signals, Activate)."""
import os
import queue
import subprocess
import threading
import time

import dbus
from dbus.mainloop.glib import DBusGMainLoop

from atspi_session import Failure, let_events_in

WATCHER = "org.kde.StatusNotifierWatcher"
ITEM = "org.kde.StatusNotifierItem"
PROPERTIES = "org.freedesktop.DBus.Properties"
HERE = os.path.dirname(os.path.abspath(__file__))

DBusGMainLoop(set_as_default=True)


class Watcher:
    """sni-watcher.py running on the session bus; its lines come in as
    they are written."""

    def __init__(self, *options):
        self.process = subprocess.Popen(["/usr/bin/python3", os.path.join(HERE, "sni-watcher.py"), *options],
                                        stdout=subprocess.PIPE, text=True)
        self.lines = queue.Queue()
        self.seen = []
        threading.Thread(target=self._read, daemon=True).start()
        self.expect("ready", 10)

    def _read(self):
        for line in self.process.stdout:
            self.lines.put(line.strip())

    def expect(self, start, seconds):
        """The next line that starts with `start`, within seconds."""
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            try:
                line = self.lines.get(timeout=0.1)
            except queue.Empty:
                continue
            self.seen.append(line)
            if line.startswith(start):
                return line
        raise Failure(f"the watcher did not say {start!r} within {seconds} s (it said {self.seen})")

    def quiet(self, seconds):
        """What it said in the next seconds."""
        said = []
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            try:
                said.append(self.lines.get(timeout=0.1))
            except queue.Empty:
                pass
        self.seen += said
        return said

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            self.process.wait(10)


class Item:
    """The program's item, as the watcher named it: "item SERVICE PATH"."""

    def __init__(self, line):
        _, self.service, self.path = line.split()
        self.bus = dbus.SessionBus()
        self.object = self.bus.get_object(self.service, self.path, introspect=False)
        self.signals = []
        self.bus.add_signal_receiver(lambda *args, member=None: self.signals.append(member), dbus_interface=ITEM,
                                     bus_name=self.service, path=self.path, member_keyword="member")

    def get(self, name):
        return self.object.Get(ITEM, name, dbus_interface=PROPERTIES)

    def all(self):
        return self.object.GetAll(ITEM, dbus_interface=PROPERTIES)

    def tool_tip(self):
        icon, pixmaps, title, text = self.get("ToolTip")
        return str(icon), list(pixmaps), str(title), str(text)

    def call(self, method, *args):
        getattr(self.object, method)(*args, dbus_interface=ITEM)

    def listen(self, seconds):
        """Lets the item's signals in for a while."""
        let_events_in(seconds)


def registered_items():
    bus = dbus.SessionBus()
    watcher = bus.get_object(WATCHER, "/StatusNotifierWatcher", introspect=False)
    return [str(item) for item in watcher.Get(WATCHER, "RegisteredStatusNotifierItems", dbus_interface=PROPERTIES)]
