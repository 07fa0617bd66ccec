// Prints the layout table, one control a line, for the end-to-end script
// that checks the screenshots against it:
//   name kind left top width height visible
// with places in the window's client area (a panel's labels moved by the panel).
#include "Layout.h"

#include <cstdio>
#include <string>

int main() {
    using namespace vesperon::layout;
    for (const ControlRow& row : Controls()) {
        int left = row.left;
        int top = row.top;
        if (!row.parent.empty()) {
            const ControlRow* parent = Find(row.parent);
            left += parent->left;
            top += parent->top;
        }
        const char* kind = row.kind == ControlKind::Label ? "label" : "windowed";
        std::printf("%s %s %d %d %d %d %d\n", std::string(row.name).c_str(), kind, left, top, row.width, row.height,
                    row.visible ? 1 : 0);
    }
    return 0;
}
