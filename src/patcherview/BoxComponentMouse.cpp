// The box component's input: mouse, wheel, key and focus events become
// messages to the box, after the patcher component has had its say; the
// input sources of a press, the held keys, and the box listeners' reports.
#include "patcherview/BoxComponent.h"

#include <kiv/kiv_attr.h>
#include <kiv/kiv_class.h>
#include <kiv/kiv_eventcontext.h>
#include <kiv/kiv_jbox.h>
#include <kiv/kiv_jmouse.h>
#include <kiv/kiv_linklist.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_patcher.h>
#include <kiv/kiv_preferences.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_usergesture.h>

#include "boxes/box_hittest.h"
#include "graphics/input/jinput_shared.h"
#include "patcher/patcher_shared.h"
#include "patcherview/PatcherComponent.h"
#include "patcherview/surface_seams.h"

#include <algorithm>
#include <cmath>

namespace {

// Turns JUCE input events on one box into messages to that box. A mouse event goes first to the
// patcher component, whose boxMouse... methods can withhold it; what passes goes through
// sendMouseMessage, which filters by input source, converts the position and calls the box's
// method. A press may instead go to a child of the contained component, and forwardTarget then
// steers the drags and the release there until it is cleared. Keys travel separately, through a
// held-key list shared by the box components, so that each release can be reported. A message may
// delete the component, so code that goes on afterwards checks a SafePointer first.
struct InputSyms {
    kiv_symbol *mousemove, *mouseenter, *mouseleave, *mousedown, *mousedrag, *mousedragdelta, *mouseup,
        *mousedoubleclick, *mousewheel, *mousewheeldirect, *wantsunlockedinteraction, *boxcontextmenu,
        *unlockedinteraction, *continuousfocus, *key, *keyup, *keyfilter, *focusgained, *focuslost,
        *helpinlockedpatchers;
};

const InputSyms &isyms()
{
    // Filled once, on the first call, by position: each gensym must stand at the same place as its
    // field in InputSyms. The fourteenth field, continuousfocus, for example, takes the fourteenth
    // string. A symbol added in only one of the two lists shifts those after it. Symbols are
    // compared by pointer in sendMouseMessage, so selectors must come from here or from gensym.
    static const InputSyms s{gensym("mousemove"),
                             gensym("mouseenter"),
                             gensym("mouseleave"),
                             gensym("mousedown"),
                             gensym("mousedrag"),
                             gensym("mousedragdelta"),
                             gensym("mouseup"),
                             gensym("mousedoubleclick"),
                             gensym("mousewheel"),
                             gensym("mousewheeldirect"),
                             gensym("wantsunlockedinteraction"),
                             gensym("boxcontextmenu"),
                             gensym("unlockedinteraction"),
                             gensym("unlockedinteraction_continuousfocus"),
                             gensym("key"),
                             gensym("keyup"),
                             gensym("keyfilter"),
                             gensym("focusgained"),
                             gensym("focuslost"),
                             gensym("helpinlockedpatchers")};
    return s;
}

// The touch record of the multi-touch messages.
struct TouchRecord {
    // The record is passed by address to the box's "mt_" methods, so field order and widths are a
    // layout shared with them. It lives on the sender's stack and is valid only during the call.
    kiv_int32 type;
    int64_t index;
    // In patcher units from the box's corner, as boxPoint gives them.
    double x, y;
    kiv_int32 modifiers;
    double pressure, orientation, rotation, tiltx, tilty;
};

// A class that takes every input source as its own.
constexpr kiv_uint32 kMultiTouch = 0x40;

kiv_int32 modifier_word(const juce::ModifierKeys &m)
{
    return jkeyboard_translatemodifiers(m.getRawFlags(), 0);
}

using MouseFn = void *(*)(void *, void *, kiv_pt *, kiv_atom_long);

// The box's method called directly: (object, view, point, modifiers).
void *call_direct(void *box, kiv_symbol *selector, void *view, kiv_pt *pt, kiv_int32 mods)
{
    void *ob = object_method_direct_getobject(box, selector);
    auto fn = reinterpret_cast<MouseFn>(object_method_direct_getmethod(box, selector));
    if (!ob || !fn)
        return nullptr;
    return fn(ob, view, pt, kiv_atom_long(mods));
}

bool has_method(void *box, kiv_symbol *selector)
{
    return object_method_direct_getmethod(box, selector) != nullptr;
}

// The keys boxes took and have not yet been told were released.
struct HeldKey {
    int keyCode;
    juce::ModifierKeys mods;
    juce::juce_wchar text;
};
// One list for all box components, not one per box. keyPressed adds entries, keyStateChanged
// removes those no longer held, and focusLost empties it, so a keyup goes to the box whose
// component runs that code.
std::vector<HeldKey> g_heldKeys;

void send_key(void *box, kiv_symbol *selector, void *view, const HeldKey &k, long *handled)
{
    const kiv_int32 code = k.keyCode;
    // The code, modifiers and character are widened to pointer size because object_method takes
    // its arguments as pointers.
    void *r = object_method(box, selector, view, reinterpret_cast<void *>(kiv_ptr_int(code)),
                            reinterpret_cast<void *>(kiv_ptr_int(modifier_word(k.mods))),
                            reinterpret_cast<void *>(kiv_ptr_int(k.text)));
    if (handled)
        *handled = r != nullptr;
}

// Compares only Shift, Ctrl and Alt. The JUCE flags also hold mouse button bits, so comparing them
// whole would make a mouse press look like a change in a held key.
bool same_keys(const juce::ModifierKeys &a, const juce::ModifierKeys &b)
{
    return a.isShiftDown() == b.isShiftDown() && a.isCtrlDown() == b.isCtrlDown() && a.isAltDown() == b.isAltDown();
}

} // namespace

// ---- the box listeners ----

BoxComponentMouseListener::BoxComponentMouseListener(BoxComponent &owner) : owner(owner)
{
    owner.addMouseListener(this, false);
}

// The owner holds this listener as a member, so it is destroyed while the owner's Component base
// still exists and the listener can still be removed from it.
BoxComponentMouseListener::~BoxComponentMouseListener()
{
    owner.removeMouseListener(this);
}

// Sends to a copy of the listener list. A listener that has become invalid in the meantime, or has
// no method of this name, is passed over.
void BoxComponentMouseListener::tell(const char *selector)
{
    auto *p = static_cast<kiv_patcher *>(owner.patcherComponent()->patcher);
    if (!p || object_isnogood(p) || !p->listeners)
        return;
    kiv_symbol *s = gensym(selector);
    void *view = owner.patcherComponent()->view;
    // (a listener may leave the list while it is told)
    std::vector<void *> list;
    for (kiv_atom_long i = 0, n = linklist_getsize(p->listeners); i < n; i++)
        list.push_back(linklist_getindex(p->listeners, i));
    for (void *o : list)
        if (!object_isnogood(o) && zgetfn(o, s))
            object_method(o, s, owner.box(), view);
}

// ---- points and sources ----

kiv_pt BoxComponent::boxPoint(const juce::MouseEvent &e) const
{
    PatcherComponent *pc = patcherComponent_;
    const kiv_pt p = pc->canvasToPatcher(pc->canvasPoint(e));
    kiv_rect r{0, 0, 0, 0};
    jbox_get_rect_for_view(box_, pc->view, &r);
    return {p.x - r.x, p.y - r.y};
}

bool BoxComponent::hasActiveSource(int type, int index) const
{
    return std::any_of(activeSources.begin(), activeSources.end(),
                       [&](const Source &s) { return s.type == type && s.index == index; });
}

// The first source of a press opens a user gesture, but only if none is running; gestureOpened
// records that this component must close it. A second finger joins the same gesture, and a source
// already listed is not added twice.
void BoxComponent::addActiveSource(int type, int index)
{
    if (activeSources.empty() && !usergesture_get()) {
        usergesture_begin(1);
        gestureOpened = true;
    }
    if (!hasActiveSource(type, index))
        activeSources.push_back({type, index});
}

void BoxComponent::removeActiveSource(int type, int index)
{
    activeSources.erase(std::remove_if(activeSources.begin(), activeSources.end(),
                                       [&](const Source &s) { return s.type == type && s.index == index; }),
                        activeSources.end());
    // The gesture ends only when the last source has left and only if this component opened it, so
    // a gesture begun elsewhere stays open.
    if (activeSources.empty() && gestureOpened) {
        gestureOpened = false;
        usergesture_end();
    }
}

// For an ordinary box the first pressed source owns the interaction: with (1, 0) active, an event
// from (1, 1) is dropped. A multi-touch box skips this filter and gets a TouchRecord instead. Null
// can mean dropped, sent as a touch message, or a null result from the method.
void *BoxComponent::sendMouseMessage(const juce::MouseEvent &e, kiv_symbol *selector)
{
    const InputSyms &s = isyms();
    int type = 1, index = 0;
    kiv::patcherview::input_state().eventSource(e, &type, &index);
    kiv_class *k = object_class(box_);
    const bool multi = k && (k->c_flags & kMultiTouch);
    if (!multi) {
        if (!activeSources.empty() && !hasActiveSource(type, index))
            return nullptr;
        // A drag or release without a registered press is dropped, for instance when the patcher
        // component kept the press to itself.
        if ((selector == s.mousedrag || selector == s.mouseup) && activeSources.empty())
            return nullptr;
    }
    // Registered before the message goes out, so the source and its gesture are already in place
    // while the box handles the press.
    if (selector == s.mousedown)
        addActiveSource(type, index);
    const kiv_pt bp = boxPoint(e);
    const kiv_int32 mods = modifier_word(e.mods);
    if (multi) {
        static const char *const names[] = {"mouseenter", "mousemove", "mousedown", "mousedrag", "mouseup",
                                            "mouseleave"};
        // Only these six selectors have a touch form, named by putting "mt_" in front; others,
        // such as mousedoubleclick, go on to the direct call below. A touch source is removed
        // after its mt_mouseup, which is why that step has to check self.
        for (const char *n : names)
            if (selector == gensym(n)) {
                TouchRecord t{type,       index, bp.x, bp.y, mods, double(e.pressure), double(e.orientation),
                              double(e.rotation), double(e.tiltX), double(e.tiltY)};
                juce::Component::SafePointer<BoxComponent> self(this);
                kiv_symbol *mt = gensym((std::string("mt_") + n).c_str());
                if (zgetfn(box_, mt))
                    object_method(box_, mt, view(), &t);
                if (self && selector == s.mouseup)
                    removeActiveSource(type, index);
                return nullptr;
            }
    }
    // Here the source is removed before the call, because the box may delete this component in its
    // mouseup and no member may be touched afterwards.
    if (selector == s.mouseup)
        removeActiveSource(type, index);
    kiv_pt p = bp;
    return call_direct(box_, selector, view(), &p, mods);
}

// ---- the mouse ----

void BoxComponent::mouseMove(const juce::MouseEvent &e)
{
    kiv::patcherview::EventScope scope(KIV_EVENTVARIANT_MOUSE, box_);
    juce::Component::SafePointer<BoxComponent> self(this);
    if (patcherComponent_->boxMouseMove(e, this)) {
        sendMouseMessage(e, isyms().mousemove);
        if (!self)
            return;
    }
    if (!patcherComponent_->isLocked()) {
        // The frame counts as hovered only in an unlocked patcher and while no child holds the
        // press. Holding Shift counts as being over it, wherever in the box the mouse is.
        // Repainting only on a change keeps plain movement cheap.
        const bool over = !forwardTarget && (patcherComponent_->hoverKind == kHoverBoxFrame ||
                                             kiv::patcherview::input_state().modifiers().isShiftDown());
        if (over != mouseOver) {
            mouseOver = over;
            repaint();
        }
    }
}

void BoxComponent::mouseEnter(const juce::MouseEvent &e)
{
    kiv::patcherview::EventScope scope(KIV_EVENTVARIANT_MOUSE, box_);
    showClue();
    if (patcherComponent_->boxMouseEnter(e, this))
        sendMouseMessage(e, isyms().mouseenter);
}

void BoxComponent::mouseExit(const juce::MouseEvent &e)
{
    kiv::patcherview::EventScope scope(KIV_EVENTVARIANT_MOUSE, box_);
    juce::Component::SafePointer<BoxComponent> self(this);
    clueShown = false;
    kiv::patcherview::desktop_overlays().clue(false, nullptr, nullptr);
    if (patcherComponent_->boxMouseExit(e, this)) {
        sendMouseMessage(e, isyms().mouseleave);
        if (!self)
            return;
    }
    // Cleared whatever the lock state, since the patcher may have been locked after mouseMove set
    // the flag.
    if (mouseOver) {
        mouseOver = false;
        repaint();
    }
}

// The order matters: hit test, the box's wish for an unlocked interaction, the patcher component's
// decision, focus, then either a context menu, a contained child or the box itself. Each step may
// end the press, and those that call out may delete this component.
void BoxComponent::mouseDown(const juce::MouseEvent &e)
{
    const InputSyms &s = isyms();
    kiv::patcherview::EventScope scope(KIV_EVENTVARIANT_MOUSE, box_);
    juce::Component::SafePointer<BoxComponent> self(this);
    PatcherComponent *pc = patcherComponent_;
    void *v = view();
    // 1: what the press is over
    kiv_rect r{0, 0, 0, 0};
    jbox_get_rect_for_view(box_, v, &r);
    const kiv_pt bp = boxPoint(e);
    // jbox_hittest wants a point in the patcher, so the corner that boxPoint subtracted is added
    // back.
    kiv_pt at{bp.x + r.x, bp.y + r.y};
    kiv_int32 hit = 0, index = 0;
    jbox_hittest(box_, v, &at, modifier_word(e.mods), &hit, &index);
    // 2: an unlocked interaction wanted
    bool accepted = false;
    if (!pc->isLocked() && pc->draggedCords.empty() && has_method(box_, s.wantsunlockedinteraction)) {
        kiv_pt p = bp;
        accepted = call_direct(box_, s.wantsunlockedinteraction, v, &p, modifier_word(e.mods)) != nullptr;
        if (!self)
            return;
        // A hit on an inlet or outlet overrules the box's yes, and the press goes on as an
        // ordinary one. Otherwise the selection is dropped and this becomes the active box, which
        // mouseUp or handleFocusLost later undoes.
        if (accepted && hit != kiv::boxes::kHitInlet && hit != kiv::boxes::kHitOutlet) {
            pc->selectedBoxes.deselectAll();
            pc->selectedCords.deselectAll();
            if (juce::Component *c = contained_.getComponent())
                c->setWantsKeyboardFocus(true);
            pc->setActiveBox(this);
        } else {
            accepted = false;
        }
    }
    // 3: the patcher component's say
    if (!pc->boxMouseDown(e, this, hit, index, accepted) || !self)
        return;
    // 4
    if (accepted && hasKeyboardFocus(true))
        handleFocusGained();
    if (!self)
        return;
    bool toObject = true;
    if (pc->isLocked()) {
        // 5: the context menu of a locked box
        const bool help = preferences_getlong(s.helpinlockedpatchers) != 0 && e.mods.isAltDown();
        // The right button offers the box its own menu unless Alt is held with the help preference
        // on. A non-null answer means the box dealt with the press, so the patcher component is
        // told to end it; a null answer lets the press continue to the box.
        if (e.mods.isRightButtonDown() && !help && has_method(box_, s.boxcontextmenu)) {
            kiv_pt p = bp;
            if (call_direct(box_, s.boxcontextmenu, v, &p, modifier_word(e.mods)) || !self) {
                if (self)
                    pc->endPressAfterMenu();
                return;
            }
        }
    } else if (juce::Component *c = contained_.getComponent();
               c && (containedInterceptsClicks_ || containedInterceptsChildClicks_) &&
               !(e.mods.isCtrlDown() && e.mods.isShiftDown())) {
        // 7: the press goes to the contained component's child under it
        c->setInterceptsMouseClicks(containedInterceptsClicks_, containedInterceptsChildClicks_);
        // getComponentAt passes over components that refuse clicks, so the line above must first
        // restore the contained component's own click settings. The result can be the contained
        // component itself when no child lies under the point.
        juce::Component *child = c->getComponentAt(c->getLocalPoint(this, e.getPosition()));
        if (child && child != this) {
            // Set before the focus grab and the press, because handleFocusLost, which either may
            // trigger, reads it to undo the interaction.
            forwardTarget = child;
            if (accepted)
                child->grabKeyboardFocus();
            child->mouseDown(e.getEventRelativeTo(child));
            if (!self)
                return;
            savedCursor = getMouseCursor();
            // The child may have been deleted by its own press; forwardTarget is then null and the
            // cursor stays as it was.
            if (forwardTarget)
                setMouseCursor(forwardTarget->getMouseCursor());
            toObject = false;
        }
    }
    if (!toObject)
        return;
    // 8
    savedCursor = getMouseCursor();
    sendMouseMessage(e, s.mousedown);
    if (!self)
        return;
    int type = 1, idx = 0;
    kiv::patcherview::input_state().eventSource(e, &type, &idx);
    // Unbounded movement lets a delta drag continue past the screen edge. The source is checked
    // again because the box's mousedown may have ended the press. The anchor is the point from
    // which the first delta is measured.
    if (box_->b_mousedragdelta && hasActiveSource(type, idx)) {
        e.source.enableUnboundedMouseMovement(true, false);
        dragAnchorX = e.x;
        dragAnchorY = e.y;
    }
}

void BoxComponent::mouseDrag(const juce::MouseEvent &e)
{
    // JUCE does not count a tiny movement as a drag at once. Nothing is sent until it does, and
    // since the anchor stays at the press, the first delta includes that movement.
    if (!e.mouseWasDraggedSinceMouseDown())
        return;
    kiv::patcherview::EventScope scope(KIV_EVENTVARIANT_MOUSE, box_);
    juce::Component::SafePointer<BoxComponent> self(this);
    // A forwarded drag goes straight to the child; neither the patcher component nor the box hears
    // of it.
    if (juce::Component *f = forwardTarget.getComponent()) {
        f->mouseDrag(e.getEventRelativeTo(f));
        if (self && forwardTarget)
            setMouseCursor(forwardTarget->getMouseCursor());
        return;
    }
    if (!patcherComponent_->boxMouseDrag(e, this) || !self)
        return;
    if (box_->b_mousedragdelta) {
        // The delta is in component pixels since the last event, not in patcher units. With the
        // anchor at (100, 100), an event at (103, 98) sends (3, -2) and moves the anchor there.
        const int dx = e.x - dragAnchorX, dy = e.y - dragAnchorY;
        dragAnchorX = e.x;
        dragAnchorY = e.y;
        if (dx == 0 && dy == 0)
            return;
        int type = 1, index = 0;
        kiv::patcherview::input_state().eventSource(e, &type, &index);
        // This message bypasses sendMouseMessage, so the source has to be checked here.
        if (!hasActiveSource(type, index))
            return;
        kiv_pt d{double(dx), double(dy)};
        call_direct(box_, isyms().mousedragdelta, view(), &d, modifier_word(e.mods));
    } else {
        sendMouseMessage(e, isyms().mousedrag);
    }
}

void BoxComponent::mouseUp(const juce::MouseEvent &e)
{
    const InputSyms &s = isyms();
    kiv::patcherview::EventScope scope(KIV_EVENTVARIANT_MOUSE, box_);
    juce::Component::SafePointer<BoxComponent> self(this);
    PatcherComponent *pc = patcherComponent_;
    if (juce::Component *f = forwardTarget.getComponent()) {
        f->mouseUp(e.getEventRelativeTo(f));
        if (!self)
            return;
        // A box can answer that its child keeps the interaction after the release. forwardTarget
        // then stays set, and handleFocusLost does the undoing when the focus leaves.
        const bool continuous = zgetfn(box_, s.continuousfocus) && object_method(box_, s.continuousfocus);
        if (!self)
            return;
        if (!continuous) {
            // Cleared first, so that a focus loss caused by the steps below finds nothing left to
            // undo.
            forwardTarget = nullptr;
            if (void *v = view(); v && !object_isnogood(v) && object_attr_get(v, s.unlockedinteraction))
                object_attr_setlong(v, s.unlockedinteraction, 0);
            pc->setActiveBox(nullptr);
            // In an unlocked patcher the contained component lets clicks through again, so the
            // next press reaches this component and is decided in mouseDown.
            if (juce::Component *c = contained_.getComponent(); c && !pc->isLocked())
                c->setInterceptsMouseClicks(false, false);
            setMouseCursor(savedCursor);
            pc->boxMouseUp(e, this);
            return;
        }
    }
    pc->boxMouseUp(e, this);
    if (!self || going_)
        return;
    int type = 1, index = 0;
    kiv::patcherview::input_state().eventSource(e, &type, &index);
    // Must come before sendMouseMessage, which removes the source. A press that was never sent to
    // the box ends here.
    if (!hasActiveSource(type, index))
        return;
    if (box_->b_mousedragdelta) {
        e.source.enableUnboundedMouseMovement(false, false);
        // After unbounded movement the current position may lie far from the box, so the release
        // is sent with the position of the press.
        const juce::Point<float> down = e.mouseDownPosition;
        const juce::MouseEvent at = e.withNewPosition(down);
        sendMouseMessage(at, s.mouseup);
    } else {
        sendMouseMessage(e, s.mouseup);
    }
}

void BoxComponent::mouseDoubleClick(const juce::MouseEvent &e)
{
    kiv::patcherview::EventScope scope(KIV_EVENTVARIANT_MOUSE, box_);
    if (patcherComponent_->boxMouseDoubleClick(e, this))
        sendMouseMessage(e, isyms().mousedoubleclick);
}

// A locked box is called directly with the wheel deltas. An unlocked one is asked first whether it
// wants the interaction, and then gets the JUCE event and wheel details by address, valid only for
// that call. A wheel movement not taken this way goes to the parent.
void BoxComponent::mouseWheelMove(const juce::MouseEvent &e, const juce::MouseWheelDetails &wheel)
{
    const InputSyms &s = isyms();
    kiv::patcherview::EventScope scope(KIV_EVENTVARIANT_MOUSE, box_);
    PatcherComponent *pc = patcherComponent_;
    void *v = view();
    if (pc->isLocked()) {
        using WheelFn = void *(*)(void *, void *, kiv_pt *, kiv_atom_long, double, double);
        void *ob = object_method_direct_getobject(box_, s.mousewheel);
        auto fn = reinterpret_cast<WheelFn>(object_method_direct_getmethod(box_, s.mousewheel));
        if (ob && fn) {
            kiv_pt p = boxPoint(e);
            fn(ob, v, &p, modifier_word(e.mods), double(wheel.deltaX), double(wheel.deltaY));
            return;
        }
    } else if (pc->draggedCords.empty() && has_method(box_, s.wantsunlockedinteraction) &&
               zgetfn(box_, s.mousewheeldirect)) {
        juce::Component::SafePointer<BoxComponent> self(this);
        kiv_pt p = boxPoint(e);
        const bool accepted = call_direct(box_, s.wantsunlockedinteraction, v, &p, modifier_word(e.mods));
        if (!self)
            return;
        if (accepted) {
            object_method(box_, s.mousewheeldirect, v, const_cast<juce::MouseEvent *>(&e),
                          const_cast<juce::MouseWheelDetails *>(&wheel));
            return;
        }
    }
    if (juce::Component *parent = getParentComponent())
        parent->mouseWheelMove(e.getEventRelativeTo(parent), wheel);
}

// JUCE asks this to choose the component under the mouse. The component is larger than its box, so
// the box's own hit test decides, and a miss lets the event reach what lies below.
bool BoxComponent::hitTest(int x, int y)
{
    if (!juce::Component::hitTest(x, y))
        return false;
    PatcherComponent *pc = patcherComponent_;
    const juce::Point<int> c = pc->canvas()->getLocalPoint(this, juce::Point<int>(x, y));
    kiv_pt p = pc->canvasToPatcher(c);
    const kiv_int32 flags = kiv::patcherview::input_state().modifiers().isAltDown() ? 8 : 0;
    return jbox_hittest(box_, view(), &p, flags, nullptr, nullptr) != 0;
}

// ---- keys and focus ----

bool BoxComponent::keyPressed(const juce::KeyPress &key)
{
    if (!patcherComponent_->boxMayTakeKeys(this))
        return false;
    kiv::patcherview::EventScope scope(KIV_EVENTVARIANT_KEYBOARD, box_);
    juce::Component::SafePointer<BoxComponent> self(this);
    PatcherComponent *pc = patcherComponent_;
    const HeldKey k{key.getKeyCode(), key.getModifiers(), key.getTextCharacter()};
    // Listed before the box answers, so that a focus loss during the message can still send the
    // keyup. A key the box declines is therefore listed too and also gets a keyup.
    g_heldKeys.push_back(k);
    long handled = 0;
    send_key(box_, isyms().key, view(), k, &handled);
    if (handled || !self) // (a box freed by its key took it)
        return true;
    // Escape that the box did not take moves the focus to the patcher component. False is still
    // returned, so JUCE offers the key further up.
    if (key.getKeyCode() == juce::KeyPress::escapeKey)
        pc->grabFocus();
    return false;
}

bool BoxComponent::keyStateChanged(bool)
{
    juce::Component::SafePointer<BoxComponent> self(this);
    kiv::patcherview::InputState &in = kiv::patcherview::input_state();
    const juce::ModifierKeys now = in.modifiers();
    // From the last entry to the first; each entry leaves the list before its
    // "keyup" is sent, since the box may free itself or take the focus away
    // (which empties the list) meanwhile.
    for (size_t i = g_heldKeys.size(); self && i-- > 0;) {
        // The list can shrink during a keyup. With three keys held, if the message for index 2
        // empties the list, indexes 1 and 0 are skipped here rather than read.
        if (i >= g_heldKeys.size())
            continue;
        const HeldKey k = g_heldKeys[i];
        // A change of modifiers counts as a release: if Shift and A were pressed together and
        // Shift is let go, the keyup for A is sent though A is still down. It carries the
        // modifiers from the press.
        if (in.keyDown(k.keyCode) && same_keys(k.mods, now))
            continue;
        g_heldKeys.erase(g_heldKeys.begin() + long(i));
        send_key(box_, isyms().keyup, view(), k, nullptr);
    }
    return false;
}

void BoxComponent::focusLost(FocusChangeType)
{
    juce::Component::SafePointer<BoxComponent> self(this);
    // Every held key gets its keyup, since this component will not see the real releases. Each
    // entry is taken out before its message, so a nested focus loss cannot report it twice.
    while (self && !g_heldKeys.empty()) {
        const HeldKey k = g_heldKeys.back();
        g_heldKeys.pop_back();
        send_key(box_, isyms().keyup, view(), k, nullptr);
    }
}

// Lets the box see and change a key before it is used. The key is rewritten in place even when the
// result is false; a box without a filter leaves it untouched and gives true.
bool BoxComponent::filterKey(juce::KeyPress &key)
{
    const InputSyms &s = isyms();
    using FilterFn = void *(*)(void *, void *, kiv_atom_long *, kiv_atom_long *, kiv_atom_long *);
    // (the direct method of a missing one is a do-nothing stand-in, never
    // null: a box without a filter is asked first)
    void *ob = object_method_direct_getobject(box_, s.keyfilter);
    if (!ob || !zgetfn(ob, s.keyfilter))
        return true;
    auto fn = reinterpret_cast<FilterFn>(object_method_direct_getmethod(box_, s.keyfilter));
    if (!fn)
        return true;
    kiv_atom_long code = key.getKeyCode(), mods = modifier_word(key.getModifiers()), ch = key.getTextCharacter();
    const bool r = fn(ob, view(), &code, &mods, &ch) != nullptr;
    // If the character is one of these after the filter ran, the rebuilt key carries 0 as its
    // text, while the key code stays as the filter left it.
    static const kiv_atom_long dropped[] = {28, 29, 30, 31, 11, 12, 1, 4, 127, 16};
    if (std::find(std::begin(dropped), std::end(dropped), ch) != std::end(dropped))
        ch = 0;
    int flags = 0;
    if (mods & KIV_MOD_SHIFT)
        flags |= juce::ModifierKeys::shiftModifier;
    // Command and Control both become JUCE's ctrl flag, so Shift with Command comes back as shift
    // plus ctrl. Modifiers other than these and Alt are lost.
    if (mods & (KIV_MOD_COMMAND | KIV_MOD_CONTROL))
        flags |= juce::ModifierKeys::ctrlModifier;
    if (mods & KIV_MOD_ALT)
        flags |= juce::ModifierKeys::altModifier;
    key = juce::KeyPress(int(code), juce::ModifierKeys(flags), juce::juce_wchar(ch));
    return r;
}

void BoxComponent::focusOfChildComponentChanged(FocusChangeType)
{
    // True also when a child has the focus, so moving it from one child to another runs the gained
    // branch again, not the lost one.
    if (hasKeyboardFocus(true))
        handleFocusGained();
    else
        handleFocusLost();
}

void BoxComponent::handleFocusGained()
{
    PatcherComponent *pc = patcherComponent_;
    // In an unlocked patcher the focus normally only changes the drawing. The box is told of it
    // when the patcher is locked, during an unlocked interaction, or when the box is unselected
    // and of the kind the patcher component locks by itself.
    if (!pc->isLocked() && !pc->isUnlockedInteraction() &&
        !(pc->autoLocksUnselectedBox(this) && !isSelected())) {
        repaint();
        return;
    }
    juce::Component::SafePointer<BoxComponent> self(this);
    if (zgetfn(box_, isyms().focusgained))
        object_method(box_, isyms().focusgained, view());
    if (!self)
        return;
    // Set even if the box has no focusgained method; it makes handleFocusLost send one matching
    // focuslost.
    focusSent = true;
    if (!ignoresTextField())
        startEditing();
}

void BoxComponent::handleFocusLost()
{
    PatcherComponent *pc = patcherComponent_;
    // Ends a forwarded interaction that the mouse release left open, with the same undoing as in
    // mouseUp.
    if (forwardTarget) {
        if (juce::Component *c = contained_.getComponent(); c && !pc->isLocked())
            c->setInterceptsMouseClicks(false, false);
        forwardTarget = nullptr;
        if (void *v = view(); v && !object_isnogood(v) && object_attr_get(v, isyms().unlockedinteraction))
            object_attr_setlong(v, isyms().unlockedinteraction, 0);
        pc->setActiveBox(nullptr);
    }
    repaint();
    if (focusSent) {
        // Cleared before the message, so a nested focus loss sends no second one and no member is
        // touched after the box has run.
        focusSent = false;
        if (zgetfn(box_, isyms().focuslost))
            object_method(box_, isyms().focuslost, view());
    }
}
