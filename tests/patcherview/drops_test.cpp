// Drops on the surface without a window: files and text reaching the target
// as "filedrag" and "urldrag" items at patcher coordinates on a zoomed and
// scrolled view, the 500 ms re-ask, the drop position's snapping table, and
// the drag-over badges of a moved box (one freed mid-drag).
#include "../patcher/document_test_util.h"

#include <kiv/kiv_atom.h>
#include <kiv/kiv_attr.h>
#include <kiv/kiv_class.h>
#include <kiv/kiv_jbox.h>
#include <kiv/kiv_jmouse.h>
#include <kiv/kiv_linklist.h>
#include <kiv/kiv_patcher.h>

#include "boxes/jdrag.h"
#include "patcherview/drop_testing.h"

#include <cmath>
#include <string>
#include <vector>

using namespace dtest;

namespace {

// ---- a target that writes down the drag messages ----

struct Target {
    kiv_object ob;
};

// The message handlers are plain functions without access to the fixture, so the log and the two
// switches are globals. SetUp() resets them, and heard() empties the log.
std::vector<std::string> g_heard;
bool g_offer = false; // offer an action when asked
bool g_accept = true;

// The class name of the drag's first item, or "none" when it holds no item.
std::string item_kind(kiv_jdrag *d)
{
    void *o = jdrag_getobject(d, 0);
    return o ? object_classname(o)->name : "none";
}

// The offer is added before the answer is given, so with g_offer set and g_accept clear the target
// offers and refuses in the same call.
void *t_accepts(Target *x, kiv_jdrag *d, void *)
{
    g_heard.push_back("acceptsdrag");
    if (g_offer)
        jdrag_add(d, x, gensym("take"), "Take", nullptr);
    return g_accept ? reinterpret_cast<void *>(1) : nullptr;
}

// Records the question and always answers no.
void *t_could(Target *, kiv_jdrag *, void *)
{
    g_heard.push_back("couldacceptdrag");
    return nullptr;
}

void *t_enter(Target *, kiv_jdrag *, void *, void *, kiv_atom_long x, kiv_atom_long y)
{
    g_heard.push_back("dragenter " + std::to_string(x) + " " + std::to_string(y));
    return nullptr;
}

void *t_move(Target *, kiv_jdrag *, void *, void *, kiv_atom_long x, kiv_atom_long y, long *)
{
    g_heard.push_back("dragmove " + std::to_string(x) + " " + std::to_string(y));
    return nullptr;
}

void *t_exit(Target *, kiv_jdrag *, void *, void *)
{
    g_heard.push_back("dragexit");
    return nullptr;
}

void *t_drop(Target *, kiv_jdrag *d, void *, void *, kiv_atom_long x, kiv_atom_long y)
{
    g_heard.push_back("dragdrop " + item_kind(d) + " " + std::to_string(x) + " " + std::to_string(y));
    return nullptr;
}

void *t_fail(Target *, kiv_jdrag *, void *, void *, void *, void *)
{
    g_heard.push_back("dragfail");
    return nullptr;
}

kiv_class *target_class()
{
    // A static local, so the class is built and registered once per process however many tests ask
    // for it.
    static kiv_class *c = [] {
        kiv_class *k = class_new("droptest_target", nullptr, nullptr, sizeof(Target), nullptr, 0);
        class_addmethod(k, kmeth(t_accepts), "acceptsdrag", KIV_A_CANT, 0);
        class_addmethod(k, kmeth(t_could), "couldacceptdrag", KIV_A_CANT, 0);
        class_addmethod(k, kmeth(t_enter), "dragenter", KIV_A_CANT, 0);
        class_addmethod(k, kmeth(t_move), "dragmove", KIV_A_CANT, 0);
        class_addmethod(k, kmeth(t_exit), "dragexit", KIV_A_CANT, 0);
        class_addmethod(k, kmeth(t_drop), "dragdrop", KIV_A_CANT, 0);
        class_addmethod(k, kmeth(t_fail), "dragfail", KIV_A_CANT, 0);
        class_register(S("nobox"), k);
        return k;
    }();
    return c;
}

// ---- a box that wants boxes released over it ----

struct Catcher {
    // Comes first, so a Catcher and its kiv_jbox share one address and either pointer reaches the
    // same box.
    kiv_jbox box;
};

// Any box released over a Catcher is welcome. Two Catchers therefore accept each other, which the
// badge test relies on.
void *c_test(Catcher *, void *)
{
    return reinterpret_cast<void *>(1);
}

void *c_draw(Catcher *, kiv_symbol **name)
{
    *name = gensym("catch");
    return nullptr;
}

// Declared ahead because the two need each other: catcher_class() registers this constructor, and
// the constructor allocates from catcher_class().
void *catcher_new(kiv_symbol *, kiv_atom_long ac, kiv_atom *av);

void catcher_free(Catcher *x)
{
    jbox_free(&x->box);
}

kiv_class *catcher_class()
{
    static kiv_class *c = [] {
        kiv_class *k =
            class_new("droptest_catcher", kmeth(catcher_new), kmeth(catcher_free), sizeof(Catcher), nullptr,
                      KIV_A_GIMME, 0);
        k->c_flags |= KIV_CLASS_DICTIONARY;
        jbox_initclass(k, 0);
        class_addmethod(k, kmeth(c_test), "testdragoverfeedback", KIV_A_CANT, 0);
        class_addmethod(k, kmeth(c_draw), "drawdragoverfeedback", KIV_A_CANT, 0);
        class_register(S("box"), k);
        return k;
    }();
    return c;
}

void *catcher_new(kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    // The box is built from its dictionary, so without one as first argument nothing is allocated.
    if (ac < 1 || !atomisdictionary(av))
        return nullptr;
    auto *x = static_cast<Catcher *>(object_alloc(catcher_class()));
    jbox_new(&x->box, 0, ac, av);
    // The base box learns its owner before the dictionary's attributes are applied, and
    // jbox_ready() comes last, when the object is complete.
    x->box.b_object = x;
    attr_dictionary_process(x, reinterpret_cast<kiv_dictionary *>(atom_getobj(av)));
    jbox_ready(&x->box);
    return x;
}

// Writes class and rectangle out in full, so the box edges that the snapping and overlap checks
// count on are exact.
std::string rect_json(const char *id, const char *cls, double x, double y, double w, double h)
{
    // A %g value takes at most 13 characters, so four of them with three separators need 58 and
    // the terminator.
    char r[128];
    std::snprintf(r, sizeof r, "%g, %g, %g, %g", x, y, w, h);
    return std::string("{ \"box\" : { \"id\" : \"") + id + "\", \"kivclass\" : \"" + cls +
           "\", \"patching_rect\" : [ " + r + " ] } }";
}

struct Drops : DocTest {
    void *p = nullptr;
    kiv_surface_test *s = nullptr;
    void *target = nullptr;
    void SetUp() override
    {
        DocTest::SetUp();
        // The class has to be registered before a document that names it is read.
        catcher_class();
        kiv_surface_test_set_fadetime(0);
        g_heard.clear();
        g_offer = false;
        g_accept = true;
    }
    void TearDown() override
    {
        // The surface goes first, as it still refers to the patcher and to the recording target.
        kiv_surface_test_free(s);
        if (p)
            freeobject(p);
        if (target)
            freeobject(target);
        kiv_surface_test_input_reset();
        kiv_surface_test_reset_pointer();
    }
    // With recorder false no recording target is installed; the position and badge tests use the
    // surface's own handling.
    void open(const std::vector<std::string> &boxes, bool recorder = true)
    {
        p = from_text(document_json(boxes, {}));
        ASSERT_NE(p, nullptr);
        s = kiv_surface_test_new(p, 800, 600, 0, 0);
        ASSERT_NE(s, nullptr);
        if (recorder) {
            target = object_alloc(target_class());
            kiv_drop_test_target(s, target);
        }
    }
    void *box(const char *id) { return jpatcher_getboxbyid(p, S(id)); }
    void *view() { return kiv_surface_test_view(s); }
    // Joins the messages heard since the last call and empties the log. A bare call throws away
    // what earlier steps produced.
    std::string heard()
    {
        std::string all;
        for (const std::string &h : g_heard)
            all += (all.empty() ? "" : ", ") + h;
        g_heard.clear();
        return all;
    }
};

// ---- files and text at patcher coordinates ----

TEST_F(Drops, FilesAndTextLandAtPatcherCoordinatesOnAZoomedScrolledView)
{
    open({});
    ASSERT_EQ(kiv_surface_test_set_zoom(s, 2.0), 0);
    int vx = 0, vy = 0;
    kiv_surface_test_view_position(s, &vx, &vy);
    // With the zoom at 2 and this extra scroll, view and patcher coordinates differ in both scale
    // and offset, so a missing conversion would show in the numbers heard.
    kiv_surface_test_set_view_position(s, vx + 37, vy + 23);
    g_offer = true;
    const std::string dir = folder.write("drop-here.txt", "x");
    const char *names[] = {dir.c_str()};
    // The phase argument is 0 to ask the target, 1 for a drag over it, 3 for the drop and 4 for
    // leaving.
    ASSERT_EQ(kiv_drop_test_files(s, names, 1, 0, 150, 120), 1);
    kiv_drop_test_files(s, names, 1, 1, 150, 120);
    heard();
    kiv_drop_test_files(s, names, 1, 3, 150, 120);
    // A file drop is followed by a dragexit; the text drop below ends with the dragdrop alone.
    EXPECT_EQ(heard(), "dragdrop filedrag 150 120, dragexit");
    // text: a url item, dropped through the component drop
    ASSERT_EQ(kiv_drop_test_text(s, "http://example.org/a", 0, 90, 75), 1);
    heard();
    kiv_drop_test_text(s, "http://example.org/a", 3, 90, 75);
    EXPECT_EQ(heard(), "dragdrop urldrag 90 75");
    // nothing offered: a drop is a failure with zeros
    g_offer = false;
    // A fresh question with a new text: the target still accepts but offers nothing, so the drop
    // that follows is reported as dragfail.
    kiv_drop_test_text(s, "http://example.org/b", 0, 90, 75);
    heard();
    kiv_drop_test_text(s, "http://example.org/b", 3, 90, 75);
    EXPECT_EQ(heard(), "dragfail");
}

TEST_F(Drops, ATargetThatOffersNothingIsAskedAgainEveryTick)
{
    open({});
    g_offer = false;
    g_accept = false; // "couldacceptdrag" is asked, and answers no
    EXPECT_EQ(kiv_drop_test_text(s, "http://example.org/c", 0, 40, 40), 0);
    // The second question comes only after a no to the first; the calls that are accepted
    // elsewhere record acceptsdrag alone.
    EXPECT_EQ(heard(), "acceptsdrag, couldacceptdrag");
    g_accept = true;
    kiv_drop_test_text(s, "http://example.org/c", 1, 40, 40);
    EXPECT_EQ(heard(), "dragenter 40 40");
    // The target was entered without having offered an action, which is what starts the repeated
    // asking.
    ASSERT_EQ(kiv_drop_test_timer_running(s), 1);
    const long before = kiv_drop_test_moves_sent(s);
    // The ticks are fired by hand, so no real time passes. Each one sends a dragmove although the
    // pointer has not moved.
    kiv_drop_test_timer_tick(s);
    kiv_drop_test_timer_tick(s);
    EXPECT_EQ(kiv_drop_test_moves_sent(s), before + 2);
    EXPECT_EQ(g_heard.size(), 2u);
    EXPECT_EQ(g_heard.front().rfind("dragmove", 0), 0u);
    heard();
    kiv_drop_test_text(s, "http://example.org/c", 4, 0, 0);
    EXPECT_EQ(heard(), "dragexit");
    EXPECT_EQ(kiv_drop_test_timer_running(s), 0);
    // a target that offers at entry starts no timer
    g_offer = true;
    kiv_drop_test_text(s, "http://example.org/d", 0, 40, 40);
    kiv_drop_test_text(s, "http://example.org/d", 1, 40, 40);
    EXPECT_EQ(kiv_drop_test_timer_running(s), 0);
}

TEST_F(Drops, AFileDragThatIsRefusedKeepsTheOffersMadeBefore)
{
    open({});
    const std::string file = folder.write("offer.txt", "x");
    const char *names[] = {file.c_str()};
    g_offer = true;
    ASSERT_EQ(kiv_drop_test_files(s, names, 1, 0, 40, 40), 1);
    kiv_jdrag *drag = jdrag_get();
    // The one action is the "take" offer from the first, accepted question.
    ASSERT_EQ(linklist_getsize(drag->actions), 1);
    EXPECT_EQ(jdrag_itemcount(drag), 1);
    // asked again, the target offers and refuses: its offers go, the old stay
    g_accept = false;
    // t_accepts() adds a second offer and then refuses. That offer must be taken back while the
    // first survives, so the count stays at 1 instead of reaching 2 or 0.
    EXPECT_EQ(kiv_drop_test_files(s, names, 1, 0, 40, 40), 0);
    EXPECT_EQ(linklist_getsize(drag->actions), 1);
    EXPECT_EQ(heard(), "acceptsdrag, acceptsdrag, couldacceptdrag");
}

// ---- where a drop lands ----

struct AdjustCase {
    const char *name;
    bool colour;
    long gridsnap, snaptoobjects;
    int modifiers;
    double x, y;
    double ex, ey;
    // The number of guide lines shown: one for a snapped box edge, none for a grid snap.
    int guides;
};

TEST_F(Drops, TheDropPositionTable)
{
    open({rect_json("b", "droptest_catcher", 100, 200, 60, 40)}, false);
    object_attr_setfloat(p, S("gridsize"), 15.0);
    const std::string item = jdrag_urldragitem("http://example.org/e");
    const std::string colour = jdrag_colordragitem(S(""), 1, 0, 0, 1);
    // Box b has its left edge at x 100 and its top at y 200. A drop at (102, 150) is 2 from that
    // edge and 50 from the top, so x snaps to 100 and y stays. On the 15-unit grid (47, 61) goes
    // to (45, 60).
    const std::vector<AdjustCase> cases = {
        {"a colour is never snapped", true, 1, 1, 0, 102, 150, 102, 150, 0},
        {"a box edge within 3 snaps x, with its guide", false, 0, 1, 0, 102, 150, 100, 150, 1},
        {"no box within 3 falls back to the grid", false, 1, 1, 0, 47, 61, 45, 60, 0},
        {"grid alone", false, 1, 0, 0, 47, 61, 45, 60, 0},
        {"Ctrl with both off snaps to boxes", false, 0, 0, KIV_MOD_CONTROL, 102, 150, 100, 150, 1},
        {"Ctrl with one on turns both off", false, 1, 0, KIV_MOD_CONTROL, 47, 61, 47, 61, 0},
        {"Ctrl with both on turns both off", false, 1, 1, KIV_MOD_CONTROL, 102, 150, 102, 150, 0},
    };
    for (const AdjustCase &c : cases) {
        SCOPED_TRACE(c.name);
        object_attr_setlong(view(), S("gridsnap"), c.gridsnap);
        object_attr_setlong(view(), S("snaptoobjects"), c.snaptoobjects);
        // Ctrl is read from the simulated keyboard state, so it is set anew for each row before
        // the position is asked for.
        kiv_surface_test_input(c.modifiers, 0, nullptr);
        double out[2] = {0, 0};
        const int guides = kiv_drop_test_adjust(s, c.colour ? colour.c_str() : item.c_str(), c.x, c.y, out);
        EXPECT_NEAR(out[0], c.ex, 0.5);
        EXPECT_NEAR(out[1], c.ey, 0.5);
        EXPECT_EQ(guides, c.guides);
    }
    // Shift while one selected box is moved turns both off
    object_attr_setlong(view(), S("gridsnap"), 1);
    object_attr_setlong(view(), S("snaptoobjects"), 1);
    kiv_atom one;
    atom_setobj(&one, box("b"));
    kiv_surface_test_select_boxes(s, 1, &one);
    // Phase 0 starts the move and phase 2 at the end finishes it. Shift has this effect on a drop
    // position while the move is under way.
    kiv_surface_test_move(s, 0, 0, 0);
    kiv_surface_test_input(KIV_MOD_SHIFT, 0, nullptr);
    double out[2] = {0, 0};
    EXPECT_EQ(kiv_drop_test_adjust(s, item.c_str(), 47, 61, out), 0);
    EXPECT_NEAR(out[0], 47, 0.5);
    kiv_surface_test_move(s, 2, 0, 0);
}

// ---- drag-over badges ----

TEST_F(Drops, BadgesComeAndGoAndABadgedBoxFreedMidDragIsClean)
{
    open({rect_json("catch", "droptest_catcher", 100, 100, 60, 40),
          rect_json("mover", "droptest_catcher", 400, 100, 60, 40)},
         false);
    kiv_atom one;
    atom_setobj(&one, box("mover"));
    kiv_surface_test_select_boxes(s, 1, &one);
    kiv_surface_test_move(s, 0, 0, 0);
    // Offsets count from where the move began, not from the last step. The mover goes from x 400
    // to 120 and covers 120 to 180, which overlaps "catch" at 100 to 160.
    kiv_surface_test_move(s, 1, -280, 10); // over "catch"
    // each accepts the other: the moved box and the box under it
    EXPECT_EQ(kiv_drop_test_badge(s, box("mover")), 1);
    EXPECT_EQ(kiv_drop_test_badge(s, box("catch")), 1);
    kiv_surface_test_move(s, 1, 0, 200); // off it again
    EXPECT_EQ(kiv_drop_test_badges(s), 0);
    kiv_surface_test_move(s, 1, -280, 10);
    EXPECT_EQ(kiv_drop_test_badges(s), 2);
    // the badges paint with the view (asking each object for its picture)
    kiv_graphics_test_image_free(kiv_surface_test_paint(s, nullptr));
    // the box under the moved one goes while it is badged
    jpatcher_deleteobj(p, box("catch"));
    // The mover keeps its own badge until the next move, while the deleted box's badge goes with
    // it and the total falls to 1.
    EXPECT_EQ(kiv_drop_test_badge(s, box("mover")), 1);
    EXPECT_EQ(kiv_drop_test_badges(s), 1);
    // Moves on over the spot where "catch" was, so the badges are worked out again with that box
    // gone.
    kiv_surface_test_move(s, 1, -270, 10);
    kiv_surface_test_move(s, 2, 0, 0);
    EXPECT_EQ(kiv_drop_test_badges(s), 0);
}

} // namespace
