// The drawing prologue, the pen, and the points, lines, triangles and
// quadrilaterals drawn from explicit coordinates with their normals.
#include <kiv/kiv_atom.h>

#include <array>
#include <cmath>

#include "sketch.h"
#include "sketch_gl.h"
#include "sketch_target.h"

namespace {

using Point = std::array<float, 3>;

// Coordinate k of the message in single precision; 0 when it is missing.
float coord(kiv_atom_long ac, const kiv_atom *av, kiv_atom_long k)
{
    return k < ac ? float(atom_getfloat(av + k)) : 0.0f;
}

// Point i of the message: coordinates 3i, 3i + 1 and 3i + 2.
Point point_arg(kiv_atom_long ac, const kiv_atom *av, kiv_atom_long i)
{
    return {coord(ac, av, 3 * i), coord(ac, av, 3 * i + 1), coord(ac, av, 3 * i + 2)};
}

Point minus(const Point &a, const Point &b)
{
    return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}

Point cross(const Point &a, const Point &b)
{
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

// The sum in single precision, the root and the reciprocal in double; a zero
// length gives (0, 0, 0).
Point normalised(const Point &n)
{
    const float sum = n[0] * n[0] + n[1] * n[1] + n[2] * n[2];
    const float length = float(std::sqrt(double(sum)));
    const float scale = length == 0.0f ? length : float(1.0 / double(length));
    return {n[0] * scale, n[1] * scale, n[2] * scale};
}

// The face normal of P1, P2, P3, in the order of its three products.
Point face_normal(const Point &p1, const Point &p2, const Point &p3)
{
    const float x1 = p1[0], y1 = p1[1], z1 = p1[2];
    const float x2 = p2[0], y2 = p2[1], z2 = p2[2];
    const float x3 = p3[0], y3 = p3[1], z3 = p3[2];
    return normalised({(z2 - z1) * (y1 - y3) - (y2 - y1) * (z1 - z3), (x2 - x1) * (z1 - z3) - (z2 - z1) * (x1 - x3),
                       (y2 - y1) * (x1 - x3) - (x2 - x1) * (y1 - y3)});
}

// One primitive of count vertices, each after its normal when normals are
// given; the pen ends on the last vertex.
void draw(t_sketch *x, GLenum primitive, const Point *points, const Point *normals, int count)
{
    if (sketch_drawing_prologue(x)) {
        skgl_begin(primitive);
        for (int i = 0; i < count; i++) {
            if (normals)
                skgl_normal3fv(normals[i].data());
            skgl_vertex3fv(points[i].data());
        }
        skgl_end();
    }
    for (int k = 0; k < 3; k++)
        x->pen[k] = points[count - 1][k];
}

void draw_tri(t_sketch *x, GLenum primitive, kiv_atom_long ac, const kiv_atom *av)
{
    const Point p[3] = {point_arg(ac, av, 0), point_arg(ac, av, 1), point_arg(ac, av, 2)};
    const Point n = face_normal(p[0], p[1], p[2]);
    const Point normals[3] = {n, n, n};
    draw(x, primitive, p, normals, 3);
}

// Each corner's normal: its incoming edge crossed with its outgoing one.
void draw_quad(t_sketch *x, GLenum primitive, kiv_atom_long ac, const kiv_atom *av)
{
    const Point p[4] = {point_arg(ac, av, 0), point_arg(ac, av, 1), point_arg(ac, av, 2), point_arg(ac, av, 3)};
    Point normals[4];
    for (int i = 0; i < 4; i++) {
        const Point &prev = p[(i + 3) % 4], &here = p[i], &next = p[(i + 1) % 4];
        normals[i] = normalised(cross(minus(here, prev), minus(next, here)));
    }
    draw(x, primitive, p, normals, 4);
}

Point pen_of(const t_sketch *x)
{
    return {x->pen[0], x->pen[1], x->pen[2]};
}

} // namespace

bool sketch_drawing_prologue(t_sketch *x)
{
    if (x->target != sketch_target_getcurrent())
        sketch_setcontext(x, nullptr, 0, nullptr);
    if (x->inbegin && x->target)
        skgl_end();
    x->inbegin = 0;
    return x->target != nullptr;
}

void sketch_move(t_sketch *x, kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    const Point d = point_arg(ac, av, 0);
    for (int k = 0; k < 3; k++)
        x->pen[k] += d[k];
}

void sketch_moveto(t_sketch *x, kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    const Point p = point_arg(ac, av, 0);
    for (int k = 0; k < 3; k++)
        x->pen[k] = p[k];
}

void sketch_point(t_sketch *x, kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    const Point p = point_arg(ac, av, 0);
    draw(x, GL_POINTS, &p, nullptr, 1);
}

void sketch_line(t_sketch *x, kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    const Point d = point_arg(ac, av, 0), from = pen_of(x);
    const Point p[2] = {from, {from[0] + d[0], from[1] + d[1], from[2] + d[2]}};
    draw(x, GL_LINES, p, nullptr, 2);
}

void sketch_lineto(t_sketch *x, kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    const Point p[2] = {pen_of(x), point_arg(ac, av, 0)};
    draw(x, GL_LINES, p, nullptr, 2);
}

void sketch_linesegment(t_sketch *x, kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    const Point p[2] = {point_arg(ac, av, 0), point_arg(ac, av, 1)};
    draw(x, GL_LINES, p, nullptr, 2);
}

void sketch_quad(t_sketch *x, kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    draw_quad(x, GL_QUADS, ac, av);
}

void sketch_framequad(t_sketch *x, kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    draw_quad(x, GL_LINE_LOOP, ac, av);
}

void sketch_tri(t_sketch *x, kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    draw_tri(x, GL_TRIANGLES, ac, av);
}

void sketch_frametri(t_sketch *x, kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    draw_tri(x, GL_LINE_LOOP, ac, av);
}
