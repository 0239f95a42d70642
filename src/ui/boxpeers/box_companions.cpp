// The box movement watcher's messages to the box's object, and the peer
// holder of a clipped component with its windowless peer.
#include "ui/boxpeers/box_companions.h"

#include <kiv/kiv_post.h>
#include <kiv/kiv_symbol.h>

#include <mutex>

namespace kiv::boxpeers {

namespace {

struct Selectors {
    kiv_symbol *screenrect = nullptr;
    kiv_symbol *visibility = nullptr;
};

const Selectors &selectors()
{
    static std::once_flag once;
    static Selectors s;
    std::call_once(once, [] {
        s.screenrect = gensym("boxscreenrectchanged");
        s.visibility = gensym("boxvisibilitychanged");
    });
    return s;
}

} // namespace

// ---- the movement watcher ----

MyComponentMovementWatcher::MyComponentMovementWatcher(juce::Component &boxComponent, void *box, void *view)
    : juce::ComponentMovementWatcher(&boxComponent), box_(boxComponent), object_(box),
      objectSerial_(object_serial(box)), view_(view)
{
}

void MyComponentMovementWatcher::send(kiv_symbol *selector, bool withVisibility)
{
    // the box's object may have gone before its component: ask the registry
    // with the serial kept, never the object's memory
    if (!objectSerial_ || !object_islive(object_, objectSerial_)) {
        error("zgetfn (%s): corrupt object", selector->name);
        return;
    }
    kiv_method m = object_getmethod(object_, selector);
    if (!m)
        return;
    if (withVisibility) {
        using Fn = void *(*)(void *, void *, kiv_atom_long);
        reinterpret_cast<Fn>(m)(object_, view_, box_.isVisible() ? 1 : 0);
    } else {
        using Fn = void *(*)(void *, void *);
        reinterpret_cast<Fn>(m)(object_, view_);
    }
}

void MyComponentMovementWatcher::componentMovedOrResized(bool, bool)
{
    send(selectors().screenrect, false);
}

void MyComponentMovementWatcher::componentPeerChanged()
{
    send(selectors().screenrect, false);
}

void MyComponentMovementWatcher::componentVisibilityChanged()
{
    send(selectors().visibility, true);
}

// ---- the peer holder ----

PeerHolderComp::PeerHolderComp(juce::Component &target) : target_(target)
{
    setVisible(true);
}

PeerHolderComp::~PeerHolderComp()
{
    if (isOnDesktop())
        removeFromDesktop();
}

void PeerHolderComp::putOnDesktop()
{
    // off the visible desktop components first, then on the desktop: a
    // visible one would lie above real windows in the desktop's order
    setVisible(false);
    addToDesktop(0);
}

juce::ComponentPeer *PeerHolderComp::createNewPeer(int styleFlags, void *)
{
    (void)styleFlags;
    return new ClippedToPathPeer(*this, target_);
}

void PeerHolderComp::mouseWheelMove(const juce::MouseEvent &e, const juce::MouseWheelDetails &wheel)
{
    if (juce::Component *parent = target_.getParentComponent())
        parent->mouseWheelMove(e.getEventRelativeTo(parent), wheel);
}

// ---- the windowless peer ----

ClippedToPathPeer::ClippedToPathPeer(PeerHolderComp &holder, juce::Component &target)
    : juce::ComponentPeer(holder, 0), target_(target)
{
}

juce::ComponentPeer *ClippedToPathPeer::realPeer() const
{
    return target_.getPeer();
}

juce::Rectangle<int> ClippedToPathPeer::getBounds() const
{
    return target_.getScreenBounds();
}

juce::Point<float> ClippedToPathPeer::localToGlobal(juce::Point<float> p)
{
    return target_.localPointToGlobal(p);
}

juce::Point<float> ClippedToPathPeer::globalToLocal(juce::Point<float> p)
{
    return target_.getLocalPoint(nullptr, p);
}

bool ClippedToPathPeer::contains(juce::Point<int> localPos, bool) const
{
    return target_.hitTest(localPos.x, localPos.y);
}

bool ClippedToPathPeer::isFocused() const
{
    juce::Component *focused = juce::Component::getCurrentlyFocusedComponent();
    return focused && (focused == &target_ || target_.isParentOf(focused));
}

void ClippedToPathPeer::grabFocus()
{
    if (juce::ComponentPeer *real = realPeer())
        real->grabFocus();
}

void ClippedToPathPeer::textInputRequired(juce::Point<int>, juce::TextInputTarget &)
{
    // the toolkit lets a peer ask only its own text input: the real peer
    // looks again at what has the focus and asks for it
    if (juce::ComponentPeer *real = realPeer())
        real->refreshTextInputTarget();
}

void ClippedToPathPeer::repaint(const juce::Rectangle<int> &area)
{
    target_.repaint(area);
}

juce::StringArray ClippedToPathPeer::getAvailableRenderingEngines()
{
    if (juce::ComponentPeer *real = realPeer())
        return real->getAvailableRenderingEngines();
    return {};
}

} // namespace kiv::boxpeers
