// The icon resource holds 32, 48 and 64 pixel images; the system makes
// the sizes a dpi asks for from the nearest of them.
#include "IconCache.h"

#include "Dpi.h"

#include <algorithm>

namespace vesperon::win32 {
namespace {

constexpr int kApplicationIcon = 1;

HICON ApplicationIcon(HINSTANCE instance, int size) {
    return static_cast<HICON>(
        LoadImageW(instance, MAKEINTRESOURCEW(kApplicationIcon), IMAGE_ICON, size, size, LR_DEFAULTCOLOR));
}

} // namespace

IconCache::~IconCache() {
    for (const Made& made : made_) {
        if (made.icons.big != nullptr) DestroyIcon(made.icons.big);
        if (made.icons.little != nullptr) DestroyIcon(made.icons.little);
    }
}

IconCache::Icons IconCache::For(int dpi) {
    const auto known = std::ranges::find(made_, dpi, &Made::dpi);
    if (known != made_.end()) return known->icons;
    const Icons icons{ApplicationIcon(instance_, SystemMetricForDpi(SM_CXICON, dpi)),
                      ApplicationIcon(instance_, SystemMetricForDpi(SM_CXSMICON, dpi))};
    made_.push_back({dpi, icons});
    return icons;
}

} // namespace vesperon::win32
