// The shape state and the shapes: the shape frame, the flat shapes, the
// solid shapes, slice counts of 0 and below, and the pictures they make.
#include "draw_test_util.h"

using namespace objtest;

namespace {

using SketchShape = SketchTest;

// The distance allowed where a position comes out of sines, cosines or divisions. Values that must
// come out exactly, such as a fan's centre or a flat shape's z of 0, are compared with EXPECT_EQ
// instead.
constexpr double kEps = 1e-5;

// Sends one message under the GL recorder and returns its glBegin/glEnd pairs with their vertices.
// Calls outside the pairs, such as those for the matrix, are not in the result, so tests that need
// them read texts(record(...)) instead.
std::vector<Block> shape(t_sketch *x, const char *message, const std::vector<Arg> &args = {})
{
    return blocks(record(x, message, args));
}

V3 xyz(double x, double y, double z)
{
    return {x, y, z};
}

// Compares by one distance rather than per coordinate, and prints the position it got, since a
// bare distance would not say which way the vertex is off.
void expect_near(const V3 &got, const V3 &want, double eps = kEps)
{
    EXPECT_LT(dist(got, want), eps) << got[0] << " " << got[1] << " " << got[2];
}

// ---- the shape state ----

TEST_F(SketchShape, ShapesliceSetsBothCountsAndNoneSetsZero)
{
    // The rows run on one sketch, so the row without arguments also shows that the two 8s before
    // it are overwritten with 0 rather than kept. A third argument is ignored, and -3 is stored as
    // given, so the drawing loops must cope with counts below 0. 4294967303 is 2^32 + 7, which
    // leaves 7.
    struct Row {
        std::vector<Arg> args;
        kiv_int32 first, second;
    } const rows[] = {{{8.0}, 8, 8},
                      {{}, 0, 0},
                      {{3.0, 5.0}, 3, 5},
                      {{-3.0, 5.0, 9.0}, -3, 5},
                      {{kiv_atom_long(4294967303)}, 7, 7}}; // cut to its low 32 bits
    t_sketch *x = sketch({16, 16});
    // Before any shapeslice message both counts are 40, which the vertex counts of the later tests
    // rest on: 40 steps give 41 rim vertices or 41 pairs.
    EXPECT_EQ(x->slices[0], 40);
    EXPECT_EQ(x->slices[1], 40);
    for (const Row &r : rows) {
        SCOPED_TRACE(r.args.size());
        send(x, "shapeslice", r.args);
        EXPECT_EQ(x->slices[0], r.first);
        EXPECT_EQ(x->slices[1], r.second);
    }
}

TEST_F(SketchShape, ShapeprimNamesItsPrimitive)
{
    // The order of the rows matters, because the sketch keeps its primitive between messages. An
    // unknown name, no argument and a number each fall back to GL_QUAD_STRIP, and each of these
    // rows follows one that left another primitive, so a message that was merely ignored would
    // fail.
    struct Row {
        std::vector<Arg> args;
        GLenum primitive;
    } const rows[] = {{{"points"}, GL_POINTS},
                      {{"lines"}, GL_LINES},
                      {{"line_strip"}, GL_LINE_STRIP},
                      {{"line_loop"}, GL_LINE_LOOP},
                      {{"triangles"}, GL_TRIANGLES},
                      {{"tri_strip"}, GL_TRIANGLE_STRIP},
                      {{"tri_fan"}, GL_TRIANGLE_FAN},
                      {{"quads"}, GL_QUADS},
                      {{"polygon"}, GL_POLYGON},
                      {{"tri_grid"}, GL_TRIANGLE_STRIP},
                      {{"quad_strip"}, GL_QUAD_STRIP},
                      {{"points"}, GL_POINTS},
                      {{"quad_grid"}, GL_QUAD_STRIP},
                      {{"tri_grid"}, GL_TRIANGLE_STRIP},
                      {{"wobble"}, GL_QUAD_STRIP},
                      {{"tri_grid"}, GL_TRIANGLE_STRIP},
                      {{}, GL_QUAD_STRIP},
                      {{"lines"}, GL_LINES},
                      {{3.0}, GL_QUAD_STRIP}};
    RecordGuard guard;
    t_sketch *x = sketch({16, 16});
    EXPECT_EQ(x->shapeprim, GL_QUAD_STRIP);
    // Two rows of two columns keep the recording short; a plane sends one block per row, hence the
    // two blocks expected below.
    send(x, "shapeslice", {2.0});
    for (const Row &r : rows) {
        // Only a string argument can name the trace. std::get on a variant that holds a number
        // would throw, so the type is asked for first.
        SCOPED_TRACE(r.args.empty() ? "none" : std::holds_alternative<const char *>(r.args[0])
                                                   ? std::get<const char *>(r.args[0])
                                                   : "a number");
        send(x, "shapeprim", r.args);
        EXPECT_EQ(GLenum(x->shapeprim), r.primitive);
        // the strips of a plane use it
        const std::vector<Block> b = shape(x, "plane");
        ASSERT_EQ(b.size(), 2u);
        EXPECT_EQ(b[0].mode, r.primitive);
    }
}

TEST_F(SketchShape, TheShapeFrameStandsAtThePenTurnedByTheOrientation)
{
    RecordGuard guard;
    t_sketch *x = sketch({16, 16});
    // Pen and angles are all different and not 0, so swapped axes or a dropped coordinate show up
    // in the recorded calls.
    send(x, "moveto", {0.5, 0.25, -1.0});
    send(x, "shapeorient", {10.0, 20.0, 30.0});
    send(x, "shapeslice", {4.0});
    const std::vector<std::string> calls = texts(record(x, "circle"));
    // The iterator six places in is valid only if there are that many calls, so this has to stop
    // the test rather than let it go on.
    ASSERT_GE(calls.size(), 6u);
    const std::vector<std::string> head(calls.begin(), calls.begin() + 6);
    // The order of the calls is part of the result. GL multiplies each new matrix on the right, so
    // a vertex is turned about z first, then y, then x, and moved to the pen last. With the
    // translation after the rotations, the shape would swing around the origin instead of turning
    // in place.
    EXPECT_EQ(head, (std::vector<std::string>{call("glMatrixMode", {GL_MODELVIEW}), "glPushMatrix",
                                              call("glTranslatef", {0.5, 0.25, -1}), call("glRotatef", {10, 1, 0, 0}),
                                              call("glRotatef", {20, 0, 1, 0}), call("glRotatef", {30, 0, 0, 1})}));
    EXPECT_EQ(calls.back(), "glPopMatrix");
    EXPECT_EQ(pen(x), (std::vector<float>{0.5f, 0.25f, -1.0f})) << "shapes never move the pen";
    // a missing angle is 0
    send(x, "shapeorient", {0.0, 0.0, 90.0});
    EXPECT_EQ(x->orient[0], 0.0f);
    // The 90 sent just before gives this check its force: if only the angles given were written,
    // orient[2] would still be 90 after a message with one angle.
    send(x, "shapeorient", {45.0});
    EXPECT_EQ(x->orient[0], 45.0f);
    EXPECT_EQ(x->orient[2], 0.0f);
}

TEST_F(SketchShape, EveryShapeLeavesTheModelviewAsItWas)
{
    t_sketch *x = sketch({16, 16});
    send(x, "default3d");
    // A pen away from the origin and angles other than 0 make the shape frame differ from the
    // identity, so a frame left on the matrix would change the values compared below.
    send(x, "moveto", {0.3, 0.1, 0.2});
    send(x, "shapeorient", {15.0, 25.0, 35.0});
    send(x, "shapeslice", {6.0, 4.0});
    GLfloat before[16];
    // Read once, before the first shape. A small drift that builds up over the ten shapes
    // therefore fails too, not just a change made by a single one.
    glGetFloatv(GL_MODELVIEW_MATRIX, before);
    for (const char *m : {"circle", "framecircle", "ellipse", "frameellipse", "plane", "roundedplane", "sphere",
                          "cylinder", "torus", "cube"}) {
        SCOPED_TRACE(m);
        send(x, m);
        GLfloat after[16];
        glGetFloatv(GL_MODELVIEW_MATRIX, after);
        // The sixteen floats must match exactly. Push and pop give that, whereas undoing the frame
        // with opposite rotations would leave rounding errors behind.
        EXPECT_TRUE(std::equal(before, before + 16, after));
        // The matrix mode is state of its own, which push and pop do not restore. Code that runs
        // after a shape may count on GL_MODELVIEW still being selected.
        GLint mode = 0;
        glGetIntegerv(GL_MATRIX_MODE, &mode);
        EXPECT_EQ(mode, GL_MODELVIEW);
        // One pop too many would raise a stack underflow, which shows here even where the matrix
        // happens to look right.
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    }
}

// ---- flat shapes ----

TEST_F(SketchShape, CirclesAndEllipsesFollowTheirRim)
{
    // The arguments are one radius for circles and two for ellipses, then a start and an end angle
    // in degrees. An ellipse given just 2 uses it for both radii. The fourth row starts at 90
    // degrees, (0, 0.5), and ends at 270, (0, -0.5). The last row runs backwards from 180 to 0, so
    // a start above the end is not swapped.
    struct Row {
        const char *message;
        std::vector<Arg> args;
        GLenum mode;
        bool centre;
        double rx, ry;
        V3 first, last;
    } const rows[] = {
        {"circle", {}, GL_TRIANGLE_FAN, true, 1, 1, xyz(1, 0, 0), xyz(1, 0, 0)},
        {"framecircle", {1.0, 0.0, 90.0}, GL_LINE_STRIP, false, 1, 1, xyz(1, 0, 0), xyz(0, 1, 0)},
        {"ellipse", {2.0}, GL_TRIANGLE_FAN, true, 2, 2, xyz(2, 0, 0), xyz(2, 0, 0)},
        {"frameellipse", {2.0, 0.5, 90.0, 270.0}, GL_LINE_STRIP, false, 2, 0.5, xyz(0, 0.5, 0), xyz(0, -0.5, 0)},
        {"circle", {0.5, 180.0, 0.0}, GL_TRIANGLE_FAN, true, 0.5, 0.5, xyz(-0.5, 0, 0), xyz(0.5, 0, 0)},
    };
    RecordGuard guard;
    t_sketch *x = sketch({16, 16});
    for (const Row &r : rows) {
        SCOPED_TRACE(r.message);
        const std::vector<Block> b = shape(x, r.message, r.args);
        ASSERT_EQ(b.size(), 1u);
        EXPECT_EQ(b[0].mode, r.mode);
        // 40 slices give 41 rim vertices because both ends are sent; a full circle thus repeats
        // its first vertex as its last and closes. The filled shapes are fans and carry one more
        // vertex, their centre.
        ASSERT_EQ(b[0].v.size(), r.centre ? 42u : 41u);
        // A copy, so that the centre can be taken out for the rim checks while the normals are
        // still checked on the whole block.
        std::vector<Vertex> rim_v = b[0].v;
        if (r.centre) {
            EXPECT_EQ(rim_v[0].pos, xyz(0, 0, 0));
            // The centre has to go before the rim equation is tried: it would give 0 there, not 1.
            rim_v.erase(rim_v.begin());
        }
        expect_near(rim_v.front().pos, r.first);
        expect_near(rim_v.back().pos, r.last);
        for (const Vertex &v : b[0].v) {
            EXPECT_EQ(v.pos[2], 0.0);
            EXPECT_EQ(v.normal, xyz(0, 0, 1));
            EXPECT_FALSE(v.has_tex) << "no texture coordinates";
        }
        // x^2/rx^2 + y^2/ry^2 is 1 on the rim. For the framed ellipse's first vertex (0, 0.5) this
        // is 0 + 0.25/0.25.
        for (const Vertex &v : rim_v)
            EXPECT_NEAR(v.pos[0] * v.pos[0] / (r.rx * r.rx) + v.pos[1] * v.pos[1] / (r.ry * r.ry), 1.0, 1e-5);
    }
}

TEST_F(SketchShape, APlaneBlendsItsCornersAndGivesTextureCoordinates)
{
    RecordGuard guard;
    t_sketch *x = sketch({16, 16});
    // the trapezoid of 1 1 0.5, two columns in one row
    send(x, "shapeslice", {2.0, 1.0});
    // The arguments are the upper half-width, the left half-height and the lower half-width. One
    // row gives one strip, and two columns give three pairs, six vertices.
    std::vector<Block> b = shape(x, "plane", {1.0, 1.0, 0.5});
    ASSERT_EQ(b.size(), 1u);
    EXPECT_EQ(b[0].mode, GLenum(GL_QUAD_STRIP));
    // Each pair is the upper vertex and then the lower one at the same fraction across. Halfway,
    // the upper edge gives -1 + 0.5 * 2 = 0 and the lower one -0.5 + 0.5 * 1 = 0. The texture's
    // second coordinate is 0 on the upper edge and 1 on the lower.
    const V3 pos[6] = {xyz(-1, 1, 0), xyz(-0.5, -1, 0), xyz(0, 1, 0), xyz(0, -1, 0), xyz(1, 1, 0), xyz(0.5, -1, 0)};
    const double tex[6][2] = {{0, 0}, {0, 1}, {0.5, 0}, {0.5, 1}, {1, 0}, {1, 1}};
    ASSERT_EQ(b[0].v.size(), 6u);
    for (int i = 0; i < 6; i++) {
        SCOPED_TRACE(i);
        // No tolerance is needed here: halves and whole numbers are exact in binary, and so are
        // the blends made of them.
        EXPECT_EQ(b[0].v[i].pos, pos[i]);
        EXPECT_EQ(b[0].v[i].normal, xyz(0, 0, 1));
        EXPECT_TRUE(b[0].v[i].has_tex);
        EXPECT_EQ(b[0].v[i].tex[0], tex[i][0]);
        EXPECT_EQ(b[0].v[i].tex[1], tex[i][1]);
    }
    // the default slices: 40 rows of 41 pairs; the fourth argument is the
    // right half-height
    send(x, "shapeslice", {40.0});
    b = shape(x, "plane", {2.0, 1.0, 2.0, 0.5});
    ASSERT_EQ(b.size(), 40u);
    for (const Block &row : b)
        EXPECT_EQ(row.v.size(), 82u);
    expect_near(b.front().v.front().pos, xyz(-2, 1, 0));
    // With 41 pairs in a row, index 80 is the upper vertex of the last pair, so this is the
    // plane's upper right corner, where the right half-height of 0.5 applies instead of 1.
    expect_near(b.front().v[80].pos, xyz(2, 0.5, 0));
    expect_near(b.back().v.back().pos, xyz(2, -0.5, 0));
}

TEST_F(SketchShape, RoundedPlanesClampTheirRadius)
{
    RecordGuard guard;
    t_sketch *x = sketch({16, 16});
    // the slot: the radius 2 clamps to 1, then to 0.5
    std::vector<Block> b = shape(x, "roundedplane", {2.0, 1.0, 0.5});
    // The blocks come in a fixed order that the indices below depend on: corners at 0, 2, 4 and 6,
    // bands between them at 1, 3, 5 and 7, then one block for each of the 40 centre rows.
    ASSERT_EQ(b.size(), 8u + 40u) << "four corners, four bands, the centre's rows";
    // The texture bounds start outside 0 to 1, so the first vertex replaces them. The position
    // bounds can start at 0 because they take absolute values.
    double xmax = 0, ymax = 0, umin = 9, umax = -9, vmin = 9, vmax = -9;
    for (const Vertex &v : all_vertices(b)) {
        xmax = std::max(xmax, std::fabs(v.pos[0]));
        ymax = std::max(ymax, std::fabs(v.pos[1]));
        umin = std::min(umin, v.tex[0]), umax = std::max(umax, v.tex[0]);
        vmin = std::min(vmin, v.tex[1]), vmax = std::max(vmax, v.tex[1]);
        EXPECT_EQ(v.normal, xyz(0, 0, 1));
        EXPECT_TRUE(v.has_tex);
    }
    // Rounding cuts into the plane and does not add to it: the outer size stays at the half-sizes
    // 1 and 0.5. The texture runs once over the whole outline, so the corners, bands and centre
    // share one mapping.
    EXPECT_NEAR(xmax, 1.0, kEps);
    EXPECT_NEAR(ymax, 0.5, kEps);
    EXPECT_NEAR(umin, 0, kEps);
    EXPECT_NEAR(umax, 1, kEps);
    EXPECT_NEAR(vmin, 0, kEps);
    EXPECT_NEAR(vmax, 1, kEps);
    const GLenum fan = GL_TRIANGLE_FAN;
    for (int piece : {0, 2, 4, 6}) {
        EXPECT_EQ(b[piece].mode, fan);
        // The arc has twice the second slice count plus one vertices, 2 * 40 + 1 = 81, and the
        // fan's centre makes 82.
        EXPECT_EQ(b[piece].v.size(), 82u) << "the centre and 81 arc vertices";
        // A corner's centre lies one radius inside both edges: 1 - 0.5 = 0.5 across and 0.5 - 0.5
        // = 0 up. Upper and lower corners therefore share their centres, and the arcs join into
        // half circles at both ends.
        EXPECT_EQ(std::fabs(b[piece].v[0].pos[0]), 0.5);
        EXPECT_EQ(b[piece].v[0].pos[1], 0.0);
        for (size_t i = 1; i < b[piece].v.size(); i++)
            EXPECT_NEAR(dist(b[piece].v[i].pos, b[piece].v[0].pos), 0.5, kEps);
    }
    EXPECT_EQ(b[1].v.size(), 82u) << "the top band: 41 pairs";
    // the right and left bands and the centre have no height
    for (size_t piece : {size_t(3), size_t(7)})
        for (const Vertex &v : b[piece].v)
            EXPECT_EQ(v.pos[1], 0.0);
    for (size_t i = 8; i < b.size(); i++)
        for (const Vertex &v : b[i].v)
            EXPECT_EQ(v.pos[1], 0.0);

    // radius 0: the plain square, the fans collapsed onto their centres
    b = shape(x, "roundedplane", {0.0});
    // No piece is skipped when the radius is 0. The corners and bands are still sent, with no
    // area, so the block indices stay the same for any radius.
    ASSERT_EQ(b.size(), 48u);
    for (int piece : {0, 2, 4, 6}) {
        EXPECT_EQ(std::fabs(b[piece].v[0].pos[0]), 1.0);
        EXPECT_EQ(std::fabs(b[piece].v[0].pos[1]), 1.0);
        for (const Vertex &v : b[piece].v)
            EXPECT_EQ(v.pos, b[piece].v[0].pos);
    }
    for (int piece : {1, 3, 5, 7})
        for (size_t i = 0; i + 1 < b[piece].v.size(); i += 2)
            EXPECT_EQ(b[piece].v[i].pos, b[piece].v[i + 1].pos) << "a band of no width";
    for (const Vertex &v : all_vertices(b)) {
        EXPECT_LE(std::fabs(v.pos[0]), 1.0);
        EXPECT_LE(std::fabs(v.pos[1]), 1.0);
    }
    // With no radius the centre's rows alone reach from corner to corner and fill the square.
    expect_near(b[8].v.front().pos, xyz(-1, 1, 0));
    expect_near(b.back().v.back().pos, xyz(1, -1, 0));
}

// A wide, flat plane turned a quarter about z around the pen stands upright.
TEST_F(SketchShape, AQuarterTurnAboutZStandsAPlaneUpright)
{
    // Antialiasing is switched off so that a pixel is either covered or white, with no blended
    // values at the plane's edges.
    t_sketch *x = sketch({32, 32});
    set(x, "fsaa", {0});
    for (double turn : {0.0, 90.0}) {
        SCOPED_TRACE(turn);
        // The set-up is repeated for each turn. Without a fresh white picture the flat plane of
        // the first pass would still cover the pixel that must be white in the second.
        send(x, "default2d");
        send(x, "moveto", {0.25, 0.0});
        send(x, "shapeorient", {0.0, 0.0, turn});
        // Half-width 0.7 and half-height 0.1 around the pen. Column 29 has its middle at about x
        // 0.84, inside the 0.25 + 0.7 that the flat plane reaches. Rows 5 and 24 lie about 0.66
        // and 0.53 from the pen, which just the upright plane covers.
        send(x, "plane", {0.7, 0.1});
        kiv_jsurface *s = getsurface(x);
        ASSERT_NE(s, nullptr);
        // the pen is at x 0.25 of -1..1: column 20; the plane reaches 0.7 from it
        const bool upright = turn != 0;
        EXPECT_EQ(surface_bytes(s, 20, 16) == kWhite, false) << "the pen is covered";
        EXPECT_EQ(surface_bytes(s, 29, 16) == kWhite, upright) << "to the right";
        EXPECT_EQ(surface_bytes(s, 20, 5) == kWhite, !upright) << "above";
        EXPECT_EQ(surface_bytes(s, 20, 24) == kWhite, !upright) << "below";
    }
}

// ---- solid shapes ----

TEST_F(SketchShape, SpheresRunFromThePoleInBands)
{
    RecordGuard guard;
    t_sketch *x = sketch({16, 16});
    std::vector<Block> b = shape(x, "sphere");
    ASSERT_EQ(b.size(), 40u);
    for (const Block &band : b) {
        EXPECT_EQ(band.mode, GLenum(GL_QUAD_STRIP));
        ASSERT_EQ(band.v.size(), 82u);
        for (const Vertex &v : band.v) {
            EXPECT_NEAR(length(v.pos), 1.0, kEps);
            // On a sphere of radius 1 around the origin the outward normal has the same
            // coordinates as the vertex.
            expect_near(v.normal, v.pos);
            EXPECT_TRUE(v.has_tex);
        }
    }
    // Even indices are the band's edge nearer the +z pole. In the first band that edge has shrunk
    // to a point, so its 41 vertices coincide exactly.
    for (size_t i = 0; i < b[0].v.size(); i += 2)
        EXPECT_EQ(b[0].v[i].pos, xyz(0, 0, 1)) << "the first band starts at the +z pole";
    expect_near(b.back().v.back().pos, xyz(0, 0, -1));
    EXPECT_NEAR(b.back().v.back().tex[0], 1.0, kEps);
    EXPECT_NEAR(b.back().v.back().tex[1], 1.0, kEps);

    // the quarter with y >= 0 and z >= 0
    b = shape(x, "sphere", {1.0, 0.0, 180.0, 0.0, 90.0});
    ASSERT_EQ(b.size(), 40u);
    // The range checks alone would also pass for a patch that is too small. These three points on
    // the equator show that the angles reach both ends and the middle.
    bool reaches_x = false, reaches_minus_x = false, reaches_y = false;
    for (const Vertex &v : all_vertices(b)) {
        // The sine of 180 degrees is not exactly 0 in floating point, so a vertex on the border
        // may lie slightly below it.
        EXPECT_GE(v.pos[1], -kEps);
        EXPECT_GE(v.pos[2], -kEps);
        reaches_x |= dist(v.pos, xyz(1, 0, 0)) < kEps;
        reaches_minus_x |= dist(v.pos, xyz(-1, 0, 0)) < kEps;
        reaches_y |= dist(v.pos, xyz(0, 1, 0)) < kEps;
    }
    EXPECT_TRUE(reaches_x && reaches_minus_x && reaches_y) << "the equator from 0 to 180 degrees";

    // as points, the rings between bands come twice
    send(x, "shapeprim", {"points"});
    b = shape(x, "sphere", {2.0});
    ASSERT_EQ(b.size(), 40u);
    // The lower edge of one band must equal the upper edge of the next to the last bit. If the two
    // were computed in different ways, rounding could open hairline gaps between the strips.
    for (size_t i = 0; i + 1 < b.size(); i++) {
        EXPECT_EQ(b[i].mode, GLenum(GL_POINTS));
        for (size_t j = 0; j < b[i].v.size(); j += 2)
            EXPECT_EQ(b[i].v[j + 1].pos, b[i + 1].v[j].pos);
    }
}

TEST_F(SketchShape, CylindersAndCones)
{
    RecordGuard guard;
    t_sketch *x = sketch({16, 16});
    // the cone of 1 0: radius 1 at z 1 to a point at z -1, normals z 1
    std::vector<Block> b = shape(x, "cylinder", {1.0, 0.0});
    ASSERT_EQ(b.size(), 40u);
    for (const Vertex &v : all_vertices(b)) {
        // The z component is the first radius minus the second in the three cases here: 1 - 0 = 1,
        // 0 - 1 = -1 and 0.5 - 0.5 = 0.
        EXPECT_EQ(v.normal[2], 1.0);
        // The radius falls evenly along the axis: 1 at z 1, 0.5 at z 0 and 0 at z -1.
        EXPECT_NEAR(std::hypot(v.pos[0], v.pos[1]), (1 + v.pos[2]) / 2, kEps);
    }
    EXPECT_NEAR(b.front().v.front().pos[2], 1.0, kEps);
    expect_near(b.back().v.back().pos, xyz(0, 0, -1));
    // the other way round: 0 1 gives the z component -1
    for (const Vertex &v : all_vertices(shape(x, "cylinder", {0.0, 1.0})))
        EXPECT_EQ(v.normal[2], -1.0);
    // a plain cylinder: normals flat, radius constant, texture down the axis
    b = shape(x, "cylinder", {0.5, 0.5, 2.0});
    for (const Vertex &v : all_vertices(b)) {
        EXPECT_EQ(v.normal[2], 0.0);
        EXPECT_NEAR(std::hypot(v.pos[0], v.pos[1]), 0.5, kEps);
        // The half-length is 2, so the texture runs from 0 at z 2 through 0.5 at z 0 to 1 at z -2.
        EXPECT_NEAR(v.tex[1], (2 - v.pos[2]) / 4, kEps);
    }
    // a negative half-length draws as its positive
    EXPECT_EQ(texts(record(x, "cylinder", {1.0, 0.5, -2.0, 10.0, 200.0})),
              texts(record(x, "cylinder", {1.0, 0.5, 2.0, 10.0, 200.0})));
}

TEST_F(SketchShape, TheDefaultTorusIsARingWithItsTube)
{
    RecordGuard guard;
    t_sketch *x = sketch({16, 16});
    const std::vector<Block> b = shape(x, "torus");
    ASSERT_EQ(b.size(), 40u);
    double rmin = 9, rmax = 0;
    for (const Block &band : b) {
        ASSERT_EQ(band.v.size(), 82u);
        for (const Vertex &v : band.v) {
            const double ring = std::hypot(v.pos[0], v.pos[1]);
            // The distance from the ring's centre line is the tube radius, 0.25, and 0.25 squared
            // is 0.0625. The vertex (1.25, 0, 0) gives 0.25^2 + 0.
            EXPECT_NEAR((ring - 1) * (ring - 1) + v.pos[2] * v.pos[2], 0.0625, 1e-5);
            EXPECT_NEAR(length(v.normal), 1.0, kEps);
            rmin = std::min(rmin, ring), rmax = std::max(rmax, ring);
        }
    }
    // Together with the tube equation these bounds show that the tube goes all the way round: 1 -
    // 0.25 on the inside and 1 + 0.25 on the outside.
    EXPECT_NEAR(rmin, 0.75, kEps);
    EXPECT_NEAR(rmax, 1.25, kEps);
    // the tube angle 0 is the outer equator
    expect_near(b[0].v[0].pos, xyz(1.25, 0, 0));
}

TEST_F(SketchShape, CubesDivideEachFaceByHalfTheFirstCount)
{
    RecordGuard guard;
    t_sketch *x = sketch({16, 16});
    std::vector<Block> b = shape(x, "cube", {2.0});
    // The first slice count is halved: 40 / 2 = 20 strips for each of the six faces, each with 21
    // pairs.
    ASSERT_EQ(b.size(), 6u * 20u);
    int corners_seen = 0;
    for (const Block &strip : b) {
        ASSERT_EQ(strip.v.size(), 42u);
        for (const Vertex &v : strip.v) {
            // A point is on the surface of a cube of half-size 2 when its largest coordinate is 2
            // in absolute value.
            const double m = std::max({std::fabs(v.pos[0]), std::fabs(v.pos[1]), std::fabs(v.pos[2])});
            EXPECT_NEAR(m, 2.0, kEps);
            // the face normal points along the coordinate on the face
            const V3 on_face = {v.normal[0] * 2, v.normal[1] * 2, v.normal[2] * 2};
            // A face normal has a single component other than 0, and twice that component is the
            // face's place on its axis: a normal of (0, 0, -1) asks for z = -2. This also catches
            // normals that point inwards.
            for (int k = 0; k < 3; k++) {
                if (v.normal[k] != 0) {
                    EXPECT_EQ(v.pos[k], on_face[k]);
                }
            }
            if (std::fabs(v.pos[0]) == 2 && std::fabs(v.pos[1]) == 2 && std::fabs(v.pos[2]) == 2)
                corners_seen++;
        }
    }
    // Being on a face is not enough, since cells that stopped short of the edges would pass as
    // well. Reaching a corner shows that faces are covered out to their ends.
    EXPECT_GT(corners_seen, 0);
    // a box of its three half-sizes
    for (const Vertex &v : all_vertices(shape(x, "cube", {1.0, 2.0, 3.0}))) {
        EXPECT_LE(std::fabs(v.pos[0]), 1.0);
        EXPECT_LE(std::fabs(v.pos[1]), 2.0);
        EXPECT_LE(std::fabs(v.pos[2]), 3.0);
    }
    // 1 halves to 0: nothing inside the frame; 3 gives one cell per face
    send(x, "shapeslice", {1.0});
    // The frame is still pushed and popped once when there is nothing to draw, so an early way out
    // cannot unbalance the matrix stack.
    const std::vector<std::string> none = texts(record(x, "cube"));
    EXPECT_EQ(std::count(none.begin(), none.end(), std::string("glPushMatrix")), 1);
    EXPECT_EQ(std::count(none.begin(), none.end(), std::string("glPopMatrix")), 1);
    EXPECT_TRUE(shape(x, "cube").empty());
    send(x, "shapeslice", {3.0});
    // 3 / 2 rounds down to 1, so each face is one cell: one strip of two pairs.
    b = shape(x, "cube");
    ASSERT_EQ(b.size(), 6u);
    // The first face is the one at z 1. Its strip goes from x 1 to x -1, and within each pair from
    // y -1 to y 1.
    const V3 first_face[4] = {xyz(1, -1, 1), xyz(1, 1, 1), xyz(-1, -1, 1), xyz(-1, 1, 1)};
    for (int i = 0; i < 4; i++)
        EXPECT_EQ(b[0].v[i].pos, first_face[i]);
    for (const Block &strip : b)
        EXPECT_EQ(strip.v.size(), 4u);
}

// ---- counts of 0 and below ----

struct CountRow {
    // Sent as shapeslice arguments; an empty list is a message without arguments and so sets both
    // counts to 0.
    std::vector<Arg> slices;
    const char *message;
    size_t blocks; // glBegin/glEnd pairs sent
    // The sum over the blocks, so a row can expect several blocks and still no vertices.
    size_t vertices;
};

// Sets the counts, sends the shape message without arguments and compares the totals. Setting the
// counts anew for each row keeps the rows independent of their order.
void expect_rows(t_sketch *x, const std::vector<CountRow> &rows)
{
    for (const CountRow &r : rows) {
        SCOPED_TRACE(std::string(r.message) + " after " + std::to_string(r.slices.size()) + " counts");
        send(x, "shapeslice", r.slices);
        const std::vector<SketchGlCall> calls = record(x, r.message);
        // A step computed as a range divided by a count of 0 would be infinite or NaN, and this
        // would show it in the recorded arguments.
        EXPECT_TRUE(all_finite(calls)) << "no NaN reaches GL";
        const std::vector<Block> b = blocks(calls);
        EXPECT_EQ(b.size(), r.blocks);
        EXPECT_EQ(all_vertices(b).size(), r.vertices);
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    }
}

TEST_F(SketchShape, ZeroCountsSendNoNanAndDrawNothing)
{
    RecordGuard guard;
    t_sketch *x = sketch({16, 16});
    send(x, "default2d");
    // With a count of 0 a loop that includes its end still runs once, which is where the single
    // rim vertex comes from. Neither a fan of two vertices nor a line strip of one makes a
    // primitive, so nothing is painted.
    expect_rows(x, {
                       {{}, "circle", 1, 2}, // the centre and the one rim vertex
                       {{}, "framecircle", 1, 1},
                       {{}, "ellipse", 1, 2},
                       {{}, "plane", 0, 0},
                       {{}, "roundedplane", 8, 4}, // the fans keep their centres
                       {{}, "sphere", 0, 0},
                       {{}, "cylinder", 0, 0},
                       {{}, "torus", 0, 0},
                       {{}, "cube", 0, 0},
                   });
    // the one rim vertex of a circle sits at its start angle
    const std::vector<Block> b = shape(x, "circle", {2.0, 90.0});
    ASSERT_EQ(b.size(), 1u);
    ASSERT_EQ(b[0].v.size(), 2u);
    // The fraction along the arc counts as 0 when there are no slices, so the vertex stays at 90
    // degrees with radius 2.
    expect_near(b[0].v[1].pos, xyz(0, 2, 0));
    // and the picture is still the set-up's white
    kiv_jsurface *s = getsurface(x);
    ASSERT_NE(s, nullptr);
    const std::vector<kiv_atom_long> size = surface_size(s);
    // The whole picture is searched, and the first pixel that is not white ends the test rather
    // than reporting each one.
    for (kiv_int32 py = 0; py < size[1]; py++)
        for (kiv_int32 px = 0; px < size[0]; px++)
            ASSERT_EQ(surface_bytes(s, px, py), kWhite) << px << " " << py;
}

TEST_F(SketchShape, AZeroOrNegativeCountEmptiesTheLoopsOverIt)
{
    RecordGuard guard;
    t_sketch *x = sketch({16, 16});
    // The two counts act on different pieces of a rounded plane. With 0 and 5 the corners and side
    // bands remain, 48 + 24 = 72 vertices. With 5 and 0 there remain four lone centres and the
    // bands above and below, 4 + 24 = 28. A first count of -3 leaves a circle with its centre
    // alone, where 0 would still send one rim vertex.
    expect_rows(x, {
                       // a first count of 0 with rows: each row empty; the rounded
                       // plane keeps its corners (1 + 11 each) and side bands (6 pairs)
                       {{0.0, 5.0}, "plane", 5, 0},
                       {{0.0, 5.0}, "roundedplane", 8 + 5, 4 * 12 + 2 * 12},
                       {{0.0, 5.0}, "sphere", 5, 0},
                       {{0.0, 5.0}, "cylinder", 5, 0},
                       {{0.0, 5.0}, "torus", 5, 0},
                       // a second count of 0 with columns
                       {{5.0, 0.0}, "roundedplane", 8, 4 + 2 * 12},
                       {{5.0, 0.0}, "plane", 0, 0},
                       {{5.0, 0.0}, "sphere", 0, 0},
                       {{5.0, 0.0}, "torus", 0, 0},
                       // negative counts: empty strips with their pairs
                       {{-3.0, 5.0}, "sphere", 5, 0},
                       {{-3.0, 5.0}, "cylinder", 5, 0},
                       {{-3.0, 5.0}, "torus", 5, 0},
                       {{-3.0, 5.0}, "plane", 5, 0},
                       {{5.0, -2.0}, "sphere", 0, 0},
                       {{-3.0}, "circle", 1, 1},
                       {{-2.0}, "cube", 0, 0},
                   });
}

// ---- the picture ----

TEST_F(SketchShape, ABlackCircleCoversTheCentreAndNotTheCorners)
{
    for (int fsaa : {1, 0}) {
        SCOPED_TRACE(fsaa);
        // Each pass makes its own sketch, so the picture of the antialiased pass cannot help the
        // other one succeed.
        t_sketch *x = sketch({32, 32});
        set(x, "fsaa", {fsaa});
        send(x, "default2d");
        send(x, "circle");
        kiv_jsurface *s = getsurface(x);
        ASSERT_NE(s, nullptr);
        const std::vector<kiv_atom_long> size = surface_size(s);
        const kiv_int32 w = kiv_int32(size[0]), h = kiv_int32(size[1]);
        EXPECT_EQ(surface_bytes(s, w / 2, h / 2), (std::vector<int>{0, 0, 0, 255}));
        // The circle of radius 1 touches the middle of each side of the view from -1 to 1, while
        // the corners lie about 1.41 from its centre.
        for (auto [px, py] : {std::pair{0, 0}, {w - 1, 0}, {0, h - 1}, {w - 1, h - 1}})
            EXPECT_EQ(surface_bytes(s, px, py), kWhite);
        drop(x);
    }
}

} // namespace
