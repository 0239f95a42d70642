// The two small listeners of the editing surface: the cord under the
// pointer (highlight and the pointer's shape over a segment that can be
// dragged) and the inlet, outlet or box under the mouse.
#include "patcherview/PatcherComponent.h"

#include <kiv/kiv_atom.h>
#include <kiv/kiv_attr.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_sysmem.h>

#include "patcherview/BoxComponent.h"
#include "patcherview/surface_seams.h"

namespace {

// Hover callbacks carry no mouse event, so the Ctrl state is read from the shared input state
// instead.
bool ctrl_held()
{
    return kiv::patcherview::input_state().modifiers().isCtrlDown();
}

} // namespace

// ---- the cord under the pointer ----

void PatchlinePatcherComponentListener::cordHoverBegan(PatcherComponent &pc)
{
    // Must run before owner is replaced: clear() resets the cursor through the content of the
    // surface stored last time.
    clear();
    owner = &pc;
    auto *cord = dynamic_cast<PatchlineComponent *>(pc.hoverTarget);
    if (!cord)
        return;
    hoveredCord = cord;
    cord->setMouseOver(true);
    void *l = cord->getObject();
    static kiv_symbol *const nummidpoints = gensym("nummidpoints"), *const midpoints = gensym("midpoints");
    // A missing attribute counts as no midpoints, so the cord is highlighted but the pointer keeps
    // its shape.
    const long n = object_attr_get(l, nummidpoints) ? long(object_attr_getlong(l, nummidpoints)) : 0;
    const int s = pc.hoverIndex;
    // Segment s runs from midpoint s - 1 to midpoint s. With 3 midpoints, segments 1 and 2 pass; 0
    // and 3 lack a midpoint at one end and cannot be dragged.
    if (s < 1 || s >= n)
        return;
    kiv_atom_long ac = 0;
    kiv_atom *av = nullptr;
    // Midpoints come as a flat x, y list, so the far end of segment s needs 2 * (s + 1) atoms:
    // segment 1 needs 4.
    if (object_attr_getvalueof(l, midpoints, &ac, &av) != 0 || ac < 2 * (s + 1)) {
        sysmem_freeptr(av);
        return;
    }
    const double x1 = atom_getfloat(av + 2 * (s - 1)), y1 = atom_getfloat(av + 2 * (s - 1) + 1);
    const double x2 = atom_getfloat(av + 2 * s), y2 = atom_getfloat(av + 2 * s + 1);
    sysmem_freeptr(av);
    // A vertical segment moves sideways and a horizontal one up and down; a slanted one moves both
    // ways. The comparison is exact.
    const auto shape = x1 == x2   ? juce::MouseCursor::LeftRightResizeCursor
                       : y1 == y2 ? juce::MouseCursor::UpDownResizeCursor
                                  : juce::MouseCursor::UpDownLeftRightResizeCursor;
    if (pc.content) {
        pc.content->setMouseCursor(shape);
        // Tells clear() that there is a cursor shape to undo.
        cursorSet = true;
    }
}

void PatchlinePatcherComponentListener::cordHoverEnded(PatcherComponent &)
{
    if (dynamic_cast<PatchlineComponent *>(hoveredCord.getComponent()))
        clear();
}

void PatchlinePatcherComponentListener::cordComponentRemoved(PatcherComponent &, PatchlineComponent &c)
{
    // Compared by identity, so removing some other cord leaves the current highlight alone.
    if (hoveredCord.getComponent() == &c)
        clear();
}

void PatchlinePatcherComponentListener::clear()
{
    // The stored pointer turns null when its cord is deleted, so the cast also covers a cord that
    // has gone.
    if (auto *cord = dynamic_cast<PatchlineComponent *>(hoveredCord.getComponent()))
        cord->setMouseOver(false);
    hoveredCord = nullptr;
    if (cursorSet && owner && owner->content) {
        owner->content->setMouseCursor(juce::MouseCursor::NormalCursor);
        if (owner->content->isVisible())
            owner->content->updateMouseCursor();
    }
    cursorSet = false;
    stopTimer();
}

// ---- the inlet, outlet or box under the mouse ----

void BoxIOComponentListener::outletHoverBegan(PatcherComponent &pc)
{
    if (auto *b = dynamic_cast<BoxComponent *>(pc.hoverTarget); b && !ctrl_held()) {
        b->paintState().highlightedOutlet = pc.hoverIndex;
        b->repaint();
    }
}

void BoxIOComponentListener::outletHoverEnded(PatcherComponent &pc)
{
    // Ctrl is not tested here, unlike at the start of the hover, so a highlight goes away even if
    // Ctrl was pressed in between.
    if (auto *b = dynamic_cast<BoxComponent *>(pc.hoverTarget)) {
        b->paintState().highlightedOutlet = -1;
        b->repaint();
    }
}

void BoxIOComponentListener::inletHoverBegan(PatcherComponent &pc)
{
    if (auto *b = dynamic_cast<BoxComponent *>(pc.hoverTarget); b && !ctrl_held()) {
        b->paintState().highlightedInlet = pc.hoverIndex;
        b->repaint();
    }
}

void BoxIOComponentListener::inletHoverEnded(PatcherComponent &pc)
{
    if (auto *b = dynamic_cast<BoxComponent *>(pc.hoverTarget)) {
        b->paintState().highlightedInlet = -1;
        b->repaint();
    }
}

void BoxIOComponentListener::boxHoverBegan(PatcherComponent &pc)
{
    if (auto *b = dynamic_cast<BoxComponent *>(pc.hoverTarget); b && !ctrl_held()) {
        b->hoverIO = true;
        b->repaint();
        // Remembered because boxHoverEnded() works from this pointer and not from hoverTarget.
        hoveredBox = b;
    }
}

void BoxIOComponentListener::boxHoverEnded(PatcherComponent &)
{
    if (BoxComponent *b = hoveredBox.getComponent()) {
        b->hoverIO = false;
        b->repaint();
    }
    hoveredBox = nullptr;
}
