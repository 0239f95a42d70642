// Strokes: the class a style makes, the points and their parameters, the
// sampled curves (open and closed), the ribbon's drawing modes, refused
// sample counts, and the picture a ribbon makes.
#include "draw_test_util.h"

#include "stroke.h"
#include "stroke_record.h"

#include <functional>
#include <limits>

using namespace objtest;

namespace {

// Adds the two stroke classes to the base set-up, so that beginstroke has something to make in
// each test.
class SketchStroke : public SketchTest {
protected:
    void SetUp() override
    {
        // A failed ASSERT inside the base set-up returns from that function alone. The wrapper
        // stops this one as well, so the classes are not set up on top of a failed base.
        ASSERT_NO_FATAL_FAILURE(SketchTest::SetUp());
        ASSERT_EQ(sketch_stroke_line_init(), 0);
        ASSERT_EQ(sketch_stroke_basic2d_init(), 0);
    }
};

// One message with its arguments, kept as data so that a table row can describe a whole stroke
// before any sketch exists.
struct Step {
    const char *message;
    std::vector<Arg> args;
};

// Gives two coordinates only. For a line, which has a third, z then stays at its starting value of
// 0.
Step pt(double x, double y)
{
    return {"strokepoint", {x, y}};
}

Step param(const char *name, std::vector<Arg> values = {})
{
    // The name travels as the first argument of strokeparam: param("color", {1.0}) sends color 1,
    // and param("closed") sends the name alone.
    values.insert(values.begin(), name);
    return {"strokeparam", values};
}

// The two recordings of one message: the GL calls it sent, and a note for each time a curve was
// evaluated.
struct Drawn {
    std::vector<SketchGlCall> calls;
    std::vector<StrokeEvalNote> evals;
};

// Both recorders on around one message.
Drawn recorded(t_sketch *x, const char *message, const std::vector<Arg> &args = {})
{
    // Both recorders start right before the message, so nothing sent earlier while the stroke was
    // being built is in the result.
    sketch_glrecord_start();
    stroke_record_start();
    send(x, message, args);
    return {sketch_glrecord_stop(), stroke_record_stop()};
}

// Leaves the stroke open, so a test can look at its points through current(). The caller has to
// end it.
void begin_with(t_sketch *x, const std::vector<Arg> &style, const std::vector<Step> &steps)
{
    send(x, "beginstroke", style);
    for (const Step &s : steps)
        send(x, s.message, s.args);
}

// A stroke of the style built from the steps, then ended under the recorders.
Drawn stroke(t_sketch *x, const std::vector<Arg> &style, const std::vector<Step> &steps)
{
    // Just endstroke is recorded, because that is where an open stroke is evaluated and drawn.
    begin_with(x, style, steps);
    return recorded(x, "endstroke");
}

// The sketch holds its stroke as an untyped pointer. The result is good until the next endstroke
// or beginstroke, both of which free the stroke, and is null when none is open.
t_stroke *current(t_sketch *x)
{
    return static_cast<t_stroke *>(x->stroke);
}

// One order per field. -1 marks a field that is constant over the stroke; a positive number is the
// order of the curve the field follows from point to point.
std::vector<int> orders_of(const t_stroke *s)
{
    return std::vector<int>(s->points->orders, s->points->orders + s->points->nfields);
}

std::vector<double> row_of(const t_stroke *s, kiv_int32 i)
{
    // The values are read as an array of r->count numbers belonging to the row. A missing row
    // gives an empty vector, so a comparison fails instead of reading through null.
    const auto *r = static_cast<const t_stroke_row *>(linklist_getindex(s->points->rows, i));
    return r ? std::vector<double>(stroke_row_values(r), stroke_row_values(r) + r->count) : std::vector<double>{};
}

std::vector<std::string> colour_calls(const std::vector<SketchGlCall> &calls)
{
    // Keeps the order of the calls, which tells where along the stroke a colour was set as well as
    // how often.
    std::vector<std::string> out;
    for (const SketchGlCall &c : calls)
        if (is(c, "glColor4f"))
            out.push_back(text_of(c));
    return out;
}

std::vector<GLenum> modes(const std::vector<Block> &bs)
{
    std::vector<GLenum> out;
    for (const Block &b : bs)
        out.push_back(b.mode);
    return out;
}

// ---- the classes ----

TEST_F(SketchStroke, TheStyleChoosesTheClass)
{
    // The ribbon class is made for the one name basic2d. No style, a number, basic3d and an
    // unknown name each give a line, so a wrong style still leaves a usable stroke.
    struct Row {
        std::vector<Arg> style;
        const char *cls;
    } const rows[] = {
        {{}, "sketch_stroke_line"},
        {{3.0}, "sketch_stroke_line"},
        {{kiv_atom_long(2)}, "sketch_stroke_line"},
        {{"basic3d"}, "sketch_stroke_line"},
        {{"line"}, "sketch_stroke_line"},
        {{"fancy"}, "sketch_stroke_line"},
        {{"basic2d"}, "sketch_stroke_basic2d"},
    };
    t_sketch *x = sketch({16, 16});
    for (const Row &r : rows) {
        SCOPED_TRACE(r.cls);
        send(x, "beginstroke", r.style);
        ASSERT_NE(x->stroke, nullptr);
        EXPECT_STREQ(object_classname(x->stroke)->name, r.cls);
        send(x, "endstroke");
        EXPECT_EQ(x->stroke, nullptr);
    }
}

TEST_F(SketchStroke, BeginstrokeDrawsAndFreesTheOpenStrokeFirst)
{
    RecordGuard guard;
    t_sketch *x = sketch({16, 16});
    begin_with(x, {}, {{"strokepoint", {0.0, 0.0, 0.0}}, {"strokepoint", {1.0, 0.0, 0.0}}});
    void *open = x->stroke;
    // The serial has to be read while the stroke is alive. The new stroke may be given the same
    // address, so the pointer alone could not tell whether the old one is gone.
    const uint64_t serial = object_serial(open);
    const Drawn d = recorded(x, "beginstroke", {"basic2d"});
    EXPECT_EQ(object_islive(open, serial), 0);
    ASSERT_NE(x->stroke, nullptr);
    EXPECT_STREQ(object_classname(x->stroke)->name, "sketch_stroke_basic2d");
    const std::vector<Block> b = blocks(d.calls);
    // What was drawn is the old stroke: a line strip over the one span between its two points, 20
    // segments and so 21 samples.
    ASSERT_EQ(b.size(), 1u);
    EXPECT_EQ(b[0].mode, GLenum(GL_LINE_STRIP));
    EXPECT_EQ(b[0].v.size(), 21u);
    // One evaluation, for the old stroke; the new one has no points yet and is not evaluated until
    // it ends.
    ASSERT_EQ(d.evals.size(), 1u);
    send(x, "endstroke");
}

TEST_F(SketchStroke, MessagesWithoutAStrokeDoNothing)
{
    RecordGuard guard;
    t_sketch *x = sketch({16, 16});
    // A point, a parameter and an end arrive with no stroke open. They must neither draw nor
    // evaluate nor begin a stroke on their own.
    for (const Step &s : {pt(1, 2), param("color", {1.0}), Step{"endstroke", {}}}) {
        const Drawn d = recorded(x, s.message, s.args);
        EXPECT_TRUE(d.calls.empty());
        EXPECT_TRUE(d.evals.empty());
    }
    EXPECT_EQ(x->stroke, nullptr);
}

// ---- points and samples ----

TEST_F(SketchStroke, ThreePointsGiveTwoSpansOfTwentyOneSamples)
{
    RecordGuard guard;
    t_sketch *x = sketch({16, 16});
    const Drawn d = stroke(x, {}, {pt(0, 0), pt(1, 0), pt(2, 0)});
    ASSERT_EQ(d.evals.size(), 1u);
    const StrokeEvalNote &e = d.evals[0];
    // Each span has 20 segments and 21 samples, both ends included, so two spans make 42.
    EXPECT_EQ(e.samples, 42);
    ASSERT_EQ(e.fields[0].size(), 42u);
    EXPECT_EQ(e.fields[0].front(), 0.0);
    EXPECT_EQ(e.fields[0].back(), 2.0);
    // Sample 20 ends the first span and sample 21 starts the second; they must be equal for the
    // line to join without a gap.
    EXPECT_EQ(e.fields[0][20], e.fields[0][21]) << "neighbouring spans repeat their common end";
    // The points advance along x, so a sample that went back would mean an overshoot or spans in
    // the wrong order.
    for (size_t i = 1; i < 42; i++)
        EXPECT_GE(e.fields[0][i], e.fields[0][i - 1]);
    EXPECT_EQ(e.fields[1], std::vector<double>(42, 0.0));
    EXPECT_EQ(e.fields[2], std::vector<double>(42, 0.0));
    // the line strip goes through the same samples
    const std::vector<Block> b = blocks(d.calls);
    ASSERT_EQ(b.size(), 1u);
    ASSERT_EQ(b[0].v.size(), 42u);
    EXPECT_EQ(b[0].v.front().pos, (V3{0, 0, 0}));
    EXPECT_EQ(b[0].v.back().pos, (V3{2, 0, 0}));
    // A constant colour is sent once for the whole strip, not again at each vertex.
    EXPECT_EQ(colour_calls(d.calls), (std::vector<std::string>{"glColor4f 0 0 0 1"}));
}

TEST_F(SketchStroke, APointWithoutArgumentsRepeatsThePreviousOne)
{
    t_sketch *x = sketch({16, 16});
    // Missing coordinates are filled in one by one from the point before: no arguments repeat
    // both, and a lone 3 replaces x and keeps y.
    begin_with(x, {"basic2d"}, {pt(1, 0.1), {"strokepoint", {}}, {"strokepoint", {3.0}}});
    t_stroke *s = current(x);
    EXPECT_EQ(s->npoints, 3);
    // 0.1 has no exact binary form, so the float and the double differ. Comparing with plain 0.1
    // would fail.
    const double y = double(0.1f); // narrowed to single precision
    EXPECT_EQ(row_of(s, 0), row_of(s, 1));
    EXPECT_EQ(row_of(s, 1)[0], 1.0);
    EXPECT_EQ(row_of(s, 1)[1], y);
    EXPECT_EQ(row_of(s, 2)[0], 3.0);
    EXPECT_EQ(row_of(s, 2)[1], y);
    send(x, "endstroke");
}

TEST_F(SketchStroke, OnePointOrNoneDrawsTheEmptyCases)
{
    RecordGuard guard;
    t_sketch *x = sketch({16, 16});
    // a line of one point: an empty strip in its colour
    Drawn d = stroke(x, {}, {param("color", {1.0, 0.0, 0.0}), pt(1, 1)});
    EXPECT_EQ(texts(d.calls), (std::vector<std::string>{"glColor4f 1 0 0 1", call("glBegin", {GL_LINE_STRIP}),
                                                        "glEnd"}));
    // a colour made varying after the one point: the point's own colour
    d = stroke(x, {}, {pt(1, 1), param("color", {1.0, 0.0, 0.0})});
    EXPECT_EQ(colour_calls(d.calls), (std::vector<std::string>{"glColor4f 0 0 0 1"}));
    // a ribbon of one point draws nothing
    d = stroke(x, {"basic2d"}, {pt(1, 1)});
    EXPECT_TRUE(d.calls.empty());
    // The evaluation still runs and yields no samples, which differs from the case without points,
    // where no result is made at all.
    ASSERT_EQ(d.evals.size(), 1u);
    EXPECT_EQ(d.evals[0].samples, 0);
    // no points: the evaluation fails
    for (const char *style : {"line", "basic2d"}) {
        d = stroke(x, {style}, {});
        EXPECT_TRUE(d.calls.empty());
        ASSERT_EQ(d.evals.size(), 1u);
        EXPECT_FALSE(d.evals[0].made);
    }
}

// ---- parameters ----

TEST_F(SketchStroke, ParametersSetTheFieldsTheirOrdersAndTheCount)
{
    using Check = std::function<void(const t_stroke *, const StrokeEvalNote &)>;
    // A line's seven fields are x, y, z and the four colour components. By default the position
    // follows a curve of order 3 and the colour is constant.
    const std::vector<int> kLine = {3, 3, 3, -1, -1, -1, -1};
    // A ribbon's twelve fields are x and y, the colour in 2 to 5, the outline colour in 6 to 9,
    // the width in 10 and the texture value in 11.
    const std::vector<int> kRibbon = {3, 3, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
    // Builds an expected list from the default by naming just the fields that changed, so a row
    // shows what its parameters did.
    auto ribbon = [&](std::initializer_list<std::pair<int, int>> changed) {
        std::vector<int> o = kRibbon;
        for (auto [f, order] : changed)
            o[size_t(f)] = order;
        return o;
    };
    const Check none = [](const t_stroke *, const StrokeEvalNote &) {};
    // Each row gives the steps, then the orders and segments they must lead to, and a check on the
    // sampled values. A parameter set before the first point leaves its field constant; set after
    // a point, it makes the field vary, with the new value starting at the next point added.
    struct Row {
        const char *name;
        const char *style;
        std::vector<Step> steps;
        std::vector<int> orders;
        kiv_int32 segments;
        Check check;
    } const rows[] = {
        {"color before the first point colours the whole stroke", "basic2d",
         {param("color", {1.0, 0.5}), pt(0, 0), pt(1, 0), pt(2, 0)}, kRibbon, 20,
         [](const t_stroke *, const StrokeEvalNote &e) {
             // The colour 1 0.5 is filled up with blue 0 and alpha 1. Fields 6 to 9 follow it,
             // because no outline colour of their own was given. A constant field holds one value
             // rather than one per sample.
             for (auto [f, v] : {std::pair{2, 1.0}, {3, 0.5}, {4, 0.0}, {5, 1.0}, {6, 1.0}, {7, 0.5}, {9, 1.0}})
                 EXPECT_EQ(e.fields[size_t(f)], std::vector<double>{v}) << f;
         }},
        {"color after the second point runs from the old colour to the new", "basic2d",
         {param("order", {kiv_atom_long(1)}), pt(0, 0), pt(1, 0), param("color", {1.0}), pt(2, 0)},
         ribbon({{0, 1}, {1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}}), 20,
         [](const t_stroke *s, const StrokeEvalNote &e) {
             // The colour arrives after the second point, so that point keeps red 0 and the third
             // is the first with red 1.
             EXPECT_EQ(row_of(s, 1)[2], 0.0);
             EXPECT_EQ(row_of(s, 2)[2], 1.0);
             const std::vector<double> &red = e.fields[2];
             ASSERT_EQ(red.size(), 42u);
             for (size_t i = 0; i <= 21; i++)
                 EXPECT_EQ(red[i], 0.0) << i; // the first two points
             // At order 1 the values are joined by straight lines. Samples 21 to 41 make up the
             // second span, so sample 31 is 10 of 20 steps along and gives 0.5.
             EXPECT_DOUBLE_EQ(red[31], 0.5);
             EXPECT_EQ(red[41], 1.0);
             EXPECT_EQ(e.fields[3], std::vector<double>(42, 0.0));
             EXPECT_EQ(e.fields[10], std::vector<double>{0.001}); // still constant
         }},
        {"color after the second point at order 3", "basic2d",
         {pt(0, 0), pt(1, 0), param("color", {1.0, 1.0, 1.0}), pt(2, 0)}, ribbon({{2, 3}, {3, 3}, {4, 3}, {5, 3}}),
         20,
         [](const t_stroke *, const StrokeEvalNote &e) {
             // At order 3 the exact values between the ends are left open; the test asks that
             // green starts at the old colour, ends at the new and never turns back.
             const std::vector<double> &g = e.fields[3];
             ASSERT_EQ(g.size(), 42u);
             EXPECT_EQ(g.front(), 0.0);
             EXPECT_EQ(g.back(), 1.0);
             for (size_t i = 1; i < g.size(); i++)
                 EXPECT_GE(g[i], g[i - 1]);
         }},
        {"order 0 is raised to 1", "line", {param("order", {0.0}), pt(0, 0), pt(1, 0)}, {1, 1, 1, -1, -1, -1, -1},
         20, none},
        {"order 100 is lowered to 64", "basic2d", {param("order", {100.0}), pt(0, 0), pt(1, 0)},
         ribbon({{0, 64}, {1, 64}}), 20,
         [](const t_stroke *, const StrokeEvalNote &e) {
             // Order 64 with two points still gives one span of 21 samples that starts and ends on
             // the points, although a curve of that order needs far more control values than there
             // are points.
             EXPECT_EQ(e.fields[0].size(), 21u);
             EXPECT_EQ(e.fields[0].front(), 0.0);
             EXPECT_EQ(e.fields[0].back(), 1.0);
         }},
        {"order with none keeps the order", "line", {param("order"), pt(0, 0)}, kLine, 20, none},
        {"segments 0 is raised to 1", "line", {param("segments", {0.0}), pt(0, 0), pt(1, 0), pt(2, 0)}, kLine, 1,
         [](const t_stroke *, const StrokeEvalNote &e) {
             // the last point repeated as the extra control values pulls the
             // middle towards the end
             const std::vector<double> want = {0, 1.75, 1.75, 2};
             ASSERT_EQ(e.fields[0].size(), want.size());
             for (size_t i = 0; i < want.size(); i++)
                 EXPECT_DOUBLE_EQ(e.fields[0][i], want[i]) << i;
         }},
        {"slices sets the segments", "basic2d", {param("slices", {5.0}), pt(0, 0), pt(1, 0), pt(2, 0)}, kRibbon, 5,
         [](const t_stroke *, const StrokeEvalNote &e) { EXPECT_EQ(e.samples, 12); }},
        {"segments with none leaves them", "line", {param("segments", {7.0}), param("segments"), pt(0, 0)}, kLine,
         7, none},
        {"line colour after a point varies", "line", {pt(0, 0), param("color", {1.0}), pt(1, 0)},
         {3, 3, 3, 3, 3, 3, 3}, 20, none},
        {"line alpha before any point", "line", {param("alpha", {0.25}), pt(0, 0), pt(1, 0)}, kLine, 20,
         [](const t_stroke *, const StrokeEvalNote &e) { EXPECT_EQ(e.fields[6], std::vector<double>{0.25}); }},
        {"line ignores the ribbon's names", "line",
         {pt(0, 0), param("scale", {2.0}), param("outcolor", {1.0}), param("closed"), param("texture", {1.0})}, kLine,
         20, none},
        {"scale and texture after a point vary", "basic2d",
         {pt(0, 0), param("scale", {0.2}), param("texture", {1.0}), pt(1, 0)}, ribbon({{10, 3}, {11, 3}}), 20,
         [](const t_stroke *, const StrokeEvalNote &e) {
             // The first point was stored before scale was sent and so keeps the default width of
             // 0.001; the second has 0.2.
             EXPECT_EQ(e.fields[10].front(), 0.001);
             EXPECT_DOUBLE_EQ(e.fields[10].back(), 0.2);
             EXPECT_EQ(e.fields[11].back(), 1.0);
         }},
        {"outcolor keeps its own colour", "basic2d",
         {param("outcolor", {0.0, 1.0}), param("color", {1.0}), pt(0, 0), pt(1, 0)}, kRibbon, 20,
         [](const t_stroke *s, const StrokeEvalNote &e) {
             // Once outcolor has been given, its flag stops a later color from writing the
             // outline's fields, so red goes to field 2 while fields 6 and 7 keep 0 and 1.
             EXPECT_EQ(s->flags, kiv_uint32(STROKE_OUTLINE | STROKE_OUTCOLOR));
             EXPECT_EQ(e.fields[2], std::vector<double>{1.0});
             EXPECT_EQ(e.fields[6], std::vector<double>{0.0});
             EXPECT_EQ(e.fields[7], std::vector<double>{1.0});
         }},
        {"alpha after a point varies the colour", "basic2d", {pt(0, 0), param("alpha", {0.5})},
         ribbon({{2, 3}, {3, 3}, {4, 3}, {5, 3}}), 20, none},
        {"names needing a value and given none change nothing", "basic2d",
         {pt(0, 0), param("scale"), param("color"), param("outcolor"), param("texture"), param("alpha"),
          param("outline")},
         kRibbon, 20,
         [](const t_stroke *s, const StrokeEvalNote &) { EXPECT_EQ(s->flags, kiv_uint32(STROKE_OUTLINE)); }},
        {"unknown and numeric names are ignored", "basic2d",
         {pt(0, 0), param("width", {5.0}), {"strokeparam", {3.0, 5.0}}, {"strokeparam", {}}}, kRibbon, 20,
         [](const t_stroke *s, const StrokeEvalNote &) { EXPECT_EQ(row_of(s, 0)[10], 0.001); }},
        {"outline 0 clears the flag and closed sets it on the list", "basic2d",
         {param("outline", {0.0}), param("closed"), pt(0, 0)}, kRibbon, 20,
         [](const t_stroke *s, const StrokeEvalNote &) {
             // The flag is needed in two places: stroke_evaluate is handed the point list and not
             // the stroke, so it can learn from the list alone that the curve closes.
             EXPECT_EQ(s->flags, kiv_uint32(STROKE_CLOSED));
             EXPECT_EQ(s->points->flags, kiv_int32(STROKE_CLOSED));
         }},
    };
    RecordGuard guard;
    t_sketch *x = sketch({16, 16});
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        begin_with(x, {r.style}, r.steps);
        const t_stroke *s = current(x);
        ASSERT_NE(s, nullptr);
        // Compared before the evaluation, so these are the orders as the parameters left them.
        EXPECT_EQ(orders_of(s), r.orders);
        EXPECT_EQ(s->segments, r.segments);
        stroke_record_start();
        // the checks read the point list, so the stroke is evaluated here and
        // ended afterwards
        t_stroke_eval *e = stroke_evaluate(s->points, s->segments);
        std::vector<StrokeEvalNote> notes = stroke_record_stop();
        ASSERT_EQ(notes.size(), 1u);
        // Without a result there are no sampled values to look at, and the checks index straight
        // into the fields.
        if (e)
            r.check(s, notes[0]);
        stroke_eval_free(e);
        // The recorder has already stopped, so the evaluation made by this message does not add a
        // second note.
        send(x, "endstroke");
    }
}

// ---- the ribbon ----

TEST_F(SketchStroke, TheRibbonsDrawingModes)
{
    constexpr GLenum S = GL_TRIANGLE_STRIP, L = GL_LINES, O = GL_LINE_LOOP;
    // The rows cover the choice between two ways of drawing. One strip with an optional loop
    // serves a ribbon in one colour; with an outline in its own colour, or a texture together with
    // the outline, each segment is drawn separately. An open ribbon gets a cap at each end. The
    // closed one has four samples, so three segments, each a fill and its sides. An empty colour
    // list is not compared.
    struct Row {
        const char *name;
        std::vector<Step> params;
        bool textured;
        std::vector<GLenum> modes;
        std::vector<std::string> colours;
    } const rows[] = {
        {"the default: one strip and its loop in black", {}, false, {S, O}, {"glColor4f 0 0 0 1"}},
        {"no outline: the strip alone", {param("outline", {0.0})}, false, {S}, {"glColor4f 0 0 0 1"}},
        {"an outline colour: segment by segment with sides and caps",
         {param("outcolor", {1.0, 0.0, 0.0})},
         false,
         // the fill, the start cap, the sides, the end cap
         {S, L, L, L},
         {"glColor4f 0 0 0 1", "glColor4f 1 0 0 1", "glColor4f 1 0 0 1", "glColor4f 1 0 0 1"}},
        {"closed: no caps", {param("outcolor", {1.0, 0.0, 0.0}), param("closed")}, false,
         // a closed list of two points has two spans: four samples
         {S, L, S, L, S, L}, {}},
        {"an outline colour without an outline: the strip", {param("outcolor", {1.0}), param("outline", {0.0})},
         false, {S}, {"glColor4f 0 0 0 1"}},
        {"textured with the outline: segment mode with caps", {}, true, {S, L, L, L}, {}},
        {"textured without the outline: the strip", {param("outline", {0.0})}, true, {S}, {"glColor4f 0 0 0 1"}},
    };
    RecordGuard guard;
    t_sketch *x = sketch({16, 16});
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        // One segment between two points keeps each expected list down to a single ribbon segment.
        // The row's own parameters come before the points, so they hold for the whole stroke.
        std::vector<Step> steps = {param("segments", {1.0})};
        steps.insert(steps.end(), r.params.begin(), r.params.end());
        steps.push_back(pt(0, 0));
        steps.push_back(pt(1, 0));
        begin_with(x, {"basic2d"}, steps);
        // glEnable acts on whichever context is current, so the sketch's own must be made current
        // before texturing is switched on for it.
        send(x, "setcontext");
        if (r.textured)
            glEnable(GL_TEXTURE_2D);
        const Drawn d = recorded(x, "endstroke");
        // Texturing stays on in the context until it is switched off, and the next row uses the
        // same sketch.
        glDisable(GL_TEXTURE_2D);
        const std::vector<Block> b = blocks(d.calls);
        EXPECT_EQ(modes(b), r.modes);
        if (!r.colours.empty()) {
            EXPECT_EQ(colour_calls(d.calls), r.colours);
        }
        // Both points lie on the x axis, so a vertex's y is its distance from the line, half of
        // 0.001. Texture coordinates are sent just when texturing is on.
        for (const Vertex &v : all_vertices(b)) {
            EXPECT_EQ(v.has_tex, r.textured);
            EXPECT_EQ(v.pos[2], 0.0);
            EXPECT_NEAR(std::abs(v.pos[1]), 0.0005, 1e-7) << "half the default width off the line";
        }
        EXPECT_TRUE(all_finite(d.calls));
    }
}

TEST_F(SketchStroke, TheDefaultRibbonIsAThousandthWideAndBlack)
{
    RecordGuard guard;
    t_sketch *x = sketch({16, 16});
    const Drawn d = stroke(x, {"basic2d"}, {param("segments", {1.0}), pt(0, 0), pt(2, 0)});
    const std::vector<Block> b = blocks(d.calls);
    ASSERT_EQ(b.size(), 2u);
    const float h = 0.0005f;
    // the strip: left then right of each sample; the loop: the right edge
    // forwards, then the left edge backwards
    auto at = [](double px, double py) { return V3{px, py, 0}; };
    // The strip alternates between the two edges so that its triangles fill the ribbon, while the
    // loop has to walk around the border; hence the same four corners in two orders.
    const std::vector<V3> strip = {at(0, h), at(0, -h), at(2, h), at(2, -h)};
    const std::vector<V3> loop = {at(0, -h), at(2, -h), at(2, h), at(0, h)};
    ASSERT_EQ(b[0].v.size(), strip.size());
    ASSERT_EQ(b[1].v.size(), loop.size());
    for (size_t i = 0; i < strip.size(); i++) {
        EXPECT_LT(dist(b[0].v[i].pos, strip[i]), 1e-9) << i;
        EXPECT_LT(dist(b[1].v[i].pos, loop[i]), 1e-9) << i;
    }
}

TEST_F(SketchStroke, ColourAndOutlineVaryPerSample)
{
    RecordGuard guard;
    t_sketch *x = sketch({16, 16});
    // segments 1, three points, the colour changed at the third: samples
    // 0, 1 | 1, 2 (four), so three segments each with its own colours
    const Drawn d = stroke(x, {"basic2d"},
                           {param("segments", {1.0}), param("order", {1.0}), pt(0, 0), pt(1, 0),
                            param("color", {1.0}), pt(2, 0)});
    const std::vector<Block> b = blocks(d.calls);
    constexpr GLenum S = GL_TRIANGLE_STRIP, L = GL_LINES;
    // Three segments: the first adds the start cap before its sides, the middle one has fill and
    // sides alone, and the last adds the end cap after its sides.
    EXPECT_EQ(modes(b), (std::vector<GLenum>{S, L, L, S, L, S, L, L}));
    // one colour before each pair of the strips and before each outline point
    const std::vector<std::string> cs = colour_calls(d.calls);
    EXPECT_EQ(cs.front(), "glColor4f 0 0 0 1");
    // The last call belongs to the end cap. It has the third point's red because the outline
    // follows the colour when outcolor was not given.
    EXPECT_EQ(cs.back(), "glColor4f 1 0 0 1");
    // Each of the three segments has two pairs in its fill and four points in its sides, and the
    // two caps take one colour each: 6 + 12 + 2 = 20.
    EXPECT_EQ(cs.size(), 3u * 2 + 3u * 4 + 2);
}

TEST_F(SketchStroke, SegmentModeReportsAPendingGlErrorAsYowser2)
{
    // Static because the hook is a plain function pointer: a lambda with a capture would not
    // convert to one.
    static unsigned int pending = 0;
    // Hands out the pending error once and 0 after that, as GL does, so code that reads errors
    // until there are none comes to an end.
    trq_gl_geterror_fn was = trq_gl_set_geterror([]() -> unsigned int { return std::exchange(pending, 0u); });
    t_sketch *x = sketch({16, 16});
    // The outline colour selects drawing segment by segment, the mode whose error report is
    // tested.
    begin_with(x, {"basic2d"}, {param("outcolor", {1.0}), pt(0, 0), pt(1, 0)});
    // Set after the points have been sent, so none of the earlier messages can use up the error
    // before endstroke asks for it.
    pending = GL_INVALID_VALUE;
    kivtest::ConsoleMark mark;
    send(x, "endstroke");
    // Put back right after the message, before anything is compared, so that the hook does not
    // stay in place for later tests.
    trq_gl_set_geterror(was);
    EXPECT_EQ(mark.lines(), (std::vector<std::string>{"sketch - YOWSER2:: GL Error: Invalid value"}));
}

// ---- closed strokes ----

TEST_F(SketchStroke, AClosedStrokeFollowsAPeriodicCurveThatCloses)
{
    struct Row {
        kiv_atom_long order;
        std::vector<std::pair<double, double>> points;
        // At order 1 the curve passes through the points, hence 0. For the triangle at order 3, a
        // cubic on even knots weighs a point and its neighbours by 4/6, 1/6 and 1/6, so near (0.5,
        // 1) it comes to y 4/6, a distance of 0.333, just under 0.34.
        double near; // how close the curve comes to each point
    } const rows[] = {
        {3, {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, 0.25},
        {1, {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, 0.0},
        {2, {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, 0.36},
        {5, {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, 0.5},
        {3, {{0, 0}, {1, 0}, {0.5, 1}}, 0.34},
        {64, {{0, 0}, {1, 0}}, 1.0},
    };
    RecordGuard guard;
    t_sketch *x = sketch({16, 16});
    for (const Row &r : rows) {
        SCOPED_TRACE(r.order);
        std::vector<Step> steps = {param("order", {r.order}), param("closed")};
        for (auto [px, py] : r.points)
            steps.push_back(pt(px, py));
        const Drawn d = stroke(x, {"basic2d"}, steps);
        ASSERT_EQ(d.evals.size(), 1u);
        const StrokeEvalNote &e = d.evals[0];
        ASSERT_TRUE(e.made);
        const std::vector<double> &xs = e.fields[0], &ys = e.fields[1];
        ASSERT_FALSE(xs.empty());
        // Closing adds a span from the last point back to the first: four points give 4 * 21 = 84
        // samples, where an open stroke would have 63.
        EXPECT_EQ(xs.size(), r.points.size() * 21) << "one span per point";
        for (size_t i = 0; i < xs.size(); i++) {
            ASSERT_TRUE(std::isfinite(xs[i]) && std::isfinite(ys[i])) << i << ": " << xs[i] << " " << ys[i];
            // A curve of this kind stays within the hull of its points, here inside the unit
            // square. The tiny margin allows for rounding, and a larger step outside would mean
            // weights that do not add up to 1.
            EXPECT_GE(xs[i], -1e-12);
            EXPECT_LE(xs[i], 1 + 1e-12);
            EXPECT_GE(ys[i], -1e-12);
            EXPECT_LE(ys[i], 1 + 1e-12);
        }
        // Exactly equal, not just close: a difference here would leave a visible seam where the
        // ribbon meets itself.
        EXPECT_EQ(xs.front(), xs.back());
        EXPECT_EQ(ys.front(), ys.back());
        for (auto [px, py] : r.points) {
            // Takes the nearest sample to each point, so the test holds wherever along the curve
            // that point is approached.
            double best = 1e9;
            for (size_t i = 0; i < xs.size(); i++)
                best = std::min(best, std::hypot(xs[i] - px, ys[i] - py));
            EXPECT_LE(best, r.near + 1e-12) << px << " " << py;
        }
        EXPECT_TRUE(all_finite(d.calls));
    }
}

// ---- counts that cannot be sized ----

TEST_F(SketchStroke, ASampleCountAboveTheCapIsRefusedBeforeAnyAllocation)
{
    struct Row {
        const char *style;
        kiv_atom_long segments;
        int points;
        // The count is kept in 64 bits because spans times segments plus one can outgrow 32: two
        // spans of 2147483647 segments give 2 * 2147483648 = 4294967296 samples. The last row is
        // the smallest count refused, one above the cap.
        int64_t samples;
    } const rows[] = {
        {"basic2d", 2147483647, 3, int64_t(2) * 2147483648},
        {"line", 2147483647, 3, int64_t(2) * 2147483648},
        {"line", kiv_atom_long(1) << 40, 2, 2147483648}, // saturated to the 32-bit count
        {"basic2d", kStrokeMaxSamples, 2, kStrokeMaxSamples + 1},
    };
    RecordGuard guard;
    t_sketch *x = sketch({16, 16});
    for (const Row &r : rows) {
        SCOPED_TRACE(r.samples);
        // Taken before the stroke is begun, so the comparison at the end covers the stroke object
        // and its points as well as the refused result.
        const kiv_atom_long blocks_before = sysmem_blockcount();
        std::vector<Step> steps = {param("segments", {r.segments})};
        for (int i = 0; i < r.points; i++)
            steps.push_back(pt(i, 0));
        const Drawn d = stroke(x, {r.style}, steps);
        EXPECT_TRUE(d.calls.empty()) << "nothing drawn";
        ASSERT_EQ(d.evals.size(), 1u);
        // The note carries the full count even though nothing was made, which shows that it was
        // computed without wrapping around.
        EXPECT_EQ(d.evals[0].samples, r.samples);
        EXPECT_EQ(d.evals[0].bytes, 0) << "no block asked for";
        EXPECT_FALSE(d.evals[0].made);
        EXPECT_EQ(sysmem_blockcount(), blocks_before) << "everything made for it freed";
    }
    // below the cap the same stroke is drawn
    const Drawn d = stroke(x, {"line"}, {param("segments", {kiv_atom_long(1000)}), pt(0, 0), pt(1, 0), pt(2, 0)});
    ASSERT_EQ(d.evals.size(), 1u);
    // Two spans of 1001 samples each, and one vertex per sample further down.
    EXPECT_EQ(d.evals[0].samples, 2002);
    EXPECT_TRUE(d.evals[0].made);
    EXPECT_EQ(all_vertices(blocks(d.calls)).size(), 2002u);
}

// ---- the picture ----

TEST_F(SketchStroke, ARibbonDarkensTheCentreAndLeavesTheCorners)
{
    for (int fsaa : {1, 0}) {
        SCOPED_TRACE(fsaa);
        t_sketch *x = sketch({32, 32});
        set(x, "fsaa", {fsaa});
        send(x, "default2d");
        // scale is the full width: 0.1 of a view 2 units wide and 32 pixels across is about 1.6
        // pixels, centred on the x axis.
        stroke(x, {"basic2d"}, {param("scale", {0.1}), pt(-0.5, 0), pt(0.5, 0)});
        kiv_jsurface *s = getsurface(x);
        ASSERT_NE(s, nullptr);
        const std::vector<kiv_atom_long> size = surface_size(s);
        const kiv_int32 w = kiv_int32(size[0]), h = kiv_int32(size[1]);
        // The ribbon is barely wider than a pixel, so antialiasing may blend the middle with the
        // white around it. The test therefore asks for dark, a sum below 192 of 765, and not for
        // pure black.
        const std::vector<int> centre = surface_bytes(s, w / 2, h / 2);
        ASSERT_EQ(centre.size(), 4u);
        EXPECT_LT(centre[0] + centre[1] + centre[2], 3 * 64) << "dark";
        for (auto [px, py] : {std::pair{0, 0}, {w - 1, 0}, {0, h - 1}, {w - 1, h - 1}})
            EXPECT_EQ(surface_bytes(s, px, py), kWhite);
        drop(x);
    }
}

class StrokeWithoutTarget : public SketchStroke {
protected:
    // Has to be set in the constructor, because the fixture is built before its SetUp runs.
    StrokeWithoutTarget() { with_root = false; }
};

TEST_F(StrokeWithoutTarget, AStrokeIsMadeAndFreedButNotDrawn)
{
    RecordGuard guard;
    t_sketch *x = sketch({16, 16});
    // Confirms that the sketch has nothing to draw on, or the empty recordings below would prove
    // nothing about this case.
    ASSERT_EQ(x->target, nullptr);
    const Drawn d = stroke(x, {"basic2d"}, {pt(0, 0), pt(1, 0)});
    EXPECT_TRUE(d.calls.empty());
    // Without a target the curve is not even evaluated, yet the stroke is still freed and the
    // sketch's pointer cleared.
    EXPECT_TRUE(d.evals.empty());
    EXPECT_EQ(x->stroke, nullptr);
    // a stroke still open when the sketch is freed goes with it
    begin_with(x, {}, {pt(0, 0)});
    EXPECT_NE(x->stroke, nullptr);
}

} // namespace
