"""`vesperon --after-quiet` end to end: the built command waits in the
foreground while the machine is busy with work of the test's own, with
nothing armed meanwhile, and hands the arming over once it has been quiet
for the time asked.
    after-quiet.py VESPERON_BINARY ROW
Rows:
  cpu          busy loops on every processor for longer than the quiet
               asked (`--after-quiet cpu --for 0:0:10`): the command holds,
               --status and the window read "Not Active"; once the loops
               end it arms within a sample of the quiet period. The level
               lies halfway between what the machine does without the loops
               (measured first) and every processor busy, and the test's
               own sampler says when the machine really was busy: other
               work on a shared machine moves the end, never the verdict
  network      the same with traffic of the test's own, in a network
               namespace of its own (the whole desktop runs in it): a tun
               interface with a documentation address (192.0.2.0/24) whose
               packets the test reads and drops; needs root, skipped
               otherwise
  interrupted  Ctrl-C (SIGINT) during the wait ends the command by that
               signal, says so, and nothing is armed or started
  refused      exit 2 with the reason and no wait: a kind, a level and a
               duration it does not take, --after-quiet with --after-exit
               or --at, a delay the window refuses
Runs on the desktop of desktop-session.sh (the mock logind on the private
system bus); every arming is cancelled long before it is due."""
import fcntl
import os
import signal
import socket
import struct
import subprocess
import sys
import threading
import time

from atspi_session import Failure, Program, pause, run_row, started_program, wait_for
from command_session import Command, Waiting, expect_not_armed, status_line
from quiet_sampler import Sampler, network_bytes, processor_times, rate, share

QUIET_FOR = 10
# How often the command samples, and what a loaded machine may add to the
# hand-over.
SAMPLE = 2.0
SLACK = 1.5
# The busy loops run this long: longer than the quiet asked.
BUSY_FOR = QUIET_FOR + 4
SKIPPED = 77


class Skip(Exception):
    pass


def held_then_armed(command, app, kind, level, level_word, level_text, subject, sampler, start_work, stop_work):
    """The common run: the work starts, the command waits through it and
    arms once the machine has been quiet for QUIET_FOR seconds after it."""
    start_work()
    try:
        pause(1)
        waiting = Waiting("after-quiet", command.binary, "--after-quiet", kind, "--below", level_word, "--for", f"0:0:{QUIET_FOR}",
                          "--in", "0:5:0")
        expected = f"Waiting for {subject} to be quiet (below {level_text} for 0:0:{QUIET_FOR}); then Shutdown in 0:5:0\n"
        if waiting.first_line != expected:
            raise Failure(f"the waiting line is {waiting.first_line!r}, not {expected!r}")
        pause(2)
        expect_not_armed(command, app)
        pause(BUSY_FOR - 3)
        if waiting.process.poll() is not None:
            raise Failure(f"the command ended while the machine was busy: exit {waiting.process.returncode}")
        expect_not_armed(command, app)
    finally:
        stop_work()
    ended_work = time.monotonic()
    finished = waiting.finish(60)
    if finished is None:
        if sampler.quiet_since(level, ended_work) < QUIET_FOR + SAMPLE * 2:
            raise Skip(f"the machine itself never stayed below {level_text} for {QUIET_FOR} s after the work ended")
        raise Failure(f"the machine was quiet for {sampler.quiet_since(level, ended_work):.1f} s, the command still waits")
    code, out, err, ended = finished
    busy_until = max(ended_work, sampler.last_at_or_above(level) or ended_work)
    took, after_busy = ended - ended_work, ended - busy_until
    print(f"after-quiet: armed {took:.2f} s after the work ended, {after_busy:.2f} s after the machine was last busy")
    verb = "has" if kind == "network" else "have"
    met = f"{subject[0].upper()}{subject[1:]} {verb} been quiet for 0:0:{QUIET_FOR} (below {level_text})\n"
    if code != 0 or not status_line("Shutdown", "0:(5:0|4:59)").match(out) or err != expected + met:
        raise Failure(f"the wait ended with exit {code}, stdout {out!r}, stderr {err!r}")
    if took < QUIET_FOR - SAMPLE:
        raise Failure(f"armed {took:.2f} s after the work ended: before the quiet had lasted {QUIET_FOR} s")
    if after_busy > QUIET_FOR + 2 * SAMPLE + SLACK:
        raise Failure(f"armed {after_busy:.2f} s after the machine was last busy: more than a sample late")
    status = Program(app).element("label", "Status:").name
    if status != "Status: Countdown Active":
        raise Failure(f"the window reads {status!r} after the wait")
    if command.run("--cancel").returncode != 0:
        raise Failure("--cancel failed")


def processors():
    with open("/proc/stat", encoding="ascii") as stat:
        return sum(1 for line in stat if line.startswith("cpu") and line[3].isdigit())


def cpu_row(command):
    sampler = Sampler(processor_times, share)
    try:
        pause(3)
        background = max(value for _, value in sampler.samples)
        if background > 80:
            raise Skip(f"the machine is {background:.0f} % busy without the test: its loops would not show")
        level = min(95, int((background + 100) / 2))
        print(f"after-quiet: the machine is up to {background:.0f} % busy by itself; the level is {level} %")
        loops = []

        def start():
            for _ in range(processors()):
                loops.append(subprocess.Popen([sys.executable, "-c", "while True: pass"]))

        def stop():
            for loop in loops:
                loop.kill()
                loop.wait()

        with started_program(command.binary) as (_, app):
            wait_for(lambda: command.run("--status").returncode == 1, 5, "the program did not answer")
            held_then_armed(command, app, "cpu", level, f"{level}%", f"{level}%", "the processors", sampler, start, stop)
    finally:
        sampler.stop()


TUNSETIFF = 0x400454CA
IFF_TUN, IFF_NO_PI = 0x0001, 0x1000


def network_row(command):
    if os.geteuid() != 0:
        raise Skip("a network namespace and a tun interface of the test's own need root")
    if not os.path.exists("/dev/net/tun"):
        raise Skip("there is no /dev/net/tun")
    # A namespace of its own has loopback only: no real interface is ever touched.
    with open("/proc/net/dev", encoding="ascii") as dev:
        interfaces = [line.split(":", 1)[0].strip() for line in dev.readlines()[2:]]
    if interfaces != ["lo"]:
        raise Failure(f"the row must run in a network namespace of its own (unshare --net), not beside {interfaces}")
    tun = os.open("/dev/net/tun", os.O_RDWR)
    fcntl.ioctl(tun, TUNSETIFF, struct.pack("16sH", b"vq0", IFF_TUN | IFF_NO_PI))
    subprocess.run(["ip", "link", "set", "vq0", "up"], check=True)
    subprocess.run(["ip", "addr", "add", "192.0.2.1/24", "dev", "vq0"], check=True)
    sending = threading.Event()
    done = threading.Event()

    def drain():
        while not done.is_set():
            os.read(tun, 65536)

    def send():
        out = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        chunk = b"q" * 1400
        while not done.is_set():
            if sending.is_set():
                for _ in range(40):  # about 1.1 MB/s in bursts of 56 kB
                    out.sendto(chunk, ("192.0.2.2", 9))
            time.sleep(0.05)

    threads = [threading.Thread(target=drain, daemon=True), threading.Thread(target=send, daemon=True)]
    for thread in threads:
        thread.start()
    sampler = Sampler(network_bytes, rate)
    level = 100 * 1024
    try:
        with started_program(command.binary) as (_, app):
            wait_for(lambda: command.run("--status").returncode == 1, 5, "the program did not answer")
            held_then_armed(command, app, "network", level, "100k", "100 KiB/s", "the network", sampler, sending.set,
                            sending.clear)
        busiest = max(value for _, value in sampler.samples)
        if busiest < 4 * level:
            raise Failure(f"the test's own traffic came to {busiest / 1024:.0f} KiB/s at most")
    finally:
        done.set()
        sampler.stop()
        os.close(tun)


def interrupted_row(command):
    waiting = Waiting("after-quiet", command.binary, "--after-quiet", "cpu", "--for", "0:0:10", "--in", "0:0:30")
    pause(1)
    waiting.process.send_signal(signal.SIGINT)
    code, out, err, _ = waiting.finished(5)
    if code != -signal.SIGINT or out or not err.endswith("\nStopped waiting: nothing is armed\n"):
        raise Failure(f"an interrupted wait: exit {code}, stdout {out!r}, stderr {err!r}")
    pause(1)
    done = command.run("--status")
    if done.returncode != 1 or command.programs(without_arguments=True):
        raise Failure(f"an interrupted wait armed or started something: {done.stdout!r}")


def refused_row(command):
    cases = [
        (["--after-quiet", "disk"], "'disk' is not something to wait for: give network or cpu\n"),
        (["--after-quiet", "cpu", "--below", "50k"],
         "'50k' is not a cpu level: give a share of all processors' time, like 10%\n"),
        (["--after-quiet", "network", "--below", "0k"],
         "'0k' is not a network level: it must be between 1 KiB/s and 1 GiB/s\n"),
        (["--after-quiet", "network", "--for", "5s"],
         "'5s' is not a quiet time for '--for': it must be between 0:0:10 and 24:0:0\n"),
        (["--after-quiet", "cpu", "--after-exit", "1"], "choose one wait: --after-exit or --after-quiet\n"),
        (["--after-quiet", "network", "--at", "23:00"], "'--after-quiet' goes with --in DURATION, not with --at\n"),
        (["--after-quiet", "cpu", "--in", "0s"], "The delay must be at least one second.\n"),
    ]
    for arguments, reason in cases:
        done = command.run(*arguments)
        if done.returncode != 2 or done.stdout or done.stderr != reason:
            raise Failure(f"{arguments}: exit {done.returncode}, stdout {done.stdout!r}, stderr {done.stderr!r}")
        if done.took > 1.0:
            raise Failure(f"{arguments} took {done.took:.2f} s: it waited")
    if command.programs():
        raise Failure(f"a refused wait started a program: {command.programs()}")


def main():
    binary, row = sys.argv[1], sys.argv[2]
    rows = {"cpu": cpu_row, "network": network_row, "interrupted": interrupted_row, "refused": refused_row}
    skipped = []

    def body():
        try:
            rows[row](Command(binary, "after-quiet"))
        except Skip as reason:
            skipped.append(str(reason))

    code = run_row("after-quiet", row, body)
    if code == 0 and skipped:
        print(f"after-quiet [{row}]: skipped: {skipped[0]}")
        return SKIPPED
    return code


if __name__ == "__main__":
    sys.exit(main())
