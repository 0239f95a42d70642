// The editing surface's mouse: the box handlers that decide whether a press
// on a box edits it or operates its object, the press record, the hover
// state, and the canvas's own presses (cords, window-size guides, the lasso,
// a new box on a double click, the hand scroll).
#include "patcherview/PatcherComponent.h"
#include "patcherview/surface_reads.h"

#include <kiv/kiv_atom.h>
#include <kiv/kiv_attr.h>
#include <kiv/kiv_eventcontext.h>
#include <kiv/kiv_jbox.h>
#include <kiv/kiv_jmouse.h>
#include <kiv/kiv_notify.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_patcher.h>
#include <kiv/kiv_preferences.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_sysmem.h>

#include "boxes/box_hittest.h"
#include "graphics/input/jinput_shared.h"
#include "patcher/controller/controller_extract.h"
#include "patcher/controller/jpatchercontroller.h"
#include "patcherview/BoxComponent.h"
#include "patcherview/ViewOverlays.h"
#include "patcherview/patcherview_init.h"
#include "patcherview/surface_seams.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>


using kiv::boxes::kHitBody;
using kiv::boxes::kHitEdit;
using kiv::boxes::kHitGrow;
using kiv::boxes::kHitInlet;
using kiv::boxes::kHitNone;
using kiv::boxes::kHitOutlet;

using kiv::patcherview::attr_long;

namespace {

// Interned symbols used by the mouse code, looked up by name once. msyms() fills the struct by
// position, so a new field must go at the same place in both lists; a mismatch still compiles and
// swaps symbols silently.
struct MouseSyms {
    kiv_symbol *locked, *autolockunselected, *operateselected, *unlockedinteraction, *ismappingenabled,
        *noautolockunselected, *mousemove, *startdrag, *enddrag, *segpatchcords, *selecttextonclick,
        *nummidpoints, *removesegment, *openrect, *devicewidth, *deviceheight, *cansizeopenrect, *owner,
        *updatecommand, *edit, *gridsnap, *gridsize, *extractbox, *dragtarget, *classnamespace,
        *nothing, *box;
};

const MouseSyms &msyms()
{
    // Built on the first call and not at program start, so gensym() is not run during static
    // initialisation.
    static const MouseSyms s{gensym("locked"),
                             gensym("autolockunselected"),
                             gensym("operateselected"),
                             gensym("unlockedinteraction"),
                             gensym("ismappingenabled"),
                             gensym("noautolockunselected"),
                             gensym("mousemove"),
                             gensym("startdrag"),
                             gensym("enddrag"),
                             gensym("segpatchcords"),
                             gensym("selecttextonclick_patching"),
                             gensym("nummidpoints"),
                             gensym("removesegment"),
                             gensym("openrect"),
                             gensym("devicewidth"),
                             gensym("deviceheight"),
                             gensym("cansizeopenrect"),
                             gensym("owner"),
                             gensym("updatecommand"),
                             gensym("edit"),
                             gensym("gridsnap"),
                             gensym("gridsize"),
                             gensym("extract box"),
                             gensym("dragtarget"),
                             gensym("classnamespace"),
                             gensym("nothing"),
                             gensym("box")};
    return s;
}

// Does nothing for a null or freed object or one without the attribute, so callers can set it
// unconditionally.
void set_attr_long(void *o, kiv_symbol *attr, long v)
{
    if (o && !object_isnogood(o) && object_attr_get(o, attr))
        object_attr_setlong(o, attr, v);
}

kiv_int32 modifier_word(const juce::ModifierKeys &m)
{
    return jkeyboard_translatemodifiers(m.getRawFlags(), 0);
}

// Maps each view to the surface that shows it. The pointers are not owned, so a surface has to
// unregister before it is destroyed.
std::unordered_map<void *, PatcherComponent *> &surfaces()
{
    static std::unordered_map<void *, PatcherComponent *> m;
    return m;
}

void notify_view(void *view, kiv_symbol *msg)
{
    if (view && !object_isnogood(view))
        object_notify(view, msg, nullptr);
}

// A hit on the outline is handled like one on the body when selecting, moving and offering the
// inspector button.
bool is_body(int hit)
{
    return hit == kHitBody || hit == kHitEdit;
}

} // namespace

// ---- finding the surface of a view ----

PatcherComponent *PatcherComponent::forView(void *view)
{
    // Uses find() and not the index operator, which would add an empty entry for an unknown view.
    auto it = surfaces().find(view);
    return it == surfaces().end() ? nullptr : it->second;
}

bool PatcherComponent::boxSelectedInView(void *view, void *box)
{
    PatcherComponent *pc = forView(view);
    BoxComponent *c = pc ? pc->getBoxComponent(box) : nullptr;
    // A view without a surface, or a box without a component in it, counts as not selected.
    return c && pc->selectedBoxes.isSelected(c);
}

// Adding replaces an earlier surface of the same view. Removing erases the entry only if it still
// points at pc, so an old surface that goes late does not unregister its successor.
void patchercomponent_register(PatcherComponent *pc, bool add)
{
    if (add)
        surfaces()[pc->view] = pc;
    else if (auto it = surfaces().find(pc->view); it != surfaces().end() && it->second == pc)
        surfaces().erase(it);
}

// ---- points ----

juce::Point<int> PatcherComponent::canvasPoint(const juce::MouseEvent &e) const
{
    // Events arrive in the coordinates of the box or canvas that received them; converting both to
    // canvas pixels lets a press and its drag be compared.
    return canvasComponent->getLocalPoint(e.eventComponent, e.getPosition());
}

kiv_pt PatcherComponent::canvasToPatcher(juce::Point<int> c) const
{
    // The origin is taken off before the inverse transform. With the origin at 100 and an inverse
    // that halves, canvas 300 becomes 200 and then patcher 100.
    float x = float(c.x - transform->originX), y = float(c.y - transform->originY);
    transform->inverse.transformPoint(x, y);
    return {double(x), double(y)};
}

void PatcherComponent::notifyListeners(void (PatcherComponentListener::*op)(PatcherComponent &))
{
    // Runs from the last listener to the first and checks the size again before each call, because
    // a listener may remove entries while it is being told.
    for (size_t i = listeners.size(); i-- > 0;)
        if (i < listeners.size())
            (listeners[i].get()->*op)(*this);
}

// ---- the queries ----

bool PatcherComponent::autoLocksUnselectedBox(BoxComponent *box) const
{
    if (!attr_long(view, msyms().autolockunselected))
        return false;
    // Without a box only the view's attribute counts. With one, its object, or the box itself if
    // it has none, can opt out by answering noautolockunselected with nonzero.
    if (box && box->box()) {
        kiv_jbox *b = box->box();
        void *ob = b->b_object ? b->b_object : b;
        if (zgetfn(ob, msyms().noautolockunselected) && object_method(ob, msyms().noautolockunselected))
            return false;
    }
    return true;
}

// True when a press should reach the box's object instead of editing the box. A null box counts as
// unselected, so it is operated whenever the view locks unselected boxes.
bool PatcherComponent::isBoxOperated(BoxComponent *box) const
{
    return isUnlockedInteraction() || isLocked() ||
           (autoLocksUnselectedBox(box) && !(box && selectedBoxes.isSelected(box)));
}

// In mapping mode keys are kept from the boxes, even from those that are being operated.
bool PatcherComponent::wantsBoxKey(BoxComponent *box) const
{
    return isBoxOperated(box) && !attr_long(view, msyms().ismappingenabled);
}

// ---- the press record and the history ----

void PatcherComponent::recordPress(const juce::MouseEvent &e, juce::Component *component)
{
    // The input source is stored along with the component so that isSamePress() can tell this
    // press from a second finger or another pointer.
    pressActive = true;
    pressedComponent = component;
    kiv::patcherview::input_state().eventSource(e, &pressSourceType, &pressSourceIndex);
    pressTime = juce::Time::getMillisecondCounter();
}

bool PatcherComponent::isSamePress(const juce::MouseEvent &e) const
{
    // Without a running press no drag or release matches, so stray ones are dropped by the
    // handlers.
    if (!pressActive)
        return false;
    int type = 0, index = 0;
    kiv::patcherview::input_state().eventSource(e, &type, &index);
    return type == pressSourceType && index == pressSourceIndex;
}

// Ends the press but leaves pressKind as it is; the release handlers move that to lastPressKind
// themselves.
void PatcherComponent::clearPress()
{
    pressedComponent = nullptr;
    pressActive = false;
    pressSourceIndex = -1;
}

void PatcherComponent::addMouseHistoryPoint(juce::Point<int> c)
{
    const kiv_pt p = canvasToPatcher(c);
    // The newest point is at the front; an eleventh point pushes out the oldest.
    mouseHistory.insert(mouseHistory.begin(), kiv_pt{double(float(p.x)), double(float(p.y))});
    if (mouseHistory.size() > 10)
        mouseHistory.pop_back();
}

void PatcherComponent::repaintLasso()
{
    // A rectangle of zero size stands for no lasso; a real one is at least 1 by 1 pixel. The extra
    // pixel around it covers the outline.
    if (lassoRect.getWidth() == 0 && lassoRect.getHeight() == 0)
        return;
    content->repaint(content->getLocalArea(canvasComponent.get(), lassoRect.expanded(1)));
}

// ---- the box handlers ----

bool PatcherComponent::boxMouseMove(const juce::MouseEvent &e, BoxComponent *box)
{
    const juce::Point<int> c = canvasPoint(e);
    // In this and the other box handlers, true hands the event to the box's object and false means
    // the surface has dealt with it. During a press the hover state is left untouched.
    if (pressActive)
        return isLocked();
    // While cords follow the mouse, a move over a box only moves them; no hover or inspector
    // button is worked out.
    if (connectionMode >= 1 || !draggedCords.empty()) {
        lastMousePoint = c;
        if (!draggedCords.empty()) {
            addMouseHistoryPoint(c);
            moveDraggedPatchlines(c);
        }
        return false;
    }
    if (isLocked())
        return true;
    long segment = 0;
    PatchlineComponent *cord = hitTestPatchlines(e, &segment);
    kiv_pt p = canvasToPatcher(c);
    kiv_int32 hit = 0, index = 0;
    jbox_hittest(box->box(), view, &p, modifier_word(e.mods), &hit, &index);
    // A cord lying over a box wins the hover, except on an inlet or outlet, which must stay
    // reachable for connecting.
    if (cord && hit != kHitInlet && hit != kHitOutlet) {
        setHoverTarget(cord, kHoverCord, int(segment));
        return false;
    }
    updateInspectorButton(e, box, hit);
    // Tested before the hover target is set, so an object that follows the mouse gets the move
    // without the box showing an editing hover.
    if (autoLocksUnselectedBox(box) && is_body(hit) && zgetfn(box->box(), msyms().mousemove))
        return true;
    // Only the outline hit is translated. The other hit codes are passed on as hover kinds
    // unchanged, so those two sets of constants have to keep agreeing.
    const int kind = hit == kHitEdit ? kHoverBoxFrame : hit;
    setHoverTarget(hit ? box : nullptr, kind, index);
    return false;
}

// Shown in patching mode for a body or outline hit with no shift, control or
// alt, while at most one box is selected, over a box whose object can be
// inspected and that is not being edited; else taken away.
void PatcherComponent::updateInspectorButton(const juce::MouseEvent &e, BoxComponent *box, kiv_int32 hit)
{
    void *b = box->box();
    // A box without an object of its own still qualifies if its dragtarget method returns
    // something.
    const bool inspectable = jbox_get_object(b) || (zgetfn(b, msyms().dragtarget) &&
                                                    object_method(b, msyms().dragtarget, nullptr) != nullptr);
    const bool wanted = inspectable && !isPresentation() && editBox != box && is_body(hit) && !e.mods.isShiftDown() &&
                        !e.mods.isCtrlDown() && !e.mods.isAltDown() && box->acceptsInspectorButton(e) &&
                        selectedBoxes.getNumSelected() <= 1;
    if (!wanted) {
        removeInspectorButton();
        return;
    }
    // Keeps the button that is already there; otherwise each mouse move over the box would rebuild
    // it.
    if (inspectorButtonShown() && transientOverlayBox == box)
        return;
    // transientOverlay owns the button and guideLayer only shows it. It is added to the layer
    // before updateTransform(), and taking its place in transientOverlay destroys any earlier
    // overlay.
    auto button = std::make_unique<InspectorButtonComponent>(box);
    guideLayer->addAndMakeVisible(button.get());
    button->updateTransform();
    transientOverlay = std::move(button);
    transientOverlayBox = box;
}

bool PatcherComponent::inspectorButtonShown() const
{
    // transientOverlay can hold other kinds of overlay, so the type is checked;
    // removeInspectorButton() relies on this to leave those alone.
    return dynamic_cast<InspectorButtonComponent *>(transientOverlay.get()) != nullptr;
}

void PatcherComponent::removeInspectorButton()
{
    if (!inspectorButtonShown())
        return;
    transientOverlay.reset();
    transientOverlayBox = nullptr;
}

void PatcherComponent::endPressAfterMenu()
{
    // A menu can swallow the release that would have ended the press, so it is ended here. If the
    // mouse is still dragging, the ordinary release is still to come and does it.
    if (!pressActive || juce::Desktop::getInstance().getMainMouseSource().isDragging())
        return;
    clearPress();
    notify_view(view, msyms().enddrag);
}

bool PatcherComponent::boxMouseEnter(const juce::MouseEvent &, BoxComponent *box)
{
    // Locked, or unselected in a view that locks such boxes, the box gets the event. Otherwise the
    // hover is announced, unless a press is running.
    if (isLocked() || (autoLocksUnselectedBox(box) && !selectedBoxes.isSelected(box)))
        return true;
    if (!pressActive)
        notifyListeners(&PatcherComponentListener::boxHoverBegan);
    return false;
}

bool PatcherComponent::boxMouseExit(const juce::MouseEvent &e, BoxComponent *box)
{
    if (pressActive)
        return isLocked();
    // A touch has no pointer that moves on to something else, so its hover target is kept.
    if (!e.source.isTouch())
        setHoverTarget(nullptr, kHoverNone, 0);
    // Only a box being edited gets its cursor put back; an operated one receives the exit itself
    // and looks after its own pointer.
    if (!isUnlockedInteraction() && !autoLocksUnselectedBox(box) && !isLocked()) {
        if (box->getMouseCursor() != juce::MouseCursor::NormalCursor) {
            box->setMouseCursor(juce::MouseCursor::NormalCursor);
            if (box->isShowing())
                box->updateMouseCursor();
        }
        return false;
    }
    return true;
}

// Decides whether a press operates the box's object (returns true) or edits the box (returns
// false). For an edit it selects, prepares text editing or notes a cord to start; moving, sizing
// and cord making wait for boxMouseDrag(), and deselecting or text editing for boxMouseUp().
bool PatcherComponent::boxMouseDown(const juce::MouseEvent &e, BoxComponent *box, int hit, int index,
                                    bool forceOperate)
{
    const MouseSyms &s = msyms();
    kiv::patcherview::EventScope scope(KIV_EVENTVARIANT_MOUSE, box ? box->box() : nullptr);
    // Ending an edit or showing a menu can delete the box, so this weak pointer is checked
    // afterwards.
    juce::Component::SafePointer<BoxComponent> hold(box);
    const juce::Point<int> c = canvasPoint(e);
    const bool ignore = jbox_get_ignoreclick(box->box()) != 0;
    const bool locked = isLocked();
    const bool autolocked = autoLocksUnselectedBox(box);
    // A second press during a running one must not overwrite the press record, or the first
    // release would no longer match.
    if (pressActive)
        return locked || autolocked;
    if (cordContinued && !draggedCords.empty() && !locked) {
        // a cord continued after a Shift release is laid by this click
        completeCordDrag(e);
        return false;
    }
    // 3: the press
    cordChangedThisPress = false;
    // Recorded before the view is told of the start, which is paired with the enddrag sent when
    // the press ends.
    recordPress(e, box);
    pressWhileLocked = locked;
    notify_view(view, s.startdrag);
    pressPoint = c;
    rightClickSeen = false;
    // 4: operate or edit
    const bool ctrl = e.mods.isCtrlDown(), shift = e.mods.isShiftDown(), alt = e.mods.isAltDown();
    bool edit = false;
    if (!locked) {
        // A box that ignores clicks can still be selected when unlocked, and while cords are being
        // connected a press belongs to them. Otherwise Ctrl or forceOperate leaves edit false, so
        // the object is operated.
        if (ignore || connectionMode > 0)
            edit = true;
        else if (!ctrl && !forceOperate) {
            // Inlets, outlets, the grow corner and the outline are for editing, even on a box that
            // is active.
            const bool part = hit == kHitInlet || hit == kHitOutlet || hit == kHitGrow || hit == kHitEdit;
            const bool selected = selectedBoxes.isSelected(box);
            const bool active = activeBox.getComponent() == box;
            // With autolock on, a plain press on the body of an unselected box operates it. The
            // same press edits if the box is selected and operateselected is 0, or if Shift or Alt
            // is held. Without autolock a body press edits, unless the box is active.
            edit = part || (!active && (!autolocked || hit != kHitBody ||
                                        (attr_long(view, s.operateselected) == 0 && selected) || shift || alt));
        }
    }
    if (!edit) {
        // 5: the box takes the press
        set_attr_long(view, s.unlockedinteraction, 1);
        // unlockedinteraction stays set for the length of the press; boxMouseUp() puts it back to
        // 0.
        return true;
    }
    // 6: an edit
    if (hit != kHitInlet && hit != kHitOutlet && sizingTarget.getComponent() != box) {
        // Both boxes are refreshed, because the old target gives up its sizing handles as the new
        // one gains them.
        BoxComponent *was = sizingTarget.getComponent();
        sizingTarget = box;
        selectedBoxes.refreshSizingHandles(was);
        selectedBoxes.refreshSizingHandles(box);
    }
    // The drag and release handlers work from these stored values, not from a new hit test, so the
    // gesture keeps its meaning as the pointer leaves the box.
    pressKind = hit;
    pressIndex = index;
    pressMods = e.mods;
    removeInspectorButton();
    long segment = 0;
    PatchlineComponent *cord = hitTestPatchlines(e, &segment);
    if (connectionMode <= 0) {
        // With the cord layer hidden a new cord could not be seen, so a press on an inlet or
        // outlet is treated as one on the outline.
        if ((hit == kHitInlet || hit == kHitOutlet) && !cordLayer->isVisible())
            hit = pressKind = kHitEdit;
        // Skipped when a cord lies over the body: that press is for the cord and must not end text
        // editing or change the box hover.
        if (hit == kHitInlet || hit == kHitOutlet || hit == kHitGrow || !cord) {
            if (editBox) {
                if (editBox != box)
                    editBox->endEditing();
                else if (hit != kHitGrow && hit != kHitOutlet) {
                    // Ending the edit may replace the component, so box and hold are moved to the
                    // one found afterwards. With none left the press is over.
                    BoxComponent *after = endEditingAndFindBox();
                    if (!after) {
                        clearPress();
                        return false;
                    }
                    box = after;
                    hold = after;
                }
            }
            setHoverTarget(box, hit == kHitEdit ? kHoverBoxFrame : hit, index);
            pressMods = e.mods;
            duplicated = false;
        }
        if (hit == kHitOutlet || (hit == kHitInlet && !e.mods.isRightButtonDown())) {
            selectedBoxes.deselectAll();
            selectedCords.deselectAll();
            bool segmented = preferences_getlong(s.segpatchcords) != 0;
            // Shift reverses the preference for this one cord: with segmented cords on, Shift
            // gives an unsegmented one.
            if (shift)
                segmented = !segmented;
            segmentedCords = segmented;
            cordsFromOutlet = hit == kHitOutlet;
            // cords are made by the cord-making part; the start waits for the
            // first drag step
            pendingCordStart = true;
        } else if (hit == kHitInlet) {
            // the right button: the inlet's menu, in a patcher of boxes
            kiv_symbol *ns = patcher ? object_attr_getsym(patcher, msyms().classnamespace) : nullptr;
            if (!ns || !ns->name[0] || ns == msyms().nothing || ns == msyms().box) {
                box->showInletMenu(view);
                // The menu may have deleted the box; nothing below may touch it then, so the press
                // is dropped here.
                if (!hold) {
                    clearPress();
                    return false;
                }
                endPressAfterMenu();
                if (!pressActive)
                    return false;
            }
        } else if (hit != kHitNone && !is_body(hit)) {
            // a grow press: nothing more until the drag
        } else if (is_body(hit) && !cord) {
            const bool selected = selectedBoxes.isSelected(box);
            if (!shift || alt) {
                // A box that is already selected keeps the whole selection, so that dragging it
                // moves all selected boxes. A third click selects again regardless.
                if (!selected || e.getNumberOfClicks() == 3) {
                    selectedCords.deselectAll();
                    // A grouped box selects its group; false means there is no group, so the box
                    // is selected alone and the anchor forgotten.
                    if (!selectBoxGroup(box, nullptr)) {
                        std::vector<SelectableComponent *> only{box};
                        selectedBoxes.replaceSelection(only);
                        groupAnchor = nullptr;
                    }
                }
                const bool canEdit = box->canStartEditing();
                // Editing is only prepared here and starts on release, so a drag does not open the
                // editor. Unless the preference is set, the first click selects and a later one
                // edits. On an autolocked box that handles double clicks, only a first click
                // qualifies.
                startEditOnUp = canEdit && (selected || preferences_getlong(s.selecttextonclick)) && !shift &&
                                !ctrl && !alt &&
                                (e.getNumberOfClicks() == 1 || !autolocked || !box->handlesDoubleClick());
            } else if (!selected) {
                // Shift adds to the selection, so the group is appended to a copy of the current
                // one before replacing it.
                std::vector<SelectableComponent *> list(selectedBoxes.begin(), selectedBoxes.end());
                if (selectBoxGroup(box, &list))
                    selectedBoxes.replaceSelection(list);
                else
                    selectedBoxes.addToSelection(box);
                // Keeps the Shift branch of boxMouseUp() from deselecting the box that this same
                // click has just added.
                selectionChangedThisPress = true;
            }
        } else if (cord) {
            pressPatchline(e, cord, segment);
        }
    } else if (activeBox.getComponent() != box && !ctrl) {
        // 7: a click while cords follow the mouse lays them down
        lastMousePoint = c;
        endCordDrag(true);
        connectionMode = 0;
    } else {
        // 8
        endCordDrag(true);
        connectionMode = 0;
    }
    // Starts the drag comparison at the press point, so the first drag step waits until the
    // pointer has really moved.
    lastMousePoint = pressPoint;
    return false;
}

bool PatcherComponent::boxMouseDrag(const juce::MouseEvent &e, BoxComponent *box)
{
    kiv::patcherview::EventScope scope(KIV_EVENTVARIANT_MOUSE, box ? box->box() : nullptr);
    // A modal component blocks the drag unless it is this surface, contains it, or lets the event
    // through.
    if (juce::Component *modal = juce::Component::getCurrentlyModalComponent())
        if (modal != this && !modal->isParentOf(this) && !modal->canModalEventBeSentToComponent(this))
            return false;
    if (!isSamePress(e))
        return isLocked() || autoLocksUnselectedBox(box);
    if (isUnlockedInteraction())
        return true;
    // Scrolling shifts the canvas under a pointer that stands still, so the canvas point is read
    // after it.
    autoScrollForDrag(e);
    const juce::Point<int> c = canvasPoint(e);
    if (c != lastMousePoint) {
        const kiv_pt now = canvasToPatcher(c), start = canvasToPatcher(pressPoint);
        // The distance from the press point, not from the last step: a drag 10 and then 5 units to
        // the right passes 10 and then 15.
        const double dx = now.x - start.x, dy = now.y - start.y;
        if (pendingCordStart) {
            pendingCordStart = false;
            // A press on an outlet without movement makes no cord; the first real step creates it.
            startNewCord(box->box(), pressIndex, pressKind == kHitOutlet);
        }
        if (!draggedCords.empty()) {
            addMouseHistoryPoint(c);
            moveDraggedPatchlines(c);
        }
        if (connectionMode < 1 && draggedCords.empty()) {
            if (is_body(pressKind)) {
                if (!pressMods.isAltDown() || duplicated) {
                    // A Shift drag takes a single box out of its connections if the patcher allows
                    // it. The open transaction keeps later steps from extracting it again.
                    if (selectedBoxes.getNumSelected() == 1 && !transactionOpen && pressMods.isShiftDown() &&
                        canExtractBox(box)) {
                        jpatchercontroller_begintransaction(controller, msyms().extractbox);
                        transactionOpen = true;
                        extractBox(box);
                    }
                } else {
                    // Set on the first Alt step, so later steps go past this branch and only move
                    // the copies. Copying and moving share the transaction that boxMouseUp()
                    // closes.
                    duplicated = true;
                    if (!transactionOpen) {
                        jpatchercontroller_begincommandtransaction(controller, gensym("dup"));
                        transactionOpen = true;
                    }
                    duplicateSelectionInPlace();
                }
                if (!moving)
                    beginMoveSelection(true);
                moveSelectionBy(dx, dy);
                updateCordInsertHover();
            } else if (pressKind == kHitGrow) {
                if (!sizing) {
                    // A box whose text is being edited is sized by itself, whatever is selected.
                    if (editBox) {
                        kiv_atom a;
                        atom_setobj(&a, editBox->box());
                        beginSizing(1, &a, 4);
                    } else {
                        beginSizingSelection(4);
                    }
                }
                sizeBoxesBy(dx, dy);
            }
        }
    }
    lastMousePoint = c;
    return false;
}

bool PatcherComponent::boxMouseUp(const juce::MouseEvent &e, BoxComponent *box)
{
    kiv::patcherview::EventScope scope(KIV_EVENTVARIANT_MOUSE, box ? box->box() : nullptr);
    // (the release made for a pressed box that is going ends its press,
    // whatever source pressed)
    const bool ending = box && box->going() && pressActive && pressedComponent.getComponent() == box;
    if (!ending && !isSamePress(e))
        return isLocked();
    // The end of an operated press: the object gets the release, and none of the editing steps
    // below apply.
    if (!ending && isUnlockedInteraction()) {
        set_attr_long(view, msyms().unlockedinteraction, 0);
        clearPress();
        notify_view(view, msyms().enddrag);
        endDragSent++;
        return true;
    }
    if (ending && isUnlockedInteraction())
        set_attr_long(view, msyms().unlockedinteraction, 0);
    // A box that is going only ends its press: no text editing, no cord.
    const bool live = box && !box->going() && pressedComponent.getComponent() == box;
    const bool wasCord = !draggedCords.empty();
    // A plain click, meaning a press on the body that neither moved, sized nor copied anything. It
    // may start text editing, or with Shift take an already selected box out of the selection.
    if (connectionMode < 1 && live && !pendingCordStart && is_body(pressKind) && !moving && !sizing &&
        !duplicated && !isLocked()) {
        if (!e.mods.isShiftDown()) {
            if (startEditOnUp && !e.mods.isAltDown() && !e.mods.isRightButtonDown() && box->startEditing())
                editsStarted++;
        } else if (!selectionChangedThisPress) {
            selectedBoxes.deselect(box);
        }
    }
    // Worked out before pressKind is cleared just below; it is stored in rightClickSeen once the
    // press has ended.
    const bool rightSeen = is_body(pressKind) && e.mods.isRightButtonDown() && !e.mods.isAltDown() &&
                           connectionMode < 1;
    // Kept so that mouseUp() on the canvas can tell whether the click before it was on empty
    // canvas.
    lastPressKind = pressKind;
    pressKind = 0;
    pressIndex = 0;
    pressDetail = 0;
    pendingCordStart = startEditOnUp = selectionChangedThisPress = false;
    if (sizing)
        endSizing();
    // Runs while the move is still open, so the insertion falls inside the same gesture.
    if (moving && live)
        insertBoxIntoCord();
    clearCordInsertHover();
    if (moving || !transformBoxes.empty())
        endMove();
    duplicated = false;
    transformRunning = false;
    // Closed after sizing, insertion and moving have finished, so their last changes still belong
    // to the transaction.
    if (transactionOpen) {
        jpatchercontroller_endtransaction(controller);
        transactionOpen = false;
    }
    // Listeners hear of the release only if no cord was being made; wasCord was read earlier for
    // that reason.
    if (!wasCord)
        for (size_t i = listeners.size(); i-- > 0;)
            listeners[i]->mouseReleased(*this);
    if (wasCord) {
        // a cord being made is completed, or let go for a going box
        if (live)
            completeCordDrag(e);
        else
            endCordDrag(true);
    }
    notify_view(view, msyms().enddrag);
    endDragSent++;
    clearPress();
    rightClickSeen = rightSeen;
    return false;
}

bool PatcherComponent::boxMouseDoubleClick(const juce::MouseEvent &e, BoxComponent *box)
{
    if (!e.source.isMouse())
        return isLocked();
    const bool ctrl = e.mods.isCtrlDown();
    if (!isLocked() && !ctrl) {
        // An ungrouped box is selected alone and remembered in doubleClickedBox. A grouped one
        // falls through, and the test below decides whether its object gets the double click.
        if (!jboxgroup_ofbox(box->box())) {
            std::vector<SelectableComponent *> only{box};
            selectedBoxes.replaceSelection(only);
            doubleClickedBox = box;
            return false;
        }
        doubleClickedBox = nullptr;
    }
    return (autoLocksUnselectedBox(box) && box->handlesDoubleClick()) || isLocked() || ctrl ||
           activeBox.getComponent() == box;
}

// The selection copied onto itself (the controller places nothing), the
// copies becoming the selection.
void PatcherComponent::duplicateSelectionInPlace()
{
    kiv_atom_long ac = 0;
    kiv_atom *av = nullptr;
    getSelectedBoxesAsAtoms(&ac, &av);
    if (ac > 0 && controller) {
        // The boxes there before the copy. Whatever is found afterwards and not in this list is a
        // copy.
        std::vector<void *> before;
        for (const auto &c : boxComponents)
            before.push_back(c->box());
        kiv_atom one, rv, old;
        atom_setlong(&one, 1);
        // Switches the usual shift of pasted copies off; the earlier value comes back in old and
        // is restored after duplicating.
        object_method_typed(controller, gensym("disableoffset"), 1, &one, &old);
        object_method_typed(controller, gensym("duplicate"), ac, av, &rv);
        object_method_typed(controller, gensym("disableoffset"), 1, &old, &rv);
        std::vector<SelectableComponent *> copies;
        for (const auto &c : boxComponents)
            if (std::find(before.begin(), before.end(), c->box()) == before.end())
                copies.push_back(c.get());
        // If nothing was copied, the old selection stays.
        if (!copies.empty())
            selectedBoxes.replaceSelection(copies);
    }
    sysmem_freeptr(av);
}

// ---- seams ----

void PatcherComponent::addGroupOfBox(BoxComponent *box, std::vector<SelectableComponent *> &list)
{
    groupRuleAsked++;
    // A box without a group is appended by itself, so the list gains it either way.
    if (!selectBoxGroup(box, &list))
        list.push_back(box);
}

// Returns false if the box has no group, leaving the selection to the caller. Given out, it only
// appends boxes and changes no selection; without it, it selects them directly.
bool PatcherComponent::selectBoxGroup(BoxComponent *box, std::vector<SelectableComponent *> *out)
{
    void *group = box ? jboxgroup_ofbox(box->box()) : nullptr;
    kiv_atom_long ac = 0;
    kiv_atom *av = nullptr;
    if (!group || jboxgroup_getboxes(group, &ac, &av) != 0 || ac < 1) {
        sysmem_freeptr(av);
        return false;
    }
    // True if the box clicked last belongs to this same group. With A and B grouped, a first call
    // for A takes both; a following call for B takes B alone.
    bool anchored = false;
    for (kiv_atom_long i = 0; groupAnchor && i < ac; i++)
        anchored |= atom_getobj(av + i) == groupAnchor->box();
    if (anchored) {
        // a second click inside the selected group: this box alone
        kiv_atom one;
        atom_setobj(&one, box->box());
        if (out)
            out->push_back(box);
        else
            selectBoxes(1, &one);
    } else if (out) {
        // Group members without a component on this surface are skipped.
        for (kiv_atom_long i = 0; i < ac; i++)
            if (BoxComponent *c = getBoxComponent(atom_getobj(av + i)))
                out->push_back(c);
    } else {
        selectBoxes(ac, av);
    }
    // the box whose group this click selected
    groupAnchor = box;
    sysmem_freeptr(av);
    return true;
}

bool PatcherComponent::canExtractBox(BoxComponent *box)
{
    extractAsked++;
    return box && jpatcher_canextractbox(patcher, box->box()) != 0;
}

void PatcherComponent::extractBox(BoxComponent *box)
{
    if (box)
        jpatcher_extractbox(patcher, box->box());
}

// ---- hover ----

// (setHoverTarget is in PatcherComponent.cpp)

// ---- cords under the mouse and the window-size guides ----

PatchlineComponent *PatcherComponent::hitTestPatchlines(const juce::MouseEvent &e, long *segment)
{
    *segment = 0;
    // A handle under the mouse decides the cord at once, with the segment left at 0, before any
    // line is tested.
    if (juce::Component *h = handleUnderMouse.getComponent())
        for (const auto &c : cordComponents)
            for (const auto &hc : c->handles())
                if (hc.get() == h)
                    return c.get();
    if (!cordLayer->isVisible())
        return nullptr;
    // (the event in the cord layer's pixels once: cords sit in it untransformed)
    const juce::Point<int> inLayer = cordLayer->getLocalPoint(e.eventComponent, e.getPosition());
    // Writes the segment only on a hit, so a miss leaves the 0 set at the start.
    auto test = [&](PatchlineComponent *c) {
        if (!c || !c->isVisible())
            return false;
        // A cord sitting untransformed in the layer needs only a subtraction from the point
        // converted once; any other goes through the full conversion.
        const juce::Point<int> p = c->getParentComponent() == cordLayer.get() && !c->isTransformed()
                                       ? inLayer - c->getPosition()
                                       : c->getLocalPoint(e.eventComponent, e.getPosition());
        long index = 0;
        if (!c->hitTestPoint(p.x, p.y, &index))
            return false;
        *segment = index;
        return true;
    };
    // Selected cords are tested first, so where cords overlap the selected one keeps being hit.
    for (int i = 0; i < selectedCords.getNumSelected(); i++)
        if (auto *c = dynamic_cast<PatchlineComponent *>(selectedCords.getSelectedItem(i)); test(c))
            return c;
    for (const auto &c : cordComponents)
        if (test(c.get()))
            return c.get();
    return nullptr;
}

void PatcherComponent::hitTestWindowGuides(const juce::MouseEvent &e, bool *right, bool *bottom, bool *device)
{
    const MouseSyms &s = msyms();
    // Both edges may be dragged unless the owner of the view objects; its method writes its
    // answers through these two pointers. If it refuses the bottom edge, the device width is used
    // instead of the window rectangle.
    char rightOk = 1, bottomOk = 1;
    *device = false;
    if (void *owner = view && !object_isnogood(view) && object_attr_get(view, s.owner)
                          ? object_attr_getobj(view, s.owner)
                          : nullptr;
        owner && !object_isnogood(owner) && zgetfn(owner, s.cansizeopenrect)) {
        object_method(owner, s.cansizeopenrect, &rightOk, &bottomOk);
        if (!bottomOk)
            *device = true;
    }
    // An edge is hit within 2 patcher units. A width of 640 catches x from 638 to 642, and only
    // above the height plus 2. A width or height of 0, as when the attribute is missing, cannot be
    // hit.
    const kiv_pt p = canvasToPatcher(canvasPoint(e));
    double w = 0, h = 0;
    if (*device) {
        w = patcher && object_attr_get(patcher, s.devicewidth) ? object_attr_getfloat(patcher, s.devicewidth) : 0;
        h = patcher && object_attr_get(patcher, s.deviceheight) ? object_attr_getfloat(patcher, s.deviceheight) : 0;
    } else {
        kiv_rect r{0, 0, 0, 0};
        if (patcher && object_attr_get_rect(patcher, s.openrect, &r) == 0) {
            w = r.width;
            h = r.height;
        }
    }
    *right = rightOk && w > 0 && std::fabs(p.x - w) <= 2 && (h < 1 || p.y < h + 2);
    *bottom = bottomOk && h != 0 && std::fabs(p.y - h) <= 2 && (w < 1 || p.x < w + 2);
}

void PatcherComponent::pressPatchline(const juce::MouseEvent &e, PatchlineComponent *cord, long segment)
{
    pressKind = kHoverCord;
    pressMods = e.mods;
    // Replaces the box recorded by boxMouseDown(). boxMouseUp() then no longer finds its own box
    // there and starts no text editing.
    pressedComponent = cord;
    notifyListeners(&PatcherComponentListener::cordPressed);
    kiv_atom line;
    atom_setobj(&line, cord->getObject());
    // Ctrl removes a bend: a press on segment 1 passes index 0, one on segment 2 passes index 1.
    // Segment 0 is excluded, as it would give -1.
    if (e.mods.isCtrlDown() && segment >= 1) {
        jpatchercontroller_removesegment(controller, &line, kiv_int32(segment - 1));
        cordChangedThisPress = true;
        return;
    }
    const bool right = e.mods.isRightButtonDown();
    if (!e.mods.isShiftDown()) {
        // Pressing a cord that is already selected keeps the selection as it is.
        if (!selectedCords.isSelected(cord)) {
            selectedCords.deselectAll();
            selectedBoxes.deselectAll();
            groupAnchor = nullptr;
            selectedCords.addToSelection(cord);
        }
        if (right) {
            rightClickToggle = !rightClickToggle;
            return;
        }
        const long n = attr_long(cord->getObject(), msyms().nummidpoints);
        // Only segments between two midpoints can be moved: with 3 midpoints, segments 1 and 2.
        // The transaction opened here spans the drag and is closed on release.
        if (segment >= 1 && segment < n) {
            segmentCord = cord;
            segmentIndex = int(segment);
            if (!transactionOpen) {
                jpatchercontroller_begintransaction(controller, gensym("movesegment"));
                transactionOpen = true;
            }
            firstSegmentStep = true;
        }
        return;
    }
    if (!selectedCords.isSelected(cord)) {
        selectedCords.addToSelection(cord);
        // Tells mouseUp() that this press added the cord; without it the Shift release would
        // deselect the cord at once.
        cordAddedThisPress = true;
    }
    if (right && selectedCords.getNumSelected() > 0)
        rightClickToggle = !rightClickToggle;
}

void PatcherComponent::dragPatchlineSegment(juce::Point<int> c)
{
    transformRunning = true;
    // Each step sends the distance from the last point, unlike moving boxes, which uses the
    // distance from the press point. lastMousePoint must therefore be updated on each step.
    const kiv_pt a = canvasToPatcher(c), b = canvasToPatcher(lastMousePoint);
    // The cord may have been deleted during the drag; then only the mouse state is kept up to
    // date.
    if (PatchlineComponent *cord = segmentCord.getComponent()) {
        kiv_atom line;
        atom_setobj(&line, cord->getObject());
        jpatchercontroller_movesegment(controller, &line, firstSegmentStep ? 1 : 0, segmentIndex, a.x - b.x,
                                       a.y - b.y);
    }
    firstSegmentStep = false;
    lastMousePoint = c;
    addMouseHistoryPoint(c);
}

void PatcherComponent::newObjectAtMouse(const juce::MouseEvent &e)
{
    kiv_pt p = canvasToPatcher(canvasPoint(e));
    if (attr_long(view, msyms().gridsnap)) {
        // Stays 0 if the patcher has no usable grid size, and the point is then not snapped.
        double g = 0;
        if (patcher && object_attr_get(patcher, msyms().gridsize)) {
            kiv_atom_long ac = 0;
            kiv_atom *av = nullptr;
            if (object_attr_getvalueof(patcher, msyms().gridsize, &ac, &av) == 0 && ac > 0)
                g = atom_getfloat(av);
            sysmem_freeptr(av);
        }
        if (g > 0)
            for (double *c : {&p.x, &p.y}) {
                // Rounds to the nearest grid line on either side of zero. With g = 15, 22 becomes
                // 29.5 - 14.5 = 15, 23 becomes 30.5 - 0.5 = 30, and -23 becomes -30.
                const double v = *c > 0 ? *c + g / 2 : *c - g / 2;
                *c = v - std::fmod(v, g);
            }
    }
    // A point at exactly 0, 0 is replaced by the centre of the visible part.
    if (p.x == 0 && p.y == 0)
        patcherview_visiblecentre(view, &p.x, &p.y);
    newObjectsMade++;
    patcherview_newobjectat(view, &p);
}

// ---- the canvas's own presses ----

void PatcherComponent::mouseDown(const juce::MouseEvent &e)
{
    kiv::patcherview::EventScope scope(KIV_EVENTVARIANT_MOUSE, view);
    if (pressActive)
        return;
    const juce::Point<int> c = canvasPoint(e);
    cordChangedThisPress = false;
    recordPress(e, this);
    if (content && content->isShowing())
        content->grabKeyboardFocus();
    rightClickToggle = cordAddedThisPress = false;
    pressPoint = lastMousePoint = c;
    clearMouseHistory();
    addMouseHistoryPoint(c);
    // Starts at zero size, which repaintLasso() takes as nothing to draw.
    lassoRect = {c.x, c.y, 0, 0};
    setActiveBox(nullptr);
    const bool shift = e.mods.isShiftDown(), ctrl = e.mods.isCtrlDown(), right = e.mods.isRightButtonDown();
    // A locked canvas offers just the hand scroll, and startdrag is not sent. pressWhileLocked
    // makes mouseUp() take its locked path even if the mode changes before the release.
    if (isLocked()) {
        pressWhileLocked = true;
        if (shift && ctrl) {
            handScroll = true;
            handScrollPoint = {0, 0};
        }
        return;
    }
    pressWhileLocked = false;
    notify_view(view, msyms().startdrag);
    // Cords left following the mouse by an earlier press take this click before selection or
    // guides are looked at.
    if (!draggedCords.empty()) {
        if (segmentedCords && e.mods.isAltDown()) {
            const long n = attr_long(draggedCords.front(), msyms().nummidpoints);
            // Alt takes back a midpoint next to the loose end: of 4 midpoints, index 2 for a cord
            // begun at an outlet, or index 1 for one begun at an inlet.
            if (n >= 2) {
                kiv_atom a;
                atom_setlong(&a, cordsFromOutlet ? n - 2 : 1);
                kiv_atom rv;
                object_method_typed(draggedCords.front(), msyms().removesegment, 1, &a, &rv);
            }
            return;
        }
        // Over an inlet or outlet the click finishes the cord. Elsewhere an unsegmented cord ends,
        // while a segmented one gets another bend and goes on.
        if (!e.mods.isCtrlDown() && (hoverKind == kHoverInlet || hoverKind == kHoverOutlet) &&
            dynamic_cast<BoxComponent *>(hoverTarget))
            completeCordDrag(e);
        else if (!segmentedCords)
            endCordDrag(false);
        else
            insertMidpointAtMouse(draggedCords.front(), c);
        return;
    }
    long segment = 0;
    if (PatchlineComponent *cord = hitTestPatchlines(e, &segment)) {
        pressPatchline(e, cord, segment);
        return;
    }
    // Shift and the right button keep the selected boxes, to add to them or act on them.
    if (!shift && !right) {
        selectedBoxes.deselectAll();
        groupAnchor = nullptr;
    }
    bool r = false, b = false, device = false;
    hitTestWindowGuides(e, &r, &b, &device);
    // Away from the guides: Shift with Ctrl starts the hand scroll, and a plain press also drops
    // the selected cords.
    if (!r && !b) {
        if (shift && ctrl) {
            handScroll = true;
            handScrollPoint = {0, 0};
        } else if (!shift && !right) {
            selectedCords.deselectAll();
        }
        return;
    }
    guideRightEdge = r;
    guideBottomEdge = b;
    guideDeviceWidth = device;
    // The size at the start of the drag. Each step is worked out from it and not from the previous
    // step, so the minimum size does not add up errors.
    guideStartRect = {0, 0, 0, 0};
    if (patcher)
        object_attr_get_rect(patcher, msyms().openrect, &guideStartRect);
    if (device) {
        guideStartRect.width =
            object_attr_get(patcher, msyms().devicewidth) ? object_attr_getfloat(patcher, msyms().devicewidth) : 0;
        jpatchercontroller_begintransactionname(controller, "Change Device Width");
    } else {
        jpatchercontroller_begintransactionname(controller, "Change Initial Window Position");
    }
    // Has mouseUp() close the transaction, and keeps that release from being taken as a double
    // click for a new object.
    transactionOpen = true;
    notifyListeners(&PatcherComponentListener::windowGuideDragBegan);
}

void PatcherComponent::mouseDrag(const juce::MouseEvent &e)
{
    kiv::patcherview::EventScope scope(KIV_EVENTVARIANT_MOUSE, view);
    if (!isSamePress(e))
        return;
    if (juce::Component *modal = juce::Component::getCurrentlyModalComponent())
        if (modal != this && !modal->isParentOf(this) && !modal->canModalEventBeSentToComponent(this))
            return;
    // Tested before the lock, because the hand scroll also works in a locked patcher.
    if (handScroll) {
        panByMouse(e);
        return;
    }
    if (isLocked() || attr_long(view, msyms().ismappingenabled))
        return;
    // Marks a step in progress while scrolling and listeners run; the early return below has to
    // clear it too.
    dragStepRunning = true;
    autoScrollForDrag(e);
    const juce::Point<int> c = canvasPoint(e);
    if (c == lastMousePoint) {
        dragStepRunning = false;
        return;
    }
    const bool guide = guideRightEdge || guideBottomEdge;
    // One press drives one thing, in this order: a cord being made, a cord segment, a cord handle,
    // then the lasso or a window guide. A press on a cord with no movable segment ends in the
    // empty branch, so it does not start a lasso.
    if (!draggedCords.empty()) {
        moveDraggedPatchlines(c);
    } else if (segmentCord) {
        dragPatchlineSegment(c);
    } else if (handleUnderMouse) {
        if (!redragFromHandle)
            redragPatchlinesFromHandle(c);
    } else if (!guide && pressKind != 0) {
    } else if (!guide) {
        // The added 1 includes both end pixels: a press at x 10 dragged to 4 gives x 4 and width
        // 7, covering 4 to 10.
        const juce::Rectangle<int> r(std::min(c.x, pressPoint.x), std::min(c.y, pressPoint.y),
                                     std::abs(c.x - pressPoint.x) + 1, std::abs(c.y - pressPoint.y) + 1);
        if (!lassoActive) {
            lassoActive = true;
            // Old marks are removed before the current selection is marked, so the state before
            // the lasso stays known while selectInRect() keeps changing the selection.
            for (const auto &b : boxComponents)
                b->getProperties().remove("selected_at_drag_start");
            for (const auto &l : cordComponents)
                l->getProperties().remove("selected_at_drag_start");
            for (int i = 0; i < selectedBoxes.getNumSelected(); i++)
                selectedBoxes.getSelectedItem(i)->getProperties().set("selected_at_drag_start", true);
            for (int i = 0; i < selectedCords.getNumSelected(); i++)
                selectedCords.getSelectedItem(i)->getProperties().set("selected_at_drag_start", true);
        } else {
            // The old rectangle is repainted before it is replaced and the new one after; without
            // the first call the old outline would stay on screen.
            repaintLasso();
        }
        lassoRect = r;
        repaintLasso();
        selectInRect(e.mods.isAltDown(), r, e.mods.isShiftDown());
    } else {
        const kiv_pt p0 = canvasToPatcher(pressPoint), p1 = canvasToPatcher(c);
        double w = guideStartRect.width, h = guideStartRect.height;
        if (guideRightEdge)
            w = std::max(5.0, guideStartRect.width + (p1.x - p0.x));
        if (guideBottomEdge)
            h = std::max(5.0, guideStartRect.height + (p1.y - p0.y));
        if (guideDeviceWidth) {
            kiv_atom a;
            atom_setfloat(&a, w);
            jpatchercontroller_sendsetpatcherattr(controller, msyms().devicewidth, 1, &a);
        } else {
            kiv_atom a[4];
            atom_setfloat(a, guideStartRect.x);
            atom_setfloat(a + 1, guideStartRect.y);
            atom_setfloat(a + 2, w);
            atom_setfloat(a + 3, h);
            jpatchercontroller_sendsetpatcherattr(controller, msyms().openrect, 4, a);
        }
        notifyListeners(&PatcherComponentListener::windowGuideDragStep);
    }
    lastMousePoint = c;
    addMouseHistoryPoint(c);
    dragStepRunning = false;
}

void PatcherComponent::mouseUp(const juce::MouseEvent &e)
{
    kiv::patcherview::EventScope scope(KIV_EVENTVARIANT_MOUSE, view);
    if (!isSamePress(e))
        return;
    const bool shift = e.mods.isShiftDown(), ctrl = e.mods.isCtrlDown(), alt = e.mods.isAltDown();
    if (pressWhileLocked) {
        if (e.mods.isRightButtonDown()) {
            if (rightClickToggle) {
                rightClickToggle = false;
                clearPress();
                return;
            }
            rightClickToggle = true;
        }
        clearPress();
        // Ctrl-click on a locked canvas asks the view to switch through its edit command; a hand
        // scroll, which also uses Ctrl, is left out.
        if (ctrl && !handScroll && view && !object_isnogood(view) && zgetfn(view, msyms().updatecommand))
            object_method(view, msyms().updatecommand, msyms().edit);
        handScroll = false;
        return;
    }
    const bool wasLasso = lassoActive;
    lassoActive = false;
    // An unsegmented cord is finished by the release. A segmented one keeps following the mouse so
    // that further clicks can add bends, unless Ctrl ends it.
    if (!draggedCords.empty() && (!segmentedCords || ctrl)) {
        if (ctrl)
            endCordDrag(false);
        else
            completeCordDrag(e);
        clearPress();
        notify_view(view, msyms().enddrag);
        endDragSent++;
        return;
    }
    // A new object needs a double click without modifiers whose presses both fell on empty canvas,
    // as pressKind and lastPressKind show, and whose release comes within 400 ms of the press.
    if (transactionOpen) {
        jpatchercontroller_endtransaction(controller);
        transactionOpen = false;
    } else if (!wasLasso && !shift && !ctrl && !alt && pressKind == 0 && lastPressKind == 0 &&
               e.getNumberOfClicks() == 2 && juce::Time::getMillisecondCounter() - pressTime < 400) {
        newObjectAtMouse(e);
    }
    // Shift-click on a cord that was selected before the press takes it out of the selection. This
    // needs pressedComponent, so it comes before clearPress().
    if (!cordAddedThisPress && pressKind == kHoverCord && shift)
        if (auto *c = dynamic_cast<PatchlineComponent *>(pressedComponent.getComponent());
            c && selectedCords.isSelected(c))
            selectedCords.deselect(c);
    int after = 0; // 1 stop, 2 set the toggle and stop
    if (pressKind == 0) {
        if (ctrl && !handScroll) {
            if (!cordChangedThisPress)
                after = 1;
        } else if (e.mods.isRightButtonDown()) {
            if (rightClickToggle)
                rightClickToggle = false;
            else
                after = 2;
        }
    }
    // a rectangle selection that ends with Ctrl held toggles the scaling frame
    if (wasLasso && ctrl)
        toggleScalingOverlay();
    if (guideRightEdge || guideBottomEdge) {
        guideRightEdge = guideBottomEdge = false;
        notifyListeners(&PatcherComponentListener::windowGuideDragEnded);
    }
    lastPressKind = pressKind;
    pressKind = pressDetail = 0;
    segmentIndex = 0;
    transformRunning = cordAddedThisPress = handScroll = false;
    // Noted before segmentCord is cleared: moving a segment can change how far the content
    // reaches.
    const bool bounds = segmentCord != nullptr;
    segmentCord = nullptr;
    // Has to come before the rectangle is emptied, or the last outline would not be erased.
    repaintLasso();
    lassoRect = {};
    notify_view(view, msyms().enddrag);
    endDragSent++;
    if (bounds)
        updateContentBounds();
    // Done ahead of the early returns below, so that each of them leaves the press ended.
    clearPress();
    if (after == 1)
        return;
    if (after == 2) {
        rightClickToggle = true;
        return;
    }
    // Hover was frozen during the press, so it is worked out again for where the pointer is now.
    long segment = 0;
    if (PatchlineComponent *cord = hitTestPatchlines(e, &segment)) {
        setHoverTarget(cord, kHoverCord, int(segment));
        notifyListeners(&PatcherComponentListener::cordHoveredAfterRelease);
    } else {
        setHoverTarget(nullptr, kHoverNone, 0);
    }
}

void PatcherComponent::mouseMove(const juce::MouseEvent &e)
{
    if (pressActive || e.source.isTouch())
        return;
    kiv::patcherview::EventScope scope(KIV_EVENTVARIANT_MOUSE, view);
    const juce::Point<int> c = canvasPoint(e);
    lastMousePoint = c;
    addMouseHistoryPoint(c);
    // Moving onto the bare canvas takes away whatever overlay is shown, not just the inspector
    // button.
    transientOverlay.reset();
    transientOverlayBox = nullptr;
    if (!draggedCords.empty()) {
        moveDraggedPatchlines(c);
        return;
    }
    long segment = 0;
    if (PatchlineComponent *cord = hitTestPatchlines(e, &segment)) {
        const bool locked = isLocked();
        // A cord in a locked patcher gets a hover kind of its own and listeners are not told, so
        // it is not offered for editing.
        setHoverTarget(cord, locked ? kHoverLockedCord : kHoverCord, int(segment));
        if (!locked)
            notifyListeners(&PatcherComponentListener::cordHoverMoved);
        return;
    }
    setHoverTarget(nullptr, kHoverNone, 0);
    if (isLocked())
        return;
    bool r = false, b = false, device = false;
    hitTestWindowGuides(e, &r, &b, &device);
    // Both edges together give the corner shape. Off the guides the normal cursor is set again,
    // which undoes an earlier resize shape.
    const auto cursor = r && b ? juce::MouseCursor::BottomRightCornerResizeCursor
                        : r    ? juce::MouseCursor::RightEdgeResizeCursor
                        : b    ? juce::MouseCursor::BottomEdgeResizeCursor
                               : juce::MouseCursor::NormalCursor;
    content->setMouseCursor(cursor);
}

void PatcherComponent::mouseEnter(const juce::MouseEvent &)
{
    // A view shown inside a box tells its holder's listeners; there are no
    // such holders without the box views.
}

void PatcherComponent::mouseExit(const juce::MouseEvent &)
{
    // A drag may leave the surface; its hover target has to last until the release.
    if (pressActive)
        return;
    setHoverTarget(nullptr, kHoverNone, 0);
}
