#pragma once

#include <array>

namespace vesperon::qt {

// One image of the application icon as plain pixels: rows of width x 3
// bytes, red, green, blue. The program builds its icon from these rather
// than from the PNG files, which would make Qt load and query every image
// format plugin of the system before the first one is decoded.
struct IconImage {
    int width;
    int height;
    const unsigned char* rgb;
};

// 32 x 32, 48 x 48 and 64 x 64; generated at build time from the PNG files
// of the application icon.
extern const std::array<IconImage, 3> kApplicationIconImages;

} // namespace vesperon::qt
