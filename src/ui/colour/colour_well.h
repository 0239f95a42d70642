// ColorWellComponent: the on-screen part of a colour well box, a square
// swatch of its object's colour, optionally an SVG preview recoloured to it.
#pragma once

#include "graphics/fills/fill_shared.h"
#include "graphics/svg/SvgColourRemap.h"

#include <kiv/kiv_jsvg.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <string>

namespace kiv::ui {

class ColorWellComponent : public juce::Component {
public:
    explicit ColorWellComponent(void *object);
    ~ColorWellComponent() override = default;

    void mouseEnter(const juce::MouseEvent &) override;
    void mouseExit(const juce::MouseEvent &) override;
    void mouseDown(const juce::MouseEvent &e) override;
    void mouseDrag(const juce::MouseEvent &e) override;
    void mouseUp(const juce::MouseEvent &e) override;
    void paint(juce::Graphics &g) override;

    // Written by the object: its popup shows, and its fill (a repaint follows).
    bool popupShowing = false;
    kiv_jfill fill{};

    bool hasPreview() const { return preview_ != nullptr; }
    // The preview file name asked of the SVG cache (empty when none was).
    const std::string &previewName() const { return previewName_; }
    const kiv::graphics::SvgColourRemap *remap() const { return remap_.get(); }
    // The millisecond clock the popup's close time is compared with
    // (tests replace it; null puts back systimer_gettime).
    static void setClock(double (*clock)());
    // The press was in the left two thirds and the mouse is still down
    // (the pressed look).
    static bool pressedLook(int width, int mouseDownX, bool buttonDown);

protected:
    // A mouse button is held down on the well (tests answer it themselves).
    virtual bool buttonHeld() const { return isMouseButtonDown(); }

private:
    void loadPreview();
    void send(const char *selector);

    void *object_;
    int mouseDownX_ = 0;
    kiv_jsvg *preview_ = nullptr; // the SVG cache's
    std::string previewName_;
    kiv::graphics::KernelObjectHolderPtr remap_;
    juce::Colour background_;
};

// Whether a "preview" name may become the file name "cp_NAME.svg": a bare
// name that fits the 256-byte name buffer.
bool colour_well_preview_name_ok(const char *name);

} // namespace kiv::ui
