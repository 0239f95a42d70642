// Test entry points of a patcher view's surface shown in a window of its own
// (patcherview_testing.h): the window, mouse events through its peer (the
// real pointer kept outside the window), and
// whether the toolkit has settled and where the keyboard focus is.
#include "patcherview/patcherview_testing.h"

#include <kiv/kiv_jmouse.h>
#include <kiv/kiv_object.h>

#include "patcherview/BoxComponent.h"
#include "patcherview/PatcherComponent.h"
#include "patcherview/testing_modifiers.h"
#include "patcherview/patcherview.h"

#include <atomic>
#include <cstring>
#include <memory>

namespace {

// Shows a view's surface in a plain desktop window and feeds it mouse events through the window's
// native peer, so that they take the toolkit's usual path. kiv_surface_window_new must come first,
// and its handle goes to the other calls until kiv_surface_window_free. The window only borrows
// the surface, which has to outlive the handle. Closing does nothing by itself, so the window goes
// only when the handle is freed. Further calls tell whether messages and animations have settled,
// which listener events came, and where the focus is.
class HostWindow final : public juce::DocumentWindow {
public:
    HostWindow() : juce::DocumentWindow("surface", juce::Colours::white, 0, true) {}
    void closeButtonPressed() override {}
};


} // namespace

// Members are destroyed last to first, so look would go before the window that uses it;
// kiv_surface_window_free therefore resets the window itself first.
struct kiv_surface_window {
    std::unique_ptr<HostWindow> window;
    PatcherComponent *surface = nullptr;
    std::unique_ptr<juce::LookAndFeel_V4> look;
    // Shared with the posted message, which may run after the handle is deleted. It starts true
    // because nothing is waiting yet.
    std::shared_ptr<std::atomic<bool>> reached = std::make_shared<std::atomic<bool>>(true);
};

extern "C" KIV_EXPORT kiv_surface_window *kiv_surface_window_new(void *view, int x, int y, int width, int height)
{
    t_patcherview *v = kiv::patcherview::view_cast(view);
    if (!v || !v->component || juce::Desktop::getInstance().getDisplays().displays.isEmpty())
        return nullptr;
    auto *w = new kiv_surface_window;
    w->surface = v->component;
    w->look = std::make_unique<juce::LookAndFeel_V4>();
    w->look->setDefaultSansSerifTypefaceName("DejaVu Sans");
    w->window = std::make_unique<HostWindow>();
    w->window->setLookAndFeel(w->look.get());
    w->window->setUsingNativeTitleBar(false);
    w->window->setTitleBarHeight(0);
    // The surface gets its size first, because the true in the next call fits the window around
    // its content.
    w->surface->setSize(width, height);
    w->window->setContentNonOwned(w->surface, true);
    w->window->setTopLeftPosition(x, y);
    // the real pointer waits outside the window, so that only the events the
    // tests send reach it (a real move or a window over the pointer, such as
    // a clue, would add enters and exits of its own)
    const juce::Rectangle<int> area = juce::Desktop::getInstance().getDisplays().getTotalBounds(true);
    const juce::Rectangle<int> bounds = w->window->getBounds();
    // Done before the window is shown. Right and bottom edges are exclusive, hence the -1: on a
    // 1920 x 1080 desktop at 0, 0, a window ending at 800 sends the pointer to 1919, 1079, and one
    // reaching 1920 sends it to 0, 1079.
    juce::Desktop::setMousePosition(bounds.getRight() < area.getRight() ? juce::Point<int>(area.getRight() - 1, area.getBottom() - 1)
                                                                      : juce::Point<int>(area.getX(), area.getBottom() - 1));
    w->window->setVisible(true);
    w->window->toFront(true);
    return w;
}

extern "C" KIV_EXPORT void kiv_surface_window_free(kiv_surface_window *w)
{
    if (!w)
        return;
    // Lets go of the borrowed surface, then of the look, before the window is destroyed; otherwise
    // the window could still refer to a deleted look.
    w->window->clearContentComponent();
    w->window->setLookAndFeel(nullptr);
    w->window.reset();
    delete w;
}

extern "C" KIV_EXPORT unsigned long kiv_surface_window_xwindow(kiv_surface_window *w)
{
    juce::ComponentPeer *peer = w ? w->window->getPeer() : nullptr;
    return peer ? static_cast<unsigned long>(reinterpret_cast<juce::pointer_sized_uint>(peer->getNativeHandle()))
                : 0;
}

extern "C" KIV_EXPORT void kiv_surface_window_mouse(kiv_surface_window *w, int what, double x, double y,
                                                    int modifiers)
{
    juce::ComponentPeer *peer = w ? w->window->getPeer() : nullptr;
    if (!peer)
        return;
    PatcherComponent *pc = w->surface;
    // The point goes from patcher to canvas, to screen and then to peer coordinates, which are
    // what the peer expects.
    const juce::Point<int> c = pc->patcherToCanvas(x, y);
    const juce::Point<int> screen = pc->canvas()->localPointToGlobal(c);
    const juce::Point<float> local = peer->globalToLocal(screen.toFloat());
    // Buttons are held just for what 0 and 1, and right wins over left. The toolkit works out
    // press, drag and release from changes in the button state, so Shift and left with what 2
    // sends Shift alone, which releases a held button.
    int mods = modifiers & ~(KIV_MOD_LEFTBUTTON | KIV_MOD_RIGHTBUTTON);
    if (what == 0 || what == 1)
        mods |= (modifiers & KIV_MOD_RIGHTBUTTON) ? KIV_MOD_RIGHTBUTTON : KIV_MOD_LEFTBUTTON;
    const juce::ModifierKeys keys = kiv::patcherview::test_modifiers(mods);
    // Code that asks the toolkit for the current modifiers, rather than the event, then sees the
    // same keys.
    juce::ModifierKeys::currentModifiers = keys;
    peer->handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, local, keys,
                           juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                           juce::Time::currentTimeMillis());
}

extern "C" KIV_EXPORT int kiv_surface_window_busy(kiv_surface_window *w, int post)
{
    if (!w)
        return 0;
    if (post) {
        // Call once with post set, then with 0 until the answer is 0. The message loop must run in
        // between, or the flag never turns true.
        w->reached->store(false);
        auto flag = w->reached;
        juce::MessageManager::callAsync([flag] { flag->store(true); });
    }
    // The desktop's animator is shared, so an animation in another window also counts as busy.
    const bool animating = (w->surface->viewport && w->surface->viewport->animating()) ||
                           juce::Desktop::getInstance().getAnimator().isAnimating();
    return !w->reached->load() || animating ? 1 : 0;
}

namespace {

// Joins event names with commas in order of arrival, such as "boxHoverBegan,boxHoverEnded".
class HeardListener final : public PatcherComponentListener {
public:
    const char *listenerName() const override { return "HeardListener"; }
    void boxHoverBegan(PatcherComponent &) override { add("boxHoverBegan"); }
    void boxHoverEnded(PatcherComponent &) override { add("boxHoverEnded"); }
    void moveBegan(PatcherComponent &, bool) override { add("moveBegan"); }
    void moveEnded(PatcherComponent &) override { add("moveEnded"); }
    void add(const char *n)
    {
        if (!heard.empty())
            heard += ",";
        heard += n;
    }
    std::string heard;
};

} // namespace

extern "C" KIV_EXPORT void kiv_surface_window_listen(kiv_surface_window *w)
{
    if (w)
        w->surface->addListener(new HeardListener);
}

extern "C" KIV_EXPORT int kiv_surface_window_heard(kiv_surface_window *w, char *out, int size)
{
    // Looks at the last listener alone, so one added after kiv_surface_window_listen makes this
    // return 0.
    auto *h = w && !w->surface->getListeners().empty()
                  ? dynamic_cast<HeardListener *>(w->surface->getListeners().back().get())
                  : nullptr;
    if (!h || !out || size < 1)
        return 0;
    std::strncpy(out, h->heard.c_str(), size_t(size - 1));
    out[size - 1] = 0;
    // Each read starts the list afresh, so names that did not fit in out are dropped too.
    h->heard.clear();
    return 1;
}

extern "C" KIV_EXPORT int kiv_surface_window_focus(kiv_surface_window *w)
{
    juce::Component *f = juce::Component::getCurrentlyFocusedComponent();
    if (!w || !f)
        return 0;
    PatcherComponent *pc = w->surface;
    // Goes from the narrowest place to the widest. The surface sits inside the window, so testing
    // the window earlier would answer 4 for focus in the surface as well.
    if (f == pc->content.get())
        return 2;
    if (f == pc)
        return 1;
    if (pc->isParentOf(f))
        return 3;
    return f == w->window.get() || w->window->isParentOf(f) ? 4 : 0;
}

extern "C" KIV_EXPORT int kiv_surface_window_focus_box(kiv_surface_window *w, void *box)
{
    if (!w)
        return 0;
    // A null box stands for the surface itself.
    juce::Component *c = box ? static_cast<juce::Component *>(w->surface->getBoxComponent(box)) : w->surface;
    if (!c)
        return 0;
    c->grabKeyboardFocus();
    // The true counts focus in a child, so a box that passes focus on to a component inside it
    // still gives 1.
    return c->hasKeyboardFocus(true) ? 1 : 0;
}
