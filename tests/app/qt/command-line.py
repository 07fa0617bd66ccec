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
(The program a command starts is command-line-started.py's.) Runs on the desktop of desktop-session.sh (the mock logind on the private
system bus)."""
import os
import re
import signal
import subprocess
import sys
import time

import dbus
import pyatspi

from atspi_session import Failure, Program, pause, program_in_tree, run_row, started_program
from command_session import NAME, Command, main_window_id, mapped, owner, status_line, wait_until

PATH = "/org/vesperon/Vesperon"
INTERFACE = "org.vesperon.Vesperon1"
# What the command may take at most, and a margin for starting a process.
LIMIT = 2.0 + 0.5


def read_window(app):
    """The status, the action chosen and the three fields, as read aloud."""
    program = Program(app)
    fields = [program.element("text", name).queryText().getText(0, -1) for name in ("Hours", "Minutes", "Seconds")]
    shutdown = program.element("radio button", "Shutdown").getState().contains(pyatspi.STATE_CHECKED)
    return program.element("label", "Status:").name, "Shutdown" if shutdown else "Restart", fields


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
    with started_program(command.binary) as (program, app):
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
                done = command.run(*arguments)
            finally:
                os.kill(program.pid, signal.SIGCONT)
            if done.returncode != 3 or done.took > LIMIT:
                raise Failure(f"vesperon {' '.join(arguments)} to a stopped program: exit {done.returncode} in "
                              f"{done.took:.2f} s, {done.stderr!r}")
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
        app = program_in_tree(10)
        armed = ("Status: Countdown Active", "Shutdown", ["0", "10", "0"])
        if read_window(app) != armed:
            raise Failure(f"the window reads {read_window(app)}, not {armed}")
        if not mapped(main_window_id()):
            raise Failure("the window of the program started is not shown")
    finally:
        command.end_programs()


def main():
    binary, row = sys.argv[1], sys.argv[2]
    rows = {"running": running_row, "no-program": no_program_row}
    return run_row("command-line", row, lambda: rows[row](Command(binary, "command-line")))


if __name__ == "__main__":
    sys.exit(main())
