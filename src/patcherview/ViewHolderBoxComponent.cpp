// The view-holder box component: click-through and drag-scrolling in locked
// views, the frame over its contents, and which box component a box gets.
#include "patcherview/ViewHolderBoxComponent.h"

#include <kiv/kiv_attr.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_patcher.h>
#include <kiv/kiv_symbol.h>

#include "boxes/boxview.h"
#include "patcher/patcher_geometry.h"
#include "patcherview/PatcherComponent.h"

#include <cmath>

namespace {

// A box whose class lacks the attribute reads as 0, so callers can test a flag on a box of any
// class without checking first.
long box_flag(kiv_jbox *b, const char *name)
{
    kiv_symbol *s = gensym(name);
    return object_attr_get(b, s) ? long(object_attr_getlong(b, s)) : 0;
}

} // namespace

ViewHolderBoxComponent::ViewHolderBoxComponent(PatcherComponent *patcherComponent, kiv_jbox *box)
    : BoxComponent(patcherComponent, box)
{
    object_attr_setlong(box, gensym("growboth"), 1);
    setInterceptsMouseClicks(false, true);
}

// Only a locked view gets special treatment; any case not settled here ends in the base class's
// test.
bool ViewHolderBoxComponent::hitTest(int x, int y)
{
    void *v = patcherComponent()->view;
    if (v && !object_isnogood(v) && patcherview_get_locked(v)) {
        const juce::ModifierKeys mods = juce::ModifierKeys::getCurrentModifiers();
        // Tested before click-through, so with Shift and Ctrl held the box takes the mouse even
        // over an empty part of its contents.
        if (box_flag(box(), "lockeddragscroll") && mods.isShiftDown() && mods.isCtrlDown())
            return true;
        if (box_flag(box(), "clickthrough") && getNumChildComponents() > 0) {
            void *cv = jboxview_getcontainedview(box(), v);
            PatcherComponent *inner = nullptr;
            // The view is asked for its component only if it has that method; otherwise inner
            // stays null and the base class decides.
            if (cv && zgetfn(cv, gensym("patchercomponent")))
                object_method(cv, gensym("patchercomponent"), &inner);
            if (inner) {
                // Two steps: from this component's pixels to the inner component's, then to the
                // coordinates of the contained patcher, which the hit test below works in.
                kiv_pt at = inner->localToPatcher(inner->getLocalPoint(this, juce::Point<int>(x, y)));
                kiv_int32 result = 0, part = 0;
                void *hit = nullptr;
                jpatcher_hittest(patcherview_get_patcher(cv), cv, &at, &result, &hit, &part);
                // Both must be empty: an object or a nonzero result keeps the click in this box.
                if (!hit && !result)
                    return false; // through to what lies below
            }
        }
    }
    return BoxComponent::hitTest(x, y);
}

void ViewHolderBoxComponent::paintInView(juce::Graphics &, const juce::AffineTransform &) {}

void ViewHolderBoxComponent::paintOverChildrenInView(juce::Graphics &g, const juce::AffineTransform &t)
{
    // The frame is inset by the margin on all sides: with a margin of 4, a 100 by 60 component
    // gets a 92 by 52 frame at 4, 4.
    const float m = float(margin());
    const juce::Rectangle<float> frame(m, m, float(getWidth()) - 2 * m, float(getHeight()) - 2 * m);
    void *v = patcherComponent()->view;
    // With both attributes on, the black frame shows whether the view is locked or not; otherwise
    // a light blue one shows only while it is unlocked.
    if (box_flag(box(), "viewvisibility") && box_flag(box(), "border")) {
        g.setColour(juce::Colours::black);
        g.drawRect(frame, 1.0f);
    } else if (v && !object_isnogood(v) && !patcherview_get_locked(v)) {
        g.setColour(juce::Colour(0xffadd8e6u));
        g.drawRect(frame, 1.0f);
    }
    BoxComponent::paintOverChildrenInView(g, t);
}

void ViewHolderBoxComponent::releaseContainedComponent()
{
    if (juce::Component *c = containedComponent())
        removeChildComponent(c);
    forgetContainedComponent();
}

// Detaches the contained component without deleting it. The parent check leaves alone one that has
// since moved to another parent.
void BoxComponent::forgetContainedComponent()
{
    if (juce::Component *c = contained_.getComponent())
        if (c->getParentComponent() == this)
            removeChildComponent(c);
    contained_ = nullptr;
}

std::unique_ptr<BoxComponent> PatcherComponent::makeBoxComponent(kiv_jbox *box)
{
    if (jboxview_candisplayview(box))
        return std::make_unique<ViewHolderBoxComponent>(this, box);
    return std::make_unique<BoxComponent>(this, box);
}
