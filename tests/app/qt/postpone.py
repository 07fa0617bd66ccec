"""`vesperon --postpone` end to end: the built command moves the armed
action ten minutes later, as the countdown's Postpone does.
    postpone.py VESPERON_BINARY ROW
Rows:
  armed  beside the session's program: nothing armed (exit 1, "Nothing to
         postpone: Not Active"), an arming postponed (exit 0 and the new
         status, the window's time left the same), and one that would pass
         the longest wait (exit 2 with the window's words, the arming kept)
  alone  no program runs: exit 1, and none is started
Runs on the desktop of desktop-session.sh (the mock logind on the private
system bus); every arming is cancelled long before it is due."""
import re
import sys

from atspi_session import Failure, Program, pause, run_row, started_program, wait_for
from command_session import Command, status_line

TOO_FAR = ("The action cannot be postponed: 10 minutes more would pass the longest time the timer can wait "
           "(49 days).\n")


def armed_row(command):
    with started_program(command.binary) as (_, app):
        wait_for(lambda: command.run("--status").returncode == 1, 5, "the program did not answer")
        command.expect(["--postpone"], 1, "Nothing to postpone: Not Active\n")
        command.expect(["--restart", "--in", "0:5:0"], 0, status_line("Restart", "0:(5:0|4:59)"))
        command.expect(["--postpone"], 0, status_line("Restart", r"0:(15:0|14:\d+)"))
        command.expect(["--status"], 0, status_line("Restart", r"0:(15:0|14:\d+)"))
        pause(0.5)
        left = Program(app).element("label", "Time Left:").name
        if not re.match(r"^Time Left: 0:1[45]:\d+$", left):
            raise Failure(f"the window reads {left!r} after --postpone")
        command.expect(["--in", "1193:0:0"], 0, status_line("Shutdown", "1193:0:0|1192:59:59"))
        command.expect(["--postpone"], 2, "", TOO_FAR)
        command.expect(["--status"], 0, status_line("Shutdown", r"(1193:0:0|1192:59:5\d)"))
        command.expect(["--cancel"], 0, "Cancelled: Not Active\n")


def alone_row(command):
    command.expect(["--postpone"], 1, "Nothing to postpone: Not Active\n")
    pause(1)
    if command.programs():
        raise Failure(f"--postpone started a program: {command.programs()}")


def main():
    binary, row = sys.argv[1], sys.argv[2]
    rows = {"armed": armed_row, "alone": alone_row}
    return run_row("postpone", row, lambda: rows[row](Command(binary, "postpone")))


if __name__ == "__main__":
    sys.exit(main())
