// Text conversions for system calls and the machine's description.
#include <gtest/gtest.h>
#include <kiv/kiv_atomarray.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_sysinfo.h>
#include <kiv/kiv_sysmem.h>

#include "kiv_test_env.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace {
std::string to_utf8(const std::vector<uint16_t> &units, kiv_int32 len = 0)
{
    std::vector<uint16_t> z = units;
    z.push_back(0);
    char *t = charset_unicodetoutf8_impl(z.data(), len, nullptr);
    std::string out = t ? t : "<null>";
    sysmem_freeptr(t);
    return out;
}

std::vector<uint16_t> to_utf16(const char *text)
{
    kiv_int32 n = -1;
    uint16_t *u = charset_utf8tounicode_impl(text, &n);
    std::vector<uint16_t> out;
    if (!u)
        return {0xDEAD};
    for (kiv_int32 i = 0; i < n; i++)
        out.push_back(u[i]);
    EXPECT_EQ(u[n], 0);
    sysmem_freeptr(u);
    return out;
}
} // namespace

TEST(Conversions, EmptyBothWays)
{
    kivtest::ensure_kernel();
    EXPECT_EQ(to_utf8({}), "<null>");
    EXPECT_EQ(to_utf16(""), std::vector<uint16_t>{});
    EXPECT_EQ(charset_utf8tounicode_impl(nullptr, nullptr), nullptr);
}

TEST(Conversions, Utf16ToUtf8)
{
    kivtest::ensure_kernel();
    struct Case {
        std::vector<uint16_t> in;
        const char *out;
    } cases[] = {
        {{'a', 'b'}, "ab"},
        {{'e', 0x0301}, "\xC3\xA9"},          // composed to NFC
        {{0xD83D, 0xDE00}, "\xF0\x9F\x98\x80"}, // a pair
        {{'x', 0xD800, 'y'}, "x\xEF\xBF\xBDy"},  // lone high surrogate
        {{0xDC00}, "\xEF\xBF\xBD"},           // lone low surrogate
    };
    for (const Case &c : cases)
        EXPECT_EQ(to_utf8(c.in), c.out);
    EXPECT_EQ(to_utf8({'a', 0, 'b'}, 3), "a"); // an explicit length covering a NUL
}

TEST(Conversions, Utf8ToUtf16MalformedGivesOneReplacementEach)
{
    kivtest::ensure_kernel();
    EXPECT_EQ(to_utf16("a\xC3\xA9"), (std::vector<uint16_t>{'a', 0xE9}));
    EXPECT_EQ(to_utf16("a\xFF" "b"), (std::vector<uint16_t>{'a', 0xFFFD, 'b'}));
    EXPECT_EQ(to_utf16("\xE2\x82" "c"), (std::vector<uint16_t>{0xFFFD, 'c'})); // cut sequence
    EXPECT_EQ(to_utf16("\xC0\xAF"), (std::vector<uint16_t>{0xFFFD, 0xFFFD})); // overlong
    EXPECT_EQ(to_utf16("\xF0\x9F\x98\x80"), (std::vector<uint16_t>{0xD83D, 0xDE00}));
}

TEST(Conversions, Normalize)
{
    char *out = nullptr;
    kiv_int32 len = 0;
    EXPECT_EQ(charset_utf8_normalize("plain", 5, &out, &len), 0);
    EXPECT_EQ(charset_utf8_normalize(nullptr, 5, &out, &len), 0);
    ASSERT_EQ(charset_utf8_normalize("e\xCC\x81", 3, &out, &len), 1);
    EXPECT_STREQ(out, "\xC3\xA9");
    EXPECT_EQ(len, 3);
    sysmem_freeptr(out);
}

TEST(SysInfo, MachineAndProcess)
{
    kivtest::ensure_kernel();
    char buf[256];
    ASSERT_EQ(sysinfo_getwindowsversion(buf), 1);
    EXPECT_EQ(std::string(buf).rfind("Linux ", 0), 0u);
    EXPECT_EQ(sysinfo_getsystemversionsym(), gensym(buf));
    kiv_int32 major = -1, minor = -1, build = -1;
    EXPECT_EQ(sysinfo_getsysvers(&major, &minor, &build), build);
    EXPECT_GT(major, 0);
    kiv_int32 v = sysinfo_getsysv();
    EXPECT_EQ((v >> 16) & 0xFF, (major % 10) + (major / 10) * 16);
    EXPECT_GT(sysinfo_getphysicalmemory(), uint64_t(1) << 20);
    EXPECT_NE(std::string(sysinfo_getprocessname()->name).find("kiv_console_tests"), std::string::npos);
    EXPECT_STRNE(sysinfo_gethostname()->name, "");
    kiv_atomarray *args = sysinfo_getarguments(); // ctest passes a filter; a bare run passes none
    if (args)
        object_free(args);
}

TEST(SysInfo, LanguageFromTheLocale)
{
    kivtest::ensure_kernel();
    EXPECT_STREQ(sysinfo_languagename("en"), "English");
    EXPECT_STREQ(sysinfo_languagename("de"), "Deutsch");
    EXPECT_EQ(sysinfo_languagename("xx"), nullptr);
    struct Case {
        const char *all, *messages, *lang, *code;
    } cases[] = {
        {nullptr, nullptr, "fr_FR.UTF-8", "fr"},
        {nullptr, "de_DE", "fr_FR.UTF-8", "de"},
        {"ja_JP", "de_DE", "fr_FR", "ja"},
        {nullptr, nullptr, "C", "en"},
        {nullptr, nullptr, nullptr, "en"},
    };
    for (const Case &c : cases) {
        auto set = [](const char *name, const char *value) {
            if (value)
                setenv(name, value, 1);
            else
                unsetenv(name);
        };
        set("LC_ALL", c.all);
        set("LC_MESSAGES", c.messages);
        set("LANG", c.lang);
        EXPECT_STREQ(sysinfo_getuserlanguage()->name, c.code);
    }
}
