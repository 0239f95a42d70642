// Editing by mouse on a real display: a patcher view's surface in a window
// of its own, mouse events through the window's peer. A double click on the
// canvas makes an object box being edited, a press-drag-release lassos, Shift-click
// deselects, a drag moves a box in one undo step, and hovering a box begins
// before it ends. Each step waits until the toolkit's queue is idle and
// nothing animates.
#include "../patcher/document_test_util.h"

#include <kiv/kiv_atom.h>
#include <kiv/kiv_attr.h>
#include <kiv/kiv_jmouse.h>
#include <kiv/kiv_patcher.h>

#include "patcher/controller/jpatchercontroller.h"
#include "patcher/undo/undomanager.h"
#include "patcherview/patcherview_init.h"
#include "patcherview/patcherview_testing.h"
#include "onscreen_view.h"
#include "x11_session.h"

#include <string>
#include <vector>

using namespace dtest;

namespace {

// An object on the patcher's box-listener list that writes down what it hears.
struct BoxEars {
    kiv_object ob;
    // Borrowed from the test: the object is made by size through object_alloc, so it holds a
    // pointer and not a vector. It must be set before the object goes on a listener list, since
    // each handler writes through it unchecked.
    std::vector<std::string> *heard;
    // The view that came with the latest event; each handler overwrites it.
    void *view;
};

// Each use defines one handler, ears_ plus the message name, and the same name becomes the text it
// records: a press on box "a" is written as "boxmousedown a". ears_class() takes the handlers'
// addresses, so the uses stand before it.
#define EARS(what)                                                                                                 \
    void *ears_##what(BoxEars *x, void *box, void *view)                                                           \
    {                                                                                                              \
        x->heard->push_back(std::string(#what) + " " + jbox_get_id(box)->name);                                    \
        x->view = view;                                                                                            \
        return nullptr;                                                                                            \
    }
EARS(boxmouseenter)
EARS(boxmousedown)
EARS(boxmouseup)
EARS(boxmouseleave)
#undef EARS

kiv_class *ears_class()
{
    // The static is filled by a lambda that runs once, so the class is registered a single time
    // however many tests ask for it.
    static kiv_class *c = [] {
        kiv_class *k = class_new("onscreen_boxears", nullptr, nullptr, sizeof(BoxEars), nullptr, 0);
        class_addmethod(k, reinterpret_cast<kiv_method>(ears_boxmouseenter), "boxmouseenter", KIV_A_CANT, 0);
        class_addmethod(k, reinterpret_cast<kiv_method>(ears_boxmousedown), "boxmousedown", KIV_A_CANT, 0);
        class_addmethod(k, reinterpret_cast<kiv_method>(ears_boxmouseup), "boxmouseup", KIV_A_CANT, 0);
        class_addmethod(k, reinterpret_cast<kiv_method>(ears_boxmouseleave), "boxmouseleave", KIV_A_CANT, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

std::string face_box(const std::string &id, const std::string &text, double x, double y)
{
    // The extra fields are appended after the box's others, hence the leading comma.
    return box_json(id, text, x, y, ", \"fontname\" : \"DejaVu Sans\", \"fontsize\" : 12.0");
}

// Fixture with three boxes in a patcher, a view of it and a window around that view. The mouse
// helpers pass canvas coordinates straight to the window, so a point such as (110, 110) lies 10 in
// from the corner of box "a" on both axes.
class SurfaceOnScreen : public ::testing::Test {
protected:
    void SetUp() override
    {
        kivtest::ensure_kernel();
        ASSERT_TRUE(xsession::open());
        kiv_surface_test_set_fadetime(0);
        // The tests' coordinates rest on this layout: "a" and "b" side by side at y 100, "c" well
        // below them at y 400, and (500, 300) and (600, 600) left empty.
        p = from_text(document_json({face_box("a", "+ 1", 100, 100), face_box("b", "+ 2", 300, 100),
                                     face_box("c", "+ 3", 100, 400)},
                                    {}));
        ASSERT_NE(p, nullptr);
        view = onscreen::patcher_view(p);
        ASSERT_NE(view, nullptr);
        w = kiv_surface_window_new(view, 0, 0, 1024, 768);
        ASSERT_NE(w, nullptr);
        ASSERT_TRUE(onscreen::shown(w));
        settle();
    }
    void TearDown() override
    {
        // Taken down from the outside in: the window shows the view and the view shows the
        // patcher, so each goes before what it uses.
        kiv_surface_window_free(w);
        // gtest runs TearDown even when an assertion stopped SetUp halfway, so view and patcher
        // may still be null here.
        if (view)
            freeobject(view);
        if (p)
            freeobject(p);
    }
    void settle()
    {
        // The call with 1 starts the check and its result is ignored; the calls with 0 then poll
        // until nothing is pending. A failed ASSERT leaves only settle(), so the calling test goes
        // on with the failure recorded.
        kiv_surface_window_busy(w, 1);
        ASSERT_TRUE(xsession::run_until([this] { return kiv_surface_window_busy(w, 0) == 0; }));
    }
    void click(double x, double y, int mods = 0)
    {
        // The second argument is the kind of event: 3 moves with no button down, 0 presses, 1
        // drags, 2 releases. The move comes first so that the pointer is already over the point
        // when the press arrives.
        kiv_surface_window_mouse(w, 3, x, y, mods);
        kiv_surface_window_mouse(w, 0, x, y, mods);
        kiv_surface_window_mouse(w, 2, x, y, mods);
        settle();
    }
    void drag(double x0, double y0, double x1, double y1, int mods = 0)
    {
        kiv_surface_window_mouse(w, 3, x0, y0, mods);
        kiv_surface_window_mouse(w, 0, x0, y0, mods);
        // Four even steps, the last one exactly at the end point, so the release adds no movement.
        // From (110, 110) to (150, 140) they are (120, 117.5), (130, 125), (140, 132.5) and (150,
        // 140).
        for (int i = 1; i <= 4; i++)
            kiv_surface_window_mouse(w, 1, x0 + (x1 - x0) * i / 4, y0 + (y1 - y0) * i / 4, mods);
        kiv_surface_window_mouse(w, 2, x1, y1, mods);
        settle();
    }
    // Looks the box up by id on each call, so no test keeps a box pointer across an edit or an
    // undo.
    void *box(const char *id) { return jpatcher_getboxbyid(p, S(id)); }
    bool selected(const char *id) { return patcherview_isboxselected(view, box(id)) != 0; }
    kiv_rect rect(void *b)
    {
        kiv_rect r{};
        object_attr_get_rect(b, S("patching_rect"), &r);
        return r;
    }
    long boxes() { return long(object_attr_getlong(p, S("count"))); }
    void *p = nullptr;
    void *view = nullptr;
    kiv_surface_window *w = nullptr;
};

} // namespace

TEST_F(SurfaceOnScreen, ADoubleClickMakesAnObjectBoxBeingEdited)
{
    const long before = boxes();
    kiv_surface_window_mouse(w, 3, 500, 300, 0);
    // Both clicks go out back to back at one point. A settle() between them would let time pass,
    // and a double click depends on the two being close together.
    for (int i = 0; i < 2; i++) {
        kiv_surface_window_mouse(w, 0, 500, 300, 0);
        kiv_surface_window_mouse(w, 2, 500, 300, 0);
    }
    settle();
    ASSERT_EQ(boxes(), before + 1);
    void *made = nullptr;
    // The new box's id is not known beforehand, so it is found as the one that is none of the
    // three from the document.
    for (void *b = jpatcher_get_firstobject(p); b; b = jbox_get_nextobject(b))
        if (b != box("a") && b != box("b") && b != box("c"))
            made = b;
    ASSERT_NE(made, nullptr);
    EXPECT_STREQ(object_classname(made)->name, "newobj");
    void *tf = jbox_get_textfield(made);
    ASSERT_NE(tf, nullptr);
    EXPECT_EQ(object_attr_getobj(tf, S("editview")), view) << "its text is being edited";
}

TEST_F(SurfaceOnScreen, PressDragReleaseLassosAndShiftClickDeselects)
{
    // Starts on empty canvas, so it lassos instead of moving a box. The area runs from x 50 to 400
    // and y 50 to 150: it reaches "a" and "b", while "c" at y 400 stays outside.
    drag(50, 50, 400, 150);
    EXPECT_TRUE(selected("a"));
    EXPECT_TRUE(selected("b"));
    EXPECT_FALSE(selected("c"));
    click(310, 110, KIV_MOD_SHIFT);
    EXPECT_TRUE(selected("a"));
    EXPECT_FALSE(selected("b")) << "a Shift-click deselects a selected box";
    click(310, 110, KIV_MOD_SHIFT);
    EXPECT_TRUE(selected("b")) << "and selects it again";
}

TEST_F(SurfaceOnScreen, ADragOverABoxMovesItByTheMouseDistanceInOneUndoStep)
{
    void *c = jpatcher_get_controller(p);
    kiv_undomanager *um = jpatchercontroller_getundomanager(c);
    // Nothing may be undoable yet, or the last check of this test could not tell one step from
    // several.
    ASSERT_EQ(undomanager_canundo(um), 0);
    const kiv_rect a0 = rect(box("a"));
    drag(110, 110, 150, 140);
    const kiv_rect a1 = rect(box("a"));
    EXPECT_DOUBLE_EQ(a1.x - a0.x, 40);
    EXPECT_DOUBLE_EQ(a1.y - a0.y, 30);
    EXPECT_STREQ(undomanager_topundoname(um), "Move box");
    jpatchercontroller_undo(c);
    settle();
    EXPECT_DOUBLE_EQ(rect(box("a")).x, a0.x);
    // The drag sent four moves; had each made its own step, one undo would leave more to undo.
    EXPECT_EQ(undomanager_canundo(um), 0) << "one undo step";
}

TEST_F(SurfaceOnScreen, HoveringABoxBeginsBeforeItEnds)
{
    kiv_surface_window_listen(w);
    // Parks the pointer on empty canvas first, so that the next move really enters the box.
    kiv_surface_window_mouse(w, 3, 600, 600, 0);
    settle();
    kiv_surface_window_mouse(w, 3, 110, 110, 0);
    // A second move inside the same box, which must not end the hover.
    kiv_surface_window_mouse(w, 3, 115, 112, 0);
    settle();
    kiv_surface_window_mouse(w, 3, 600, 600, 0);
    settle();
    char heard[512];
    ASSERT_EQ(kiv_surface_window_heard(w, heard, sizeof heard), 1);
    const std::string h = heard;
    ASSERT_FALSE(h.empty());
    // rfind from position 0 can match only at the very start, so this is a "starts with" check.
    EXPECT_EQ(h.rfind("boxHoverBegan", 0), 0u) << h;
    EXPECT_EQ(h.substr(h.size() - std::string("boxHoverEnded").size()), "boxHoverEnded") << h;
    // The first and the last match are the same one, so the end was reported once.
    EXPECT_EQ(h.find("boxHoverEnded"), h.rfind("boxHoverEnded")) << "one end: " << h;
}

TEST_F(SurfaceOnScreen, TheBoxListenersHearEnterPressReleaseAndLeave)
{
    auto *ears = static_cast<BoxEars *>(object_alloc(ears_class()));
    std::vector<std::string> heard;
    ears->heard = &heard;
    ASSERT_GE(jpatcher_addboxlistener(p, ears), 0);
    kiv_surface_window_mouse(w, 3, 600, 600, 0);
    settle();
    click(110, 110);
    kiv_surface_window_mouse(w, 3, 600, 600, 0);
    settle();
    // Off the list before the checks, as the list must not keep an object that is freed below and
    // writes into a local vector.
    jpatcher_removeboxlistener(p, ears);
    // The enter comes from the move that click() sends before its press, the leave from the move
    // to (600, 600).
    EXPECT_EQ(heard, (std::vector<std::string>{"boxmouseenter a", "boxmousedown a", "boxmouseup a",
                                               "boxmouseleave a"}));
    EXPECT_EQ(ears->view, view);
    freeobject(ears);
}
