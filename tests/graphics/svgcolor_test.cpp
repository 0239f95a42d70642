// The "svgcolor" box and its button component: remap pairs per slot, "clear",
// "int" before any view, the remap colour attributes; and by pixel probes the
// slot precedence, the placement in the box, toggling and dragging, reload
// with two views, a missing file, and the cache's clear at shutdown.
#include <gtest/gtest.h>

#include <kiv/kiv_atom.h>
#include <kiv/kiv_callforms.h>
#include <kiv/kiv_attr.h>
#include <kiv/kiv_class.h>
#include <kiv/kiv_dictobj.h>
#include <kiv/kiv_jsvg.h>
#include <kiv/kiv_notify.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_patcher.h>
#include <kiv/kiv_path.h>
#include <kiv/kiv_symbol.h>

#include "../files/files_test_util.h"
#include "box_test_view.h"
#include "container_view.h"
#include "graphics/svg/jsvg_shared.h"
#include "kiv_test_console.h"
#include "kiv_test_env.h"
#include "objects/graphics/graphics_boxes.h"
#include "objects/graphics/svg_button_testing.h"
#include "test_image.h"

#include <string>
#include <vector>

namespace {

using namespace graphicstest;

// Room for eight colour pairs of four components. The arrays are handed over as bare pointers
// without a length, so eight must remain the most that a slot can hold.
struct Pair {
    int count = 0;
    double sources[8][4] = {}, targets[8][4] = {};
};

// Reads one slot back through the box's own message. Slots are numbered 0 global, 1 mouse-over, 2
// mouse-down, 3 on and 4 off.
Pair remap_of(void *b, int slot)
{
    Pair p;
    // Starts at -1 so that a message which is not answered shows up as -1 and can't pass for an
    // empty slot.
    kiv_int32 count = -1;
    object_method(b, gensym("getremap"), reinterpret_cast<void *>(intptr_t(slot)), &count, &p.sources[0][0],
                  &p.targets[0][0]);
    p.count = count;
    return p;
}

// Sends the numbers as float atoms. For the remap selectors the first four are the source colour
// and the last four the target, red, green, blue, alpha.
void send(void *b, const char *selector, std::vector<double> v)
{
    std::vector<kiv_atom> av(v.size());
    for (size_t i = 0; i < v.size(); i++)
        atom_setfloat(&av[i], v[i]);
    object_method_typed(b, gensym(selector), kiv_atom_long(av.size()), av.data(), nullptr);
}

void set_int(void *b, long n)
{
    kiv_atom a;
    atom_setlong(&a, n);
    object_method_typed(b, gensym("int"), 1, &a, nullptr);
}

// A null arg sends the message with no arguments at all, which is how the bare "clear" is tested.
void send_sym(void *b, const char *selector, const char *arg)
{
    kiv_atom a;
    atom_setsym(&a, gensym(arg));
    object_method_typed(b, gensym(selector), arg ? 1 : 0, arg ? &a : nullptr, nullptr);
}

std::string rect(const char *x, const char *w, const char *fill, const char *h = "100")
{
    return std::string("<rect x=\"") + x + "\" y=\"0\" width=\"" + w + "\" height=\"" + h + "\" fill=\"" + fill +
           "\"/>";
}

std::string svg(const std::string &body, const char *w = "100", const char *h = "100")
{
    return std::string("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"") + w + "\" height=\"" + h + "\">" + body +
           "</svg>";
}

// Sets up a patcher, a picture on the search path and a list of the views that a test opens. The
// box and the component find the picture by its bare name, so the path must be in place before a
// box is made.
struct SvgColorBox : ::testing::Test {
    filestest::TempDir tmp;
    short folder = 0;
    void *p = nullptr;
    std::vector<ContainerView *> views;
    void SetUp() override
    {
        kivtest::ensure_kernel();
        ASSERT_EQ(svgcolor_classinit(), 0);
        folder = tmp.id();
        ASSERT_EQ(path_addpath(folder, 0, 0), 0);
        // left half red, right half green
        tmp.write("gtest_button.svg", svg(rect("0", "50", "#ff0000") + rect("50", "50", "#00ff00")));
        p = kivtest::new_patcher();
        ASSERT_NE(p, nullptr);
    }
    // The order matters: components go first, then the views that held them, then the patcher. The
    // cache is cleared last because the components borrow their pictures from it.
    void TearDown() override
    {
        for (ContainerView *v : views) {
            kiv_svgbutton_test_free(v->component);
            freeobject(v);
        }
        freeobject(p);
        path_removefromsearchpath(nullptr, folder, 0);
        jsvg_cache_clear();
    }
    void *button(const char *attrs = "")
    {
        return box_from(p, (std::string("@kivclass svgcolor ") + attrs).c_str());
    }
    // Announces a new container view to the box and returns the component found in it afterwards.
    // The view goes on the list for TearDown to free, so the returned pointer is good until then
    // unless the test frees the views itself.
    void *view_of(void *b)
    {
        auto *v = static_cast<ContainerView *>(object_alloc(containerview_class()));
        object_method(b, gensym("newpatcherview"), v);
        views.push_back(v);
        return v->component;
    }
};

} // namespace

TEST_F(SvgColorBox, TheSameSourceReplacesItsPair)
{
    void *b = button();
    ASSERT_NE(b, nullptr);
    // Both messages name opaque black as the source, first with a red target and then a blue one.
    // One pair with the blue target must remain.
    send(b, "remap_on", {0, 0, 0, 1, 1, 0, 0, 1});
    send(b, "remap_on", {0, 0, 0, 1, 0, 0, 1, 1});
    const Pair on = remap_of(b, 3);
    ASSERT_EQ(on.count, 1);
    EXPECT_EQ(std::vector<double>(on.targets[0], on.targets[0] + 4), (std::vector<double>{0, 0, 1, 1}));
    EXPECT_EQ(remap_of(b, 0).count, 0);
    kivtest::ConsoleMark mark;
    // Seven numbers are one short of a pair. The message must be reported and must leave the
    // existing pair alone.
    send(b, "remap_on", {1, 1, 1, 1, 0, 0, 0});
    EXPECT_TRUE(mark.has("remap_on requires 8 arguments"));
    EXPECT_EQ(remap_of(b, 3).count, 1);
}

TEST_F(SvgColorBox, NineSourcesKeepTheFirstEight)
{
    void *b = button();
    for (int i = 0; i < 9; i++)
        send(b, "remap_mouseover", {i / 10.0, 0, 0, 1, 1, 1, 1, 1});
    const Pair over = remap_of(b, 1);
    ASSERT_EQ(over.count, 8);
    for (int i = 0; i < 8; i++)
        EXPECT_DOUBLE_EQ(over.sources[i][0], i / 10.0);
}

TEST_F(SvgColorBox, ClearEmptiesAllOneOrNoSlot)
{
    // The order matches the slot numbers, since the counts below are collected by index and
    // compared with lists written in this order.
    const char *slots[] = {"remap_global", "remap_mouseover", "remap_mousedown", "remap_on", "remap_off"};
    struct Case {
        const char *arg;
        std::vector<int> left;
    };
    const Case cases[] = {{nullptr, {0, 0, 0, 0, 0}}, {"remap_off", {1, 1, 1, 1, 0}}, {"remap_global", {0, 1, 1, 1, 1}},
                          {"no_such_slot", {1, 1, 1, 1, 1}}};
    void *b = button();
    for (const Case &c : cases) {
        // Refills all five slots before the next case. The source is the same each time, so a slot
        // that still holds its pair keeps a count of 1.
        for (const char *s : slots)
            send(b, s, {0, 0, 0, 1, 1, 1, 1, 1});
        send_sym(b, "clear", c.arg);
        std::vector<int> left;
        for (int i = 0; i < 5; i++)
            left.push_back(remap_of(b, i).count);
        EXPECT_EQ(left, c.left) << (c.arg ? c.arg : "(none)");
    }
}

TEST_F(SvgColorBox, TheRemapColourAttributesSetTheFirstPair)
{
    void *b = button();
    kiv_atom c[4];
    // Opaque green: components 1 and 3 are 1, the others 0.
    for (int i = 0; i < 4; i++)
        atom_setfloat(&c[i], i == 1 ? 1.0 : (i == 3 ? 1.0 : 0.0));
    ASSERT_EQ(object_attr_setvalueof(b, gensym("on_remap"), 4, c), 0);
    Pair on = remap_of(b, 3);
    ASSERT_EQ(on.count, 1);
    // The slot was empty and the attribute gives only a target, so the pair gets a source of four
    // zeros.
    EXPECT_EQ(std::vector<double>(on.sources[0], on.sources[0] + 4), (std::vector<double>{0, 0, 0, 0}));
    EXPECT_EQ(std::vector<double>(on.targets[0], on.targets[0] + 4), (std::vector<double>{0, 1, 0, 1}));
    // a slot with pairs: its first source takes the new colour
    send(b, "remap_off", {1, 0, 0, 1, 0, 0, 0, 1});
    // Turns the colour into cyan, to tell it from the green set through on_remap.
    atom_setfloat(&c[2], 1.0);
    object_attr_setvalueof(b, gensym("off_remap"), 4, c);
    const Pair off = remap_of(b, 4);
    ASSERT_EQ(off.count, 1);
    EXPECT_EQ(std::vector<double>(off.targets[0], off.targets[0] + 4), (std::vector<double>{0, 1, 1, 1}));
    double shared[4] = {};
    // mouseover_remap was not set in this test, yet it reads back the cyan just given to
    // off_remap: the remap colour attributes share one value for reading, whichever slot was
    // written.
    object_attr_getdouble_array(b, gensym("mouseover_remap"), 4, shared);
    EXPECT_EQ(std::vector<double>(shared, shared + 4), (std::vector<double>{0, 1, 1, 1})); // the one scratch value
    // any other count is ignored
    object_attr_setvalueof(b, gensym("mousedown_remap"), 3, c);
    EXPECT_EQ(remap_of(b, 2).count, 0);
}

TEST_F(SvgColorBox, AStateSetBeforeAnyViewIsTheNewViewsState)
{
    kiv_class *c = class_findbyname(gensym("box"), gensym("svgcolor"));
    ASSERT_NE(c, nullptr);
    using Maker = void *(*)(kiv_symbol *, kiv_atom_long, kiv_atom *);
    // Calls the class's constructor directly, to reach argument lists that the helper can't
    // produce. With no argument or a plain number it must return null rather than a box.
    auto make = reinterpret_cast<Maker>(c->c_newmess.m_fun);
    kiv_atom a;
    atom_setlong(&a, 3);
    EXPECT_EQ(make(gensym("svgcolor"), 0, nullptr), nullptr);
    EXPECT_EQ(make(gensym("svgcolor"), 1, &a), nullptr);

    void *b = button("@filename gtest_button.svg");
    ASSERT_NE(b, nullptr);
    // No view exists yet, so the box has to remember the state and hand it to the component made
    // on the next line. The later 0 is sent with the view open and must reach the component at
    // once.
    set_int(b, 1);
    void *component = view_of(b);
    ASSERT_TRUE(kiv_svgbutton_test_is_button(component));
    EXPECT_EQ(kiv_svgbutton_test_state(component), 1);
    set_int(b, 0);
    EXPECT_EQ(kiv_svgbutton_test_state(component), 0);
}

TEST_F(SvgColorBox, SlotPrecedenceDownOverOnOffWithGlobalUnderneath)
{
    void *b = button("@filename gtest_button.svg");
    const kiv_uint32 kRed = 0xFFFF0000u, kGreen = 0xFF00FF00u;
    void *component = view_of(b);
    // Plays the mouse letters, then paints into a new image and samples the middle of the left and
    // right halves. From the cases here and below, e enters, d presses, u releases and x leaves.
    auto left_right = [&](const char *mouse) {
        Image im(100, 100);
        kiv_svgbutton_test_mouse(component, mouse);
        kiv_svgbutton_test_paint(component, im.img, 100, 100);
        return std::pair{im.at(25, 50), im.at(75, 50)};
    };
    // no pairs: the picture's own colours
    EXPECT_EQ(left_right(""), std::pair(kRed, kGreen));

    // Only the global and mouse-down slots have a pair for green. The right half therefore shows
    // whether the global colours still apply underneath the slot that is in force.
    send(b, "remap_global", {0, 1, 0, 1, 0, 0, 1, 1});    // green -> blue, always
    send(b, "remap_off", {1, 0, 0, 1, 0.5, 0.5, 0.5, 1}); // red -> grey
    send(b, "remap_on", {1, 0, 0, 1, 1, 1, 0, 1});        // red -> yellow
    send(b, "remap_mouseover", {1, 0, 0, 1, 0, 1, 1, 1}); // red -> cyan
    send(b, "remap_mousedown", {1, 0, 0, 1, 1, 0, 1, 1}); // red -> magenta
    send(b, "remap_mousedown", {0, 1, 0, 1, 1, 1, 1, 1}); // green -> white while pressed
    // A component of 0.5 is 127.5 of 255 and rounds up to 0x80.
    const kiv_uint32 grey = 0xFF808080u, yellow = 0xFFFFFF00u, cyan = 0xFF00FFFFu, magenta = 0xFFFF00FFu,
                     blue = 0xFF0000FFu, white = 0xFFFFFFFFu;
    struct Case {
        int state;
        const char *mouse;
        std::pair<kiv_uint32, kiv_uint32> shown;
    };
    // The cases are one continuous sequence, because the mouse state carries over. "e" leaves the
    // pointer inside for the "d" after it, and "ux" ends both the press and the hover. Reordering
    // them would change what is expected.
    const Case cases[] = {
        {0, "", {grey, blue}},     {0, "e", {cyan, blue}},  {0, "d", {magenta, white}},
        {0, "ux", {grey, blue}},   {1, "", {yellow, blue}}, {1, "e", {cyan, blue}},
        {1, "do", {yellow, blue}}, // pressed and dragged outside an "on" button
        {1, "u", {yellow, blue}},  {0, "", {grey, blue}},
    };
    for (const Case &c : cases) {
        set_int(b, c.state);
        EXPECT_EQ(left_right(c.mouse), c.shown) << c.state << " '" << c.mouse << "'";
    }
    // an empty mouse-down slot passes on to the mouse-over colours
    send_sym(b, "clear", "remap_mousedown");
    set_int(b, 0);
    // The button is hovered and pressed, but with no mouse-down pairs red takes the mouse-over
    // cyan. Green goes back to the global blue, since its white pair was cleared with the slot.
    EXPECT_EQ(left_right("ed"), std::pair(cyan, blue));
    // Ends the press and the hover, so the component isn't left in the middle of a click.
    kiv_svgbutton_test_mouse(component, "ux");
}

TEST_F(SvgColorBox, BorderAndKeepProportionsPlaceThePicture)
{
    tmp.write("gtest_square.svg", svg(rect("0", "10", "#ff0000", "10"), "10", "10"));
    tmp.write("gtest_wide.svg", svg(rect("0", "90", "#ff0000", "30"), "90", "30"));
    struct Case {
        const char *attrs;
        int x, y, w, h; // where the red lands
    };
    // A border of 5 leaves 90 x 30 of the 100 x 40 view. The square is fitted to 30 x 30 and sits
    // at the left edge, x 5; with freesize it is centred at 5 + (90 - 30) / 2 = 35. The wide
    // picture fills the area exactly.
    const Case cases[] = {{"@filename gtest_square.svg @bordersize 5", 5, 5, 30, 30},
                          {"@filename gtest_wide.svg @bordersize 5 @freesize 1", 5, 5, 90, 30},
                          {"@filename gtest_square.svg @bordersize 5 @freesize 1", 35, 5, 30, 30}};
    for (const Case &c : cases) {
        void *b = button(c.attrs);
        void *component = view_of(b);
        Image im(100, 40);
        kiv_svgbutton_test_paint(component, im.img, 100, 40);
        int inside = 0, outside = 0;
        for (int y = 0; y < 40; y++)
            for (int x = 0; x < 100; x++) {
                const bool red = im.at(x, y) == 0xFFFF0000u;
                const bool in = x >= c.x && x < c.x + c.w && y >= c.y && y < c.y + c.h;
                (in ? inside : outside) += in ? !red : (im.at(x, y) >> 24) != 0;
            }
        EXPECT_EQ(inside, 0) << c.attrs; // every pixel of the target is red
        EXPECT_EQ(outside, 0) << c.attrs; // nothing outside it
    }
}

TEST_F(SvgColorBox, ToggleClicksAndDragsAsTheBoxHearsThem)
{
    void *b = button("@filename gtest_button.svg @togglemode 1");
    void *component = view_of(b);
    std::vector<std::string> heard;
    auto *client = static_cast<NotifyClient *>(object_alloc(notifyclient_class()));
    // The client writes into this local vector, so it has to be detached and freed before the test
    // returns.
    client->heard = &heard;
    ASSERT_EQ(object_attach_byptr_register(client, b, gensym("box")), 0);
    struct Case {
        const char *mouse;
        int state;
        std::vector<std::string> heard;
    };
    // State carries over from case to case, 0 to 1 to 0 to 1. The second case has no mouseenter
    // because it doesn't start with "e", and the first one ended by leaving.
    const std::vector<Case> cases = {
        {"edux", 1, {"mouseenter", "mousedown", "mouseup", "mouseleave"}},
        {"du", 0, {"mousedown", "mouseup"}}, // clicked twice: back to 0
        {"dmu", 1, {"mousedown"}},           // a drag flips the state, sends no mouseup
    };
    for (const Case &c : cases) {
        heard.clear();
        kiv_svgbutton_test_mouse(component, c.mouse);
        EXPECT_EQ(kiv_svgbutton_test_state(component), c.state) << c.mouse;
        EXPECT_EQ(heard, c.heard) << c.mouse;
    }
    object_detach_byptr(client, b);
    freeobject(client);
}

TEST_F(SvgColorBox, PulsatingSwingsBetweenHalfAndFull)
{
    void *b = button("@filename gtest_button.svg");
    void *component = view_of(b);
    float o[30];
    kiv_svgbutton_test_pulse(component, 30, o);
    // The expected values mean steps of 0.05: from 0.95 at index 0 down to 0.5 at index 9, then up
    // again to 0.55. The range check below allows for small float errors adding up over the 30
    // steps.
    EXPECT_NEAR(o[0], 0.95f, 1e-5);
    EXPECT_NEAR(o[9], 0.5f, 1e-5);
    EXPECT_NEAR(o[10], 0.55f, 1e-5);
    for (float v : o) {
        EXPECT_GE(v, 0.5f - 1e-5f);
        EXPECT_LE(v, 1.0f + 1e-5f);
    }
}

TEST_F(SvgColorBox, TheTooltipIsTheEnclosingBoxComponents)
{
    void *b = button("@filename gtest_button.svg");
    void *component = view_of(b);
    char text[64];
    kiv_svgbutton_test_tooltip(component, text, sizeof text);
    // With no text set on the parent the tooltip must be an empty string, not whatever the buffer
    // held.
    EXPECT_STREQ(text, "");
    kiv_svgbutton_test_set_parent_tooltip(component, "Recolours the picture");
    kiv_svgbutton_test_tooltip(component, text, sizeof text);
    EXPECT_STREQ(text, "Recolours the picture");
    kiv_svgbutton_test_set_parent_tooltip(component, nullptr);
}

TEST_F(SvgColorBox, ReloadKeepsOtherViewsPaintingAndAMissingFileKeepsThePicture)
{
    void *b = button("@filename gtest_button.svg");
    void *first = view_of(b);
    void *second = view_of(b); // the box's current view
    // Both views asked for the same name, so they must share one picture. Its address is kept to
    // tell later who still holds it.
    const void *picture = kiv_svgbutton_test_picture(first);
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(kiv_svgbutton_test_picture(second), picture);

    tmp.write("gtest_button.svg", svg(rect("0", "100", "#0000ff")));
    object_method(b, gensym("reload"));
    // Only the box's current view moves to the new picture. The first view keeps the old one,
    // which must stay alive and paintable even though its name now stands for another file.
    EXPECT_NE(kiv_svgbutton_test_picture(second), picture);
    EXPECT_EQ(kiv_svgbutton_test_picture(first), picture);
    for (auto [component, left] : {std::pair{first, 0xFFFF0000u}, {second, 0xFF0000FFu}}) {
        Image im(100, 100);
        kiv_svgbutton_test_paint(component, im.img, 100, 100);
        EXPECT_EQ(im.at(25, 50), left);
    }

    const void *now = kiv_svgbutton_test_picture(second);
    // The table is compared as well as the picture, so that a failed load can't leave the old
    // picture with a replaced table.
    const void *table = kiv_svgbutton_test_table(second);
    kiv_atom missing;
    atom_setsym(&missing, gensym("gtest_no_such_button.svg"));
    object_attr_setvalueof(b, gensym("filename"), 1, &missing);
    EXPECT_EQ(kiv_svgbutton_test_picture(second), now);
    EXPECT_EQ(kiv_svgbutton_test_table(second), table);
    Image im(100, 100);
    kiv_svgbutton_test_paint(second, im.img, 100, 100);
    EXPECT_EQ(im.at(25, 50), 0xFF0000FFu);
}

TEST_F(SvgColorBox, TheShutdownClearLeavesNoPictureAndTheNextLoadReadsAgain)
{
    void *b = button("@filename gtest_button.svg");
    view_of(b);
    view_of(b);
    object_method(b, gensym("reload")); // one picture retired, one cached
    // The components must go before the cache is cleared, because they borrow pictures that the
    // clear destroys.
    for (ContainerView *v : views) {
        kiv_svgbutton_test_free(v->component); // the drawable stays with the cache
        freeobject(v);
    }
    // Without this TearDown would free the same components and views a second time.
    views.clear();
    jsvg_cache_clear(); // the patcher views' shutdown step: every picture destroyed once
    // The content changes from red and green to blue, so the blue pixel at the end proves that the
    // file was read again.
    tmp.write("gtest_button.svg", svg(rect("0", "100", "#0000ff")));
    kiv_jsvg *again = nullptr;
    jsvg_load_cached(gensym("gtest_button.svg"), &again);
    ASSERT_NE(again, nullptr);
    void *component = view_of(b);
    Image im(100, 100);
    kiv_svgbutton_test_paint(component, im.img, 100, 100);
    EXPECT_EQ(im.at(25, 50), 0xFF0000FFu);
}

TEST_F(SvgColorBox, ADictionaryBindsByNameAndAnUnknownNameKeepsTheBinding)
{
    void *b = button("@dataname first");
    kiv_symbol *name = gensym("gtest_svgcolor_data");
    kiv_dictionary *d = dictobj_register(dictionary_new(), &name);
    ASSERT_NE(d, nullptr);
    kiv_symbol *got = nullptr;
    object_method(b, gensym("getname"), &got);
    // No dictionary was registered as "first" in this test; the box keeps the name it was given
    // all the same.
    EXPECT_EQ(got, gensym("first"));

    object_method_typed(b, gensym("dictionary"), 0, nullptr, nullptr); // no name: nothing
    kiv_atom a;
    atom_setsym(&a, name);
    object_method_typed(b, gensym("dictionary"), 1, &a, nullptr);
    object_method(b, gensym("getname"), &got);
    EXPECT_EQ(got, name);
    EXPECT_EQ(object_attr_getsym(b, gensym("dragrole")), gensym("patcherdictionary"));

    kivtest::ConsoleMark mark;
    atom_setsym(&a, gensym("gtest_svgcolor_nothing"));
    object_method_typed(b, gensym("dictionary"), 1, &a, nullptr);
    EXPECT_TRUE(mark.has("no dictionary named gtest_svgcolor_nothing"));
    object_method(b, gensym("getname"), &got);
    // The failed lookup has to leave the earlier binding alone, not clear it.
    EXPECT_EQ(got, name);
    dictobj_release(d); // the box still holds its own reference
    // The first release gave up the reference from registering, so finding the dictionary still
    // there shows that the box holds one. This lookup takes another reference, which the release
    // below gives back.
    EXPECT_NE(dictobj_findregistered_retain(name), nullptr);
    dictobj_release(d);
}

// Runs without the fixture, whose SetUp registers the class by calling svgcolor_classinit
// directly. Here the call is jpatcher_initclasses, after which the class must be found.
TEST(SvgColorStartUp, TheInterfaceClassesRegisterIt)
{
    kivtest::ensure_kernel();
    jpatcher_initclasses();
    EXPECT_NE(class_findbyname(gensym("box"), gensym("svgcolor")), nullptr);
}
