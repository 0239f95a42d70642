// Toolkit glue: the standard command ids, popup-menu items measured and
// drawn through the look-and-feel, and the high-DPI setting's notice.
#include <gtest/gtest.h>

#include <kiv/kiv_jgraphics.h>
#include <kiv/kiv_symbol.h>

#include "graphics/context/jgraphics_internal.h"
#include "graphics/lookandfeel/program_lookandfeel.h"
#include "graphics_test_util.h"
#include "kiv_test_console.h"
#include "kiv_test_env.h"

namespace {

TEST(ToolkitGlue, StandardCommandIds)
{
    kivtest::ensure_kernel();
    // Names must match exactly, case included: "Paste" gives 0 although "paste" gives 4101. A name
    // without a standard id gives 0 and so does a null symbol.
    struct Case {
        const char *name;
        kiv_int32 id;
    } cases[] = {{"cut", 4099},  {"copy", 4100}, {"paste", 4101}, {"selectall", 4102}, {"undo", 4104},
                 {"redo", 4105}, {"Paste", 0},   {"delete", 0},   {"quit", 0},         {"", 0}};
    for (const Case &c : cases)
        EXPECT_EQ(jcommand_standardid(gensym(c.name)), c.id) << c.name;
    EXPECT_EQ(jcommand_standardid(nullptr), 0);
}

TEST(ToolkitGlue, PopupMenuItemsMeasureAsTheLookAndFeelDoes)
{
    kivtest::ensure_kernel();
    // The last literal is split before the "e", which would otherwise be read as another digit of
    // the hex escape.
    for (const char *text : {"Copy", "", "A much longer menu item than the others", "Gr\xc3\xb6\xc3\x9f" "e"}) {
        int want_w = 0, want_h = 0;
        // The reference size comes from the toolkit's look-and-feel for the same text, so no pixel
        // sizes are fixed here.
        kiv_graphics_test_ideal_popup_size(text, &want_w, &want_h);
        kiv_int32 w = -1, h = -1;
        popupmenu_item_idealsize(kiv_lookandfeel_seam(), text, &w, &h);
        EXPECT_EQ(w, want_w) << text;
        EXPECT_EQ(h, want_h) << text;
        popupmenu_item_idealsize(nullptr, text, &w, &h); // the program's look-and-feel
        EXPECT_EQ(w, want_w) << text;
        // Even an item without text has to take up some height.
        EXPECT_GT(h, 0);
    }
    kiv_int32 w1 = 0, w2 = 0, h = 0;
    popupmenu_item_idealsize(nullptr, "Copy", &w1, &h);
    popupmenu_item_idealsize(nullptr, "Copy and paste", &w2, &h);
    EXPECT_GT(w2, w1);
}

TEST(ToolkitGlue, PopupMenuItemsDrawIntoAnImage)
{
    kivtest::ensure_kernel();
    struct Case {
        kiv_int32 highlighted, ticked;
    } cases[] = {{0, 0}, {1, 0}, {0, 1}};
    kiv_uint32 centre[3] = {};
    int painted[3] = {};
    // Each state gets a fresh image, so the counts of non-zero pixels can be compared between
    // plain, highlighted and ticked.
    for (int i = 0; i < 3; i++) {
        kiv_graphics_test_image *img = kiv_graphics_test_image_new(KIV_JGRAPHICS_FORMAT_ARGB32, 120, 24);
        const kiv_int32 area[4] = {0, 0, 120, 24};
        popupmenu_item_draw(nullptr, kiv_graphics_test_image_graphics(img), area, "Paste", cases[i].highlighted,
                            cases[i].ticked);
        for (int y = 0; y < 24; y++)
            for (int x = 0; x < 120; x++)
                painted[i] += kiv_graphics_test_image_pixel(img, x, y) != 0;
        // A point towards the right end at mid-height, where the highlight has to change the
        // colour.
        centre[i] = kiv_graphics_test_image_pixel(img, 100, 12);
        kiv_graphics_test_image_free(img);
    }
    EXPECT_GT(painted[0], 20);          // the text
    // The image has 120 * 24 = 2880 pixels, and the highlight has to cover more than 2400 of them.
    EXPECT_GT(painted[1], 120 * 20);    // the highlight fills the item
    EXPECT_NE(centre[1], centre[0]);
    EXPECT_GT(painted[2], painted[0]);  // the tick
    popupmenu_item_draw(nullptr, nullptr, nullptr, "x", 0, 0); // nothing to draw on
}

// Run alone: the setting and the applied mark are process-wide.
TEST(ToolkitGlue, HighDpiNoticeOncePerChangeAfterItIsApplied)
{
    kivtest::ensure_kernel();
    const char *notice = "restart Kiv for High DPI rendering change to take effect";
    kivtest::ConsoleMark before;
    EXPECT_EQ(jgraphics_get_highdpi(), 0); // no per-window DPI queries here
    jgraphics_set_highdpi(1);
    EXPECT_EQ(jgraphics_get_highdpi(), 1);
    jgraphics_set_highdpi(0);
    EXPECT_EQ(before.count(notice), 0); // not applied yet: changes take effect

    // From here on a change posts the notice; the changes before this call were silent.
    jgraphics_highdpi_set_applied();
    struct Step {
        kiv_int32 value;
        // Values count only as on or off, and a notice needs that state to change. From off: 0 is
        // silent, 5 turns it on with a notice, 1 is still on and silent, 0 turns it off with a
        // notice, the next 0 is silent, and -3 turns it on again.
        int notices;
    } steps[] = {{0, 0}, {5, 1}, {1, 0}, {0, 1}, {0, 0}, {-3, 1}};
    for (const Step &s : steps) {
        // A new mark for each step counts that step's notices alone.
        kivtest::ConsoleMark mark;
        jgraphics_set_highdpi(s.value);
        EXPECT_EQ(mark.count(notice), s.notices) << s.value;
        EXPECT_EQ(jgraphics_get_highdpi(), s.value != 0);
    }
}

} // namespace
