"""What the end-to-end scripts of the command line share: the built
`vesperon` run as a user runs it from a terminal or a script (timed, and
logged with its answer), the status line it prints, the processes of the
binary on this desktop's session bus, the owner of the program's name
there, the program's main window on the X display, and a command that
waits (--after-exit, --after-quiet) with what it says meanwhile."""
import os
import re
import signal
import subprocess
import time

import dbus

from atspi_session import Failure, Program, pause

NAME = "org.vesperon.Vesperon"


def status_line(action, left):
    """What --status (or an arming command) prints while armed."""
    return re.compile(rf"^{action} at \d{{4}}-\d\d-\d\d \d\d:\d\d:\d\d \(in {left}\)\n$")


class Command:
    """The built command, run by the script named `script`."""

    def __init__(self, binary, script):
        self.binary = binary
        self.script = script

    def run(self, *arguments, timeout=10):
        """The finished run, with `took`: its seconds from start to exit."""
        started = time.monotonic()
        done = subprocess.run([self.binary, *arguments], capture_output=True, text=True, timeout=timeout)
        done.took = time.monotonic() - started
        print(f"{self.script}: vesperon {' '.join(arguments)} -> {done.returncode} in {done.took * 1000:.0f} ms: "
              f"{(done.stdout + done.stderr).strip()!r}")
        return done

    def expect(self, arguments, code, out, err=""):
        done = self.run(*arguments)
        matches = out.match(done.stdout) if isinstance(out, re.Pattern) else done.stdout == out
        if done.returncode != code or not matches or done.stderr != err:
            raise Failure(f"vesperon {' '.join(arguments)}: exit {done.returncode}, stdout {done.stdout!r}, "
                          f"stderr {done.stderr!r}")

    def programs(self, without_arguments=False):
        """The processes running this binary in this desktop session (other
        tests may run it at the same time, on buses of their own); with
        without_arguments, only those started with none: the program, not
        a command."""
        own = os.path.realpath(self.binary)
        session = f"DBUS_SESSION_BUS_ADDRESS={os.environ['DBUS_SESSION_BUS_ADDRESS']}".encode()
        found = []
        for entry in os.listdir("/proc"):
            if entry.isdigit():
                try:
                    if without_arguments:
                        with open(f"/proc/{entry}/cmdline", "rb") as cmdline:
                            if len(cmdline.read().split(b"\0")) != 2:
                                continue
                    if os.readlink(f"/proc/{entry}/exe") != own:
                        continue
                    with open(f"/proc/{entry}/environ", "rb") as environ:
                        if session in environ.read().split(b"\0"):
                            found.append(int(entry))
                except OSError:
                    pass
        return sorted(found)

    def end_programs(self, without_arguments=False):
        """Ends what programs() finds, and returns once none is left."""
        for pid in self.programs(without_arguments):
            os.kill(pid, signal.SIGTERM)
        wait_until(lambda: not self.programs(without_arguments), 10, "the program did not end")


def owner(bus=None):
    """The process that holds the program's name on the session bus (this
    desktop's, or the one given)."""
    proxy = (bus or dbus.SessionBus()).get_object("org.freedesktop.DBus", "/org/freedesktop/DBus")
    return int(dbus.Interface(proxy, "org.freedesktop.DBus").GetConnectionUnixProcessID(NAME))


def main_window_id():
    """The X window of the main window (the countdown's is the utility one)."""
    found = subprocess.run(["xdotool", "search", "--name", "^Vesperon$"], capture_output=True, text=True).stdout.split()
    for window in found:
        kind = subprocess.run(["xprop", "-id", window, "_NET_WM_WINDOW_TYPE"], capture_output=True, text=True).stdout
        geometry = subprocess.run(["xwininfo", "-id", window], capture_output=True, text=True).stdout
        if "UTILITY" not in kind and "Width: 513" in geometry:
            return window
    raise Failure("no main window on the display")


def wait_until(condition, seconds, what):
    """Returns once condition() is true, asked every tenth of a second up to
    that many seconds from now; Failure(what) if it is not by then."""
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        if condition():
            return
        pause(0.1)
    raise Failure(what)


def mapped(window):
    return "IsViewable" in subprocess.run(["xwininfo", "-id", window], capture_output=True, text=True).stdout


class Waiting:
    """A command that waits, its first line of standard error read as it
    comes; `label` names the script in the log."""

    def __init__(self, label, binary, *arguments):
        self.label = label
        self.arguments = arguments
        self.process = subprocess.Popen([binary, *arguments], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                        text=True)
        self.first_line = self.process.stderr.readline()
        print(f"{label}: vesperon {' '.join(arguments)} says {self.first_line.strip()!r}")

    def finish(self, timeout):
        """(exit code, stdout, stderr whole, when it ended), or None when it
        still waits after `timeout` seconds: it is then stopped."""
        try:
            out, err = self.process.communicate(timeout=timeout)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.communicate()
            return None
        ended = time.monotonic()
        print(f"{self.label}: vesperon {' '.join(self.arguments)} -> {self.process.returncode}: {out.strip()!r} "
              f"{err.strip()!r}")
        return self.process.returncode, out, self.first_line + err, ended

    def finished(self, timeout):
        """What finish gives, for a command that must have ended by then."""
        result = self.finish(timeout)
        if result is None:
            raise Failure(f"vesperon {' '.join(self.arguments)} still waited after {timeout} s")
        return result


def expect_not_armed(command, app=None):
    """Nothing armed while a command waits: --status, and the window where
    one runs."""
    done = command.run("--status")
    if done.returncode != 1 or done.stdout != "Not Active\n":
        raise Failure(f"--status while waiting: exit {done.returncode}, {done.stdout!r}")
    if app is not None:
        status = Program(app).element("label", "Status:").name
        if status != "Status: Not Active":
            raise Failure(f"the window reads {status!r} while the command waits")
