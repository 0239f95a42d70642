// Two companions of a box on screen: the movement watcher that tells the
// box's object when its component moves, changes window or shows or hides,
// and the peer holder of a clipped component with its peer of our own that
// has no native window (each question a child asks of its window answered
// by the clipped component or by the real window above it).
#pragma once

#include <kiv/kiv_object.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>

namespace kiv::boxpeers {

class MyComponentMovementWatcher final : public juce::ComponentMovementWatcher {
public:
    // Watches the box's component; box and view are the box's object and the
    // patcher view it is shown in, kept with their serials.
    MyComponentMovementWatcher(juce::Component &boxComponent, void *box, void *view);

    void componentMovedOrResized(bool wasMoved, bool wasResized) override;
    void componentPeerChanged() override;
    void componentVisibilityChanged() override;

    juce::Component &boxComponent() const { return box_; }

private:
    void send(kiv_symbol *selector, bool withVisibility);

    juce::Component &box_;
    void *object_;
    uint64_t objectSerial_;
    void *view_;
};

// The holder a clipped component puts on the desktop (no style flags) to have
// a peer of its own. It stays off the visible desktop components: the
// toolkit's Linux peers take every visible desktop component's peer above
// their window for one of their own native peers.
class PeerHolderComp final : public juce::Component {
public:
    explicit PeerHolderComp(juce::Component &target);
    ~PeerHolderComp() override;

    // Puts the holder on the desktop, making its peer.
    void putOnDesktop();
    juce::Component &target() const { return target_; }

    juce::ComponentPeer *createNewPeer(int styleFlags, void *nativeWindow) override;
    void mouseWheelMove(const juce::MouseEvent &e, const juce::MouseWheelDetails &wheel) override;

private:
    juce::Component &target_;
};

class ClippedToPathPeer final : public juce::ComponentPeer {
public:
    ClippedToPathPeer(PeerHolderComp &holder, juce::Component &target);

    // The native peer of the target's top-level window, or null.
    juce::ComponentPeer *realPeer() const;

    void *getNativeHandle() const override { return nullptr; }
    void setVisible(bool) override {}
    void setTitle(const juce::String &) override {}
    void setBounds(const juce::Rectangle<int> &, bool) override {}
    juce::Rectangle<int> getBounds() const override;
    juce::Point<float> localToGlobal(juce::Point<float> p) override;
    juce::Point<float> globalToLocal(juce::Point<float> p) override;
    using juce::ComponentPeer::globalToLocal;
    using juce::ComponentPeer::localToGlobal;
    void setMinimised(bool) override {}
    bool isMinimised() const override { return false; }
    void setFullScreen(bool) override {}
    bool isFullScreen() const override { return false; }
    void setIcon(const juce::Image &) override {}
    bool contains(juce::Point<int> localPos, bool trueIfInAChildWindow) const override;
    OptionalBorderSize getFrameSizeIfPresent() const override { return OptionalBorderSize(juce::BorderSize<int>()); }
    juce::BorderSize<int> getFrameSize() const override { return {}; }
    bool setAlwaysOnTop(bool) override { return true; }
    void toFront(bool) override {}
    void toBehind(juce::ComponentPeer *) override {}
    bool isFocused() const override;
    void grabFocus() override;
    void textInputRequired(juce::Point<int> position, juce::TextInputTarget &target) override;
    void repaint(const juce::Rectangle<int> &area) override;
    void performAnyPendingRepaintsNow() override {}
    void setAlpha(float) override {}
    juce::StringArray getAvailableRenderingEngines() override;
    double getPlatformScaleFactor() const noexcept override { return 1.0; }

private:
    juce::Component &target_;
};

} // namespace kiv::boxpeers
