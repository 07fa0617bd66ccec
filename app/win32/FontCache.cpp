// A font is made once per font of the layout table and shared by every
// control that uses it: GDI fonts are a limited resource, and the table
// names only a few. Heights are the fonts' sizes scaled to the window's
// dpi, rounded once. A font whose face is not installed is replaced by
// the layout's own choice for it, where it has one, rather than by the
// font mapper's, which knows nothing of the box the text must fit.
#include "FontCache.h"

#include "Win32Text.h"

#include <algorithm>
#include <iterator>
#include <string>

namespace vesperon::win32 {

FontCache::~FontCache() {
    for (const auto& [font, handle] : fonts_) DeleteObject(handle);
}

namespace {

// The face a font was given: its own, or the font mapper's substitute.
std::wstring FaceOf(HFONT font) {
    HDC dc = GetDC(nullptr);
    HGDIOBJ previous = SelectObject(dc, font);
    wchar_t face[LF_FACESIZE] = {};
    GetTextFaceW(dc, LF_FACESIZE, face);
    SelectObject(dc, previous);
    ReleaseDC(nullptr, dc);
    return face;
}

HFONT Create(const layout::Font& font, int dpi) {
    LOGFONTW description{};
    description.lfHeight = -layout::FontHeight(font, dpi);
    description.lfWeight = font.style.bold ? FW_BOLD : FW_NORMAL;
    description.lfItalic = font.style.italic ? TRUE : FALSE;
    description.lfCharSet = static_cast<BYTE>(font.ansiCharset ? ANSI_CHARSET : DEFAULT_CHARSET);
    description.lfQuality = DEFAULT_QUALITY;
    const std::wstring family = Widen(font.family);
    std::copy_n(family.begin(), std::min(family.size(), std::size(description.lfFaceName) - 1),
                description.lfFaceName);
    return CreateFontIndirectW(&description);
}

} // namespace

HFONT FontCache::For(const layout::Font& font) {
    const auto known = std::ranges::find(fonts_, font, &std::pair<layout::Font, HFONT>::first);
    if (known != fonts_.end()) return known->second;
    HFONT handle = Create(font, dpi_);
    if (font.fallback != nullptr && lstrcmpiW(FaceOf(handle).c_str(), Widen(font.family).c_str()) != 0) {
        DeleteObject(handle);
        handle = Create(*font.fallback, dpi_);
    }
    fonts_.emplace_back(font, handle);
    return handle;
}

} // namespace vesperon::win32
