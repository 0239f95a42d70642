// Helpers shared by the graphics tests.
#pragma once

#include <kiv/kiv_jgraphics.h>

#include <gtest/gtest.h>

#include "graphics/context/jgraphics_internal.h"
#include "graphics/graphics_testing.h"
#include "graphics/colours/jrgba_internal.h"

#include <cstdint>
#include <functional>
#include <set>
#include <vector>

namespace graphicstest {

// Records which surface and pattern records are freed while it lives. Call
// clear() once the records under test exist: an address freed earlier may
// come back for one of them.
struct FreedLog {
    std::set<const void *> freed;
    FreedLog()
    {
        kiv_graphics_test_set_freed_hook(
            [](int, const void *r, void *arg) { static_cast<FreedLog *>(arg)->freed.insert(r); }, this);
    }
    ~FreedLog() { kiv_graphics_test_set_freed_hook(nullptr, nullptr); }
    FreedLog(const FreedLog &) = delete;
    FreedLog &operator=(const FreedLog &) = delete;
    void clear() { freed.clear(); }
    bool has(const void *r) const { return freed.count(r) != 0; }
};

// A surface pixel as packed ARGB.
inline kiv_uint32 pixel(kiv_jsurface *s, int x, int y)
{
    kiv_jrgba c;
    jgraphics_image_surface_get_pixel(s, x, y, &c);
    kiv_uint32 p = 0;
    jrgba_to_colour(&p, &c);
    return p;
}

// A w x h ARGB (or other format) surface of one colour.
inline kiv_jsurface *filled(int w, int h, kiv_jrgba c, kiv_jgraphics_format f = KIV_JGRAPHICS_FORMAT_ARGB32)
{
    kiv_jsurface *s = jgraphics_image_surface_create(f, w, h);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++)
            jgraphics_image_surface_set_pixel(s, x, y, c);
    return s;
}

// An image surface and a context drawing into it.
struct ImageContext {
    kiv_jsurface *surface;
    kiv_jgraphics *g;
    ImageContext(int w, int h)
        : surface(jgraphics_image_surface_create(KIV_JGRAPHICS_FORMAT_ARGB32, w, h)), g(jgraphics_create(surface))
    {
    }
    ~ImageContext()
    {
        jgraphics_destroy(g);
        jgraphics_surface_destroy(surface);
    }
    ImageContext(const ImageContext &) = delete;
    ImageContext &operator=(const ImageContext &) = delete;
};

// The pixels of an ARGB surface as stored (premultiplied 0xAARRGGBB), row by row.
inline std::vector<kiv_uint32> raw_pixels(kiv_jsurface *s)
{
    const int w = jgraphics_image_surface_get_width(s), h = jgraphics_image_surface_get_height(s);
    std::vector<kiv_uint32> out;
    kiv_int32 stride = 0, ps = 0;
    const unsigned char *d = jgraphics_image_surface_lockpixels_readonly(s, 0, 0, w, h, &stride, &ps);
    if (!d)
        return out;
    out.reserve(size_t(w) * size_t(h));
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            const unsigned char *p = d + size_t(y) * size_t(stride) + size_t(x) * size_t(ps);
            out.push_back(kiv_uint32(p[3]) << 24 | kiv_uint32(p[2]) << 16 | kiv_uint32(p[1]) << 8 | p[0]);
        }
    jgraphics_image_surface_unlockpixels_readonly(s, d);
    return out;
}

// Pixels that are not fully transparent.
inline int drawn_pixels(kiv_jsurface *s)
{
    int n = 0;
    for (kiv_uint32 p : raw_pixels(s))
        n += p != 0;
    return n;
}

// The alpha of a column of pixels summed, in pixels: the width of a
// horizontal band crossing it.
inline double column_coverage(kiv_jsurface *s, int x)
{
    double sum = 0;
    for (int y = 0; y < jgraphics_image_surface_get_height(s); y++)
        sum += double(pixel(s, x, y) >> 24) / 255.0;
    return sum;
}

// A 200 x 200 canvas drawn in opaque colour c by default.
struct Canvas : ImageContext {
    explicit Canvas(int w = 200, int h = 200) : ImageContext(w, h) {}
    std::vector<kiv_uint32> pixels() { return raw_pixels(surface); }
    int drawn() { return drawn_pixels(surface); }
    kiv_uint32 at(int x, int y) { return pixel(surface, x, y); }
};

// The context's current state as plain values.
inline kiv_graphics_test_state state_of(kiv_jgraphics *g)
{
    kiv_graphics_test_state s;
    kiv_graphics_test_state_get(g, &s);
    return s;
}

// Forty boxes painted through a view's context and by the plain toolkit into
// two 200 x 200 images, which must agree pixel for pixel (and be well drawn).
inline void expect_boxes_match(const std::function<void(kiv_jgraphics *, const kiv_rect *, int)> &ours,
                               const std::function<void(void *, const kiv_rect *, int)> &plain)
{
    std::vector<kiv_rect> boxes;
    for (int i = 0; i < 40; i++)
        boxes.push_back({double((i * 37) % 150), double((i * 53) % 170), 20.0 + i % 30, 8.0 + i % 12});
    kiv_graphics_test_image *a = kiv_graphics_test_image_new(KIV_JGRAPHICS_FORMAT_ARGB32, 200, 200);
    kiv_graphics_test_image *b = kiv_graphics_test_image_new(KIV_JGRAPHICS_FORMAT_ARGB32, 200, 200);
    kiv_jgraphics *g = jgraphics_create_for_view(kiv_graphics_test_image_graphics(a), nullptr, 200, 200);
    ours(g, boxes.data(), int(boxes.size()));
    jgraphics_destroy(g);
    plain(kiv_graphics_test_image_graphics(b), boxes.data(), int(boxes.size()));
    int drawn = 0, differ = 0;
    for (int y = 0; y < 200; y++)
        for (int x = 0; x < 200; x++) {
            const kiv_uint32 pa = kiv_graphics_test_image_pixel(a, x, y);
            if (pa != kiv_graphics_test_image_pixel(b, x, y) && differ++ == 0)
                ADD_FAILURE() << "first difference at " << x << "," << y;
            drawn += pa != 0;
        }
    EXPECT_EQ(differ, 0);
    EXPECT_GT(drawn, 10000);
    kiv_graphics_test_image_free(a);
    kiv_graphics_test_image_free(b);
}

} // namespace graphicstest
