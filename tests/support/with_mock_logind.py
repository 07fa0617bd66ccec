#!/usr/bin/python3
"""Runs a command against a private system bus on which python-dbusmock's
logind template stands in for systemd-logind, so a power-off or reboot
request made by the command is only recorded, never carried out.

  /usr/bin/python3 tests/support/with_mock_logind.py [--empty-bus] COMMAND [ARGS...]

The command sees:
  DBUS_SYSTEM_BUS_ADDRESS      the private bus
  VESPERON_PRIVATE_SYSTEM_BUS  the same address (test programs compare the two)
  VESPERON_MOCK_LOGIND_LOG     dbusmock's log of the calls it received
  VESPERON_EMPTY_BUS           with --empty-bus only: a second private bus with
                               nothing on it, a system without logind
If the private bus or the mock cannot be set up, the command is not run and
the exit status is 1: there is no fallback to the real system bus.
Exit status: the command's (128 + N when it dies of signal N).

The buses and the mock come from dbusmock.DBusTestCase. Debian's Python
has python3-dbusmock, so run this with /usr/bin/python3.
"""

import ctypes
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time
from pathlib import Path

LOGIND = 'org.freedesktop.login1'
LOGIND_PATH = '/org/freedesktop/login1'
REAL_SYSTEM_BUS_SOCKETS = ('/run/dbus/system_bus_socket', '/var/run/dbus/system_bus_socket')
OWN_VARIABLES = ('DBUS_SYSTEM_BUS_ADDRESS', 'VESPERON_PRIVATE_SYSTEM_BUS', 'VESPERON_MOCK_LOGIND_LOG',
                 'VESPERON_EMPTY_BUS')


class SetupFailed(Exception):
    pass


class Stopped(Exception):
    """A signal asked this harness to stop; the status says which."""

    def __init__(self, status):
        super().__init__(status)
        self.status = status


def say(text):
    print(f'with-mock-logind: {text}', file=sys.stderr, flush=True)


def running(pid):
    """Alive and not merely a zombie waiting for its parent to reap it."""
    try:
        status = Path(f'/proc/{pid}/status').read_text()
    except OSError:
        return False
    for line in status.splitlines():
        if line.startswith('State:'):
            return line.split()[1] != 'Z'
    return False


def watchdog(parent, paths, pids):
    """Run detached: when the harness is gone without tidying up (killed
    outright, as a test timeout may do), stops the buses it started and
    removes its folders. The mock quits by itself once its bus is gone."""
    while running(parent):
        time.sleep(1)
    for pid in pids:
        try:
            os.kill(pid, signal.SIGTERM)
        except OSError:
            pass
    for path in paths:
        shutil.rmtree(path, ignore_errors=True)


def adopt_orphans():
    """Makes the bus daemons, which fork away from their starter, children of
    this process, so their end is seen at once instead of whenever init
    reaps them (dbusmock waits for a stopped bus until its pid is gone)."""
    pr_set_child_subreaper = 36
    libc = ctypes.CDLL(None, use_errno=True)
    if libc.prctl(pr_set_child_subreaper, 1, 0, 0, 0) != 0:
        say(f'cannot adopt the bus daemons: {os.strerror(ctypes.get_errno())}; stopping them is slower')


def reap_when_done(pid):
    def reap():
        try:
            os.waitpid(pid, 0)
        except ChildProcessError:
            pass  # not adopted: init reaps it

    threading.Thread(target=reap, daemon=True).start()


def is_real_system_bus(address):
    return any(socket in address for socket in REAL_SYSTEM_BUS_SOCKETS)


class Harness:
    def __init__(self, empty_bus):
        # Imported here: the watchdog does not need it, and must start fast.
        import dbusmock  # pylint: disable=import-outside-toplevel
        self.dbusmock = dbusmock
        self.buses = dbusmock.DBusTestCase
        self.want_empty_bus = empty_bus
        self.workdir = None
        self.datadir = None
        self.watchdog = None
        self.mock = None
        self.command = None

    def set_up(self):
        self.workdir = tempfile.mkdtemp(prefix='vesperon-mock-logind.')
        adopt_orphans()
        # dbusmock keeps its bus configurations here; it does not remove it.
        self.datadir = str(Path(self.buses.get_services_dir()).parent)

        self.buses.start_system_bus()
        address = os.environ.get('DBUS_SYSTEM_BUS_ADDRESS', '')
        if not address.startswith('unix:') or is_real_system_bus(address):
            raise SetupFailed(f'dbusmock gave the bus address "{address}", which is not a private bus')
        os.environ['VESPERON_PRIVATE_SYSTEM_BUS'] = address

        empty = None
        if self.want_empty_bus:
            # dbusmock's second private bus is its "session" one; only its
            # address is handed on, the command keeps its own session bus.
            session = os.environ.get('DBUS_SESSION_BUS_ADDRESS')
            self.buses.start_session_bus()
            empty = os.environ['DBUS_SESSION_BUS_ADDRESS']
            if session is None:
                del os.environ['DBUS_SESSION_BUS_ADDRESS']
            else:
                os.environ['DBUS_SESSION_BUS_ADDRESS'] = session

        pids = [pid for pid in (self.buses.system_bus_pid, self.buses.session_bus_pid) if pid]
        for pid in pids:
            reap_when_done(pid)
        self.watchdog = subprocess.Popen(  # pylint: disable=consider-using-with
            [sys.executable, os.path.abspath(__file__), '--watchdog', str(os.getpid()), self.workdir,
             self.datadir] + [str(pid) for pid in pids],
            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
            start_new_session=True)

        log = os.path.join(self.workdir, 'logind.log')
        with open(log, 'wb') as calls:
            self.mock, logind = self.buses.spawn_server_template('logind', {}, stdout=calls, system_bus=True)
        self.prove_the_mock_owns_logind(logind)
        if empty is not None:
            os.environ['VESPERON_EMPTY_BUS'] = empty
        os.environ['VESPERON_MOCK_LOGIND_LOG'] = log

    def prove_the_mock_owns_logind(self, logind):
        # Real logind has no mock interface, and the name's owner must be
        # the process started here, not something that was there before.
        logind.GetCalls(dbus_interface=self.dbusmock.MOCK_IFACE)
        bus = self.buses.get_dbus(system_bus=True)
        owner = bus.call_blocking('org.freedesktop.DBus', '/org/freedesktop/DBus', 'org.freedesktop.DBus',
                                  'GetConnectionUnixProcessID', 's', (LOGIND,))
        if owner != self.mock.pid:
            raise SetupFailed(f'{LOGIND} belongs to process {owner}, not to the mock ({self.mock.pid})')

    def run(self, argv):
        # A signal reaches the handler at once, not after the command ends;
        # stdin is the harness's own.
        self.command = subprocess.Popen(argv)  # pylint: disable=consider-using-with
        status = self.command.wait()
        self.command = None
        return 128 - status if status < 0 else status

    def tear_down(self):
        for process in (self.command, self.mock, self.watchdog):
            if process is None:
                continue
            process.terminate()
            try:
                process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait()
        self.buses.tearDownClass()
        for path in (self.datadir, self.workdir):
            if path:
                shutil.rmtree(path, ignore_errors=True)


def main(argv):
    if argv[:1] == ['--watchdog']:
        watchdog(int(argv[1]), argv[2:4], [int(pid) for pid in argv[4:]])
        return 0
    empty_bus = argv[:1] == ['--empty-bus']
    if empty_bus:
        argv = argv[1:]
    if not argv:
        print(f'usage: {sys.argv[0]} [--empty-bus] COMMAND [ARGS...]', file=sys.stderr)
        return 2

    # Never let an inherited address be used by anything started here.
    for name in OWN_VARIABLES:
        os.environ.pop(name, None)

    def stop(signum, _frame):
        raise Stopped(128 + signum)

    for signum in (signal.SIGHUP, signal.SIGINT, signal.SIGTERM):
        signal.signal(signum, stop)

    harness = None
    try:
        try:
            harness = Harness(empty_bus)
            harness.set_up()
        except Stopped:
            raise
        except Exception as error:  # pylint: disable=broad-except
            say(f'the private bus with the mock logind could not be set up: {error!r}')
            return 1
        return harness.run(argv)
    except Stopped as stopped:
        return stopped.status
    finally:
        if harness is not None:
            for signum in (signal.SIGHUP, signal.SIGINT, signal.SIGTERM):
                signal.signal(signum, signal.SIG_IGN)
            harness.tear_down()


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
