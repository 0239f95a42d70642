// The view set-ups and the coordinate queries: the white clear, the state
// each set-up leaves, "defaultmode" on a rebuild, and world, screen and
// depth answers.
#include "picture_test_util.h"

#include <cmath>

using namespace objtest;

namespace {

using SketchView = SketchTest;

// The array starts at -1, so a query that GL refuses gives back values that match none of the
// expected colours.
std::vector<float> material(GLenum face, GLenum what)
{
    GLfloat v[4] = {-1, -1, -1, -1};
    glGetMaterialfv(face, what, v);
    return {v[0], v[1], v[2], v[3]};
}

std::vector<float> current_colour()
{
    GLfloat v[4] = {-1, -1, -1, -1};
    glGetFloatv(GL_CURRENT_COLOR, v);
    return {v[0], v[1], v[2], v[3]};
}

TEST_F(SketchView, EachSetUpErasesToWhiteAndLeavesItsState)
{
    struct Row {
        const char *message;
        kiv_atom_long mode;
        bool depth, lighting, perspective;
    } const rows[] = {{"default2d", 0, false, false, false},
                      {"default3d", 1, true, true, true},
                      {"ortho3d", 2, true, true, false}};
    // The diffuse and ambient values are GL's own initial material. The unlit set-up has to leave
    // them alone, while the lit ones replace them with black.
    const std::vector<float> black = {0, 0, 0, 1}, gl_diffuse = {0.8f, 0.8f, 0.8f, 1},
                             gl_ambient = {0.2f, 0.2f, 0.2f, 1};
    t_sketch *x = sketch({40, 20});
    for (const Row &r : rows) {
        SCOPED_TRACE(r.message);
        // Red goes down first, so that white pixels afterwards come from the set-up's erase and
        // not from a surface that was white already.
        draw_quad(x, -2, -1, 2, 1, kRedColour);
        // The material is put back in every round. Otherwise the black left by default3d would
        // still be there for ortho3d, and its check would pass even if that set-up wrote nothing.
        glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, gl_diffuse.data());
        glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, gl_ambient.data());
        // Taken after the drawing, so that only console lines from the set-up itself count.
        kivtest::ConsoleMark mark;
        object_method_typed(x, sym(r.message), 0, nullptr, nullptr);
        EXPECT_TRUE(mark.lines().empty()) << "no GL error on the way";
        EXPECT_EQ(x->defaultmode, r.mode);
        EXPECT_EQ(glIsEnabled(GL_DEPTH_TEST), r.depth ? GL_TRUE : GL_FALSE);
        EXPECT_EQ(glIsEnabled(GL_LIGHTING), r.lighting ? GL_TRUE : GL_FALSE);
        EXPECT_EQ(glIsEnabled(GL_BLEND), GL_TRUE);
        GLint mode = 0;
        glGetIntegerv(GL_MATRIX_MODE, &mode);
        EXPECT_EQ(mode, GL_MODELVIEW);
        GLfloat lw = 0;
        glGetFloatv(GL_LINE_WIDTH, &lw);
        EXPECT_EQ(lw, 2.0f) << "FSAA is on";
        GLfloat p[16];
        glGetFloatv(GL_PROJECTION_MATRIX, p);
        // GL matrices are column-major, so element 11 is the bottom row of the third column: -1
        // where w is taken from -z (perspective), 0 in an orthographic projection.
        EXPECT_EQ(p[11], r.perspective ? -1.0f : 0.0f);
        // An orthographic p[0] is 2 / (right - left). The 40 by 20 box has aspect 2, so x runs
        // from -2 to 2 and gives 2 / 4 = 1/2.
        if (!r.perspective) {
            EXPECT_FLOAT_EQ(p[0], 1.0f / 2.0f) << "x spans -aspect..aspect";
        }
        EXPECT_EQ(current_colour(), black);
        // glGetMaterialfv reads one side at a time; GL_FRONT_AND_BACK is accepted only when
        // setting, so each face is queried by itself.
        for (GLenum face : {GL_FRONT, GL_BACK}) {
            EXPECT_EQ(material(face, GL_DIFFUSE), r.lighting ? black : gl_diffuse);
            EXPECT_EQ(material(face, GL_AMBIENT), r.lighting ? black : gl_ambient);
        }
        kiv_jsurface *s = getsurface(x);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(surface_bytes(s, 40, 20), kWhite);
        EXPECT_EQ(surface_bytes(s, 0, 0), kWhite);
    }
}

TEST_F(SketchView, DefaultModeNamesTheSetUpOfARebuild)
{
    // 7 and -1 name no set-up. They get the same state as 0, yet the attribute still reads back as
    // the number that was set.
    struct Row {
        kiv_atom_long mode;
        bool depth, lighting;
    } const rows[] = {{1, true, true}, {2, true, true}, {0, false, false}, {7, false, false}, {-1, false, false}};
    t_sketch *x = sketch({16, 16});
    for (const Row &r : rows) {
        SCOPED_TRACE(r.mode);
        set(x, "defaultmode", {r.mode});
        // The GL queries below read whichever context is current, so the test stops here unless
        // the rebuild left this sketch's own target current.
        ASSERT_EQ(sketch_target_getcurrent(), x->target);
        EXPECT_EQ(glIsEnabled(GL_DEPTH_TEST), r.depth ? GL_TRUE : GL_FALSE);
        EXPECT_EQ(glIsEnabled(GL_LIGHTING), r.lighting ? GL_TRUE : GL_FALSE);
        GLfloat p[16];
        glGetFloatv(GL_PROJECTION_MATRIX, p);
        // Modes 1 and 2 agree on depth test and lighting; the projection is what tells them apart.
        EXPECT_EQ(p[11], r.mode == 1 ? -1.0f : 0.0f);
        EXPECT_EQ(get(x, "defaultmode"), (std::vector<kiv_atom_long>{r.mode})) << "the value set stays";
    }
}

TEST_F(SketchView, WorldAndScreenAnswerEachOther)
{
    t_sketch *x = sketch({320, 240});
    set(x, "fsaa", {0});
    object_method_typed(x, sym("default2d"), 0, nullptr, nullptr);
    // With no context current, the query has to enter the sketch's context by itself, and the
    // check further down can see that it leaves none current again.
    object_method(x, sym("leavecontext"));
    Answer a = ask(x, "worldtoscreen");
    EXPECT_EQ(a.err, 0);
    ASSERT_EQ(a.v.size(), 3u);
    // The world origin lies in the middle of the 320 by 240 box, hence 160 and 120.
    EXPECT_NEAR(a.v[0], 160, 1e-3);
    EXPECT_NEAR(a.v[1], 120, 1e-3);
    EXPECT_EQ(sketch_target_getcurrent(), nullptr) << "left as found";
    Answer w = ask(x, "screentoworld");
    EXPECT_EQ(w.err, 0);
    ASSERT_EQ(w.v.size(), 3u);
    for (double v : w.v)
        EXPECT_NEAR(v, 0, 1e-4);
    // the right edge of the view, at the origin's depth
    Answer edge = ask(x, "screentoworld", {320, 120});
    ASSERT_EQ(edge.v.size(), 3u);
    // Half the view's height is one world unit, so the right edge at mid-height is x = 160 / 120 =
    // 320 / 240, about 1.333.
    EXPECT_NEAR(edge.v[0], 320.0 / 240.0, 1e-4);

    set(x, "fsaa", {1});
    object_method_typed(x, sym("default2d"), 0, nullptr, nullptr);
    // World units scale by 120 pixels and screen y grows downwards: (0.3, 0.2) belongs at 160 + 36
    // = 196 and 120 - 24 = 96. With fsaa on, x comes back whole and y in half steps, so (-0.77,
    // 0.41), ideally 67.6 and 70.8, can only be matched to within a pixel.
    for (std::vector<double> p : {std::vector<double>{0.3, 0.2, 0}, {-0.77, 0.41, 0}, {0, 0, 0}}) {
        Answer f = ask(x, "worldtoscreen", p);
        ASSERT_EQ(f.v.size(), 3u);
        EXPECT_EQ(f.v[0], std::trunc(f.v[0]));
        EXPECT_EQ(f.v[1] * 2, std::trunc(f.v[1] * 2));
        EXPECT_NEAR(f.v[0], 160 + p[0] * 120, 1);
        EXPECT_NEAR(f.v[1], 120 - p[1] * 120, 1);
    }
    // One pixel is 1/120 of a world unit, about 0.0083, so the rounded answers need the wider 0.01
    // tolerance here.
    Answer f = ask(x, "screentoworld");
    ASSERT_EQ(f.v.size(), 3u);
    for (double v : f.v)
        EXPECT_NEAR(v, 0, 0.01);
}

TEST_F(SketchView, DepthAtPixelReadsTheDrawnDepth)
{
    t_sketch *x = sketch({64, 64});
    object_method_typed(x, sym("default3d"), 0, nullptr, nullptr);
    const float grey[4] = {0.5f, 0.5f, 0.5f, 1};
    // The quad lies at z = 0, the depth of the world origin, so the depth worldtoscreen computes
    // for the origin must equal the one stored at the centre pixel.
    draw_quad(x, -0.5f, -0.5f, 0.5f, 0.5f, grey, 0);
    Answer origin = ask(x, "worldtoscreen");
    ASSERT_EQ(origin.v.size(), 3u);
    // Strictly between the near and far ends: a depth of 1 could not be told from the cleared
    // background read at the corner.
    EXPECT_GT(origin.v[2], 0.0);
    EXPECT_LT(origin.v[2], 1.0);
    Answer centre = ask(x, "depthatpixel", {32, 32});
    ASSERT_EQ(centre.v.size(), 1u);
    EXPECT_NEAR(centre.v[0], origin.v[2], 1e-4);
    // The quad does not reach this pixel, so it still holds the cleared depth, exactly 1.
    Answer corner = ask(x, "depthatpixel", {1, 1});
    ASSERT_EQ(corner.v.size(), 1u);
    EXPECT_EQ(corner.v[0], 1.0);
}

} // namespace
