// An ARGB32 test image read by pixel, and a per-channel colour comparison.
#pragma once

#include "graphics/graphics_testing.h"

#include <cstdlib>

namespace graphicstest {

struct Image {
    kiv_graphics_test_image *img;
    Image(int w, int h) : img(kiv_graphics_test_image_new(KIV_JGRAPHICS_FORMAT_ARGB32, w, h)) {}
    ~Image() { kiv_graphics_test_image_free(img); }
    kiv_uint32 at(int x, int y) const { return kiv_graphics_test_image_pixel(img, x, y); }
};

// Whether red, green and blue of a and b each differ by at most tolerance.
inline bool rgb_within(kiv_uint32 a, kiv_uint32 b, int tolerance)
{
    for (int shift = 0; shift < 24; shift += 8)
        if (std::abs(int((a >> shift) & 0xff) - int((b >> shift) & 0xff)) > tolerance)
            return false;
    return true;
}

} // namespace graphicstest
