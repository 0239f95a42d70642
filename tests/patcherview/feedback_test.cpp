// Feedback while patching, without a window: the inlet and outlet
// assistance (its timeline on a fake clock, the clue texts, the bubble as
// the desktop overlays got it).
#include "../patcher/document_test_util.h"

#include <kiv/kiv_atom.h>
#include <kiv/kiv_atomtext.h>
#include <kiv/kiv_attr.h>
#include <kiv/kiv_class.h>
#include <kiv/kiv_dictionary.h>
#include <kiv/kiv_inlet.h>
#include <kiv/kiv_jbox.h>
#include <kiv/kiv_linklist.h>
#include <kiv/kiv_jmouse.h>
#include <kiv/kiv_outlet.h>
#include <kiv/kiv_patcher.h>
#include <kiv/kiv_preferences.h>
#include <kiv/kiv_sysmem.h>

#include "app/prefs/prefs_internal.h"
#include "patcherview/feedback_testing.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

using namespace dtest;

namespace {

// A box with two outlets that describes its pins.
struct Pin {
    // Kept as the first member, because pin() below casts the object's pointer straight to
    // kiv_jbox.
    kiv_jbox box;
};

// Kind 1 is an inlet and any other kind an outlet; index 1 of an outlet gives "out 1", which the
// tests look for in the bubble and the clue. No buffer size is passed, so 512 is the limit this
// method keeps for itself.
void *pin_assist(Pin *, void *, kiv_atom_long kind, kiv_atom_long index, char *s)
{
    std::snprintf(s, 512, "%s %ld", kind == 1 ? "in" : "out", long(index));
    return nullptr;
}

// Declared ahead because the two need each other: pin_class() registers pin_new, and pin_new
// allocates from pin_class().
void *pin_new(kiv_symbol *, kiv_atom_long ac, kiv_atom *av);

void pin_free(Pin *x)
{
    jbox_free(&x->box);
}

kiv_class *pin_class()
{
    // The static initializer registers the class once per process, however many tests call this.
    // The fixture calls it before any patcher text is read, so that "ftest_pin" can be found by
    // name.
    static kiv_class *c = [] {
        kiv_class *k = class_new("ftest_pin", kmeth(pin_new), kmeth(pin_free), sizeof(Pin), nullptr, KIV_A_GIMME, 0);
        k->c_flags |= KIV_CLASS_DICTIONARY;
        jbox_initclass(k, 0);
        class_addmethod(k, kmeth(pin_assist), "assist", KIV_A_CANT, 0);
        class_register(S("box"), k);
        return k;
    }();
    return c;
}

void *pin_new(kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    // Without a dictionary there is no box to describe; the check stands before object_alloc, so
    // nothing has to be released.
    if (ac < 1 || !atomisdictionary(av))
        return nullptr;
    auto *x = static_cast<Pin *>(object_alloc(pin_class()));
    jbox_new(&x->box, 0, ac, av);
    x->box.b_object = x;
    // One inlet and two outlets: two, so that a test can move from one outlet to another on the
    // same box. The outlets are alike, so their order of creation does not matter.
    inlet_new(x, nullptr);
    outlet_new(x, nullptr);
    outlet_new(x, nullptr);
    // The saved attributes, patching_rect among them, go in after jbox_new has set up the box, and
    // jbox_ready comes last, when pins and attributes are in place.
    attr_dictionary_process(x, reinterpret_cast<kiv_dictionary *>(atom_getobj(av)));
    jbox_ready(&x->box);
    return x;
}

// Boxes are 80 by 30, so x 100 and y 100 give "100, 100, 80, 30". The id goes into the text
// unescaped and must hold no quotes or backslashes.
std::string pin_json(const std::string &id, double x, double y)
{
    char r[96];
    std::snprintf(r, sizeof r, "%g, %g, 80, 30", x, y);
    return "{ \"box\" : { \"id\" : \"" + id + "\", \"kivclass\" : \"ftest_pin\", \"patching_rect\" : [ " + r +
           " ] } }";
}

// Each test calls open() first, then moves the mouse with hover() and leave() and reads the result
// through timer(), shown(), clue() and bubble(). No real time passes: the clock is set by hand,
// and the timer runs only when a test fires it.
struct Feedback : DocTest {
    void *p = nullptr;
    kiv_surface_test *s = nullptr;
    void SetUp() override
    {
        DocTest::SetUp();
        pin_class();
        kiv_surface_test_set_fadetime(0);
        kiv_feedback_test_record(1);
        // The timeline test's first hover happens at this same time.
        kiv_surface_test_clock(10000);
        preferences_setlong(S("assistance"), 1);
    }
    void TearDown() override
    {
        // The view goes before the patcher it shows. A test that frees the view itself sets s to
        // null, so it isn't freed a second time here.
        kiv_surface_test_free(s);
        if (p)
            freeobject(p);
        kiv_feedback_test_record(0);
        kiv_surface_test_input_reset();
        // One test turns this preference off; putting it back keeps that from reaching the tests
        // that follow.
        preferences_setlong(S("assistance"), 1);
    }
    void open(int presentation = 0)
    {
        p = from_text(document_json({pin_json("a", 100, 100), pin_json("b", 300, 100)}, {}));
        ASSERT_NE(p, nullptr);
        object_attr_setfloat(p, S("inlettargetwidth"), 7.0);
        s = kiv_surface_test_new(p, 600, 500, 0, presentation);
    }
    void *box(const char *id) { return jpatcher_getboxbyid(p, S(id)); }
    // The centre of a pin in patcher coordinates. The pin's rectangle is relative to the box's
    // corner, so both offsets are added: a box at 100,100 with a pin at 10,28 of size 6 by 2 would
    // give 113,129.
    kiv_pt pin(const char *id, long i, bool outlet)
    {
        kiv_rect r{}, pr{};
        object_attr_get_rect(box(id), S("patching_rect"), &r);
        jbox_getinletoutletrect(static_cast<kiv_jbox *>(box(id)), i, &pr, nullptr, outlet ? 1 : 0);
        return {r.x + pr.x + pr.width / 2, r.y + pr.y + pr.height / 2};
    }
    void hover(const char *id, long i, bool outlet)
    {
        const kiv_pt q = pin(id, i, outlet);
        kiv_surface_test_mouse(s, box(id), 3, q.x, q.y, 0, 1, 0);
    }
    // Off every pin: the middle of the box's body.
    void leave(const char *id)
    {
        // For box "a" this is 140,115: half of 80 and half of 30 in from its corner at 100,100.
        kiv_rect r{};
        object_attr_get_rect(box(id), S("patching_rect"), &r);
        kiv_surface_test_mouse(s, box(id), 3, r.x + r.width / 2, r.y + r.height / 2, 0, 1, 0);
    }
    // The delay of the assistance timer in milliseconds; 0 means that none is running.
    int timer()
    {
        int ms = 0, pending = 0, shown = 0;
        kiv_feedback_test_assist(s, &ms, &pending, &shown);
        return ms;
    }
    bool shown()
    {
        int ms = 0, pending = 0, on = 0;
        kiv_feedback_test_assist(s, &ms, &pending, &on);
        return on != 0;
    }
    // Returns the clue's text, and its style and headline if asked. The tests take style 0 with a
    // text as a clue on show, and style -1 with an empty text as a cleared one.
    std::string clue(int *style = nullptr, std::string *headline = nullptr)
    {
        char h[512] = {}, t[512] = {};
        int st = 0;
        kiv_feedback_test_clue(&st, h, t, 512);
        if (style)
            *style = st;
        if (headline)
            *headline = h;
        return t;
    }
    std::string bubble()
    {
        char t[512] = {};
        return kiv_feedback_test_bubble_text(t, 512) ? t : "<none>";
    }
};

TEST_F(Feedback, AssistanceRestsThenQuickReturnsWithinTheirWindows)
{
    open();
    struct Step {
        const char *id;
        long index;
        bool outlet;
        long at; // fake clock
        int delay;
    };
    // The quick window counts from the last hover that began on that box:
    // 1 s for outlets, 2 s for inlets.
    const Step steps[] = {
        {"a", 0, true, 10000, 750},  {"a", 1, true, 10500, 200}, {"a", 0, true, 11600, 750},
        {"a", 0, false, 12000, 200}, {"a", 0, false, 13900, 200}, {"b", 0, false, 14000, 750},
        {"b", 0, true, 15500, 750},  {"b", 0, false, 16500, 200}, {"a", 1, true, 16600, 750},
    };
    // The window's length follows the pin now entered, not the one left. The outlet at 10500 comes
    // 500 ms after the last hover: 200. At 11600 the gap is 1100, over an outlet's 1000: 750. The
    // inlet at 13900 has a gap of 1900, under 2000: 200. On "b", the outlet at 15500 follows an
    // inlet by 1500 and waits 750, while the inlet at 16500 follows that outlet by 1000 and waits
    // 200. A change of box, as at 14000 and 16600, waits 750.
    for (const Step &st : steps) {
        SCOPED_TRACE(std::string(st.id) + (st.outlet ? " outlet " : " inlet ") + std::to_string(st.index) + " at " +
                     std::to_string(st.at));
        // Leaving first makes each step a new hover, even where two steps in a row use the same
        // inlet. The clock moves between the two calls, so the hover begins at st.at.
        leave(st.id);
        kiv_surface_test_clock(st.at);
        hover(st.id, st.index, st.outlet);
        EXPECT_EQ(timer(), st.delay);
    }
    // The timer shows the bubble once, with the object's text, then stops.
    kiv_feedback_test_assist_fire(s);
    EXPECT_EQ(timer(), 0);
    EXPECT_TRUE(shown());
    EXPECT_EQ(kiv_feedback_test_bubbles(), 1);
    // The last step hovered outlet 1 of "a", so this is the text pin_assist wrote. It is only
    // searched for, which leaves the rest of the bubble's text free.
    EXPECT_NE(bubble().find("out 1"), std::string::npos) << bubble();
    // Leaving the pin deletes the component and its bubble, and clears the clue.
    int style = 0;
    leave("a");
    EXPECT_FALSE(shown());
    EXPECT_EQ(kiv_feedback_test_bubbles(), 0);
    EXPECT_EQ(clue(&style), "");
    EXPECT_EQ(style, -1);
}

TEST_F(Feedback, TheSixClueTexts)
{
    open();
    struct Case {
        bool outlet, connecting, button;
        const char *text;
    };
    // Inlet or outlet, times three states: no cord being dragged, a cord dragged with the button
    // up, and one dragged with it down. The button without a cord is not a case of its own.
    const Case cases[] = {
        {true, false, false, "Click and drag to connect from the outlet"},
        {true, true, false, "Click and drag to connect to highlighted outlet"},
        {true, true, true, "Release mouse button to connect to highlighted outlet"},
        {false, false, false, "Drag to connect from this inlet"},
        {false, true, false, "Click to connect to highlighted inlet"},
        {false, true, true, "Release mouse button to connect to highlighted inlet"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        // The pin is left before the drag and button states change, so the hover below begins
        // under the states of this case.
        leave("a");
        kiv_feedback_test_cord_drag(s, c.connecting ? 1 : 0);
        kiv_surface_test_input(c.button ? KIV_MOD_LEFTBUTTON : 0, 0, nullptr);
        hover("a", 0, c.outlet);
        int style = 9;
        std::string headline;
        // No timer is fired before this: the hover itself sets the clue, while the bubble has to
        // wait.
        EXPECT_EQ(clue(&style, &headline), c.text);
        EXPECT_EQ(style, 0);
        EXPECT_EQ(headline, "connect");
        kiv_surface_test_input(0, 0, nullptr);
    }
    kiv_feedback_test_cord_drag(s, 0);
}

TEST_F(Feedback, CtrlSuppressesAssistanceAndLeavingStillClears)
{
    open();
    leave("a");
    // The value returned is kept to be compared after the hover; if it is the same, the suppressed
    // hover has sent no clue.
    const int before = kiv_feedback_test_clue(nullptr, nullptr, nullptr, 0);
    kiv_surface_test_input(KIV_MOD_COMMAND, 0, nullptr);
    hover("a", 0, true);
    EXPECT_EQ(timer(), 0);
    EXPECT_EQ(kiv_feedback_test_clue(nullptr, nullptr, nullptr, 0), before);
    kiv_surface_test_input(0, 0, nullptr);
    // The key is up again by now, and leaving must bring the style to -1 although this hover put
    // up no clue.
    leave("a");
    int style = 0;
    clue(&style);
    EXPECT_EQ(style, -1);
}

TEST_F(Feedback, NoBubbleInThePresentationAndAPendingOneGoes)
{
    open();
    hover("a", 0, true);
    kiv_feedback_test_assist_fire(s);
    EXPECT_TRUE(shown());
    // The bubble is already up when the view changes to presentation. The next firing has to take
    // it down instead of showing it again.
    object_attr_setlong(kiv_surface_test_view(s), S("presentation"), 1);
    kiv_feedback_test_assist_fire(s);
    EXPECT_FALSE(shown());
    EXPECT_EQ(kiv_feedback_test_bubbles(), 0);
}

TEST_F(Feedback, WithBubblesOffTheTextGoesToTheClueUnderTheClassName)
{
    open();
    // Set before the hover, so the whole assistance runs with bubbles off. The timer still has to
    // fire for the object's text to arrive, now in the clue, with the class name as headline in
    // place of "connect".
    preferences_setlong(S("assistance"), 0);
    hover("a", 1, true);
    kiv_feedback_test_assist_fire(s);
    int style = 9;
    std::string headline;
    const std::string text = clue(&style, &headline);
    EXPECT_EQ(style, 0);
    EXPECT_EQ(headline, "ftest_pin");
    EXPECT_NE(text.find("out 1"), std::string::npos) << text;
    leave("a");
    clue(&style);
    EXPECT_EQ(style, -1);
}

TEST_F(Feedback, AViewDestroyedWithABubbleShowingLeavesNoBubble)
{
    open();
    hover("a", 0, true);
    kiv_feedback_test_assist_fire(s);
    EXPECT_EQ(kiv_feedback_test_bubbles(), 1);
    kiv_surface_test_free(s);
    // Keeps TearDown from freeing the view again; the count below is read with the patcher still
    // alive, so it is the view's end that removed the bubble.
    s = nullptr;
    EXPECT_EQ(kiv_feedback_test_bubbles(), 0);
}

} // namespace

// ---- the signal bubble, with a visualizer provider of the test's own ----

namespace {

// The simple preferences, in a settings folder of this run's own.
kiv_dictionary *simpleprefs()
{
    // Runs once per process. mkdtemp writes the folder's name into tmpl, which is static so that
    // the exit handler can still read it when it removes the folder.
    static const bool moved = [] {
        static char tmpl[] = "/tmp/kiv-feedback-XXXXXX";
        if (!mkdtemp(tmpl))
            return false;
        setenv("XDG_CONFIG_HOME", tmpl, 1);
        setenv("HOME", tmpl, 1);
        std::atexit([] { std::filesystem::remove_all(tmpl); });
        return true;
    }();
    // Without a folder of its own the test must not go on to the user's settings; the null makes
    // SetUp's assertion stop it.
    if (!moved)
        return nullptr;
    // Comes after the environment is changed, so that the settings are looked up in the temporary
    // folder.
    simpleprefs_init();
    return simpleprefs_dictionary();
}

// The provider's functions are plain function pointers with no argument for a test's own data, so
// names, calls and flags pass through these globals. SetUp clears them for each test.
std::vector<std::string> g_visualizers;
std::vector<std::string> g_activated;
int g_painted = 0;
bool g_unterminated = false;

void vis_getname(kiv_atom_long, kiv_atom_long i, char *buf, kiv_atom_long size)
{
    if (g_unterminated) {
        // Fills every byte and leaves no terminator, so the reader has to end the string itself.
        std::memset(buf, 'x', size_t(size)); // a provider that fills the buffer
        return;
    }
    // An index outside the list gives "?" instead of reading past the vector.
    std::snprintf(buf, size_t(size), "%s",
                  i >= 0 && i < kiv_atom_long(g_visualizers.size()) ? g_visualizers[size_t(i)].c_str() : "?");
}

// Logs a call as "index:first+count", with channels counted from 0: visualizer 0 on the second
// page of 40 channels is "0:16+16".
void vis_activate(kiv_atom_long, kiv_atom_long index, kiv_atom_long first, kiv_atom_long count)
{
    g_activated.push_back(std::to_string(index) + ":" + std::to_string(first) + "+" + std::to_string(count));
}

void vis_paint(kiv_jgraphics *, kiv_atom_long, kiv_atom_long, kiv_jrgba *, kiv_jrgba *, kiv_atom_long,
               kiv_atom_long, kiv_atom_long, kiv_atom_long)
{
    g_painted++;
}

// The provider is published through the "thing" of four symbols: three functions and the list of
// names. It has to be in place before a bubble is made, and the bubble has to go before it is
// withdrawn.
struct SignalBubble : DocTest {
    kiv_linklist *list = nullptr;
    kiv_signalbubble_test *b = nullptr;
    void SetUp() override
    {
        DocTest::SetUp();
        g_activated.clear();
        g_painted = 0;
        g_unterminated = false;
        // A function's address stored as an object pointer. Nothing checks its type on the way, so
        // each function's signature has to match the way it is called.
        S("visualizers_getname")->thing = reinterpret_cast<kiv_object *>(&vis_getname);
        S("visualizers_activate")->thing = reinterpret_cast<kiv_object *>(&vis_activate);
        S("visualizers_paintchannels")->thing = reinterpret_cast<kiv_object *>(&vis_paint);
        provide({"scope", "meter"});
        ASSERT_NE(simpleprefs(), nullptr);
        dictionary_appendlong(simpleprefs_dictionary(), S("visualizer_index"), 0);
        // Drops the index remembered from an earlier test, so the next bubble starts from the 0
        // just stored.
        kiv_signalbubble_test_forget_index();
    }
    void TearDown() override
    {
        kiv_signalbubble_test_free(b);
        S("visualizers_getname")->thing = nullptr;
        S("visualizers_activate")->thing = nullptr;
        S("visualizers_paintchannels")->thing = nullptr;
        // Cleared before the list is freed, so the symbol does not keep a pointer to freed memory.
        S("__visualizers_list__")->thing = nullptr;
        if (list)
            linklist_chuck(list);
        kiv_signalbubble_test_forget_index();
    }
    // Replaces the whole list. Its items are symbols, which the list does not own, so only the
    // list itself is freed. With no names the symbol gets an empty list, not null.
    void provide(const std::vector<std::string> &names)
    {
        g_visualizers = names;
        if (list)
            linklist_chuck(list);
        list = linklist_new();
        for (const std::string &n : g_visualizers)
            linklist_append(list, S(n.c_str()));
        S("__visualizers_list__")->thing = reinterpret_cast<kiv_object *>(list);
    }
    // Each line reads "row|number|text", and the rows count on from the channels shown: a full
    // page of 16 has its texts at 16, 17 and 18, while eight channels have theirs at 8.
    std::string lines()
    {
        char out[2048] = {};
        kiv_signalbubble_test_lines(b, out, sizeof out);
        return out;
    }
    int index()
    {
        int f = 0, v = 0, i = 0, w = 0, h = 0;
        kiv_signalbubble_test_state(b, &f, &v, &i, &w, &h);
        return i;
    }
};

TEST_F(SignalBubble, FortyChannelsPageByTheKeys)
{
    b = kiv_signalbubble_test_new(40);
    const std::string more = "17|8|Press Space for More\n18|8|scope (\xE2\x86\x93 meter)";
    struct Step {
        int key; // -1: as made
        const char *range;
        const char *activated;
    };
    // Forty channels make pages starting at 0, 16 and 32, the last with only 8. Key 0 from there
    // wraps to the first page; key 2 from the first page goes to 40 - 16 = 24, so a full 16 is
    // shown. The range text counts from 1, the activation from 0: start 24 reads "25 - 40".
    const Step steps[] = {
        {-1, "1 - 16 of 40", "0:0+16"}, {0, "17 - 32 of 40", "0:16+16"}, {1, "33 - 40 of 40", "0:32+8"},
        {0, "1 - 16 of 40", "0:0+16"},  {2, "25 - 40 of 40", "0:24+16"},
    };
    for (const Step &st : steps) {
        SCOPED_TRACE(st.range);
        // The first row presses nothing, since making the bubble already activates the first page.
        if (st.key >= 0) {
            EXPECT_EQ(kiv_signalbubble_test_key(b, st.key), 1);
        }
        EXPECT_EQ(lines(), std::string("16|10|") + st.range + "\n" + more);
        ASSERT_FALSE(g_activated.empty());
        EXPECT_EQ(g_activated.back(), st.activated);
    }
    int f = 0, v = 0, i = 0, w = 0, h = 0;
    kiv_signalbubble_test_state(b, &f, &v, &i, &w, &h);
    EXPECT_EQ(v, 16);
    EXPECT_EQ(w, 100);
    // 228 in all: 192 for the sixteen channel rows and 36 for the three lines of text below them.
    EXPECT_EQ(h, 12 * 16 + 2 * 12 + 12);
    EXPECT_EQ(kiv_signalbubble_test_key(b, 5), 0); // another key is not used
}

TEST_F(SignalBubble, EightChannelsShowNoPagingAndSpaceStillActivates)
{
    b = kiv_signalbubble_test_new(8);
    EXPECT_EQ(lines(), "8|8|scope (\xE2\x86\x93 meter)");
    // Making the bubble has already activated once, so the key is measured by growth. With a
    // single page it stays at channel 0, yet it counts as used and activates again.
    const size_t before = g_activated.size();
    EXPECT_EQ(kiv_signalbubble_test_key(b, 0), 1);
    EXPECT_EQ(g_activated.size(), before + 1);
    EXPECT_EQ(g_activated.back(), "0:0+8");
    kiv_signalbubble_test_paint(b);
    EXPECT_EQ(g_painted, 1);
}

TEST_F(SignalBubble, TheVisualizerWrapsAndIsStored)
{
    provide({"scope"});
    b = kiv_signalbubble_test_new(2);
    EXPECT_EQ(lines(), "2|8|scope"); // one visualizer: its name alone
    // The variable is used again below, and TearDown frees only the bubble it holds at the end.
    kiv_signalbubble_test_free(b);
    provide({"scope", "meter", "number"});
    b = kiv_signalbubble_test_new(2);
    EXPECT_EQ(kiv_signalbubble_test_key(b, 4), 1); // Up from the first: the last
    EXPECT_EQ(index(), 2);
    // The name in brackets is the one key 3 would bring next; at index 2 of three that is the
    // first again.
    EXPECT_EQ(lines(), "2|8|number (\xE2\x86\x93 scope)");
    EXPECT_EQ(kiv_signalbubble_test_key(b, 3), 1); // Down from the last: the first
    EXPECT_EQ(index(), 0);
    EXPECT_EQ(kiv_signalbubble_test_key(b, 3), 1);
    // Starts at -1 so that a missing entry can't pass for an index. The bubble is still alive
    // here, so the choice is stored at the key press and not when the bubble is freed.
    kiv_atom_long stored = -1;
    dictionary_getlong(simpleprefs_dictionary(), S("visualizer_index"), &stored);
    EXPECT_EQ(stored, 1);
    // the next bubble keeps the choice
    kiv_signalbubble_test_free(b);
    // The remembered index is not dropped first, so this is what a user sees on opening a second
    // bubble in one session.
    b = kiv_signalbubble_test_new(2);
    EXPECT_EQ(index(), 1);
}

TEST_F(SignalBubble, AStoredIndexIsHeldWithinTheVisualizers)
{
    struct Case {
        long stored;
        std::vector<std::string> names;
        int expect;
    };
    // With three names 99 is held to 2 and -5 to 0, and 1 of two stays as it is. With no names at
    // all the index is 0, and the bubble still activates its channels as "0:0+4".
    const Case cases[] = {{99, {"a", "b", "c"}, 2}, {-5, {"a", "b", "c"}, 0}, {99, {}, 0}, {1, {"a", "b"}, 1}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.stored);
        provide(c.names);
        dictionary_appendlong(simpleprefs_dictionary(), S("visualizer_index"), c.stored);
        // Has to come after the new value is stored and before the bubble is made; otherwise the
        // index of the case before could be used again.
        kiv_signalbubble_test_forget_index();
        kiv_signalbubble_test_free(b);
        b = kiv_signalbubble_test_new(4);
        EXPECT_EQ(index(), c.expect);
        ASSERT_FALSE(g_activated.empty());
        EXPECT_EQ(g_activated.back(), std::to_string(c.expect) + ":0+4");
    }
}

TEST_F(SignalBubble, ANameThatFillsItsBufferIsCutWithinIt)
{
    provide({"scope"});
    g_unterminated = true;
    b = kiv_signalbubble_test_new(1);
    // 511 characters and a terminator make a buffer of 512, so the bubble keeps all that fits.
    EXPECT_EQ(lines(), "1|8|" + std::string(511, 'x'));
}

} // namespace

// ---- the event probe's text, from an object that answers for a cord ----

namespace {

struct FakeCord {
    kiv_object ob;
};

// The first three fields are the answer a test prepares; the last two record what the caller asked
// with.
struct ProbeData {
    kiv_symbol *sel = nullptr;
    std::vector<kiv_atom> atoms;
    bool more = false;
    kiv_atom_long askedCount = -1;
    bool givenArray = false;
} g_probe;

void *fakecord_getdata(FakeCord *, kiv_symbol **sel, kiv_atom_long *count, kiv_atom **atoms)
{
    // Recorded before anything is written back, because count goes both ways: the room on entry,
    // the number of atoms on return.
    g_probe.askedCount = *count;
    g_probe.givenArray = *atoms != nullptr;
    *sel = g_probe.sel;
    // Copies no more than the caller has room for: twelve atoms with room for ten give ten.
    const kiv_atom_long n = std::min<kiv_atom_long>(*count, kiv_atom_long(g_probe.atoms.size()));
    for (kiv_atom_long i = 0; i < n; i++)
        (*atoms)[i] = g_probe.atoms[size_t(i)];
    *count = n;
    // Only null or not null matters here; the 1 is a mark and not an address to follow.
    return g_probe.more ? reinterpret_cast<void *>(1) : nullptr;
}

kiv_class *fakecord_class()
{
    static kiv_class *c = [] {
        kiv_class *k = class_new("ftest_cord", nullptr, nullptr, sizeof(FakeCord), nullptr, 0);
        class_addmethod(k, kmeth(fakecord_getdata), "eventprobe_getdata", KIV_A_CANT, 0);
        class_register(S("nobox"), k);
        return k;
    }();
    return c;
}

// av starts as null, so the parser allocates the array; the atoms are copied out and the array is
// freed here.
std::vector<kiv_atom> atoms_of(const char *text)
{
    kiv_atom_long ac = 0;
    kiv_atom *av = nullptr;
    atom_setparse(&ac, &av, text);
    std::vector<kiv_atom> v(av, av + ac);
    sysmem_freeptr(av);
    return v;
}

TEST_F(Feedback, TheEventProbeTextTable)
{
    void *cord = object_alloc(fakecord_class());
    struct Case {
        const char *sel; // null: no message yet
        const char *atoms;
        bool more;
        const char *text;
    };
    // "list", "int" and "float" show their atoms alone, while "set" and "bang" keep their name in
    // front. "2." keeps its point, which tells it from an int. The dots follow the "more" flag and
    // not the length: twelve atoms without the flag are cut to ten with no dots.
    const Case cases[] = {
        {"set", "1 2.5 foo", false, "set 1 2.5 foo"},
        {"list", "1 2", false, "1 2"},
        {"float", "2.", false, "2."},
        {"int", "7", true, "7 ..."},
        {"bang", "", false, "bang"},
        {nullptr, "", false, "no data"},
        {"list", "1 2 3 4 5 6 7 8 9 10 11 12", false, "1 2 3 4 5 6 7 8 9 10"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        // Clears the record too, so the count checked below was asked in this case and not in an
        // earlier one.
        g_probe = {};
        g_probe.sel = c.sel ? S(c.sel) : nullptr;
        g_probe.atoms = atoms_of(c.atoms);
        g_probe.more = c.more;
        char out[512] = {};
        kiv_feedback_test_probetext(cord, out, sizeof out);
        EXPECT_EQ(std::string(out), c.text);
        // asked with its own ten atoms, so nothing is made for it
        EXPECT_EQ(g_probe.askedCount, 10);
        EXPECT_TRUE(g_probe.givenArray);
    }
    object_free(cord);
}

} // namespace

// ---- the signal probe on a cord from a signal outlet ----

namespace {

struct Source {
    kiv_jbox box;
};

// What source_startprobe answers. It is read at the moment of the call, so a test sets it before
// moving over the cord.
kiv_atom_long g_channels = 0;
std::vector<std::string> g_probeCalls;

kiv_atom_long source_startprobe(Source *, kiv_atom_long outlet)
{
    g_probeCalls.push_back("start " + std::to_string(outlet));
    return g_channels;
}

void *source_endprobe(Source *, kiv_atom_long outlet)
{
    g_probeCalls.push_back("end " + std::to_string(outlet));
    return nullptr;
}

void *source_new(kiv_symbol *, kiv_atom_long ac, kiv_atom *av);

void source_free(Source *x)
{
    jbox_free(&x->box);
}

kiv_class *source_class()
{
    static kiv_class *c = [] {
        kiv_class *k =
            class_new("ftest_source", kmeth(source_new), kmeth(source_free), sizeof(Source), nullptr, KIV_A_GIMME, 0);
        k->c_flags |= KIV_CLASS_DICTIONARY;
        jbox_initclass(k, 0);
        // The signal probe calls these two methods on the box at the cord's source, and the log in
        // g_probeCalls shows whether and in which order it did.
        class_addmethod(k, kmeth(source_startprobe), "signal_startprobe", KIV_A_CANT, 0);
        class_addmethod(k, kmeth(source_endprobe), "signal_endprobe", KIV_A_CANT, 0);
        class_register(S("box"), k);
        return k;
    }();
    return c;
}

void *source_new(kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    if (ac < 1 || !atomisdictionary(av))
        return nullptr;
    auto *x = static_cast<Source *>(object_alloc(source_class()));
    jbox_new(&x->box, 0, ac, av);
    x->box.b_object = x;
    // The type makes the cord from this outlet a signal cord, which the probe needs. Unlike the
    // pin box, this one has no inlet.
    outlet_new(x, "signal");
    attr_dictionary_process(x, reinterpret_cast<kiv_dictionary *>(atom_getobj(av)));
    jbox_ready(&x->box);
    return x;
}

// Builds on Feedback for the clock, the recording and the clean-up; its SetUp has to run before
// this one's and its TearDown after. Tests here call openCord() in place of open().
struct SignalProbe : Feedback {
    void SetUp() override
    {
        Feedback::SetUp();
        source_class();
        g_probeCalls.clear();
        preferences_setlong(S("probeenable"), 1);
    }
    void TearDown() override
    {
        preferences_setlong(S("probeenable"), 0);
        Feedback::TearDown();
    }
    void openCord()
    {
        p = from_text(document_json(
            {"{ \"box\" : { \"id\" : \"src\", \"kivclass\" : \"ftest_source\", \"patching_rect\" : [ 100, 100, 80, 30 ] } }",
             pin_json("dst", 100, 300)},
            {line_json("src", 0, "dst", 0)}));
        ASSERT_NE(p, nullptr);
        s = kiv_surface_test_new(p, 600, 500, 0, 0);
    }
    // The middle of the cord, on the canvas.
    void overCord()
    {
        // The patcher has just one cord, so the first is the right one. The point lies halfway
        // between its ends, and no box is passed because the mouse is on the canvas.
        void *l = jpatcher_get_firstline(p);
        double sx = 0, sy = 0, ex = 0, ey = 0;
        jpatchline_get_startpoint(l, &sx, &sy);
        jpatchline_get_endpoint(l, &ex, &ey);
        kiv_surface_test_mouse(s, nullptr, 3, (sx + ex) / 2, (sy + ey) / 2, 0, 1, 0);
    }
    // Inside the 600 by 500 view but clear of both boxes, which reach no further than x 180 and y
    // 330, and of the cord between them.
    void away() { kiv_surface_test_mouse(s, nullptr, 3, 500, 450, 0, 1, 0); }
};

TEST_F(SignalProbe, ABubbleWhileOverASignalCordAndTheProbeEndsWithTheHover)
{
    struct Case {
        kiv_atom_long channels;
        long probing;
        int bubbles;
        const char *calls;
    };
    const Case cases[] = {
        {40, 1, 1, "start 0,end 0"},
        {0, 1, 0, "start 0"}, // no channels: no bubble, nothing to end
        {8, 0, 0, ""},        // probing off: not even asked
    };
    openCord();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.channels);
        g_channels = c.channels;
        g_probeCalls.clear();
        // Set after the view is made, so a change of the preference has to take effect at the next
        // hover.
        preferences_setlong(S("probeenable"), c.probing);
        overCord();
        // The bubble is there as soon as the mouse is over the cord; unlike the pin assistance, no
        // timer is fired first.
        EXPECT_EQ(kiv_feedback_test_bubbles(), c.bubbles);
        away();
        EXPECT_EQ(kiv_feedback_test_bubbles(), 0);
        std::string calls;
        for (const std::string &x : g_probeCalls)
            calls += (calls.empty() ? "" : ",") + x;
        // Comparing the joined log checks order and number at once: a second start, or an end for
        // a probe that gave no channels, would fail.
        EXPECT_EQ(calls, c.calls);
    }
}

TEST_F(SignalProbe, AViewDestroyedWithAProbeShowingLeavesNoBubble)
{
    openCord();
    g_channels = 4;
    overCord();
    EXPECT_EQ(kiv_feedback_test_bubbles(), 1);
    // The mouse is still over the cord, so the view's end has to remove the bubble without a move
    // away.
    kiv_surface_test_free(s);
    s = nullptr;
    EXPECT_EQ(kiv_feedback_test_bubbles(), 0);
}

} // namespace
