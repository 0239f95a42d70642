// Popup menus without a display: items as the toolkit menu holds them, their
// measured sizes through each menu's look-and-feel, the standard styles,
// colours, copies of submenus and native menus, and shows answering 0.
#include <gtest/gtest.h>

#include <kiv/kiv_jmenu.h>
#include <kiv/kiv_jpopupmenu.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_symbol.h>

#include "graphics/colours/jcolor.h"
#include "graphics/colours/jrgba_shared.h"
#include "graphics/graphics_testing.h"
#include "ui/menus/menus_internal.h"
#include "kiv_test_console.h"
#include "kiv_test_env.h"

#include <cmath>
#include <vector>

namespace {

// The menus' interface colours, as a program's interface file gives them
// (no "menu_headertext").
void menu_colours()
{
    // The expected colours in StandardStyles and StyledToolkitMenus come from these channels times
    // 255, rounded: 0.22 gives 56.1, so 0x38, and 0.30 gives 76.5, so 0x4D. A change here needs
    // the same change in those tests.
    const struct {
        const char *name;
        kiv_jrgba on;
    } colours[] = {{"menu_background", {0.22, 0.22, 0.24, 1.0}},
                   {"menu_text", {0.92, 0.92, 0.92, 1.0}},
                   {"menu_highlighted_background", {0.30, 0.50, 0.80, 1.0}},
                   {"menu_highlighted_text", {1.0, 1.0, 1.0, 1.0}}};
    // More than one test runs this loop, so within one process the same names can be given to
    // jcolor_new again, with the same values.
    for (const auto &c : colours)
        jcolor_new(gensym(c.name), &c.on, nullptr, 0, nullptr, nullptr);
}

using Item = kiv_graphics_test_popup_item;

// Reads the menu's own entries with sub at -1, or those of the submenu under entry number sub,
// counted from 0. A negative count turns into an empty list, so a failed read looks like a menu
// without entries; tests that index several entries assert the size first.
std::vector<Item> items_of(kiv_jpopupmenu *m, int sub = -1)
{
    std::vector<Item> out(64);
    const int n = kiv_graphics_test_popup_items(m, sub, out.data(), int(out.size()));
    out.resize(size_t(n < 0 ? 0 : n));
    return out;
}

// Returns a copy of the look as it is at the time of the call. After a style, font or colour call
// the look has to be read again, as the before and after pair in StandardStyles does.
kiv_graphics_test_popup_look look_of(kiv_jpopupmenu *m)
{
    kiv_graphics_test_popup_look l;
    kiv_graphics_test_popup_getlook(m, &l);
    return l;
}

// Owns one popup menu for a test's scope, so the menu is destroyed even when an ASSERT leaves the
// test early. Keep it a local and pass it by its conversion to the pointer; a copy would destroy
// the same menu twice.
struct Menu {
    kiv_jpopupmenu *m = jpopupmenu_create();
    ~Menu() { jpopupmenu_destroy(m); }
    operator kiv_jpopupmenu *() const { return m; }
};

// Width the look-and-feel gives an item of that text: the text, and the
// padding (or the item's height) on both sides, or the fixed width.
int expected_width(kiv_jpopupmenu *m, const char *text, int height)
{
    // For a text 30.2 pixels wide, padding 8 gives 31 + 16 = 47. With padding 0 the item's height
    // stands in on each side, so a height of 21 gives 31 + 42 = 73.
    const kiv_graphics_test_popup_look l = look_of(m);
    const int pad = l.padding != 0 ? l.padding : height;
    const int w = int(std::ceil(kiv_graphics_test_popup_textwidth(m, text))) + 2 * pad;
    // The fixed width is a lower limit and not a cap: with 200 set, 47 becomes 200 while 260 stays
    // 260. Zero means that no fixed width is set.
    return l.fixedwidth != 0 && w < l.fixedwidth ? l.fixedwidth : w;
}

TEST(PopupMenu, NewMenusHaveTheLookAndFeelDefaults)
{
    // The kernel has to be up before the first menu, symbol or class is made. Each test of this
    // suite starts with this call, so that it can also run on its own.
    kivtest::ensure_kernel();
    Menu m;
    const kiv_graphics_test_popup_look l = look_of(m);
    EXPECT_STREQ(l.family, "Lato Regular");
    EXPECT_FLOAT_EQ(l.font_height, 14.0);
    EXPECT_TRUE(l.bold);
    EXPECT_DOUBLE_EQ(l.factor, 1.5);
    EXPECT_EQ(l.padding, 0);
    EXPECT_EQ(l.style, 1);
    EXPECT_EQ(l.fixedwidth, 0);
    EXPECT_EQ(l.border, 1);
    EXPECT_EQ(l.background, 0xF3C6C6C6u);
    EXPECT_EQ(l.header, 0xFF808080u);
    EXPECT_TRUE(l.shadow);
    EXPECT_TRUE(items_of(m).empty());
}

TEST(PopupMenu, ItemsKeepWhatTheAddCallsGive)
{
    kivtest::ensure_kernel();
    Menu m;
    const kiv_jrgba red{1, 0, 0, 1};
    // The two numbers after the colour are the tick and then the disabled flag: "x" passes 1, 0
    // and reads back ticked and enabled, "y" passes 0, 1 and reads back plain and disabled.
    jpopupmenu_additem(m, 3, "x", nullptr, 1, 0, nullptr);
    jpopupmenu_additem(m, 4, "y", &red, 0, 1, nullptr);
    jpopupmenu_additemwithshortcut(m, 5, "Save", nullptr, 0, 0, nullptr, nullptr, "cmd+s");
    jpopupmenu_additemwithshortcut(m, 6, "Blank", nullptr, 0, 0, nullptr, nullptr, "");
    // Both spellings of the separator call are used in this test, and both have to give a
    // separator entry.
    jpopupmenu_addseparator(m);
    jpopupmenu_addheader(m, "Section");
    jpopupmenu_addseperator(m);
    jpopupmenu_addseperator(m); // the toolkit keeps one of two in a row
    const std::vector<Item> it = items_of(m);
    // Eight add calls leave seven entries, because the last two separators become one. The
    // assertion stops the test before it[6] could be read past the end.
    ASSERT_EQ(it.size(), 7u);
    EXPECT_EQ(it[0].id, 3);
    EXPECT_STREQ(it[0].text, "x");
    EXPECT_TRUE(it[0].enabled);
    EXPECT_TRUE(it[0].ticked);
    // An item added without a colour reads as 0, which no opaque colour can equal since those have
    // 0xFF in the top byte.
    EXPECT_EQ(it[0].colour, 0u);
    EXPECT_EQ(it[1].colour, 0xFFFF0000u); // red and disabled
    EXPECT_FALSE(it[1].enabled);
    EXPECT_FALSE(it[1].ticked);
    // The "cmd" of the shortcut reads as "ctrl" and the letter as a capital. This is the text that
    // is shown and measured, not the one passed in.
    EXPECT_STREQ(it[2].shortcut, "shortcut: ctrl + S");
    EXPECT_STREQ(it[3].shortcut, ""); // an empty shortcut has no last character
    EXPECT_TRUE(it[4].separator);
    EXPECT_TRUE(it[5].header);
    EXPECT_STREQ(it[5].text, "Section");
    EXPECT_TRUE(it[6].separator);

    jpopupmenu_clear(m);
    EXPECT_TRUE(items_of(m).empty());
    EXPECT_FLOAT_EQ(look_of(m).font_height, 14.0); // the look stays
}

TEST(PopupMenu, ItemMetrics)
{
    kivtest::ensure_kernel();
    struct Case {
        const char *what;
        kiv_atom_long style, padding, fixed;
        const char *text;
    } cases[] = {
        {"default", 0, 0, 0, "Copy"},
        {"default, long", 0, 0, 0, "A much longer menu item than the others"},
        {"style 1", 1, 0, 0, "Copy"},
        {"style 1, padding 8", 1, 8, 0, "Copy"},
        {"style 2, padding 3", 2, 3, 0, "Paste special"},
        {"fixed 200, narrow", 0, 0, 200, "Copy"},
        {"fixed 200, wide", 0, 0, 200, "An item far wider than two hundred pixels of menu"},
    };
    // A new menu for each case keeps one case's style, padding or fixed width from reaching the
    // next.
    for (const Case &c : cases) {
        Menu m;
        // Style 0 in the table means that no style call is made, so that the case measures a new
        // menu's look. The padding goes in with the style call only, which is why the cases of
        // style 0 have none.
        if (c.style)
            jpopupmenu_setstandardstyle(m, c.style, 0, c.padding);
        jpopupmenu_setfixedwidth(m, c.fixed);
        jpopupmenu_additem(m, 1, c.text, nullptr, 0, 0, nullptr);
        jpopupmenu_addseparator(m);
        const kiv_graphics_test_popup_look l = look_of(m);
        const std::vector<Item> it = items_of(m);
        ASSERT_EQ(it.size(), 2u) << c.what;
        // The height comes from the font and the factor alone, not from the text: a font height of
        // 14 at factor 1.5 gives 21.
        EXPECT_EQ(it[0].height, int(std::lround(l.font_height * l.factor))) << c.what;
        EXPECT_EQ(it[0].width, expected_width(m, c.text, it[0].height)) << c.what;
        // A separator has no text to measure. It is 50 wide, or as wide as the fixed width when
        // that is larger, so 200 in the last two cases.
        EXPECT_EQ(it[1].width, c.fixed > 50 ? int(c.fixed) : 50) << c.what;
        EXPECT_EQ(it[1].height, 10) << c.what;
        if (c.fixed) {
            EXPECT_GE(it[0].width, c.fixed) << c.what;
        }
    }
    // wide items keep their width under a fixed width
    Menu wide;
    jpopupmenu_setfixedwidth(wide, 200);
    jpopupmenu_additem(wide, 1, "An item far wider than two hundred pixels of menu", nullptr, 0, 0, nullptr);
    // Strictly greater, where the loop accepts an equal width: a menu that cut wide items to
    // exactly 200 would fail here.
    EXPECT_GT(items_of(wide)[0].width, 200);
}

TEST(PopupMenu, StandardStyles)
{
    kivtest::ensure_kernel();
    // The colours are registered before a style is set, as style 1 is expected to take its colours
    // from them and not keep a new menu's grey.
    menu_colours();
    {
        Menu m;
        jpopupmenu_setstandardstyle(m, 1, 0, 0);
        const kiv_graphics_test_popup_look l = look_of(m);
        EXPECT_STREQ(l.family, "Lato Regular");
        EXPECT_TRUE(l.bold);
        // A size of 0 asks for the style's own size, 10.5 points here and 9.5 for style 2. The 12
        // in the next block replaces it.
        EXPECT_NEAR(l.font_points, 10.5, 1e-3);
        EXPECT_DOUBLE_EQ(l.factor, 1.5); // kept without a padding
        EXPECT_EQ(l.padding, 0);
        EXPECT_EQ(l.style, 1);
        // the interface colours of the menus
        EXPECT_EQ(l.background, 0xFF38383Du);
        EXPECT_EQ(l.text, 0xFFEBEBEBu);
        EXPECT_EQ(l.highlightedtext, 0xFFFFFFFFu);
        EXPECT_EQ(l.highlightedbackground, 0xFF4D80CCu);
    }
    {
        Menu m;
        jpopupmenu_setstandardstyle(m, 1, 12, 8);
        const kiv_graphics_test_popup_look l = look_of(m);
        EXPECT_NEAR(l.font_points, 12, 1e-3);
        // A padding other than 0 also changes the factor from 1.5 to 1.4, so padded menus have
        // lower items as well as a different width.
        EXPECT_DOUBLE_EQ(l.factor, 1.4);
        EXPECT_EQ(l.padding, 8);
        jpopupmenu_additem(m, 1, "Copy", nullptr, 0, 0, nullptr);
        const Item it = items_of(m)[0];
        // The 16 is the padding of 8 on both sides; the item's height no longer counts towards the
        // width.
        EXPECT_EQ(it.width, int(std::ceil(kiv_graphics_test_popup_textwidth(m, "Copy"))) + 16);
    }
    {
        Menu m;
        jpopupmenu_setstandardstyle(m, 2, 0, 0);
        const kiv_graphics_test_popup_look l = look_of(m);
        EXPECT_STREQ(l.family, "Corvane Sans Medium");
        EXPECT_FALSE(l.bold);
        EXPECT_NEAR(l.font_points, 9.5, 1e-3);
        EXPECT_EQ(l.style, 2);
        EXPECT_FALSE(l.shadow);
        EXPECT_EQ(l.background, 0xF3C6C6C6u); // style 2 leaves the colours
    }
    {
        Menu m;
        const kiv_graphics_test_popup_look before = look_of(m);
        // The mark is taken before the call, so that the message printed by the call comes after
        // it.
        kivtest::ConsoleMark mark;
        jpopupmenu_setstandardstyle(m, 3, 0, 8);
        EXPECT_EQ(mark.count("no menu style 3 defined"), 1);
        const kiv_graphics_test_popup_look after = look_of(m);
        EXPECT_FLOAT_EQ(after.font_height, before.font_height);
        // An unknown style drops the whole call and not just the style: the padding of 8 passed
        // with it is not taken, and the factor stays 1.5.
        EXPECT_EQ(after.padding, 0);
        EXPECT_DOUBLE_EQ(after.factor, 1.5);
        EXPECT_EQ(after.style, 1);
    }
}

TEST(PopupMenu, ColoursOfAlphaZeroAreLeft)
{
    kivtest::ensure_kernel();
    Menu m;
    // The colours are passed as text, background, highlighted text and highlighted background.
    // Only the background has alpha 0, so it alone must keep the new menu's value; the half alpha
    // of the last counts as a colour and reads as 127.5 rounded to 0x80.
    const kiv_jrgba text{1, 0, 0, 1}, none{0, 1, 0, 0}, hitext{0, 0, 1, 1}, hibg{0, 0, 0, 0.5};
    jpopupmenu_setcolors(m, &text, &none, &hitext, &hibg);
    const kiv_graphics_test_popup_look l = look_of(m);
    EXPECT_EQ(l.text, 0xFFFF0000u);
    EXPECT_EQ(l.background, 0xF3C6C6C6u);
    EXPECT_EQ(l.highlightedtext, 0xFF0000FFu);
    EXPECT_EQ(l.highlightedbackground, 0x80000000u);
}

TEST(PopupMenu, FontsReplaceTheMenuFont)
{
    kivtest::ensure_kernel();
    Menu m;
    kiv_jfont *f = jfont_create("Lato Regular", 0, 0, 20);
    jpopupmenu_setfont(m, f);
    // The font is destroyed before the look is read and before an item is measured, so the menu
    // must not depend on the caller keeping it.
    jfont_destroy(f);
    const kiv_graphics_test_popup_look l = look_of(m);
    EXPECT_NEAR(l.font_points, 20, 1e-3);
    // A new menu is bold, but the font given here replaces the weight along with the size. The
    // factor of 1.5 is not part of the font and stays, as the item's height shows.
    EXPECT_FALSE(l.bold);
    jpopupmenu_additem(m, 1, "Copy", nullptr, 0, 0, nullptr);
    EXPECT_EQ(items_of(m)[0].height, int(std::lround(l.font_height * 1.5)));
}

TEST(PopupMenu, SubmenusAreCopiedWhenAdded)
{
    kivtest::ensure_kernel();
    Menu m, sub;
    jpopupmenu_additem(sub, 10, "one", nullptr, 0, 0, nullptr);
    jpopupmenu_additem(sub, 11, "two", nullptr, 0, 0, nullptr);
    jpopupmenu_addsubmenu(m, "More", sub, 1);
    // Emptying and refilling the submenu after it was added tells a copy from a reference: a
    // reference would show the single entry 12 below.
    jpopupmenu_clear(sub);
    jpopupmenu_additem(sub, 12, "three", nullptr, 0, 0, nullptr);
    const std::vector<Item> it = items_of(m);
    ASSERT_EQ(it.size(), 1u);
    EXPECT_STREQ(it[0].text, "More");
    // The last argument of the add call, 1, disables the entry that opens the submenu.
    EXPECT_FALSE(it[0].enabled);
    // This field holds the number of entries in the copied submenu, two, although sub itself has
    // one by now.
    EXPECT_EQ(it[0].submenu, 2);
    const std::vector<Item> inner = items_of(m, 0);
    ASSERT_EQ(inner.size(), 2u);
    EXPECT_EQ(inner[0].id, 10);
    EXPECT_EQ(inner[1].id, 11);
}

TEST(PopupMenu, MeasuredSizeOfAMixedMenu)
{
    kivtest::ensure_kernel();
    Menu m;
    jpopupmenu_addheader(m, "Header");
    jpopupmenu_additem(m, 1, "Open", nullptr, 0, 0, nullptr);
    jpopupmenu_additemwithshortcut(m, 2, "Save", nullptr, 0, 0, nullptr, nullptr, "s");
    jpopupmenu_addseparator(m);
    jpopupmenu_additem(m, 3, "A rather longer item", nullptr, 1, 0, nullptr);
    const std::vector<Item> it = items_of(m);
    // The menu is as wide as its widest entry and as high as all of them together, separator and
    // header included.
    int wide = 0, high = 0;
    for (const Item &i : it) {
        wide = std::max(wide, i.width);
        high += i.height;
    }
    // the shortcut is measured with the text, three spaces apart
    EXPECT_EQ(it[2].width, expected_width(m, "Save   shortcut: ctrl + S", it[2].height));
    // a header is half as high and a quarter as wide again
    const int h = int(std::lround(look_of(m).font_height * 1.5));
    // The half is an integer division: for a height of 21 the header gets 21 + 10 = 31. The 1.5
    // above is the factor of a new menu, so a style set in this test would break the sum.
    EXPECT_EQ(it[0].height, h + h / 2);
    int w = 0, ht = 0;
    kiv_graphics_test_popup_measure(m, &w, &ht);
    // The 2 is the border of 1 on both sides, added once to the whole menu and not to each entry.
    EXPECT_EQ(w, wide + 2);
    EXPECT_EQ(ht, high + 2);
}

TEST(PopupMenu, CopiedIntoAToolkitMenu)
{
    kivtest::ensure_kernel();
    Menu m;
    jpopupmenu_additem(m, 7, "seven", nullptr, 1, 0, nullptr);
    jpopupmenu_addseparator(m);
    jpopupmenu_additem(m, 8, "eight", nullptr, 0, 1, nullptr);
    std::vector<Item> out(8);
    // The answer is the number of entries written to out. Order, ids, ticks and disabled states
    // have to survive the copy.
    ASSERT_EQ(kiv_graphics_test_popup_tomenu(m, out.data(), 8), 3);
    EXPECT_EQ(out[0].id, 7);
    EXPECT_TRUE(out[0].ticked);
    EXPECT_TRUE(out[1].separator);
    EXPECT_FALSE(out[2].enabled);
    EXPECT_STREQ(out[2].text, "eight");
}

TEST(PopupMenu, StyledToolkitMenus)
{
    kivtest::ensure_kernel();
    menu_colours();
    kiv_graphics_test_popup_look l;
    // Size 0 and no header colour ask for the defaults: 10.5 points, and the interface colours
    // registered above.
    kiv_graphics_test_popup_styled(0, nullptr, &l);
    EXPECT_NEAR(l.font_points, 10.5, 1e-3);
    EXPECT_TRUE(l.bold);
    EXPECT_EQ(l.background, 0xFF38383Du);
    // no "menu_headertext" colour: the one set before it (interface
    // colours are truncated to 8 bits here); an earlier test of the process
    // may have read a file that defines it
    kiv_uint32 header = 0xFFEAEAEAu;
    // The starting value is 0.92 * 255 = 234.6 cut to 0xEA, one less than the rounded 0xEB. The
    // call replaces it only if the colour is defined, so the comparison holds in both cases.
    jcolor_getpackedcolour(gensym("menu_headertext"), &header);
    EXPECT_EQ(l.header, header);
    const kiv_jrgba green{0, 1, 0, 1};
    kiv_graphics_test_popup_styled(12, &green, &l);
    // A header colour passed in goes before the interface colour, whichever of the two cases above
    // applied.
    EXPECT_EQ(l.header, 0xFF00FF00u);
    EXPECT_NEAR(l.font_points, 12, 1e-3);
}

// An owner answering "createitemcomponent" with a component of 120 x 30.
void *owner_createitem(void *, void *, void **component, char *trigger)
{
    *component = kiv_graphics_test_popup_component(120, 30);
    *trigger = 1;
    return nullptr;
}
// Answers the message but leaves the component unset, the case of an owner that has nothing to
// show.
void *owner_none(void *, void *, void **, char *)
{
    return nullptr;
}

TEST(PopupMenu, OwnerDrawnItemsTakeTheComponentsSize)
{
    kivtest::ensure_kernel();
    struct Owner {
        kiv_object ob;
    };
    static kiv_class *withitem = nullptr, *without = nullptr;
    // The statics keep the two classes for the life of the process, so a repeated run of the test
    // doesn't register them again. They are made together, so checking one is enough.
    if (!withitem) {
        withitem = class_new("popuptestowner", nullptr, nullptr, sizeof(Owner), nullptr, 0);
        class_addmethod(withitem, reinterpret_cast<kiv_method>(owner_createitem), "createitemcomponent", KIV_A_CANT, 0);
        class_register(gensym("nobox"), withitem);
        without = class_new("popuptestnoitem", nullptr, nullptr, sizeof(Owner), nullptr, 0);
        class_addmethod(without, reinterpret_cast<kiv_method>(owner_none), "createitemcomponent", KIV_A_CANT, 0);
        class_register(gensym("nobox"), without);
    }
    void *owner = object_alloc(withitem);
    void *none = object_alloc(without);
    Menu m;
    jpopupmenu_addownerdrawitem(m, 9, owner);
    jpopupmenu_addownerdrawitem(m, 10, none);
    const std::vector<Item> it = items_of(m);
    // Two owners were added but only the one that gave a component gets an entry; the other adds
    // nothing, not even an empty line.
    ASSERT_EQ(it.size(), 1u);
    EXPECT_EQ(it[0].id, 9);
    EXPECT_TRUE(it[0].custom);
    EXPECT_EQ(it[0].width, 120);
    EXPECT_EQ(it[0].height, 30);
    object_free(owner);
    object_free(none);
}

kiv_jcommand *popup_command(const char *name, const char *label, const char *shortcut, kiv_int32 flags, char navkey)
{
    // A command without a shortcut passes on a null symbol, so gensym is never called with a null
    // pointer.
    return jcommand_new(gensym(name), gensym(label), gensym("popuptest_nobody"), nullptr, nullptr, nullptr, nullptr,
                        shortcut ? gensym(shortcut) : nullptr, flags, navkey, nullptr, nullptr, nullptr, nullptr,
                        nullptr, nullptr, 0, nullptr);
}

TEST(PopupMenu, NativeMenusBecomePopupMenus)
{
    kivtest::ensure_kernel();
    jmenu_init();
    popup_command("popuptest_open", "Open", "o", 0, 'O');
    popup_command("popuptest_recent", "Recent", nullptr, 0, 0);
    popup_command("popuptest_close", "Close", nullptr, 1 | 16, 0);
    kiv_atom entries[4];
    const char *names[] = {"popuptest_open", "-", "popuptest_recent", "popuptest_close"};
    for (int i = 0; i < 4; i++)
        atom_setsym(&entries[i], gensym(names[i]));
    // The entries name their commands by symbol, so the commands are made first. The "-" has no
    // command and becomes the separator.
    kiv_jmenu *jm = jmenu_new(gensym("popuptest_menu"), gensym("File"), nullptr, nullptr, nullptr, nullptr, nullptr,
                              nullptr, 0, 0, 4, entries);
    // The command is disabled after the menu was built but before it is converted, so the popup
    // menu has to show the state at the time of the conversion.
    jmenu_command_enable(gensym("popuptest_close"), 0);
    // a section header (nothing of the menus' own makes one yet)
    jmenu_getitem(jm, 2)->flags |= ITEM_HEADER;
    char native[KIV_SYSMENU_TEXTMAX];
    // Positions in the native menu count from 1, while jmenu_getitem above counts from 0: its 2 is
    // the third entry, "Recent".
    sysmenu_gettext(jmenu_getnative(jm), 1, native);
    // The mark stands before the command's navigation key, and the shortcut follows a TAB. Both
    // must be gone from the popup item's text below.
    EXPECT_STREQ(native, "&Open\tCtrl+o");
    kiv_jpopupmenu *m = jpopupmenu_fromsysmenu(jm);
    const std::vector<Item> it = items_of(m);
    ASSERT_EQ(it.size(), 4u);
    EXPECT_EQ(it[0].id, 1);
    EXPECT_STREQ(it[0].text, "Open") << "cut at the TAB, without the mark";
    EXPECT_TRUE(it[0].enabled);
    EXPECT_TRUE(it[1].separator);
    EXPECT_TRUE(it[2].header);
    EXPECT_STREQ(it[2].text, "Recent");
    // Separators and headers count too, so "Close" is 4 although only two entries before it come
    // from commands.
    EXPECT_EQ(it[3].id, 4); // its position in the native menu
    EXPECT_STREQ(it[3].text, "Close");
    EXPECT_FALSE(it[3].enabled);
    EXPECT_TRUE(it[3].ticked);
    // A plain pointer is used here and not the Menu struct, because m is assigned again below;
    // each converted menu has to be destroyed by hand.
    jpopupmenu_destroy(m);
    // anything but a menu reads as empty
    m = jpopupmenu_fromsysmenu(reinterpret_cast<void *>(1));
    EXPECT_TRUE(items_of(m).empty());
    jpopupmenu_destroy(m);
    object_free(jm);
}

TEST(PopupMenu, ShowsAnswerZeroWithoutADisplay)
{
    kivtest::ensure_kernel();
    Menu m;
    jpopupmenu_additem(m, 3, "x", nullptr, 0, 0, nullptr);
    // The menu has an enabled item, so the zeros come from the missing display and not from an
    // empty menu.
    EXPECT_EQ(jpopupmenu_popup(m, kiv_pt{100, 100}, 0), 0);
    EXPECT_EQ(jpopupmenu_popup_belowrect(m, kiv_rect{100, 100, 50, 20}, 3), 0);
    EXPECT_EQ(jpopupmenu_popup_leftofpt(m, kiv_pt{300, 300}, 0, 1), 0);
    EXPECT_EQ(jpopupmenu_popup_atscreenrect(m, kiv_rect{10, 10, 1, 1}, 0), 0);
    EXPECT_EQ(jpopupmenu_popup_abovebox(m, nullptr, nullptr, 0, 0), 0);
    EXPECT_EQ(jpopupmenu_popup_nearbox(m, nullptr, nullptr, 0), 0);
    EXPECT_EQ(jpopupmenu_closeall(), 0);
    // the leftofpt mode stays with the menu
    EXPECT_DOUBLE_EQ(look_of(m).factor, 1.3);
    // A new menu has factor 1.5 and padding 0. The leftofpt call changed both, and the shows after
    // it did not set them back.
    EXPECT_EQ(look_of(m).padding, 5);
    // Destroying a null menu has to be accepted; the check is simply that the call returns.
    jpopupmenu_destroy(nullptr);
}

} // namespace

// An owner whose "createitemcomponent" answers a deletable entry "Favourite"
// and counts the "itemdeleted" it hears.
struct DeletingOwner {
    kiv_object ob;
    kiv_jpopupmenu *menu;
    int deleted;
    kiv_atom_long id;
    kiv_symbol *text;
    void *data;
};
// The entry uses the same text as the plain item it is compared with, so that a difference in
// width can't come from the text. The address of the owner's counter goes along with it.
void *deleting_createitem(DeletingOwner *x, kiv_jpopupmenu *menu, void **component, char *trigger)
{
    *component = kiv_graphics_test_popup_deleteable(x, menu, 7, "Favourite", &x->deleted);
    *trigger = 1;
    return nullptr;
}

TEST(PopupMenu, DeletableItemsAreFourteenWiderThanPlainOnes)
{
    kivtest::ensure_kernel();
    static kiv_class *c = nullptr;
    // The class is registered once per process, while the loop below makes a new owner of it for
    // each round.
    if (!c) {
        c = class_new("popuptestdeleting", nullptr, nullptr, sizeof(DeletingOwner), nullptr, 0);
        class_addmethod(c, reinterpret_cast<kiv_method>(deleting_createitem), "createitemcomponent", KIV_A_CANT, 0);
        class_register(gensym("nobox"), c);
    }
    // The fixed width of 300 shows when the extra is added: the plain item is raised to 300 and
    // the deletable one has to be 314, so the 14 comes on top of the fixed width and is not
    // absorbed by it.
    for (int fixed : {0, 300}) {
        void *owner = object_alloc(c);
        Menu m;
        jpopupmenu_setfixedwidth(m, fixed);
        jpopupmenu_additem(m, 1, "Favourite", nullptr, 0, 0, nullptr);
        jpopupmenu_addownerdrawitem(m, 7, owner);
        const std::vector<Item> it = items_of(m);
        ASSERT_EQ(it.size(), 2u);
        EXPECT_TRUE(it[1].custom);
        EXPECT_EQ(it[1].width, it[0].width + 14) << fixed;
        EXPECT_EQ(it[1].height, it[0].height) << fixed;
        object_free(owner);
    }
}
