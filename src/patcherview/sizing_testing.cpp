// Test entry points of snapping on an editing surface (sizing_testing.h).
#include "patcherview/sizing_testing.h"

#include <kiv/kiv_atom.h>
#include <kiv/kiv_patcher.h>
#include <kiv/kiv_symbol.h>

#include "graphics/widgets/bubble_message.h"
#include "patcherview/AlignmentGuideComponent.h"
#include "patcherview/BoxComponent.h"
#include "patcherview/BoxGroupComponent.h"
#include "patcherview/BoxScalingComponent.h"
#include "patcherview/PatcherComponent.h"
#include "patcherview/alignment.h"
#include "patcherview/surface_seams.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>

namespace {

PatcherComponent *surface_of(kiv_surface_test *t)
{
    // The surface is looked up afresh on each call and not cached, so the entry points test for
    // null each time.
    return PatcherComponent::forView(kiv_surface_test_view(t));
}

SizingPatcherComponentListener *sizing_of(kiv_surface_test *t)
{
    PatcherComponent *pc = surface_of(t);
    if (!pc)
        return nullptr;
    // The sizing listener is found by its type among the surface's listeners; the first match is
    // used. The surface keeps ownership, so callers must not hold or delete the result.
    for (const auto &l : pc->getListeners())
        if (auto *s = dynamic_cast<SizingPatcherComponentListener *>(l.get()))
            return s;
    return nullptr;
}

// Copies as much as fits and ends the text with a zero, but returns the full length so that a
// caller can notice a cut. "clue" into a buffer of 3 gives "cl" and returns 4. A null buffer or a
// size of 0 just measures.
int copy_out(const std::string &s, char *out, int size)
{
    if (out && size > 0) {
        std::strncpy(out, s.c_str(), size_t(size) - 1);
        out[size - 1] = 0;
    }
    return int(s.size());
}

// Stands in for the desktop overlays and writes one log line per request: "clue headline|text" or
// "bubble". Null strings are logged as empty ones.
class RecordedOverlays final : public kiv::patcherview::DesktopOverlayFactory {
public:
    void clue(bool, const char *headline, const char *text) override
    {
        log += std::string("clue ") + (headline ? headline : "") + "|" + (text ? text : "") + "\n";
    }
    kiv::graphics::MyBubbleMessageComponent *newLayoutBubble() override
    {
        log += "bubble\n";
        auto *b = new kiv::graphics::MyBubbleMessageComponent();
        // Zero fade times take the fading delay out, so a test sees the bubble appear and go
        // without waiting for an animation.
        b->setFadeTimes(0, 0);
        return b;
    }
    std::string log;
};

// A global, because set_desktop_overlays receives its address and goes on using it between the
// test calls.
RecordedOverlays g_recorded;

} // namespace

extern "C" KIV_EXPORT void kiv_sizing_test_snap(kiv_surface_test *t, int moving, int *grid, int *objects)
{
    PatcherComponent *pc = surface_of(t);
    if (!pc)
        return;
    // The snap settings are read with the moving flag as the test wants it, and the flag is put
    // back afterwards so that the query leaves the surface's state as it was.
    const bool was = pc->moving;
    pc->moving = moving != 0;
    bool g = false, o = false;
    pc->getSnapSettings(&g, &o);
    pc->moving = was;
    *grid = g ? 1 : 0;
    *objects = o ? 1 : 0;
}

extern "C" KIV_EXPORT void kiv_sizing_test_hover(kiv_surface_test *t, void *box)
{
    // A null box clears the hover target. A box without a component on this surface does the same
    // if the lookup finds nothing.
    if (PatcherComponent *pc = surface_of(t))
        pc->hoverTarget = box ? pc->getBoxComponent(box) : nullptr;
}

extern "C" KIV_EXPORT void kiv_sizing_test_key_move(kiv_surface_test *t, int what, double dx, double dy)
{
    PatcherComponent *pc = surface_of(t);
    if (!pc)
        return;
    // A test sends 0 to begin, 1 for the steps and another value to end. dx and dy are read for
    // the steps alone.
    if (what == 0)
        pc->beginMoveSelection(false);
    else if (what == 1)
        pc->moveSelectionBy(dx, dy);
    else
        pc->endMove();
}

extern "C" KIV_EXPORT void kiv_sizing_test_window_guide(kiv_surface_test *t, int what, int right, int bottom,
                                                        int device, double sw, double sh)
{
    PatcherComponent *pc = surface_of(t);
    SizingPatcherComponentListener *s = sizing_of(t);
    if (!pc || !s)
        return;
    // The edges, the device flag and the start size are stored before the drag begins, and later
    // steps work from the stored values. The arguments besides what are ignored for steps and for
    // the end.
    if (what == 0) {
        pc->guideRightEdge = right != 0;
        pc->guideBottomEdge = bottom != 0;
        pc->guideDeviceWidth = device != 0;
        pc->guideStartRect = kiv_rect{0, 0, sw, sh};
        s->windowGuideDragBegan(*pc);
    } else if (what == 1) {
        s->windowGuideDragStep(*pc);
    } else {
        s->windowGuideDragEnded(*pc);
    }
}

extern "C" KIV_EXPORT int kiv_sizing_test_text(kiv_surface_test *t, char *out, int size)
{
    SizingPatcherComponentListener *s = sizing_of(t);
    return s ? copy_out(s->lastText, out, size) : 0;
}

// Bit 0 stands for the x guide and bit 1 for the y guide, and out needs room for 8 doubles. With
// just a y guide showing, the result is 2, its line is in out[4] to out[7], and out[0] to out[3]
// keep their old contents.
extern "C" KIV_EXPORT int kiv_sizing_test_guides(kiv_surface_test *t, double *out)
{
    SizingPatcherComponentListener *s = sizing_of(t);
    if (!s)
        return 0;
    int bits = 0;
    int i = 0;
    for (auto *g : {s->xGuide.get(), s->yGuide.get()}) {
        auto *a = dynamic_cast<AlignmentGuideComponent *>(g);
        if (a) {
            bits |= 1 << i;
            if (out) {
                out[4 * i] = a->x1;
                out[4 * i + 1] = a->y1;
                out[4 * i + 2] = a->x2;
                out[4 * i + 3] = a->y2;
            }
        }
        // Counts on for a missing guide too, so the y guide keeps its bit and its four places.
        i++;
    }
    return bits;
}

extern "C" KIV_EXPORT int kiv_sizing_test_guide_timer(kiv_surface_test *t, int fire)
{
    SizingPatcherComponentListener *s = sizing_of(t);
    if (!s)
        return 0;
    // The interval is read before the callback runs, because the callback may stop or restart the
    // timer and the test wants the value that led up to it. 0 means that the timer is not running.
    const int ms = s->isTimerRunning() ? s->getTimerInterval() : 0;
    if (fire && s->isTimerRunning())
        s->timerCallback();
    return ms;
}

extern "C" KIV_EXPORT int kiv_sizing_test_bubble(kiv_surface_test *t, char *out, int size)
{
    SizingPatcherComponentListener *s = sizing_of(t);
    // The listener refers to its bubble in a way that yields null once the bubble is gone; a null
    // pointer passes through the cast, so one test covers no listener, no bubble and a bubble of
    // another type.
    auto *b = s ? dynamic_cast<kiv::graphics::MyBubbleMessageComponent *>(s->layoutBubble.getComponent()) : nullptr;
    if (!b)
        return 0;
    // The return value says whether a bubble exists, not how long its text is, so an empty message
    // still returns 1.
    copy_out(b->message().toStdString(), out, size);
    return 1;
}

extern "C" KIV_EXPORT void kiv_sizing_test_record_overlays(int on)
{
    // The log is emptied both when recording starts and when it stops, so read it before switching
    // off. Switching off passes null in place of the recorder.
    g_recorded.log.clear();
    kiv::patcherview::set_desktop_overlays(on ? &g_recorded : nullptr);
}

extern "C" KIV_EXPORT int kiv_sizing_test_overlay_log(char *out, int size)
{
    // Reading empties the log. The length returned is the full one, but text that did not fit in
    // the buffer is gone after this call.
    const int n = copy_out(g_recorded.log, out, size);
    g_recorded.log.clear();
    return n;
}

extern "C" KIV_EXPORT unsigned int kiv_sizing_test_guide_colour(void)
{
    return AlignmentGuideComponent::guideColour();
}

// ---- the scaling overlay and the sizing squares ----

struct kiv_scaling_test {
    // The surface is borrowed and the overlay is owned. Nothing here resets the pointer, so a test
    // has to free this object before its surface goes away.
    PatcherComponent *surface;
    std::unique_ptr<BoxScalingComponent> overlay;
    // The press position and time are kept between calls, since later drags and releases must
    // report where and when the press happened.
    juce::Point<float> down;
    juce::Time downTime;
};

extern "C" KIV_EXPORT kiv_scaling_test *kiv_scaling_test_new(kiv_surface_test *t, unsigned mode, long count,
                                                             kiv_atom *boxes)
{
    PatcherComponent *pc = surface_of(t);
    if (!pc)
        return nullptr;
    auto *o = new kiv_scaling_test;
    o->surface = pc;
    o->overlay = std::make_unique<BoxScalingComponent>(pc, mode, count, boxes);
    return o;
}

extern "C" KIV_EXPORT void kiv_scaling_test_free(kiv_scaling_test *o)
{
    delete o;
}

namespace {

// Goes from patcher coordinates to the canvas and from there into the overlay's own space, so
// tests can give positions in patcher units at whatever zoom is set.
juce::Point<int> overlay_point(kiv_scaling_test *o, double x, double y)
{
    const juce::Point<int> c = o->surface->patcherToCanvas(x, y);
    return o->overlay->getLocalPoint(o->surface->canvas(), c);
}

} // namespace

extern "C" KIV_EXPORT int kiv_scaling_test_hit(kiv_scaling_test *o, double x, double y)
{
    const juce::Point<int> p = overlay_point(o, x, y);
    return o->overlay->hitHandle(p.x, p.y);
}

extern "C" KIV_EXPORT void kiv_scaling_test_mouse(kiv_scaling_test *o, int what, double x, double y, int modifiers)
{
    // The modifiers go to the surface's test input as well as into the event's own flags below, so
    // code that reads either source gets the same keys.
    kiv_surface_test_input(modifiers, 0, nullptr);
    const juce::Point<float> at = overlay_point(o, x, y).toFloat();
    const juce::Time now = juce::Time::getCurrentTime();
    // The press has to be stored first: what follows measures its movement from it. A test
    // therefore sends 0 before 1 or 2.
    if (what == 0) {
        o->down = at;
        o->downTime = now;
    }
    int f = 0;
    if (modifiers & 1)
        f |= juce::ModifierKeys::ctrlModifier;
    if (modifiers & 2)
        f |= juce::ModifierKeys::shiftModifier;
    // Press, drag and release carry the left button; a plain move is sent without one.
    if (what <= 2)
        f |= juce::ModifierKeys::leftButtonModifier;
    BoxScalingComponent *c = o->overlay.get();
    // The overlay is both the event's component and its original component, so the position is
    // already local. The last argument marks the mouse as moved when the position differs from the
    // press: a drag back to the exact start reads as unmoved.
    const juce::MouseEvent e(juce::Desktop::getInstance().getMainMouseSource(), at, juce::ModifierKeys(f), 0.0f, 0.0f,
                             0.0f, 0.0f, 0.0f, c, c, now, what == 0 ? at : o->down, what == 0 ? now : o->downTime, 1,
                             what != 0 && at != o->down);
    switch (what) {
    case 0: c->mouseDown(e); break;
    case 1: c->mouseDrag(e); break;
    case 2: c->mouseUp(e); break;
    default: c->mouseMove(e); break;
    }
}

extern "C" KIV_EXPORT int kiv_scaling_test_feedback(kiv_scaling_test *o, char *headline, char *values, int size)
{
    // One size serves both buffers, so headline and values must have the same room. The lengths
    // are dropped, and the result tells whether scaling has started.
    copy_out(o->overlay->feedbackHeadline.toStdString(), headline, size);
    copy_out(o->overlay->feedbackValues.toStdString(), values, size);
    return o->overlay->isStarted() ? 1 : 0;
}

extern "C" KIV_EXPORT int kiv_scaling_test_cords(kiv_scaling_test *o)
{
    return int(o->overlay->cordObjects().size());
}

extern "C" KIV_EXPORT void kiv_sizing_test_zoom(kiv_surface_test *t, double zoom)
{
    if (PatcherComponent *pc = surface_of(t))
        pc->setZoom(zoom);
}

extern "C" KIV_EXPORT int kiv_sizing_test_squares(kiv_surface_test *t, void *box, int i, int *bounds,
                                                  unsigned *centre)
{
    PatcherComponent *pc = surface_of(t);
    if (!pc)
        return 0;
    // Handles of other boxes are filtered out, so i counts within this box's squares. An i out of
    // range, such as -1, skips the measuring and still returns the count.
    std::vector<BoxSizingComponent *> mine;
    for (const auto &h : pc->sizingHandles)
        if (auto *s = dynamic_cast<BoxSizingComponent *>(h.get()); s && s->getBoxComponent() &&
                                                                   s->getBoxComponent()->box() == box)
            mine.push_back(s);
    if (i >= 0 && i < int(mine.size())) {
        BoxSizingComponent *s = mine[size_t(i)];
        // The transform is renewed before measuring, and the bounds are then taken from the
        // parent's space into the canvas's.
        s->updateTransform();
        const juce::Rectangle<int> r = pc->canvas()->getLocalArea(s->getParentComponent(), s->getBounds());
        if (bounds) {
            bounds[0] = r.getX();
            bounds[1] = r.getY();
            bounds[2] = r.getWidth();
            bounds[3] = r.getHeight();
        }
        // An image needs a positive size, so for an empty square the caller's centre value is left
        // alone.
        if (centre && r.getWidth() > 0 && r.getHeight() > 0) {
            juce::Image img(juce::Image::ARGB, r.getWidth(), r.getHeight(), true);
            juce::Graphics g(img);
            // White goes underneath so that unpainted or translucent parts give a definite colour.
            // A 7 by 7 square is read at 3, 3.
            g.fillAll(juce::Colours::white);
            s->paintEntireComponent(g, false);
            *centre = img.getPixelAt(r.getWidth() / 2, r.getHeight() / 2).getARGB();
        }
    }
    return int(mine.size());
}

extern "C" KIV_EXPORT void kiv_sizing_test_align_step(kiv_surface_test *t, void *reference)
{
    PatcherComponent *pc = surface_of(t);
    SizingPatcherComponentListener *s = sizing_of(t);
    if (!pc || !s)
        return;
    // Rebuilds the list of moved boxes as atoms, in the order of transformBoxes. The array lives
    // on this stack frame, so its pointer is good for the length of the call.
    std::vector<kiv_atom> atoms(pc->transformBoxes.size());
    for (size_t i = 0; i < atoms.size(); i++)
        atom_setobj(&atoms[i], pc->transformBoxes[i]->box());
    s->byMouse = true;
    s->alignBoxes(*pc, kiv_atom_long(atoms.size()), atoms.data(), reference, kiv::patcherview::kAlignMoveMask);
}

// Counts alignments by comparing every moving box with every still one, without going through the
// listener, which gives a test a plain result to set beside the real search.
extern "C" KIV_EXPORT long kiv_sizing_test_plain_align(kiv_surface_test *t)
{
    PatcherComponent *pc = surface_of(t);
    if (!pc)
        return 0;
    kiv_symbol *attr = gensym("patching_rect");
    std::vector<kiv_rect> moving, still;
    for (BoxComponent *c : pc->transformBoxes) {
        kiv_rect r{0, 0, 0, 0};
        object_attr_get_rect(c->box(), attr, &r);
        moving.push_back(r);
    }
    for (const auto &c : pc->boxComponents) {
        // Boxes that are being moved are left out of the still set; otherwise each would align
        // with itself and add hits.
        if (std::find(pc->transformBoxes.begin(), pc->transformBoxes.end(), c.get()) != pc->transformBoxes.end())
            continue;
        kiv_rect r{0, 0, 0, 0};
        object_attr_get_rect(c->box(), attr, &r);
        still.push_back(r);
    }
    long hits = 0;
    for (const kiv_rect &m : moving)
        for (const kiv_rect &o : still) {
            // Near edge, middle and far edge are compared with their own counterparts, not with
            // one another. For x 10 and 12 with widths of 40, the pairs are 10 and 12, 30 and 32,
            // 50 and 52, which makes 3 hits.
            const double a[3] = {m.x, m.x + m.width / 2, m.x + m.width}, b[3] = {o.x, o.x + o.width / 2, o.x + o.width};
            const double c[3] = {m.y, m.y + m.height / 2, m.y + m.height},
                         d[3] = {o.y, o.y + o.height / 2, o.y + o.height};
            for (int i = 0; i < 3; i++) {
                // The comparison is true up to and including a distance of 3 and adds 1 when it
                // holds, so one pair of boxes contributes at most 6 hits.
                hits += std::fabs(a[i] - b[i]) <= 3;
                hits += std::fabs(c[i] - d[i]) <= 3;
            }
        }
    return hits;
}

// ---- the group frame ----

struct kiv_groupframe_test {
    // As with the scaling test, the surface is borrowed and the frame is owned, so this object is
    // to be freed before the surface.
    PatcherComponent *surface;
    std::unique_ptr<BoxGroupComponent> frame;
};

extern "C" KIV_EXPORT kiv_groupframe_test *kiv_groupframe_test_new(kiv_surface_test *t, long count, kiv_atom *boxes)
{
    PatcherComponent *pc = surface_of(t);
    if (!pc)
        return nullptr;
    auto *f = new kiv_groupframe_test;
    f->surface = pc;
    // The group is null, so a frame made here holds just the boxes passed in and is found by a
    // search for a null group.
    f->frame = std::make_unique<BoxGroupComponent>(pc, nullptr, count, boxes);
    return f;
}

extern "C" KIV_EXPORT void kiv_groupframe_test_free(kiv_groupframe_test *f)
{
    delete f;
}

extern "C" KIV_EXPORT void kiv_groupframe_test_show(kiv_groupframe_test *f)
{
    f->frame->show();
}

extern "C" KIV_EXPORT void kiv_groupframe_test_raise(kiv_groupframe_test *f, int raised)
{
    f->frame->setLayerFlag(raised != 0);
}

extern "C" KIV_EXPORT void kiv_groupframe_test_fade(kiv_groupframe_test *f)
{
    f->frame->fadeOutAndRemove();
}

extern "C" KIV_EXPORT unsigned kiv_groupframe_test_colour(kiv_groupframe_test *f)
{
    return f->frame->frameColour().getARGB();
}

extern "C" KIV_EXPORT int kiv_groupframe_test_layer(kiv_groupframe_test *f, int *highlight)
{
    if (highlight)
        *highlight = f->frame->isHighlighted() ? 1 : 0;
    juce::Component *p = f->frame->getParentComponent();
    if (!p)
        return 0;
    // 0 means that the frame has no parent, 1 the handle layer, 2 the guide layer and 3 some other
    // parent.
    return p == f->surface->handleLayer.get() ? 1 : p == f->surface->guideLayer.get() ? 2 : 3;
}

// Returns how many group frames the view shows. A null group counts them all; where collects bit 1
// for the handle layer and bit 2 for the guide layer, and holds counts the frames containing the
// box. One matching frame in the guide layer that holds the box gives 1, with where 2 and holds 1.
extern "C" KIV_EXPORT int kiv_groupframe_test_in_view(void *view, void *group, void *box, int *where, int *holds)
{
    int n = 0, w = 0, h = 0;
    // A view without a surface skips the search, and the outputs are still written, as zeros.
    if (PatcherComponent *pc = PatcherComponent::forView(view)) {
        const juce::Component *layers[2] = {pc->handleLayer.get(), pc->guideLayer.get()};
        for (int l = 0; l < 2; l++)
            for (juce::Component *c : layers[l]->getChildren())
                if (auto *f = dynamic_cast<BoxGroupComponent *>(c); f && (!group || f->getGroup() == group)) {
                    n++;
                    w |= 1 << l;
                    const auto &a = f->boxAtoms();
                    h += std::any_of(a.begin(), a.end(), [box](const kiv_atom &x) { return x.w.o == box; });
                }
    }
    if (where)
        *where = w;
    if (holds)
        *holds = h;
    return n;
}

extern "C" KIV_EXPORT int kiv_groupframe_test_view_bounds(void *view, void *group, int *bounds)
{
    PatcherComponent *pc = PatcherComponent::forView(view);
    if (!pc)
        return 0;
    // The handle layer is searched first and the first match ends the search. The group is
    // compared exactly, so null finds a frame without a group here instead of matching every
    // frame. bounds is left alone when the result is 0.
    for (juce::Component *layer : {pc->handleLayer.get(), pc->guideLayer.get()})
        for (juce::Component *c : layer->getChildren())
            if (auto *f = dynamic_cast<BoxGroupComponent *>(c); f && f->getGroup() == group) {
                const juce::Rectangle<int> r = pc->canvas()->getLocalArea(f->getParentComponent(), f->getBounds());
                bounds[0] = r.getX();
                bounds[1] = r.getY();
                bounds[2] = r.getWidth();
                bounds[3] = r.getHeight();
                return 1;
            }
    return 0;
}

extern "C" KIV_EXPORT unsigned kiv_groupframe_test_pixel(kiv_groupframe_test *f, int x, int y)
{
    BoxGroupComponent *c = f->frame.get();
    c->updateTransform();
    if (c->getWidth() <= 0 || c->getHeight() <= 0)
        return 0;
    // The block around the drawing ends the Graphics object before the pixel is read, so that
    // pending drawing has reached the image.
    juce::Image img(juce::Image::ARGB, c->getWidth(), c->getHeight(), true);
    {
        juce::Graphics g(img);
        g.fillAll(juce::Colours::white);
        // True makes the painting ignore the component's own alpha, so a frame in mid-fade is read
        // at full strength. x and y count from the frame's top-left corner.
        c->paintEntireComponent(g, true);
    }
    return img.getPixelAt(x, y).getARGB();
}

extern "C" KIV_EXPORT void kiv_groupframe_test_pump(int ms)
{
    const juce::uint32 end = juce::Time::getMillisecondCounter() + juce::uint32(ms);
    // Runs the message loop in slices of 10 ms so that timers and animations make progress while
    // the test waits; a plain sleep would hold them up. It has to be called on the message thread,
    // and the wait can overrun by about one slice.
    while (juce::Time::getMillisecondCounter() < end)
        juce::MessageManager::getInstance()->runDispatchLoopUntil(10);
}

namespace {

// Does the lookup of sizing_of for a view pointer, for tests that work on a real view and have no
// surface test object.
SizingPatcherComponentListener *sizing_of_view(void *view)
{
    PatcherComponent *pc = PatcherComponent::forView(view);
    if (!pc)
        return nullptr;
    for (const auto &l : pc->getListeners())
        if (auto *s = dynamic_cast<SizingPatcherComponentListener *>(l.get()))
            return s;
    return nullptr;
}

} // namespace

extern "C" KIV_EXPORT int kiv_sizing_test_view_guides(void *view)
{
    SizingPatcherComponentListener *s = sizing_of_view(view);
    // Tells just whether the guides exist: 1 for x, 2 for y, 3 for both. Unlike
    // kiv_sizing_test_guides it does not check their type or report their lines.
    return s ? (s->xGuide ? 1 : 0) | (s->yGuide ? 2 : 0) : 0;
}

extern "C" KIV_EXPORT int kiv_sizing_test_view_bubble(void *view, void *box, int *showing, int *bubble,
                                                      int *boxOnScreen)
{
    SizingPatcherComponentListener *s = sizing_of_view(view);
    PatcherComponent *pc = PatcherComponent::forView(view);
    juce::Component *b = s ? s->layoutBubble.getComponent() : nullptr;
    // When there is no bubble the function returns 0 and writes none of the outputs, so the caller
    // must look at the result first.
    if (!b || !pc)
        return 0;
    *showing = b->isOnDesktop() && b->isVisible() ? 1 : 0;
    // Bubble and box are both given in screen coordinates, since the bubble may sit on the desktop
    // outside the view; that makes the two rectangles directly comparable.
    const juce::Rectangle<int> r = b->getScreenBounds();
    bubble[0] = r.getX();
    bubble[1] = r.getY();
    bubble[2] = r.getWidth();
    bubble[3] = r.getHeight();
    // boxOnScreen keeps its old contents when the box has no component on this surface, even
    // though the result is 1.
    if (BoxComponent *c = pc->getBoxComponent(box)) {
        const juce::Rectangle<int> q = c->getScreenBounds();
        boxOnScreen[0] = q.getX();
        boxOnScreen[1] = q.getY();
        boxOnScreen[2] = q.getWidth();
        boxOnScreen[3] = q.getHeight();
    }
    return 1;
}

extern "C" KIV_EXPORT int kiv_scaling_test_view_overlay(kiv_surface_test *t, int what)
{
    PatcherComponent *pc = surface_of(t);
    if (!pc)
        return 0;
    // With 1 the overlay is asked for before the check, so the result tells whether it came up;
    // other values just report the present state.
    if (what == 1)
        pc->showScalingOverlay();
    return pc->scalingOverlay ? 1 : 0;
}
