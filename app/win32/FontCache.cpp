// A font is made once per font of the layout table and shared by every
// control that uses it: GDI fonts are a limited resource, and the table
// names only a few. Heights are the design's pixels scaled to the window's
// dpi with the layout's own rounding, so texts and places scale alike.
#include "FontCache.h"

#include "Win32Text.h"

#include <algorithm>
#include <iterator>
#include <string>

namespace vesperon::win32 {

FontCache::~FontCache() {
    for (const auto& [font, handle] : fonts_) DeleteObject(handle);
}

HFONT FontCache::For(const layout::Font& font) {
    const auto known = std::ranges::find(fonts_, font, &std::pair<layout::Font, HFONT>::first);
    if (known != fonts_.end()) return known->second;
    LOGFONTW description{};
    description.lfHeight = -layout::Scaled(font.heightPx, dpi_);
    description.lfWeight = font.style.bold ? FW_BOLD : FW_NORMAL;
    description.lfItalic = font.style.italic ? TRUE : FALSE;
    description.lfCharSet = static_cast<BYTE>(font.ansiCharset ? ANSI_CHARSET : DEFAULT_CHARSET);
    description.lfQuality = DEFAULT_QUALITY;
    const std::wstring family = Widen(font.family);
    std::copy_n(family.begin(), std::min(family.size(), std::size(description.lfFaceName) - 1),
                description.lfFaceName);
    HFONT handle = CreateFontIndirectW(&description);
    fonts_.emplace_back(font, handle);
    return handle;
}

} // namespace vesperon::win32
