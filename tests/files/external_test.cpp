// Loading externals by class name from the search path, and the record of
// externals that failed in one main-thread pass.
#include <kiv/kiv_class.h>
#include <kiv/kiv_external.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_path.h>
#include <kiv/kiv_qelem.h>
#include <kiv/kiv_symbol.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "files_test_util.h"

using filestest::Console;
using filestest::TempDir;

namespace {

class External : public ::testing::Test {
protected:
    void SetUp() override
    {
        kivtest::ensure_kernel();
        path_clearsearchpath();
        qelem_service();
    }
    void TearDown() override { path_clearsearchpath(); }
    // Puts a copy of a file into the folder under a name.
    void copy(const std::string &from, const std::string &folder, const std::string &name)
    {
        ASSERT_EQ(std::system(("mkdir -p '" + t.dir() + "/" + folder + "' && cp '" + from + "' '" + t.dir() + "/" +
                               folder + "/" + name + "'")
                                  .c_str()),
                  0);
    }
    TempDir t;
};

}  // namespace

TEST_F(External, LoadsByClassNameAndRecordsTheFolder)
{
    copy(KIV_TEST_EXTERNAL, "ext", "kivtestext.kve64");
    short folder = t.id("ext");
    ASSERT_EQ(path_addpath(folder, 0, 0), 0);
    kiv_symbol *name = gensym("kivtestext");
    // a module stays loaded for the rest of the process (a repeated run finds it)
    const bool first = class_getifloaded(gensym("box"), name) == nullptr;
    Console con;
    kiv_class *c = class_findbyname(gensym("box"), name);
    ASSERT_NE(c, nullptr) << (con.lines().empty() ? "" : con.lines()[0]);
    if (first) {
        EXPECT_EQ(class_getpath(c), folder);
    }
    EXPECT_EQ(c->c_filename, name);
    EXPECT_EQ(class_getifloaded(gensym("box"), gensym("kivtestext.kve64")), c);
    kiv_symbol *file = nullptr;
    EXPECT_EQ(external_currentload(&file, nullptr), 0); // no load runs now

    void *x = object_new(gensym("box"), name);
    ASSERT_NE(x, nullptr);
    for (int i = 0; i < 3; i++)
        EXPECT_EQ(object_method_typed(x, gensym("bang"), 0, nullptr, nullptr), 0);
    kiv_atom a;
    a.type = KIV_A_LONG;
    a.w.l = 42;
    EXPECT_EQ(object_method_typed(x, gensym("int"), 1, &a, nullptr), 0);
    EXPECT_EQ(reinterpret_cast<kiv_ptr_int>(object_method(x, gensym("getcount"))), 3);
    EXPECT_EQ(reinterpret_cast<kiv_ptr_int>(object_method(x, gensym("getvalue"))), 42);
    object_free(x);
    EXPECT_TRUE(con.lines().empty());
}

TEST_F(External, BrokenModulePostsOncePerPass)
{
    t.write("bad/kivbroken.kve64", "this is not a module\n");
    short bad = t.id("bad");
    ASSERT_EQ(path_addpath(bad, 0, 0), 0);
    kiv_symbol *name = gensym("kivbroken");
    const std::string text = "loading external kivbroken";
    Console con;
    // two boxes of one broken external in one pass
    EXPECT_EQ(class_findbyname(gensym("box"), name), nullptr);
    EXPECT_EQ(class_findbyname(gensym("box"), name), nullptr);
    ASSERT_EQ(con.count(text), 1);
    EXPECT_EQ(con.lines()[0].rfind("Error ", 0), 0u);
    EXPECT_EQ(external_failed_contains(bad, "kivbroken.kve64"), 1);
    // the same name in another folder is not affected
    t.write("other/kivbroken.kve64", "x");
    EXPECT_EQ(external_failed_contains(t.id("other"), "kivbroken.kve64"), 0);
    // a file that is not there is never recorded
    EXPECT_EQ(external_failed_contains(bad, "absent.kve64"), 0);
    // the main thread's pass of deferred calls clears the record
    qelem_service();
    EXPECT_EQ(external_failed_contains(bad, "kivbroken.kve64"), 0);
    EXPECT_EQ(class_findbyname(gensym("box"), name), nullptr);
    EXPECT_EQ(con.count(text), 2);
    qelem_service();
}

TEST_F(External, RecordingTwiceKeepsOneEntry)
{
    t.write("twice/m.kve64", "x");
    short p = t.id("twice");
    external_failed_add(p, "m.kve64");
    external_failed_add(p, "m.kve64");
    EXPECT_EQ(external_failed_contains(p, "m.kve64"), 1);
    external_failed_add(p, "gone.kve64"); // cannot be named: not recorded
    EXPECT_EQ(external_failed_contains(p, "gone.kve64"), 0);
    qelem_service();
    EXPECT_EQ(external_failed_contains(p, "m.kve64"), 0);
}

TEST_F(External, ModuleWithoutEntryPointIsRefused)
{
    copy(KIV_TEST_EXTERNAL_NOENTRY, "ne", "kivtestnoentry.kve64");
    short p = t.id("ne");
    ASSERT_EQ(path_addpath(p, 0, 0), 0);
    Console con;
    EXPECT_EQ(class_findbyname(gensym("box"), gensym("kivtestnoentry")), nullptr);
    EXPECT_EQ(class_findbyname(gensym("box"), gensym("kivtestnoentry")), nullptr);
    EXPECT_EQ(con.count("invalid external kivtestnoentry, undefined ext_main or main"), 1);
    EXPECT_EQ(external_failed_contains(p, "kivtestnoentry.kve64"), 1);
    qelem_service();
}

TEST_F(External, OnlyBareNamesFromTheFoundFolder)
{
    t.write("hidden/kivhidden.kve64", "not on the search path"); // any load attempt would post
    t.write("path/readme.txt", "x");
    ASSERT_EQ(path_addpath(t.id("path"), 0, 0), 0);
    Console con;
    for (const char *n : {"kivhidden", "../hidden/kivhidden", "hidden/kivhidden", ".kivhidden", "a\\b"})
        EXPECT_EQ(class_findbyname(gensym("box"), gensym(n)), nullptr) << n;
    EXPECT_EQ(con.count("loading external"), 0);
    // a direct load of a file that is not in the folder fails and is not recorded
    char cls[64] = "";
    EXPECT_NE(external_load("kivhidden.kve64", t.id("path"), cls), 0);
    EXPECT_STREQ(cls, "kivhidden");
    EXPECT_EQ(external_failed_contains(t.id("path"), "kivhidden.kve64"), 0);
}
