// Test entry points of the box companions; see boxpeers_testing.h.
#include "ui/boxpeers/boxpeers_testing.h"

#include "ui/boxpeers/ClippedToPathComponent.h"
#include "ui/boxpeers/box_companions.h"

#include <algorithm>
#include <memory>

using kiv::boxpeers::ClippedToPathPeer;
using kiv::boxpeers::MyComponentMovementWatcher;
using kiv::boxpeers::PeerHolderComp;

// Builds small component trees behind a plain C interface and reports how the movement watcher,
// the holder's peer and the clipped component behave, as numbers. A scene lives on the heap from
// kiv_boxpeers_test_scene_new to kiv_boxpeers_test_scene_free, and the calls between them take its
// pointer. Its components are direct members and keep their addresses, which matters because the
// holder refers to target by reference. The holder is made last, once the tree is laid out, and
// goes first. The clipped component has its own struct with the same new, use and free order.
struct kiv_boxpeers_test_scene {
    juce::Viewport viewport;
    juce::Component content, target, child, other;
    std::unique_ptr<PeerHolderComp> holder;
};

extern "C" {

KIV_EXPORT void *kiv_boxpeers_test_watcher_new(void *component, void *box, void *view)
{
    // The watcher keeps a reference to component, so component must outlive it. The cast from void
    // * adjusts nothing: the caller must pass a pointer made from a juce::Component *.
    return new MyComponentMovementWatcher(*static_cast<juce::Component *>(component), box, view);
}

KIV_EXPORT void kiv_boxpeers_test_watcher_free(void *watcher)
{
    delete static_cast<MyComponentMovementWatcher *>(watcher);
}

KIV_EXPORT void kiv_boxpeers_test_component_move(void *component, int x, int y)
{
    static_cast<juce::Component *>(component)->setTopLeftPosition(x, y);
}

KIV_EXPORT kiv_boxpeers_test_scene *kiv_boxpeers_test_scene_new(int ondesktop)
{
    auto *s = new kiv_boxpeers_test_scene;
    s->content.setBounds(0, 0, 300, 2000);
    s->target.setBounds(20, 30, 120, 80);
    s->child.setBounds(10, 10, 50, 20);
    s->other.setBounds(200, 30, 50, 20);
    s->child.setWantsKeyboardFocus(true);
    s->other.setWantsKeyboardFocus(true);
    s->target.addAndMakeVisible(s->child);
    s->content.addAndMakeVisible(s->target);
    s->content.addAndMakeVisible(s->other);
    // False leaves content owned by the scene; with true the viewport would delete a member that
    // was never allocated alone.
    s->viewport.setViewedComponent(&s->content, false);
    s->viewport.setBounds(100, 100, 300, 200);
    if (ondesktop) {
        s->viewport.addToDesktop(juce::ComponentPeer::windowIsTemporary);
        s->viewport.setVisible(true);
    }
    s->holder = std::make_unique<PeerHolderComp>(s->target);
    s->holder->putOnDesktop();
    return s;
}

KIV_EXPORT void kiv_boxpeers_test_scene_free(kiv_boxpeers_test_scene *s)
{
    // The holder goes while the target it refers to still exists. Unlike kiv_clipped_test_free,
    // this needs a non-null scene.
    s->holder.reset();
    delete s;
}

KIV_EXPORT void kiv_boxpeers_test_scene_state(kiv_boxpeers_test_scene *s, int *out)
{
    auto *peer = dynamic_cast<ClippedToPathPeer *>(s->holder->getPeer());
    // Written before the early return, so the caller can tell whether out[0] to out[20] were
    // filled; without our peer they keep their old contents.
    out[21] = peer != nullptr;
    if (!peer)
        return;
    out[0] = peer->getNativeHandle() == nullptr;
    const juce::Rectangle<int> b = peer->getBounds();
    out[1] = b.getX();
    out[2] = b.getY();
    out[3] = b.getWidth();
    out[4] = b.getHeight();
    out[5] = peer->isFocused();
    out[6] = peer->getAvailableRenderingEngines().size();
    out[7] = int(peer->getPlatformScaleFactor() * 100);
    const auto frame = peer->getFrameSizeIfPresent();
    // Borders of -1 mean the peer gave no frame size, which keeps that apart from a known frame of
    // 0.
    const juce::BorderSize<int> f = frame ? *frame : juce::BorderSize<int>(-1);
    out[8] = f.getTop();
    out[9] = f.getLeft();
    out[10] = f.getBottom();
    out[11] = f.getRight();
    out[12] = peer->isMinimised();
    out[13] = peer->isFullScreen();
    out[14] = s->viewport.getViewPositionY();
    out[15] = s->holder->isOnDesktop();
    out[16] = s->holder->isVisible();
    const juce::Point<float> origin = peer->localToGlobal(juce::Point<float>());
    out[17] = int(origin.x);
    out[18] = int(origin.y);
    out[19] = peer->contains({5, 5}, true);
    out[20] = peer->setAlwaysOnTop(true);
}

KIV_EXPORT int kiv_boxpeers_test_scene_focus(kiv_boxpeers_test_scene *s, int which)
{
    juce::Component &c = which == 1 ? s->child : s->other;
    c.grabKeyboardFocus();
    // False asks about this very component, not its children. Focus needs a peer above the
    // component, so a scene made without ondesktop answers 0.
    return c.hasKeyboardFocus(false) ? 1 : 0;
}

KIV_EXPORT void kiv_boxpeers_test_scene_wheel(kiv_boxpeers_test_scene *s, float dy)
{
    juce::MouseWheelDetails wheel{};
    wheel.deltaY = dy;
    const juce::Time t = juce::Time::getCurrentTime();
    // The handler is called directly with a made-up event at 5, 5 in the holder, so neither the
    // real mouse position nor the desktop's dispatch plays a part.
    const juce::MouseEvent e(juce::Desktop::getInstance().getMainMouseSource(), {5.0f, 5.0f}, juce::ModifierKeys(),
                             0.0f, 0.0f, 0.0f, 0.0f, 0.0f, s->holder.get(), s->holder.get(), t, {5.0f, 5.0f}, t, 0,
                             false);
    s->holder->mouseWheelMove(e, wheel);
}

KIV_EXPORT unsigned long kiv_boxpeers_test_scene_window(kiv_boxpeers_test_scene *s)
{
    juce::ComponentPeer *peer = s->viewport.getPeer();
    return peer ? reinterpret_cast<unsigned long>(peer->getNativeHandle()) : 0;
}

KIV_EXPORT int kiv_boxpeers_test_desktop_at(kiv_boxpeers_test_scene *s, int x, int y)
{
    juce::Component *c = juce::Desktop::getInstance().findComponentAt({x, y});
    if (!c)
        return 0;
    // isParentOf leaves out the component itself, hence the separate comparison. A component
    // belonging to neither tree ends as 3.
    if (c == &s->viewport || s->viewport.isParentOf(c))
        return 1;
    if (c == s->holder.get() || s->holder->isParentOf(c))
        return 2;
    return 3;
}
}

// ---- the clipped component ----

struct kiv_clipped_test {
    ClippedToPathComponent clipped;
    juce::Component red;
};

namespace {

class RedFill final : public juce::Component {
public:
    void paint(juce::Graphics &g) override { g.fillAll(juce::Colours::red); }
};

} // namespace

extern "C" KIV_EXPORT kiv_clipped_test *kiv_clipped_test_new(int w, int h, int circle)
{
    auto *t = new kiv_clipped_test;
    auto *fill = new RedFill;
    t->red.addAndMakeVisible(fill); // deleted with red below
    fill->setBounds(0, 0, w, h);
    t->red.setSize(w, h);
    t->clipped.setSize(w, h);
    t->clipped.setContent(&t->red);
    if (circle) {
        juce::Path p;
        p.addEllipse(0, 0, float(w), float(h));
        t->clipped.setClipPath(p);
    }
    return t;
}

extern "C" KIV_EXPORT void kiv_clipped_test_free(kiv_clipped_test *t)
{
    if (!t)
        return;
    // Members are destroyed in reverse order, red before clipped, so clipped lets go of red first.
    t->clipped.setContent(nullptr);
    t->red.deleteAllChildren();
    delete t;
}

extern "C" KIV_EXPORT int kiv_clipped_test_hit(kiv_clipped_test *t, int x, int y)
{
    return t->clipped.hitTest(x, y) ? 1 : 0;
}

extern "C" KIV_EXPORT long kiv_clipped_test_same_path(kiv_clipped_test *t)
{
    // The counter is not reset here, so the effect of one call is the difference between two
    // results.
    t->clipped.setClipPath(t->clipped.clipPath());
    return t->clipped.repaints;
}

extern "C" KIV_EXPORT unsigned int kiv_clipped_test_pixel(kiv_clipped_test *t, int x, int y)
{
    // At least 1 x 1, because an image of no size cannot be drawn into.
    juce::Image img(juce::Image::ARGB, std::max(1, t->clipped.getWidth()), std::max(1, t->clipped.getHeight()), true);
    juce::Graphics g(img);
    g.fillAll(juce::Colours::white);
    t->clipped.paintEntireComponent(g, true);
    // Over the white fill an uncovered pixel reads 0xFFFFFFFF and a fully red one 0xFFFF0000; a
    // point outside the image reads 0.
    return img.getPixelAt(x, y).getARGB();
}
