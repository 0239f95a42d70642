// SvgButtonComponent: the view of an "svgcolor" box in one patcher view. It
// draws the box's SVG picture into the box, recoloured by the remap pairs of
// the mouse and on/off state, and tells the box of mouse activity.
#pragma once

#include "graphics/svg/SvgColourRemap.h"

#include <kiv/kiv_jsvg.h>
#include <kiv/kiv_symbol.h>

#include <juce_gui_basics/juce_gui_basics.h>

namespace kiv::objects {

class SvgButtonComponent : public juce::Component, public juce::Timer, public juce::TooltipClient {
public:
    SvgButtonComponent(void *box, void *view, kiv_symbol *filename);
    ~SvgButtonComponent() override;

    void mouseMove(const juce::MouseEvent &) override {}
    void mouseEnter(const juce::MouseEvent &) override;
    void mouseExit(const juce::MouseEvent &) override;
    void mouseDown(const juce::MouseEvent &) override;
    void mouseDrag(const juce::MouseEvent &e) override;
    void mouseUp(const juce::MouseEvent &e) override;
    void paint(juce::Graphics &g) override;
    void timerCallback() override;
    // The enclosing box component's tooltip (empty when there is none).
    juce::String getTooltip() override;

    // Loads the file through the SVG cache; a file that is not found keeps
    // the picture and remap there were.
    void setFilename(kiv_symbol *name);
    // Reads the file again (only when a picture is loaded): the cache forgets
    // its entry, and the former picture stays valid for other views.
    void reload();
    void setPulsating(bool on);
    // Fills the remap table from the box's slots for the present state.
    void updateRemap();

    // Written by the box, which repaints after.
    bool toggle = false;
    int state = 0;
    bool keepProportions = true;
    bool contentArea = false;

    float opacity() const { return opacity_; }
    const kiv::graphics::SvgColourRemap *remap() const { return remap_.get(); }
    const kiv_jsvg *picture() const { return picture_; }
    // The box is gone: nothing more is sent to it.
    void forgetBox() { box_ = nullptr; }

private:
    void notify(const char *message);
    // Fetches the box's slot (pairs into the arrays); the pair count.
    int fetch(int slot);

    void *box_;
    void *view_;
    kiv_symbol *filename_;
    kiv_jsvg *picture_ = nullptr; // the SVG cache's
    kiv::graphics::KernelObjectHolderPtr remap_;
    float opacity_ = 1.0f;
    float pulseStep_ = 0.05f;
    bool over_ = false, down_ = false;
    double sources_[8][4] = {}, targets_[8][4] = {};
};

// Tells the box that its component is going (it forgets it); defined with
// the box.
void svgcolor_component_gone(void *box, SvgButtonComponent *component);

} // namespace kiv::objects
