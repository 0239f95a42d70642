// Enumerated menus: folder listings on a temporary folder (dot files, the
// flags, types, empty sub-folders, link loops, the depth limit), the
// submenu of a flag-8 command across re-enumeration, the "standin" item,
// the data enumeration, marking items, and re-enumeration on
// "updateclippings".
#include "menus_test_util.h"

#include <kiv/kiv_dictionary.h>
#include <kiv/kiv_fileformat.h>
#include <kiv/kiv_hashtab.h>
#include <kiv/kiv_path.h>

#include "../files/files_test_util.h"
#include "ui/menus/menus_internal.h"

#include <unistd.h>

namespace {

using namespace menutest;
using Log = std::vector<std::string>;

// A filter for the folder listing: nonzero leaves the file out, 0 lists it. "a.kivpat" has 8
// letters and its last 7 match, so it gives 0. "b.txt" has 5, and the length test must stop it
// first, because size() - 7 would wrap round and compare would throw.
kiv_atom_long only_patchers(kiv_uint32, const char *name, short)
{
    const std::string n = name;
    return n.size() < 7 || n.compare(n.size() - 7, 7, ".kivpat") != 0;
}

// Gives each test its own temporary folder, command and empty menu. The menu is freed in TearDown,
// which runs before the members are destroyed, so the folder still exists at that point.
struct Folder : ::testing::Test {
    filestest::TempDir dir;
    kiv_jcommand *c = nullptr;
    kiv_jmenu *m = nullptr;
    void SetUp() override
    {
        start();
        // The files are chosen by what must happen to them: two plain patchers at different
        // depths, names starting with a dot at both levels, one file of an external's type, and a
        // folder "empty" that has a file but no patcher.
        dir.write("a.kivpat", "{}");
        dir.write("b.txt", "text");
        dir.write(".hidden.kivpat", "{}");
        dir.write("tool.kve64", "");
        dir.write("sub/c.kivpat", "{}");
        dir.write("sub/.dot/d.kivpat", "{}");
        dir.write("empty/e.txt", "text");
        // The running test's name goes into the command, target and menu names, so a command left
        // over from one test is not met by the next.
        const std::string name = "folder_cmd_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name());
        c = command({.name = name, .enumtarget = "folder_nobody_" + name, .enummsg = "enumerate"});
        // Made without entries, so that the items seen later come from the jmenu_enumerate_path
        // calls alone.
        m = jmenu_new(S(("folder_menu_" + name).c_str()), S("Files"), nullptr, nullptr, nullptr, nullptr, nullptr,
                      nullptr, 0, 0, 0, nullptr);
    }
    void TearDown() override { object_free(m); }
    // Reads the menu itself when sub is negative, otherwise the submenu of the item at that index,
    // counted from 0. The item must have a submenu.
    Log list(kiv_jmenu *menu, int sub = -1)
    {
        return native_texts(sub < 0 ? menu : jmenu_item_getsubmenu(jmenu_getitem(menu, sub)));
    }
};

TEST_F(Folder, DotFilesAreSkippedAndFlagsShapeTheTexts)
{
    const struct {
        kiv_int32 flags;
        Log texts;
    } rows[] = {
        {0, {"a.kivpat", "b.txt", "tool.kve64"}},
        {KIV_ENUMPATH_NOEXTENSION, {"a", "b", "tool"}},
        {KIV_ENUMPATH_ELLIPSIS, {"a.kivpat...", "b.txt...", "tool.kve64..."}},
        {KIV_ENUMPATH_NOEXTENSION | KIV_ENUMPATH_ELLIPSIS, {"a...", "b...", "tool..."}},
    };
    for (const auto &r : rows) {
        // No clearing is needed between rows: without the keep flag a listing replaces the items
        // of the one before.
        jmenu_enumerate_path(m, c, dir.id(), r.flags, nullptr, 0, nullptr, nullptr);
        EXPECT_EQ(list(m), r.texts) << r.flags;
    }
    // flag 8 keeps the items there are
    jmenu_enumerate_path(m, c, dir.id(), KIV_ENUMPATH_KEEP, only_patchers, 0, nullptr, nullptr);
    EXPECT_EQ(list(m), (Log{"a...", "b...", "tool...", "a.kivpat"}));
    // a type selection lists only files of its types
    jmenu_enumerate_path(m, c, dir.id(), 0, nullptr, KIV_TYPELIST_EXTERNALS, nullptr, nullptr);
    // The flags are 0 again, so the four items kept by the call before are gone as well.
    EXPECT_EQ(list(m), Log{"tool.kve64"});
}

TEST_F(Folder, SubFoldersBecomeSubmenusWhenTheyHoldFiles)
{
    kiv_hashtab *table = hashtab_new(0);
    jmenu_enumerate_path(m, c, dir.id(), KIV_ENUMPATH_SUBFOLDERS, only_patchers, 0, table, S("tag"));
    ASSERT_EQ(list(m), (Log{"a.kivpat", "sub"})) << "\"empty\" holds no patcher: no submenu";
    EXPECT_EQ(list(m, 1), Log{"c.kivpat"}) << "the dot folder is skipped";
    kiv_jmenu *sub = jmenu_item_getsubmenu(jmenu_getitem(m, 1));
    char key[64];
    // The submenu's name is made of the tag and the id of the folder being listed, not the id of
    // "sub". The test can therefore find it by name, and a second listing uses the same name.
    std::snprintf(key, sizeof key, "enumeratepath_sub_tag_%d", int(dir.id()));
    EXPECT_EQ(jmenu_lookup(S(key)), sub);
    // the records of the items
    kiv_uint32 type = 0;
    char name[KIV_FILENAME_MAX];
    short path = 0;
    // Starts at -1 so that the 0 expected below must have been written by the call.
    kiv_atom_long data = -1;
    ASSERT_EQ(jmenu_enumerate_getfile(table, jmenu_item_getid(jmenu_getitem(sub, 0)), &type, name, &path, &data), 0);
    EXPECT_STREQ(name, "c.kivpat");
    EXPECT_EQ(type, KIV_TYPE_JSON);
    EXPECT_EQ(path, dir.id("sub"));
    EXPECT_EQ(data, 0);
    // Looks the other way, from a file name to its folder, and finds the item of the top menu in
    // the same table that holds those of the submenu.
    EXPECT_EQ(jmenu_enumerate_findfile(table, "a.kivpat", &type, &path), 0);
    EXPECT_EQ(path, dir.id());
    // No listed item has the id 1, so the lookup fails.
    EXPECT_EQ(jmenu_enumerate_getfile(table, 1, &type, name, &path, &data), -1);
    // listing again replaces the submenu
    jmenu_enumerate_path(m, c, dir.id(), KIV_ENUMPATH_SUBFOLDERS, only_patchers, 0, table, S("tag"));
    EXPECT_EQ(list(m), (Log{"a.kivpat", "sub"}));
    EXPECT_NE(jmenu_lookup(S(key)), nullptr);
    // The menu argument is null and the command alone is given, yet m loses its items.
    jmenu_clearenums(nullptr, c);
    EXPECT_TRUE(list(m).empty());
    EXPECT_EQ(jmenu_lookup(S(key)), nullptr) << "the submenu went with its item";
    hashtab_clear(table);
    object_free(table);
}

TEST_F(Folder, ALinkLoopEndsAndALinkElsewhereIsListed)
{
    filestest::TempDir other;
    other.write("far.kivpat", "{}");
    // Three links inside "sub": "back" leads to the folder above, "again" to "sub" itself, and
    // "far" to a folder outside the tree. The first two would go round for ever and must give no
    // item; the third is an ordinary submenu.
    ASSERT_EQ(symlink(dir.dir().c_str(), (dir.dir() + "/sub/back").c_str()), 0);
    ASSERT_EQ(symlink((dir.dir() + "/sub").c_str(), (dir.dir() + "/sub/again").c_str()), 0);
    ASSERT_EQ(symlink(other.dir().c_str(), (dir.dir() + "/sub/far").c_str()), 0);
    jmenu_enumerate_path(m, c, dir.id(), KIV_ENUMPATH_SUBFOLDERS, only_patchers, 0, nullptr, nullptr);
    ASSERT_EQ(list(m), (Log{"a.kivpat", "sub"}));
    EXPECT_EQ(list(m, 1), (Log{"c.kivpat", "far"}));
    // Goes two levels down: item 1 of m is "sub", and item 1 of that is "far".
    EXPECT_EQ(native_texts(jmenu_item_getsubmenu(jmenu_getitem(jmenu_item_getsubmenu(jmenu_getitem(m, 1)), 1))),
              Log{"far.kivpat"});
}

TEST_F(Folder, TheDepthLimitIsToldOnce)
{
    std::string deep;
    // Builds "d0/d1/" and so on to "d39/", a chain of 40 folders with the patcher at the bottom.
    for (int i = 0; i < 40; i++)
        deep += "d" + std::to_string(i) + "/";
    dir.write(deep + "bottom.kivpat", "{}");
    // A patcher near the top of "d0" keeps that folder in the menu even though the chain below it
    // is cut off at the limit.
    dir.write("d0/x/y.kivpat", "{}");
    kivtest::ConsoleMark mark;
    jmenu_enumerate_path(m, c, dir.id(), KIV_ENUMPATH_SUBFOLDERS, only_patchers, 0, nullptr, nullptr);
    EXPECT_EQ(mark.count("nested deeper than"), 1);
    EXPECT_EQ(list(m), (Log{"a.kivpat", "d0", "sub"}));
}

TEST(Enumerated, AFlag8CommandInTwoMenusKeepsOneSubmenu)
{
    start();
    Recorder *r = recorder();
    *r->items = {"x", "y"};
    // The target must be bound before the menus are built, because building a menu already asks it
    // for the items.
    Bound target("enum8_target", r);
    command({.name = "enum8", .label = "Recent", .enumtarget = "enum8_target", .enummsg = "enumerate",
             .flags = KIV_COMMAND_SUBMENU});
    kiv_jmenu *a = menu("enum8_a", "A", {"enum8"});
    // The submenu is registered under the command's name with "_submenu" added.
    kiv_jmenu *sub = jmenu_lookup(S("enum8_submenu"));
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(native_texts(sub), (Log{"x", "y"}));
    EXPECT_EQ(jmenu_item_getsubmenu(jmenu_getitem(a, 0)), sub);
    EXPECT_EQ(jmenu_item_getflags(jmenu_getitem(a, 0)), 1u);
    kiv_jmenu *b = menu("enum8_b", "B", {"enum8"});
    // Looked up afresh, because building the second menu may have replaced the submenu; the
    // earlier pointer is not used again.
    kiv_jmenu *now = jmenu_lookup(S("enum8_submenu"));
    ASSERT_NE(now, nullptr);
    EXPECT_EQ(jmenu_item_getsubmenu(jmenu_getitem(b, 0)), now);
    EXPECT_EQ(jmenu_item_getsubmenu(jmenu_getitem(a, 0)), nullptr) << "one submenu at a time";
    // re-enumeration replaces it; each menu keeps its one carrier item
    *r->items = {"z"};
    // Repeated three times so that carrier items piling up with each enumeration would show in the
    // counts.
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(jmenu_command_invalidate(S("enum8"), nullptr, nullptr), 0);
        EXPECT_EQ(jmenu_getitemcount(a), 1);
        EXPECT_EQ(jmenu_getitemcount(b), 1);
        kiv_jmenu *s = jmenu_lookup(S("enum8_submenu"));
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(native_texts(s), Log{"z"});
        const bool in_a = jmenu_item_getsubmenu(jmenu_getitem(a, 0)) == s;
        const bool in_b = jmenu_item_getsubmenu(jmenu_getitem(b, 0)) == s;
        // Exactly one of the two menus must hold the submenu. Which one is left open.
        EXPECT_NE(in_a, in_b);
    }
    object_free(a);
    object_free(b);
    EXPECT_EQ(jmenu_lookup(S("enum8_submenu")), nullptr);
    object_free(r);
}

TEST(Enumerated, AnUnboundTargetGivesAStandin)
{
    start();
    command({.name = "enum_unbound", .enumtarget = "enum_nobody_at_all", .enummsg = "enumerate"});
    kiv_jmenu *m = menu("enum_unbound_menu", "M", {"enum_unbound"});
    // A target that is not bound gives no items, so one placeholder keeps the command's place in
    // the menu.
    EXPECT_EQ(native_texts(m), Log{"standin"});
    EXPECT_EQ(jmenu_item_getflags(jmenu_getitem(m, 0)), 1u);
    object_free(m);
}

TEST(Enumerated, DataCallbackItemsAndMarks)
{
    start();
    command({.name = "enum_data", .enumtarget = "enum_data_nobody", .enummsg = "enumerate"});
    kiv_jmenu *m = menu("enum_data_menu", "M");
    kiv_hashtab *table = hashtab_new(0);
    // Static, because the lambda below is passed as a plain function pointer and so cannot capture
    // a local array.
    static const char *texts[] = {"10", "Twenty", "30"};
    jmenu_enumerate_data(
        m, jcommand_lookup(S("enum_data")), nullptr,
        [](kiv_atom_long i, void *, char *text, kiv_atom_long *itemdata) -> kiv_atom_long {
            // Returning 0 ends the enumeration. The calls with i = 0, 1 and 2 give the items, with
            // the data 100, 0 and 102.
            if (i >= 3)
                return 0;
            std::snprintf(text, KIV_SYSMENU_TEXTMAX, "%s", texts[i]);
            *itemdata = i == 1 ? 0 : 100 + i;
            return 1;
        },
        nullptr, table);
    ASSERT_EQ(native_texts(m), (Log{"10", "Twenty", "30"}));
    kiv_atom_long v = 0;
    // The table is keyed by the item id, a number cast to a symbol pointer, so this key must not
    // be followed as a symbol.
    EXPECT_EQ(hashtab_lookuplong(table, reinterpret_cast<kiv_symbol *>(intptr_t(jmenu_item_getid(jmenu_getitem(m, 2)))),
                                 &v),
              0);
    EXPECT_EQ(v, 102);
    EXPECT_EQ(hashtab_getsize(table), 2) << "a zero item datum is not stored";
    // marks by name, number and index
    kiv_jcommand *c = jcommand_lookup(S("enum_data"));
    kiv_sysmenu *n = jmenu_getnative(m);
    kiv_atom a;
    atom_setsym(&a, S("Twenty"));
    // The three ways to pick an item: "name" compares the text, "number" takes the text as a
    // number, so 30 finds item 3, and "index" counts from 0, so 0 finds item 1. The last argument
    // sets or clears the mark.
    jmenu_command_markitems(c, S("name"), &a, 1);
    EXPECT_EQ(sysmenu_getcheck(n, 2), 1);
    atom_setlong(&a, 30);
    jmenu_command_markitems(c, S("number"), &a, 1);
    EXPECT_EQ(sysmenu_getcheck(n, 3), 1);
    atom_setlong(&a, 0);
    jmenu_command_markitems(c, S("index"), &a, 1);
    EXPECT_EQ(sysmenu_getcheck(n, 1), 1);
    atom_setlong(&a, 30);
    jmenu_command_markitems(c, S("number"), &a, 0);
    EXPECT_EQ(sysmenu_getcheck(n, 3), 0);
    object_free(table);
    object_free(m);
}

TEST(Enumerated, ADefinitionsAttributeMovesTheCheckMark)
{
    start();
    Recorder *r = recorder();
    *r->items = {"Small", "Large", "12"};
    Bound target("enum_attr_target", r);
    // Each dictionary defines one attribute of the command by its name and type. The type decides
    // how a value is matched with an item: "size" by text, "points" by number.
    kiv_dictionary *byname = dictionary_new(), *bynumber = dictionary_new(), *odd = dictionary_new();
    dictionary_appendsym(byname, S("name"), S("size"));
    dictionary_appendsym(byname, S("type"), S("name"));
    dictionary_appendsym(bynumber, S("name"), S("points"));
    dictionary_appendsym(bynumber, S("type"), S("number"));
    dictionary_appendsym(odd, S("name"), S("other"));
    dictionary_appendsym(odd, S("type"), S("colour")); // no such type: no attribute
    kiv_atom attrs[3];
    atom_setobj(&attrs[0], byname);
    atom_setobj(&attrs[1], bynumber);
    atom_setobj(&attrs[2], odd);
    kiv_jcommand *c = jcommand_new(S("enum_attr"), nullptr, nullptr, S("enum_attr_target"), S("enumerate"), nullptr,
                                   nullptr, nullptr, 0, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 3,
                                   attrs);
    // The menu is built before the attributes are set, since the check marks go on its items.
    kiv_jmenu *m = menu("enum_attr_menu", "M", {"enum_attr"});
    kiv_sysmenu *n = jmenu_getnative(m);
    EXPECT_EQ(object_attr_getlong(c, S("size")), 0);
    EXPECT_EQ(object_attr_get(c, S("other")), nullptr);
    object_attr_setsym(c, S("size"), S("Large"));
    EXPECT_EQ(sysmenu_getcheck(n, 2), 1);
    object_attr_setsym(c, S("size"), S("Small"));
    EXPECT_EQ(sysmenu_getcheck(n, 2), 0) << "the old value's item is unmarked";
    EXPECT_EQ(sysmenu_getcheck(n, 1), 1);
    EXPECT_EQ(object_attr_getsym(c, S("size")), S("Small"));
    // The number 12 finds the item whose text is "12", the third.
    object_attr_setlong(c, S("points"), 12);
    EXPECT_EQ(sysmenu_getcheck(n, 3), 1);
    object_free(m);
    for (kiv_dictionary *d : {byname, bynumber, odd})
        object_free(d);
    object_free(r);
}

TEST(Enumerated, AFolderWatcherEnumeratesTheCommandAgain)
{
    start();
    filestest::TempDir dir;
    Recorder *r = recorder();
    *r->items = {"x"};
    Bound target("enum_watch_target", r);
    kiv_jcommand *c = command({.name = "enum_watch", .enumtarget = "enum_watch_target", .enummsg = "enumerate"});
    kiv_jmenu *m = menu("enum_watch_menu", "M", {"enum_watch"});
    EXPECT_EQ(jmenu_command_haswatcher(c, dir.id()), 0);
    jmenu_command_addwatcher(c, dir.id());
    // Added twice on purpose: the second call for the same folder must not make another watcher.
    jmenu_command_addwatcher(c, dir.id());
    EXPECT_EQ(jmenu_command_haswatcher(c, dir.id()), 1);
    ASSERT_EQ(c->watchers->size(), 1u) << "one watcher a folder";
    *r->items = {"x", "y"};
    jmenu_setfrozen(1);
    // The message is sent by hand to the watcher, so the test does not wait for the file system to
    // report a change.
    object_method(c->watchers->front(), S("filechanged"), const_cast<char *>(""), nullptr);
    EXPECT_EQ(native_texts(m), Log{"x"}) << "frozen";
    jmenu_setfrozen(0);
    object_method(c->watchers->front(), S("filechanged"), const_cast<char *>(""), nullptr);
    EXPECT_EQ(native_texts(m), (Log{"x", "y"}));
    object_free(m);
    object_free(r);
}

TEST(Enumerated, UpdateClippingsEnumeratesPastefromAgain)
{
    start();
    Recorder *r = recorder();
    *r->items = {"one"};
    Bound target("enum_clippings", r);
    command({.name = "pastefrom", .enumtarget = "enum_clippings", .enummsg = "enumerate"});
    kiv_jmenu *m = menu("enum_paste_menu", "Paste From", {"pastefrom"});
    EXPECT_EQ(native_texts(m), Log{"one"});
    *r->items = {"one", "two"};
    object_method(gensym("kiv")->thing, S("updateclippings"));
    EXPECT_EQ(native_texts(m), (Log{"one", "two"}));
    // One enumeration comes from building the menu and one from the message.
    EXPECT_EQ(std::count(r->log->begin(), r->log->end(), "enumerate"), 2);
    object_free(m);
    object_free(r);
}

} // namespace
