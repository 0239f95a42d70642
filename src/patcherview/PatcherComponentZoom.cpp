// The editing surface's zoom, scrolling and content bounds: the scrollable
// area follows the patcher's contents and the visible area; a zoom keeps a
// point of interest in place.
#include "patcherview/PatcherComponent.h"

#include <kiv/kiv_atom.h>
#include <kiv/kiv_attr.h>
#include <kiv/kiv_console.h>
#include <kiv/kiv_notify.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_patcher.h>
#include <kiv/kiv_post.h>
#include <kiv/kiv_qelem.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_sysmem.h>

#include "patcher/patcher_geometry.h"
#include "patcherview/BoxComponent.h"

#include <algorithm>
#include <cmath>

namespace {

// The attribute is looked up before it is read, so a view that lacks it answers false.
bool mapping_enabled(void *view)
{
    static kiv_symbol *const s = gensym("ismappingenabled");
    return view && !object_isnogood(view) && object_attr_get(view, s) && object_attr_getlong(view, s) != 0;
}

// A rectangle attribute of the view (four numbers), when it has one.
bool view_rect(void *view, kiv_symbol *attr, kiv_rect *r)
{
    if (!view || object_isnogood(view) || !object_attr_get(view, attr))
        return false;
    kiv_atom_long ac = 0;
    kiv_atom *av = nullptr;
    // A count of 0 and a null pointer let the attribute allocate the atoms, which are then freed
    // here on both paths, including when fewer than four came back.
    if (object_attr_getvalueof(view, attr, &ac, &av) != 0 || ac < 4 || !av) {
        if (av)
            sysmem_freeptr(av);
        return false;
    }
    *r = kiv_rect{atom_getfloat(av), atom_getfloat(av + 1), atom_getfloat(av + 2), atom_getfloat(av + 3)};
    sysmem_freeptr(av);
    // A rectangle with neither width nor height counts as absent, although r has been written by
    // then.
    return r->width > 0 || r->height > 0;
}

// The union of the selected boxes, as the view sees them.
bool selection_rect(PatcherComponent &pc, kiv_rect *r)
{
    // An empty selection has to stop here: updateContentBounds passes zero atoms to the same
    // measuring call to get the bounds of the whole contents.
    if (pc.selectedBoxes.getNumSelected() == 0)
        return false;
    kiv_atom_long ac = 0;
    kiv_atom *av = nullptr;
    selectedcomponentset_getatoms(&pc.selectedBoxes, 0, 0, &ac, &av);
    const bool ok = patcherview_getcontentsrect(pc.patcher, pc.view, ac, av, r) == 0;
    if (av)
        sysmem_freeptr(av);
    return ok;
}

} // namespace

// Works out the scrollable area in patcher units, resizes the content to it, shifts the canvas so
// that the area's corner lies at the content's origin, and then scrolls so that the patcher point
// at the top left stays there.
void PatcherComponent::updateContentBounds()
{
    boundsUpdates++;
    if (transformRunning)
        return;
    const double W = getWidth(), H = getHeight();
    // During a scroll animation the destination is used, so that the area covers where the view
    // will end and not a position it is passing through.
    const juce::Point<int> vp = viewport->animating() ? viewport->target() : viewport->getViewPosition();
    // The visible corners are kept in patcher units because their pixel positions change once the
    // canvas is moved below.
    const kiv_pt tl = localToPatcher(getLocalPoint(content.get(), vp));
    const kiv_pt br = localToPatcher(
        getLocalPoint(content.get(), vp + juce::Point<int>(viewport->getViewWidth(), viewport->getViewHeight())));
    kiv_rect r{0, 0, 0, 0};
    if (patcher)
        patcherview_getcontentsrect(patcher, view, 0, nullptr, &r);
    // The area takes in the patcher origin and the surface's own size. Contents from x = -50 to
    // 150 on a surface 800 wide give left = -50 and right = 800.
    double left = std::min(0.0, r.x), top = std::min(0.0, r.y);
    double right = std::max(W, r.x + r.width), bottom = std::max(H, r.y + r.height);
    kiv_rect m{};
    static kiv_symbol *const span = gensym("minimumviewspan");
    if (view_rect(view, span, &m)) {
        left = std::min(left, m.x);
        top = std::min(top, m.y);
        right = std::max(right, m.x + m.width);
        bottom = std::max(bottom, m.y + m.height);
    }
    if (tl.x >= 0 && left > tl.x)
        left = tl.x;
    if (tl.y >= 0 && top > tl.y)
        top = tl.y;
    // The visible bottom right stays inside the area, so contents that shrink do not pull the view
    // back.
    right = std::max(right, br.x);
    bottom = std::max(bottom, br.y);
    if (getZoom() <= 1.0) {
        const double T = viewport->getScrollBarThickness();
        const double vw = viewport->getMaximumVisibleWidth(), vh = viewport->getMaximumVisibleHeight();
        bool hbar = false, vbar = false;
        const bool hAllowed = viewport->isHorizontalScrollBarShown(),
                   vAllowed = viewport->isVerticalScrollBarShown();
        // A bar on one axis takes T pixels from the other and can force a second bar. With a view
        // of 800 by 600 and T = 10, an area 900 wide shows the horizontal bar; contents 595 high
        // then exceed 590, so the vertical bar shows too and bottom grows by 10.
        if (right - left > vw) {
            hbar = hAllowed;
            if (std::floor(r.height) > vh - T && vAllowed) {
                vbar = true;
                bottom += T;
            }
        } else if (bottom - top > vh && vAllowed) {
            vbar = true;
            if (std::floor(r.width) > vw - T && hAllowed) {
                hbar = true;
                right += T;
            }
        }
        auto *laf = dynamic_cast<kiv::graphics::KivLookAndFeel *>(&viewport->getLookAndFeel());
        const int fade = laf ? laf->getScrollbarFadeDelay() : 0;
        // With no fade delay, a single bar shortens the area on the other axis by its thickness. A
        // look and feel of another class counts as having no delay.
        if (fade <= 0 && hbar && !vbar)
            bottom -= T;
        if (fade <= 0 && vbar && !hbar)
            right -= T;
    }
    // The trimming above may have cut into the contents, so their far edges are put back.
    right = std::max(right, r.x + r.width);
    bottom = std::max(bottom, r.y + r.height);
    const juce::Point<int> p0 = patcherToCanvas(left, top), p1 = patcherToCanvas(right, bottom);
    const juce::Point<int> size = p1 - p0;
    if (content->getWidth() != size.x || content->getHeight() != size.y)
        content->setBounds(0, 0, std::max(0, size.x), std::max(0, size.y));
    // Moving the canvas by -p0 puts the area's corner at (0, 0) of the content: if p0.x is -50,
    // the canvas sits at x = 50. The conversion of tl on the next line depends on this new
    // position.
    canvasComponent->setTopLeftPosition(-p0.x, -p0.y);
    const juce::Point<int> tlPixel = content->getLocalPoint(canvasComponent.get(), patcherToCanvas(tl.x, tl.y));
    viewport->setViewPositionOrTarget(tlPixel.x, tlPixel.y);
    viewport->constrainViewPosition();
    // This run has done the work of a queued update, so a pending one is cancelled.
    qelem_unset(static_cast<kiv_qelem *>(boundsUpdate));
}

// The order matters: the anchor is read under the old zoom, then the transform changes, the bounds
// are rebuilt, and the anchor is converted again and centred.
kiv_err PatcherComponent::setZoom(double z)
{
    // A zoom that is not positive and finite has no inverse: refused.
    if (!std::isfinite(z) || z <= 0) {
        object_error(static_cast<kiv_object *>(view && !object_isnogood(view) ? view : nullptr),
                     "zoom %g refused: it must be a positive number", z);
        return KIV_ERR_GENERIC;
    }
    // Values close to 1 snap to it, so that repeated zoom steps can land exactly on it: 1.004
    // becomes 1.
    if (z > 0.995 && z < 1.005)
        z = 1.0;
    if (std::fabs(z - getZoom()) < 0.001)
        return 0;
    kiv_pt anchor{};
    kiv_rect sel{};
    // The anchor is the centre of the selected boxes, or the centre of the visible area when
    // nothing is selected or mapping is enabled.
    if (!mapping_enabled(view) && selection_rect(*this, &sel)) {
        anchor = {sel.x + sel.width / 2, sel.y + sel.height / 2};
    } else {
        const juce::Point<int> c = viewport->getViewPosition() +
                                   juce::Point<int>(viewport->getViewWidth() / 2, viewport->getViewHeight() / 2);
        anchor = localToPatcher(getLocalPoint(content.get(), c));
    }
    transform->setZoom(z);
    // updateContentBounds extends the area to the visible corner. The old pixel offset read under
    // the new zoom would point elsewhere in the patcher and could stretch the area.
    viewport->setViewPosition(0, 0);
    updateContentBounds();
    const juce::Point<int> a = content->getLocalPoint(canvasComponent.get(), patcherToCanvas(anchor.x, anchor.y));
    // Half the view's size is taken off to centre the anchor: at content x = 1000 in a view 600
    // wide, the view starts at 700.
    viewport->setViewPositionOrTarget(a.x - int(std::lround(viewport->getViewWidth() / 2.0)),
                                      a.y - int(std::lround(viewport->getViewHeight() / 2.0)));
    viewport->constrainViewPosition();
    for (auto &c : boxComponents)
        c->layers().invalidateAllLayers();
    updateImageBuffering();
    repaint();
    if (view && !object_isnogood(view)) {
        static kiv_symbol *const zf = gensym("zoomfactor"), *const am = gensym("attr_modified"),
                                 *const cu = gensym("commandupdate");
        if (void *attr = object_attr_get(view, zf))
            object_notify(view, am, attr);
        if (zgetfn(view, cu))
            object_method(view, cu);
    }
    return 0;
}

// Moves each axis by the least needed. A rectangle starting before the view is aligned to its left
// or top edge, one ending after it to its right or bottom edge, and one already inside causes no
// scroll.
void PatcherComponent::scrollRectToVisible(const kiv_rect &r, bool animated)
{
    updateContentBounds();
    const juce::Point<int> vp = viewport->getViewPosition();
    const kiv_pt tl = localToPatcher(getLocalPoint(content.get(), vp));
    const kiv_pt br = localToPatcher(
        getLocalPoint(content.get(), vp + juce::Point<int>(viewport->getViewWidth(), viewport->getViewHeight())));
    // With a view from 100 to 500 and a rectangle from 450 to 550, nx is 550 - 400 = 150.
    double nx = tl.x, ny = tl.y;
    if (tl.x > r.x)
        nx = r.x;
    else if (r.x + r.width > br.x)
        nx = r.x + r.width - (br.x - tl.x);
    if (tl.y > r.y)
        ny = r.y;
    else if (r.y + r.height > br.y)
        ny = r.y + r.height - (br.y - tl.y);
    const juce::Point<int> p = content->getLocalPoint(canvasComponent.get(), patcherToCanvas(nx, ny));
    if (p != vp)
        viewport->scrollToPosition(p.x, p.y, animated ? 200 : 0);
    viewport->constrainViewPosition();
}

// Puts the point at the top left of the view, as far as the content's edges allow. Unlike
// scrollRectToVisible it does not refresh the bounds first.
void PatcherComponent::scrollToPoint(const kiv_pt &pt, bool animated)
{
    const juce::Point<int> p = content->getLocalPoint(canvasComponent.get(), patcherToCanvas(pt.x, pt.y));
    viewport->scrollToPosition(p.x, p.y, animated ? 200 : 0);
    viewport->constrainViewPosition();
}

void PatcherComponent::scrollToSelection(bool animated)
{
    kiv_rect r{};
    if (mapping_enabled(view) || !selection_rect(*this, &r))
        return;
    // Leaves a margin of 20 patcher units on each side: the origin moves by 20 and the size grows
    // by 40.
    scrollRectToVisible({r.x - 20, r.y - 20, r.width + 40, r.height + 40}, animated);
}

void PatcherComponent::panByMouse(const juce::MouseEvent &e)
{
    const juce::Point<int> d = e.getPosition() - e.getMouseDownPosition();
    // handScrollPoint holds the drag offset already applied, so each event scrolls by the
    // difference: offsets of 10 and then 25 give steps of 10 and 15. It has to be zero when a drag
    // starts, or the first step jumps.
    const juce::Point<int> step = d - handScrollPoint;
    handScrollPoint = d;
    const juce::Point<int> vp = viewport->getViewPosition() - step;
    viewport->setViewPositionOrTarget(vp.x, vp.y);
    viewport->constrainViewPosition();
}

void PatcherComponent::autoScrollForDrag(const juce::MouseEvent &e)
{
    if (!viewport->getViewedComponent())
        return;
    const juce::Point<int> p = viewport->getLocalPoint(e.eventComponent, e.getPosition());
    const int vw = viewport->getViewWidth(), vh = viewport->getViewHeight();
    if (p.x >= 1 && p.x < vw && p.y >= 1 && p.y < vh)
        return;
    // Drag events are repeated while the mouse is held still outside the view, so scrolling
    // continues without movement.
    juce::Desktop::getInstance().beginDragAutoRepeat(50);
    const int ox = p.x < 0 ? p.x : (p.x > vw ? p.x - vw : 0);
    const int oy = p.y < 0 ? p.y : (p.y > vh ? p.y - vh : 0);
    // The step grows with the distance outside: 40 pixels past the right edge scroll 8 per event,
    // and fewer than 5 scroll nothing because of the integer division.
    const int sx = std::min(ox / 5, 100), sy = std::min(oy / 5, 100);
    juce::Point<int> vp = viewport->getViewPosition() + juce::Point<int>(sx, sy);
    // The limits never fall below 0, since std::clamp needs an upper bound that is not under the
    // lower one, even when the content is smaller than the view.
    const int maxX = std::max(0, content->getWidth() - vw), maxY = std::max(0, content->getHeight() - vh);
    vp.x = std::clamp(vp.x, 0, maxX);
    vp.y = std::clamp(vp.y, 0, maxY);
    viewport->setViewPosition(vp);
}
