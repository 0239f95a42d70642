// Matrices and geometry: jmatrix records, the context's user matrix with its
// inverse, and the point and rectangle tests. Every transform is the
// toolkit's single-precision one, so matrix arithmetic runs in single
// precision and is widened back to double.
#include "graphics/context/jgraphics_internal.h"
#include "graphics/context/jgraphics_private.h"
#include "graphics/graphics_convert.h"

#include <cmath>

using namespace kiv::graphics;

namespace kiv::graphics {

// The two types order their entries differently: kiv_jmatrix goes column by column (xx, yx, xy,
// yy, x0, y0), the toolkit row by row (mat00, mat01, mat02, then mat10 and on). The entries are
// therefore swapped here and swapped back in from_transform; changing one without the other would
// transpose rotations.
juce::AffineTransform to_transform(const kiv_jmatrix &m)
{
    return {float(m.xx), float(m.xy), float(m.x0), float(m.yx), float(m.yy), float(m.y0)};
}

void from_transform(kiv_jmatrix *m, const juce::AffineTransform &t)
{
    *m = {t.mat00, t.mat10, t.mat01, t.mat11, t.mat02, t.mat12};
}

} // namespace kiv::graphics

namespace {

// Applies op to the matrix as a toolkit transform.
template <typename Op>
void edit(kiv_jmatrix *m, Op op)
{
    if (m)
        from_transform(m, op(to_transform(*m)));
}

// Replaces the user matrix and recomputes its inverse, since jgraphics_device_to_user reads the
// stored inverse and never derives it. For a singular matrix inverted() returns the matrix itself,
// so both fields are then equal.
void set_user(kiv_jgraphics *g, const juce::AffineTransform &user)
{
    GraphicsState &s = g->edit();
    s.user = user;
    s.inverseUser = user.inverted();
}

void map(const juce::AffineTransform &t, double *x, double *y)
{
    // A NULL coordinate counts as 0 and is not written back. Both inputs are read before either
    // output is stored, because each result depends on both.
    float fx = x ? float(*x) : 0.0f, fy = y ? float(*y) : 0.0f;
    t.transformPoint(fx, fy);
    if (x)
        *x = fx;
    if (y)
        *y = fy;
}

} // namespace

// ---- standalone matrices ----

extern "C" KIV_EXPORT void jgraphics_matrix_init(kiv_jmatrix *m, double xx, double yx, double xy, double yy,
                                                 double x0, double y0)
{
    if (m)
        *m = {xx, yx, xy, yy, x0, y0};
}

extern "C" KIV_EXPORT void jgraphics_matrix_init_identity(kiv_jmatrix *m)
{
    jgraphics_matrix_init(m, 1, 0, 0, 1, 0, 0);
}

extern "C" KIV_EXPORT void jgraphics_matrix_init_translate(kiv_jmatrix *m, double tx, double ty)
{
    jgraphics_matrix_init(m, 1, 0, 0, 1, tx, ty);
}

extern "C" KIV_EXPORT void jgraphics_matrix_init_scale(kiv_jmatrix *m, double sx, double sy)
{
    jgraphics_matrix_init(m, sx, 0, 0, sy, 0, 0);
}

extern "C" KIV_EXPORT void jgraphics_matrix_init_rotate(kiv_jmatrix *m, double radians)
{
    double c = std::cos(radians), s = std::sin(radians);
    // Columns are (c, s) and (-s, c), so a quarter turn takes (1, 0) to (0, 1).
    jgraphics_matrix_init(m, c, s, -s, c, 0, 0);
}

// The translation applies after what the matrix already does, the reverse of jgraphics_translate.
// With a matrix that scales by 2 and tx = 10, x = 3 gives 3 * 2 + 10 = 16.
extern "C" KIV_EXPORT void jgraphics_matrix_translate(kiv_jmatrix *m, double tx, double ty)
{
    edit(m, [&](const juce::AffineTransform &t) { return t.translated(float(tx), float(ty)); });
}

// Scaling also comes last, so it multiplies x0 and y0 too: an x0 of 5 scaled by 2 becomes 10.
extern "C" KIV_EXPORT void jgraphics_matrix_scale(kiv_jmatrix *m, double sx, double sy)
{
    edit(m, [&](const juce::AffineTransform &t) { return t.scaled(float(sx), float(sy)); });
}

extern "C" KIV_EXPORT void jgraphics_matrix_rotate(kiv_jmatrix *m, double radians)
{
    edit(m, [&](const juce::AffineTransform &t) { return t.rotated(float(radians)); });
}

extern "C" KIV_EXPORT void jgraphics_matrix_multiply(kiv_jmatrix *result, const kiv_jmatrix *a,
                                                     const kiv_jmatrix *b)
{
    // Applies a first, then b. Both are converted to temporaries before the result is written, so
    // result may be the same record as a or b.
    if (result && a && b)
        from_transform(result, to_transform(*a).followedBy(to_transform(*b)));
}

extern "C" KIV_EXPORT void jgraphics_matrix_invert(kiv_jmatrix *m)
{
    edit(m, [](const juce::AffineTransform &t) { return t.inverted(); }); // a singular matrix stays as it is
}

extern "C" KIV_EXPORT void jgraphics_matrix_transform_point(const kiv_jmatrix *m, double *x, double *y)
{
    if (m)
        map(to_transform(*m), x, y);
}

// ---- the context's user matrix ----

extern "C" KIV_EXPORT void jgraphics_translate(kiv_jgraphics *g, double tx, double ty)
{
    if (!g)
        return;
    GraphicsState &s = g->edit();
    // The new translation acts on user coordinates before the existing matrix: under a scale of 2,
    // tx = 10 takes x = 3 to (3 + 10) * 2 = 26.
    s.user = juce::AffineTransform::translation(float(tx), float(ty)).followedBy(s.user);
    // The inverse undoes the steps in reverse order, so the opposite shift goes last: 26 / 2 - 10
    // = 3.
    s.inverseUser = s.inverseUser.translated(-float(tx), -float(ty));
}

extern "C" KIV_EXPORT void jgraphics_scale(kiv_jgraphics *g, double sx, double sy)
{
    if (!g)
        return;
    GraphicsState &s = g->edit();
    const juce::AffineTransform &u = s.user;
    // Scales the two columns and leaves mat02 and mat12 alone, so the user origin stays where it
    // was. u refers to s.user itself; this works because the whole new transform is built before
    // it is assigned.
    s.user = {u.mat00 * float(sx), u.mat01 * float(sy), u.mat02, u.mat10 * float(sx), u.mat11 * float(sy), u.mat12};
    s.inverseUser = s.inverseUser.scaled(float(1.0 / sx), float(1.0 / sy));
}

extern "C" KIV_EXPORT void jgraphics_rotate(kiv_jgraphics *g, double radians)
{
    if (!g)
        return;
    GraphicsState &s = g->edit();
    const juce::AffineTransform &u = s.user;
    float c = std::cos(float(radians)), sn = std::sin(float(radians));
    // The old matrix with the rotation applied first, written out by entries; the origin again
    // stays put. The inverse below gets the opposite rotation as its last step.
    s.user = {u.mat00 * c + u.mat01 * sn, u.mat01 * c - u.mat00 * sn, u.mat02,
              u.mat10 * c + u.mat11 * sn, u.mat11 * c - u.mat10 * sn, u.mat12};
    s.inverseUser = s.inverseUser.rotated(-float(radians));
}

extern "C" KIV_EXPORT void jgraphics_transform(kiv_jgraphics *g, const kiv_jmatrix *m)
{
    // m acts before the current user matrix, like the translate, scale and rotate calls above.
    if (g && m)
        set_user(g, to_transform(*m).followedBy(g->state().user));
}

extern "C" KIV_EXPORT void jgraphics_set_matrix(kiv_jgraphics *g, const kiv_jmatrix *m)
{
    if (g && m)
        set_user(g, to_transform(*m));
}

extern "C" KIV_EXPORT void jgraphics_identity_matrix(kiv_jgraphics *g)
{
    if (g)
        set_user(g, {});
}

extern "C" KIV_EXPORT void jgraphics_get_matrix(kiv_jgraphics *g, kiv_jmatrix *m)
{
    if (g && m)
        from_transform(m, g->state().user);
}

// Applies the user matrix alone; the state's separate device transform, which holds a zoom or a
// view's transform, takes no part.
extern "C" KIV_EXPORT void jgraphics_user_to_device(kiv_jgraphics *g, double *x, double *y)
{
    if (g)
        map(g->state().user, x, y);
}

extern "C" KIV_EXPORT void jgraphics_device_to_user(kiv_jgraphics *g, double *x, double *y)
{
    if (g)
        map(g->state().inverseUser, x, y);
}

// ---- geometry tests ----

extern "C" KIV_EXPORT int jgraphics_ptinrect(const kiv_pt *pt, const kiv_rect *r)
{
    if (!pt || !r)
        return 0;
    // Left and top edges are inside, right and bottom edges outside, so adjoining rectangles never
    // share a point and an empty one contains none. With x = 0 and width = 10, 0 is in and 10 is
    // out.
    return r->x <= pt->x && pt->x < r->x + r->width && r->y <= pt->y && pt->y < r->y + r->height;
}

extern "C" KIV_EXPORT int jgraphics_rectintersectsrect(const kiv_rect *r1, const kiv_rect *r2)
{
    if (!r1 || !r2)
        return 0;
    // Strict comparisons: rectangles that only touch along an edge do not intersect. The size test
    // covers r1 alone, so the order of the arguments can matter when one is empty.
    bool hit = r1->x + r1->width > r2->x && r1->y + r1->height > r2->y && r2->x + r2->width > r1->x &&
               r2->y + r2->height > r1->y && r1->width > 0 && r1->height > 0;
    // A hit is -1 here and in jgraphics_rectcontainsrect, but 1 in the point tests, so compare
    // with 0 rather than 1.
    return hit ? -1 : 0;
}

extern "C" KIV_EXPORT int jgraphics_rectcontainsrect(const kiv_rect *outer, const kiv_rect *inner)
{
    if (!outer || !inner)
        return 0;
    // Shared edges are allowed, so a rectangle contains itself.
    bool in = inner->x >= outer->x && outer->x + outer->width >= inner->x + inner->width && inner->y >= outer->y &&
              outer->y + outer->height >= inner->y + inner->height;
    return in ? -1 : 0;
}

// The ovals are corner radii here (the toolkit's rounded rectangle), unlike
// the rounded-rectangle path call, whose ovals are diameters.
extern "C" KIV_EXPORT int jgraphics_ptinroundedrect(const kiv_pt *pt, const kiv_rect *r, double ovalwidth,
                                                    double ovalheight)
{
    if (!pt || !r)
        return 0;
    const double x = pt->x, y = pt->y;
    if (x < r->x || x >= r->x + r->width || y < r->y || y >= r->y + r->height)
        return 0;
    // Between the left and right corners the full height is inside, and the next test does the
    // same for the band between top and bottom corners. For a 100 x 40 rectangle at 0, 0 with
    // radii of 10, (50, 1) ends here and (2, 20) at the next test; only corner points such as (2,
    // 2) need the path.
    if (2 * ovalwidth <= r->width && r->x + ovalwidth <= x && x < r->x + r->width - ovalwidth)
        return 1;
    if (2 * ovalheight <= r->height && r->y + ovalheight <= y && y < r->y + r->height - ovalheight)
        return 1;
    juce::Path p;
    p.addRoundedRectangle(float(r->x), float(r->y), float(r->width), float(r->height), float(ovalwidth),
                          float(ovalheight), true, true, true, true);
    return p.contains(float(x), float(y), 1.0f) ? 1 : 0;
}

extern "C" KIV_EXPORT int jgraphics_round(double value)
{
    return to_int(value, Round::HalfUp);
}

extern "C" KIV_EXPORT int jgraphics_lines_intersect(double x1, double y1, double x2, double y2, double x3, double y3,
                                                    double x4, double y4, double *x, double *y)
{
    juce::Point<float> p;
    bool hit = juce::Line<float>(float(x1), float(y1), float(x2), float(y2))
                   .intersects(juce::Line<float>(float(x3), float(y3), float(x4), float(y4)), p);
    // The point is stored even when the segments do not cross, so callers must check the result
    // before using x and y as a crossing.
    if (x)
        *x = p.x;
    if (y)
        *y = p.y;
    return hit ? 1 : 0;
}
