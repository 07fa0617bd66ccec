#pragma once

#include "Layout.h"

#include <windows.h>

#include <utility>
#include <vector>

namespace vesperon::win32 {

// One GDI font for each font of the layout table, at the window's dpi,
// made when first asked for and deleted with the cache; a font whose face
// is missing is its fallback.
class FontCache {
public:
    explicit FontCache(int dpi) : dpi_(dpi) {}
    ~FontCache();
    FontCache(const FontCache&) = delete;
    FontCache& operator=(const FontCache&) = delete;

    HFONT For(const layout::Font& font);
    int Dpi() const noexcept { return dpi_; }

private:
    int dpi_;
    std::vector<std::pair<layout::Font, HFONT>> fonts_;
};

} // namespace vesperon::win32
