// The patcher view's side of views inside boxes: the components boxes hand
// it to show, the contained view a box holds for it, and the offset of its
// own contents when it is one.
#include "patcherview/patcherview.h"

#include <kiv/kiv_atom.h>
#include <kiv/kiv_class.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_symbol.h>

#include "boxes/box_shared.h"
#include "kernel/builtin.h"
#include "boxes/boxview.h"
#include "patcherview/BoxComponent.h"
#include "patcherview/PatcherComponent.h"

namespace kiv::patcherview {

namespace {

BoxComponent *box_component(t_patcherview *v, void *box)
{
    return v->component && box ? v->component->getBoxComponent(box) : nullptr;
}

// The box's component in this view takes the component (and owns it unless
// it is a contained view's, which its view owns).
void *m_setcontainedcomponent(t_patcherview *v, void *box, juce::Component *component)
{
    BoxComponent *b = box_component(v, box);
    if (!b || !component)
        return nullptr;
    b->setContainedComponent(component);
    return v;
}

void *m_getcontainedcomponent(t_patcherview *v, void *box, juce::Component **out)
{
    BoxComponent *b = box_component(v, box);
    juce::Component *c = b ? b->containedComponent() : nullptr;
    if (out)
        *out = c;
    return c;
}

void *m_forgetcontainedcomponent(t_patcherview *v, void *box)
{
    if (BoxComponent *b = box_component(v, box))
        b->releaseContainedComponent();
    return nullptr;
}

void *m_getcontainedview(t_patcherview *v, void *box)
{
    return kiv::boxes::box_cast(box) ? jboxview_getcontainedview(static_cast<kiv_jbox *>(box), v) : nullptr;
}

void *m_updateoffset(t_patcherview *v, double x, double y)
{
    if (v->component)
        v->component->updateOffset(x, y);
    return nullptr;
}

} // namespace

void add_contained_methods(kiv_class *c)
{
    class_addmethod(c, kmeth(m_setcontainedcomponent), "setcontainedcomponent", KIV_A_CANT, 0);
    class_addmethod(c, kmeth(m_getcontainedcomponent), "getcontainedcomponent", KIV_A_CANT, 0);
    class_addmethod(c, kmeth(m_forgetcontainedcomponent), "forgetcontainedcomponent", KIV_A_CANT, 0);
    class_addmethod(c, kmeth(m_getcontainedview), "getcontainedview", KIV_A_CANT, 0);
    class_addmethod(c, kmeth(m_updateoffset), "updateoffset", KIV_A_FLOAT, KIV_A_FLOAT, 0);
}

} // namespace kiv::patcherview

#include "patcherview/ViewHolderBoxComponent.h"

// Whether the box's component in the view is a view holder, and what a
// hit test of it answers at a patcher point of the view.
extern "C" KIV_EXPORT int kiv_patcherview_test_holder(void *view, void *box, double x, double y, int *hit)
{
    t_patcherview *v = kiv::patcherview::view_cast(view);
    BoxComponent *b = v && v->component ? v->component->getBoxComponent(box) : nullptr;
    auto *holder = dynamic_cast<ViewHolderBoxComponent *>(b);
    if (holder && hit) {
        const juce::Point<int> at = holder->getLocalPoint(v->component->canvas(), v->component->patcherToCanvas(x, y));
        *hit = holder->hitTest(at.x, at.y) ? 1 : 0;
    }
    return holder ? 1 : 0;
}
