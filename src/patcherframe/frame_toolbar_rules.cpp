// The patcher toolbars' plain rules (frame_toolbar_rules.h).
#include "patcherframe/frame_toolbar_rules.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// Pure functions that turn a side, a size, a saved mask or a time into toolbar geometry, ids,
// caption text and timing, keeping no state between calls. The exception is the reveal timeline,
// whose armed action and due time pass from check(), which sets them, to fire(), which hands the
// action over once. Sides index the small tables as 0 to 3: bottom, top, left, right.
int toolbar_special_id(const char *name)
{
    if (!name)
        return 0;
    if (!std::strcmp(name, "-"))
        return kToolbarSeparatorId;
    if (!std::strcmp(name, " "))
        return kToolbarFixedSpacerId;
    if (!std::strcmp(name, "--"))
        return kToolbarFlexibleSpacerId;
    if (!std::strcmp(name, ":"))
        return kToolbarSpacerId;
    return 0;
}

ToolbarItemSizes toolbar_spacer_sizes(int thickness, bool onPalette)
{
    // A thickness of 34 has a quarter of 8.5, which rounds to 8; the minimum is then 4 and the
    // preferred size 8, or 17 on a palette.
    ToolbarItemSizes s;
    // halves to even, as the toolkit rounds
    const int quarter = int(std::nearbyint(thickness * 0.25));
    s.preferred = s.maximum = onPalette ? thickness / 2 : quarter;
    s.minimum = std::min(quarter, 4);
    return s;
}

ToolbarItemSizes toolbar_button_sizes(int id)
{
    return {id == 1 ? 34 : 29, 27, 37};
}

int toolbar_unpinned_bit(int side)
{
    static const int bits[4] = {8, 2, 1, 4};
    return side >= 0 && side < 4 ? bits[side] : 0;
}

const char *toolbar_pinned_attribute(int side)
{
    static const char *names[4] = {"bottomtoolbarpinned", "toptoolbarpinned", "lefttoolbarpinned",
                                   "righttoolbarpinned"};
    return side >= 0 && side < 4 ? names[side] : "";
}

bool toolbar_pinned_preference(bool hasValue, long value, long unpinnedMask, int side)
{
    if (hasValue && value == 1)
        return true;
    if (hasValue && value == 2)
        return false;
    // A side outside 0 to 3 has no bit and so counts as pinned. A mask of 10 unpins bottom (8) and
    // top (2) and leaves left (1) pinned.
    return (unpinnedMask & toolbar_unpinned_bit(side)) == 0;
}

std::string toolbar_caption_text(const std::string &label, const std::string &key)
{
    if (key.empty())
        return label;
    static const char thin[] = "\xE2\x80\x89"; // U+2009
    return label + "  (" + thin + key + thin + ")";
}

bool toolbar_caption_at_once(int64_t now, int64_t lastDismissal)
{
    return now < lastDismissal + kToolbarCaptionQuickMs;
}

FrameRect toolbar_target_bounds(const FrameRect &r, int side, int w, int h, bool shown, int upperBarHeight)
{
    switch (side) {
    case kFrameBottom:
        return {r.x, r.y + r.h - (shown ? h : 0), r.w, h};
    case kFrameTop:
        // Hidden, the bar moves up by its own height and upperBarHeight: with r.y 0, h 34 and 20
        // for the upper bar it waits at y -54.
        return {r.x, r.y - (shown ? 0 : h) - (shown ? 0 : upperBarHeight), r.w, h};
    case kFrameLeft:
        return {r.x - (shown ? 0 : w), r.y, w, r.h};
    default:
        return {r.x + r.w - (shown ? w : 0), r.y, w, r.h};
    }
}

FrameRect toolbar_hot_zone(const FrameRect &t, int side, bool shown, int margin, int upperBarHeight,
                           int upperBarsTotal, const FrameRect &content)
{
    int x0 = t.x - margin, y0 = t.y - margin, x1 = t.right() + margin, y1 = t.bottom() + margin;
    if (side == kFrameTop)
        y1 += shown ? upperBarsTotal : upperBarHeight;
    x0 = std::max(x0, content.x - 4);
    y0 = std::max(y0, content.y - 4);
    x1 = std::min(x1, content.right() + 4);
    y1 = std::min(y1, content.bottom() + 4);
    // Clamped at 0 so that a target wholly outside the content gives an empty zone, not a negative
    // size.
    return {x0, y0, std::max(x1 - x0, 0), std::max(y1 - y0, 0)};
}

int ToolbarRevealTimeline::check(bool inZone, bool shown, bool buttonDown, bool keepShown, int64_t now)
{
    if (inZone) {
        if (shown) {
            stop();
            return 0;
        }
        // A running timer keeps its due time, so further mouse moves do not put the show off.
        if (buttonDown || running())
            return 0;
        armed = show;
        due = now + kToolbarRevealMs;
        return kToolbarRevealMs;
    }
    if (!shown || running() || keepShown)
        return 0;
    armed = hide;
    due = now + kToolbarHideMs;
    return kToolbarHideMs;
}

ToolbarRevealTimeline::Action ToolbarRevealTimeline::fire(int64_t now)
{
    if (!running() || now < due)
        return none;
    // Copied first, since stop() resets armed to none.
    const Action a = armed;
    stop();
    return a;
}
