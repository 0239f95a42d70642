// The drawing object by message: creation sizes, relative coordinates, the
// dispatcher's checks and number reading, replies, the owned form under a
// test owner, the path, pattern and svg companions, and hostile input.
#include <gtest/gtest.h>

#include <kiv/kiv_atomarray.h>
#include <kiv/kiv_attr.h>
#include <kiv/kiv_callforms.h>
#include <kiv/kiv_class.h>
#include <kiv/kiv_jfont.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_sysmem.h>

#include "../files/files_test_util.h"
#include "objects/graphics/mgraphics_private.h"
#include "graphics_test_util.h"
#include "object_test_util.h"
#include "kiv_test_atoms.h"
#include "kiv_test_console.h"
#include "kiv_test_env.h"

#include <atomic>
#include <clocale>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace graphicstest;
using kivtest::Atoms;

// A 20 x 20 picture of opaque red, the colour that the "mapcolor" messages in the thread test
// replace with blue.
const char *const kRedSquareIcon =
    "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"20\" height=\"20\">"
    "<rect x=\"0\" y=\"0\" width=\"20\" height=\"20\" fill=\"#FF0000\"/></svg>";

// Takes a snapshot of the context's path, dash and source settings. It is a copy, so a test calls
// it again after a message to see the change.
kiv_graphics_test_state state(kiv_mgraphics *x)
{
    kiv_graphics_test_state s{};
    kiv_graphics_test_state_get(x->context, &s);
    return s;
}

// Reads the point straight from the context in pixels, without the conversion to relative
// coordinates that the "get_current_point" message makes.
void current_point(kiv_mgraphics *x, double &px, double &py)
{
    jgraphics_get_current_point(x->context, &px, &py);
}

struct Mgraphics : ::testing::Test {
    void SetUp() override { kivtest::ensure_kernel(); }
};

TEST_F(Mgraphics, CreationSizes)
{
    // No argument gives 64 x 64, one number is used for both sides, and sides below 1 are raised
    // to 1, as "0 -5" shows.
    struct Case {
        const char *args;
        int w, h;
    } cases[] = {{"", 64, 64}, {"0 -5", 1, 1}, {"30", 30, 30}, {"20 10", 20, 10}};
    for (const Case &c : cases) {
        Made m("mgraphics", c.args);
        ASSERT_NE(m.o, nullptr) << c.args;
        ASSERT_NE(m.mg()->surface, nullptr) << c.args;
        EXPECT_EQ(jgraphics_image_surface_get_width(m.mg()->surface), c.w) << c.args;
        EXPECT_EQ(jgraphics_image_surface_get_height(m.mg()->surface), c.h) << c.args;
        EXPECT_EQ(m.mg()->size[0], c.w);
        EXPECT_EQ(m.mg()->autosketch, 1);
        EXPECT_EQ(m.mg()->autopaint, 0);
        EXPECT_EQ(mgraphics_get_surface_private(m.mg()), m.mg()->surface);
    }
    // "init" swaps the two modes: a new object has autosketch on and autopaint off, and afterwards
    // it is the other way round.
    Made m("mgraphics", "");
    send(m.o, "init");
    EXPECT_EQ(m.mg()->autosketch, 0);
    EXPECT_EQ(m.mg()->autopaint, 1);
}

TEST_F(Mgraphics, RelativeCoordinates)
{
    // In relative coordinates the origin is the centre and one unit is half the height on both
    // axes, with y upwards. For 200 x 100 that makes x = 100 + 50 * rx and y = 50 - 50 * ry, so 1
    // 1 lands on 150 0.
    Made m("mgraphics", "200 100");
    object_attr_setlong(m.o, gensym("relative_coords"), 1);
    double px = 0, py = 0;
    send(m.o, "move_to 0 0");
    current_point(m.mg(), px, py);
    EXPECT_DOUBLE_EQ(px, 100);
    EXPECT_DOUBLE_EQ(py, 50);
    send(m.o, "line_to 1 1");
    current_point(m.mg(), px, py);
    EXPECT_DOUBLE_EQ(px, 150);
    EXPECT_DOUBLE_EQ(py, 0);
    // A relative move has no centre to add: 1 1 is 50 to the right and 50 up, from 150 0 to 200
    // -50.
    send(m.o, "rel_line_to 1 1");
    current_point(m.mg(), px, py);
    EXPECT_DOUBLE_EQ(px, 200);
    EXPECT_DOUBLE_EQ(py, -50);
    // the reply converts back
    EXPECT_EQ(numbers(ask(m.o, "get_current_point")), (std::vector<double>{2, 2}));
    // A translation is scaled by the half height but neither centred nor flipped, hence 50 50 and
    // not 50 -50.
    send(m.o, "translate 1 1");
    kiv_jmatrix mat;
    jgraphics_get_matrix(m.mg()->context, &mat);
    EXPECT_DOUBLE_EQ(mat.x0, 50);
    EXPECT_DOUBLE_EQ(mat.y0, 50);
    EXPECT_EQ(numbers(ask(m.o, "get_matrix")), (std::vector<double>{1, 0, 0, 1, 1, 1}));
    // a point given to user_to_device is read relative and answered relative
    EXPECT_EQ(numbers(ask(m.o, "user_to_device 0 0")), (std::vector<double>{1, -1}));

    // a side of 0 leaves numbers unconverted both ways
    object_attr_setlong(m.o, gensym("relative_coords"), 1);
    kiv_atom sz[2];
    atom_setlong(&sz[0], 0);
    atom_setlong(&sz[1], 0);
    // With both sides 0 there is no height to divide by, so 3 4 must come through as 3 4 in the
    // context and in the reply.
    object_attr_setvalueof(m.o, gensym("size"), 2, sz);
    send(m.o, "identity_matrix");
    send(m.o, "move_to 3 4");
    current_point(m.mg(), px, py);
    EXPECT_EQ(px, 3);
    EXPECT_EQ(py, 4);
    EXPECT_EQ(numbers(ask(m.o, "get_current_point")), (std::vector<double>{3, 4}));
}

TEST_F(Mgraphics, DispatcherChecksAndNumbers)
{
    Made m("mgraphics", "");
    {
        kivtest::ConsoleMark mark;
        // Calls the dispatcher directly, so that the unknown name reaches its own check.
        mgraphics_dispatch(m.mg(), gensym("fly_to"), 0, nullptr);
        EXPECT_TRUE(mark.has("mgraphics: fly_to is an unrecognized method"));
    }
    {
        kivtest::ConsoleMark mark;
        send(m.o, "rectangle 1 2 3");
        EXPECT_TRUE(mark.has("mgraphics: not enough arguments for rectangle"));
        // The argument check comes before any drawing, so a rectangle with three numbers adds
        // nothing to the path.
        EXPECT_EQ(state(m.mg()).path_length, 0);
        send(m.o, "set_dash 4");
        EXPECT_TRUE(mark.has("mgraphics: not enough arguments for set_dash"));
    }
    // x and y are the current point expected after the message. A null warning means that none is
    // looked for.
    struct Case {
        const char *message;
        double x, y;
        const char *warning;
    } cases[] = {
        {"move_to abc 2", 0, 2, "abc: bad number"},
        {"move_to 2.5x 3", 2.5, 3, nullptr},
        {"move_to 1e-320 1e308", 0, 0, nullptr},
    };
    for (const Case &c : cases) {
        kivtest::ConsoleMark mark;
        // The "2.5x" row is a marker: what is sent is the symbol "2.5" and the integer 3, to show
        // that a number held as text is read as a number.
        if (std::string(c.message).find("2.5x") != std::string::npos)
            send(m.o, "move_to", {kivtest::atom_sym("2.5"), kivtest::atom_long(3)});
        else
            send(m.o, c.message);
        // -7 is in none of the rows, so a point that was not read back fails.
        double px = -7, py = -7;
        current_point(m.mg(), px, py);
        EXPECT_EQ(px, c.x) << c.message;
        EXPECT_EQ(py, c.y) << c.message;
        if (c.warning) {
            EXPECT_TRUE(mark.has(c.warning)) << c.message;
        }
    }
    // read whatever the process locale
    const std::string old = kivtest::use_decimal_comma_locale();
    send(m.o, "move_to", {kivtest::atom_sym("0.25"), kivtest::atom_sym("1.5")});
    double px = 0, py = 0;
    current_point(m.mg(), px, py);
    EXPECT_EQ(px, 0.25);
    EXPECT_EQ(py, 1.5);
    if (!old.empty())
        setlocale(LC_NUMERIC, old.c_str());
}

TEST_F(Mgraphics, AutofillFillsAndEmptiesThePath)
{
    for (int autofill = 0; autofill < 2; autofill++) {
        Made m("mgraphics", "20 20");
        object_attr_setlong(m.o, gensym("autofill"), autofill);
        send(m.o, "set_source_rgb 1 0 0");
        send(m.o, "rectangle 5 5 10 10");
        // With autofill off the rectangle stays in the path and no pixel is touched. With it on,
        // the shape is filled at once and the path is left empty, ready for the next one.
        EXPECT_EQ(pixel(m.mg()->surface, 10, 10), autofill ? 0xFFFF0000u : 0u);
        EXPECT_EQ(state(m.mg()).path_length == 0, autofill == 1);
    }
}

TEST_F(Mgraphics, LineSettingsAndSources)
{
    Made m("mgraphics", "");
    send(m.o, "set_line_cap round");
    EXPECT_EQ(ask(m.o, "get_line_cap").w.s, gensym("round"));
    // An unknown cap name doesn't keep the earlier "round"; it falls back to "butt".
    send(m.o, "set_line_cap wobbly");
    EXPECT_EQ(ask(m.o, "get_line_cap").w.s, gensym("butt"));
    send(m.o, "set_line_join bevel");
    EXPECT_EQ(ask(m.o, "get_line_join").w.s, gensym("bevel"));
    send(m.o, "set_line_width 3");
    EXPECT_EQ(ask(m.o, "get_line_width").w.f, 3);

    send(m.o, "set_dash 4 2");
    EXPECT_EQ(state(m.mg()).dash_count, 2);
    // A pattern whose lengths are all 0 or less counts as no dashes, while "3 0" keeps both
    // entries because one of them is above 0.
    send(m.o, "set_dash 0 0");
    EXPECT_EQ(state(m.mg()).dash_count, 0);
    EXPECT_EQ(state(m.mg()).dash_offset, 0);
    send(m.o, "set_dash 3 0");
    EXPECT_EQ(state(m.mg()).dash_count, 2);
    send(m.o, "set_dash -1 -1");
    EXPECT_EQ(state(m.mg()).dash_count, 0);

    send(m.o, "set_source_rgb 0 1 0");
    const kiv_uint32 before = state(m.mg()).source_colour;
    // The pointer is kept besides the colour, so the check below also catches a source that was
    // swapped for another of the same colour.
    kiv_jpattern *const source = state(m.mg()).source;
    Made other("mgraphics_path", "");
    send(m.o, "set_source 7");
    send(m.o, "set_source", {kivtest::atom_obj(other.o)});
    // The address of a local integer is not a registered object. The message has to find that out
    // without treating the memory as one.
    int junk = 0;
    send(m.o, "set_source", {kivtest::atom_obj(&junk)}); // not an object at all
    EXPECT_EQ(state(m.mg()).source_colour, before);
    EXPECT_EQ(state(m.mg()).source, source);
    kiv_atom pat = ask(m.o, "pattern_create_rgba 0 0 1 1");
    ASSERT_EQ(pat.type, KIV_A_OBJ);
    send(m.o, "set_source", {pat});
    // The context uses the pattern inside the holder object and not the holder itself. The reply
    // belongs to the caller, hence the object_free.
    EXPECT_EQ(state(m.mg()).source, reinterpret_cast<kiv_mgraphics_pattern *>(pat.w.o)->pattern);
    object_free(pat.w.o);
}

// Dash lengths as the context keeps them (single precision, never below
// 0); a pattern with no length above 0 is none. A stroke after each ends.
TEST_F(Mgraphics, DashLengthsAsTheContextKeepsThem)
{
    // 1e-50 is smaller than any float above 0 and becomes 0, so "1e-50 2" is kept as 0 and 2 while
    // "1e-50 1e-50" is no pattern. 1e300 is held at the largest float instead of turning infinite,
    // and -1 is raised to 0.
    struct Case {
        const char *args;
        int count;
        double a, b;
    } cases[] = {{"4 2", 2, 4, 2},       {"0 0", 0, 0, 0}, {"3 0", 2, 3, 0},
                 {"-1 -1", 0, 0, 0},     {"0 -1", 0, 0, 0}, {"-1 5", 2, 0, 5},
                 {"1e-50 1e-50", 0, 0, 0}, {"1e-50 2", 2, 0, 2}, {"1e300 1", 2, 3.4028234663852886e38, 1}};
    for (const Case &c : cases) {
        Made m("mgraphics", "40 40");
        // Starting from a real pattern shows that a rejected one clears the old dashes and doesn't
        // leave them in force.
        send(m.o, "set_dash 4 2"); // a pattern to replace or clear
        send(m.o, (std::string("set_dash ") + c.args).c_str());
        const kiv_graphics_test_state st = state(m.mg());
        ASSERT_EQ(st.dash_count, c.count) << c.args;
        EXPECT_EQ(st.dash_offset, 0) << c.args;
        if (c.count == 2) {
            EXPECT_EQ(st.dashes[0], c.a) << c.args;
            EXPECT_EQ(st.dashes[1], c.b) << c.args;
        }
        // The stroke matters most for the rows with a 0 in them, where a dash walker that advances
        // by the length alone would make no progress.
        send(m.o, "move_to 2 2");
        send(m.o, "line_to 38 38");
        send(m.o, "stroke"); // a hang shows as the test's time-out
    }
}

// The owner's context is set and cleared under the object's lock while
// messages from another thread draw; "mapcolor" and "mapreset" change the
// holder's table while another thread renders it.
TEST_F(Mgraphics, MessagesFromAnotherThreadDuringThePaint)
{
    Made owner("mgraphics", "40 40");
    Made svg("mgraphics_svg", std::vector<kiv_atom>{kivtest::atom_sym(kRedSquareIcon)});
    // Given an object as argument, m takes the owned form: it has no context until one is lent to
    // it.
    Made m("mgraphics", std::vector<kiv_atom>{kivtest::atom_obj(owner.o)});
    ASSERT_EQ(m.mg()->context, nullptr);
    std::atomic<bool> stop{false};
    std::thread other([&] {
        // The loop is bounded and also watches stop, so the thread ends by itself or soon after
        // the painting does. Odd rounds map red to blue and even rounds drop the table.
        for (int i = 0; i < 2000 && !stop; i++) {
            send(m.o, "set_dash 3 1");
            send(svg.o, i % 2 ? "mapcolor 1 0 0 1 0 0 1 1" : "mapreset");
        }
    });
    for (int i = 0; i < 300; i++) {
        // the owner's paint: its context lent, drawn with, taken back
        kiv_jgraphics *g = jgraphics_create(owner.mg()->surface);
        object_attr_setobj(m.o, gensym("jgraphics"), g);
        send(m.o, "svg_render", {kivtest::atom_obj(svg.o)});
        // The context is taken back before it is destroyed. In the opposite order the other
        // thread's "set_dash" could still reach a context that no longer exists.
        object_attr_setobj(m.o, gensym("jgraphics"), nullptr);
        jgraphics_destroy(g);
    }
    stop = true;
    // The thread uses m and svg by reference, so it must have ended before they go out of scope.
    other.join();
    EXPECT_EQ(m.mg()->context, nullptr);
}

// "mapcolor" on a holder with no picture makes no table; a render of it
// afterwards draws nothing and is safe.
TEST_F(Mgraphics, MapcolorOnAHolderWithoutAPicture)
{
    Made empty("mgraphics_svg", "");
    ASSERT_NE(empty.o, nullptr);
    send(empty.o, "mapcolor 1 0 0 1 0 0 1 1");
    EXPECT_EQ(reinterpret_cast<kiv_mgraphics_svg *>(empty.o)->remap, nullptr);
    Made m("mgraphics", "20 20");
    send(m.o, "svg_render", {kivtest::atom_obj(empty.o)});
    EXPECT_EQ(pixel(m.mg()->surface, 10, 10), 0u);
    // Resetting is also allowed when no table was ever made.
    send(empty.o, "mapreset");
}

TEST_F(Mgraphics, Replies)
{
    Made m("mgraphics", "40 40");
    kiv_int32 count = 0;
    kiv_symbol **list = nullptr;
    jfont_getfontlist(&count, &list);
    kiv_err e = 0;
    kiv_atom fonts = ask(m.o, "getfontlist", &e);
    // The reply is an atom array object that the caller frees, with at most 512 names in the order
    // of the font list. On a machine without fonts the message fails with -1 instead of replying
    // with an empty array.
    if (count > 0) {
        ASSERT_EQ(fonts.type, KIV_A_OBJ);
        kiv_atom_long ac = 0;
        kiv_atom *av = nullptr;
        atomarray_getatoms(reinterpret_cast<kiv_atomarray *>(fonts.w.o), &ac, &av);
        ASSERT_GE(ac, 1);
        EXPECT_LE(ac, 512);
        EXPECT_EQ(av[0].w.s, list[0]);
        object_free(fonts.w.o);
    } else {
        EXPECT_EQ(e, -1);
    }
    sysmem_freeptr(list);

    {
        kivtest::ConsoleMark mark;
        e = 0;
        // A failed question shows in three places: the error is -1, the reply atom has type
        // KIV_A_END, and the console names the missing arguments.
        kiv_atom rv = ask(m.o, "in_fill 3", &e);
        EXPECT_EQ(e, -1);
        EXPECT_EQ(rv.type, KIV_A_END);
        EXPECT_TRUE(mark.has("mgraphics: in_fill needs x and y args"));
    }
    send(m.o, "rectangle 10 10 10 10");
    EXPECT_EQ(ask(m.o, "in_fill 15 15").w.l, 1);
    EXPECT_EQ(ask(m.o, "in_fill 5 5").w.l, 0);
    // The extents are two corners, not a corner and a size: the rectangle at 10 10 with sides of
    // 10 ends at 20 20.
    EXPECT_EQ(numbers(ask(m.o, "fill_extents")), (std::vector<double>{10, 10, 20, 20}));
    EXPECT_EQ(numbers(ask(m.o, "font_extents")).size(), 3u);
    EXPECT_EQ(ask(m.o, "text_measure", &e).type, KIV_A_END);
    EXPECT_EQ(e, -1);
    EXPECT_EQ(numbers(ask(m.o, "text_measure hello")).size(), 2u);

    kiv_atom path = ask(m.o, "copy_path");
    ASSERT_EQ(path.type, KIV_A_OBJ);
    // The copied path is an object of its own and outlives the clearing of the one it came from.
    send(m.o, "new_path");
    int junk = 0;
    send(m.o, "append_path", {kivtest::atom_obj(&junk)}); // no live object: nothing
    // m.o is a live object but not a path, so the class has to be checked as well as the liveness.
    send(m.o, "append_path", {kivtest::atom_obj(m.o)});   // another class: nothing
    EXPECT_EQ(state(m.mg()).path_length, 0);
    send(m.o, "append_path", {path});
    EXPECT_GT(state(m.mg()).path_length, 0);
    object_free(path.w.o);
}

TEST_F(Mgraphics, ImageSurfaceDraw)
{
    // an image object answering "get_image_surface": a context's own holder
    Made src("mgraphics", "20 20");
    // The test picture is 20 x 20, red with a blue lower right quarter from 10 10. Telling the
    // quarters apart is what shows below which part of it was drawn.
    send(src.o, "set_source_rgb 1 0 0");
    send(src.o, "paint");
    send(src.o, "set_source_rgb 0 0 1");
    send(src.o, "rectangle 10 10 10 10");
    send(src.o, "fill");
    kiv_jsurface *img = src.mg()->surface;
    // a class whose objects answer "get_image_surface"
    struct Holder {
        // The object header has to be the first member, since the memory is handed around as a
        // plain object pointer.
        kiv_object ob;
        kiv_jsurface *s;
    };
    static kiv_class *c = nullptr;
    // The class is made and registered once and then kept for the process.
    if (!c) {
        c = class_new("mgtest_image", nullptr, nullptr, sizeof(Holder), nullptr, 0);
        // The unary plus turns the lambda into a plain function pointer, which can then be cast to
        // the method type.
        class_addmethod(c, reinterpret_cast<kiv_method>(+[](Holder *h) -> void * { return h->s; }),
                        "get_image_surface", KIV_A_CANT, 0);
        class_register(gensym("nobox"), c);
    }
    auto *h = static_cast<Holder *>(object_alloc(c));
    h->s = img;
    Made holder(h);

    Made a("mgraphics", "30 30");
    // Four numbers take a part of the image without shrinking it. The whole image squeezed into 10
    // x 10 would show its blue quarter at 5 5, but red is expected there.
    send(a.o, "image_surface_draw 0 0 10 10", {kivtest::atom_obj(h)});
    EXPECT_EQ(pixel(a.mg()->surface, 5, 5), 0xFFFF0000u);
    EXPECT_EQ(pixel(a.mg()->surface, 15, 15), 0u);
    // With eight numbers the first four are the source rectangle and the last four the
    // destination. The blue quarter at 10 10 is drawn at 20 0, so 25 5 turns blue and 15 15 stays
    // empty.
    send(a.o, "image_surface_draw 10 10 10 10 20 0 10 10", {kivtest::atom_obj(h)});
    EXPECT_EQ(pixel(a.mg()->surface, 25, 5), 0xFF0000FFu);
    EXPECT_EQ(pixel(a.mg()->surface, 15, 15), 0u);
    // an object atom that is no live object, or a number, draws nothing
    Made b("mgraphics", "30 30");
    int junk = 0;
    send(b.o, "image_surface_draw 0 0 10 10", {kivtest::atom_obj(&junk)});
    // Here the number 5 stands where the image object belongs.
    send(b.o, "image_surface_draw 5 0 0 10 10");
    send(b.o, "image_surface_draw_fast", {kivtest::atom_obj(src.o)}); // answers no get_image_surface
    EXPECT_EQ(pixel(b.mg()->surface, 5, 5), 0u);

    // the image as the source, placed at x y
    Made placed("mgraphics", "30 30");
    // Placed at 10 0, the pixel 15 5 shows the image's 5 5, which is red, and 25 15 shows its 15
    // 15, which is blue.
    send(placed.o, "set_source_surface 10 0", {kivtest::atom_obj(h)});
    send(placed.o, "paint");
    EXPECT_EQ(pixel(placed.mg()->surface, 15, 5), 0xFFFF0000u);
    EXPECT_EQ(pixel(placed.mg()->surface, 25, 15), 0xFF0000FFu);

    kiv_atom pat = ask(a.o, "pattern_create_for_surface", nullptr, {kivtest::atom_obj(h)});
    ASSERT_EQ(pat.type, KIV_A_OBJ);
    EXPECT_EQ(ask(pat.w.o, "get_type").w.s, gensym("surface"));
    // The pattern refers to the very surface the holder answered with, not to a copy.
    EXPECT_EQ(object_method(pat.w.o, gensym("get_surface_private")), img);
    object_free(pat.w.o);
}

// ---- the owned form ----

struct Owner {
    // A minimal owner for the second form: the object header comes first, and paints counts how
    // often "parentpaint" reached its "paint" method.
    kiv_object ob;
    kiv_mgraphics *mg;
    int paints;
};

kiv_class *owner_class()
{
    static kiv_class *c = nullptr;
    if (!c) {
        c = class_new("mgtest_owner", nullptr, nullptr, sizeof(Owner), nullptr, 0);
        class_addmethod(c, reinterpret_cast<kiv_method>(+[](Owner *o, void *) -> void * {
                            o->paints++;
                            return nullptr;
                        }),
                        "paint", KIV_A_CANT, 0);
        class_register(gensym("nobox"), c);
    }
    return c;
}

// Paints as a UI object does: hands the context, view and size to its
// mgraphics, sends the messages, then clears context and view.
void owner_paint(void *mg, kiv_jgraphics *g, int w, int h, const std::vector<std::string> &messages)
{
    // The view only has to be a pointer that isn't null, and a local's address will do. It is gone
    // when this function returns, which is one reason the view is cleared at the end.
    int view = 0;
    // The context goes in before the messages, which fail without one, and the size as well, since
    // relative coordinates are worked out from it.
    object_attr_setobj(mg, gensym("jgraphics"), g);
    object_attr_setobj(mg, gensym("view"), &view);
    kiv_atom sz[2];
    atom_setlong(&sz[0], w);
    atom_setlong(&sz[1], h);
    object_attr_setvalueof(mg, gensym("size"), 2, sz);
    for (const std::string &m : messages)
        send(mg, m);
    // The context belongs to the caller and may be destroyed after the paint, so the object must
    // not keep it.
    object_attr_setobj(mg, gensym("jgraphics"), nullptr);
    object_attr_setobj(mg, gensym("view"), nullptr);
}

TEST_F(Mgraphics, OwnedFormDrawsOnlyDuringPaint)
{
    auto *owner = static_cast<Owner *>(object_alloc(owner_class()));
    owner->paints = 0;
    Made own(owner);
    Made m("mgraphics", std::vector<kiv_atom>{kivtest::atom_obj(owner)});
    ASSERT_NE(m.o, nullptr);
    // The owned form makes no surface and has size 0 until a paint tells it one.
    EXPECT_EQ(m.mg()->owner, owner);
    EXPECT_EQ(m.mg()->surface, nullptr);
    EXPECT_EQ(m.mg()->size[0], 0);
    {
        kivtest::ConsoleMark mark;
        send(m.o, "move_to 1 1");
        EXPECT_TRUE(mark.has("mgraphics: no jgraphics context"));
    }
    kiv_err e = 0;
    // Questions without a context fail in the same way as those with missing arguments: no reply
    // atom and -1.
    for (const char *reply : {"get_matrix", "get_current_point", "fill_extents", "user_to_device", "get_line_cap"}) {
        EXPECT_EQ(ask(m.o, reply, &e).type, KIV_A_END) << reply;
        EXPECT_EQ(e, -1) << reply;
    }
    ImageContext ic(40, 20);
    object_attr_setlong(m.o, gensym("relative_coords"), 1);
    // At 40 x 20 the centre is 20 10 and a unit is 10 pixels. The rectangle's corner -2 1 becomes
    // 0 0 and its sides of 2 become 20, so the left half is filled: 5 5 is green and 30 5
    // untouched.
    owner_paint(m.o, ic.g, 40, 20,
                {"set_source_rgb 0 1 0", "rectangle -2 1 2 2", "fill", "parentpaint"});
    EXPECT_EQ(pixel(ic.surface, 5, 5), 0xFF00FF00u);
    EXPECT_EQ(pixel(ic.surface, 30, 5), 0u);
    EXPECT_EQ(owner->paints, 1);
    // between paints the stale context is gone
    kivtest::ConsoleMark mark;
    send(m.o, "line_to 3 3");
    EXPECT_TRUE(mark.has("mgraphics: no jgraphics context"));
    // Outside a paint the message doesn't reach the owner, and the count stays at 1.
    send(m.o, "parentpaint");
    EXPECT_EQ(owner->paints, 1);
    send(m.o, "redraw"); // an owner that is no box is left alone
}

TEST_F(Mgraphics, ClearSurfaceStaysInsideTheSurface)
{
    Made m("mgraphics", "");
    send(m.o, "set_source_rgb 1 1 1");
    send(m.o, "paint");
    kiv_atom sz[2];
    atom_setlong(&sz[0], 1000);
    atom_setlong(&sz[1], 1000);
    // Setting the size attribute doesn't resize the 64 x 64 surface. Clearing 1000 x 1000 must
    // therefore be cut to the real surface, or it would write past its end.
    object_attr_setvalueof(m.o, gensym("size"), 2, sz);
    send(m.o, "clear_surface");
    EXPECT_EQ(pixel(m.mg()->surface, 0, 0), 0u);
    EXPECT_EQ(pixel(m.mg()->surface, 63, 63), 0u);
    atom_setlong(&sz[0], 10);
    atom_setlong(&sz[1], 10);
    // A size smaller than the surface limits the clearing but not "paint": 5 5 is cleared, while
    // 20 20 keeps the white.
    object_attr_setvalueof(m.o, gensym("size"), 2, sz);
    send(m.o, "paint");
    send(m.o, "clear_surface");
    EXPECT_EQ(pixel(m.mg()->surface, 5, 5), 0u);
    EXPECT_EQ(pixel(m.mg()->surface, 20, 20), 0xFFFFFFFFu);
}

TEST_F(Mgraphics, HostileInput)
{
    {
        kivtest::ConsoleMark mark;
        // No surface of this size is made, yet the object itself is. It then acts like the owned
        // form between paints, with no context and a console message for each drawing attempt.
        Made big("mgraphics", "100000 100000");
        ASSERT_NE(big.o, nullptr);
        EXPECT_EQ(big.mg()->context, nullptr);
        send(big.o, "move_to 1 1");
        EXPECT_TRUE(mark.has("mgraphics: no jgraphics context"));
        send(big.o, "clear_surface");
    }
    Made m("mgraphics", "");
    // Huge angles only one radian apart: reducing them turn by turn would take some 318,000 steps
    // from 2000000.
    send(m.o, "arc 50 50 10 2000000 2000001");
    send(m.o, "stroke");
    kiv_atom lin = ask(m.o, "pattern_create_linear 0 0 10 10");
    ASSERT_EQ(lin.type, KIV_A_OBJ);
    send(m.o, "set_source", {lin});
    send(m.o, "rectangle 0 0 64 64");
    send(m.o, "fill");
    object_free(lin.w.o);
    // numbers near 1e300 reach every coordinate message
    for (int rel = 0; rel < 2; rel++) {
        object_attr_setlong(m.o, gensym("relative_coords"), rel);
        for (const char *sel : {"move_to", "line_to", "rel_move_to", "rel_line_to", "rectangle", "ellipse", "arc",
                                "arc_negative", "ovalarc", "rectangle_rounded", "curve_to", "rel_curve_to",
                                "translate", "scale", "rotate", "set_line_width", "path_roundcorners", "transform",
                                "set_matrix", "set_dash", "set_font_size", "in_fill", "user_to_device",
                                "device_to_user"}) {
            std::string msg = sel;
            // Six numbers are enough for the longest messages here, such as "curve_to" and
            // "set_matrix". The alternating signs put the points at opposite extremes.
            for (int i = 0; i < 6; i++)
                msg += i % 2 ? " -1e300" : " 1e300";
            send(m.o, msg);
            send(m.o, "stroke_preserve");
            send(m.o, "fill");
            // Messages such as "scale" and "transform" leave an extreme matrix behind, which would
            // otherwise distort the input of the next one.
            send(m.o, "identity_matrix");
        }
        send(m.o, "image_surface_draw 1e300 1e300 1e300 1e300 -1e300 1e300 1e300 1e300", {kivtest::atom_obj(m.o)});
        send(m.o, "show_text hi");
        send(m.o, "set_line_width 1");
    }
}

// ---- companions ----

TEST_F(Mgraphics, PatternMessages)
{
    Made m("mgraphics", "");
    kiv_atom p = ask(m.o, "pattern_create_linear 0 0 64 0");
    ASSERT_EQ(p.type, KIV_A_OBJ);
    Made pat(p.w.o);
    EXPECT_EQ(ask(pat.o, "get_type").w.s, gensym("linear"));
    // A gradient has no surface behind it, so the answer is null, unlike the surface pattern in
    // ImageSurfaceDraw.
    EXPECT_EQ(object_method(pat.o, gensym("get_surface_private")), nullptr);
    send(pat.o, "set_extend reflect");
    EXPECT_EQ(ask(pat.o, "get_extend").w.s, gensym("reflect"));
    // As with line caps, an unknown name doesn't keep the earlier value: "reflect" becomes "none".
    send(pat.o, "set_extend sideways");
    EXPECT_EQ(ask(pat.o, "get_extend").w.s, gensym("none"));
    send(pat.o, "translate 3 4");
    EXPECT_EQ(numbers(ask(pat.o, "get_matrix")), (std::vector<double>{1, 0, 0, 1, 3, 4}));
    // Numbers left out are taken from the identity matrix and not from the current one: the 3 4 of
    // the translation is gone, and the second scale is 1.
    send(pat.o, "set_matrix 2");
    EXPECT_EQ(numbers(ask(pat.o, "get_matrix")), (std::vector<double>{2, 0, 0, 1, 0, 0}));
    send(pat.o, "identity_matrix");
    EXPECT_EQ(numbers(ask(pat.o, "get_matrix")), (std::vector<double>{1, 0, 0, 1, 0, 0}));
    // A stop is its position followed by red, green, blue and alpha. The second one leaves out the
    // alpha and is opaque, so the gradient between the two is solid red.
    send(pat.o, "add_color_stop_rgba 0 1 0 0 1");
    send(pat.o, "add_color_stop_rgba 1 1 0 0");
    send(m.o, "set_source", {p});
    send(m.o, "paint");
    EXPECT_EQ(pixel(m.mg()->surface, 30, 30), 0xFFFF0000u);

    // a pattern object made by name holds nothing: -1 and no reply atom
    Made empty("mgraphics_pattern", "");
    kiv_err e = 0;
    for (const char *q : {"get_type", "get_extend", "get_matrix"}) {
        EXPECT_EQ(ask(empty.o, q, &e).type, KIV_A_END) << q;
        EXPECT_EQ(e, -1) << q;
    }
    // An empty holder also has to put up with messages that would change its pattern, and with
    // being offered as a source.
    send(empty.o, "translate 1 1");
    send(m.o, "set_source", {kivtest::atom_obj(empty.o)});
}

const char *const kRedSquare =
    "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"20\" height=\"20\">"
    "<rect x=\"0\" y=\"0\" width=\"20\" height=\"20\" fill=\"#FF0000\"/></svg>";

TEST_F(Mgraphics, SvgHolders)
{
    {
        Made fromText("mgraphics_svg", "");
        send(fromText.o, "mapreset"); // nothing to reset
    }
    // The argument is the picture's own text here, not a file name; "loaded" tells whether a
    // picture came of it.
    Made text("mgraphics_svg", std::vector<kiv_atom>{kivtest::atom_sym(kRedSquare)});
    ASSERT_NE(text.o, nullptr);
    EXPECT_EQ(object_attr_getlong(text.o, gensym("loaded")), 1);
    kiv_atom_long ac = 0;
    kiv_atom *av = nullptr;
    object_attr_getvalueof(text.o, gensym("size"), &ac, &av);
    ASSERT_EQ(ac, 2);
    EXPECT_EQ(atom_getfloat(av), 20);
    // The attribute's atoms are allocated for the caller, who frees them.
    sysmem_freeptr(av);

    Made m("mgraphics", "20 20");
    send(m.o, "svg_render", {kivtest::atom_obj(text.o)});
    EXPECT_EQ(pixel(m.mg()->surface, 10, 10), 0xFFFF0000u);
    // A replacement needs eight atoms, four for the old colour and four for the new. With seven
    // the table isn't changed and the square stays red.
    send(text.o, "mapcolor 1 0 0 1 0 0 1"); // seven atoms: nothing
    send(m.o, "svg_render", {kivtest::atom_obj(text.o)});
    EXPECT_EQ(pixel(m.mg()->surface, 10, 10), 0xFFFF0000u);
    // Both messages replace the same red, first with green and then with blue. The table is used
    // at render time, so a reset brings the original red back.
    send(text.o, "mapcolor 1 0 0 1 0 1 0 1");
    send(text.o, "mapcolor 1 0 0 1 0 0 1 1"); // the second replacement wins
    send(m.o, "svg_render", {kivtest::atom_obj(text.o)});
    EXPECT_EQ(pixel(m.mg()->surface, 10, 10), 0xFF0000FFu);
    send(text.o, "mapreset");
    send(m.o, "svg_render", {kivtest::atom_obj(text.o)});
    EXPECT_EQ(pixel(m.mg()->surface, 10, 10), 0xFFFF0000u);

    // a temporary holder from text drawn into a rectangle
    Made n("mgraphics", "20 20");
    // With a rectangle given, the 20 x 20 picture is fitted into 10 x 10, so 15 15 lies outside it
    // and stays empty.
    send(n.o, "svg_render 0 0 10 10", {kivtest::atom_sym(kRedSquare)});
    EXPECT_EQ(pixel(n.mg()->surface, 5, 5), 0xFFFF0000u);
    EXPECT_EQ(pixel(n.mg()->surface, 15, 15), 0u);

    // a plain name reads the file; "</" alone is text, not a name
    filestest::TempDir tmp;
    tmp.write("red.svg", kRedSquare);
    const std::string file = tmp.dir() + "/red.svg";
    Made fromFile("mgraphics_svg", std::vector<kiv_atom>{kivtest::atom_sym(file.c_str())});
    EXPECT_EQ(object_attr_getlong(fromFile.o, gensym("loaded")), 1);
    {
        kivtest::ConsoleMark mark;
        // This argument is no usable picture either, but being taken as text it must not start a
        // search for a file.
        Made closing("mgraphics_svg", std::vector<kiv_atom>{kivtest::atom_sym("a</b")});
        EXPECT_FALSE(mark.has("could not locate svg file"));
        Made absent("mgraphics_svg", std::vector<kiv_atom>{kivtest::atom_sym("nowhere-at-all.svg")});
        EXPECT_TRUE(mark.has("could not locate svg file: nowhere-at-all.svg"));
        // A missing file doesn't prevent the object from being made. It stays an unloaded holder
        // whose size reads 0 0.
        EXPECT_EQ(object_attr_getlong(absent.o, gensym("loaded")), 0);
        kiv_atom_long n = 0;
        kiv_atom *size = nullptr;
        object_attr_getvalueof(absent.o, gensym("size"), &n, &size);
        ASSERT_EQ(n, 2);
        EXPECT_EQ(atom_getfloat(size), 0);
        EXPECT_EQ(atom_getfloat(size + 1), 0);
        sysmem_freeptr(size);
        // The name is far longer than usual path limits. The check looks for its first letters
        // only, so the message may be cut short.
        const std::string longname(3000, 'q');
        Made tooLong("mgraphics_svg", std::vector<kiv_atom>{kivtest::atom_sym(longname.c_str())});
        EXPECT_TRUE(mark.has("could not locate svg file: qqqq"));
    }
}

} // namespace
