// The colour well's component: the swatch square and the pressed look, the
// SVG preview recoloured to a translucent colour, the popup's reopening
// against an injected clock, preview names that give no preview, the drag
// state left alone without a drag container, and the remap tables each
// freed once.
#include <gtest/gtest.h>

#include <kiv/kiv_atom.h>
#include <kiv/kiv_callforms.h>
#include <kiv/kiv_attr.h>
#include <kiv/kiv_class.h>
#include <kiv/kiv_jsvg.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_path.h>
#include <kiv/kiv_symbol.h>

#include "../files/files_test_util.h"
#include "boxes/jdrag.h"
#include "graphics/svg/jsvg_shared.h"
#include "kernel/builtin.h"
#include "kiv_test_env.h"
#include "test_image.h"
#include "ui/colour/colour_testing.h"

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using graphicstest::Image;

// The tolerance covers the three colour channels; alpha has to be exactly 0xFF, so a pixel left
// partly transparent fails even if its colour is close.
bool near_rgb(kiv_uint32 a, kiv_uint32 b, int tolerance = 4)
{
    return graphicstest::rgb_within(a, b, tolerance) && (a >> 24) == 0xFF;
}

// The colour well object's side, as far as the component reads and hears it.
struct WellObject {
    kiv_object ob;
    // A bare name without prefix or extension: "fine" makes the component ask for "cp_fine.svg".
    kiv_symbol *preview;
    double bgcolor[4];
    double color[4];
    kiv_atom_long isfillattr;
    kiv_atom_long draggable;
    double popupclosetime;
    // Points at the fixture's list and is not owned here. The message methods below append to it,
    // so a test can read which messages arrived and in what order.
    std::vector<std::string> *heard;
};

void *heard_showcaption(WellObject *x)
{
    x->heard->push_back("showcaption");
    return nullptr;
}
void *heard_hidecaption(WellObject *x)
{
    x->heard->push_back("hidecaption");
    return nullptr;
}
void *heard_showpopup(WellObject *x)
{
    x->heard->push_back("showpopup");
    return nullptr;
}

kiv_class *well_class()
{
    static kiv_class *c = [] {
        kiv_class *k = class_new("gtest_colorwell_object", nullptr, nullptr, sizeof(WellObject), nullptr, 0);
        kiv_symbol *f64 = gensym("float64");
        // The component is handed a plain object pointer, so the names and types registered here
        // are its way to these fields. Renaming one would cut the component off from it.
        class_addattr(k, attr_offset_new("preview", gensym("symbol"), 0, nullptr, nullptr,
                                         offsetof(WellObject, preview)));
        class_addattr(k, attr_offset_array_new("bgcolor", f64, 4, 0, nullptr, nullptr, 0,
                                               offsetof(WellObject, bgcolor)));
        class_addattr(k, attr_offset_array_new("color", f64, 4, 0, nullptr, nullptr, 0, offsetof(WellObject, color)));
        class_addattr(k, attr_offset_new("isfillattr", gensym("atom_long"), 0, nullptr, nullptr,
                                         offsetof(WellObject, isfillattr)));
        class_addattr(k, attr_offset_new("draggable", gensym("atom_long"), 0, nullptr, nullptr,
                                         offsetof(WellObject, draggable)));
        class_addattr(k, attr_offset_new("popupclosetime", f64, 0, nullptr, nullptr,
                                         offsetof(WellObject, popupclosetime)));
        class_addmethod(k, kmeth(heard_showcaption), "showcaption", 0);
        class_addmethod(k, kmeth(heard_hidecaption), "hidecaption", 0);
        class_addmethod(k, kmeth(heard_showpopup), "showpopup", 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

// A global because the injected clock is a lambda without captures, which cannot reach a test's
// local variables.
double g_now = 0;

struct ColourWell : ::testing::Test {
    filestest::TempDir tmp;
    short folder = 0;
    WellObject *obj = nullptr;
    std::vector<std::string> heard;
    void SetUp() override
    {
        kivtest::ensure_kernel();
        folder = tmp.id();
        ASSERT_NE(folder, 0);
        // The temporary folder joins the search path so that a preview can be found by file name
        // alone. TearDown takes it out again.
        ASSERT_EQ(path_addpath(folder, 0, 0), 0);
        obj = static_cast<WellObject *>(object_alloc(well_class()));
        ASSERT_NE(obj, nullptr);
        obj->preview = gensym("");
        const double bg[4] = {0.2, 0.2, 0.2, 1}, red[4] = {1, 0, 0, 1};
        std::copy(bg, bg + 4, obj->bgcolor);
        std::copy(red, red + 4, obj->color);
        obj->isfillattr = 0;
        obj->draggable = 1;
        obj->popupclosetime = 0;
        obj->heard = &heard;
    }
    void TearDown() override
    {
        freeobject(obj);
        kiv_colour_test_well_set_clock(nullptr);
        path_removefromsearchpath(nullptr, folder, 0);
        // Drops cached pictures, so a later test that writes a file of the same name does not get
        // this test's version.
        jsvg_cache_clear();
    }
    // A picture whose whole 100 x 100 area is black.
    void write_black_preview(const char *file)
    {
        tmp.write(file, "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"100\" height=\"100\">"
                        "<rect x=\"0\" y=\"0\" width=\"100\" height=\"100\" fill=\"#000000\"/></svg>");
    }
};

// Ties the component to a scope. A Well declared in a test body is destroyed before TearDown frees
// the object it was made from, so the component does not outlive that object.
struct Well {
    kiv_colour_test_well *w;
    Well(void *object, int width, int height) : w(kiv_colour_test_well_new(object, width, height)) {}
    ~Well() { kiv_colour_test_well_free(w); }
    operator kiv_colour_test_well *() const { return w; }
};

} // namespace

TEST_F(ColourWell, TheSwatchSquareAndThePressedLook)
{
    Well well(obj, 60, 20);
    EXPECT_EQ(kiv_colour_test_well_has_preview(well), 0);
    {
        // Each paint gets its own image, so pixels from an earlier look cannot satisfy a later
        // check. A press position of -1 means not pressed.
        Image im(60, 20);
        kiv_colour_test_well_paint(well, im.img, -1, 0);
        // In a well 20 high the square is inset by 3 and covers pixels 3 to 16 on both axes. The
        // points sit just inside its corners here and just outside them below, where the image
        // must still be fully transparent.
        for (auto [x, y] : {std::pair{3, 3}, {16, 16}, {10, 10}})
            EXPECT_EQ(im.at(x, y), 0xFFFF0000u) << x << "," << y;
        for (auto [x, y] : {std::pair{2, 2}, {17, 17}, {2, 10}, {10, 17}, {30, 10}})
            EXPECT_EQ(im.at(x, y) >> 24, 0u) << x << "," << y;
    }
    struct Press {
        int x;
        kiv_uint32 shown;
    };
    // 60 x 0.67 = 40.2: a press at 40 is in the left two thirds, one at 41 not
    for (const Press &p : {Press{0, 0xFFAA0000u}, Press{40, 0xFFAA0000u}, Press{41, 0xFFFF0000u}}) {
        // The pressed look darkens red from 0xFF (255) to 0xAA (170), two thirds of it.
        Image im(60, 20);
        kiv_colour_test_well_paint(well, im.img, p.x, 0);
        EXPECT_EQ(im.at(10, 10), p.shown) << p.x;
    }
}

TEST_F(ColourWell, ATranslucentColourShowsOverBlackAndOverWhite)
{
    write_black_preview("cp_gtestwell.svg");
    obj->preview = gensym("gtestwell");
    obj->color[3] = 0.5;
    Well well(obj, 40, 40);
    ASSERT_EQ(kiv_colour_test_well_has_preview(well), 1);
    EXPECT_EQ(std::string(kiv_colour_test_well_preview_name(well)), "cp_gtestwell.svg");
    // Red at alpha 0.5 gives about 0x80 red over black and 0xFF8080 over white. Both press states
    // must show the same two halves.
    for (int pressed : {-1, 10}) { // the pressed look does not apply
        Image im(40, 40);
        kiv_colour_test_well_paint(well, im.img, pressed, 0);
        // the swatch square is (3, 3, 34, 34): top half over black, bottom over white
        EXPECT_TRUE(near_rgb(im.at(20, 8), 0xFF800000u)) << std::hex << im.at(20, 8);
        EXPECT_TRUE(near_rgb(im.at(20, 32), 0xFFFF8080u)) << std::hex << im.at(20, 32);
    }
    // opaque and not a fill: black takes the colour itself
    obj->color[3] = 1;
    // The same well is painted again after the object's colour changed, so painting has to pick up
    // the current colour and not the one present when the well was made.
    Image im(40, 40);
    kiv_colour_test_well_paint(well, im.img, -1, 0);
    EXPECT_EQ(im.at(20, 8), 0xFFFF0000u);
    EXPECT_EQ(im.at(20, 32), 0xFFFF0000u);
}

TEST_F(ColourWell, ThePopupReopensOnlyAfterHalfASecond)
{
    kiv_colour_test_well_set_clock([] { return g_now; });
    Well well(obj, 20, 20);
    obj->popupclosetime = 10000;
    struct Case {
        double now;
        int dragged;
        std::vector<std::string> heard;
    };
    // The popup closed at 10000 and times are in milliseconds. At 10500 exactly half a second has
    // passed and it still stays shut, so the gap must be greater than 500; at 10600 it opens. The
    // last row uses that same allowed time, so the drag alone holds the popup back.
    const std::vector<Case> cases = {
        {10300, 0, {"hidecaption", "hidecaption"}},
        {10500, 0, {"hidecaption", "hidecaption"}},
        {10600, 0, {"hidecaption", "hidecaption", "showpopup"}},
        {10600, 1, {"hidecaption"}}, // a drag opens nothing
    };
    for (const Case &c : cases) {
        heard.clear();
        g_now = c.now;
        kiv_colour_test_well_click(well, 5, c.dragged);
        EXPECT_EQ(heard, c.heard) << c.now << " " << c.dragged;
    }
}

TEST_F(ColourWell, PreviewNamesThatAreNoBareNameGiveNoPreview)
{
    write_black_preview("cp_fine.svg");
    // 3 + 248 + 4 characters and the terminator make exactly 256, the longest name accepted. Its
    // file is written too, so the case can succeed; one more character must be refused.
    const std::string longest(256 - 8, 'n'); // "cp_" + name + ".svg" and the end fill 256
    write_black_preview(("cp_" + longest + ".svg").c_str());
    struct Case {
        std::string name;
        bool preview;
    };
    const std::vector<Case> cases = {
        {"fine", true},      {longest, true},    {"../x", false},   {std::string(300, 'x'), false},
        {longest + "n", false}, {"a/b", false},  {"a\\b", false},   {".fine", false},
        {"fi\x01ne", false}, {"fine..", false},  {"", false},
    };
    // The well is made after the name is set, once per case. For refused names the requested file
    // name must be empty as well, which tells a rejected name from one that was looked up and not
    // found.
    for (const Case &c : cases) {
        obj->preview = gensym(c.name.c_str());
        Well well(obj, 20, 20);
        EXPECT_EQ(kiv_colour_test_well_has_preview(well), c.preview ? 1 : 0) << c.name;
        if (!c.preview) { // nothing asked for
            EXPECT_EQ(std::string(kiv_colour_test_well_preview_name(well)), "") << c.name;
        }
    }
}

TEST_F(ColourWell, NoDragStateIsTouchedWithoutADragContainer)
{
    // (the drag itself, and its description, run on a display: tests/onscreen)
    jdrag_reset();
    // Copied into a string so that the state before the clicks can be compared by content with the
    // state after each one.
    const std::string token = jdrag_describe(jdrag_get());
    Well well(obj, 20, 20);
    for (kiv_atom_long draggable : {1, 0}) {
        obj->draggable = draggable;
        kiv_colour_test_well_click(well, 5, 1);
        EXPECT_EQ(std::string(jdrag_describe(jdrag_get())), token) << draggable;
    }
}

TEST_F(ColourWell, EachRemapTableIsFreedOnce)
{
    struct Log {
        std::vector<const void *> tables;
    } log;
    // The hook is a plain function without captures, so the log travels through its last argument.
    // Other kinds of freed resource are ignored.
    kiv_graphics_test_set_freed_hook(
        [](int kind, const void *r, void *arg) {
            if (kind == KIV_GRAPHICS_FREED_REMAP_TABLE)
                static_cast<Log *>(arg)->tables.push_back(r);
        },
        &log);
    kiv_colour_test_holder_replace(3);
    EXPECT_EQ(log.tables.size(), 3u);

    log.tables.clear();
    write_black_preview("cp_freed.svg");
    obj->preview = gensym("freed");
    // Kept as an address to compare with the log; it is not read through once the well is gone.
    const void *table = nullptr;
    {
        Well well(obj, 20, 20);
        table = kiv_colour_test_well_table(well);
        ASSERT_NE(table, nullptr);
        Image im(20, 20);
        kiv_colour_test_well_paint(well, im.img, -1, 1);
        // Painting must keep the table alive; it is the end of the scope that frees it. The check
        // after the scope expects exactly one entry, so a second release would fail as well as a
        // missing one.
        EXPECT_TRUE(log.tables.empty());
    }
    EXPECT_EQ(log.tables, std::vector<const void *>{table});
    // The log is a local variable, so the hook has to be removed before the test returns or later
    // releases would write to a dead object.
    kiv_graphics_test_set_freed_hook(nullptr, nullptr);
}
