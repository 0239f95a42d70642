// Feedback while patching, without a window: the inlet and outlet
// assistance (its timeline on a fake clock, the clue texts, the bubble as
// the desktop overlays got it).
#include "../patcher/document_test_util.h"

#include <kiv/kiv_atom.h>
#include <kiv/kiv_attr.h>
#include <kiv/kiv_class.h>
#include <kiv/kiv_dictionary.h>
#include <kiv/kiv_inlet.h>
#include <kiv/kiv_jbox.h>
#include <kiv/kiv_jmouse.h>
#include <kiv/kiv_outlet.h>
#include <kiv/kiv_patcher.h>
#include <kiv/kiv_preferences.h>

#include "patcherview/feedback_testing.h"

#include <cstdio>
#include <string>
#include <vector>

using namespace dtest;

namespace {

// A box with two outlets that describes its pins.
struct Pin {
    kiv_jbox box;
};

void *pin_assist(Pin *, void *, kiv_atom_long kind, kiv_atom_long index, char *s)
{
    std::snprintf(s, 512, "%s %ld", kind == 1 ? "in" : "out", long(index));
    return nullptr;
}

void *pin_new(kiv_symbol *, kiv_atom_long ac, kiv_atom *av);

void pin_free(Pin *x)
{
    jbox_free(&x->box);
}

kiv_class *pin_class()
{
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
    if (ac < 1 || !atomisdictionary(av))
        return nullptr;
    auto *x = static_cast<Pin *>(object_alloc(pin_class()));
    jbox_new(&x->box, 0, ac, av);
    x->box.b_object = x;
    inlet_new(x, nullptr);
    outlet_new(x, nullptr);
    outlet_new(x, nullptr);
    attr_dictionary_process(x, reinterpret_cast<kiv_dictionary *>(atom_getobj(av)));
    jbox_ready(&x->box);
    return x;
}

std::string pin_json(const std::string &id, double x, double y)
{
    char r[96];
    std::snprintf(r, sizeof r, "%g, %g, 80, 30", x, y);
    return "{ \"box\" : { \"id\" : \"" + id + "\", \"kivclass\" : \"ftest_pin\", \"patching_rect\" : [ " + r +
           " ] } }";
}

struct Feedback : DocTest {
    void *p = nullptr;
    kiv_surface_test *s = nullptr;
    void SetUp() override
    {
        DocTest::SetUp();
        pin_class();
        kiv_surface_test_set_fadetime(0);
        kiv_feedback_test_record(1);
        kiv_surface_test_clock(10000);
        preferences_setlong(S("assistance"), 1);
    }
    void TearDown() override
    {
        kiv_surface_test_free(s);
        if (p)
            freeobject(p);
        kiv_feedback_test_record(0);
        kiv_surface_test_input_reset();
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
        kiv_rect r{};
        object_attr_get_rect(box(id), S("patching_rect"), &r);
        kiv_surface_test_mouse(s, box(id), 3, r.x + r.width / 2, r.y + r.height / 2, 0, 1, 0);
    }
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
    for (const Step &st : steps) {
        SCOPED_TRACE(std::string(st.id) + (st.outlet ? " outlet " : " inlet ") + std::to_string(st.index) + " at " +
                     std::to_string(st.at));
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
        leave("a");
        kiv_feedback_test_cord_drag(s, c.connecting ? 1 : 0);
        kiv_surface_test_input(c.button ? KIV_MOD_LEFTBUTTON : 0, 0, nullptr);
        hover("a", 0, c.outlet);
        int style = 9;
        std::string headline;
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
    const int before = kiv_feedback_test_clue(nullptr, nullptr, nullptr, 0);
    kiv_surface_test_input(KIV_MOD_COMMAND, 0, nullptr);
    hover("a", 0, true);
    EXPECT_EQ(timer(), 0);
    EXPECT_EQ(kiv_feedback_test_clue(nullptr, nullptr, nullptr, 0), before);
    kiv_surface_test_input(0, 0, nullptr);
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
    object_attr_setlong(kiv_surface_test_view(s), S("presentation"), 1);
    kiv_feedback_test_assist_fire(s);
    EXPECT_FALSE(shown());
    EXPECT_EQ(kiv_feedback_test_bubbles(), 0);
}

TEST_F(Feedback, WithBubblesOffTheTextGoesToTheClueUnderTheClassName)
{
    open();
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
    s = nullptr;
    EXPECT_EQ(kiv_feedback_test_bubbles(), 0);
}

} // namespace
