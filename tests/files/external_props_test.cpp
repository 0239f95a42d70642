// Object properties read from external files without loading them, the
// version check of the maker's externals, and the receiver's path messages.
#include <kiv/kiv_atom.h>
#include <kiv/kiv_class.h>
#include <kiv/kiv_external.h>
#include <kiv/kiv_fileformat.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_path.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_sysmem.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "files_test_util.h"

using filestest::Console;
using filestest::TempDir;

namespace {

void copy_file(const std::string &from, const std::string &to)
{
    ASSERT_EQ(std::system(("mkdir -p \"$(dirname '" + to + "')\" && cp '" + from + "' '" + to + "'").c_str()), 0);
}

}  // namespace

TEST(ExternalProperties, ReadFromTheFileOnce)
{
    kivtest::ensure_kernel();
    TempDir t;
    copy_file(KIV_TEST_EXTERNAL, t.dir() + "/ext/propsone.kve64");
    t.write("ext/notamodule.kve64", "plain text, no sections");
    short folder = t.id("ext");
    kiv_symbol *mod = gensym("propsone.kve64");
    EXPECT_EQ(external_getobjectproperty(mod, folder, gensym("oslfactoryexternal")), gensym("yes"));
    EXPECT_EQ(external_getobjectproperty(mod, folder, gensym("version")), gensym("99.0.0"));
    // a number is no property; an unknown key neither
    EXPECT_EQ(external_getobjectproperty(mod, folder, gensym("count")), nullptr);
    EXPECT_EQ(external_getobjectproperty(mod, folder, gensym("oslexcludefromcollectives")), nullptr);
    // read once: the file going away changes nothing
    ASSERT_EQ(std::remove((t.dir() + "/ext/propsone.kve64").c_str()), 0);
    EXPECT_EQ(external_getobjectproperty(mod, folder, gensym("version")), gensym("99.0.0"));
    EXPECT_EQ(external_getobjectproperty(gensym("notamodule.kve64"), folder, gensym("version")), nullptr);
    EXPECT_EQ(external_getobjectproperty(gensym("absent.kve64"), folder, gensym("version")), nullptr);
    EXPECT_EQ(external_getobjectproperty(nullptr, folder, gensym("version")), nullptr);
}

TEST(ExternalProperties, FoundByNameAlongTheSearchPath)
{
    kivtest::ensure_kernel();
    TempDir t;
    copy_file(KIV_TEST_EXTERNAL, t.dir() + "/lib/propstwo.kve64");
    path_clearsearchpath();
    ASSERT_EQ(path_addpath(t.id("lib"), 0, 0), 0);
    EXPECT_EQ(external_getobjectproperty(gensym("propstwo"), 0, gensym("oslfactoryexternal")), gensym("yes"));
    path_clearsearchpath();
}

TEST(ExternalProperties, CheckVersionAgainstTheApplication)
{
    kivtest::ensure_kernel();
    TempDir t;
    copy_file(KIV_TEST_EXTERNAL, t.dir() + "/v/propsthree.kve64");
    t.write("v/plain.kve64", "not a module");
    short folder = t.id("v");
    struct Case {
        const char *app;
        kiv_int32 want;
    } cases[] = {{"8.0.0", 1}, {"99.0.0", 0}, {"100.1.0", -1}, {"not a version", 0}};
    for (const Case &c : cases) {
        external_setappversion(c.app);
        EXPECT_EQ(external_checkversion("propsthree.kve64", folder, "propsthree", 0), c.want) << c.app;
    }
    Console con;
    external_setappversion("100.0.0");
    EXPECT_EQ(external_checkversion("propsthree.kve64", folder, "propsthree", 1), -1);
    EXPECT_EQ(con.count("propsthree"), 1);
    EXPECT_EQ(external_checkversion("plain.kve64", folder, "plain", 1), 0);
    external_setappversion("8.0.0");
}

TEST(PathReceiver, MessagesOnAReceiverClass)
{
    kivtest::ensure_kernel();
    static kiv_class *c = nullptr;
    static kiv_class *made = [] {
        auto make = [](kiv_symbol *, long, kiv_atom *) -> void * { return object_alloc(c); };
        kiv_class *k = class_new("pathreceivertest", reinterpret_cast<kiv_method>(+make), nullptr,
                                 sizeof(kiv_object), nullptr, KIV_A_GIMME, 0);
        c = k;
        path_receiver_addmethods(k);
        class_register(gensym("nobox"), k);
        return k;
    }();
    void *x = object_new(gensym("nobox"), gensym("pathreceivertest"));
    ASSERT_NE(x, nullptr);
    TempDir t;
    t.write("one/a.txt", "a");
    t.write("one/deep/b.txt", "b");
    kiv_atom a;
    atom_setsym(&a, gensym((t.dir() + "/one").c_str()));

    // setsearchpath with sub-folders, then without
    ASSERT_EQ(object_method_typed(x, gensym("setsearchpath"), 1, &a, nullptr), 0);
    char name[KIV_FILENAME_MAX] = "b.txt";
    short path = 0;
    kiv_uint32 type = 0;
    EXPECT_EQ(locatefile_search(name, &path, &type, nullptr, 0, 0), 0);
    ASSERT_EQ(object_method_typed(x, gensym("setsearchpath_nonrecursive"), 1, &a, nullptr), 0);
    EXPECT_NE(locatefile_search(name, &path, &type, nullptr, 0, 0), 0);

    Console con;
    kiv_atom av[2];
    atom_setsym(&av[0], gensym("a.txt"));
    atom_setlong(&av[1], 0);
    ASSERT_EQ(object_method_typed(x, gensym("pathtest"), 2, av, nullptr), 0);
    EXPECT_EQ(con.count((t.dir() + "/one/a.txt").c_str()), 1);

    // definekind, then dumpkinds posts it
    atom_setsym(&av[0], gensym("testkind"));
    atom_setsym(&av[1], gensym("tKnd"));
    ASSERT_EQ(object_method_typed(x, gensym("definekind"), 2, av, nullptr), 0);
    kiv_int32 n = 0;
    kiv_uint32 *types = nullptr;
    ASSERT_EQ(filekind_getfiletypes(gensym("testkind"), &n, &types, nullptr), 0);
    ASSERT_EQ(n, 1);
    EXPECT_EQ(types[0], KIV_FOURCC('t', 'K', 'n', 'd'));
    sysmem_freeptr(types);
    ASSERT_EQ(object_method_typed(x, gensym("dumpkinds"), 0, nullptr, nullptr), 0);
    EXPECT_EQ(con.count("testkind: 'tKnd'"), 1);

    // definesniffer registers suffixes of a type
    atom_setsym(&av[0], gensym("tKnd"));
    atom_setsym(&av[1], gensym(".tknd"));
    ASSERT_EQ(object_method_typed(x, gensym("definesniffer"), 2, av, nullptr), 0);
    EXPECT_EQ(fileformat_suffixtotype("x.tknd"), KIV_FOURCC('t', 'K', 'n', 'd'));

    atom_setsym(&av[0], gensym("h12key"));
    atom_setsym(&av[1], gensym((t.dir() + "/dlg").c_str()));
    ASSERT_EQ(object_method_typed(x, gensym("setdialogpath"), 2, av, nullptr), 0);
    EXPECT_EQ(dialogpath_get("h12key"), t.id("dlg"));

    atom_setsym(&a, gensym("helpdocs"));
    ASSERT_EQ(object_method_typed(x, gensym("sethelppath"), 1, &a, nullptr), 0);
    EXPECT_EQ(path_gethelppath(), gensym("helpdocs"));
    path_clearsearchpath();
    object_free(x);
    (void)made;
}

TEST(PathInit, FixedFoldersAndStandaloneFlag)
{
    kivtest::ensure_kernel();
    path_clearsearchpath();
    EXPECT_EQ(path_init(), 0);
    EXPECT_NE(path_getapppath(), 0);
    EXPECT_EQ(path_isstandalone(), 0);
    path_clearsearchpath();
}
