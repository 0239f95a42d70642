// Test entry points of the patcher view's components (patcherview_testing.h).
#include "patcherview/patcherview_testing.h"

#include "graphics/context/jgraphics_shared.h"
#include "patcher/cords/cord_paint.h"
#include "patcherview/CordCompanions.h"
#include "patcherview/PatchlineComponent.h"

#include <kiv/kiv_jgraphics.h>
#include <kiv/kiv_sysmem.h>

#include <memory>
#include <vector>

namespace {

// Answers the questions a cord component asks of its view from plain fields. A test changes
// `suppressed` or `dragged` directly, and the cord gets the new value the next time it asks. No
// box component is ever found here, and pin highlights are dropped.
class TestView final : public PatchlineView {
public:
    explicit TestView(double zoom)
    {
        holder.setBounds(0, 0, 800, 600);
        // The canvas starts far up and left of the holder, so the holder's top-left corner is
        // point (32768, 32768) in the canvas's own pixels and there is room on every side of it.
        canvasLayer.setBounds(-32768, -32768, 65536, 65536);
        holder.addAndMakeVisible(canvasLayer);
        // The canvas's local bounds start at (0, 0), so once the layer is a child of the canvas,
        // both use the same coordinates. It gets its parent only in kiv_patchline_test_new.
        layer.setBounds(canvasLayer.getLocalBounds());
        state.ownerComponent = &holder;
        state.canvas = &canvasLayer;
        // The zoom comes last, when the state already points at the holder and the canvas.
        state.setZoom(zoom);
    }
    PatcherZoomState *zoomState() override { return &state; }
    juce::Component *canvas() override { return &canvasLayer; }
    juce::Component *badgeLayer() override { return &layer; }
    bool highlightSuppressed() override { return suppressed; }
    juce::Component *draggedHandle() override { return dragged; }
    kiv_cordpaintrecord *drawRecord() override { return &record; }
    juce::Component *boxComponent(void *) override { return nullptr; }
    void highlightPin(juce::Component *, bool, int) override {}

    // Declared before `state`, which keeps pointers to two of them: members are destroyed in
    // reverse order, so the state goes first.
    juce::Component holder, canvasLayer, layer;
    PatcherZoomState state;
    kiv_cordpaintrecord record{nullptr};
    bool suppressed = false;
    // Not owned: it points at one of the cord's handles and is not cleared when that handle is
    // deleted.
    juce::Component *dragged = nullptr;
};

} // namespace

struct kiv_patchline_test {
    std::unique_ptr<TestView> view;
    std::unique_ptr<PatchlineComponent> cord;
    // The same handle as the view's raw pointer, but this one turns null when the component is
    // deleted, so it can still be asked about afterwards.
    juce::Component::SafePointer<juce::Component> dragged;
};

extern "C" KIV_EXPORT kiv_patchline_test *kiv_patchline_test_new(void *cord, double zoom)
{
    auto *t = new kiv_patchline_test;
    t->view = std::make_unique<TestView>(zoom);
    t->cord = std::make_unique<PatchlineComponent>(t->view.get(), cord);
    t->view->canvasLayer.addAndMakeVisible(*t->cord);
    t->view->canvasLayer.addAndMakeVisible(t->view->layer); // the topmost layer
    t->cord->updateTransform();
    return t;
}

extern "C" KIV_EXPORT void kiv_patchline_test_free(kiv_patchline_test *t)
{
    if (!t)
        return;
    // The cord was built on a raw pointer to the view and sits on its canvas, so it goes while
    // both still exist.
    t->cord.reset();
    t->view.reset();
    delete t;
}

extern "C" KIV_EXPORT void kiv_patchline_test_update_animation(kiv_patchline_test *t)
{
    t->cord->updateMessageAnimation();
}

extern "C" KIV_EXPORT void kiv_patchline_test_animation_tick(kiv_patchline_test *t)
{
    // Calls the timer's callback directly, so a test advances the dot without a running message
    // loop. The cast gives null when there is no animation, and then nothing happens.
    if (auto *a = dynamic_cast<PatchlineMessageAnimation *>(t->cord->messageAnimation()))
        a->timerCallback();
}

// The outputs are written only when 1 is returned. An animation whose timer is stopped gives a
// timerMs of 0.
extern "C" KIV_EXPORT int kiv_patchline_test_animation(kiv_patchline_test *t, double *position, double *from,
                                                       double *to, int *timerMs, int *repeating)
{
    auto *a = dynamic_cast<PatchlineMessageAnimation *>(t->cord->messageAnimation());
    if (!a)
        return 0;
    *position = a->position;
    *from = a->from;
    *to = a->to;
    *timerMs = a->isTimerRunning() ? a->getTimerInterval() : 0;
    *repeating = a->repeating ? 1 : 0;
    return 1;
}

extern "C" KIV_EXPORT double kiv_patchline_test_badge_along(kiv_patchline_test *t)
{
    auto *b = dynamic_cast<PatchlineBadgeComponent *>(t->cord->badge());
    // -1 stands for no badge, since 0 could be a real distance at the cord's start.
    return b ? b->positionAlongCord() : -1;
}

extern "C" KIV_EXPORT double kiv_patchline_test_length(kiv_patchline_test *t)
{
    auto *l = static_cast<kiv_jpatchline *>(t->cord->getObject());
    // The outline is built on demand; a cord that still has none afterwards counts as length 0.
    if (!l->path)
        jpatchline_updatepath(l);
    return l->path ? jpath_get_length(static_cast<kiv_jpath *>(l->path)) : 0;
}

extern "C" KIV_EXPORT void kiv_patchline_test_watchpoint_message(kiv_patchline_test *t)
{
    t->cord->showWatchpointMessage();
}

extern "C" KIV_EXPORT int kiv_patchline_test_hitside(double zoom)
{
    return PatchlineComponent::hitSide(zoom);
}

extern "C" KIV_EXPORT void kiv_patchline_test_bounds(kiv_patchline_test *t, int *x, int *y, int *w, int *h)
{
    const juce::Rectangle<int> b = t->cord->getBounds();
    *x = b.getX();
    *y = b.getY();
    *w = b.getWidth();
    *h = b.getHeight();
}

extern "C" KIV_EXPORT int kiv_patchline_test_hit(kiv_patchline_test *t, int x, int y, long *index)
{
    if (index)
        *index = -2;
    return t->cord->hitTestPoint(x, y, index) ? 1 : 0;
}

extern "C" KIV_EXPORT int kiv_patchline_test_hitrect(kiv_patchline_test *t, int x, int y, int w, int h, long *index)
{
    if (index)
        *index = -2;
    return t->cord->hitTestRect({x, y, w, h}, index) ? 1 : 0;
}

extern "C" KIV_EXPORT void kiv_patchline_test_select(kiv_patchline_test *t, int selected)
{
    // Written before the notice, so the property already holds the new state while
    // selectionChanged runs.
    t->cord->getProperties().set("selected", selected != 0);
    t->cord->selectionChanged(selected != 0);
}

extern "C" KIV_EXPORT int kiv_patchline_test_handles(kiv_patchline_test *t)
{
    return int(t->cord->handles().size());
}

extern "C" KIV_EXPORT void kiv_patchline_test_drag_handle(kiv_patchline_test *t, int i)
{
    // An index outside the list, -1 included, clears the drag: with two handles, 0 and 1 pick one,
    // while -1 and 2 give null.
    juce::Component *h = i >= 0 && size_t(i) < t->cord->handles().size() ? t->cord->handles()[size_t(i)].get() : nullptr;
    t->view->dragged = h;
    t->dragged = h;
}

extern "C" KIV_EXPORT int kiv_patchline_test_dragged_alive(kiv_patchline_test *t)
{
    // Null means that no handle was dragged or that it has been deleted. A handle that lives on
    // but has left the cord's list also gives 0, from the loop below.
    if (!t->dragged)
        return 0;
    for (const auto &h : t->cord->handles())
        if (h.get() == t->dragged.getComponent())
            return 1;
    return 0;
}

extern "C" KIV_EXPORT void kiv_patchline_test_mouseover(kiv_patchline_test *t, int flag)
{
    t->cord->setMouseOver(flag != 0);
}

extern "C" KIV_EXPORT void kiv_patchline_test_updateinfobadge(kiv_patchline_test *t, int force)
{
    t->cord->updateInfoBadge(force != 0);
}

extern "C" KIV_EXPORT void kiv_patchline_test_updatebadge(kiv_patchline_test *t)
{
    t->cord->updateBadge();
}

static int in_layer(kiv_patchline_test *t, juce::Component *c)
{
    if (!c)
        return 0;
    // Only a direct child of the layer counts as 2; a component with another parent, or none,
    // gives 1.
    return c->getParentComponent() == &t->view->layer ? 2 : 1;
}

extern "C" KIV_EXPORT int kiv_patchline_test_badge(kiv_patchline_test *t)
{
    return in_layer(t, t->cord->badge());
}

extern "C" KIV_EXPORT int kiv_patchline_test_infobadge(kiv_patchline_test *t)
{
    return in_layer(t, t->cord->infoBadge());
}

extern "C" KIV_EXPORT void kiv_patchline_test_highlight_suppressed(kiv_patchline_test *t, int flag)
{
    t->view->suppressed = flag != 0;
}

extern "C" KIV_EXPORT void kiv_patchline_test_longest(kiv_patchline_test *t, double *x1, double *y1, double *x2,
                                                      double *y2)
{
    t->cord->getLongestSegment(x1, y1, x2, y2);
}

extern "C" KIV_EXPORT kiv_graphics_test_image *kiv_patchline_test_paint(kiv_patchline_test *t, int *width,
                                                                         int *height)
{
    // A component of zero size still gets an image of at least 1 x 1. Both sizes are stored even
    // when the image can't be made.
    const int w = std::max(1, t->cord->getWidth()), h = std::max(1, t->cord->getHeight());
    *width = w;
    *height = h;
    kiv_graphics_test_image *img = kiv_graphics_test_image_new(KIV_JGRAPHICS_FORMAT_ARGB32, w, h);
    if (!img)
        return nullptr;
    auto *g = static_cast<juce::Graphics *>(kiv_graphics_test_image_graphics(img));
    g->fillAll(juce::Colours::white);
    // With true the component's own alpha is ignored, so the picture doesn't depend on it.
    t->cord->paintEntireComponent(*g, true);
    return img;
}

struct kiv_plainpaths {
    // One list of elements for each cord, copied out of the cord's path, so rebuilding `paths`
    // doesn't touch the cords again.
    std::vector<std::vector<kiv_jpathelem>> elems;
    std::vector<juce::Path> paths;
    juce::Image image;
};

extern "C" KIV_EXPORT kiv_plainpaths *kiv_plainpaths_new(void *const *cords, int count, int width, int height)
{
    auto *p = new kiv_plainpaths;
    p->image = juce::Image(juce::Image::ARGB, std::max(1, width), std::max(1, height), true);
    for (int i = 0; i < count; i++) {
        auto *l = static_cast<kiv_jpatchline *>(cords[i]);
        if (!l->path)
            jpatchline_updatepath(l);
        // Starts null so that a path without elements gives an empty range and nothing to free.
        kiv_jpathelem *e = nullptr;
        const kiv_int32 n = jgraphics_path_getpathelems(static_cast<kiv_jpath *>(l->path), &e);
        // Copied before the array is freed below.
        p->elems.emplace_back(e, e + n);
        if (e)
            sysmem_freeptr(e);
    }
    // Built once here, so that stroking works without a separate build call.
    kiv_plainpaths_build(p);
    return p;
}

extern "C" KIV_EXPORT long kiv_plainpaths_build(kiv_plainpaths *p)
{
    long n = 0;
    // Replaces every path with an empty one, so repeated builds don't append to the last result.
    // Cords of 3 and 5 elements return 8 each time.
    p->paths.assign(p->elems.size(), juce::Path());
    for (size_t i = 0; i < p->elems.size(); i++) {
        juce::Path &out = p->paths[i];
        for (const kiv_jpathelem &x : p->elems[i]) {
            n++;
            add_pathelem(out, x);
        }
    }
    return n;
}

extern "C" KIV_EXPORT void kiv_plainpaths_stroke(kiv_plainpaths *p)
{
    // The image isn't cleared first, so repeated calls draw over the earlier strokes.
    juce::Graphics g(p->image);
    g.setColour(juce::Colours::darkgrey);
    const juce::PathStrokeType stroke(2.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::rounded);
    for (const juce::Path &path : p->paths)
        g.strokePath(path, stroke);
}

extern "C" KIV_EXPORT void kiv_plainpaths_free(kiv_plainpaths *p)
{
    delete p;
}

namespace {

// A zoomable component whose rectangle is fixed when it is made, so its bounds on the canvas
// depend only on that rectangle and the zoom state.
class Box final : public ZoomableComponent {
public:
    Box(PatcherZoomState *z, double x, double y, double w, double h) : ZoomableComponent(z), r{x, y, w, h} {}
    void getRectInView(double *x, double *y, double *w, double *h) override
    {
        *x = r[0];
        *y = r[1];
        *w = r[2];
        *h = r[3];
    }
    double r[4];
};

} // namespace

extern "C" KIV_EXPORT void kiv_zoomable_test_bounds(double zoom, double x, double y, double w, double h, int *bx,
                                                    int *by, int *bw, int *bh)
{
    // Declared before the box, which holds a pointer to its state and is therefore destroyed
    // first.
    TestView v(zoom);
    Box b(&v.state, x, y, w, h);
    v.canvasLayer.addAndMakeVisible(b);
    // The view's constructor set this zoom while the canvas was still empty, so it is set again
    // now that the box is on it.
    v.state.setZoom(zoom); // the walk places it
    const juce::Rectangle<int> r = b.getBounds();
    *bx = r.getX();
    *by = r.getY();
    *bw = r.getWidth();
    *bh = r.getHeight();
}
