// The custom menu bar object: the script's messages and errors, saving and
// replaying it, installing over the application's bar and putting it back,
// choices reaching the outlets, the editor's confirm, and freeing a box whose
// script never ended.
#include "objects_support.h"

#include <kiv/kiv_binbuf.h>
#include <kiv/kiv_jmenu.h>
#include <kiv/kiv_path.h>
#include <kiv/kiv_patcher.h>
#include <kiv/kiv_sysmem.h>
#include <kiv/kiv_sysmenu.h>

#include "objects/menubar_testing.h"
#include "patcher/patcher_private.h"
#include "ui/menus/interface.h"
#include "ui/menus/menus_testing.h"

#include <clocale>
#include <cstring>

namespace {

using namespace objtest;

// Each test builds a menubar object, feeds it a script of messages, and checks the outcome in the
// native menu bar, in the text the object saves, or in the log kept by the sinks on its outlets.
// The bar and the symbols "#X" and "menubar" are shared by the whole process, so a test that
// installs the custom bar with "int 1" sends "int 0" before it ends. A full script runs from
// "about" to "end"; script() binds "#X" to the box first, and "end" unbinds it. Every test calls
// start() first, because a box needs the kernel and the menus; the interface file is read once and
// the stored result is checked again on each call.
void start()
{
    kivtest::ensure_kernel();
    jmenu_init();
    static bool read = [] {
        short folder = 0;
        char name[KIV_FILENAME_MAX];
        if (path_frompathname(KIV_RESOURCES_DIR "/interfaces/kivinterface.json", &folder, name) != 0)
            return false;
        return jmenu_interface_fromfile("kivinterface.json", folder) == 0;
    }();
    ASSERT_TRUE(read);
}

// The titles of the menus in the native menu bar.
std::vector<std::string> bar_titles()
{
    std::vector<std::string> out;
    kiv_sysmenu *bar = sysmenu_framemenu();
    char text[KIV_SYSMENU_TEXTMAX];
    // Native positions count from 1, so the last item sits at the count itself.
    for (kiv_int32 i = 1; i <= sysmenu_getitemcount(bar); i++) {
        // The buffer is reused, so it is emptied first; a call that writes nothing then gives an
        // empty entry and not the previous title.
        text[0] = 0;
        sysmenu_gettext(bar, i, text);
        out.emplace_back(text);
    }
    return out;
}

// The native texts of a menu's items.
std::vector<std::string> item_texts(const char *menu)
{
    std::vector<std::string> out;
    kiv_sysmenu *n = jmenu_getnative(jmenu_lookup(S(menu)));
    char text[KIV_SYSMENU_TEXTMAX];
    for (kiv_int32 i = 1; i <= sysmenu_getitemcount(n); i++) {
        text[0] = 0;
        sysmenu_gettext(n, i, text);
        out.emplace_back(text);
    }
    return out;
}

// The lines of the saved script.
std::vector<std::string> saved(void *x)
{
    kiv_binbuf *b = binbuf_new();
    object_method(x, S("save"), b);
    kiv_handle h = sysmem_newhandle(0);
    kiv_atom_long size = 0;
    binbuf_totext(b, h, &size);
    // The copy is bounded by the size that binbuf_totext reports, not by a terminator in the
    // handle.
    std::string text(h->data, size_t(size));
    sysmem_freehandle(h);
    freeobject(b);
    std::vector<std::string> lines;
    size_t i = 0;
    while (i < text.size()) {
        size_t j = text.find(';', i);
        if (j == std::string::npos)
            j = text.size();
        std::string line = text.substr(i, j - i);
        // A line break follows each semicolon, so every piece after the first starts with white
        // space. The piece after the last semicolon shrinks to nothing here and is dropped below.
        while (!line.empty() && (line[0] == ' ' || line[0] == '\n' || line[0] == '\r'))
            line.erase(0, 1);
        if (!line.empty())
            lines.push_back(line);
        i = j + 1;
    }
    return lines;
}

// Sends one message with its atoms from text.
void msg(void *x, const char *text)
{
    // The first atom is used as the selector without a look at its type, so the text must begin
    // with a word; the atoms after it are the arguments.
    Atoms a(text);
    typedmess(x, a.v[0].w.s, a.count() - 1, a.data() + 1);
}

// The script as messages separated by "|", read as the box's replay does.
void script(void *x, const std::string &steps)
{
    // The box is bound the way the replay of a saved file would leave it. If the steps have no
    // "end", the binding stays after this returns.
    S("#X")->thing = static_cast<kiv_object *>(x);
    size_t i = 0;
    while (i < steps.size()) {
        size_t j = steps.find('|', i);
        if (j == std::string::npos)
            j = steps.size();
        msg(x, steps.substr(i, j - i).c_str());
        i = j + 1;
    }
}

// The id of the item at a 1-based position of a menu.
kiv_int32 item_id(const char *menu, kiv_int32 position)
{
    // The result is the native command id, which jmenu_process takes, and not the number the
    // script gave the item.
    return sysmenu_cmdid_get(jmenu_getnative(jmenu_lookup(S(menu))), position);
}

void choose(const char *what, kiv_atom_long data = 0)
{
    // A choice carries one whole number, 0 unless the caller gives another, and goes to whichever
    // object is bound to "menubar" at that moment.
    Atoms a(std::to_string(data).c_str());
    typedmess(S("menubar")->thing, S(what), a.count(), a.data());
}

TEST(Menubar, EdgeCases)
{
    start();
    struct Row {
        const char *args;
        const char *steps;
        const char *posted; // "" for nothing
    } rows[] = {
        {"", "file 1 New", "file: not reading a script"},
        {"", "about Menus|menutitle 4 Tools", "menutitle: index must be >= 5 (was 4)"},
        {"6", "about Menus|menutitle 7 Tools", "menutitle: index must be <= 6 (was 7)"},
        {"8", "about Menus|item 6 1 Go", "item: menu 6 not initialized with menutitle message"},
        {"8", "about Menus|item 9 1 Go", "item: 9 illegal as item number"},
        {"", "about Menus|file Save", "file: bad or missing arguments"},
        {"", "about", "about: bad or missing arguments"},
        {"8", "append 6 1 Go", "append: menu 6 not initialized"},
        {"8", "append 4 1 Go", "append: 4 illegal as item number"},
        {"8", "about Menus|menutitle 6 Tools|item 6 1 Go|end", ""},
    };
    // Menus 1 to 4 are the fixed ones, so a script's own menus run from 5 to the box's menu count.
    // With a count of 8, item 6 is in range but lacks its "menutitle", while item 9 is out of
    // range, and the two give different messages.
    for (const Row &r : rows) {
        Box b("menubar", r.args);
        ASSERT_NE(b.x, nullptr);
        // The mark is taken after the box is made, so only what the script posts is counted.
        kivtest::ConsoleMark m;
        script(b.x, r.steps);
        if (r.posted[0])
            EXPECT_EQ(m.count(r.posted), 1) << r.steps;
        else
            EXPECT_TRUE(m.lines().empty()) << r.steps;
    }
    // the menu count: raised to 4, cut to 64
    for (auto [args, outlets] : {std::pair{"2", 4}, {"100", 64}, {"", 4}, {"9", 9}}) {
        Box b("menubar", args);
        // The box has one outlet for each menu, so the outlet count shows the menu count after it
        // is limited.
        EXPECT_EQ(outlet_count(b.x), outlets) << args;
    }
}

TEST(Menubar, ItemTextShortcutsDisabledItemsAndFloatsUnderACommaLocale)
{
    start();
    const std::string was = kivtest::use_decimal_comma_locale();
    Box b("menubar", "6");
    script(b.x, "about My About|file 3 Save As.../S|file 4 (Revert|menutitle 5 Tools");
    // the float as an atom: the test's own parser reads the process locale
    kiv_atom item[4];
    atom_setlong(&item[0], 5);
    atom_setlong(&item[1], 7);
    atom_setsym(&item[2], S("Gain"));
    atom_setfloat(&item[3], 0.5);
    typedmess(b.x, S("item"), 4, item);
    // The Edit item is sent after menu 5 was titled, yet it is saved ahead of that menu: saving
    // goes menu by menu, not in the order of arrival.
    script(b.x, "edit 2 Twice/t|end");
    const std::vector<std::string> lines = saved(b.x);
    // The "#X closeitem" line is written although the script never set one, and the missing second
    // argument is saved as 0.
    const std::vector<std::string> expected = {
        "#N menubar 6 0",           "#X about My About",     "#X closeitem",
        "#X file 3 Save As.../S",   "#X file 4 (Revert",     "#X edit 2 Twice/t",
        "#X menutitle 5 Tools",     "#X item 5 7 Gain 0.5", "#X end"};
    EXPECT_EQ(lines, expected);
    msg(b.x, "int 1");
    // the float's six decimals, with a point
    kiv_jmenu *tools = kiv_menubar_test_menu(b.x, 5);
    char text[KIV_SYSMENU_TEXTMAX] = {0};
    // The script calls this item number 7, but it is the only one in its menu and so sits at
    // native position 1.
    sysmenu_gettext(jmenu_getnative(tools), 1, text);
    EXPECT_STREQ(text, "Gain 0.500000");
    // the File menu: the interface's own items, then the script's
    const std::vector<std::string> file = item_texts("customfilemenu");
    // The next lines index back from the end, which would wrap round on a list of fewer than two
    // items.
    ASSERT_GE(file.size(), 2u);
    // The "/S" ending of the script's text becomes the shortcut, shown after a tab; a leading "("
    // is removed and disables the item.
    EXPECT_EQ(file[file.size() - 2], "Save As...\tCtrl+S");
    EXPECT_EQ(file.back(), "Revert");
    kiv_sysmenu *n = jmenu_getnative(jmenu_lookup(S("customfilemenu")));
    // Positions count from 1, so the size of the list is the position of "Revert", and one less is
    // that of "Save As...".
    EXPECT_EQ(sysmenu_getenable(n, kiv_int32(file.size())), 0);
    EXPECT_EQ(sysmenu_getenable(n, kiv_int32(file.size() - 1)), 1);
    msg(b.x, "int 0");
    if (!was.empty())
        std::setlocale(LC_NUMERIC, was.c_str());
    // The locale belongs to the process, so the test leaves "C" behind for the tests that follow.
    std::setlocale(LC_NUMERIC, "C");
}

TEST(Menubar, SaveAndReplayGiveTheSameScript)
{
    start();
    Box b("menubar", "7 3");
    script(b.x, "about Our Program|open 2|newitem 1|saveas 4|file 1 New|file 2 Open...|"
                "menutitle 5 Colours|item 5 1 Red/R|item 5 2 (Green|menutitle 7 Sizes|item 7 3 Big 12|end");
    const std::vector<std::string> first = saved(b.x);
    ASSERT_EQ(first.front(), "#N menubar 7 3");
    // the "#N" line makes the object; the "#X" lines reach it
    kiv_binbuf *head = binbuf_new(), *rest = binbuf_new();
    std::string tail;
    // The loop starts at 1 to leave out the "#N" line, and gives back the separators that saved()
    // took away.
    for (size_t i = 1; i < first.size(); i++)
        tail += first[i] + ";\n";
    binbuf_text_ptr(head, "#N menubar 7 3;", 15);
    binbuf_text_ptr(rest, tail.c_str(), kiv_atom_long(tail.size()));
    // The head must be evaluated first: it makes the object and binds "#X" to it, and without that
    // the other lines would have no receiver.
    void *made = binbuf_eval(head, 0, nullptr, nullptr);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(object_classname(made), S("menubar"));
    binbuf_eval(rest, 0, nullptr, nullptr);
    EXPECT_EQ(S("#X")->thing, nullptr); // "end" unbound it
    EXPECT_EQ(saved(made), first);
    freeobject(head);
    freeobject(rest);
    freeobject(made);
}

TEST(Menubar, TwoInstallRemoveRoundsRestoreTheBarBothTimes)
{
    start();
    // The application's titles are read before anything is installed, and serve as the reference
    // for both rounds.
    const std::vector<std::string> app = bar_titles();
    ASSERT_FALSE(app.empty());
    Box one("menubar", "5"), two("menubar", "5");
    script(one.x, "about A|menutitle 5 Tools|item 5 1 Go|end");
    script(two.x, "about B|end");
    for (int round = 0; round < 2; round++) {
        void *x = round == 0 ? one.x : two.x;
        msg(x, "int 1");
        // The application's bar is held for as long as a custom one is in place, and let go when
        // it is put back.
        EXPECT_EQ(kiv_menubar_test_saved_held(), 1);
        const std::vector<std::string> custom = bar_titles();
        ASSERT_GE(custom.size(), 2u);
        EXPECT_EQ(custom[0], "&File");
        EXPECT_EQ(custom[1], "&Edit");
        EXPECT_NE(custom, app);
        // Only the first box titled a menu 5; the second script has no menus of its own.
        if (round == 0) {
            EXPECT_EQ(custom[2], "Tools");
        }
        msg(x, "int 0");
        // The second round would show anything that the first removal had left in the bar.
        EXPECT_EQ(bar_titles(), app) << "round " << round;
        EXPECT_EQ(kiv_menubar_test_saved_held(), 0);
    }
}

TEST(Menubar, AppendedItemsShowAtOnceVanishAtTheNextInstallAndAreSaved)
{
    start();
    Box b("menubar", "5");
    script(b.x, "about A|menutitle 5 Tools|item 5 1 Go|end");
    msg(b.x, "int 1");
    kiv_jmenu *tools = kiv_menubar_test_menu(b.x, 5);
    ASSERT_NE(tools, nullptr);
    EXPECT_EQ(jmenu_getitemcount(tools), 1);
    msg(b.x, "append 5 2 Later");
    EXPECT_EQ(jmenu_getitemcount(tools), 2);
    // the appended item is chosen like the others
    log().clear();
    // The item is chosen by the native id at position 2. Menu 5 reports on outlet 4, counted from
    // 0, and sends the item's script number, so the log has "4:int 2".
    EXPECT_EQ(jmenu_process(sysmenu_cmdid_get(jmenu_getnative(tools), 2), nullptr), 0);
    EXPECT_EQ(log(), std::vector<std::string>({"4:int 2"}));
    msg(b.x, "int 0");
    msg(b.x, "int 1");
    // Installing builds the menu from the script again, which drops the appended item from the
    // display; the saved text still has it.
    EXPECT_EQ(jmenu_getitemcount(tools), 1);
    const std::vector<std::string> lines = saved(b.x);
    EXPECT_NE(std::find(lines.begin(), lines.end(), "#X item 5 2 Later"), lines.end());
    msg(b.x, "int 0");
}

TEST(Menubar, ChoicesReachTheOutlets)
{
    start();
    Box b("menubar", "5");
    script(b.x, "about A|saveas 4|file 9 Export|menutitle 5 Tools|item 5 7 Go|end");
    msg(b.x, "int 1");
    const struct Row {
        const char *what;
        kiv_atom_long data;
        std::vector<std::string> got;
    } rows[] = {
        {"customabout", 0, {"0:int 1"}},
        {"customsaveas", 0, {"1:int 4"}},
        {"customsave", 0, {"1:int 3"}},
        {"windowmenuindex", 2, {"3:int 2"}},
        {"customclose", 0, {}},
    };
    // About reports on outlet 0, File on 1 and Window on 3. "saveas 4" sets the number sent for
    // that command, "customsave" sends 3 without being set, and "customclose" sends nothing as no
    // "closeitem" was given.
    for (const Row &r : rows) {
        log().clear();
        choose(r.what, r.data);
        EXPECT_EQ(log(), r.got) << r.what;
    }
    // a scripted File item and a user item, chosen by their menu ids
    const std::vector<std::string> file = item_texts("customfilemenu");
    log().clear();
    // The script's File item comes last, after the interface's own, so the list's size is its
    // position; the outlet still gets its script number, 9.
    jmenu_process(item_id("customfilemenu", kiv_int32(file.size())), nullptr);
    EXPECT_EQ(log(), std::vector<std::string>({"1:int 9"}));
    // "newitem" 1 sends 1; with none a new untitled patcher opens
    script(b.x, "newitem 1");
    log().clear();
    choose("customnew");
    EXPECT_EQ(log(), std::vector<std::string>({"1:int 1"}));
    msg(b.x, "int 0");
    // The new script has no "newitem", so the number set above is cleared.
    kiv_menubar_test_apply_script(b.x, "#X about A;\n#X end;");
    msg(b.x, "int 1");
    // Marking 7000 as used makes the next untitled patcher "Untitled7001", a name the test can
    // look up and free.
    jpatcher_untitled_seen("Untitled7000");
    log().clear();
    choose("customnew");
    EXPECT_TRUE(log().empty());
    EXPECT_EQ(kiv_menubar_test_free_patcher("Untitled7001"), 1);
    msg(b.x, "int 0");
}

TEST(Menubar, TheEditorsConfirmKeepsTheOutletsAndReinstalls)
{
    start();
    Box b("menubar", "6");
    script(b.x, "about A|newitem 3|menutitle 5 Tools|item 5 1 Go|end");
    msg(b.x, "int 1");
    // The new script is applied while the bar is installed, so the object has to take its menus
    // out and put the new ones in.
    kiv_menubar_test_apply_script(b.x, "#X about B;\n#X menutitle 6 Other;\n#X item 6 2 Run;\n#X end;");
    EXPECT_EQ(outlet_count(b.x), 6);
    const std::vector<std::string> lines = saved(b.x);
    const std::vector<std::string> expected = {"#N menubar 6 0", "#X about B", "#X closeitem",
                                               "#X menutitle 6 Other", "#X item 6 2 Run", "#X end"};
    EXPECT_EQ(lines, expected); // "newitem" reset with the slots
    EXPECT_EQ(kiv_menubar_test_saved_held(), 1); // installed again
    const std::vector<std::string> titles = bar_titles();
    EXPECT_NE(std::find(titles.begin(), titles.end(), "Other"), titles.end());
    EXPECT_EQ(std::find(titles.begin(), titles.end(), "Tools"), titles.end());
    msg(b.x, "int 0");
}

TEST(Menubar, TheCustomBarsShortcutWinsOverTheApplications)
{
    start();
    Box b("menubar", "4");
    script(b.x, "about A|file 3 Save As.../S|end");
    msg(b.x, "int 1");
    const kiv_int32 custom = item_id("customfilemenu", kiv_int32(item_texts("customfilemenu").size()));
    // The first call, with no buffer, only returns the number of entries, which sizes the buffer
    // for the second.
    std::vector<kiv_menus_test_keypress> keys(size_t(kiv_menus_test_keypresses(nullptr, 0)));
    kiv_menus_test_keypresses(keys.data(), int(keys.size()));
    // a key bound twice runs the first command that has it
    int first = 0;
    for (const kiv_menus_test_keypress &k : keys)
        if ((k.keycode == 's' || k.keycode == 'S') && k.modifiers == KIV_SHORTCUT_CONTROL) {
            first = k.id;
            break;
        }
    EXPECT_EQ(first, custom);
    msg(b.x, "int 0");
}

TEST(Menubar, AScriptWithoutEndLeavesNoFreedObjectBehindItsName)
{
    start();
    // The object is made without a Box, whose destructor would free it a second time.
    void *x = make_object("menubar", "4");
    ASSERT_NE(x, nullptr);
    script(x, "about A|file 1 New");
    EXPECT_EQ(S("#X")->thing, x);
    freeobject(x);
    EXPECT_EQ(S("#X")->thing, nullptr);
    // a later "#X" line reaches nothing
    kiv_binbuf *b = binbuf_new();
    binbuf_text_ptr(b, "#X file 2 Open;", 15);
    // Had the freed object stayed bound to "#X", this line would be sent to released memory.
    binbuf_eval(b, 0, nullptr, nullptr);
    freeobject(b);
}

} // namespace
