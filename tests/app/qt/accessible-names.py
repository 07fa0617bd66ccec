"""Reads the names of the running program's controls from the accessibility
tree, as a screen reader does (AT-SPI), and checks that every control that
takes the focus has one a person understands.
    accessible-names.py VESPERON_BINARY
Runs on the desktop of desktop-session.sh, whose session bus starts the
accessibility bus and its registry on demand."""
import subprocess
import sys

import pyatspi

from atspi_session import elements, find_application, set_accessibility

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
    set_accessibility(True)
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
