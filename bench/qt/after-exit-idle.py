"""What `vesperon --after-exit` costs while it waits: wake-ups per second
(context switches of all its threads) and CPU time, waiting for one process
by its ID and for every process of a name, side by side in one run.
    after-exit-idle.py VESPERON_BINARY [SECONDS]
The job waited for is a `sleep` under a name of its own that outlives the
run; the command runs without a session bus, so even a wait that ended
could reach no program (and the action is never near)."""
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from armed_idle import counters  # noqa: E402
from atspi_session import pause  # noqa: E402


def measure(pid, seconds):
    pause(1)  # past the start and the first look at /proc
    switches, cpu = counters(pid)
    pause(seconds)
    switches_after, cpu_after = counters(pid)
    wakeups = sum(switches_after.values()) - sum(switches.values())
    return wakeups / seconds, cpu_after - cpu


def main():
    binary = sys.argv[1]
    seconds = float(sys.argv[2]) if len(sys.argv) > 2 else 60.0
    environment = {k: v for k, v in os.environ.items() if k not in ("DBUS_SESSION_BUS_ADDRESS", "XDG_RUNTIME_DIR")}
    with tempfile.TemporaryDirectory() as folder:
        name = f"benchjob{os.getpid()}"[:15]
        job_path = os.path.join(folder, name)
        shutil.copy("/bin/sleep", job_path)
        job = subprocess.Popen([job_path, str(int(seconds * 3 + 60))])
        results = []
        try:
            for what, target in (("by its ID", str(job.pid)), ("by its name", name)):
                waiting = subprocess.Popen([binary, "--after-exit", target, "--in", "1:0:0"], env=environment,
                                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
                try:
                    results.append((what, *measure(waiting.pid, seconds)))
                    if waiting.poll() is not None:
                        sys.exit(f"after-exit-idle: the waiting command ended ({waiting.returncode})")
                finally:
                    waiting.kill()
                    waiting.wait()
        finally:
            job.kill()
            job.wait()
    print(f"vesperon --after-exit, waiting, {seconds:.0f} s each: wake-ups per second (all threads), and CPU time")
    for what, rate, cpu in results:
        print(f"  {what:14}{rate:10.2f} wake-ups/s{cpu:10.0f} CPU ms")
    busiest = max(rate for _, rate, _ in results)
    print(f"the wait's wake-ups: {busiest:.2f}/s (target: at most 0.05, no period) "
          f"{'met' if busiest <= 0.05 else 'MISSED'}")


if __name__ == "__main__":
    main()
