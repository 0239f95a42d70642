// Maths on single-precision arrays: 3-vectors, 3x3 and 4x4 column-major
// matrices, quaternions, the projection and view matrices of GL and GLU,
// and the ray and box test. Each output is written from a local copy, so it
// may be one of the inputs.
#include "trq_internal.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

constexpr double kPi = 3.14159265358979323846;

void identity4(float *m)
{
    static const float id[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    std::memcpy(m, id, sizeof id);
}

// The 3x3 rotation (column-major, into 4x4 places) about a unit axis.
void rotation_into(float *m, double x, double y, double z, double angle)
{
    // About z by a quarter turn, c = 0 and s = 1 give m[1] = 1 and m[4] = -1, so the x axis turns
    // onto y. Places 3, 7, 11 and 12 to 15 are not written, so the caller's translation and bottom
    // row stay as they were.
    const double c = std::cos(angle), s = std::sin(angle), t = 1.0 - c;
    m[0] = float(t * x * x + c);
    m[1] = float(t * x * y + s * z);
    m[2] = float(t * x * z - s * y);
    m[4] = float(t * x * y - s * z);
    m[5] = float(t * y * y + c);
    m[6] = float(t * y * z + s * x);
    m[8] = float(t * x * z + s * y);
    m[9] = float(t * y * z - s * x);
    m[10] = float(t * z * z + c);
}

} // namespace

extern "C" {

// ---- numbers ----

TRQ_EXPORT float trq_math_sin(float x)
{
    return std::sin(x);
}

TRQ_EXPORT float trq_math_cos(float x)
{
    return std::cos(x);
}

TRQ_EXPORT float trq_math_tan(float x)
{
    return std::tan(x);
}

TRQ_EXPORT float trq_math_atan(float x)
{
    return std::atan(x);
}

// The smallest power of two not below n: 5 gives 8, 8 gives 8, and zero or a negative n gives 1.
TRQ_EXPORT kiv_atom_long trq_math_roundup_poweroftwo(kiv_atom_long n)
{
    constexpr kiv_atom_long kMax = kiv_atom_long(1) << 62;
    // The result is capped at 2^62. Without this test, p would be shifted into the sign bit for a
    // larger n and the loop might not end.
    if (n >= kMax)
        return kMax;
    kiv_atom_long p = 1;
    while (p < n)
        p <<= 1;
    return p;
}

// ---- 3-vectors ----

TRQ_EXPORT void trq_vec3_add(float *out, const float *a, const float *b)
{
    const float r[3] = {a[0] + b[0], a[1] + b[1], a[2] + b[2]};
    std::memcpy(out, r, sizeof r);
}

TRQ_EXPORT void trq_vec3_sub(float *out, const float *a, const float *b)
{
    const float r[3] = {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
    std::memcpy(out, r, sizeof r);
}

TRQ_EXPORT void trq_vec3_scale(float *out, const float *v, float k)
{
    const float r[3] = {v[0] * k, v[1] * k, v[2] * k};
    std::memcpy(out, r, sizeof r);
}

TRQ_EXPORT float trq_vec3_dot(const float *a, const float *b)
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

TRQ_EXPORT void trq_vec3_cross(float *out, const float *a, const float *b)
{
    const float r[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
    std::memcpy(out, r, sizeof r);
}

TRQ_EXPORT float trq_vec3_length(const float *v)
{
    // Squares are summed in double, since a float square overflows from about 1.8e19 on: 1e30
    // squared is 1e60, which a double holds.
    return float(std::sqrt(double(v[0]) * v[0] + double(v[1]) * v[1] + double(v[2]) * v[2]));
}

// Returns the length v had before scaling. A return of 0 means that v had no direction and out is
// all zeros; the two axis-angle functions test for just that to fall back to no rotation.
TRQ_EXPORT float trq_vec3_normalize(float *out, const float *v)
{
    const double len = std::sqrt(double(v[0]) * v[0] + double(v[1]) * v[1] + double(v[2]) * v[2]);
    if (len == 0.0) {
        std::memset(out, 0, 3 * sizeof(float));
        return 0.0f;
    }
    const float r[3] = {float(v[0] / len), float(v[1] / len), float(v[2] / len)};
    std::memcpy(out, r, sizeof r);
    return float(len);
}

// ---- 3x3 matrices ----

TRQ_EXPORT void trq_mat3_identity(float *m)
{
    static const float id[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    std::memcpy(m, id, sizeof id);
}

TRQ_EXPORT void trq_mat3_mult(float *out, const float *a, const float *b)
{
    float r[9];
    // Element (row, column) lies at column x 3 + row, so each output column is a applied to the
    // same column of b. Applied to a vector, the product acts as b first and then a.
    for (int c = 0; c < 3; c++)
        for (int row = 0; row < 3; row++)
            r[c * 3 + row] = a[row] * b[c * 3] + a[3 + row] * b[c * 3 + 1] + a[6 + row] * b[c * 3 + 2];
    std::memcpy(out, r, sizeof r);
}

TRQ_EXPORT void trq_mat3_mult_vec3(float *out, const float *m, const float *v)
{
    float r[3];
    for (int row = 0; row < 3; row++)
        r[row] = m[row] * v[0] + m[3 + row] * v[1] + m[6 + row] * v[2];
    std::memcpy(out, r, sizeof r);
}

TRQ_EXPORT void trq_mat3_from_mat4(float *out, const float *m4)
{
    float r[9];
    // Takes the upper left block, places 0 to 2, 4 to 6 and 8 to 10 of the 4x4, and drops the
    // translation and the bottom row.
    for (int c = 0; c < 3; c++)
        for (int row = 0; row < 3; row++)
            r[c * 3 + row] = m4[c * 4 + row];
    std::memcpy(out, r, sizeof r);
}

// ---- quaternions ----

TRQ_EXPORT void trq_quat_identity(float *q)
{
    // Quaternions are stored x, y, z, w, with the scalar part last; the other quaternion functions
    // rely on that order.
    q[0] = q[1] = q[2] = 0.0f;
    q[3] = 1.0f;
}

// The angle is in radians and the axis may have any length but zero, for which the identity is
// written.
TRQ_EXPORT void trq_quat_from_axisangle(float *q, const float *axis, float angle)
{
    float a[3];
    if (trq_vec3_normalize(a, axis) == 0.0f) {
        trq_quat_identity(q);
        return;
    }
    // A quaternion holds half the angle: half a turn about z has h = pi/2 and gives 0, 0, 1 and a
    // w of about 0.
    const double h = double(angle) / 2.0, s = std::sin(h);
    q[0] = float(a[0] * s);
    q[1] = float(a[1] * s);
    q[2] = float(a[2] * s);
    q[3] = float(std::cos(h));
}

TRQ_EXPORT void trq_quat_mult(float *out, const float *a, const float *b)
{
    // The Hamilton product, which depends on the order: the result turns by b first, then by a.
    // For example (1,0,0,0) times (0,1,0,0) gives (0,0,1,0), and swapping the two gives
    // (0,0,-1,0).
    const float r[4] = {
        a[3] * b[0] + a[0] * b[3] + a[1] * b[2] - a[2] * b[1],
        a[3] * b[1] - a[0] * b[2] + a[1] * b[3] + a[2] * b[0],
        a[3] * b[2] + a[0] * b[1] - a[1] * b[0] + a[2] * b[3],
        a[3] * b[3] - a[0] * b[0] - a[1] * b[1] - a[2] * b[2],
    };
    std::memcpy(out, r, sizeof r);
}

TRQ_EXPORT void trq_quat_normalize(float *out, const float *q)
{
    const double len = std::sqrt(double(q[0]) * q[0] + double(q[1]) * q[1] + double(q[2]) * q[2] + double(q[3]) * q[3]);
    // A zero quaternion becomes the identity instead of zeros, so trq_quat_to_mat4 turns it into
    // no rotation and doesn't divide by zero.
    if (len == 0.0) {
        trq_quat_identity(out);
        return;
    }
    const float r[4] = {float(q[0] / len), float(q[1] / len), float(q[2] / len), float(q[3] / len)};
    std::memcpy(out, r, sizeof r);
}

// Writes the nine rotation places and leaves 3, 7, 11 and 12 to 15 alone, so a fresh matrix needs
// trq_mat4_identity first, while one with a translation keeps it.
TRQ_EXPORT void trq_quat_to_mat4(float *m, const float *q)
{
    float u[4];
    // The formulas below hold for a unit quaternion only, so a scaled input is brought to length 1
    // first: (0,0,2,0) gives the same half turn about z as (0,0,1,0).
    trq_quat_normalize(u, q);
    const double x = u[0], y = u[1], z = u[2], w = u[3];
    m[0] = float(1 - 2 * (y * y + z * z));
    m[1] = float(2 * (x * y + z * w));
    m[2] = float(2 * (x * z - y * w));
    m[4] = float(2 * (x * y - z * w));
    m[5] = float(1 - 2 * (x * x + z * z));
    m[6] = float(2 * (y * z + x * w));
    m[8] = float(2 * (x * z + y * w));
    m[9] = float(2 * (y * z - x * w));
    m[10] = float(1 - 2 * (x * x + y * y));
}

// ---- 4x4 matrices ----

TRQ_EXPORT void trq_mat4_identity(float *m)
{
    identity4(m);
}

// Column-major like the 3x3 product, with element (row, column) at column x 4 + row. The result
// applies b first and then a, so a projection goes in a and a view in b.
TRQ_EXPORT void trq_mat4_mult(float *out, const float *a, const float *b)
{
    float r[16];
    for (int c = 0; c < 4; c++)
        for (int row = 0; row < 4; row++)
            r[c * 4 + row] = a[row] * b[c * 4] + a[4 + row] * b[c * 4 + 1] + a[8 + row] * b[c * 4 + 2] +
                             a[12 + row] * b[c * 4 + 3];
    std::memcpy(out, r, sizeof r);
}

// Inverts any 4x4 matrix, not just rigid ones. It works in doubles and writes out only after the
// determinant has passed its test, so on an error out keeps its old contents.
TRQ_EXPORT trq_err trq_mat4_get_inverse(float *out, const float *m)
{
    double a[16], inv[16];
    for (int i = 0; i < 16; i++)
        a[i] = m[i];
    // the adjugate, by cofactors
    inv[0] = a[5] * a[10] * a[15] - a[5] * a[11] * a[14] - a[9] * a[6] * a[15] + a[9] * a[7] * a[14] +
             a[13] * a[6] * a[11] - a[13] * a[7] * a[10];
    inv[4] = -a[4] * a[10] * a[15] + a[4] * a[11] * a[14] + a[8] * a[6] * a[15] - a[8] * a[7] * a[14] -
             a[12] * a[6] * a[11] + a[12] * a[7] * a[10];
    inv[8] = a[4] * a[9] * a[15] - a[4] * a[11] * a[13] - a[8] * a[5] * a[15] + a[8] * a[7] * a[13] +
             a[12] * a[5] * a[11] - a[12] * a[7] * a[9];
    inv[12] = -a[4] * a[9] * a[14] + a[4] * a[10] * a[13] + a[8] * a[5] * a[14] - a[8] * a[6] * a[13] -
              a[12] * a[5] * a[10] + a[12] * a[6] * a[9];
    inv[1] = -a[1] * a[10] * a[15] + a[1] * a[11] * a[14] + a[9] * a[2] * a[15] - a[9] * a[3] * a[14] -
             a[13] * a[2] * a[11] + a[13] * a[3] * a[10];
    inv[5] = a[0] * a[10] * a[15] - a[0] * a[11] * a[14] - a[8] * a[2] * a[15] + a[8] * a[3] * a[14] +
             a[12] * a[2] * a[11] - a[12] * a[3] * a[10];
    inv[9] = -a[0] * a[9] * a[15] + a[0] * a[11] * a[13] + a[8] * a[1] * a[15] - a[8] * a[3] * a[13] -
             a[12] * a[1] * a[11] + a[12] * a[3] * a[9];
    inv[13] = a[0] * a[9] * a[14] - a[0] * a[10] * a[13] - a[8] * a[1] * a[14] + a[8] * a[2] * a[13] +
              a[12] * a[1] * a[10] - a[12] * a[2] * a[9];
    inv[2] = a[1] * a[6] * a[15] - a[1] * a[7] * a[14] - a[5] * a[2] * a[15] + a[5] * a[3] * a[14] +
             a[13] * a[2] * a[7] - a[13] * a[3] * a[6];
    inv[6] = -a[0] * a[6] * a[15] + a[0] * a[7] * a[14] + a[4] * a[2] * a[15] - a[4] * a[3] * a[14] -
             a[12] * a[2] * a[7] + a[12] * a[3] * a[6];
    inv[10] = a[0] * a[5] * a[15] - a[0] * a[7] * a[13] - a[4] * a[1] * a[15] + a[4] * a[3] * a[13] +
              a[12] * a[1] * a[7] - a[12] * a[3] * a[5];
    inv[14] = -a[0] * a[5] * a[14] + a[0] * a[6] * a[13] + a[4] * a[1] * a[14] - a[4] * a[2] * a[13] -
              a[12] * a[1] * a[6] + a[12] * a[2] * a[5];
    inv[3] = -a[1] * a[6] * a[11] + a[1] * a[7] * a[10] + a[5] * a[2] * a[11] - a[5] * a[3] * a[10] -
             a[9] * a[2] * a[7] + a[9] * a[3] * a[6];
    inv[7] = a[0] * a[6] * a[11] - a[0] * a[7] * a[10] - a[4] * a[2] * a[11] + a[4] * a[3] * a[10] +
             a[8] * a[2] * a[7] - a[8] * a[3] * a[6];
    inv[11] = -a[0] * a[5] * a[11] + a[0] * a[7] * a[9] + a[4] * a[1] * a[11] - a[4] * a[3] * a[9] -
              a[8] * a[1] * a[7] + a[8] * a[3] * a[5];
    inv[15] = a[0] * a[5] * a[10] - a[0] * a[6] * a[9] - a[4] * a[1] * a[10] + a[4] * a[2] * a[9] +
              a[8] * a[1] * a[6] - a[8] * a[2] * a[5];
    // The determinant comes from the first four elements and the cofactors that belong to them.
    // With a diagonal of 2, 2, 2, 1, inv[0] is 4 and the determinant is 2 x 4 = 8, so out[0]
    // becomes 0.5.
    const double det = a[0] * inv[0] + a[1] * inv[4] + a[2] * inv[8] + a[3] * inv[12];
    // Only an exact zero, an infinity or NaN is refused; a nearly singular matrix passes and gives
    // very large elements.
    if (det == 0.0 || !std::isfinite(det))
        return TRQ_ERR_GENERIC;
    for (int i = 0; i < 16; i++)
        out[i] = float(inv[i] / det);
    return 0;
}

TRQ_EXPORT void trq_mat4_ortho(float *m, float left, float right, float bottom, float top, float znear, float zfar)
{
    // The identity goes in first, for it supplies the places not set below and is also the whole
    // result when the box has no width, height or depth.
    identity4(m);
    const double w = double(right) - left, h = double(top) - bottom, d = double(zfar) - znear;
    if (w == 0.0 || h == 0.0 || d == 0.0)
        return;
    // Scale and shift take each range to -1..1. With left 0 and right 800, m[0] is 0.0025 and
    // m[12] is -1, so x = 0 lands on -1 and x = 800 on 1. Depth has its sign turned, as the view
    // looks along negative z.
    m[0] = float(2.0 / w);
    m[5] = float(2.0 / h);
    m[10] = float(-2.0 / d);
    m[12] = float(-(double(right) + left) / w);
    m[13] = float(-(double(top) + bottom) / h);
    m[14] = float(-(double(zfar) + znear) / d);
}

TRQ_EXPORT void trq_mat4_frustum(float *m, float left, float right, float bottom, float top, float znear, float zfar)
{
    // As in trq_mat4_ortho, an empty range returns with the plain identity.
    identity4(m);
    const double w = double(right) - left, h = double(top) - bottom, d = double(zfar) - znear;
    if (w == 0.0 || h == 0.0 || d == 0.0)
        return;
    m[0] = float(2.0 * znear / w);
    m[5] = float(2.0 * znear / h);
    m[8] = float((double(right) + left) / w);
    m[9] = float((double(top) + bottom) / h);
    m[10] = float(-(double(zfar) + znear) / d);
    // This makes w the negated z of the point, so dividing by w shrinks what is far away. With
    // near 1 and far 3, m[10] is -2 and m[14] is -3: z = -1 ends at -1, and z = -3 gives 3 / 3 =
    // 1. The identity's 1 in m[15] has to go, or it would be added to w.
    m[11] = -1.0f;
    m[14] = float(-2.0 * zfar * znear / d);
    m[15] = 0.0f;
}

TRQ_EXPORT void trq_mat4_ortho_view(float *m, float left, float right, float bottom, float top)
{
    // With near -1 and far 1 the depth term is a plain change of sign, so flat drawing at z = 0
    // stays at depth 0.
    trq_mat4_ortho(m, left, right, bottom, top, -1.0f, 1.0f);
}

// fovy is the full vertical angle in degrees and aspect is width over height. An angle whose half
// has a sine of zero, a zero aspect or equal depths leave the identity.
TRQ_EXPORT void trq_mat4_perspective(float *m, float fovy, float aspect, float znear, float zfar)
{
    identity4(m);
    // Half the angle in radians: 90 degrees gives pi/4, for which f is about 1. Here d is near
    // minus far, the reverse of trq_mat4_frustum, so the depth terms below carry no extra minus.
    const double half = double(fovy) * kPi / 360.0, d = double(znear) - zfar, s = std::sin(half);
    if (d == 0.0 || s == 0.0 || aspect == 0.0f)
        return;
    const double f = std::cos(half) / s;
    m[0] = float(f / aspect);
    m[5] = float(f);
    m[10] = float((double(zfar) + znear) / d);
    m[11] = -1.0f;
    m[14] = float(2.0 * zfar * znear / d);
    m[15] = 0.0f;
}

// Builds a view matrix from forward f, side s and true up u. For an eye at (0,0,5) looking at the
// origin with y up, f is (0,0,-1), s is (1,0,0), u is (0,1,0) and m[14] is -5, so the origin ends
// up 5 in front of the viewer.
TRQ_EXPORT void trq_mat4_look_at(float *m, const float *eye, const float *center, const float *up)
{
    double f[3] = {double(center[0]) - eye[0], double(center[1]) - eye[1], double(center[2]) - eye[2]};
    const double fl = std::sqrt(f[0] * f[0] + f[1] * f[1] + f[2] * f[2]);
    if (fl != 0.0)
        for (double &v : f)
            v /= fl;
    double s[3] = {f[1] * up[2] - f[2] * up[1], f[2] * up[0] - f[0] * up[2], f[0] * up[1] - f[1] * up[0]};
    const double sl = std::sqrt(s[0] * s[0] + s[1] * s[1] + s[2] * s[2]);
    // When up is parallel to the line of sight, s is zero and stays zero, and so does u: the first
    // two rows are then zero. Callers must pass an up that leans away from the view direction.
    if (sl != 0.0)
        for (double &v : s)
            v /= sl;
    // The cross product of two perpendicular unit vectors has length 1 already, so u needs no
    // scaling.
    const double u[3] = {s[1] * f[2] - s[2] * f[1], s[2] * f[0] - s[0] * f[2], s[0] * f[1] - s[1] * f[0]};
    const double e[3] = {eye[0], eye[1], eye[2]};
    identity4(m);
    for (int i = 0; i < 3; i++) {
        // The three vectors go in as rows, hence the step of 4. Forward is negated because the
        // viewer looks along negative z.
        m[i * 4 + 0] = float(s[i]);
        m[i * 4 + 1] = float(u[i]);
        m[i * 4 + 2] = float(-f[i]);
    }
    // The shift is the eye's position in the new axes, negated, which takes the eye itself to the
    // origin. The forward row is negated already, so m[14] has no minus.
    m[12] = float(-(s[0] * e[0] + s[1] * e[1] + s[2] * e[2]));
    m[13] = float(-(u[0] * e[0] + u[1] * e[1] + u[2] * e[2]));
    m[14] = float(f[0] * e[0] + f[1] * e[1] + f[2] * e[2]);
}

TRQ_EXPORT void trq_mat4_from_axisangle(float *m, const float *axis, float angle)
{
    float a[3];
    if (trq_vec3_normalize(a, axis) == 0.0f) {
        rotation_into(m, 1, 0, 0, 0); // no axis: no rotation
        return;
    }
    // The axis is of unit length by now, as rotation_into requires. Only the rotation places are
    // written, as in trq_quat_to_mat4.
    rotation_into(m, a[0], a[1], a[2], angle);
}

// Replaces the diagonal and multiplies nothing. On a matrix that holds a rotation it overwrites
// part of it, so combining the two takes a separate scale matrix and trq_mat4_mult.
TRQ_EXPORT void trq_mat4_set_scale(float *m, float x, float y, float z)
{
    m[0] = x;
    m[5] = y;
    m[10] = z;
}

// Replaces the translation column; an earlier translation is not added to.
TRQ_EXPORT void trq_mat4_set_translation(float *m, float x, float y, float z)
{
    m[12] = x;
    m[13] = y;
    m[14] = z;
}

// Treats v as a point, so the translation is added. The bottom row is ignored and nothing is
// divided, which suits affine matrices; for a projection use trq_mat4_mult_vec3_pos.
TRQ_EXPORT void trq_mat4_mult_vec3(float *out, const float *m, const float *v)
{
    float r[3];
    for (int row = 0; row < 3; row++)
        r[row] = m[row] * v[0] + m[4 + row] * v[1] + m[8 + row] * v[2] + m[12 + row];
    std::memcpy(out, r, sizeof r);
}

TRQ_EXPORT void trq_mat4_mult_vec3_pos(float *out, const float *m, const float *v)
{
    float r[3];
    for (int row = 0; row < 3; row++)
        r[row] = m[row] * v[0] + m[4 + row] * v[1] + m[8 + row] * v[2] + m[12 + row];
    const float w = m[3] * v[0] + m[7] * v[1] + m[11] * v[2] + m[15];
    // The perspective division: under a frustum matrix a point at z = -2 has w = 2 and its
    // coordinates are halved. A point with w = 0 has no finite image and is returned undivided.
    if (w != 0.0f)
        for (float &c : r)
            c /= w;
    std::memcpy(out, r, sizeof r);
}

// ---- rays ----

TRQ_EXPORT int trq_ray_intersects_box(const float *origin, const float *dir, const float *box, float *t)
{
    // The ray's parameter range starts as the whole line and is cut down by the pair of faces on
    // each axis. From (0,0,-5) along (0,0,2), a box from -1 to 1 gives 2 to 3 on z, so t is 2,
    // counted in lengths of dir.
    double tmin = -std::numeric_limits<double>::infinity(), tmax = std::numeric_limits<double>::infinity();
    for (int i = 0; i < 3; i++) {
        const double lo = box[i], hi = box[3 + i], o = origin[i], d = dir[i];
        // box holds the three minima and then the three maxima. An inverted box counts as a miss,
        // and so does one with NaN, because the comparison is negated.
        if (!(lo <= hi))
            return 0;
        // Handled apart because an origin exactly on a face would give 0 / 0 below, and the NaN
        // would spoil the range.
        if (d == 0.0) {
            // parallel to this pair of faces: inside the slab or never
            if (o < lo || o > hi)
                return 0;
            continue;
        }
        double t1 = (lo - o) / d, t2 = (hi - o) / d;
        // A ray that runs toward smaller values meets the high face first, so the two are put in
        // order before the range is cut.
        if (t1 > t2)
            std::swap(t1, t2);
        tmin = std::max(tmin, t1);
        tmax = std::min(tmax, t2);
        if (tmin > tmax)
            return 0;
    }
    if (tmax < 0.0)
        return 0; // the box lies behind the origin
    // An origin inside the box has a negative tmin and reports 0. On a miss t is not written.
    if (t)
        *t = float(std::max(tmin, 0.0));
    return 1;
}

} // extern "C"
