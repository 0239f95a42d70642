// File formats and the type sniffers.
#include <kiv/kiv_fileformat.h>
#include <kiv/kiv_path.h>
#include <kiv/kiv_symbol.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "files_test_util.h"

TEST(FileFormat, LookupStripsOnlyForItsType)
{
    struct Case {
        const char *name;
        kiv_uint32 type;
        const char *after;
        bool matched;
    } cases[] = {
        {"osc.kve64", KIV_TYPE_EXTERNAL, "osc", true},
        {"OSC.KVE64", KIV_TYPE_EXTERNAL, "OSC", true},
        {"osc.kve64", KIV_TYPE_JSON, "osc.kve64", false},
        {"song.json", KIV_TYPE_EXTERNAL, "song.json", false},
        {"song.json", KIV_TYPE_JSON, "song", true},
        {"a.kivpat", KIV_TYPE_JSON, "a", true},
        {"kve64", KIV_TYPE_EXTERNAL, "kve64", false},
        {".kve64", KIV_TYPE_EXTERNAL, ".kve64", false},
    };
    for (const Case &c : cases) {
        char name[64];
        std::strcpy(name, c.name);
        kiv_uint32 t = c.type;
        kiv_fileformat *f = fileformat_lookup(name, &t, 1, 0);
        EXPECT_EQ(f != nullptr, c.matched) << c.name;
        EXPECT_STREQ(name, c.after) << c.name;
        EXPECT_EQ(t, c.type);
    }
    // type 0 in: any type, written out
    char name[64] = "x.kve64";
    kiv_uint32 t = 0;
    ASSERT_NE(fileformat_lookup(name, &t, 1, 0), nullptr);
    EXPECT_EQ(t, KIV_TYPE_EXTERNAL);
    EXPECT_STREQ(name, "x");
    EXPECT_STREQ(fileformat_typetosuffix(KIV_TYPE_EXTERNAL), ".kve64");
    char s[5];
    fileformat_typetostring(KIV_TYPE_EXTERNAL, s);
    EXPECT_STREQ(s, "kv64");
}

TEST(FileFormat, SniffersTable)
{
    struct Case {
        std::string bytes;
        kiv_uint32 want;
    } cases[] = {
        {"{\"patcher\":{}}", KIV_TYPE_JSON},
        {"  \n [1, 2]", KIV_TYPE_JSON},
        {"\xEF\xBB\xBF{}", KIV_TYPE_JSON},
        {std::string("\x02\x00\x00\x00\x10", 5), KIV_TYPE_KIVB},
        {std::string("\x03\x00\x00\x00", 4), KIV_TYPE_KIVB},
        {"a text file\r\nwith lines\tand tabs", KIV_TYPE_TEXT},
        {"caf\xC3\xA9", KIV_TYPE_TEXT},
        {std::string("\x7F" "ELF\x02\x01\x01\x00", 8), 0},
        {std::string("\x04\x00\x00\x00", 4), 0},
        {"", 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(fileformat_sniffbytes(reinterpret_cast<const unsigned char *>(c.bytes.data()),
                                        kiv_ptr_int(c.bytes.size())),
                  c.want)
            << c.bytes;
}

TEST(FileFormat, SniffNameBySuffixThenContent)
{
    filestest::TempDir t;
    short p = t.id();
    t.write("noext", "{\"a\": 1}");
    t.write("bin", std::string("\x02\x00\x00\x00", 4));
    t.write("x.kve64", "not really");
    kiv_uint32 type = 0;
    ASSERT_EQ(fileformat_sniffname("noext", p, &type), 0);
    EXPECT_EQ(type, KIV_TYPE_JSON);
    ASSERT_EQ(fileformat_sniffname("bin", p, &type), 0);
    EXPECT_EQ(type, KIV_TYPE_KIVB);
    ASSERT_EQ(fileformat_sniffname("x.kve64", p, &type), 0);
    EXPECT_EQ(type, KIV_TYPE_EXTERNAL);
    EXPECT_NE(fileformat_sniffname("missing", p, &type), 0);
    kivtest::ensure_kernel();
    kiv_symbol *kind = nullptr;
    EXPECT_EQ(filekind_findbysuffix("a.kivpat", 0, &kind), 0);
    EXPECT_EQ(kind, gensym("patcher"));
    EXPECT_NE(filekind_findbysuffix("a.unknown", 0, &kind), 0);
    EXPECT_EQ(kind, nullptr);
    // an unknown suffix takes the kind of the default type
    EXPECT_EQ(filekind_findbysuffix("a.unknown", KIV_TYPE_TEXT, &kind), 0);
    EXPECT_EQ(kind, gensym("textfile"));
}
