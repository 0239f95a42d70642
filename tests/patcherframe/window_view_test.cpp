// A patcher view in a window: the window, frame and drawer controller each
// window class gets, the close answers, the rectangle stored when the last
// window view hides, the close of a view, "closebang" on hiding, and a
// patcher shown in a window of its own.
#include "../patcher/document_test_util.h"

#include <kiv/kiv_attr.h>
#include <kiv/kiv_callforms.h>

#include "patcherframe/drawercontroller.h"
#include "patcherframe/frame_testing.h"
#include "patcherview/patcherview_init.h"
#include "patcherview/patcherview_window.h"
#include "ui/windows/jwind.h"

#include <algorithm>
#include <functional>

using namespace dtest;

namespace {

void *make(std::vector<kiv_atom> a)
{
    return object_new_typed(S("nobox"), S("patcherview"), kiv_atom_long(a.size()), a.data());
}

kiv_atom obj(void *o)
{
    kiv_atom a;
    atom_setobj(&a, o);
    return a;
}

kiv_atom sym(const char *s)
{
    kiv_atom a;
    atom_setsym(&a, S(s));
    return a;
}

void *holder(void *v)
{
    void *h = nullptr;
    object_method(v, S("getholder"), &h);
    return h;
}

// Answers for this view alone; a view that shares another's window gets null here, where frame()
// finds the frame of the window's view.
void *own_frame(void *v)
{
    void *f = nullptr;
    object_method(v, S("getframecomponent_nosearch"), &f);
    return f;
}

void *frame(void *v)
{
    void *f = nullptr;
    object_method(v, S("getframecomponent"), &f);
    return f;
}

// The answer is written through a pointer to a short. It starts at -1, so an unanswered call
// differs from 0, the usual question before closing, and from 3, closing without asking.
short okclose(void *v)
{
    short a = -1;
    object_method(v, S("okclose"), nullptr, &a);
    return a;
}

// Returns a vector so that EXPECT_EQ compares and prints all four numbers at once. An attribute
// that cannot be read gives zeros.
std::vector<double> rect_of(void *o, const char *attr)
{
    double r[4] = {0, 0, 0, 0};
    object_attr_getdouble_array(o, S(attr), 4, r);
    return {r[0], r[1], r[2], r[3]};
}

struct WindowView : DocTest {
    void SetUp() override
    {
        DocTest::SetUp();
        patcherview_classinit();
        jwind_setdisablequitonlastwindowclosed(1);
    }
    void TearDown() override { qelem_service(); }
};

// Each row makes one view and compares its window, frame and drawer controller with the creation
// atoms. The last row borrows the window of first, so first has to stay alive until the loop is
// done.
TEST_F(WindowView, EachWindowClassGetsItsWindowAndAFrameOnlyWhenItMakesOne)
{
    void *p = kivtest::new_patcher();
    void *owner = kivtest::new_patcher();
    void *first = make({obj(p)});
    ASSERT_NE(first, nullptr);
    void *given = holder(first);
    ASSERT_NE(given, nullptr);
    const struct Case {
        const char *name;
        std::vector<kiv_atom> atoms;
        const char *winclass; // null: no window
        // "owns" means the view made its window; "frame" means it also got a frame of its own. A
        // borrowed window brings neither.
        bool owns, frame;
    } cases[] = {
        {"the patcher alone", {obj(p)}, "jwind", true, true},
        {"an owner object", {obj(p), obj(owner)}, "jwind", true, true},
        {"the empty class", {obj(p), sym("")}, nullptr, false, false},
        {"livewind", {obj(p), sym("livewind")}, "livewind", true, true},
        {"jwind with a window given", {obj(p), sym("jwind"), obj(given)}, "jwind", false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        void *v = make(c.atoms);
        ASSERT_NE(v, nullptr);
        void *w = holder(v);
        if (!c.winclass) {
            EXPECT_EQ(w, nullptr);
        } else {
            ASSERT_NE(w, nullptr);
            EXPECT_TRUE(object_classname_compare(w, S(c.winclass)));
        }
        if (!c.owns && c.winclass) {
            EXPECT_EQ(w, given) << "the given window is used";
        }
        // "livewind" expects 0 although the view made that window. "owns" is tested first on
        // purpose: the row without a window has a null class name, which must not be compared with
        // a std::string.
        EXPECT_EQ(object_attr_getlong(v, S("viewownswindow")), c.owns && c.winclass == std::string("jwind") ? 1 : 0);
        EXPECT_EQ(own_frame(v) != nullptr, c.frame);
        EXPECT_EQ(object_attr_getobj(v, S("drawercontroller")) != nullptr, c.frame) << "made with the frame";
        if (c.winclass && !c.owns) {
            EXPECT_EQ(frame(v), own_frame(first)) << "the frame of the window's view";
        }
        void *component = nullptr;
        object_method(v, S("getcomponent"), &component);
        void *pc = nullptr;
        object_method(v, S("patchercomponent"), &pc);
        // The component of a view is its frame when it has one and the bare patcher component
        // otherwise, even when it sits in another view's window.
        EXPECT_EQ(component, c.frame ? own_frame(v) : pc);
        freeobject(v);
    }
    freeobject(first);
    freeobject(owner);
    freeobject(p);
}

// Counts down from two window views to one. The closing question and the stored rectangle both
// depend on being the last window view, and the third view, without a window, must not count for
// either.
TEST_F(WindowView, OkCloseAndTheStoredRectangleFollowTheWindowViews)
{
    void *p = kivtest::new_patcher();
    void *a = make({obj(p)}), *b = make({obj(p)}), *bare = make({obj(p), sym("")});
    ASSERT_TRUE(a && b && bare);
    EXPECT_EQ(object_attr_getlong(p, S("numwindowviews")), 2) << "the windowless view is not counted";
    EXPECT_EQ(okclose(a), 3) << "one of two windows closes without asking";
    object_method(a, S("vis"));
    object_method(b, S("vis"));
    // Recognisable numbers in "defrect": as long as they are read back, nothing has been stored.
    const std::vector<double> marker = {1, 2, 3, 4};
    object_attr_setdouble_array(p, S("defrect"), 4, const_cast<double *>(marker.data()));
    object_method(a, S("invis"));
    EXPECT_EQ(rect_of(p, "defrect"), marker) << "one of two window views stores nothing";
    // From here b is the last window view, although bare is still a view of the patcher.
    freeobject(a);
    EXPECT_EQ(okclose(b), 0) << "the last window asks as usual";
    kiv_rect saved{};
    object_method(b, S("getsaverect"), &saved);
    // This call writes into the same rectangle as the one before, so the expected value is the
    // window rectangle. It is read while b is still shown, since hiding is what stores it.
    ASSERT_EQ(jpatcher_get_windowrect(b, &saved), 0);
    object_method(b, S("invis"));
    EXPECT_EQ(rect_of(p, "defrect"), (std::vector<double>{saved.x, saved.y, saved.width, saved.height}))
        << "the last window view stores its saved rectangle";
    EXPECT_NE(rect_of(p, "defrect"), marker);
    freeobject(b);
    freeobject(bare);
    freeobject(p);
}

// The closes do the freeing here: the first takes its view, the second takes view and patcher. So
// nothing is freed at the end, and the serials have to be read before the first close.
TEST_F(WindowView, CloseFreesATopLevelPatcherOnlyWithItsLastView)
{
    void *p = kivtest::new_patcher();
    const uint64_t serial = object_serial(p);
    void *a = make({obj(p)}), *b = make({obj(p)});
    ASSERT_TRUE(a && b);
    const uint64_t aserial = object_serial(a), bserial = object_serial(b);
    object_method(a, S("vis"));
    object_method(b, S("vis"));
    object_method(a, S("close"));
    EXPECT_FALSE(object_islive(a, aserial));
    EXPECT_TRUE(object_islive(p, serial)) << "one of two views: only that view goes";
    EXPECT_EQ(object_attr_getlong(p, S("numviews")), 1);
    object_method(b, S("close"));
    EXPECT_FALSE(object_islive(b, bserial));
    EXPECT_FALSE(object_islive(p, serial)) << "the only view: the patcher goes with it";
}

// Starts with three views in two windows: a and tab share one, b has its own. Hiding, closing and
// activating are then tried while the number of views shrinks, so the order of the steps decides
// which result is right.
TEST_F(WindowView, HideWindowWcloseAndActivateActOnlyForTheirOwnWindow)
{
    void *p = kivtest::new_patcher();
    const uint64_t serial = object_serial(p);
    void *a = make({obj(p)}), *b = make({obj(p)});
    ASSERT_TRUE(a && b);
    void *aw = holder(a);
    // The window was made for a, which is why "wclose" sent to this view leaves it open.
    void *tab = make({obj(p), sym("jwind"), obj(aw)});
    ASSERT_NE(tab, nullptr);
    const uint64_t bserial = object_serial(b), awserial = object_serial(aw), tabserial = object_serial(tab);
    object_method(b, S("vis"));
    object_method(b, S("hidewindow"));
    EXPECT_FALSE(object_islive(b, bserial)) << "one of several views: freed";
    object_method(tab, S("wclose"));
    EXPECT_TRUE(object_islive(aw, awserial)) << "the window shows another view";
    EXPECT_TRUE(object_islive(tab, tabserial));
    object_method(a, S("activate"), reinterpret_cast<void *>(kiv_ptr_int(1)));
    EXPECT_EQ(object_attr_getobj(aw, S("commandtarget")), a);
    object_method(tab, S("activate"), reinterpret_cast<void *>(kiv_ptr_int(1)));
    EXPECT_EQ(object_attr_getobj(aw, S("commandtarget")), tab) << "the activated view is the window's target";
    EXPECT_EQ(object_attr_getlong(a, S("active")), 0) << "and the one before is deactivated";
    // Leaves a as the sole view, so the same "hidewindow" that freed b now hides the view and
    // keeps it.
    freeobject(tab);
    object_method(a, S("vis"));
    object_method(a, S("hidewindow"));
    EXPECT_TRUE(object_islive(p, serial));
    EXPECT_EQ(object_attr_getlong(a, S("visible")), 0) << "the only view: hidden";
    // Frees the window, the view and the patcher in one step, so there is nothing left to free
    // after it.
    object_method(a, S("wclose"));
    EXPECT_FALSE(object_islive(aw, awserial)) << "its own window closes";
    EXPECT_FALSE(object_islive(p, serial)) << "and the clean patcher with it";
}

TEST_F(WindowView, HidingSendsClosebangIntoSubpatchersExceptInALivewind)
{
    // One recorder sits in the subpatcher and one at the top level, so the log shows whether the
    // message went down into the subpatcher.
    const std::string s1 = patcher_json({box_json("obj-1", "dtest_rec S1", 10, 10)}, {});
    folder.write("closing.kivpat", document_json({box_json("obj-1", "p s1", 10, 60, ", \"patcher\" : " + s1),
                                                  box_json("obj-2", "dtest_rec P", 10, 10)},
                                                 {}));
    const struct Case {
        const char *name;
        const char *winclass;
        std::vector<std::string> want;
    } cases[] = {
        {"jwind", "jwind", {"P:0 closebang", "S1:0 closebang"}},
        {"livewind", "livewind", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        void *p = folder.load("closing.kivpat");
        ASSERT_NE(p, nullptr);
        void *v = make({obj(p), sym(c.winclass)});
        ASSERT_NE(v, nullptr);
        object_method(v, S("vis"));
        // Cleared after the showing, so messages from loading and "vis" are not taken for those of
        // hiding.
        rec_log().clear();
        object_method(v, S("invis"));
        std::vector<std::string> got = rec_log();
        // The order in which boxes are told is not part of the check, so both sides are compared
        // sorted.
        std::sort(got.begin(), got.end());
        EXPECT_EQ(got, c.want);
        freeobject(v);
        freeobject(p);
    }
}

// A patcher shown: "vis" (or "front") on a patcher without a view makes one
// in a window with its frame, and shows it; asked again it keeps that view.
// A new untitled patcher (as "newpatcher" makes one) comes shown the same
// way; the patcher's free takes its view and window with it.
TEST_F(WindowView, APatcherShownGetsOneWindowViewWithItsFrame)
{
    struct Case {
        const char *name;
        // Inside the loop c.make() calls the row's function, not the helper make() above.
        std::function<void *()> make;
    } cases[] = {
        {"vis", [] {
             void *p = from_text(document_json({box_json("obj-1", "+ 1", 10, 10)}, {}));
             object_method(p, S("vis"));
             return p;
         }},
        {"front", [] {
             void *p = from_text(document_json({}, {}));
             kiv_atom rv;
             object_method_typed(p, S("front"), 0, nullptr, &rv);
             return p;
         }},
        {"untitled", [] { return jpatcher_new_untitled(); }},
        {"newpatcher", [] {
             kiv_atom rv;
             object_method_typed(S("kiv")->thing, S("newpatcher"), 0, nullptr, &rv);
             // the newest window's document
             const kiv_int32 n = jwind_getcount();
             void *w = n > 0 ? jwind_getat(n - 1) : nullptr;
             void *v = w ? object_attr_getobj(w, S("assoc")) : nullptr;
             return v ? patcherview_get_patcher(v) : nullptr;
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The count is taken per row and compared as a difference, so windows open from elsewhere
        // do not matter.
        const kiv_int32 windows = jwind_getcount();
        void *p = c.make();
        ASSERT_NE(p, nullptr);
        void *v = jpatcher_get_firstview(p);
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(jwind_getcount(), windows + 1);
        EXPECT_EQ(patcherview_get_visible(v), 1);
        void *w = holder(v);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(object_classname(w), S("jwind"));
        EXPECT_NE(own_frame(v), nullptr);
        const uint64_t wserial = object_serial(w);
        object_method(p, S("vis"));
        EXPECT_EQ(jpatcher_get_firstview(p), v) << "shown again, the same view";
        EXPECT_EQ(jwind_getcount(), windows + 1);
        // The patcher alone is freed; its window has to go with it and bring the count back to
        // where the row began.
        freeobject(p);
        EXPECT_FALSE(object_islive(w, wserial));
        EXPECT_EQ(jwind_getcount(), windows);
    }
}

// The drawer's views: "opendrawerwithpatcherview" shows a live view in the
// frame's drawer (a frame of its own, in the window of the view), takes
// anything else as none, and "deactivatedrawerview" hides it; the root and
// current-tab views of a window view are the view itself.
TEST_F(WindowView, TheDrawerShowsOnlyALiveViewAndHidesItAgain)
{
    void *p = from_text(document_json({box_json("obj-1", "+ 1", 10, 10)}, {}));
    object_method(p, S("vis"));
    void *v = jpatcher_get_firstview(p);
    ASSERT_NE(v, nullptr);
    void *out = nullptr;
    object_method(v, S("rootpatcherview"), &out);
    EXPECT_EQ(out, v);
    // Reset so that the answer of the call before cannot pass for this one.
    out = nullptr;
    object_method(v, S("currenttabpatcherview"), &out);
    EXPECT_EQ(out, v);
    void *f = frame(v);
    ASSERT_NE(f, nullptr);
    // not a view (a patcher, a freed view): as none, and with no view kept
    // and no tab contents the drawer stays closed
    void *other = from_text(document_json({}, {}));
    // Freed on purpose with the pointer kept: the drawer has to notice that it no longer names a
    // live object before using it.
    void *gone = make({obj(other), sym("")});
    const uint64_t gone_serial = object_serial(gone);
    freeobject(gone);
    ASSERT_FALSE(object_islive(gone, gone_serial));
    // A maker that returns null keeps the frame from filling the drawer with a view of its own, so
    // a closed drawer shows that the bad argument was taken as none. The default maker is put back
    // before the live view is tried.
    drawercontroller_set_viewmaker([](void *, kiv_symbol *, const char *) -> void * { return nullptr; });
    for (void *bad : {static_cast<void *>(other), gone, static_cast<void *>(nullptr)}) {
        object_method(v, S("opendrawerwithpatcherview"), bad);
        EXPECT_EQ(kiv_frame_test_frame_drawer(f, nullptr), 0);
    }
    drawercontroller_set_viewmaker(nullptr);
    // a live view: shown in the drawer with a frame of its own, in this window
    void *d = make({obj(other), sym("")});
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(own_frame(d), nullptr);
    object_method(v, S("opendrawerwithpatcherview"), d);
    void *content = nullptr;
    EXPECT_EQ(kiv_frame_test_frame_drawer(f, &content), 1);
    EXPECT_NE(own_frame(d), nullptr);
    EXPECT_EQ(content, own_frame(d));
    EXPECT_EQ(holder(d), holder(v));
    EXPECT_EQ(patcherview_get_visible(d), 1);
    object_method(v, S("deactivatedrawerview"));
    EXPECT_EQ(patcherview_get_visible(d), 0);
    // Deactivating the drawer hid the view without freeing it, so the test still owns it. It goes
    // before its patcher.
    freeobject(d);
    freeobject(other);
    freeobject(p);
}

} // namespace
