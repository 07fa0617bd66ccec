"""The built program's tray icon in a StatusNotifierItem tray (KDE Plasma's
kind), with the watcher and host of sni-watcher.py on the desktop's session
bus, beside trayer's XEmbed notification area of desktop-session.sh.
    tray-items.py VESPERON_BINARY ROW
Rows:
  item        the watcher and its host are there first: the program's icon
              is one item (none in trayer) titled "Vesperon", whose tool tip
              is the hint ("Vesperon", and while armed "Shutdown at ..." as
              its text, announced with NewToolTip), whose pixmaps are the
              icon's 32, 48 and 64 pixel images; each Activate toggles the
              window once; the context menu, middle click and scroll do
              nothing
  late        the watcher starts after the program, whose icon is in trayer
              by then: the icon moves to the watcher (and leaves trayer);
              when the watcher ends it docks in trayer again, and moves back
              when a watcher starts anew
  host-later  a watcher with no host yet: the icon stays in trayer; when a
              host registers, the icon moves to the watcher
Runs on the desktop of desktop-session.sh (the mock logind on the private
system bus); the program is armed through the accessibility tree."""
import os
import re
import subprocess
import sys

from atspi_session import Failure, Program, find_application, pause, run_row, wait_for
from status_notifier import Watcher, Item, registered_items

HERE = os.path.dirname(os.path.abspath(__file__))
RESOURCES = os.path.join(HERE, "..", "..", "..", "app", "resources")
ITEM_NAME = re.compile(r"^item org\.kde\.StatusNotifierItem-(\d+)-\d+ /StatusNotifierItem$")


def x(*command):
    return subprocess.run(command, capture_output=True, text=True).stdout


def docked_in_trayer():
    return re.search(r'^ +0x[0-9a-f]+ "Vesperon"', x("xwininfo", "-tree", "-id", os.environ["VESPERON_TRAY_WINDOW"]),
                     re.MULTILINE) is not None



def mapped(window):
    return "Map State: IsViewable" in x("xwininfo", "-id", window)


def icon_pixels(size):
    """The ARGB bytes, network order, of the icon's image of that size."""
    rgb = subprocess.run(["convert", os.path.join(RESOURCES, f"vesperon-{size}.png"), "-depth", "8", "rgb:-"],
                         check=True, capture_output=True).stdout
    return b"".join(b"\xff" + rgb[i:i + 3] for i in range(0, len(rgb), 3))


def own_item(watcher, program):
    line = watcher.expect("item ", 10)
    found = ITEM_NAME.match(line)
    if not found or int(found.group(1)) != program.pid:
        raise Failure(f"not the program's item: {line!r}")
    return Item(line)


def check_item(item, window, app):
    values = item.all()
    shown = {name: values[name] for name in ("Title", "Id", "Category", "Status", "ItemIsMenu")}
    print(f"tray [item]: {shown}")
    if (str(values["Title"]), str(values["Category"]), str(values["Status"]), bool(values["ItemIsMenu"])) != \
            ("Vesperon", "ApplicationStatus", "Active", False):
        raise Failure(f"the item says {shown}")
    pixmaps = [(int(w), int(h), bytes(data)) for w, h, data in values["IconPixmap"]]
    print(f"tray [item]: pixmaps {[(w, h, len(data)) for w, h, data in pixmaps]}")
    if [(w, h) for w, h, _ in pixmaps] != [(32, 32), (48, 48), (64, 64)]:
        raise Failure("the pixmaps are not the icon's 32, 48 and 64 pixel images")
    for w, _, data in pixmaps:
        if data != icon_pixels(w):
            raise Failure(f"the {w} pixel image is not the icon's own (ARGB, network order)")
    if item.tool_tip() != ("", [], "Vesperon", ""):
        raise Failure(f"the idle tool tip is {item.tool_tip()}")

    program = Program(app)
    program.press("radio button", "Set Delay")
    program.enter("text", "Seconds", "600")
    item.signals.clear()
    program.press("push button", "Activate")
    item.listen(1.0)
    _, _, title, text = item.tool_tip()
    print(f"tray [item]: armed, the tool tip is {title!r} / {text!r}; signals {item.signals}")
    if title != "Vesperon" or not re.fullmatch(r"Shutdown at \d{1,2}:\d\d", text):
        raise Failure(f"the armed tool tip is {title!r} / {text!r}")
    if "NewToolTip" not in item.signals:
        raise Failure("the host was not told of the new tool tip")

    for shown_after in (False, True):
        item.call("Activate", 0, 0)
        wait_for(lambda: mapped(window) == shown_after, 5, f"Activate did not {'show' if shown_after else 'hide'}")
        pause(1.0)
        if mapped(window) != shown_after:
            raise Failure("one Activate toggled the window more than once")
    windows = x("xdotool", "search", "--onlyvisible", "--pid", str(app.get_process_id()), "--name", ".")
    for method, args in (("ContextMenu", (0, 0)), ("SecondaryActivate", (0, 0)), ("Scroll", (1, "vertical"))):
        item.call(method, *args)
    pause(1.0)
    if not mapped(window) or x("xdotool", "search", "--onlyvisible", "--pid", str(app.get_process_id()),
                               "--name", ".") != windows:
        raise Failure("the context menu, middle click or scroll did something")


def run(binary, row):
    watcher = Watcher() if row == "item" else None
    program = subprocess.Popen([binary], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        window = x("xdotool", "search", "--sync", "--onlyvisible", "--name", "^Vesperon$").split()[0]
        if row == "item":
            app = find_application("vesperon", 20)
            if app is None:
                raise Failure("the program did not appear in the accessibility tree")
            item = own_item(watcher, program)
            pause(0.5)
            if docked_in_trayer():
                raise Failure("the icon is in trayer too")
            check_item(item, window, app)
        else:
            wait_for(docked_in_trayer, 5, "the icon did not dock in trayer")
            watcher = Watcher("--host-after", "1.5") if row == "host-later" else Watcher()
            if row == "host-later":
                pause(1.0)
                if registered_items() or not docked_in_trayer():
                    raise Failure("with no host, the icon left trayer")
                watcher.expect("host", 5)
            own_item(watcher, program)
            wait_for(lambda: not docked_in_trayer(), 5, "the icon stayed in trayer beside the item")
            if row == "late":
                watcher.stop()
                wait_for(docked_in_trayer, 5, "the icon did not dock in trayer when the watcher ended")
                watcher = Watcher()
                own_item(watcher, program)
                wait_for(lambda: not docked_in_trayer(), 5, "the icon stayed in trayer beside the new watcher's item")
            print(f"tray [{row}]: the watcher said {watcher.seen}")
        if program.poll() is not None:
            raise Failure(f"the program ended (status {program.returncode})")
        with open(os.environ["VESPERON_MOCK_LOGIND_LOG"], encoding="utf-8") as log:
            if re.search(r" (PowerOff|Reboot)( |$)", log.read(), re.MULTILINE):
                raise Failure("a request reached logind")
    finally:
        program.terminate()
        program.wait(10)
        if watcher is not None:
            watcher.stop()


def main():
    binary, row = sys.argv[1], sys.argv[2]
    if not os.environ.get("VESPERON_TRAY_WINDOW"):
        print("tray: this test needs trayer beside the watcher", file=sys.stderr)
        return 1
    return run_row("tray", row, lambda: run(binary, row))


if __name__ == "__main__":
    sys.exit(main())
