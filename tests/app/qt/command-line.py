"""The command line end to end: the built `vesperon` run as a user runs it
from a terminal or a script, beside (or without) the program of the
desktop session, whose window is read through the accessibility tree as a
screen reader reads it.
    command-line.py VESPERON_BINARY ROW
Rows:
  running     a program runs: a second `vesperon --in 0:0:30` hands over and
              ends (one process; the window reads "Countdown Active" and the
              fields 0, 0, 30), --status, a value the window refuses (exit 2
              with its words, nothing changed), requests on the bus that are
              malformed (refused, nothing changed), --cancel; a start without
              arguments shows the window hidden in the tray
  no-program  none runs: --status and --cancel start none; two `--in 0:10:0`
              at once start exactly one, armed, shown, and both return within
              the command's limit with the program left running on its own
  started     the program a command starts, read from /proc: named vesperon,
              shown, and with none of the caller's folder, umask, CPU
              affinity or own variables (QT_QPA_PLATFORM, TZ); started by
              the command where the session bus has no service file for it,
              by the bus (its child, with its environment) where it has
Runs on the desktop of desktop-session.sh (the mock logind on the private
system bus)."""
import os
import re
import signal
import subprocess
import sys
import tempfile
import time

import dbus
import pyatspi

from atspi_session import Failure, Program, find_application, pause, run_row

NAME = "org.vesperon.Vesperon"
PATH = "/org/vesperon/Vesperon"
INTERFACE = "org.vesperon.Vesperon1"
# What the command may take at most, and a margin for starting a process.
LIMIT = 2.0 + 0.5


def status_line(action, left):
    return re.compile(rf"^{action} at \d{{4}}-\d\d-\d\d \d\d:\d\d:\d\d \(in {left}\)\n$")


class Command:
    def __init__(self, binary):
        self.binary = binary

    def run(self, *arguments):
        started = time.monotonic()
        done = subprocess.run([self.binary, *arguments], capture_output=True, text=True, timeout=10)
        took = time.monotonic() - started
        print(f"command-line: vesperon {' '.join(arguments)} -> {done.returncode} in {took * 1000:.0f} ms: "
              f"{(done.stdout + done.stderr).strip()!r}")
        return done.returncode, done.stdout, done.stderr

    def expect(self, arguments, code, out, err=""):
        got_code, got_out, got_err = self.run(*arguments)
        matches = out.match(got_out) if isinstance(out, re.Pattern) else got_out == out
        if got_code != code or not matches or got_err != err:
            raise Failure(f"vesperon {' '.join(arguments)}: exit {got_code}, stdout {got_out!r}, stderr {got_err!r}")

    def programs(self):
        """The processes running this binary in this desktop session (other
        tests may run it at the same time, on buses of their own)."""
        own = os.path.realpath(self.binary)
        session = f"DBUS_SESSION_BUS_ADDRESS={os.environ['DBUS_SESSION_BUS_ADDRESS']}".encode()
        found = []
        for entry in os.listdir("/proc"):
            if entry.isdigit():
                try:
                    if os.readlink(f"/proc/{entry}/exe") != own:
                        continue
                    with open(f"/proc/{entry}/environ", "rb") as environ:
                        if session in environ.read().split(b"\0"):
                            found.append(int(entry))
                except OSError:
                    pass
        return sorted(found)


def owner():
    bus = dbus.SessionBus()
    proxy = bus.get_object("org.freedesktop.DBus", "/org/freedesktop/DBus")
    return int(dbus.Interface(proxy, "org.freedesktop.DBus").GetConnectionUnixProcessID(NAME))


def read_window(app):
    """The status, the action chosen and the three fields, as read aloud."""
    program = Program(app)
    fields = [program.element("text", name).queryText().getText(0, -1) for name in ("Hours", "Minutes", "Seconds")]
    shutdown = program.element("radio button", "Shutdown").getState().contains(pyatspi.STATE_CHECKED)
    return program.element("label", "Status:").name, "Shutdown" if shutdown else "Restart", fields


def main_window_id():
    """The X window of the main window (the countdown's is the utility one)."""
    found = subprocess.run(["xdotool", "search", "--name", "^Vesperon$"], capture_output=True, text=True).stdout.split()
    for window in found:
        kind = subprocess.run(["xprop", "-id", window, "_NET_WM_WINDOW_TYPE"], capture_output=True, text=True).stdout
        geometry = subprocess.run(["xwininfo", "-id", window], capture_output=True, text=True).stdout
        if "UTILITY" not in kind and "Width: 513" in geometry:
            return window
    raise Failure("no main window on the display")


def mapped(window):
    return "IsViewable" in subprocess.run(["xwininfo", "-id", window], capture_output=True, text=True).stdout


def wait_until(condition, seconds, what):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        if condition():
            return
        pause(0.1)
    raise Failure(what)


def tray_icon_centre():
    """The program's icon in trayer's panel, in screen pixels."""
    tray = os.environ.get("VESPERON_TRAY_WINDOW", "")
    for _ in range(50):
        tree = subprocess.run(["xwininfo", "-tree", "-id", tray], capture_output=True, text=True).stdout
        found = re.search(r'^ +0x[0-9a-f]+ "Vesperon".*\) +(\d+)x(\d+)\+-?\d+\+-?\d+ +\+(-?\d+)\+(-?\d+)', tree, re.M)
        if found:
            w, h, x, y = map(int, found.groups())
            return x + w // 2, y + h // 2
        pause(0.1)
    raise Failure("the tray icon did not dock")


def bus_refuses(member, signature, arguments, error):
    proxy = dbus.SessionBus().get_object(NAME, PATH, introspect=False)
    try:
        proxy.get_dbus_method(member, INTERFACE)(*arguments, signature=signature)
    except dbus.exceptions.DBusException as refused:
        if refused.get_dbus_name() != error:
            raise Failure(f"{member}{arguments!r:.60} was refused with {refused.get_dbus_name()}, not {error}")
        return
    raise Failure(f"{member}{arguments!r:.60} was taken")


def running_row(command):
    program = subprocess.Popen([command.binary], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        app = find_application("vesperon", 20)
        if app is None:
            raise Failure("the program did not appear in the accessibility tree")
        wait_until(lambda: owner() == program.pid, 5, "the program did not take its name on the bus")

        command.expect(["--in", "0:0:30"], 0, status_line("Shutdown", "0:0:(30|29)"))
        if command.programs() != [program.pid]:
            raise Failure(f"processes after the command: {command.programs()}, not only {program.pid}")
        armed = ("Status: Countdown Active", "Shutdown", ["0", "0", "30"])
        if read_window(app) != armed:
            raise Failure(f"the window reads {read_window(app)}, not {armed}")
        command.expect(["--status"], 0, status_line("Shutdown", r"0:0:(30|[12]?\d)"))

        # Refused in the window's words; nothing changes.
        command.expect(["--restart", "--in", "1193:2:48"], 2, "",
                       "The delay must not be longer than 1193 hours, 2 minutes and 47 seconds.\n")
        if read_window(app) != armed:
            raise Failure(f"a refused command changed the window: {read_window(app)}")
        for member, signature, arguments, error in [
            ("Arm", "i", [5], "org.freedesktop.DBus.Error.InvalidArgs"),
            ("Arm", "sss", ["restart", "in", "1" * 100_000], "org.freedesktop.DBus.Error.InvalidArgs"),
            ("Arm", "sss", ["restart", "in", "0:0:40 --at"], "org.freedesktop.DBus.Error.InvalidArgs"),
            ("PowerOff", "", [], "org.freedesktop.DBus.Error.UnknownMethod"),
        ]:
            bus_refuses(member, signature, arguments, error)
        if read_window(app) != armed:
            raise Failure(f"a malformed request changed the window: {read_window(app)}")
        command.expect(["--status"], 0, status_line("Shutdown", r"0:0:(30|[12]?\d)"))

        command.expect(["--cancel"], 0, "Cancelled: Not Active\n")
        command.expect(["--status"], 1, "Not Active\n")
        if read_window(app)[0] != "Status: Not Active":
            raise Failure(f"--cancel left {read_window(app)[0]!r}")

        # A program held up (a debugger, a stopped job) past the command's
        # limit: the command says it could not be reached, and the program,
        # going on later, does not carry the request out then.
        for arguments, before, after in [(["--in", "0:25:0"], None, (1, "Not Active\n")),
                                         (["--cancel"], ["--in", "0:25:0"], (0, status_line("Shutdown", "0:2[45]:\\d+")))]:
            if before:
                command.run(*before)
            os.kill(program.pid, signal.SIGSTOP)
            try:
                started = time.monotonic()
                code, _, err = command.run(*arguments)
                took = time.monotonic() - started
            finally:
                os.kill(program.pid, signal.SIGCONT)
            if code != 3 or took > LIMIT:
                raise Failure(f"vesperon {' '.join(arguments)} to a stopped program: exit {code} in {took:.2f} s, {err!r}")
            pause(1)
            command.expect(["--status"], *after)
        command.run("--cancel")

        # Into the tray with a click on its icon; a start without
        # arguments brings it back, and ends.
        window = main_window_id()
        x, y = tray_icon_centre()
        subprocess.run(["xdotool", "mousemove", str(x), str(y), "click", "1"], check=True)
        wait_until(lambda: not mapped(window), 5, "a click on the tray icon did not hide the window")
        command.expect([], 0, "")
        wait_until(lambda: mapped(window), 2, "a second start did not show the window")
        if command.programs() != [program.pid]:
            raise Failure(f"processes after a second start: {command.programs()}")
        if program.poll() is not None:
            raise Failure("the program ended")
    finally:
        program.terminate()
        program.wait(10)


def no_program_row(command):
    command.expect(["--status"], 1, "Not Active\n")
    command.expect(["--cancel"], 0, "Nothing to cancel: Not Active\n")
    if command.programs():
        raise Failure(f"--status or --cancel started a program: {command.programs()}")

    # Two at once: whichever takes the name, one program is left, armed,
    # and both commands end within the limit, their output pipes closed and
    # no other file of theirs held by the program (a pipe passed on as a
    # further descriptor reads its end once they have ended).
    started = time.monotonic()
    held, passed = os.pipe()
    starts = [subprocess.Popen([command.binary, "--in", "0:10:0"], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                               text=True, pass_fds=(passed,)) for _ in range(2)]
    os.close(passed)
    try:
        answers = [start.communicate(timeout=10) for start in starts]
        os.set_blocking(held, False)
        try:
            if os.read(held, 1) != b"":
                raise Failure("something was written to the passed pipe")
        except BlockingIOError:
            raise Failure("the program started holds a file the command was given") from None
        finally:
            os.close(held)
        took = time.monotonic() - started
        print(f"command-line: two `vesperon --in 0:10:0` at once ended in {took * 1000:.0f} ms: {answers}")
        for start, (out, err) in zip(starts, answers):
            if start.returncode != 0 or not status_line("Shutdown", "0:(10:0|9:59)").match(out) or err:
                raise Failure(f"vesperon --in 0:10:0: exit {start.returncode}, stdout {out!r}, stderr {err!r}")
        if took > LIMIT:
            raise Failure(f"the commands took {took:.2f} s")
        pid = owner()
        pause(1)
        if command.programs() != [pid]:
            raise Failure(f"processes after two starts: {command.programs()}, not only the name's owner {pid}")
        app = find_application("vesperon", 10)
        if app is None:
            raise Failure("the program started did not appear in the accessibility tree")
        armed = ("Status: Countdown Active", "Shutdown", ["0", "10", "0"])
        if read_window(app) != armed:
            raise Failure(f"the window reads {read_window(app)}, not {armed}")
        if not mapped(main_window_id()):
            raise Failure("the window of the program started is not shown")
    finally:
        for pid in command.programs():
            os.kill(pid, 15)
        wait_until(lambda: not command.programs(), 10, "the program did not end")


def process_context(pid):
    """What the process table says of a program: its name, folder, umask,
    CPUs and environment."""
    with open(f"/proc/{pid}/comm") as comm:
        name = comm.read().strip()
    with open(f"/proc/{pid}/status") as status:
        fields = dict(line.rstrip("\n").split(":\t", 1) for line in status if ":\t" in line)
    with open(f"/proc/{pid}/environ", "rb") as environ:
        variables = dict(entry.split(b"=", 1) for entry in environ.read().split(b"\0") if b"=" in entry)
    return {"name": name, "folder": os.readlink(f"/proc/{pid}/cwd"), "umask": fields["Umask"],
            "cpus": fields["Cpus_allowed_list"],
            "variables": {k.decode(): v.decode(errors="replace") for k, v in variables.items()}}


def ended(pid):
    """Gone, or ended and waiting for a parent that is not this test."""
    try:
        with open(f"/proc/{pid}/stat") as stat:
            return stat.read().rsplit(")", 1)[1].split()[0] == "Z"
    except OSError:
        return True


# What a caller of its own may have, which must not decide for the program.
CALLERS_OWN = {"QT_QPA_PLATFORM": "offscreen", "TZ": "Pacific/Kiritimati", "VESPERON_CALLERS_OWN": "1",
               "LD_LIBRARY_PATH": "/nonexistent"}


def callers_context():
    os.umask(0o077)
    os.sched_setaffinity(0, {min(os.sched_getaffinity(0))})


def expect_the_desktops(command, pid, started_from, expected_variables):
    context = process_context(pid)
    print(f"command-line: the program started: {dict(context, variables=sorted(context['variables']))}")
    every_cpu = subprocess.run(["taskset", "-cp", str(os.getpid())], capture_output=True, text=True).stdout
    problems = []
    if context["name"] != "vesperon":
        problems.append(f"named {context['name']!r}")
    if context["folder"] == started_from:
        problems.append(f"in the caller's folder {started_from}")
    if context["umask"] == "0077":
        problems.append("with the caller's umask")
    if not every_cpu.rstrip().endswith(context["cpus"]):
        problems.append(f"on CPUs {context['cpus']}, not all ({every_cpu.strip()})")
    for name in CALLERS_OWN:
        if name in context["variables"]:
            problems.append(f"with the caller's {name}")
    for name, value in expected_variables.items():
        if context["variables"].get(name) != value:
            problems.append(f"{name} is {context['variables'].get(name)!r}, not {value!r}")
    if problems:
        raise Failure("the program a command started: " + "; ".join(problems))
    if not mapped(main_window_id()):
        raise Failure("the window of the program started is not shown")
    return context


def started_row(command):
    """The program a command starts belongs to the desktop, not to the
    caller: started by the session bus from its service file where the bus
    has one, else by the command, in a clean context; named vesperon."""
    folder = os.path.realpath(tempfile.mkdtemp())
    services = os.environ["VESPERON_SERVICE_FOLDER"]
    system_bus = os.environ["DBUS_SYSTEM_BUS_ADDRESS"]  # the mock's: the program must see it
    kept = {"DISPLAY": os.environ["DISPLAY"], "DBUS_SYSTEM_BUS_ADDRESS": system_bus}

    # This session's bus has no service file for the program: the command
    # starts it.
    callers = dict(os.environ, **CALLERS_OWN)
    run = subprocess.run([command.binary, "--in", "0:10:0"], cwd=folder, env=callers, preexec_fn=callers_context,
                         capture_output=True, text=True, timeout=10)
    if run.returncode != 0:
        raise Failure(f"vesperon --in 0:10:0 without a service file: exit {run.returncode}, {run.stderr!r}")
    try:
        context = expect_the_desktops(command, owner(), folder, kept)
        if "DBUS_STARTER_BUS_TYPE" in context["variables"]:
            raise Failure("a bus without the service file started the program")
        if context["folder"] != "/":
            raise Failure(f"the program started by the command is in {context['folder']}, not /")
    finally:
        for pid in command.programs():
            os.kill(pid, 15)
        wait_until(lambda: not command.programs(), 10, "the program did not end")

    # A session bus that has the program's service file starts it itself,
    # with the environment the desktop gave the bus.
    bus_environment = {k: v for k, v in os.environ.items() if k not in CALLERS_OWN}
    bus_environment["XDG_DATA_DIRS"] = services + ":/usr/share"
    daemon = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address=1"], env=bus_environment,
                              stdout=subprocess.PIPE, text=True, cwd="/tmp")
    address = daemon.stdout.readline().strip()
    try:
        callers["DBUS_SESSION_BUS_ADDRESS"] = address
        run = subprocess.run([command.binary, "--in", "0:10:0"], cwd=folder, env=callers, preexec_fn=callers_context,
                             capture_output=True, text=True, timeout=10)
        if run.returncode != 0 or not status_line("Shutdown", "0:(10:0|9:59)").match(run.stdout):
            raise Failure(f"vesperon --in 0:10:0 with a service file: exit {run.returncode}, {run.stdout!r}, "
                          f"{run.stderr!r}")
        bus = dbus.bus.BusConnection(address)
        proxy = bus.get_object("org.freedesktop.DBus", "/org/freedesktop/DBus")
        pid = int(dbus.Interface(proxy, "org.freedesktop.DBus").GetConnectionUnixProcessID(NAME))
        context = expect_the_desktops(command, pid, folder, dict(kept, DBUS_SESSION_BUS_ADDRESS=address))
        # What a session bus gives every program it starts.
        if context["variables"].get("DBUS_STARTER_BUS_TYPE") != "session":
            raise Failure("the program was not started by the session bus")
        os.kill(pid, 15)
        wait_until(lambda: ended(pid), 10, "the program did not end")
    finally:
        daemon.terminate()
        daemon.wait(10)


def main():
    binary, row = sys.argv[1], sys.argv[2]
    rows = {"running": running_row, "no-program": no_program_row, "started": started_row}
    return run_row("command-line", row, lambda: rows[row](Command(binary)))


if __name__ == "__main__":
    sys.exit(main())
