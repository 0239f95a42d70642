// Test entry points for the view's small forwarding methods
// (forwards_testing.h).
#include "patcherview/forwards_testing.h"

#include <kiv/kiv_object.h>
#include <kiv/kiv_symbol.h>

#include "patcherview/PatcherComponent.h"
#include "patcherview/patcherview.h"

#include <memory>

namespace {

// Owned here and not by the surface, so it lives until the next kiv_viewfwd_test_child or the
// clear.
std::unique_ptr<juce::Component> g_child;

PatcherComponent *surface(void *view)
{
    t_patcherview *v = kiv::patcherview::view_cast(view);
    return v ? v->component : nullptr;
}

} // namespace

int kiv_viewfwd_test_child(void *view)
{
    PatcherComponent *c = surface(view);
    if (!c)
        return -1;
    // The assignment deletes the component of an earlier call, which takes itself out of its
    // parent. The new one starts hidden, so its visibility below comes from the message.
    g_child = std::make_unique<juce::Component>();
    object_method(view, gensym("setchildcomponent"), g_child.get());
    const int n = c->getNumChildComponents();
    // Children are ordered back to front, so index n - 1 is the front one.
    return g_child->isVisible() && n > 0 && c->getChildComponent(n - 1) == g_child.get() ? 1 : 0;
}

void kiv_viewfwd_test_child_clear(void)
{
    g_child.reset(); // (a component leaves its parent when deleted)
}

int kiv_viewfwd_test_scrollbar_thickness(void *view)
{
    PatcherComponent *c = surface(view);
    return c && c->viewport ? c->viewport->getScrollBarThickness() : -1;
}
