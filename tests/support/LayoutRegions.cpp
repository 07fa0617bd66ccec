// Prints the layout table, one control a line, for the end-to-end scripts
// that check screenshots against it and click on the window's controls:
//   name kind left top width height visible
// with places in the window's client area at the design dpi (a panel's
// labels moved by the panel). A radio group's items follow the group as
// rows of kind "item", named GROUP.INDEX, where the group puts them with
// the window font's caption line.
#include "Layout.h"

#include <cstdio>
#include <string>

namespace {

// The caption line of the window font at the design dpi.
constexpr int kDesignLineHeight = 13;

void Print(const std::string& name, const char* kind, int left, int top, int width, int height, bool visible) {
    std::printf("%s %s %d %d %d %d %d\n", name.c_str(), kind, left, top, width, height, visible ? 1 : 0);
}

} // namespace

int main() {
    using namespace vesperon::layout;
    for (const ControlRow& row : Controls()) {
        int left = row.left;
        int top = row.top;
        if (const ControlRow* parent = ParentOf(row)) {
            left += parent->left;
            top += parent->top;
        }
        const std::string name(row.name);
        Print(name, row.kind == ControlKind::Label ? "label" : "windowed", left, top, row.width, row.height,
              row.visible);
        for (std::size_t i = 0; i < ItemCount(row); ++i) {
            const Rect place = ItemPlace(row, i, row.width, row.height, kDesignLineHeight);
            Print(name + "." + std::to_string(i), "item", left + place.left, top + place.top, place.width,
                  place.height, row.visible);
        }
    }
    return 0;
}
