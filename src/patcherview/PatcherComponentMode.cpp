// The editing surface's switch between locked and unlocked, patching and
// presentation: visibility, clicks, cord-layer stacking, the badge layer, the
// mapping overlay, and the patcher point at the top-left of the view kept in
// place.
#include "patcherview/PatcherComponent.h"

#include <kiv/kiv_atom.h>
#include <kiv/kiv_attr.h>
#include <kiv/kiv_jbox.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_patcher.h>
#include <kiv/kiv_symbol.h>

#include "patcherview/BoxComponent.h"
#include "patcherview/ParameterMappingOverlay.h"

#include <cmath>

int patcherview_fadetime();

namespace {

// Gives deflt for a null object, a freed one, or one without the attribute, so callers need no
// checks of their own.
long attr_long(void *o, const char *name, long deflt)
{
    kiv_symbol *s = gensym(name);
    return o && !object_isnogood(o) && object_attr_get(o, s) ? long(object_attr_getlong(o, s)) : deflt;
}

} // namespace

void PatcherComponent::updateBackgroundClicks()
{
    const bool locked = isLocked();
    // The first argument keeps the layer itself from taking clicks; the second lets its boxes take
    // them when the patcher is locked or its background is not.
    backgroundLayer->setInterceptsMouseClicks(false, locked || !jpatcher_get_bglocked(patcher));
}

void PatcherComponent::updateViewMode(bool animate)
{
    // Zero means the change happens at once, which is the case for a surface that is not showing.
    int time = 0;
    if (isShowing()) {
        time = patcherview_fadetime();
        if (animate) {
            // Shift slows the change sevenfold: the default 200 ms becomes 1400 ms.
            time = int(attr_long(patcher, "boxanimatetime", 200));
            if (juce::ModifierKeys::getCurrentModifiers().isShiftDown())
                time *= 7;
        }
    }
    if (viewport)
        viewport->repaint();
    const bool locked = isLocked(), presentation = isPresentation();
    lastModeTime = time;

    // the keyboard focus goes to the content (this component without one)
    if (isShowing() || isOnDesktop()) {
        if (content && content->isShowing())
            content->grabKeyboardFocus();
        else if (!content)
            grabKeyboardFocus();
    }

    // the patcher point at the view's top-left
    const juce::Point<int> position = viewport->animating() ? viewport->target() : viewport->getViewPosition();
    // Taken in patcher units before anything below changes the layout, then scrolled back to at
    // the end. During a scroll glide the glide's target is used, not the position it is passing
    // through.
    const kiv_pt kept = localToPatcher(getLocalPoint(content.get(), position));

    // Stays set while the boxes and both selections are refreshed, and goes back to 0 after them.
    if (animate)
        transform->animationMs = time;
    juce::ComponentAnimator &animator = juce::Desktop::getInstance().getAnimator();
    for (auto &owned : boxComponents) {
        BoxComponent *c = owned.get();
        kiv_jbox *b = c->box();
        // The hidden flag counts only while locked, so a hidden box can still be edited unlocked.
        // Presentation also requires the box to be part of the presentation.
        const bool visible = (!locked || !b->b_hidden) && (!presentation || b->b_presentation);
        const juce::Rectangle<int> target = c->getBoundsInParent();
        // A box that is not on screen has nothing to glide from, so it is placed directly. A
        // running animation is dropped first, without jumping to its end, or it would go on moving
        // the box.
        if (time == 0 || !c->isVisible()) {
            animator.cancelAnimation(c, false);
            c->setAlpha(visible ? 1.0f : 0.0f);
            c->setBounds(target);
            c->setVisible(visible);
        } else {
            // (one that ends hidden glides as an image of itself)
            animator.animateComponent(c, target, visible ? 1.0f : 0.0f, time, !visible, 1.0, 1.0);
            if (!visible)
                c->setVisible(false);
        }
        c->repaint();
        c->lockedChanged(locked);
        // Ignoring clicks applies only when locked; unlocked, the box must take clicks to be
        // selected and edited.
        const bool ignore = locked && jbox_get_ignoreclick(b);
        c->setInterceptsMouseClicks(!ignore, !ignore);
    }
    selectedBoxes.refreshForViewMode();
    selectedCords.refreshForViewMode();
    if (animate)
        transform->animationMs = 0;

    // cords over every box unlocked; under the ordinary boxes locked
    if (locked)
        cordLayer->toBehind(foregroundLayer.get());
    else
        cordLayer->toBehind(guideLayer.get());
    cordLayer->setVisible(true);
    badgeLayerComponent->setVisible(!presentation);
    for (auto &cord : cordComponents) {
        void *o = cord->getObject();
        // Presentation shows no cords; a cord marked hidden disappears only when locked.
        if (presentation || (locked && jpatchline_get_hidden(o))) {
            // The fade has to start while the cord is still visible, since the animator takes its
            // image from it.
            if (time != 0 && cord->isVisible())
                animator.fadeOut(cord.get(), time);
            cord->setVisible(false);
        } else {
            cord->updateTransform();
            if (time != 0 && !cord->isVisible()) {
                // Made transparent before it becomes visible, so the cord does not flash at full
                // strength before fading in.
                cord->setAlpha(0.0f);
                cord->setVisible(true);
                animator.animateComponent(cord.get(), cord->getBounds(), 1.0f, time, false, 1.0, 1.0);
            } else {
                cord->setVisible(true);
            }
        }
    }
    updateBackgroundClicks();
    if (locked || presentation) {
        transientOverlay.reset();
        // a running resize or move ends where it is
        if (sizing)
            endSizing();
        if (moving)
            endMove();
        if (content) {
            content->setMouseCursor(juce::MouseCursor::NormalCursor);
            if (content->isVisible())
                juce::Desktop::getInstance().getMainMouseSource().forceMouseCursorUpdate();
        }
    }
    // the parameter-mapping overlay shows exactly in mapping mode
    if (viewport && viewport->overlay)
        viewport->overlay->showOverlay(inMappingMode());

    // The bounds are renewed before the kept point is turned back into pixels, so the scroll
    // position fits the new layout.
    updateContentBounds();
    const juce::Point<int> k = patcherToCanvas(kept.x, kept.y);
    const juce::Point<int> at = content->getLocalPoint(canvasComponent.get(), k);
    viewport->setViewPositionOrTarget(at.x, at.y);
    content->repaint();
}

// Takes the offset as the negative of the patcher point wanted at the top-left: x = -100 puts
// patcher x 100 at the left edge.
void PatcherComponent::updateOffset(double x, double y)
{
    // NaN and infinite offsets are refused, as they cannot be turned into a pixel position.
    if (!std::isfinite(x) || !std::isfinite(y) || !viewport)
        return;
    viewport->disableConstrain();
    const double z = transform->zoom > 0 ? transform->zoom : 1.0;
    if (view && !object_isnogood(view)) {
        kiv_atom a[4];
        atom_setfloat(a, -x);
        atom_setfloat(a + 1, -y);
        // The span is in patcher units: 800 pixels at zoom 2 cover 400.
        atom_setfloat(a + 2, getWidth() / z);
        atom_setfloat(a + 3, getHeight() / z);
        object_attr_setvalueof(view, gensym("minimumviewspan"), 4, a);
    }
    updateContentBounds();
    const juce::Point<int> k = patcherToCanvas(-x, -y);
    const juce::Point<int> at = content->getLocalPoint(canvasComponent.get(), k);
    viewport->setViewPositionOrTarget(at.x, at.y);
}
