// Templates in a temporary folder tree (documents and shared data folders
// set before the program asks for them): saving, names, defaults, the
// choices, applying a template to a new subpatcher, the legacy move and the
// templates submenu.
#include <gtest/gtest.h>

#include <kiv/kiv_attr.h>
#include <kiv/kiv_dictionary.h>
#include <kiv/kiv_jmenu.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_path.h>
#include <kiv/kiv_patcher.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_sysmem.h>

#include "kiv_test_console.h"
#include "kiv_test_env.h"
#include "kiv_test_patcher.h"
#include "kiv_test_tempdir.h"
#include "patcher/templates/templates.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

kiv_symbol *S(const char *s)
{
    return gensym(s);
}

// The tree: docs/Kiv (the user's), shared/Kiv (the shared one).
struct Tree {
    kivtest::TempDir t{"kivtemplates"};
    std::string docs, shared;
    Tree()
    {
        docs = t.dir() + "/docs";
        shared = t.dir() + "/shared";
        fs::create_directories(docs + "/Kiv");
        fs::create_directories(shared + "/Kiv/Templates");
        setenv("XDG_DOCUMENTS_DIR", docs.c_str(), 1);
        setenv("XDG_DATA_DIRS", shared.c_str(), 1);
    }
    std::string user() const { return docs + "/Kiv/Templates"; }
    std::string shared_templates() const { return shared + "/Kiv/Templates"; }
    std::string legacy() const { return shared + "/Kiv/Packages/Kiv/templates"; }
};

Tree &tree()
{
    static Tree t; // before the kernel reads the fixed folders
    return t;
}

void start()
{
    tree();
    kivtest::ensure_kernel();
    jmenu_init();
    templates_test_forget();
}

void write(const std::string &file, const std::string &text)
{
    fs::create_directories(fs::path(file).parent_path());
    std::ofstream(file) << text;
}

void clear(const std::string &folder)
{
    std::error_code e;
    for (const auto &f : fs::directory_iterator(folder, e))
        fs::remove_all(f.path(), e);
}

std::vector<std::string> names()
{
    kiv_atom_long n = 0;
    kiv_symbol **s = nullptr;
    template_listnames(&n, &s);
    std::vector<std::string> out;
    for (kiv_atom_long i = 0; i < n; i++)
        out.emplace_back(s[i]->name);
    sysmem_freeptr(s);
    return out;
}

TEST(Templates, SavingWritesThePatchersDocumentUnderTheNameWithOrWithoutTheSuffix)
{
    start();
    clear(tree().user());
    void *p = kivtest::new_patcher();
    ASSERT_NE(p, nullptr);
    object_attr_setlong(p, S("gridonopen"), 1);
    kiv_symbol *before = jpatcher_get_name(p);
    for (const char *name : {"mine", "mine.kivpat"}) {
        template_save(p, S(name), 0);
        EXPECT_TRUE(fs::exists(tree().user() + "/mine.kivpat")) << name;
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(tree().user()), fs::directory_iterator()), 1);
    EXPECT_EQ(jpatcher_get_name(p), before); // the patcher keeps its own name
    // the file is the patcher's document and loads back
    kiv_dictionary *d = nullptr;
    short folder = 0;
    char file[KIV_FILENAME_MAX];
    ASSERT_EQ(template_locate("mine", file, &folder), 0);
    EXPECT_STREQ(file, "mine.kivpat");
    ASSERT_EQ(dictionary_read(file, folder, &d), 0);
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(dictionary_entryisdictionary(d, S("patcher")));
    freeobject(d);
    // a blank name and names that are no bare names write nothing
    kivtest::ConsoleMark m;
    template_save(p, S(""), 0);
    EXPECT_EQ(m.count("can't create template with a blank name"), 1);
    for (const char *bad : {"../x", "a/b", "a\\b", ".hidden", "tab\there"}) {
        template_save(p, S(bad), 1);
        EXPECT_NE(template_locate(bad, file, &folder), 0) << bad;
    }
    EXPECT_FALSE(fs::exists(tree().docs + "/Kiv/x.kivpat"));
    EXPECT_EQ(std::distance(fs::directory_iterator(tree().user()), fs::directory_iterator()), 1);
    EXPECT_EQ(template_getdefault(S("box")), S("")); // no default was set
    // with the flag the template becomes its name space's default
    template_save(p, S("mine"), 1);
    EXPECT_EQ(template_getdefault(S("box")), S("mine"));
    freeobject(p);
}

TEST(Templates, DefaultsPerNameSpaceAndThePreference)
{
    start();
    EXPECT_EQ(template_getdefault(S("box")), S("")); // no table yet
    template_setdefault(S("drums"), S("dsp"));
    EXPECT_EQ(template_getdefault(S("dsp")), S("drums"));
    EXPECT_EQ(template_getdefault(S("box")), nullptr); // no entry
    // the preference's getter answers the empty symbol for no entry
    kiv_atom_long ac = 0;
    kiv_atom *av = nullptr;
    ASSERT_EQ(template_pref_get(nullptr, nullptr, &ac, &av), 0);
    ASSERT_EQ(ac, 1);
    EXPECT_EQ(atom_getsym(av), S(""));
    // "<none>" stores the empty symbol
    kiv_atom a;
    atom_setsym(&a, S("<none>"));
    template_pref_set(nullptr, nullptr, 1, &a);
    EXPECT_EQ(template_getdefault(S("box")), S(""));
    atom_setsym(&a, S("mine"));
    template_pref_set(nullptr, nullptr, 1, &a);
    ASSERT_EQ(template_pref_get(nullptr, nullptr, &ac, &av), 0);
    EXPECT_EQ(atom_getsym(av), S("mine"));
    sysmem_freeptr(av);
    EXPECT_EQ(template_find(S("box")), nullptr); // templates are never opened
}

TEST(Templates, TheChoicesBeginWithNoneAndListEveryTemplateSorted)
{
    start();
    clear(tree().user());
    clear(tree().shared_templates());
    EXPECT_TRUE(names().empty());
    kiv_atom_long ac = 0;
    kiv_atom *av = nullptr;
    ASSERT_EQ(template_pref_enumvals(nullptr, nullptr, &ac, &av), 0);
    EXPECT_EQ(ac, 0);
    write(tree().user() + "/zeta.kivpat", "{ \"patcher\": {} }");
    write(tree().user() + "/alpha.kivpat", "{ \"patcher\": {} }");
    write(tree().shared_templates() + "/alpha.kivpat", "{ \"patcher\": {} }");
    templates_test_forget();
    const std::vector<std::string> want = {"<none>", "alpha", "alpha", "zeta"};
    EXPECT_EQ(names(), want);
    ASSERT_EQ(template_pref_enumvals(nullptr, nullptr, &ac, &av), 0);
    ASSERT_EQ(ac, 4);
    EXPECT_EQ(atom_getsym(av + 3), S("zeta"));
    sysmem_freeptr(av);
    // the user's folder is searched first
    short folder = 0;
    char file[KIV_FILENAME_MAX];
    ASSERT_EQ(template_locate("alpha", file, &folder), 0);
    char full[KIV_PATH_MAX];
    path_topathname(folder, file, full);
    EXPECT_NE(std::string(full).find("/docs/Kiv/Templates/"), std::string::npos) << full;
}

TEST(Templates, ASubpatcherTakesTheTemplatesPatcherAttributes)
{
    start();
    clear(tree().user());
    write(tree().user() + "/look.kivpat",
          "{ \"patcher\": { \"default_bgcolor\": [0.25, 0.5, 0.75, 1.0], \"gridonopen\": 2, "
          "\"gridsnaponopen\": 1, \"notanattribute\": 3 } }");
    templates_test_forget();
    void *p = kivtest::new_patcher();
    template_applysubpatcher(p, S("look"));
    kiv_atom_long ac = 0;
    kiv_atom *av = nullptr;
    ASSERT_EQ(object_attr_getvalueof(p, S("bgcolor"), &ac, &av), 0);
    ASSERT_EQ(ac, 4);
    EXPECT_DOUBLE_EQ(atom_getfloat(av + 0), 0.25);
    EXPECT_DOUBLE_EQ(atom_getfloat(av + 2), 0.75);
    sysmem_freeptr(av);
    EXPECT_EQ(object_attr_getlong(p, S("gridonopen")), 1);     // 2 becomes 1
    EXPECT_EQ(object_attr_getlong(p, S("gridsnaponopen")), 0); // anything else 0
    // a name that is no bare name applies nothing
    write(tree().docs + "/Kiv/up.kivpat", "{ \"patcher\": { \"gridonopen\": 2 } }");
    object_attr_setlong(p, S("gridonopen"), 0);
    template_applysubpatcher(p, S("../up"));
    EXPECT_EQ(object_attr_getlong(p, S("gridonopen")), 0);
    freeobject(p);
    // a subpatcher made for a box whose patcher names a template
    kiv_dictionary *d = dictionary_new();
    dictionary_appendsym(d, S("newobj_subpatcher_template"), S("look"));
    kiv_atom a;
    atom_setobj(&a, d);
    void *sub = object_new_typed(S("nobox"), S("jpatcher"), 1, &a);
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(object_attr_getlong(sub, S("gridonopen")), 1);
    freeobject(sub);
    freeobject(d);
}

TEST(Templates, ListingMovesLegacyTemplatesToFreeNamesOnly)
{
    start();
    clear(tree().user());
    write(tree().legacy() + "/old.kivpat", "{ \"patcher\": {} }");
    write(tree().legacy() + "/clash.kivpat", "{ \"patcher\": { \"legacy\": 1 } }");
    write(tree().user() + "/clash.kivpat", "{ \"patcher\": { \"mine\": 1 } }");
    kiv_jcommand *c = jcommand_new(S("templates_testcmd"), S("Templates"), S("templates_nobody"), nullptr, nullptr,
                                   nullptr, nullptr, nullptr, 0, 0, nullptr, nullptr, nullptr, nullptr, nullptr,
                                   nullptr, 0, nullptr);
    ASSERT_NE(c, nullptr);
    kiv_atom e;
    atom_setsym(&e, S("templates_testcmd"));
    kiv_jmenu *m = jmenu_new(S("templates_testmenu"), S("T"), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0,
                             0, 1, &e);
    ASSERT_NE(m, nullptr);
    templates_listmenu(m, jmenu_getitem(m, 0));
    EXPECT_TRUE(fs::exists(tree().user() + "/old.kivpat"));
    EXPECT_FALSE(fs::exists(tree().legacy() + "/old.kivpat"));
    // the clash keeps both files, and so the folders
    std::ifstream mine(tree().user() + "/clash.kivpat");
    std::string text((std::istreambuf_iterator<char>(mine)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("mine"), std::string::npos);
    EXPECT_TRUE(fs::exists(tree().legacy() + "/clash.kivpat"));
    // the submenu lists the user's templates
    EXPECT_GE(jmenu_getitemcount(m), 2);
    // with the clash gone the legacy folders go too
    fs::remove(tree().legacy() + "/clash.kivpat");
    templates_listmenu(m, jmenu_getitem(m, 0));
    EXPECT_FALSE(fs::exists(tree().shared + "/Kiv/Packages/Kiv"));
    freeobject(m);
}

} // namespace
