// The surface's cord making: new cords from a pin, cords picked up again at
// a grip, their loose ends following the mouse with the connection target,
// completing, dropping and letting them go, and a box dropped into a cord.
#include "patcherview/PatcherComponent.h"

#include <kiv/kiv_atom.h>
#include <kiv/kiv_attr.h>
#include <kiv/kiv_callforms.h>
#include <kiv/kiv_dictionary.h>
#include <kiv/kiv_jbox.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_outlet.h>
#include <kiv/kiv_patcher.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_sysmem.h>

#include "patcher/controller/controller_extract.h"
#include "patcher/controller/jpatchercontroller.h"
#include "patcher/cords/cord_drag.h"
#include "patcher/cords/cord_paint.h"
#include "patcherview/BoxComponent.h"
#include "patcherview/PatchlineHandleComponent.h"
#include "patcherview/connection_target.h"
#include "patcherview/surface_seams.h"

#include <algorithm>

namespace {

// Symbols looked up once and shared by the functions below. csyms() fills the struct by position,
// so a new member needs its gensym at the same place in that list; all the members have one type,
// so a swapped pair would still compile.
struct CordSyms {
    kiv_symbol *nobox, *jpatchline, *straightthresh, *straighten, *midpoints, *defpaintmethod, *addwiretap,
        *movelines, *dupconnection, *removeline, *completeconnection, *ismappingenabled, *patching_rect,
        *presentation_rect;
};

// The function-local static is built on the first call, so gensym runs when a cord function first
// needs a symbol and not while the program's globals are being set up.
const CordSyms &csyms()
{
    static const CordSyms s{gensym("nobox"),          gensym("jpatchline"),       gensym("straightthresh"),
                            gensym("straighten"),     gensym("midpoints"),        gensym("defpaintmethod"),
                            gensym("addwiretap"),     gensym("movelines"),        gensym("dupconnection"),
                            gensym("removeline"),     gensym("completeconnection"), gensym("ismappingenabled"),
                            gensym("patching_rect"),  gensym("presentation_rect")};
    return s;
}

// Copies a cord's midpoints out as one flat list of x, y, x, y and so on, and frees the atoms the
// attribute call handed back. A null cord or a failed read gives an empty list, which the callers
// treat as a cord without midpoints.
std::vector<double> read_midpoints(void *cord)
{
    std::vector<double> v;
    kiv_atom_long ac = 0;
    kiv_atom *av = nullptr;
    if (cord && object_attr_getvalueof(cord, csyms().midpoints, &ac, &av) == 0)
        for (kiv_atom_long i = 0; i < ac; i++)
            v.push_back(atom_getfloat(av + i));
    sysmem_freeptr(av);
    return v;
}

// The controller's undoable "midpoints" of one cord.
void set_midpoints(void *controller, void *cord, const double *v, size_t n)
{
    std::vector<kiv_atom> values(n);
    for (size_t i = 0; i < n; i++)
        atom_setfloat(&values[i], v[i]);
    kiv_atom target;
    atom_setobj(&target, cord);
    jpatchercontroller_sendsetattr(controller, 1, &target, csyms().midpoints, 0, kiv_int32(n), values.data());
}

// Asks the controller to join the loose end of a cord to a pin of the box. The result is preset to
// -1, so a missing controller, a failed call and a method that leaves the result alone all read as
// a refusal; completeCordDrag takes 0 as success and any other value as a cord to delete.
kiv_atom_long complete_connection(void *controller, void *cord, void *box, kiv_atom_long pin)
{
    kiv_atom a[3], rv;
    atom_setobj(a, cord);
    atom_setobj(a + 1, box);
    atom_setlong(a + 2, pin);
    atom_setlong(&rv, -1);
    if (!controller || object_method_typed(controller, csyms().completeconnection, 3, a, &rv) != 0)
        return -1;
    return atom_getlong(&rv);
}

// The attribute is looked up before it is read, so a view without it counts as mapping off, as
// does a null or dead view.
bool mapping_on(void *view)
{
    return view && !object_isnogood(view) && object_attr_get(view, csyms().ismappingenabled) &&
           object_attr_getlong(view, csyms().ismappingenabled) != 0;
}

} // namespace

// ---- following the mouse ----

bool PatcherComponent::getMouseGesture(kiv_pt *from, kiv_pt *to) const
{
    return kiv::patcherview::mouse_gesture(mouseHistory, from, to);
}

// Moves the loose end of each dragged cord to the mouse, then searches for a target there. The pin
// spacing comes from the hover target found by the previous move, because the new search runs
// after the loop.
void PatcherComponent::moveDraggedPatchlines(juce::Point<int> point)
{
    const kiv_pt p = canvasToPatcher(point);
    // The loop walks a copy because removeCordComponent erases from draggedCords, and a cord
    // leaving the patcher during the loop would otherwise invalidate the iteration.
    const std::vector<void *> cords = draggedCords;
    for (void *cord : cords) {
        auto *t = dynamic_cast<BoxComponent *>(hoverTarget);
        void *tb = t ? t->box() : handleBox;
        if (kiv_jbox *b = static_cast<kiv_jbox *>(tb)) {
            // 40 stands in when the box has fewer than two pins on the wanted side or their
            // rectangles can't be read. Otherwise the distance between pins 0 and 1 is used for
            // the whole row. Cords that started at an outlet look at inlets, and the other way
            // round.
            pinSpacing = 40.0;
            const bool outlets = !cordsFromOutlet;
            if ((outlets ? jbox_countoutlets(b) : jbox_countinlets(b)) >= 2) {
                kiv_rect r0{}, r1{};
                if (jbox_getinletoutletrect(b, 0, &r0, nullptr, outlets) == 0 &&
                    jbox_getinletoutletrect(b, 1, &r1, nullptr, outlets) == 0)
                    pinSpacing = r1.x - r0.x;
            }
        }
        // Cords picked up together keep their spread: each end is shifted by its old pin's
        // distance from the gripped pin. With the grip on pin 1, a cord from pin 3 and a spacing
        // of 12, the offset is (3 - 1) * 12 = 24 to the right of the mouse.
        const double offset = redragFromHandle ? double(jpatchline_getendindex(cord) - handleIndex) * pinSpacing : 0;
        jpatchline_setendpoint(cord, cordsFromOutlet ? -1 : 0, p.x + offset, p.y);
        if (redragMoves) {
            kiv_atom one, rv;
            atom_setlong(&one, 1);
            object_method_typed(cord, csyms().straighten, 1, &one, &rv);
        }
    }
    findConnectionTarget(p.x, p.y);
}

// Packs the drag state and both ends of every dragged cord into a request, lets
// find_connection_target choose, and stores the answer as hover target, kind and index.
// completeCordDrag later acts on that hover state, so it must be fresh when the mouse is released.
void PatcherComponent::findConnectionTarget(double x, double y)
{
    if (draggedCords.empty())
        return;
    kiv::patcherview::TargetRequest r;
    r.x = x;
    r.y = y;
    r.history = mouseHistory;
    r.segmented = segmentedCords;
    r.redrag = redragFromHandle;
    r.handleIndex = handleIndex;
    for (void *c : draggedCords)
        r.cords.push_back({jpatchline_get_box1(c), jpatchline_get_outletnum(c), jpatchline_get_box2(c),
                           jpatchline_get_inletnum(c), jpatchline_getendindex(c)});
    kiv::patcherview::PatcherConnectionQuery q(patcher, view);
    const kiv::patcherview::TargetResult t = kiv::patcherview::find_connection_target(q, r);
    targetBox = t.box;
    targetPin = t.pin;
    // A hit on the box as a whole carries index 0, a hit on a pin carries the pin's number, and a
    // result without a box clears the target with index -1.
    if (t.kind == kHoverBox)
        setHoverTarget(getBoxComponent(t.box), kHoverBox, 0);
    else if (t.box)
        setHoverTarget(getBoxComponent(t.box), t.kind, int(t.pin));
    else
        setHoverTarget(nullptr, t.kind, -1);
}

void PatcherComponent::insertMidpointAtMouse(void *cord, juce::Point<int> point)
{
    const kiv_pt p = canvasToPatcher(point);
    jpatchline_insertmidpoint(cord, cordsFromOutlet ? -1 : 0, p.x, p.y);
}

// ---- new cords and cords picked up at a grip ----

void *PatcherComponent::startNewCord(void *box, kiv_int32 pin, bool fromOutlet)
{
    // The arguments are patcher, source box, outlet, destination box, inlet. The end still to be
    // found is a null box with pin -1, so which pair is left empty decides the direction of the
    // cord.
    kiv_atom a[5];
    atom_setobj(a, patcher);
    if (fromOutlet) {
        atom_setobj(a + 1, box);
        atom_setlong(a + 2, pin);
        atom_setobj(a + 3, nullptr);
        atom_setlong(a + 4, -1);
    } else {
        atom_setobj(a + 1, nullptr);
        atom_setlong(a + 2, -1);
        atom_setobj(a + 3, box);
        atom_setlong(a + 4, pin);
    }
    void *cord = object_new_typed(csyms().nobox, csyms().jpatchline, 5, a);
    // Set before moveDraggedPatchlines runs below, since that method reads it to decide which end
    // of the cord follows the mouse.
    cordsFromOutlet = fromOutlet;
    if (!cord)
        return nullptr;
    // The cord has to be in draggedCords before the move at the end of this method, which handles
    // just the cords in that list. Listeners hear cordDragBegan once per cord, so picking up three
    // cords sends it three times, while endCordDrag sends one cordDragEnded.
    draggedCords.push_back(cord);
    notifyListeners(&PatcherComponentListener::cordDragBegan);
    object_attr_setfloat(cord, csyms().straightthresh, segmentedCords ? 5.0 : 0.0);
    int sx = 0, sy = 0;
    kiv::patcherview::input_state().pointer(&sx, &sy);
    // The pointer is in screen coordinates; a null source component makes getLocalPoint convert
    // from the screen to the canvas, and canvasToPatcher then goes on to patcher coordinates.
    const juce::Point<int> c = canvasComponent->getLocalPoint(nullptr, juce::Point<int>(sx, sy));
    const kiv_pt p = canvasToPatcher(c);
    jpatchline_insertmidpoint(cord, fromOutlet ? -1 : 0, p.x, p.y);
    moveDraggedPatchlines(c);
    return cord;
}

void PatcherComponent::redragPatchlinesFromHandle(juce::Point<int> point)
{
    const CordSyms &s = csyms();
    setLayerChildrenVisible(handleLayer.get(), false);
    auto *grip = dynamic_cast<PatchlineHandleComponent *>(handleUnderMouse.getComponent());
    if (!grip || !grip->cord || !dynamic_cast<PatchlineComponent *>(grip->cord))
        return;
    const bool atInlet = grip->index != 0; // the grip at the destination end
    // Alt makes copies and leaves the picked cords in place. Without it the new cords replace the
    // old ones, which are removed after the loop. redragMoves carries that choice to the end of
    // the drag.
    const bool alt = kiv::patcherview::input_state().modifiers().isAltDown();
    redragFromHandle = true;
    redragMoves = !alt;
    pinSpacing = 0;
    segmentedCords = false;
    // The transaction is opened before any cord is made or removed, and stays open until
    // completeCordDrag or endCordDrag closes it, so the whole drag falls inside it. The flag keeps
    // a second one from being opened.
    if (!transactionOpen) {
        jpatchercontroller_begintransaction(controller, redragMoves ? s.movelines : s.dupconnection);
        transactionOpen = true;
    }
    handleBox = grip->getEndBox();
    handleIndex = grip->getEndPin();
    std::vector<PatchlineComponent *> picked;
    // With mapping on nothing is picked. Otherwise the selection is copied first, because the loop
    // below changes selectedCords while it works.
    if (!mapping_on(view))
        for (int i = 0; i < selectedCords.getNumSelected(); i++)
            if (auto *c = dynamic_cast<PatchlineComponent *>(selectedCords.getSelectedItem(i)))
                picked.push_back(c);
    std::vector<kiv_atom> remove;
    const kiv_pt mouse = canvasToPatcher(point);
    for (PatchlineComponent *pc : picked) {
        void *c = pc->getObject();
        void *end = atInlet ? jpatchline_get_box2(c) : jpatchline_get_box1(c);
        if (!c || end != handleBox)
            continue;
        void *other = atInlet ? jpatchline_get_box1(c) : jpatchline_get_box2(c);
        const kiv_atom_long outletnum = jpatchline_get_outletnum(c), inletnum = jpatchline_get_inletnum(c);
        kiv_symbol *paint = jpatchline_getpaintmethod(c);
        std::vector<double> mids;
        kiv_atom_long probeId = 0, probeFlags = 0;
        // What a moved cord carries is read while the old cord still exists: its midpoints and its
        // probe. Copies get neither, so their lists stay empty and the steps for them further down
        // are skipped.
        if (redragMoves) {
            mids = read_midpoints(c);
            jpatchline_getprobeflags(c, &probeId, &probeFlags);
            kiv_atom a;
            atom_setobj(&a, c);
            remove.push_back(a);
        } else {
            selectedCords.deselectAll();
        }
        kiv_dictionary *look = jpatchline_attrstodictionary(c);
        // The new cord starts at the end that stays connected. A grip at the inlet end keeps the
        // source, so the cord is begun from the old outlet; a grip at the outlet end keeps the
        // destination and begins from the old inlet.
        void *n = startNewCord(other, kiv_int32(atInlet ? outletnum : inletnum), atInlet);
        if (!n) {
            if (look)
                freeobject(look);
            continue;
        }
        // Records the pin the loose end came from. moveDraggedPatchlines uses it for the spread
        // and completeCordDrag for the final pin.
        jpatchline_setendindex(n, kiv_int32(atInlet ? inletnum : outletnum));
        if (PatchlineComponent *npc = getPatchlineComponent(n)) {
            // The grip under the mouse passes to the new cord whose old pin matches the gripped
            // one. It must leave its old component before removelines deletes that cord, or the
            // component being dragged would go with it.
            if (jpatchline_getendindex(n) == handleIndex)
                if (std::unique_ptr<juce::Component> h = pc->detachHandle(grip)) {
                    grip->cord = npc;
                    npc->attachHandle(std::move(h));
                }
            selectedCords.addToSelection(npc);
        }
        object_attr_setsym(n, s.defpaintmethod, paint ? paint : gensym(""));
        if (!mids.empty()) {
            std::vector<kiv_atom> v;
            auto push = [&](double d) {
                kiv_atom a;
                atom_setfloat(&a, d);
                v.push_back(a);
            };
            // The list runs from source to destination, so the mouse point goes in front when the
            // source end is loose and behind when the destination end is. Midpoints 10,20 and a
            // mouse at 50,60 become 10,20,50,60 for a grip at the inlet. The whole list replaces
            // the single point startNewCord put in.
            if (!atInlet) {
                push(mouse.x);
                push(mouse.y);
            }
            for (double d : mids)
                push(d);
            if (atInlet) {
                push(mouse.x);
                push(mouse.y);
            }
            object_attr_setvalueof(n, s.midpoints, kiv_atom_long(v.size()), v.data());
        }
        if (look) {
            jpatchline_attrsfromdictionary(n, look);
            freeobject(look);
        }
        if (probeId || probeFlags)
            object_method(n, s.addwiretap, reinterpret_cast<void *>(kiv_ptr_int(probeId)),
                          reinterpret_cast<void *>(kiv_ptr_int(probeFlags)));
    }
    if (!remove.empty()) {
        // (the grip now belongs to a new cord, or goes with its old one)
        jpatchercontroller_removelines(controller, kiv_atom_long(remove.size()), remove.data());
    }
    // startNewCord already moved the cords, but before their old pins were recorded. This last
    // move places each end with its proper offset and refreshes the target.
    moveDraggedPatchlines(point);
}

// ---- ending a cord drag ----

void PatcherComponent::completeCordDrag(const juce::MouseEvent &e)
{
    cordChangedThisPress = true;
    bool changed = true, chain = false, connected = false;
    void *chainBox = nullptr;
    kiv_atom_long chainPin = -1;
    kiv_dictionary *look = nullptr;
    auto *hovered = dynamic_cast<BoxComponent *>(hoverTarget);
    if ((hoverKind == kHoverInlet || hoverKind == kHoverOutlet) && hovered) {
        void *target = hovered->box();
        // A moved cord let go on the very pin it was pulled from counts as no change: the
        // transaction is cancelled, and the loop below reattaches the cord instead of having the
        // controller complete a new connection.
        if (redragMoves && handleUnderMouse.getComponent() && target == handleBox && hoverIndex == handleIndex) {
            changed = false;
            if (transactionOpen) {
                jpatchercontroller_canceltransaction(controller, 0);
                transactionOpen = false;
            }
        }
        // Shift keeps the drag going with a further cord from the same starting pin. Box, pin and
        // looks are taken from the first cord now, because the loop below may free that cord.
        if (e.mods.isShiftDown() && !draggedCords.empty()) {
            void *first = draggedCords.front();
            void *b = cordsFromOutlet ? jpatchline_get_box1(first) : jpatchline_get_box2(first);
            const kiv_atom_long n = cordsFromOutlet ? jpatchline_get_outletnum(first) : jpatchline_get_inletnum(first);
            if (b && n >= 0) {
                chain = true;
                chainBox = b;
                chainPin = n;
                look = jpatchline_attrstodictionary(first);
            }
        }
        // Each cord is taken off the list before it is handled, and no iterator is kept, since
        // removeCordComponent may erase from the same list while a cord is freed.
        while (!draggedCords.empty()) {
            void *cord = draggedCords.front();
            draggedCords.erase(draggedCords.begin());
            kiv_atom_long pin = hoverIndex;
            // Cords dragged together land as far apart as they started. With the grip from pin 1,
            // a cord from pin 3 and the mouse over pin 4, the target is 4 + (3 - 1) = pin 6. The
            // controller decides whether that pin can be used.
            if (redragFromHandle)
                pin += jpatchline_getendindex(cord) - handleIndex;
            if (!chain)
                if (PatchlineComponent *pc = getPatchlineComponent(cord))
                    selectedCords.addToSelection(pc);
            kiv_atom_long r = -1;
            if (changed) {
                jpatchercontroller_setpatcherview(controller, view);
                r = complete_connection(controller, cord, target, pin);
                jpatchercontroller_setpatcherview(controller, nullptr);
            } else if ((r = jpatchline_reattach(cord, target, pin)) == 0) {
                if (void *o = jbox_getoutlet(static_cast<kiv_jbox *>(jpatchline_get_box1(cord)),
                                             jpatchline_get_outletnum(cord)))
                    outlet_notify(o);
            }
            if (r == 0) {
                connected = true;
            } else {
                // a refused cord is deleted: no half-made cord stays in the patcher
                cordsRefused++;
                if (!object_isnogood(cord))
                    freeobject(cord);
            }
        }
    }
    // Nothing was connected, so the open transaction is renamed to a removal before endCordDrag
    // closes it.
    if (!connected && changed && transactionOpen)
        jpatchercontroller_renametransaction(controller, csyms().removeline);
    // Cords not dropped on a pin are still in the list here and are let go by this call. It must
    // come before the chained cord is made, because it empties draggedCords and resets
    // cordContinued, which is set again below.
    endCordDrag(false);
    if (chain) {
        if (void *n = startNewCord(chainBox, kiv_int32(chainPin), cordsFromOutlet)) {
            if (look)
                jpatchline_attrsfromdictionary(n, look);
            cordContinued = true;
        }
    }
    if (look)
        freeobject(look);
}

// Common end of every cord drag: lets go of the cords still loose, tells the listeners, closes the
// transaction and resets the drag state. The immediate form passes a time of 0 and, for moved
// cords still in hand, cancels the transaction instead of ending it.
void PatcherComponent::endCordDrag(bool immediate)
{
    cordChangedThisPress = true;
    // Noted before the loop empties the list, because the choice between cancelling and ending the
    // transaction depends on it.
    const bool hadCords = !draggedCords.empty();
    // The time handed to each loose cord is 0 when immediate, 2000 ms with shift held and 125 ms
    // otherwise.
    const double ms = immediate ? 0.0 : kiv::patcherview::input_state().modifiers().isShiftDown() ? 2000.0 : 125.0;
    while (!draggedCords.empty()) {
        void *cord = draggedCords.front();
        draggedCords.erase(draggedCords.begin());
        jpatchline_enddrag(cord, ms);
    }
    notifyListeners(&PatcherComponentListener::cordDragEnded);
    if (transactionOpen) {
        jpatchercontroller_setpatcherview(controller, view);
        if (hadCords && redragMoves && immediate)
            jpatchercontroller_canceltransaction(controller, 1);
        else
            jpatchercontroller_endtransaction(controller);
        jpatchercontroller_setpatcherview(controller, nullptr);
        transactionOpen = false;
    }
    setLayerChildrenVisible(handleLayer.get(), true);
    // Cleared last, since the transaction branch above still reads redragMoves. With
    // redragFromHandle off, the next new cord is placed without a pin offset.
    redragFromHandle = redragMoves = cordContinued = false;
    handleBox = nullptr;
    pinSpacing = 0;
}

// ---- a box dropped into a cord ----

void PatcherComponent::clearCordInsertHover()
{
    PatchlineComponent *c = insertCord.getComponent();
    if (!c) {
        insertCord = nullptr;
        return;
    }
    // The pin highlights come off the box that is selected now, so this has to run while the
    // dragged box is still the single selected one.
    if (selectedBoxes.getNumSelected() == 1)
        if (auto *b = dynamic_cast<BoxComponent *>(selectedBoxes.getSelectedItem(0))) {
            highlightPin(b, false, -1);
            highlightPin(b, true, -1);
        }
    c->setMouseOver(false);
    c->highlightEndpoints(false);
    insertCord = nullptr;
}

// Looks for a cord under the first inlet of the one selected box while shift is held, and marks it
// as the place insertBoxIntoCord will use. The old mark is cleared on each call, so releasing
// shift or moving away removes it at the next update.
void PatcherComponent::updateCordInsertHover()
{
    BoxComponent *bc = selectedBoxes.getNumSelected() == 1
                           ? dynamic_cast<BoxComponent *>(selectedBoxes.getSelectedItem(0))
                           : nullptr;
    clearCordInsertHover();
    if (!bc || !kiv::patcherview::input_state().modifiers().isShiftDown() || isPresentation())
        return;
    auto *b = static_cast<kiv_jbox *>(bc->box());
    if (jbox_countinlets(b) < 1 || jbox_countoutlets(b) < 1)
        return;
    // A box that already has a cord at either end is not offered for insertion.
    for (void *l = jpatcher_get_firstline(patcher); l; l = jpatchline_get_nextline(l))
        if (jpatchline_get_box1(l) == b || jpatchline_get_box2(l) == b)
            return;
    kiv_rect r{}, pin{};
    jbox_get_rect_for_view(b, view, &r);
    if (jbox_getinletoutletrect(b, 0, &pin, nullptr, 0) != 0)
        return;
    // The test point is the middle of the first inlet, searched as a 5 by 5 square. A box at
    // 100,50 with an inlet rectangle at 4,0 of size 8 by 4 gives 108,52, so the square starts at
    // 105.5,49.5.
    const double px = r.x + pin.x + pin.width / 2, py = r.y + pin.y + pin.height / 2;
    for (void *l = jpatcher_get_firstline(patcher); l; l = jpatchline_get_nextline(l)) {
        kiv_atom hit[4], rv;
        atom_setfloat(hit, px - 2.5);
        atom_setfloat(hit + 1, py - 2.5);
        atom_setfloat(hit + 2, 5.0);
        atom_setfloat(hit + 3, 5.0);
        atom_setlong(&rv, -1);
        if (object_method_typed(l, gensym("hittest"), 4, hit, &rv) != 0 || atom_getlong(&rv) < 0)
            continue;
        auto *src = static_cast<kiv_jbox *>(jpatchline_get_box1(l));
        auto *dst = static_cast<kiv_jbox *>(jpatchline_get_box2(l));
        // The box must accept the cord's source at its first inlet, and its first outlet must fit
        // the cord's destination. The first cord hit decides: if it doesn't fit, the search stops
        // rather than trying a cord beneath it.
        if (!jbox_canconnect(b, src, jpatchline_get_outletnum(l), 0) ||
            !jbox_canconnect(dst, b, 0, jpatchline_get_inletnum(l)))
            return;
        if (PatchlineComponent *pc = getPatchlineComponent(l)) {
            insertCord = pc;
            // A result of 0 or more from the hit test is the segment that was hit;
            // insertBoxIntoCord divides the midpoints there.
            insertSegment = kiv_int32(atom_getlong(&rv));
            pc->setMouseOver(true);
            pc->highlightEndpoints(true);
            highlightPin(bc, false, 0);
            highlightPin(bc, true, 0);
        }
        return;
    }
}

void PatcherComponent::insertBoxIntoCord()
{
    PatchlineComponent *pc = insertCord.getComponent();
    if (!pc) {
        insertCord = nullptr;
        return;
    }
    BoxComponent *bc = selectedBoxes.getNumSelected() == 1
                           ? dynamic_cast<BoxComponent *>(selectedBoxes.getSelectedItem(0))
                           : nullptr;
    void *cord = pc->getObject();
    const kiv_int32 segment = insertSegment;
    // The cord and its segment are copied out first because this call resets insertCord.
    clearCordInsertHover();
    // (the cord must still be one of this patcher's)
    if (!bc || !cord || getPatchlineComponent(cord) != pc)
        return;
    void *box = bc->box();
    // Both ends and the midpoints are read before removelines takes the cord away; the two new
    // cords are built from these copies.
    void *src = jpatchline_get_box1(cord), *dst = jpatchline_get_box2(cord);
    const kiv_atom_long outlet = jpatchline_get_outletnum(cord), inlet = jpatchline_get_inletnum(cord);
    const std::vector<double> mids = read_midpoints(cord);
    kiv_atom a;
    atom_setobj(&a, cord);
    jpatchercontroller_setpatcherview(controller, view);
    jpatchercontroller_removelines(controller, 1, &a);
    jpatchercontroller_connectobjects(controller, src, kiv_int32(outlet), box, 0, nullptr);
    jpatchercontroller_connectobjects(controller, box, 0, dst, kiv_int32(inlet), nullptr);
    if (!mids.empty()) {
        // Each midpoint takes two numbers, so the split is at twice the segment, held to the
        // list's length. Midpoints 10,20,30,40 hit on segment 1 give 10,20 to the first cord and
        // 30,40 to the second; on segment 0 all go to the second. The new cords are looked up
        // afterwards, and one that wasn't made is skipped.
        const size_t split = std::min(mids.size(), size_t(std::max(0, segment)) * 2);
        if (void *first = jpatcher_findline(patcher, src, outlet, box, 0); first && split > 0)
            set_midpoints(controller, first, mids.data(), split);
        if (void *second = jpatcher_findline(patcher, box, 0, dst, inlet); second && split < mids.size())
            set_midpoints(controller, second, mids.data() + split, mids.size() - split);
    }
    jpatchercontroller_setpatcherview(controller, nullptr);
}
