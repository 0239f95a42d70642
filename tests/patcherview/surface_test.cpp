// The editing surface without a window: its structure, the geometry of its
// canvas, its components kept in step with the document, content bounds,
// zoom and scrolling, and what it paints (pixel probes and reviewed images).
#include "../patcher/document_test_util.h"

#include <kiv/kiv_atom.h>
#include <kiv/kiv_attr.h>
#include <kiv/kiv_dictionary.h>
#include <kiv/kiv_jbox.h>
#include <kiv/kiv_jgraphics.h>
#include <kiv/kiv_patcher.h>
#include <kiv/kiv_preferences.h>
#include <kiv/kiv_stylecolors.h>

#include "../graphics/golden_util.h"
#include "graphics/colours/jcolor.h"
#include "graphics/graphics_testing.h"
#include "kiv_test_console.h"
#include "patcher/controller/jpatchercontroller.h"
#include "patcherview/patcherview_testing.h"

#include <chrono>
#include <cmath>
#include <limits>

using namespace dtest;

namespace {

// A box made as a patcher makes one from a dictionary of that text.
void *new_box(void *p, const char *text)
{
    // The text goes in as an argument to "%s", so a percent sign in it is not taken as a format.
    // The outer dictionary gives the box the same wrapping under "box" that it has in a document.
    kiv_dictionary *box = dictionary_sprintf("%s", text);
    kiv_dictionary *outer = dictionary_new();
    dictionary_appenddictionary(outer, S("box"), box);
    void *b = newobject_fromdictionary(p, outer);
    // Freed once the box exists, since the box is built from it. The inner dictionary was put into
    // the outer one and is not freed separately.
    freeobject(outer);
    return b;
}

// A fixed font and size keep the boxes at 60 x 22, on which the numbers in these tests rest. The
// extra text is a piece of JSON that begins with its own comma.
std::string ui_box(const std::string &id, double x, double y, const std::string &extra = "")
{
    return box_json(id, "+ 1", x, y, ", \"fontname\" : \"DejaVu Sans\", \"fontsize\" : 12.0" + extra);
}

// Holds one patcher and one surface on it. It derives from the plain test class, so it starts the
// kernel itself, and the document is opened by each test or by a derived SetUp.
struct Surface : ::testing::Test {
    void *p = nullptr;
    kiv_surface_test *s = nullptr;
    void SetUp() override
    {
        kivtest::ensure_kernel();
        kiv_surface_test_set_fadetime(0);
    }
    void TearDown() override
    {
        // The surface shows the patcher's boxes and must go first. The pointer position is shared
        // between surfaces, so it is reset last.
        kiv_surface_test_free(s);
        if (p)
            freeobject(p);
        kiv_surface_test_reset_pointer();
    }
    void open(const std::vector<std::string> &boxes, const std::vector<std::string> &lines = {},
              const std::string &extra = "", int locked = 0, int presentation = 0, int w = 400, int h = 300)
    {
        // Here the extra text holds attributes of the patcher and not of a box.
        p = from_text(document_json(boxes, lines, extra));
        ASSERT_NE(p, nullptr);
        s = kiv_surface_test_new(p, w, h, locked, presentation);
    }
    void *box(const char *id) { return jpatcher_getboxbyid(p, S(id)); }
    struct Where {
        int layer, x, y, w, h, index, visible;
    };
    // The return value says which box layer holds the component: 1 for the foreground, 2 for the
    // background. These are not the indices that kiv_surface_test_layer takes, where 0 is the
    // background and 1 the foreground.
    Where where(const char *id)
    {
        Where r{};
        r.layer = kiv_surface_test_box(s, box(id), &r.x, &r.y, &r.w, &r.h, &r.index, &r.visible);
        return r;
    }
    // Finds a cord from outlet 0 to inlet 0; one that ends at another inlet is not found.
    void *cord(const char *from, const char *to) { return jpatcher_findline(p, box(from), 0, box(to), 0); }
};

// ---- structure ----

TEST_F(Surface, AFreshSurfaceHasTheFixedCanvasSixLayersAndSixListeners)
{
    open({});
    int x, y, w, h;
    // The canvas is 65536 pixels square with the patcher's origin in its middle, so a canvas pixel
    // is the scaled patcher position plus 32768.
    kiv_surface_test_canvas(s, &x, &y, &w, &h);
    EXPECT_EQ(x, -32768);
    EXPECT_EQ(y, -32768);
    EXPECT_EQ(w, 65536);
    EXPECT_EQ(h, 65536);
    const char *layers[] = {"background", "foreground", "cord", "guide", "handle", "badge"};
    for (int i = 0; i < 6; i++)
        EXPECT_STREQ(kiv_surface_test_layer(s, i), layers[i]) << i;
    // One index past the end gives null, which proves that there are six layers and no more.
    EXPECT_EQ(kiv_surface_test_layer(s, 6), nullptr);
    // notified newest first: the event probe hears each event first
    const char *heard[] = {"EventProbePatcherComponentListener", "BoxIOComponentListener",
                           "PatchlinePatcherComponentListener", "SignalProbePatcherComponentListener",
                           "SizingPatcherComponentListener", "AssistancePatcherComponentListener"};
    for (int i = 0; i < 6; i++)
        EXPECT_STREQ(kiv_surface_test_listener(s, i), heard[i]) << i;
    EXPECT_DOUBLE_EQ(kiv_surface_test_zoom(s), 1.0);
    int ox, oy;
    kiv_surface_test_patcher_to_content(s, 0, 0, &ox, &oy);
    EXPECT_EQ(ox, 0);
    EXPECT_EQ(oy, 0);
}

TEST_F(Surface, TheSnapMarginPreferenceKeepsNoNegativeValue)
{
    open({});
    const struct {
        int set, read;
    } cases[] = {{5, 5}, {-5, 0}, {0, 0}, {2, 2}};
    for (const auto &c : cases) {
        // A negative margin is not an error: the call still returns 0, and the value is stored as
        // 0.
        ASSERT_EQ(preferences_setlong(S("patcher_boxsnapmargin"), c.set), 0);
        EXPECT_EQ(preferences_getlong(S("patcher_boxsnapmargin")), c.read) << c.set;
    }
}

TEST_F(Surface, TheScrollBarsFollowTheShowScrollBarsPreference)
{
    // Preferences outlive the test, so the old value is kept and put back at the end.
    const kiv_atom_long before = preferences_getlong(S("setscrollbarmode"));
    const struct {
        int mode, width, fade;
    } cases[] = {{0, 11, 700}, {1, 15, 0}, {2, 15, 0}};
    for (const auto &c : cases) {
        ASSERT_EQ(preferences_setlong(S("setscrollbarmode"), c.mode), 0);
        int width = 0, fade = 0;
        kiv_surface_test_scrollbars(&width, &fade);
        EXPECT_EQ(width, c.width) << c.mode;
        EXPECT_EQ(fade, c.fade) << c.mode;
    }
    preferences_setlong(S("setscrollbarmode"), kiv_int32(before));
}

// ---- geometry ----

TEST_F(Surface, BoxesLandOnTheCanvasByTheirCornersAtEveryZoom)
{
    int x, y, w, h;
    // At zoom 1 the left edge is 10 + 32768 = 32778.
    kiv_zoomable_test_bounds(1.0, 10, 10, 100, 20, &x, &y, &w, &h);
    EXPECT_EQ((std::vector<int>{x, y, w, h}), (std::vector<int>{32778, 32778, 100, 20}));
    kiv_zoomable_test_bounds(1.5, 10, 10, 100, 20, &x, &y, &w, &h);
    // Compares corners, since each corner is scaled and rounded and the size is their difference:
    // the right edge is 110 x 1.5 = 165 and the bottom 30 x 1.5 = 45.
    EXPECT_EQ((std::vector<int>{x - 32768, y - 32768, x + w - 32768, y + h - 32768}),
              (std::vector<int>{15, 15, 165, 45}));
    // abutting boxes neither gap nor overlap
    for (double z : {0.5, 1.0, 1.25, 1.5, 2.0, 3.7}) {
        // At zoom 1 with left 17.5 the first box runs from 18 to round(59.2) = 59, so it is 41
        // wide and the second starts at 59. Rounding the width 41.7 by itself would give 42 and an
        // overlap of one pixel.
        for (double left : {0.0, 10.3, 17.5, 33.33}) {
            int ax, ay, aw, ah, bx, by, bw, bh;
            kiv_zoomable_test_bounds(z, left, 5, 41.7, 20, &ax, &ay, &aw, &ah);
            kiv_zoomable_test_bounds(z, left + 41.7, 5, 13.1, 20, &bx, &by, &bw, &bh);
            EXPECT_EQ(ax + aw, bx) << "zoom " << z << " left " << left;
        }
    }
    // huge and not-a-number coordinates saturate instead of overflowing
    kiv_zoomable_test_bounds(1.0, 1e12, -1e12, 10, 10, &x, &y, &w, &h);
    // Converting 1e12 straight to int is undefined in C++, so the value must be limited first.
    // Signs are checked and not the exact limits.
    EXPECT_GT(x, 0);
    EXPECT_LT(y, 0);
    EXPECT_GE(w, 0);
    kiv_zoomable_test_bounds(1.0, std::nan(""), std::nan(""), 10, 10, &x, &y, &w, &h);
    // A coordinate that is not a number counts as 0, which is canvas pixel 32768.
    EXPECT_EQ(x, 32768);
    EXPECT_EQ(y, 32768);
}

TEST_F(Surface, ABoxComponentReachesSevenUnitsBeyondItsBox)
{
    open({ui_box("a", 10, 10)});
    for (double z : {1.0, 2.0, 0.5}) {
        ASSERT_EQ(kiv_surface_test_set_zoom(s, z), 0);
        const Where a = where("a");
        int cx, cy, ex, ey;
        // The box covers 10 to 70 and 10 to 32, and the 7 units are added before scaling. At zoom
        // 0.5 the edges 1.5 and 38.5 round to 2 and 39, a width of 37.
        kiv_surface_test_patcher_to_canvas(s, 10 - 7, 10 - 7, &cx, &cy);
        kiv_surface_test_patcher_to_canvas(s, 70 + 7, 32 + 7, &ex, &ey);
        EXPECT_EQ((std::vector<int>{a.x, a.y, a.w, a.h}), (std::vector<int>{cx, cy, ex - cx, ey - cy})) << z;
    }
    ASSERT_EQ(kiv_surface_test_set_zoom(s, 1.0), 0);
    const Where a = where("a");
    // Literal numbers at zoom 1 catch an error that the conversion used above would share with the
    // component: 32768 + 3 = 32771, 60 + 14 = 74 and 22 + 14 = 36.
    EXPECT_EQ((std::vector<int>{a.x, a.y, a.w, a.h}), (std::vector<int>{32771, 32771, 74, 36}));
}

TEST_F(Surface, PatcherPointsAndSurfacePixelsRoundTrip)
{
    open({});
    for (double z : {1.0, 2.0, 0.5}) {
        ASSERT_EQ(kiv_surface_test_set_zoom(s, z), 0);
        kiv_surface_test_set_view_position(s, 0, 0); // content and surface pixels coincide
        for (double v : {0.0, 12.0, 50.0, 101.0}) {
            int cx, cy;
            // Pixels are compared with pixels, because the patcher point itself may change: 101 at
            // zoom 0.5 is 50.5, which rounds to 51 and comes back as 102. That point lands on 51
            // again.
            kiv_surface_test_patcher_to_content(s, v, v, &cx, &cy);
            double px, py;
            kiv_surface_test_local_to_patcher(s, cx, cy, &px, &py);
            int bx, by;
            kiv_surface_test_patcher_to_content(s, px, py, &bx, &by);
            EXPECT_EQ(bx, cx) << z << " " << v;
            EXPECT_EQ(by, cy) << z << " " << v;
        }
    }
    // a half rounds up, as the boxes' corners do
    int hx, hy;
    ASSERT_EQ(kiv_surface_test_set_zoom(s, 1.0), 0);
    kiv_surface_test_patcher_to_canvas(s, 10.5, -10.5, &hx, &hy);
    // Half goes towards the larger value on both sides of zero: 10.5 becomes 11 and -10.5 becomes
    // -10.
    EXPECT_EQ(hx, 32768 + 11);
    EXPECT_EQ(hy, 32768 - 10);
}

TEST_F(Surface, ZoomsWithoutAnInverseAreRefusedAndTheZoomStays)
{
    open({});
    ASSERT_EQ(kiv_surface_test_set_zoom(s, 2.0), 0);
    // Counts console messages from this point on, so that each of the four refused zooms can be
    // shown to report itself once.
    kivtest::ConsoleMark console;
    for (double z : {0.0, -1.0, std::nan(""), std::numeric_limits<double>::infinity()}) {
        EXPECT_NE(kiv_surface_test_set_zoom(s, z), 0) << z;
        EXPECT_DOUBLE_EQ(kiv_surface_test_zoom(s), 2.0) << z;
    }
    EXPECT_EQ(console.count("refused"), 4);
}

// ---- the document's components ----

struct Document : Surface {
    // The base SetUp has to run before open, because it starts the kernel. The five boxes give two
    // plain foreground boxes, two in the background and a hidden one, joined in a chain by three
    // cords.
    void SetUp() override
    {
        Surface::SetUp();
        // "obj-f1" is the first entry, so the topmost box
        open({ui_box("f1", 20, 20), ui_box("f2", 20, 80), ui_box("b1", 120, 20, ", \"background\" : 1"),
              ui_box("b2", 120, 80, ", \"background\" : 1"), ui_box("h", 220, 20, ", \"hidden\" : 1")},
             {line_json("f1", 0, "f2", 0), line_json("f2", 0, "b1", 0), line_json("b1", 0, "h", 0)});
    }
    // The layer and index of each box, from the bottom.
    std::vector<std::string> stack(int layer)
    {
        // Pairs sort by index first, so the result lists the ids of one layer from the bottom to
        // the top.
        std::vector<std::pair<int, std::string>> v;
        for (const std::string &id : ids_in_order(p)) {
            const Where w = where(id.c_str());
            if (w.layer == layer)
                v.push_back({w.index, id});
        }
        std::sort(v.begin(), v.end());
        std::vector<std::string> out;
        for (auto &e : v)
            out.push_back(e.second);
        return out;
    }
};

TEST_F(Document, EveryBoxAndCordGetsAComponentInItsLayer)
{
    EXPECT_EQ(kiv_surface_test_box_count(s), 5);
    EXPECT_EQ(kiv_surface_test_cord_count(s), 3);
    EXPECT_EQ(where("f1").layer, 1);
    EXPECT_EQ(where("b1").layer, 2);
    EXPECT_EQ(where("h").visible, 1) << "hidden boxes show while the view is unlocked";
    EXPECT_EQ(where("f1").visible, 1);
    // A second surface on the same patcher has components and visibility of its own, so locked and
    // unlocked views can be compared side by side.
    kiv_surface_test *locked = kiv_surface_test_new(p, 200, 200, 1, 0);
    // Starting at -1 tells "not shown" apart from a value that was not written.
    int shown = -1;
    kiv_surface_test_box(locked, box("h"), nullptr, nullptr, nullptr, nullptr, nullptr, &shown);
    EXPECT_EQ(shown, 0);
    kiv_surface_test_free(locked);
    // the patcher's order from the back: f1 was written first, so it is on top
    EXPECT_EQ(stack(1), (std::vector<std::string>{"h", "f2", "f1"}));
    EXPECT_EQ(stack(2), (std::vector<std::string>{"b2", "b1"}));
    int visible = 0;
    ASSERT_EQ(kiv_surface_test_cord(s, cord("f1", "f2"), &visible), 1);
    EXPECT_EQ(visible, 1);
}

TEST_F(Document, ANewBoxGoesBehindTheForegroundUntilBroughtToFront)
{
    void *n = new_box(p, "@kivclass newobj @text \"+ 2\" @patching_rect 300 200 60 22");
    ASSERT_NE(n, nullptr);
    // The text gave no id, so the one the patcher assigned is read back.
    const std::string id = jbox_get_id(n)->name;
    EXPECT_EQ(stack(1).front(), id) << "behind every foreground box";
    object_method(n, S("bringtofront"));
    EXPECT_EQ(stack(1).back(), id);
    // a box put in the background goes behind the next background box
    object_attr_setlong(n, S("background"), 1);
    EXPECT_EQ(where(id.c_str()).layer, 2);
    // The new box joined b1 and b2.
    EXPECT_EQ(stack(2).size(), 3u);
}

TEST_F(Document, HiddenBackgroundAndPresentationChangesReachTheComponents)
{
    // This view stays open while the attribute changes, so the checks show that existing
    // components follow the document and not just new ones.
    kiv_surface_test *locked = kiv_surface_test_new(p, 200, 200, 1, 0);
    int shown = -1;
    jbox_set_hidden(box("f2"), 1);
    kiv_surface_test_box(locked, box("f2"), nullptr, nullptr, nullptr, nullptr, nullptr, &shown);
    EXPECT_EQ(shown, 0);
    jbox_set_hidden(box("f2"), 0);
    kiv_surface_test_box(locked, box("f2"), nullptr, nullptr, nullptr, nullptr, nullptr, &shown);
    EXPECT_EQ(shown, 1);
    kiv_surface_test_free(locked);
    object_attr_setlong(box("f2"), S("background"), 1);
    EXPECT_EQ(where("f2").layer, 2);
    object_attr_setlong(box("f2"), S("background"), 0);
    EXPECT_EQ(where("f2").layer, 1);
    // a hidden cord shows only while the view is unlocked
    void *l = cord("f1", "f2");
    jpatchline_set_hidden(l, 1);
    int visible = -1;
    kiv_surface_test_cord(s, l, &visible);
    EXPECT_EQ(visible, 1);
    // Made after the cord was hidden, to check that the state is also taken over when a view is
    // created.
    locked = kiv_surface_test_new(p, 200, 200, 1, 0);
    kiv_surface_test_cord(locked, l, &visible);
    EXPECT_EQ(visible, 0);
    kiv_surface_test_free(locked);
    // presentation: boxes not in the presentation are not shown there
    kiv_surface_test *pres = kiv_surface_test_new(p, 200, 200, 0, 1);
    kiv_surface_test_box(pres, box("f1"), nullptr, nullptr, nullptr, nullptr, nullptr, &shown);
    EXPECT_EQ(shown, 0);
    kiv_surface_test_cord(pres, l, &visible);
    // The cord is still marked hidden, but that does not count in an unlocked view. It is missing
    // because the boxes at its ends are not in the presentation.
    EXPECT_EQ(visible, 0);
    kiv_surface_test_free(pres);
}

TEST_F(Document, FreeingABoxRemovesItsComponentCordsAndHover)
{
    kiv_surface_test_hover(s, box("f2"));
    ASSERT_EQ(kiv_surface_test_hovered(s), 1);
    freeobject(box("f2"));
    EXPECT_EQ(kiv_surface_test_hovered(s), 0);
    EXPECT_EQ(kiv_surface_test_box_count(s), 4);
    // Box f2 had a cord on each side, so two of the three go with it and the cord from b1 to h
    // remains.
    EXPECT_EQ(kiv_surface_test_cord_count(s), 1);
}

TEST_F(Document, FreeingAPressedBoxEndsThePressAndStartsNothing)
{
    // Sets up the worst moment for freeing: the box is pressed with a move transaction open, while
    // a cord is being dragged as well.
    kiv_surface_test_press(s, box("f2"), 32800, 32800, 1);
    kiv_surface_test_drag_cord(s, cord("f1", "f2"));
    int active, transaction, moving;
    long edits, enddrags;
    kiv_surface_test_press_state(s, &active, &transaction, &edits, &enddrags, &moving);
    // Without these two checks the zeros expected after freeing could come from a press that had
    // not begun.
    ASSERT_EQ(active, 1);
    ASSERT_EQ(transaction, 1);
    freeobject(box("f2"));
    kiv_surface_test_press_state(s, &active, &transaction, &edits, &enddrags, &moving);
    EXPECT_EQ(active, 0);
    EXPECT_EQ(transaction, 0) << "the move's transaction is closed";
    EXPECT_EQ(moving, 0);
    EXPECT_EQ(edits, 0) << "no text editing of the dying box";
    // The drag is ended exactly once, although no mouse release arrived.
    EXPECT_EQ(enddrags, 1);
    EXPECT_EQ(kiv_surface_test_dragged_cords(s), 0) << "the cord being made is cancelled";
}

TEST_F(Document, AReplacedBoxsSuccessorTakesItsPlaceInTheStack)
{
    const std::vector<std::string> before = stack(1);
    // The incoming box has another id and a far position, so whatever agrees with the old stack
    // must have been taken from the box it replaces.
    const std::string doc = patcher_json({box_json("obj-77", "* 3", 500, 500)}, {});
    kiv_dictionary *d = dictionary_new();
    ASSERT_EQ(dictionary_parsejson(d, kiv_atom_long(doc.size()), doc.c_str()), 0);
    void *c = jpatcher_get_controller(p);
    jpatchercontroller_begintransactionname(c, "replace");
    std::vector<kiv_atom> av(3);
    atom_setlong(&av[0], 0);
    atom_setobj(&av[1], d);
    atom_setsym(&av[2], S("f2"));
    kiv_atom r;
    object_method_typed(c, S("replace"), 3, av.data(), &r);
    jpatchercontroller_endtransaction(c);
    // The replace call reads the dictionary, and the test still owns it.
    freeobject(d);
    // The stack is compared by id, so the successor must have both the id f2 and its index.
    EXPECT_EQ(stack(1), before);
    EXPECT_EQ(kiv_surface_test_box_count(s), 5);
}

TEST_F(Document, ACordColourChangeRefreshesEveryCordComponent)
{
    const long before = kiv_surface_test_cord_refreshes(s);
    kiv_atom av[4];
    // Opaque red: the first and last components are 1.
    for (int i = 0; i < 4; i++)
        atom_setfloat(av + i, i == 0 || i == 3 ? 1.0 : 0.0);
    ASSERT_EQ(jpatcher_setpatchlinecolor(p, nullptr, 4, av), 0);
    // The counter runs on from earlier refreshes, so the difference is taken; three cords give 3.
    EXPECT_EQ(kiv_surface_test_cord_refreshes(s) - before, 3);
}

TEST_F(Document, SelectingByIdsSkipsWhatHasNoComponent)
{
    kiv_atom av[3];
    // Entries may be id symbols or box objects. The unknown id is passed over without stopping the
    // rest, so 2 of 3 are selected.
    atom_setsym(av, S("f1"));
    atom_setsym(av + 1, S("nobox"));
    atom_setobj(av + 2, box("b1"));
    EXPECT_EQ(kiv_surface_test_select_boxes(s, 3, av), 2);
    EXPECT_EQ(kiv_surface_test_box_selected(s, box("f1")), 1);
    EXPECT_EQ(kiv_surface_test_box_selected(s, box("f2")), 0);
    // replacing keeps only the given ones, adding keeps the others
    EXPECT_EQ(kiv_surface_test_select_boxes(s, 1, av + 2), 1);
    EXPECT_EQ(kiv_surface_test_box_selected(s, box("f1")), 0);
    // The result is the size of the whole selection and not the number added: b1 was there already
    // and f1 joins it.
    EXPECT_EQ(kiv_surface_test_add_boxes(s, 1, av), 2);
    // a new box empties the selection
    new_box(p, "@kivclass newobj @text \"+ 4\" @patching_rect 300 250 60 22");
    EXPECT_EQ(kiv_surface_test_select_boxes(s, 0, nullptr), 0);
}

TEST_F(Document, ManyMovesWaitForOneBoundsUpdate)
{
    // Runs the update left over from opening, so that the counter and the pending flag start from
    // a known state.
    kiv_surface_test_update_bounds(s);
    ASSERT_EQ(kiv_surface_test_bounds_pending(s), 0);
    const long runs = kiv_surface_test_bounds_updates(s);
    for (int i = 0; i < 100; i++) {
        kiv_rect r{20.0 + i, 80, 60, 22};
        jbox_set_patching_rect(box("f2"), &r);
    }
    EXPECT_EQ(kiv_surface_test_bounds_updates(s), runs) << "none ran yet";
    EXPECT_EQ(kiv_surface_test_bounds_pending(s), 1);
    kiv_surface_test_update_bounds(s);
    EXPECT_EQ(kiv_surface_test_bounds_pending(s), 0) << "a run cancels the waiting one";
    // The last x is 20 + 99 = 119, and the component begins 7 units before its box.
    EXPECT_EQ(where("f2").x, 32768 + 119 - 7) << "the component follows the last move";
}

TEST_F(Document, APresentationChangeShowsTheBoxInAPresentationView)
{
    // Opened before the attribute changes, so the component must turn visible through the
    // notification and not through being created.
    kiv_surface_test *pres = kiv_surface_test_new(p, 200, 200, 0, 1);
    int shown = -1;
    kiv_surface_test_box(pres, box("f1"), nullptr, nullptr, nullptr, nullptr, nullptr, &shown);
    ASSERT_EQ(shown, 0);
    object_attr_setlong(box("f1"), S("presentation"), 1);
    kiv_surface_test_box(pres, box("f1"), nullptr, nullptr, nullptr, nullptr, nullptr, &shown);
    EXPECT_EQ(shown, 1);
    kiv_surface_test_free(pres);
}

TEST_F(Document, ABoxFarOffTheCanvasSaturatesInsteadOfOverflowing)
{
    void *far = new_box(p, "@kivclass newobj @text \"+ 9\" @patching_rect 1e12 -1e12 60 22");
    ASSERT_NE(far, nullptr);
    const Where w = where(jbox_get_id(far)->name);
    EXPECT_GT(w.x, 0);
    EXPECT_LT(w.y, 0);
    EXPECT_GE(w.w, 0);
    EXPECT_GE(w.h, 0);
    // Content bounds are worked out in a separate, delayed step; running it here puts the same
    // huge coordinates through that arithmetic as well.
    kiv_surface_test_update_bounds(s); // the content bounds meet it too
    int cw, ch;
    kiv_surface_test_content(s, &cw, &ch);
    EXPECT_GT(cw, 0);
    EXPECT_GT(ch, 0);
}

TEST_F(Surface, ALockedViewShowsTheHintOfTheTopmostBoxUnderThePointer)
{
    // "top" is written first, so it is on top of "under"
    open({ui_box("top", 20, 20, ", \"hint\" : \"the top one\""),
          ui_box("under", 30, 25, ", \"hint\" : \"the one behind\", \"background\" : 1")},
         {}, "", 1);
    char tip[64] = "";
    kiv_surface_test_set_pointer(40, 30);
    EXPECT_GT(kiv_surface_test_tooltip(s, tip, sizeof tip), 0);
    EXPECT_STREQ(tip, "the top one");
    // A component reaches 7 units beyond its box. "top" ends at (87, 49) and "under" at (97, 54),
    // so this point lies in the margin of the lower one alone.
    kiv_surface_test_set_pointer(92, 50); // past "top", still over "under"
    kiv_surface_test_tooltip(s, tip, sizeof tip);
    EXPECT_STREQ(tip, "the one behind");
    kiv_surface_test_set_pointer(300, 250);
    // A result of 0 means that there is no hint; the buffer is not looked at then.
    EXPECT_EQ(kiv_surface_test_tooltip(s, tip, sizeof tip), 0);
    kiv_surface_test *unlocked = kiv_surface_test_new(p, 400, 300, 0, 0);
    kiv_surface_test_set_pointer(40, 30);
    EXPECT_EQ(kiv_surface_test_tooltip(unlocked, tip, sizeof tip), 0) << "no hints while editing";
    kiv_surface_test_free(unlocked);
}

TEST_F(Surface, ABoxWithAnAnnotationShowsItsClue)
{
    open({ui_box("a", 20, 20, ", \"annotation\" : \"adds one\", \"varname\" : \"adder\""),
          ui_box("b", 20, 80)});
    int shown = 0;
    char headline[64], text[64];
    ASSERT_EQ(kiv_surface_test_clue(s, box("a"), &shown, headline, text, 64), 1);
    EXPECT_EQ(shown, 1);
    EXPECT_STREQ(text, "adds one");
    // The headline holds the varname in brackets among other text, so it is searched and not
    // compared whole.
    EXPECT_NE(std::string(headline).find("(adder)"), std::string::npos) << headline;
    EXPECT_EQ(kiv_surface_test_clue(s, box("b"), &shown, headline, text, 64), 0) << "no annotation, no clue";
}

// ---- bounds, zoom, scrolling ----

TEST_F(Surface, AnEmptyPatcherFillsTheSurfaceFromTheOrigin)
{
    open({});
    int w, h, vx, vy;
    kiv_surface_test_content(s, &w, &h);
    // The 15 pixels leave room for a scroll bar at its widest.
    EXPECT_GE(w, 400 - 15);
    EXPECT_GE(h, 300 - 15);
    kiv_surface_test_view_position(s, &vx, &vy);
    EXPECT_EQ(vx, 0);
    EXPECT_EQ(vy, 0);
}

TEST_F(Surface, BoxesLeftOfTheOriginGrowTheAreaAndKeepTheTopLeftPoint)
{
    open({ui_box("a", 20, 20)});
    double px0, py0;
    // Remembers which patcher point is at the surface's top-left corner before the area grows.
    kiv_surface_test_local_to_patcher(s, 0, 0, &px0, &py0);
    new_box(p, "@kivclass newobj @text \"+ 1\" @patching_rect -200 -100 60 22");
    // The bounds update is delayed, so it is run by hand before anything is measured.
    kiv_surface_test_update_bounds(s);
    int w, h;
    kiv_surface_test_content(s, &w, &h);
    EXPECT_GE(w, 400 + 200 - 15);
    EXPECT_GE(h, 300 + 100 - 15);
    double px, py;
    kiv_surface_test_local_to_patcher(s, 0, 0, &px, &py);
    EXPECT_DOUBLE_EQ(px, px0);
    EXPECT_DOUBLE_EQ(py, py0);
    int vx, vy;
    kiv_surface_test_view_position(s, &vx, &vy);
    // The area grew by 200 to the left and 100 upwards, and the view scrolled by as much, so what
    // the user sees does not jump. The component's extra 7 units are not counted.
    EXPECT_EQ(vx, 200);
    EXPECT_EQ(vy, 100);
}

TEST_F(Surface, ZoomsNearOneSnapAndTinyChangesDoNothing)
{
    open({});
    // Starting from 2.0 makes the next change a large one, so 1.004 tests the snapping and not the
    // rule for tiny changes.
    ASSERT_EQ(kiv_surface_test_set_zoom(s, 2.0), 0);
    ASSERT_EQ(kiv_surface_test_set_zoom(s, 1.004), 0);
    EXPECT_EQ(kiv_surface_test_zoom(s), 1.0);
    const long runs = kiv_surface_test_bounds_updates(s);
    ASSERT_EQ(kiv_surface_test_set_zoom(s, 1.0009), 0);
    EXPECT_EQ(kiv_surface_test_zoom(s), 1.0);
    // The call succeeds, but the unchanged counter shows that it stopped before any layout work.
    EXPECT_EQ(kiv_surface_test_bounds_updates(s), runs) << "nothing happens";
}

TEST_F(Surface, ZoomKeepsTheSelectionsCentre)
{
    // Boxes far out on both sides of b leave room to scroll, so the edges of the content do not
    // hold the view back from centring it.
    open({ui_box("a", 0, 0), ui_box("b", 500, 400), ui_box("c", 1000, 800)}, {}, "", 0, 0, 300, 200);
    kiv_atom a;
    atom_setsym(&a, S("b"));
    ASSERT_EQ(kiv_surface_test_select_boxes(s, 1, &a), 1);
    for (double z : {2.0, 1.5, 3.0}) {
        ASSERT_EQ(kiv_surface_test_set_zoom(s, z), 0);
        int cx, cy, vx, vy, vw, vh;
        // The centre of b is (500 + 30, 400 + 11), from its size of 60 x 22. One pixel is allowed
        // for rounding.
        kiv_surface_test_patcher_to_content(s, 530, 411, &cx, &cy);
        kiv_surface_test_view_position(s, &vx, &vy);
        kiv_surface_test_visible_size(s, &vw, &vh);
        EXPECT_NEAR(cx - vx, vw / 2, 1) << z;
        EXPECT_NEAR(cy - vy, vh / 2, 1) << z;
    }
}

TEST_F(Surface, AnAnimatedScrollEndsExactlyOnItsTarget)
{
    open({ui_box("a", 1000, 20)});
    int steps, x, y;
    // The box at x 1000 makes the content wide enough for a view position of 300.
    kiv_surface_test_scroll(s, 300, 0, 330, &steps, &x, &y);
    EXPECT_EQ(x, 300);
    EXPECT_EQ(y, 0);
    EXPECT_GE(steps, 5);
    EXPECT_LE(steps, 11);
    kiv_surface_test_scroll(s, 0, 0, 0, &steps, &x, &y);
    EXPECT_EQ(steps, 0) << "no duration jumps";
    EXPECT_EQ(x, 0);
}

// ---- painting ----

struct Paint : Surface {
    // Holds the latest painted image; paint replaces it and TearDown frees it, so tests do not
    // free it themselves.
    kiv_graphics_test_image *img = nullptr;
    long marks = 0;
    void SetUp() override
    {
        // The kernel has to be running before the colours are created. Fixed values keep the
        // painted images comparable from run to run.
        Surface::SetUp();
        const kiv_jrgba red{0.8, 0.1, 0.1, 1}, grey{0.3, 0.3, 0.3, 1}, blue{0.2, 0.4, 0.9, 1};
        for (const char *n : {"patcher_hot_inlet", "patcher_cool_inlet", "patcher_outlet"})
            jcolor_new(S(n), &red, &red, 0, nullptr, nullptr);
        jcolor_new(S("patcher_io_unconnected"), &grey, nullptr, 0, nullptr, nullptr);
        jcolor_new(S("patcher_box_selection"), &blue, nullptr, 0, nullptr, nullptr);
    }
    void TearDown() override
    {
        if (img)
            kiv_graphics_test_image_free(img);
        Surface::TearDown();
    }
    kiv_uint32 at(int x, int y) { return kiv_graphics_test_image_pixel(img, x, y); }
    void paint()
    {
        if (img)
            kiv_graphics_test_image_free(img);
        // Also returns how many grid marks were drawn, which the grid tests limit.
        img = kiv_surface_test_paint(s, &marks);
        ASSERT_NE(img, nullptr);
    }
};

constexpr const char *kColours = ", \"locked_bgcolor\" : [ 0.0, 0.0, 1.0, 1.0 ], \"editing_bgcolor\" : [ 1.0, 1.0, "
                                 "1.0, 1.0 ], \"gridsize\" : [ 10.0, 10.0 ]";

TEST_F(Paint, ALockedViewShowsOnlyTheLockedBackground)
{
    open({}, {}, kColours, 1);
    paint();
    for (auto [x, y] : {std::pair{0, 0}, {10, 10}, {200, 150}, {380, 280}})
        EXPECT_EQ(at(x, y), 0xFF0000FFu) << x << "," << y;
    EXPECT_EQ(marks, 0) << "no grid";
}

TEST_F(Paint, TheGridIsDotsOrLinesAtEveryStep)
{
    open({}, {}, kColours);
    const kiv_uint32 white = 0xFFFFFFFFu;
    for (double z : {1.0, 2.0}) {
        ASSERT_EQ(kiv_surface_test_set_zoom(s, z), 0);
        // A zoom change may scroll the view. At position 0 the grid falls on multiples of the step
        // in surface pixels, which the probes need.
        kiv_surface_test_set_view_position(s, 0, 0);
        const int step = int(10 * z);
        object_attr_setlong(kiv_surface_test_view(s), S("grid"), 0);
        paint();
        EXPECT_NE(at(step, step), white) << "a dot, zoom " << z;
        // A dot is one pixel at both zooms; the spacing grows and the mark does not.
        EXPECT_EQ(at(step + 1, step), white) << "between dots, zoom " << z;
        EXPECT_EQ(at(step, step + 1), white);
        object_attr_setlong(kiv_surface_test_view(s), S("grid"), 1);
        paint();
        // Probes 3 pixels away from a crossing, where a grid of dots would leave the background.
        EXPECT_NE(at(step, step + 3), white) << "a vertical line, zoom " << z;
        EXPECT_NE(at(step + 3, step), white) << "a horizontal line, zoom " << z;
        EXPECT_EQ(at(step + 1, step + 1), white);
    }
}

TEST_F(Paint, AFineGridDrawsEveryKthStepInBoundedTime)
{
    open({}, {}, ", \"gridsize\" : [ 0.01, 0.01 ]");
    const auto t0 = std::chrono::steady_clock::now();
    paint();
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    // Drawing each step would mean 40000 x 30000 positions, far beyond this limit.
    EXPECT_LT(ms, 2000);
    EXPECT_GT(marks, 0);
    // The bound is 134 x 101 = 13534 marks.
    EXPECT_LE(marks, (400 / 3 + 1) * (300 / 3 + 1)) << "at most a dot per 3 pixels";
    // steps of 3 pixels or more are drawn as they are; a step that is not a
    // number draws nothing
    const struct {
        double step;
        long most;
    } cases[] = {{3.0, (400 / 3 + 1) * (300 / 3 + 1)}, {1.0, (400 / 3 + 1) * (300 / 3 + 1)}, {1e-300, 20000},
                 {std::nan(""), 0}, {-4.0, 0}};
    // At 1e-300 the number of steps across the surface is beyond any integer type, so the thinning
    // has to work without counting them. Sizes that are negative or not a number must draw
    // nothing.
    for (const auto &c : cases) {
        kiv_atom g[2];
        atom_setfloat(g, c.step);
        atom_setfloat(g + 1, c.step);
        object_attr_setvalueof(p, S("gridsize"), 2, g);
        paint();
        EXPECT_LE(marks, c.most) << c.step;
        if (c.most == 0)
            EXPECT_EQ(marks, 0) << c.step;
        else
            EXPECT_GT(marks, 0) << c.step;
    }
}

TEST_F(Paint, TheWindowFrameShowsOnlyInTheModeThePatcherOpensIn)
{
    const std::string frame =
        std::string(kColours) + ", \"openrect\" : [ 0.0, 0.0, 200.0, 100.0 ], \"openinpresentation\" : 0";
    open({}, {}, frame);
    paint();
    // Both probes sit halfway between grid marks 10 apart, so a difference in colour comes from
    // the tint and not from the grid.
    const kiv_uint32 outside = at(305, 255), inside = at(155, 55);
    EXPECT_NE(outside, inside) << "tinted outside the frame";
    EXPECT_NE(at(200, 50), inside) << "the outline";
    // The new surface takes the place of the old one in s, so TearDown frees it.
    kiv_surface_test_free(s);
    s = kiv_surface_test_new(p, 400, 300, 0, 1); // presentation, opens in patching
    paint();
    EXPECT_EQ(at(305, 255), at(155, 55)) << "no frame";
}

TEST_F(Paint, TenBoxesAtThreeZooms)
{
    std::vector<std::string> boxes;
    // Two rows of five, 75 apart across and 40 down. The second cord ends at inlet 1, so the
    // images cover both inlets.
    for (int i = 0; i < 10; i++)
        boxes.push_back(ui_box("b" + std::to_string(i), 10 + (i % 5) * 75, 10 + (i / 5) * 40));
    open(boxes, {line_json("b0", 0, "b5", 0), line_json("b1", 0, "b6", 1)}, ", \"gridsize\" : [ 15.0, 15.0 ]");
    const struct {
        double zoom;
        const char *name;
    } cases[] = {{0.5, "surface_boxes_z050"}, {1.0, "surface_boxes_z100"}, {2.0, "surface_boxes_z200"}};
    for (const auto &c : cases) {
        ASSERT_EQ(kiv_surface_test_set_zoom(s, c.zoom), 0);
        // Each image must start at the origin, since changing the zoom can move the view.
        kiv_surface_test_set_view_position(s, 0, 0);
        kiv_atom sel;
        atom_setsym(&sel, S("b7"));
        kiv_surface_test_select_boxes(s, 1, &sel);
        paint();
        kiv_jsurface *shown = kiv_graphics_test_image_surface(img);
        graphicstest::expect_golden(c.name, shown);
        // The surface is obtained separately for the comparison and destroyed here; the image
        // stays with the fixture.
        jgraphics_surface_destroy(shown);
    }
}

TEST_F(Paint, TheCordLayerCachesOnlyTheAreaOfItsCords)
{
    open({ui_box("a", 20, 20), ui_box("b", 20, 120)}, {line_json("a", 0, "b", 0)});
    // Emptying the cache first makes the count certain: the first paint must draw into it once.
    kiv_surface_test_cord_cache_reset(s);
    const long before = kiv_surface_test_cord_cache_redraws(s);
    paint();
    EXPECT_EQ(kiv_surface_test_cord_cache_redraws(s), before + 1);
    paint();
    EXPECT_EQ(kiv_surface_test_cord_cache_redraws(s), before + 1) << "a warm cache draws nothing again";
}

} // namespace

namespace {

// Crossing cords between twelve boxes, one of them selected, so that cords
// overlap each other's components; the box and cord layers painted by their
// own painters and by the toolkit, with and without an opaque child among
// theirs.
TEST_F(Paint, TheLayersPaintExactlyAsTheToolkitPaintsThem)
{
    // Twelve boxes in three rows of four, with c5 in the background. Each sends cords to the boxes
    // 5 and 7 places on, and since 5 + 7 = 12 these run both ways between the same pairs and
    // overlap.
    std::vector<std::string> boxes, lines;
    for (int i = 0; i < 12; i++)
        boxes.push_back(ui_box("c" + std::to_string(i), 20 + (i % 4) * 90, 20 + (i / 4) * 90,
                               i == 5 ? ", \"background\" : 1" : ""));
    for (int i = 0; i < 12; i++)
        for (int k : {5, 7})
            lines.push_back(line_json("c" + std::to_string(i), 0, "c" + std::to_string((i + k) % 12), i % 2));
    open(boxes, lines);
    ASSERT_EQ(kiv_surface_test_cord_count(s), 24);
    kiv_atom sel;
    // cord looks for inlet 0, and the inlet used is the index modulo 2, so the sending box must
    // have an even number; 2 + 5 gives c7.
    atom_setobj(&sel, cord("c2", "c7"));
    ASSERT_EQ(kiv_surface_test_select_lines(s, 1, &sel), 1);
    const int w = 400, h = 300;
    const struct {
        // The layer is an index as in kiv_surface_test_layer: 0 background, 1 foreground, 2 cord.
        // The cover is the opaque child's place among the layer's children, and -1 leaves it out.
        int layer, cover;
    } cases[] = {{2, -1}, {2, 0}, {2, 6}, {2, 13}, {2, 23}, {1, -1}, {1, 4}, {1, 10}, {0, -1}};
    for (const auto &c : cases) {
        // The third argument chooses the painter: 0 is the layer's own, 1 the toolkit's.
        kiv_graphics_test_image *ours = kiv_surface_test_paint_layer(s, c.layer, 0, c.cover);
        kiv_graphics_test_image *theirs = kiv_surface_test_paint_layer(s, c.layer, 1, c.cover);
        ASSERT_NE(ours, nullptr);
        ASSERT_NE(theirs, nullptr);
        long differ = 0, drawn = 0, red = 0;
        for (int y = 0; y < h; y++) {
            for (int x = 0; x < w; x++) {
                const kiv_uint32 a = kiv_graphics_test_image_pixel(ours, x, y);
                // Counts each pixel that differs at all; there is no tolerance.
                differ += a != kiv_graphics_test_image_pixel(theirs, x, y);
                drawn += a != 0;
                red += a == 0xFFFF0000u;
            }
        }
        EXPECT_EQ(differ, 0) << "layer " << c.layer << ", cover at " << c.cover;
        // Two blank images would also be equal, so a least amount of drawing is required. The
        // background layer holds one box and gets a lower limit.
        EXPECT_GT(drawn, c.layer == 0 ? 500 : 2000) << "layer " << c.layer << ", cover at " << c.cover;
        if (c.cover >= 0) {
            // Red is the cover's colour. Seeing it proves that the opaque child was really there,
            // so that what lies under it could be left out.
            EXPECT_GT(red, 0) << "layer " << c.layer << ", cover at " << c.cover;
        }
        kiv_graphics_test_image_free(ours);
        kiv_graphics_test_image_free(theirs);
    }
}

// A box's image drawn only where it holds ink gives the pixels of the
// whole image drawn, over a background of every colour, at each zoom and
// alpha, selected or not.
TEST_F(Paint, ABoxImageDrawnWhereItHasInkMatchesTheWholeImage)
{
    open({ui_box("a", 20, 20), ui_box("b", 120, 80)}, {line_json("a", 0, "b", 1)});
    const struct {
        double zoom, alpha;
        bool selected;
    } cases[] = {{1.0, 1.0, false}, {1.0, 0.5, true}, {2.0, 1.0, true}, {0.5, 0.25, false}, {1.5, 1.0, false}};
    for (const auto &c : cases) {
        ASSERT_EQ(kiv_surface_test_set_zoom(s, c.zoom), 0);
        kiv_atom sel;
        atom_setsym(&sel, S("a"));
        // With a count of 0 the atom is ignored and the selection is cleared, which undoes the
        // case before.
        kiv_surface_test_select_boxes(s, c.selected ? 1 : 0, &sel);
        for (const char *id : {"a", "b"}) {
            kiv_graphics_test_image *ours = kiv_surface_test_paint_box_image(s, box(id), 0, c.alpha);
            kiv_graphics_test_image *theirs = kiv_surface_test_paint_box_image(s, box(id), 1, c.alpha);
            ASSERT_NE(ours, nullptr);
            ASSERT_NE(theirs, nullptr);
            int w = 0, h = 0;
            // The size includes the margin round the box and changes with the zoom, so it is read
            // again for each case.
            kiv_surface_test_box(s, box(id), nullptr, nullptr, &w, &h, nullptr, nullptr);
            long differ = 0;
            for (int y = 0; y < h; y++) {
                for (int x = 0; x < w; x++)
                    differ += kiv_graphics_test_image_pixel(ours, x, y) != kiv_graphics_test_image_pixel(theirs, x, y);
            }
            // Guards the comparison below: with an empty size the loops would not run and no
            // difference could be found. At zoom 0.5 there are 37 x 18 = 666 pixels.
            EXPECT_GT(w * h, 300) << id << " at zoom " << c.zoom;
            EXPECT_EQ(differ, 0) << id << " at zoom " << c.zoom << ", alpha " << c.alpha;
            kiv_graphics_test_image_free(ours);
            kiv_graphics_test_image_free(theirs);
        }
    }
}

} // namespace
