// The pen and the primitives: the GL calls each command makes, the pen
// after it, the normals, the open glbegin block, and the target the
// prologue makes current.
#include "draw_test_util.h"

using namespace objtest;

namespace {

using SketchPen = SketchTest;

// The mode is written as a plain number: GL_LINES gives "glBegin 1".
std::string begin(GLenum mode)
{
    return call("glBegin", {double(mode)});
}

// Names the vector form of the call, so a primitive sending glVertex3f would not match, although
// blocks accepts both forms.
std::string vertex(double x, double y, double z)
{
    return call("glVertex3fv", {x, y, z});
}

// Numbers are written with %g, to six digits, which is why a slanted normal can be given as
// 0.707107 in the rows.
std::string normal(double x, double y, double z)
{
    return call("glNormal3fv", {x, y, z});
}

const std::string kEnd = "glEnd";

TEST_F(SketchPen, EachCommandSendsItsPrimitiveAndLeavesThePen)
{
    struct Row {
        const char *name;
        // The pen on entry, written straight into the sketch.
        std::vector<double> pen_before;
        const char *message;
        std::vector<Arg> args;
        // The whole list in order, so an extra GL call fails a row just as a missing one does.
        std::vector<std::string> calls;
        std::vector<float> pen_after;
    } const rows[] = {
        {"point with none", {1, 2, 3}, "point", {}, {begin(GL_POINTS), vertex(0, 0, 0), kEnd}, {0, 0, 0}},
        {"point", {0, 0, 0}, "point", {4.0, 5.0}, {begin(GL_POINTS), vertex(4, 5, 0), kEnd}, {4, 5, 0}},
        {"move with none", {1, 2, 3}, "move", {}, {}, {1, 2, 3}},
        {"move", {1, 2, 3}, "move", {1.0, -1.0, 0.5}, {}, {2, 1, 3.5}},
        {"moveto 3", {1, 2, 3}, "moveto", {3.0}, {}, {3, 0, 0}},
        {"line of no length", {1, 2, 3}, "line", {0.0, 0.0, 0.0},
         {begin(GL_LINES), vertex(1, 2, 3), vertex(1, 2, 3), kEnd}, {1, 2, 3}},
        {"line", {1, 2, 3}, "line", {1.0, 1.0}, {begin(GL_LINES), vertex(1, 2, 3), vertex(2, 3, 3), kEnd}, {2, 3, 3}},
        {"lineto", {1, 2, 3}, "lineto", {0.0, 1.0}, {begin(GL_LINES), vertex(1, 2, 3), vertex(0, 1, 0), kEnd},
         {0, 1, 0}},
        {"linesegment 1 2 3", {5, 5, 5}, "linesegment", {1.0, 2.0, 3.0},
         {begin(GL_LINES), vertex(1, 2, 3), vertex(0, 0, 0), kEnd}, {0, 0, 0}},
        {"tri counter-clockwise", {0, 0, 0}, "tri", {0.0, 0.0, 0.0, 2.0, 0.0, 0.0, 0.0, 2.0, 0.0},
         {begin(GL_TRIANGLES), normal(0, 0, 1), vertex(0, 0, 0), normal(0, 0, 1), vertex(2, 0, 0), normal(0, 0, 1),
          vertex(0, 2, 0), kEnd},
         {0, 2, 0}},
        {"collinear tri", {0, 0, 0}, "tri", {0.0, 0.0, 0.0, 1.0, 1.0, 1.0, 2.0, 2.0, 2.0},
         {begin(GL_TRIANGLES), normal(0, 0, 0), vertex(0, 0, 0), normal(0, 0, 0), vertex(1, 1, 1), normal(0, 0, 0),
          vertex(2, 2, 2), kEnd},
         {2, 2, 2}},
        {"frametri clockwise", {0, 0, 0}, "frametri", {0.0, 0.0, 0.0, 0.0, 3.0, 0.0, 3.0, 0.0, 0.0},
         {begin(GL_LINE_LOOP), normal(0, 0, -1), vertex(0, 0, 0), normal(0, 0, -1), vertex(0, 3, 0),
          normal(0, 0, -1), vertex(3, 0, 0), kEnd},
         {3, 0, 0}},
        {"quad with six", {1, 1, 1}, "quad", {1.0, 0.0, 0.0, 0.0, 1.0, 0.0},
         {begin(GL_QUADS), normal(0, 0, 1), vertex(1, 0, 0), normal(0, 0, 1), vertex(0, 1, 0), normal(0, 0, 0),
          vertex(0, 0, 0), normal(0, 0, 0), vertex(0, 0, 0), kEnd},
         {0, 0, 0}},
        // a square lifted at one corner: each corner's own normal
        {"framequad not planar", {0, 0, 0}, "framequad",
         {0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 1.0, 1.0, 1.0, 0.0, 1.0, 0.0},
         {begin(GL_LINE_LOOP), normal(0, 0, 1), vertex(0, 0, 0), normal(0, -0.707107, 0.707107), vertex(1, 0, 0),
          normal(-0.57735, -0.57735, 0.57735), vertex(1, 1, 1), normal(-0.707107, 0, 0.707107), vertex(0, 1, 0),
          kEnd},
         {0, 1, 0}},
    };
    RecordGuard guard;
    t_sketch *x = sketch({16, 16});
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        // One sketch serves all the rows, so the pen is set afresh and nothing carries over from
        // the row before.
        for (int k = 0; k < 3; k++)
            x->pen[k] = float(r.pen_before[k]);
        // Sends the message, so it has to come before the pen is compared.
        EXPECT_EQ(texts(record(x, r.message, r.args)), r.calls);
        EXPECT_EQ(pen(x), r.pen_after);
    }
}

TEST_F(SketchPen, SuccessiveLinetosAreSeparateLines)
{
    RecordGuard guard;
    t_sketch *x = sketch({16, 16});
    // Puts the pen at the origin, the first of the ends below, before recording starts.
    send(x, "moveto");
    sketch_glrecord_start();
    send(x, "lineto", {1.0});
    send(x, "lineto", {1.0, 1.0});
    send(x, "lineto", {0.0, 1.0, 2.0});
    const std::vector<Block> b = blocks(sketch_glrecord_stop());
    // Three blocks of two vertices, not one strip. The count is asserted because the loop reads
    // ends[i + 1], and ends has four entries.
    ASSERT_EQ(b.size(), 3u);
    const V3 ends[4] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 2}};
    for (size_t i = 0; i < b.size(); i++) {
        EXPECT_EQ(b[i].mode, GLenum(GL_LINES));
        ASSERT_EQ(b[i].v.size(), 2u);
        // A line starts where the one before it ended: the second runs from 1 0 0 to 1 1 0.
        EXPECT_EQ(b[i].v[0].pos, ends[i]);
        EXPECT_EQ(b[i].v[1].pos, ends[i + 1]);
    }
}

TEST_F(SketchPen, ADrawingCommandEndsAnOpenBlockAndMovesDoNot)
{
    RecordGuard guard;
    t_sketch *x = sketch({16, 16});
    sketch_glrecord_start();
    // Opens a block as if a glbegin were under way; its glBegin heads the recorded list.
    sketch_glrecord_open_block(x, GL_LINE_STRIP);
    send(x, "move", {1.0});
    send(x, "moveto", {2.0, 2.0});
    EXPECT_EQ(x->inbegin, 1) << "move and moveto leave the block open";
    send(x, "point", {1.0, 1.0, 1.0});
    EXPECT_EQ(x->inbegin, 0);
    // The glEnd has to come before the point's own glBegin, since GL refuses a glBegin inside an
    // open block.
    EXPECT_EQ(texts(sketch_glrecord_stop()), (std::vector<std::string>{begin(GL_LINE_STRIP), kEnd, begin(GL_POINTS),
                                                                       vertex(1, 1, 1), kEnd}));
    // Asked once the block is closed, because glGetError is itself an error between glBegin and
    // glEnd.
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));

    // a shape ends it the same way, before its frame
    sketch_glrecord_start();
    sketch_glrecord_open_block(x, GL_TRIANGLES);
    send(x, "circle");
    const std::vector<SketchGlCall> calls = sketch_glrecord_stop();
    // Guards the indexing below: entry 0 is the block's glBegin, 1 its glEnd and 2 the first call
    // of the circle. glMatrixMode is not allowed inside a block, so the order matters here too.
    ASSERT_GE(calls.size(), 3u);
    EXPECT_EQ(text_of(calls[1]), kEnd);
    EXPECT_EQ(text_of(calls[2]), call("glMatrixMode", {double(GL_MODELVIEW)}));
    EXPECT_EQ(x->inbegin, 0);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(SketchPen, DrawingMakesTheObjectsTargetCurrent)
{
    RecordGuard guard;
    t_sketch *a = sketch({16, 16}), *b = sketch({24, 24});
    // Starts from b's target, so that a switch to a's can be seen.
    object_method_typed(b, sym("setcontext"), 0, nullptr, nullptr);
    ASSERT_EQ(sketch_target_getcurrent(), b->target);
    send(a, "move", {1.0});
    EXPECT_EQ(sketch_target_getcurrent(), b->target) << "a move draws nothing";
    send(a, "point");
    EXPECT_EQ(sketch_target_getcurrent(), a->target);
    // The switch goes back the other way, this time through a shape instead of a pen command.
    send(b, "sphere");
    EXPECT_EQ(sketch_target_getcurrent(), b->target);
}

// A line drawn in black lands on the picture where the pen puts it.
TEST_F(SketchPen, ALineShowsInThePicture)
{
    t_sketch *x = sketch({32, 32});
    send(x, "default2d");
    send(x, "moveto", {-1.0, 0.0});
    send(x, "lineto", {1.0, 0.0});
    kiv_jsurface *s = getsurface(x);
    ASSERT_NE(s, nullptr);
    const std::vector<kiv_atom_long> size = surface_size(s);
    const std::vector<int> row_above = surface_bytes(s, size[0] / 2, size[1] / 4);
    // A quarter of the way down the line does not reach, so the background must show there. This
    // also proves that the picture is not simply dark all over.
    EXPECT_EQ(row_above, kWhite);
    int dark = 0;
    // The line lies on the boundary between the two middle rows and may be drawn in either, so
    // four rows are searched: 14 to 17 when the surface is 32 high. Index 2 is the red byte.
    for (kiv_int32 y = size[1] / 2 - 2; y <= size[1] / 2 + 1; y++)
        if (surface_bytes(s, size[0] / 2, y)[2] < 128)
            dark++;
    EXPECT_GE(dark, 1) << "the line crosses the middle column";
}

// Without the root sketch there is no root target, and a sketch made here has a null target.
class PenWithoutTarget : public SketchTest {
protected:
    PenWithoutTarget() { with_root = false; }
};

TEST_F(PenWithoutTarget, CommandsMoveThePenAndDrawNothing)
{
    RecordGuard guard;
    t_sketch *x = sketch({16, 16});
    // The premise of the test: with a target the commands would draw.
    ASSERT_EQ(x->target, nullptr);
    kivtest::ConsoleMark mark;
    EXPECT_TRUE(record(x, "lineto", {1.0, 2.0, 3.0}).empty());
    // The pen moves although nothing was drawn, so later commands still start from the right
    // place.
    EXPECT_EQ(pen(x), (std::vector<float>{1, 2, 3}));
    EXPECT_TRUE(record(x, "circle").empty());
    EXPECT_TRUE(record(x, "cube").empty());
    // Shapes leave the pen where lineto put it.
    EXPECT_EQ(pen(x), (std::vector<float>{1, 2, 3}));
    // Drawing without a target is silent: nothing was posted since the mark.
    EXPECT_TRUE(mark.lines().empty());
}

} // namespace
