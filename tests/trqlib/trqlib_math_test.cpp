// The library's maths against GL's own: projection and view matrices read
// back from a surfaceless EGL context of the test's own, inverses, the order
// of products, points through a perspective, rays against boxes, and the
// small helpers.
#include <trqlib/trqlib.h>

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/gl.h>
#include <GL/glu.h>

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

// A compatibility-profile context with no surface, current on this thread
// for the whole run (the display stays open until the process ends).
struct GlContext {
    // Stays false until the last setup step has succeeded; on failure, why names the step that
    // stopped it.
    bool ok = false;
    std::string why;
};

// The static is initialised once, on the first call. A failure is kept as well, so each later
// caller gets the same reason without another attempt. The context is current only on the thread
// that made that first call.
const GlContext &gl()
{
    static const GlContext g = [] {
        GlContext r;
        // The platform display call is an extension, so its address has to be fetched at run time
        // and may be null.
        auto platform_display =
            reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
        if (!platform_display) {
            r.why = "no eglGetPlatformDisplayEXT";
            return r;
        }
        EGLDisplay d = platform_display(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        if (d == EGL_NO_DISPLAY || !eglInitialize(d, nullptr, nullptr)) {
            r.why = "no surfaceless EGL display";
            return r;
        }
        // EGL's default API is OpenGL ES, which would give a context without desktop GL's matrix
        // calls. The binding therefore has to come before eglCreateContext.
        if (!eglBindAPI(EGL_OPENGL_API)) {
            r.why = "no desktop GL through EGL";
            return r;
        }
        // The surface type is spelled out because EGL otherwise asks for window support, which a
        // display without a window system need not offer.
        const EGLint want[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_NONE};
        EGLConfig config = nullptr;
        EGLint n = 0;
        // eglChooseConfig can succeed and still match nothing, so the count is tested as well as
        // the result.
        if (!eglChooseConfig(d, want, &config, 1, &n) || n < 1) {
            r.why = "no EGL config for desktop GL";
            return r;
        }
        // No attribute list is passed, so no core profile is requested; the fixed-function matrix
        // calls used as reference do not exist in one.
        EGLContext c = eglCreateContext(d, config, EGL_NO_CONTEXT, nullptr);
        if (c == EGL_NO_CONTEXT || !eglMakeCurrent(d, EGL_NO_SURFACE, EGL_NO_SURFACE, c)) {
            r.why = "no current EGL context";
            return r;
        }
        r.ok = true;
        return r;
    }();
    return g;
}

// Entries are in GL's column-major order, so row r of column c is m[4 * c + r] and a translation
// sits in m[12] to m[14].
struct Mat {
    float m[16];
};

// GL's projection matrix after a call that multiplies it, from identity.
template <typename F> Mat gl_projection(F call)
{
    // GL's matrix calls multiply the current matrix, so without the identity load the result would
    // include whatever the previous call left on the stack. Nothing is restored afterwards,
    // because each use starts by loading identity again.
    Mat r{};
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    call();
    glGetFloatv(GL_PROJECTION_MATRIX, r.m);
    return r;
}

// Works like gl_projection but on the modelview stack, for the view, rotation, scale and
// translation calls.
template <typename F> Mat gl_modelview(F call)
{
    Mat r{};
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    call();
    glGetFloatv(GL_MODELVIEW_MATRIX, r.m);
    return r;
}

// Equal within 1e-6, relative for entries beyond 1.
::testing::AssertionResult near(const Mat &ours, const Mat &ref, double tol = 1e-6)
{
    // The comparison is written as "not within the limit" so that a NaN fails, since every
    // comparison with NaN is false. The limit grows with the reference: an entry of 100 may differ
    // by 1e-4, one of 0.5 by 1e-6.
    for (int i = 0; i < 16; i++) {
        const double lim = tol * std::fmax(1.0, std::fabs(double(ref.m[i])));
        if (!(std::fabs(double(ours.m[i]) - double(ref.m[i])) <= lim))
            return ::testing::AssertionFailure()
                   << "element " << i << ": ours " << ours.m[i] << ", reference " << ref.m[i];
    }
    return ::testing::AssertionSuccess();
}

Mat identity()
{
    Mat r{};
    trq_mat4_identity(r.m);
    return r;
}

// inverse(m) x m is the identity
::testing::AssertionResult inverts(const Mat &m)
{
    // Multiplying the inverse back also tests the inverse independently of GL. The tolerance is
    // ten times wider than near's default because rounding from both the inversion and the product
    // adds up.
    Mat inv{}, prod{};
    if (trq_mat4_get_inverse(inv.m, m.m) != 0)
        return ::testing::AssertionFailure() << "no inverse";
    trq_mat4_mult(prod.m, inv.m, m.m);
    return near(prod, identity(), 1e-5);
}

class TrqMath : public ::testing::Test {
protected:
    // A missing context fails the test with the recorded reason instead of skipping it, and the
    // test body does not run.
    void SetUp() override { ASSERT_TRUE(gl().ok) << gl().why; }
};

// The fields follow the argument order of glOrtho and glFrustum: left, right, bottom, top, near,
// far.
struct Box6 {
    float l, r, b, t, n, f;
};

// An orthographic near plane may be negative, as in the first and last rows. The off-centre boxes
// bring in the translation entries, which are zero for symmetric ones.
const Box6 kOrthos[] = {
    {-1, 1, -1, 1, -1, 1}, {-2, 3, -1, 4, 0.1f, 100}, {-0.5f, 0.5f, -0.25f, 0.25f, 1, 10}, {0, 4, 0, 3, -5, 5},
};
// Near has to be positive here, since the perspective divide depends on it. The last frustum is
// off-centre, which fills the third column's x and y entries.
const Box6 kFrusta[] = {
    {-0.05f, 0.05f, -0.05f, 0.05f, 0.1f, 100}, {-1, 1, -1, 1, 1, 10}, {-0.3f, 0.1f, -0.2f, 0.4f, 0.5f, 20},
};
// The vertical field of view is in degrees, as gluPerspective takes it, unlike the radians used
// for rotations below.
const struct {
    float fovy, aspect, n, f;
} kPerspectives[] = {{45, 1.3333333f, 0.1f, 100}, {90, 1, 1, 10}, {30, 0.5f, 0.5f, 50}, {60, 1.7777778f, 0.1f, 1000}};
// The up vectors need not be perpendicular to the line of sight, nor of unit length, as the third
// row shows; the function has to make its axes orthonormal itself.
const struct {
    float eye[3], centre[3], up[3];
} kLookAts[] = {
    {{0, 0, 5}, {0, 0, 0}, {0, 1, 0}},
    {{1, 2, 3}, {-1, 0.5f, 0}, {0, 0, 1}},
    {{-2, 1, 0.5f}, {3, -1, 2}, {0.3f, 1, 0.1f}},
};

} // namespace

TEST_F(TrqMath, OrthoEqualsGlOrtho)
{
    for (const Box6 &o : kOrthos) {
        Mat ours{};
        trq_mat4_ortho(ours.m, o.l, o.r, o.b, o.t, o.n, o.f);
        EXPECT_TRUE(near(ours, gl_projection([&] { glOrtho(o.l, o.r, o.b, o.t, o.n, o.f); }))) << o.l << " " << o.r;
        EXPECT_TRUE(inverts(ours));
    }
    Mat two{};
    // gluOrtho2D fixes near at -1 and far at 1, so the four-argument form has to imply the same
    // depth range.
    trq_mat4_ortho_view(two.m, 0, 100, 0, 50);
    EXPECT_TRUE(near(two, gl_projection([] { gluOrtho2D(0, 100, 0, 50); })));
}

TEST_F(TrqMath, FrustumEqualsGlFrustum)
{
    for (const Box6 &o : kFrusta) {
        Mat ours{};
        trq_mat4_frustum(ours.m, o.l, o.r, o.b, o.t, o.n, o.f);
        EXPECT_TRUE(near(ours, gl_projection([&] { glFrustum(o.l, o.r, o.b, o.t, o.n, o.f); }))) << o.l;
        EXPECT_TRUE(inverts(ours));
    }
}

TEST_F(TrqMath, PerspectiveEqualsGluPerspective)
{
    for (const auto &p : kPerspectives) {
        Mat ours{};
        trq_mat4_perspective(ours.m, p.fovy, p.aspect, p.n, p.f);
        EXPECT_TRUE(near(ours, gl_projection([&] { gluPerspective(p.fovy, p.aspect, p.n, p.f); }))) << p.fovy;
        EXPECT_TRUE(inverts(ours));
    }
}

TEST_F(TrqMath, LookAtEqualsGluLookAt)
{
    for (const auto &v : kLookAts) {
        Mat ours{};
        trq_mat4_look_at(ours.m, v.eye, v.centre, v.up);
        EXPECT_TRUE(near(ours, gl_modelview([&] {
            gluLookAt(v.eye[0], v.eye[1], v.eye[2], v.centre[0], v.centre[1], v.centre[2], v.up[0], v.up[1],
                      v.up[2]);
        }))) << v.eye[0];
        EXPECT_TRUE(inverts(ours));
    }
}

TEST_F(TrqMath, RotationScaleAndTranslationEqualGlsOwn)
{
    const float axis[3] = {0, 0, 2}; // normalised here
    Mat rot = identity();
    // The library takes radians where glRotatef takes degrees. The axis has length 2, so a missing
    // normalisation would show up as a wrong matrix.
    trq_mat4_from_axisangle(rot.m, axis, float(M_PI / 2));
    EXPECT_TRUE(near(rot, gl_modelview([] { glRotatef(90, 0, 0, 1); })));
    const float tilted[3] = {1, 2, -0.5f};
    trq_mat4_from_axisangle(rot.m, tilted, 0.7f);
    // 0.7 radians is about 40.1 degrees. The matrix still held the quarter turn before this call,
    // so the new rotation has to replace the old one and not multiply it.
    EXPECT_TRUE(near(rot, gl_modelview([] { glRotatef(float(0.7 * 180 / M_PI), 1, 2, -0.5f); })));
    // the quaternion of the same rotation gives the same matrix
    float q[4];
    trq_quat_from_axisangle(q, tilted, 0.7f);
    Mat fromq = identity();
    trq_quat_to_mat4(fromq.m, q);
    EXPECT_TRUE(near(fromq, rot));
    Mat s = identity(), t = identity();
    trq_mat4_set_scale(s.m, 2, 3, 4);
    trq_mat4_set_translation(t.m, 1, 2, 3);
    EXPECT_TRUE(near(s, gl_modelview([] { glScalef(2, 3, 4); })));
    EXPECT_TRUE(near(t, gl_modelview([] { glTranslatef(1, 2, 3); })));
}

// Vectors are columns, so in a product the right-hand matrix acts first. With t on the left, the
// point (1, 1, 1) is scaled to (2, 2, 2) and then moved to (3, 4, 5). With s on the left it is
// moved to (2, 3, 4) first and then scaled to (4, 6, 8).
TEST_F(TrqMath, MultKeepsTheFirstOperandOnTheLeft)
{
    Mat t = identity(), s = identity();
    trq_mat4_set_translation(t.m, 1, 2, 3);
    trq_mat4_set_scale(s.m, 2, 2, 2);
    // translate, then scale, as GL's stack composes them: the scale acts first
    Mat ts{};
    trq_mat4_mult(ts.m, t.m, s.m);
    EXPECT_TRUE(near(ts, gl_modelview([] {
        glTranslatef(1, 2, 3);
        glScalef(2, 2, 2);
    })));
    const float p[3] = {1, 1, 1};
    float out[3];
    trq_mat4_mult_vec3(out, ts.m, p);
    EXPECT_FLOAT_EQ(out[0], 3);
    EXPECT_FLOAT_EQ(out[1], 4);
    EXPECT_FLOAT_EQ(out[2], 5);
    Mat st{};
    trq_mat4_mult(st.m, s.m, t.m);
    trq_mat4_mult_vec3(out, st.m, p);
    EXPECT_FLOAT_EQ(out[0], 4);
    EXPECT_FLOAT_EQ(out[1], 6);
    EXPECT_FLOAT_EQ(out[2], 8);
    // the output may be the first operand
    trq_mat4_mult(t.m, t.m, s.m);
    // This only holds if the product is not written over entries of the left operand that are
    // still to be read.
    EXPECT_TRUE(near(t, ts));
}

// The tests in this plain suite use no fixture, so they run even where no GL context can be made.
TEST(TrqMathPlain, SingularMatrixHasNoInverse)
{
    Mat flat = identity(), out = identity();
    // A zero scale on y makes the determinant 0, so no inverse exists.
    trq_mat4_set_scale(flat.m, 1, 0, 1);
    // The marker differs from the identity's 1, so a partly written or reset output would be
    // noticed.
    out.m[0] = 9;
    EXPECT_EQ(trq_mat4_get_inverse(out.m, flat.m), TRQ_ERR_GENERIC);
    EXPECT_EQ(out.m[0], 9); // untouched
}

TEST_F(TrqMath, PointThroughAPerspectiveIsDividedByW)
{
    // The half-width is 1 at distance 1, which is 45 degrees to each side of the axis.
    const Mat glm = gl_projection([] { glFrustum(-1, 1, -1, 1, 1, 10); }); // 90 degrees
    Mat ours{};
    trq_mat4_frustum(ours.m, -1, 1, -1, 1, 1, 10);
    const float points[][3] = {{0.5f, 0.25f, -1}, {0.5f, 0.25f, -4}, {-2, 1, -8}};
    for (const auto &p : points) {
        // where GL's matrix puts it: clip coordinates divided by w
        float clip[4];
        // The point's fourth coordinate is taken as 1, so the last column is added unscaled. The
        // steps of 4 walk along a row of the column-major matrix.
        for (int row = 0; row < 4; row++)
            clip[row] = glm.m[row] * p[0] + glm.m[4 + row] * p[1] + glm.m[8 + row] * p[2] + glm.m[12 + row];
        // For a frustum w equals -z, so the three points divide by 1, 4 and 8. A point at z 0
        // would divide by zero.
        ASSERT_NE(clip[3], 0.0f);
        float out[3];
        trq_mat4_mult_vec3_pos(out, ours.m, p);
        for (int i = 0; i < 3; i++)
            EXPECT_NEAR(out[i], clip[i] / clip[3], 1e-6) << "z " << p[2] << ", coordinate " << i;
    }
    // at z -4, w is 4: x 0.5 lands at 0.125
    float out[3];
    trq_mat4_mult_vec3_pos(out, ours.m, points[1]);
    EXPECT_NEAR(out[0], 0.125f, 1e-6);
}

TEST(TrqMathPlain, BoxCentreIsCarriedIntoWorldCoordinates)
{
    Mat t = identity();
    trq_mat4_set_translation(t.m, 1, 2, 3);
    // The corners are deliberately not sorted: y runs from 0 down to -2 and z has no extent. The
    // midpoint is still (0.5, -1, 2), which the translation carries to (1.5, 1, 5).
    const float lo[3] = {-1, 0, 2}, hi[3] = {2, -2, 2};
    float centre[3];
    trq_vec3_add(centre, lo, hi);
    trq_vec3_scale(centre, centre, 0.5f);
    float world[3];
    trq_mat4_mult_vec3(world, t.m, centre);
    EXPECT_FLOAT_EQ(world[0], centre[0] + 1);
    EXPECT_FLOAT_EQ(world[1], centre[1] + 2);
    EXPECT_FLOAT_EQ(world[2], centre[2] + 3);
    trq_mat4_mult_vec3(centre, t.m, centre); // the output may be the input
    EXPECT_FLOAT_EQ(centre[2], world[2]);
}

TEST(TrqMathPlain, RaysAgainstABox)
{
    // The three minimum coordinates come first, then the three maximum ones.
    const float box[6] = {-1, -1, -1, 1, 1, 1};
    const struct {
        const char *what;
        float origin[3], dir[3];
        int hit;
        // Measured in multiples of the direction as given, not in distance: from z 5 to the face
        // at z 1 takes 4 steps of length 1 but 2 of length 2. An origin inside the box answers 0,
        // and a ray running along a face counts as a hit. On a miss this column is not used.
        float t;
    } table[] = {
        {"hit along -z", {0, 0, 5}, {0, 0, -1}, 1, 4},
        {"hit at an angle", {-3, 0, 0}, {1, 0.25f, 0}, 1, 2},
        {"hit, unnormalised direction", {0, 0, 5}, {0, 0, -2}, 1, 2},
        {"miss beside", {3, 3, 5}, {0, 0, -1}, 0, 0},
        {"miss pointing away", {0, 0, 5}, {0, 0, 1}, 0, 0},
        {"origin inside", {0.2f, 0.1f, 0}, {0, 1, 0}, 1, 0},
        {"parallel to a face, inside its slab", {0.5f, 5, 0.5f}, {0, -1, 0}, 1, 4},
        {"parallel to a face, outside its slab", {1.5f, 5, 0}, {0, -1, 0}, 0, 0},
        {"along a face", {1, 5, 0}, {0, -1, 0}, 1, 4},
        {"diagonal", {2, 2, 2}, {-1, -1, -1}, 1, 1},
    };
    for (const auto &row : table) {
        // Starting at -1 shows that the 0 expected for an origin inside the box was really
        // written.
        float t = -1;
        EXPECT_EQ(trq_ray_intersects_box(row.origin, row.dir, box, &t), row.hit) << row.what;
        if (row.hit) {
            EXPECT_NEAR(t, row.t, 1e-6) << row.what;
        }
    }
    const float o[3] = {0, 0, 5}, d[3] = {0, 0, -1};
    // The distance output is optional; a null pointer still gets the hit or miss answer.
    EXPECT_EQ(trq_ray_intersects_box(o, d, box, nullptr), 1);
    const float none[3] = {0, 0, 0};
    // A zero direction from outside never reaches the box, so it is a miss.
    EXPECT_EQ(trq_ray_intersects_box(o, none, box, nullptr), 0);
}

TEST(TrqMathPlain, SmallHelpers)
{
    const struct {
        kiv_atom_long in, out;
    } powers[] = {{-5, 1}, {0, 1}, {1, 1}, {2, 2}, {3, 4}, {640, 1024}, {1024, 1024}, {1025, 2048}};
    // Zero and negative inputs give 1, exact powers stay as they are, and others go up to the next
    // one: 1025 becomes 2048.
    for (const auto &row : powers)
        EXPECT_EQ(trq_math_roundup_poweroftwo(row.in), row.out) << row.in;
    float v[3] = {3, 0, 4}, n[3];
    // The return value is the length before normalising: the square root of 9 + 16 is 5, which
    // leaves 3/5 and 4/5.
    EXPECT_FLOAT_EQ(trq_vec3_normalize(n, v), 5);
    EXPECT_FLOAT_EQ(n[0], 0.6f);
    EXPECT_FLOAT_EQ(n[2], 0.8f);
    const float zero[3] = {0, 0, 0};
    // A zero vector has no direction, so the length is 0 and zeros are written instead of a
    // division by zero; n[0] held 0.6 until then.
    EXPECT_EQ(trq_vec3_normalize(n, zero), 0);
    EXPECT_EQ(n[0], 0);
    const float a[3] = {1, 2, 3}, b[3] = {0.5f, 2, 4};
    trq_vec3_sub(n, a, b);
    EXPECT_FLOAT_EQ(n[0], 0.5f);
    EXPECT_FLOAT_EQ(n[2], -1);
    const float x[3] = {1, 0, 0}, y[3] = {0, 1, 0};
    trq_vec3_cross(n, x, y);
    // The order of the operands matters: x cross y is +z, and swapping them would flip the sign.
    EXPECT_FLOAT_EQ(n[2], 1);
    EXPECT_FLOAT_EQ(trq_vec3_dot(a, b), 16.5f);
    EXPECT_FLOAT_EQ(trq_math_atan(1), float(M_PI / 4));
    EXPECT_FLOAT_EQ(trq_math_tan(float(M_PI / 4)), 1);
    // 3x3: the upper-left of a 4x4, and its product
    Mat r = identity();
    trq_mat4_from_axisangle(r.m, y, float(M_PI / 2));
    float r3[9], p3[9], out[3];
    trq_mat3_from_mat4(r3, r.m);
    trq_mat3_mult(p3, r3, r3);
    // The first quarter turn takes x to -z and the second takes it on to -x, which gives (-1, 0,
    // 0).
    trq_mat3_mult_vec3(out, p3, x); // two quarter turns about y
    EXPECT_NEAR(out[0], -1, 1e-6);
    EXPECT_NEAR(out[2], 0, 1e-6);
    float q1[4], q2[4];
    trq_quat_from_axisangle(q1, y, float(M_PI / 2));
    trq_quat_mult(q2, q1, q1);
    Mat fromq = identity();
    trq_quat_to_mat4(fromq.m, q2);
    float m3[9];
    trq_mat3_from_mat4(m3, fromq.m);
    // The rotations are compared as matrices because a quaternion and its negative describe the
    // same turn, so comparing components could fail on equal rotations.
    for (int i = 0; i < 9; i++)
        EXPECT_NEAR(m3[i], p3[i], 1e-6) << i;
}
