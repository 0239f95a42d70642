// The surface as a drop target: drop positions snapped to boxes or to the
// grid with their guides, drops handed over in patcher units (components,
// files and text), and the drag-over badges of boxes moved onto others.
#include "patcherview/PatcherComponent.h"

#include <kiv/kiv_atom.h>
#include <kiv/kiv_attr.h>
#include <kiv/kiv_jbox.h>
#include <kiv/kiv_jgraphics.h>
#include <kiv/kiv_jsvg.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_patcher.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_sysmem.h>

#include "boxes/box_filters.h"
#include "boxes/jdrag.h"
#include "graphics/context/jgraphics_shared.h"
#include "patcher/controller/jpatchercontroller.h"
#include "patcherview/AlignmentGuideComponent.h"
#include "patcherview/BoxComponent.h"
#include "patcherview/DragoverFeedbackBadgeComponent.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// Interned once and shared through dsyms().
struct DropSyms {
    kiv_symbol *color, *testdragoverfeedback, *drawdragoverfeedback, *patching_rect, *presentation_rect,
        *setglobalcoords;
};

const DropSyms &dsyms()
{
    // Filled on the first call. The initialisers are positional, so a new symbol has to go in at
    // the same place here and in DropSyms.
    static const DropSyms s{gensym("color"),         gensym("testdragoverfeedback"), gensym("drawdragoverfeedback"),
                            gensym("patching_rect"), gensym("presentation_rect"),    gensym("setglobalcoords")};
    return s;
}

// Answers the box itself when it has no object of its own, so the result is null just for a null
// box.
void *object_of(void *box)
{
    void *o = box ? jbox_get_object(box) : nullptr;
    return o ? o : box;
}

// This is the gate for accepts(): a box that passes here has a method for the message.
bool answers_feedback(void *box)
{
    void *o = object_of(box);
    return o && !object_isnogood(o) && zgetfn(o, dsyms().testdragoverfeedback);
}

// Sends without looking the method up, so box must have passed answers_feedback() first. The other
// box goes along as the box, not as its object, and a non-null result means yes.
bool accepts(void *box, void *other)
{
    void *o = object_of(box);
    return object_method(o, dsyms().testdragoverfeedback, other) != nullptr;
}

} // namespace

// ---- badges ----

DragoverFeedbackBadgeComponent *PatcherComponent::dragoverBadge(BoxComponent *c) const
{
    for (const DragoverBadge &b : dragoverBadges)
        if (b.box.getComponent() == c)
            return b.badge.get();
    return nullptr;
}

void PatcherComponent::deleteDragoverBadge(BoxComponent *c)
{
    // remove_if shifts the kept badges forward and erase destroys the rest. Iterators and
    // references into dragoverBadges do not survive this call.
    dragoverBadges.erase(std::remove_if(dragoverBadges.begin(), dragoverBadges.end(),
                                        [c](const DragoverBadge &b) { return b.box.getComponent() == c; }),
                         dragoverBadges.end());
}

// Does not look for an existing badge, so callers ask dragoverBadge(c) first; otherwise a box
// would carry two.
void PatcherComponent::addDragoverBadge(BoxComponent *c, void *other)
{
    auto badge = std::make_unique<DragoverFeedbackBadgeComponent>(c, object_of(other));
    char id[64];
    // The box's address makes the ID distinct for each live box.
    std::snprintf(id, sizeof id, "%p_dofbadge", c->box());
    badge->setComponentID(id);
    // addChildComponent leaves the badge invisible, so its transform is set before it is first
    // shown.
    badgeLayerComponent->addChildComponent(badge.get());
    badge->updateTransform();
    badge->setVisible(true);
    badge->repaint();
    // The list takes over the badge. The last member, under, starts false and is raised by
    // updateDragoverFeedback() for boxes lying beneath a moved one.
    dragoverBadges.push_back({c, std::move(badge), false});
}

void PatcherComponent::deleteDragoverBadges()
{
    while (!dragoverBadges.empty())
        dragoverBadges.pop_back();
}

// Works in two passes. The first badges a moved box that lies over a box accepting it; the second
// takes the moved boxes that answer the message themselves and badges the boxes beneath them. With
// clearing set, neither pass asks anything and all badges go.
void PatcherComponent::updateDragoverFeedback(bool clearing)
{
    if (!clearing && !moving && !sizing)
        return;
    kiv_atom_long ac = 0;
    kiv_atom *av = nullptr;
    std::vector<kiv_atom> candidates;
    if (jpatcher_allboxes(patcher, &ac, &av) == 0 && av)
        for (kiv_atom_long i = 0; i < ac; i++)
            if (answers_feedback(av[i].w.o))
                candidates.push_back(av[i]);
    // The candidates are copies of the atoms, so the array can be released before they are used.
    sysmem_freeptr(av);
    if (candidates.empty() && !clearing)
        return;
    // (the moved boxes that answer themselves; as many as there are)
    std::vector<BoxComponent *> working;
    for (BoxComponent *c : transformBoxes) {
        void *b = c->box();
        kiv_rect r{};
        jbox_get_rect_for_view(b, view, &r);
        // The filter works in place and lowers n, so each moved box starts from a fresh copy of
        // the candidates.
        std::vector<kiv_atom> near = candidates;
        kiv_atom_long n = kiv_atom_long(near.size());
        jbox_filterbyrect(view, &r, &n, near.data());
        bool wanted = false;
        for (kiv_atom_long i = 0; i < n && !clearing; i++) {
            void *o = near[size_t(i)].w.o;
            // A moved box that answers the message meets itself in its own rectangle; that is how
            // it gets into the second pass.
            if (o == b) {
                working.push_back(c);
            } else if (accepts(o, b)) {
                if (auto *badge = dragoverBadge(c))
                    badge->updateTransform();
                else
                    addDragoverBadge(c, o);
                wanted = true;
            }
        }
        if (dragoverBadge(c) && (clearing || !wanted))
            deleteDragoverBadge(c);
    }
    std::vector<BoxComponent *> under;
    if (!clearing)
        for (BoxComponent *c : working) {
            void *b = c->box();
            kiv_rect r{};
            jbox_get_rect_for_view(b, view, &r);
            for (const auto &oc : boxComponents) {
                void *o = oc->box();
                // The attribute follows the mode, so that it is compared with an r in the same
                // coordinates.
                if (o == b || !jbox_intersectsrect(static_cast<kiv_jbox *>(o),
                                                   isPresentation() ? dsyms().presentation_rect
                                                                    : dsyms().patching_rect,
                                                   &r))
                    continue;
                if (!accepts(b, o))
                    continue;
                if (auto *badge = dragoverBadge(oc.get()))
                    badge->updateTransform();
                else
                    addDragoverBadge(oc.get(), b);
                under.push_back(oc.get());
            }
        }
    // badges of boxes under a moved box that no longer want them go
    std::vector<BoxComponent *> gone;
    // Compares the badges with this round's under list. They are gathered first and deleted
    // afterwards, because deleting erases from the vector being walked. Badges whose under flag
    // was never raised belong to the first pass and are left alone.
    for (DragoverBadge &b : dragoverBadges) {
        BoxComponent *c = b.box.getComponent();
        const bool now = std::find(under.begin(), under.end(), c) != under.end();
        if (b.under && !now)
            gone.push_back(c);
        if (now)
            b.under = true;
    }
    for (BoxComponent *c : gone)
        deleteDragoverBadge(c);
    if (clearing)
        deleteDragoverBadges();
}

// ---- drops ----

void PatcherComponent::deleteDropGuides()
{
    dropGuideY.reset();
    dropGuideX.reset();
}

// Position comes in and goes out in this component's coordinates; the snapping between happens in
// patcher units.
void PatcherComponent::adjustDropPosition(const SourceDetails &details, juce::Point<int> &position)
{
    kiv_jdrag *drag = jdrag_fromstring(details.description.toString().toRawUTF8());
    // A colour drag keeps its exact point, since it is aimed at what lies under the mouse rather
    // than placed.
    if (drag && jdrag_matchdragrole(drag, dsyms().color, 0))
        return;
    deleteDropGuides();
    if (isLocked())
        return;
    const kiv_pt p = localToPatcher(position);
    double x = p.x, y = p.y;
    bool grid = false, objects = false;
    getSnapSettings(&grid, &objects);
    void *a = nullptr, *b = nullptr;
    if (objects) {
        // Both calls may change x and y, the second starting from what the first left. The box
        // from the first gives the vertical guide, the one from the second the horizontal guide.
        a = jpatcher_snaptoboxes(patcher, view, &x, &y, 0, nullptr, 0, nullptr, 1, 3.0);
        b = jpatcher_snaptoboxes(patcher, view, &x, &y, 0, nullptr, 0, nullptr, 2, 3.0);
        // guideLayer displays the guide but the returned pointer owns it, so resetting dropGuideX
        // or dropGuideY takes it off the screen.
        auto guide = [&](double x1, double y1, double x2, double y2) {
            auto g = std::make_unique<AlignmentGuideComponent>(transform.get(), x1, y1, x2, y2);
            guideLayer->addAndMakeVisible(g.get());
            g->updateTransform();
            return g;
        };
        if (a) {
            // The line runs between the snapped point and the box's top edge, whichever is higher:
            // a drop at y 120 and a top at 40 give a line from 40 to 120.
            const double top = static_cast<kiv_jbox *>(a)->b_patching_rect.y;
            dropGuideX = guide(x, std::min(y, top), x, std::max(y, top));
        }
        if (b) {
            const double left = static_cast<kiv_jbox *>(b)->b_patching_rect.x;
            dropGuideY = guide(std::min(x, left), y, std::max(x, left), y);
        }
    }
    // The grid is a fallback for both axes together: one box match on either axis leaves the other
    // axis off the grid.
    if (!a && !b && grid)
        jpatcher_snaptogrid(patcher, &x, &y);
    const juce::Point<int> c = patcherToCanvas(x, y);
    position = getLocalPoint(canvasComponent.get(), c);
}

void PatcherComponent::itemDragExit(const SourceDetails &details)
{
    DragRecipient::itemDragExit(details);
    deleteDropGuides();
}

void PatcherComponent::itemDropped(const SourceDetails &details)
{
    // A working copy, as details is const. The screen point and the patcher point below both come
    // from its snapped value.
    juce::Point<int> p = details.localPosition;
    adjustDropPosition(details, p);
    const juce::Point<int> s = localPointToGlobal(p);
    const kiv_pt q = localToPatcher(p);
    if (kiv_jdrag *drag = jdrag_fromstring(details.description.toString().toRawUTF8()))
        object_method(drag, dsyms().setglobalcoords, reinterpret_cast<void *>(intptr_t(s.x)),
                      reinterpret_cast<void *>(intptr_t(s.y)));
    // SourceDetails holds whole numbers, so patcher units are rounded: 12.6 becomes 13.
    const SourceDetails copy(details.description, details.sourceComponent.get(),
                             {int(std::lround(q.x)), int(std::lround(q.y))});
    // The controller knows the view just for the length of the drop, so the reset to null after
    // the base class call must stay paired with this.
    jpatchercontroller_setpatcherview(controller, view);
    screenPositionSet = true;
    DragRecipient::itemDropped(copy);
    jpatchercontroller_setpatcherview(controller, nullptr);
    deleteDropGuides();
}

void PatcherComponent::filesDropped(const juce::StringArray &files, int x, int y)
{
    // as a component drop: the screen point first, then patcher units
    const juce::Point<int> p(x, y);
    const juce::Point<int> s = localPointToGlobal(p);
    const kiv_pt q = localToPatcher(p);
    // The drag may be null, in which case the files are still dropped, without a screen point.
    // Unlike a component drop, the position is not snapped.
    if (kiv_jdrag *drag = fileDrag(files)) {
        drag->globalX = s.x;
        drag->globalY = s.y;
    }
    jpatchercontroller_setpatcherview(controller, view);
    screenPositionSet = true;
    DragRecipient::filesDropped(files, int(std::lround(q.x)), int(std::lround(q.y)));
    jpatchercontroller_setpatcherview(controller, nullptr);
}
