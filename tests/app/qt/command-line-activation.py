"""A command where the session bus has the program's service file but
cannot start the program, end to end: a session bus of the test's own whose
service folder names the built program, started (as a plain `startx` or a
window manager that never runs dbus-update-activation-environment leaves
it) with no DISPLAY in its activation environment.
    command-line-activation.py VESPERON_BINARY ROW
Rows:
  no-display  the bus's start of the program aborts (Qt has no display):
              `--in` has the command start it itself and arms; the same bus
              given DISPLAY (UpdateActivationEnvironment) starts it itself
  ends-early  the program the bus starts ends before it owns the name, or
              cannot be run: the command starts it, whatever the bus says
  nowhere     neither the bus nor the caller has a display: exit 3 with
              both reasons in one line, nothing armed, no program left
Runs on the desktop of desktop-session.sh (the mock logind on the private
system bus, which the program arms against), with VESPERON_SERVICE_FOLDER
the build tree's folder of the program's service file."""
import contextlib
import os
import re
import signal
import subprocess
import sys
import tempfile

import dbus

from atspi_session import Failure, run_row
from command_session import NAME, owner, status_line, wait_until

SERVICE = "[D-BUS Service]\nName=org.vesperon.Vesperon\nExec={}\n"
DISPLAY_VARIABLES = ("DISPLAY", "WAYLAND_DISPLAY", "XAUTHORITY")
STATUS = status_line("Shutdown", "0:(10:0|9:59)")


def without_display(environment):
    return {k: v for k, v in environment.items() if k not in DISPLAY_VARIABLES}


@contextlib.contextmanager
def session_bus(services):
    """A session bus with the services of that folder (its dbus-1/services)
    and an activation environment without a display; yields (its
    connection, a reader of its log)."""
    log = tempfile.NamedTemporaryFile(mode="w+", prefix="bus-", suffix=".log")
    environment = dict(without_display(os.environ), XDG_DATA_DIRS=services + ":/usr/share")
    daemon = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address=1"], env=environment,
                              stdout=subprocess.PIPE, stderr=log, text=True, cwd="/tmp")
    address = daemon.stdout.readline().strip()
    try:
        connection = dbus.bus.BusConnection(address)
        connection.address = address
        yield connection, lambda: open(log.name, encoding="utf-8", errors="replace").read()
    finally:
        daemon.terminate()
        daemon.wait(10)
        log.close()


def arm(binary, address, environment=None):
    """`vesperon --in 0:10:0` from a caller of that session bus."""
    caller = dict(environment if environment is not None else os.environ, DBUS_SESSION_BUS_ADDRESS=address)
    done = subprocess.run([binary, "--in", "0:10:0"], env=caller, capture_output=True, text=True, timeout=20)
    print(f"command-line-activation: vesperon --in 0:10:0 -> {done.returncode}: {(done.stdout + done.stderr).strip()!r}")
    return done


def environment_of(pid):
    with open(f"/proc/{pid}/environ", "rb") as environ:
        entries = environ.read().split(b"\0")
    return dict(entry.decode(errors="replace").split("=", 1) for entry in entries if b"=" in entry)


def ended(pid):
    try:
        with open(f"/proc/{pid}/stat") as stat:
            return stat.read().rsplit(")", 1)[1].split()[0] == "Z"
    except OSError:
        return True


def end(pid):
    os.kill(pid, signal.SIGTERM)
    wait_until(lambda: ended(pid), 10, "the program did not end")


def expect_armed_by(binary, bus, started_by_bus, log):
    """The command arms, the program that owns the name on the bus was
    started as expected (by the bus: the starter's variable the bus gives)
    and has the caller's display; it is ended on the way out."""
    done = arm(binary, bus.address)
    if done.returncode != 0 or done.stderr or not STATUS.match(done.stdout):
        raise Failure(f"--in: exit {done.returncode}, {done.stdout!r}, {done.stderr!r}; the bus's log: {log()!r}")
    pid = owner(bus)
    try:
        variables = environment_of(pid)
        if ("DBUS_STARTER_BUS_TYPE" in variables) != started_by_bus:
            raise Failure(f"the program was {'not ' if started_by_bus else ''}started by the session bus; "
                          f"the bus's log: {log()!r}")
        if variables.get("DISPLAY") != os.environ["DISPLAY"]:
            raise Failure(f"the program's DISPLAY is {variables.get('DISPLAY')!r}")
    finally:
        end(pid)


def no_display_row(binary):
    with session_bus(os.environ["VESPERON_SERVICE_FOLDER"]) as (bus, log):
        expect_armed_by(binary, bus, False, log)
        if not re.search(r"Activated service 'org\.vesperon\.Vesperon' failed: Process \S+ received signal 6", log()):
            raise Failure(f"the bus did not try to start the program: {log()!r}")
        # The desktop gives the bus its display, as
        # dbus-update-activation-environment DISPLAY XAUTHORITY does: the bus
        # starts the program.
        daemon = dbus.Interface(bus.get_object("org.freedesktop.DBus", "/org/freedesktop/DBus"), "org.freedesktop.DBus")
        daemon.UpdateActivationEnvironment({k: v for k, v in os.environ.items() if k in DISPLAY_VARIABLES})
        expect_armed_by(binary, bus, True, log)


def ends_early_row(binary):
    """What the bus says when the program it starts ends before it owns
    the name, or cannot be run: each time, the command starts it."""
    cases = [("/bin/false", r"Process \S+ exited with status 1"),
             ("/bin/sh -c 'kill -TERM $$'", r"Process \S+ received signal 15"),
             ("/nonexistent/vesperon", r"Failed to execute program \S+: No such file or directory")]
    for program, said in cases:
        with tempfile.TemporaryDirectory() as folder:
            os.makedirs(f"{folder}/dbus-1/services")
            with open(f"{folder}/dbus-1/services/{NAME}.service", "w") as service:
                service.write(SERVICE.format(program))
            with session_bus(folder) as (bus, log):
                expect_armed_by(binary, bus, False, log)
                if not re.search(said, log()):
                    raise Failure(f"with Exec={program}, the bus did not say {said!r}: {log()!r}")


def nowhere_row(binary):
    with session_bus(os.environ["VESPERON_SERVICE_FOLDER"]) as (bus, log):
        done = arm(binary, bus.address, without_display(os.environ))
        expected = (r"The session bus could not start the program \(Process org\.vesperon\.Vesperon received signal 6\),"
                    r" nor could this command: the program ended as it started \(signal ABRT\): start vesperon without"
                    r" arguments to see why\n")
        if done.returncode != 3 or done.stdout or not re.fullmatch(expected, done.stderr):
            raise Failure(f"--in without a display: exit {done.returncode}, {done.stdout!r}, {done.stderr!r}")
        if bus.name_has_owner(NAME):
            raise Failure("a program owns the name")


def main():
    binary, row = sys.argv[1], sys.argv[2]
    rows = {"no-display": no_display_row, "ends-early": ends_early_row, "nowhere": nowhere_row}
    return run_row("command-line-activation", row, lambda: rows[row](binary))


if __name__ == "__main__":
    sys.exit(main())
