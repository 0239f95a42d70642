// The "print" box: each message one console line under the box's name, the
// exact texts (float precisions, list cut at 2047 characters, an uncut
// "anything", big numbers), the time prefixes, dictionaries, the name it
// gives the console, its assistance and menu item, the bubble's text handed
// over while another thread prints, and the bubble at the box of a patcher
// with a view.
#include "objects_support.h"

#include "../graphics/input_test_util.h"
#include "graphics/widgets/widgets_testing.h"
#include "kiv_test_patcher.h"

#include <kiv/kiv_atomtext.h>
#include <kiv/kiv_attr.h>
#include <kiv/kiv_callforms.h>
#include <kiv/kiv_console.h>
#include <kiv/kiv_qelem.h>
#include <kiv/kiv_sched.h>
#include <kiv/kiv_sysmem.h>

#include <atomic>
#include <thread>

using namespace objtest;

namespace {

// Makes print boxes, sends them messages and compares what the console recorded with the expected
// texts. SetUp empties the console and takes a mark, send parses a text into atoms and dispatches
// them by message name, and lines and last read back the records posted after that mark. The boxes
// stay in made until TearDown frees them. PrintBubble adds a patcher, a view and a visible
// component; there a test runs qelem_service between a send and its look at the bubble, because
// the bubble is updated by a queued task.
struct Line {
    std::string name, text;
    int kind;
};

// The lines posted since the mark, with the names the console gives them.
std::vector<Line> lines_since(kiv_atom_long mark)
{
    std::vector<Line> out;
    // One buffer serves every record, since each Line copies the text out. It has to hold the
    // longest line used here, the 5004 characters of the uncut anything.
    std::vector<char> text(1 << 16);
    for (kiv_atom_long i = mark; i < console_lines_count(); i++) {
        kiv_console_line rec{};
        // Records that can't be read are skipped. A null name becomes an empty string, because a
        // std::string can't be built from null.
        if (console_lines_get(i, &rec, text.data(), text.size()) == 0)
            out.push_back({rec.name ? rec.name : "", text.data(), rec.kind});
    }
    return out;
}

struct Print : ::testing::Test {
    kiv_atom_long mark = 0;
    // Owns the boxes: whatever is still listed here is freed in TearDown, so a test that frees a
    // box itself must take it off first.
    std::vector<void *> made;
    void SetUp() override
    {
        kivtest::ensure_kernel();
        console_lines_clear();
        // Taken after the clearing; a mark from before it could lie beyond the new lines and hide
        // them.
        mark = console_lines_count();
    }
    void TearDown() override
    {
        for (void *x : made)
            freeobject(x);
    }
    // Builds the box from typed-in text. With a zero count and a null pointer atom_setparse
    // allocates the atoms, so they are released here once the object has been made.
    void *make(const char *args)
    {
        kiv_atom_long ac = 0;
        kiv_atom *av = nullptr;
        atom_setparse(&ac, &av, args);
        void *x = object_new_typed(S("box"), S("print"), ac, av);
        sysmem_freeptr(av);
        EXPECT_NE(x, nullptr) << args;
        made.push_back(x);
        return x;
    }
    std::vector<Line> lines() { return lines_since(mark); }
    // Gives an empty string when nothing was printed, so that a missing line fails the comparison
    // instead of calling back() on an empty vector.
    std::string last() { return lines().empty() ? std::string() : lines().back().text; }
};

void send(void *x, const char *msg, const char *args)
{
    kiv_atom_long ac = 0;
    kiv_atom *av = nullptr;
    atom_setparse(&ac, &av, args);
    object_method_typed(x, S(msg), ac, av, nullptr);
    sysmem_freeptr(av);
}

TEST_F(Print, EachLineCarriesTheNameOfTheBox)
{
    send(make("foo"), "int", "3");
    send(make(""), "bang", "");
    send(make("5"), "float", "0.5");
    send(make("@popup 1"), "bang", "");
    std::vector<Line> l = lines();
    ASSERT_EQ(l.size(), 4u);
    EXPECT_EQ(l[0].name, "foo");
    EXPECT_EQ(l[0].text, "3");
    EXPECT_EQ(l[1].name, "print"); // no name of its own: the console shows its class
    EXPECT_EQ(l[1].text, "bang");
    EXPECT_EQ(l[2].name, "5");
    EXPECT_EQ(l[3].name, "print");
    for (const Line &x : l)
        EXPECT_EQ(x.kind, 0);
}

TEST_F(Print, FloatsByPrecisionAndListsAsText)
{
    // Precision 1 gives two decimals and 2 gives twelve, while 5 prints six like the default.
    // Floats inside a list ignore the setting: 2.25 stays 2.25 under precision 1.
    struct Case {
        const char *args, *msg, *in, *text;
    } cases[] = {
        {"", "float", "0.5", "0.500000"},
        {"@floatprecision 1", "float", "0.5", "0.50"},
        {"@floatprecision 2", "float", "0.5", "0.500000000000"},
        {"@floatprecision 5", "float", "0.5", "0.500000"},
        {"", "list", "0.5 1", "0.5 1"},
        {"@floatprecision 1", "list", "0.5 1 2.25", "0.5 1 2.25"},
        {"@floatprecision 2", "list", "0.125 hello", "0.125 hello"},
        {"", "symbol", "foo", "symbol foo"},
        {"", "hello", "1 2.5 \"two words\"", "hello 1 2.5 two words"},
        {"", "int", "-42", "-42"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.args) + " " + c.msg + " " + c.in);
        send(make(c.args), c.msg, c.in);
        EXPECT_EQ(last(), c.text);
    }
    void *x = make("");
    kiv_atom big;
    atom_setfloat(&big, 1e300);
    object_method_typed(x, S("float"), 1, &big, nullptr);
    const std::string t = last();
    // 1e300 has 301 digits before the point; the point and six decimals add 7, which makes 308
    // characters.
    EXPECT_EQ(t.size(), 301u + 7u);
    EXPECT_EQ(t.substr(0, 1), "1");
    EXPECT_EQ(t.substr(t.size() - 7), ".000000");
}

TEST_F(Print, AListIsCutAt2047CharactersAnAnythingIsNot)
{
    void *x = make("");
    std::vector<kiv_atom> av(1000);
    for (kiv_atom &a : av)
        atom_setsym(&a, S("abcd"));
    object_method_typed(x, S("list"), kiv_atom_long(av.size()), av.data(), nullptr);
    // Uncut, the text would be 1000 words of 4 characters and 999 spaces, 4999 in all.
    EXPECT_EQ(last().size(), 2047u);
    object_method_typed(x, S("word"), kiv_atom_long(av.size()), av.data(), nullptr);
    // The selector "word" is printed too: 4 characters, then 1000 times a space and "abcd", 5004
    // in all.
    EXPECT_EQ(last().size(), 4u + 1000u * 5u);
}

TEST_F(Print, TimePrefixesUseTheSchedulersTime)
{
    kiv_scheduler *s = scheduler_new();
    // The test's own scheduler becomes the current one, so time stands still except where
    // scheduler_settime moves it.
    kiv_scheduler *previous = scheduler_set(s);
    scheduler_settime(s, 1234.56);
    void *t = make("@time 1");
    send(t, "bang", "");
    EXPECT_EQ(last(), "1234.6 ms - bang");
    void *both = make("@time 1 @deltatime 1");
    send(both, "bang", "");
    scheduler_settime(s, 1734.56);
    send(both, "bang", "");
    // The second number is the time since this box's previous line: 1734.56 - 1234.56 = 500.0.
    EXPECT_EQ(last(), "1734.6 ms 500.0 ms - bang");
    void *delta = make("@deltatime 1");
    send(delta, "int", "1");
    EXPECT_EQ(last(), "1734.6 ms - 1"); // since 0
    // The former scheduler goes back before this one is freed, so the current scheduler is never a
    // freed object.
    scheduler_set(previous);
    freeobject(s);
}

TEST_F(Print, ADictionaryByName)
{
    void *x = make("d");
    send(x, "dictionary", "dtest_no_such_dictionary");
    std::vector<Line> l = lines();
    ASSERT_EQ(l.size(), 1u);
    // With no dictionary under that name, the message itself is printed as one line.
    EXPECT_EQ(l[0].text, "dictionary dtest_no_such_dictionary");
}

TEST_F(Print, AssistanceAndTheMenuItem)
{
    void *x = make("");
    char text[512] = "";
    object_method(x, S("assist"), nullptr, reinterpret_cast<void *>(1), nullptr, text);
    EXPECT_STREQ(text, " Anything to be Printed in Kiv Window");
    // Emptied first, so the text of the first inlet can't be taken for an answer about the second.
    text[0] = 0;
    object_method(x, S("assist"), nullptr, reinterpret_cast<void *>(1), reinterpret_cast<void *>(1), text);
    EXPECT_STREQ(text, "");
    kiv_atom_long n = 0;
    kiv_symbol **items = nullptr;
    object_method(x, S("objectspecific_enumerate"), &n, &items);
    ASSERT_EQ(n, 1);
    EXPECT_EQ(items[0], S("Show Output"));
    // The array of items belongs to the caller, who releases it.
    sysmem_freeptr(items);
    object_method(x, S("objectspecific_itemchosen"), S("Show Output")); // no patcher: nothing
    kiv_symbol *name = nullptr;
    object_method(make("print"), S("postname"), &name);
    EXPECT_EQ(name, S(""));
}

// Checks no text: the test passes if both threads get through the switching and the box still
// takes messages afterwards.
TEST_F(Print, ThePopupCanBeSwitchedWhileAnotherThreadPrints)
{
    void *x = make("busy");
    std::atomic<bool> stop{false};
    std::thread writer([&] {
        while (!stop.load())
            send(x, "int", "7");
    });
    for (int i = 0; i < 200; i++) {
        object_attr_setlong(x, S("popup"), i & 1);
        qelem_service(); // the bubble task, on this thread
    }
    stop.store(true);
    // The thread uses x and stop by reference, so it must end before this function does.
    writer.join();
    object_attr_setlong(x, S("popup"), 1);
    send(x, "int", "8");
    qelem_service();
    console_lines_clear();
}

} // namespace

namespace {

// A print in a patcher whose first view is the tests' view, its box shown by
// a component in that view.
struct PrintBubble : Print {
    void *patcher = nullptr;
    inputtest::View *view = nullptr;
    void *box = nullptr;
    char text[64] = {};
    void SetUp() override
    {
        Print::SetUp();
        kiv_widgets_test_bubbles_offdesktop(1);
        patcher = kivtest::new_patcher();
        view = inputtest::make_view(patcher);
        box = inputtest::make_view(); // any object stands for the box
        view->box = box;
        view->component = kiv_graphics_test_component_new(100, 100, 40, 20, 0);
        kiv_widgets_test_component_setvisible(view->component, 1);
    }
    // The prints go first, while the patcher, box and component they were tied to still exist. The
    // component is reached through the view, so it is freed before the view.
    void TearDown() override
    {
        Print::TearDown();
        made.clear();
        kiv_graphics_test_component_free(view->component);
        object_free(view);
        object_free(box);
        object_free(patcher);
        kiv_widgets_test_bubbles_offdesktop(0);
    }
    // Ties the print to its patcher under "#P" and to its box under "#B". This happens after
    // creation, so popup is already set by then.
    void *in_patcher(const char *args)
    {
        void *x = make(args);
        object_obex_store(x, S("#P"), static_cast<kiv_object *>(patcher));
        object_obex_store(x, S("#B"), static_cast<kiv_object *>(box));
        return x;
    }
    // Counts the bubbles at the component and leaves the bubble's text in the text field.
    int bubbles() { return kiv_widgets_test_popups_at(view->component, text, sizeof text); }
};

} // namespace

TEST_F(PrintBubble, ThePrintedTextShowsInABubbleAtTheBox)
{
    void *x = in_patcher("@popup 1");
    send(x, "int", "42");
    qelem_service();
    ASSERT_EQ(bubbles(), 1);
    EXPECT_STREQ(text, "42");
    send(x, "list", "1 2.5 three");
    qelem_service();
    EXPECT_EQ(bubbles(), 1) << "the same bubble again";
    EXPECT_STREQ(text, "1 2.5 three");

    // popup 0 frees it
    object_attr_setlong(x, S("popup"), 0);
    // No qelem_service is needed here: switching popup off removes the bubble at once.
    EXPECT_EQ(bubbles(), 0);
    send(x, "int", "3");
    qelem_service();
    EXPECT_EQ(bubbles(), 0);
}

TEST_F(PrintBubble, NoViewNoBubble)
{
    // Takes the view off the list without freeing it; it is appended again below, so TearDown
    // finds what SetUp built.
    linklist_chuckobject(jpatcher_viewlist(patcher), view);
    void *x = in_patcher("@popup 1");
    send(x, "int", "42");
    qelem_service();
    EXPECT_EQ(bubbles(), 0);
    linklist_append(jpatcher_viewlist(patcher), view);
}

TEST_F(PrintBubble, FreeingThePrintWhileTheBubbleShowsReadsNothingFreed)
{
    void *x = in_patcher("@popup 1");
    send(x, "int", "5");
    qelem_service();
    ASSERT_EQ(bubbles(), 1);
    // a line waiting for the bubble task when the print goes
    send(x, "int", "6");
    // Off the list before the free, otherwise TearDown would free the print a second time.
    made.clear();
    freeobject(x);
    EXPECT_EQ(bubbles(), 0);
    // Runs the queue after the print is gone, when a task left over from the "6" would touch freed
    // memory.
    qelem_service();
    // the box's component goes after the print: nothing of the bubble is left
    kiv_widgets_test_component_setvisible(view->component, 0);
    EXPECT_EQ(bubbles(), 0);
}
