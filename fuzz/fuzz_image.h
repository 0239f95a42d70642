// Shared by the image reader targets: the bytes read as an image file with a
// low size cap, and what a read image must satisfy: within the cap, and
// written as PNG it reads back with the same size, format and (for opaque
// images) pixels.
#pragma once

#include "fuzz_support.h"

#include <kiv/kiv_jgraphics.h>
#include <kiv/kiv_sysmem.h>

#include "graphics/context/jgraphics_internal.h"
#include "graphics/graphics_testing.h"

#include <cstring>
#include <string>

namespace kivfuzz {

// Inputs may claim images up to this side; more is refused before decoding.
constexpr kiv_int32 kImageCap = 2048;

inline void check_image(const char *what, kiv_jsurface *s)
{
    const int w = jgraphics_image_surface_get_width(s), h = jgraphics_image_surface_get_height(s);
    if (w < 1 || h < 1 || w > kImageCap || h > kImageCap)
        fail(what, "an image outside the size cap");
    void *png = nullptr;
    kiv_atom_long n = 0;
    jgraphics_write_image_surface_to_filedata(s, 0, &png, &n);
    if (!png)
        fail(what, "a read image could not be written");
    kiv_jsurface *back = jgraphics_image_surface_create_from_filedata(png, n);
    sysmem_freeptr(png);
    if (!back || jgraphics_image_surface_get_width(back) != w || jgraphics_image_surface_get_height(back) != h ||
        kiv_graphics_test_surface_format(back) != kiv_graphics_test_surface_format(s))
        fail(what, "the written image reads back differently");
    if (kiv_graphics_test_surface_format(s) == KIV_JGRAPHICS_FORMAT_RGB24 && w * h <= 65536)
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++) {
                kiv_jrgba a, b;
                jgraphics_image_surface_get_pixel(s, x, y, &a);
                jgraphics_image_surface_get_pixel(back, x, y, &b);
                if (std::memcmp(&a, &b, sizeof a) != 0)
                    fail(what, "the written image reads back with other pixels");
            }
    jgraphics_surface_destroy(back);
}

// The input with its first bytes replaced by the format's signature, read
// as image file bytes.
inline int fuzz_image_reader(const char *what, const uint8_t *data, size_t size, const char *magic)
{
    if (!take(size))
        return 0;
    jgraphics_image_surface_set_size_cap(kImageCap);
    std::string bytes(reinterpret_cast<const char *>(data), size);
    const size_t m = std::strlen(magic);
    bytes.replace(0, std::min(m, bytes.size()), magic, m);
    kiv_jsurface *s = jgraphics_image_surface_create_from_filedata(bytes.data(), kiv_atom_long(bytes.size()));
    if (s)
        check_image(what, s);
    jgraphics_surface_destroy(s);
    return 0;
}

} // namespace kivfuzz
