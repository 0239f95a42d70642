// Test entry points of cord making (cords_testing.h).
#include "patcherview/cords_testing.h"

#include "patcherview/BoxComponent.h"
#include "patcherview/PatcherComponent.h"
#include "patcherview/PatchlineHandleComponent.h"
#include "patcherview/testing_modifiers.h"

#include <kiv/kiv_jbox.h>

namespace {

// Gives nullptr both for a null handle and for a view that has no surface, so callers test the
// result before they use it.
PatcherComponent *surface_of(kiv_surface_test *t)
{
    return t ? PatcherComponent::forView(kiv_surface_test_view(t)) : nullptr;
}

// The place and time of the last press, kept so that later drag and release events report the same
// start. There is one pair for all grips, so a press has to come before its own drags, and a new
// press replaces the old start. The point is in the coordinates of the component that was pressed.
juce::Point<float> g_down;
juce::Time g_downTime;

juce::MouseEvent event_at(PatcherComponent *pc, juce::Component *target, double x, double y, int mods, bool down,
                          bool dragged)
{
    // A mouse event carries its position in the space of the component that receives it, so the
    // point goes from the patcher to the canvas and from there to the target.
    const juce::Point<float> at = target->getLocalPoint(pc->canvas(), pc->patcherToCanvas(x, y)).toFloat();
    // Clearing the low 8 bits rounds the time down to a multiple of 256 ms, for example 1000 to
    // 768, so events made within one such step carry the same time.
    const juce::Time when((juce::Time::currentTimeMillis() & ~juce::int64(0xff)));
    if (down) {
        g_down = at;
        g_downTime = when;
    }
    // A press is its own start. Other events take the stored start, which is what the receiver's
    // distance from the drag start is measured from.
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), at,
                            kiv::patcherview::test_modifiers(mods | 16), 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, target,
                            target, when, down ? at : g_down, down ? when : g_downTime, 1, dragged);
}

} // namespace

extern "C" KIV_EXPORT int kiv_cords_test_grip(kiv_surface_test *t, void *cord, int index, int what, double x,
                                              double y, int modifiers)
{
    PatcherComponent *pc = surface_of(t);
    PatchlineComponent *c = pc ? pc->getPatchlineComponent(cord) : nullptr;
    juce::Component *grip = pc ? pc->handleComponentUnderMouse() : nullptr;
    // Only a press looks the grip up through the cord. A drag or release goes to the grip the
    // surface itself reports under the mouse, so it follows that state even if another cord is
    // passed.
    if (what == 0) {
        grip = nullptr;
        // The index is compared only as zero or not zero, so 1 and 2 pick the same end.
        if (c)
            for (const auto &h : c->handles())
                if (auto *g = dynamic_cast<PatchlineHandleComponent *>(h.get()); g && (g->index != 0) == (index != 0))
                    grip = g;
        if (!grip)
            return 0;
        // A real pointer enters a component before it can press it. This event is no press, so it
        // leaves the stored start alone.
        grip->mouseEnter(event_at(pc, grip, x, y, modifiers, false, false));
    }
    if (!grip)
        return 0;
    const juce::MouseEvent e = event_at(pc, grip, x, y, modifiers, what == 0, what != 0);
    if (what == 0)
        grip->mouseDown(e);
    else if (what == 1)
        grip->mouseDrag(e);
    else
        grip->mouseUp(e);
    return 1;
}

extern "C" KIV_EXPORT int kiv_cords_test_target(kiv_surface_test *t, void **box, long *pin)
{
    PatcherComponent *pc = surface_of(t);
    if (!pc)
        return -1;
    // Both out pointers may be null. Nothing is searched here; the values are whatever the last
    // search or hover change left on the surface.
    if (box)
        *box = pc->targetBox;
    if (pin)
        *pin = long(pc->targetPin);
    return pc->hoverKind;
}

extern "C" KIV_EXPORT int kiv_cords_test_dragged(kiv_surface_test *t, void **out, int count)
{
    PatcherComponent *pc = surface_of(t);
    if (!pc)
        return 0;
    // Writes no more than count entries but returns the full number: with 5 cords and a count of
    // 3, three are written and 5 is returned. A count of 0 just asks for the size.
    for (int i = 0; i < count && i < int(pc->draggedCords.size()); i++)
        out[i] = pc->draggedCords[size_t(i)];
    return int(pc->draggedCords.size());
}

extern "C" KIV_EXPORT void kiv_cords_test_end(kiv_surface_test *t, int immediate)
{
    if (PatcherComponent *pc = surface_of(t))
        pc->endCordDrag(immediate != 0);
}

extern "C" KIV_EXPORT int kiv_cords_test_insert_hover(kiv_surface_test *t)
{
    PatcherComponent *pc = surface_of(t);
    if (!pc)
        return -1;
    // The hover is worked out anew before it is read, so the answer fits the present state. The
    // segment is reported only while a cord is set.
    pc->updateCordInsertHover();
    return pc->insertCord ? int(pc->insertSegment) : -1;
}

extern "C" KIV_EXPORT void kiv_cords_test_insert(kiv_surface_test *t)
{
    if (PatcherComponent *pc = surface_of(t))
        pc->insertBoxIntoCord();
}

extern "C" KIV_EXPORT long kiv_cords_test_refused(kiv_surface_test *t)
{
    PatcherComponent *pc = surface_of(t);
    return pc ? pc->cordsRefused : 0;
}

extern "C" KIV_EXPORT int kiv_cords_test_continued(kiv_surface_test *t)
{
    PatcherComponent *pc = surface_of(t);
    return pc && pc->cordContinued ? 1 : 0;
}

extern "C" KIV_EXPORT void kiv_cords_test_set_hover(kiv_surface_test *t, void *box, int kind, int index)
{
    if (PatcherComponent *pc = surface_of(t))
        pc->setHoverTarget(pc->getBoxComponent(box), kind, index);
}

extern "C" KIV_EXPORT void *kiv_cords_test_start(kiv_surface_test *t, void *box, int pin, int fromOutlet)
{
    PatcherComponent *pc = surface_of(t);
    return pc ? pc->startNewCord(box, pin, fromOutlet != 0) : nullptr;
}

extern "C" KIV_EXPORT void kiv_cords_test_find(kiv_surface_test *t, double x, double y)
{
    if (PatcherComponent *pc = surface_of(t))
        pc->findConnectionTarget(x, y);
}

// The result counts inlets through all the boxes in array order, not boxes: after a box with 2
// inlets, inlet 1 of the next box has index 3. It is -1 when no inlet rectangle could be read.
extern "C" KIV_EXPORT long kiv_cords_test_plain_nearest(void *const *boxes, int count, double x, double y)
{
    long best = -1, k = 0;
    double bestD = 0;
    for (int i = 0; i < count; i++) {
        auto *b = static_cast<kiv_jbox *>(boxes[i]);
        // The running index advances in the loop header, so an inlet skipped for want of a
        // rectangle still takes up its number.
        for (kiv_atom_long n = 0, m = jbox_countinlets(b); n < m; n++, k++) {
            kiv_rect r{};
            if (jbox_getinletoutletrect(b, n, &r, nullptr, 0) != 0)
                continue;
            // The pin's rectangle is relative to its box, so the box's position is added; half the
            // size then gives the centre.
            const double cx = b->b_patching_rect.x + r.x + r.width / 2, cy = b->b_patching_rect.y + r.y + r.height / 2;
            // Squared distances sort in the same order as distances, so no square root is needed.
            const double d = (cx - x) * (cx - x) + (cy - y) * (cy - y);
            // The first readable inlet is taken whatever its distance. The strict comparison keeps
            // the earlier inlet on a tie.
            if (best < 0 || d < bestD) {
                bestD = d;
                best = k;
            }
        }
    }
    return best;
}
