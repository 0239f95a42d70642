// The editing commands of a patcher view on its selection: delete (and
// extract), cut, copy, paste and duplicate with the remembered offset,
// routed to the focused box when it keeps the clipboard itself; the
// selection summary the menus read, the reference page and the scaling
// overlay's toggle.
#include "patcherview/PatcherComponent.h"

#include <kiv/kiv_atom.h>
#include <kiv/kiv_attr.h>
#include <kiv/kiv_jbox.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_patcher.h>
#include <kiv/kiv_post.h>
#include <kiv/kiv_style.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_sysmem.h>

#include "patcher/controller/jpatchercontroller.h"
#include "patcher/cords/cord_drag.h"
#include "patcher/patcher_shared.h"
#include "patcherview/BoxComponent.h"
#include "patcherview/BoxScalingComponent.h"
#include "patcherview/PatchlineComponent.h"
#include "patcherview/TextfieldComponent.h"
#include "patcherview/surface_seams.h"

#include <algorithm>
#include <vector>

namespace {

kiv_symbol *S(const char *s)
{
    return gensym(s);
}

// The result starts at -1 and -1 also comes back for a null or dead object, so callers can read a
// negative value as no answer.
kiv_atom_long send_typed(void *o, const char *selector, kiv_atom_long ac, kiv_atom *av)
{
    kiv_atom r;
    atom_setlong(&r, -1);
    if (!o || object_isnogood(o)) {
        object_warn(nullptr, "method %s called on invalid object", selector);
        return -1;
    }
    object_method_typed(o, S(selector), ac, av, &r);
    return atom_getlong(&r);
}

// Checking that the attribute exists first makes a null object or a missing attribute read as
// false, so callers can ask about any attribute without testing the class.
bool flag(void *o, const char *attr)
{
    return o && object_attr_get(o, S(attr)) && object_attr_getlong(o, S(attr)) != 0;
}

// The attribute's holder: the box, or the object inside a generic object box.
void *holder(void *box, const char *attr)
{
    if (object_attr_get(box, S(attr)))
        return box;
    void *o = jbox_get_object(box);
    // When neither object has the attribute the box itself comes back, so for a valid box the
    // result can go straight into flag(), which then reads false.
    return o && object_attr_get(o, S(attr)) ? o : box;
}

// Owns the atom array that the selection getters allocate and frees it on every return path. Only
// the array is released, not the objects its atoms point to. It must not be copied, since both
// copies would free the same array.
struct Atoms {
    kiv_atom_long n = 0;
    kiv_atom *av = nullptr;
    ~Atoms() { sysmem_freeptr(av); }
};

// The text editor open in the edited box, or null.
TextfieldTextEditor *open_editor(const PatcherComponent &pc)
{
    TextfieldComponent *t = pc.editBox ? pc.editBox->textfieldComponent() : nullptr;
    return t ? t->editor.get() : nullptr;
}

} // namespace

bool PatcherComponent::inMappingMode() const
{
    return flag(view, "ismappingenabled");
}

// Climbs from the component with keyboard focus to the nearest enclosing box, then accepts it only
// if this view maps that box object to the same component. Focus inside a box of another patcher
// view therefore gives null, and the climb does not go on to an outer box.
BoxComponent *PatcherComponent::getFocusedBoxComponent()
{
    juce::Component *f = juce::Component::getCurrentlyFocusedComponent();
    for (juce::Component *c = f; c; c = c->getParentComponent())
        if (auto *b = dynamic_cast<BoxComponent *>(c))
            return getBoxComponent(b->box()) == b ? b : nullptr;
    return nullptr;
}

// A command the focused box keeps for itself; true when it took it.
bool PatcherComponent::routeToFocusedBox(const char *message)
{
    BoxComponent *b = getFocusedBoxComponent();
    if (!b)
        return false;
    void *o = jbox_get_object(b->box());
    // In a locked patcher any focused box takes the command. In an unlocked one its object must
    // have this method, otherwise the command falls through to the selection.
    const bool keeps = isLocked() || (o && object_method(o, S("unlockedinteraction_continuousfocus")) != nullptr);
    if (!keeps)
        return false;
    // The caller treats the command as done from here on, whatever the object does with the
    // message.
    object_method(o ? o : b->box(), S(message), view);
    return true;
}

void PatcherComponent::deleteSelection()
{
    // Read before anything is removed, because removing boxes can also take away selected cords.
    const bool both = selectedBoxes.getNumSelected() > 0 && selectedCords.getNumSelected() > 0;
    bool open = false;
    void *c = jpatcher_get_controller(patcher);
    if (!c)
        return;
    jpatchercontroller_setpatcherview(c, view);
    // Boxes and cords go in two separate calls, so the transaction joins them into one step. With
    // two boxes and one cord it opens; with two boxes alone there is a single call and none is
    // needed.
    if (both) {
        jpatchercontroller_begintransaction(c, S("delete"));
        open = true;
    }
    if (!inMappingMode()) {
        Atoms boxes;
        getSelectedBoxesAsAtoms(&boxes.n, &boxes.av);
        if (boxes.n > 0) {
            auto *only = boxes.n == 1 ? getBoxComponent(atom_getobj(boxes.av)) : nullptr;
            // Extraction needs Shift, exactly one box and no transaction already open, so a
            // selected cord beside the box means a plain delete.
            if (!open && only && kiv::patcherview::input_state().modifiers().isShiftDown() && canExtractBox(only)) {
                jpatchercontroller_begintransaction(c, S("extract"));
                open = true;
                // Runs before the removal below, while the box still exists; the box itself is
                // then deleted in the same transaction.
                extractBox(only);
            }
            send_typed(c, "removeobjects", boxes.n, boxes.av);
        }
    } else {
        // Mapping mode deletes nothing, but a transaction begun above still has to be closed.
        if (open)
            jpatchercontroller_endtransaction(c);
        return;
    }
    // Fetched only after the boxes are gone, so that the check below sees which cords survived.
    Atoms cords;
    selectedcomponentset_getatoms(&selectedCords, 0, 0, &cords.n, &cords.av);
    if (cords.n > 0) {
        // a cord freed with its box is no longer in the patcher
        std::vector<kiv_atom> live;
        for (kiv_atom_long i = 0; i < cords.n; i++)
            if (getPatchlineComponent(atom_getobj(cords.av + i)))
                live.push_back(cords.av[i]);
        if (!live.empty())
            send_typed(c, "removelines", kiv_atom_long(live.size()), live.data());
    }
    if (open)
        jpatchercontroller_endtransaction(c);
}

// The command goes to the first taker: an open text editor, then the focused box, then the
// selection. Cut, copy and paste keep the same order.
void PatcherComponent::clearCommand()
{
    if (inMappingMode())
        return;
    if (TextfieldTextEditor *ed = open_editor(*this)) {
        ed->keyPressed(juce::KeyPress(juce::KeyPress::deleteKey));
        return;
    }
    // A box in edit mode without a text editor swallows the command, so the selection is not
    // deleted behind the edit.
    if (editBox || routeToFocusedBox("bclear"))
        return;
    deleteSelection();
}

void PatcherComponent::cutCommand()
{
    if (inMappingMode())
        return;
    if (TextfieldTextEditor *ed = open_editor(*this)) {
        ed->copyText(true);
        return;
    }
    if (editBox || routeToFocusedBox("bcut"))
        return;
    Atoms boxes;
    getSelectedBoxesAsAtoms(&boxes.n, &boxes.av);
    // Only boxes are cut; a selection of cords alone leaves the patcher as it is.
    if (boxes.n > 0)
        if (void *c = jpatcher_get_controller(patcher)) {
            jpatchercontroller_setpatcherview(c, view);
            send_typed(c, "cut", boxes.n, boxes.av);
        }
}

void PatcherComponent::copyCommand(bool compressed)
{
    if (inMappingMode())
        return;
    if (TextfieldTextEditor *ed = open_editor(*this)) {
        ed->copyText(false);
        return;
    }
    if (editBox || routeToFocusedBox("bcopy"))
        return;
    Atoms boxes;
    getSelectedBoxesAsAtoms(&boxes.n, &boxes.av);
    // A null controller is caught by send_typed, which warns and returns.
    if (boxes.n > 0)
        send_typed(jpatcher_get_controller(patcher), compressed ? "copycompressed" : "copy", boxes.n, boxes.av);
}

void PatcherComponent::pasteCommand(bool atPress)
{
    if (inMappingMode())
        return;
    if (TextfieldTextEditor *ed = open_editor(*this)) {
        ed->pasteText();
        return;
    }
    if (editBox || routeToFocusedBox("bpaste"))
        return;
    void *c = jpatcher_get_controller(patcher);
    if (!c)
        return;
    // Done before pasting, so old cords do not stay selected beside the pasted objects.
    selectedCords.deselectAll();
    jpatchercontroller_setpatcherview(c, view);
    if (atPress) {
        // The press is held in canvas coordinates, while the controller expects patcher
        // coordinates.
        const kiv_pt at = canvasToPatcher(pressPoint);
        jpatchercontroller_pasteat(c, at.x, at.y);
    } else {
        send_typed(c, "paste", 0, nullptr);
    }
    // The view is attached to the controller only for the length of the paste.
    jpatchercontroller_setpatcherview(c, nullptr);
}

void PatcherComponent::duplicateCommand()
{
    if (inMappingMode())
        return;
    if (!isLocked() && editBox) {
        // Duplicating ends an edit instead of going to the editor, and the edited box joins the
        // selection so that it is duplicated too.
        if (BoxComponent *b = endEditingAndFindBox())
            selectedBoxes.addToSelection(b);
        // The mode is read again, so a change made while the edit was ending still stops the
        // command.
        if (inMappingMode())
            return;
    }
    Atoms boxes;
    getSelectedBoxesAsAtoms(&boxes.n, &boxes.av);
    if (boxes.n <= 0)
        return;
    void *c = jpatcher_get_controller(patcher);
    if (!c)
        return;
    // the bounding rectangle in the view's mode
    const bool pres = isPresentation();
    kiv_rect R{0, 0, 0, 0};
    // The first box replaces the zero rectangle; otherwise the origin would count as part of the
    // bounds.
    bool any = false;
    for (kiv_atom_long i = 0; i < boxes.n; i++) {
        kiv_rect r{0, 0, 0, 0};
        object_attr_get_rect(atom_getobj(boxes.av + i), S(pres ? "presentation_rect" : "patching_rect"), &r);
        if (!any) {
            R = r;
            any = true;
        } else {
            // The far edges are taken before R.x and R.y move, since they depend on the old
            // origin. For R at 10,20 sized 50x20 and r at 40,10 sized 60x20 they are 100 and 40,
            // giving 10,10 sized 90x30.
            const double x2 = std::max(R.x + R.width, r.x + r.width), y2 = std::max(R.y + R.height, r.y + r.height);
            R.x = std::min(R.x, r.x);
            R.y = std::min(R.y, r.y);
            R.width = x2 - R.x;
            R.height = y2 - R.y;
        }
    }
    jpatchercontroller_setpatcherview(c, view);
    bool useOffset = false;
    kiv_atom_long saved = 0;
    // A remembered rectangle of zero size means there is no earlier duplicate to measure from.
    if (lastDuplicateRect.width != 0 || lastDuplicateRect.height != 0) {
        // The offset is how far the selection now lies from the last duplicated one. If that was
        // at x 100 and the selection is at x 130, ox is 30 and the next copy is expected at 160.
        const double ox = R.x - lastDuplicateRect.x, oy = R.y - lastDuplicateRect.y;
        const double px = R.x + ox, py = R.y + oy;
        kiv_rect visible{0, 0, 0, 0};
        object_method(view, S("getvisiblecanvasrect"), &visible);
        // The remembered offset is used only if the new top left corner would be visible; the
        // right and bottom edges count as outside.
        if (visible.x <= px && px < visible.x + visible.width && visible.y <= py && py < visible.y + visible.height) {
            kiv_atom one;
            atom_setlong(&one, 1);
            // The previous setting is kept so it can be put back after the duplicate.
            saved = send_typed(c, "disableoffset", 1, &one);
            if (kiv_patcher *p = patcher_cast(patcher))
                p->pastepoint[0] = ox, p->pastepoint[1] = oy;
            useOffset = true;
        }
    }
    selectedCords.deselectAll();
    send_typed(c, "duplicate", boxes.n, boxes.av);
    if (useOffset) {
        // Cleared so the offset does not carry over into a later paste.
        if (kiv_patcher *p = patcher_cast(patcher))
            p->pastepoint[0] = p->pastepoint[1] = 0;
        kiv_atom back;
        // A negative result means no earlier setting was obtained, so 0 is restored.
        atom_setlong(&back, saved < 0 ? 0 : saved);
        send_typed(c, "disableoffset", 1, &back);
    }
    jpatchercontroller_setpatcherview(c, nullptr);
    // Stores the bounds of the source, not of the copies, so the next call can measure how far the
    // copies were moved.
    lastDuplicateRect = R;
}

// Fills 23 integers, which the caller must provide. Slot 8 is left untouched, slots 17 and 18 are
// 0 or 1, and the rest are counts over the selected cords and boxes.
void PatcherComponent::getSelectionSummary(kiv_int32 *record)
{
    for (int i = 0; i < 23; i++)
        if (i != 8)
            record[i] = 0;
    for (int i = 0; i < selectedCords.getNumSelected(); i++) {
        auto *pc = dynamic_cast<PatchlineComponent *>(selectedCords.getSelectedItem(i));
        void *cord = pc ? pc->getObject() : nullptr;
        if (!cord)
            continue;
        record[1]++;
        record[3] += flag(cord, "hidden");
        void *tap = object_attr_get(cord, S("wiretap")) ? object_attr_getobj(cord, S("wiretap")) : nullptr;
        if (tap) {
            record[13]++;
            // Slots 14 and 15 count the two lowest bits and slot 16 any nonzero value: flags of 3
            // raise all three, flags of 4 only slot 16.
            const long f = object_attr_get(tap, S("flags")) ? object_attr_getlong(tap, S("flags")) : 0;
            record[14] += (f & 1) != 0;
            record[15] += (f & 2) != 0;
            record[16] += f != 0;
        }
        record[19] += object_attr_getlong(cord, S("nummidpoints")) > 0;
        record[20] += flag(cord, "disabled");
        kiv_symbol *paint = jpatchline_getpaintmethod(cord);
        record[21] += paint == S("signal") || paint == S("multichannelsignal");
    }
    kiv_symbol *firstClass = nullptr;
    bool sameClass = true;
    kiv_jpatchercontroller *ctl = static_cast<kiv_jpatchercontroller *>(jpatcher_get_controller(patcher));
    // The controller's patcher is preferred for the namespace, with the view's own patcher as
    // fallback.
    kiv_symbol *space = object_attr_getsym(ctl && ctl->patcher ? ctl->patcher : patcher, S("classnamespace"));
    for (int i = 0; i < selectedBoxes.getNumSelected(); i++) {
        auto *bc = dynamic_cast<BoxComponent *>(selectedBoxes.getSelectedItem(i));
        void *box = bc ? bc->box() : nullptr;
        if (!box)
            continue;
        void *o = jbox_get_object(box);
        record[0]++;
        record[2] += flag(holder(box, "hidden"), "hidden");
        void *ic = holder(box, "ignoreclick");
        const bool ignore = flag(ic, "ignoreclick");
        record[4] += !ignore;
        // A box that ignores clicks counts here only if the user may change that. One that ignores
        // clicks with the attribute locked appears in neither slot 4 nor slot 5.
        record[5] += ignore && object_attr_usercanset(ic, S("ignoreclick"));
        record[6] += flag(holder(box, "background"), "background");
        record[7] += object_attr_get(holder(box, "color"), S("color")) != nullptr ||
                     (o && object_attr_attrname_forstylemap(o, S("color")) != nullptr);
        record[9] += o && object_understands(o, S("info")) != 0;
        kiv_method fix = o ? zgetfn(o, S("bfixwidth")) : nullptr;
        // A lookup can yield the nullfn placeholder instead of null, so both are ruled out.
        record[10] += fix && fix != kiv_method(nullfn);
        kiv_symbol *cls = o ? object_classname(o) : nullptr;
        // The class name that counts as a patcher depends on the namespace: jpatcher for box or an
        // unset one, plexa for any other.
        record[11] += cls && cls == S(space == S("box") || !space ? "jpatcher" : "plexa");
        record[12] += flag(holder(box, "presentation"), "presentation");
        record[22] += o && object_understands(o, S("dblclick")) != 0;
        if (!firstClass)
            firstClass = cls;
        else if (cls != firstClass)
            sameClass = false;
    }
    // A single box counts as one shared class, and an empty selection gives 0.
    record[17] = record[0] > 0 && sameClass ? 1 : 0;
    record[18] = editBox ? 1 : 0;
}

void PatcherComponent::toggleScalingOverlay()
{
    // Only an overlay in mode 0 is toggled off; one in another mode goes on to showScalingOverlay.
    if (scalingOverlay && scalingOverlay->getMode() == 0) {
        scalingOverlay.reset();
        // The sizing handles are refreshed after the overlay is gone, so they reflect its absence.
        for (int i = 0; i < selectedBoxes.getNumSelected(); i++)
            selectedBoxes.refreshSizingHandles(selectedBoxes.getSelectedItem(i));
        return;
    }
    showScalingOverlay();
    selectedBoxes.refreshForViewMode();
}
