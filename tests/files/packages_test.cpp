// Version texts and the package table.
#include <kiv/kiv_dictionary.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_path.h>
#include <kiv/kiv_symbol.h>

#include <gtest/gtest.h>

#include <string>

#include "files_test_util.h"

// Checks version text parsing, the ordering of prerelease strings and the table built from
// package-info.json files. The two version tests run tables of cases through plain calls and need
// no kernel. The package test starts the kernel, writes a small folder tree, and passes its path
// id to packages_init before it reads the table, since the table describes that folder.
TEST(Semver, ParseTable)
{
    struct Case {
        const char *text;
        bool ok;
        int major, minor, patch;
        const char *pre, *build;
    } cases[] = {
        {"1.2.3", true, 1, 2, 3, "", ""},
        {"v10.0.1-beta.2", true, 10, 0, 1, "beta.2", ""},
        {"1.0.0-rc1+exp.sha.5114f85", true, 1, 0, 0, "rc1", "exp.sha.5114f85"},
        {"2.0.0+build", true, 2, 0, 0, "", "build"},
        {"1.2", false, 0, 0, 0, "", ""},
        {"1.2.x", false, 0, 0, 0, "", ""},
        {"1.2.3-", false, 0, 0, 0, "", ""},
        {"1.2.3 extra", false, 0, 0, 0, "", ""},
    };
    for (const Case &c : cases) {
        kiv_semver v;
        kiv_err e = semver_parse(c.text, &v);
        ASSERT_EQ(e == 0, c.ok) << c.text;
        // For a refused text only the error counts, so the zeros in those rows are fillers and v
        // is not read.
        if (!c.ok)
            continue;
        EXPECT_EQ(v.major, c.major);
        EXPECT_EQ(v.minor, c.minor);
        EXPECT_EQ(v.patch, c.patch);
        EXPECT_STREQ(v.prerelease, c.pre);
        EXPECT_STREQ(v.build, c.build);
    }
}

TEST(Semver, CompareStringsTable)
{
    struct Case {
        const char *a, *b;
        int want;
    } cases[] = {
        {nullptr, nullptr, 0}, {nullptr, "beta", 1},   {"beta", nullptr, -1},    {"alpha", "alpha", 0},
        {"alpha", "beta", -1}, {"beta.2", "beta.11", -1}, {"beta.11", "beta.2", 1}, {"1", "alpha", -1},
        {"alpha", "alpha.1", -1}, {"rc.1", "rc.1", 0},
    };
    // Results must be exactly -1, 0 or 1. Null ranks above any prerelease, as a finished release
    // follows its betas. Numeric parts compare as numbers: "beta.2" comes before "beta.11", which
    // plain text order would reverse.
    for (const Case &c : cases)
        EXPECT_EQ(semver_compare_strings(c.a, c.b), c.want)
            << (c.a ? c.a : "null") << " vs " << (c.b ? c.b : "null");
}

TEST(Packages, TableFromPackageInfo)
{
    kivtest::ensure_kernel();
    filestest::TempDir t;
    t.write("pk/Alpha/package-info.json", "{ \"name\": \"Alpha\", \"version\": \"1.2.0\", \"author\": \"me\" }");
    t.write("pk/beta/package-info.json", "{ \"version\": \"0.1.0\" }");
    t.write("pk/broken/package-info.json", "{ not json");
    t.write("pk/plain/readme.txt", "no package here");
    ASSERT_EQ(packages_init(t.id("pk")), 0);
    auto *table = static_cast<kiv_dictionary *>(packages_gettable());
    ASSERT_NE(table, nullptr);
    void *alpha = nullptr;
    ASSERT_EQ(dictionary_getdictionary(table, gensym("Alpha"), &alpha), 0);
    kiv_atom_long vol = 0;
    ASSERT_EQ(dictionary_getlong(static_cast<kiv_dictionary *>(alpha), gensym("vol"), &vol), 0);
    EXPECT_EQ(short(vol), t.id("pk/Alpha"));
    void *beta = nullptr;
    EXPECT_EQ(dictionary_getdictionary(table, gensym("beta"), &beta), 0); // named after its folder
    EXPECT_EQ(dictionary_hasentry(table, gensym("plain")), 0);
    // One unreadable package does not fail packages_init; the folder is just left out of the
    // table.
    EXPECT_EQ(dictionary_hasentry(table, gensym("broken")), 0);
    auto *versions = static_cast<kiv_dictionary *>(packages_getversions());
    ASSERT_NE(versions, nullptr);
    kiv_symbol *v = nullptr;
    ASSERT_EQ(dictionary_getsym(versions, gensym("Alpha"), &v), 0);
    EXPECT_EQ(v, gensym("1.2.0"));
    // The versions dictionary is released here by the caller, while the one from packages_gettable
    // is not.
    object_free(versions);
}
