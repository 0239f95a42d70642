// The cord-end grip: its place on the cord's path, its colours, its circle,
// its cursor, and the mouse events it passes to the view.
#include "patcherview/PatchlineHandleComponent.h"

#include <kiv/kiv_atom.h>
#include <kiv/kiv_attr.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_patcher.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_sysmem.h>

#include "patcher/cords/cord_paint.h"
#include "patcherview/PatcherComponent.h"
#include "patcherview/PatchlineComponent.h"
#include "patcherview/surface_seams.h"

#include <algorithm>
#include <cmath>

namespace {

// The attribute holds x and y as separate atoms, so 8 atoms make 4 points. A failed read counts as
// 0 points, which getRectInView treats as a cord that cannot be drawn yet.
long point_count(void *cord)
{
    kiv_atom_long ac = 0;
    kiv_atom *av = nullptr;
    if (object_attr_getvalueof(cord, gensym("allpoints"), &ac, &av) != 0)
        ac = 0;
    sysmem_freeptr(av);
    return long(ac / 2);
}

// The cord's drawing path as a toolkit path (empty when it has none yet).
juce::Path cord_path(void *cord)
{
    juce::Path out;
    auto *l = static_cast<kiv_jpatchline *>(cord);
    if (!l || !l->path)
        return out;
    kiv_jpathelem *e = nullptr;
    // The element array is handed over to this function, which releases it once each element has
    // been added to the toolkit path.
    const kiv_int32 n = jgraphics_path_getpathelems(static_cast<kiv_jpath *>(l->path), &e);
    for (kiv_int32 i = 0; i < n; i++)
        add_pathelem(out, e[i]);
    sysmem_freeptr(e);
    return out;
}

} // namespace

PatchlineHandleComponent::PatchlineHandleComponent(PatcherComponent *owner, PatchlineComponent *cord, int index)
    : ZoomableComponent(owner->zoomState()), owner(owner), cord(cord), index(index)
{
    // Clicking a grip must not take keyboard focus away from where it is, so both ways of getting
    // it are turned off.
    setWantsKeyboardFocus(false);
    setMouseClickGrabsKeyboardFocus(false);
    // The grip is added hidden and shown only at the end, so it does not appear before its place
    // in the order is settled; it stays hidden while a redrag from a handle is under way.
    if (owner->handleLayer)
        owner->handleLayer->addChildComponent(this);
    toFront(false);
    setVisible(!owner->redragFromHandle);
    updateTransform();
}

PatchlineHandleComponent::~PatchlineHandleComponent()
{
    path.reset();
}

// Index 0 is the source end and any other index the destination end; getEndPin follows the same
// rule.
void *PatchlineHandleComponent::getEndBox()
{
    void *l = cord ? cord->getObject() : nullptr;
    if (!l || object_isnogood(l))
        return nullptr;
    return index == 0 ? jpatchline_get_box1(l) : jpatchline_get_box2(l);
}

long PatchlineHandleComponent::getEndPin()
{
    void *l = cord ? cord->getObject() : nullptr;
    if (!l || object_isnogood(l))
        return -1;
    kiv_symbol *attr = gensym(index == 0 ? "outletnum" : "inletnum");
    // A missing attribute gives -1, so it cannot be mistaken for pin 0.
    return object_attr_get(l, attr) ? long(object_attr_getlong(l, attr)) : -1;
}

// Works out the grip's place from the cord's current path and stores centre, segment and colours
// for the painting and hit tests. Without a usable path the rectangle is zero and the stored
// values are left alone.
void PatchlineHandleComponent::getRectInView(double *x, double *y, double *width, double *height)
{
    *x = *y = *width = *height = 0;
    void *l = cord ? cord->getObject() : nullptr;
    const long n = l && !object_isnogood(l) ? point_count(l) : 0;
    const juce::Path p = l && n >= 2 && n > index ? cord_path(l) : juce::Path();
    if (p.isEmpty())
        return;
    const float L = p.getLength();
    // d is the gap between the cord's end and a 6 unit stretch that carries the grip. From 12 up
    // to 17.4 units the two stretches just meet: at length 16, d is 2 and they cover 2 to 8 and 8
    // to 14. Below 12, d turns negative, down to -3.
    float d = L >= 17.4f ? 3.6f : std::max(-3.0f, (L - 12.0f) * 0.5f);
    // Cleared only once a path exists; until then makePath builds nothing and the grip is neither
    // painted nor hit.
    invalid = false;
    const bool start = index == 0;
    outlineColour = start ? juce::Colour(0, 100, 0).getARGB() : juce::Colour(139, 0, 0).getARGB();
    fillColour = start ? juce::Colour(144, 238, 144).withAlpha(0.3f).getARGB()
                       : juce::Colour(255, 0, 0).withAlpha(0.3f).getARGB();
    const juce::AffineTransform none;
    juce::Point<float> a, b;
    if (d >= 0) {
        // On a cord 40 long, the start grip spans 3.6 to 9.6 and the end grip 30.4 to 36.4.
        const float s = start ? d : L - d - 6.0f;
        a = p.getPointAlongPath(s, none, 0.6f);
        b = p.getPointAlongPath(s + 6.0f, none, 0.6f);
    } else if (start) {
        // On a very short cord the stretch is a vertical one through the endpoint instead. At
        // length 8, d is -2, so the start grip is centred 1 unit below its end and the end grip 1
        // unit above its own, which keeps them apart.
        const juce::Point<float> q = p.getPointAlongPath(0, none, 0.6f);
        a = {q.x, q.y + d};
        b = {q.x, q.y + d + 6.0f};
    } else {
        const juce::Point<float> q = p.getPointAlongPath(L, none, 0.6f);
        a = {q.x, q.y - d - 6.0f};
        b = {q.x, q.y - d};
    }
    segmentStartX = a.x;
    segmentStartY = a.y;
    segmentEndX = b.x;
    segmentEndY = b.y;
    const float len = a.getDistanceFrom(b);
    // The centre lies 3 units from a towards b, the middle of a straight stretch. The test on len
    // avoids dividing by zero when both points coincide.
    const juce::Point<float> c = len > 0 ? a + (b - a) * (3.0f / len) : a;
    centreX = c.x;
    centreY = c.y;
    *x = centreX - 6;
    *y = centreY - 6;
    *width = 12;
    *height = 12;
    // The stored circle belongs to the old centre, so it is dropped and makePath builds a new one
    // on next use.
    path.reset();
}

// Builds the circle on demand, 6 units across in patcher coordinates. Callers must still test path
// afterwards, as an invalid grip gets none.
void PatchlineHandleComponent::makePath()
{
    if (path || invalid)
        return;
    path = std::make_unique<juce::Path>();
    path->addEllipse(centreX - 3, centreY - 3, 6, 6);
}

void PatchlineHandleComponent::paintInView(juce::Graphics &g, const juce::AffineTransform &)
{
    if (invalid || isMouseButtonDown())
        return;
    makePath();
    if (!path)
        return;
    const PatcherZoomState &z = *zoomState();
    juce::Path shown(*path);
    // The copy is scaled to the zoom, then moved by the view's origin and back by this component's
    // position, since painting uses local coordinates. The stored path stays in patcher units for
    // hit testing.
    shown.applyTransform(z.transform.translated(float(z.originX - getX()), float(z.originY - getY())));
    juce::Colour fill(fillColour);
    if (isMouseOver())
        fill = fill.withAlpha(1.0f);
    g.setColour(fill);
    g.fillPath(shown);
    g.setColour(juce::Colour(outlineColour));
    g.strokePath(shown, juce::PathStrokeType(1.0f));
}

// A point counts as inside when the line from it to the centre does not cross the outline. With
// the centre at (50, 50), the point (52, 50) crosses nothing, while (54, 50) crosses the edge at
// 53 and then fails the second test too.
bool PatchlineHandleComponent::containsPatcherPoint(double x, double y)
{
    makePath();
    if (!path)
        return false;
    const juce::Line<float> toCentre(float(x), float(y), centreX, centreY);
    return !path->intersectsLine(toCentre, 1.0f) || path->contains(float(x), float(y), 1.0f);
}

bool PatchlineHandleComponent::hitTest(int x, int y)
{
    makePath();
    if (!path)
        return false;
    const PatcherZoomState &z = *zoomState();
    // The steps of paintInView in reverse: local to view, minus the origin, then the inverse zoom.
    // With x 6, getX() 100, origin 20 and a transform that doubles, 86 becomes 43. The origin has
    // to go first because it is in view pixels.
    float px = float(x + getX() - z.originX), py = float(y + getY() - z.originY);
    z.inverse.transformPoint(px, py);
    return containsPatcherPoint(px, py);
}

void PatchlineHandleComponent::updateCursor()
{
    const bool alt = kiv::patcherview::input_state().modifiers().isAltDown();
    const juce::MouseCursor want = alt ? juce::MouseCursor::CopyingCursor : juce::MouseCursor::ParentCursor;
    // The cursor is set only when it changes, and a visible grip refreshes it at once, so pressing
    // Alt need not wait for the mouse to move.
    if (getMouseCursor() != want) {
        setMouseCursor(want);
        if (isVisible())
            updateMouseCursor();
    }
}

// The event is rebased to the view's coordinates, so the view handles it as if the mouse were
// directly over it.
void PatchlineHandleComponent::forward(const juce::MouseEvent &e,
                                       void (PatcherComponent::*op)(const juce::MouseEvent &))
{
    (owner->*op)(e.getEventRelativeTo(owner));
}

void PatchlineHandleComponent::mouseMove(const juce::MouseEvent &e)
{
    updateCursor();
    forward(e, &PatcherComponent::mouseMove);
}

void PatchlineHandleComponent::mouseEnter(const juce::MouseEvent &)
{
    updateCursor();
    // The view learns which grip is under the mouse here, and mouseExit clears it again; neither
    // event is forwarded.
    owner->handleUnderMouse = this;
}

void PatchlineHandleComponent::mouseExit(const juce::MouseEvent &)
{
    owner->handleUnderMouse = nullptr;
}

void PatchlineHandleComponent::mouseDown(const juce::MouseEvent &e)
{
    forward(e, &PatcherComponent::mouseDown);
}

void PatchlineHandleComponent::mouseDrag(const juce::MouseEvent &e)
{
    forward(e, &PatcherComponent::mouseDrag);
}

void PatchlineHandleComponent::mouseUp(const juce::MouseEvent &e)
{
    forward(e, &PatcherComponent::mouseUp);
}

void PatchlineHandleComponent::visibilityChanged()
{
    // isShowing() also needs the parents to be visible, so a grip shown inside a hidden layer is
    // not placed yet.
    if (isShowing())
        updateTransform();
}
