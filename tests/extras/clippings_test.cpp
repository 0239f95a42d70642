// The snippets and clippings submenus over a temporary package: one submenu
// per package holding both its folders, each kind's filter, listing twice,
// and a snippet's kind read from its file.
#include <gtest/gtest.h>

#include <kiv/kiv_fileformat.h>
#include <kiv/kiv_hashtab.h>
#include <kiv/kiv_jmenu.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_path.h>
#include <kiv/kiv_sysmenu.h>
#include <kiv/kiv_symbol.h>

#include "app/menus/clippings.h"
#include "kiv_test_env.h"
#include "kiv_test_tempdir.h"
#include "menu_texts.h"

#include <string>
#include <vector>

namespace {

// Builds a temporary package on disk, lists it into a menu once for each kind of clipping, and
// compares the submenu with the files that kind should show. A second test calls the filters and
// the snippet reader directly on the same files. Package holds the shared setup: it writes the
// files, registers their folder and makes the command and menu, and its destructor undoes the menu
// and the kept listing before the next case starts.
kiv_symbol *S(const char *s)
{
    return gensym(s);
}

// A null type leaves out "snippetinfo" altogether, while an empty one writes it with "type": "".
// The two take different paths through the reader, but both files belong to the box kind.
std::string snippet(const char *type)
{
    std::string info = type ? std::string(", \"snippetinfo\": { \"type\": \"") + type + "\" }" : "";
    return "{ \"patcher\": { \"rect\": [0, 0, 100, 100], \"boxes\": [], \"lines\": []" + info + " } }";
}

std::vector<std::string> texts(kiv_jmenu *menu)
{
    return menu_texts(menu);
}

// The temporary folder is the first member and so is destroyed last, after the destructor body has
// freed the menu. The name given must differ between instances, since it names both the menu and
// the command.
struct Package {
    kivtest::TempDir t{"kivclippings"};
    kiv_jcommand *command = nullptr;
    kiv_jmenu *menu = nullptr;
    explicit Package(const char *name)
    {
        kivtest::ensure_kernel();
        jmenu_init();
        t.write("pk/Pads/package-info.json", "{ \"version\": \"1.0.0\" }");
        t.write("pk/Pads/clippings/Grid.kivpat", snippet(nullptr));
        t.write("pk/Pads/clippings/Plain.kivsnip", snippet(nullptr));
        t.write("pk/Pads/clippings/Voice.kivsnip", snippet("plexaaudio"));
        t.write("pk/Pads/clippings/notes.txt", "text");
        t.write("pk/Pads/snippets/Later.kivsnip", snippet(""));
        t.write("pk/Pads/snippets/Scene.kivsnip", snippet("plexatorrel"));
        // The files have to be in place before this call, as it is given the folder that holds
        // them. EXPECT is used because a fatal assertion can't return from a constructor.
        EXPECT_EQ(packages_init(t.id("pk")), 0);
        const std::string cmd = std::string(name) + "_cmd";
        command = jcommand_new(S(cmd.c_str()), S(name), S("clippings_nobody"), nullptr, nullptr, nullptr, nullptr,
                               nullptr, 0, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0, nullptr);
        menu = jmenu_new(S(name), S(name), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0, 0, 0, nullptr);
    }
    ~Package()
    {
        freeobject(menu);
        // The listing cache is looked up by kind alone, not by package, so it is dropped here to
        // keep one case's entries out of the next.
        clippings_test_forget();
    }
    // Gives null both when there is no item at i and when the item is not of kind 2, so callers
    // check the result before using it.
    kiv_jmenu *submenu(size_t i) const
    {
        kiv_jmenuitem *item = jmenu_getitem(menu, kiv_atom_long(i));
        return item && jmenu_item_getkind(item) == 2 ? jmenu_item_getsubmenu(item) : nullptr;
    }
};

TEST(Clippings, APackagesTwoFoldersShareOneSubmenuFilteredByKind)
{
    // Order matters: files from the clippings folder come first, then those from snippets, which
    // puts "Later" after "Plain". notes.txt appears under no kind.
    const struct {
        int kind;
        std::vector<std::string> items;
    } cases[] = {
        {KIV_CLIPPINGS_BOX, {"Grid", "Plain", "Later"}},
        {KIV_CLIPPINGS_DSP, {"Voice"}},
        {KIV_CLIPPINGS_TRQ, {"Scene"}},
    };
    for (const auto &c : cases) {
        Package p(("clippings_menu" + std::to_string(c.kind)).c_str());
        for (int round = 0; round < 2; round++) { // listing again lists each file once
            clippings_list(c.kind, p.menu, p.command);
            // One item means that both folders share the "Pads" submenu, and in the second round
            // that listing again added no second one.
            ASSERT_EQ(jmenu_getitemcount(p.menu), 1) << c.kind;
            kiv_jmenu *sub = p.submenu(0);
            ASSERT_NE(sub, nullptr);
            EXPECT_EQ(texts(p.menu), std::vector<std::string>{"Pads"});
            EXPECT_EQ(texts(sub), c.items) << c.kind << " round " << round;
            ASSERT_NE(clippings_test_cache(c.kind), nullptr);
            // The cache holds one entry per listed file; a repeat that added entries would show
            // here even if the menu looked right.
            EXPECT_EQ(hashtab_getsize(clippings_test_cache(c.kind)), kiv_atom_long(c.items.size()));
        }
    }
}

TEST(Clippings, FiltersAndSnippetKinds)
{
    Package p("clippings_filters");
    // Files are named by a folder id plus a file name, so each folder's id is fetched once for all
    // the checks below.
    const short clip = p.t.id("pk/Pads/clippings"), snip = p.t.id("pk/Pads/snippets");
    EXPECT_EQ(snippet_getkind("Voice.kivsnip", clip), S("plexaaudio"));
    EXPECT_EQ(snippet_getkind("Plain.kivsnip", clip), S(""));  // no snippetinfo
    EXPECT_EQ(snippet_getkind("notes.txt", clip), S(""));      // not a dictionary
    EXPECT_EQ(snippet_getkind("missing.kivsnip", clip), S("")); // no file
    // An out of 0 keeps the file in the menu and 1 leaves it out. The "any.file" rows name a file
    // that was never written, so the type code alone must be enough for the dsp and trq filters.
    // With type 0 the decision falls to the name and the snippet's content: Voice is kept by dsp
    // and refused by box. A null name is refused.
    const struct {
        kiv_jmenu_filefilter filter;
        kiv_uint32 type;
        const char *name;
        short path;
        kiv_atom_long out;
    } rows[] = {
        {clippings_boxfilter, 0, "Grid.kivpat", clip, 0},
        {clippings_boxfilter, 0, "notes.txt", clip, 1},
        {clippings_boxfilter, 0, "Plain.kivsnip", clip, 0},
        {clippings_boxfilter, 0, "Voice.kivsnip", clip, 1},
        {clippings_dspfilter, KIV_FOURCC('p', 'D', 'S', 'P'), "any.file", clip, 0},
        {clippings_dspfilter, 0, "Grid.kivpat", clip, 1},
        {clippings_dspfilter, 0, "Voice.kivsnip", clip, 0},
        {clippings_trqfilter, KIV_FOURCC('g', 'T', 'R', 'Q'), "any.file", clip, 0},
        {clippings_trqfilter, 0, "Scene.kivsnip", snip, 0},
        {clippings_trqfilter, 0, "Later.kivsnip", snip, 1},
        {clippings_boxfilter, 0, nullptr, clip, 1},
    };
    for (const auto &r : rows)
        EXPECT_EQ(r.filter(r.type, r.name, r.path), r.out) << (r.name ? r.name : "(null)");
}

} // namespace
