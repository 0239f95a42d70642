// The solid shapes: spheres, cylinders and cones, tori and cubes, each built
// from strips of vertex pairs in the shape primitive.
#include <kiv/kiv_atom.h>

#include <cmath>
#include <cstdint>

#include "sketch.h"
#include "sketch_gl.h"
#include "sketch_shape.h"

namespace {

// One vertex of a strip: normal, texture coordinate, vertex.
void solid_vertex(double nx, double ny, double nz, double s, double t, double x, double y, double z)
{
    // In OpenGL's immediate mode the vertex call takes whichever normal and texture coordinate are
    // current, so both must be sent before it.
    skgl_normal3f(float(nx), float(ny), float(nz));
    skgl_texcoord2f(float(s), float(t));
    skgl_vertex3f(float(x), float(y), float(z));
}

// The strips' counts and reciprocals. A strip whose steps would divide by a
// first count of 0 stays empty (only its glBegin and glEnd are sent).
struct Counts {
    // n counts the steps along one strip, which therefore has n + 1 vertex pairs; m counts the
    // strips laid side by side.
    std::int64_t n, m;
    double inv_n, inv_m;
    explicit Counts(const t_sketch *x)
        : n(x->slices[0]), m(x->slices[1]), inv_n(n != 0 ? 1.0 / double(n) : 0.0),
          inv_m(m != 0 ? 1.0 / double(m) : 0.0)
    {
    }
    // Needed because the strip loops run to j <= n: with n = 0 they would still send one pair. A
    // negative count is refused here too.
    bool row_runs() const { return n > 0; }
};

// Start and step of an angle range in degrees over count parts (0 for a
// count of 0, whose loop never steps).
void range(double start, double end, std::int64_t count, double &a0, double &step)
{
    // For 0 to 360 over 4 parts the start is 0 and the step a quarter turn. An end below the start
    // gives a negative step, so the shape is swept the other way.
    a0 = sketch_radians(start);
    step = count != 0 ? (sketch_radians(end) - a0) / double(count) : 0.0;
}

// The cube's faces: each coordinate is one of p(s), q(s), q(t) of its
// half-size, or the half-size itself, positive or negative.
enum class Axis { p_s, q_s, q_t, plus, minus };

// The normal is constant over a face, while x, y and z say how each coordinate follows s and t.
struct Face {
    float normal[3];
    Axis x, y, z;
};

// Opposite faces run s in opposite directions (p_s against q_s). With positive half-sizes, the
// first triangle of a triangle strip is then counterclockwise seen from outside on all six faces;
// swapping one entry would turn that face inside out.
constexpr Face kFaces[6] = {{{0, 0, 1}, Axis::p_s, Axis::q_t, Axis::plus},
                            {{0, 0, -1}, Axis::q_s, Axis::q_t, Axis::minus},
                            {{0, -1, 0}, Axis::p_s, Axis::minus, Axis::q_t},
                            {{0, 1, 0}, Axis::q_s, Axis::plus, Axis::q_t},
                            {{-1, 0, 0}, Axis::minus, Axis::q_s, Axis::q_t},
                            {{1, 0, 0}, Axis::plus, Axis::p_s, Axis::q_t}};

double face_coord(Axis a, double half, double s, double t)
{
    switch (a) {
    case Axis::p_s:
        return half * (2 * (1 - s) - 1);
    case Axis::q_s:
        return half * (1 - 2 * (1 - s));
    case Axis::q_t:
        return half * (1 - 2 * (1 - t));
    case Axis::plus:
        return half;
    case Axis::minus:
        return -half;
    }
    return 0;
}

// Each axis is scaled by its own half-size, so one table serves every box; s and t double as the
// texture coordinate.
void face_vertex(const Face &f, const double *half, double s, double t)
{
    skgl_normal3f(f.normal[0], f.normal[1], f.normal[2]);
    skgl_texcoord2f(float(s), float(t));
    skgl_vertex3f(float(face_coord(f.x, half[0], s, t)), float(face_coord(f.y, half[1], s, t)),
                  float(face_coord(f.z, half[2], s, t)));
}

} // namespace

// Arguments are the radius, the start and end angle around the z axis, then the start and end
// angle measured from the +z pole. Each of the m strips joins two neighbouring rings.
void sketch_sphere(t_sketch *x, kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    // A failed push returns without a pop; past this point the function must reach the pop at its
    // end.
    if (!sketch_shape_frame_push(x))
        return;
    const double r = sketch_shape_arg(ac, av, 0, 1.0);
    const Counts c(x);
    double theta0, dtheta;
    range(sketch_shape_arg(ac, av, 1, 0.0), sketch_shape_arg(ac, av, 2, 360.0), c.n, theta0, dtheta);
    const double phi0 = sketch_shape_arg(ac, av, 3, 0.0) * kSketchPi / 180.0;
    const double dphi = c.m > 0 ? (sketch_shape_arg(ac, av, 4, 180.0) * kSketchPi / 180.0 - phi0) / double(c.m) : 0.0;
    if (c.m > 0) {
        // s0 and c0 hold the upper ring's sine and cosine. With the default 0 to 180 degrees and m
        // = 2, the rings lie at 0, 90 and 180 degrees: pole, equator, pole.
        double phi = phi0, s0 = std::sin(phi0), c0 = std::cos(phi0);
        for (std::int64_t i = 0; i < c.m; i++) {
            phi += dphi;
            const double s1 = std::sin(phi), c1 = std::cos(phi);
            skgl_begin(GLenum(x->shapeprim));
            if (c.row_runs()) {
                const float t0 = float(double(i) * c.inv_m), t1 = float(double(i + 1) * c.inv_m);
                // Restarting from theta0 for each strip repeats the same sequence of rounded
                // angles, so neighbouring strips meet exactly.
                double theta = theta0;
                for (std::int64_t j = 0; j <= c.n; j++) {
                    const double s = double(j) * c.inv_n, ct = std::cos(theta), st = std::sin(theta);
                    // The normal is the position on the unit sphere, left unscaled by r.
                    solid_vertex(ct * s0, st * s0, c0, s, t0, s0 * r * ct, s0 * r * st, c0 * r);
                    solid_vertex(ct * s1, st * s1, c1, s, t1, s1 * r * ct, s1 * r * st, c1 * r);
                    theta += dtheta;
                }
            }
            skgl_end();
            // The lower ring becomes the next strip's upper ring, reusing the same values instead
            // of computing the angle again.
            s0 = s1;
            c0 = c1;
        }
    }
    sketch_shape_frame_pop();
}

// Draws only the side wall, without end discs. The first radius belongs to the end at z = +H, the
// second to the end at z = -H and defaults to the first.
void sketch_cylinder(t_sketch *x, kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    if (!sketch_shape_frame_push(x))
        return;
    const double r1 = sketch_shape_arg(ac, av, 0, 1.0), r2 = sketch_shape_arg(ac, av, 1, r1);
    // H is half the height: the wall spans -H to H, and the sign of the argument is dropped.
    const double H = std::fabs(sketch_shape_arg(ac, av, 2, 1.0));
    const Counts c(x);
    double theta0, dtheta;
    range(sketch_shape_arg(ac, av, 3, 0.0), sketch_shape_arg(ac, av, 4, 360.0), c.n, theta0, dtheta);
    const double nz = r1 > r2 ? 1 - r2 / r1 : r2 > r1 ? r1 / r2 - 1 : 0.0;
    if (c.m > 0) {
        // The strips go downwards: H = 1 and m = 4 give dz = -0.5 and edges at 1, 0.5, 0, -0.5 and
        // -1.
        const double dz = (-H - H) / double(c.m);
        double z = H;
        for (std::int64_t i = 0; i < c.m; i++) {
            const double f0 = double(i) * c.inv_m, f1 = double(i + 1) * c.inv_m;
            // The radii are interpolated linearly: from 2 to 1 over 4 strips, the first strip runs
            // from 2 to 1.75.
            const double R0 = (1 - f0) * r1 + f0 * r2, R1 = (1 - f1) * r1 + f1 * r2;
            const double z0 = z, z1 = z + dz;
            skgl_begin(GLenum(x->shapeprim));
            if (c.row_runs()) {
                double theta = theta0;
                for (std::int64_t j = 0; j <= c.n; j++) {
                    const double s = double(j) * c.inv_n;
                    const float ct = float(std::cos(theta)), st = float(std::sin(theta));
                    solid_vertex(ct, st, nz, s, f0, ct * R0, st * R0, z0);
                    solid_vertex(ct, st, nz, s, f1, ct * R1, st * R1, z1);
                    theta += dtheta;
                }
            }
            skgl_end();
            z = z1;
        }
    }
    sketch_shape_frame_pop();
}

// Angle a goes around the tube in n steps and b around the z axis in m strips. Arguments 2 and 3
// bound a, 4 and 5 bound b.
void sketch_torus(t_sketch *x, kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    if (!sketch_shape_frame_push(x))
        return;
    const double R = sketch_shape_arg(ac, av, 0, 1.0), r = sketch_shape_arg(ac, av, 1, 0.25);
    const Counts c(x);
    double a0, da, b0, db;
    range(sketch_shape_arg(ac, av, 2, 0.0), sketch_shape_arg(ac, av, 3, 360.0), c.n, a0, da);
    range(sketch_shape_arg(ac, av, 4, 0.0), sketch_shape_arg(ac, av, 5, 360.0), c.m, b0, db);
    if (c.m > 0) {
        double b = b0, cb0 = std::cos(b0), sb0 = std::sin(b0);
        for (std::int64_t i = 0; i < c.m; i++) {
            b += db;
            const double cb1 = std::cos(b), sb1 = std::sin(b);
            const double t0 = double(i) * c.inv_m, t1 = double(i + 1) * c.inv_m;
            skgl_begin(GLenum(x->shapeprim));
            if (c.row_runs()) {
                double a = a0;
                for (std::int64_t j = 0; j <= c.n; j++) {
                    const double s = double(j) * c.inv_n, ca = std::cos(a), sa = std::sin(a);
                    // Distance of the vertex from the z axis: with R = 1 and r = 0.25 it is 1.25
                    // on the outer rim (a = 0) and 0.75 on the inner one.
                    const double rho = ca * r + R;
                    solid_vertex(ca * cb0, ca * sb0, sa, s, t0, rho * cb0, rho * sb0, sa * r);
                    solid_vertex(ca * cb1, ca * sb1, sa, s, t1, rho * cb1, rho * sb1, sa * r);
                    a += da;
                }
            }
            skgl_end();
            cb0 = cb1;
            sb0 = sb1;
        }
    }
    sketch_shape_frame_pop();
}

// The arguments are half-sizes, so the default cube spans -1 to 1; a missing second or third one
// takes the first.
void sketch_cube(t_sketch *x, kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    if (!sketch_shape_frame_push(x))
        return;
    const double hx = sketch_shape_arg(ac, av, 0, 1.0);
    const double half[3] = {hx, sketch_shape_arg(ac, av, 1, hx), sketch_shape_arg(ac, av, 2, hx)};
    // Only the first slice count matters, halved with truncation: 20 gives 10 strips of 11 pairs
    // per face, while 1 gives 0 and nothing is drawn.
    const std::int64_t k = x->slices[0] / 2;
    if (k > 0) {
        const double inv = 1.0 / double(k);
        for (const Face &f : kFaces)
            for (std::int64_t i = 0; i < k; i++) {
                const double t0 = double(i) * inv, t1 = double(i + 1) * inv;
                skgl_begin(GLenum(x->shapeprim));
                for (std::int64_t j = 0; j <= k; j++) {
                    const double s = double(j) * inv;
                    face_vertex(f, half, s, t0);
                    face_vertex(f, half, s, t1);
                }
                skgl_end();
            }
    }
    sketch_shape_frame_pop();
}
