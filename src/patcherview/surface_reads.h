// Small helpers the surface's mouse, move, sizing and scaling code share: a
// whole-number attribute of a live object, the numbers a component keeps
// among its properties, and the union of rectangles.
#pragma once

#include <kiv/kiv_attr.h>
#include <kiv/kiv_geometry.h>
#include <kiv/kiv_object.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>

namespace kiv::patcherview {

// The attribute as a whole number; 0 for a dead object or a missing attribute.
inline long attr_long(void *o, kiv_symbol *attr)
{
    if (!o || object_isnogood(o) || !object_attr_get(o, attr))
        return 0;
    return long(object_attr_getlong(o, attr));
}

// The component's numeric property, 0 when it has none.
inline double prop(juce::Component &c, const char *name)
{
    const juce::var *v = c.getProperties().getVarPointer(juce::Identifier(name));
    return v ? double(*v) : 0.0;
}

// Keeps a box's rectangle as where its move or resize starts.
inline void store_start(juce::Component &c, const kiv_rect &r)
{
    c.getProperties().set("start_x", r.x);
    c.getProperties().set("start_y", r.y);
    c.getProperties().set("start_width", r.width);
    c.getProperties().set("start_height", r.height);
}

// u grown to hold r as well; the first rectangle (any false) is taken whole.
inline void rect_join(kiv_rect &u, const kiv_rect &r, bool &any)
{
    if (!any) {
        u = r;
        any = true;
        return;
    }
    const double x2 = std::max(u.x + u.width, r.x + r.width), y2 = std::max(u.y + u.height, r.y + r.height);
    u.x = std::min(u.x, r.x);
    u.y = std::min(u.y, r.y);
    u.width = x2 - u.x;
    u.height = y2 - u.y;
}

} // namespace kiv::patcherview
