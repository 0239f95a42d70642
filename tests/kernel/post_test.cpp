// Posting: cuts, finished texts, line kinds, the error count, the echo switch
// and the console line store behind it.
#include <gtest/gtest.h>

#include <kiv/kiv_atom.h>
#include <kiv/kiv_console.h>
#include <kiv/kiv_post.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_sched.h>
#include <kiv/kiv_systhread.h>

#include "kernel/console/post_internal.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// A console line copied out of the store. The string owns its text, so a test can keep it while
// later posts or a clear change the store.
struct Line {
    std::string text;
    kiv_console_line rec;
};

// Reads the newest line. Index 0 is the oldest, so the newest of n lines is n - 1. An empty store
// gives empty text and a zeroed record.
Line last_line()
{
    Line l{};
    kiv_atom_long n = console_lines_count();
    if (n == 0)
        return l;
    // Far more room than the 2047 bytes a formatted post may keep, so the lengths measured by the
    // tests come from the posting code and not from this copy.
    std::vector<char> buf(8192);
    console_lines_get(n - 1, &l.rec, buf.data(), buf.size());
    l.text = buf.data();
    return l;
}

// Everything the code under test writes to standard error.
class StderrCapture {
public:
    // Redirects descriptor 2 itself, which also catches writes that bypass the stderr stream. The
    // flush comes first so that text buffered earlier still goes to the real channel.
    StderrCapture()
    {
        std::fflush(stderr);
        m_file = std::tmpfile();
        m_saved = dup(2);
        dup2(fileno(m_file), 2);
    }
    // Puts standard error back and returns what was caught. Call it once per capture, because it
    // closes both the saved descriptor and the temporary file.
    std::string finish()
    {
        // Must precede the dup2, or text still buffered would go to the restored channel and be
        // missing from the result.
        std::fflush(stderr);
        dup2(m_saved, 2);
        close(m_saved);
        std::string out;
        // The duplicated descriptor shares its file offset with m_file, so after the writes the
        // position is at the end.
        std::rewind(m_file);
        // An int, so that EOF stays distinct from the byte 0xFF.
        int c;
        while ((c = std::fgetc(m_file)) != EOF)
            out += char(c);
        std::fclose(m_file);
        return out;
    }

private:
    FILE *m_file;
    int m_saved;
};

class Post : public ::testing::Test {
protected:
    // The line store and the echo switch outlive a test, so both are reset here. The error count
    // and the forwarding switch are not: tests that use those set them themselves.
    void SetUp() override
    {
        systhread_init();
        console_lines_clear();
        post_setecho(0);
    }
};

} // namespace

TEST_F(Post, FormatsAndCutsAt2047)
{
    std::string big(3000, 'x');
    post("%s", big.c_str());
    EXPECT_EQ(last_line().text, std::string(2047, 'x'));
    // The "!" would be character 3001, so the cut drops it along with the last 953 x's.
    object_error(nullptr, "%s!", big.c_str());
    EXPECT_EQ(last_line().text.size(), 2047u);
    post("n=%d f=%.1f s=%s", 3, 0.5, "ok");
    EXPECT_EQ(last_line().text, "n=3 f=0.5 s=ok");
}

TEST_F(Post, CutNeverSplitsAUtf8Character)
{
    // Byte 2047 is the lead byte C3 and byte 2048 its continuation A9. Keeping 2047 bytes would
    // leave half a character, so the text ends at 2046.
    std::string text(2046, 'a');
    text += "\xC3\xA9tail"; // é straddles byte 2047
    post("%s", text.c_str());
    EXPECT_EQ(last_line().text, std::string(2046, 'a'));
    // E2 82 opens a three-byte character that lacks its last byte, so the length falls back to 2.
    // With AC present, all 5 bytes stay.
    EXPECT_EQ(kiv_utf8_cutlength("ab\xE2\x82", 4), 2u);
    EXPECT_EQ(kiv_utf8_cutlength("ab\xE2\x82\xAC", 5), 5u);
    EXPECT_EQ(kiv_utf8_cutlength("abc", 3), 3u);
}

// Text that arrives through "%s" or as a finished string may contain percent signs. A second
// formatting pass would read arguments that were not passed, and "%n" would even write through
// one.
TEST_F(Post, FinishedTextIsNotFormattedAgain)
{
    post("%s", "100%d %s");
    EXPECT_EQ(last_line().text, "100%d %s");
    object_error(nullptr, "%s", "%d%n");
    EXPECT_EQ(last_line().text, "%d%n");
    object_warn(nullptr, "%s", "%x");
    EXPECT_EQ(last_line().text, "%x");
    object_bug(nullptr, "%s", "%p");
    EXPECT_EQ(last_line().text, "%p");
    poststring("50% %s");
    EXPECT_EQ(last_line().text, "50% %s");
    object_error_obtrusive(nullptr, "%s", "%s%s");
    EXPECT_EQ(last_line().text, "%s%s");
    error_sym(nullptr, gensym("%d"));
    EXPECT_EQ(last_line().text, "%d");
}

TEST_F(Post, KindsAndFlags)
{
    int dummy;
    struct Case {
        // Lambdas without captures convert to plain function pointers, so one table can drive
        // calls with different signatures.
        void (*fn)(void *);
        int kind;
    } cases[] = {
        {[](void *x) { object_post(x, "p"); }, 0},  {[](void *x) { object_error(x, "e"); }, 1},
        {[](void *x) { object_warn(x, "w"); }, 2},  {[](void *x) { object_bug(x, "b"); }, 3},
        {[](void *) { post("p"); }, 0},             {[](void *) { error("e"); }, 1},
        {[](void *) { post_warning("w"); }, 2},     {[](void *) { post_bug("b"); }, 3},
        {[](void *) { post_displayrecent(); }, 3},  {[](void *x) { post_sym(x, gensym("s")); }, 0},
        {[](void *x) { error_sym(x, gensym("s")); }, 1},
    };
    // Kind 0 is a plain post, 1 an error, 2 a warning and 3 a bug, with or without a source
    // object. The flags are 7 in each case.
    for (const Case &c : cases) {
        c.fn(&dummy);
        Line l = last_line();
        EXPECT_EQ(l.rec.kind, c.kind) << l.text;
        EXPECT_EQ(l.rec.flags, 7) << l.text;
    }
    object_post(&dummy, "mine");
    EXPECT_EQ(last_line().rec.source, &dummy);
    post_displayrecent();
    EXPECT_EQ(last_line().text, "post_displayrecent: deprecated and no longer supported");
}

TEST_F(Post, ErrorCountMovesOnErrorsOnly)
{
    errorcount_set(0);
    error("one");
    EXPECT_EQ(errorcount_get(), 1u);
    object_warn(nullptr, "warn");
    post_warning("warn");
    post("post");
    object_post(nullptr, "post");
    object_bug(nullptr, "bug");
    post_bug("bug");
    cpost("debug only\n");
    // Seven calls that are not errors, cpost among them, leave the count at 1. The three error
    // forms below then bring it to 4.
    EXPECT_EQ(errorcount_get(), 1u);
    object_error(nullptr, "two");
    error_sym(nullptr, gensym("three"));
    object_error_obtrusive(nullptr, "four");
    EXPECT_EQ(errorcount_get(), 4u);
    errorcount_set(0);
    object_error(nullptr, "x");
    EXPECT_EQ(errorcount_get(), 1u);
}

TEST_F(Post, EchoSwitchCopiesLinesToTheDebugChannel)
{
    EXPECT_EQ(post_setecho(1), 0);
    StderrCapture cap;
    post("echo %d", 1);
    error("echo err");
    object_bug(nullptr, "echo bug");
    // Warnings stay out of the echo even while the switch is on, so only three lines are expected.
    object_warn(nullptr, "not echoed");
    std::string out = cap.finish();
    EXPECT_EQ(post_setecho(0), 1);
    EXPECT_EQ(out, "echo 1\necho err\necho bug\n");

    StderrCapture quiet;
    post("silent");
    EXPECT_EQ(quiet.finish(), "");
}

TEST_F(Post, CpostGoesToTheDebugChannelOnly)
{
    kiv_atom_long before = console_lines_count();
    StderrCapture cap;
    // The format brings its own newline, whereas echoed posts get one added.
    EXPECT_EQ(cpost("debug %s %d\n", "line", 2), 0);
    EXPECT_EQ(cap.finish(), "debug line 2\n");
    EXPECT_EQ(console_lines_count(), before);
}

TEST_F(Post, OldCalls)
{
    // Nonzero start values prove that the call writes both zeros.
    int16_t x = 5, y = 6;
    EXPECT_EQ(post_getpos(&x, &y), 0);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    EXPECT_EQ(post_getpos(nullptr, nullptr), 0);
    xsetpost();
    EXPECT_EQ(last_line().text, "");
    EXPECT_EQ(last_line().rec.kind, 0);
}

TEST_F(Post, PostAtomUsesThePostingForm)
{
    kiv_atom a;
    atom_setlong(&a, 12);
    postatom(&a);
    EXPECT_EQ(last_line().text, "12 "); // the posting form keeps its blank
    kiv_atom_long n = console_lines_count();
    a.type = KIV_A_SEMI;
    postatom(&a); // empty text: nothing posted
    EXPECT_EQ(console_lines_count(), n);
}

TEST_F(Post, PostSymFromAnotherThread)
{
    // The main thread blocks in join before it pumps, so post_sym must hand the text over and
    // return. Waiting for the post to happen would hang here.
    std::thread t([] { post_sym(nullptr, gensym("from a worker")); });
    t.join();
    // posted on the main thread, by the pump
    for (int i = 0; i < 200 && last_line().text != "from a worker"; ++i)
        mainthread_pump_run(10);
    EXPECT_EQ(last_line().text, "from a worker");
}

TEST_F(Post, RelayMessageLeadsWithTheObjectName)
{
    kiv_atom av[8];
    // The result is the number of atoms written: the symbol "bad", the long 3 and the symbol
    // "args".
    EXPECT_EQ(post_relaymessage(nullptr, "bad 3 args", av, 8), 3);
    EXPECT_EQ(av[0].w.s, gensym("bad"));
    EXPECT_EQ(av[1].w.l, 3);
    int dummy;
    // A source object puts one more symbol in front, ending in a colon, so a single word gives two
    // atoms.
    EXPECT_EQ(post_relaymessage(&dummy, "oops", av, 8), 2);
    EXPECT_EQ(av[0].type, KIV_A_SYM);
    EXPECT_EQ(std::string(av[0].w.s->name).back(), ':');
    // Four words with room for two atoms: the result is limited to 2.
    EXPECT_EQ(post_relaymessage(nullptr, "a b c d", av, 2), 2);
}

TEST_F(Post, SwitchSettersReturnTheOldValue)
{
    EXPECT_EQ(post_setforwarding(1), 0);
    post("forwarded"); // no subscribers yet: still a plain post
    EXPECT_EQ(last_line().text, "forwarded");
    EXPECT_EQ(post_getforwarding(), 1);
    // SetUp leaves this switch alone, so the test turns it off again for those that follow.
    EXPECT_EQ(post_setforwarding(0), 1);
    EXPECT_EQ(post_getecho(), 0);
}

TEST_F(Post, SeamsFailPlainly)
{
    // Prefilled, so the empty string afterwards shows that a failed call clears the buffer.
    char url[32] = "x";
    EXPECT_EQ(path_tofileurl_sized("a.kivhelp", url, sizeof url), -1);
    EXPECT_STREQ(url, "");
    console_open();
    kiv_atom_long n = console_lines_count();
    int d;
    post_dictionary(nullptr, &d);
    EXPECT_EQ(console_lines_count(), n);
}

// ---- the line store ----

TEST_F(Post, StoreStripsTrailingLineEnds)
{
    object_poststring(nullptr, 0, 7, "text\r\n");
    EXPECT_EQ(last_line().text, "text");
    object_poststring(nullptr, 0, 7, "\n");
    EXPECT_EQ(last_line().text, "");
    // Only the line ends at the tail go, however many there are. The inner one stays.
    object_poststring(nullptr, 0, 7, "in\nside\n\n");
    EXPECT_EQ(last_line().text, "in\nside");
    object_poststring(nullptr, 0, 7, nullptr);
    EXPECT_EQ(last_line().text, "");
}

TEST_F(Post, StoreKindsAndProblems)
{
    // A baseline, because SetUp does not set this count itself. Only the growth is checked.
    kiv_uint32 p0 = console_lines_problemcount();
    // Kind 4 lies outside the four known kinds and is stored as 0, while the unusual flags value
    // 23 below is kept as given.
    object_poststring(nullptr, 4, 7, "watch");
    EXPECT_EQ(last_line().rec.kind, 0);
    object_poststring(nullptr, 0, 23, "dict");
    EXPECT_EQ(last_line().rec.flags, 23);
    EXPECT_EQ(console_lines_problemcount(), p0);
    object_poststring(nullptr, 1, 7, "e");
    object_poststring(nullptr, 2, 7, "w");
    object_poststring(nullptr, 3, 7, "b");
    EXPECT_EQ(console_lines_problemcount(), p0 + 3);
}

TEST_F(Post, StoreReadingApi)
{
    object_poststring(nullptr, 0, 7, "first");
    object_poststring(nullptr, 1, 7, "second line");
    EXPECT_EQ(console_lines_count(), 2);
    // Room for three characters and the terminator. A shortened copy still counts as success and
    // returns 0.
    char small[4];
    kiv_console_line rec;
    EXPECT_EQ(console_lines_get(1, &rec, small, sizeof small), 0);
    EXPECT_STREQ(small, "sec");
    EXPECT_EQ(rec.kind, 1);
    EXPECT_GE(rec.time, 0.0);
    EXPECT_EQ(console_lines_get(2, &rec, small, sizeof small), -1);
    EXPECT_EQ(console_lines_get(-1, nullptr, nullptr, 0), -1);
    console_lines_clear();
    EXPECT_EQ(console_lines_count(), 0);
}

TEST_F(Post, StoreKeepsTheMostRecentLines)
{
    // The store holds 10000 lines, so posting 0 to 10004 pushes out the five oldest and "5" moves
    // to index 0.
    for (int i = 0; i < 10005; i++)
        object_poststring(nullptr, 0, 7, std::to_string(i).c_str());
    EXPECT_EQ(console_lines_count(), 10000);
    char text[16];
    console_lines_get(0, nullptr, text, sizeof text);
    EXPECT_STREQ(text, "5");
}

TEST_F(Post, ListenerSeesEveryLineOnceAndMayPost)
{
    // Static, so that the lambda can use it without a capture and still convert to a plain
    // function pointer. Being static, it must be cleared on each run.
    static std::vector<std::string> seen;
    seen.clear();
    console_lines_setlistener(
        [](void *ctx, const kiv_console_line *line, const char *text) {
            seen.push_back(text);
            EXPECT_EQ(ctx, &seen);
            // Posting from inside the listener must neither deadlock nor call it again. If it were
            // heard, seen would get a third entry.
            if (line->kind == 1)
                post("from listener"); // stored, not heard again
        },
        &seen);
    post("a");
    error("b");
    console_lines_setlistener(nullptr, nullptr);
    post("c");
    EXPECT_EQ(seen, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(last_line().text, "c");
    // The lines are "a", "b", "from listener" and "c".
    EXPECT_EQ(console_lines_count(), 4);
}

TEST_F(Post, PostingFromManyThreads)
{
    errorcount_set(0);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; t++)
        threads.emplace_back([] {
            for (int i = 0; i < 200; i++)
                error("e %d", i);
        });
    for (std::thread &t : threads)
        t.join();
    // 8 threads times 200 errors. The total stays below the store's 10000 lines, so a smaller line
    // count would mean a lost post and not a dropped old line.
    EXPECT_EQ(errorcount_get(), 1600u);
    EXPECT_EQ(console_lines_count(), 1600);
}
