"""The built program under libfaketime, which moves only its wall clock,
driven and read through the accessibility tree as a screen reader would.
    wall-clock.py VESPERON_BINARY ROW
Rows:
  dst             Berlin, 00:00 on the night the clocks go back: Set Time
                  09:00 shows the real time left, 10 hours, not 9
  jump-set-time   the wall clock set an hour forward while Set Time is
                  armed: the time left drops by an hour within two seconds
  jump-set-delay  the same while Set Delay is armed: the time left does not
                  move
Runs on the desktop of desktop-session.sh (the mock logind on the private
system bus; nothing here comes near the action)."""
import datetime
import os
import subprocess
import sys
import tempfile
import time

from atspi_session import Failure, Program, find_application, pause, seconds_of, run_row

LIBFAKETIME = "/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1"
ROWS = {
    # zone, the wall clock at start
    "dst": ("Europe/Berlin", datetime.datetime(2024, 10, 27, 0, 0, 0)),
    "jump-set-time": ("Europe/Berlin", datetime.datetime(2024, 6, 1, 12, 0, 0)),
    "jump-set-delay": ("Europe/Berlin", datetime.datetime(2024, 6, 1, 12, 0, 0)),
}



class Window(Program):
    def text_of(self, role, name):
        return self.element(role, name).queryText().getText(0, -1)

    def seconds_left(self):
        return seconds_of(self.element("label", "Time Left:").name)


def set_clock(path, moment):
    with open(path, "w", encoding="ascii") as clock:
        clock.write(moment.strftime("@%Y-%m-%d %H:%M:%S\n"))


def run(binary, row, clock_file):
    zone, start = ROWS[row]
    set_clock(clock_file, start)
    env = dict(os.environ, TZ=zone, LD_PRELOAD=LIBFAKETIME, FAKETIME_TIMESTAMP_FILE=clock_file,
               FAKETIME_NO_CACHE="1", DONT_FAKE_MONOTONIC="1", NO_FAKE_STAT="1")
    started = time.monotonic()
    program = subprocess.Popen([binary], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        app = find_application("vesperon", 20)
        if app is None:
            raise Failure("the program did not appear in the accessibility tree")
        window = Window(app)
        window.press("radio button", "Shutdown")
        if row == "jump-set-delay":
            window.press("radio button", "Set Delay")
            window.enter("text", "Hours", "2")
        else:
            window.press("radio button", "Set Time")
            shown = window.text_of("spin button", "Time")
            target = "09:00:00" if row == "dst" else "14:00:00"
            window.enter("spin button", "Time", target)
            print(f"wall-clock [{row}]: the pickers showed {shown}, now {target}")
        window.press("push button", "Activate")
        pause(1.5)
        before = window.seconds_left()
        if row == "dst":
            # The real distance: 22:00 UTC to 08:00 UTC, less the seconds passed.
            if not 10 * 3600 - 60 <= before <= 10 * 3600:
                raise Failure(f"{before} s left across the night the clocks go back, not 10 hours")
            return
        # An hour forward, as the user or time synchronisation sets it.
        set_clock(clock_file, start + datetime.timedelta(seconds=time.monotonic() - started + 3600))
        read_at = time.monotonic()
        pause(2.2)
        after = window.seconds_left()
        moved = before - after - (time.monotonic() - read_at)
        print(f"wall-clock [{row}]: {before} s left before the jump, {after} s after")
        if row == "jump-set-time" and not 3600 - 5 <= moved <= 3600 + 5:
            raise Failure(f"the time left moved by {moved:.0f} s, not an hour")
        if row == "jump-set-delay" and abs(moved) > 5:
            raise Failure(f"the delay's time left moved by {moved:.0f} s with the wall clock")
    finally:
        program.terminate()
        program.wait(10)


def main():
    binary, row = sys.argv[1], sys.argv[2]
    with tempfile.TemporaryDirectory() as folder:
        return run_row("wall-clock", row, lambda: run(binary, row, os.path.join(folder, "clock")),
                       private_system_bus=False)


if __name__ == "__main__":
    sys.exit(main())
