// The frame's layout as a pure function: toolbar modes and pinning, the bar
// stack, the drawer, kiosk mode and reveals; window and content bounds; the
// plan of a drawer opening beside the screen's edge; the divider's widths.
#include "patcherframe/frame_layout.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// 800 x 600, toolbars bottom 30, top 40, left 50, right 60, all visible;
// bar containers of 0, 24 and 28, only the message bar's shown.
FrameLayoutInput base()
{
    // toolbarMode and the drawer fields keep their defaults. Cases that set no mode expect
    // toolbars to take no room, as nothing is pinned.
    FrameLayoutInput in;
    in.frameW = 800;
    in.frameH = 600;
    // Index order is bottom, top, left, right, the order of the kFrame constants.
    const int sizes[4] = {30, 40, 50, 60};
    for (int i = 0; i < 4; i++) {
        in.toolbars[i].visible = true;
        in.toolbars[i].size = sizes[i];
    }
    // The stack's height S sums the shown containers: 28 here, and 24 + 28 = 52 once the find bar
    // is shown too.
    in.barHeights = {0, 24, 28};
    in.barShown = {false, false, true};
    in.dividerWidth = 3;
    return in;
}

struct LayoutCase {
    std::string name;
    // Changes a fresh base() input, so a case states only what differs from it and cannot affect
    // the next one.
    std::function<void(FrameLayoutInput &)> set;
    FrameRect content;
    // Room taken at the top, bottom, left and right, and by the bar stack. The content starts at x
    // = L and y = T + S; in mode 1 that is 50 and 40 + 28 = 68, with a width of 800 - 50 - 60 =
    // 690.
    int T, B, L, R, S;
    bool drawerShown;
};

} // namespace

TEST(FrameLayout, TableOfModesPinsBarsDrawerAndKiosk)
{
    const std::vector<LayoutCase> cases = {
        {"mode 0: toolbars take no room", [](FrameLayoutInput &in) { in.toolbarMode = 0; }, {0, 28, 800, 572}, 0, 0,
         0, 0, 28, false},
        {"mode 1: toolbars always take room, the unpinned top keeps only the last bar",
         [](FrameLayoutInput &in) { in.toolbarMode = 1; }, {50, 68, 690, 502}, 40, 30, 50, 60, 28, false},
        {"mode 2: only pinned toolbars",
         [](FrameLayoutInput &in) {
             // Left and top take their room, right and bottom none: the width is 800 - 50 = 750
             // and the height 600 - 68 = 532.
             in.toolbarMode = 2;
             in.toolbars[kFrameTop].pinned = in.toolbars[kFrameLeft].pinned = true;
         },
         {50, 68, 750, 532}, 40, 0, 50, 0, 28, false},
        {"mode 2 with nothing pinned", [](FrameLayoutInput &in) { in.toolbarMode = 2; }, {0, 28, 800, 572}, 0, 0, 0,
         0, 28, false},
        {"find bar and message bar shown under a pinned top",
         [](FrameLayoutInput &in) {
             in.toolbarMode = 2;
             in.toolbars[kFrameTop].pinned = in.toolbars[kFrameLeft].pinned = true;
             // Both bars push the content down to 40 + 52 = 92, and its height shrinks to 508.
             in.barShown = {false, true, true};
         },
         {50, 92, 750, 508}, 40, 0, 50, 0, 52, false},
        {"a hidden toolbar takes nothing in mode 1",
         [](FrameLayoutInput &in) {
             in.toolbarMode = 1;
             in.toolbars[kFrameRight].visible = false;
         },
         {50, 68, 750, 502}, 40, 30, 50, 0, 28, false},
        {"drawer open",
         [](FrameLayoutInput &in) {
             // The drawer and its divider come off the width: 800 - 200 - 3 = 597.
             in.drawerOpen = true;
             in.drawerWidth = 200;
         },
         {0, 28, 597, 572}, 0, 0, 0, 0, 28, true},
        {"kiosk: toolbars 0, divider and drawer hidden",
         [](FrameLayoutInput &in) {
             // Mode 1 and an open drawer are set on purpose, to show that kiosk mode overrides
             // both; only the bar stack still takes room.
             in.toolbarMode = 1;
             in.drawerOpen = true;
             in.drawerWidth = 200;
             in.kiosk = true;
         },
         {0, 28, 800, 572}, 0, 0, 0, 0, 28, false},
        {"revealing the left toolbar keeps the content's size",
         [](FrameLayoutInput &in) {
             // The drawer leaves 597 and the content keeps its 500, so the left side gets all of
             // the spare 97 and not just the toolbar's 50.
             in.revealAll = true;
             in.revealed = FrameRevealed::left;
             in.drawerOpen = true;
             in.drawerWidth = 200;
             in.contentW = 500;
             in.contentH = 572;
         },
         {97, 28, 500, 572}, 0, 0, 97, 0, 28, true},
        {"an animating reveal halves the spare width",
         [](FrameLayoutInput &in) {
             // The spare 97 is split in whole numbers, 48 on each side, so one unit is lost and
             // the divider lands at 596 instead of 597. In height, 600 - 28 - 502 leaves 70, the
             // top's 40 and the bottom's 30.
             in.revealAll = true;
             in.animating = true;
             in.revealed = FrameRevealed::left;
             in.drawerOpen = true;
             in.drawerWidth = 200;
             in.contentW = 500;
             in.contentH = 502;
         },
         {48, 68, 500, 502}, 40, 30, 48, 48, 28, true},
        {"resize-content: the drawer gets what the content leaves",
         [](FrameLayoutInput &in) {
             // The content's 500 wins over the drawer's 200: the divider sits at 500 and the
             // drawer starts at 503, with 297 left up to the frame's edge.
             in.resizeContent = true;
             in.drawerOpen = true;
             in.drawerWidth = 200;
             in.contentW = 500;
         },
         {0, 28, 500, 572}, 0, 0, 0, 0, 28, true},
    };
    for (const LayoutCase &c : cases) {
        SCOPED_TRACE(c.name);
        FrameLayoutInput in = base();
        c.set(in);
        const FrameLayoutResult r = frame_layout(in);
        EXPECT_EQ(r.content, c.content);
        EXPECT_EQ(r.T, c.T);
        EXPECT_EQ(r.B, c.B);
        EXPECT_EQ(r.L, c.L);
        EXPECT_EQ(r.R, c.R);
        EXPECT_EQ(r.S, c.S);
        EXPECT_EQ(r.drawerVisible, c.drawerShown);
        EXPECT_EQ(r.dividerVisible, c.drawerShown);
        if (c.drawerShown) {
            // The divider stands to the right of the right toolbar's room, not directly at the
            // content, and spans the full height. In the animating case that is 548 + 48 = 596.
            EXPECT_EQ(r.divider, (FrameRect{c.content.right() + r.R, 0, 3, 600}));
            EXPECT_EQ(r.drawer.x, r.divider.right());
        }
    }
}

TEST(FrameLayout, ToolbarsAroundTheContent)
{
    FrameLayoutInput in = base();
    in.toolbarMode = 1;
    const FrameLayoutResult r = frame_layout(in);
    // Every toolbar spans its whole side, so they overlap in the corners, and the bar stack does
    // not move them: the top one stays at y 0 even with a bar shown.
    EXPECT_EQ(r.toolbars[kFrameTop], (FrameRect{0, 0, 800, 40}));
    EXPECT_EQ(r.toolbars[kFrameBottom], (FrameRect{0, 570, 800, 30}));
    EXPECT_EQ(r.toolbars[kFrameLeft], (FrameRect{0, 0, 50, 600}));
    EXPECT_EQ(r.toolbars[kFrameRight], (FrameRect{740, 0, 60, 600}));
    // a toolbar slid out by its own hover is left where it is
    in.toolbarMode = 2;
    // Placing this toolbar again would disturb its own slide, so the layout reports that it is not
    // to be placed. The flag affects that toolbar alone.
    in.toolbars[kFrameLeft].hoverShown = true;
    EXPECT_FALSE(frame_layout(in).placeToolbar[kFrameLeft]);
    EXPECT_TRUE(frame_layout(in).placeToolbar[kFrameTop]);
}

TEST(FrameLayout, WindowBoundsToContentBoundsAndBackIsTheIdentity)
{
    for (bool drawer : {false, true})
        for (int mode : {0, 1, 2}) {
            SCOPED_TRACE(std::to_string(mode) + (drawer ? " with drawer" : ""));
            FrameLayoutInput in = base();
            in.toolbarMode = mode;
            in.toolbars[kFrameTop].pinned = true;
            in.drawerOpen = drawer;
            in.drawerWidth = 250;
            const FrameInsets e = frame_edge_insets(in);
            // An arbitrary rectangle away from the origin, so a mistake in position shows as well
            // as one in size. In mode 1 without a drawer the insets are 50, 68, 60 and 30, which
            // gives a window of 70, 22, 750, 578.
            const FrameRect content{120, 90, 640, 480};
            const FrameRect window = frame_window_for_content(content, e);
            EXPECT_EQ(frame_content_for_window(window, e), content);
            EXPECT_EQ(frame_window_for_content(frame_content_for_window(window, e), e), window);
            const FrameLayoutResult r = frame_layout(in);
            // The insets have to agree with the layout, or a window sized for a content would lay
            // out a different one. The right inset also holds the drawer and divider, 250 + 3 =
            // 253.
            EXPECT_EQ(e.left, r.L);
            EXPECT_EQ(e.top, r.T + r.S);
            EXPECT_EQ(e.right, r.R + (drawer ? 253 : 0));
        }
}

TEST(FrameLayout, ADrawerBesideTheScreenEdge)
{
    struct Case {
        const char *name;
        int usableRight;
        int drawer;
        bool resizeContent;
        FrameRect window;
        int contentW;
    };
    // the window is at 100..700; it needs 10 units kept free and a drawer of at least 280
    const Case cases[] = {
        {"room enough", 1280, 400, false, {100, 100, 1003, 400}, 600},
        {"300 units of room narrow a drawer of 400 to 290", 1000, 290, false, {100, 100, 893, 400}, 600},
        {"with 250 the window does not grow and the content gives up the room", 950, 400, true,
         {100, 100, 600, 400}, 197},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FrameDrawerPlanInput in;
        // The right edge is at 700. With a usable right of 1000 the room is 300, less 10 is 290,
        // and the window becomes 600 + 290 + 3 = 893. With 950 only 240 is left, under the minimum
        // of 280, so the drawer keeps 400 and the content shrinks to 600 - 400 - 3 = 197.
        in.window = {100, 100, 600, 400};
        in.usable = {0, 0, c.usableRight, 1024};
        in.opening = true;
        in.drawerWidth = 400;
        in.contentW = 600;
        const FrameDrawerPlan p = frame_plan_drawer(in);
        EXPECT_EQ(p.drawerWidth, c.drawer);
        EXPECT_EQ(p.resizeContent, c.resizeContent);
        EXPECT_EQ(p.window, c.window);
        EXPECT_EQ(p.contentW, c.contentW);
    }
    // closing gives the room back
    FrameDrawerPlanInput close;
    // opening is left at its default here, which plans a closing: 893 - 290 - 3 = 600. The left
    // edge stays where it is.
    close.window = {100, 100, 893, 400};
    close.usable = {0, 0, 1280, 1024};
    close.drawerWidth = 290;
    EXPECT_EQ(frame_plan_drawer(close).window, (FrameRect{100, 100, 600, 400}));
}

TEST(FrameLayout, DividerDragWidths)
{
    struct Case {
        // A positive distance narrows the drawer and a negative one widens it: 200 + 900 = 1100 is
        // cut to 800 - 3 = 797.
        int recorded, distance, expect;
        bool keeps;
    };
    const Case cases[] = {
        {200, 151, 49, false}, // closes the drawer when the drag ends
        {200, 150, 50, true},  // stored
        {200, 300, 0, false},  // never negative
        {200, -900, 797, true}, // at most the parent's width less the divider
    };
    for (const Case &c : cases) {
        const int w = frame_divider_drag_width(c.recorded, c.distance, 800, 3);
        EXPECT_EQ(w, c.expect);
        // The limit is inclusive: 50 is kept and 49 is not.
        EXPECT_EQ(w >= kFrameDrawerKeepWidth, c.keeps);
    }
}

TEST(FrameLayout, TheClickScreenLeavesTheFlaggedToolbarsAndTheBarStackUncovered)
{
    // toolbars: bottom 30, top 40, left 50, right 60; a bar stack of 24; 800 x 600
    const std::array<int, 4> sizes{30, 40, 50, 60};
    struct Case {
        const char *name;
        FrameClickScreenFlags flags;
        FrameRect expect;
    };
    // The bar stack is left uncovered whatever the flags, hence y 24 even for "none". With all
    // four the top is 24 + 40 = 64, the width 800 - 50 - 60 = 690 and the height 600 - 64 - 30 =
    // 506.
    const Case cases[] = {
        {"none", {}, {0, 24, 800, 576}},
        {"top", {true, false, false, false}, {0, 64, 800, 536}},
        {"left", {false, true, false, false}, {50, 24, 750, 576}},
        {"bottom", {false, false, true, false}, {0, 24, 800, 546}},
        {"right", {false, false, false, true}, {0, 24, 740, 576}},
        {"all four", {true, true, true, true}, {50, 64, 690, 506}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(frame_clickscreen_rect(800, 600, sizes, 24, c.flags), c.expect);
    }
}

TEST(FrameLayout, TheUsableAreaLeavesRoomForTheWindowsOwnFrameAndMenuBar)
{
    const FrameRect user{0, 0, 1280, 1000};
    struct Case {
        const char *name;
        // Border thicknesses, where top already includes the title bar; the menu's height is added
        // to it. 28 + 20 puts y at 48 and leaves a height of 1000 - 48 - 4 = 948.
        int left, top, right, bottom, menu;
        // With a native title bar only the left and right borders are ignored; top, bottom and
        // menu still count.
        bool native;
        FrameRect expect;
    };
    const Case cases[] = {
        {"no frame (no window manager)", 0, 0, 0, 0, 0, false, {0, 0, 1280, 1000}},
        {"a frame of 4 with a title bar of 24", 4, 28, 4, 4, 0, false, {4, 28, 1272, 968}},
        {"and a menu bar of 20", 4, 28, 4, 4, 20, false, {4, 48, 1272, 948}},
        {"a native title bar keeps the sides", 4, 28, 4, 4, 20, true, {0, 48, 1280, 948}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(frame_usable_area(user, c.left, c.top, c.right, c.bottom, c.menu, c.native), c.expect);
    }
}

TEST(FrameLayout, AMaximisedWindowsOpenDrawerTakesTheRoomTheContentLeaves)
{
    // No toolbars or bars are set, and the divider keeps its default width, which the expected 403
    // shows to be 3.
    FrameLayoutInput in;
    in.frameW = 600;
    in.frameH = 400;
    in.drawerOpen = true;
    in.drawerWidth = 300;
    in.contentW = 400;
    in.contentH = 400;
    // The drawer gets 600 - 400 - 3 = 197 instead of its 300, and saveDrawerWidth asks the caller
    // to store that new width.
    in.peerTakesDrawerRoom = true; // the content keeps its width, the drawer gets the rest, kept
    FrameLayoutResult r = frame_layout(in);
    EXPECT_EQ(r.content.w, 400);
    EXPECT_EQ(r.drawer, (FrameRect{403, 0, 197, 400}));
    EXPECT_TRUE(r.saveDrawerWidth);
    // 600 - 580 - 3 = 17 is under the 50 a drawer needs, so the normal rule applies: the drawer
    // keeps 300 and the content gets 297.
    in.contentW = 580; // less than 50 would be left: the drawer keeps its width
    r = frame_layout(in);
    EXPECT_EQ(r.content.w, 297);
    EXPECT_EQ(r.drawer.w, 300);
    in.peerTakesDrawerRoom = false; // otherwise the content is what the drawer leaves
    in.contentW = 400;
    r = frame_layout(in);
    EXPECT_EQ(r.content.w, 297);
    EXPECT_FALSE(r.saveDrawerWidth);
}

TEST(FrameLayout, AToolbarsRevealGrowsTheWindowAndMovesTheContentOnlyByWhatTheScreenEdgeRefuses)
{
    // a screen of 1280 x 1000; toolbars of 34
    const FrameRect usable{0, 0, 1280, 1000};
    struct Case {
        const char *name;
        FrameRect window;
        // Growth for each edge in the order left, top, right, bottom; negative values take a
        // toolbar's room away again.
        FrameInsets change;
        FrameRect expect;
        // How far the content moves on the screen. A top toolbar grows the window upwards: from y
        // 10 it would reach -24, is held at 0, and the refused 24 becomes dy. With enough room the
        // content stays put.
        int dx, dy;
    };
    // At the far edges the window shifts back instead, so the offsets are negative: 266 + 768 =
    // 1034 overshoots 1000 by 34, and y becomes 232. A window taller than the area is also cut,
    // here from 1034 to 1000. One lying wholly outside the area is not pulled into it.
    const Case cases[] = {
        {"top pinned with room above", {0, 100, 1024, 768}, {0, 34, 0, 0}, {0, 66, 1024, 802}, 0, 0},
        {"top pinned at the screen's top", {0, 0, 1024, 768}, {0, 34, 0, 0}, {0, 0, 1024, 802}, 0, 34},
        {"top pinned 10 below the top", {0, 10, 1024, 768}, {0, 34, 0, 0}, {0, 0, 1024, 802}, 0, 24},
        {"top unpinned at the screen's top", {0, 0, 1024, 802}, {0, -34, 0, 0}, {0, 34, 1024, 768}, 0, 0},
        {"bottom pinned with room below", {0, 0, 1024, 734}, {0, 0, 0, 34}, {0, 0, 1024, 768}, 0, 0},
        {"bottom pinned at the screen's bottom", {0, 266, 1024, 734}, {0, 0, 0, 34}, {0, 232, 1024, 768}, 0, -34},
        {"bottom unpinned", {0, 0, 1024, 768}, {0, 0, 0, -34}, {0, 0, 1024, 734}, 0, 0},
        {"left pinned at the screen's left", {0, 0, 1024, 768}, {34, 0, 0, 0}, {0, 0, 1058, 768}, 34, 0},
        {"right pinned at the screen's right", {256, 0, 1024, 768}, {0, 0, 34, 0}, {222, 0, 1058, 768}, -34, 0},
        {"taller than the screen: cut, the top kept", {0, 0, 1024, 1000}, {0, 34, 0, 0}, {0, 0, 1024, 1000}, 0, 34},
        {"off the usable area: as asked", {2000, 100, 400, 300}, {0, 34, 0, 0}, {2000, 66, 400, 334}, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const FrameRevealPlan p = frame_plan_toolbar_reveal(c.window, c.change, usable);
        EXPECT_EQ(p.window, c.expect);
        EXPECT_EQ(p.contentDX, c.dx);
        EXPECT_EQ(p.contentDY, c.dy);
    }
    // no usable area known: the window changes as asked
    const FrameRevealPlan p = frame_plan_toolbar_reveal({0, 0, 1024, 768}, {0, 34, 0, 0}, {});
    // An empty area sets no limits: the window may start above 0, at -34, and since nothing is
    // refused the content does not move.
    EXPECT_EQ(p.window, (FrameRect{0, -34, 1024, 802}));
    EXPECT_EQ(p.contentDY, 0);
}
