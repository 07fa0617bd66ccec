"""KDE's compositor in the Wayland session of wayland-session.sh, as the
scripts that run there see it: the windows it manages, their places and
their stacking, read through a script it runs, the window it activates; and
what runs in it for one row, ended with the row."""
import json
import os
import re
import subprocess
import tempfile

import dbus

from atspi_session import Failure, pause

# The main window's client area, as the layout gives it.
MAIN_SIZE = (513, 357)


class KWin:
    """The compositor's view of the windows, through a script it runs; what
    the script prints comes out in the compositor's log."""

    def __init__(self):
        self.log = os.environ["VESPERON_KWIN_LOG"]
        self.count = 0
        bus = dbus.SessionBus()
        self.bus = bus
        self.scripting = dbus.Interface(bus.get_object("org.kde.KWin", "/Scripting", introspect=False),
                                        "org.kde.kwin.Scripting")

    def run(self, body):
        token = f"vesperon-probe-{os.getpid()}-{self.count}"
        self.count += 1
        with tempfile.NamedTemporaryFile("w", suffix=".js", delete=False) as script:
            script.write(f"var result = (function () {{\n{body}\n}})();\nprint('{token} ' + JSON.stringify(result));\n")
        try:
            number = self.scripting.loadScript(script.name, token)
            dbus.Interface(self.bus.get_object("org.kde.KWin", f"/{number}", introspect=False),
                           "org.kde.kwin.Script").run()
            for _ in range(100):
                with open(self.log, encoding="utf-8", errors="replace") as log:
                    for line in log:
                        if f"{token} " in line:
                            return json.loads(line.split(f"{token} ", 1)[1])
                pause(0.05)
            raise Failure("the compositor's script did not answer")
        finally:
            self.scripting.unloadScript(token)
            os.unlink(script.name)

    def windows(self):
        """Every window the compositor manages, with its place in the
        stacking order (the higher, the nearer the top)."""
        return self.run("""
var found = [];
var list = workspace.clientList();
for (var i = 0; i < list.length; i++) {
    var w = list[i];
    found.push({caption: w.caption, pid: w.pid, above: w.keepAbove, order: w.stackingOrder, active: w.active,
                x: w.x, y: w.y, width: w.width, height: w.height});
}
return found;""")

    def activate(self, caption):
        """As when the user clicks into the window: it comes to the front
        and takes the focus."""
        if not self.run(f"""
var list = workspace.clientList();
for (var i = 0; i < list.length; i++) {{
    if (list[i].caption == {json.dumps(caption)}) {{ workspace.activeClient = list[i]; return true; }}
}}
return false;"""):
            raise Failure(f"no window {caption!r} to activate")
        pause(0.3)


class Session:
    """The compositor and what runs in it for one row."""

    def __init__(self):
        self.kwin = KWin()
        self.processes = []

    def start(self, command, environment=None):
        process = subprocess.Popen(command, env=environment, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.processes.append(process)
        return process

    def window(self, caption, pid=None, smaller_than_main=None):
        # The compositor numbers a caption that another window has too.
        named = re.compile(rf"^{re.escape(caption)}( <\d+>)?\u200e?$")
        for window in self.kwin.windows():
            if not named.match(window["caption"]) or (pid is not None and window["pid"] != pid):
                continue
            if smaller_than_main is not None and (window["height"] < MAIN_SIZE[1]) != smaller_than_main:
                continue
            return window
        return None

    def stop(self):
        for process in reversed(self.processes):
            if process.poll() is None:
                process.terminate()
                process.wait(10)
