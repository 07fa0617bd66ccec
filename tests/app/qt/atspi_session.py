"""What the scripts that read or drive the running program through the
accessibility tree (AT-SPI) share: switching accessibility on and off on
the session bus, starting the program and finding it in the tree, its
controls by role and name, its main window and its countdown, listening to
its events as a screen reader does, and the requests that reached the mock
logind."""
import contextlib
import os
import re
import select
import subprocess
import sys
import time

import pyatspi
from gi.repository import GLib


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


class Failure(Exception):
    pass


def program_in_tree(seconds=20):
    """The running program in the accessibility tree; Failure if it does
    not appear there within seconds."""
    app = find_application("vesperon", seconds)
    if app is None:
        raise Failure("the program did not appear in the accessibility tree")
    return app


@contextlib.contextmanager
def started_program(binary, environment=None):
    """The program started from binary with no arguments, as (process, its
    application in the accessibility tree); ended when the block ends."""
    program = subprocess.Popen([binary], env=environment, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        yield program, program_in_tree()
    finally:
        if program.poll() is None:
            program.terminate()
            program.wait(10)


def logind_requests():
    """The exit requests (PowerOff, Reboot) that reached the mock logind, as
    the lines of its log."""
    with open(os.environ["VESPERON_MOCK_LOGIND_LOG"], encoding="utf-8") as log:
        return [line for line in log if re.search(r" (PowerOff|Reboot)( |$)", line)]


def let_events_in(seconds):
    """Runs the default GLib context for a while, so that what the bus and
    AT-SPI deliver reaches its listeners."""
    context = GLib.MainContext.default()
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        while context.pending():
            context.iteration(False)
        pause(0.02)


def wait_for(condition, seconds, what):
    """What condition() gives once it is true, asked every tenth of a
    second for that many seconds; Failure(what) if it never is."""
    for _ in range(int(seconds / 0.1)):
        found = condition()
        if found:
            return found
        pause(0.1)
    raise Failure(what)


def run_row(script, row, body, private_system_bus=True):
    """Runs one row of an end-to-end script with accessibility on and
    reports it; the exit code for the test. A script that may reach the
    power binding refuses to run unless the system bus is the private one."""
    if private_system_bus and os.environ.get("DBUS_SYSTEM_BUS_ADDRESS", "") != os.environ.get(
            "VESPERON_PRIVATE_SYSTEM_BUS", "-"):
        print(f"{script}: refusing to run without the private system bus", file=sys.stderr)
        return 1
    set_accessibility(True)
    try:
        body()
    except Failure as failure:
        print(f"{script} [{row}]: FAIL: {failure}", file=sys.stderr)
        return 1
    print(f"{script} [{row}]: passed")
    return 0


def seconds_of(text):
    """The seconds an "h:m:s" in a text stands for."""
    found = re.search(r"(\d+):(\d+):(\d+)", text)
    if not found:
        raise Failure(f"no time in {text!r}")
    hours, minutes, seconds = map(int, found.groups())
    return hours * 3600 + minutes * 60 + seconds


class Program:
    """The running program's controls, found by role and the start of their
    name, and used as a screen reader's user does."""

    def __init__(self, app):
        self.app = app

    def find(self, role, name_prefix, within=None):
        for element in elements(within or self.app):
            if element.getRoleName() == role and element.name.startswith(name_prefix):
                return element
        return None

    def element(self, role, name_prefix, within=None):
        element = self.find(role, name_prefix, within)
        if element is None:
            raise Failure(f"no {role} named {name_prefix!r}")
        return element

    def press(self, role, name):
        action = self.element(role, name).queryAction()
        names = [action.getName(i) for i in range(action.nActions)]
        action.doAction(names.index("Press" if role == "push button" else "Toggle"))
        pause(0.3)

    def enter(self, role, name, text):
        if not self.element(role, name).queryEditableText().setTextContents(text):
            raise Failure(f"{name} did not take {text!r}")
        pause(0.3)


class Events:
    """The AT-SPI events of the given types, as a screen reader receives
    them, from now until close(). They come in while listen() runs: each is
    kept as (type, detail1, source)."""

    def __init__(self, *types):
        self.types = types
        self.heard = []
        for kind in types:
            pyatspi.Registry.registerEventListener(self._hear, kind)

    def _hear(self, event):
        self.heard.append((event.type, event.detail1, event.source))

    def listen(self, seconds):
        let_events_in(seconds)

    def close(self):
        for kind in self.types:
            pyatspi.Registry.deregisterEventListener(self._hear, kind)


SENTENCE = re.compile(r"^The computer will shut down in (\d+):(\d+):(\d+)\.$")


def showing(accessible):
    return accessible.getState().contains(pyatspi.STATE_SHOWING)


class Warned(Program):
    """The program with its two windows: the main one and the countdown."""

    def main_label(self, prefix):
        return self.element("label", prefix, self.main_window()).name

    def main_window(self):
        for i in range(self.app.childCount):
            window = self.app.getChildAtIndex(i)
            if window is not None and self.find("label", "Status:", window) is not None:
                return window
        raise Failure("no main window")

    def countdown(self):
        """The countdown window and its sentence while it shows, else None."""
        for i in range(self.app.childCount):
            window = self.app.getChildAtIndex(i)
            if window is None or not showing(window):
                continue
            for element in elements(window):
                if element.getRoleName() == "label" and SENTENCE.match(element.name):
                    return window, element
        return None

    def wait_for_countdown(self, seconds):
        for _ in range(int(seconds / 0.1)):
            shown = self.countdown()
            if shown:
                return shown
            pause(0.1)
        raise Failure("the countdown window did not come")


def expect_postponed(window, postpone, log, what):
    """What postpone() does (`what`, as the messages name it) puts the
    action 10 minutes later, as the main window's time left reads."""
    before = seconds_of(window.main_label("Time Left:"))
    postpone()
    after = seconds_of(window.main_label("Time Left:"))
    print(f"{log}: {before} s left before {what}, {after} s after")
    if not 600 - 3 <= after - before <= 600 + 1:
        raise Failure(f"{what} moved the time left by {after - before} s, not 10 minutes")
