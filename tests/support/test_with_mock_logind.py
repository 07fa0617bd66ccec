#!/usr/bin/python3
"""The mock logind harness itself: what its command sees, its exit status,
no command without the mock, and nothing left behind when it is killed."""

import os
import signal
import subprocess
import sys
import tempfile
import time
import unittest
from pathlib import Path

HARNESS = str(Path(__file__).with_name('with_mock_logind.py'))
NOWHERE = 'unix:path=/nonexistent-vesperon-bus/socket'


def harness(*command, env=None, **kwargs):
    return subprocess.run([sys.executable, HARNESS, *command], env=env, capture_output=True, text=True,
                          timeout=60, check=False, **kwargs)


def inherited(**variables):
    env = dict(os.environ)
    env.update(variables)
    return env


def processes_with(text):
    found = []
    for entry in Path('/proc').iterdir():
        try:
            if entry.name.isdigit() and text in (entry / 'cmdline').read_bytes().decode(errors='replace'):
                state = [line for line in (entry / 'status').read_text().splitlines() if line.startswith('State:')]
                if state and state[0].split()[1] != 'Z':
                    found.append(int(entry.name))
        except OSError:
            pass
    return found


class WhatTheCommandSees(unittest.TestCase):
    SHOW = 'for v in DBUS_SYSTEM_BUS_ADDRESS VESPERON_PRIVATE_SYSTEM_BUS VESPERON_EMPTY_BUS; do ' \
           'eval "echo $v=\\${$v-unset}"; done; test -f "$VESPERON_MOCK_LOGIND_LOG" && echo log'

    def seen(self, *options, env=None):
        result = harness(*options, 'sh', '-c', self.SHOW, env=env)
        self.assertEqual(result.returncode, 0, result.stderr)
        return dict(line.split('=', 1) if '=' in line else (line, True) for line in result.stdout.split())

    def test_its_own_bus_never_an_inherited_one(self):
        cases = [
            ('nothing inherited', {}),
            ('another bus inherited', {'DBUS_SYSTEM_BUS_ADDRESS': NOWHERE, 'VESPERON_PRIVATE_SYSTEM_BUS': NOWHERE,
                                       'VESPERON_EMPTY_BUS': NOWHERE}),
        ]
        for what, variables in cases:
            for options in ((), ('--empty-bus',)):
                with self.subTest(what, options=options):
                    seen = self.seen(*options, env=inherited(**variables))
                    self.assertTrue(seen['DBUS_SYSTEM_BUS_ADDRESS'].startswith('unix:'))
                    self.assertNotEqual(seen['DBUS_SYSTEM_BUS_ADDRESS'], NOWHERE)
                    self.assertEqual(seen['VESPERON_PRIVATE_SYSTEM_BUS'], seen['DBUS_SYSTEM_BUS_ADDRESS'])
                    self.assertIn('log', seen)
                    if options:
                        self.assertTrue(seen['VESPERON_EMPTY_BUS'].startswith('unix:'))
                        self.assertNotIn(seen['VESPERON_EMPTY_BUS'], (NOWHERE, seen['DBUS_SYSTEM_BUS_ADDRESS']))
                    else:
                        self.assertEqual(seen['VESPERON_EMPTY_BUS'], 'unset')

    def test_the_session_bus_stays_the_callers(self):
        result = harness('--empty-bus', 'sh', '-c', 'echo "$DBUS_SESSION_BUS_ADDRESS"',
                         env=inherited(DBUS_SESSION_BUS_ADDRESS='unix:path=/the-callers-session'))
        self.assertEqual(result.stdout.strip(), 'unix:path=/the-callers-session', result.stderr)

    def test_the_mock_records_a_power_off(self):
        result = harness('sh', '-c', 'dbus-send --bus="$DBUS_SYSTEM_BUS_ADDRESS" --print-reply '
                                     '--dest=org.freedesktop.login1 /org/freedesktop/login1 '
                                     'org.freedesktop.login1.Manager.PowerOff boolean:false >/dev/null && '
                                     'cat "$VESPERON_MOCK_LOGIND_LOG"')
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertRegex(result.stdout, r'^[0-9.]+ PowerOff False$')


class ExitStatus(unittest.TestCase):
    def test_is_the_commands(self):
        cases = [('exit 0', 0), ('exit 3', 3), ('kill -TERM $$', 128 + signal.SIGTERM)]
        for script, expected in cases:
            with self.subTest(script):
                self.assertEqual(harness('sh', '-c', script).returncode, expected)

    def test_without_a_command_is_a_usage_error(self):
        for options in ((), ('--empty-bus',)):
            with self.subTest(options=options):
                result = harness(*options)
                self.assertEqual(result.returncode, 2)
                self.assertIn('usage:', result.stderr)


class NoMockNoCommand(unittest.TestCase):
    def test_the_command_does_not_run_when_no_bus_can_be_started(self):
        with tempfile.TemporaryDirectory() as folder:
            marker = Path(folder) / 'ran'
            # No dbus-daemon on this PATH.
            result = harness('/usr/bin/touch', str(marker), env=inherited(PATH=folder))
            self.assertEqual(result.returncode, 1)
            self.assertIn('could not be set up', result.stderr)
            self.assertFalse(marker.exists())


class LeavesNothingBehind(unittest.TestCase):
    def run_and_end(self, end):
        with tempfile.TemporaryDirectory() as folder:
            ready = Path(folder) / 'ready'
            # The command writes the bus daemons' pids (its buses' owners),
            # the log's name and its own pid, then waits as `sleep`.
            script = ('for a in "$DBUS_SYSTEM_BUS_ADDRESS" "$VESPERON_EMPTY_BUS"; do '
                      'dbus-send --bus="$a" --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus '
                      'org.freedesktop.DBus.GetConnectionUnixProcessID string:org.freedesktop.DBus '
                      '| sed -n "s/.*uint32 //p"; done > "$1.tmp"; echo "$VESPERON_MOCK_LOGIND_LOG" $$ >> "$1.tmp"; '
                      'mv "$1.tmp" "$1"; exec sleep 60')
            with subprocess.Popen([sys.executable, HARNESS, '--empty-bus', 'sh', '-c', script, 'sh', str(ready)],
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL) as run:
                for _ in range(300):
                    if ready.exists() or run.poll() is not None:
                        break
                    time.sleep(0.1)
                lines = ready.read_text().split()
                daemons = [int(pid) for pid in lines[:2]]
                log = Path(lines[2])
                command = int(lines[3])
                self.assertEqual(len(daemons), 2)
                self.assertTrue(log.exists())
                status = end(run)
                self.assertEqual(run.wait(timeout=30), status)
            for _ in range(100):
                if not any(Path(f'/proc/{pid}').exists() for pid in daemons) and not log.parent.exists():
                    break
                time.sleep(0.1)
            self.assertEqual([pid for pid in daemons if pid in processes_with('dbus-daemon')], [])
            self.assertFalse(log.parent.exists(), 'the harness folder is left')
            return command

    def test_when_stopped_by_a_signal(self):
        def stop(run):
            run.send_signal(signal.SIGTERM)
            return 128 + signal.SIGTERM

        command = self.run_and_end(stop)
        self.assertNotIn(command, processes_with('sleep'), 'the command is stopped too')

    def test_when_killed_outright(self):
        def kill(run):
            run.kill()
            return -signal.SIGKILL

        command = self.run_and_end(kill)
        # Nothing can stop the command then; it is this test's to end.
        if command in processes_with('sleep'):
            os.kill(command, signal.SIGTERM)


if __name__ == '__main__':
    unittest.main()
