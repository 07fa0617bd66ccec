#include "Layout.h"

#include "Error.h"

#include <algorithm>
#include <string>

namespace vesperon::layout {

const ControlRow* Find(std::string_view name) {
    const auto it = std::ranges::find(Controls(), name, &ControlRow::name);
    return it == Controls().end() ? nullptr : &*it;
}

const ControlRow& Row(std::string_view name) {
    const ControlRow* row = Find(name);
    if (row == nullptr) throw Error("The window has no control " + std::string(name));
    return *row;
}

std::size_t IndexOf(const ControlRow& row) {
    return static_cast<std::size_t>(&row - Controls().data());
}

const ControlRow* ParentOf(const ControlRow& row) {
    return row.parent.empty() ? nullptr : &Row(row.parent);
}

std::vector<const ControlRow*> InTabOrder() {
    std::vector<const ControlRow*> windowed;
    for (const ControlRow& row : Controls()) {
        if (row.kind != ControlKind::Label) windowed.push_back(&row);
    }
    std::ranges::stable_sort(windowed, {}, &ControlRow::tabOrder);
    return windowed;
}

std::vector<const ControlRow*> CountdownInTabOrder() {
    std::vector<const ControlRow*> order;
    for (const ControlRow& row : CountdownControls()) order.push_back(&row);
    std::ranges::stable_sort(order, {}, &ControlRow::tabOrder);
    return order;
}

bool JoinsPreviousGroup(const ControlRow& row) {
    if (row.kind != ControlKind::RadioButton) return false;
    const std::vector<const ControlRow*> order = InTabOrder();
    const auto at = std::ranges::find(order, &row);
    return at != order.end() && at != order.begin() && (*(at - 1))->kind == ControlKind::RadioButton;
}

std::string AccessibleName(const ControlRow& row, std::string_view shown) {
    if (row.accessibleName.empty()) return std::string(row.caption);
    std::string name(row.accessibleName);
    if (row.kind == ControlKind::Label) name.append(": ").append(shown);
    return name;
}

int Scaled(int designPixels, int dpi) {
    // As the window system's MulDiv rounds: halves away from zero.
    const long long product = static_cast<long long>(designPixels) * dpi;
    const long long half = kDesignDpi / 2;
    return static_cast<int>(product >= 0 ? (product + half) / kDesignDpi : -((-product + half) / kDesignDpi));
}

int FontHeight(const Font& font, int dpi) {
    constexpr long long kCentipointsPerInch = 7'200;
    const long long product = static_cast<long long>(font.centipoints) * dpi;
    return static_cast<int>((product + kCentipointsPerInch / 2) / kCentipointsPerInch);
}

std::size_t ItemCount(const ControlRow& group) {
    return static_cast<std::size_t>(std::ranges::count_if(group.items, [](std::string_view item) { return !item.empty(); }));
}

Rect ItemPlace(const ControlRow& group, std::size_t index, int groupWidth, int groupHeight, int lineHeight, int dpi) {
    constexpr int kInset = 8;
    constexpr int kSideMargins = 10;
    constexpr int kBottomMargin = 5; // screen pixels at any dpi
    const int count = static_cast<int>(ItemCount(group));
    if (count == 0) return {};
    const int room = groupHeight - lineHeight - kBottomMargin;
    const int height = room / count;
    const int top = lineHeight + 1 + room % count / 2;
    return {Scaled(kInset, dpi), top + static_cast<int>(index) * height, groupWidth - Scaled(kSideMargins, dpi), height};
}

} // namespace vesperon::layout
