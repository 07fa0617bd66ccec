"""What logind will answer is known when the user arms, end to end: the
built program on the test desktop, the mock logind on the private system
bus told what to answer CanPowerOff, and the program armed from its window
(read and pressed through the accessibility tree) and from the command line.
    system-answer.py VESPERON_BINARY ROW
Rows:
  refused    logind answers "no": Activate shows the refusal in the error
             report and arms nothing; `--in` exits 2 with the same words;
             "Not Active" throughout, and nothing is requested
  challenge  logind answers "challenge": `--in 0:0:4` arms and says that a
             password will be asked; at the moment PowerOff is asked so
             that a password may be (interactive), and the program ends
  late       logind answers only after 2 s (and then "no"): arming does not
             wait for it, and the answer counts as "yes"
  closed     logind answers "challenge", and PowerOff only long after (as
             while the desktop's agent waits for a password): the window
             closed meanwhile (its Cancel) ends the program at once, before
             logind has answered, and nothing is requested again
Runs on the desktop of desktop-session.sh."""
import os
import re
import shutil
import sys
import tempfile
import time

import dbus

from atspi_session import Failure, Program, Warned, logind_requests, pause, run_row, started_program, wait_for
from command_session import Command

MANAGER = "org.freedesktop.login1.Manager"
REFUSAL = 'The system does not allow you to shut down this computer: logind answers "no" to CanPowerOff.'
STATUS = r"Shutdown at \d{4}-\d\d-\d\d \d\d:\d\d:\d\d \(in 0:0:[34]\)"


def logind_answers(code):
    """CanPowerOff from now on runs this Python code for its answer."""
    mock = dbus.SystemBus().get_object("org.freedesktop.login1", "/org/freedesktop/login1")
    dbus.Interface(mock, "org.freedesktop.DBus.Mock").AddMethod(MANAGER, "CanPowerOff", "", "s", code)


def requests():
    """The requests that reached logind, as "PowerOff True"."""
    return [line.split(" ", 1)[1].strip() for line in logind_requests()]


def command(binary, *arguments):
    done = Command(binary, "system-answer").run(*arguments)
    return done.returncode, done.stdout, done.stderr, done.took


def error_report(app):
    """The text of the error report when one shows."""
    for i in range(app.childCount):
        window = app.getChildAtIndex(i)
        program = Program(window) if window is not None else None
        if program is not None and program.find("label", "Vesperon 2") is None:
            label = program.find("label", "The system")
            if label is not None:
                return label.name
    return None


def refused_row(binary, app):
    logind_answers("ret = 'no'")
    window = Program(app)
    window.press("radio button", "Set Delay")
    window.enter("text", "Minutes", "5")
    window.press("push button", "Activate")
    said = wait_for(lambda: error_report(app), 5, "no error report showed the refusal")
    if said != REFUSAL:
        raise Failure(f"the error report says {said!r}")
    window.press("push button", "OK")
    code, out, err, _ = command(binary, "--in", "0:5:0")
    if (code, out, err) != (2, "", REFUSAL + "\n"):
        raise Failure(f"--in: exit {code}, stdout {out!r}, stderr {err!r}")
    if window.element("label", "Status:").name != "Status: Not Active":
        raise Failure(f"the window reads {window.element('label', 'Status:').name!r}")
    code, out, _, _ = command(binary, "--status")
    if (code, out) != (1, "Not Active\n"):
        raise Failure(f"--status: exit {code}, {out!r}")
    if requests():
        raise Failure(f"something was requested: {requests()}")


def challenge_row(binary, program):
    logind_answers("ret = 'challenge'")
    code, out, err, _ = command(binary, "--in", "0:0:4")
    if code != 0 or err or not re.fullmatch(STATUS + r"\. The system will ask for a password at that time\.\n", out):
        raise Failure(f"--in: exit {code}, stdout {out!r}, stderr {err!r}")
    wait_for(lambda: requests(), 10, "no request was made")
    if requests() != ["PowerOff True"]:
        raise Failure(f"the requests were {requests()}, not one that may ask for a password")
    wait_for(lambda: program.poll() is not None, 10, "the program did not end after the request")


def closed_row(binary, program, app):
    logind_answers("ret = 'challenge'")
    # logind answers (accepts) long after, and marks when it does.
    folder = tempfile.mkdtemp()
    try:
        expect_closed_at_once(binary, program, app, os.path.join(folder, "answered"))
    finally:
        shutil.rmtree(folder, ignore_errors=True)


def expect_closed_at_once(binary, program, app, answered):
    mock = dbus.SystemBus().get_object("org.freedesktop.login1", "/org/freedesktop/login1")
    dbus.Interface(mock, "org.freedesktop.DBus.Mock").AddMethod(
        MANAGER, "PowerOff", "b", "", f"__import__('time').sleep(20)\nopen({answered!r}, 'w').close()")
    code, _, err, _ = command(binary, "--in", "0:0:3")
    if code != 0 or err:
        raise Failure(f"--in: exit {code}, stderr {err!r}")
    wait_for(lambda: requests(), 10, "no request was made")
    asked = time.monotonic()
    # The main window's Cancel (the countdown has one of its own).
    window = Warned(app)
    cancel = window.element("push button", "Cancel", window.main_window()).queryAction()
    cancel.doAction([cancel.getName(i) for i in range(cancel.nActions)].index("Press"))
    closed = time.monotonic()
    wait_for(lambda: program.poll() is not None, 10, "the program did not end while the request waited")
    print(f"system-answer: the program ended {time.monotonic() - closed:.2f} s after Cancel, "
          f"{time.monotonic() - asked:.2f} s after the request")
    if os.path.exists(answered):
        raise Failure("logind had answered by the time the program ended")
    if requests() != ["PowerOff True"]:
        raise Failure(f"the requests were {requests()}, not one that may ask for a password")


def late_row(binary, _):
    logind_answers("__import__('time').sleep(2)\nret = 'no'")
    # Waited for, the answer would refuse the arming.
    code, out, err, _ = command(binary, "--in", "0:0:30")
    if code != 0 or err or not re.fullmatch(r"Shutdown at \S+ \S+ \(in 0:0:(30|29)\)\n", out):
        raise Failure(f"--in: exit {code}, stdout {out!r}, stderr {err!r}")
    command(binary, "--cancel")


def main():
    binary, row = sys.argv[1], sys.argv[2]

    def body():
        with started_program(binary) as (program, app):
            pause(0.5)  # its name on the bus
            {"refused": lambda: refused_row(binary, app), "challenge": lambda: challenge_row(binary, program),
             "late": lambda: late_row(binary, app), "closed": lambda: closed_row(binary, program, app)}[row]()

    return run_row("system-answer", row, body)


if __name__ == "__main__":
    sys.exit(main())
