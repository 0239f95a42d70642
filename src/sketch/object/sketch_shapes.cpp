// The shape state (orientation, slices, primitive), the shape frame, and the
// flat shapes: circles and ellipses, planes and rounded planes.
#include <kiv/kiv_atom.h>
#include <kiv/kiv_common_symbols.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "sketch.h"
#include "sketch_gl.h"
#include "sketch_shape.h"
#include "sketch_symbols.h"

namespace {

// A whole number cut to its low 32 bits.
kiv_int32 low32(kiv_atom_long v)
{
    return kiv_int32(std::uint32_t(std::uint64_t(v)));
}

// A vertex of a flat shape: the normal (0, 0, 1), then its texture
// coordinate when it has one, then the vertex at z 0.
void flat_vertex(double x, double y)
{
    skgl_normal3f(0.0f, 0.0f, 1.0f);
    skgl_vertex3f(float(x), float(y), 0.0f);
}

void flat_vertex(double x, double y, double u, double v)
{
    skgl_normal3f(0.0f, 0.0f, 1.0f);
    skgl_texcoord2f(float(u), float(v));
    skgl_vertex3f(float(x), float(y), 0.0f);
}

// A rim from start to end degrees in n segments: a fan around the centre,
// or a line strip for the outline. A count of 0 sends the one rim vertex at
// the start angle and never takes the step its division would give.
void rim(t_sketch *x, bool outline, double rx, double ry, double start, double end)
{
    const std::int64_t n = x->slices[0];
    const double a0 = sketch_radians(start);
    const double step = n != 0 ? (sketch_radians(end) - a0) / double(n) : 0.0;
    if (outline) {
        skgl_begin(GL_LINE_STRIP);
    } else {
        skgl_begin(GL_TRIANGLE_FAN);
        flat_vertex(0, 0);
    }
    double a = a0;
    for (std::int64_t i = 0; i <= n; i++) {
        flat_vertex(std::cos(a) * rx, std::sin(a) * ry);
        a += step;
    }
    skgl_end();
}

bool outline_of(const kiv_symbol *s, const kiv_symbol *frame_name)
{
    return s && s == frame_name;
}

// Four corners blended bilinearly: s runs left to right, t top to bottom.
struct Quad {
    double tl[2], tr[2], bl[2], br[2];
    double x(double s, double t) const
    {
        return (1 - s) * (1 - t) * tl[0] + s * (1 - t) * tr[0] + (1 - s) * t * bl[0] + s * t * br[0];
    }
    double y(double s, double t) const
    {
        return (1 - s) * (1 - t) * tl[1] + s * (1 - t) * tr[1] + (1 - s) * t * bl[1] + s * t * br[1];
    }
};

// Rows of vertex pairs over the blend of q: m rows of n columns, in the
// shape primitive; uv maps (s, t) to a texture coordinate. A row whose
// column step would divide by 0 stays empty.
template <typename UV> void grid(const t_sketch *x, const Quad &q, UV uv)
{
    const std::int64_t n = x->slices[0], m = x->slices[1];
    if (m <= 0)
        return;
    const double inv_n = n > 0 ? 1.0 / double(n) : 0.0, inv_m = 1.0 / double(m);
    for (std::int64_t i = 0; i < m; i++) {
        const double t0 = double(i) * inv_m, t1 = double(i + 1) * inv_m;
        skgl_begin(GLenum(x->shapeprim));
        for (std::int64_t j = 0; n > 0 && j <= n; j++) {
            const double s = double(j) * inv_n;
            double u, v;
            uv(s, t0, u, v);
            flat_vertex(q.x(s, t0), q.y(s, t0), u, v);
            uv(s, t1, u, v);
            flat_vertex(q.x(s, t1), q.y(s, t1), u, v);
        }
        skgl_end();
    }
}

// The rounded plane's measures once its radius is clamped.
struct Rounded {
    double r, X, Y, k;
    std::int64_t n, m;
    double inv_n, inv_m; // 0 for a count of 0 or below: its loops stay empty
};

// A corner fan around (cx, cy), a quarter turn clockwise from start (in
// half turns), its texture coordinates offset by (ou, ov) inner squares.
void corner(const Rounded &p, double cx, double cy, double ou, double ov, double start)
{
    const double r = p.r, k = p.k;
    skgl_begin(GL_TRIANGLE_FAN);
    flat_vertex(cx, cy, (ou + r) * k, (ov + r) * k);
    const std::int64_t arcs = 2 * p.m;
    for (std::int64_t i = 0; p.m > 0 && i <= arcs; i++) {
        const double theta = (start - double(i) * 0.25 * p.inv_m) * kSketchPi;
        const double c = std::cos(theta), s = std::sin(theta);
        flat_vertex(cx + r * c, cy + r * s, (r * c + ou + r) * k, (ov + r - r * s) * k);
    }
    skgl_end();
}

// A band along one side in the shape primitive: count + 1 vertex pairs, the
// pair at fraction s written by at(s, out) as x, y, u, v twice. A count of 0
// leaves it empty, as its fraction would divide by 0.
template <typename At> void band(const t_sketch *x, std::int64_t count, double inv, At at)
{
    skgl_begin(GLenum(x->shapeprim));
    for (std::int64_t j = 0; count > 0 && j <= count; j++) {
        const double s = double(j) * inv;
        double p[8];
        at(s, p);
        flat_vertex(p[0], p[1], p[2], p[3]);
        flat_vertex(p[4], p[5], p[6], p[7]);
    }
    skgl_end();
}

} // namespace

double sketch_shape_arg(kiv_atom_long ac, const kiv_atom *av, kiv_atom_long k, double fallback)
{
    double v = fallback;
    atom_arg_getdouble(&v, k, ac, av);
    return v;
}

bool sketch_shape_frame_push(t_sketch *x)
{
    if (!sketch_drawing_prologue(x))
        return false;
    skgl_matrixmode(GL_MODELVIEW);
    skgl_pushmatrix();
    skgl_translatef(x->pen[0], x->pen[1], x->pen[2]);
    skgl_rotatef(x->orient[0], 1.0f, 0.0f, 0.0f);
    skgl_rotatef(x->orient[1], 0.0f, 1.0f, 0.0f);
    skgl_rotatef(x->orient[2], 0.0f, 0.0f, 1.0f);
    return true;
}

void sketch_shape_frame_pop()
{
    skgl_popmatrix();
}

void sketch_shapeorient(t_sketch *x, kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    for (kiv_atom_long k = 0; k < 3; k++)
        x->orient[k] = k < ac ? float(atom_getfloat(av + k)) : 0.0f;
}

void sketch_shapeslice(t_sketch *x, kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    x->slices[0] = ac > 0 ? low32(atom_getlong(av)) : 0;
    x->slices[1] = ac > 1 ? low32(atom_getlong(av + 1)) : x->slices[0];
}

void sketch_shapeprim(t_sketch *x, kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    x->shapeprim = GL_QUAD_STRIP;
    const kiv_common_symbols_table *c = sketch_syms().common;
    if (ac < 1 || !c)
        return;
    const kiv_symbol *name = atom_getsym(av);
    const struct {
        kiv_symbol *name;
        GLenum primitive;
    } table[] = {{c->s_points, GL_POINTS},
                 {c->s_lines, GL_LINES},
                 {c->s_line_strip, GL_LINE_STRIP},
                 {c->s_line_loop, GL_LINE_LOOP},
                 {c->s_triangles, GL_TRIANGLES},
                 {c->s_tri_strip, GL_TRIANGLE_STRIP},
                 {c->s_tri_fan, GL_TRIANGLE_FAN},
                 {c->s_quads, GL_QUADS},
                 {c->s_quad_strip, GL_QUAD_STRIP},
                 {c->s_polygon, GL_POLYGON},
                 {c->s_tri_grid, GL_TRIANGLE_STRIP},
                 {c->s_quad_grid, GL_QUAD_STRIP}};
    for (const auto &row : table)
        if (row.name == name) {
            x->shapeprim = kiv_int32(row.primitive);
            return;
        }
}

void sketch_circle(t_sketch *x, kiv_symbol *s, kiv_atom_long ac, kiv_atom *av)
{
    if (!sketch_shape_frame_push(x))
        return;
    const double radius = sketch_shape_arg(ac, av, 0, 1.0);
    const double start = sketch_shape_arg(ac, av, 1, 0.0), end = sketch_shape_arg(ac, av, 2, 360.0);
    rim(x, outline_of(s, sketch_syms().framecircle), radius, radius, start, end);
    sketch_shape_frame_pop();
}

void sketch_ellipse(t_sketch *x, kiv_symbol *s, kiv_atom_long ac, kiv_atom *av)
{
    if (!sketch_shape_frame_push(x))
        return;
    const double rx = sketch_shape_arg(ac, av, 0, 1.0), ry = sketch_shape_arg(ac, av, 1, rx);
    const double start = sketch_shape_arg(ac, av, 2, 0.0), end = sketch_shape_arg(ac, av, 3, 360.0);
    rim(x, outline_of(s, sketch_syms().frameellipse), rx, ry, start, end);
    sketch_shape_frame_pop();
}

void sketch_plane(t_sketch *x, kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    if (!sketch_shape_frame_push(x))
        return;
    const double top = sketch_shape_arg(ac, av, 0, 1.0), left = sketch_shape_arg(ac, av, 1, top);
    const double bottom = sketch_shape_arg(ac, av, 2, top), right = sketch_shape_arg(ac, av, 3, left);
    const Quad q = {{-top, left}, {top, right}, {-bottom, -left}, {bottom, -right}};
    grid(x, q, [](double s, double t, double &u, double &v) { u = s, v = t; });
    sketch_shape_frame_pop();
}

void sketch_roundedplane(t_sketch *x, kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    if (!sketch_shape_frame_push(x))
        return;
    double r = sketch_shape_arg(ac, av, 0, 0.1);
    const double w = sketch_shape_arg(ac, av, 1, 1.0), h = sketch_shape_arg(ac, av, 2, w);
    if (r < 0)
        r = 0;
    if (w >= 0 && r > w)
        r = w;
    if (h >= 0 && r > h)
        r = h;
    Rounded p;
    p.r = r;
    p.X = w - r;
    p.Y = h - r;
    p.k = 1.0 / (2 * r + 1);
    p.n = x->slices[0];
    p.m = x->slices[1];
    p.inv_n = p.n > 0 ? 1.0 / double(p.n) : 0.0;
    p.inv_m = p.m > 0 ? 1.0 / double(p.m) : 0.0;
    const double X = p.X, Y = p.Y, k = p.k;

    corner(p, -X, Y, 0, 0, 1.0);
    band(x, p.n, p.inv_n, [&](double s, double *o) {
        const double bx = -X + s * 2 * X, u = (s + r) * k;
        const double v[8] = {bx, Y, u, r * k, bx, Y + r, u, 0};
        std::copy(v, v + 8, o);
    });
    corner(p, X, Y, 1, 0, 0.5);
    band(x, p.m, p.inv_m, [&](double s, double *o) {
        const double by = Y - s * 2 * Y, v0 = (s + r) * k;
        const double v[8] = {X, by, (1 + r) * k, v0, X + r, by, (1 + 2 * r) * k, v0};
        std::copy(v, v + 8, o);
    });
    corner(p, X, -Y, 1, 1, 0.0);
    band(x, p.n, p.inv_n, [&](double s, double *o) {
        const double bx = X - s * 2 * X, u = (1 - s + r) * k;
        const double v[8] = {bx, -Y, u, (1 + r) * k, bx, -Y - r, u, (1 + 2 * r) * k};
        std::copy(v, v + 8, o);
    });
    corner(p, -X, -Y, 0, 1, -0.5);
    band(x, p.m, p.inv_m, [&](double s, double *o) {
        const double by = -Y + s * 2 * Y, v0 = (1 - s + r) * k;
        const double v[8] = {-X, by, r * k, v0, -X - r, by, 0, v0};
        std::copy(v, v + 8, o);
    });
    const Quad inner = {{-X, Y}, {X, Y}, {-X, -Y}, {X, -Y}};
    grid(x, inner, [&](double s, double t, double &u, double &v) { u = (s + r) * k, v = (t + r) * k; });
    sketch_shape_frame_pop();
}
