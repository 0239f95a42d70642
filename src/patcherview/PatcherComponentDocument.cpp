// The editing surface kept in step with the document: a component per box
// and per cord, made, placed, updated and removed as the patcher tells.
#include "patcherview/PatcherComponent.h"

#include <kiv/kiv_atom.h>
#include <kiv/kiv_attr.h>
#include <kiv/kiv_jbox.h>
#include <kiv/kiv_linklist.h>
#include <kiv/kiv_notify.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_patcher.h>
#include <kiv/kiv_post.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_sysmem.h>

#include "patcher/patcher_shared.h"
#include "patcherview/BoxComponent.h"
#include "patcherview/TextfieldComponent.h"

#include <algorithm>

namespace {

// The process-wide fade time of components that come and go.
int g_viewFadeMs = 200;

bool box_shown(kiv_jbox *b, void *view)
{
    return jbox_ispresentationvisible(b, view) == 0;
}

// Copies the list into a vector so the caller can walk it without holding on to the list itself.
// The vector is cut to the number of items actually written, and a null or empty list gives an
// empty one.
std::vector<void *> list_items(kiv_linklist *l)
{
    std::vector<void *> v(size_t(l ? linklist_getsize(l) : 0));
    if (!v.empty())
        v.resize(size_t(linklist_makearray(l, v.data(), kiv_atom_long(v.size()))));
    return v;
}

// Fades a visible component, or hides it at once when the fade time is 0. A component that is
// already invisible is not handed to the animator.
void fade_out(juce::Component &c)
{
    if (g_viewFadeMs != 0 && c.isVisible())
        juce::Desktop::getInstance().getAnimator().fadeOut(&c, g_viewFadeMs);
    else
        c.setVisible(false);
}

} // namespace

int patcherview_fadetime()
{
    return g_viewFadeMs;
}

// Negative times are stored as 0, which fade_out reads as no fading. The value is shared by all
// the surfaces in the process.
void patcherview_setfadetime(int ms)
{
    g_viewFadeMs = std::max(0, ms);
}

// Makes the components for whatever the patcher already holds. Boxes come first, then cords;
// anything that has a component is skipped, so calling it again adds just what is new.
void PatcherComponent::populate()
{
    kiv_patcher *p = patcher_cast(patcher);
    if (!p)
        return;
    for (void *b : list_items(p->boxes))
        if (!getBoxComponent(b))
            addBoxComponent(static_cast<kiv_jbox *>(b));
    std::vector<void *> lines = list_items(p->lines);
    for (auto it = lines.rbegin(); it != lines.rend(); ++it) // oldest first
        if (!getPatchlineComponent(*it))
            addCordComponent(*it);
}

// Turns a box's message into the matching update. Names are compared as text, a null symbol
// becomes the empty string, and a name without a branch does nothing. The update methods look the
// component up themselves and return when there is none, so messages for a box without one are
// harmless to them.
void PatcherComponent::boxNotify(kiv_symbol *msg, void *box)
{
    auto *b = static_cast<kiv_jbox *>(box);
    const std::string m = msg ? msg->name : "";
    if (m == "newobject")
        addBoxComponent(b);
    else if (m == "free")
        removeBoxComponent(b);
    else if (m == "hidden")
        applyBoxHidden(b);
    else if (m == "canhilite")
        applyBoxCanHilite(b);
    else if (m == "ignoreclick")
        applyBoxIgnoreClick(b);
    else if (m == "background") {
        // The bounds are rescheduled for a change of layer but not for a change of order within a
        // layer, which leaves the boxes where they are.
        placeBoxInLayer(b);
        scheduleBoundsUpdate();
    } else if (m == "zorder")
        placeBoxInLayer(b);
    else if (m == "presentation")
        applyBoxPresentation(b);
    else if (m == "opaque")
        applyBoxOpaque(b);
    else if (m == "useimagebuffer")
        applyBoxImageBuffer(b);
    else if (m == "annotation")
        refreshBoxLayers(b);
    else if (m == "inletoutlet")
        refreshBoxPins(b);
    else if (m == "color")
        repaintBox(b);
    else if (m == "redraw" || m == "redrawcontents")
        applyBoxTextInset(b);
    else if (m == "outline")
        redrawBox(b);
    else if (m == "grabfocus")
        focusBox(b);
    else if (m == "textmargins")
        updateBoxTextField(b);
    else if (m == "textcolor" || m == "readonly" || m == "wordwrap" || m == "useellipsis" || m == "autoscroll" ||
             m == "wantsreturn" || m == "wantstab" || m == "textchanged")
        refreshBoxTextEditor(b);
    else if (m == "editonclick")
        refreshBoxTextClicks(b);
    else if (m == "patching_rect" || m == "presentation_rect") {
        if (BoxComponent *c = getBoxComponent(b)) {
            c->updateTransform();
            scheduleBoundsUpdate();
        }
    }
}

// The cord counterpart of boxNotify, with the same treatment of null and unmatched names. Colour,
// badge and animation changes stay within the component, while linechanged also recounts the pins
// in use.
void PatcherComponent::cordNotify(kiv_symbol *msg, void *cord)
{
    const std::string m = msg ? msg->name : "";
    if (m == "newobject")
        addCordComponent(cord);
    else if (m == "free")
        removeCordComponent(cord);
    else if (m == "hidden")
        applyCordHidden(cord);
    else if (m == "linechanged")
        refreshCord(cord);
    else if (m == "color")
        repaintCord(cord);
    else if (m == "addwiretap" || m == "removewiretap")
        refreshCordBadge(cord);
    else if (m == "pulsate")
        refreshCordAnimation(cord);
    else if (m == "watchpoint_gotmessage")
        cordWatchpointHit(cord);
}

// ---- boxes ----

void PatcherComponent::addBoxComponent(kiv_jbox *box)
{
    if (!box || getBoxComponent(box))
        return;
    // A new box starts from a clean selection, cords and group anchor included.
    selectedBoxes.deselectAll();
    groupAnchor = nullptr;
    selectedCords.deselectAll();
    std::unique_ptr<BoxComponent> owned = makeBoxComponent(box);
    BoxComponent *c = owned.get();
    // The table entry has to exist before the calls below, because each of them finds the
    // component through getBoxComponent and would return without doing anything.
    boxTable[box] = c;
    boxComponents.push_back(std::move(owned));
    applyBoxCanHilite(box);
    placeBoxInLayer(box);
    scheduleBoundsUpdate();
    applyBoxIgnoreClick(box);
    applyBoxHidden(box);
    c->notifyPresentation();
    if (!c->isVisible())
        selectedBoxes.deselect(c);
    c->updateTransform();
    if (view && !object_isnogood(view)) {
        static kiv_symbol *const npv = gensym("newpatcherview"), *const inpv = gensym("internalnewpatcherview"),
                                 *const vis = gensym("patcherview_vis");
        // The box hears about its new view through newpatcherview or, lacking that,
        // internalnewpatcherview, but not both. patcherview_vis is a separate message, sent
        // whenever the box has a method for it. This comes after placing and transforming, so the
        // component is in its layer by then.
        if (zgetfn(box, npv))
            object_method(box, npv, view);
        else if (zgetfn(box, inpv))
            object_method(box, inpv, view);
        if (zgetfn(box, vis))
            object_method(box, vis, view);
    }
    scheduleBoundsUpdate();
}

// Takes every reference to the component out of the surface before deleting it: overlay, mouse
// press, hover, active box, edit box, group anchor, handles, selection and table. A new member
// that holds a plain BoxComponent pointer has to be cleared here too.
void PatcherComponent::removeBoxComponent(kiv_jbox *box)
{
    BoxComponent *c = getBoxComponent(box);
    if (!c)
        return;
    deleteDragoverBadge(c);
    transformBoxes.erase(std::remove(transformBoxes.begin(), transformBoxes.end(), c), transformBoxes.end());
    removeTransientOverlayOf(c);
    // If the box goes away under a held mouse button, the release would have no component to
    // arrive at. A mouse-up is made up instead, with the position and modifiers of the press, one
    // click and no drag, and the component is marked as going beforehand.
    if (pressedComponent.getComponent() == c) {
        // The press ends as if released; the release only ends the press.
        c->markGoing();
        juce::Desktop &desk = juce::Desktop::getInstance();
        juce::MouseInputSource source = desk.getMainMouseSource();
        // The event uses the source that made the press. If that one can no longer be found, the
        // main mouse is used and its index recorded, so the event and pressSourceIndex agree.
        if (juce::MouseInputSource *s = pressActive ? desk.getMouseSource(pressSourceIndex) : nullptr)
            source = *s;
        else if (pressActive)
            pressSourceIndex = source.getIndex();
        const juce::Time now = juce::Time::getCurrentTime();
        const juce::Point<float> at = pressPoint.toFloat();
        const juce::MouseEvent e(source, at, pressMods, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, c, c, now, at, now, 1, false);
        boxMouseUp(e, c);
    }
    if (hoverTarget == c)
        setHoverTarget(nullptr, kHoverNone, 0);
    if (activeBox.getComponent() == c)
        activeBox = nullptr;
    // Goes through setEditBox rather than just clearing the pointer, and must happen while the
    // component is still alive.
    if (editBox == c)
        setEditBox(nullptr);
    if (groupAnchor == c)
        groupAnchor = nullptr;
    removeSizingHandles(c);
    c->repaint();
    fade_out(*c);
    selectedBoxes.deselect(c);
    boxTable.erase(box);
    auto it = std::find_if(boxComponents.begin(), boxComponents.end(),
                           [c](const std::unique_ptr<BoxComponent> &o) { return o.get() == c; });
    if (it != boxComponents.end()) {
        juce::Desktop::getInstance().getAnimator().cancelAnimation(c, false);
        boxComponents.erase(it);
    }
    scheduleBoundsUpdate();
}

void PatcherComponent::removeTransientOverlayOf(BoxComponent *c)
{
    if (transientOverlay && transientOverlayBox == c) {
        transientOverlay.reset();
        transientOverlayBox = nullptr;
    }
}

void PatcherComponent::applyBoxHidden(kiv_jbox *box)
{
    BoxComponent *c = getBoxComponent(box);
    if (!c)
        return;
    // Cancelling with true puts the component in the fade's final state, which for a fade-out
    // includes zero alpha. Alpha is therefore restored after it and visibility set last.
    juce::Desktop::getInstance().getAnimator().cancelAnimation(c, true);
    c->setAlpha(1.0f);
    c->setVisible(box_shown(box, view));
    scheduleBoundsUpdate();
}

// An unlocked patcher lets every box take the keyboard focus; a locked one leaves it to the box's
// canhilite setting.
void PatcherComponent::applyBoxCanHilite(kiv_jbox *box)
{
    BoxComponent *c = getBoxComponent(box);
    if (!c)
        return;
    const bool can = !isLocked() || jbox_get_canhilite(box);
    c->setWantsKeyboardFocus(can);
    c->setMouseClickGrabsKeyboardFocus(can);
}

// The setting counts in a locked patcher alone; unlocked, the component's click handling is left
// as it is. The flag is passed for the component and its children alike, so a click goes through
// both.
void PatcherComponent::applyBoxIgnoreClick(kiv_jbox *box)
{
    BoxComponent *c = getBoxComponent(box);
    if (!c || !isLocked())
        return;
    const bool takes = !jbox_get_ignoreclick(box);
    c->setInterceptsMouseClicks(takes, takes);
}

void PatcherComponent::placeBoxInLayer(kiv_jbox *box)
{
    BoxComponent *c = getBoxComponent(box);
    if (!c)
        return;
    const bool background = jbox_get_background(box) != 0;
    PatcherLayerComponent *layer = background ? backgroundLayer.get() : foregroundLayer.get();
    // JUCE takes the component out of its old layer when it is added to the new one. If the new
    // layer is invisible the box is dropped from the selection, as it can't be seen there.
    if (c->getParentComponent() != layer) {
        layer->addChildComponent(*c);
        if (!layer->isVisible())
            selectedBoxes.deselect(c);
    }
    // directly behind the next box of its layer in the patcher's order: a
    // foreground box skips background boxes, a background box takes only a
    // background box that follows at once
    BoxComponent *behind = nullptr;
    // With the order A foreground, B background, C foreground, placing A skips B and goes behind
    // C. Placing B stops at C and finds nothing, so B goes to the front of the background layer.
    for (void *n = jbox_get_nextobject(box); n; n = jbox_get_nextobject(n)) {
        const bool nb = jbox_get_background(n) != 0;
        if (!background && nb)
            continue;
        if (background == nb)
            behind = getBoxComponent(n);
        break;
    }
    // Going behind another component works among siblings, so a neighbour that hasn't reached this
    // layer yet is ignored and the box goes to the front. false keeps toFront from taking the
    // keyboard focus.
    if (behind && behind->getParentComponent() != layer)
        behind = nullptr;
    if (behind && behind != c)
        c->toBehind(behind);
    else
        c->toFront(false);
    // This step can turn the component visible but does not hide it; hiding is left to
    // applyBoxHidden.
    if (box_shown(box, view))
        c->setVisible(true);
}

void PatcherComponent::applyBoxPresentation(kiv_jbox *box)
{
    BoxComponent *c = getBoxComponent(box);
    if (!c)
        return;
    c->notifyPresentation();
    if (!c->isVisible())
        selectedBoxes.deselect(c);
}

void PatcherComponent::applyBoxOpaque(kiv_jbox *box)
{
    if (BoxComponent *c = getBoxComponent(box))
        c->setOpaque(box->b_opaque != 0);
}

// Image buffering needs both the box's own flag and a zoom no higher than the limit. The zoom is
// read at the time of the call, so the answer can go stale when the zoom changes afterwards.
void PatcherComponent::applyBoxImageBuffer(kiv_jbox *box)
{
    if (BoxComponent *c = getBoxComponent(box))
        c->setBufferedToImage(box->b_useimagebuffer != 0 && getZoom() <= kiv::boxes::kLayerMaxZoom);
}

// The cached layers are dropped first; a repaint alone could draw the old ones again.
void PatcherComponent::refreshBoxLayers(kiv_jbox *box)
{
    if (BoxComponent *c = getBoxComponent(box)) {
        c->invalidateCachedLayers();
        c->repaint();
    }
}

void PatcherComponent::refreshBoxPins(kiv_jbox *box)
{
    if (BoxComponent *c = getBoxComponent(box)) {
        c->layers().invalidateLayer(gensym("#framelayer"));
        c->layers().invalidateLayer(gensym("#bglayer"));
    }
}

void PatcherComponent::repaintBox(kiv_jbox *box)
{
    if (BoxComponent *c = getBoxComponent(box))
        c->repaint();
}

void PatcherComponent::applyBoxTextInset(kiv_jbox *box)
{
    if (BoxComponent *c = getBoxComponent(box)) {
        kiv_jboxdrawparams dp{};
        jbox_getdrawparams(box, &dp);
        c->setTextInset(0);
    }
}

void PatcherComponent::redrawBox(kiv_jbox *box)
{
    if (getBoxComponent(box))
        jbox_redraw(box);
}

void PatcherComponent::focusBox(kiv_jbox *box)
{
    BoxComponent *c = getBoxComponent(box);
    if (!c)
        return;
    juce::Component *focused = juce::Component::getCurrentlyFocusedComponent();
    // Focus that is already on the box or somewhere inside it stays put; grabbing it again would
    // take it away from a child, such as a text editor in use.
    if (focused && (focused == c || c->isParentOf(focused)))
        return;
    c->grabKeyboardFocus();
}

void PatcherComponent::updateBoxTextField(kiv_jbox *box)
{
    if (BoxComponent *c = getBoxComponent(box))
        if (TextfieldComponent *t = c->textfieldComponent()) {
            t->updateTransform();
            t->updateEditorBounds();
        }
}

void PatcherComponent::refreshBoxTextEditor(kiv_jbox *box)
{
    if (BoxComponent *c = getBoxComponent(box))
        if (TextfieldComponent *t = c->textfieldComponent()) {
            t->updateEditorBounds();
            t->repaint();
        }
}

void PatcherComponent::refreshBoxTextClicks(kiv_jbox *box)
{
    if (BoxComponent *c = getBoxComponent(box))
        if (TextfieldComponent *t = c->textfieldComponent())
            t->updateInterceptsMouseClicks();
}

// ---- cords ----

void PatcherComponent::countCord(void *cord, bool add)
{
    auto bump = [&](std::vector<int> &v, long i, int by) {
        // A loose end has pin -1 and is not counted, and the upper limit keeps a wild number from
        // growing the vector without bound. Counting pin 3 in a vector of one entry extends it to
        // four, with zeros between.
        if (i < 0 || i > 100000)
            return;
        if (size_t(i) >= v.size())
            v.resize(size_t(i) + 1, 0);
        v[size_t(i)] = std::max(0, v[size_t(i)] + by);
    };
    if (auto it = cordEnds_.find(cord); it != cordEnds_.end()) {
        bump(pins_[it->second.from].outlets, it->second.outlet, -1);
        bump(pins_[it->second.to].inlets, it->second.inlet, -1);
        cordEnds_.erase(it);
    }
    if (!add)
        return;
    const CordEnds e{jpatchline_get_box1(cord), long(jpatchline_get_outletnum(cord)), jpatchline_get_box2(cord),
                     long(jpatchline_get_inletnum(cord))};
    bump(pins_[e.from].outlets, e.outlet, 1);
    bump(pins_[e.to].inlets, e.inlet, 1);
    cordEnds_[cord] = e;
}

const PatcherComponent::PinUse &PatcherComponent::pinUse(void *box) const
{
    // Boxes without an entry share this empty record, so the reference stays valid. The vectors
    // reach just as far as the highest pin counted, so a caller must check their size and take a
    // pin past the end as unused.
    static const PinUse none;
    auto it = pins_.find(box);
    return it == pins_.end() ? none : it->second;
}

void PatcherComponent::addCordComponent(void *cord)
{
    if (!cord || getPatchlineComponent(cord))
        return;
    auto owned = std::make_unique<PatchlineComponent>(this, cord);
    PatchlineComponent *c = owned.get();
    // Entered in the table before applyCordHidden, which finds the component there. The component
    // is added to the layer invisible, and applyCordHidden decides whether it shows.
    cordTable[cord] = c;
    cordComponents.push_back(std::move(owned));
    cordLayer->addChildComponent(*c);
    countCord(cord, true);
    applyCordHidden(cord);
    scheduleBoundsUpdate();
}

void PatcherComponent::applyCordHidden(void *cord)
{
    PatchlineComponent *c = getPatchlineComponent(cord);
    if (!c)
        return;
    // Cords don't show in presentation. In the patching view a hidden cord disappears when the
    // patcher is locked and stays visible for editing when it is not.
    if (isPresentation()) {
        c->setVisible(false);
    } else {
        c->updateTransform();
        c->setVisible(!(isLocked() && jpatchline_get_hidden(cord)));
    }
    scheduleBoundsUpdate();
}

void PatcherComponent::removeCordComponent(void *cord)
{
    // Done before the lookup, so a cord without a component also leaves the drag; otherwise the
    // drag code would go on using a freed cord.
    draggedCords.erase(std::remove(draggedCords.begin(), draggedCords.end(), cord), draggedCords.end());
    PatchlineComponent *c = getPatchlineComponent(cord);
    if (!c) {
        scheduleBoundsUpdate();
        return;
    }
    if (hoverTarget == c)
        setHoverTarget(nullptr, kHoverNone, 0);
    // Listeners are told while the component is alive and still in the table, so they can let go
    // of it.
    for (auto it = listeners.rbegin(); it != listeners.rend(); ++it)
        (*it)->cordComponentRemoved(*this, *c);
    // Must come before the component leaves its layer: JUCE's fadeOut works on a component that is
    // showing, and the fading image is placed in the same parent.
    fade_out(*c);
    cordLayer->removeChildComponent(c);
    selectedCords.deselect(c);
    if (grabbedCord.getComponent() == c)
        grabbedCord = nullptr;
    cordTable.erase(cord);
    // The counts are lowered before the boxes at both ends repaint below, so pinUse no longer
    // includes this cord when they draw.
    countCord(cord, false);
    void *from = jpatchline_get_box1(cord), *to = jpatchline_get_box2(cord);
    auto it = std::find_if(cordComponents.begin(), cordComponents.end(),
                           [c](const std::unique_ptr<PatchlineComponent> &o) { return o.get() == c; });
    // Ownership is moved out so the entry can leave the vector before the destructor runs.
    // Anything called during destruction then sees neither a table entry nor a half-erased vector.
    std::unique_ptr<PatchlineComponent> dying;
    if (it != cordComponents.end()) {
        dying = std::move(*it);
        cordComponents.erase(it);
    }
    for (void *b : {from, to})
        if (BoxComponent *bc = getBoxComponent(b))
            bc->repaint();
    dying.reset();
    scheduleBoundsUpdate();
}

void PatcherComponent::refreshCord(void *cord)
{
    if (PatchlineComponent *c = getPatchlineComponent(cord)) {
        // countCord takes the cord out at its recorded ends before adding it at the present ones,
        // so a repeated linechanged message doesn't count it twice.
        countCord(cord, true); // its ends may have moved to other pins
        c->refresh();
        cordRefreshes++;
    }
    scheduleBoundsUpdate();
}

void PatcherComponent::repaintCord(void *cord)
{
    if (PatchlineComponent *c = getPatchlineComponent(cord))
        c->repaint();
}

void PatcherComponent::refreshCordBadge(void *cord)
{
    if (PatchlineComponent *c = getPatchlineComponent(cord))
        c->updateBadge();
}

void PatcherComponent::refreshCordAnimation(void *cord)
{
    if (PatchlineComponent *c = getPatchlineComponent(cord))
        c->updateMessageAnimation();
}

void PatcherComponent::cordWatchpointHit(void *cord)
{
    PatchlineComponent *c = getPatchlineComponent(cord);
    if (!c)
        return;
    c->showWatchpointMessage();
    for (auto it = listeners.rbegin(); it != listeners.rend(); ++it)
        (*it)->watchpointMessage(*this, *c);
}

// ---- hidden boxes and cords, for the snapshot ----

namespace {

// Collects the objects of the components that pass the test into a fresh atom array. The memory
// comes from sysmem_newptr and belongs to the caller. With nothing hidden, or when the allocation
// fails, the result is a count of 0 and a null pointer.
template <class List, class Hidden>
void hidden_atoms(const List &list, Hidden hidden, kiv_atom_long *count, kiv_atom **atoms)
{
    std::vector<void *> objs;
    for (const auto &c : list)
        if (hidden(c->getObject()))
            objs.push_back(c->getObject());
    *count = 0;
    *atoms = nullptr;
    if (objs.empty())
        return;
    *atoms = static_cast<kiv_atom *>(sysmem_newptr(kiv_atom_long(objs.size() * sizeof(kiv_atom))));
    if (!*atoms)
        return;
    for (size_t i = 0; i < objs.size(); i++)
        atom_setobj(*atoms + i, objs[i]);
    *count = kiv_atom_long(objs.size());
}

// Compares addresses and does not look into the objects, so a saved entry whose object has since
// gone is merely never matched. Atoms of other types are passed over, and a null array contains
// nothing.
bool among(void *o, kiv_atom_long count, const kiv_atom *atoms)
{
    for (kiv_atom_long i = 0; atoms && i < count; i++)
        if (atoms[i].type == KIV_A_OBJ && atoms[i].w.o == o)
            return true;
    return false;
}

} // namespace

void PatcherComponent::getHiddenBoxes(kiv_atom_long *count, kiv_atom **atoms)
{
    hidden_atoms(boxComponents, [](void *b) { return jbox_get_hidden(b) != 0; }, count, atoms);
}

void PatcherComponent::getHiddenCords(kiv_atom_long *count, kiv_atom **atoms)
{
    hidden_atoms(cordComponents, [](void *l) { return jpatchline_get_hidden(l) != 0; }, count, atoms);
}

// Sets the flag on every box of the surface, not just the listed ones. With three boxes and the
// second in the list, the flags become 0, 1, 0; an empty list shows them all again. The list from
// getHiddenBoxes can be passed back as it is.
void PatcherComponent::setHiddenBoxes(kiv_atom_long count, kiv_atom *atoms)
{
    for (const auto &c : boxComponents)
        jbox_set_hidden(c->box(), among(c->box(), count, atoms) ? 1 : 0);
}

// Works as setHiddenBoxes does, for the cords. The hidden message leads to applyCordHidden, which
// leaves cordComponents alone, so the loop's iterator stays valid.
void PatcherComponent::setHiddenCords(kiv_atom_long count, kiv_atom *atoms)
{
    for (const auto &c : cordComponents)
        jpatchline_set_hidden(c->getObject(), among(c->getObject(), count, atoms) ? 1 : 0);
}
