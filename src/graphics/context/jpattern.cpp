// Patterns: the counted source record with its matrix and extend, and its
// solid and surface kinds with the toolkit fill each paints with.
#include "graphics/context/jgraphics_private.h"
#include "graphics/graphics_testing.h"
#include "graphics/ui/jrgba_internal.h"

#include <algorithm>
#include <new>

using namespace kiv::graphics;

namespace kiv::graphics {

// The solid colour, its alpha scaled by alpha when that is below 1.
juce::FillType SolidPattern::fill(const juce::AffineTransform &, double alpha_) const
{
    kiv_uint32 packed = 0;
    jrgba_components_to_colour(&packed, red, green, blue, alpha);
    juce::Colour c(packed);
    if (alpha_ < 1.0)
        c = c.withAlpha(juce::uint8(float_alpha_byte(double(c.getAlpha()) / 255.0 * alpha_)));
    return juce::FillType(c);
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
    juce::FillType f(image, matrix.inverted().followedBy(toDevice).translated(float(x), float(y)));
    if (alpha < 1.0)
        f.setOpacity(float(std::max(alpha, 0.0)));
    return f;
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
