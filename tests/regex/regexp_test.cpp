// The regular-expression object: matches and their atoms, groups, templates,
// empty matches over UTF-8 and CR LF, errors and search limits.
#include <gtest/gtest.h>

#include <kiv/kiv_atom.h>
#include <kiv/kiv_atomarray.h>
#include <kiv/kiv_class.h>
#include <kiv/kiv_console.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_regexp.h>
#include <kiv/kiv_string.h>
#include <kiv/kiv_symbol.h>

#include "containers/regexp_internal.h"
#include "kiv_test_env.h"

#include <string>
#include <vector>

namespace {

class Regexp : public ::testing::Test {
protected:
    void SetUp() override { kivtest::ensure_kernel(); }
};

// One atom as text: symbols by name, numbers with a type mark, groups in [].
std::string atom_text(const kiv_atom &a)
{
    switch (a.type) {
    case KIV_A_SYM:
        return std::string("'") + a.w.s->name + "'";
    case KIV_A_LONG:
        return std::to_string(a.w.l);
    case KIV_A_FLOAT:
        return "f" + std::to_string(a.w.f);
    default:
        break;
    }
    if (atomisatomarray(&a)) {
        kiv_atom_long ac = 0;
        kiv_atom *av = nullptr;
        atomarray_getatoms(static_cast<kiv_atomarray *>(atom_getobj(&a)), &ac, &av);
        std::string s = "[";
        for (kiv_atom_long i = 0; i < ac; i++)
            s += (i ? " " : "") + atom_text(av[i]);
        return s + "]";
    }
    return "?";
}

std::string array_text(kiv_atomarray *m)
{
    if (!m)
        return "<none>";
    kiv_atom_long ac = 0;
    kiv_atom *av = nullptr;
    atomarray_getatoms(m, &ac, &av);
    std::string s;
    for (kiv_atom_long i = 0; i < ac; i++)
        s += (i ? " " : "") + atom_text(av[i]);
    return s;
}

struct Outcome {
    kiv_err rc;
    std::string matches;
    std::string substituted;
    bool has_string;
};

Outcome run(const char *pattern, const std::string &subject, const char *tmpl)
{
    kivpcre *x = kivpcre_new(pattern, tmpl);
    EXPECT_NE(x, nullptr);
    kiv_atomarray *m = nullptr;
    kiv_string *s = nullptr;
    Outcome r{};
    r.rc = kivpcre_execute(x, subject.c_str(), &m, &s);
    r.matches = array_text(m);
    r.has_string = s != nullptr;
    if (s) {
        const char *t = string_getptr(s);
        r.substituted = t ? t : "";
        object_free(s);
    }
    if (m)
        object_free(m);
    kivpcre_free(x);
    return r;
}

std::string last_line()
{
    kiv_atom_long n = console_lines_count();
    if (n == 0)
        return {};
    std::vector<char> buf(4096);
    console_lines_get(n - 1, nullptr, buf.data(), buf.size());
    return buf.data();
}

struct Case {
    const char *pattern;
    const char *subject;
    const char *tmpl;
    const char *matches;
    const char *substituted;
};

TEST_F(Regexp, MatchesGroupsAndTemplates)
{
    const Case cases[] = {
        {"a", "banana", "<%0>", "'a' 'a' 'a'", "b<>n<>n<>"},
        {"(\\d+)", "x12y7", "[%1]", "12 [12] 7 [7]", "x[12]y[7]"},
        // Numeric groups come back in atom form.
        {"([\\d.]+)", "x007y1.5", "[%1]", "7 [7] f1.500000 [f1.500000]", "x[7]y[1.500000]"},
        {"a", "ab", "100%", "'a'", "100%b"},
        {"a", "ab", "%%1", "'a'", "%1b"},
        {"a", "ab", "%a", "'a'", "%ab"},
        {"a", "ab", "%", "'a'", "%b"},
        // An unset group is the empty symbol; groups keep their numbers.
        {"a(b)?(c)", "ac", "%1|%2", "'ac' ['' 'c']", "|c"},
        // Group numbers are read in base 0: octal and hexadecimal.
        {"(a)(b)(c)(d)(e)(f)(g)(h)(i)", "abcdefghi", "%011%0x9%1", "'abcdefghi' ['a' 'b' 'c' 'd' 'e' 'f' 'g' 'h' 'i']",
         "iia"},
        // The snapshot-name pattern.
        {"\\[(\\d.*)\\]$", "name[12]", "", "'[12]' [12]", "name"},
        {"é+", "aééb", "<%0>", "'éé'", "a<>b"},
        {"b", "abc", nullptr, "'b'", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.pattern) + " on " + c.subject);
        Outcome r = run(c.pattern, c.subject, c.tmpl);
        EXPECT_EQ(r.rc, 0);
        EXPECT_EQ(r.matches, c.matches);
        EXPECT_EQ(r.has_string, c.tmpl != nullptr);
        EXPECT_EQ(r.substituted, c.substituted);
    }
}

// Empty matches step one character on (a UTF-8 sequence, or CR LF where it is
// a line break); the empty match at the end has no atom but is replaced.
TEST_F(Regexp, EmptyMatchStepping)
{
    const Case cases[] = {
        {"x*", "ab", "-", "'' ''", "-a-b-"},
        {"x*", "éa", "-", "'' ''", "-é-a-"},
        {"x*", "a€b", "-", "'' '' ''", "-a-€-b-"},
        {"x*", "\r\n", "-", "'' ''", "-\r-\n-"},
        {"(*CRLF)x*", "\r\n", "-", "''", "-\r\n-"},
        {"(*ANYCRLF)x*", "a\r\nb", "-", "'' '' ''", "-a-\r\n-b-"},
        {"(*ANY)x*", "\r\n\r", "-", "'' ''", "-\r\n-\r-"},
        {"(?m)^", "a\r\nb", "-", "'' ''", "-a\r\n-b"},
        {"(*CRLF)(?m)$", "a\r\nb", "-", "''", "a-\r\nb-"},
        // The end match has no atom, so it takes the template unexpanded.
        {"a|", "ab", "<%0>", "'a' ''", "<><>b<%0>"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.pattern) + " on " + c.subject);
        Outcome r = run(c.pattern, c.subject, c.tmpl);
        EXPECT_EQ(r.rc, 0);
        EXPECT_EQ(r.matches, c.matches);
        EXPECT_EQ(r.substituted, c.substituted);
    }
    // Only the empty match at the end: nothing recorded, so no match.
    Outcome r = run("x*", "", "-");
    EXPECT_EQ(r.rc, -1);
    EXPECT_FALSE(r.has_string);
}

TEST_F(Regexp, NoPatternAndNoMatch)
{
    kivpcre *x = kivpcre_new(nullptr, "t");
    kiv_atomarray *m = reinterpret_cast<kiv_atomarray *>(1);
    kiv_string *s = reinterpret_cast<kiv_string *>(1);
    EXPECT_EQ(kivpcre_execute(x, "abc", &m, &s), -1);
    EXPECT_EQ(m, nullptr);
    EXPECT_EQ(s, nullptr);
    EXPECT_EQ(kivpcre_set(x, "z"), 0);
    EXPECT_EQ(kivpcre_execute(x, "abc", &m, &s), -1);
    EXPECT_EQ(m, nullptr);
    EXPECT_EQ(s, nullptr);
    EXPECT_EQ(kivpcre_execute(x, nullptr, &m, &s), -2);
    kivpcre_free(x);
}

TEST_F(Regexp, CompileErrorKeepsOldPattern)
{
    kivpcre *x = kivpcre_new("b", nullptr);
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(kivpcre_set(x, "(unclosed"), -1);
        EXPECT_EQ(last_line().rfind("PCRE compile error ", 0), 0u) << last_line();
        // Tables of failed and replaced patterns are released (the leak
        // checker fails the run otherwise).
        EXPECT_EQ(kivpcre_set(x, i % 2 ? "b" : "[b]"), 0);
    }
    EXPECT_EQ(kivpcre_set(x, "(unclosed"), -1);
    // There is no study step, so no study error.
    std::vector<char> buf(4096);
    for (kiv_atom_long i = 0; i < console_lines_count(); i++) {
        console_lines_get(i, nullptr, buf.data(), buf.size());
        EXPECT_EQ(std::string(buf.data()).find("PCRE study error"), std::string::npos);
    }
    kiv_atomarray *m = nullptr;
    EXPECT_EQ(kivpcre_execute(x, "abc", &m, nullptr), 0);
    EXPECT_EQ(array_text(m), "'b'");
    object_free(m);
    kivpcre_free(x);
}

TEST_F(Regexp, ReplacingTheTemplate)
{
    kivpcre *x = kivpcre_new("(o)", "0");
    EXPECT_EQ(kivpcre_set_substitution_string(x, "[%1]"), 0);
    kiv_atomarray *m = nullptr;
    kiv_string *s = nullptr;
    ASSERT_EQ(kivpcre_execute(x, "foo", &m, &s), 0);
    EXPECT_STREQ(string_getptr(s), "f[o][o]");
    object_free(s);
    object_free(m);
    // Without a template, or without the out argument, no string is made.
    EXPECT_EQ(kivpcre_set_substitution_string(x, nullptr), 0);
    s = nullptr;
    ASSERT_EQ(kivpcre_execute(x, "foo", &m, &s), 0);
    EXPECT_EQ(s, nullptr);
    object_free(m);
    kivpcre_free(x);
}

TEST_F(Regexp, MissingBackreference)
{
    Outcome r = run("(a)", "xa", "<%2>");
    EXPECT_EQ(r.rc, 0);
    EXPECT_EQ(last_line(), "only 1 backreferences in result");
    // The rest of the template from the character after the "%" is kept as text.
    EXPECT_EQ(r.substituted, "x<2>");
}

TEST_F(Regexp, MalformedPositions)
{
    kivpcre *x = kivpcre_new("a", nullptr);
    std::string out;
    EXPECT_EQ(kiv::regexp::substitute(x, "-", "abc", 3, {0, 1, 2}, nullptr, out), -1);
    EXPECT_EQ(last_line(), "substring result array malformed");
    // Positions without match atoms take the template unexpanded.
    out.clear();
    EXPECT_EQ(kiv::regexp::substitute(x, "%1", "abc", 3, {0, 1, 2, 2}, nullptr, out), 0);
    EXPECT_EQ(out, "%1b%1c");
    kivpcre_free(x);
}

// Pieces of the subject between matches are kept whole, however long; a
// group text is a symbol, so it keeps at most 32767 bytes.
TEST_F(Regexp, LongPiecesKeptWhole)
{
    const std::string a(40000, 'a'), b(50000, 'b');
    Outcome r = run("X|Y", a + "X" + b + "Y" + a, "-");
    ASSERT_EQ(r.rc, 0);
    const std::string want = a + "-" + b + "-" + a;
    EXPECT_EQ(r.substituted.size(), want.size());
    EXPECT_TRUE(r.substituted == want);
    r = run("X(b+)", "X" + b, "<%1>");
    ASSERT_EQ(r.rc, 0);
    EXPECT_TRUE(r.substituted == "<" + b.substr(0, 32767) + ">");
}

TEST_F(Regexp, TooManyGroups)
{
    std::string pattern, subject;
    for (int i = 0; i < 300; i++) {
        pattern += "(a)";
        subject += "a";
    }
    kivpcre *x = kivpcre_new(pattern.c_str(), "%255");
    kiv_atomarray *m = nullptr;
    kiv_string *s = nullptr;
    ASSERT_EQ(kivpcre_execute(x, subject.c_str(), &m, &s), 0);
    EXPECT_EQ(last_line(), "too many substrings, max: 255");
    ASSERT_EQ(atomarray_getsize(m), 2);
    kiv_atom g{};
    atomarray_getindex(m, 1, &g);
    EXPECT_EQ(atomarray_getsize(static_cast<kiv_atomarray *>(atom_getobj(&g))), 255);
    EXPECT_STREQ(string_getptr(s), "a");
    object_free(s);
    object_free(m);
    kivpcre_free(x);
}

// A hostile pattern ends with a limit error instead of running on.
TEST_F(Regexp, CatastrophicPatternsReturnAnError)
{
    kivpcre *x = kivpcre_new("(a+)+$", "-");
    kiv_atomarray *m = nullptr;
    kiv_string *s = nullptr;
    const std::string subject = std::string(40, 'a') + "!";
    EXPECT_EQ(kivpcre_execute(x, subject.c_str(), &m, &s), KIVPCRE_ERR_MATCHLIMIT);
    EXPECT_EQ(m, nullptr);
    EXPECT_EQ(s, nullptr);
    // Deep backtracking is bounded as well.
    EXPECT_EQ(kivpcre_set(x, "(?:a|b)*\\d"), 0);
    const std::string deep(KIVPCRE_DEPTH_LIMIT + 1000, 'a');
    EXPECT_EQ(kivpcre_execute(x, deep.c_str(), &m, &s), KIVPCRE_ERR_DEPTHLIMIT);
    EXPECT_EQ(m, nullptr);
    kivpcre_free(x);
}

// The subject is checked as UTF-8 as a whole by the first search.
TEST_F(Regexp, InvalidUtf8Subject)
{
    kivpcre *x = kivpcre_new("a", "-");
    kiv_atomarray *m = nullptr;
    kiv_string *s = nullptr;
    kiv_err rc = kivpcre_execute(x, "aa\xff" "a", &m, &s);
    EXPECT_LT(rc, -1);
    EXPECT_EQ(m, nullptr);
    EXPECT_EQ(s, nullptr);
    kivpcre_free(x);
}

// Through the class registry and method calls, as the console filter and the
// snapshot list use it.
TEST_F(Regexp, ByClassNameAndMethods)
{
    kiv_class *c = class_findbyname(gensym("nobox"), gensym("kivpcre"));
    ASSERT_NE(c, nullptr);
    void *x = object_new(gensym("nobox"), gensym("kivpcre"), (void *)"\\[(\\d.*)\\]$", nullptr);
    ASSERT_NE(x, nullptr);
    kiv_atomarray *m = nullptr;
    kiv_string *s = nullptr;
    void *rc = object_method(x, gensym("execute"), (void *)"snap[3]", &m, &s);
    EXPECT_EQ(rc, nullptr);
    EXPECT_EQ(array_text(m), "'[3]' [3]");
    EXPECT_EQ(s, nullptr);
    object_free(m);
    object_method(x, gensym("set"), (void *)"n");
    object_method(x, gensym("set_substitution_string"), (void *)"N");
    rc = object_method(x, gensym("execute"), (void *)"snap[3]", &m, &s);
    EXPECT_EQ(rc, nullptr);
    ASSERT_NE(s, nullptr);
    EXPECT_STREQ(string_getptr(s), "sNap[3]");
    object_free(s);
    object_free(m);
    rc = object_method(x, gensym("execute"), (void *)"xyz", &m, &s);
    EXPECT_EQ(reinterpret_cast<intptr_t>(rc), -1);
    object_free(x);
}

} // namespace

// The class is registered by kernel start-up, so it is made by its name.
TEST_F(Regexp, TheClassIsThereAfterStartUp)
{
    kiv_class *c = class_findbyname(gensym("nobox"), gensym("kivpcre"));
    ASSERT_NE(c, nullptr);
    void *x = object_new(gensym("nobox"), gensym("kivpcre"), const_cast<char *>("a+"));
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(object_classname(x), gensym("kivpcre"));
    freeobject(x);
    kivpcre_initclass(); // again: nothing changes
    EXPECT_EQ(class_findbyname(gensym("nobox"), gensym("kivpcre")), c);
}
