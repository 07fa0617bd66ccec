"""The program a `vesperon` command starts, end to end, read from /proc:
it belongs to the desktop, not to the caller: named vesperon, shown, and
with none of the caller's folder, umask, CPU affinity or own variables
(QT_QPA_PLATFORM, TZ); started by the command where the session bus has no
service file for it, by the bus (its child, with its environment) where it
has.
    command-line-started.py VESPERON_BINARY
Runs on the desktop of desktop-session.sh (the mock logind on the private
system bus), with VESPERON_SERVICE_FOLDER the build tree's folder of the
program's service file."""
import os
import subprocess
import sys
import tempfile

import dbus

from atspi_session import Failure, run_row
from command_session import Command, main_window_id, mapped, owner, status_line, wait_until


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


def run_as_caller(command, folder, callers):
    """`vesperon --in 0:10:0` run from folder with the caller's environment
    and context."""
    return subprocess.run([command.binary, "--in", "0:10:0"], cwd=folder, env=callers, preexec_fn=callers_context,
                          capture_output=True, text=True, timeout=10)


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
    run = run_as_caller(command, folder, callers)
    if run.returncode != 0:
        raise Failure(f"vesperon --in 0:10:0 without a service file: exit {run.returncode}, {run.stderr!r}")
    try:
        context = expect_the_desktops(command, owner(), folder, kept)
        if "DBUS_STARTER_BUS_TYPE" in context["variables"]:
            raise Failure("a bus without the service file started the program")
        if context["folder"] != "/":
            raise Failure(f"the program started by the command is in {context['folder']}, not /")
    finally:
        command.end_programs()

    # A session bus that has the program's service file starts it itself,
    # with the environment the desktop gave the bus.
    bus_environment = {k: v for k, v in os.environ.items() if k not in CALLERS_OWN}
    bus_environment["XDG_DATA_DIRS"] = services + ":/usr/share"
    daemon = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address=1"], env=bus_environment,
                              stdout=subprocess.PIPE, text=True, cwd="/tmp")
    address = daemon.stdout.readline().strip()
    try:
        callers["DBUS_SESSION_BUS_ADDRESS"] = address
        run = run_as_caller(command, folder, callers)
        if run.returncode != 0 or not status_line("Shutdown", "0:(10:0|9:59)").match(run.stdout):
            raise Failure(f"vesperon --in 0:10:0 with a service file: exit {run.returncode}, {run.stdout!r}, "
                          f"{run.stderr!r}")
        pid = owner(dbus.bus.BusConnection(address))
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
    binary = sys.argv[1]
    return run_row("command-line-started", "started", lambda: started_row(Command(binary, "command-line")))


if __name__ == "__main__":
    sys.exit(main())
