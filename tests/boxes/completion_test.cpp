// Name completion of the object box: the typing mode, the candidates of a
// query in the default and a custom name space, the name put in place, the
// ranking with history and winners, and the history an entered text leaves.
#include "box_test_util.h"

#include <kiv/kiv_hashtab.h>
#include <kiv/kiv_receiver.h>

#include "boxes/newobj_completion.h"
#include "kiv_test_tempdir.h"

#include <string>
#include <vector>

using namespace btest;
using kivtest::ConsoleMark;

namespace {

// Turns n symbols into strings so that gtest can compare and print whole lists. A null symbol
// shows as "(null)", and with n 0 the array is not read, so it may be null.
std::vector<std::string> texts(kiv_symbol **names, kiv_atom_long n)
{
    std::vector<std::string> v;
    for (kiv_atom_long i = 0; i < n; i++)
        v.push_back(names[i] ? names[i]->name : "(null)");
    return v;
}

// names and kinds run in parallel. The history table is handed on to the caller, who releases it
// with freeobject when it is not null.
struct Query {
    std::vector<std::string> names, kinds;
    kiv_hashtab *history = nullptr;
};

Query query(void *box, const char *text, kiv_atom_long mode)
{
    kiv_atom_long n = 0;
    kiv_symbol **names = nullptr, **kinds = nullptr;
    Query q;
    // The box answers through the four addresses, so n, both arrays and the table start as zero or
    // null, and a box that writes nothing gives empty lists. The strings are copied out before the
    // two arrays are released.
    object_method(box, S("autocompletion_query"), const_cast<char *>(text), reinterpret_cast<void *>(mode), &n,
                  &names, &kinds, &q.history);
    q.names = texts(names, n);
    q.kinds = texts(kinds, n);
    sysmem_freeptr(names);
    sysmem_freeptr(kinds);
    return q;
}

void add_names()
{
    // SetUp runs before each test, but the static initialiser adds the names once per process.
    // Their order counts: the expected lists below repeat it, with "ctpak" before "ctpack" and
    // "ctpa".
    static bool done = [] {
        for (const char *n : {"ctpak", "ctpack", "ctpa", "ctpanel", "ctspat", "ctzip"})
            nametab_add(S(n), S(n), S(n), nullptr);
        return true;
    }();
    (void)done;
}

struct Completion : BoxTest {
    void SetUp() override
    {
        BoxTest::SetUp();
        add_names();
    }
};

} // namespace

TEST_F(Completion, TheTokenModeLooksAtEveryLaterWord)
{
    kiv_jbox *b = newobj(p, "btest_counter");
    // Mode 0 is the caret in the first word, 1 a later word, and 2 a text with an @ word. In
    // "metro 100 @on 1" caret 7 is still inside "100", yet the later "@on" makes it 2. Caret 12 in
    // "route a @b" lies past the end of its 10 characters. start is where the first word begins, 2
    // after two leading spaces.
    struct Row {
        const char *text;
        kiv_atom_long caret, mode, start;
    } rows[] = {
        {"metro", 3, 0, 0},       {"  metro 100", 4, 0, 2}, {"metro 100", 2, 0, 0},   {"metro 100", 7, 1, 0},
        {"metro 100 @on 1", 7, 2, 0}, {"route a @b", 12, 2, 0}, {"metro @active 1 200", 17, 2, 0},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.text);
        kiv_atom_long start = -1;
        auto mode = reinterpret_cast<kiv_ptr_int>(
            object_method(b, S("tokenmode"), const_cast<char *>(r.text), reinterpret_cast<void *>(r.caret), &start));
        EXPECT_EQ(mode, r.mode);
        EXPECT_EQ(start, r.start);
    }
}

TEST_F(Completion, TheNameGoesInPlaceOfTheFirstWord)
{
    kiv_jbox *b = newobj(p, "btest_counter");
    // Arguments after the first word stay, while spaces before it go: "pa 1 2" becomes "pack 1 2",
    // but "  pa" becomes "pack". Both positions returned equal the length of the name, 4 for
    // "pack", so they mark an empty range right behind it.
    struct Row {
        const char *current, *name, *expect;
    } rows[] = {{"pa 1 2", "pack", "pack 1 2"}, {"  pa", "pack", "pack"}, {"", "metro", "metro"}};
    for (const Row &r : rows) {
        char *out = nullptr;
        kiv_atom_long a = -1, z = -1;
        object_method(b, S("replacenametext"), S(r.name), const_cast<char *>(r.current), nullptr, &out, &a, &z);
        ASSERT_NE(out, nullptr);
        EXPECT_STREQ(out, r.expect);
        EXPECT_EQ(a, kiv_atom_long(std::strlen(r.name)));
        EXPECT_EQ(z, a);
        sysmem_freeptr(out);
    }
}

TEST_F(Completion, TheDefaultNameSpaceNeedsTwoCharacters)
{
    kiv_jbox *b = newobj(p, "btest_counter");
    EXPECT_TRUE(query(b, "c", 0).names.empty());
    const Query first = query(b, "ctpa", 0);
    // Mode 0 matches from the start of the name, so "ctspat" and "ctzip" drop out and the rest
    // keep the order in which add_names added them.
    EXPECT_EQ(first.names, (std::vector<std::string>{"ctpak", "ctpack", "ctpa", "ctpanel"}));
    EXPECT_EQ(first.kinds, std::vector<std::string>(4, "object"));
    EXPECT_NE(first.history, nullptr);
    if (first.history)
        freeobject(first.history);
    // with two characters the second section holds every name holding them
    Query two = query(b, "pa", 1);
    // Mode 1 also finds the text inside a name: "ctspat" holds "pa" at index 3 and comes in, while
    // "ctzip" does not hold it.
    EXPECT_EQ(two.names, (std::vector<std::string>{"ctpak", "ctpack", "ctpa", "ctpanel", "ctspat"}));
    if (two.history)
        freeobject(two.history);
    // three or more: the window asks with mode 2, which lists nothing
    Query three = query(b, "ctp", 2);
    // Four of the added names begin with "ctp", so the empty list comes from the mode and not from
    // a lack of matches.
    EXPECT_TRUE(three.names.empty());
    if (three.history)
        freeobject(three.history);
    // case matters
    Query upper = query(b, "CTPA", 0);
    EXPECT_TRUE(upper.names.empty());
    if (upper.history)
        freeobject(upper.history);
}

TEST_F(Completion, ACustomNameSpaceListsFromOneCharacter)
{
    for (const char *n : {"qa", "qb", "xqa"}) {
        kiv_class *c = class_new(n, kmeth(counter_new), nullptr, sizeof(Counter), nullptr, 0);
        class_register(S("ctestspace"), c);
    }
    kiv_jbox *b = newobj(p, "btest_counter");
    auto *pp = static_cast<kiv_patcher *>(p);
    // The query follows the patcher's name space, so changing this field is enough to make the box
    // list the three classes registered above.
    pp->classnamespace = S("ctestspace");
    Query q = query(b, "q", 0);
    EXPECT_EQ(q.names, (std::vector<std::string>{"qa", "qb"}));
    EXPECT_EQ(q.kinds, std::vector<std::string>(2, "object"));
    EXPECT_EQ(q.history, nullptr);
    // In mode 1 a name that begins with the text is left out: "qa" itself is missing and only
    // "xqa" remains. One character is too short for this mode, so "q" lists nothing although "xqa"
    // holds it.
    EXPECT_EQ(query(b, "qa", 1).names, (std::vector<std::string>{"xqa"}));
    EXPECT_TRUE(query(b, "q", 1).names.empty());
    EXPECT_TRUE(query(b, "Q", 0).names.empty());
    pp->classnamespace = S("box");
}

TEST_F(Completion, RankingTable)
{
    kivtest::TempDir folder("ctwin");
    // "zpa" is listed among the losers, yet the first row expects it in front, because an exact
    // match counts for more. That row types "ZPA", so the match ignores case.
    folder.write("winners.json", "{ \"objects\" : { \"winners\" : [ \"zwin\", \"rwin\" ], \"losers\" : [ \"zpa\" ] } }");
    AutoCompletionRanking::loadWinnersFrom(folder.id());
    // The rows depend on the loaded winners, so the test stops here if the file was not read.
    ASSERT_TRUE(AutoCompletionRanking::isWinner(S("zwin")));
    struct Row {
        const char *what, *typed;
        std::vector<std::string> in;
        std::vector<std::pair<const char *, kiv_atom_long>> history;
        std::vector<std::string> out;
    };
    // Worked example: with counters za 2 and zc 9, zc moves to the front and za stays ahead of zb.
    // When "z" is typed and only "zplain" begins with it, the counter 7 of "rhist" does not carry
    // it past "zplain", only past the winner "rwin".
    const Row rows[] = {
        {"exact match first, given last", "ZPA", {"zpa1", "zpa2", "zpa"}, {}, {"zpa", "zpa1", "zpa2"}},
        {"history beats a winner", "z", {"zwin", "zhist", "zplain"}, {{"zhist", 5}}, {"zhist", "zwin", "zplain"}},
        {"the larger counter first", "z", {"za", "zb", "zc"}, {{"za", 2}, {"zc", 9}}, {"zc", "za", "zb"}},
        {"a winner beats the table's order", "z", {"zplain", "zwin"}, {}, {"zwin", "zplain"}},
        {"only among prefix matches", "z", {"rwin", "zplain", "rhist"}, {{"rhist", 7}}, {"zplain", "rhist", "rwin"}},
        {"no prefix match: history of the rest", "q", {"rwin", "rhist"}, {{"rhist", 1}}, {"rhist", "rwin"}},
        {"no prefix match: a winner of the rest", "q", {"rplain", "rwin"}, {}, {"rwin", "rplain"}},
        {"nothing special keeps the order", "z", {"zb", "za", "q"}, {}, {"zb", "za", "q"}},
    };
    ConsoleMark mark;
    for (const Row &r : rows) {
        SCOPED_TRACE(r.what);
        std::vector<kiv_symbol *> names;
        for (const std::string &n : r.in)
            names.push_back(S(n.c_str()));
        kiv_hashtab *h = hashtab_new(0);
        for (const auto &[n, v] : r.history)
            hashtab_storelong(h, S(n), v);
        // The ranking reorders the array in place, so the same vector is read back afterwards. The
        // history table is new for each row, which keeps one row's counters out of the next.
        AutoCompletionRanking::rankCandidates(r.typed, names.data(), kiv_atom_long(names.size()), h);
        EXPECT_EQ(texts(names.data(), kiv_atom_long(names.size())), r.out);
        freeobject(h);
    }
    EXPECT_FALSE(mark.has("we lost"));
    // a folder without the file: no winners, nothing posted
    kivtest::TempDir empty("ctnowin");
    ConsoleMark quiet;
    // Loading replaces the winners held for the whole process: "zwin" was a winner until here and
    // is none afterwards.
    AutoCompletionRanking::loadWinnersFrom(empty.id());
    EXPECT_FALSE(AutoCompletionRanking::isWinner(S("zwin")));
    EXPECT_TRUE(quiet.lines().empty());
}

TEST_F(Completion, AnEnteredClassNameBecomesTheHistoryWinner)
{
    // "pak" is added before "pack", so the table's order alone would not put "pack" first; the
    // counter left by the two entered texts has to do it.
    nametab_add(S("pak"), S("pak"), S("pak"), nullptr);
    nametab_add(S("pack"), S("pack"), S("pack"), nullptr);
    kiv_jbox *b = newobj(p, "btest_counter");
    for (int i = 0; i < 2; i++) {
        kiv_jbox *typed = newobj(p, "btest_counter");
        object_method(typed->b_textfield, S("settext"), const_cast<char *>("pack 1 2"));
        object_method(typed, S("enter"));
    }
    Query q = query(b, "pa", 0);
    ASSERT_NE(q.history, nullptr);
    kiv_atom_long used = 0;
    // The lookup returns 0 when the key is found. The key is "pack" without its arguments "1 2",
    // and used starts at 0 so that a counter never written fails the next check.
    EXPECT_EQ(hashtab_lookuplong(q.history, S("pack"), &used), 0);
    EXPECT_GT(used, 0);
    std::vector<kiv_symbol *> names;
    for (const std::string &n : q.names)
        names.push_back(S(n.c_str()));
    ASSERT_FALSE(names.empty());
    AutoCompletionRanking::rankCandidates("pa", names.data(), kiv_atom_long(names.size()), q.history);
    EXPECT_STREQ(names[0]->name, "pack");
    freeobject(q.history);
}

namespace {

// Records what reaches the collection's side, passing the rest on.
struct RecentLog final : kiv::boxes::CompletionSources {
    // Not owned: it is the source that was in place before, and the test puts it back.
    kiv::boxes::CompletionSources *real;
    std::vector<std::string> log;
    explicit RecentLog(kiv::boxes::CompletionSources *r) : real(r) {}
    void namespace_names(void *box, kiv_symbol *ns, const char *text, kiv_atom_long mode, kiv_atom_long *count,
                         kiv_symbol ***names, kiv_symbol ***kinds) override
    {
        real->namespace_names(box, ns, text, mode, count, names, kinds);
    }
    std::vector<std::pair<kiv_symbol *, kiv_atom_long>> history(kiv_symbol *c, const char *part) override
    {
        return real->history(c, part);
    }
    void history_add(kiv_symbol *c, kiv_symbol *text, kiv_symbol *kind) override
    {
        // Only noted and not passed to real, so the test leaves the real history unchanged.
        log.push_back(std::string("history ") + c->name + " " + text->name + " " + kind->name);
    }
    bool recent_push(kiv_symbol *ns, kiv_symbol *text) override
    {
        log.push_back(std::string("recent ") + ns->name + " " + text->name);
        // The entry just added is counted. At the first push the log holds 2 entries, so the
        // answer is true and a save follows; at the second it holds 5, so the answer is false and
        // no save is expected.
        return log.size() < 3; // the second push changes nothing
    }
    void recent_save(kiv_symbol *ns) override { log.push_back(std::string("save ") + ns->name); }
};

} // namespace

TEST_F(Completion, EnteringATextRecordsItsClassNameAndPushesTheText)
{
    kiv::boxes::CompletionSources &real = kiv::boxes::completion_sources();
    RecentLog rec(&real);
    kiv::boxes::set_completion_sources(&rec);
    for (int i = 0; i < 2; i++) {
        kiv_jbox *typed = newobj(p, "btest_counter");
        object_method(typed->b_textfield, S("settext"), const_cast<char *>("btest_counter 3"));
        object_method(typed, S("enter"));
    }
    // rec lives on this stack frame, so the real sources must be back in place before the test
    // returns.
    kiv::boxes::set_completion_sources(&real);
    EXPECT_EQ(rec.log, (std::vector<std::string>{"history newobj btest_counter object", "recent box btest_counter 3",
                                                 "save box", "history newobj btest_counter object",
                                                 "recent box btest_counter 3"}));
}
