// Making and re-routing cords without a window: the connection-target
// search as a table, the cord life cycle (made, completed, dropped, chained,
// picked up at a grip, duplicated, cancelled) with the document and its undo
// steps as the oracle, a box dropped into a cord, and taking a box out of
// its cords.
#include "../patcher/document_test_util.h"

#include <kiv/kiv_atom.h>
#include <kiv/kiv_attr.h>
#include <kiv/kiv_jbox.h>
#include <kiv/kiv_jmouse.h>
#include <kiv/kiv_patcher.h>
#include <kiv/kiv_sysmem.h>

#include "boxes/box_filters.h"
#include "boxes/box_seams.h"
#include "patcher/controller/controller_extract.h"
#include "patcher/controller/jpatchercontroller.h"
#include "patcher/undo/undomanager.h"
#include "patcherview/connection_target.h"
#include "patcherview/cords_testing.h"

#include <string>
#include <vector>

using namespace dtest;
using kiv::patcherview::DraggedCord;
using kiv::patcherview::TargetRequest;

namespace {

// The animator's timer, fired by hand: a loose cord let go lands at once.
struct FakeTimer final : kiv::boxes::AnimatorTimer {
    double now = 1000.0;
    // Filled in by make() and cleared by free(); run() does nothing while it is null.
    void (*tick)(void *) = nullptr;
    void *arg = nullptr;
    bool armed = false;
    double now_ms() override { return now; }
    void *make(void *, void (*t)(void *), void *a) override
    {
        tick = t;
        arg = a;
        return this;
    }
    // The asked delay is ignored. The timer is only marked as due, and the callback runs when a
    // test calls run().
    void set(void *, double) override { armed = true; }
    void free(void *) override { tick = nullptr; }
    void run()
    {
        // Each round is one due tick. armed drops before the callback, so a callback that calls
        // set() again earns another round and one that does not ends the loop. The clock moves 50
        // ms before each tick, so a 125 ms animation started at the current reading sees 50, 100
        // and 150 ms and is past its end on the third tick. The cap of 200 rounds, 10 s of fake
        // time, keeps an endless animation from hanging the test.
        for (int i = 0; i < 200 && armed && tick; i++) {
            armed = false;
            now += 50.0;
            tick(arg);
        }
    }
};

// The pin rectangle is relative to its box, so the corner of patching_rect is added: a box at x
// 100 with a pin at offset 0 and width 7 has the pin centre at 103.5. The result can go straight
// into the mouse helpers below.
kiv_pt pin_centre(void *b, long i, bool outlet)
{
    kiv_rect r{}, pin{};
    jbox_getinletoutletrect(static_cast<kiv_jbox *>(b), i, &pin, nullptr, outlet ? 1 : 0);
    object_attr_get_rect(b, S("patching_rect"), &r);
    return {r.x + pin.x + pin.width / 2, r.y + pin.y + pin.height / 2};
}

// A flat list x, y, x, y in stored order, so its size is twice the number of corners: three
// corners give 6. A null cord, a failed read and a cord without corners all give an empty list.
std::vector<double> midpoints_of(void *cord)
{
    kiv_atom_long ac = 0;
    kiv_atom *av = nullptr;
    std::vector<double> v;
    if (cord && object_attr_getvalueof(cord, S("midpoints"), &ac, &av) == 0)
        for (kiv_atom_long i = 0; i < ac; i++)
            v.push_back(atom_getfloat(av + i));
    // The atom array belongs to this function once the getter has filled it in, so it is released
    // after the floats are copied out.
    sysmem_freeptr(av);
    return v;
}

// Holds one patcher and one windowless surface per test. open() builds both, the gesture helpers
// drive the surface, and the document's cords and undo serial tell what the gesture did.
struct Cords : DocTest {
    void *p = nullptr;
    kiv_surface_test *s = nullptr;
    FakeTimer timer;
    void SetUp() override
    {
        DocTest::SetUp();
        kiv_surface_test_set_fadetime(0);
        // Installed before open() makes a surface, so animations run on the fake clock. The timer
        // is a member of this fixture, so TearDown() must take the pointer out again before the
        // fixture dies.
        kiv::boxes::set_animator_timer(&timer);
    }
    void TearDown() override
    {
        // The surface was made on p, so it goes before the patcher does.
        kiv_surface_test_free(s);
        if (p)
            freeobject(p);
        kiv_surface_test_input_reset();
        kiv::boxes::set_animator_timer(nullptr);
    }
    // A failed ASSERT in here returns from open() alone; the calling test body goes on after it.
    void open(const std::vector<std::string> &boxes, const std::vector<std::string> &lines = {})
    {
        p = from_text(document_json(boxes, lines));
        ASSERT_NE(p, nullptr);
        // The pin searches run with this width instead of the patcher's default.
        object_attr_setfloat(p, S("inlettargetwidth"), 7.0);
        s = kiv_surface_test_new(p, 800, 700, 0, 0);
        ASSERT_NE(s, nullptr);
    }
    void *box(const char *id) { return jpatcher_getboxbyid(p, S(id)); }
    void *view() { return kiv_surface_test_view(s); }
    void *controller() { return jpatcher_get_controller(p); }
    kiv_undomanager *undo() { return jpatchercontroller_getundomanager(controller()); }
    long steps() { return long(undomanager_canundo(undo())); }
    std::string undo_name()
    {
        const char *n = undomanager_topundoname(undo());
        return n ? n : "";
    }
    // Tests read this before a gesture and compare it afterwards: the same number means that no
    // undo step was recorded, another number means that one was.
    long serial() { return long(jpatchercontroller_topserialnumber(controller())); }
    // The joined cords, "from:outlet>to:inlet" (loose ones left out).
    std::vector<std::string> cords()
    {
        // The order is that of the patcher's line list, so tests that expect several cords sort
        // the result first. Both ends are checked before an id is read, because a loose cord has a
        // null box at one end.
        std::vector<std::string> v;
        for (void *l = jpatcher_get_firstline(p); l; l = jpatchline_get_nextline(l))
            if (jpatchline_get_box1(l) && jpatchline_get_box2(l))
                v.push_back(std::string(jbox_get_id(jpatchline_get_box1(l))->name) + ":" +
                            std::to_string(jpatchline_get_outletnum(l)) + ">" +
                            jbox_get_id(jpatchline_get_box2(l))->name + ":" +
                            std::to_string(jpatchline_get_inletnum(l)));
        return v;
    }
    void *cord(const char *from, int outlet, const char *to, int inlet)
    {
        return jpatcher_findline(p, box(from), outlet, box(to), inlet);
    }
    // Press a pin, drag through the points, release at the last.
    void lay(const char *from, int hit, int index, const std::vector<kiv_pt> &steps, int upMods = 0)
    {
        // Hit code 3 is an outlet; with another code the index is looked up among the inlets.
        const kiv_pt at = pin_centre(box(from), index, hit == 3);
        kiv_surface_test_box_down(s, box(from), hit, index, at.x, at.y, 0, 1);
        // Phase 1 is a drag with the button held and phase 2, below, the release. The mouse
        // messages keep going to the box that was pressed, even when the point lies over another
        // box.
        for (const kiv_pt &q : steps)
            kiv_surface_test_mouse(s, box(from), 1, q.x, q.y, 0, 1, 0);
        // With no points the release falls on the pressed pin itself. upMods counts for the
        // release only; the press and the drags go out without modifiers.
        const kiv_pt end = steps.empty() ? at : steps.back();
        kiv_surface_test_mouse(s, box(from), 2, end.x, end.y, upMods, 1, 0);
    }
    // A grip of a cord pressed, dragged through the points, released.
    void regrip(void *c, int index, const std::vector<kiv_pt> &steps)
    {
        // The first two numbers are the grip's position, which is where the press lands. The
        // button stays down when regrip() returns, so a test can look at the dragged cord before
        // it calls release() or cancels.
        double g[6];
        ASSERT_EQ(kiv_surface_test_handle(s, c, index, g), 1);
        kiv_cords_test_grip(s, c, index, 0, g[0], g[1], 0);
        for (const kiv_pt &q : steps)
            kiv_cords_test_grip(s, c, index, 1, q.x, q.y, 0);
    }
    // Phase 2 on grip 1. The caller passes the cord that is being dragged, which need not be the
    // one that was gripped.
    void release(void *c, const kiv_pt &at) { kiv_cords_test_grip(s, c, 1, 2, at.x, at.y, 0); }
};

// ---- the connection target ----

struct TargetCase {
    const char *name;
    double x, y;
    std::vector<kiv_pt> history; // newest first
    bool segmented;
    // 2 is a pin to connect to and 1 the fixed box itself. 0 stands for any other kind the search
    // returns, since the check folds those together.
    int kind;          // expected
    const char *box;   // expected target (null: none)
    // -1 when no pin is meant, which includes the case where the fixed box is the target.
    long pin;
};

// Most rows share the mouse point (270, 190), between t2 on the left and t1 on the right, so the
// history or the segmented flag alone decides the outcome.
TEST_F(Cords, TheConnectionTargetTable)
{
    open({box_json("f", "pack 0 0", 150, 50), box_json("t1", "pack 0 0", 320, 200),
          box_json("t2", "pack 0 0", 150, 200)});
    const kiv_pt near1 = pin_centre(box("t1"), 0, false);
    // The history gives the direction. From (310, 190) to (270, 190) is 40 units to the left, so
    // t1 lies behind the motion and t2's inlet 1 wins. From (272, 191) is about 2.2 units, under
    // the 4 that count as motion, so the nearest pin wins as with no history at all.
    const std::vector<TargetCase> cases = {
        {"a still mouse takes the nearest pin of the square", 270, 190, {}, false, 2, "t1", 0},
        {"a mouse held within 4 units counts as still", 270, 190, {{270, 190}, {272, 191}}, false, 2, "t1", 0},
        {"moving left drops the box behind the motion", 270, 190, {{270, 190}, {310, 190}}, false, 2, "t2", 1},
        {"moving right keeps it", 270, 190, {{270, 190}, {230, 190}}, false, 2, "t1", 0},
        {"the fixed box itself is kind 1", 180, 60, {}, false, 1, "f", -1},
        {"segmented: only within one unit", 270, 190, {}, true, 0, nullptr, -1},
        {"segmented: on the pin", near1.x, near1.y, {}, true, 2, "t1", 0},
    };
    kiv::patcherview::PatcherConnectionQuery q(p, view());
    for (const TargetCase &c : cases) {
        SCOPED_TRACE(c.name);
        TargetRequest r;
        r.x = c.x;
        r.y = c.y;
        r.history = c.history;
        r.segmented = c.segmented;
        // The cord is fixed at f's outlet 0 and has no box at the other end, so the search looks
        // for an inlet.
        r.cords = {DraggedCord{box("f"), 0, nullptr, -1, -1}};
        const auto t = kiv::patcherview::find_connection_target(q, r);
        EXPECT_EQ(t.kind == 1 || t.kind == 2 ? t.kind : 0, c.kind);
        EXPECT_EQ(t.box, c.box ? box(c.box) : nullptr);
        EXPECT_EQ(t.pin, c.pin);
    }
    // the gesture line runs 200 units past the newest point
    kiv_pt a{}, b{};
    ASSERT_TRUE(kiv::patcherview::mouse_gesture({{10, 10}, {10, 0}}, &a, &b));
    // The points run from (10, 0) to the newest, (10, 10), so the line goes straight down and ends
    // at 10 + 200 = 210.
    EXPECT_DOUBLE_EQ(b.y, 210.0);
    // (11, 11) to (10, 10) is about 1.4 units, too short to give a direction, so there is no
    // gesture line.
    EXPECT_FALSE(kiv::patcherview::mouse_gesture({{10, 10}, {11, 11}}, &a, &b));
}

TEST_F(Cords, SideFilterLockedBackgroundFanAndTies)
{
    open({box_json("f", "pack 0 0", 100, 300), box_json("up", "pack 0 0", 100, 200),
          box_json("down", "pack 0 0", 200, 330), box_json("two", "pack 0 0", 500, 100),
          box_json("three", "pack 0 0 0", 500, 400), box_json("src", "unpack 0 0 0", 500, 20)});
    kiv::patcherview::PatcherConnectionQuery q(p, view());
    // Without a history the motion rule stays out of these checks; position, box state and the
    // shape of the cord bundle decide.
    auto target = [&](double x, double y, std::vector<DraggedCord> cs, bool redrag = false, long handle = 0) {
        TargetRequest r;
        r.x = x;
        r.y = y;
        r.cords = std::move(cs);
        r.redrag = redrag;
        r.handleIndex = handle;
        return kiv::patcherview::find_connection_target(q, r);
    };
    // above the fixed box's bottom edge only boxes whose top is above it count
    auto t = target(180, 310, {{box("f"), 0, nullptr, -1, -1}});
    EXPECT_EQ(t.box, box("up"));
    t = target(205, 326, {{box("f"), 0, nullptr, -1, -1}});
    EXPECT_EQ(t.box, box("down"));
    // a locked background is never a target
    object_attr_setlong(box("down"), S("background"), 1);
    // Both settings are needed to rule the box out: it lies in the background, and the patcher
    // locks its background. Clearing bglocked alone, further down, makes it a target again at the
    // same point.
    object_attr_setlong(p, S("bglocked"), 1);
    t = target(205, 326, {{box("f"), 0, nullptr, -1, -1}});
    EXPECT_NE(t.box, box("down"));
    object_attr_setlong(p, S("bglocked"), 0);
    t = target(205, 326, {{box("f"), 0, nullptr, -1, -1}});
    EXPECT_EQ(t.box, box("down"));
    // three cords picked up at inlet 1 (they ended at inlets 0, 1, 2): a
    // two-inlet box gives no target, a three-inlet box does
    const std::vector<DraggedCord> fan = {{box("src"), 0, nullptr, -1, 0},
                                          {box("src"), 1, nullptr, -1, 1},
                                          {box("src"), 2, nullptr, -1, 2}};
    const kiv_pt two = pin_centre(box("two"), 1, false), three = pin_centre(box("three"), 1, false);
    t = target(two.x, two.y, fan, true, 1);
    EXPECT_EQ(t.box, nullptr);
    EXPECT_EQ(t.pin, -1);
    t = target(three.x, three.y, fan, true, 1);
    EXPECT_EQ(t.box, box("three"));
    EXPECT_EQ(t.pin, 1);
    // equal distances: the earlier pin wins
    const kiv_pt i0 = pin_centre(box("up"), 0, false), i1 = pin_centre(box("up"), 1, false);
    kiv_atom a;
    atom_setobj(&a, box("up"));
    void *won = nullptr;
    // Starts at a value no pin has, so the check for 0 below cannot pass unless the call fills it
    // in.
    kiv_atom_long pin = -1;
    // The point lies halfway between the two inlets and 30 units above them, so both are equally
    // far. The candidate list holds just this one box.
    ASSERT_EQ(jbox_nearestinlet(p, view(), (i0.x + i1.x) / 2, i0.y - 30, 1, &a, &won, &pin), 0);
    EXPECT_EQ(won, box("up"));
    EXPECT_EQ(pin, 0);
}

// ---- the life of a cord ----

TEST_F(Cords, MakeCompleteAndDropOnNothing)
{
    open({box_json("a", "pack 0 0", 100, 50), box_json("b", "pack 0 0", 100, 250)});
    const kiv_pt in = pin_centre(box("b"), 1, false);
    lay("a", 3, 0, {{120, 120}, {in.x - 10, in.y - 30}, in});
    EXPECT_EQ(cords(), (std::vector<std::string>{"a:0>b:1"}));
    // Press, drags and release together make a single undo step.
    EXPECT_EQ(steps(), 1);
    EXPECT_EQ(kiv_cords_test_dragged(s, nullptr, 0), 0);
    // dropped on nothing: no cord and no undo step once it has landed
    const long before = serial();
    lay("a", 3, 0, {{300, 120}, {400, 160}});
    EXPECT_EQ(kiv_cords_test_dragged(s, nullptr, 0), 0);
    // line_count() includes the loose cord, which cords() leaves out. It stays in the document
    // until the animation has run, so the count reaches 1 only after timer.run().
    EXPECT_EQ(line_count(p), 2); // the loose end springs back over 125 ms
    timer.run();
    EXPECT_EQ(line_count(p), 1);
    EXPECT_EQ(cords(), (std::vector<std::string>{"a:0>b:1"}));
    EXPECT_EQ(serial(), before);
    // undo takes the made cord away
    jpatchercontroller_undo(controller());
    EXPECT_TRUE(cords().empty());
}

// The gesture is spelled out instead of using lay(), because the first cord has to be recoloured
// and hidden while it is still being dragged.
TEST_F(Cords, AShiftReleaseChainsAnotherCordWithTheSameLook)
{
    open({box_json("a", "pack 0 0", 100, 50), box_json("b", "pack 0 0", 100, 250),
          box_json("c", "pack 0 0", 300, 250)});
    const kiv_pt in = pin_centre(box("b"), 0, false);
    const kiv_pt start = pin_centre(box("a"), 0, true);
    kiv_surface_test_box_down(s, box("a"), 3, 0, start.x, start.y, 0, 1);
    // Stops 40 units short of the inlet. The cord is in the document by now, so its attributes can
    // be changed before it is completed.
    kiv_surface_test_mouse(s, box("a"), 1, in.x, in.y - 40, 0, 1, 0);
    void *first = nullptr;
    ASSERT_EQ(kiv_cords_test_dragged(s, &first, 1), 1);
    kiv_atom red[4];
    atom_setfloat(red, 1.0);
    atom_setfloat(red + 1, 0.0);
    atom_setfloat(red + 2, 0.0);
    atom_setfloat(red + 3, 1.0);
    object_attr_setvalueof(first, S("patchlinecolor"), 4, red);
    object_attr_setlong(first, S("hidden"), 1);
    kiv_surface_test_mouse(s, box("a"), 1, in.x, in.y, 0, 1, 0);
    // Shift counts at the release: the first cord is completed on b, and a new one from the same
    // outlet is in hand straight away.
    kiv_surface_test_mouse(s, box("a"), 2, in.x, in.y, KIV_MOD_SHIFT, 1, 0);
    EXPECT_EQ(cords().front(), "a:0>b:0");
    void *next = nullptr;
    ASSERT_EQ(kiv_cords_test_dragged(s, &next, 1), 1);
    EXPECT_EQ(kiv_cords_test_continued(s), 1);
    EXPECT_EQ(jpatchline_get_box1(next), box("a"));
    // Hidden and the colour were set on the first cord alone, so finding them here shows that the
    // new cord took them over.
    EXPECT_EQ(object_attr_getlong(next, S("hidden")), 1);
    kiv_atom_long ac = 0;
    kiv_atom *av = nullptr;
    ASSERT_EQ(object_attr_getvalueof(next, S("patchlinecolor"), &ac, &av), 0);
    ASSERT_GE(ac, 3);
    EXPECT_DOUBLE_EQ(atom_getfloat(av), 1.0);
    EXPECT_DOUBLE_EQ(atom_getfloat(av + 1), 0.0);
    sysmem_freeptr(av);
    // Escape lets the continued cord go at once
    kiv_cords_test_end(s, 1);
    // The timer is not run first: a cancel must not leave the cord waiting for the spring-back
    // animation.
    EXPECT_EQ(kiv_cords_test_dragged(s, nullptr, 0), 0);
    EXPECT_EQ(cords(), (std::vector<std::string>{"a:0>b:0"}));
}

// Each row starts from the same single cord and grips its inlet end. The outcomes are a move, a
// copy, and two ways of putting the cord back that must leave the undo history untouched.
TEST_F(Cords, GripsPickCordsUpMoveDuplicateAndPutThemBack)
{
    open({box_json("a", "pack 0 0", 100, 50), box_json("b", "pack 0 0", 100, 250),
          box_json("c", "pack 0 0", 300, 250)},
         {line_json("a", 0, "b", 0)});
    const kiv_pt toC = pin_centre(box("c"), 0, false), toB = pin_centre(box("b"), 0, false);
    struct Case {
        const char *name;
        int mods;
        int how; // 0 release on c's inlet 0, 1 back on b's inlet 0, 2 Escape
        std::vector<std::string> after;
        // Used as a yes or no. When it is set, one undo must bring back the starting cord, which
        // shows that the gesture was a single step.
        long newSteps;
        const char *undoName;
    };
    const std::vector<Case> cases = {
        {"moved to another box in one step", 0, 0, {"a:0>c:0"}, 1, "movelines"},
        {"Alt duplicates", KIV_MOD_ALT, 0, {"a:0>b:0", "a:0>c:0"}, 1, "dupconnection"},
        {"dropped back on its pin: no step", 0, 1, {"a:0>b:0"}, 0, nullptr},
        {"Escape restores at once", 0, 2, {"a:0>b:0"}, 0, nullptr},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        // back to one cord a:0 > b:0
        for (void *l; (l = jpatcher_get_firstline(p));)
            freeobject(l);
        jpatcher_connect(p, box("a"), 0, box("b"), 0);
        // Read after the cord has been rebuilt, so clearing up between rows cannot be mistaken for
        // a step of the gesture.
        const long before = serial();
        // The grip calls below pass no modifiers; Alt reaches the gesture through this simulated
        // keyboard state, which therefore has to be set before the press.
        kiv_surface_test_input(k.mods, 0, nullptr);
        void *c = cord("a", 0, "b", 0);
        ASSERT_NE(c, nullptr);
        const kiv_pt end = k.how == 0 ? toC : toB;
        regrip(c, 1, {{end.x + 40, end.y - 60}, {end.x + 5, end.y - 10}, end});
        // After Escape the button is still down, so its release arrives with no cord in hand. It
        // must change nothing.
        if (k.how == 2) {
            EXPECT_EQ(kiv_cords_test_dragged(s, nullptr, 0), 1);
            kiv_cords_test_end(s, 1);
            kiv_cords_test_grip(s, nullptr, 1, 2, end.x, end.y, 0);
        } else {
            // Asks the surface which cord is in hand instead of reusing c, since with Alt the
            // gesture deals with two cords.
            void *dragged = nullptr;
            kiv_cords_test_dragged(s, &dragged, 1);
            release(dragged, end);
        }
        kiv_surface_test_input_reset();
        timer.run();
        std::vector<std::string> now = cords();
        std::sort(now.begin(), now.end());
        EXPECT_EQ(now, k.after);
        EXPECT_EQ(kiv_cords_test_dragged(s, nullptr, 0), 0);
        if (k.newSteps) {
            EXPECT_NE(serial(), before);
            EXPECT_EQ(undo_name(), k.undoName);
            jpatchercontroller_undo(controller());
            EXPECT_EQ(cords(), (std::vector<std::string>{"a:0>b:0"}));
        } else {
            // Picking a cord up and putting it back leaves no trace, even though the cord was
            // loose in between.
            EXPECT_EQ(serial(), before);
        }
    }
}

TEST_F(Cords, ARefusedConnectionLeavesNoLooseCord)
{
    open({box_json("a", "pack 0 0", 100, 50), box_json("b", "pack 0 0", 100, 250)});
    const kiv_pt start = pin_centre(box("a"), 0, true), in = pin_centre(box("b"), 0, false);
    kiv_surface_test_box_down(s, box("a"), 3, 0, start.x, start.y, 0, 1);
    kiv_surface_test_mouse(s, box("a"), 1, in.x, in.y, 0, 1, 0);
    ASSERT_EQ(kiv_cords_test_dragged(s, nullptr, 0), 1);
    // the target says inlet 7, which the box does not have: the controller refuses
    kiv_cords_test_set_hover(s, box("b"), 2, 7);
    // No mouse move comes between the forced hover and the release, so the release works with
    // inlet 7 as given.
    const long before = serial();
    kiv_surface_test_mouse(s, box("a"), 2, in.x, in.y, 0, 1, 0);
    timer.run();
    EXPECT_EQ(kiv_cords_test_refused(s), 1);
    EXPECT_EQ(kiv_cords_test_dragged(s, nullptr, 0), 0);
    // Counts loose cords too, so this shows that the refused cord has left the document and is not
    // just unjoined.
    EXPECT_EQ(line_count(p), 0);
    EXPECT_EQ(serial(), before);
    // and the saved document holds no cord
    EXPECT_EQ(saved(p).find("patchline"), std::string::npos);
}

// Three corners make four segments, numbered from 0 at the outlet. Inserting on segment n gives
// the first n corners to the incoming cord and the rest to the outgoing one: here n is 1, so one
// corner (2 numbers) and two corners (4 numbers).
TEST_F(Cords, ABoxDroppedIntoACordSplitsItsCornersBySegment)
{
    open({box_json("a", "pack 0 0", 100, 50), box_json("c", "pack 0 0", 100, 450),
          box_json("m", "pack 0 0", 500, 500)},
         {line_json("a", 0, "c", 0, ", \"midpoints\" : [ 103.5, 150.0, 300.0, 150.0, 300.0, 350.0 ]")});
    void *c = cord("a", 0, "c", 0);
    ASSERT_EQ(midpoints_of(c).size(), 6u);
    // put m's inlet 0 on the second segment (103.5, 150) - (300, 150)
    kiv_rect pin{};
    jbox_getinletoutletrect(static_cast<kiv_jbox *>(box("m")), 0, &pin, nullptr, 0);
    const kiv_pt on{200, 150};
    kiv_atom r[4];
    // The reverse of pin_centre(): takes the pin's offset and half its size away from the wanted
    // point, so that inlet 0 is centred on (200, 150).
    atom_setfloat(r, on.x - pin.x - pin.width / 2);
    atom_setfloat(r + 1, on.y - pin.y - pin.height / 2);
    atom_setfloat(r + 2, 60);
    atom_setfloat(r + 3, 22);
    object_attr_setvalueof(box("m"), S("patching_rect"), 4, r);
    kiv_atom one;
    atom_setobj(&one, box("m"));
    // The insertion works on the selected box, so m is selected before the hover is asked for.
    kiv_surface_test_select_boxes(s, 1, &one);
    // without Shift no hover; with it the second segment (one corner before it)
    EXPECT_EQ(kiv_cords_test_insert_hover(s), -1);
    kiv_surface_test_input(KIV_MOD_SHIFT, 0, nullptr);
    ASSERT_EQ(kiv_cords_test_insert_hover(s), 1);
    kiv_cords_test_insert(s);
    kiv_surface_test_input_reset();
    std::vector<std::string> now = cords();
    std::sort(now.begin(), now.end());
    EXPECT_EQ(now, (std::vector<std::string>{"a:0>m:0", "m:0>c:0"}));
    EXPECT_EQ(midpoints_of(cord("a", 0, "m", 0)).size(), 2u);
    EXPECT_EQ(midpoints_of(cord("m", 0, "c", 0)).size(), 4u);
    // a box with cords of its own is not offered
    kiv_surface_test_input(KIV_MOD_SHIFT, 0, nullptr);
    // m is still selected, lies on a cord and Shift is held; what has changed is that it now has
    // cords of its own.
    EXPECT_EQ(kiv_cords_test_insert_hover(s), -1);
    kiv_surface_test_input_reset();
}

// The hover is remembered from one call to the next while the document may change in between. The
// test edits and then frees the hovered cord before the insertion is carried out.
TEST_F(Cords, TheCordUnderTheHoverMayGoOrLoseCornersBeforeTheRelease)
{
    const std::string mids = ", \"midpoints\" : [ 103.5, 150.0, 300.0, 150.0, 300.0, 350.0 ]";
    open({box_json("a", "pack 0 0", 100, 50), box_json("c", "pack 0 0", 100, 450),
          box_json("m", "pack 0 0", 500, 500)},
         {line_json("a", 0, "c", 0, mids)});
    kiv_rect pin{};
    jbox_getinletoutletrect(static_cast<kiv_jbox *>(box("m")), 0, &pin, nullptr, 0);
    kiv_atom r[4];
    atom_setfloat(r, 300 - pin.x - pin.width / 2); // on the third segment, at (300, 250)
    atom_setfloat(r + 1, 250 - pin.y - pin.height / 2);
    atom_setfloat(r + 2, 60);
    atom_setfloat(r + 3, 22);
    object_attr_setvalueof(box("m"), S("patching_rect"), 4, r);
    kiv_atom one;
    atom_setobj(&one, box("m"));
    kiv_surface_test_select_boxes(s, 1, &one);
    kiv_surface_test_input(KIV_MOD_SHIFT, 0, nullptr);
    // the cord loses corners under the hover: the split stays within them
    ASSERT_EQ(kiv_cords_test_insert_hover(s), 2);
    kiv_atom two[2];
    atom_setfloat(two, 103.5);
    atom_setfloat(two + 1, 150.0);
    // The remembered segment 2 would give two corners to the incoming cord, but one is left. That
    // one goes to the incoming cord and nothing remains for the outgoing one.
    object_attr_setvalueof(cord("a", 0, "c", 0), S("midpoints"), 2, two);
    kiv_cords_test_insert(s);
    EXPECT_EQ(midpoints_of(cord("a", 0, "m", 0)).size(), 2u);
    EXPECT_TRUE(midpoints_of(cord("m", 0, "c", 0)).empty());
    // the cord goes under the hover: nothing is inserted
    for (void *l; (l = jpatcher_get_firstline(p));)
        freeobject(l);
    // All cords are gone, so m has none of its own and can be offered again.
    void *again = jpatcher_connect(p, box("a"), 0, box("c"), 0);
    ASSERT_NE(again, nullptr);
    kiv_atom three[6];
    for (int i = 0; i < 6; i++)
        atom_setfloat(three + i, std::vector<double>{103.5, 150, 300, 150, 300, 350}[size_t(i)]);
    object_attr_setvalueof(again, S("midpoints"), 6, three);
    ASSERT_EQ(kiv_cords_test_insert_hover(s), 2);
    // The hover still refers to this cord. The insertion has to notice that it is gone and leave
    // the document without cords.
    freeobject(again);
    kiv_cords_test_insert(s);
    kiv_surface_test_input_reset();
    EXPECT_TRUE(cords().empty());
}

// ---- taking a box out of its cords ----

TEST_F(Cords, ExtractingRejoinsEverySourceToEveryDestination)
{
    // Two sources and three destinations make 2 x 3 = 6 cords after the extraction. One cord on
    // each side of m has corners, so the four ways of joining corner lists all occur.
    open({box_json("s1", "pack 0 0", 100, 50), box_json("s2", "pack 0 0", 200, 50),
          box_json("m", "pack 0 0", 150, 150), box_json("d1", "pack 0 0", 50, 300),
          box_json("d2", "pack 0 0", 150, 300), box_json("d3", "pack 0 0", 250, 300)},
         {line_json("s1", 0, "m", 0, ", \"midpoints\" : [ 103.5, 100.0, 153.5, 100.0 ]"), line_json("s2", 0, "m", 0),
          line_json("m", 0, "d1", 0), line_json("m", 0, "d2", 1, ", \"midpoints\" : [ 153.5, 250.0, 203.5, 250.0 ]"),
          line_json("m", 0, "d3", 0)});
    ASSERT_EQ(jpatcher_canextractbox(p, box("m")), 1);
    const long before = serial();
    // The caller opens the transaction around the extraction, so the removed and the added cords
    // are undone together.
    jpatchercontroller_begintransaction(controller(), S("extract"));
    jpatcher_extractbox(p, box("m"));
    jpatchercontroller_endtransaction(controller());
    std::vector<std::string> now = cords();
    std::sort(now.begin(), now.end());
    EXPECT_EQ(now, (std::vector<std::string>{"s1:0>d1:0", "s1:0>d2:1", "s1:0>d3:0", "s2:0>d1:0", "s2:0>d2:1",
                                             "s2:0>d3:0"}));
    EXPECT_EQ(midpoints_of(cord("s1", 0, "d1", 0)).size(), 4u); // the incoming corners
    EXPECT_EQ(midpoints_of(cord("s1", 0, "d2", 1)).size(), 8u); // incoming then outgoing
    EXPECT_EQ(midpoints_of(cord("s2", 0, "d2", 1)).size(), 4u); // the outgoing ones
    EXPECT_TRUE(midpoints_of(cord("s2", 0, "d1", 0)).empty());
    EXPECT_NE(serial(), before);
    jpatchercontroller_undo(controller());
    // The 2 incoming and 3 outgoing cords are back after a single undo.
    EXPECT_EQ(cords().size(), 5u);
    EXPECT_NE(cord("s1", 0, "m", 0), nullptr);
}

TEST_F(Cords, WhatCannotBeExtractedIsRefusedBeforeAnyTransaction)
{
    open({box_json("s", "pack 0 0", 100, 50), box_json("m", "pack 0 0", 100, 150),
          box_json("d", "pack 0 0", 100, 300), box_json("lone", "pack 0 0", 400, 150),
          box_json("e", "pack 0 0", 400, 50)},
         {line_json("s", 0, "m", 1), line_json("m", 0, "d", 0), line_json("e", 0, "lone", 0)});
    EXPECT_EQ(jpatcher_canextractbox(p, box("m")), 0);    // into inlet 1 only
    EXPECT_EQ(jpatcher_canextractbox(p, box("lone")), 0); // no outgoing cord
    // d has an incoming cord but no outgoing one, like "lone".
    EXPECT_EQ(jpatcher_canextractbox(p, box("d")), 0);
    // a Shift drag of a box that cannot be extracted only moves it
    kiv_atom one;
    atom_setobj(&one, box("m"));
    kiv_surface_test_select_boxes(s, 1, &one);
    // Phases 0, 1 and 2 are press, drag and release, with Shift held throughout.
    kiv_surface_test_mouse(s, box("m"), 0, 130, 160, KIV_MOD_SHIFT, 1, 0);
    kiv_surface_test_mouse(s, box("m"), 1, 150, 170, KIV_MOD_SHIFT, 1, 0);
    kiv_surface_test_mouse(s, box("m"), 2, 150, 170, KIV_MOD_SHIFT, 1, 0);
    EXPECT_EQ(cords().size(), 3u);
    // The move may record a step of its own, so the name of the top step is checked and not the
    // serial number.
    EXPECT_NE(undo_name(), "extract box");
}

// The counterpart of the refused drag above: here the incoming cord ends at inlet 0 and there is
// an outgoing one, so the same gesture joins s to d directly.
TEST_F(Cords, AShiftDragPullsAnExtractableBoxOutInOneStep)
{
    open({box_json("s", "pack 0 0", 100, 50), box_json("m", "pack 0 0", 100, 150),
          box_json("d", "pack 0 0", 100, 300)},
         {line_json("s", 0, "m", 0), line_json("m", 0, "d", 0)});
    kiv_atom one;
    atom_setobj(&one, box("m"));
    kiv_surface_test_select_boxes(s, 1, &one);
    const long before = serial();
    kiv_surface_test_mouse(s, box("m"), 0, 130, 160, KIV_MOD_SHIFT, 1, 0);
    kiv_surface_test_mouse(s, box("m"), 1, 250, 170, KIV_MOD_SHIFT, 1, 0);
    kiv_surface_test_mouse(s, box("m"), 2, 250, 170, KIV_MOD_SHIFT, 1, 0);
    EXPECT_EQ(cords(), (std::vector<std::string>{"s:0>d:0"}));
    EXPECT_NE(serial(), before);
    EXPECT_EQ(undo_name(), "extract box");
    // One undo restores both of m's cords.
    jpatchercontroller_undo(controller());
    std::vector<std::string> now = cords();
    std::sort(now.begin(), now.end());
    EXPECT_EQ(now, (std::vector<std::string>{"m:0>d:0", "s:0>m:0"}));
}

} // namespace
