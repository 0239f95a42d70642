// Small reads the surface's mouse, move and sizing code share: a whole-number
// attribute of a live object, and a number a component keeps among its
// properties.
#pragma once

#include <kiv/kiv_attr.h>
#include <kiv/kiv_object.h>

#include <juce_gui_basics/juce_gui_basics.h>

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

} // namespace kiv::patcherview
