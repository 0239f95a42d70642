// Patterns: the counted source record with its matrix and extend, and its
// solid, surface and gradient kinds with the toolkit fill each paints with.
//
// A fill is checked before the toolkit gets it: a transform that is not
// finite, or one that takes an image or a gradient beyond the rasteriser's
// fixed point range, paints nothing, and so does a gradient without stops.
#include "graphics/context/jgraphics_private.h"
#include "graphics/graphics_testing.h"
#include "graphics/colours/jrgba_internal.h"

#include <algorithm>
#include <cmath>
#include <new>

using namespace kiv::graphics;

namespace kiv::graphics {

juce::Colour scaled_alpha(juce::Colour c, double alpha)
{
    if (alpha < 1.0)
        c = c.withAlpha(juce::uint8(float_alpha_byte(double(c.getAlpha()) / 255.0 * alpha)));
    return c;
}

// The solid colour, its alpha scaled by alpha when that is below 1.
juce::FillType SolidPattern::fill(const juce::AffineTransform &, double alpha_) const
{
    kiv_uint32 packed = 0;
    jrgba_components_to_colour(&packed, red, green, blue, alpha);
    return juce::FillType(scaled_alpha(juce::Colour(packed), alpha_));
}

SurfacePattern::SurfacePattern(kiv_jsurface *s) : surface(jgraphics_surface_reference(s)), image(s->image) {}

SurfacePattern::~SurfacePattern()
{
    image = {};
    jgraphics_surface_destroy(surface);
}

// The image under the inverse of the pattern matrix, then the transform to
// the device, then the placement; opaque black scaled to alpha.
juce::FillType SurfacePattern::fill(const juce::AffineTransform &toDevice, double alpha) const
{
    const juce::AffineTransform t = matrix.inverted().followedBy(toDevice).translated(float(x), float(y));
    if (!is_finite(t) || !(std::abs(t.mat02) <= kDrawBound && std::abs(t.mat12) <= kDrawBound))
        return no_fill();
    juce::FillType f(image, t);
    if (alpha < 1.0)
        f.setOpacity(float(std::max(alpha, 0.0)));
    return f;
}

GradientPattern::GradientPattern(float x0, float y0, float x1, float y1, bool radial)
{
    gradient.point1 = {x0, y0};
    gradient.point2 = {x1, y1};
    gradient.isRadial = radial;
    extend = KIV_JGRAPHICS_EXTEND_PAD;
}

// Longest gradient (device pixels) the toolkit's lookup table can be sized for.
constexpr float kMaxGradientLength = 1e8f;

juce::FillType gradient_fill(const juce::ColourGradient &gradient, const juce::AffineTransform &t, double alpha)
{
    const int stops = gradient.getNumColours();
    if (stops == 0)
        return no_fill();
    if (stops == 1)
        return juce::FillType(scaled_alpha(gradient.getColour(0), alpha));
    const float length = gradient.point1.transformedBy(t).getDistanceFrom(gradient.point2.transformedBy(t));
    if (!is_finite(t) || !(length <= kMaxGradientLength))
        return no_fill();
    juce::FillType f(gradient);
    f.transform = t;
    if (alpha < 1.0)
        f.setOpacity(float(std::max(alpha, 0.0)));
    return f;
}

// The gradient under the inverse of the pattern matrix, then the transform
// to the device.
juce::FillType GradientPattern::fill(const juce::AffineTransform &toDevice, double alpha) const
{
    return gradient_fill(gradient, matrix.inverted().followedBy(toDevice), alpha);
}

} // namespace kiv::graphics

extern "C" KIV_EXPORT kiv_jpattern *jgraphics_pattern_create_rgba(double red, double green, double blue, double alpha)
{
    return new (std::nothrow) SolidPattern(red, green, blue, alpha);
}

extern "C" KIV_EXPORT kiv_jpattern *jgraphics_pattern_create_for_surface(kiv_jsurface *s)
{
    return s ? new (std::nothrow) SurfacePattern(s) : nullptr;
}

extern "C" KIV_EXPORT kiv_jpattern *jgraphics_pattern_create_linear(double x0, double y0, double x1, double y1)
{
    return new (std::nothrow) GradientPattern(float(x0), float(y0), float(x1), float(y1), false);
}

extern "C" KIV_EXPORT kiv_jpattern *jgraphics_pattern_create_radial(double cx0, double cy0, double r0, double cx1,
                                                                    double cy1, double r1)
{
    auto *p = new (std::nothrow) GradientPattern(float(cx0), float(cy0), float(cx1), float(cy1), true);
    if (p) {
        p->radius0 = float(r0);
        p->radius1 = float(r1);
    }
    return p;
}

extern "C" KIV_EXPORT void jgraphics_pattern_add_color_stop_rgba(kiv_jpattern *p, double offset, double red,
                                                                 double green, double blue, double alpha)
{
    auto *gp = dynamic_cast<GradientPattern *>(p);
    if (!gp)
        return;
    kiv_uint32 packed = 0;
    jrgba_components_to_colour(&packed, red, green, blue, alpha);
    gp->gradient.addColour(offset, juce::Colour(packed));
}

extern "C" KIV_EXPORT void jgraphics_pattern_translate(kiv_jpattern *p, double tx, double ty)
{
    if (p)
        p->matrix = p->matrix.translated(float(tx), float(ty));
}

extern "C" KIV_EXPORT void jgraphics_pattern_scale(kiv_jpattern *p, double sx, double sy)
{
    if (p)
        p->matrix = p->matrix.scaled(float(sx), float(sy));
}

extern "C" KIV_EXPORT void jgraphics_pattern_rotate(kiv_jpattern *p, double radians)
{
    if (!p)
        return;
    kiv_jmatrix m;
    from_transform(&m, p->matrix);
    jgraphics_matrix_rotate(&m, radians);
    p->matrix = to_transform(m);
}

extern "C" KIV_EXPORT kiv_jpattern *jgraphics_pattern_reference(kiv_jpattern *p)
{
    return count_up(p);
}

extern "C" KIV_EXPORT void jgraphics_pattern_destroy(kiv_jpattern *p)
{
    if (count_down(p)) {
        record_freed(KIV_GRAPHICS_FREED_PATTERN, p);
        delete p;
    }
}

extern "C" KIV_EXPORT kiv_jgraphics_pattern_type jgraphics_pattern_get_type(kiv_jpattern *p)
{
    return p ? p->type() : KIV_JGRAPHICS_PATTERN_TYPE_SOLID;
}

extern "C" KIV_EXPORT kiv_jsurface *jgraphics_pattern_get_surface(kiv_jpattern *p)
{
    auto *sp = dynamic_cast<SurfacePattern *>(p);
    return sp ? sp->surface : nullptr;
}

extern "C" KIV_EXPORT kiv_jgraphics_extend jgraphics_pattern_get_extend(kiv_jpattern *p)
{
    return p ? kiv_jgraphics_extend(p->extend) : KIV_JGRAPHICS_EXTEND_NONE;
}

extern "C" KIV_EXPORT void jgraphics_pattern_set_extend(kiv_jpattern *p, kiv_jgraphics_extend extend)
{
    if (p)
        p->extend = int32_t(extend);
}

extern "C" KIV_EXPORT void jgraphics_pattern_get_matrix(kiv_jpattern *p, kiv_jmatrix *m)
{
    if (p && m)
        from_transform(m, p->matrix);
}

extern "C" KIV_EXPORT void jgraphics_pattern_set_matrix(kiv_jpattern *p, const kiv_jmatrix *m)
{
    if (p && m)
        p->matrix = to_transform(*m);
}
