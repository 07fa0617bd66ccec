"""`vesperon --after-exit` end to end: the built command waits in the
foreground for a short-lived process, with nothing armed meanwhile, and
then hands the arming over.
    after-exit.py VESPERON_BINARY ROW
Rows:
  id           a program runs: `--restart --after-exit PID --in 0:0:45` for a
               `sleep 3` says one waiting line, --status and the window read
               "Not Active" while it waits, and the program is armed with
               Restart in 0:0:45 within a second of the sleep's end
  name         none runs: `--after-exit sleep --in 0:5:0` waits for two
               sleeps and for a third started during the wait, then starts
               the program armed, within a second of the last one's end
  interrupted  Ctrl-C (SIGINT) during the wait ends the command by that
               signal, says so, and nothing is armed or started, not even
               once the process has ended
  refused      exit 2 with the reason and no wait: an ID nobody has, a name
               nobody has, another user's process, the command's own ID,
               --after-exit with --at, a delay the window refuses
Runs on the desktop of desktop-session.sh (the mock logind on the private
system bus); every arming is cancelled long before it is due."""
import os
import re
import shutil
import signal
import subprocess
import sys
import threading
import time

from atspi_session import Failure, Program, pause, run_row, started_program, wait_for
from command_session import Command, Waiting, expect_not_armed, status_line

# A process's end to the arming: a command woken by the end itself,
# rather than on a period, is well within it.
ARMED_WITHIN = 1.0


def programs(command):
    """The programs of this binary on this session bus (not the commands)."""
    return command.programs(without_arguments=True)


class Ended:
    """A short-lived process and the moment it ended, seen by a thread of
    our own that waits for it."""

    def __init__(self, *argv):
        self.process = subprocess.Popen(list(argv))
        self.at = None
        self.thread = threading.Thread(target=self._wait, daemon=True)
        self.thread.start()

    def _wait(self):
        self.process.wait()
        self.at = time.monotonic()


def id_row(command):
    with started_program(command.binary) as (_, app):
        wait_for(lambda: command.run("--status").returncode == 1, 5, "the program did not answer")
        job = Ended("sleep", "3")
        waiting = Waiting("after-exit", command.binary, "--restart", "--after-exit", str(job.process.pid), "--in", "0:0:45")
        expected = f"Waiting for {job.process.pid} (sleep) to end; then Restart in 0:0:45\n"
        if waiting.first_line != expected:
            raise Failure(f"the waiting line is {waiting.first_line!r}, not {expected!r}")
        pause(1)
        expect_not_armed(command, app)
        code, out, err, ended = waiting.finished(10)
        took = ended - job.at
        print(f"after-exit: armed {took * 1000:.0f} ms after the process ended")
        if code != 0 or not status_line("Restart", "0:0:(45|44)").match(out) or err != expected:
            raise Failure(f"the wait ended with exit {code}, stdout {out!r}, stderr {err!r}")
        if took > ARMED_WITHIN:
            raise Failure(f"armed {took:.2f} s after the process ended")
        status = Program(app).element("label", "Status:").name
        if status != "Status: Countdown Active":
            raise Failure(f"the window reads {status!r} after the wait")
        if command.run("--cancel").returncode != 0:
            raise Failure("--cancel failed")


def name_row(command):
    # A name of this row's own: other tests of the same user run sleeps too.
    name = f"job{os.getpid()}"
    job = os.path.join(os.environ["XDG_RUNTIME_DIR"], name)
    shutil.copy("/bin/sleep", job)
    try:
        jobs = [Ended(job, "1.5"), Ended(job, "2.5")]
        waiting = Waiting("after-exit", command.binary, "--after-exit", name, "--in", "0:5:0")
        pids = ", ".join(str(job.process.pid) for job in jobs)
        if waiting.first_line != f"Waiting for {name} ({pids}) to end; then Shutdown in 0:5:0\n":
            raise Failure(f"the waiting line is {waiting.first_line!r}")
        pause(1)
        later = Ended(job, "3")  # starts while the others are waited for, ends last
        expect_not_armed(command)
        if programs(command):
            raise Failure(f"a program runs while the command waits: {programs(command)}")
        code, out, err, ended = waiting.finished(15)
        if any(job.at is None or job.at > later.at for job in jobs):
            raise Failure("the sleeps did not end in the order meant")
        took = ended - later.at
        print(f"after-exit: armed {took * 1000:.0f} ms after the last sleep ended")
        if code != 0 or not status_line("Shutdown", "0:(5:0|4:59)").match(out):
            raise Failure(f"the wait ended with exit {code}, stdout {out!r}, stderr {err!r}")
        if not 0 <= took <= ARMED_WITHIN:
            raise Failure(f"armed {took:.2f} s after the last process ended")
        done = command.run("--status")
        if done.returncode != 0 or not status_line("Shutdown", r"0:(5:0|4:\d+)").match(done.stdout):
            raise Failure(f"--status after the wait: exit {done.returncode}, {done.stdout!r}")
    finally:
        command.end_programs(without_arguments=True)


def interrupted_row(command):
    job = Ended("sleep", "2")
    waiting = Waiting("after-exit", command.binary, "--after-exit", str(job.process.pid), "--in", "0:0:30")
    pause(0.5)
    waiting.process.send_signal(signal.SIGINT)
    code, out, err, _ = waiting.finished(5)
    if code != -signal.SIGINT or out or not err.endswith("\nStopped waiting: nothing is armed\n"):
        raise Failure(f"an interrupted wait: exit {code}, stdout {out!r}, stderr {err!r}")
    wait_for(lambda: job.at is not None, 5, "the sleep did not end")
    pause(1.5)
    expect_not_armed(command)
    if programs(command):
        raise Failure(f"an interrupted wait started a program: {programs(command)}")


def refused_row(command):
    gone = subprocess.Popen(["true"])
    gone.wait()
    others = subprocess.Popen(["setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "sleep", "30"])
    try:
        def others_sleep():
            with open(f"/proc/{others.pid}/comm", encoding="utf-8") as comm:
                return os.stat(f"/proc/{others.pid}").st_uid == 65534 and comm.read() == "sleep\n"
        wait_for(others_sleep, 5, "the other user's sleep did not start")
        cases = [
            ([command.binary, "--after-exit", str(gone.pid)], f"No process with the ID {gone.pid} is running\n"),
            ([command.binary, "--after-exit", "no-such-program-here"],
             "No process named 'no-such-program-here' is running\n"),
            ([command.binary, "--after-exit", str(others.pid)],
             f"Process {others.pid} (sleep) is another user's: only your own processes can be waited for\n"),
            (["bash", "-c", 'exec "$0" --after-exit $$', command.binary], None),
            ([command.binary, "--after-exit", str(others.pid), "--at", "23:00"],
             "'--after-exit' goes with --in DURATION, not with --at\n"),
            ([command.binary, "--after-exit", str(others.pid), "--in", "0s"],
             "The delay must be at least one second.\n"),
        ]
        for argv, reason in cases:
            started = time.monotonic()
            done = subprocess.run(argv, capture_output=True, text=True, timeout=10)
            took = time.monotonic() - started
            print(f"after-exit: {' '.join(argv[-3:])} -> {done.returncode} in {took * 1000:.0f} ms: {done.stderr!r}")
            if reason is None:  # the command's own ID, which only it knows
                reason = re.compile(r"^Process \d+ is this command itself\n$")
            matches = reason.match(done.stderr) if isinstance(reason, re.Pattern) else done.stderr == reason
            if done.returncode != 2 or done.stdout or not matches:
                raise Failure(f"{argv}: exit {done.returncode}, stdout {done.stdout!r}, stderr {done.stderr!r}")
            if took > 1.0:
                raise Failure(f"{argv} took {took:.2f} s: it waited")
        if programs(command):
            raise Failure(f"a refused wait started a program: {programs(command)}")
    finally:
        others.kill()
        others.wait()


def main():
    binary, row = sys.argv[1], sys.argv[2]
    rows = {"id": id_row, "name": name_row, "interrupted": interrupted_row, "refused": refused_row}
    return run_row("after-exit", row, lambda: rows[row](Command(binary, "after-exit")))


if __name__ == "__main__":
    sys.exit(main())
