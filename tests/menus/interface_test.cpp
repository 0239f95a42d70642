// The interface definition file, interface colours and their links, themes,
// the themecolor box, the colour dictionary, toolbars and the start-up step.
#include "menus_test_util.h"

#include <kiv/kiv_dictionary.h>
#include <kiv/kiv_obex.h>
#include <kiv/kiv_outlet.h>
#include <kiv/kiv_patcher.h>
#include <kiv/kiv_path.h>
#include <kiv/kiv_preferences.h>
#include <kiv/kiv_translation.h>

#include "app/startup/app_startup.h"
#include "graphics/colours/jcolor.h"
#include "ui/menus/interface.h"
#include "ui/menus/menus_internal.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>

using namespace menutest;

namespace {

// A fresh folder under the temporary folder, and its path id.
struct Folder {
    std::string dir;
    short id = 0;
    Folder()
    {
        // mkdtemp writes the chosen name over the X letters, so this has to be a writable array
        // and not a string literal.
        char t[] = "/tmp/kiv_iftest_XXXXXX";
        dir = mkdtemp(t);
        char name[KIV_FILENAME_MAX];
        // The file "none" does not have to exist; the call is made for the folder id it stores
        // from the path in front of that name.
        path_frompotentialpathname((dir + "/none").c_str(), &id, name);
    }
    ~Folder() { std::filesystem::remove_all(dir); }
    void write(const std::string &name, const std::string &text) const
    {
        // The stream is a temporary that is closed at the end of this statement, so the file is
        // complete before anything reads it.
        std::ofstream(dir + "/" + name) << text;
    }
    bool exists(const std::string &name) const { return std::filesystem::exists(dir + "/" + name); }
};

// Overwrites one file in the folder and reads it in. Commands, menus and colours it defines stay
// registered afterwards, so callers use different ids for different cases.
kiv_err read_interface(const Folder &f, const std::string &json)
{
    f.write("iftest.json", json);
    return jmenu_interface_fromfile("iftest.json", f.id);
}

kiv_jrgba on_of(const char *name)
{
    // Components start at -1, outside the range 0 to 1, so a lookup that writes nothing cannot be
    // taken for a real colour.
    kiv_jrgba c = {-1, -1, -1, -1};
    jcolor_getcolor(gensym(name), &c, nullptr);
    return c;
}

// ---- an owner of two colour attributes, counting what is set ----

struct Owner {
    // The object header comes first, because the memory from object_alloc is handled as a
    // kiv_object.
    kiv_object ob;
    void *obex;
    kiv_jrgba bg, text;
    int sets;
};

kiv_class *g_owner = nullptr;

// One setter serves both attributes and asks the attribute for its name to pick the field; any
// name but "bgcolor" goes to text. With fewer than four values the colour stays as it was, but the
// call is still counted in sets.
kiv_err owner_set(Owner *x, void *attr, kiv_atom_long ac, kiv_atom *av)
{
    kiv_symbol *name = static_cast<kiv_symbol *>(object_method(attr, gensym("getname")));
    kiv_jrgba *c = name == gensym("bgcolor") ? &x->bg : &x->text;
    if (ac >= 4)
        *c = {atom_getfloat(&av[0]), atom_getfloat(&av[1]), atom_getfloat(&av[2]), atom_getfloat(&av[3])};
    x->sets++;
    return 0;
}

Owner *owner()
{
    // The class is made on the first call and kept in g_owner for the rest of the program, so
    // later tests do not register the same name again.
    if (!g_owner) {
        g_owner = class_new("iftest_owner", nullptr, nullptr, sizeof(Owner), nullptr, 0);
        class_obexoffset_set(g_owner, kiv_int32(offsetof(Owner, obex)));
        // The first letter tells the two names apart: 'b' gives the offset of bg, otherwise that
        // of text. Each attribute is an array of 4 float64 values stored in the object.
        for (const char *n : {"bgcolor", "textcolor"})
            class_addattr(g_owner, attr_offset_array_new(n, gensym("float64"), 4, 0, nullptr,
                                                         reinterpret_cast<kiv_method>(owner_set), 0,
                                                         n[0] == 'b' ? offsetof(Owner, bg) : offsetof(Owner, text)));
        class_register(gensym("nobox"), g_owner);
    }
    auto *x = static_cast<Owner *>(object_alloc(g_owner));
    // Both colours start at zero, alpha included, so an alpha of 1 seen after linking must have
    // come through the setter.
    x->bg = x->text = {0, 0, 0, 0};
    x->sets = 0;
    return x;
}

void setcolour(const char *name, double r, double g, double b, double a)
{
    kiv_jrgba c = {r, g, b, a};
    jcolor_setcolor(gensym(name), &c);
}

} // namespace

// ---- the interface file ----

TEST(InterfaceFile, Cases)
{
    start();
    // One folder serves all the cases; each of them overwrites the same file.
    Folder f;
    // A piece of JSON and the check to run after it is read. The check gets the console mark taken
    // before the reading, so it can count the messages that reading printed.
    struct Case {
        const char *what;
        const char *json;
        std::function<void(const kivtest::ConsoleMark &)> check;
    } cases[] = {
        {"label_windows only without label",
         R"({"interface":{"commands":[{"message":"ift_c1","label_windows":"Win"},
             {"message":"ift_c2","label":"Plain","label_windows":"Win"}]}})",
         [](const kivtest::ConsoleMark &) {
             // A failed ASSERT inside a lambda leaves the lambda only. It protects the pointer use
             // below, and the remaining cases still run.
             ASSERT_NE(jcommand_lookup(S("ift_c1")), nullptr);
             EXPECT_STREQ(jcommand_lookup(S("ift_c1"))->label->name, "Win");
             EXPECT_STREQ(jcommand_lookup(S("ift_c2"))->label->name, "Plain");
         }},
        {"a menu naming a later menu",
         R"({"interface":{"commands":[{"message":"ift_c3"}],
             "menus":[{"id":"ift_m1","commands":["ift_c3","ift_m2"]},{"id":"ift_m2","commands":["ift_c3"]}]}})",
         [](const kivtest::ConsoleMark &m) {
             // Menus are built in file order, so ift_m2 does not exist yet when ift_m1 names it.
             // The entry is reported and dropped, which leaves one item; the later definition does
             // not fill it in.
             EXPECT_EQ(m.count("jmenu: ift_m2: reference to undefined command or submenu"), 1);
             ASSERT_NE(jmenu_lookup(S("ift_m1")), nullptr);
             EXPECT_EQ(jmenu_getitemcount(jmenu_lookup(S("ift_m1"))), 1);
         }},
        {"a duplicate command",
         R"({"interface":{"commands":[{"message":"ift_dup","label":"One"},{"message":"ift_dup","label":"Two"}]}})",
         [](const kivtest::ConsoleMark &m) {
             EXPECT_EQ(m.count("jcommand_new: duplicate command for ift_dup"), 1);
             // The second definition wins although it is reported as a duplicate.
             EXPECT_STREQ(jcommand_lookup(S("ift_dup"))->label->name, "Two");
         }},
        {"whole-number colour",
         R"({"interface":{"colors":[{"id":"ift_col1","oncolor":[255,128,0]}]}})",
         [](const kivtest::ConsoleMark &) {
             kiv_jcolor *e = jcolor_lookupentry(S("ift_col1"));
             ASSERT_NE(e, nullptr);
             EXPECT_DOUBLE_EQ(e->oncolor.red, 1.0);
             // Whole numbers are divided by 255: 128 gives 128 / 255 = 0.50196. With three numbers
             // the alpha is 1, and with no "offcolor" the entry is flagged as a single colour.
             EXPECT_NEAR(e->oncolor.green, 0.50196, 1e-5);
             EXPECT_DOUBLE_EQ(e->oncolor.blue, 0.0);
             EXPECT_DOUBLE_EQ(e->oncolor.alpha, 1.0);
             EXPECT_EQ(e->flags & KIV_JCOLOR_SINGLE, 1u);
         }},
        {"components out of range",
         R"({"interface":{"colors":[{"id":"ift_col2","oncolor":[2.0,300,-1],"offcolor":[0.5,0.5,0.5,7.5]}]}})",
         [](const kivtest::ConsoleMark &) {
             // Limiting comes after the whole numbers are divided: 300 / 255 is still above 1 and
             // becomes 1, -1 becomes 0, and the float 2.0 becomes 1. The "offcolor" given here
             // keeps the single flag clear.
             kiv_jrgba on{}, off{};
             ASSERT_EQ(jcolor_getcolor(S("ift_col2"), &on, &off), 0);
             EXPECT_EQ(on.red, 1.0);
             EXPECT_EQ(on.green, 1.0);
             EXPECT_EQ(on.blue, 0.0);
             EXPECT_EQ(on.alpha, 1.0);
             EXPECT_EQ(off.alpha, 1.0);
             EXPECT_EQ(jcolor_lookupentry(S("ift_col2"))->flags & KIV_JCOLOR_SINGLE, 0u);
         }},
        {"an empty toolbar",
         R"({"interface":{"commands":[{"message":"ift_c4"}],
             "toolbars":[{"id":"ift_tb0","commands":[]},{"id":"ift_tb1","commands":["ift_c4"]}]}})",
         [](const kivtest::ConsoleMark &) {
             // A toolbar without commands is not registered at all, so a lookup gives null and not
             // an empty toolbar.
             EXPECT_EQ(toolbar_lookup(S("ift_tb0")), nullptr);
             ASSERT_NE(toolbar_lookup(S("ift_tb1")), nullptr);
             EXPECT_EQ(toolbar_getitemcount(toolbar_lookup(S("ift_tb1"))), 1);
         }},
        {"controls",
         R"({"interface":{"controls":[{"id":"ift_ctl0","label":"No class"},
             {"id":"ift_ctl1","classname":"iftest_slider","min":-2.5}]}})",
         [](const kivtest::ConsoleMark &) {
             // Without a class name no control is made. The second control gives just its class
             // and minimum, so the maximum of 1, length of 100, message "update" and target
             // "owner" are the defaults.
             EXPECT_EQ(jcontrol_lookup(S("ift_ctl0")), nullptr);
             kiv_jcontrol_info info{};
             ASSERT_EQ(jcontrol_getinfo(jcontrol_lookup(S("ift_ctl1")), &info), 0);
             EXPECT_EQ(info.max, 1.0);
             EXPECT_EQ(info.min, -2.5);
             EXPECT_EQ(info.length, 100);
             EXPECT_EQ(info.updatemessage, S("update"));
             EXPECT_EQ(info.target, S("owner"));
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A new mark for each case keeps the messages of earlier cases out of its counts.
        kivtest::ConsoleMark mark;
        ASSERT_EQ(read_interface(f, c.json), 0);
        c.check(mark);
    }
    EXPECT_EQ(jmenu_interface_fromfile("iftest_missing.json", f.id), -1);
    f.write("iftest_noiface.json", R"({"other":{}})");
    // A readable file without an "interface" entry is an error too, not an empty definition.
    EXPECT_NE(jmenu_interface_fromfile("iftest_noiface.json", f.id), 0);
}

TEST(InterfaceFile, ToolbarItemsAndGroups)
{
    start();
    Folder f;
    // The id iftb_both is given to a command and a menu at once, to see which one a toolbar item
    // takes. The toolbar has both command lists, and the four entries of one against the single
    // entry of the other show which was used.
    ASSERT_EQ(read_interface(f, R"({"interface":{
        "commands":[{"message":"iftb_both","label":"Command"},{"message":"iftb_def","label":"Default"},
                    {"message":"iftb_enabler"}],
        "menus":[{"id":"iftb_both","label":"Menu"},{"id":"iftb_menu","label":"Menu Title","defaultcommand":"iftb_def"}],
        "controls":[{"id":"iftb_ctl","classname":"c","enabler":"iftb_enabler","label":"Ctl"},
                    {"id":"iftb_free","classname":"c"}],
        "toolbars":[{"id":"iftb_bar","commands_runtime":["iftb_both","iftb_menu","iftb_ctl","iftb_free"],
                     "commands":["iftb_def"],"flags":3}],
        "toolbargroups":[{"id":"iftb_group","toolbar":"iftb_bar","toptoolbar":"iftb_bar"}]}})"),
              0);
    kiv_toolbar *t = toolbar_lookup(S("iftb_bar"));
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(toolbar_getitemcount(t), 4); // the "_runtime" list wins
    EXPECT_EQ(toolbar_getflags(t), 3);
    kiv_toolbaritem *both = toolbar_getitem(t, 0), *menu = toolbar_getitem(t, 1), *ctl = toolbar_getitem(t, 2),
                    *free = toolbar_getitem(t, 3);
    EXPECT_EQ(toolbaritem_getcommand(both), jcommand_lookup(S("iftb_both")));
    // The command is preferred when a command and a menu share the id, and then the item has no
    // menu.
    EXPECT_EQ(toolbaritem_getmenu(both), nullptr);
    // An item made from a menu takes its name from the menu's default command but its label from
    // the menu, not the command's "Default".
    EXPECT_EQ(toolbaritem_getname(menu), S("iftb_def"));
    EXPECT_STREQ(toolbaritem_getlabel(menu)->name, "Menu Title");
    EXPECT_EQ(toolbaritem_getcontrol(ctl), jcontrol_lookup(S("iftb_ctl")));
    EXPECT_STREQ(toolbaritem_getlabel(ctl)->name, "Ctl");
    EXPECT_EQ(jcontrol_lookupcommand(S("iftb_ctl")), S("iftb_enabler"));

    Recorder *r = recorder();
    // The recorder will answer that the command is disabled. It is bound as "kiv", and
    // iftb_enabler, which names no target in the JSON, gets its state from there.
    r->enabled = 0;
    Bound b("kiv", r);
    // Both start at 7, a value no state has here, so it can be seen whether the call wrote them.
    kiv_atom_long on = 7, enabled = 7;
    toolbaritem_getstate(ctl, nullptr, &on, &enabled); // follows its enabler
    EXPECT_EQ(enabled, 0);
    EXPECT_EQ(on, 0);
    // Set back to 7, because the call before wrote both and this one is expected to leave them
    // alone.
    on = enabled = 7;
    toolbaritem_getstate(free, nullptr, &on, &enabled); // no enabler: nothing
    EXPECT_EQ(on, 7);
    EXPECT_EQ(enabled, 7);

    EXPECT_EQ(toolbargroup_gettoolbar(S("iftb_group"), 0), t);
    EXPECT_EQ(toolbargroup_gettoolbar(S("iftb_group"), 1), t);
    EXPECT_EQ(toolbargroup_gettoolbar(S("iftb_group"), 2), nullptr); // no "lefttoolbar"
    EXPECT_EQ(toolbargroup_gettoolbar(S("iftb_bar"), 0), t);         // not a group: the toolbar itself
    // A plain toolbar stands in for a group at side 0 only; side 3 gives null.
    EXPECT_EQ(toolbargroup_gettoolbar(S("iftb_bar"), 3), nullptr);

    kivtest::ConsoleMark m;
    // The control has no enabler and so no command to send; the click ends in a console message.
    toolbaritem_click(free, nullptr, nullptr, 0, 0, 0);
    EXPECT_EQ(m.count("click, but no command object!"), 1);
    freeobject(r);
}

// The program's own file defines every name the code looks up.
TEST(InterfaceFile, ShippedFileIsComplete)
{
    start();
    short folder = 0;
    char name[KIV_FILENAME_MAX];
    // Splits the full path into a folder id and a bare file name, the form the interface reader
    // takes.
    ASSERT_EQ(path_frompathname(KIV_RESOURCES_DIR "/interfaces/kivinterface.json", &folder, name), 0);
    kivtest::ConsoleMark m;
    ASSERT_EQ(jmenu_interface_fromfile("kivinterface.json", folder), 0);
    // Every name used in the file's menus must be defined by the time it is used, which the menu
    // case above shows to depend on order.
    EXPECT_EQ(m.count("reference to undefined"), 0);
    for (const char *c : {"patcher_outlet", "patcher_hot_inlet", "patcher_cool_inlet", "patcher_box_selection",
                          "assistance_background", "assistance_text", "menu_background", "menu_text",
                          "menu_highlighted_background", "menu_highlighted_text", "alignmentguide",
                          "menu_headertext", "toolbar_background_active"})
        EXPECT_NE(jcolor_lookupentry(S(c)), nullptr) << c;
    for (const char *c : {"cut", "copy", "paste", "selectall", "undo", "redo", "pastefrom", "snaptogrid",
                          "minimizeall", "restoreall", "bringalltofront", "listwindows"})
        EXPECT_NE(jcommand_lookup(S(c)), nullptr) << c;
    for (const char *n : {"file", "edit", "view", "window", "help"})
        EXPECT_NE(jmenu_lookup(S(n)), nullptr) << n;
    for (const char *n : {"patcher_bottom", "patcher_top"})
        EXPECT_NE(toolbar_lookup(S(n)), nullptr) << n;
    EXPECT_NE(toolbargroup_lookup(S("patcher")), nullptr);
    // the editor's set: its bottom and top toolbars, the zoom menu control
    // made by its class, and the toolbars' own colours
    for (kiv_atom_long side : {0, 1})
        EXPECT_GT(toolbar_getitemcount(toolbargroup_gettoolbar(S("patchereditor"), side)), 0) << side;
    EXPECT_EQ(toolbargroup_gettoolbar(S("patchereditor"), 2), nullptr);
    kiv_jcontrol_info zoom{};
    ASSERT_EQ(jcontrol_getinfo(jcontrol_lookup(S("zoomcontrol")), &zoom), 0);
    EXPECT_EQ(zoom.classname, S("viewzoommenu"));
    for (const char *c : {"toolbar_enabled_on", "toolbar_enabled_off", "toolbar_disabled_active",
                          "toolbar_disabled_inactive", "yellowpin"})
        EXPECT_NE(jcolor_lookupentry(S(c)), nullptr) << c;
    // and the default theme defines the same colours
    short themes = 0;
    // The folder id from the start of the test is used again: the themes lie in a sub-folder
    // beside the interface file.
    ASSERT_EQ(path_getsubfolder(folder, "themes", &themes), 0);
    kiv_dictionary *d = nullptr;
    ASSERT_EQ(dictionary_read("default.kivtheme", themes, &d), 0);
    kiv_atom_long ac = 0;
    kiv_atom *av = nullptr;
    ASSERT_EQ(dictionary_getatoms(d, S("colors"), &ac, &av), 0);
    std::vector<std::string> ids;
    for (kiv_atom_long i = 0; i < ac; i++) {
        kiv_symbol *id = nullptr;
        dictionary_getsym(static_cast<kiv_dictionary *>(static_cast<void *>(av[i].w.o)), S("id"), &id);
        // An entry without an id is stored as an empty string, because building a std::string from
        // a null pointer is undefined.
        ids.push_back(id ? id->name : "");
    }
    for (const char *c : {"menu_text", "toolbar_background_active", "patcher_outlet"})
        EXPECT_NE(std::find(ids.begin(), ids.end(), c), ids.end()) << c;
    // Freed last, since av points at atoms that belong to the dictionary.
    freeobject(d);
}

// The shipped file's shortcut texts read by the grammar (modifiers are
// lower-case words): no two of these commands share a key.
TEST(InterfaceFile, ShippedShortcutsKeepTheirModifiers)
{
    start();
    short folder = 0;
    char name[KIV_FILENAME_MAX];
    ASSERT_EQ(path_frompathname(KIV_RESOURCES_DIR "/interfaces/kivinterface.json", &folder, name), 0);
    ASSERT_EQ(jmenu_interface_fromfile("kivinterface.json", folder), 0);
    // Commands that share a letter differ in the modifiers alone, such as undo with Z and redo
    // with Shift and Z. If a modifier word were not read, both would end up on the same key.
    const struct {
        const char *command;
        unsigned char key;
        kiv_uint32 modifiers;
    } cases[] = {
        {"undo", 'Z', 0},
        {"redo", 'Z', KIV_SHORTCUT_SHIFT},
        {"save", 'S', 0},
        {"saveas", 'S', KIV_SHORTCUT_SHIFT},
        {"editmode", 'E', 0},
        {"presentation", 'E', KIV_SHORTCUT_ALT},
        {"find", 'F', 0},
    };
    for (const auto &c : cases) {
        kiv_jcommand *command = jcommand_lookup(S(c.command));
        ASSERT_NE(command, nullptr) << c.command;
        const kiv_jshortcut k = jcommand_getshortcut(command);
        // Kind 1 is a character key, in contrast to 2 for a function key. The key keeps the letter
        // case of the file's text, here a capital.
        EXPECT_EQ(k.kind, 1u) << c.command;
        EXPECT_EQ(k.key, c.key) << c.command;
        EXPECT_EQ(k.modifiers, c.modifiers) << c.command;
    }
}

// ---- colours and links ----

TEST(InterfaceColours, LinksFollowChanges)
{
    start();
    jcolor_new(S("ifc_one"), nullptr, nullptr, 0, nullptr, nullptr);
    Owner *x = owner();
    // One object may link two attributes to the same colour, and a single change must reach both.
    ASSERT_EQ(jcolor_linkcolor(x, S("ifc_one"), S("bgcolor")), 0);
    ASSERT_EQ(jcolor_linkcolor(x, S("ifc_one"), S("textcolor")), 0);
    EXPECT_EQ(x->bg.alpha, 1.0); // set at once
    setcolour("ifc_one", 0.25, 0.5, 0.75, 1);
    EXPECT_EQ(x->bg.green, 0.5);
    EXPECT_EQ(x->text.blue, 0.75);

    // an undefined name leaves the attribute; a theme defining it sets it
    ASSERT_EQ(jcolor_linkcolor(x, S("ifc_later"), S("bgcolor")), 0);
    EXPECT_EQ(x->bg.green, 0.5);
    Folder f;
    f.write("later.kivtheme", R"({"colors":[{"id":"ifc_later","oncolor":[0.125,0.0,1.0,1.0]}]})");
    EXPECT_NE(jcolor_loadtheme("later.kivtheme", f.id), 0); // no "styledefaults"
    // The theme is reported as faulty, but its colours are applied all the same and reach the
    // linked attribute.
    EXPECT_EQ(x->bg.red, 0.125);
    EXPECT_EQ(on_of("ifc_later").blue, 1.0);
    f.write("full.kivtheme", R"({"colors":[{"id":"ifc_later","oncolor":[0.0,0.0,0.0,1.0]}],"styledefaults":{}})");
    EXPECT_EQ(jcolor_loadtheme("full.kivtheme", f.id), 0);
    EXPECT_EQ(x->bg.red, 0.0);
    EXPECT_NE(jcolor_loadtheme("missing.kivtheme", f.id), 0);

    // the owner freed takes its listener along; later changes reach nobody
    freeobject(x);
    // If the listener outlived its owner, these changes would call the setter on freed memory.
    setcolour("ifc_one", 1, 0, 0, 1);
    setcolour("ifc_later", 1, 0, 0, 1);
}

TEST(InterfaceColours, SetterLimitsAndSinglesKeepTheirOffColour)
{
    start();
    kiv_jrgba off = {0.5, 0.5, 0.5, 0.5};
    jcolor_new(S("ifc_single"), nullptr, nullptr, 0, "Label", "Cat");
    // One bad value for each component: 2.0 is limited to 1 and -1 to 0, while the two that are
    // not finite become 0, so an infinite alpha gives 0 and not 1.
    setcolour("ifc_single", 2.0, -1, std::nan(""), INFINITY);
    kiv_jrgba on{}, kept = off;
    // The colour was made without an off colour, so the call succeeds but leaves the second
    // argument as it was.
    ASSERT_EQ(jcolor_getcolor(S("ifc_single"), &on, &kept), 0);
    EXPECT_EQ(on.red, 1.0);
    EXPECT_EQ(on.green, 0.0);
    EXPECT_EQ(on.blue, 0.0);
    EXPECT_EQ(on.alpha, 0.0);
    EXPECT_EQ(kept.red, 0.5); // untouched
    EXPECT_EQ(jcolor_getcolor(S("ifc_none"), &on, nullptr), -1);
}

TEST(InterfaceColours, ReceiverSetcolorLimitsAndAnnouncesOnce)
{
    start();
    jcolor_new(S("ifc_recv"), nullptr, nullptr, 0, nullptr, nullptr);
    Owner *x = owner();
    jcolor_linkcolor(x, S("ifc_recv"), S("bgcolor"));
    // Linking has already called the setter once, so the count starts again here.
    x->sets = 0;
    kiv_atom av[5];
    atom_setsym(&av[0], S("ifc_recv"));
    atom_setfloat(&av[1], 2.0);
    atom_setfloat(&av[2], 0.5);
    atom_setfloat(&av[3], 0.25);
    atom_setfloat(&av[4], 1.0);
    ASSERT_NE(S("kiv")->thing, nullptr);
    // Sent to the object bound to "kiv" with the colour's name first and four floats after it. The
    // same limits hold on this way in: the red of 2.0 arrives as 1.
    typedmess(S("kiv")->thing, S("setcolor"), 5, av);
    EXPECT_EQ(on_of("ifc_recv").red, 1.0);
    EXPECT_EQ(x->bg.red, 1.0);
    // Counts the calls and not just the value, since a second announcement with the same colour
    // would otherwise go unseen.
    EXPECT_EQ(x->sets, 1);
    freeobject(x);
}

TEST(InterfaceColours, ThemecolorBox)
{
    start();
    jcolor_loadthemes(0);
    // Both colours are defined before the boxes are made. The box without a name reacts to this
    // one, the other box to ifc_box alone.
    jcolor_new(S("toolbar_background_active"), nullptr, nullptr, 0, nullptr, nullptr);
    jcolor_new(S("ifc_box"), nullptr, nullptr, 0, nullptr, nullptr);
    kiv_class *tc = class_findbyname(S("box"), S("themecolor"));
    ASSERT_NE(tc, nullptr);
    using ctor = void *(*)(kiv_symbol *, kiv_atom_long, kiv_atom *);
    // Takes the constructor out of the class and calls it directly with a symbol, a count and
    // atoms. The step through void (*)(void) is the generic function type that keeps GCC from
    // warning about the cast.
    auto make = reinterpret_cast<ctor>(reinterpret_cast<void (*)(void)>(tc->c_newmess.m_fun));
    kiv_atom name;
    atom_setsym(&name, S("ifc_box"));
    void *unnamed = make(S("themecolor"), 0, nullptr);
    void *named = make(S("themecolor"), 1, &name);
    ASSERT_NE(unnamed, nullptr);
    ASSERT_NE(named, nullptr);
    // One recorder for each outlet, so it can be told which of the two outlets of which box sent
    // something.
    Recorder *left = recorder(), *right = recorder(), *nleft = recorder(), *nright = recorder();
    ASSERT_EQ(outlet_add(outlet_nth(unnamed, 0), left), 0);
    ASSERT_EQ(outlet_add(outlet_nth(unnamed, 1), right), 0);
    ASSERT_EQ(outlet_add(outlet_nth(named, 0), nleft), 0);
    ASSERT_EQ(outlet_add(outlet_nth(named, 1), nright), 0);

    setcolour("toolbar_background_active", 0.5, 0.5, 0.5, 1);
    // A change sends one message from the right outlet.
    EXPECT_EQ(right->log->size(), 1u);
    EXPECT_TRUE(left->log->empty()); // no list without a name
    EXPECT_TRUE(nright->log->empty());

    setcolour("ifc_box", 1, 0, 0, 1);
    ASSERT_EQ(nright->log->size(), 1u);
    // With a name, the same change also sends the new colour as a list from the left outlet.
    ASSERT_EQ(nleft->log->size(), 1u);
    EXPECT_EQ(nleft->log->back(), "list 1 0 0 1");

    kiv_atom four[4];
    for (int i = 0; i < 4; i++)
        atom_setlong(&four[i], i == 2 ? 255 : 0);
    // The atoms are 0, 0, 255, 0, so blue becomes 255 / 255 = 1 and the alpha becomes 0. That
    // alpha shows up again in the list expected further down.
    typedmess(named, S("list"), 4, four); // whole numbers / 255
    EXPECT_EQ(on_of("ifc_box").blue, 1.0);
    typedmess(named, S("list"), 3, four); // other counts: nothing
    EXPECT_EQ(on_of("ifc_box").blue, 1.0);
    nleft->log->clear();
    typedmess(unnamed, S("ifc_box"), 0, nullptr); // a colour by selector
    // This log has been empty until now, so its one entry is the answer to the selector: the
    // colour named by the message, sent by a box that has no name of its own.
    ASSERT_EQ(left->log->size(), 1u);
    EXPECT_EQ(left->log->back(), "list 0 0 1 0");
    freeobject(unnamed);
    freeobject(named);
    setcolour("ifc_box", 0, 0, 0, 1); // the freed boxes are detached
    for (Recorder *r : {left, right, nleft, nright})
        freeobject(r);
}

TEST(InterfaceColours, ThemeListAndPreference)
{
    start();
    Folder f;
    std::filesystem::create_directory(f.dir + "/themes");
    // Three themes and one text file, written out of alphabetical order; the text file must not
    // appear among the names.
    for (const char *n : {"dusk.kivtheme", "default.kivtheme", "notes.txt", "light.kivtheme"})
        std::ofstream(f.dir + "/themes/" + n) << R"({"colors":[],"styledefaults":{}})";
    jcolor_loadthemes(f.id);
    // the folder's own order
    short themes = 0;
    ASSERT_EQ(path_getsubfolder(f.id, "themes", &themes), 0);
    std::vector<std::string> want;
    // Walks the folder with the path calls and strips the extension, because the order of files
    // depends on the file system and cannot be written down in the test.
    kiv_pathfolder *pf = path_openfolder(themes);
    char file[KIV_FILENAME_MAX];
    kiv_uint32 type = 0;
    while (path_foldernextfile(pf, &type, file))
        if (std::string(file).find(".kivtheme") != std::string::npos)
            want.push_back(std::string(file).substr(0, std::string(file).find(".kivtheme")));
    path_closefolder(pf);
    kiv_symbol **names = nullptr;
    kiv_atom_long n = jcolor_getthemenames(&names);
    ASSERT_EQ(n, 3);
    for (kiv_atom_long i = 0; i < n; i++)
        EXPECT_EQ(names[i]->name, want[size_t(i)]);
    // "default" is chosen by name, whatever place it has in the list.
    EXPECT_EQ(jcolor_getcurrenttheme(), S("default"));
    EXPECT_EQ(preferences_getsym(S("colortheme")), S("default"));
    preferences_setsym(S("colortheme"), S("dusk")); // only stores the name
    EXPECT_EQ(jcolor_getcurrenttheme(), S("dusk"));
}

TEST(InterfaceColours, SavethemeTakesBareNamesOnly)
{
    start();
    Folder f;
    std::filesystem::create_directory(f.dir + "/themes");
    short themes = 0;
    ASSERT_EQ(path_getsubfolder(f.id, "themes", &themes), 0);
    jcolor_new(S("ifc_saved"), nullptr, nullptr, 0, nullptr, nullptr);
    kivtest::ConsoleMark m;
    // Names that climb up, start at the root, contain a folder, start with a dot or are empty.
    // None of them may reach the disk.
    for (const char *bad : {"../x", "/tmp/x", "a/b", "..", ".hidden", ""})
        EXPECT_NE(jcolor_savetheme(bad, themes), 0) << bad;
    // "../x" seen from the themes folder would be "x" in the folder above it, which is the place
    // checked here.
    EXPECT_FALSE(f.exists("x"));
    EXPECT_GE(m.count("not a theme name"), 5);
    EXPECT_EQ(jcolor_savetheme("mine.kivtheme", themes), 0);
    // The extension in the given name is kept as it is and not added a second time.
    EXPECT_TRUE(f.exists("themes/mine.kivtheme"));

    // the receiver's "savetheme" hands its name over as it is
    const bool before = std::filesystem::exists("../x");
    kivtest::ConsoleMark r;
    kiv_atom name;
    atom_setsym(&name, S("../x"));
    typedmess(S("kiv")->thing, S("savetheme"), 1, &name);
    EXPECT_EQ(r.count("savetheme: ../x: not a theme name"), 1);
    EXPECT_EQ(std::filesystem::exists("../x"), before);
}

// ---- the colour dictionary ----

TEST(InterfaceColours, Dictionary)
{
    start();
    kiv_jrgba off = {0.5, 0.5, 0.5, 1};
    // Defined in the order b, a, Z, so that the sorted result cannot come from the order of
    // definition. Only ifd_b has an off colour and a label.
    jcolor_new(S("ifd_b"), nullptr, &off, 0, "B", "Tests");
    jcolor_new(S("ifd_a"), nullptr, nullptr, 0, nullptr, nullptr);
    jcolor_new(S("IFD_z"), nullptr, nullptr, 0, nullptr, nullptr);
    kiv_dictionary *d = jcolor_getcolorsdictionary(nullptr);
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(dictionary_entryisdictionary(d, S("styledefaults")));
    kiv_atom_long ac = 0;
    kiv_atom *av = nullptr;
    ASSERT_EQ(dictionary_getatoms(d, S("colors"), &ac, &av), 0);
    std::vector<std::string> order;
    for (kiv_atom_long i = 0; i < ac; i++) {
        auto *el = static_cast<kiv_dictionary *>(static_cast<void *>(av[i].w.o));
        kiv_symbol *id = nullptr;
        dictionary_getsym(el, S("id"), &id);
        std::string n = id->name;
        // Colours from other tests are in the dictionary too. A result of 0 from rfind with start
        // 0 means the name begins with that prefix, and only such names are compared.
        if (n.rfind("ifd_", 0) == 0 || n.rfind("IFD_", 0) == 0)
            order.push_back(n);
        if (n == "ifd_a") {
            // What a colour does not have is left out of its entry and not written as a default.
            EXPECT_FALSE(dictionary_hasentry(el, S("offcolor")));
            EXPECT_FALSE(dictionary_hasentry(el, S("label")));
        }
        if (n == "ifd_b") {
            EXPECT_TRUE(dictionary_hasentry(el, S("offcolor")));
            kiv_symbol *label = nullptr;
            dictionary_getsym(el, S("label"), &label);
            EXPECT_EQ(label, S("B"));
        }
    }
    // Sorted by character code, in which capitals come before small letters, so IFD_z is first
    // although z is the last letter.
    EXPECT_EQ(order, (std::vector<std::string>{"IFD_z", "ifd_a", "ifd_b"}));

    Folder f;
    // Written to a file and read back: both dictionaries must have the same number of entries in
    // the same order, so the loop can compare them index by index.
    ASSERT_EQ(jcolor_exportcolors("colours.json", f.id), 0);
    kiv_dictionary *back = nullptr;
    ASSERT_EQ(dictionary_read("colours.json", f.id, &back), 0);
    kiv_atom_long bc = 0;
    kiv_atom *bv = nullptr;
    ASSERT_EQ(dictionary_getatoms(back, S("colors"), &bc, &bv), 0);
    ASSERT_EQ(bc, ac);
    for (kiv_atom_long i = 0; i < ac; i++) {
        auto *a = static_cast<kiv_dictionary *>(static_cast<void *>(av[i].w.o));
        auto *b = static_cast<kiv_dictionary *>(static_cast<void *>(bv[i].w.o));
        kiv_symbol *ia = nullptr, *ib = nullptr;
        dictionary_getsym(a, S("id"), &ia);
        dictionary_getsym(b, S("id"), &ib);
        EXPECT_EQ(ia, ib);
        kiv_atom_long na = 0, nb = 0;
        kiv_atom *ca = nullptr, *cb = nullptr;
        dictionary_getatoms(a, S("oncolor"), &na, &ca);
        dictionary_getatoms(b, S("oncolor"), &nb, &cb);
        ASSERT_EQ(na, nb);
        for (kiv_atom_long k = 0; k < na; k++)
            EXPECT_DOUBLE_EQ(atom_getfloat(&ca[k]), atom_getfloat(&cb[k]));
        EXPECT_EQ(dictionary_hasentry(a, S("offcolor")), dictionary_hasentry(b, S("offcolor")));
    }
    freeobject(back);
    freeobject(d);
}

// ---- translated strings ----

extern "C" const char *translated_symbol_text(const char *text);

TEST(TranslatedStrings, SwitchOffGivesTextsUnchanged)
{
    start();
    // The test holds only while no translation is active, so this is checked first.
    ASSERT_EQ(translation_iscurrent(), 0);
    // Includes an empty text, a percent sign and a letter outside ASCII, which must come back byte
    // for byte.
    for (const char *t : {"Save As...", "", "100% Zoom", "Fenêtre"})
        EXPECT_STREQ(translated_symbol_text(t), t);
}

// ---- start-up ----

TEST(MenusStartup, NoInterfacesFolder)
{
    start();
    // With the folder in reach, app_initmenus would have files to read and the missing-folder
    // message would not come, so the test is skipped.
    if (jmenu_interfacesfolder() != 0)
        GTEST_SKIP() << "an interfaces folder is reachable from the test";
    // Earlier tests in the same program may have read an interface file or made a "file" menu.
    // Both pointers are kept to show that they do not change, rather than expected to be null.
    kiv_dictionary *read = jmenu_interface_get();
    kiv_jmenu *file = jmenu_lookup(S("file"));
    kivtest::ConsoleMark m;
    app_initmenus();
    EXPECT_EQ(m.count("no interfaces folder, you are in serious trouble!"), 1);
    EXPECT_EQ(jmenu_interface_get(), read); // no file read, no menu made
    EXPECT_EQ(jmenu_lookup(S("file")), file);
    // The start-up step goes on after the message: this name is bound even without an interfaces
    // folder.
    EXPECT_NE(S("g_kiv_snaptogrid")->thing, nullptr);
}
