// A component that shows another one (the content) through an outline: the
// content lives in a peer holder on the desktop with a windowless peer of its
// own, its picture is drawn here clipped to the path, and the pointer input
// that lands inside the path is handed to that peer.
#pragma once

#include "ui/boxpeers/box_companions.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class ClippedToPathComponent : public juce::Component {
public:
    ClippedToPathComponent();
    ~ClippedToPathComponent() override;

    void mouseMove(const juce::MouseEvent &e) override;
    void mouseEnter(const juce::MouseEvent &e) override;
    void mouseExit(const juce::MouseEvent &e) override;
    void mouseDown(const juce::MouseEvent &e) override;
    void mouseDrag(const juce::MouseEvent &e) override;
    void mouseUp(const juce::MouseEvent &e) override;
    void mouseWheelMove(const juce::MouseEvent &e, const juce::MouseWheelDetails &wheel) override;
    bool hitTest(int x, int y) override;
    void paint(juce::Graphics &g) override;
    void resized() override;

    // The content (not owned; null: none), shown in the holder.
    void setContent(juce::Component *content);
    // Copies the outline unless it is the one held; repaints.
    void setClipPath(const juce::Path &path);

    juce::Component *content() const { return content_.getComponent(); }
    const juce::Path &clipPath() const { return clip_; }
    kiv::boxpeers::PeerHolderComp &holder() const { return *holder_; }
    long repaints = 0; // setClipPath's repaints, for the tests

private:
    void forward(const juce::MouseEvent &e);

    std::unique_ptr<kiv::boxpeers::PeerHolderComp> holder_;
    juce::Component::SafePointer<juce::Component> content_; // may be deleted by its owner
    juce::Path clip_;
    juce::ComponentPeer *peer_ = nullptr;
};
