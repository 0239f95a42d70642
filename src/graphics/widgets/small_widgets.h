// Small widgets of the kit: the link button, the activity indicator, the
// settings button, the rounded resizable window and the colour selector's
// listener.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <kiv/kiv_object.h>

#include <string>

namespace kiv::graphics {

// Opens an address for a link button; tests put their own in place
// (hyperlink_set_launcher).
using HyperlinkLauncher = void (*)(const char *address, void *arg);
// Null puts back the desktop's opener, started without a shell.
KIV_EXPORT void hyperlink_set_launcher(HyperlinkLauncher fn, void *arg);

// A link button that opens only addresses starting with "http"; with no
// address its text is the address.
class KivHyperlinkButton : public juce::HyperlinkButton {
public:
    // The address is kept as given and opened as one argument.
    KivHyperlinkButton(const juce::String &linkText, const juce::String &address);
    const juce::String &address() const { return address_; }
    void clicked() override;

private:
    juce::String address_;
};

// Lights a component for 175 ms after each trigger.
class ActivityIndicator : public juce::Timer {
public:
    ActivityIndicator(juce::Component &component, juce::Colour active, juce::Colour idle, bool twoPart);
    ~ActivityIndicator() override;

    void trigger();
    void timerCallback() override;
    // The dot at the left of the component's height h.
    void draw(juce::Graphics &g, int h) const;
    bool isActive() const { return active_; }

    static constexpr int kPeriodMs = 175;

protected:
    // Starts the timer again with the period (tests count time themselves).
    virtual void restart(int ms) { startTimer(ms); }

private:
    juce::Component &component_;
    juce::Colour activeColour_, idleColour_;
    bool active_ = false;
    bool twoPart_;
};

// The patcher magnifier's settings button: a triangle pointing down.
class SettingsButtonComponent : public juce::Component {
public:
    struct Listener {
        virtual ~Listener() = default;
        virtual void settingsButtonClicked(const juce::MouseEvent &e) = 0;
    };
    explicit SettingsButtonComponent(Listener *listener) : listener_(listener) {}
    void paint(juce::Graphics &g) override;
    void mouseDown(const juce::MouseEvent &e) override;

private:
    Listener *listener_;
};

// A resizable window with rounded corners (radius 15) and its corner
// resizer inset from the bottom-right corner.
class RoundedResizableWindow : public juce::ResizableWindow {
public:
    RoundedResizableWindow(const juce::String &name, bool addToDesktop)
        : juce::ResizableWindow(name, addToDesktop)
    {
    }
    void paint(juce::Graphics &g) override;
    void resized() override;
    // The corner resizer, or null.
    juce::Component *cornerResizer() const;
};

// Tells a kernel object (the target, not owned) a colour selector's colour
// as "list" red green blue alpha, each 0 ... 1.
class MyColourSelectorListener : public juce::ChangeListener {
public:
    explicit MyColourSelectorListener(void *target) : target_(target) {}
    void changeListenerCallback(juce::ChangeBroadcaster *source) override;

private:
    void *target_;
};

} // namespace kiv::graphics
