// The source of a context: setting a pattern, a colour (through the state's
// colour transform) or a surface as what strokes, fills and paints use; the
// shared checkerboard pattern; and the start of the drawing interface.
#include "graphics/context/jgraphics_internal.h"
#include "graphics/context/jgraphics_private.h"
#include "graphics/text/jfont_private.h"
#include "graphics/colours/jrgba_internal.h"

#include <kiv/kiv_legacy.h>

#include <array>
#include <mutex>
#include <new>

using namespace kiv::graphics;

namespace {

// Lets go of the state's source, first setting the toolkit's colour to
// opaque black so that it holds no gradient or image of it.
void drop_source(kiv_jgraphics *g)
{
    if (!g->state().source())
        return;
    if (juce::Graphics *tg = g->state().graphics())
        tg->setColour(juce::Colours::black);
    g->edit().setSource(nullptr);
}

// The shared checkerboard: the module holds one reference to the pattern and
// one use of its surface.
std::mutex g_shared_lock;
kiv_jpattern *g_shared = nullptr;
kiv_jsurface *g_shared_surface = nullptr;

void make_shared_locked()
{
    if (g_shared)
        return;
    kiv_jsurface *s = jgraphics_image_surface_create(KIV_JGRAPHICS_FORMAT_RGB24, 8, 8);
    if (!s)
        return;
    for (int y = 0; y < 8; y++)
        for (int x = 0; x < 8; x++) {
            const double v = (x + y) % 2 ? 1.0 : 0.0; // white where x + y is odd
            jgraphics_image_surface_set_pixel(s, x, y, {v, v, v, 1.0});
        }
    g_shared = jgraphics_pattern_create_for_surface(s);
    if (g_shared)
        g_shared_surface = s;
    else
        jgraphics_surface_destroy(s);
}

// Multiplies the four scales, or adds to the four offsets, of the source
// colour transform.
void change_colour_transform(kiv_jgraphics *g, double (GraphicsState::*field)[4], const std::array<double, 4> &v,
                             bool multiply)
{
    if (!g)
        return;
    double *t = g->edit().*field;
    for (int i = 0; i < 4; i++)
        t[i] = multiply ? t[i] * v[i] : t[i] + v[i];
}

void free_shared_task(void *)
{
    jgraphics_shared_pattern_free();
}

} // namespace

extern "C" KIV_EXPORT void jgraphics_set_source(kiv_jgraphics *g, kiv_jpattern *p)
{
    if (!g || p == g->state().source())
        return;
    drop_source(g);
    if (p) {
        GraphicsState &s = g->edit();
        s.setSource(jgraphics_pattern_reference(p));
        s.sourceMatrix = s.user;
    }
}

extern "C" KIV_EXPORT void jgraphics_set_source_rgba(kiv_jgraphics *g, double red, double green, double blue,
                                                     double alpha)
{
    if (!g)
        return;
    drop_source(g);
    GraphicsState &s = g->edit();
    double c[4] = {red, green, blue, alpha};
    for (int i = 0; i < 4; i++)
        c[i] = c[i] * s.colourScale[i] + s.colourOffset[i];
    s.setSource(new (std::nothrow) SolidPattern(c[0], c[1], c[2], c[3]));
    jrgba_components_to_colour(&s.sourceColour, c[0], c[1], c[2], c[3]);
}

extern "C" KIV_EXPORT void jgraphics_set_source_rgb(kiv_jgraphics *g, double red, double green, double blue)
{
    jgraphics_set_source_rgba(g, red, green, blue, 1.0);
}

extern "C" KIV_EXPORT void jgraphics_set_source_jrgba(kiv_jgraphics *g, const kiv_jrgba *c)
{
    if (g && c)
        jgraphics_set_source_rgba(g, c->red, c->green, c->blue, c->alpha);
}

extern "C" KIV_EXPORT void jgraphics_set_source_surface(kiv_jgraphics *g, kiv_jsurface *s, double x, double y)
{
    if (!g || !s)
        return;
    kiv_jpattern *p = jgraphics_pattern_create_for_surface(s);
    if (!p)
        return;
    if (x != 0 || y != 0)
        jgraphics_pattern_translate(p, -x, -y); // the image's origin at user (x, y)
    jgraphics_set_source(g, p);
    jgraphics_pattern_destroy(p);
}

extern "C" KIV_EXPORT void jgraphics_set_source_shared(kiv_jgraphics *g)
{
    if (!g)
        return;
    std::lock_guard<std::mutex> held(g_shared_lock);
    make_shared_locked();
    if (g_shared)
        jgraphics_set_source(g, g_shared);
}

extern "C" KIV_EXPORT void jgraphics_scale_source_rgba(kiv_jgraphics *g, double red, double green, double blue,
                                                       double alpha)
{
    change_colour_transform(g, &GraphicsState::colourScale, {red, green, blue, alpha}, true);
}

extern "C" KIV_EXPORT void jgraphics_translate_source_rgba(kiv_jgraphics *g, double red, double green, double blue,
                                                           double alpha)
{
    change_colour_transform(g, &GraphicsState::colourOffset, {red, green, blue, alpha}, false);
}

extern "C" KIV_EXPORT void jgraphics_clip_rgba(kiv_jrgba *c)
{
    if (!c)
        return;
    for (double *v : {&c->red, &c->green, &c->blue, &c->alpha})
        if (*v < 0.0)
            *v = 0.0;
        else if (*v > 1.0)
            *v = 1.0;
}

// ---- the shared checkerboard and start-up ----

extern "C" KIV_EXPORT void jgraphics_shared_pattern_create(void)
{
    std::lock_guard<std::mutex> held(g_shared_lock);
    make_shared_locked();
}

extern "C" KIV_EXPORT void jgraphics_shared_pattern_free(void)
{
    std::lock_guard<std::mutex> held(g_shared_lock);
    jgraphics_pattern_destroy(g_shared); // a state still using it keeps it
    jgraphics_surface_destroy(g_shared_surface);
    g_shared = nullptr;
    g_shared_surface = nullptr;
}

extern "C" KIV_EXPORT void jgraphics_init(void)
{
    static std::once_flag once;
    std::call_once(once, [] {
        jgraphics_shared_pattern_create();
        quittask_install(free_shared_task, nullptr);
        kiv::graphics::text_start();
    });
}
