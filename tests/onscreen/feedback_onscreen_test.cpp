// Feedback while patching on a real display: the assistance bubble beside a
// hovered outlet, an event-probe bubble placed at the pointer each time it
// rests on a cord, a print box's last line in a bubble at its box, and "tinge" sent to
// the application receiver tinging the named box.
#include "../patcher/document_test_util.h"

#include <kiv/kiv_atom.h>
#include <kiv/kiv_attr.h>
#include <kiv/kiv_jbox.h>
#include <kiv/kiv_patcher.h>
#include <kiv/kiv_preferences.h>

#include "boxes/box_seams.h"
#include "patcher/cords/cord_private.h"
#include "patcherview/feedback_testing.h"
#include "patcherview/patcherview_testing.h"
#include "onscreen_view.h"
#include "x11_session.h"

#include <string>

using namespace dtest;

namespace {

// Opens small patchers in real windows and checks the bubbles and tinges they produce. The
// fixture's open() builds document, view and window and waits until the window has settled; tests
// then send mouse events straight to that window, or messages to objects, and poll
// desktop_bubble() until the desktop shows what they expect. Bubble positions are in screen
// coordinates, so view points are converted before comparing. The tinge test goes another way: it
// has the application open a file and learns which patcher was meant through a forwarding
// BoxTinge.
std::string face_box(const std::string &id, const std::string &text, double x, double y,
                     const std::string &extra = "")
{
    // extra is pasted straight after the font size, so it has to begin with a comma, as the
    // varname in the tinge test does.
    return box_json(id, text, x, y, ", \"fontname\" : \"DejaVu Sans\", \"fontsize\" : 12.0" + extra);
}

struct Bubble {
    int count = 0, x = 0, y = 0;
    std::string text;
};

// Takes a fresh snapshot on each call, so waiting conditions call it anew, while a test that
// compares several values keeps one copy.
Bubble desktop_bubble()
{
    Bubble b;
    char text[256] = {};
    b.count = kiv_feedback_test_desktop_bubbles(text, sizeof text, &b.x, &b.y);
    b.text = text;
    return b;
}

class FeedbackOnScreen : public ::testing::Test {
protected:
    void SetUp() override
    {
        kivtest::ensure_kernel();
        ASSERT_TRUE(xsession::open());
        kiv_surface_test_set_fadetime(0);
        // Set before each test, so neither kind of bubble depends on what an earlier test left in
        // the preferences.
        preferences_setlong(S("assistance"), 1);
        preferences_setlong(S("eventprobing"), 1);
    }
    void open(const std::vector<std::string> &boxes, const std::vector<std::string> &lines)
    {
        p = from_text(document_json(boxes, lines));
        ASSERT_NE(p, nullptr);
        view = onscreen::patcher_view(p);
        ASSERT_NE(view, nullptr);
        w = kiv_surface_window_new(view, 0, 0, 800, 600);
        ASSERT_NE(w, nullptr);
        ASSERT_TRUE(onscreen::shown(w));
        settle();
    }
    void TearDown() override
    {
        // Goes in the reverse order of open(): window, view, then patcher. The checks for null
        // matter because the tinge test never calls open(), and open() can stop halfway.
        kiv_surface_window_free(w);
        if (view)
            freeobject(view);
        if (p)
            freeobject(p);
        // Bubbles belong to the desktop, not to this fixture, so one left over would be counted by
        // the next test. The result is not checked; this only gives them time to go.
        xsession::run_until([] { return desktop_bubble().count == 0; }, 2000);
    }
    void settle()
    {
        kiv_surface_window_busy(w, 1);
        ASSERT_TRUE(xsession::run_until([this] { return kiv_surface_window_busy(w, 0) == 0; }));
    }
    void *box(const char *id) { return jpatcher_getboxbyid(p, S(id)); }
    void *p = nullptr, *view = nullptr;
    kiv_surface_window *w = nullptr;
};

TEST_F(FeedbackOnScreen, TheAssistanceBubbleShowsBesideAHoveredOutletAndGoesOnExit)
{
    open({face_box("a", "+ 1", 100, 100)}, {});
    kiv_rect r{}, pin{};
    object_attr_get_rect(box("a"), S("patching_rect"), &r);
    jbox_getinletoutletrect(static_cast<kiv_jbox *>(box("a")), 0, &pin, nullptr, 1);
    // The outlet's rectangle is relative to its box, so the box position is added to reach the
    // outlet's centre in view coordinates.
    const double x = r.x + pin.x + pin.width / 2, y = r.y + pin.y + pin.height / 2;
    kiv_surface_window_mouse(w, 3, x, y - 1, 0);
    kiv_surface_window_mouse(w, 3, x, y, 0);
    ASSERT_TRUE(xsession::run_until([] { return desktop_bubble().count == 1; }, 5000));
    int sx = 0, sy = 0;
    kiv_feedback_test_screen_point(view, x, y, &sx, &sy);
    const Bubble b = desktop_bubble();
    EXPECT_FALSE(b.text.empty());
    // Only the height is compared, and loosely, as the exact placement beside the outlet is not
    // what is tested.
    EXPECT_LT(std::abs(b.y - sy), 200) << "beside the outlet";
    kiv_surface_window_mouse(w, 3, 400, 400, 0);
    EXPECT_TRUE(xsession::run_until([] { return desktop_bubble().count == 0; }, 5000));
}

TEST_F(FeedbackOnScreen, AnEventProbeBubbleShowsAtThePointerWhereverItRestsOnTheCord)
{
    // The boxes stand one above the other, so the cord runs mostly downwards and a point further
    // along it is also lower on the screen.
    open({face_box("a", "+ 1", 100, 100), face_box("b", "+ 2", 100, 400)}, {line_json("a", 0, "b", 0)});
    void *l = jpatcher_get_firstline(p);
    ASSERT_NE(l, nullptr);
    double sx = 0, sy = 0, ex = 0, ey = 0;
    ASSERT_EQ(jpatchline_calcstartpoint(l, &sx, &sy), 0);
    ASSERT_EQ(jpatchline_calcendpoint(l, &ex, &ey), 0);
    auto along = [&](double f) {
        const double x = sx + (ex - sx) * f, y = sy + (ey - sy) * f;
        int px = 0, py = 0;
        kiv_feedback_test_screen_point(view, x, y, &px, &py);
        // Both steps are needed: the mouse call tells the window where the hover is but does not
        // move the real pointer, from which the bubble takes its place. The pointer therefore
        // moves first.
        xsession::move_pointer(px, py); // the bubble goes where the pointer is
        kiv_surface_window_mouse(w, 3, x, y, 0);
    };
    along(0.3);
    ASSERT_TRUE(xsession::run_until([] { return desktop_bubble().count >= 1; }, 5000));
    const Bubble first = desktop_bubble();
    // Nothing has been sent through the cord in this test, so the probe has no value to show.
    EXPECT_EQ(first.text, "no data");
    kiv_surface_window_mouse(w, 3, 500, 300, 0); // off the cord: it goes
    // The count has to reach zero here, or the next wait could be met by the first bubble still
    // standing at its old place.
    EXPECT_TRUE(xsession::run_until([] { return desktop_bubble().count == 0; }, 5000));
    along(0.7); // back on it further down: the bubble is at the pointer again
    ASSERT_TRUE(xsession::run_until([&] { return desktop_bubble().count >= 1; }, 5000));
    // From 0.3 to 0.7 is 0.4 of the cord: on a drop of 280 pixels that is 112, well clear of the
    // 50 asked for.
    EXPECT_GT(desktop_bubble().y, first.y + 50) << first.y;
    kiv_surface_window_mouse(w, 3, 500, 300, 0);
    EXPECT_TRUE(xsession::run_until([] { return desktop_bubble().count == 0; }, 5000));
}

TEST_F(FeedbackOnScreen, APopupPrintShowsItsLastLineAtItsBox)
{
    open({face_box("pr", "print @popup 1", 200, 200)}, {});
    void *ob = jbox_get_object(box("pr"));
    ASSERT_NE(ob, nullptr);
    kiv_atom a;
    atom_setsym(&a, S("first"));
    object_method_typed(ob, S("hello"), 1, &a, nullptr);
    atom_setsym(&a, S("second"));
    object_method_typed(ob, S("hello"), 1, &a, nullptr);
    // Waits for the text rather than the count, since a bubble may already be up with the first
    // line.
    ASSERT_TRUE(xsession::run_until([] { return desktop_bubble().text.find("second") != std::string::npos; }, 5000));
    int bx = 0, by = 0;
    kiv_feedback_test_screen_point(view, 200, 200, &bx, &by);
    const Bubble b = desktop_bubble();
    EXPECT_EQ(b.text.find("first"), std::string::npos) << b.text;
    EXPECT_LT(std::abs(b.x - bx), 300) << "at its box";
    EXPECT_LT(std::abs(b.y - by), 200) << "at its box";
}

// Hands the tinge on to the views' path, noting the patcher it was for.
class NotedTinge final : public kiv::boxes::BoxTinge {
public:
    explicit NotedTinge(kiv::boxes::BoxTinge &next) : next(next) {}
    void tinge(void *patcher, kiv_atom_long count, void **boxes, int front) override
    {
        this->patcher = patcher;
        next.tinge(patcher, count, boxes, front);
    }
    kiv::boxes::BoxTinge &next;
    void *patcher = nullptr;
};

TEST_F(FeedbackOnScreen, TingeSentToTheReceiverTingesTheNamedBox)
{
    Folder folder;
    folder.write("tinged.kivpat", document_json({face_box("t", "+ 1", 100, 100, ", \"varname\" : \"target\""),
                                                 face_box("u", "+ 2", 100, 200)},
                                                {}));
    void *app = S("kiv")->thing;
    ASSERT_NE(app, nullptr);
    // The current target is read before it is replaced; read afterwards, noted would forward to
    // itself without end.
    NotedTinge noted(kiv::boxes::box_tinge());
    kiv::boxes::set_box_tinge(&noted);
    // Taken as a baseline because the count is not limited to this document's boxes.
    const int before = kiv_overlay_test_tinges_alive();
    kiv_atom av[3];
    atom_setsym(&av[0], S("tingedoc"));
    atom_setsym(&av[1], S("tinged.kivpat"));
    atom_setlong(&av[2], folder.id);
    object_method_typed(app, S("openfilefront"), 3, av, nullptr); // shown in a window of its own
    ASSERT_TRUE(xsession::run_until([] {
        return !xsession::windows_titled("tinged.kivpat").empty() || !xsession::windows_titled("tingedoc").empty();
    }));
    // av[0] still holds the document's name, so only the second atom changes: from the file to the
    // box's varname.
    atom_setsym(&av[1], S("target"));
    object_method_typed(app, S("tinge"), 2, av, nullptr);
    kiv::boxes::set_box_tinge(&noted.next);
    ASSERT_NE(noted.patcher, nullptr);
    void *v = jpatcher_get_firstview(noted.patcher);
    ASSERT_NE(v, nullptr);
    // The document has two boxes and only one is called "target"; a tinge on both would give
    // before + 2.
    EXPECT_EQ(kiv_overlay_test_tinges_alive(), before + 1) << "the named box only";
    EXPECT_EQ(kiv_overlay_test_view_tinges(v), 1);
    // This patcher came from the application, not from open(), so TearDown does not know it.
    // Freeing it also has to end its tinge, which the last check confirms.
    freeobject(noted.patcher);
    EXPECT_EQ(kiv_overlay_test_tinges_alive(), before);
}

} // namespace
