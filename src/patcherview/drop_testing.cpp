// Test entry points of drops on the surface (drop_testing.h).
#include "patcherview/drop_testing.h"

#include "patcherview/BoxComponent.h"
#include "patcherview/PatcherComponent.h"

#include <kiv/kiv_symbol.h>

#include "boxes/jdrag.h"

#include <memory>

namespace {

PatcherComponent *surface_of(kiv_surface_test *t)
{
    return t ? PatcherComponent::forView(kiv_surface_test_view(t)) : nullptr;
}

// Drag callbacks expect whole pixels in the surface's own space, while patcherToCanvas gives a
// point on the canvas, hence the second conversion.
juce::Point<int> local(PatcherComponent *pc, double x, double y)
{
    return pc->getLocalPoint(pc->canvas(), pc->patcherToCanvas(x, y));
}

} // namespace

extern "C" KIV_EXPORT void kiv_drop_test_target(kiv_surface_test *t, void *object)
{
    if (PatcherComponent *pc = surface_of(t))
        pc->targetObject = object;
}

// Returns -1 without a surface, which keeps that case apart from the 0 of "not interested". The
// other steps return 1 however the surface reacted, so their effect has to be read through other
// calls.
extern "C" KIV_EXPORT int kiv_drop_test_files(kiv_surface_test *t, const char *const *names, int count, int what,
                                              double x, double y)
{
    PatcherComponent *pc = surface_of(t);
    if (!pc)
        return -1;
    juce::StringArray files;
    for (int i = 0; i < count; i++)
        files.add(juce::String::fromUTF8(names[i]));
    const juce::Point<int> at = local(pc, x, y);
    switch (what) {
    case 0: return pc->isInterestedInFileDrag(files) ? 1 : 0;
    case 1: pc->fileDragEnter(files, at.x, at.y); break;
    case 2: pc->fileDragMove(files, at.x, at.y); break;
    case 3: pc->filesDropped(files, at.x, at.y); break;
    // Values of what outside 0 to 3 all count as leaving.
    default: pc->fileDragExit(files); break;
    }
    return 1;
}

extern "C" KIV_EXPORT int kiv_drop_test_text(kiv_surface_test *t, const char *text, int what, double x, double y)
{
    PatcherComponent *pc = surface_of(t);
    if (!pc)
        return -1;
    const juce::String s = juce::String::fromUTF8(text);
    const juce::Point<int> at = local(pc, x, y);
    switch (what) {
    case 0: return pc->isInterestedInTextDrag(s) ? 1 : 0;
    case 1: pc->textDragEnter(s, at.x, at.y); break;
    case 2: pc->textDragMove(s, at.x, at.y); break;
    case 3: pc->textDropped(s, at.x, at.y); break;
    default: pc->textDragExit(s); break;
    }
    return 1;
}

extern "C" KIV_EXPORT int kiv_drop_test_item(kiv_surface_test *t, const char *description, int what, double x,
                                             double y)
{
    PatcherComponent *pc = surface_of(t);
    if (!pc)
        return -1;
    // The description travels as a string and there is no source component, so code that handles
    // this drag gets a null source. The position is already in the surface's space.
    const juce::DragAndDropTarget::SourceDetails d(juce::var(juce::String::fromUTF8(description)), nullptr,
                                                   local(pc, x, y));
    switch (what) {
    case 0: return pc->isInterestedInDragSource(d) ? 1 : 0;
    case 1: pc->itemDragEnter(d); break;
    case 2: pc->itemDragMove(d); break;
    case 3: pc->itemDropped(d); break;
    default: pc->itemDragExit(d); break;
    }
    return 1;
}

extern "C" KIV_EXPORT int kiv_drop_test_adjust(kiv_surface_test *t, const char *description, double x, double y,
                                               double *out)
{
    PatcherComponent *pc = surface_of(t);
    if (!pc)
        return -1;
    const juce::DragAndDropTarget::SourceDetails d(juce::var(juce::String::fromUTF8(description)), nullptr,
                                                   local(pc, x, y));
    // The adjustment changes the point in place, so it works on a copy. Since that copy holds
    // whole pixels, the patcher point written to out can differ slightly from (x, y) even when
    // nothing was adjusted.
    juce::Point<int> p = d.localPosition;
    pc->adjustDropPosition(d, p);
    const kiv_pt q = pc->localToPatcher(p);
    out[0] = q.x;
    out[1] = q.y;
    // Both guides together give 3. The -1 returned without a surface has these bits set too, so it
    // must be tested first.
    return (pc->dropGuideX ? 1 : 0) | (pc->dropGuideY ? 2 : 0);
}

extern "C" KIV_EXPORT int kiv_drop_test_timer_running(kiv_surface_test *t)
{
    PatcherComponent *pc = surface_of(t);
    return pc && pc->isTimerRunning() ? 1 : 0;
}

extern "C" KIV_EXPORT void kiv_drop_test_timer_tick(kiv_surface_test *t)
{
    // The callback is called directly, without waiting for the message loop. A stopped timer would
    // get no tick, so the call then does nothing.
    if (PatcherComponent *pc = surface_of(t); pc && pc->isTimerRunning())
        pc->timerCallback();
}

extern "C" KIV_EXPORT long kiv_drop_test_moves_sent(kiv_surface_test *t)
{
    PatcherComponent *pc = surface_of(t);
    return pc ? pc->dragMovesSent : 0;
}

extern "C" KIV_EXPORT int kiv_drop_test_badge(kiv_surface_test *t, void *box)
{
    PatcherComponent *pc = surface_of(t);
    BoxComponent *c = pc ? pc->getBoxComponent(box) : nullptr;
    // A component can only have come from an existing surface, so testing c covers pc as well.
    return c && pc->dragoverBadge(c) ? 1 : 0;
}

extern "C" KIV_EXPORT int kiv_drop_test_badges(kiv_surface_test *t)
{
    PatcherComponent *pc = surface_of(t);
    return pc ? int(pc->dragoverBadges.size()) : 0;
}

// ---- on a display ----

extern "C" KIV_EXPORT void kiv_drop_view_target(void *view, void *object)
{
    if (PatcherComponent *pc = PatcherComponent::forView(view))
        pc->targetObject = object;
}

extern "C" KIV_EXPORT void kiv_drop_view_screen(void *view, double x, double y, int *sx, int *sy)
{
    PatcherComponent *pc = PatcherComponent::forView(view);
    // Without a surface the outputs are 0, 0, which a caller cannot tell from a real screen
    // position.
    const juce::Point<int> s = pc ? pc->canvas()->localPointToGlobal(pc->patcherToCanvas(x, y)) : juce::Point<int>();
    *sx = s.x;
    *sy = s.y;
}

extern "C" KIV_EXPORT int kiv_drop_view_inlet(void *view, void *box)
{
    PatcherComponent *pc = PatcherComponent::forView(view);
    BoxComponent *c = pc ? pc->getBoxComponent(box) : nullptr;
    return c ? c->paintState().highlightedInlet : -1;
}

namespace {

// The area that starts the drag. It looks for its drag container among its parents, so it must sit
// inside a SourceHost or another container.
class SourcePart final : public juce::Component {
public:
    void paint(juce::Graphics &g) override { g.fillAll(juce::Colours::orange); }
    void mouseDrag(const juce::MouseEvent &e) override
    {
        // The flag limits a press to one drag, and the distance keeps a plain click from starting
        // one: at 4 pixels nothing happens, at 5 the drag starts.
        if (started || e.getDistanceFromDragStart() < 5)
            return;
        auto *container = juce::DragAndDropContainer::findParentDragContainerFor(this);
        if (!container)
            return;
        // Set before the drag begins, because more mouseDrag calls can arrive for the same press.
        // The release clears it for the next one.
        started = true;
        // The shared drag state is emptied and filled first, since the description handed to the
        // container is made from it.
        kiv_jdrag *drag = jdrag_reset();
        if (void *item = jdrag_newfiledrag(gensym("toggle"), gensym("palette"), nullptr))
            jdrag_additem(drag, item, 0);
        // The image is cleared to transparent, so nothing visible follows the pointer. The last
        // argument of startDragging lets the drag leave this window for other windows of the
        // program, which it must do to reach a patcher.
        juce::Image image(juce::Image::ARGB, 8, 8, true);
        container->startDragging(juce::var(juce::String::fromUTF8(jdrag_describe(drag))), this,
                                 juce::ScaledImage(image), true);
    }
    void mouseUp(const juce::MouseEvent &) override { started = false; }
    bool started = false;
};

// The container has to be a parent of the part for the part to find it. It is also what
// kiv_drag_source_window_dragging asks about a running drag.
class SourceHost final : public juce::Component, public juce::DragAndDropContainer {
public:
    SourceHost()
    {
        addAndMakeVisible(part);
        // Leaves a margin of 20 on each side of the part: 20 + 100 + 20 across and 20 + 60 + 20
        // down.
        setSize(140, 100);
        part.setBounds(20, 20, 100, 60);
    }
    SourcePart part;
};

class SourceWindow final : public juce::DocumentWindow {
public:
    SourceWindow() : juce::DocumentWindow("source", juce::Colours::white, 0, true) {}
    // Does nothing on purpose: the window lives until kiv_drag_source_window_free.
    void closeButtonPressed() override {}
};

} // namespace

// The window owns the host; the plain pointer beside it is valid only as long as the window is.
struct kiv_drag_source_window {
    std::unique_ptr<SourceWindow> window;
    SourceHost *host = nullptr;
};

extern "C" KIV_EXPORT kiv_drag_source_window *kiv_drag_source_window_new(int x, int y)
{
    if (juce::Desktop::getInstance().getDisplays().displays.isEmpty())
        return nullptr;
    auto *w = new kiv_drag_source_window;
    w->window = std::make_unique<SourceWindow>();
    // With no title bar of either kind, the part's place in the window does not depend on the
    // platform's decoration.
    w->window->setUsingNativeTitleBar(false);
    w->window->setTitleBarHeight(0);
    w->host = new SourceHost;
    // Passes ownership of the host to the window and sizes the window to fit it, so the host must
    // already have its size, which its constructor sets.
    w->window->setContentOwned(w->host, true);
    w->window->setTopLeftPosition(x, y);
    w->window->setVisible(true);
    return w;
}

extern "C" KIV_EXPORT void kiv_drag_source_window_free(kiv_drag_source_window *w)
{
    if (!w)
        return;
    // Destroying the window also deletes the host, so the host is not deleted separately.
    w->window.reset();
    delete w;
}

extern "C" KIV_EXPORT int kiv_drag_source_window_showing(kiv_drag_source_window *w)
{
    // Being visible is not enough: the window must also have its native peer, without which the
    // system has nothing to send mouse events to.
    return w && w->window->isShowing() && w->window->getPeer() ? 1 : 0;
}

extern "C" KIV_EXPORT int kiv_drag_source_window_dragging(kiv_drag_source_window *w)
{
    return w && w->host->isDragAndDropActive() ? 1 : 0;
}
