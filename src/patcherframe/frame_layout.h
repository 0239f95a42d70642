// The patcher frame's layout as one pure function of its state: toolbar sizes,
// toolbar mode, pinned state, the bar stack, the drawer, resize-content and
// kiosk mode. The frame component only applies the result. Also the window
// and content bounds, and the plan of a drawer opening or closing.
#pragma once

#include <kiv/kiv_export.h>

#include <array>

struct FrameRect {
    int x = 0, y = 0, w = 0, h = 0;
    int right() const { return x + w; }
    int bottom() const { return y + h; }
    bool operator==(const FrameRect &) const = default;
};

// Toolbar sides.
enum FrameSide { kFrameBottom = 0, kFrameTop = 1, kFrameLeft = 2, kFrameRight = 3 };

// What is being revealed over the content.
enum class FrameRevealed { none, bottom, top, left, right, drawer };

struct FrameToolbarState {
    bool exists = true;
    bool visible = false;   // has items and is shown
    bool pinned = false;
    bool hoverShown = false; // slid out by its own hover reveal
    int size = 0;            // height (bottom, top) or width (left, right)
};

struct FrameLayoutInput {
    int frameW = 0, frameH = 0;
    std::array<FrameToolbarState, 4> toolbars{};
    int toolbarMode = 0; // 0 no room, 1 always, 2 pinned only
    // bar containers A, B, C: height, and whether a bar is held and shown
    std::array<int, 3> barHeights{};
    std::array<bool, 3> barShown{};
    bool drawerOpen = false;
    int drawerWidth = 0;      // the drawer's current width
    int givenDrawerWidth = 0; // a width to set, 0 to keep the current one
    int dividerWidth = 3;
    int contentW = 0, contentH = 0; // the content's current size
    bool resizeContent = false;      // set by the frame itself
    bool peerTakesDrawerRoom = false; // the peer's second state with the window's style 2
    bool kiosk = false;
    bool revealAll = false;
    bool animating = false;
    FrameRevealed revealed = FrameRevealed::none;
    int revealShiftX = 0, revealShiftY = 0; // content screen position now less the saved one
};

struct FrameLayoutResult {
    int T = 0, B = 0, L = 0, R = 0, S = 0;
    FrameRect focusContainer, content, divider, drawer;
    std::array<FrameRect, 4> toolbars{};
    std::array<bool, 4> placeToolbar{}; // false: left where its own slide put it
    bool dividerVisible = false, drawerVisible = false;
    bool saveDrawerWidth = false;
    int drawerWidth = 0;
};

// What a toolbar on a side takes, as the layout counts it.
KIV_EXPORT int frame_toolbar_size(const FrameLayoutInput &in, int side);
// The bar stack's height.
KIV_EXPORT int frame_barstack_height(const FrameLayoutInput &in);
KIV_EXPORT FrameLayoutResult frame_layout(const FrameLayoutInput &in);

// The click screen over the frame: the flags (top, left, bottom, right) name
// the toolbars that stay uncovered (sizes: their heights or widths by side);
// the bar stack always does.
struct FrameClickScreenFlags {
    bool top = false, left = false, bottom = false, right = false;
};
KIV_EXPORT FrameRect frame_clickscreen_rect(int frameW, int frameH, const std::array<int, 4> &toolbarSizes,
                                            int barStack, const FrameClickScreenFlags &f);

// The usable area of a display for a patcher window: the display's user
// area less the native frame's border (title bar included) and the menu
// bar's height; with a native title bar the side borders are the system's
// and stay.
KIV_EXPORT FrameRect frame_usable_area(const FrameRect &userArea, int borderLeft, int borderTop, int borderRight,
                                       int borderBottom, int menuBar, bool nativeTitleBar);

// How much each side takes around the content (the drawer and divider on the right while open).
struct FrameInsets {
    int left = 0, top = 0, right = 0, bottom = 0;
};
KIV_EXPORT FrameInsets frame_edge_insets(const FrameLayoutInput &in);
KIV_EXPORT FrameRect frame_window_for_content(const FrameRect &content, const FrameInsets &in);
KIV_EXPORT FrameRect frame_content_for_window(const FrameRect &window, const FrameInsets &in);

// A toolbar's reveal on the screen: the window grown on each side by what
// the toolbars' room changes there (negative: gives it back), kept inside the
// usable area; and how far the content then moves on the screen, which is
// only what the window could not take on its side (0 when it could).
struct FrameRevealPlan {
    FrameRect window;
    int contentDX = 0, contentDY = 0;
};
KIV_EXPORT FrameRevealPlan frame_plan_toolbar_reveal(const FrameRect &window, const FrameInsets &change,
                                                     const FrameRect &usable);

// A drawer opening (or closing): the window's new bounds, or the content's new
// width when the window keeps its bounds.
struct FrameDrawerPlanInput {
    FrameRect window;   // on screen
    FrameRect usable;   // the usable area of the display that holds the frame
    bool opening = false;
    bool peerAtOnce = false; // the peer's first state: the content gives the room
    int drawerWidth = 0;     // the drawer's saved width
    int dividerWidth = 3;
    int contentW = 0;
};
struct FrameDrawerPlan {
    int drawerWidth = 0;
    bool resizeContent = false;
    FrameRect window;
    int contentW = 0;
};
inline constexpr int kFrameDrawerScreenMargin = 10;
inline constexpr int kFrameDrawerMinWidth = 280;
KIV_EXPORT FrameDrawerPlan frame_plan_drawer(const FrameDrawerPlanInput &in);

// A divider drag that ends below this width closes the drawer.
inline constexpr int kFrameDrawerKeepWidth = 50;
// The drawer width a divider drag gives: recorded width less the mouse
// distance, within 0 and the parent's width less the divider's.
KIV_EXPORT int frame_divider_drag_width(int recordedWidth, int mouseDistance, int parentW, int dividerW);
