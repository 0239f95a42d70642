// Views inside boxes: the contained view an embedded patcher box shows in
// each view of its parent, how it follows that view, the hit tests through
// it, and its end with the box or the view.
#include "../patcher/document_test_util.h"

#include <kiv/kiv_atom.h>
#include <kiv/kiv_attr.h>
#include <kiv/kiv_jbox.h>
#include <kiv/kiv_linklist.h>
#include <kiv/kiv_notify.h>
#include <kiv/kiv_patcher.h>
#include <kiv/kiv_style.h>

#include "boxes/box_hittest.h"
#include "boxes/boxview.h"

#include <vector>

using namespace dtest;

// Gives a running total for the notice, so a test reads it before and after a step and compares
// the difference.
extern "C" long kiv_patcherview_test_forwards(const char *notice);
extern "C" int kiv_windows_test_clue_last(const char **headline, const char **text);
// Returns 1 when the view shows the box in a holder and 0 for a plain box component. The point is
// in the parent's coordinates, and hit may be null when just the kind of component matters.
extern "C" int kiv_patcherview_test_holder(void *view, void *box, double x, double y, int *hit);

namespace {

// The caller owns the view and frees it with freeobject; the fixture's TearDown frees the patcher
// but not the views made over it.
void *new_view(void *patcher)
{
    kiv_atom a[2];
    atom_setobj(&a[0], patcher);
    atom_setsym(&a[1], S(""));
    return object_new_typed(S("nobox"), S("patcherview"), 2, a);
}

// A box is hit inside its rectangle for the view.
struct RectHitTest final : kiv::boxes::BoxHitTest {
    // The edges are half open: a point on the left or top edge is in, one on the right or bottom
    // edge is out. For a box at x 10 and 120 wide, 10 hits and 130 misses. The answer is 1 or 0
    // with index 0, so a test that sees another result knows it came from elsewhere.
    kiv_int32 hittest(kiv_jbox *b, void *view, kiv_pt *pt, kiv_int32, kiv_int32 *index) override
    {
        *index = 0;
        kiv_rect r{};
        jbox_get_rect_for_view(b, view, &r);
        return pt->x >= r.x && pt->x < r.x + r.width && pt->y >= r.y && pt->y < r.y + r.height ? 1 : 0;
    }
};

// The method answers through the pointer's address; c begins as null so that a view which writes
// nothing yields null and not a stray value.
void *component_of(void *view)
{
    void *c = nullptr;
    object_method(view, S("patchercomponent"), &c);
    return c;
}

// A failed read gives an empty vector, not an error, so callers assert the size before they index.
// The atoms are copied out as doubles before their memory is released here.
std::vector<double> numbers(void *o, const char *name)
{
    kiv_atom_long ac = 0;
    kiv_atom *av = nullptr;
    std::vector<double> r;
    if (object_attr_getvalueof(o, S(name), &ac, &av) == 0)
        for (kiv_atom_long i = 0; i < ac; i++)
            r.push_back(atom_getfloat(av + i));
    sysmem_freeptr(av);
    return r;
}

// Owns the parent patcher p; b and inner are borrowed from it and go when it goes. Tests free
// their own views before TearDown.
struct Contained : DocTest {
    void *p = nullptr;
    kiv_jbox *b = nullptr;
    void *inner = nullptr;
    RectHitTest hits;
    void SetUp() override
    {
        DocTest::SetUp();
        // Registered by address, and hits is a member of this fixture, so TearDown has to take it
        // out again before the fixture is destroyed.
        kiv::boxes::set_box_hittest(&hits);
        // the embedded patcher at (10, 60), 120 x 90: an ordinary box and one
        // that ignores clicks
        const std::string contents =
            patcher_json({box_json("obj-1", "+ 21", 10, 10), box_json("obj-2", "+ 22", 10, 50, ", \"ignoreclick\" : 1")},
                         {});
        // The box's corner at (10, 60) is what turns a point in the box into one in the parent:
        // (15, 15) inside becomes (25, 75). The tests below add these two numbers by hand, so they
        // must change together with this rectangle.
        p = from_text(document_json({"{ \"box\" : { \"id\" : \"obj-1\", \"kivclass\" : \"bpatcher\", "
                                     "\"patching_rect\" : [ 10.0, 60.0, 120.0, 90.0 ], \"embed\" : 1, \"patcher\" : " +
                                     contents + " } }"},
                                    {}));
        ASSERT_NE(p, nullptr);
        b = box(p, "obj-1");
        ASSERT_NE(b, nullptr);
        inner = jbox_get_object(b);
        ASSERT_TRUE(jpatcher_is_patcher(inner));
    }
    void TearDown() override
    {
        kiv::boxes::set_box_hittest(nullptr);
        if (p && !object_isnogood(p))
            freeobject(p);
    }
    // One view of the parent accounts for one view of the embedded patcher, so this count shows
    // both a contained view left behind and one made twice.
    long inner_views() const { return long(linklist_getsize(jpatcher_viewlist(inner))); }
};

TEST_F(Contained, ABpatcherShowsItsPatcherInEveryViewOfTheParent)
{
    void *v1 = new_view(p), *v2 = new_view(p);
    ASSERT_TRUE(v1 && v2);
    void *cv1 = jboxview_getcontainedview(b, v1), *cv2 = jboxview_getcontainedview(b, v2);
    ASSERT_TRUE(cv1 && cv2);
    EXPECT_NE(cv1, cv2);
    EXPECT_EQ(inner_views(), 2);
    for (void *cv : {cv1, cv2}) {
        EXPECT_EQ(patcherview_get_patcher(cv), inner);
        EXPECT_EQ(patcherview_get_locked(cv), 1);
        EXPECT_EQ(patcherview_get_visible(cv), 1);
    }
    // each view's box component is a holder, and holds its contained view's surface
    for (auto [v, cv] : {std::pair{v1, cv1}, std::pair{v2, cv2}}) {
        // No hit is asked for here, so the pointer is null and the point plays no part; the return
        // value alone tells a holder from a plain component.
        EXPECT_EQ(kiv_patcherview_test_holder(v, b, 0, 0, nullptr), 1);
        void *held = nullptr;
        object_method(v, S("getcontainedcomponent"), b, &held);
        EXPECT_EQ(held, component_of(cv));
        EXPECT_EQ(object_method(v, S("getcontainedview"), b), cv);
    }
    // an ordinary box gets a plain box component
    void *plain = new_view(inner);
    EXPECT_EQ(kiv_patcherview_test_holder(plain, box(inner, "obj-1"), 0, 0, nullptr), 0);
    freeobject(plain);

    // zoom follows the view that shows it; the offset reaches every one
    patcherview_set_zoomfactor(v1, 2.0);
    // Zoom was set on v1 alone. The second contained view staying at 1.0 shows that the factor is
    // kept for each view and not in the shared inner patcher.
    EXPECT_DOUBLE_EQ(patcherview_get_zoomfactor(cv1), 2.0);
    EXPECT_DOUBLE_EQ(patcherview_get_zoomfactor(cv2), 1.0);
    kiv_atom off[2];
    atom_setfloat(&off[0], -15.0);
    atom_setfloat(&off[1], -25.0);
    // The offset belongs to the box, so one write has to reach both contained views. It arrives
    // with its sign turned: moving the contents by (-15, -25) makes the visible span start at (15,
    // 25).
    ASSERT_EQ(object_attr_setvalueof(b, S("offset"), 2, off), 0);
    for (void *cv : {cv1, cv2}) {
        std::vector<double> span = numbers(cv, "minimumviewspan");
        ASSERT_EQ(span.size(), 4u);
        EXPECT_DOUBLE_EQ(span[0], 15.0);
        EXPECT_DOUBLE_EQ(span[1], 25.0);
    }
    EXPECT_NE(object_attr_setvalueof(b, S("offset"), 1, off), 0); // two numbers or nothing

    // a view that goes takes its contained view with it
    const uint64_t s1 = object_serial(cv1);
    // The serial had to be read before this, while the contained view was still alive; afterwards
    // the pointer serves just as a value to ask object_islive about.
    freeobject(v1);
    EXPECT_FALSE(object_islive(cv1, s1));
    EXPECT_EQ(inner_views(), 1);
    EXPECT_EQ(jboxview_getcontainedview(b, v2), cv2);
    freeobject(v2);
    EXPECT_EQ(inner_views(), 0);
}

TEST_F(Contained, FreeingTheBpatcherFreesItsContainedViews)
{
    void *v1 = new_view(p), *v2 = new_view(p);
    void *cv1 = jboxview_getcontainedview(b, v1), *cv2 = jboxview_getcontainedview(b, v2);
    ASSERT_TRUE(cv1 && cv2);
    const uint64_t s1 = object_serial(cv1), s2 = object_serial(cv2);
    // the notices around a change of the box's patcher free them and make them again
    kiv_atom a[2];
    // A box notice carries its name first and the box it concerns second. It goes to v1 alone
    // here, so cv2 is expected to live on until the box itself is freed.
    atom_setsym(&a[0], S("freecontainedview"));
    atom_setobj(&a[1], b);
    object_method_typed(v1, S("boxnotify"), 2, a, nullptr);
    EXPECT_FALSE(object_islive(cv1, s1));
    EXPECT_EQ(jboxview_getcontainedview(b, v1), nullptr);
    // Starts as a non-null marker, so that the null found afterwards proves the method wrote its
    // answer and did not merely leave the variable alone.
    void *held = reinterpret_cast<void *>(1);
    object_method(v1, S("getcontainedcomponent"), b, &held);
    EXPECT_EQ(held, nullptr);
    atom_setsym(&a[0], S("rebuildcontainedview"));
    object_method_typed(v1, S("boxnotify"), 2, a, nullptr);
    cv1 = jboxview_getcontainedview(b, v1);
    ASSERT_NE(cv1, nullptr);
    // The rebuilt contained view is another object, so its serial is taken afresh; s1 belongs to
    // the one already freed.
    const uint64_t s1b = object_serial(cv1);

    // The box goes while both parent views are still open, the reverse of the order in the test
    // before. The pointer is cleared because p lives on without this box.
    object_free(b);
    b = nullptr;
    EXPECT_FALSE(object_islive(cv1, s1b));
    EXPECT_FALSE(object_islive(cv2, s2));
    freeobject(v1);
    freeobject(v2);
}

TEST_F(Contained, AnUnlockedAutolockHitThroughTheContainedViewEditsTheBoxUnlessAnInnerBoxTakesIt)
{
    void *v = new_view(p);
    ASSERT_EQ(patcherview_get_locked(v), 0);
    // Points are relative to the box. With no offset they are also the contents' coordinates: (15,
    // 15) lies in the inner box at (10, 10), and (15, 55) in the one at (10, 50) that ignores
    // clicks. That one counts as empty space, hence the same 7 as over nothing.
    struct Case {
        double x, y; // in the box
        kiv_int32 result;
        const char *what;
    } cases[] = {
        {15, 15, 1, "over the ordinary box"},
        {15, 55, 7, "over the box that ignores clicks"},
        {100, 80, 7, "over nothing"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(kiv::boxes::boxview_autolock_hit(b, v, kiv_pt{c.x, c.y}), c.result) << c.what;
    // the box hit test takes that step in an unlocked view with autolock on
    kiv::boxes::set_box_hittest(nullptr);
    // With the rectangle test taken out, jbox_hittest runs the box's regular hit test, which
    // consults the contained view only with this attribute on. The fixture's test would have
    // answered 1 for all three points.
    object_attr_setlong(v, S("autolockunselected"), 1);
    for (const Case &c : cases) {
        // jbox_hittest takes the parent's coordinates, unlike boxview_autolock_hit above, so the
        // box's corner is added: (100, 80) becomes (110, 140).
        kiv_pt at{10 + c.x, 60 + c.y};
        kiv_int32 result = -1, index = 0;
        jbox_hittest(b, v, &at, 0, &result, &index);
        EXPECT_EQ(result, c.result) << c.what;
    }
    object_attr_setlong(v, S("autolockunselected"), 0);
    kiv::boxes::set_box_hittest(&hits);
    // the contents' offset moves what lies under a point
    kiv_atom off[2];
    // An offset of 40 down draws the ordinary box from y 50 instead of 10. The point (15, 55),
    // which gave 7 before, now falls on (15, 15) of the contents and so gives 1.
    atom_setfloat(&off[0], 0.0);
    atom_setfloat(&off[1], 40.0);
    object_attr_setvalueof(b, S("offset"), 2, off);
    EXPECT_EQ(kiv::boxes::boxview_autolock_hit(b, v, kiv_pt{15, 55}), 1);
    void *hit = nullptr;
    kiv_int32 result = 0, part = 0;
    kiv_pt at{15, 55};
    EXPECT_EQ(jboxview_hittestcontained(b, v, &at, &hit, &result, &part), 1);
    EXPECT_EQ(hit, box(inner, "obj-1"));
    // hit still holds the inner box from the call before, so the null checked next shows that a
    // failed call clears it.
    EXPECT_EQ(jboxview_hittestcontained(b, nullptr, &at, &hit, &result, &part), 0); // no view held
    EXPECT_EQ(hit, nullptr);
    freeobject(v);
}

TEST_F(Contained, ALockedClickThroughBoxLetsClicksOnEmptyPartsPassBelow)
{
    void *v = new_view(p);
    patcherview_set_locked(v, 1);
    struct Case {
        long clickthrough;
        double x, y; // in the parent
        int hit;
        const char *what;
    } cases[] = {
        {1, 10 + 15, 60 + 15, 1, "click-through, over an inner box"},
        {1, 10 + 100, 60 + 80, 0, "click-through, over nothing"},
        {0, 10 + 100, 60 + 80, 1, "no click-through, over nothing"},
    };
    for (const Case &c : cases) {
        object_attr_setlong(b, S("clickthrough"), c.clickthrough);
        // Starts at -1, which is neither answer, so a call that leaves it unwritten fails for all
        // the cases.
        int hit = -1;
        ASSERT_EQ(kiv_patcherview_test_holder(v, b, c.x, c.y, &hit), 1);
        EXPECT_EQ(hit, c.hit) << c.what;
    }
    freeobject(v);
}

TEST_F(Contained, CtrlShiftDragScrollsTheContentsLockedOnlyWithLockedDragScroll)
{
    void *v = new_view(p);
    // In modifiers 3 is Ctrl with Shift and 1 is Shift alone. The expected offset equals the
    // distance dragged, from (40, 40) to (50, 45), or zero where the drag must not scroll.
    struct Case {
        int locked;
        long lockeddragscroll;
        kiv_atom_long modifiers;
        double dx, dy; // the offset moved
        const char *what;
    } cases[] = {
        {0, 0, 3, 10, 5, "unlocked, Ctrl and Shift"},
        {0, 0, 1, 0, 0, "unlocked, Shift alone"},
        {1, 0, 3, 0, 0, "locked"},
        {1, 1, 3, 10, 5, "locked with lockeddragscroll"},
    };
    for (const Case &c : cases) {
        patcherview_set_locked(v, char(c.locked));
        object_attr_setlong(b, S("lockeddragscroll"), c.lockeddragscroll);
        kiv_atom zero[2];
        atom_setfloat(&zero[0], 0);
        atom_setfloat(&zero[1], 0);
        // The box keeps its offset between cases; without this reset the locked case would begin
        // at the (10, 5) left by the first one and seem to have scrolled.
        object_attr_setvalueof(b, S("offset"), 2, zero);
        kiv_pt at{40, 40}, to{50, 45};
        object_method(b, S("mousedown"), v, &at, reinterpret_cast<void *>(c.modifiers));
        object_method(b, S("mousedrag"), v, &to, nullptr);
        object_method(b, S("mouseup"), v, &to, nullptr);
        EXPECT_EQ(numbers(b, "offset"), (std::vector<double>{c.dx, c.dy})) << c.what;
        // The clue is the last one shown, which after a drag that moved nothing could still be
        // that of an earlier case, so it is read only when the contents moved.
        if (c.dx != 0) {
            const char *headline = nullptr, *text = nullptr;
            kiv_windows_test_clue_last(&headline, &text);
            EXPECT_STREQ(headline, "Move bpatcher Contents") << c.what;
            EXPECT_STREQ(text, "X Offset 10, Y Offset 5") << c.what;
        }
        std::vector<double> span = numbers(jboxview_getcontainedview(b, v), "minimumviewspan");
        ASSERT_EQ(span.size(), 4u);
        // For the cases without movement this compares with minus zero, which counts as equal to
        // zero.
        EXPECT_DOUBLE_EQ(span[0], -c.dx) << c.what;
    }
    freeobject(v);
}

TEST_F(Contained, RedrawsColourAndCordChangesReachTheContainedViewsOfEveryView)
{
    // a parent with the embedded patcher and a cord between two boxes
    const std::string contents = patcher_json({box_json("obj-1", "+ 21", 10, 10, ", \"style\" : \"gtinnerstyle\"")}, {});
    // Built apart from the fixture's p, because this test needs a cord in the parent and a style
    // on the inner box. It is freed at the end, after its views.
    void *q = from_text(document_json({"{ \"box\" : { \"id\" : \"obj-1\", \"kivclass\" : \"bpatcher\", "
                                       "\"patching_rect\" : [ 10.0, 60.0, 120.0, 90.0 ], \"embed\" : 1, \"patcher\" : " +
                                           contents + " } }",
                                       box_json("obj-2", "+ 1", 200, 20), box_json("obj-3", "+ 2", 200, 80)},
                                      {line_json("obj-2", 0, "obj-3", 0)}));
    ASSERT_NE(q, nullptr);
    kiv_jbox *qb = box(q, "obj-1");
    void *qinner = jbox_get_object(qb);
    void *v1 = new_view(q), *v2 = new_view(q);
    ASSERT_TRUE(jboxview_getcontainedview(qb, v1) && jboxview_getcontainedview(qb, v2));
    void *cord = jpatcher_get_firstline(q);
    ASSERT_NE(cord, nullptr);
    struct Case {
        const char *what;
        // The lambdas capture nothing, which is what lets them be plain function pointers; all
        // they need comes in as arguments.
        void (*send)(void *q, void *cord, void *const *views);
        long reached; // contained views redrawn
    } cases[] = {
        {"redraw", [](void *q, void *, void *const *) { jpatcher_notifyviews(q, S("redraw")); }, 2},
        {"locked_bgcolor", [](void *q, void *, void *const *) { jpatcher_notifyviews(q, S("locked_bgcolor")); }, 2},
        {"linechanged",
         [](void *, void *cord, void *const *views) {
             kiv_atom a[2];
             atom_setsym(&a[0], S("linechanged"));
             atom_setobj(&a[1], cord);
             // The cord's change is sent to each view directly and not through the patcher, so
             // both views must be addressed to reach two contained ones.
             for (int i = 0; i < 2; i++)
                 object_method_typed(views[i], S("linenotify"), 2, a, nullptr);
         },
         2},
        {"snaptogrid", [](void *q, void *, void *const *) { jpatcher_notifyviews(q, S("snaptogrid")); }, 0},
    };
    void *const views[2] = {v1, v2};
    for (const Case &c : cases) {
        // The total keeps growing across cases and tests, so only the difference counts: two
        // parent views with one contained view each make 2.
        const long before = kiv_patcherview_test_forwards("contained redraw");
        c.send(q, cord, views);
        EXPECT_EQ(kiv_patcherview_test_forwards("contained redraw") - before, c.reached) << c.what;
    }
    // a style redefined in the parent reaches the boxes shown inside its boxes
    kiv_jbox *styled = box(qinner, "obj-1");
    // Cleared first, so that the level found below can come only from the style call. That call
    // names the outer patcher while the styled box sits in the inner one.
    styled->b_redrawlevel = 0;
    style_redrawusers(q, S("gtinnerstyle"));
    EXPECT_EQ(styled->b_redrawlevel, 2);
    freeobject(v1);
    freeobject(v2);
    freeobject(q);
}

} // namespace
