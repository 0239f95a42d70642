// The patcher view's two kernel listeners, without a window: the objects
// that hear a view's pointer events, and the event contexts that bracket
// input events.
#include "../patcher/document_test_util.h"
#include "new_view.h"

#include <kiv/kiv_class.h>
#include <kiv/kiv_eventcontext.h>
#include <kiv/kiv_geometry.h>
#include <kiv/kiv_object.h>

#include "patcherview/feedback_testing.h"

#include <string>
#include <vector>

using namespace dtest;

// The tests read its result as 1 when a target heard the message and 0 when none did.
extern "C" int kiv_patcherview_test_mouse(void *view, const char *what);
// Takes modifiers in the toolkit's bits, which differ from the kernel's bits that the target
// receives.
extern "C" int kiv_patcherview_test_mouse_at(void *view, const char *what, double x, double y, int toolkitmods);

namespace {

struct Heard {
    std::string what;
    void *view;
    // Whether a point came at all; without it, a missing point would look the same as one at 0, 0,
    // because x and y are stored as 0 then.
    bool point;
    double x, y;
    kiv_atom_long mods;
};
// Global because the handlers are plain functions with no way to reach the fixture.
std::vector<Heard> g_heard;

struct Target {
    kiv_object ob;
};

// A handler is not told which message called it, so N picks the name to log. The index used in
// target_class must therefore agree with this table: heard<3> is registered as "mousedown", and
// names[3] is "mousedown".
template <int N>
void *heard(Target *, void *view, kiv_pt *pt, kiv_atom_long mods)
{
    static const char *const names[] = {"mousemove", "mouseenter", "mouseleave", "mousedown",
                                        "mousedrag", "mouseup",    "mousedoubleclick"};
    g_heard.push_back({names[N], view, pt != nullptr, pt ? pt->x : 0, pt ? pt->y : 0, mods});
    return nullptr;
}

// Has no "mousewheel" method on purpose: one test relies on the wheel finding nothing to call
// here.
kiv_class *target_class()
{
    static kiv_class *c = [] {
        kiv_class *k = class_new("vltest_target", nullptr, nullptr, sizeof(Target), nullptr, 0);
        class_addmethod(k, kmeth(heard<0>), "mousemove", KIV_A_CANT, 0);
        class_addmethod(k, kmeth(heard<1>), "mouseenter", KIV_A_CANT, 0);
        class_addmethod(k, kmeth(heard<2>), "mouseleave", KIV_A_CANT, 0);
        class_addmethod(k, kmeth(heard<3>), "mousedown", KIV_A_CANT, 0);
        class_addmethod(k, kmeth(heard<4>), "mousedrag", KIV_A_CANT, 0);
        class_addmethod(k, kmeth(heard<5>), "mouseup", KIV_A_CANT, 0);
        class_addmethod(k, kmeth(heard<6>), "mousedoubleclick", KIV_A_CANT, 0);
        class_register(S("nobox"), k);
        return k;
    }();
    return c;
}

using vtest::new_view;

struct ViewListeners : DocTest {
    void *p = nullptr, *v = nullptr;
    void SetUp() override
    {
        DocTest::SetUp();
        g_heard.clear();
        p = from_text(document_json({}, {}));
        ASSERT_NE(p, nullptr);
        v = new_view(p);
        ASSERT_NE(v, nullptr);
    }
    void TearDown() override
    {
        if (v)
            freeobject(v);
        if (p)
            freeobject(p);
    }
};

TEST_F(ViewListeners, EachPointerMessageReachesTheTargetWithTheViewAndAPoint)
{
    void *t = object_alloc(target_class());
    ASSERT_EQ(object_method(v, S("addmouselistener"), t), nullptr);
    const char *const names[] = {"mousemove", "mouseenter", "mouseleave", "mousedown",
                                 "mousedrag", "mouseup",    "mousedoubleclick"};
    for (const char *n : names) {
        g_heard.clear();
        EXPECT_EQ(kiv_patcherview_test_mouse(v, n), 1) << n;
        // An ASSERT, since the lines below index the first entry and must not run on an empty log.
        ASSERT_EQ(g_heard.size(), 1u) << n;
        EXPECT_EQ(g_heard[0].what, n);
        EXPECT_EQ(g_heard[0].view, v);
        EXPECT_TRUE(g_heard[0].point);
    }
    // a target without "mousewheel" hears nothing of the wheel
    g_heard.clear();
    EXPECT_EQ(kiv_patcherview_test_mouse(v, "mousewheel"), 0);
    EXPECT_TRUE(g_heard.empty());
    freeobject(t);
}

TEST_F(ViewListeners, ATargetFreedFirstIsNeverCalled)
{
    void *t = object_alloc(target_class());
    void *kept = object_alloc(target_class());
    ASSERT_EQ(object_method(v, S("addmouselistener"), t), nullptr);
    ASSERT_EQ(object_method(v, S("addmouselistener"), kept), nullptr);
    // Freed without telling the view to drop it, so the view has to find out by itself that the
    // target is gone.
    freeobject(t);
    // (under AddressSanitizer a call through the freed target fails the run)
    EXPECT_EQ(kiv_patcherview_test_mouse(v, "mousedown"), 1);
    ASSERT_EQ(g_heard.size(), 1u);
    // a new object at the same place is not taken for the old one
    std::vector<void *> made;
    // Allocates until an object lands on the freed address, giving up after 256 tries. The old
    // pointer is only compared, never followed, and made.empty() is tested first because back()
    // needs an element.
    for (int i = 0; i < 256 && (made.empty() || made.back() != t); i++)
        made.push_back(object_alloc(target_class()));
    g_heard.clear();
    EXPECT_EQ(kiv_patcherview_test_mouse(v, "mouseup"), 1);
    // One entry, from the target still registered: an object that merely sits at the old address
    // was never added as a listener.
    EXPECT_EQ(g_heard.size(), 1u);
    for (void *o : made)
        freeobject(o);
    freeobject(kept);
    // With both targets freed and no one else registered, the message reaches nobody.
    EXPECT_EQ(kiv_patcherview_test_mouse(v, "mouseup"), 0);
}

TEST_F(ViewListeners, TheEventArrivesInPatcherCoordinatesWithTheKernelsModifierBits)
{
    void *t = object_alloc(target_class());
    ASSERT_EQ(object_method(v, S("addmouselistener"), t), nullptr);
    struct Case {
        double x, y;
        int toolkit;           // shift 1, ctrl 2, alt 4, left 16, right 32, middle 64
        kiv_atom_long kernel;  // command 1, shift 2, control 4, alt 8, left 16, right 32 and 128, middle 64
    };
    // The bits are translated, not passed on: shift 1 becomes 2, ctrl 2 becomes command and
    // control together (1 | 4 = 5), alt with left 4 | 16 becomes 8 | 16 = 24, and right 32 gains a
    // second bit to make 160. Middle stays 64.
    for (const Case &c : {Case{40, 30, 0, 0}, Case{12.5, 80, 1, 2}, Case{0, 0, 2, 1 | 4}, Case{200, 150, 4 | 16, 8 | 16},
                          Case{5, 5, 32, 32 | 128}, Case{7, 9, 64, 64}}) {
        g_heard.clear();
        ASSERT_EQ(kiv_patcherview_test_mouse_at(v, "mousedown", c.x, c.y, c.toolkit), 1);
        ASSERT_EQ(g_heard.size(), 1u);
        // Within one unit, so a fractional position such as 12.5 may arrive rounded to a whole
        // pixel.
        EXPECT_NEAR(g_heard[0].x, c.x, 1.0) << c.toolkit;
        EXPECT_NEAR(g_heard[0].y, c.y, 1.0) << c.toolkit;
        EXPECT_EQ(g_heard[0].mods, c.kernel) << c.toolkit;
    }
    freeobject(t);
}

TEST(EventContexts, EachToolkitKindOpensItsCodeAndEndRestoresTheOuter)
{
    // These are plain tests without the document fixture, so they bring up the kernel themselves.
    kivtest::ensure_kernel();
    // Compared by pointer alone, so the checks hold whether or not a context is open at this
    // point.
    kiv_eventcontext *outer = eventcontext_get();
    struct Case {
        int kind;
        kiv_uint32 code;
    };
    // Kinds 0 to 4 have a code of their own; 5 and -1 lie outside that range and still open a UI
    // context, with code 0.
    for (const Case &c : {Case{0, 0x200}, Case{1, 0x300}, Case{2, 0x100}, Case{3, 0x302}, Case{4, 0x303},
                          Case{5, 0}, Case{-1, 0}}) {
        kiv_eventcontext_test_begin(c.kind, nullptr);
        kiv_eventcontext *now = eventcontext_get();
        ASSERT_NE(now, nullptr);
        EXPECT_EQ(now->kind, kiv_uint32(KIV_EVENTCONTEXT_UI)) << c.kind;
        EXPECT_EQ(now->variant, c.code) << c.kind;
        kiv_eventcontext_test_end();
        EXPECT_EQ(eventcontext_get(), outer);
    }
}

// Contexts nest like a stack: end takes no argument and closes the one opened last, so begins and
// ends must pair up.
TEST(EventContexts, AHandlerNestedInAMenuActionRestoresTheMenusContext)
{
    kivtest::ensure_kernel();
    kiv_eventcontext *outer = eventcontext_get();
    kiv_eventcontext_test_begin(2, nullptr);
    kiv_eventcontext *action = eventcontext_get();
    ASSERT_NE(action, nullptr);
    kiv_eventcontext_test_begin(0, nullptr); // a click inside the modal loop the action runs
    EXPECT_EQ(eventcontext_get()->variant, 0x200u);
    kiv_eventcontext_test_end();
    // The very same context object has to come back, not an equal new one; the next line checks
    // that its code survived the nested one.
    EXPECT_EQ(eventcontext_get(), action);
    EXPECT_EQ(eventcontext_get()->variant, 0x100u);
    kiv_eventcontext_test_end();
    EXPECT_EQ(eventcontext_get(), outer);
}

} // namespace
