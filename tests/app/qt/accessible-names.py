"""Reads the names of the running program's controls from the accessibility
tree, as a screen reader does (AT-SPI), and checks that every control that
takes the focus has one a person understands.
    accessible-names.py VESPERON_BINARY
Runs on the desktop of desktop-session.sh, whose session bus starts the
accessibility bus and its registry on demand."""
import subprocess
import sys
import time

import pyatspi

# role, name: what the fields, the pickers and the two values are called.
EXPECTED = [
    ("text", "Hours"),
    ("text", "Minutes"),
    ("text", "Seconds"),
    ("spin button", "Time"),
    ("spin button", "Date"),
    ("label", "Status: Not Active"),
    ("label", "Time Left: Not Selected"),
]
# A field's label points at it, and the field back at its label.
LABELLED = {"Hours": "H", "Minutes": "M", "Seconds": "S", "Time": "Select a date and time :"}


def elements(accessible):
    yield accessible
    for i in range(accessible.childCount):
        child = accessible.getChildAtIndex(i)
        if child is not None:
            yield from elements(child)


def find_application(name, seconds):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        desktop = pyatspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            app = desktop.getChildAtIndex(i)
            if app is not None and app.name == name and app.childCount > 0:
                return app
        time.sleep(0.2)
    return None


def labelled_by(accessible):
    for relation in accessible.getRelationSet():
        if relation.getRelationType() == pyatspi.RELATION_LABELLED_BY:
            return [relation.getTarget(i).name for i in range(relation.getNTargets())]
    return []


def check(app):
    failures = []
    seen = []
    for element in elements(app):
        role, name = element.getRoleName(), element.name
        seen.append((role, name))
        if element.getState().contains(pyatspi.STATE_FOCUSABLE) and not name.strip():
            failures.append(f"a focusable {role} has no name")
        if name in LABELLED and LABELLED[name] not in labelled_by(element):
            failures.append(f"{role} {name!r} is not labelled by {LABELLED[name]!r}: {labelled_by(element)}")
    for role, name in EXPECTED:
        if (role, name) not in seen:
            failures.append(f"no {role} named {name!r}")
    return failures


def main():
    binary = sys.argv[1]
    # Accessibility on, as when a screen reader runs.
    subprocess.run(["dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus", "/org/a11y/bus",
                    "org.freedesktop.DBus.Properties.Set", "string:org.a11y.Status", "string:IsEnabled",
                    "variant:boolean:true"], check=True, stdout=subprocess.DEVNULL)
    program = subprocess.Popen([binary], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        app = find_application("vesperon", 20)
        if app is None:
            print("accessible-names: the program did not appear in the accessibility tree", file=sys.stderr)
            return 1
        failures = check(app)
    finally:
        program.terminate()
        program.wait(10)
    for failure in failures:
        print(f"accessible-names: {failure}", file=sys.stderr)
    if failures:
        return 1
    print("accessible-names: every focusable control has a name")
    return 0


if __name__ == "__main__":
    sys.exit(main())
