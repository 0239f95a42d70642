// The cascade table, the dirty mark, the size limits and the move back onto
// a display: plain values only, so that they run without a display.
#include "ui/windows/window_geometry.h"

#include <algorithm>
#include <cmath>

namespace kiv::windows {

namespace {
// Works out window placement from integers alone: which cascade slot a new window takes, where
// that slot lies, how large a window may be and how far to move one whose title bar is off the
// displays. The counts held here are the only state; cascade_take raises one and cascade_release
// lowers it, so each take needs one release. The other functions depend on their arguments alone.
int8_t g_slots[kCascadeSlots] = {}; // windows holding each slot

// One area holding the whole rectangle settles it at once. Otherwise the rectangle is cut into
// horizontal bands at the areas' edges, and each band must be covered from left to right without a
// gap.
bool inside_union(const Box &r, const std::vector<Box> &areas)
{
    for (const Box &a : areas)
        if (r.x >= a.x && r.y >= a.y && r.x + r.w <= a.x + a.w && r.y + r.h <= a.y + a.h)
            return true;
    // the union covers it: every pixel row band of the rectangle lies in some area
    if (r.w <= 0 || r.h <= 0)
        return false;
    std::vector<int> ys{r.y, r.y + r.h};
    for (const Box &a : areas) {
        if (a.y > r.y && a.y < r.y + r.h)
            ys.push_back(a.y);
        if (a.y + a.h > r.y && a.y + a.h < r.y + r.h)
            ys.push_back(a.y + a.h);
    }
    std::sort(ys.begin(), ys.end());
    for (size_t i = 0; i + 1 < ys.size(); i++) {
        if (ys[i] == ys[i + 1])
            continue;
        std::vector<std::pair<int, int>> spans;
        // The cuts lie at every area edge inside the rectangle, so an area covers a band fully or
        // not at all.
        for (const Box &a : areas)
            if (a.y <= ys[i] && a.y + a.h >= ys[i + 1])
                spans.emplace_back(a.x, a.x + a.w);
        std::sort(spans.begin(), spans.end());
        int reach = r.x;
        // Spans come sorted by their left edge. For a rectangle from 0 to 100, spans 0-60 and
        // 60-120 reach 120 and cover it, while 0-50 and 60-120 stop at 50 and fail.
        for (auto [from, to] : spans)
            if (from <= reach)
                reach = std::max(reach, to);
        if (reach < r.x + r.w)
            return false;
    }
    return true;
}

} // namespace

int cascade_take()
{
    int slot = 0;
    for (int i = 1; i < kCascadeSlots; i++)
        if (g_slots[i] < g_slots[slot])
            slot = i;
    ++g_slots[slot];
    return slot;
}

void cascade_release(int &slot)
{
    if (slot >= 0 && slot < kCascadeSlots && g_slots[slot] > 0)
        --g_slots[slot];
    // Overwriting the caller's slot makes a second release do nothing, since kNoSlot lies outside
    // the table.
    slot = kNoSlot;
}

int cascade_count(int slot)
{
    return slot >= 0 && slot < kCascadeSlots ? g_slots[slot] : 0;
}

void cascade_position(int slot, int x, int y, int left, int top, int &outx, int &outy)
{
    // Slot 2 on a display at x 0 with a left border of 8 gives 0 + 8 + 25 + 50 = 83.
    outx = x + left + kCascadeStep + kCascadeStep * slot;
    outy = y + top + kCascadeStep + kCascadeStep * slot;
}

std::string title_with_dirty_mark(const std::string &name, bool dirty)
{
    if (dirty)
        return name + "*";
    const size_t star = name.rfind('*');
    return star == std::string::npos ? name : name.substr(0, star);
}

void window_limits(const Border &chrome, int &minw, int &minh, int &maxw, int &maxh)
{
    const int w = chrome.left + chrome.right, h = chrome.top + chrome.bottom;
    minw = kMinContent + w;
    minh = kMinContent + h;
    maxw = kMaxContent + w;
    maxh = kMaxContent + h;
}

void shift_onto_displays(const Box &window, const Border &frame, int titleheight, const std::vector<Box> &areas,
                         int &dx, int &dy)
{
    dx = dy = 0;
    if (areas.empty())
        return;
    // The bar sits directly above the given box and is widened by the side borders; the frame's
    // top and bottom play no part.
    const Box bar{window.x - frame.left, window.y - titleheight, window.w + frame.left + frame.right, titleheight};
    if (inside_union(bar, areas))
        return;
    size_t best = 0;
    long bestd = -1;
    // The nearest area is judged by the distance between top-left corners, and a tie keeps the
    // earlier one.
    for (size_t i = 0; i < areas.size(); i++) {
        const double ddx = areas[i].x - bar.x, ddy = areas[i].y - bar.y;
        const long d = std::lround(std::sqrt(ddx * ddx + ddy * ddy));
        if (bestd < 0 || d < bestd) {
            bestd = d;
            best = i;
        }
    }
    const Box &a = areas[best];
    if (bar.x + bar.w > a.x + a.w)
        dx = (a.x + a.w) - (bar.x + bar.w);
    // Both tests look at the unshifted bar, so when it overhangs on both sides the left edge wins.
    if (bar.x < a.x)
        dx = a.x - bar.x;
    // A bar below the area rises by an extra half window height, so that more than the title
    // shows. With an area ending at 1000, a window 400 high and a bar ending at 1124, dy is 800 -
    // 1124 = -324.
    if (bar.y + bar.h > a.y + a.h)
        dy = (a.y + a.h - window.h / 2) - (bar.y + bar.h);
    if (bar.y < a.y)
        dy = a.y - bar.y;
}

} // namespace kiv::windows
