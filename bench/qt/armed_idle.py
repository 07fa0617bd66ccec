"""The program's cost while it waits: wake-ups per second (context switches
of all its threads) and CPU time, first idle, then armed with a delay of
two hours, side by side in one run. Armed through the accessibility tree,
which is then switched off again, so its traffic is in neither figure.
    armed_idle.py VESPERON_BINARY [SECONDS]
Runs on the desktop of desktop-session.sh (nothing comes near the action:
the delay ends long after the run)."""
import glob
import os
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "app", "qt"))
from atspi_session import elements, find_application, pause, set_accessibility  # noqa: E402


def element(app, role, name):
    return next(e for e in elements(app) if e.getRoleName() == role and e.name == name)


def arm(app):
    element(app, "radio button", "Shutdown").queryAction().doAction(0)
    element(app, "radio button", "Set Delay").queryAction().doAction(0)
    pause(0.3)
    element(app, "text", "Hours").queryEditableText().setTextContents("2")
    pause(0.3)
    button = element(app, "push button", "Activate").queryAction()
    button.doAction([button.getName(i) for i in range(button.nActions)].index("Press"))


def counters(pid):
    """Context switches per thread (by thread name) and the CPU time so far."""
    switches = {}
    for status in glob.glob(f"/proc/{pid}/task/*/status"):
        fields = {}
        with open(status, encoding="ascii") as lines:
            for line in lines:
                key, _, value = line.partition(":")
                fields[key] = value.strip()
        thread = "main" if status.split("/")[4] == str(pid) else fields["Name"]
        count = int(fields["voluntary_ctxt_switches"]) + int(fields["nonvoluntary_ctxt_switches"])
        switches[thread] = switches.get(thread, 0) + count
    with open(f"/proc/{pid}/stat", encoding="ascii") as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    cpu_ms = (int(fields[11]) + int(fields[12])) * 1000 / os.sysconf("SC_CLK_TCK")
    return switches, cpu_ms


def measure(pid, seconds):
    pause(3)  # let what the last change set off settle
    switches, cpu = counters(pid)
    pause(seconds)
    switches_after, cpu_after = counters(pid)
    rates = {thread: (count - switches.get(thread, 0)) / seconds for thread, count in switches_after.items()}
    return rates, cpu_after - cpu


def main():
    binary = sys.argv[1]
    seconds = float(sys.argv[2]) if len(sys.argv) > 2 else 60.0
    set_accessibility(True)
    program = subprocess.Popen([binary], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        app = find_application("vesperon", 20)
        if app is None:
            sys.exit("armed-idle: the program did not appear in the accessibility tree")
        set_accessibility(False)
        idle = measure(program.pid, seconds)
        set_accessibility(True)
        arm(app)
        set_accessibility(False)
        armed = measure(program.pid, seconds)
    finally:
        program.terminate()
        program.wait(10)
    threads = sorted(set(idle[0]) | set(armed[0]), key=lambda t: (t != "main", t))
    print(f"The program waiting, {seconds:.0f} s each: wake-ups per second by thread, and CPU time")
    print(f"{'':24}" + "".join(f"{t:>20}" for t in threads) + f"{'CPU ms':>10}")
    for what, (rates, cpu) in (("idle", idle), ("armed, Set Delay 2:0:0", armed)):
        print(f"{what:24}" + "".join(f"{rates.get(t, 0.0):20.2f}" for t in threads) + f"{cpu:10.0f}")
    # Idle, nothing is armed and nothing is shown, so nothing should wake
    # any thread. Armed, the display tick wakes the main thread once a second
    # to show the time left, and each reply of the X server to that drawing
    # wakes the X event thread, which wakes the main thread in turn. What is
    # left beyond those is the waiting itself: the action's timer is one
    # kernel timer that wakes nobody before it ends.
    idle_most = max(idle[0].values(), default=0.0)
    print(f"idle, the busiest thread: {idle_most:.2f} wake-ups/s (target: at most 0.05) "
          f"{'met' if idle_most <= 0.05 else 'MISSED'}")
    display_tick = 1.0
    beyond = armed[0].get("main", 0.0) - armed[0].get("QXcbEventQueue", 0.0) - display_tick
    print(f"armed beyond the display tick and its drawing: {beyond:+.2f} wake-ups/s (target: at most one a "
          f"second) {'met' if beyond <= 1.0 else 'MISSED'}")


if __name__ == "__main__":
    main()
