// Fills turned into paint: a fill as a context's source (a
// solid colour, or a linear gradient laid out from the user origin over the
// rectangle's size), and as the fill of the toolkit's own graphics (placed
// in the rectangle).
#include "graphics/context/jgraphics_private.h"
#include "graphics/fills/fill_toolkit.h"
#include "graphics/colours/jrgba_internal.h"

#include <kiv/kiv_dictionary.h>
#include <kiv/kiv_symbol.h>

#include <algorithm>
#include <cmath>

using namespace kiv::graphics;

namespace {

constexpr double kPi = 3.14159265358979323846;

juce::Colour packed(const kiv_jrgba &c)
{
    kiv_uint32 p = 0;
    jrgba_to_colour(&p, &c);
    return juce::Colour(p);
}

} // namespace

// ---- the context route ----

extern "C" KIV_EXPORT void jpattern_set_proportion(kiv_jpattern *p, double proportion)
{
    // The cast gives null for a null pattern as well as for one that is not a gradient. A gradient
    // without stops has no middle colour to move, so it is left alone too.
    auto *gp = dynamic_cast<GradientPattern *>(p);
    if (!gp || gp->gradient.getNumColours() == 0)
        return;
    kiv_jrgba mid;
    // The middle colour has to be read before the new stop goes in, since the stop changes what
    // lies at 0.5. With black at 0, white at 1 and a proportion of 0.25, mid grey lands at 0.25
    // and the rest of the way runs from grey to white.
    jrgba_frompacked(&mid, gp->gradient.getColourAtPosition(0.5).getARGB());
    jgraphics_pattern_add_color_stop_rgba(p, proportion, mid.red, mid.green, mid.blue, mid.alpha);
}

extern "C" KIV_EXPORT void jgraphics_fill_gradient_from_points(const kiv_jrgba *start, const kiv_jrgba *end,
                                                               kiv_pt pt1, kiv_pt pt2, double proportion,
                                                               const kiv_rect *rect, kiv_jpattern **out)
{
    if (!out)
        return;
    *out = nullptr;
    if (!start || !end)
        return;
    // Only the rectangle's size counts, not its x and y. For 200 by 100, points (0, 0.5) and (1,
    // 0.5) give a line from (0, 50) to (200, 50). Without a rectangle both ends fall on the
    // origin.
    const double w = rect ? rect->width : 0, h = rect ? rect->height : 0;
    kiv_jpattern *p = jgraphics_pattern_create_linear(w * pt1.x, h * pt1.y, w * pt2.x, h * pt2.y);
    if (!p)
        return;
    jgraphics_pattern_add_color_stop_rgba(p, 0, start->red, start->green, start->blue, start->alpha);
    jgraphics_pattern_add_color_stop_rgba(p, 1, end->red, end->green, end->blue, end->alpha);
    // Both end stops must be in place by now, because the middle colour is worked out from them.
    if (proportion != 0.5)
        jpattern_set_proportion(p, std::max(0.0, std::min(1.0, proportion))); // NaN counts as 1
    *out = p;
}

extern "C" KIV_EXPORT void jgraphics_fill_gradient_from_angle(const kiv_jrgba *start, const kiv_jrgba *end,
                                                              double proportion, double angle,
                                                              const kiv_rect *rect, kiv_jpattern **out)
{
    // fmod brings the angle within one turn and keeps its sign; the negative divisor then turns it
    // round, because y grows downwards. So 450 becomes 90, and a is minus half pi.
    const double a = std::fmod(angle, 360.0) / -360.0 * 2 * kPi;
    // The two points face each other on a circle of radius 0.5 about the centre of the unit
    // square. Angle 0 runs from (0, 0.5) to (1, 0.5), left to right; 90 runs from (0.5, 1) to
    // (0.5, 0), bottom to top.
    const kiv_pt pt1{0.5 + 0.5 * std::cos(a - kPi), 0.5 + 0.5 * std::sin(a - kPi)};
    const kiv_pt pt2{0.5 + 0.5 * std::cos(a), 0.5 + 0.5 * std::sin(a)};
    jgraphics_fill_gradient_from_points(start, end, pt1, pt2, proportion, rect, out);
}

extern "C" KIV_EXPORT kiv_jpattern *jgraphics_set_source_fill(kiv_jgraphics *g, const kiv_jfill *f,
                                                              const kiv_rect *rect)
{
    if (!f)
        return nullptr;
    if (!f->gradient) {
        if (g)
            jgraphics_set_source_jrgba(g, &f->color);
        // A null result is normal for a solid colour: there is no pattern to hand back, though the
        // source has been set.
        return nullptr;
    }
    kiv_jrgba end = f->color2;
    if (f->autogradient != 0) {
        const double k = f->autogradient;
        // color2 is ignored here and the alpha stays that of color1. A factor of 0.5 turns (0.8,
        // 0.4, 0.2) into (0.4, 0.2, 0.1).
        end = {f->color1.red * k, f->color1.green * k, f->color1.blue * k, f->color1.alpha};
    }
    kiv_jpattern *p = nullptr;
    if (f->points)
        jgraphics_fill_gradient_from_points(&f->color1, &end, f->pt1, f->pt2, f->proportion, rect, &p);
    else
        jgraphics_fill_gradient_from_angle(&f->color1, &end, f->proportion, f->angle, rect, &p);
    // If no pattern could be made, the context keeps the source it had. Without a context the
    // pattern is only built and returned.
    if (g && p)
        jgraphics_set_source(g, p);
    return p;
}

// ---- the toolkit route ----

juce::FillType fill_totoolkit(const kiv_jfill &f, double x, double y, double width, double height)
{
    if (!f.gradient)
        return juce::FillType(packed(f.color));
    // Unlike the context route, the rectangle's own position is added: x 10, width 100 and pt1.x
    // 0.25 put the start at 35.
    juce::ColourGradient grad(packed(f.color1), float(x + width * f.pt1.x), float(y + height * f.pt1.y),
                              packed(f.color2), float(x + width * f.pt2.x), float(y + height * f.pt2.y), false);
    if (f.proportion != 0.5)
        grad.addColour(f.proportion, grad.getColourAtPosition(0.5)); // the toolkit limits the position
    return gradient_fill(grad, {}, 1.0);
}

void fill_applytographics(const kiv_jfill *f, double x, double y, double width, double height, juce::Graphics *g)
{
    if (f && g)
        g->setFillType(fill_totoolkit(*f, x, y, width, height));
}

juce::FillType jgraphics_fill_from_dictionary(kiv_dictionary *d, double x, double y, double width, double height)
{
    static kiv_symbol *const s_width = gensym("width");
    static kiv_symbol *const s_height = gensym("height");
    kiv_jfill f{};
    // This is called for a null dictionary as well, so fill_fromdictionary decides what a missing
    // fill looks like.
    fill_fromdictionary(d, &f);
    if (d) {
        dictionary_getfloat(d, s_width, &width);
        dictionary_getfloat(d, s_height, &height);
    }
    return fill_totoolkit(f, x, y, width, height);
}

void fill_applytographics_fromdictionary(kiv_dictionary *d, double x, double y, double width, double height,
                                         juce::Graphics *g)
{
    if (g)
        g->setFillType(jgraphics_fill_from_dictionary(d, x, y, width, height));
}
