// Box-kind tests, subpatcher lookup, generic-box queries, the "#PO" patcher,
// and the folder emptiness test (links never followed).
#include "flow_support.h"

#include <kiv/kiv_patchertraversal.h>

#include "kernel/services/patcher_traversal_seams.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

using namespace flowtest;
namespace fs = std::filesystem;

namespace {

struct Traversal : FlowTest {};

// Shared by the two methods below; the test sets it before it asks for subpatchers.
void *g_sub = nullptr;

// The direct form returns the subpatcher itself, and null for any index but 0.
void *sub_direct(void *, kiv_atom_long index, void *)
{
    return index == 0 ? g_sub : nullptr;
}

// The other form gets the index as an atom and answers through rv; its own return value carries
// nothing.
void *sub_back(void *, kiv_symbol *, kiv_atom_long ac, kiv_atom *av, kiv_atom *rv)
{
    if (ac == 1 && av[0].w.l == 0) {
        rv->type = KIV_A_OBJ;
        rv->w.o = static_cast<kiv_object *>(g_sub);
    } else {
        atom_setlong(rv, 5); // not an object: no subpatcher
    }
    return nullptr;
}

// The class is not registered, so whoever calls this frees the object first and then its class.
void *plain_object(const char *classname)
{
    kiv_class *c = class_new(classname, nullptr, nullptr, sizeof(kiv_object), nullptr, 0);
    return object_alloc(c);
}

} // namespace

TEST_F(Traversal, BoxKinds)
{
    struct Case {
        const char *cls;
        int p, b, n;
    } cases[] = {{"jpatcher", 1, 0, 0}, {"bpatcher", 0, 1, 0}, {"newobj", 0, 0, 1}, {"other", 0, 0, 0}};
    // The classes have no methods or fields of their own, so the answers can come only from the
    // class name.
    for (auto &c : cases) {
        void *x = plain_object(c.cls);
        EXPECT_EQ(ispatcher(x), c.p) << c.cls;
        EXPECT_EQ(isbpatcher(x), c.b) << c.cls;
        EXPECT_EQ(isnewex(x), c.n) << c.cls;
        // Fetched while the object still exists, because the class is freed after it.
        kiv_class *k = object_class(x);
        freeobject(x);
        class_free(k);
    }
    EXPECT_EQ(ispatcher(nullptr), 0);
    Rec *r = make_rec(1);
    console_lines_clear();
    EXPECT_EQ(newex_knows(r, S("bang")), 0); // not a generic box: no message
    EXPECT_TRUE(console().empty());
    freeobject(r);
}

TEST_F(Traversal, Subpatchers)
{
    Rec *none = make_rec(1);
    g_sub = make_rec(2);
    kiv_atom_long index = 0;
    // This object has no subpatcher to offer, and the index stays where it was.
    EXPECT_EQ(object_subpatcher(none, &index, nullptr), nullptr);
    EXPECT_EQ(index, 0);
    kiv_class *direct = class_new("flowtest_subdirect", nullptr, nullptr, sizeof(kiv_object), nullptr, 0);
    class_addmethod(direct, kmeth(sub_direct), "subpatcher", KIV_A_CANT, 0);
    kiv_class *back = class_new("flowtest_subback", nullptr, nullptr, sizeof(kiv_object), nullptr, 0);
    class_addmethod(back, kmeth(sub_back), "subpatcher", KIV_A_GIMMEBACK, 0);
    // Both forms must look the same to the caller, so they go through the same checks.
    for (kiv_class *c : {direct, back}) {
        void *x = object_alloc(c);
        index = 0;
        EXPECT_EQ(object_subpatcher(x, &index, nullptr), g_sub);
        EXPECT_EQ(index, 1);
        EXPECT_EQ(object_subpatcher(x, &index, nullptr), nullptr);
        // The index moves on even when the answer is null, so a loop has to stop on the null and
        // not on an unchanged index.
        EXPECT_EQ(index, 2);
        freeobject(x);
    }
    patcher_eachdo(nullptr, nullptr); // no window class: nothing happens
    freeobject(none);
    freeobject(g_sub);
}

TEST_F(Traversal, BoundPatcherIsTakenOnce)
{
    // A plain recorder is enough: the bound object is handed back as it is, without being a real
    // patcher.
    Rec *p = make_rec(3);
    S("#PO")->thing = reinterpret_cast<kiv_object *>(p);
    EXPECT_EQ(patcher_newwithrect(0, 0, 100, 100), p);
    // Taking the object clears the binding, so a later call cannot hand out the same one again.
    EXPECT_EQ(S("#PO")->thing, nullptr);
    freeobject(p);
}

TEST_F(Traversal, FolderEmptinessNeverFollowsLinks)
{
    // The process id keeps test runs that overlap from sharing a folder.
    fs::path root = fs::temp_directory_path() / ("flowtest_folders_" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "a" / "b");
    std::ofstream(root / "a" / ".hidden") << "x";
    // Nested folders and a hidden file do not count as content.
    EXPECT_EQ(path_folder_isempty_name(root.c_str()), 1);
    // A link counts as a file, whatever it points at (here: a loop to its parent).
    fs::create_directory_symlink(root, root / "a" / "b" / "loop");
    // Following the loop would never reach an end; counting the link as a file settles the answer
    // at once.
    EXPECT_EQ(path_folder_isempty_name(root.c_str()), 0);
    // Removes the link itself and leaves the folder it points to alone.
    fs::remove(root / "a" / "b" / "loop");
    fs::create_directory(root / "ext.kvo");
    // A folder with this extension counts as content even though nothing is in it.
    EXPECT_EQ(path_folder_isempty_name(root.c_str()), 0);
    fs::remove(root / "ext.kvo");
    std::ofstream(root / "a" / "b" / "file.txt") << "x";
    EXPECT_EQ(path_folder_isempty_name(root.c_str()), 0);
    // A folder that cannot be found also answers 0, so 0 does not prove that there are files.
    EXPECT_EQ(path_folder_isempty_name((root / "missing").c_str()), 0);
    EXPECT_EQ(path_folder_isempty(0), 0);
    fs::remove_all(root);
}
