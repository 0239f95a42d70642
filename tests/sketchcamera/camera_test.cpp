// The camera on its own: defaults, the attribute edge cases, the viewport in
// pixels in both modes, a destination of no size, pick rays and the corners
// of the view volume.
#include <algorithm>

#include "camera_test_util.h"

using namespace camtest;

namespace {

kiv_atom afloat(double v)
{
    kiv_atom a;
    atom_setfloat(&a, v);
    return a;
}

// "getviewportray" at the point: the six floats, or none.
std::vector<float> viewport_ray(void *cam, double x, double y)
{
    kiv_atom av[2] = {afloat(x), afloat(y)};
    kiv_atom rv;
    // A long is planted in the answer first. If the method left the atom alone for a point outside
    // the viewport, the old 99 would still be there and the type check below would catch it.
    atom_setlong(&rv, 99);
    // The call must succeed even when the point is outside; only the answer tells the two cases
    // apart.
    EXPECT_EQ(trq_object_method_typed(cam, sym("getviewportray"), 2, av, &rv), 0);
    if (rv.type != KIV_A_OBJ) {
        EXPECT_NE(rv.type, KIV_A_LONG) << "the answer atom is cleared";
    }
    return floats_of(rv);
}

std::vector<float> corner(void *cam, kiv_atom_long i)
{
    kiv_atom a;
    atom_setlong(&a, i);
    kiv_atom rv{};
    EXPECT_EQ(trq_object_method_typed(cam, sym("getfrustumcorner"), 1, &a, &rv), 0);
    return floats_of(rv);
}

// Sets width, then height. The ASSERT leaves only this helper when it fails, and the calling test
// goes on.
void sized(void *cam, kiv_atom_long w, kiv_atom_long h)
{
    kiv_atom a[2];
    atom_setlong(&a[0], w);
    atom_setlong(&a[1], h);
    ASSERT_EQ(object_attr_setvalueof(cam, sym("dest_dim"), 2, a), 0);
}

// Brings "viewport_pix" up to date and carries out a pending change of "vp_mode", so the tests
// call it after changing the size, viewport or mode and before reading the results.
void calc(void *cam)
{
    trq_object_method_imp(cam, sym("calc_viewport"), 0);
}

} // namespace

TEST_F(CameraTest, ACameraStartsWithItsDefaultsAndJoinsItsContextsCameraList)
{
    // Each test uses a context name of its own, so the camera counts below are not disturbed by
    // cameras of other tests.
    trq_gl_camera *cam = camera("skcam_defaults");
    ASSERT_NE(cam, nullptr);
    EXPECT_EQ(float_attr(cam, "position", 3), (std::vector<float>{0, 0, 2}));
    EXPECT_FLOAT_EQ(float(trq_attr_getfloat(cam, sym("lens_angle"))), 45);
    EXPECT_FLOAT_EQ(float(trq_attr_getfloat(cam, sym("near_clip"))), 0.1f);
    EXPECT_FLOAT_EQ(float(trq_attr_getfloat(cam, sym("far_clip"))), 100);
    EXPECT_EQ(float_attr(cam, "viewport", 4), (std::vector<float>{0, 0, 1, 1}));
    EXPECT_EQ(trq_attr_getsym(cam, sym("vp_mode")), sym("normalized"));
    EXPECT_EQ(trq_attr_getsym(cam, sym("projection_mode")), sym("standard"));
    EXPECT_EQ(long_attr(cam, "colormask", 4), (std::vector<kiv_atom_long>{1, 1, 1, 1}));
    EXPECT_EQ(trq_attr_getsym(cam, sym("drawto")), sym("skcam_defaults"));
    EXPECT_EQ(cam->ob3d->automatic, 0);
    EXPECT_EQ(cam->ob3d->flags, TRQ_GL_CAMERA_OB3D_FLAGS);
    EXPECT_EQ(trq_class_attr_get(object_class(cam), sym("color_depth")), nullptr);
    EXPECT_EQ(trq_class_attr_get(object_class(cam), sym("matrixoutput")), nullptr) << "the option word leaves it out";
    EXPECT_NE(trq_class_attr_get(object_class(cam), sym("fog_range")), nullptr) << "state attributes come back";
    trq_gl_scenegraph *sg = trq_gl_scenegraph_get(sym("skcam_defaults"));
    ASSERT_NE(sg, nullptr);
    EXPECT_EQ(linklist_getsize(sg->cameras), 1);
    // Changing "drawto" must take the camera out of one list and put it into the other: the new
    // context counts one camera, and the old name no longer has an object bound to it.
    EXPECT_EQ(set_sym(cam, "drawto", "skcam_defaults_b"), 0);
    EXPECT_EQ(linklist_getsize(trq_gl_scenegraph_get(sym("skcam_defaults_b"))->cameras), 1) << "moved";
    EXPECT_EQ(trq_gl_scenegraph_bindsym(sym("skcam_defaults"))->thing, nullptr) << "the idle one went";
}

TEST_F(CameraTest, TheAttributeEdgeCasesClampAndConvertTheViewport)
{
    trq_gl_camera *cam = camera("skcam_edges");
    sized(cam, 640, 480);
    struct Row {
        const char *attr;
        std::vector<double> in;
        std::vector<float> out;
    };
    // Values are limited, not refused: a lens angle of 200 becomes 180 and -5 becomes 0. "ortho"
    // loses its fraction, so 0.5 gives 0, and stops at 2. In the viewport a negative width becomes
    // 0, while a height of 2, above the full size, is kept.
    const Row rows[] = {
        {"lens_angle", {200}, {180}},  {"lens_angle", {-5}, {0}},      {"lens_angle", {30}, {30}},
        {"near_clip", {-1}, {0}},      {"far_clip", {-3}, {0}},        {"far_clip", {100}, {100}},
        {"ortho", {0.5}, {0}},         {"ortho", {1}, {1}},            {"ortho", {7}, {2}},
        {"viewport", {0.1, 0.2, -1, 2}, {0.1f, 0.2f, 0, 2}},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.attr);
        // The length of the expected list also says how many floats to read.
        ASSERT_EQ(set(cam, r.attr, r.in), 0);
        EXPECT_EQ(float_attr(cam, r.attr, int(r.out.size())), r.out);
    }
    set(cam, "ortho", {0});
    // the viewport in pixels, and the switch of mode that converts it once
    ASSERT_EQ(set(cam, "viewport", {0, 0, 0.5, 0.5}), 0);
    calc(cam);
    // Half of 640 by 480 gives 320 by 240.
    EXPECT_EQ(long_attr(cam, "viewport_pix", 4), (std::vector<kiv_atom_long>{0, 0, 320, 240}));
    EXPECT_EQ(long_attr(cam, "vp_dim", 2), (std::vector<kiv_atom_long>{320, 240}));
    ASSERT_EQ(set_sym(cam, "vp_mode", "absolute"), 0);
    calc(cam);
    EXPECT_EQ(float_attr(cam, "viewport", 4), (std::vector<float>{0, 0, 320, 240}));
    // A second pass must leave the values alone. Were 320 taken for a fraction again, the width
    // would become 320 * 640 = 204800.
    calc(cam);
    EXPECT_EQ(float_attr(cam, "viewport", 4), (std::vector<float>{0, 0, 320, 240})) << "converted once";
    EXPECT_EQ(long_attr(cam, "viewport_pix", 4), (std::vector<kiv_atom_long>{0, 0, 320, 240}));
    // Setting an unknown word still returns 0, so only reading the mode back shows that it was
    // ignored.
    ASSERT_EQ(set_sym(cam, "vp_mode", "sideways"), 0);
    EXPECT_EQ(trq_attr_getsym(cam, sym("vp_mode")), sym("absolute")) << "other words are ignored";
    ASSERT_EQ(set_sym(cam, "vp_mode", "normalized"), 0);
    calc(cam);
    EXPECT_EQ(float_attr(cam, "viewport", 4), (std::vector<float>{0, 0, 0.5f, 0.5f})) << "divided by the size";
    EXPECT_EQ(long_attr(cam, "viewport_pix", 4), (std::vector<kiv_atom_long>{0, 0, 320, 240}));
    // within the viewport: the upper ends are out; for rays they are in
    EXPECT_EQ(trq_object_method_imp(cam, sym("within_viewport"), 2, word(319), word(239)), word(1));
    // With a width of 320 the last column inside is 319, so x = 320 is out although y = 100 is
    // well within.
    EXPECT_EQ(trq_object_method_imp(cam, sym("within_viewport"), 2, word(320), word(100)), nullptr);
    // The same corner point (320, 240) does give a ray, and one step further, y = 241 below, gives
    // none.
    EXPECT_EQ(viewport_ray(cam, 320, 240).size(), 6u);
    EXPECT_TRUE(viewport_ray(cam, 400, 300).empty()) << "outside the viewport: nothing";
    EXPECT_TRUE(viewport_ray(cam, 100, 241).empty());
    kiv_atom rv{};
    EXPECT_EQ(trq_object_method_typed(cam, sym("getviewportray"), 0, nullptr, &rv), TRQ_ERR_GENERIC);
}

TEST_F(CameraTest, ADestinationOfNoSizeKeepsThePixelsAndTheAspectAndGivesNothingNonFinite)
{
    trq_gl_camera *cam = camera("skcam_nosize");
    sized(cam, 640, 480);
    calc(cam);
    float ray[6];
    ASSERT_EQ(trq_object_method_imp(cam, sym("calcpickray"), 3, word(10), word(10), ray), nullptr);
    // Taken while the destination is 640 by 480. These pixels and the aspect of 4/3 are what both
    // rows below must still find when the size is zero.
    const std::vector<kiv_atom_long> pixels = long_attr(cam, "viewport_pix", 4);
    const float aspect = float(trq_attr_getfloat(cam, sym("aspect")));
    EXPECT_FLOAT_EQ(aspect, 640.0f / 480.0f);
    struct Row {
        const char *what;
        const char *mode_after; // switched before the size is read again, or null
    };
    // The second row covers the division: the viewport holds pixels in absolute mode, and going
    // back to normalized would divide them by a size of zero.
    const Row rows[] = {{"no size", nullptr}, {"no size, back from absolute", "normalized"}};
    for (const Row &r : rows) {
        SCOPED_TRACE(r.what);
        if (r.mode_after) {
            set_sym(cam, "vp_mode", "absolute");
            sized(cam, 640, 480);
            calc(cam);
        }
        // The size has to go to zero before the mode is switched and calculated, or the conversion
        // would still find 640 by 480 to divide by.
        sized(cam, 0, 0);
        if (r.mode_after)
            set_sym(cam, "vp_mode", r.mode_after);
        calc(cam);
        EXPECT_EQ(long_attr(cam, "viewport_pix", 4), pixels);
        EXPECT_TRUE(finite(float_attr(cam, "viewport", 4)));
        set(cam, "lens_angle", {45});
        EXPECT_EQ(trq_object_method_imp(cam, sym("set_projection"), 0), nullptr);
        EXPECT_FLOAT_EQ(float(trq_attr_getfloat(cam, sym("aspect"))), aspect);
        EXPECT_TRUE(finite(float_attr(cam, "proj_matrix", 16)));
        EXPECT_TRUE(finite(float_attr(cam, "far_corner", 3)));
        for (float &f : ray)
            f = 0;
        trq_object_method_imp(cam, sym("calcpickray"), 3, word(10), word(10), ray);
        EXPECT_TRUE(finite(std::vector<float>(ray, ray + 6)));
        float world[3] = {1, 2, 3}, screen[3] = {0, 0, 0};
        trq_object_method_imp(cam, sym("world_to_screen"), 2, world, screen);
        EXPECT_TRUE(finite(std::vector<float>(screen, screen + 3)));
    }
    set_sym(cam, "vp_mode", "normalized");
    sized(cam, 640, 480);
    calc(cam);
    // The viewport left by the second row was still waiting for its conversion. With the size
    // back, 640 / 640 and 480 / 480 give the full viewport.
    EXPECT_EQ(float_attr(cam, "viewport", 4), (std::vector<float>{0, 0, 1, 1})) << "converted once the size came";
}

TEST_F(CameraTest, TheCentrePickRayRunsFromTheNearPlaneFarClipUnitsDownAndTheCornersFollowTheLens)
{
    trq_gl_camera *cam = camera("skcam_ray");
    sized(cam, 640, 480);
    float ray[6] = {};
    ASSERT_EQ(trq_object_method_imp(cam, sym("calcpickray"), 3, word(320), word(240), ray), nullptr);
    // The camera stands at z = 2 with the near plane 0.1 in front, so the ray starts at 1.9. It
    // ends the far clip distance of 100 further on, at 1.9 - 100 = -98.1, and not on the far plane
    // itself, which lies at -98.
    const float want[6] = {0, 0, 1.9f, 0, 0, -98.1f};
    for (int i = 0; i < 6; i++)
        EXPECT_NEAR(ray[i], want[i], 1e-4f) << i;
    // Without an array to fill, the direct call returns the error code as a word.
    EXPECT_EQ(trq_object_method_imp(cam, sym("calcpickray"), 3, word(320), word(240), nullptr),
              word(TRQ_ERR_GENERIC));
    const std::vector<float> typed = viewport_ray(cam, 320, 240);
    ASSERT_EQ(typed.size(), 6u);
    for (int i = 0; i < 6; i++)
        EXPECT_NEAR(typed[i], want[i], 1e-4f) << i;
    // Half the lens angle in radians is 45 * pi / 360, that is 22.5 degrees, so top is about
    // 0.0414. The aspect of 4/3 makes right about 0.0552.
    const float top = 0.1f * std::tan(45 * 3.14159265f / 360), right = top * 640 / 480;
    // Top right, top left, bottom left, bottom right. The z of -0.1 is measured from the camera,
    // not in the world, where the near plane lies at 1.9.
    const float corners[4][3] = {
        {right, top, -0.1f}, {-right, top, -0.1f}, {-right, -top, -0.1f}, {right, -top, -0.1f}};
    for (int i = 0; i < 4; i++) {
        const std::vector<float> c = corner(cam, i);
        ASSERT_EQ(c.size(), 3u);
        for (int k = 0; k < 3; k++)
            EXPECT_NEAR(c[size_t(k)], corners[i][k], 1e-5f) << i << " " << k;
    }
    // Corners 0 to 3 are near and 4 to 7 far, so 42 ends at 7, the far partner of corner 3. The
    // factor 100 / 0.1 = 1000 also enlarges rounding errors, hence the wider tolerance for x.
    const std::vector<float> far = corner(cam, 42);
    ASSERT_EQ(far.size(), 3u);
    EXPECT_NEAR(far[0], right * 1000, 1e-2f) << "clamped to 7: the near corner times far / near";
    EXPECT_NEAR(far[2], -100, 1e-4f);
    EXPECT_EQ(float_attr(cam, "far_corner", 3), corner(cam, 4));
    // a camera moved along +x looks from there
    set(cam, "position", {3, 0, 2});
    trq_object_method_imp(cam, sym("calcpickray"), 3, word(320), word(240), ray);
    // The new position must reach the ray with no other call in between: x follows to 3, while z
    // still starts at 1.9.
    EXPECT_NEAR(ray[0], 3, 1e-4f);
    EXPECT_NEAR(ray[2], 1.9f, 1e-4f);
}
