"""Prints what the accessibility tree shows of the program's dialog boxes:
one line per element, "role: name", for every top-level window of the
application `vesperon` other than its main window (the one holding the
"Vesperon 2" banner) that shows. This is what a screen reader would read
out."""
import sys

import pyatspi


def lines(accessible, depth=0):
    try:
        yield "  " * depth + f"{accessible.getRoleName()}: {accessible.name}"
        for i in range(accessible.childCount):
            yield from lines(accessible.getChildAtIndex(i), depth + 1)
    except Exception:  # an element that went away meanwhile
        return


def main():
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        if app is None or app.name != "vesperon":
            continue
        for j in range(app.childCount):
            window = app.getChildAtIndex(j)
            if window is None or not window.getState().contains(pyatspi.STATE_SHOWING):
                continue  # a window hidden now, such as the last countdown's
            text = list(lines(window))
            if any(line.strip() == "label: Vesperon 2" for line in text):
                continue
            print("\n".join(text))
    return 0


if __name__ == "__main__":
    sys.exit(main())
