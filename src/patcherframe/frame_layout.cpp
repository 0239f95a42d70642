// The patcher frame's layout, window and content bounds, and the drawer plan.
#include "patcherframe/frame_layout.h"

#include <algorithm>

namespace {

// Computes the patcher frame's geometry from plain input structures, without touching a window or
// component. Toolbar sizes and the height of the bar stack come first; frame_layout then divides
// the frame among toolbars, content, divider and drawer, and frame_edge_insets adds up the same
// parts as margins around the content. The window and content conversions apply those margins in
// opposite directions. The two plan functions work out the window to use when toolbars are
// revealed or the drawer opens or closes, keeping it within the usable screen area.
bool revealed_is(const FrameLayoutInput &in, int side)
{
    switch (in.revealed) {
    case FrameRevealed::bottom: return side == kFrameBottom;
    case FrameRevealed::top: return side == kFrameTop;
    case FrameRevealed::left: return side == kFrameLeft;
    case FrameRevealed::right: return side == kFrameRight;
    default: return false;
    }
}

bool revealing(const FrameLayoutInput &in) { return in.revealAll || in.revealed != FrameRevealed::none; }

} // namespace

// The room a toolbar takes from the layout, not its own size: a hidden one, or one with no claim
// in the current mode, counts as 0. During a full reveal a toolbar counts while animating or when
// it is the revealed side; otherwise mode 1 counts each visible toolbar and mode 2 only pinned
// ones.
int frame_toolbar_size(const FrameLayoutInput &in, int side)
{
    if (side < 0 || side > 3)
        return 0;
    const FrameToolbarState &t = in.toolbars[side];
    if (!t.exists || !t.visible)
        return 0;
    if (in.revealAll && (in.animating || revealed_is(in, side)))
        return t.size;
    if (in.toolbarMode == 1 || (in.toolbarMode == 2 && t.pinned))
        return t.size;
    return 0;
}

int frame_barstack_height(const FrameLayoutInput &in)
{
    const FrameToolbarState &top = in.toolbars[kFrameTop];
    // With an unpinned top toolbar and a mode other than 0, only the last of the three bars takes
    // room in the stack.
    const bool onlyLast = top.exists && in.toolbarMode != 0 && !top.pinned;
    int s = 0;
    for (int i = onlyLast ? 2 : 0; i < 3; i++)
        if (in.barShown[i])
            s += in.barHeights[i];
    return s;
}

// The area left after the flagged toolbars and the bar stack: a 1000 by 600 frame with a left
// toolbar of 40, a top one of 30 and a stack of 20 gives x 40, y 50, width 960 and height 550.
FrameRect frame_clickscreen_rect(int frameW, int frameH, const std::array<int, 4> &toolbarSizes, int barStack,
                                 const FrameClickScreenFlags &f)
{
    const int top = f.top ? toolbarSizes[kFrameTop] : 0, left = f.left ? toolbarSizes[kFrameLeft] : 0;
    const int bottom = f.bottom ? toolbarSizes[kFrameBottom] : 0, right = f.right ? toolbarSizes[kFrameRight] : 0;
    return {left, barStack + top, frameW - left - right, frameH - top - bottom - barStack};
}

FrameRect frame_usable_area(const FrameRect &userArea, int borderLeft, int borderTop, int borderRight,
                            int borderBottom, int menuBar, bool nativeTitleBar)
{
    FrameRect r = userArea;
    // With a native title bar the side borders are not subtracted, but the top and bottom ones
    // still are. Negative borders count as 0.
    const int left = nativeTitleBar ? 0 : std::max(borderLeft, 0);
    const int right = nativeTitleBar ? 0 : std::max(borderRight, 0);
    const int top = std::max(borderTop, 0) + std::max(menuBar, 0);
    r.x += left;
    r.w = std::max(r.w - left - right, 0);
    r.y += top;
    r.h = std::max(r.h - top - std::max(borderBottom, 0), 0);
    return r;
}

FrameLayoutResult frame_layout(const FrameLayoutInput &in)
{
    FrameLayoutResult r;
    int T = frame_toolbar_size(in, kFrameTop), B = frame_toolbar_size(in, kFrameBottom);
    int L = frame_toolbar_size(in, kFrameLeft), R = frame_toolbar_size(in, kFrameRight);
    const int S = frame_barstack_height(in), D = in.dividerWidth;
    // A width given for this layout, such as one from a drag, wins over the stored one; 0 or less
    // means none was given.
    int W = in.givenDrawerWidth > 0 ? in.givenDrawerWidth : in.drawerWidth;
    bool open = in.drawerOpen;
    r.focusContainer = {0, 0, in.frameW, in.frameH};
    r.dividerVisible = r.drawerVisible = open;
    if (in.kiosk) {
        // Kiosk mode drops toolbars and drawer before anything is computed from them, but the bar
        // stack height S stays.
        T = B = L = R = 0;
        open = false;
        r.dividerVisible = r.drawerVisible = false;
    }
    // When the window's peer takes the drawer's room, the content keeps its width and the drawer
    // gets what is left, and the result asks for that width to be saved.
    const bool byPeer = !in.resizeContent && open && in.peerTakesDrawerRoom;
    const bool resizeContent = in.resizeContent || byPeer;
    r.saveDrawerWidth = byPeer;

    int cw = 0, ch = 0;
    if (!revealing(in)) {
        if (resizeContent) {
            cw = in.contentW;
            const int w = in.frameW - cw - D - R - L;
            // If the remainder is too narrow and below the wanted width, the drawer keeps its
            // width and the content gives way instead. With a frame of 1000, content of 900,
            // divider of 3 and W of 300 the remainder is 97; when that is under the limit, content
            // becomes 697.
            if (byPeer && w < kFrameDrawerKeepWidth && w < W)
                cw = in.frameW - R - L - D - W;
            else
                W = w;
        } else {
            // The usual case, where content takes what the rest leaves: 1000 less a divider of 3
            // and a drawer of 400 gives 597.
            cw = in.frameW - R - L - (open ? D + W : 0);
        }
        ch = in.frameH - S - B - T;
    } else {
        // During a reveal the content keeps its given size, and the toolbars absorb the difference
        // in the frame's width.
        cw = in.contentW;
        ch = in.contentH;
        if (open) {
            const int spare = in.frameW - cw - D - W;
            if (in.revealed == FrameRevealed::left)
                L = spare - R;
            else if (in.revealed == FrameRevealed::right)
                R = spare - L;
            // While animating, both sides share the spare width, replacing the one-sided value
            // above: 97 gives 48 each.
            if (in.animating)
                L = R = spare / 2;
        }
    }
    // A frame smaller than its parts gives zero sizes here rather than negative ones.
    cw = std::max(cw, 0);
    ch = std::max(ch, 0);
    W = std::max(W, 0);
    r.content = {L, S + T, cw, ch};
    // The container is moved back by the shift and made larger by it, so its right and bottom
    // edges stay at the frame's. Toolbars placed at -fc.x or -fc.y cancel the shift.
    if (revealing(in) && in.revealed != FrameRevealed::drawer) {
        const int dx = in.revealShiftX, dy = in.revealShiftY;
        r.focusContainer = {-dx, -dy, in.frameW + dx, in.frameH + dy};
    }
    r.divider = {L + cw + R, 0, D, in.frameH};
    r.drawer = {L + cw + R + D, 0, W, in.frameH};
    r.drawerWidth = W;

    const FrameRect &fc = r.focusContainer;
    const FrameRect &c = r.content;
    const bool fromLeft = in.revealed == FrameRevealed::left || in.revealed == FrameRevealed::drawer;
    for (int side = 0; side < 4; side++) {
        const FrameToolbarState &t = in.toolbars[side];
        if (!t.exists)
            continue;
        // An unpinned toolbar that is shown by hovering gets no place from this layout.
        if (!t.pinned && t.hoverShown)
            continue;
        r.placeToolbar[side] = true;
        const bool pinnedReveal = revealed_is(in, side) && t.pinned;
        FrameRect &tb = r.toolbars[side];
        switch (side) {
        case kFrameBottom:
            // A toolbar that takes no room is still given a place, just outside the content on its
            // side. At the top, size 30 with T at 0 gives y -30, and with T at 30 gives y 0.
            tb = {fromLeft ? -fc.x : 0, pinnedReveal ? fc.h - t.size : c.bottom(), L + cw + R, t.size};
            break;
        case kFrameTop:
            tb = {fromLeft ? -fc.x : 0, pinnedReveal ? -fc.y : c.y - t.size - S, L + cw + R, t.size};
            break;
        case kFrameLeft:
            // The side toolbars start at the frame's top and run its full height, past the top
            // toolbar, the bar stack and the bottom toolbar.
            tb = {pinnedReveal ? -fc.x : c.x - t.size, c.y - T - S, t.size, ch + B + T + S};
            break;
        default:
            tb = {pinnedReveal ? fc.w - t.size : c.right(), c.y - T - S, t.size, ch + B + T + S};
            break;
        }
    }
    r.T = T;
    r.B = B;
    r.L = L;
    r.R = R;
    r.S = S;
    return r;
}

// Must count the same parts as frame_layout, or a window sized from these margins would not give
// the content its intended size.
FrameInsets frame_edge_insets(const FrameLayoutInput &in)
{
    FrameInsets e;
    if (in.kiosk)
        return e;
    e.left = frame_toolbar_size(in, kFrameLeft);
    e.right = frame_toolbar_size(in, kFrameRight);
    e.top = frame_toolbar_size(in, kFrameTop) + frame_barstack_height(in);
    e.bottom = frame_toolbar_size(in, kFrameBottom);
    if (in.drawerOpen)
        e.right += in.dividerWidth + std::max(in.givenDrawerWidth > 0 ? in.givenDrawerWidth : in.drawerWidth, 0);
    return e;
}

// Content at 100, 100 of 500 by 300 with a left margin of 20 and a top one of 30 gives a window at
// 80, 70 of 520 by 330. A negative left or top margin does not move the window's corner inward.
FrameRect frame_window_for_content(const FrameRect &c, const FrameInsets &e)
{
    const int left = std::min(c.x - e.left, c.x), top = std::min(c.y - e.top, c.y);
    return {left, top, c.right() + e.right - left, c.bottom() + e.bottom - top};
}

// Undoes frame_window_for_content for margins that are not negative; a window smaller than its
// margins gives a content size of 0.
FrameRect frame_content_for_window(const FrameRect &w, const FrameInsets &e)
{
    const int left = w.x + std::max(e.left, 0), top = w.y + std::max(e.top, 0);
    return {left, top, std::max(w.right() - e.right - left, 0), std::max(w.bottom() - e.bottom - top, 0)};
}

FrameRevealPlan frame_plan_toolbar_reveal(const FrameRect &window, const FrameInsets &change, const FrameRect &usable)
{
    FrameRect w{window.x - change.left, window.y - change.top, window.w + change.left + change.right,
                window.h + change.top + change.bottom};
    w.w = std::max(w.w, 0);
    w.h = std::max(w.h, 0);
    // The window is fitted to the usable area only if its centre lies there, so one mostly on
    // another screen is not pulled across.
    const int cx = w.x + w.w / 2, cy = w.y + w.h / 2;
    const bool onUsable = usable.w > 0 && usable.h > 0 && cx >= usable.x && cx < usable.right() && cy >= usable.y &&
                          cy < usable.bottom();
    if (onUsable) {
        // the size to the room, then moved inside on both axes
        w.w = std::min(w.w, usable.w);
        // The sizes are cut before the clamps below, which need the upper limit to be no less than
        // the lower one.
        w.h = std::min(w.h, usable.h);
        w.x = std::clamp(w.x, usable.x, usable.right() - w.w);
        w.y = std::clamp(w.y, usable.y, usable.bottom() - w.h);
    }
    FrameRevealPlan p;
    p.window = w;
    // How far fitting moved the window from the plain enlarged position. A window at x 0 growing
    // by 40 on the left would start at -40; moved back to 0, it gives a contentDX of 40.
    p.contentDX = w.x - (window.x - change.left);
    p.contentDY = w.y - (window.y - change.top);
    return p;
}

FrameDrawerPlan frame_plan_drawer(const FrameDrawerPlanInput &in)
{
    FrameDrawerPlan p;
    p.resizeContent = in.peerAtOnce;
    p.drawerWidth = std::max(in.drawerWidth, 0);
    p.window = in.window;
    p.contentW = in.contentW;
    // Opening first looks at the room to the right of the window: too little makes the content
    // shrink instead, and a moderate amount narrows the drawer to fit.
    if (in.opening && !p.resizeContent) {
        const int room = in.usable.right() - in.window.right() - kFrameDrawerScreenMargin;
        if (room < kFrameDrawerMinWidth)
            p.resizeContent = true;
        else if (room < p.drawerWidth)
            p.drawerWidth = room;
    }
    // Computed after the drawer may have been narrowed, so the window grows by the width really
    // used: 400 and a divider of 3 give 403.
    const int take = in.dividerWidth + p.drawerWidth;
    if (!p.resizeContent) {
        FrameRect w = in.window;
        w.w += in.opening ? take : -take;
        // limited to the screen: the width to the room, then moved inside
        if (in.usable.w > 0 && w.w > in.usable.w) {
            // If opening would make the window wider than the screen, the plan changes to
            // shrinking the content and the window stays as it was. When closing, the narrower
            // width is simply used.
            w.w = in.usable.w;
            if (in.opening)
                p.resizeContent = true;
        }
        if (w.right() > in.usable.right())
            w.x = in.usable.right() - w.w;
        if (w.x < in.usable.x)
            w.x = in.usable.x;
        // The bottom is brought in before the top is checked, so a window too tall for the screen
        // keeps its top edge visible.
        if (w.bottom() > in.usable.bottom())
            w.y = std::max(in.usable.bottom() - w.h, in.usable.y);
        if (w.y < in.usable.y)
            w.y = in.usable.y;
        if (!p.resizeContent)
            p.window = w;
    }
    // The content pays for the drawer: 600 less 403 leaves 197 on opening, and closing adds the
    // 403 back.
    if (p.resizeContent)
        p.contentW = std::max(in.contentW + (in.opening ? -take : take), 0);
    return p;
}

int frame_divider_drag_width(int recordedWidth, int mouseDistance, int parentW, int dividerW)
{
    // The drawer lies right of the divider, so dragging right makes it narrower: 300 with a
    // distance of 50 gives 250. In a parent of 1000 with a divider of 3 the most it can reach is
    // 997.
    const int w = recordedWidth - mouseDistance;
    return std::clamp(w, 0, std::max(parentW - dividerW, 0));
}
