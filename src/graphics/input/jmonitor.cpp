// Displays: the toolkit's list of displays as plain areas, the display that
// holds a point, and the jmonitor_* queries over whole or work areas. With no
// display the list is empty: rectangles are zeros, scale factors 1.0.
#include "graphics/graphics_convert.h"
#include "graphics/input/jinput_internal.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <limits>
#include <optional>

using namespace kiv::graphics;

namespace {

kiv_rect to_rect(const juce::Rectangle<int> &r)
{
    return {double(r.getX()), double(r.getY()), double(r.getWidth()), double(r.getHeight())};
}

const kiv_rect &area_of(const DisplayArea &d, kiv_int32 workarea)
{
    return workarea ? d.work : d.whole;
}

bool is_empty(const kiv_rect &r)
{
    return !(r.width >= 1 && r.height >= 1);
}

void set_zero(kiv_rect *r)
{
    if (r)
        *r = kiv_rect{0, 0, 0, 0};
}

// The index-th display whose area of that kind is not empty, or null.
const DisplayArea *nth_nonempty(const std::vector<DisplayArea> &list, kiv_int32 workarea, kiv_int32 index)
{
    if (index < 0)
        return nullptr;
    for (const DisplayArea &d : list)
        if (!is_empty(area_of(d, workarea)) && index-- == 0)
            return &d;
    return nullptr;
}

const DisplayArea *for_point(const std::vector<DisplayArea> &list, const kiv_pt *pt)
{
    const int i = display_for_point(list, pt ? pt->x : 0.0, pt ? pt->y : 0.0);
    return i < 0 ? nullptr : &list[size_t(i)];
}

// The tests' list, while one stands for the toolkit's.
std::optional<std::vector<DisplayArea>> g_test_displays;

} // namespace

namespace kiv::graphics {

KIV_EXPORT void set_test_displays(const std::vector<DisplayArea> *list)
{
    if (list)
        g_test_displays = *list;
    else
        g_test_displays.reset();
}

KIV_EXPORT std::vector<DisplayArea> toolkit_displays()
{
    if (g_test_displays)
        return *g_test_displays;
    std::vector<DisplayArea> out;
    if (!toolkit_has_display())
        return out;
    for (const juce::Displays::Display &d : juce::Desktop::getInstance().getDisplays().displays)
        out.push_back({to_rect(d.totalArea), to_rect(d.userArea), d.scale});
    return out;
}

KIV_EXPORT int display_for_point(std::span<const DisplayArea> displays, double x, double y)
{
    const double px = double(to_int(x, Round::Truncate));
    const double py = double(to_int(y, Round::Truncate));
    for (size_t i = 0; i < displays.size(); i++) {
        const kiv_rect &r = displays[i].whole;
        if (px >= r.x && px < r.x + r.width && py >= r.y && py < r.y + r.height)
            return int(i);
    }
    int best = -1;
    double bestDistance = std::numeric_limits<double>::infinity();
    for (size_t i = 0; i < displays.size(); i++) {
        const kiv_rect &r = displays[i].whole;
        const double dx = r.x + r.width / 2 - px, dy = r.y + r.height / 2 - py;
        const double distance = dx * dx + dy * dy;
        if (best < 0 || distance < bestDistance) {
            best = int(i);
            bestDistance = distance;
        }
    }
    return best;
}

} // namespace kiv::graphics

extern "C" KIV_EXPORT kiv_int32 jmonitor_getnumdisplays(void)
{
    const std::vector<DisplayArea> list = toolkit_displays();
    return kiv_int32(std::count_if(list.begin(), list.end(), [](const DisplayArea &d) { return !is_empty(d.work); }));
}

extern "C" KIV_EXPORT void jmonitor_getdisplayrect(kiv_int32 workarea, kiv_int32 index, kiv_rect *rect)
{
    if (!rect)
        return;
    const std::vector<DisplayArea> list = toolkit_displays();
    const DisplayArea *d = nth_nonempty(list, workarea, index);
    if (d)
        *rect = area_of(*d, workarea);
    else
        set_zero(rect);
}

extern "C" KIV_EXPORT void jmonitor_getdisplayrect_foralldisplays(kiv_int32 workarea, kiv_rect *rect)
{
    if (!rect)
        return;
    set_zero(rect);
    bool any = false;
    double left = 0, top = 0, right = 0, bottom = 0;
    for (const DisplayArea &d : toolkit_displays()) {
        const kiv_rect &r = area_of(d, workarea);
        if (is_empty(r))
            continue;
        left = any ? std::min(left, r.x) : r.x;
        top = any ? std::min(top, r.y) : r.y;
        right = any ? std::max(right, r.x + r.width) : r.x + r.width;
        bottom = any ? std::max(bottom, r.y + r.height) : r.y + r.height;
        any = true;
    }
    if (any)
        *rect = kiv_rect{left, top, right - left, bottom - top};
}

extern "C" KIV_EXPORT void jmonitor_getdisplayrect_forpoint(kiv_int32 workarea, const kiv_pt *pt, kiv_rect *rect)
{
    if (!rect)
        return;
    const std::vector<DisplayArea> list = toolkit_displays();
    const DisplayArea *d = for_point(list, pt);
    if (d)
        *rect = area_of(*d, workarea);
    else
        set_zero(rect);
}

extern "C" KIV_EXPORT double jmonitor_getdisplayscalefactor(kiv_int32 index)
{
    const std::vector<DisplayArea> list = toolkit_displays();
    const DisplayArea *d = nth_nonempty(list, 1, index);
    return d ? d->scale : 1.0;
}

extern "C" KIV_EXPORT double jmonitor_getdisplayscalefactor_forpoint(const kiv_pt *pt)
{
    const std::vector<DisplayArea> list = toolkit_displays();
    const DisplayArea *d = for_point(list, pt);
    return d ? d->scale : 1.0;
}
