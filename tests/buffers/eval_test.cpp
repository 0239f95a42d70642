// Evaluation of message buffers and atom arrays: receivers, separators, "$"
// arguments and their errors, the message size limit.
#include <gtest/gtest.h>

#include <kiv/kiv_atomarray.h>
#include <kiv/kiv_post.h>

#include "buffers_support.h"
#include "kernel/buffers/binbuf_private.h"

#include <cstring>

using namespace buftest;

namespace {

// Parses message text into a buffer, evaluates it, and compares the lines that two recorder
// objects log with the expected ones. Both recorders are bound to symbols, so the evaluator finds
// them by the names written in the text. The log is one list shared by the whole process and must
// be cleared before each evaluation whose lines are checked. Errors are read from the console
// through a mark set before the evaluation.
class BinbufEval : public ::testing::Test {
protected:
    void SetUp() override
    {
        kivtest::ensure_kernel();
        m_a = make_recorder("buf_a");
        m_b = make_recorder("buf_b");
        // A binding left on this name would receive the messages that the unbound receiver test
        // expects to be dropped.
        gensym("buf_nobody")->thing = nullptr;
        log().clear();
    }
    void TearDown() override
    {
        // The symbols outlive the fixture, so they are unbound first and never point to a freed
        // recorder.
        gensym("buf_a")->thing = nullptr;
        gensym("buf_b")->thing = nullptr;
        freeobject(m_a);
        freeobject(m_b);
    }
    std::vector<std::string> eval(const char *text, std::vector<kiv_atom> args = {}, void *receiver = nullptr)
    {
        kiv_binbuf *b = binbuf_new();
        EXPECT_EQ(binbuf_text_ptr(b, text, kiv_atom_long(std::strlen(text))), 0);
        log().clear();
        binbuf_eval(b, kiv_atom_long(args.size()), args.data(), receiver);
        freeobject(b);
        // Returned by value, so a later clear of the shared log leaves this result alone.
        return log();
    }
    void *m_a = nullptr, *m_b = nullptr;
};

using Lines = std::vector<std::string>;

TEST_F(BinbufEval, ReceiversAfterSeparators)
{
    // The comma keeps the receiver, so "bar x" still goes to buf_a, while a semicolon makes the
    // next atom name a new one. A message that starts with a number gets its selector from its
    // content: float for 2.5, list for 1 2.
    EXPECT_EQ(eval("buf_a foo 1; buf_b 2.5; buf_a 1 2, bar x"),
              (Lines{"buf_a: foo 1", "buf_b: float 2.5", "buf_a: list 1 2", "buf_a: bar x"}));
    // with a receiver given, the first message goes to it
    EXPECT_EQ(eval("hello 3; buf_b 4", {}, m_a), (Lines{"buf_a: hello 3", "buf_b: int 4"}));
    // empty messages are skipped
    EXPECT_EQ(eval(";; buf_a x;;"), (Lines{"buf_a: x"}));
}

TEST_F(BinbufEval, DollarArgumentsArePadded)
{
    Console con;
    // Only two arguments are given, so $3 and $9 each become 0.
    EXPECT_EQ(eval("buf_a $1 $2 $3 $9", {S("p"), L(7)}), (Lines{"buf_a: p 7 0 0"}));
    // a dollar symbol: argument 1's text, then the rest
    EXPECT_EQ(eval("buf_a $1x y$1", {S("ab")}), (Lines{"buf_a: abx y$1"}));
    // $10 is one number: out of range, written as the symbol $10
    EXPECT_EQ(eval("buf_a $10", {L(1), L(2)}), (Lines{"buf_a: $10"}));
    EXPECT_TRUE(con.has("\"$\" variable out of range"));
    // a receiver named by an argument
    EXPECT_EQ(eval("$1 go", {S("buf_b")}), (Lines{"buf_b: go"}));
}

TEST_F(BinbufEval, UnboundReceiverPostsAndContinues)
{
    Console con;
    // The comma part "y" is dropped together with "x", since it shares the missing receiver.
    EXPECT_EQ(eval("buf_nobody x, y; buf_a z"), (Lines{"buf_a: z"}));
    EXPECT_TRUE(con.has("buf_nobody: no such object"));
    // A fresh mark, so lines posted by the evaluation above cannot satisfy the next check.
    Console con2;
    EXPECT_EQ(eval("$1 x; buf_a ok", {L(3)}), (Lines{"buf_a: ok"}));
    EXPECT_TRUE(con2.has("3: not a symbol"));
    Console con3;
    EXPECT_EQ(eval("1 x; buf_b ok"), (Lines{"buf_b: ok"}));
    EXPECT_TRUE(con3.has("1: not a symbol"));
}

TEST_F(BinbufEval, MessageLimit)
{
    kiv_binbuf *b = binbuf_new();
    std::vector<kiv_atom> v = {S("buf_a"), S("m")};
    v.resize(4097, L(1)); // receiver + 4096 atoms
    binbuf_grow(b, kiv_atom_long(v.size()), v.data(), false);
    log().clear();
    binbuf_eval(b, 0, nullptr, nullptr);
    ASSERT_EQ(log().size(), 1u);
    EXPECT_EQ(log()[0].substr(0, 12), "buf_a: m 1 1");

    binbuf_reset(b);
    // One atom more than the size that just passed: 4097 after the receiver. The whole message is
    // dropped, not cut short, and evaluation resumes after the semicolon.
    v.push_back(L(1));
    kiv_atom semi = T(KIV_A_SEMI);
    v.push_back(semi);
    v.push_back(S("buf_b"));
    v.push_back(S("after"));
    binbuf_grow(b, kiv_atom_long(v.size()), v.data(), false);
    log().clear();
    Console con;
    binbuf_eval(b, 0, nullptr, nullptr);
    EXPECT_EQ(log(), (Lines{"buf_b: after"}));
    EXPECT_TRUE(con.has("Message stack overflow"));
    freeobject(b);
}

TEST_F(BinbufEval, MakeUsesTheListAsItIs)
{
    kiv_binbuf *b = binbuf_new();
    binbuf_text_ptr(b, "buf_a $1 $2", 11);
    std::vector<kiv_atom> args = {S("zero"), S("one")};
    log().clear();
    Console con;
    binbuf_make(b, 2, args.data(), nullptr);
    // Here $1 picks the list's element 1, counted from zero, so "one" and not "zero". $2 would
    // need a third element and stays as text instead of becoming 0.
    EXPECT_EQ(log(), (Lines{"buf_a: one $2"}));
    EXPECT_TRUE(con.has("\"$\" variable out of range"));
    freeobject(b);
}

TEST_F(BinbufEval, AtomArrays)
{
    // message_eval_atoms: "#f1"/"#i1" become 0, object atoms are refused
    std::vector<kiv_atom> v = {S("buf_a"), S("m"), S("#f1"), S("#i2"), T(KIV_A_DOLLAR, 1), T(KIV_A_SEMI),
                               S("buf_b"), S("n"), T(KIV_A_DOLLAR, 5), T(KIV_A_SEMI),
                               S("buf_a"), T(KIV_A_OBJ), T(KIV_A_SEMI), S("buf_b"), S("last")};
    kiv_atombuf *x = atombuf_new(kiv_atom_long(v.size()), v.data());
    std::vector<kiv_atom> args = {S("arg")};
    log().clear();
    Console con;
    atombuf_eval(x, 1, args.data(), nullptr);
    // With one argument, $5 is kept as "$5" and its message is still sent, whereas the object atom
    // stops its whole message. The message after it still runs.
    EXPECT_EQ(log(), (Lines{"buf_a: m 0. 0 arg", "buf_b: n $5", "buf_b: last"}));
    EXPECT_TRUE(con.has("\"$\" variable out of range (5)"));
    EXPECT_TRUE(con.has("bad argument (4)"));
    atombuf_free(x);
}

} // namespace
