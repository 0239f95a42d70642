// The extras, package extras and examples submenus over temporary folders:
// which files are listed, opening by item and by name (the extras first),
// the package extras after a package arrives, and the examples filter.
#include <gtest/gtest.h>

#include <kiv/kiv_atom.h>
#include <kiv/kiv_attr.h>
#include <kiv/kiv_jmenu.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_path.h>
#include <kiv/kiv_patcher.h>
#include <kiv/kiv_sysmenu.h>
#include <kiv/kiv_symbol.h>

#include "app/menus/extras.h"
#include "kiv_test_env.h"
#include "kiv_test_tempdir.h"
#include "menu_texts.h"

#include <string>
#include <vector>

namespace {

kiv_symbol *S(const char *s)
{
    return gensym(s);
}

const char *kPatcher = "{ \"patcher\": { \"rect\": [10, 10, 200, 200], \"boxes\": [], \"lines\": [] } }";

struct Menu {
    kiv_jcommand *command;
    kiv_jmenu *menu;
    explicit Menu(const char *name)
    {
        jmenu_init();
        const std::string cmd = std::string(name) + "_cmd";
        command = jcommand_new(S(cmd.c_str()), S(name), S("extras_nobody"), nullptr, nullptr, nullptr, nullptr,
                               nullptr, 0, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0, nullptr);
        menu = jmenu_new(S(name), S(name), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0, 0, 0, nullptr);
    }
    ~Menu() { freeobject(menu); }
    std::vector<std::string> texts() const { return menu_texts(menu); }
    kiv_int32 id(size_t index) const { return jmenu_item_getid(jmenu_getitem(menu, kiv_atom_long(index))); }
};

struct Folders {
    kivtest::TempDir t{"kivextras"};
    Folders()
    {
        kivtest::ensure_kernel();
        extras_test_forget();
        t.write("extras/Tools.kivpat", kPatcher);
        t.write("extras/notes.txt", "not a patcher");
        t.write("extras/Both.kivpat", kPatcher);
        t.write("pk/Drums/package-info.json", "{ \"version\": \"1.0.0\" }");
        t.write("pk/Drums/extras/Both.kivpat", kPatcher);
        t.write("pk/Drums/extras/Kit.kivpat", kPatcher);
        path_addpath(t.id("extras"), 0, 0);
    }
    ~Folders()
    {
        path_removefromsearchpath(nullptr, t.id("extras"), 0);
        extras_test_forget();
    }
};

TEST(Extras, OnlyPatchersAreListedAndAnItemOpensItsFile)
{
    Folders f;
    Menu m("extras_menu");
    extras_listextras_command(m.menu, m.command);
    const std::vector<std::string> texts = m.texts();
    ASSERT_EQ(texts.size(), 2u);
    for (const std::string &t : texts)
        EXPECT_EQ(t.find("notes"), std::string::npos) << t;
    // "extra" with the item's id opens it, shown and out of the window list
    void *x = extras_open(KIV_EXTRAS, m.id(0));
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(object_classname(x), S("jpatcher"));
    if (void *view = jpatcher_get_firstview(x)) {
        EXPECT_EQ(object_attr_getlong(view, S("listwindow")), 0);
    }
    freeobject(x);
    EXPECT_EQ(extras_open(KIV_EXTRAS, 999999), nullptr); // no such item
    EXPECT_EQ(extras_open(KIV_EXAMPLES, m.id(0)), nullptr); // another table
}

TEST(Extras, ByNameTheExtrasComeBeforeThePackages)
{
    Folders f;
    Menu extras("extras_menu2"), packages("extras_pkmenu");
    ASSERT_EQ(packages_init(f.t.id("pk")), 0);
    packages_refreshextras();
    extras_listextras_command(extras.menu, extras.command);
    extras_listpackages_command(packages.menu, packages.command);
    EXPECT_EQ(packages.texts().size(), 2u);
    void *both = extras_openbyname(0, S("Both"));
    ASSERT_NE(both, nullptr);
    kiv_symbol *where = jpatcher_get_filepath(both);
    ASSERT_NE(where, nullptr);
    EXPECT_EQ(std::string(where->name).find("/pk/"), std::string::npos) << where->name;
    EXPECT_NE(std::string(where->name).find("/extras/"), std::string::npos) << where->name;
    freeobject(both);
    void *kit = extras_openbyname(0, S("Kit.kivpat")); // only in the package
    ASSERT_NE(kit, nullptr);
    freeobject(kit);
    EXPECT_EQ(extras_openbyname(0, S("notes.txt")), nullptr);
    EXPECT_EQ(extras_openbyname(1, S("Tools")), nullptr); // no examples
}

TEST(Extras, TheExamplesFolderIsClearedByTheFirstListingAndFiltered)
{
    Folders f;
    f.t.write("examples/One.kivpat", kPatcher);
    f.t.write("examples/Help.kivhelp", kPatcher);
    f.t.write("examples/readme.txt", "text");
    f.t.write("examples/lib/Inner.kivpat", kPatcher);
    Menu m("examples_menu");
    extras_test_setexamples(f.t.id("examples"));
    extras_listexamples_command(m.menu, m.command); // the first call only clears the folder
    EXPECT_TRUE(m.texts().empty());
    extras_listexamples_command(m.menu, m.command);
    EXPECT_TRUE(m.texts().empty());
    extras_test_setexamples(f.t.id("examples"));
    extras_listexamples_command(m.menu, m.command);
    EXPECT_EQ(m.texts().size(), 2u);
    for (const std::string &t : m.texts())
        EXPECT_TRUE(t.find("One") != std::string::npos || t.find("Help") != std::string::npos) << t;
    const struct {
        const char *name;
        kiv_atom_long out;
    } files[] = {{"a.kivpat", 0}, {"a.kivhelp", 0}, {"a.akvd", 0}, {"a.txt", 1}, {"", 1}};
    for (const auto &c : files)
        EXPECT_EQ(examples_filefilter(0, c.name, 0), c.out) << c.name;
    EXPECT_EQ(examples_folderfilter("lib", 0), 1);
    EXPECT_EQ(examples_folderfilter("library", 0), 0);
    EXPECT_EQ(extras_filefilter(0, "x.kivpat", 0), 0);
    EXPECT_EQ(extras_filefilter(0, "x.txt", 0), 1);
}

} // namespace
