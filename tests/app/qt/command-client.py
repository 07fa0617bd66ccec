"""The `vesperon` command as a client, run as the built binary with no
display: what it answers by itself, what it says with no session bus or no
program on it, and what it makes of the running program's answers. The
running program is played by python-dbusmock on the session bus, so each
answer (an arming's status, a refusal, silence, a wrong type) is the
test's choice and each request the command sent is read back.
    command-client.py VESPERON_BINARY VERSION
Runs under dbus-run-session, inside with_mock_logind.py: the one row that
starts the program (and sees it fail with no display) must not reach the
real system bus."""
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import threading
import time

import dbus
import dbusmock

NAME = "org.vesperon.Vesperon"
PATH = "/org/vesperon/Vesperon"
INTERFACE = "org.vesperon.Vesperon1"
REFUSED = INTERFACE + ".Error.Refused"
ARMED = "Shutdown at 2026-12-24 23:00:00 (in 1:29:59)"


def raising(name, text):
    return f"raise dbus.exceptions.DBusException({text!r}, name={name!r})"


# What the fake program does: method -> (in signature, out signature, code).
STATUS_ARMED = {"Status": ("t", "bs", f"ret = (True, {ARMED!r})")}

# name, environment ("no bus", "no address", "nowhere", "no program", "program"
# and "program, offscreen"),
# the fake program's methods, the command's arguments, exit code, stdout,
# stderr (None: any one line; "...": one line that starts so), the requests
# the program received.
ROWS = [
    ("help needs no bus", "no bus", {}, ["--help"], 0, "Usage:\n", "", []),
    ("version needs no bus", "no bus", {}, ["--version"], 0, "Vesperon {version}\n", "", []),
    ("a usage error needs no bus", "no bus", {}, ["--in", "5x"], 2, "",
     "'5x' is not a duration: '5' is followed by 'x', not by a unit (h, m or s)\n", []),
    ("a toolkit option is a usage error", "no bus", {}, ["-platform", "xcb"], 2, "",
     "unknown option '-platform'\n", []),
    ("no session bus named", "no address", {}, ["--status"], 3, "",
     "There is no session bus: neither DBUS_SESSION_BUS_ADDRESS nor XDG_RUNTIME_DIR is set\n", []),
    ("a session bus that is not there", "nowhere", {}, ["--status"], 3, "", "Cannot reach the session bus: ...", []),
    ("status, no program", "no program", {}, ["--status"], 1, "Not Active\n", "", []),
    ("cancel, no program", "no program", {}, ["--cancel"], 0, "Nothing to cancel: Not Active\n", "", []),
    # No display: the program this starts cannot run, and the command says so.
    ("an arming starts the program", "no program", {}, ["--in", "0:10:0"], 3, "",
     "The program ended as it started (...", []),
    ("status, armed", "program", STATUS_ARMED, ["--status"], 0, ARMED + "\n", "", [("Status", [])]),
    ("status, not armed", "program", {"Status": ("t", "bs", "ret = (False, 'Not Active')")}, ["--status"], 1,
     "Not Active\n", "", [("Status", [])]),
    ("an arming in units", "program", {"Arm": ("ssst", "s", f"ret = {ARMED!r}")}, ["--restart", "--in", "90s"], 0,
     ARMED + "\n", "", [("Arm", ["restart", "in", "0:0:90"])]),
    ("an arming at a date", "program", {"Arm": ("ssst", "s", f"ret = {ARMED!r}")}, ["--at", "2026-12-24", "23:00"],
     0, ARMED + "\n", "", [("Arm", ["shutdown", "at", "2026-12-24 23:00:00"])]),
    ("the window refuses", "program",
     {"Arm": ("ssst", "s", raising(REFUSED, "The delay must be at least one second."))}, ["--in", "0:0:0"], 2, "",
     "The delay must be at least one second.\n", [("Arm", ["shutdown", "in", "0:0:0"])]),
    ("cancel", "program", {"Cancel": ("t", "s", "ret = 'Cancelled: Not Active'")}, ["--cancel"], 0,
     "Cancelled: Not Active\n", "", [("Cancel", [])]),
    # The program itself, on Qt's offscreen platform: it finds the name held.
    ("a second start shows the window", "program, offscreen", {"Show": ("t", "", "")}, [], 0, "", "",
     [("Show", [])]),
    ("too many requests", "program",
     {"Status": ("t", "bs", raising(INTERFACE + ".Error.Busy", "Too many requests are waiting: try again"))},
     ["--status"], 3, "", "Too many requests are waiting: try again\n",
     [("Status", [])]),
    ("a program without the method", "program", {}, ["--show"], 3, "",
     "The running program did not take the command: org.freedesktop.DBus.Error.UnknownMethod: ...", []),
    ("an answer of the wrong type", "program", {"Status": ("t", "i", "ret = 1")}, ["--status"], 3, "",
     "The running program gave an answer this command cannot read\n", [("Status", [])]),
    ("an answer with control characters", "program",
     {"Status": ("t", "bs", "ret = (True, 'Shutdown\\x1b[2J\\u009b2J at\\u202egnp.exe\\nmore')")},
     ["--status"], 0, "Shutdown?[2J?2J at?gnp.exe\n", "", [("Status", [])]),
    ("a refusal with control characters", "program",
     {"Arm": ("ssst", "s", raising(REFUSED, "No\u0085\u2066 way\x07"))}, ["--in", "1m"], 2, "", "No?? way?\n",
     [("Arm", ["shutdown", "in", "0:1:0"])]),
    # A program that is ending is no program: it has nothing armed, and an
    # arming waits for a new one (here none comes: the fake keeps the name).
    ("status, the program ending", "program",
     {"Status": ("t", "bs", raising(INTERFACE + ".Error.Ending", "The program is ending"))}, ["--status"], 1,
     "Not Active\n", "", [("Status", [])]),
    ("an arming, the program ending", "program",
     {"Arm": ("ssst", "s", raising(INTERFACE + ".Error.Ending", "The program is ending"))}, ["--in", "1m"], 3, "",
     "The running program was ending, and no new one started within 2 seconds\n", None),
    # Buses that take the connection and never speak: the command's own
    # limit, not the bus library's 90 seconds.
    ("a bus that says nothing", "silent", {}, ["--status"], 3, "", "The session bus did not answer within 2 seconds\n",
     []),
    ("a bus that never greets", "silent after authentication", {}, ["--status"], 3, "",
     "The session bus did not answer within 2 seconds\n", []),
    # Last: the fake program stays busy a little past the command's limit.
    ("silence", "program", {"Cancel": ("t", "s", "time.sleep(2.5)\nret = 'late'")}, ["--cancel"], 3, "",
     "The running program did not answer within 2 seconds\n", [("Cancel", [])]),
]


class FakeProgram:
    def __init__(self):
        self.process = subprocess.Popen(["/usr/bin/python3", "-m", "dbusmock", NAME, PATH, INTERFACE],
                                        stdout=subprocess.DEVNULL)
        bus = dbus.SessionBus()
        for _ in range(100):
            if bus.name_has_owner(NAME):
                break
            time.sleep(0.05)
        else:
            raise RuntimeError("the fake program did not appear")
        self.mock = dbus.Interface(bus.get_object(NAME, PATH), dbusmock.MOCK_IFACE)

    def play(self, methods):
        self.mock.Reset()
        self.mock.ClearCalls()
        for method, (in_signature, out_signature, code) in methods.items():
            self.mock.AddMethod(INTERFACE, method, in_signature, out_signature, "import time\n" + code)

    def requests(self, sent):
        """The requests, without the deadline each carries; it must lie
        within the command's limit of its start, less the answer's way back."""
        calls = []
        for _, method, args in self.mock.GetCalls():
            deadline = int(args[-1]) / 1e6 if args else 0
            if not sent + 1.5 < deadline <= time.monotonic() + 1.7:
                calls.append(("a deadline out of place", [deadline - sent]))
            calls.append((str(method), [str(a) for a in args[:-1]]))
        return calls

    def stop(self):
        self.process.terminate()
        self.process.wait(10)


class SilentBus:
    """A socket that takes connections and never says a thing, or answers
    the authentication and never the greeting."""
    path = ""

    def __init__(self, folder, greets):
        SilentBus.path = os.path.join(folder, "silent-bus")
        self.server = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.server.bind(SilentBus.path)
        self.server.listen(4)
        self.greets = greets
        self.connections = []
        threading.Thread(target=self.serve, daemon=True).start()

    def serve(self):
        while True:
            try:
                connection, _ = self.server.accept()
            except OSError:
                return
            self.connections.append(connection)
            threading.Thread(target=self.talk, args=(connection,), daemon=True).start()

    def talk(self, connection):
        try:
            while data := connection.recv(4096):
                if self.greets and b"AUTH" in data:
                    connection.sendall(b"OK 0123456789abcdef0123456789abcdef\r\n")
                if self.greets and b"NEGOTIATE_UNIX_FD" in data:
                    connection.sendall(b"AGREE_UNIX_FD\r\n")
        except OSError:
            pass

    def stop(self):
        self.server.close()
        for connection in self.connections:
            connection.close()
        os.unlink(SilentBus.path)


def environment(kind, runtime):
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM")}
    if kind in ("no bus", "no address"):
        env.pop("DBUS_SESSION_BUS_ADDRESS", None)
        env.pop("XDG_RUNTIME_DIR", None)
    if kind == "nowhere":
        env["DBUS_SESSION_BUS_ADDRESS"] = "unix:path=/nonexistent/vesperon-test-bus"
    if kind.startswith("silent"):
        env["DBUS_SESSION_BUS_ADDRESS"] = "unix:path=" + SilentBus.path
    if kind.endswith("offscreen"):
        env["QT_QPA_PLATFORM"] = "offscreen"
        env["XDG_RUNTIME_DIR"] = runtime
    return env


def main():
    binary, version = sys.argv[1], sys.argv[2]
    failures = []
    program = None
    runtime = tempfile.mkdtemp()  # mode 0700, as Qt wants it
    try:
        for name, kind, methods, arguments, code, out, err, requests in ROWS:
            if kind.startswith("program") and program is None:
                program = FakeProgram()
            if not kind.startswith("program") and program is not None:
                program.stop()
                program = None
            if program:
                program.play(methods)
            silent = SilentBus(runtime, kind.endswith("authentication")) if kind.startswith("silent") else None
            started = time.monotonic()
            run = subprocess.run([binary] + arguments, env=environment(kind, runtime), capture_output=True, text=True,
                                 timeout=10)
            took = time.monotonic() - started
            if silent:
                silent.stop()
            out = out.format(version=version)
            got_out = run.stdout if out != "Usage:\n" else run.stdout[:len(out)]
            problems = []
            if run.returncode != code:
                problems.append(f"exit {run.returncode}, not {code}")
            if got_out != out:
                problems.append(f"stdout {run.stdout!r}, not {out!r}")
            if err is None or err.endswith("..."):
                if run.stderr.count("\n") != 1 or not run.stderr.strip():
                    problems.append(f"stderr {run.stderr!r} is not one line")
                if err and not run.stderr.startswith(err[:-3]):
                    problems.append(f"stderr {run.stderr!r} does not start {err[:-3]!r}")
            elif run.stderr != err:
                problems.append(f"stderr {run.stderr!r}, not {err!r}")
            received = program.requests(started) if program else []
            if requests is None:
                # Asked again and again until the time was up: never a
                # request out of its time.
                if not received or any(method != received[0][0] for method, _ in received):
                    problems.append(f"the program received {received}")
            elif program and received != requests:
                problems.append(f"the program received {received}, not {requests}")
            if took > 2.5:
                problems.append(f"took {took:.2f} s")
            print(f"command-client [{name}]: {'ok' if not problems else 'FAIL'} ({took * 1000:.0f} ms)")
            failures += [f"{name}: {p}" for p in problems]
    finally:
        if program:
            program.stop()
        shutil.rmtree(runtime, ignore_errors=True)
    for failure in failures:
        print(f"command-client: {failure}", file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
