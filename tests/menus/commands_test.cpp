// Commands: the shortcut grammar (record, menu text and key presses), ids,
// the state, enable, text and id operations, and the frozen flag.
#include "menus_test_util.h"

#include <kiv/kiv_jgraphics.h>

#include <algorithm>

namespace {

using namespace menutest;

// A key press without its command id. The equality operator lets EXPECT_EQ compare whole vectors
// of these, element by element, so the order of the presses is checked as well.
struct Key {
    int keycode;
    int modifiers;
    bool operator==(const Key &o) const { return keycode == o.keycode && modifiers == o.modifiers; }
};

// Gives the key presses bound to one id, in table order, and an empty vector when the id has none,
// as the F36 row expects. It reads the table as it stands, so jcommand_buildaccelerators has to
// run first.
std::vector<Key> keys_of(kiv_int32 id)
{
    // The call with a null buffer and size 0 is made for its return value, the number of key
    // presses. The second call fills a vector of that size, so nothing may rebuild the table
    // between the two.
    std::vector<kiv_menus_test_keypress> all(size_t(kiv_menus_test_keypresses(nullptr, 0)));
    kiv_menus_test_keypresses(all.data(), int(all.size()));
    std::vector<Key> out;
    for (const kiv_menus_test_keypress &k : all)
        if (k.id == id)
            out.push_back({k.keycode, k.modifiers});
    return out;
}

constexpr int kShift = KIV_SHORTCUT_SHIFT, kAlt = KIV_SHORTCUT_ALT, kCtrl = KIV_SHORTCUT_CONTROL;

TEST(Shortcuts, RecordMenuTextAndKeyPresses)
{
    start();
    // The codes of Delete and F1 are asked for at run time. Function keys are counted on from F1,
    // so F5 is f1 + 4.
    const int del = kiv_menus_test_keycode_delete(), f1 = kiv_menus_test_keycode_f1();
    // One shortcut text and what must come out of it in three places. In "shift+F5" the kind is 2,
    // the number is 5 and the press has Shift alone; in "n" the kind is 1 and Ctrl is added to the
    // press and to the menu text. Texts that do not parse give an all-zero record, no menu text
    // and no press.
    const struct Row {
        const char *text;
        kiv_jshortcut record;
        const char *menutext; // after the label
        std::vector<Key> keys;
    } rows[] = {
        {"shift+F5", {KIV_SHORTCUT_FKEY, 2, 5, KIV_SHORTCUT_SHIFT}, "\tShift+F5", {{f1 + 4, kShift}}},
        {"F0", {0, 0, 0, 0}, "", {}},
        {"Fx", {0, 0, 0, 0}, "", {}},
        {"F", {'F', 1, 0, 0}, "\tCtrl+F", {{'f', kCtrl}}},
        {"alt+del", {KIV_SHORTCUT_DELETE, 1, 0, KIV_SHORTCUT_ALT}, "\tDel", {{del, kCtrl | kAlt}}},
        {"n", {'n', 1, 0, 0}, "\tCtrl+n", {{'n', kCtrl}}},
        {"+", {'+', 1, 0, 0}, "\tCtrl++", {{'+', kCtrl}, {'+', kCtrl | kShift}}},
        // beyond the rows the task names: no number overflow, no key past F35,
        // a shifted non-letter is bound once, "opt" is Alt
        {"F99999999999", {0, 0, 0, 0}, "", {}},
        {"F36", {KIV_SHORTCUT_FKEY, 2, 36, 0}, "\tF36", {}},
        {"shift+=", {'=', 1, 0, KIV_SHORTCUT_SHIFT}, "\tCtrl+Shift+=", {{'=', kCtrl | kShift}}},
        {"opt+shift+k", {'k', 1, 0, KIV_SHORTCUT_SHIFT | KIV_SHORTCUT_ALT}, "\tCtrl+Shift+Alt+k",
         {{'k', kCtrl | kShift | kAlt}}},
    };
    int n = 0;
    for (const Row &r : rows) {
        // A number in the name gives every row its own command and menu, so no row meets the
        // shortcut of an earlier one.
        const std::string name = "shortcut_cmd" + std::to_string(n++);
        kiv_jcommand *c = command({.name = name, .label = "Item", .target = "shortcut_nobody", .shortcut = r.text});
        ASSERT_NE(c, nullptr);
        const kiv_jshortcut s = jcommand_getshortcut(c);
        EXPECT_EQ(s.key, r.record.key) << r.text;
        EXPECT_EQ(s.kind, r.record.kind) << r.text;
        EXPECT_EQ(s.fkey, r.record.fkey) << r.text;
        EXPECT_EQ(s.modifiers, r.record.modifiers) << r.text;
        kiv_jmenu *m = menu(("shortcut_menu" + name).c_str(), "M", {name});
        EXPECT_EQ(native_texts(m), std::vector<std::string>{std::string("Item") + r.menutext}) << r.text;
        // The menu has to exist by now, because the presses are looked up by the id of its item.
        jcommand_buildaccelerators();
        EXPECT_EQ(keys_of(jmenu_item_getid(jmenu_getitem(m, 0))), r.keys) << r.text;
        object_free(m);
    }
    // a shortcut set again from a text
    kiv_jcommand *c = command({.name = "shortcut_again", .shortcut = "n"});
    jmenu_parseshortcut(c, S("shift+F2"));
    // "n" alone has the function key number 0, as its row above shows, so the 2 can come from the
    // second text only.
    EXPECT_EQ(jcommand_getshortcut(c).fkey, 2);
}

TEST(Shortcuts, MenuTextAddsTheMnemonic)
{
    start();
    command({.name = "mnemonic_save", .label = "Save As", .shortcut = "shift+s", .navkey = 'A'});
    kiv_jmenu *m = menu("mnemonic_menu", "File", {"mnemonic_save"});
    // The mnemonic is matched by case: 'A' passes over the small a in "Save" and the ampersand
    // goes before the capital in "As".
    EXPECT_EQ(native_texts(m), std::vector<std::string>{"Save &As\tCtrl+Shift+s"});
    object_free(m);
}

TEST(CommandIds, StandardIdsAndTheCounter)
{
    start();
    const struct {
        const char *name;
        kiv_int32 id;
    } standard[] = {{"cut", 4099}, {"copy", 4100}, {"paste", 4101}, {"selectall", 4102}, {"undo", 4104},
                    {"redo", 4105}};
    for (const auto &s : standard) {
        EXPECT_EQ(jcommand_allocid(S(s.name)), s.id) << s.name;
        EXPECT_EQ(jcommand_standardid(S(s.name)), s.id) << s.name;
    }
    // Other tests may have drawn ids already, so the first one is checked against a lower bound
    // and the second against the first.
    const kiv_int32 first = jcommand_allocid(nullptr);
    EXPECT_GE(first, 4353);
    // With a capital P this is not the standard name "paste", so it gets the next number of the
    // counter and not 4101.
    EXPECT_EQ(jcommand_allocid(S("Paste")), first + 1);
    // a standard command's item carries its id, and its command is found by it
    command({.name = "copy", .label = "Copy", .target = "ids_nobody", .shortcut = "c"});
    kiv_jmenu *m = menu("ids_menu", "Edit", {"copy"});
    EXPECT_EQ(jmenu_item_getid(jmenu_getitem(m, 0)), 4100);
    EXPECT_EQ(jcommand_findbyindex(4100), jcommand_lookup(S("copy")));
    EXPECT_EQ(object_attr_getlong(jcommand_lookup(S("copy")), S("id")), 4100);
    object_free(m);
    // The entry for 4100 goes with the freed menu, while the id set by hand below is found without
    // any menu.
    EXPECT_EQ(jcommand_findbyindex(4100), nullptr);
    // an explicit id stays; a taken one is refused
    kiv_jcommand *x = command({.name = "ids_explicit"});
    jmenu_command_setid(S("ids_explicit"), 9000);
    EXPECT_EQ(jcommand_findbyindex(9000), x);
    command({.name = "ids_other"});
    jmenu_command_setid(S("ids_other"), 9000);
    EXPECT_EQ(jcommand_findbyindex(9000), x);
}

TEST(CommandState, StateEnableTextAndTheFrozenFlag)
{
    start();
    command({.name = "state_grid", .label = "Grid", .target = "state_nobody", .flags = 1 | 16});
    command({.name = "state_plain", .label = "Plain", .target = "state_nobody"});
    kiv_jmenu *a = menu("state_a", "A", {"state_grid", "-", "state_plain"});
    kiv_jmenu *b = menu("state_b", "B", {"state_grid"});
    // The sysmenu calls count items from 1 and jmenu_getitem counts from 0: state_grid is item 1
    // of na and item 0 of a.
    kiv_sysmenu *na = jmenu_getnative(a), *nb = jmenu_getnative(b);
    kiv_atom_long st = -1;
    ASSERT_EQ(jmenu_command_getstate(S("state_grid"), &st), 0);
    EXPECT_EQ(st, 1); // flag 16: on from the start
    EXPECT_EQ(sysmenu_getcheck(na, 1), 1);
    // Refreshes caused by other tests may be in this count too, so what follows compares with it
    // and not with a fixed number.
    const int refreshes = kiv_menus_test_refreshes();
    EXPECT_EQ(jmenu_command_setstate(S("state_grid"), 0), 0);
    EXPECT_EQ(kiv_menus_test_refreshes(), refreshes + 1);
    EXPECT_EQ(sysmenu_getcheck(na, 1), 0);
    EXPECT_EQ(sysmenu_getcheck(nb, 1), 0);
    EXPECT_EQ(jmenu_command_setstate(S("state_grid"), 0), 0);
    EXPECT_EQ(kiv_menus_test_refreshes(), refreshes + 1) << "no change, no refresh";
    // frozen: setstate, update and invalidate do nothing
    jmenu_setfrozen(1);
    EXPECT_EQ(jmenu_command_setstate(S("state_grid"), 1), -1);
    EXPECT_EQ(jmenu_command_invalidate(S("state_grid"), nullptr, nullptr), -1);
    jmenu_setfrozen(0);
    // st still holds 1 from the first read, so the 0 expected next shows both that this call wrote
    // it and that the frozen setstate changed nothing.
    jmenu_command_getstate(S("state_grid"), &st);
    EXPECT_EQ(st, 0);
    // enable, text and invert reach every item of the command
    EXPECT_EQ(jmenu_command_enable(S("state_grid"), 0), 0);
    EXPECT_EQ(sysmenu_getenable(na, 1), 0);
    EXPECT_EQ(sysmenu_getenable(nb, 1), 0);
    EXPECT_EQ(jmenu_item_getenabled(jmenu_getitem(a, 0)), 0);
    jmenu_command_enableall_fortarget(S("state_nobody"), 1);
    EXPECT_EQ(sysmenu_getenable(na, 1), 1);
    EXPECT_EQ(jmenu_command_settext(S("state_plain"), "Other"), 0);
    EXPECT_EQ(native_texts(a), (std::vector<std::string>{"Grid", "-", "Other"}));
    // unknown names
    for (auto r : {jmenu_command_getstate(S("state_none"), &st), jmenu_command_setstate(S("state_none"), 1),
                   jmenu_command_enable(S("state_none"), 1), jmenu_command_settext(S("state_none"), "x"),
                   jmenu_command_invert(S("state_none"), 1), jmenu_command_invalidate(S("state_none"), nullptr, nullptr)})
        EXPECT_EQ(r, -1);
    object_free(a);
    object_free(b);
}

TEST(Menus, EntriesSeparatorsSubmenusAndUndefinedNames)
{
    start();
    command({.name = "entries_one", .label = "One", .target = "entries_nobody"});
    kiv_jmenu *sub = menu("entries_sub", "Sub", {"entries_one"}, 'u');
    kivtest::ConsoleMark mark;
    kiv_jmenu *m = menu("entries_menu", "Top", {"entries_one", "-", "entries_sub", "entries_nothing"});
    EXPECT_TRUE(mark.has("jmenu: entries_nothing: reference to undefined command or submenu"));
    // Four names give three items: the undefined one is left out and not replaced.
    ASSERT_EQ(jmenu_getitemcount(m), 3);
    EXPECT_EQ(native_texts(m), (std::vector<std::string>{"One", "-", "S&ub"}));
    EXPECT_EQ(jmenu_item_getid(jmenu_getitem(m, 1)), 0) << "a separator has no id";
    EXPECT_EQ(jmenu_item_getkind(jmenu_getitem(m, 2)), 2);
    EXPECT_EQ(jmenu_item_getsubmenu(jmenu_getitem(m, 2)), sub);
    EXPECT_EQ(jmenu_lookup(S("entries_menu")), m);
    EXPECT_EQ(object_attr_getsym(m, S("label")), S("Top"));
    // freeing the submenu leaves the item without it
    object_free(sub);
    EXPECT_EQ(jmenu_item_getsubmenu(jmenu_getitem(m, 2)), nullptr);
    EXPECT_EQ(jmenu_lookup(S("entries_sub")), nullptr);
    object_free(m);
    EXPECT_EQ(jmenu_lookup(S("entries_menu")), nullptr);
}

TEST(Menus, ItemsByPosition)
{
    start();
    command({.name = "pos_a", .label = "A", .target = "pos_nobody"});
    command({.name = "pos_b", .label = "B", .target = "pos_nobody"});
    kiv_jmenu *m = menu("pos_menu", "P", {"pos_a", "-", "pos_b"});
    // Positions count from 1 and include the separator, so pos_b is 3.
    jmenu_item_check(m, 3, 1);
    EXPECT_EQ(jmenu_item_getcheck(m, 3), 1);
    jmenu_item_check(m, 3, 0x10000); // the low 16 bits count
    EXPECT_EQ(jmenu_item_getcheck(m, 3), 0);
    jmenu_item_enable(m, 1, 0);
    EXPECT_EQ(jmenu_item_getenabled(jmenu_getitem(m, 0)), 0);
    kivtest::ConsoleMark mark;
    jmenu_item_setmark(m, 1, '*');
    EXPECT_TRUE(mark.has("sysmenu_setmark: not implemented on windows yet"));
    // Position 9 is past the last item, so this call adds no second message and the count stays at
    // 1.
    jmenu_item_setmark(m, 9, '*');
    EXPECT_EQ(mark.count("sysmenu_setmark"), 1);
    // detaching an item renumbers the rest
    jmenu_item_detach(m, jmenu_getitem(m, 0));
    ASSERT_EQ(jmenu_getitemcount(m), 2);
    EXPECT_EQ(jmenu_item_getposition(jmenu_getitem(m, 1)), 2);
    EXPECT_EQ(native_texts(m), (std::vector<std::string>{"-", "B"}));
    object_free(m);
}

TEST(Menus, TheMenuBarAndPerformingAnItem)
{
    start();
    command({.name = "bar_cmd", .label = "Do", .target = "window"});
    kiv_jmenu *m = menu("bar_menu", "Tools", {"bar_cmd"}, 'T');
    void *bar = jmenubar_new(S("bar"));
    kiv_sysmenu *frame = sysmenu_framemenu();
    // The frame menu may hold other menus already, so the test looks for one more item, placed at
    // the end.
    const kiv_int32 before = sysmenu_getitemcount(frame);
    jmenubar_addmenu(bar, m);
    ASSERT_EQ(sysmenu_getitemcount(frame), before + 1);
    char t[KIV_SYSMENU_TEXTMAX];
    sysmenu_gettext(frame, before + 1, t);
    EXPECT_STREQ(t, "&Tools");
    // performing an item of the menu by its id, for a window
    Recorder *w = recorder();
    const kiv_int32 id = jmenu_item_getid(jmenu_getitem(m, 0));
    EXPECT_EQ(jmenu_item_perform(m, id, w), 0);
    // The command's target is "window", so the object handed to the perform call gets the message,
    // and its log shows the command name followed by the item id.
    EXPECT_EQ(w->log->back(), "bar_cmd " + std::to_string(id));
    EXPECT_EQ(jmenu_item_perform(m, id + 1000, w), -1);
    object_free(m);
    object_free(bar);
    object_free(w);
}

} // namespace
