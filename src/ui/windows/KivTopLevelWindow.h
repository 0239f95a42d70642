// KivTopLevelWindow: the native top-level window behind a window object
// (its owner), showing the content its assoc gives, with the application's
// menu bar, the shortcuts, the cascade, the dirty mark and the background;
// PatcherBoundsConstrainer, which keeps the limits on the patcher area; and
// LiveDeviceComponent, the content holder of a device window inside another
// program's window.
#pragma once

#include "patcherframe/PatcherFrameComponent.h"
#include "ui/windows/window_geometry.h"

#include <kiv/kiv_types.h>

#include <juce_gui_basics/juce_gui_basics.h>

namespace kiv::windows {

class PatcherBoundsConstrainer final : public juce::ComponentBoundsConstrainer {
public:
    explicit PatcherBoundsConstrainer(void *owner);
    ~PatcherBoundsConstrainer() override;
    // The window whose chrome (the menu bar) lies around the frame.
    void setWindow(juce::DocumentWindow *window) { window_ = window; }

    void checkBounds(juce::Rectangle<int> &bounds, const juce::Rectangle<int> &previous,
                     const juce::Rectangle<int> &limits, bool top, bool left, bool bottom, bool right) override;

private:
    juce::Component::SafePointer<juce::Component> frame_;
    juce::DocumentWindow *window_ = nullptr;
};

class KivTopLevelWindow final : public juce::DocumentWindow, private juce::AsyncUpdater {
public:
    KivTopLevelWindow(void *owner, void *assoc);
    ~KivTopLevelWindow() override;

    void *owner() const { return owner_; }
    void *assoc() const { return assoc_; }

    // Operations of the window object.
    void setMinimised(bool on);
    void setFullScreen(bool on);
    bool isFullScreen() const;
    void moveIfOffDisplay();
    void showContent();
    void close();
    void updateDirtyMark();
    void updateTitle();
    bool hasFilePath() const;
    void addNativeMenuBar();
    void removeNativeMenuBar();
    // Rebuilds the native window for the owner's style attributes; while
    // held, the rebuild waits for the hold to end.
    void recreateDesktopWindow();
    void holdRecreate(bool hold);

    // The window fields the owner's style gives (never desktop flags).
    enum : int { kFloatingBit = 0x800, kNoTitleBarBit = 0x1000, kHudBit = 0x2000 };
    int styleBits() const;
    int getDesktopWindowStyleFlags() const override;

    // The content area below the menu bar, in screen coordinates.
    juce::Rectangle<int> contentScreenBounds() const;
    void setContentScreenBounds(juce::Rectangle<int> r);

    int cascadeSlot() const { return slot_; }
    bool floating() const { return floating_; }
    bool hasMenuBar() const { return hasMenuBar_; }
    int peersMade() const { return peersMade_; }
    // Recomputes the window's limits: the content's plus the chrome, or
    // the limits the owner set.
    void updateLimits();
    // Limits set by the owner (minimum width, height, maximum width,
    // height), kept through later recomputing; and the limits in force.
    void setOwnerLimits(const int *limits);
    void limits(int *out) const;

    // Every window of this class on screen, oldest first.
    static const juce::Array<KivTopLevelWindow *> &all();
    // The window of an owner, or null.
    static KivTopLevelWindow *of(void *owner);

    void setName(const juce::String &name) override;
    void paint(juce::Graphics &g) override;
    void focusGained(FocusChangeType) override {}
    void focusLost(FocusChangeType) override {}
    void resized() override;
    void moved() override;
    void broughtToFront() override;
    void handleCommandMessage(int id) override;
    void activeWindowStatusChanged() override;
    juce::BorderSize<int> getBorderThickness() override { return {}; }
    void closeButtonPressed() override;

private:
    class Keys;
    class BarPresses;

    void handleAsyncUpdate() override;
    void readStyle();
    void applyBackground();
    juce::Colour backgroundColour() const;
    bool wantsMenuBar() const;
    void putOnDesktop();
    void placeInCascade();
    void releaseSlot() { cascade_release(slot_); }
    void setBoundsQuietly(juce::Rectangle<int> r);

    void *owner_;
    void *assoc_;
    PatcherBoundsConstrainer constrainer_;
    int slot_ = kNoSlot;
    bool dirtyShown_ = false;
    bool floating_ = false;
    bool noTitleBar_ = false;
    bool hasZoom_ = true;
    bool hasClose_ = true;
    bool hasMinimise_ = true;
    bool hasMenuBar_ = false;
    bool recreatePending_ = false;
    bool recreateHeld_ = false;
    bool hud_ = false;
    bool closing_ = false;
    bool fullScreen_ = false;
    bool placing_ = false;
    int peersMade_ = 0;
    bool ownerLimits_ = false;
    int limits_[4] = {};
    std::unique_ptr<Keys> keys_;
    std::unique_ptr<BarPresses> barPresses_;
};

class LiveDeviceComponent final : public juce::Component {
public:
    LiveDeviceComponent(void *device, void *assoc);
    ~LiveDeviceComponent() override;

    void attachToHost(void *nativeParent);
    void layout();
    void detach();
    void giveFocusBackToHost();

    void paint(juce::Graphics &g) override;
    void focusOfChildComponentChanged(FocusChangeType) override;

private:
    void *device_;
    void *assoc_;
    void *nativeParent_ = nullptr;
    juce::Component *content_ = nullptr;
};

// True while a window renames itself (the application's title hook skips
// its own update then).
bool window_renaming();

} // namespace kiv::windows
