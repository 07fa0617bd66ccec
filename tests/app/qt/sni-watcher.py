#!/usr/bin/python3
"""A StatusNotifierWatcher and a host of the test's own, on the session bus
it is started on: what a KDE Plasma (or any StatusNotifierItem) panel
offers a program's tray icon.
    sni-watcher.py [--no-host] [--host-after SECONDS]
It owns org.kde.StatusNotifierWatcher (/StatusNotifierWatcher), keeps the
items registered with it (dropping those whose owner leaves the bus) and,
unless told otherwise, registers a host of its own
(org.kde.StatusNotifierHost-PID), at once or SECONDS later. What it does is
written to standard output, one line each:
    ready
    host
    item SERVICE PATH
    gone SERVICE PATH
The properties are in its own introspection data, as a watcher written
with QtDBus or GDBus has them: Qt reads them through that data only.
"""
import argparse
import os
import sys

import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

WATCHER = "org.kde.StatusNotifierWatcher"
WATCHER_PATH = "/StatusNotifierWatcher"
ITEM_PATH = "/StatusNotifierItem"
PROPERTIES = "org.freedesktop.DBus.Properties"

INTROSPECTION = f"""<!DOCTYPE node PUBLIC "-//freedesktop//DTD D-BUS Object Introspection 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/introspect.dtd">
<node>
  <interface name="org.freedesktop.DBus.Introspectable">
    <method name="Introspect"><arg name="xml" type="s" direction="out"/></method>
  </interface>
  <interface name="{PROPERTIES}">
    <method name="Get">
      <arg name="interface" type="s" direction="in"/><arg name="name" type="s" direction="in"/>
      <arg name="value" type="v" direction="out"/>
    </method>
    <method name="GetAll">
      <arg name="interface" type="s" direction="in"/><arg name="values" type="a{{sv}}" direction="out"/>
    </method>
  </interface>
  <interface name="{WATCHER}">
    <method name="RegisterStatusNotifierItem"><arg name="service" type="s" direction="in"/></method>
    <method name="RegisterStatusNotifierHost"><arg name="service" type="s" direction="in"/></method>
    <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
    <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
    <property name="ProtocolVersion" type="i" access="read"/>
    <signal name="StatusNotifierItemRegistered"><arg type="s"/></signal>
    <signal name="StatusNotifierItemUnregistered"><arg type="s"/></signal>
    <signal name="StatusNotifierHostRegistered"/>
    <signal name="StatusNotifierHostUnregistered"/>
  </interface>
</node>
"""


def say(line):
    print(line, flush=True)


class Watcher(dbus.service.Object):
    def __init__(self, bus):
        super().__init__(bus, WATCHER_PATH)
        self.bus = bus
        self.items = []  # "SERVICE/PATH"
        self.hosts = []
        bus.add_signal_receiver(self.owner_changed, "NameOwnerChanged", "org.freedesktop.DBus")

    @dbus.service.method("org.freedesktop.DBus.Introspectable", out_signature="s")
    def Introspect(self):  # pylint: disable=invalid-name
        return INTROSPECTION

    def values(self):
        return {
            "RegisteredStatusNotifierItems": dbus.Array(self.items, signature="s"),
            "IsStatusNotifierHostRegistered": dbus.Boolean(bool(self.hosts)),
            "ProtocolVersion": dbus.Int32(0),
        }

    @dbus.service.method(PROPERTIES, in_signature="ss", out_signature="v")
    def Get(self, interface, name):  # pylint: disable=invalid-name
        if interface != WATCHER or name not in self.values():
            raise dbus.exceptions.DBusException(f"no property {interface}.{name}",
                                                name="org.freedesktop.DBus.Error.UnknownProperty")
        return self.values()[name]

    @dbus.service.method(PROPERTIES, in_signature="s", out_signature="a{sv}")
    def GetAll(self, interface):  # pylint: disable=invalid-name
        return self.values() if interface == WATCHER else {}

    @dbus.service.method(WATCHER, in_signature="s", sender_keyword="sender")
    def RegisterStatusNotifierItem(self, service, sender=None):  # pylint: disable=invalid-name
        # Either a bus name (the item at the usual path) or a path on the
        # caller's own connection.
        if service.startswith("/"):
            name, path = sender, service
        else:
            name, path = service, ITEM_PATH
        owner = self.bus.get_name_owner(name) if not name.startswith(":") else name
        if owner != sender:
            raise dbus.exceptions.DBusException(f"{name} is not the caller's",
                                                name="org.freedesktop.DBus.Error.AccessDenied")
        entry = f"{name}{path}"
        if entry not in self.items:
            self.items.append(entry)
            say(f"item {name} {path}")
            self.StatusNotifierItemRegistered(entry)

    @dbus.service.method(WATCHER, in_signature="s")
    def RegisterStatusNotifierHost(self, service):  # pylint: disable=invalid-name
        if service not in self.hosts:
            self.hosts.append(service)
            say("host")
            self.StatusNotifierHostRegistered()

    @dbus.service.signal(WATCHER, signature="s")
    def StatusNotifierItemRegistered(self, service):  # pylint: disable=invalid-name
        pass

    @dbus.service.signal(WATCHER, signature="s")
    def StatusNotifierItemUnregistered(self, service):  # pylint: disable=invalid-name
        pass

    @dbus.service.signal(WATCHER)
    def StatusNotifierHostRegistered(self):  # pylint: disable=invalid-name
        pass

    def owner_changed(self, name, _old, new):
        if new:
            return
        for entry in list(self.items):
            service = entry[:entry.index("/")]
            if service == name:
                self.items.remove(entry)
                say(f"gone {service} {entry[len(service):]}")
                self.StatusNotifierItemUnregistered(entry)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--no-host", action="store_true")
    parser.add_argument("--host-after", type=float, default=0.0)
    options = parser.parse_args()

    DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    watcher = Watcher(bus)
    # Owned once the object answers, so whoever sees the name can use it.
    name = dbus.service.BusName(WATCHER, bus, do_not_queue=True)
    host = f"org.kde.StatusNotifierHost-{os.getpid()}"

    def register_host():
        dbus.service.BusName(host, bus, do_not_queue=True)
        watcher.RegisterStatusNotifierHost(host)
        return False

    say("ready")
    if not options.no_host:
        if options.host_after > 0:
            GLib.timeout_add(int(options.host_after * 1000), register_host)
        else:
            register_host()
    loop = GLib.MainLoop()
    GLib.unix_signal_add(GLib.PRIORITY_DEFAULT, 15, loop.quit)
    GLib.unix_signal_add(GLib.PRIORITY_DEFAULT, 2, loop.quit)
    loop.run()
    del name
    return 0


if __name__ == "__main__":
    sys.exit(main())
