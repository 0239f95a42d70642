// The message bar and its check box without a display: "Don't show again"
// kept in the simple preferences, the close square's press and release, the
// listeners' order, and the check box's drawing.
#include <gtest/gtest.h>

#include <kiv/kiv_dictionary.h>
#include <kiv/kiv_preferences.h>
#include <kiv/kiv_symbol.h>

#include "app/prefs/prefs_internal.h"
#include "graphics/colours/jcolor.h"
#include "graphics/widgets/widgets_testing.h"
#include "kiv_test_env.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// Owns one test message bar for the length of a scope: the constructor makes it and the destructor
// frees it. Cases that need a fresh state declare a new Bar instead of reusing one; copying a Bar
// would free the same pointer twice.
struct Bar {
    kiv_widgets_test_messagebar *b;
    explicit Bar(int w = 800) : b(kiv_widgets_test_messagebar_new(w)) {}
    ~Bar() { kiv_widgets_test_messagebar_free(b); }
    // Returns what the listeners recorded, as "name:event" entries joined by "|" in the order they
    // were called. A read covers what came after the previous read: the ordering test reads
    // "clicked" first and then sees the close events alone.
    std::string heard()
    {
        char out[256];
        kiv_widgets_test_messagebar_heard(b, out, sizeof out);
        return out;
    }
    // Fills link and box with 1 or 0 for whether the bar has that part now, and text with the
    // check box's label.
    void parts(int &link, int &box, std::string &text)
    {
        char t[128];
        kiv_widgets_test_messagebar_parts(b, &link, &box, t, sizeof t);
        text = t;
    }
};

// The simple preferences, written (if at all) under a folder of the test's own.
kiv_dictionary *prefs()
{
    // Runs once per process, so later calls keep the same folder. The template is static because
    // mkdtemp writes the final name into it and the exit handler, which captures nothing, still
    // needs that name when the test function is long gone.
    static const bool moved = [] {
        static char tmpl[] = "/tmp/kivmbarXXXXXX";
        if (!mkdtemp(tmpl))
            return false;
        // Both variables are set before simpleprefs_init below runs, so that the user's own
        // preferences are left out of the test.
        setenv("XDG_CONFIG_HOME", tmpl, 1);
        setenv("HOME", tmpl, 1);
        std::atexit([] { std::filesystem::remove_all(tmpl); });
        return true;
    }();
    // Without a folder there is no dictionary at all; the tests stop on the null with ASSERT_NE.
    if (!moved)
        return nullptr;
    simpleprefs_init();
    return simpleprefs_dictionary();
}

// Reads a key back from the preferences. -1 stands for a key that is missing or can't be read,
// which keeps it apart from the stored values 0 and 1.
kiv_atom_long stored(const char *key)
{
    kiv_atom_long v = -1;
    if (dictionary_getlong(prefs(), gensym(key), &v) != 0)
        return -1;
    return v;
}

} // namespace

TEST(MessageBar, AStoredKeySuppressesTheMessage)
{
    kivtest::ensure_kernel();
    ASSERT_NE(prefs(), nullptr);
    dictionary_appendlong(prefs(), gensym("mbtest_hidden"), 1);
    dictionary_appendlong(prefs(), gensym("mbtest_shown"), 0);
    // nothing is the expected return of the set call: 1 when no message is shown, 0 when one is.
    // link and box are the parts expected afterwards.
    const struct Case {
        const char *message, *key;
        int nothing, link, box;
    } cases[] = {
        {"Something happened", "mbtest_hidden", 1, 0, 0}, // stored as 1: not shown, link and box removed
        {"Something happened", "mbtest_shown", 0, 1, 1},  // stored as 0: shown
        {"Something happened", "mbtest_never", 0, 1, 1},  // not stored
        {"Something happened", nullptr, 0, 1, 0},         // no key: no box
        {"", nullptr, 1, 0, 0},                           // nothing to show
        {"", "mbtest_never", 1, 0, 0},
    };
    for (const Case &c : cases) {
        // The bar first gets a message with both a link and a box, so an expected 0 proves that
        // the second call took the part away and not merely that it was never made.
        Bar bar;
        // a message with link and box first, then the case
        ASSERT_EQ(kiv_widgets_test_messagebar_set(bar.b, "T", "First", "more", "http://x/", "mbtest_never", ""), 0);
        EXPECT_EQ(kiv_widgets_test_messagebar_set(bar.b, "Title", c.message, "Details", "http://example.org/", c.key,
                                                  ""),
                  c.nothing)
            << c.message << " " << (c.key ? c.key : "-");
        // Starting at -1 makes a value that was never written fail against both 0 and 1.
        int link = -1, box = -1;
        std::string text;
        bar.parts(link, box, text);
        EXPECT_EQ(link, c.link) << c.message << " " << (c.key ? c.key : "-");
        EXPECT_EQ(box, c.box) << c.message << " " << (c.key ? c.key : "-");
    }
}

TEST(MessageBar, TheCheckBoxStoresOneThenZero)
{
    kivtest::ensure_kernel();
    ASSERT_NE(prefs(), nullptr);
    Bar bar;
    ASSERT_EQ(kiv_widgets_test_messagebar_set(bar.b, "", "Careful", "", "", "mbtest_toggle", ""), 0);
    int link = 0, box = 0;
    std::string text;
    bar.parts(link, box, text);
    ASSERT_EQ(box, 1);
    EXPECT_EQ(text, "Don't show again"); // an empty check box text
    // The box starts unchecked, since the key isn't stored yet: the first click stores 1 and the
    // second stores 0. Unchecking therefore leaves the key in place with 0, which the first test
    // shows to mean "show the message".
    kiv_widgets_test_messagebar_check(bar.b);
    EXPECT_EQ(stored("mbtest_toggle"), 1);
    kiv_widgets_test_messagebar_check(bar.b);
    EXPECT_EQ(stored("mbtest_toggle"), 0);
    // the owner's own text
    Bar other;
    // A key of its own, so the toggling above has no bearing on whether this message is shown.
    kiv_widgets_test_messagebar_set(other.b, "", "Careful", "", "", "mbtest_toggle2", "Never again");
    other.parts(link, box, text);
    EXPECT_EQ(text, "Never again");
}

TEST(MessageBar, CloseNeedsTheReleaseInsideTheSquare)
{
    kivtest::ensure_kernel();
    // 800 x 26: the close square is x 774 ... 799
    struct Step {
        // kind 0 is a press, 1 a drag and 2 a release; x and y are in the bar's own pixels.
        int kind, x, y;
    };
    // The press decides what can follow. Pressed at 773, one pixel left of the square, the bar
    // reports "clicked" even though the release at 790 is inside. Pressed inside, it reports
    // "close" only if the release is inside too, whatever happened between.
    const struct Case {
        std::vector<Step> steps;
        const char *heard;
    } cases[] = {
        {{{0, 790, 13}, {2, 790, 13}}, "L:close"},
        {{{0, 775, 2}, {2, 775, 2}}, "L:close"},                          // the square, beyond the drawn circle
        {{{0, 790, 13}, {1, 700, 13}, {2, 700, 13}}, ""},                 // dragged out
        {{{0, 790, 13}, {1, 700, 13}, {1, 785, 10}, {2, 785, 10}}, "L:close"}, // and back in
        {{{0, 790, 13}, {1, 790, 30}, {2, 790, 30}}, ""},                 // below it
        {{{0, 100, 13}, {2, 100, 13}}, "L:clicked"},                      // the bar, not the square
        {{{0, 773, 13}, {2, 790, 13}}, "L:clicked"},
    };
    for (const Case &c : cases) {
        Bar bar;
        kiv_widgets_test_messagebar_set(bar.b, "T", "Message", "", "", nullptr, "");
        kiv_widgets_test_messagebar_listen(bar.b, "L");
        for (const Step &s : c.steps)
            kiv_widgets_test_messagebar_mouse(bar.b, s.kind, s.x, s.y);
        EXPECT_EQ(bar.heard(), c.heard) << c.steps.size() << " " << c.steps[0].x;
    }
}

TEST(MessageBar, ListenersAreCalledNewestFirst)
{
    kivtest::ensure_kernel();
    Bar bar;
    kiv_widgets_test_messagebar_set(bar.b, "T", "Message", "Details", "http://example.org/", nullptr, "");
    kiv_widgets_test_messagebar_listen(bar.b, "first");
    kiv_widgets_test_messagebar_listen(bar.b, "second");
    // A press alone is enough for "clicked"; the close square below needs the release as well.
    kiv_widgets_test_messagebar_mouse(bar.b, 0, 100, 13);
    EXPECT_EQ(bar.heard(), "second:clicked|first:clicked");
    kiv_widgets_test_messagebar_mouse(bar.b, 0, 790, 13);
    kiv_widgets_test_messagebar_mouse(bar.b, 2, 790, 13);
    EXPECT_EQ(bar.heard(), "second:close|first:close");
    std::vector<std::string> opened;
    // The launcher is replaced so that the link is recorded and no browser opens. The lambda
    // captures nothing, as a plain function pointer is needed, and reaches the vector through arg.
    kiv_widgets_test_set_launcher([](const char *a, void *arg) { static_cast<std::vector<std::string> *>(arg)->push_back(a); },
                                  &opened);
    kiv_widgets_test_messagebar_link(bar.b);
    // Put back before the test ends, because opened is a local and the launcher would be left with
    // a dangling pointer to it.
    kiv_widgets_test_set_launcher(nullptr, nullptr);
    EXPECT_EQ(bar.heard(), "second:link|first:link");
    EXPECT_EQ(opened, std::vector<std::string>{"http://example.org/"});
}

TEST(MessageBar, Painting)
{
    kivtest::ensure_kernel();
    Bar bar(400);
    kiv_widgets_test_messagebar_set(bar.b, "", "", "", "", nullptr, "");
    kiv_graphics_test_image *img = kiv_graphics_test_image_new(KIV_JGRAPHICS_FORMAT_ARGB32, 400, 26);
    kiv_widgets_test_messagebar_paint(bar.b, img);
    // Row 0 is the top of the gradient and row 24 the last one above the bottom line, which takes
    // row 25 of the 26.
    const kiv_uint32 top = kiv_graphics_test_image_pixel(img, 50, 0), low = kiv_graphics_test_image_pixel(img, 50, 24);
    EXPECT_NEAR(double((top >> 8) & 0xFF), 0xF2, 2); // the gradient from 0xFFFFF2B6 ...
    EXPECT_NEAR(double(top & 0xFF), 0xB6, 2);
    EXPECT_NEAR(double((low >> 8) & 0xFF), 0xE7, 6); // ... to 0xFFFAE793
    EXPECT_NEAR(double(low & 0xFF), 0x93, 6);
    EXPECT_EQ(kiv_graphics_test_image_pixel(img, 50, 25), 0xFFB6BAC0u); // the bottom line
    // x is 382 here, counted from the right edge. The mask drops the alpha, so just the grey is
    // compared.
    EXPECT_EQ(kiv_graphics_test_image_pixel(img, 400 - 19 + 1, 13) & 0xFFFFFF, 0x808080u); // the close circle
    kiv_graphics_test_image_free(img);
}

TEST(CheckBox, DrawsInItsThemeColour)
{
    kivtest::ensure_kernel();
    const kiv_jrgba red = {1, 0, 0, 1};
    // Registers the colour under a name, which the cases pass to the check box in place of a
    // colour value.
    jcolor_new(gensym("cbtest_red"), &red, nullptr, 0, nullptr, nullptr);
    const struct Case {
        const char *colour;
        int on, disabled;
        kiv_uint32 outline, cross; // (4, top) and the cross's middle
    } cases[] = {
        {"", 1, 0, 0, 0},                             // no colour named: nothing shows
        {"cbtest_red", 0, 0, 0xFFFF0000, 0},
        {"cbtest_red", 1, 0, 0xFFFF0000, 0xFFFF0000},
        {"cbtest_red", 1, 1, 0x80FF0000, 0x80FF0000}, // disabled: half alpha
        {"cbtest_red", 1, 2, 0x80FF0000, 0x80FF0000}, // through its parent
    };
    for (const Case &c : cases) {
        kiv_graphics_test_image *img = kiv_graphics_test_image_new(KIV_JGRAPHICS_FORMAT_ARGB32, 120, 21);
        int indent = 0;
        kiv_widgets_test_checkbox(img, 14, c.colour, c.on, c.disabled, "", &indent);
        EXPECT_EQ(indent, 21);
        // box 11 x 11 at x 4, top (21 - 11) / 2 = 5; the cross from x 7 to 12
        const kiv_uint32 edge = kiv_graphics_test_image_pixel(img, 4, 10);
        const kiv_uint32 mid = kiv_graphics_test_image_pixel(img, 9, 10);
        // Alpha is compared with room for blended edges. For a disabled box, 0x80 is 128 and 58 to
        // 198 passes, so a fully opaque 255 or an empty 0 still fails.
        EXPECT_NEAR(double(edge >> 24), double(c.outline >> 24), 70) << c.colour << c.on << c.disabled;
        EXPECT_NEAR(double(mid >> 24), double(c.cross >> 24), 70) << c.colour << c.on << c.disabled;
        EXPECT_EQ(kiv_graphics_test_image_pixel(img, 15, 10) >> 24, 0u); // right of the box (the cross ends at 12)
        kiv_graphics_test_image_free(img);
    }
}
