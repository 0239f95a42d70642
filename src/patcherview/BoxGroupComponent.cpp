// The frame of a box group on a patcher view's overlay layers, and the
// seam through which the groups make and drive their frames.
#include "patcherview/BoxGroupComponent.h"

#include <kiv/kiv_atom.h>
#include <kiv/kiv_attr.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_patcher.h>
#include <kiv/kiv_symbol.h>

#include "boxes/box_seams.h"
#include "patcherview/BoxComponent.h"
#include "patcherview/PatcherComponent.h"
#include "patcherview/patcherview.h"

// Draws a box group's frame in one patcher view and hands it to the group code as an opaque
// pointer. A frame starts hidden and without a parent; show() or setLayerFlag() puts it on an
// overlay layer, and fadeOutAndRemove() takes it off again without deleting it. Deleting it
// through destroy() runs the destructor, which notifies the group. The view is held weakly, so
// methods that use it first check that it is still there.
int patcherview_fadetime();

BoxGroupComponent::BoxGroupComponent(PatcherComponent *pc, void *group, long count, kiv_atom *boxes)
    : BoxScalingComponent(pc, 1, count, boxes), view(pc), group(group)
{
    setName("BoxGroupComponent");
    setBodyNotDraggable();
    // shown by show()
    setVisible(false);
    // Leaves the frame on no layer, whatever parent the base constructor gave it, until show() or
    // setLayerFlag() adds it to one.
    if (juce::Component *p = getParentComponent())
        p->removeChildComponent(this);
    if (pc)
        pc->selectedBoxes.refreshForViewMode();
    if (highlight) {
        highlight = false;
        repaint();
    }
}

BoxGroupComponent::~BoxGroupComponent()
{
    static kiv_symbol *const notify = gensym("componentnotify"), *const freed = gensym("free");
    // The group may already be freed or lack the method, so both are checked before it is told
    // which frame is going.
    if (group && !object_isnogood(group) && zgetfn(group, notify))
        object_method(group, notify, freed, this);
    if (PatcherComponent *pc = view.getComponent())
        pc->selectedBoxes.refreshForViewMode();
    view = nullptr;
}

juce::Colour BoxGroupComponent::frameColour() const
{
    // White stands in when the view, its patcher or the attribute is not available.
    juce::Colour bg = juce::Colours::white;
    PatcherComponent *pc = view.getComponent();
    kiv_jrgba c{};
    if (pc && pc->patcher && object_attr_getcolor(pc->patcher, gensym("editing_bgcolor"), &c) == 0)
        bg = juce::Colour::fromFloatRGBA(float(c.red), float(c.green), float(c.blue), float(c.alpha));
    return bg.contrasting(0.75f).withAlpha(raised ? 0.75f : 0.25f);
}

void BoxGroupComponent::paintInView(juce::Graphics &g, const juce::AffineTransform &t)
{
    // Worked out at every paint, so a new editing background or raised state shows at the next
    // repaint.
    setCustomColour(frameColour());
    BoxScalingComponent::paintInView(g, t);
}

void BoxGroupComponent::show()
{
    PatcherComponent *pc = view.getComponent();
    // A raised frame was already put on the handle layer by setLayerFlag().
    if (raised || !pc)
        return;
    setVisible(true);
    pc->handleLayer->addAndMakeVisible(this);
    toFront(false);
    updateTransform();
    juce::Desktop::getInstance().getAnimator().fadeIn(this, 0);
}

void BoxGroupComponent::setLayerFlag(bool r)
{
    PatcherComponent *pc = view.getComponent();
    raised = r;
    const bool was = highlight;
    if (raised) {
        // A raised frame is highlighted unless the view holds a double-clicked box; with the view
        // gone it is highlighted too.
        highlight = !(pc && pc->doubleClickedBox.getComponent());
        if (pc) {
            pc->handleLayer->addAndMakeVisible(this);
            toFront(false);
        }
    } else {
        highlight = false;
        if (pc) {
            pc->guideLayer->addAndMakeVisible(this);
            toFront(false);
        }
    }
    if (was != highlight)
        repaint();
    // Needed even when the highlight stays the same, because the frame's alpha follows the raised
    // flag.
    repaint();
}

void BoxGroupComponent::fadeOutAndRemove()
{
    const int ms = patcherview_fadetime();
    // The parent is remembered so that a frame moved to another layer during the fade is left
    // there.
    juce::Component::SafePointer<juce::Component> self(this), parent(getParentComponent());
    auto remove = [self, parent] {
        // either may have gone during the fade
        if (self && parent && self->getParentComponent() == parent.getComponent())
            parent->removeChildComponent(self.getComponent());
    };
    if (ms <= 0) {
        remove();
        return;
    }
    if (isShowing())
        juce::Desktop::getInstance().getAnimator().fadeOut(this, ms);
    juce::Timer::callAfterDelay(ms, remove);
}

namespace kiv::patcherview {

namespace {

BoxGroupComponent *frame_cast(void *f)
{
    return static_cast<BoxGroupComponent *>(f);
}

class ViewGroupFrames final : public kiv::boxes::GroupFrames {
public:
    void *make(void *view, void *group, kiv_atom_long count, kiv_atom *boxes) override
    {
        t_patcherview *v = view_cast(view);
        // No frame is made for a view that is being freed or has no component.
        if (!v || !v->component || v->freeing)
            return nullptr;
        return new BoxGroupComponent(v->component, group, long(count), boxes);
    }
    void set_boxes(void *f, kiv_atom_long count, kiv_atom *boxes) override
    {
        if (f)
            frame_cast(f)->setBoxes(long(count), boxes);
    }
    void show(void *f) override
    {
        if (f)
            frame_cast(f)->show();
    }
    void set_layer_flag(void *f, bool raised) override
    {
        if (f)
            frame_cast(f)->setLayerFlag(raised);
    }
    void fade_out_and_remove(void *f) override
    {
        if (f)
            frame_cast(f)->fadeOutAndRemove();
    }
    void repaint(void *f) override
    {
        if (f)
            frame_cast(f)->repaint();
    }
    // Deleting null does nothing, so this needs no check of its own.
    void destroy(void *f) override { delete frame_cast(f); }
};

} // namespace

void install_group_frames()
{
    // Static, so the address given to the seam stays valid after this returns.
    static ViewGroupFrames frames;
    kiv::boxes::set_group_frames(&frames);
}

} // namespace kiv::patcherview
