// The mouse hider: hides the pointer while the person types and shows it
// again when the mouse moves more than 3 pixels, is pressed or dragged.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace kiv::graphics {

class MouseHider final : public juce::MouseListener, public juce::DeletedAtShutdown {
public:
    ~MouseHider() override;
    static MouseHider *getInstance();
    // The one instance, or null when none was made.
    static MouseHider *existing();

    void hide();
    void unhide();
    bool hidden() const { return hidden_; }

    void mouseMove(const juce::MouseEvent &e) override;
    void mouseDown(const juce::MouseEvent &e) override;
    void mouseDrag(const juce::MouseEvent &e) override;

private:
    MouseHider() = default;
    bool hidden_ = false;
    float x_ = 0, y_ = 0;
};

} // namespace kiv::graphics
