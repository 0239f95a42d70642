// Snapping while boxes move or resize: the alignment engine as a pure
// function over a made-up box query, the layout texts, and on a surface the
// snap switches, the guides of mouse and key moves and where the texts go.
#include "../patcher/document_test_util.h"

#include <kiv/kiv_atom.h>
#include <kiv/kiv_attr.h>
#include <kiv/kiv_patcher.h>
#include <kiv/kiv_preferences.h>

#include "patcherview/alignment.h"
#include "patcherview/sizing_testing.h"

#include <cmath>
#include <map>
#include <string>
#include <vector>

using namespace dtest;
using namespace kiv::patcherview;

namespace {

// ---- the engine over a made-up query ----

int g_ref, g_other, g_third; // addresses stand for boxes

// Stands in for a patcher: it answers the engine from plain members, so a row needs no surface,
// view or real box. A box is just an address used as a map key, and rect() gives an all-zero
// rectangle for an address that was never entered.
struct FakeQuery final : AlignmentQuery {
    std::map<void *, kiv_rect> rects;
    std::vector<AlignBox> others;
    // Handed out whichever box is asked about, so a row can describe the cords of its reference
    // box only.
    std::vector<AlignCord> cordList;
    long inlets = 2, outlets = 1;
    double grid = 15;
    kiv_rect rect(void *b) override { return rects[b]; }
    const std::vector<AlignBox> &visibleBoxes() override { return others; }
    // The comparisons are strict, so a box that only touches the rectangle is left out: with r
    // spanning x 0 to 50, a box starting at x = 50 fails 50 < 50. Results are appended to out,
    // whereas cords() replaces the whole list.
    void boxesInRect(const kiv_rect &r, std::vector<AlignBox> &out) override
    {
        for (const AlignBox &b : others)
            if (b.rect.x < r.x + r.width && r.x < b.rect.x + b.rect.width && b.rect.y < r.y + r.height &&
                r.y < b.rect.y + b.rect.height)
                out.push_back(b);
    }
    void cords(void *, std::vector<AlignCord> &out) override { out = cordList; }
    long pinCount(void *, bool inlet) override { return inlet ? inlets : outlets; }
    double gridSize(bool) override { return grid; }
};

// One row of the engine table. Rows are filled by position, so a field added or moved here shifts
// the values of every row below.
struct AlignCase {
    const char *name;
    kiv_rect ref;
    std::vector<kiv_rect> others;
    std::vector<AlignCord> cords;
    // Says which edges the engine may shift. With the move mask opposite edges get equal offsets,
    // so the size holds; with a single edge the other three offsets stay 0.
    long mask;
    bool byMouse, grid, objects;
    long inlets;
    // Offsets to add to the left, top, right and bottom edges, not final positions: an edge at 52
    // that should land on 50 has -2.
    double dL, dT, dR, dB;
    int guides;          // bit 1 the x guide, 2 the y guide
    AlignGuide xGuide;   // checked when bit 1
    // Separate from the guides: a grid snap has offsets to apply but no guide, while a key move on
    // an exact edge has a guide and nothing to apply.
    bool apply;
};

// Leaves otherMoved at its default; the row about a box that moves too sets it on the returned
// cord.
AlignCord inlet_cord(long pin, double ownX, double ownY, double otherX, double otherY)
{
    AlignCord c;
    c.pin = pin;
    c.inlet = true;
    c.ownX = ownX;
    c.ownY = ownY;
    c.otherX = otherX;
    c.otherY = otherY;
    return c;
}

// Builds on inlet_cord and flips only the direction, so "own" still means the pin on the reference
// box and "other" the far end.
AlignCord outlet_cord(long pin, double ownX, double ownY, double otherX, double otherY)
{
    AlignCord c = inlet_cord(pin, ownX, ownY, otherX, otherY);
    c.inlet = false;
    return c;
}

const std::vector<AlignCase> &align_cases()
{
    // How the numbers arise: beside a neighbour ending at 100 the target is 100 + margin 2 = 102,
    // so 103 moves by -1, yet the guide is drawn at the neighbour's edge, 100. A cord from y 150
    // to 200 straightens at x 100 and its guide is drawn at x 104, from 150 + 4 to 200 - 4. With
    // pins at 190 and 200 the ends are 190 + 2 and 200 - 2.
    static const std::vector<AlignCase> cases = {
        {"a left edge 2 units off snaps onto it, the guide spans both boxes", {52, 200, 60, 22},
         {{50, 100, 60, 22}}, {}, kAlignMoveMask, true, false, true, 2, -2, 0, -2, 0, 1, {true, 50, 100, 50, 222},
         true},
        {"4 units off nothing snaps", {54, 200, 60, 22}, {{50, 100, 60, 22}}, {}, kAlignMoveMask, true, false, true,
         2, 0, 0, 0, 0, 0, {}, false},
        {"beside a neighbour's right edge the gap is the margin", {103, 300, 60, 22}, {{0, 280, 100, 30}}, {},
         kAlignMoveMask, true, false, true, 2, -1, 0, -1, 0, 1, {true, 100, 280, 100, 322}, true},
        {"grid 15 takes x = 22 to 15", {22, 45, 60, 22}, {}, {}, kAlignMoveMask, true, true, false, 2, -7, 0, -7, 0,
         0, {}, true},
        {"grid 15 takes x = -8 to -15", {-8, 45, 60, 22}, {}, {}, kAlignMoveMask, true, true, false, 2, -7, 0, -7, 0,
         0, {}, true},
        {"with both switches off nothing snaps", {52, 200, 60, 22}, {{50, 100, 60, 22}}, {}, kAlignMoveMask, true,
         false, false, 2, 0, 0, 0, 0, 0, {}, false},
        {"a cord 2 off vertical straightens, the guide 4 right and shortened by 4", {98, 200, 60, 22}, {},
         {inlet_cord(0, 102, 200, 100, 150)}, kAlignMoveMask, true, false, true, 2, -2, 0, -2, 0, 1,
         {true, 104, 154, 104, 196}, true},
        {"pins 10 apart shorten the guide by 2", {98, 200, 60, 22}, {}, {inlet_cord(0, 102, 200, 100, 190)},
         kAlignMoveMask, true, false, true, 2, -2, 0, -2, 0, 1, {true, 104, 192, 104, 198}, true},
        {"pins 6 apart: the guide spans them", {98, 200, 60, 22}, {}, {inlet_cord(0, 102, 200, 100, 194)},
         kAlignMoveMask, true, false, true, 2, -2, 0, -2, 0, 1, {true, 104, 194, 104, 200}, true},
        {"a cord to a box that moves too is no candidate", {98, 200, 60, 22}, {},
         {[] {
             // Same geometry as the row that straightens by -2, so the flag alone makes the
             // difference. If both ends move together, shifting the reference box cannot
             // straighten the cord.
             AlignCord c = inlet_cord(0, 102, 200, 100, 150);
             c.otherMoved = true;
             return c;
         }()},
         kAlignMoveMask, true, false, true, 2, 0, 0, 0, 0, 0, {}, false},
        {"resizing the left edge straightens by the pin's share", {98, 200, 60, 22}, {},
         {inlet_cord(0, 102, 200, 100, 150)}, kAlignLeft, true, false, true, 3, -2, 0, 0, 0, 1,
         {true, 104, 154, 104, 196}, true},
        {"an outlet cord down to a box", {98, 100, 60, 22}, {}, {outlet_cord(0, 102, 122, 100, 200)},
         kAlignMoveMask, true, false, true, 2, -2, 0, -2, 0, 1, {true, 104, 126, 104, 196}, true},
        {"a cord going up is no candidate", {98, 200, 60, 22}, {}, {outlet_cord(0, 102, 200, 100, 150)},
         kAlignMoveMask, true, false, true, 2, 0, 0, 0, 0, 0, {}, false},
        {"keys find the exact edge and move nothing", {50, 200, 60, 22}, {{50, 100, 60, 22}}, {}, kAlignMoveMask,
         false, false, true, 2, 0, 0, 0, 0, 1, {true, 50, 100, 50, 222}, false},
        {"keys do not snap 2 units off", {52, 200, 60, 22}, {{50, 100, 60, 22}}, {}, kAlignMoveMask, false, false,
         true, 2, 0, 0, 0, 0, 0, {}, false},
        {"a top edge 1 off snaps and shows the y guide", {300, 101, 60, 22}, {{100, 100, 60, 22}}, {},
         kAlignMoveMask, true, false, true, 2, 0, -1, 0, -1, 2, {}, true},
        {"resizing the right edge onto a right edge", {0, 300, 58, 22}, {{0, 100, 60, 22}}, {}, kAlignRight, true,
         false, true, 2, 0, 0, 2, 0, 1, {true, 60, 100, 60, 322}, true},
        {"resizing the left edge onto a left edge", {52, 300, 58, 22}, {{50, 100, 60, 22}}, {}, kAlignLeft, true,
         false, true, 2, -2, 0, 0, 0, 1, {true, 50, 100, 50, 322}, true},
        // with "drawfirstin" off one inlet counts as none: the left-edge
        // step would divide by c - i - 1 = -1
        {"a resize whose straightening divisor is not positive is skipped", {98, 200, 60, 22}, {},
         {inlet_cord(0, 102, 200, 100, 150)}, kAlignLeft, true, false, true, 0, 0, 0, 0, 0, 0, {}, false},
        {"a zero-width box snaps to an edge", {52, 200, 0, 22}, {{50, 100, 60, 22}}, {}, kAlignMoveMask, true, false,
         true, 2, -2, 0, -2, 0, 1, {true, 50, 100, 50, 222}, true},
    };
    return cases;
}

TEST(Alignment, TheEngineByTheTable)
{
    for (const AlignCase &c : align_cases()) {
        SCOPED_TRACE(c.name);
        // A fresh query for each row, so no rectangle, neighbour or cord carries over from the row
        // before.
        FakeQuery q;
        q.inlets = c.inlets;
        q.rects[&g_ref] = c.ref;
        // Only the first neighbour gets g_other; later ones would share g_third, so a row with
        // three or more would need more addresses.
        for (size_t i = 0; i < c.others.size(); i++)
            q.others.push_back({i == 0 ? static_cast<void *>(&g_other) : static_cast<void *>(&g_third), c.others[i]});
        q.cordList = c.cords;
        AlignInput in;
        in.reference = &g_ref;
        in.mask = c.mask;
        in.byMouse = c.byMouse;
        in.gridSnap = c.grid;
        in.objectSnap = c.objects;
        // Fixed for the whole table; the expected 102 beside a neighbour ending at 100 depends on
        // it.
        in.margin = 2;
        const AlignResult r = align_boxes(q, in);
        // Straightening a resize divides by a pin count, so a bad divisor would show here as an
        // infinity or NaN before the plain comparisons report it.
        for (double v : {r.dL, r.dT, r.dR, r.dB})
            EXPECT_TRUE(std::isfinite(v));
        EXPECT_DOUBLE_EQ(r.dL, c.dL);
        EXPECT_DOUBLE_EQ(r.dT, c.dT);
        EXPECT_DOUBLE_EQ(r.dR, c.dR);
        EXPECT_DOUBLE_EQ(r.dB, c.dB);
        // Folds the two shown flags into the encoding of AlignCase::guides, so one comparison also
        // catches a guide that should not be there.
        EXPECT_EQ((r.xGuide.shown ? 1 : 0) | (r.yGuide.shown ? 2 : 0), c.guides);
        // Rows without an x guide leave xGuide empty, so its coordinates mean something only when
        // bit 1 is expected.
        if (c.guides & 1) {
            EXPECT_DOUBLE_EQ(r.xGuide.x1, c.xGuide.x1);
            EXPECT_DOUBLE_EQ(r.xGuide.y1, c.xGuide.y1);
            EXPECT_DOUBLE_EQ(r.xGuide.x2, c.xGuide.x2);
            EXPECT_DOUBLE_EQ(r.xGuide.y2, c.xGuide.y2);
        }
        EXPECT_EQ(r.apply, c.apply);
    }
}

TEST(Alignment, TheGridAndTheHandleMasks)
{
    // Rounding is to the nearest grid line, on both sides of zero: -8 is nearer to -15 than to 0,
    // and the halfway 7.5 goes up to 15 while 7.4 drops to 0. A grid of zero or less returns the
    // value unchanged, which also avoids dividing by it.
    struct {
        double v, g, want;
    } grid[] = {{22, 15, 15}, {-8, 15, -15}, {0, 15, 0}, {7.5, 15, 15}, {7.4, 15, 0}, {22, 0, 22}, {22, -5, 22}};
    for (const auto &c : grid)
        EXPECT_DOUBLE_EQ(align_snap_to_grid(c.v, c.g), c.want) << c.v << " on " << c.g;
    // The handles go round the box, and each corner joins the bits of its two neighbours: handle 2
    // has 6, which is 2 from handle 1 and 4 from handle 3. Handle 0 joins 1 from handle 7 and 2
    // from handle 1. The numbers 8 and 9 are past the last handle and select no edge.
    const long masks[] = {3, 2, 6, 4, 12, 8, 9, 1, 0, 0};
    for (int h = 0; h < 10; h++)
        EXPECT_EQ(align_mask_for_handle(h), masks[h]) << "handle " << h;
}

TEST(Alignment, AppliedRectanglesByTheFlags)
{
    // The top and bottom offsets keep their defaults, so any change of height in the rows comes
    // from the flags and not from the drag.
    AlignResult a;
    a.dL = 0;
    a.dR = 10; // a resize of the right edge by 10
    // Growy scales the height with the width: 40 to 50 is a factor of 1.25, so 20 becomes 25. With
    // a zero side there is no proportion to keep, and the edges are then applied as they are.
    struct {
        const char *name;
        kiv_rect r;
        bool nogrow, growy, growboth;
        kiv_rect want;
    } cases[] = {
        {"plain boxes grow in width", {0, 0, 40, 20}, false, false, false, {0, 0, 50, 20}},
        {"growboth in both", {0, 0, 40, 20}, false, false, true, {0, 0, 50, 20}},
        {"growy keeps its proportion", {0, 0, 40, 20}, false, true, false, {0, 0, 50, 25}},
        {"nogrow keeps its size", {0, 0, 40, 20}, true, false, false, {0, 0, 40, 20}},
        {"a zero-width growy box resizes like growboth", {0, 0, 0, 20}, false, true, false, {0, 0, 10, 20}},
        {"a zero-height growy box resizes like growboth", {0, 0, 40, 0}, false, true, false, {0, 0, 50, 0}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const kiv_rect o = align_apply_rect(c.r, c.nogrow, c.growy, c.growboth, a);
        EXPECT_DOUBLE_EQ(o.x, c.want.x);
        EXPECT_DOUBLE_EQ(o.y, c.want.y);
        EXPECT_DOUBLE_EQ(o.width, c.want.width);
        EXPECT_DOUBLE_EQ(o.height, c.want.height);
    }
    // Equal offsets on opposite edges describe a move. A nogrow box refuses to change size but
    // must still follow it: 10 - 3 = 7 and 10 + 4 = 14.
    AlignResult m;
    m.dL = m.dR = -3;
    m.dT = m.dB = 4;
    const kiv_rect o = align_apply_rect({10, 10, 40, 20}, true, false, false, m);
    EXPECT_DOUBLE_EQ(o.x, 7);
    EXPECT_DOUBLE_EQ(o.y, 14);
}

TEST(Alignment, TheLayoutTexts)
{
    // Numbers are cut towards zero, so -3.7 reads -3 and 100.9 reads 100. Values beyond 32 bits
    // stop at the limits and NaN reads 0, since converting either straight to an integer is
    // undefined in C++. With more than one box the name and the absolute values are dropped, as
    // they would fit only one of them.
    struct {
        std::string got, want;
    } cases[] = {
        {align_move_text(1, "cycle~", -3.7, 2, 100.9, -20.5), "cycle~\nΔx: -3 Δy: 2, x: 100 y: -20"},
        {align_move_text(3, "ignored", 10, -5, 0, 0), "Δx: 10 Δy: -5"},
        {align_move_text(1, nullptr, 1e12, std::nan(""), -1e12, 0),
         "\nΔx: 2147483647 Δy: 0, x: -2147483648 y: 0"},
        {align_size_text(1, "gain", true, 10, 5, 60, 25), "gain\nΔw: 10 Δh: 5, w: 60 h: 25"},
        {align_size_text(1, "gain", false, 10, 5, 60, 25), "gain\nΔw: 10, w: 60 h: 25"},
        {align_size_text(2, "", false, 10, 5, 60, 25), "Δw: 10 Δh: 5"},
        {align_window_text(false, true, false, 4, 6, 640, 486), "Δh: 6, w: 640 h: 486"},
        {align_window_text(true, true, false, 4, 6, 640, 486), "Δw: 4 Δh: 6, w: 640 h: 486"},
        {align_window_text(true, false, true, 4, 6, 320, 486), "Δw: 4, w: 320"},
        {align_window_text(true, false, false, 4, 6, 640, 486), "Δw: 4, w: 640 h: 486"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.got, c.want);
    // The bubble takes a 100-unit square in the bottom right corner: 640 - 100 = 540 and 480 - 100
    // = 380. At a width of 80 the left side would be -20, so it is held at 0 and the width shrinks
    // to 80.
    const kiv_rect wide = align_window_bubble_rect(640, 480), narrow = align_window_bubble_rect(80, 480);
    EXPECT_DOUBLE_EQ(wide.x, 540);
    EXPECT_DOUBLE_EQ(wide.y, 380);
    EXPECT_DOUBLE_EQ(wide.width, 100);
    EXPECT_DOUBLE_EQ(narrow.x, 0) << "a window under 100 wide is covered across";
    EXPECT_DOUBLE_EQ(narrow.width, 80);
}

// ---- on a surface ----

struct Sizing : DocTest {
    // Owned by the fixture. The surface shows this patcher, so TearDown frees the surface first.
    void *p = nullptr;
    kiv_surface_test *s = nullptr;
    void SetUp() override
    {
        DocTest::SetUp();
        // The tests look at the bubble right after an event without waiting, so fading must take
        // no time.
        kiv_surface_test_set_fadetime(0);
        // Preferences are shared by the whole run, so the value is set on the way in as well as on
        // the way out; a test may rely on starting with bubbles off.
        preferences_setlong(S("layoutbubbles"), 0);
        kiv_sizing_test_record_overlays(1);
    }
    void TearDown() override
    {
        kiv_surface_test_free(s);
        if (p)
            freeobject(p);
        // Modifier keys set through kiv_surface_test_input are not tied to a surface here, so a
        // Shift left down would reach the next test.
        kiv_surface_test_input_reset();
        kiv_sizing_test_record_overlays(0);
        preferences_setlong(S("layoutbubbles"), 0);
    }
    // Returns void because ASSERT_NE can only be used in such a function. If the text does not
    // parse, s stays null.
    void open(const std::vector<std::string> &boxes, const std::vector<std::string> &lines = {})
    {
        p = from_text(document_json(boxes, lines));
        ASSERT_NE(p, nullptr);
        s = kiv_surface_test_new(p, 600, 500, 0, 0);
    }
    void *box(const char *id) { return jpatcher_getboxbyid(p, S(id)); }
    void set_view(const char *attr, long v) { object_attr_setlong(kiv_surface_test_view(s), S(attr), v); }
    // Replaces the selection by exactly these boxes, which the snap rules depend on because they
    // treat one selected box differently from several.
    void select(const std::vector<const char *> &ids)
    {
        std::vector<kiv_atom> a(ids.size());
        for (size_t i = 0; i < ids.size(); i++)
            atom_setobj(&a[i], box(ids[i]));
        kiv_surface_test_select_boxes(s, kiv_atom_long(a.size()), a.data());
    }
    kiv_rect rect_of(const char *id)
    {
        // Starts at zero, so a failed read shows up as an empty rectangle and not as stray memory.
        kiv_rect r{0, 0, 0, 0};
        object_attr_get_rect(box(id), S("patching_rect"), &r);
        return r;
    }
    // Tests also call this bare, just before a step, to drop what was recorded earlier; the next
    // reading then holds that step alone.
    std::string log()
    {
        char b[4096];
        kiv_sizing_test_overlay_log(b, sizeof b);
        return b;
    }
    std::string text()
    {
        char b[1024];
        kiv_sizing_test_text(s, b, sizeof b);
        return b;
    }
};

// Checks how the modifiers override the view's two switches. Ctrl inverts the whole: anything on
// becomes both off, and both off becomes objects on. Shift turns both off, but only while a single
// selected box is moving.
TEST_F(Sizing, TheSnapSwitchesByTheTable)
{
    open({box_json("a", "+ 1", 100, 100), box_json("b", "+ 2", 300, 100)});
    struct {
        const char *name;
        int gridsnap, objects, mods, moving, selected;
        int wantGrid, wantObjects;
    } cases[] = {
        {"grid alone", 1, 0, 0, 1, 1, 1, 0},
        {"objects alone", 0, 1, 0, 1, 1, 0, 1},
        {"Shift while one selected box moves clears both", 1, 1, 2, 1, 1, 0, 0},
        {"Shift with two selected keeps them", 1, 1, 2, 1, 2, 1, 1},
        {"Shift while not moving keeps them", 1, 1, 2, 0, 1, 1, 1},
        {"Ctrl with both off snaps to objects", 0, 0, 1, 1, 1, 0, 1},
        {"Ctrl with grid on clears both", 1, 0, 1, 1, 1, 0, 0},
        {"Ctrl with objects on clears both", 0, 1, 1, 1, 2, 0, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        set_view("gridsnap", c.gridsnap);
        set_view("snaptoobjects", c.objects);
        kiv_surface_test_input(c.mods, 0, nullptr);
        if (c.selected == 1)
            select({"a"});
        else
            select({"a", "b"});
        // Neither 0 nor 1, so a call that leaves an output unwritten fails the row.
        int g = -1, o = -1;
        kiv_sizing_test_snap(s, c.moving, &g, &o);
        EXPECT_EQ(g, c.wantGrid);
        EXPECT_EQ(o, c.wantObjects);
    }
}

TEST_F(Sizing, AMouseMoveSnapsShowsTheGuideAndTheTextInTheClueWindow)
{
    open({box_json("a", "+ 1", 100, 100), box_json("b", "+ 2", 200, 200)});
    set_view("snaptoobjects", 1);
    select({"b"});
    kiv_sizing_test_hover(s, box("b"));
    // The first number is the phase of the drag: 0 begins it, 1 is a step and 2 ends it.
    kiv_surface_test_move(s, 0, 0, 0);
    log();
    // 200 - 98 = 102, which is 2 from a's left edge at 100 and close enough to snap. The text then
    // counts the snapped distance, -100, and not the -98 of the mouse.
    kiv_surface_test_move(s, 1, -98, 0); // b's left edge 2 off a's
    EXPECT_DOUBLE_EQ(rect_of("b").x, 100);
    double g[8] = {};
    EXPECT_EQ(kiv_sizing_test_guides(s, g), 1);
    EXPECT_DOUBLE_EQ(g[0], 100);
    EXPECT_DOUBLE_EQ(g[1], 100);
    // The guide runs from the top of a to the bottom of b; the height is read back because the box
    // text does not fix it.
    EXPECT_DOUBLE_EQ(g[3], rect_of("b").y + rect_of("b").height);
    // an object box's description is its class name
    EXPECT_EQ(text(), "+\nΔx: -100 Δy: 0, x: 100 y: 200");
    EXPECT_EQ(log(), "clue Move Object|+\nΔx: -100 Δy: 0, x: 100 y: 200\n");
    // Steps count from where the drag began, not from the snapped place: 200 - 96 = 104. Counted
    // from the last step the box would land at 4.
    kiv_surface_test_move(s, 1, -96, 0); // 4 off: no snap
    EXPECT_DOUBLE_EQ(rect_of("b").x, 104);
    EXPECT_EQ(kiv_sizing_test_guides(s, nullptr), 0);
    log();
    kiv_surface_test_move(s, 2, 0, 0);
    EXPECT_EQ(log(), "clue |\n") << "the clue window is cleared";
    EXPECT_EQ(kiv_sizing_test_guide_timer(s, 0), 0) << "a mouse move keeps no guides";
    // Shift on the single moved box: nothing snaps
    kiv_surface_test_input(2, 0, nullptr);
    kiv_surface_test_move(s, 0, 0, 0);
    // From 104 this gives 102, the same 2 units off that snapped to 100 above, so only Shift
    // explains the difference.
    kiv_surface_test_move(s, 1, -2, 0);
    EXPECT_DOUBLE_EQ(rect_of("b").x, 102);
    EXPECT_EQ(kiv_sizing_test_guides(s, nullptr), 0);
    kiv_surface_test_move(s, 2, 0, 0);
}

TEST_F(Sizing, KeyMovesFindOnlyExactEdgesAndTheirGuidesStay950Ms)
{
    open({box_json("a", "+ 1", 100, 100), box_json("b", "+ 2", 101, 200)});
    set_view("snaptoobjects", 1);
    select({"b"});
    kiv_sizing_test_key_move(s, 0, 0, 0);
    // A mouse move would snap from 102 to 100; a key move must not, or the arrow keys could not
    // leave an edge by a single unit.
    kiv_sizing_test_key_move(s, 1, 1, 0); // 102: nothing exact
    EXPECT_DOUBLE_EQ(rect_of("b").x, 102);
    EXPECT_EQ(kiv_sizing_test_guides(s, nullptr), 0);
    // Counted from the start of the move like mouse steps: 101 - 1 = 100, although the box was at
    // 102 a moment ago.
    kiv_sizing_test_key_move(s, 1, -1, 0); // 100: exactly on a's edge
    EXPECT_DOUBLE_EQ(rect_of("b").x, 100);
    EXPECT_EQ(kiv_sizing_test_guides(s, nullptr), 1);
    log();
    kiv_sizing_test_key_move(s, 2, 0, 0);
    EXPECT_EQ(log(), "clue |\n") << "key moves show no text, the end clears the clue window";
    EXPECT_EQ(kiv_sizing_test_guides(s, nullptr), 1) << "the guide stays";
    // The second argument tells the seam to fire the timer after reporting its delay; with 0 it
    // only reports, and 0 comes back when none is running.
    EXPECT_EQ(kiv_sizing_test_guide_timer(s, 1), 950);
    EXPECT_EQ(kiv_sizing_test_guides(s, nullptr), 0) << "and goes when the timer fires";
    EXPECT_EQ(kiv_sizing_test_guide_timer(s, 0), 0);
    // a new move stops a running timer
    kiv_sizing_test_key_move(s, 0, 0, 0);
    // A step of no distance is enough: b already lies on a's edge, so the guide appears and the
    // end of the move starts the timer.
    kiv_sizing_test_key_move(s, 1, 0, 0);
    kiv_sizing_test_key_move(s, 2, 0, 0);
    EXPECT_EQ(kiv_sizing_test_guide_timer(s, 0), 950);
    kiv_sizing_test_key_move(s, 0, 0, 0);
    EXPECT_EQ(kiv_sizing_test_guide_timer(s, 0), 0);
    // Closes the move begun just above, so that none is under way when the surface is freed.
    kiv_sizing_test_key_move(s, 2, 0, 0);
}

TEST_F(Sizing, TheTextsGoToTheBubbleWithLayoutBubblesOnElseToTheClueWindow)
{
    open({box_json("a", "+ 1", 100, 100), box_json("b", "+ 2", 300, 200)});
    // With bubbles on the end logs nothing, because the clue window was not written to and has
    // nothing to clear.
    struct {
        int bubbles;
        const char *logAtStep, *logAtEnd;
    } cases[] = {
        {1, "bubble\n", ""},
        {0, "clue Move Objects|Δx: 10 Δy: 5\n", "clue |\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.bubbles);
        preferences_setlong(S("layoutbubbles"), c.bubbles);
        select({"a", "b"});
        kiv_sizing_test_hover(s, box("a"));
        kiv_surface_test_move(s, 0, 0, 0);
        // The boxes stay moved between the two rounds, yet the text is the same, since with two
        // boxes it holds only the distance from the start.
        kiv_surface_test_move(s, 1, 10, 5);
        EXPECT_EQ(log(), c.logAtStep);
        char b[256] = {};
        // The preference value doubles as the expected answer: 1 when the bubble shows, 0 when the
        // text went to the clue window.
        EXPECT_EQ(kiv_sizing_test_bubble(s, b, sizeof b), c.bubbles);
        if (c.bubbles) {
            EXPECT_STREQ(b, "Δx: 10 Δy: 5");
        }
        kiv_surface_test_move(s, 2, 0, 0);
        EXPECT_EQ(log(), c.logAtEnd);
        EXPECT_EQ(kiv_sizing_test_bubble(s, b, sizeof b), 0) << "the bubble goes on release";
    }
    // the window-size guide
    for (int bubbles : {1, 0}) {
        SCOPED_TRACE(bubbles);
        preferences_setlong(S("layoutbubbles"), bubbles);
        kiv_rect open_rect{0, 0, 0, 0};
        object_attr_get_rect(p, S("openrect"), &open_rect);
        // Begins with a size 5 narrower than the patcher's own, so the next step has a known
        // difference of 5 in width and none in height.
        kiv_sizing_test_window_guide(s, 0, 1, 0, 0, open_rect.width - 5, open_rect.height);
        kiv_sizing_test_window_guide(s, 1, 0, 0, 0, 0, 0);
        // Built from the patcher's real opening size, so the test does not depend on the default
        // for new documents.
        const std::string want = "Δw: 5, w: " + std::to_string(int(open_rect.width)) +
                                 " h: " + std::to_string(int(open_rect.height));
        EXPECT_EQ(text(), want);
        char b[256] = {};
        if (bubbles) {
            EXPECT_EQ(log(), "bubble\n");
            EXPECT_EQ(kiv_sizing_test_bubble(s, b, sizeof b), 1);
            EXPECT_EQ(b, want);
        } else {
            EXPECT_EQ(log(), "clue Initial Window Size|" + want + "\n");
        }
        kiv_sizing_test_window_guide(s, 2, 0, 0, 0, 0, 0);
        EXPECT_EQ(kiv_sizing_test_bubble(s, b, sizeof b), 0);
        // Drops whatever ending the guide logged, so that the second round compares only its own
        // entries.
        log();
    }
}

TEST_F(Sizing, ResizingSnapsTheDraggedEdgeAndShowsTheSizeText)
{
    open({box_json("a", "+ 1", 100, 100), box_json("b", "+ 2", 100, 200)});
    set_view("snaptoobjects", 1);
    select({"b"});
    kiv_sizing_test_hover(s, box("b"));
    // The second number is the handle; 3 has the mask 4 in the table above and drags the right
    // edge alone.
    kiv_surface_test_size(s, 0, 3, 0, 0);
    log();
    kiv_surface_test_size(s, 1, 3, 2, 0); // right edge 2 past a's
    EXPECT_DOUBLE_EQ(rect_of("b").width, rect_of("a").width);
    EXPECT_EQ(kiv_sizing_test_guides(s, nullptr), 1);
    // Snapping takes the 2 units back, so the difference reads 0 and the width 60. Only the start
    // is compared, which leaves the height open.
    EXPECT_EQ(text().find("+\nΔw: 0, w: 60 h: "), 0u) << text();
    EXPECT_EQ(log().rfind("clue Size Object|", 0), 0u);
    kiv_surface_test_size(s, 2, 3, 0, 0);
}

} // namespace
