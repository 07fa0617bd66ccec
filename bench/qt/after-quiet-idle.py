"""What `vesperon --after-quiet` costs while it waits: wake-ups per second
(context switches of all its threads) and CPU time, for the network and
for the processors, side by side in one run.
    after-quiet-idle.py VESPERON_BINARY [SECONDS]
The quiet asked is a day long, so no wait ends during the run; the command
runs without a session bus, so even one that ended could reach no program
(and the action is never near). It reads the counters every 2 seconds:
half a wake-up a second is the floor the design chose."""
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from armed_idle import counters  # noqa: E402


def measure(pid, seconds):
    time.sleep(3)  # past the start and the first readings
    switches, cpu = counters(pid)
    time.sleep(seconds)
    switches_after, cpu_after = counters(pid)
    wakeups = sum(switches_after.values()) - sum(switches.values())
    return wakeups / seconds, cpu_after - cpu


def main():
    binary = sys.argv[1]
    seconds = float(sys.argv[2]) if len(sys.argv) > 2 else 60.0
    environment = {k: v for k, v in os.environ.items() if k not in ("DBUS_SESSION_BUS_ADDRESS", "XDG_RUNTIME_DIR")}
    results = []
    for kind in ("network", "cpu"):
        waiting = subprocess.Popen([binary, "--after-quiet", kind, "--for", "24:0:0", "--in", "1:0:0"],
                                   env=environment, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            results.append((kind, *measure(waiting.pid, seconds)))
            if waiting.poll() is not None:
                sys.exit(f"after-quiet-idle: the waiting command ended ({waiting.returncode})")
        finally:
            waiting.kill()
            waiting.wait()
    print(f"vesperon --after-quiet, waiting, {seconds:.0f} s each: wake-ups per second (all threads), and CPU time")
    for kind, rate, cpu in results:
        print(f"  {kind:14}{rate:10.2f} wake-ups/s{cpu:10.0f} CPU ms ({cpu / seconds:.2f} ms a second)")
    busiest = max(rate for _, rate, _ in results)
    most_cpu = max(cpu for _, _, cpu in results) / seconds
    met = busiest <= 0.6 and most_cpu <= 1.0
    print(f"the wait's wake-ups: {busiest:.2f}/s, CPU {most_cpu:.2f} ms/s (target: at most 0.6/s, one sample "
          f"each 2 s, and 1 ms/s) {'met' if met else 'MISSED'}")


if __name__ == "__main__":
    main()
