// Turning the current path into pixels: stroking (solid and dashed), filling
// under the fill rule, painting the clip, narrowing the clip, the fast calls
// that draw in the source colour straight onto the toolkit graphics, diagonal
// hatching, and stroked outlines of path objects.
//
// What reaches the toolkit's rasteriser is checked first, once per call:
// widths, transforms and device bounds must be finite and within its fixed
// point range, and a dash pattern must be one its dasher can walk in bounded
// time (otherwise the stroke is solid).
#include "graphics/context/jgraphics_internal.h"
#include "graphics/context/jgraphics_private.h"
#include "graphics/graphics_convert.h"

#include <algorithm>
#include <cmath>

using namespace kiv::graphics;

namespace kiv::graphics {

bool is_finite(const juce::AffineTransform &t)
{
    return std::isfinite(t.mat00) && std::isfinite(t.mat01) && std::isfinite(t.mat02) && std::isfinite(t.mat10) &&
           std::isfinite(t.mat11) && std::isfinite(t.mat12);
}

bool within_draw_bound(const juce::Rectangle<float> &r)
{
    // Written so that NaN fails every test.
    return r.getX() >= -kDrawBound && r.getY() >= -kDrawBound && r.getRight() <= kDrawBound &&
           r.getBottom() <= kDrawBound;
}

} // namespace kiv::graphics

namespace {

// A dashed stroke is drawn solid unless the toolkit's dasher, which walks the
// flattened path in single precision, gets at most this many dash steps.
constexpr double kMaxDashSteps = 2e6;
// The shortest dash period (in path units) the dasher is given.
constexpr float kMinDashPeriod = 0.01f;
constexpr int kMaxHatchLines = 100000;

// The factor by which t enlarges lengths: exactly 1 for the identity, else
// the length of the image of a unit diagonal, in single precision.
float matrix_scale(const juce::AffineTransform &t)
{
    if (t.isIdentity())
        return 1.0f;
    juce::Point<float> a(0.70710677f, 0.70710677f), o;
    a.applyTransform(t);
    o.applyTransform(t);
    return a.getDistanceFrom(o);
}

juce::PathStrokeType stroke_type(const GraphicsState &s, float thickness)
{
    using T = juce::PathStrokeType;
    const T::JointStyle join = s.lineJoin == 0 ? T::mitered : s.lineJoin == 1 ? T::curved : T::beveled;
    const T::EndCapStyle cap = s.lineCap == 0 ? T::butt : s.lineCap == 1 ? T::rounded : T::square;
    return T(thickness, join, cap);
}

// A tiled image is sampled at the image coordinates of the clip's pixels,
// in fixed point: an image shrunk so far that they leave this range (image
// pixels) overflows the rasteriser.
constexpr float kImageReach = float(1 << 21);

bool image_within_reach(const juce::FillType &f, const juce::Rectangle<int> &clip)
{
    if (!f.isTiledImage())
        return true;
    const juce::AffineTransform toImage = f.transform.inverted();
    for (juce::Point<int> corner :
         {clip.getTopLeft(), clip.getTopRight(), clip.getBottomLeft(), clip.getBottomRight()}) {
        juce::Point<float> p = corner.toFloat();
        p.applyTransform(toImage);
        if (!(std::abs(p.x) <= kImageReach && std::abs(p.y) <= kImageReach))
            return false;
    }
    return true;
}

} // namespace

namespace kiv::graphics {

bool set_fill(const GraphicsState &s, juce::Graphics &tg, double alpha)
{
    if (!s.source())
        return true;
    const juce::FillType f = s.source()->fill(s.sourceMatrix.followedBy(s.device), alpha);
    if (f.isInvisible() || !image_within_reach(f, tg.getClipBounds()))
        return false;
    tg.setFillType(f);
    return true;
}

// Every length finite and not negative, the period at least kMinDashPeriod,
// and the steps over the flattened length bounded. Only lengths that still
// move the dasher's single precision position at the end of the longest
// path count toward the period.
bool dashes_walkable(const std::vector<float> &lengths, double longest, double total)
{
    double period = 0;
    for (float l : lengths) {
        if (!std::isfinite(l) || l < 0)
            return false;
        period += l;
    }
    if (!(float(period) >= kMinDashPeriod) || !std::isfinite(longest) || !std::isfinite(total))
        return false;
    // The smallest length that still moves a float position near 2 x longest.
    const double least = longest * std::ldexp(1.0, -22);
    double moving = 0;
    for (float l : lengths)
        if (l >= least)
            moving += l;
    return moving >= kMinDashPeriod && total / moving * double(lengths.size()) <= kMaxDashSteps;
}

} // namespace kiv::graphics

namespace {

// Fills a path through a transform to device pixels, unless the clip is
// empty, the path has no line or curve, or it lies beyond the rasteriser.
void fill_path(juce::Graphics &tg, const juce::Path &p, const juce::AffineTransform &toDevice)
{
    if (tg.isClipEmpty() || p.isEmpty())
        return;
    if (!is_finite(toDevice) || !within_draw_bound(p.getBoundsTransformed(toDevice)))
        return;
    tg.fillPath(p, toDevice);
}

// The dash lengths in path units when the dasher can walk them over the
// path, else nothing (the stroke is then solid).
std::vector<float> walkable_dashes(const std::vector<float> &dashes, float scale, const juce::Path &path)
{
    std::vector<float> lengths;
    lengths.reserve(dashes.size());
    for (float d : dashes)
        lengths.push_back(d * scale);
    const double length = path.getLength({}, 0.6f);
    return dashes_walkable(lengths, length, length) ? lengths : std::vector<float>();
}

void stroke(kiv_jgraphics *g, double alpha, bool preserve)
{
    if (!g)
        return;
    const GraphicsState &s = g->state();
    if (juce::Graphics *tg = s.graphics()) {
        std::vector<float> lengths;
        float thickness = 0;
        if (s.dashes()) {
            const float scale = matrix_scale(s.user);
            thickness = float(double(scale) * s.lineWidth);
            if (std::isfinite(thickness))
                lengths = walkable_dashes(*s.dashes(), scale, g->path);
        }
        if (lengths.empty()) {
            thickness = float(double(matrix_scale(s.full())) * s.lineWidth);
            g->path.setUsingNonZeroWinding(s.fillRule == 0);
            if (set_fill(s, *tg, alpha) && std::isfinite(thickness) && is_finite(s.device)) {
                juce::Path outline;
                stroke_type(s, thickness)
                    .createStrokedPath(outline, g->path, s.device,
                                       tg->getInternalContext().getPhysicalPixelScaleFactor());
                fill_path(*tg, outline, {});
            }
        } else {
            // The pattern restarts at every subpath; the dash offset is not applied.
            juce::Path outline;
            stroke_type(s, thickness)
                .createDashedStroke(outline, g->path, lengths.data(), int(lengths.size()), {}, 1.0f);
            if (set_fill(s, *tg, alpha))
                fill_path(*tg, outline, s.device);
        }
    }
    if (!preserve)
        g->path.clear();
}

// The path as one rectangle upright in device pixels: a move and three or
// four lines to the corners in turn (a line back to the start and a close
// may follow). False for any other path.
bool device_rectangle_of(const juce::Path &p, const juce::AffineTransform &device, juce::Rectangle<float> &out)
{
    if (device.mat01 != 0 || device.mat10 != 0)
        return false;
    juce::Point<float> corner[5];
    int n = 0;
    bool closed = false;
    for (juce::Path::Iterator it(p); it.next();) {
        using It = juce::Path::Iterator;
        if (closed)
            return false;
        if (it.elementType == It::closePath) {
            closed = true;
            continue;
        }
        const bool first = n == 0;
        if ((first ? it.elementType != It::startNewSubPath : it.elementType != It::lineTo) || n == 5)
            return false;
        corner[n] = {it.x1, it.y1};
        device.transformPoint(corner[n].x, corner[n].y);
        n++;
    }
    if (n == 5 && corner[4] != corner[0])
        return false;
    if (n < 4)
        return false;
    // the sides run along the two axes in turn
    auto along_x = [](juce::Point<float> a, juce::Point<float> b) { return a.y == b.y && a.x != b.x; };
    auto along_y = [](juce::Point<float> a, juce::Point<float> b) { return a.x == b.x && a.y != b.y; };
    const bool first_along_x = along_x(corner[0], corner[1]);
    for (int i = 0; i < 4; i++) {
        const juce::Point<float> a = corner[i], b = corner[(i + 1) % 4];
        if (!((i % 2 == 0) == first_along_x ? along_x(a, b) : along_y(a, b)))
            return false;
    }
    out = juce::Rectangle<float>(corner[0], corner[2]);
    return true;
}

void fill(kiv_jgraphics *g, double alpha, bool preserve)
{
    if (!g)
        return;
    const GraphicsState &s = g->state();
    g->path.setUsingNonZeroWinding(s.fillRule == 0);
    if (juce::Graphics *tg = s.graphics()) {
        // The toolkit's path filler stops an edge at the clip's right border
        // a 256th of a pixel short, so a rectangle reaching it leaves its
        // last column short of opaque; its rectangle filler covers it whole.
        juce::Rectangle<float> r;
        if (is_finite(s.device) && device_rectangle_of(g->path, s.device, r)) {
            if (!tg->isClipEmpty() && within_draw_bound(r) && set_fill(s, *tg, alpha))
                tg->fillRect(r);
        } else if (set_fill(s, *tg, alpha)) {
            fill_path(*tg, g->path, s.device);
        }
    }
    if (!preserve)
        g->path.clear();
}

// The rectangle (user coordinates) as the toolkit's rectangle, when the
// transform to the device keeps rectangles upright and the result is one
// the rasteriser can take.
bool device_rectangle(const GraphicsState &s, double x, double y, double width, double height,
                      juce::Rectangle<float> &out)
{
    const juce::AffineTransform t = s.full();
    if (t.mat01 != 0 || t.mat10 != 0)
        return false;
    juce::Point<float> a{float(std::min(x, x + width)), float(std::min(y, y + height))};
    juce::Point<float> b{float(std::max(x, x + width)), float(std::max(y, y + height))};
    a.applyTransform(t);
    b.applyTransform(t);
    out = juce::Rectangle<float>(a, b);
    return within_draw_bound(out);
}

void paint(kiv_jgraphics *g, double alpha)
{
    if (!g)
        return;
    const GraphicsState &s = g->state();
    if (juce::Graphics *tg = s.graphics())
        if (set_fill(s, *tg, alpha))
            tg->fillAll();
}

// The corners of (x, y, width, height) through the full transform.
void map_corners(const GraphicsState &s, double x, double y, double width, double height, juce::Point<float> &a,
                 juce::Point<float> &b)
{
    const juce::AffineTransform t = s.full();
    a = {float(x), float(y)};
    b = {float(x + width), float(y + height)};
    a.applyTransform(t);
    b.applyTransform(t);
}

// The x distance between the images of (x + w, y + w) and (x, y).
float mapped_width(const GraphicsState &s, double x, double y, double w)
{
    const juce::AffineTransform t = s.full();
    juce::Point<float> a{float(x + w), float(y + w)}, o{float(x), float(y)};
    a.applyTransform(t);
    o.applyTransform(t);
    return a.x - o.x;
}

// The whole-pixel rectangle of the fast rectangle calls: the rounded corner
// and the rounded size, halves upward. Edges beyond the pixel bound are
// brought to it, so that a rectangle reaching far out keeps what lies in view.
juce::Rectangle<int> fast_rect(const GraphicsState &s, double x, double y, double width, double height)
{
    juce::Point<float> a, b;
    map_corners(s, x, y, width, height, a, b);
    constexpr int64_t wide = int64_t(1) << 40;
    auto span = [](float from, float size, int &lo, int &hi) {
        const int64_t start = to_whole(from, Round::HalfUp, -wide, wide);
        lo = clamp_pixel(start);
        hi = clamp_pixel(start + to_whole(size, Round::HalfUp, -wide, wide));
    };
    int x0, x1, y0, y1;
    span(a.x, b.x - a.x, x0, x1);
    span(a.y, b.y - a.y, y0, y1);
    return {x0, y0, x1 - x0, y1 - y0};
}

} // namespace

namespace kiv::graphics {

void fill_rectangle(kiv_jgraphics *g, double x, double y, double width, double height)
{
    if (!g)
        return;
    const GraphicsState &s = g->state();
    juce::Graphics *tg = s.graphics();
    juce::Rectangle<float> r;
    if (tg && is_finite(s.full()) && device_rectangle(s, x, y, width, height, r)) {
        if (!tg->isClipEmpty() && !r.isEmpty() && set_fill(s, *tg, 1.0))
            tg->fillRect(r);
        return;
    }
    juce::Path pending;
    pending.swapWithPath(g->path);
    jgraphics_rectangle(g, x, y, width, height);
    fill(g, 1.0, false);
    pending.swapWithPath(g->path);
}

} // namespace kiv::graphics

// ---- stroke, fill, paint ----

extern "C" KIV_EXPORT void jgraphics_stroke(kiv_jgraphics *g)
{
    stroke(g, 1.0, false);
}

extern "C" KIV_EXPORT void jgraphics_stroke_preserve(kiv_jgraphics *g)
{
    stroke(g, 1.0, true);
}

extern "C" KIV_EXPORT void jgraphics_stroke_with_alpha(kiv_jgraphics *g, double alpha)
{
    stroke(g, alpha, false);
}

extern "C" KIV_EXPORT void jgraphics_stroke_preserve_with_alpha(kiv_jgraphics *g, double alpha)
{
    stroke(g, alpha, true);
}

extern "C" KIV_EXPORT void jgraphics_fill(kiv_jgraphics *g)
{
    fill(g, 1.0, false);
}

extern "C" KIV_EXPORT void jgraphics_fill_preserve(kiv_jgraphics *g)
{
    fill(g, 1.0, true);
}

extern "C" KIV_EXPORT void jgraphics_fill_with_alpha(kiv_jgraphics *g, double alpha)
{
    fill(g, alpha, false);
}

extern "C" KIV_EXPORT void jgraphics_fill_preserve_with_alpha(kiv_jgraphics *g, double alpha)
{
    fill(g, alpha, true);
}

extern "C" KIV_EXPORT void jgraphics_paint(kiv_jgraphics *g)
{
    paint(g, 1.0);
}

extern "C" KIV_EXPORT void jgraphics_paint_with_alpha(kiv_jgraphics *g, double alpha)
{
    paint(g, alpha);
}

extern "C" KIV_EXPORT void jgraphics_clip(kiv_jgraphics *g, double x, double y, double width, double height)
{
    juce::Graphics *tg = g ? g->state().graphics() : nullptr;
    if (!tg)
        return;
    juce::Point<float> a, b;
    map_corners(g->state(), x, y, width, height, a, b);
    tg->reduceClipRegion(to_pixel(a.x, Round::Truncate), to_pixel(a.y, Round::Truncate),
                         to_pixel(b.x - a.x, Round::Truncate), to_pixel(b.y - a.y, Round::Truncate));
}

// ---- fast drawing ----

extern "C" KIV_EXPORT void jgraphics_line_draw_fast(kiv_jgraphics *g, double x1, double y1, double x2, double y2,
                                                    double linewidth)
{
    juce::Graphics *tg = graphics_in_source_colour(g);
    if (!tg)
        return;
    const GraphicsState &s = g->state();
    const juce::AffineTransform t = s.full();
    juce::Point<float> a{float(x1), float(y1)}, b{float(x2), float(y2)};
    a.applyTransform(t);
    b.applyTransform(t);
    // A band of the mapped width with flat ends, as the toolkit draws a thick line.
    juce::Path band;
    band.addLineSegment({a, b}, mapped_width(s, x1, y1, linewidth));
    fill_path(*tg, band, {});
}

extern "C" KIV_EXPORT void jgraphics_rectangle_draw_fast(kiv_jgraphics *g, double x, double y, double width,
                                                         double height, double linewidth)
{
    juce::Graphics *tg = graphics_in_source_colour(g);
    if (!tg)
        return;
    const GraphicsState &s = g->state();
    const juce::Rectangle<float> r = fast_rect(s, x, y, width, height).toFloat();
    const float thickness = float(to_pixel(mapped_width(s, x, y, linewidth), Round::HalfUp));
    const juce::Rectangle<float> outer(std::min(r.getX(), r.getRight()), std::min(r.getY(), r.getBottom()),
                                       std::abs(r.getWidth()), std::abs(r.getHeight()));
    if (within_draw_bound(outer.expanded(std::abs(thickness))))
        tg->drawRect(r, thickness);
}

extern "C" KIV_EXPORT void jgraphics_rectangle_fill_fast(kiv_jgraphics *g, double x, double y, double width,
                                                         double height)
{
    juce::Graphics *tg = graphics_in_source_colour(g);
    if (tg && width > 0 && height > 0)
        tg->fillRect(fast_rect(g->state(), x, y, width, height));
}

extern "C" KIV_EXPORT void jgraphics_diagonal_line_fill(kiv_jgraphics *g, double p, double x, double y, double w,
                                                        double h)
{
    (void)x; // not used
    auto usable = [](double v) { return std::isfinite(v) && v > 0; };
    if (!g || !usable(p) || !usable(w) || !usable(h))
        return;
    jgraphics_save(g);
    jgraphics_scale(g, w, w);
    jgraphics_set_line_width(g, p / w);
    const double u = h / w, limit = std::max(2 * (w / h), 2 * u), step = (p / w) * 2.5;
    int lines = 0;
    for (double s = 0; s < limit && lines < kMaxHatchLines; s += step, lines++) {
        jgraphics_move_to(g, s, y);
        jgraphics_rel_line_to(g, -u, u);
        jgraphics_stroke(g);
    }
    jgraphics_restore(g);
}

// ---- path object outlines ----

extern "C" KIV_EXPORT kiv_jpath *jpath_create_stroked(kiv_jpath *src, double thickness, kiv_int32, kiv_int32 cap)
{
    if (!src)
        return nullptr;
    auto *out = new (std::nothrow) kiv_jpath();
    if (!out)
        return nullptr;
    using T = juce::PathStrokeType;
    const T::EndCapStyle c = cap == 0 ? T::butt : cap == 1 ? T::rounded : T::square;
    T(float(thickness), T::mitered, c).createStrokedPath(out->path, src->path, {}, 1.0f);
    return out;
}
