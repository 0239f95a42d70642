// The project object: its class and attributes, the walks over its items,
// and the folder list it hands to the builder.
#include <kiv/kiv_atom.h>
#include <kiv/kiv_attr.h>
#include <kiv/kiv_class.h>
#include <kiv/kiv_obex.h>
#include <kiv/kiv_sysmem.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <unistd.h>
#include <vector>

#include "project_test_util.h"

using projtest::Project;
using projtest::TempDir;

namespace {

// Packs four characters into one number with the first in the top byte, so code("aaaa") is
// 0x61616161. It reads c[0] to c[3] without looking at the length, so the string needs at least
// four characters.
constexpr kiv_uint32 code(const char *c)
{
    return kiv_uint32(c[0]) << 24 | kiv_uint32(c[1]) << 16 | kiv_uint32(c[2]) << 8 | kiv_uint32(c[3]);
}

// Gives the first atom of an attribute as a long. The result starts at -99, so a failed read or an
// empty answer can't pass for a real 0 in the checks below. The array that the getter hands back
// is freed here.
kiv_atom_long attr_long(void *x, const char *name)
{
    kiv_atom_long ac = 0;
    kiv_atom *av = nullptr;
    kiv_atom_long v = -99;
    if (object_attr_getvalueof(x, gensym(name), &ac, &av) == 0 && ac > 0)
        v = atom_getlong(av);
    sysmem_freeptr(av);
    return v;
}

// The atoms come by value, so callers can write a braced list and data() still gives the setter a
// writable array.
void set_atoms(void *x, const char *name, std::vector<kiv_atom> atoms)
{
    object_attr_setvalueof(x, gensym(name), kiv_atom_long(atoms.size()), atoms.data());
}

kiv_atom L(kiv_atom_long v)
{
    kiv_atom a;
    atom_setlong(&a, v);
    return a;
}

TEST(ProjectObject, TheClassIsRegisteredWithItsThirteenAttributes)
{
    // The class is looked up before the first Project is made, and it is Project's constructor
    // that otherwise starts the kernel.
    kivtest::ensure_kernel();
    kiv_class *c = class_findbyname(gensym("nobox"), gensym("project"));
    ASSERT_NE(c, nullptr);
    Project p("A", 0);
    kiv_atom_long n = 0;
    kiv_symbol **names = nullptr;
    ASSERT_EQ(object_attr_getnames(p.x, &n, &names), 0);
    std::vector<std::string> got;
    for (kiv_atom_long i = 0; i < n; i++)
        got.push_back(names[i]->name);
    // Only the array is freed, not the symbols in it; the names were copied into strings first.
    sysmem_freeptr(names);
    std::vector<std::string> want = {"autoorganize", "hideprojectwindow", "showdependencies", "autolocalize",
                                     "browsertext", "name", "filepath", "akvdtype", "pluginvol", "readonly",
                                     "devpathtype", "devpath", "sortmode"};
    // Sorting both lists makes the order of registration irrelevant, while a missing, extra or
    // doubled name still fails.
    std::sort(got.begin(), got.end());
    std::sort(want.begin(), want.end());
    EXPECT_EQ(got, want);
    // The defaults of a new project.
    EXPECT_EQ(attr_long(p.x, "autoorganize"), 1);
    EXPECT_EQ(attr_long(p.x, "showdependencies"), 1);
    EXPECT_EQ(attr_long(p.x, "akvdtype"), 1);
    EXPECT_EQ(p.x->viewrect[2], 300);
    EXPECT_EQ(p.x->viewrect[3], 500);
    EXPECT_EQ(class_attr_attr_get(c, gensym("akvdtype"), gensym("label")) != nullptr, true);
    for (const char *m : {"add", "getsearchpath", "savecoll", "serialize", "deserialize", "getcoverimage",
                          "getpathforfilekind", "pathslot_listpaths", "linkaction"})
        EXPECT_NE(class_mess(c, gensym(m)), nullptr) << m;
}

TEST(ProjectObject, DeviceTypeCodesAndNumbers)
{
    Project p("A", 0);
    // Each row holds the number set, the code the field must then hold, and the number read back.
    // The unknown 7 comes right after 2, so its 0 has to replace "mmmm" and can't be a leftover.
    struct Case {
        kiv_atom_long set;
        kiv_uint32 code;
        kiv_atom_long reads;
    } cases[] = {{2, code("mmmm"), 2}, {7, 0, 0}, {3, code("iiii"), 3}, {1, code("aaaa"), 1}, {0, 0, 0}};
    for (const Case &c : cases) {
        set_atoms(p.x, "akvdtype", {L(c.set)});
        EXPECT_EQ(p.x->akvdtype, c.code) << c.set;
        EXPECT_EQ(attr_long(p.x, "akvdtype"), c.reads) << c.set;
        // The method returns the code itself in a pointer-sized result, not the attribute's
        // number.
        EXPECT_EQ(kiv_uint32(reinterpret_cast<kiv_ptr_int>(object_method(p.x, gensym("getakvdtype")))), c.code);
    }
    // This method takes the code, where the attribute takes the number: "iiii" reads back as 3,
    // and the unknown "zzzz" reads back as 0.
    object_method(p.x, gensym("setakvdtype"), reinterpret_cast<void *>(kiv_ptr_int(code("iiii"))));
    EXPECT_EQ(attr_long(p.x, "akvdtype"), 3);
    object_method(p.x, gensym("setakvdtype"), reinterpret_cast<void *>(kiv_ptr_int(code("zzzz"))));
    EXPECT_EQ(attr_long(p.x, "akvdtype"), 0);
    // Two atoms change nothing.
    p.x->akvdtype = code("mmmm");
    // The field holds "mmmm" beforehand, so a setter that used the first atom would leave "aaaa"
    // and one that cleared it would leave 0.
    set_atoms(p.x, "akvdtype", {L(1), L(3)});
    EXPECT_EQ(p.x->akvdtype, code("mmmm"));
}

TEST(ProjectObject, ShowDependenciesDropsImplicitItemsOnlyWhenItChanges)
{
    Project p("A", 0);
    projtest::add(p.x, "a.kivpat", "patcher");
    // Clearing explicit_ after the add makes this the implicit item, the one that must go when the
    // attribute turns from 1 to 0.
    projtest::add(p.x, "dep.kivpat", "patcher")->explicit_ = 0;
    set_atoms(p.x, "showdependencies", {L(1)}); // on when on: nothing
    EXPECT_EQ(projtest::names(p.x, 0), (std::vector<std::string>{"a.kivpat", "dep.kivpat"}));
    set_atoms(p.x, "showdependencies", {L(0)});
    EXPECT_EQ(p.x->showdependencies, 0);
    EXPECT_EQ(projtest::names(p.x, 0), (std::vector<std::string>{"a.kivpat"}));
}

TEST(ProjectObject, BrowserTextTakesTheFirstSymbol)
{
    Project p("A", 0);
    kiv_atom s;
    atom_setsym(&s, gensym("hello"));
    set_atoms(p.x, "browsertext", {s});
    EXPECT_EQ(p.x->browsertext, gensym("hello"));
    // Setting no atoms at all resets the text to the empty symbol.
    object_attr_setvalueof(p.x, gensym("browsertext"), 0, nullptr);
    EXPECT_EQ(p.x->browsertext, gensym(""));
    // A text is put back first, so that the empty symbol at the end comes from the long atom and
    // not from the reset above.
    atom_setsym(&s, gensym("again"));
    set_atoms(p.x, "browsertext", {s});
    set_atoms(p.x, "browsertext", {L(4)}); // no symbol
    EXPECT_EQ(p.x->browsertext, gensym(""));
}

TEST(ProjectObject, FilePathNamesTheProjectFile)
{
    // Declared before the project, the folder is destroyed after it.
    TempDir t;
    Project p("Named", t.id("proj"));
    kiv_symbol *s = object_attr_getsym(p.x, gensym("filepath"));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(std::string(s->name), t.dir() + "/proj/Named.kivproj");
    // With folder 0 there is no file to name: the getter succeeds or not, but gives no atoms.
    Project none("Named", 0);
    kiv_atom_long ac = 0;
    kiv_atom *av = nullptr;
    object_attr_getvalueof(none.x, gensym("filepath"), &ac, &av);
    EXPECT_EQ(ac, 0);
    sysmem_freeptr(av);
}

TEST(ProjectObject, ForEachItemWalksBackwardsAndRemovesOrStops)
{
    Project p("A", 0);
    for (const char *n : {"a.kivpat", "b.kivpat", "c.kivpat"})
        projtest::add(p.x, n, "patcher");
    projtest::add(p.x, "x.png", "imagefile");
    std::vector<std::string> seen;
    // The callback's answer steers the walk: 0 keeps the item, 1 removes it and 2 stops the walk.
    // The lambda captures nothing and gets its state through arg.
    auto record = [](t_project *, project_item *item, const project_category *, void *arg) -> kiv_atom_long {
        static_cast<std::vector<std::string> *>(arg)->push_back(item->name->name);
        return std::string(item->name->name) == "b.kivpat" ? 1 : 0;
    };
    EXPECT_EQ(project_foreachitem(p.x, record, &seen), 0);
    // Items within a category come last to first, but the categories themselves go forward, so
    // x.png comes after the patchers. Removing b.kivpat during the walk doesn't make it miss
    // a.kivpat.
    EXPECT_EQ(seen, (std::vector<std::string>{"c.kivpat", "b.kivpat", "a.kivpat", "x.png"}));
    EXPECT_EQ(projtest::names(p.x, 0), (std::vector<std::string>{"a.kivpat", "c.kivpat"}));
    int calls = 0;
    auto stop = [](t_project *, project_item *, const project_category *, void *arg) -> kiv_atom_long {
        ++*static_cast<int *>(arg);
        return 2;
    };
    // A stopped walk returns -1, a finished one 0. Three items are left at this point, so a single
    // call shows that nothing is visited after the stop.
    EXPECT_EQ(project_foreachitem(p.x, stop, &calls), -1);
    EXPECT_EQ(calls, 1);
}

TEST(ProjectObject, ItemsAreFoundByNameWhateverTheirCase)
{
    Project p("A", 0);
    project_item *first = projtest::add(p.x, "Same.kivpat", "patcher");
    project_item *media = projtest::add(p.x, "SAME.kivpat", "imagefile"); // a later category
    project_item *second = projtest::add(p.x, "same.KIVPAT", "patcher");
    // All three names are equal but for case. The earlier category wins over the earlier add: the
    // order found is first, second, media, though media was added before second.
    EXPECT_EQ(project_finditem_named(p.x, "sAmE.kivpat"), first);
    EXPECT_EQ(project_finditem_named(p.x, "other"), nullptr);
    // Compares item pointers and not names, so just one of the three like-named items goes in each
    // walk.
    auto drop = [](t_project *, project_item *item, const project_category *, void *arg) -> kiv_atom_long {
        return item == arg ? 1 : 0;
    };
    project_foreachitem(p.x, drop, first);
    EXPECT_EQ(project_finditem_named(p.x, "same.kivpat"), second);
    project_foreachitem(p.x, drop, second);
    EXPECT_EQ(project_finditem_named(p.x, "same.kivpat"), media);
    project_foreachitem(p.x, drop, media);
    EXPECT_EQ(project_finditem_named(p.x, "same.kivpat"), nullptr);
}

TEST(ProjectObject, HasPathAndIsDevice)
{
    TempDir t;
    {
        Project p("A", t.id("proj"));
        EXPECT_TRUE(project_has_path(p.x));
        // The name is still valid here, so it is the folder alone that takes the path away.
        p.x->folder = kProjectNoFolder;
        EXPECT_FALSE(project_has_path(p.x));
        EXPECT_FALSE(project_isdevice(p.x));
    }
    // creation refuses an empty name: the name is lost after it
    Project unnamed("unnamed", t.id("proj"));
    unnamed.x->name = gensym("");
    kivtest::ConsoleMark mark;
    EXPECT_FALSE(project_has_path(unnamed.x));
    EXPECT_TRUE(mark.has("project has invalid name (project_has_path()): what went wrong?"));
    Project owner("owner", 0), plug("plug", 0);
    // A device patcher is not enough by itself, nor is one with "##plugdevice##" stored. The
    // answer turns true once "##akvd##" is 1 on that same patcher, even though this project has no
    // path.
    project_setdevicepatcher(unnamed.x, owner.x);
    EXPECT_FALSE(project_isdevice(unnamed.x));
    object_obex_store(owner.x, gensym("##plugdevice##"), plug.x); // no "liveowner"
    EXPECT_FALSE(project_isdevice(unnamed.x));
    object_obex_storelong(owner.x, gensym("##akvd##"), 1);
    EXPECT_TRUE(project_isdevice(unnamed.x));
}

TEST(ProjectObject, TheCategoryTable)
{
    // A null category means that the kind belongs to none, as for "collective". That differs from
    // an unknown kind, which falls into "other".
    struct Case {
        const char *kind;
        const char *category;
    } cases[] = {{"patcher", "patchers"}, {"kivforlive", "patchers"}, {"model", "media"}, {"lua", "code"},
                 {"kivsnapshot", "data"},  {"object", "externals"},  {"collective", nullptr},
                 {"folder", "other"},      {"file", "other"},        {"unheardof", "other"}};
    kivtest::ensure_kernel();
    for (const Case &c : cases) {
        const project_category *cat = project_category_forkind(gensym(c.kind));
        // Null is handled apart because a std::string can't be compared with a null pointer.
        if (!c.category)
            EXPECT_EQ(cat, nullptr) << c.kind;
        else
            EXPECT_EQ(cat ? std::string(cat->name->name) : "", c.category) << c.kind;
    }
    EXPECT_EQ(project_category_shownname(project_category_byname(gensym("patchers"))), gensym("Patchers"));
}

// ---- the builder's folder list ----

std::vector<short> searchpath_of(t_project *x)
{
    kiv_int32 n = 0;
    short *ids = nullptr;
    // The method fills in the count and the array, and returns the count as well. The array
    // belongs to the caller, who copies it and then frees it.
    void *r = object_method(x, gensym("getsearchpath"), &n, &ids);
    EXPECT_EQ(r, reinterpret_cast<void *>(kiv_ptr_int(n)));
    std::vector<short> out(ids, ids + n);
    sysmem_freeptr(ids);
    return out;
}

TEST(ProjectObject, SearchPathGivesEachFolderOnceInOrder)
{
    TempDir t;
    Project p("S", 0);
    std::vector<short> want;
    for (int i = 0; i < 300; i++) {
        std::string f = t.sub("f" + std::to_string(i));
        want.push_back(t.id("f" + std::to_string(i)));
        project_addsearchpath(p.x, gensym(f.c_str()), 0, -1, 1, nullptr);
        // Each copy is of the front entry, f0, and goes to the back. With i at 0, 3, up to 297
        // that adds 100 entries, so the list holds 400 entries for 300 folders.
        if (i % 3 == 0) { // duplicates of an earlier one (adding moves an entry, so made by hand)
            auto *dup = static_cast<project_pathentry *>(sysmem_newptrclear(sizeof(project_pathentry)));
            *dup = *p.x->searchpath->front();
            p.x->searchpath->push_back(dup);
        }
    }
    project_addsearchpath(p.x, gensym(t.sub("off").c_str()), 0, -1, 0, nullptr); // not enabled
    // An item in a folder that is also on the search path comes first, once.
    projtest::add(p.x, "i.kivpat", "patcher", 1, 0, t.id("f7"));
    // A missing item doesn't bring its folder forward, so f8 keeps its place from the search path.
    projtest::add(p.x, "gone.kivpat", "patcher", 1, 0, t.id("f8"))->missing = 1;
    // f7 moves from index 7 to the front, giving f7, f0 to f6, then f8 onwards.
    want.erase(want.begin() + 7);
    want.insert(want.begin(), t.id("f7"));
    EXPECT_EQ(searchpath_of(p.x), want);
    // Without a place for the array the method returns null, whatever the count held before.
    kiv_int32 n = 5;
    EXPECT_EQ(object_method(p.x, gensym("getsearchpath"), &n, nullptr), nullptr);
}

TEST(ProjectObject, RecursiveEntriesSkipLinksHiddenAndIgnoredFolders)
{
    TempDir t;
    t.sub("r/a/deep");
    t.sub("r/.hidden/inner");
    t.sub("r/CVS");
    t.sub("r/discarded old");
    t.sub("r/b");
    // The link leads back to the root of the tree, so a walk that followed it would go round in
    // it; r/b itself stays in the list.
    ASSERT_EQ(::symlink((t.dir() + "/r").c_str(), (t.dir() + "/r/b/loop").c_str()), 0);
    // A folder that holds node_modules is listed, but none of its sub-folders are, so r/n/other is
    // left out too. The .kivignore in r/k works the same way.
    t.sub("r/n/node_modules/pkg");
    t.sub("r/n/other");
    t.write("r/k/.kivignore", "");
    t.sub("r/k/sub");
    // A package.json with both name and version leaves out the folder and all below it. The one in
    // r/notpkg has no version, so that folder stays.
    t.write("r/pkg/package.json", R"({"name":"p","version":"1.0.0"})");
    t.sub("r/pkg/lib");
    t.write("r/notpkg/package.json", R"({"name":"p"})");
    Project p("S", 0);
    project_addsearchpath(p.x, gensym((t.dir() + "/r").c_str()), 1, -1, 1, nullptr);
    // Each folder comes before its sub-folders, and siblings come in name order: r/a/deep stands
    // between r/a and r/b.
    EXPECT_EQ(searchpath_of(p.x), (std::vector<short>{t.id("r"), t.id("r/a"), t.id("r/a/deep"), t.id("r/b"),
                                                      t.id("r/k"), t.id("r/n"), t.id("r/notpkg")}));
}

TEST(ProjectObject, ATreeDeeperThanTheLimitIsCutWithAWarning)
{
    TempDir t;
    // Builds r with 70 folders nested below it, 71 in all, of which the walk may return 65.
    std::string chain = "r";
    for (int i = 0; i < 70; i++)
        chain += "/d";
    t.sub(chain);
    Project p("S", 0);
    project_addsearchpath(p.x, gensym((t.dir() + "/r").c_str()), 1, -1, 1, nullptr);
    kivtest::ConsoleMark mark;
    EXPECT_EQ(searchpath_of(p.x).size(), 65u); // the root and 64 levels
    // The cut is reported once for the walk, not once for each folder left out.
    EXPECT_EQ(mark.count("nested more than 64 folders deep"), 1);
}

} // namespace
