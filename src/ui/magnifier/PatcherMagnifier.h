// The patcher magnifier: a round lens window above every window that shows,
// at twice the canvas size, the patcher under the pointer (or under the lens)
// through a second view of the same patcher (the floating view), kept in
// step with the source view. Its anchor in the object world is the one
// "magnifier" object, which owns the component and holds the two views.
//
// The floating view is freed only by releaseView, and only while the
// magnifier still holds it and it is live; a view's "free" only makes the
// magnifier forget it.
#pragma once

#include <kiv/kiv_types.h>

#include "graphics/widgets/small_widgets.h"
#include "ui/magnifier/magnifier.h"
#include "ui/boxpeers/ClippedToPathComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <memory>

class PatcherComponent;

class PatcherMagnifierComponent : public juce::Component, public kiv::graphics::SettingsButtonComponent::Listener {
public:
    enum Mode { UnderCursor = 1, UnderCursorWithAlt = 2, UnderMagnifier = 3 };

    explicit PatcherMagnifierComponent(void *magnifier);
    ~PatcherMagnifierComponent() override;

    // Shows or hides the lens.
    void toggle();
    // Lets go of both views: the object's attributes cleared, the content
    // emptied and the floating view freed (while held and live).
    void releaseView();
    // Copies a watched attribute from the source view to the floating one
    // (fromSource) or back.
    void syncAttribute(kiv_symbol *attribute, bool fromSource);
    void syncAllAttributes();
    // Forgets the patcher component being magnified.
    void forgetPatcherComponent() { current_ = nullptr; }
    // A view is being freed: forgotten, so that nothing frees it again.
    void forgetView(void *view);

    void mouseMove(const juce::MouseEvent &e) override;
    void mouseEnter(const juce::MouseEvent &e) override;
    void mouseDown(const juce::MouseEvent &e) override;
    void mouseDrag(const juce::MouseEvent &e) override;
    bool hitTest(int x, int y) override;
    void paint(juce::Graphics &g) override;
    void resized() override;
    void settingsButtonClicked(const juce::MouseEvent &e) override;

    // Magnifies the patcher under a screen point, and the same for a given
    // patcher component (the first step skipped).
    void magnifyAt(juce::Point<int> screen);
    void magnifyComponent(PatcherComponent *pc, juce::Point<int> screen);
    // The point of mode 3 (the lens's centre) or the pointer, magnified.
    void follow();
    void setMode(int mode);

    int mode() const { return mode_; }
    bool shown() const { return shown_; }
    void *floatingView() const;
    void *sourceView() const;
    PatcherComponent *currentComponent() const { return current_; }
    const juce::Path &lensPath() const { return lens_; }
    const juce::Path &tabPath() const { return tab_; }
    juce::Rectangle<int> settingsBounds() const;
    ClippedToPathComponent &content() const { return *content_; }
    long rebuilds = 0; // floating views made, for the tests

private:
    void rebuild(PatcherComponent *pc);
    void updateAt(juce::Point<int> screen);
    bool refused(PatcherComponent *pc) const;
    void setObjectViews(void *source, void *floating);

    void *magnifier_;
    int mode_ = UnderCursor;
    std::unique_ptr<kiv::graphics::SettingsButtonComponent> settings_;
    std::unique_ptr<ClippedToPathComponent> content_;
    float ring_ = 5.0f;
    juce::Path tab_, lens_;
    juce::Point<int> dragOrigin_;
    PatcherComponent *current_ = nullptr;
    juce::Component::SafePointer<juce::Component> currentRef_;
    void *source_ = nullptr;
    uint64_t sourceSerial_ = 0;
    void *floating_ = nullptr;
    uint64_t floatingSerial_ = 0;
    bool ignoreDrag_ = false;
    bool menuOpen_ = false;
    bool shown_ = false;
    bool listening_ = false;
};

// The lens of a magnifier object, or null.
PatcherMagnifierComponent *magnifier_component(void *magnifier);
