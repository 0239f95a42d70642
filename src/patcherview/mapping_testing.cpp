// Test entry points of the view's mapping mode: the overlay's state and the
// Escape key that leaves the mode.
#include "patcherview/mapping_testing.h"

#include <kiv/kiv_object.h>
#include <kiv/kiv_symbol.h>

#include "patcherview/ParameterMappingOverlay.h"
#include "patcherview/PatcherComponent.h"
#include "patcherview/patcherview.h"

extern "C" KIV_EXPORT int kiv_patcherview_test_overlay(void *view, kiv_symbol **source)
{
    juce::Component *c = nullptr;
    if (view && zgetfn(view, gensym("mappingoverlaycomponent")))
        object_method(view, gensym("mappingoverlaycomponent"), &c);
    auto *o = dynamic_cast<ParameterMappingOverlay *>(c);
    if (source)
        *source = o ? o->source : nullptr;
    return o ? (o->isVisible() ? 1 : 0) : -1;
}

extern "C" KIV_EXPORT int kiv_patcherview_test_escape(void *view)
{
    t_patcherview *v = kiv::patcherview::view_cast(view);
    if (!v || !v->component)
        return -1;
    return v->component->handleKey(juce::KeyPress(juce::KeyPress::escapeKey)) ? 1 : 0;
}
