#pragma once

#include <windows.h>

#include <vector>

namespace vesperon::win32 {

// The application icon's images, the large and the small one, made for
// each dpi when first asked for and kept until the cache goes: a window
// (or the tray) given them may still show the images of the scale it had.
class IconCache {
public:
    struct Icons {
        HICON big;   // the window's caption and Alt+Tab
        HICON little; // the window's title bar and the tray
    };
    explicit IconCache(HINSTANCE instance) : instance_(instance) {}
    ~IconCache();
    IconCache(const IconCache&) = delete;
    IconCache& operator=(const IconCache&) = delete;

    Icons For(int dpi);

private:
    struct Made {
        int dpi;
        Icons icons;
    };
    HINSTANCE instance_;
    std::vector<Made> made_;
};

} // namespace vesperon::win32
