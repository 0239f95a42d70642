// A patcher view in its own window on a real display: the window maps,
// "canvastoscreen" gives the point where a click reaches the box, closing a
// changed document's window asks first, and the frame keeps the focus where
// it last was.
#include <gtest/gtest.h>

#include "../patcher/document_test_util.h"
#include "app/startup/alert_private.h"
#include "patcherframe/frame_testing.h"
#include "patcherview/patcherview_init.h"
#include "ui/windows/jwind.h"
#include "x11_session.h"

#include <kiv/kiv_alert.h>
#include <kiv/kiv_atom.h>
#include <kiv/kiv_attr.h>
#include <kiv/kiv_callforms.h>
#include <kiv/kiv_patcher.h>
#include <kiv/kiv_preferences.h>
#include <kiv/kiv_sysmem.h>

using namespace dtest;

namespace {

// Looks for the box by address in the view's "selectedboxes". The atom array belongs to the caller
// and is freed here; if the read fails, the count stays 0 and the answer is false.
bool selected(void *view, void *box)
{
    kiv_atom_long ac = 0;
    kiv_atom *av = nullptr;
    bool found = false;
    if (object_attr_getvalueof(view, S("selectedboxes"), &ac, &av) == 0)
        for (kiv_atom_long i = 0; i < ac; i++)
            found = found || atom_getobj(av + i) == box;
    sysmem_freeptr(av);
    return found;
}

TEST(OnScreenWindowView, CanvasToScreenGivesThePointWhereAClickReachesTheBox)
{
    // These tests have no fixture, so each one brings up the kernel, the view class and the
    // display itself, in that order.
    kivtest::ensure_kernel();
    patcherview_classinit();
    jwind_setdisablequitonlastwindowclosed(1);
    ASSERT_TRUE(xsession::open());
    void *p = from_text(document_json({box_json("obj-1", "+ 1", 140, 90)}, {}));
    ASSERT_NE(p, nullptr);
    // Unlocked, so that a click selects the box.
    object_attr_setlong(p, S("locked"), 0);
    kiv_atom a;
    atom_setobj(&a, p);
    void *v = object_new_typed(S("nobox"), S("patcherview"), 1, &a);
    ASSERT_NE(v, nullptr);
    void *w = nullptr;
    object_method(v, S("getholder"), &w);
    ASSERT_NE(w, nullptr);
    object_method(v, S("vis"));
    ASSERT_TRUE(xsession::run_until([w] {
        const auto x = reinterpret_cast<unsigned long>(object_method(w, S("getsyswind")));
        // The handle is tested first, so the display is never asked about window 0.
        return x && xsession::viewable(x);
    }));
    void *native = nullptr;
    object_method(v, S("nativewindow"), &native);
    EXPECT_EQ(native, object_method(w, S("getsyswind"))) << "the window's own handle";
    // The handle must be the same whether it comes through the out pointer of "nativewindow" or as
    // the return value of "getsyswind".
    EXPECT_EQ(object_method(v, S("getsyswind")), native);
    xsession::run_until([] { return false; }, 300); // the first layout and paint
    void *box = jpatcher_get_firstobject(p);
    ASSERT_NE(box, nullptr);
    // Ruled out beforehand, so that a selection found later can only come from the click.
    EXPECT_FALSE(selected(v, box));
    kiv_int32 sx = 0, sy = 0;
    // The box is placed at 140, 90, so the canvas point 150, 100 lies 10 to the right of its
    // corner and 10 below it.
    ASSERT_EQ(patcherview_canvas_to_screen(v, 150, 100, &sx, &sy), 0);
    kiv_pt back{};
    ASSERT_EQ(patcherview_screen_to_canvas(v, sx, sy, &back), 0);
    // Screen coordinates are whole numbers, so the way there and back may lose a fraction; a
    // difference of up to 1 is accepted.
    EXPECT_NEAR(back.x, 150, 1);
    EXPECT_NEAR(back.y, 100, 1);
    // The pointer has to be at the point before the button goes down, since the press lands where
    // the pointer is.
    xsession::move_pointer(sx, sy);
    xsession::press(1);
    xsession::release(1);
    EXPECT_TRUE(xsession::run_until([&] { return selected(v, box); }, 3000)) << "at " << sx << ", " << sy;
    freeobject(v); // the only view of a top-level patcher: hides, frees its window
    freeobject(p);
}

struct Asked {
    std::vector<std::string> questions;
    std::vector<int> answers; // in turn; Cancel when they run out
};

// Stands in for the user. The question is recorded even when no answer is left. With answers {2},
// the first question gets 2 and empties the list, and a second one gets 3, Cancel.
int answer(const kiv_alert_record *r, void *arg)
{
    auto *a = static_cast<Asked *>(arg);
    a->questions.push_back(r->message);
    if (a->answers.empty())
        return 3;
    const int got = a->answers.front();
    a->answers.erase(a->answers.begin());
    return got;
}

TEST(OnScreenWindowView, ClosingAChangedDocumentsWindowAsksAndCancelKeepsIt)
{
    kivtest::ensure_kernel();
    patcherview_classinit();
    jwind_setdisablequitonlastwindowclosed(1);
    ASSERT_TRUE(xsession::open());
    Folder folder;
    folder.write("asked.kivpat", document_json({box_json("obj-1", "+ 1", 40, 40)}, {}));
    void *p = folder.load("asked.kivpat");
    ASSERT_NE(p, nullptr);
    // Serials of the document and the window are taken while both live, to tell after closing
    // whether they were freed.
    const uint64_t pserial = object_serial(p);
    kiv_atom a;
    atom_setobj(&a, p);
    void *v = object_new_typed(S("nobox"), S("patcherview"), 1, &a);
    ASSERT_NE(v, nullptr);
    void *w = nullptr;
    object_method(v, S("getholder"), &w);
    ASSERT_NE(w, nullptr);
    const uint64_t wserial = object_serial(w);
    object_method(v, S("vis"));
    unsigned long xid = 0;
    // The lambda captures by reference, so xid keeps the handle for the check after Cancel.
    ASSERT_TRUE(xsession::run_until([&] {
        xid = reinterpret_cast<unsigned long>(object_method(w, S("getsyswind")));
        return xid && xsession::viewable(xid);
    }));
    object_method(p, S("dirty")); // (the patcher takes no write of its flag)
    Asked asked;
    // The answerer keeps a pointer to this local, so it is removed before the test returns.
    alert_setanswerer(answer, &asked);
    asked.answers = {3}; // Cancel
    // The return value is a pointer, so it goes through intptr_t to be read as a signed number; -1
    // reports that the close was cancelled.
    EXPECT_EQ(long(intptr_t(object_method(w, S("close")))), -1);
    ASSERT_EQ(asked.questions.size(), 1u);
    // Just the fixed start of the question is looked for, as the rest may depend on the document.
    EXPECT_NE(asked.questions[0].find("Save changes to"), std::string::npos) << asked.questions[0];
    EXPECT_TRUE(object_islive(p, pserial));
    EXPECT_TRUE(xsession::viewable(xid)) << "Cancel keeps the window";
    // Cancel used up the earlier answer, so the list is filled again before the second close.
    asked.answers = {2}; // Don't Save
    object_method(w, S("close"));
    EXPECT_EQ(asked.questions.size(), 2u);
    EXPECT_FALSE(object_islive(w, wserial)) << "the window went with its view";
    // The document is already freed here, so no freeobject follows.
    EXPECT_FALSE(object_islive(p, pserial)) << "the document went with its last view";
    alert_setanswerer(nullptr, nullptr);
}

// The frame's focus container remembers the field that had the keyboard
// focus and gives the focus back to it, and the focus moving inside the frame
// activates the view.
TEST(OnScreenWindowView, TheFrameGivesTheFocusBackToTheLastFocusedFieldAndActivatesTheView)
{
    kivtest::ensure_kernel();
    patcherview_classinit();
    jwind_setdisablequitonlastwindowclosed(1);
    ASSERT_TRUE(xsession::open());
    void *p = from_text(document_json({box_json("obj-1", "+ 1", 40, 40)}, {}));
    ASSERT_NE(p, nullptr);
    object_method(p, S("vis")); // its own window view
    void *v = jpatcher_get_firstview(p);
    ASSERT_NE(v, nullptr);
    void *w = nullptr;
    object_method(v, S("getholder"), &w);
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(xsession::run_until([w] {
        const auto x = reinterpret_cast<unsigned long>(object_method(w, S("getsyswind")));
        return x && xsession::viewable(x);
    }));
    void *frame = nullptr;
    object_method(v, S("getframecomponent"), &frame);
    ASSERT_NE(frame, nullptr);
    // The window gets the keyboard focus first, so that a field inside it can take it.
    xsession::focus(reinterpret_cast<unsigned long>(object_method(w, S("getsyswind"))));
    xsession::run_until([] { return false; }, 300);
    // Cleared by hand, so that the 1 read below must come from the focus moving.
    object_attr_setchar(v, S("active"), 0);
    EXPECT_EQ(kiv_frame_test_focus(frame, 1), 1) << "the find bar's field takes the focus";
    xsession::run_until([] { return false; }, 200); // the toolkit tells of focus changes later
    EXPECT_EQ(object_attr_getchar(v, S("active")), 1) << "the focus inside the frame activates the view";
    // The steps depend on their order: step 1 focuses the field, step 2 comes between, and step 3
    // must find that same field focused again.
    EXPECT_EQ(kiv_frame_test_focus(frame, 2), 0);
    xsession::run_until([] { return false; }, 200);
    EXPECT_EQ(kiv_frame_test_focus(frame, 3), 1) << "given back to the field last focused";
    // The patcher's own "vis" opened the view, so the test frees the patcher and not the view.
    freeobject(p);
}

} // namespace

// A new patcher and a help patcher open with their side drawer as the
// preferences say: the new one on the console's tab, the help patcher on the
// reference tab unless its sidebar was closed in it.
TEST(OnScreenWindowView, AFixtureOpensWithItsDrawerAsThePreferencesSay)
{
    kivtest::ensure_kernel();
    patcherview_classinit();
    jwind_setdisablequitonlastwindowclosed(1);
    ASSERT_TRUE(xsession::open());
    const struct Case {
        const char *what;
        bool help;
        const char *preference;
        char on, sidebarclosed;
        // A drawer is expected only when the preference is on and, for a help patcher, the sidebar
        // was not closed in it.
        const char *tab; // null: the drawer stays closed
    } cases[] = {
        {"a new patcher", false, "newpatchershowsdrawer", 1, 0, "Kiv"},
        {"a new patcher, the preference off", false, "newpatchershowsdrawer", 0, 0, nullptr},
        {"a help patcher", true, "helppatchershowsdrawer", 1, 0, "Reference"},
        {"a help patcher whose sidebar was closed", true, "helppatchershowsdrawer", 1, 1, nullptr},
        {"a help patcher, the preference off", true, "helppatchershowsdrawer", 0, 0, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Kept so that the loop can put the preference back at the end of each turn and leave
        // later tests unaffected.
        const signed char before = preferences_getchar(S(c.preference));
        preferences_setchar(S(c.preference), c.on);
        void *p = nullptr;
        if (c.help) {
            p = from_text(document_json({box_json("obj-1", "+ 1", 40, 40)}, {}));
            ASSERT_NE(p, nullptr);
            // Both attributes must be set before "vis", because the drawer is decided when the
            // window opens.
            object_attr_setchar(p, S("ishelpfile"), 1);
            object_attr_setchar(p, S("helpsidebarclosed"), c.sidebarclosed);
            object_method(p, S("vis"));
        } else {
            // This call opens a view by itself, so no "vis" is sent in this branch.
            p = jpatcher_new_untitled();
            ASSERT_NE(p, nullptr);
        }
        void *v = jpatcher_get_firstview(p);
        ASSERT_NE(v, nullptr);
        void *w = nullptr;
        object_method(v, S("getholder"), &w);
        ASSERT_NE(w, nullptr);
        ASSERT_TRUE(xsession::run_until([w] {
            const auto x = reinterpret_cast<unsigned long>(object_method(w, S("getsyswind")));
            return x && xsession::viewable(x);
        }));
        xsession::run_until([] { return false; }, 600); // the drawer's 200 ms slide
        void *frame = nullptr, *content = nullptr;
        object_method(v, S("getframecomponent"), &frame);
        EXPECT_EQ(kiv_frame_test_frame_drawer(frame, &content), c.tab ? 1 : 0);
        void *controller = object_attr_getobj(v, S("drawercontroller"));
        // A view without a drawer controller counts the same as one with no active tab.
        void *shown = controller ? object_attr_getobj(controller, S("activeview")) : nullptr;
        if (c.tab) {
            // Fatal, because the lines below read attributes of this view.
            ASSERT_NE(shown, nullptr);
            void *panel = object_attr_getobj(shown, S("patcher"));
            EXPECT_EQ(object_attr_getsym(panel, S("title")), S(c.tab));
            void *shown_component = nullptr;
            object_method(shown, S("getcomponent"), &shown_component);
            // The open drawer must hold the component of the active tab's view, not merely be
            // open.
            EXPECT_EQ(content, shown_component);
        } else {
            EXPECT_EQ(shown, nullptr);
        }
        preferences_setchar(S(c.preference), before);
        freeobject(p);
        // Gives the closed window time to go before the next case opens its own.
        xsession::run_until([] { return false; }, 100);
    }
}
