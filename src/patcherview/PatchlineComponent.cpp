// The patch cord component and the choice of its companions. The class
// keeps the cord's live-object serial: a cord freed behind its back is seen
// as gone, never read.
#include "patcherview/PatchlineComponent.h"

#include <kiv/kiv_atom.h>
#include <kiv/kiv_attr.h>
#include <kiv/kiv_jgraphics.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_patcher.h>
#include <kiv/kiv_post.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_sysmem.h>

#include "graphics/context/jgraphics_shared.h"
#include "graphics/graphics_convert.h"
#include "patcher/cords/cord_paint.h"
#include "patcherview/PatcherComponent.h"
#include "patcherview/CordCompanions.h"

#include <cmath>

using kiv::graphics::Round;

namespace {

// Null means that the view's own companions are used. The pointer is only borrowed, so the object
// set here must live as long as it is in use.
PatchlineCompanions *g_companions = nullptr;

// The cord's points as one flat list of x, y pairs, so three points give six values. The list is
// empty when the attribute cannot be read; the atom array is freed here in either case.
std::vector<double> allpoints(void *cord)
{
    kiv_atom_long ac = 0;
    kiv_atom *av = nullptr;
    std::vector<double> v;
    if (object_attr_getvalueof(cord, gensym("allpoints"), &ac, &av) == 0)
        for (kiv_atom_long i = 0; i < ac; i++)
            v.push_back(atom_getfloat(av + i));
    if (av)
        sysmem_freeptr(av);
    return v;
}

// The toolkit path of a path object, through its elements.
juce::Path to_path(kiv_jpath *p)
{
    juce::Path out;
    kiv_jpathelem *e = nullptr;
    const kiv_int32 n = jgraphics_path_getpathelems(p, &e);
    for (kiv_int32 i = 0; i < n; i++) {
        add_pathelem(out, e[i]);
    }
    if (e)
        sysmem_freeptr(e);
    return out;
}

} // namespace

void add_pathelem(juce::Path &out, const kiv_jpathelem &x)
{
    switch (x.type) {
    case KIV_JPATHELEM_MOVE_TO:
        out.startNewSubPath(x.x1, x.y1);
        break;
    case KIV_JPATHELEM_LINE_TO:
        out.lineTo(x.x1, x.y1);
        break;
    case KIV_JPATHELEM_QUAD_TO:
        out.quadraticTo(x.x1, x.y1, x.x2, x.y2);
        break;
    case KIV_JPATHELEM_CUBIC_TO:
        out.cubicTo(x.x1, x.y1, x.x2, x.y2, x.x3, x.y3);
        break;
    default:
        out.closeSubPath();
        break;
    }
}

PatchlineCompanions &patchline_companions()
{
    return g_companions ? *g_companions : cord_companions();
}

void set_patchline_companions(PatchlineCompanions *c)
{
    g_companions = c;
}

// The base class is built before view_ is set, so the zoom state is taken from the argument, which
// must not be null. The serial is recorded now for the later cordLive checks, and a cord that is
// already tapped or disabled gets its badge at once.
PatchlineComponent::PatchlineComponent(PatchlineView *view, void *cord)
    : SelectableComponent(view->zoomState()), view_(view), cord_(cord), serial_(object_serial(cord))
{
    getProperties().set("PatchlineComponent", 1);
    getProperties().set("selected", false);
    updateBadge();
}

// The safe pointer is null if the bubble is already gone, so it is not deleted twice. The
// animation was given the badge when it was made, so it goes before the badge does.
PatchlineComponent::~PatchlineComponent()
{
    if (bubble_)
        delete bubble_.getComponent();
    animation_.reset();
    infoBadge_.reset();
    badge_.reset();
    handles_.clear();
}

bool PatchlineComponent::cordLive() const
{
    return object_islive(cord_, serial_) != 0;
}

kiv_symbol *PatchlineComponent::getKindSymbol()
{
    return gensym("patchline");
}

bool PatchlineComponent::paintsAsMultichannel() const
{
    return cordLive() && cord_painttype(static_cast<kiv_jpatchline *>(cord_)) == gensym("multichannelsignal");
}

// A cord that is gone gives an empty rectangle at zero.
void PatchlineComponent::getRectInView(double *x, double *y, double *width, double *height)
{
    kiv_rect r{0, 0, 0, 0};
    if (cordLive())
        cord_getbounds(cord_, &r);
    *x = r.x;
    *y = r.y;
    *width = r.width;
    *height = r.height;
}

int PatchlineComponent::hitSide(double zoom)
{
    // Zoom 1 gives 3.5, which rounds to 4; zoom 3 gives 10.5, which rounds to 10; zoom 0.1 rounds
    // to 0 and is raised to 1, so the square is never empty.
    return std::max(1, kiv::graphics::to_int(zoom * 3.5, Round::Even));
}

bool PatchlineComponent::hitTest(int x, int y)
{
    return hitTestPoint(x, y, nullptr);
}

bool PatchlineComponent::hitTestPoint(int x, int y, long *index)
{
    const int side = hitSide(zoomState()->zoom);
    // The point is local to this component, while hitTestRect wants canvas pixels, so the
    // component's position is added. Half the side is taken off to centre the square: with a side
    // of 4 it starts 2 pixels left of and above the point.
    return hitTestRect({getX() + x - side / 2, getY() + y - side / 2, side, side}, index);
}

bool PatchlineComponent::hitTestRect(juce::Rectangle<int> rect, long *index)
{
    const juce::Rectangle<int> bounds = getBounds();
    // The cheap bounds tests come first, so the cord is asked only when the rectangle reaches its
    // bounds without covering them entirely.
    if (rect.isEmpty() || bounds.isEmpty() || !rect.intersects(bounds))
        return false;
    if (rect.contains(bounds))
        return true;
    if (!cordLive()) {
        post_warning("method %s called on invalid object", "hittest");
        return false;
    }
    const PatcherZoomState &z = *zoomState();
    // Canvas pixels become patcher coordinates by taking off the origin and then undoing the zoom:
    // with an origin of 100 and a zoom of 2, pixel 140 gives 20.
    auto patcher_point = [&](int px, int py) {
        float fx = float(px - z.originX), fy = float(py - z.originY);
        z.inverse.transformPoint(fx, fy);
        return juce::Point<double>(fx, fy);
    };
    const juce::Point<double> a = patcher_point(rect.getX(), rect.getY());
    const juce::Point<double> b = patcher_point(rect.getRight(), rect.getBottom());
    kiv_atom av[4];
    // The cord takes x, y, width and height, so the size is the difference of the two converted
    // corners and is in patcher units as well.
    atom_setfloat(av, a.x);
    atom_setfloat(av + 1, a.y);
    atom_setfloat(av + 2, b.x - a.x);
    atom_setfloat(av + 3, b.y - a.y);
    kiv_atom_long found = -1;
    // A failed call and an index of -1 both count as a miss, and the caller's index is then left
    // untouched.
    if (cord_hittest(cord_, 4, av, &found) != 0 || found == -1)
        return false;
    if (index)
        *index = long(found);
    return true;
}

void PatchlineComponent::resized()
{
    for (auto &h : handles_)
        if (auto *z = dynamic_cast<ZoomableComponent *>(h.get()); z && h->isVisible() && h->isShowing())
            z->updateTransform();
}

void PatchlineComponent::paintInView(juce::Graphics &g, const juce::AffineTransform &t)
{
    if (!cordLive())
        return;
    kiv_cordpaintrecord *record = view_->drawRecord();
    if (!record)
        return;
    const PatcherZoomState &z = *zoomState();
    g.saveState();
    // Drawing starts at the component's own top left corner. Taking off its position leads back to
    // the canvas, and adding the zoom origin leads to where patcher coordinates begin: a component
    // at 150 with an origin of 100 shifts by -50.
    g.addTransform(juce::AffineTransform::translation(float(z.originX - getX()), float(z.originY - getY())));
    auto *l = static_cast<kiv_jpatchline *>(cord_);
    if (mouseOver_) {
        // The path is built on demand and may still be missing afterwards, hence the second test.
        // The stroked outline is stored in the cord, so later paints can use it again.
        if (!l->path)
            jpatchline_updatepath(l);
        if (l->path) {
            if (!l->fillpath)
                l->fillpath = jpath_create_stroked(static_cast<kiv_jpath *>(l->path), 2.0, 0, 1);
            juce::Path shadow = to_path(static_cast<kiv_jpath *>(l->fillpath));
            shadow.applyTransform(t);
            // The mean length of the two matrix columns is the zoom factor for the shadow: at a
            // zoom of 1.5 the radius is 2 × 1.5 = 3 pixels.
            const double scale = (std::hypot(t.mat00, t.mat10) + std::hypot(t.mat01, t.mat11)) / 2;
            juce::DropShadow(juce::Colours::black, kiv::graphics::to_int(2 * scale, Round::HalfUp), {0, 0})
                .drawForPath(g, shadow);
        }
    }
    double x, y, w, h;
    getRectInView(&x, &y, &w, &h);
    const float m[6] = {t.mat00, t.mat01, t.mat02, t.mat10, t.mat11, t.mat12};
    kiv_jgraphics *ctx = jgraphics_create_for_view(&g, m, w, h);
    if (ctx) {
        // The record belongs to the view and carries this context only during the cord's paint
        // call. It is cleared before the context is destroyed, so the record does not keep a
        // dangling pointer.
        record->graphics = ctx;
        const bool highlight = isSelected() && !view_->highlightSuppressed();
        object_method(cord_, gensym("paint"), record, reinterpret_cast<void *>(kiv_ptr_int(highlight)),
                      reinterpret_cast<void *>(kiv_ptr_int(mouseOver_)));
        record->graphics = nullptr;
        jgraphics_destroy(ctx);
    }
    g.restoreState();
}

void PatchlineComponent::selectionChanged(bool selected)
{
    if (selected) {
        // Two values make a point, so 8 values are 4 points and the handles go to points 0 and 3.
        // Without points there is nothing to hold on to, and no handle is made.
        const size_t n = allpoints(cord_).size() / 2;
        if (n == 0)
            return;
        for (int point : {0, int(n - 1)})
            if (auto h = patchline_companions().makeHandle(*this, point)) {
                addToBadgeLayer(*h);
                handles_.push_back(std::move(h));
            }
        return;
    }
    // A handle being dragged must survive the deselection, because deleting it would destroy the
    // component in the middle of its own drag. It is moved out before the list is cleared and put
    // back afterwards.
    juce::Component *dragged = view_->draggedHandle();
    std::unique_ptr<juce::Component> kept;
    for (auto &h : handles_)
        if (h.get() == dragged && dragged)
            kept = std::move(h);
    handles_.clear();
    if (kept)
        handles_.push_back(std::move(kept));
}

void PatchlineComponent::attachHandle(std::unique_ptr<juce::Component> handle)
{
    if (handle)
        handles_.push_back(std::move(handle));
}

// Ownership passes to the caller, who can hand it back through attachHandle. The search returns
// right after the erase, since the iterator is no longer valid then.
std::unique_ptr<juce::Component> PatchlineComponent::detachHandle(juce::Component *handle)
{
    for (auto it = handles_.begin(); it != handles_.end(); ++it)
        if (it->get() == handle) {
            std::unique_ptr<juce::Component> h = std::move(*it);
            handles_.erase(it);
            return h;
        }
    return nullptr;
}

void PatchlineComponent::addToBadgeLayer(juce::Component &c)
{
    // (a grip has put itself in the view's handle layer already)
    if (juce::Component *layer = view_->badgeLayer(); layer && !c.getParentComponent())
        layer->addAndMakeVisible(c);
    patchline_companions().place(c);
}

// The info badge follows the mouse only on multichannel cords. The repaint is needed for every
// cord, as paintInView draws the shadow from this flag.
void PatchlineComponent::setMouseOver(bool flag)
{
    mouseOver_ = flag;
    updateBadge();
    if (paintsAsMultichannel()) {
        if (flag && !infoBadge_)
            showInfoBadge();
        else if (!flag)
            infoBadge_.reset();
    }
    repaint();
}

void PatchlineComponent::updateInfoBadge(bool force)
{
    if (!paintsAsMultichannel())
        return;
    if ((mouseOver_ || force) && !infoBadge_)
        showInfoBadge();
    else if (!mouseOver_ && infoBadge_)
        infoBadge_.reset();
}

void PatchlineComponent::showInfoBadge()
{
    infoBadge_ = patchline_companions().makeInfoBadge(*this);
    if (!infoBadge_)
        return;
    addToBadgeLayer(*infoBadge_);
    infoBadge_->repaint();
}

void PatchlineComponent::updateBadge()
{
    const auto *l = static_cast<kiv_jpatchline *>(cord_);
    // The liveness test must stay first: it keeps the fields of a freed cord from being read.
    const bool wanted = cordLive() && (l->wiretap || l->disabled);
    if (!wanted) {
        badge_.reset();
        return;
    }
    if (!badge_) {
        badge_ = patchline_companions().makeBadge(*this);
        if (!badge_)
            return;
        if (juce::Component *layer = view_->badgeLayer())
            layer->addAndMakeVisible(*badge_);
    }
    // An existing badge is placed again on each call, so it follows a cord that has moved.
    patchline_companions().place(*badge_);
    badge_->repaint();
}

void PatchlineComponent::refresh()
{
    // The transform is updated before the repaint and the badge, so that both work with the
    // component's new place.
    updateTransform();
    repaint();
    updateBadge();
    sendChangeMessage(); // (asynchronous, once per burst; nothing without listeners)
}

void PatchlineComponent::updateMessageAnimation()
{
    const bool pulsate = cordLive() && static_cast<kiv_jpatchline *>(cord_)->pulsate;
    if (pulsate) {
        if (!animation_) {
            animation_ = patchline_companions().makeMessageAnimation(*this, badge_.get());
            if (!animation_)
                return;
            addToBadgeLayer(*animation_);
        }
        patchline_companions().startAnimation(*animation_); // (a finishing dot pulses again)
    } else if (animation_) {
        // The animation is only asked to stop, not deleted here; it stays in animation_ until
        // dropMessageAnimation is called.
        patchline_companions().stopAnimation(*animation_);
    }
}

// Without a badge the message is not shown. The bubble is made on first use and kept for later
// messages; if it has been deleted meanwhile, the safe pointer is null and a new one is made.
void PatchlineComponent::showWatchpointMessage()
{
    if (!badge_)
        return;
    patchline_companions().badgeGotMessage(*badge_, juce::Time::getMillisecondCounterHiRes());
    badge_->repaint();
    if (!bubble_)
        bubble_ = patchline_companions().makeWatchpointBubble(*this);
    if (bubble_)
        patchline_companions().showBubble(*bubble_);
}

// The first box is marked at its outlet and the second at its inlet, with -1 taking the mark away.
// An end whose box has no component in this view is passed over.
void PatchlineComponent::highlightEndpoints(bool flag)
{
    if (!cordLive())
        return;
    const auto *l = static_cast<kiv_jpatchline *>(cord_);
    if (juce::Component *c = view_->boxComponent(cord_box1(const_cast<kiv_jpatchline *>(l)))) {
        view_->highlightPin(c, true, flag ? int(l->outletnum) : -1);
        c->repaint();
    }
    if (juce::Component *c = view_->boxComponent(cord_box2(const_cast<kiv_jpatchline *>(l)))) {
        view_->highlightPin(c, false, flag ? int(l->inletnum) : -1);
        c->repaint();
    }
}

void PatchlineComponent::longestSegment(double *x1, double *y1, double *x2, double *y2)
{
    *x1 = *y1 = *x2 = *y2 = 0;
    const std::vector<double> v = allpoints(cord_);
    // Starting below zero lets even a segment of length 0 be taken, and the strict comparison
    // keeps the first of equally long ones. Points (0,0), (30,40), (30,50) give lengths 50 and 10,
    // so the first segment is returned; fewer than two points leave all four results at 0.
    double best = -1;
    for (size_t i = 2; i + 1 < v.size(); i += 2) {
        const double len = std::hypot(v[i] - v[i - 2], v[i + 1] - v[i - 1]);
        if (len > best) {
            best = len;
            *x1 = v[i - 2];
            *y1 = v[i - 1];
            *x2 = v[i];
            *y2 = v[i + 1];
        }
    }
}
