// The current path of a context: building it point by point, path objects
// copied out of it (their elements, length and crossings), and the queries
// on it (extents, containment, crossing).
//
// The path holds path coordinates: each point is mapped through the user
// matrix in single precision when it is added. Points reported in user
// coordinates are mapped back through the inverse user matrix.
#include "graphics/context/jgraphics_internal.h"
#include "graphics/context/jgraphics_private.h"

#include <kiv/kiv_sysmem.h>

#include <new>

using namespace kiv::graphics;

// Feeds points into the toolkit path that a context owns and reads results back out of it. The
// building calls funnel through one mapping helper, and the relative ones first recover the
// current point in user units, add their offsets and then call their absolute counterparts. Copied
// path objects are separate snapshots that no longer see the context or its matrices, so their
// measurements stay in stored coordinates. The context queries instead convert arguments or
// results with the current user matrix and its inverse. The path lies outside the saved graphics
// state, so saving and restoring leave it alone.
static_assert(sizeof(kiv_jpathelem) == 28, "path elements are packed 28-byte records");

namespace {

// Flattening tolerances of the toolkit: measuring, and hit testing.
constexpr float kMeasureTolerance = 0.6f;
constexpr float kTestTolerance = 1.0f;

juce::Point<float> to_path(const kiv_jgraphics *g, double x, double y)
{
    // Reading through state() instead of edit() keeps a pending save pending. The matrix is
    // applied at this moment, so changing it later does not move points already stored.
    float fx = float(x), fy = float(y);
    g->state().user.transformPoint(fx, fy);
    return {fx, fy};
}

// The current point in user coordinates.
juce::Point<float> current_user_point(const kiv_jgraphics *g)
{
    // On an empty path the toolkit reports (0, 0) in path coordinates, which still goes through
    // the inverse matrix.
    juce::Point<float> p = g->path.getCurrentPosition();
    g->state().inverseUser.transformPoint(p.x, p.y);
    return p;
}

void write_point(double *x, double *y, juce::Point<float> p)
{
    // Either output may be null, so a caller can ask for one coordinate.
    if (x)
        *x = p.x;
    if (y)
        *y = p.y;
}

} // namespace

// ---- building ----

extern "C" KIV_EXPORT void jgraphics_new_path(kiv_jgraphics *g)
{
    if (g)
        g->path.clear(); // the winding flag stays
}

extern "C" KIV_EXPORT void jgraphics_move_to(kiv_jgraphics *g, double x, double y)
{
    if (g)
        g->path.startNewSubPath(to_path(g, x, y));
}

extern "C" KIV_EXPORT void jgraphics_line_to(kiv_jgraphics *g, double x, double y)
{
    if (g)
        g->path.lineTo(to_path(g, x, y));
}

extern "C" KIV_EXPORT void jgraphics_curve_to(kiv_jgraphics *g, double x1, double y1, double x2, double y2,
                                              double x3, double y3)
{
    if (g)
        g->path.cubicTo(to_path(g, x1, y1), to_path(g, x2, y2), to_path(g, x3, y3));
}

extern "C" KIV_EXPORT void jgraphics_rel_move_to(kiv_jgraphics *g, double dx, double dy)
{
    if (!g)
        return;
    const juce::Point<float> c = current_user_point(g);
    jgraphics_move_to(g, c.x + dx, c.y + dy);
}

extern "C" KIV_EXPORT void jgraphics_rel_line_to(kiv_jgraphics *g, double dx, double dy)
{
    if (!g)
        return;
    // With a user matrix that scales by 2, a stored point (20, 20) comes back as (10, 10); an
    // offset of (5, 0) makes (15, 10), which is stored as (30, 10).
    const juce::Point<float> c = current_user_point(g);
    jgraphics_line_to(g, c.x + dx, c.y + dy);
}

extern "C" KIV_EXPORT void jgraphics_rel_curve_to(kiv_jgraphics *g, double dx1, double dy1, double dx2, double dy2,
                                                  double dx3, double dy3)
{
    if (!g)
        return;
    // All three offset pairs are measured from the point where the curve starts, not from one
    // another, so that point is read once before anything is added.
    const juce::Point<float> c = current_user_point(g);
    jgraphics_curve_to(g, c.x + dx1, c.y + dy1, c.x + dx2, c.y + dy2, c.x + dx3, c.y + dy3);
}

extern "C" KIV_EXPORT void jgraphics_close_path(kiv_jgraphics *g)
{
    if (g)
        g->path.closeSubPath();
}

extern "C" KIV_EXPORT void jgraphics_path_roundcorners(kiv_jgraphics *g, double radius)
{
    if (!g)
        return;
    const bool nonZero = g->path.isUsingNonZeroWinding(); // the toolkit's copy would reset it
    // The radius is applied to stored points and is therefore in path units: the user matrix does
    // not scale it.
    g->path = g->path.createPathWithRoundedCorners(float(radius));
    g->path.setUsingNonZeroWinding(nonZero);
}

extern "C" KIV_EXPORT void jgraphics_append_path(kiv_jgraphics *g, kiv_jpath *path)
{
    // The object's points are mapped through the present user matrix as they are added. Under a
    // scale by 2, a point held as (20, 20) lands at (40, 40).
    if (g && path)
        g->path.addPath(path->path, g->state().user);
}

extern "C" KIV_EXPORT void jgraphics_get_current_point(kiv_jgraphics *g, double *x, double *y)
{
    if (g)
        write_point(x, y, current_user_point(g));
}

// ---- path objects ----

extern "C" KIV_EXPORT kiv_jpath *jgraphics_copy_path(kiv_jgraphics *g)
{
    // The caller owns the result and gives it back to jgraphics_path_destroy. Null means no
    // context or no memory for the record.
    return g ? new (std::nothrow) kiv_jpath{g->path} : nullptr;
}

extern "C" KIV_EXPORT void jgraphics_path_destroy(kiv_jpath *path)
{
    delete path;
}

extern "C" KIV_EXPORT kiv_int32 jgraphics_path_getpathelems(kiv_jpath *path, kiv_jpathelem **elems)
{
    // Cleared before the other checks, so each early return leaves the caller with a null array
    // beside the count of 0.
    if (elems)
        *elems = nullptr;
    if (!path || !elems)
        return 0;
    // A first walk counts the elements so that a single block can be allocated; the second walk
    // must see the same unchanged path to stay within it.
    kiv_int32 count = 0;
    for (juce::Path::Iterator it(path->path); it.next();)
        count++;
    if (count == 0)
        return 0;
    // Three elements, for example, need 3 * 28 = 84 bytes.
    const kiv_atom_long bytes = kiv_atom_long(count) * kiv_atom_long(sizeof(kiv_jpathelem));
    auto *out = static_cast<kiv_jpathelem *>(sysmem_newptrclear(bytes));
    if (!out)
        return 0;
    kiv_jpathelem *e = out;
    for (juce::Path::Iterator it(path->path); it.next(); e++) {
        using It = juce::Path::Iterator;
        // Coordinate slots an element does not use are written as 0, so the kind must be read
        // before the points.
        switch (it.elementType) {
        case It::startNewSubPath:
            *e = {it.x1, it.y1, 0, 0, 0, 0, KIV_JPATHELEM_MOVE_TO};
            break;
        case It::lineTo:
            *e = {it.x1, it.y1, 0, 0, 0, 0, KIV_JPATHELEM_LINE_TO};
            break;
        case It::quadraticTo:
            *e = {it.x1, it.y1, it.x2, it.y2, 0, 0, KIV_JPATHELEM_QUAD_TO};
            break;
        case It::cubicTo:
            *e = {it.x1, it.y1, it.x2, it.y2, it.x3, it.y3, KIV_JPATHELEM_CUBIC_TO};
            break;
        case It::closePath:
            *e = {0, 0, 0, 0, 0, 0, KIV_JPATHELEM_CLOSE_PATH};
            break;
        }
    }
    *elems = out;
    return count;
}

extern "C" KIV_EXPORT double jpath_get_length(kiv_jpath *path)
{
    // The empty braces are an identity transform: the length is in path units, whatever the user
    // matrix was.
    return path ? path->path.getLength({}, kMeasureTolerance) : 0.0;
}

extern "C" KIV_EXPORT kiv_err jpath_get_point_along(kiv_jpath *path, double distance, double *x, double *y)
{
    // Zeroed first, so a null path yields the error together with (0, 0).
    if (x)
        *x = 0;
    if (y)
        *y = 0;
    if (!path)
        return KIV_ERR_INVALID_PTR;
    // Distance is in path units too; one beyond the end gives the path's last point.
    const juce::Point<float> p = path->path.getPointAlongPath(float(distance), {}, kMeasureTolerance);
    if (x)
        *x = p.x;
    if (y)
        *y = p.y;
    return 0;
}

extern "C" KIV_EXPORT int jpath_intersects_line(kiv_jpath *path, double x1, double y1, double x2, double y2)
{
    if (!path)
        return 0;
    // The line is taken as path coordinates, unlike in jgraphics_path_intersects_line, which maps
    // its end points first.
    const juce::Line<float> line{float(x1), float(y1), float(x2), float(y2)};
    return path->path.intersectsLine(line, kTestTolerance) ? 1 : 0;
}

// ---- queries on the current path ----

extern "C" KIV_EXPORT void jgraphics_fill_extents(kiv_jgraphics *g, double *x1, double *y1, double *x2, double *y2)
{
    if (!g)
        return;
    // Inverted starting bounds, so the first segment replaces them all.
    float minX = 1e9f, minY = 1e9f, maxX = -1e9f, maxY = -1e9f;
    // Curves are walked as short straight segments, so control points off the curve do not widen
    // the result. A segment from (20, 20) to (30, 10) gives (20, 10) and (30, 20), reported under
    // a scale by 2 as (10, 5) and (15, 10).
    for (juce::PathFlatteningIterator it(g->path, {}, kMeasureTolerance); it.next();) {
        minX = std::min({minX, it.x1, it.x2});
        minY = std::min({minY, it.y1, it.y2});
        maxX = std::max({maxX, it.x1, it.x2});
        maxY = std::max({maxY, it.y1, it.y2});
    }
    const juce::AffineTransform &inv = g->state().inverseUser;
    juce::Point<float> lo(minX, minY), hi(minX + (maxX - minX), minY + (maxY - minY));
    inv.transformPoint(lo.x, lo.y);
    inv.transformPoint(hi.x, hi.y);
    write_point(x1, y1, lo);
    write_point(x2, y2, hi);
}

extern "C" KIV_EXPORT int jgraphics_in_fill(kiv_jgraphics *g, double x, double y)
{
    // Inside or outside is decided by the winding flag stored in the path itself. A null context
    // counts as outside.
    return g && g->path.contains(to_path(g, x, y), kTestTolerance) ? 1 : 0;
}

extern "C" KIV_EXPORT int jgraphics_path_intersects_line(kiv_jgraphics *g, double x1, double y1, double x2,
                                                         double y2)
{
    if (!g)
        return 0;
    return g->path.intersectsLine({to_path(g, x1, y1), to_path(g, x2, y2)}, kTestTolerance) ? 1 : 0;
}
