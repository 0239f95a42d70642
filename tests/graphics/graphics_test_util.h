// Helpers shared by the graphics tests.
#pragma once

#include <kiv/kiv_jgraphics.h>

#include "graphics/graphics_testing.h"
#include "graphics/ui/jrgba_internal.h"

#include <set>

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

} // namespace graphicstest
