// The parts the colour panels build their colour selector from: the colour
// field and the hue strip with their markers, the component sliders, the
// swatches, the current-colour display, the text buttons, the listener that
// keeps an object's "color" and the poll for the mouse-up after a drag.
#pragma once

#include "graphics/lookandfeel/KivLookAndFeel.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace kiv::ui {

// What the parts ask of the selector that owns them. The colour panels
// give the body; the parts only call these.
class JColourSelector : public juce::Component, public juce::ChangeBroadcaster {
public:
    enum { format_0_255 = 1, format_0_1 = 2, format_hex = 3 };
    ~JColourSelector() override = default;
    // Opaque unless the selector edits alpha.
    virtual juce::Colour getCurrentColour() const = 0;
    // Clamped to 0 ... 1; a change rebuilds the colour.
    virtual void setHue(float hue) = 0;
    virtual void setSaturationAndBrightness(float saturation, float brightness) = 0;
    // quiet 0 tells the change listeners too.
    virtual void setCurrentColour(juce::Colour colour, int quiet) = 0;
    virtual juce::Colour getSwatchColour(int index) const = 0;
    virtual void setSwatchColour(int index, const juce::Colour &colour) = 0;
    virtual int numberFormat() const = 0;
    virtual bool swatchStoreMode() const = 0;
    virtual void setSwatchStoreMode(bool on) = 0;
    // The "store" button, or null.
    virtual juce::Button *storeButton() = 0;
};

// The selector with swatches: the only one whose changes reach an object.
class ColourSelectorWithSwatches : public JColourSelector {};

class JColourSpaceMarker : public juce::Component {
public:
    void paint(juce::Graphics &g) override;
};

// Saturation left to right, brightness bottom to top, for the owner's hue,
// painted in 2 x 2 cells inside a margin of 7.
class JColourSpaceView : public juce::Component {
public:
    JColourSpaceView(JColourSelector *owner, float &hue, float &saturation, float &brightness);
    ~JColourSpaceView() override;
    void mouseDown(const juce::MouseEvent &e) override;
    void mouseDrag(const juce::MouseEvent &e) override;
    void paint(juce::Graphics &g) override;
    void resized() override;

    float lastHue = 0.0f; // the owner repaints when its hue differs

private:
    JColourSelector *owner_;
    float &hue_, &saturation_, &brightness_;
    JColourSpaceMarker *marker_;
    const int edge_ = 7;
};

class JHueSelectorMarker : public juce::Component {
public:
    void paint(juce::Graphics &g) override;
};

// The vertical hue strip, hue 0 at the top.
class JHueSelectorComp : public juce::Component {
public:
    JHueSelectorComp(JColourSelector *owner, float &hue, float &saturation, float &brightness);
    ~JHueSelectorComp() override;
    void mouseDown(const juce::MouseEvent &e) override;
    void mouseDrag(const juce::MouseEvent &e) override;
    void paint(juce::Graphics &g) override;
    void resized() override;

    float lastHue = 0.0f;

private:
    JColourSelector *owner_;
    float &hue_, &saturation_, &brightness_;
    JHueSelectorMarker *marker_;
    const int edge_ = 7;
};

// One colour component, 0 ... 255, shown in the owner's number format.
class JColourComponentSlider : public juce::Slider {
public:
    JColourComponentSlider(const juce::String &name, JColourSelector *owner);
    ~JColourComponentSlider() override = default;
    double getValueFromText(const juce::String &text) override;
    juce::String getTextFromValue(double value) override;

private:
    JColourSelector *owner_;
};

// One stored swatch: a click recalls it, or in store mode takes the current
// colour.
class SwatchComponent : public juce::Component {
public:
    SwatchComponent(JColourSelector *owner, int index) : owner_(owner), index_(index) {}
    ~SwatchComponent() override = default;
    void mouseEnter(const juce::MouseEvent &) override;
    void mouseExit(const juce::MouseEvent &) override;
    void mouseDown(const juce::MouseEvent &) override;
    void paint(juce::Graphics &g) override;

private:
    JColourSelector *owner_;
    int index_;
    bool hovered_ = false;
};

// The current colour, from which it can be dragged.
class ColourDisplayComp : public juce::Component {
public:
    explicit ColourDisplayComp(JColourSelector *owner) : owner_(owner) {}
    ~ColourDisplayComp() override = default;
    void mouseDrag(const juce::MouseEvent &e) override;
    void paint(juce::Graphics &g) override;

private:
    JColourSelector *owner_;
};

// A text button of the selector carrying a tag: 1 "0-255", 2 "0-1", 3 "hex",
// 4 "store", 5 "load", 6 "save".
class ColourTextButton : public juce::TextButton {
public:
    class ColourTextButtonLookAndFeel : public kiv::graphics::KivLookAndFeel {
    public:
        juce::Font getTextButtonFont(juce::TextButton &, int buttonHeight) override;
    };

    ColourTextButton(const juce::String &name, int tag);
    ~ColourTextButton() override;
    int tag() const { return tag_; }

private:
    int tag_;
    ColourTextButtonLookAndFeel *lookAndFeel_;
};

// Copies the colour of a selector with swatches into the object's "color".
class ColorSelectorListener : public juce::ChangeListener {
public:
    explicit ColorSelectorListener(void *object) : object_(object) {}
    void changeListenerCallback(juce::ChangeBroadcaster *source) override;

private:
    void *object_;
};

// Every 100 ms while running: once armed, tells the object "colormouseup"
// when the left button is up, then stays silent until armed again.
class ColorPanelMouseTrackTimer : public juce::Timer {
public:
    ColorPanelMouseTrackTimer() = default;
    ~ColorPanelMouseTrackTimer() override;
    void setObject(void *object) { object_ = object; }
    void arm() { armed_ = 1; }
    bool armed() const { return armed_ != 0; }
    void timerCallback() override;

    // Whether the left button is down now (tests replace it; null puts back
    // the toolkit's real-time answer).
    static void setButtonProbe(bool (*probe)());

private:
    void *object_ = nullptr;
    int armed_ = 0;
};

} // namespace kiv::ui
