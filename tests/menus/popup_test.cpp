// Native menus as toolkit popup menus (check marks, greyed items,
// separators, submenus, the TAB and "&" of item texts), popups answered
// through the popup seam, the proxy popup, and what stays sound when
// commands are replaced and menus freed.
#include "menus_test_util.h"

#include <kiv/kiv_jpopupmenu.h>

#include <algorithm>
#include <cstring>

namespace {

using namespace menutest;
using Item = kiv_graphics_test_popup_item;
using Log = std::vector<std::string>;

// Builds menus through the library's own calls, then checks them from the user's side: as the flat
// item list the toolkit would show, or by answering a popup with an item id. The native tests read
// a menu back through native_items, while the popup tests install an Answering whose function
// receives the items and returns the chosen id, zero meaning no choice. The lifetime tests free or
// replace a command or menu and then use the old ids and names again, which must find the right
// object or nothing.
std::vector<Item> native_items(kiv_sysmenu *menu, int sub = -1)
{
    std::vector<Item> out(64);
    const int n = kiv_menus_test_native_items(menu, sub, out.data(), int(out.size()));
    // Cut to the reported count, with a negative count read as empty, so a menu that can't be read
    // shows up as a wrong size.
    out.resize(size_t(n < 0 ? 0 : n));
    return out;
}

TEST(NativeMenus, ConvertToToolkitMenus)
{
    start();
    kiv_sysmenu *sub = sysmenu_new(nullptr, "Recent");
    sysmenu_appendrawitem(sub, "one");
    // The sysmenu calls count items from 1, but the list from native_items and its sub argument
    // count from 0. The submenu assigned to item 4 is therefore it[3], and its contents come from
    // native_items(m, 3).
    sysmenu_cmdid_set(sub, 1, 77);
    kiv_sysmenu *m = sysmenu_new(nullptr, "File");
    const char *texts[] = {"&Open\tCtrl+O", "Save && &Close", nullptr, "Recent", "Gone"};
    for (const char *t : texts)
        t ? sysmenu_appendrawitem(m, t) : sysmenu_appendseparator(m);
    // The separator takes a position and an id like the rest: the ids run from 101 to 105, and
    // "Recent" at position 4 has 104, which the copy must keep.
    for (kiv_int32 i = 1; i <= 5; i++)
        sysmenu_cmdid_set(m, i, 100 + i);
    sysmenu_setcheck(m, 1, 1);
    sysmenu_setenable(m, 2, 0);
    sysmenu_assignsubmenu(m, 4, sub);
    kiv_sysmenu *gone = sysmenu_new(nullptr, "Gone");
    sysmenu_assignsubmenu(m, 5, gone);
    sysmenu_destroy_shallow(gone); // a stale handle is no submenu
    const std::vector<Item> it = native_items(m);
    ASSERT_EQ(it.size(), 5u);
    // The text is split at the TAB into text and shortcut. A single "&" vanishes and a doubled one
    // becomes one, so "Save && &Close" shows as "Save & Close".
    EXPECT_STREQ(it[0].text, "Open");
    EXPECT_STREQ(it[0].shortcut, "Ctrl+O");
    EXPECT_EQ(it[0].id, 101);
    EXPECT_TRUE(it[0].ticked);
    EXPECT_TRUE(it[0].enabled);
    EXPECT_STREQ(it[1].text, "Save & Close");
    EXPECT_FALSE(it[1].enabled);
    EXPECT_TRUE(it[2].separator);
    EXPECT_EQ(it[3].submenu, 1);
    EXPECT_EQ(it[4].submenu, -1);
    const std::vector<Item> s = native_items(m, 3);
    ASSERT_EQ(s.size(), 1u);
    EXPECT_EQ(s[0].id, 77);
    // a menu inside itself ends
    sysmenu_assignsubmenu(sub, 1, m);
    EXPECT_EQ(native_items(m, 3).size(), 1u);
    // the text as read back, cut to the buffer
    char buf[KIV_SYSMENU_TEXTMAX];
    sysmenu_gettext(m, 1, buf);
    EXPECT_STREQ(buf, "&Open\tCtrl+O");
    // The string must be longer than KIV_SYSMENU_TEXTMAX for the cut to be tested; the last byte
    // of the buffer goes to the terminator, hence the expected length of one less.
    sysmenu_settext(m, 1, std::string(3000, 'x').c_str());
    sysmenu_gettext(m, 1, buf);
    EXPECT_EQ(std::string(buf).size(), size_t(KIV_SYSMENU_TEXTMAX - 1));
    // There is no item 9, and the call then leaves the buffer as it was, so a caller has to fill
    // it beforehand if it reads it regardless.
    std::strcpy(buf, "kept");
    sysmenu_gettext(m, 9, buf);
    EXPECT_STREQ(buf, "kept");
    // copies share submenus
    kiv_sysmenu *copy = sysmenu_new(nullptr, "Copy");
    sysmenu_copyitem_internal(m, copy);
    EXPECT_EQ(sysmenu_getitemcount(copy), 5);
    EXPECT_EQ(sysmenu_cmdid_get(copy, 4), 104);
    EXPECT_EQ(native_items(copy, 3).size(), 1u);
    sysmenu_destroy_shallow(copy);
    sysmenu_destroy_shallow(m);
    sysmenu_destroy_shallow(sub);
    // m is already destroyed here; a stale handle has to answer with a count of 0.
    EXPECT_EQ(sysmenu_getitemcount(m), 0);
}

TEST(NativeMenus, TheMenuBar)
{
    start();
    kiv_sysmenu *bar = sysmenu_framemenu();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(sysmenu_framemenu(), bar);
    // Later counts are relative to this one, because the bar may already hold menus.
    const kiv_int32 n = sysmenu_getitemcount(bar);
    kiv_sysmenu *a = sysmenu_new(nullptr, "A"), *b = sysmenu_new(nullptr, "B");
    sysmenu_insert(a, 0);
    sysmenu_insert(b, -1);
    EXPECT_EQ(sysmenu_getitemcount(bar), n + 1) << "a negative position does nothing";
    // Reading counts from 1, so B inserted at 1 comes back as the first item, ahead of A.
    sysmenu_insert(b, 1);
    char t[KIV_SYSMENU_TEXTMAX];
    sysmenu_gettext(bar, 1, t);
    EXPECT_STREQ(t, "B");
    sysmenu_destroy_shallow(a);
    sysmenu_destroy_shallow(b);
}

TEST(Popups, AMenuPopsUpForItsOwnerAndPerformsTheChoice)
{
    start();
    Recorder *owner = recorder(), *assoc = recorder(), *r = recorder();
    owner->assoc = assoc;
    Bound target("popup_target", r);
    command({.name = "popup_first", .label = "First", .target = "popup_target"});
    command({.name = "popup_second", .label = "Second", .target = "popup_target", .shortcut = "2"});
    kiv_jmenu *m = menu("popup_menu", "M", {"popup_first", "-", "popup_second"});
    void *seen_owner = nullptr;
    Answering answer([&](const std::vector<Item> &items, const kiv_rect &) {
        // Read while the popup is open, because the current owner is set only for that time; after
        // the popup returns it must be null again.
        seen_owner = jmenu_getcurrentowner();
        return id_of(items, "Second");
    });
    const kiv_atom_long id = jmenu_popup(m, owner, jcommand_lookup(S("popup_second")), 300, 200);
    // The popup returns the id of the item, not its position. The separator occupies index 1, so
    // "Second" is item 2.
    EXPECT_EQ(id, jmenu_item_getid(jmenu_getitem(m, 2)));
    // The target logs the message and the item id, which shows that the popup also performed the
    // command and did not just report the choice.
    EXPECT_EQ(r->log->back(), "popup_second " + std::to_string(id));
    ASSERT_EQ(answer.items.size(), 3u);
    EXPECT_STREQ(answer.items[2].shortcut, "Ctrl+2");
    EXPECT_TRUE(answer.items[1].separator);
    EXPECT_DOUBLE_EQ(answer.area.x, 300);
    EXPECT_DOUBLE_EQ(answer.area.y, 200);
    EXPECT_EQ(seen_owner, owner);
    EXPECT_EQ(jmenu_getcurrentowner(), nullptr);
    object_free(m);
    for (Recorder *x : {owner, assoc, r})
        object_free(x);
}

TEST(Popups, TheProxyPopup)
{
    start();
    Recorder *owner = recorder();
    // A lone "-" becomes a separator, and a leading "(" greys the item and is dropped from its
    // text. Both still count in the result, so choosing "c" gives index 3.
    kiv_symbol *names[] = {S("a"), S("-"), S("(b"), S("c")};
    Answering answer([](const std::vector<Item> &items, const kiv_rect &) { return id_of(items, "c"); });
    EXPECT_EQ(jmenu_proxy_popup(4, names, owner, 10, 20), 3);
    ASSERT_EQ(answer.items.size(), 4u);
    EXPECT_STREQ(answer.items[0].text, "a");
    EXPECT_TRUE(answer.items[0].enabled);
    EXPECT_TRUE(answer.items[1].separator);
    EXPECT_STREQ(answer.items[2].text, "b");
    EXPECT_FALSE(answer.items[2].enabled);
    EXPECT_STREQ(answer.items[3].text, "c");
    EXPECT_EQ(jmenu_lookup(S("proxypop")), nullptr) << "freed after the popup";
    EXPECT_EQ(S("__jmenu_proxy__")->thing, nullptr);
    // An answer of 0 is no choice. It is reported as -1 because 0 is a valid result, the index of
    // the first name.
    answer.fn = [](const std::vector<Item> &, const kiv_rect &) { return kiv_atom_long(0); };
    EXPECT_EQ(jmenu_proxy_popup(4, names, owner, 10, 20), -1) << "nothing chosen";
    EXPECT_EQ(jmenu_proxy_popup(4, names, nullptr, 10, 20), -1) << "no window";
    object_free(owner);
}

// ---- lifetimes (these run under the address sanitizer in scripts/test) ----

TEST(Lifetimes, AReplacedCommandStaysWithItsItems)
{
    start();
    Recorder *r = recorder();
    Bound target("life_target", r);
    kiv_jcommand *old = command({.name = "life_dup", .label = "Old", .target = "life_target"});
    kiv_jmenu *m = menu("life_menu", "M", {"life_dup"});
    kivtest::ConsoleMark mark;
    // The second command takes over the name for lookups, while the item built earlier keeps its
    // pointer to the first, which must therefore stay alive as long as the item does.
    kiv_jcommand *now = command({.name = "life_dup", .label = "New", .target = "life_target"});
    EXPECT_TRUE(mark.has("jcommand_new: duplicate command for life_dup"));
    EXPECT_EQ(jcommand_lookup(S("life_dup")), now);
    EXPECT_EQ(jmenu_item_getcommand(jmenu_getitem(m, 0)), old);
    const kiv_int32 id = jmenu_item_getid(jmenu_getitem(m, 0));
    EXPECT_EQ(jmenu_process(id, nullptr), 0);
    EXPECT_EQ(r->log->back(), "life_dup " + std::to_string(id));
    // Rebuilding walks the commands while two of them carry the same name and one is held by a
    // menu.
    jcommand_buildaccelerators();
    object_free(m);
    object_free(r);
}

TEST(Lifetimes, AFreedMenuLeavesTheTablesAndTheCommandsLists)
{
    start();
    Recorder *owner = recorder();
    kiv_symbol *names[] = {S("a"), S("b")};
    std::vector<kiv_atom_long> ids;
    {
        // The answer only notes the ids. By the time the popup call returns its menu is freed, so
        // the ids are stale and must lead neither to an item nor to a command.
        Answering answer([&](const std::vector<Item> &items, const kiv_rect &) {
            for (const Item &it : items)
                ids.push_back(it.id);
            return kiv_atom_long(0);
        });
        jmenu_proxy_popup(2, names, owner, 0, 0);
    }
    ASSERT_EQ(ids.size(), 2u);
    jcommand_buildaccelerators();
    for (kiv_atom_long id : ids) {
        EXPECT_EQ(jmenu_process(id, owner), -1);
        EXPECT_EQ(jcommand_findbyindex(id), nullptr);
    }
    // the proxy's command is left with no menus: setting its state walks none
    EXPECT_EQ(jmenu_command_setstate(S("invoke"), 1), 0);
    EXPECT_EQ(jmenu_command_invalidate(S("invoke"), nullptr, nullptr), 0);
    // an enumerated command's menu freed, then the command enumerated again
    Recorder *r = recorder();
    *r->items = {"x"};
    Bound target("life_enum", r);
    command({.name = "life_enumcmd", .enumtarget = "life_enum", .enummsg = "enumerate"});
    kiv_jmenu *m = menu("life_enum_menu", "M", {"life_enumcmd"});
    // The id is read before the menu is freed, to be tried afterwards, when it must give -1.
    const kiv_int32 id = jmenu_item_getid(jmenu_getitem(m, 0));
    object_free(m);
    EXPECT_EQ(jmenu_command_invalidate(S("life_enumcmd"), nullptr, nullptr), 0);
    EXPECT_EQ(jmenu_command_setstate(S("life_enumcmd"), 1), 0);
    EXPECT_EQ(jmenu_process(id, nullptr), -1);
    jcommand_buildaccelerators();
    // The one "enumerate" dates from building the menu; invalidating the command after the menu is
    // gone has no items to refill and must not ask the target again.
    EXPECT_EQ(std::count(r->log->begin(), r->log->end(), "enumerate"), 1);
    object_free(r);
    object_free(owner);
}

TEST(Lifetimes, AnIdSharedByTwoItemsStaysWithTheOther)
{
    start();
    command({.name = "undo", .label = "Undo", .target = "life_nobody", .shortcut = "z"});
    kiv_jmenu *a = menu("life_undo_a", "A", {"undo"});
    kiv_jmenu *b = menu("life_undo_b", "B", {"undo"});
    // Both items answer to id 4104. Freeing b must not remove the id from the tables, because the
    // item in a still needs it for lookup and for the key.
    object_free(b);
    EXPECT_EQ(jcommand_findbyindex(4104), jcommand_lookup(S("undo")));
    jcommand_buildaccelerators();
    // The first call, with no buffer, only returns the number of key presses, which sizes the
    // vector for the second.
    std::vector<kiv_menus_test_keypress> keys(size_t(kiv_menus_test_keypresses(nullptr, 0)));
    kiv_menus_test_keypresses(keys.data(), int(keys.size()));
    EXPECT_TRUE(std::any_of(keys.begin(), keys.end(), [](const auto &k) { return k.id == 4104 && k.keycode == 'z'; }));
    object_free(a);
    // With the last item gone, the id must be gone too.
    EXPECT_EQ(jcommand_findbyindex(4104), nullptr);
}

} // namespace
