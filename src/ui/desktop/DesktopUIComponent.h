// DesktopUIComponent: the borderless, non-opaque window of a desktop window
// (kiv_jdesktopui.h), placed directly on the desktop as a temporary window
// that ignores key presses. Its owner paints it and gets its mouse events;
// it fades in and out on a 33 ms timer.
#pragma once

#include <kiv/kiv_jdesktopui.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>

// The C interface's handle: the component itself.
struct kiv_jdesktopui {};

class DesktopUIComponent final : public kiv_jdesktopui, public juce::Component, private juce::Timer {
public:
    DesktopUIComponent(void *owner, kiv_int32 flags, juce::Rectangle<int> bounds);
    ~DesktopUIComponent() override;

    static DesktopUIComponent *from(kiv_jdesktopui *w) { return static_cast<DesktopUIComponent *>(w); }

    // Shows or hides, fading when a time for it is set.
    void show(bool visible);
    void setFadeTimes(kiv_int32 fadein, kiv_int32 fadeout);
    // The context of the paint in progress, or null.
    kiv_jgraphics *paintContext() const { return context_; }

    float opacity() const { return opacity_; }
    bool fading() const { return isTimerRunning(); }
    // One step of the fade, as the timer runs it.
    void tick() { timerCallback(); }

    // Test hooks: keep new windows off the desktop, and drive the fades'
    // clock by hand (null: the toolkit's millisecond counter).
    static void keepOffDesktop(bool off);
    static void setClock(uint32_t (*clock)());

private:
    void paint(juce::Graphics &g) override;
    bool hitTest(int x, int y) override;
    void mouseMove(const juce::MouseEvent &e) override;
    void mouseEnter(const juce::MouseEvent &e) override;
    void mouseExit(const juce::MouseEvent &e) override;
    void mouseDown(const juce::MouseEvent &e) override;
    void mouseDrag(const juce::MouseEvent &e) override;
    void mouseUp(const juce::MouseEvent &e) override;
    void mouseDoubleClick(const juce::MouseEvent &e) override;
    void mouseWheelMove(const juce::MouseEvent &e, const juce::MouseWheelDetails &wheel) override;
    void timerCallback() override;

    void fadeIn();
    void fadeOut();
    void showNow(bool visible);
    // Calls the owner's mouse method of that selector, if it has one.
    void sendMouse(kiv_symbol *selector, const juce::MouseEvent &e, const juce::MouseWheelDetails *wheel = nullptr);
    static uint32_t now();

    void *owner_;
    kiv_int32 flags_;
    kiv_int32 fadeInTime_ = 0, fadeOutTime_ = 0;
    kiv_jgraphics *context_ = nullptr;
    float opacity_ = 1.0f;
    float target_ = 1.0f;
    // The running fade: started at fadeStart_, lasting fadeLength_ ms, its
    // opacity measured against fadeTime_ (the fade time in force when it
    // started, so that changing the times mid-fade cannot stall it).
    uint32_t fadeStart_ = 0;
    int64_t fadeLength_ = 0;
    kiv_int32 fadeTime_ = 1;

    JUCE_DECLARE_NON_COPYABLE(DesktopUIComponent)
};
