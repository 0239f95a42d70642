// The cord's outline path, its bounds and its hit test.
//
// The path is laid out first as a list of drawing steps in double precision
// and drawn into the shared path context only when every coordinate is
// finite and within the range a single-precision path holds: a cord whose
// points come from a damaged document gives no path, never an overflowing
// conversion.
#include "patcher/cords/cord_private.h"

#include <kiv/kiv_atom.h>
#include <kiv/kiv_jgraphics.h>
#include <kiv/kiv_obex.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_systhread.h>

#include "kernel/builtin.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace {

// m_paint compares builtcurvature with the same number written out as 0.3, so the two must change
// together; otherwise it would drop the path at each paint.
constexpr double kCurvature = 0.3;
// Used here only to choose the pixel offset in jpatchline_updatepath, not as a stroke width.
constexpr double kCordWidth = 3.0;
// Coordinates past this are refused: single precision no longer holds pixels.
constexpr double kCoordLimit = 1e9;

// The one context every cord builds its path in (main thread only).
kiv_jgraphics *path_context()
{
    static kiv_jgraphics *g = jgraphics_create(nullptr);
    return g;
}

// Move, Line and Circle use the first two values as a point. Curve uses all six: two control
// points, then the end.
struct Step {
    enum Kind { Move, Line, Curve, Circle } kind;
    double v[6];
};

struct Layout {
    std::vector<Step> steps;
    double h;
    // Goes false at the first bad coordinate and is never set back, so one bad point discards the
    // whole path.
    bool ok = true;

    // A coordinate as it goes into the path: truncated to a whole number in
    // double precision, then offset by half a pixel.
    double at(double v)
    {
        if (!std::isfinite(v) || std::fabs(v) > kCoordLimit) {
            ok = false;
            return 0;
        }
        // Truncation is towards zero: with h at 0.5, 12.7 becomes 12.5 and -3.2 becomes -2.5.
        return std::trunc(v) + h;
    }
    void move(double x, double y) { steps.push_back({Step::Move, {at(x), at(y)}}); }
    void line(double x, double y) { steps.push_back({Step::Line, {at(x), at(y)}}); }
    void circle(double x, double y) { steps.push_back({Step::Circle, {at(x), at(y)}}); }
    void curve(double x1, double y1, double x2, double y2, double x3, double y3)
    {
        steps.push_back({Step::Curve, {at(x1), at(y1), at(x2), at(y2), at(x3), at(y3)}});
    }

    // A curved segment from (x0, y0) to (x1, y1).
    void curved(double x0, double y0, double x1, double y1, double c, double p)
    {
        // c is the curvature and p the wiggle progress, where 1 means at rest. The control points
        // are placed in three steps: a sideways wiggle, a vertical pull, and a sideways shift for
        // cords that run upwards.
        const double dx = x1 - x0, dy = y1 - y0;
        const double d = std::hypot(dx, dy);
        // At rest, a vertical segment has no bend to show, so a plain line does.
        if (p == 1 && dx == 0) {
            line(x1, y1);
            return;
        }
        double a = c;
        // Short segments bend less in proportion: a length of 50 with c = 0.3 gives a = 0.15, a
        // pull of 15 pixels instead of 30.
        if (d < 100)
            a = c * d / 100;
        double w = 0;
        if (p < 1) {
            // Two full swings that die away, at most 25 pixels wide. At p = 0.125 the sine is 1
            // and the decay about 0.83, so w is about 20.7; at p = 0 and p = 1 it is practically
            // 0, so the wiggle starts and ends without a jump.
            w = std::sin(4 * std::numbers::pi * p) * std::exp(-1.5 * p) * 25;
            if (d < 100)
                w *= d / 100;
        }
        // Tall segments bend more, from a height of 50 up to 190, where the factor stops at 1.8. A
        // height of 120 gives 1 + 0.8 * 70 / 140 = 1.4.
        if (std::fabs(dy) > 50)
            a *= 1 + 0.8 * std::min(std::fabs(dy) - 50, 140.0) / 140;
        double c1x = x0, c1y = y0, c2x = x0, c2y = y0;
        // Guards the divisions when both ends coincide. The wiggle pushes the two control points
        // to opposite sides of the line, which gives an S shape.
        if (d > 0) {
            const double nx = -dy / d, ny = dx / d;
            c1x += w * nx;
            c1y += w * ny;
            c2x += d * dx / d - w * nx;
            c2y += d * dy / d - w * ny;
        }
        // y grows downwards, so the cord leaves its start going down and reaches its end from
        // above.
        c1y += 100 * a;
        c2y -= 100 * a;
        if (y0 > y1) {
            // For an end above the start, the control points move sideways towards each other's
            // end. The shift is the least of three limits: with a = 0.3, dx = 100 and a rise of 40
            // it is min(60, 30, 40) = 30.
            const double k = std::floor(std::min({2 * a * std::fabs(dx), 30.0, y0 - y1}));
            if (x1 > x0) {
                c1x += k;
                c2x -= k;
            } else {
                c1x -= k;
                c2x += k;
            }
        }
        curve(c1x, c1y, c2x, c2y, x1, y1);
    }
};

// The position and wiggle progress of a running animation of the cord.
void animation_progress(const kiv_cordanimation *a, double *t, double *p)
{
    // t is how far the loose end has travelled and p how far the wiggle has run. With split =
    // 0.25, progress 0.1 gives t = 0.4 with no wiggle, and progress 0.625 gives t = 1 and p = 0.5.
    // A split of 0 never reaches the division by it.
    if (a->deletewhendone) {
        *t = a->progress;
        *p = 1;
    } else if (a->progress < a->split) {
        *t = a->progress / a->split;
        *p = 1;
    } else {
        *t = 1;
        *p = a->split >= 1 ? 1 : (a->progress - a->split) / (1 - a->split);
    }
}

kiv_cordpoint pt(kiv_jpatchline *l, kiv_uint32 i)
{
    return l->points->pt[i];
}

kiv_uint32 npoints(kiv_jpatchline *l)
{
    return l->points ? l->points->count : 0;
}

// Segment (a, b) against segment (c, d), in single precision.
bool segments_cross(float ax, float ay, float bx, float by, float cx, float cy, float dx, float dy)
{
    if (bx == cx && by == cy)
        return true;
    const float rx = bx - ax, ry = by - ay, sx = dx - cx, sy = dy - cy;
    const float den = rx * sy - ry * sx;
    // A zero determinant means parallel segments, and would be a division by zero below.
    if (den == 0)
        return false;
    // t and u are the crossing's positions along the first and second segment. The limits are
    // inclusive, so segments that merely touch at an end count as crossing.
    const float t = ((cx - ax) * sy - (cy - ay) * sx) / den;
    const float u = ((cx - ax) * ry - (cy - ay) * rx) / den;
    return t >= 0 && t <= 1 && u >= 0 && u <= 1;
}

bool segment_touches(const kiv_cordpoint &a, const kiv_cordpoint &b, const kiv_rect &r)
{
    const double right = r.x + r.width, bottom = r.y + r.height;
    // A segment wholly to one side of the rectangle is ruled out in double precision, before the
    // narrowing to float.
    if ((a.x < r.x && b.x < r.x) || (a.y < r.y && b.y < r.y) || (a.x > right && b.x > right) ||
        (a.y > bottom && b.y > bottom))
        return false;
    const float ax = float(a.x), ay = float(a.y), bx = float(b.x), by = float(b.y);
    const float x0 = float(r.x), y0 = float(r.y), x1 = float(right), y1 = float(bottom);
    return segments_cross(ax, ay, bx, by, x0, y0, x0, y1) || // left
           segments_cross(ax, ay, bx, by, x0, y0, x1, y0) || // top
           segments_cross(ax, ay, bx, by, x0, y1, x1, y1) || // bottom
           segments_cross(ax, ay, bx, by, x1, y0, x1, y1);   // right
}

bool in_single_range(double v)
{
    return std::isfinite(v) && std::fabs(v) <= kCoordLimit;
}

void *m_getbounds(kiv_jpatchline *l, kiv_rect *r)
{
    if (r)
        cord_getbounds(l, r);
    return nullptr;
}

void *m_hittest(kiv_jpatchline *l, kiv_symbol *, kiv_atom_long ac, kiv_atom *av, kiv_atom *rv)
{
    kiv_atom_long index = -1;
    // -1 as a pointer tells that no test could be made. A plain miss returns null with -1 in rv,
    // so callers need both to tell the cases apart.
    if (cord_hittest(l, ac, av, &index) != 0)
        return reinterpret_cast<void *>(kiv_ptr_int(-1));
    if (rv)
        atom_setlong(rv, index);
    return nullptr;
}

} // namespace

CordCurvedState &cord_curved_state()
{
    static CordCurvedState s;
    return s;
}

bool cord_path_curved(kiv_jpatchline *l, double *wiggle)
{
    const CordCurvedState &cs = cord_curved_state();
    *wiggle = 1;
    // The cord's own animation comes before the global one, and both before the setting. While
    // either runs the path is built curved even if the setting is off, because only a curved
    // segment can show the wiggle.
    if (l->animation) {
        double t;
        animation_progress(static_cast<kiv_cordanimation *>(l->animation), &t, wiggle);
        return true;
    }
    if (cs.animating()) {
        *wiggle = cs.progress;
        return true;
    }
    return cs.curved;
}

extern "C" KIV_EXPORT void jpatchline_updatepath(void *x)
{
    kiv_jpatchline *l = cord_cast(x);
    if (!l)
        return;
    double p = 1;
    const bool curved = cord_path_curved(l, &p);
    kiv_cordpoint s{}, e{};
    const bool has_s = jpatchline_calcstartpoint(l, &s.x, &s.y) == 0;
    const bool has_e = jpatchline_calcendpoint(l, &e.x, &e.y) == 0;
    const kiv_uint32 n = npoints(l);
    double c = kCurvature;
    if (n == 0 && has_s && has_e) {
        const double ady = std::fabs(e.y - s.y);
        // A wide but nearly level cord is flattened: a height difference of 10 gives 0.3 - 10 / 40
        // * 0.3 = 0.225, and an exactly level one gets half the curvature, 0.15.
        if (std::fabs(e.x - s.x) > 20 && ady < 20)
            c -= (20 - ady) / 40 * c;
    }

    // The odd width of 3 gives 0.5, which puts the line on pixel centres.
    const double h = std::fmod(kCordWidth, 2.0) == 1.0 ? 0.5 : 0.0;
    Layout lay{{}, h};
    const bool missing = !cord_box1(l) || !cord_box2(l);
    const bool loose_curve = missing && l->straightthresh == 0;
    auto *anim = static_cast<kiv_cordanimation *>(l->animation);
    double t = 1, unused = 1;
    if (anim)
        animation_progress(anim, &t, &unused);
    if (has_s) {
        // Blends from the loose position to the real one: with t = 0.4, a loose x of 100 and a
        // real x of 200 give 140.
        if (anim && anim->srcmoves)
            s = {(1 - t) * anim->loosex + t * s.x, (1 - t) * anim->loosey + t * s.y};
        lay.move(s.x, s.y);
        kiv_cordpoint prev = s;
        for (kiv_uint32 i = 0; i < n; i++) {
            const kiv_cordpoint q = pt(l, i);
            // A cord with points is drawn with straight segments, except while an end is
            // unattached and straightthresh is 0, when its first segment may curve.
            if (curved && i == 0 && loose_curve)
                lay.curved(prev.x, prev.y, q.x, q.y, c, p);
            else
                lay.line(q.x, q.y);
            prev = q;
        }
        if (!has_e && n > 0) {
            lay.circle(prev.x, prev.y);
        } else if (has_e) {
            if (anim && anim->dstmoves)
                e = {(1 - t) * anim->loosex + t * e.x, (1 - t) * anim->loosey + t * e.y};
            if (curved && (n == 0 || (n == 1 && loose_curve)))
                lay.curved(prev.x, prev.y, e.x, e.y, c, p);
            else
                lay.line(e.x, e.y);
        }
    }

    jpatchline_freecaches(l); // (the old paths; the curvature it is built with is kept beside the new)
    l->builtcurvature = c;
    l->builtcurved = curved ? 1 : 0;
    kiv_jgraphics *g = path_context();
    // The old path is already gone by now, so a failed layout leaves l->path null, which callers
    // take as "no path".
    if (!g || !has_s || !lay.ok)
        return;
    jgraphics_new_path(g);
    for (const Step &st : lay.steps) {
        switch (st.kind) {
        case Step::Move:
            jgraphics_move_to(g, st.v[0], st.v[1]);
            break;
        case Step::Line:
            jgraphics_line_to(g, st.v[0], st.v[1]);
            break;
        case Step::Curve:
            jgraphics_curve_to(g, st.v[0], st.v[1], st.v[2], st.v[3], st.v[4], st.v[5]);
            break;
        case Step::Circle:
            jgraphics_arc(g, st.v[0], st.v[1], 2.0, 0, 2 * std::numbers::pi);
            break;
        }
    }
    // A radius of 15 at full curvature, less for a flattened cord.
    jgraphics_path_roundcorners(g, curved ? 50 * c : 3.0);
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    jgraphics_fill_extents(g, &x1, &y1, &x2, &y2);
    // The margin leaves room for the drawn width, and for the dot of radius 3 that m_paint puts on
    // a loose end. Extents from 10 to 50 with a margin of 2 give x = 8 and a width of 44.
    const double m = missing ? 3.0 : 2.0;
    l->bounds = kiv_rect{x1 - m, y1 - m, x2 - x1 + 2 * m, y2 - y1 + 2 * m};
    l->path = jgraphics_copy_path(g);
    // The context is shared by all cords, so it is left empty for the next user.
    jgraphics_new_path(g);
}

kiv_err cord_getbounds(void *x, kiv_rect *r)
{
    kiv_jpatchline *l = cord_cast(x);
    if (!r)
        return KIV_ERR_GENERIC;
    *r = kiv_rect{0, 0, 0, 0};
    if (!l)
        return KIV_ERR_GENERIC;
    if (!l->path)
        jpatchline_updatepath(l);
    if (!l->path)
        return KIV_ERR_GENERIC;
    *r = l->bounds;
    return 0;
}

kiv_err cord_hittest(void *x, kiv_atom_long ac, const kiv_atom *av, kiv_atom_long *index)
{
    kiv_jpatchline *l = cord_cast(x);
    // An error returns before index is written; a miss returns 0 with index at -1.
    if (!l || ac < 4 || !av)
        return KIV_ERR_GENERIC;
    if (!l->path)
        jpatchline_updatepath(l);
    if (!l->path)
        return KIV_ERR_GENERIC;
    const kiv_rect r{atom_getfloat(av), atom_getfloat(av + 1), atom_getfloat(av + 2), atom_getfloat(av + 3)};
    // The far corner is checked as well, since an origin and a size that are each in range can add
    // up to one that is not. Such a rectangle counts as a miss, not an error.
    if (!in_single_range(r.x) || !in_single_range(r.y) || !in_single_range(r.x + r.width) ||
        !in_single_range(r.y + r.height)) {
        *index = -1;
        return 0;
    }
    const kiv_uint32 n = npoints(l);
    *index = -1;
    if (n > 0) {
        kiv_cordpoint s{}, e{};
        if (jpatchline_calcstartpoint(l, &s.x, &s.y) != 0)
            return 0;
        // Cords with points are tested as straight segments between start, points and attached
        // end, which also tells which segment was hit.
        std::vector<kiv_cordpoint> chain{s};
        for (kiv_uint32 i = 0; i < n; i++)
            chain.push_back(pt(l, i));
        if (cord_box2(l) && jpatchline_calcendpoint(l, &e.x, &e.y) == 0)
            chain.push_back(e);
        for (size_t i = 1; i < chain.size(); i++)
            if (segment_touches(chain[i - 1], chain[i], r)) {
                *index = kiv_atom_long(i - 1);
                return 0;
            }
        return 0;
    }
    kiv_jgraphics *g = path_context();
    if (!g)
        return 0;
    // Without points the drawn outline itself is tested against the rectangle's four edges, so a
    // curved cord is hit where it is seen. There is one segment, hence index 0.
    jgraphics_new_path(g);
    jgraphics_append_path(g, static_cast<kiv_jpath *>(l->path));
    const double x0 = r.x, y0 = r.y, x1 = r.x + r.width, y1 = r.y + r.height;
    if (jgraphics_path_intersects_line(g, x0, y0, x0, y1) || jgraphics_path_intersects_line(g, x0, y0, x1, y0) ||
        jgraphics_path_intersects_line(g, x0, y1, x1, y1) || jgraphics_path_intersects_line(g, x1, y0, x1, y1))
        *index = 0;
    jgraphics_new_path(g);
    return 0;
}

void cord_path_register(kiv_class *c)
{
    class_addmethod(c, kmeth(m_getbounds), "getbounds", KIV_A_CANT, 0);
    class_addmethod(c, kmeth(m_hittest), "hittest", KIV_A_GIMMEBACK, 0);
}
