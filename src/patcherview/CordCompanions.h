// What decorates a drawn cord: the watchpoint badge, the channel-count
// badge, the dot that runs along a cord while a message passes, and the
// bubble with a watchpoint's last message; and the companions object that
// makes them for every cord component.
#pragma once

#include "graphics/widgets/bubble_message.h"
#include "patcherview/PatchlineComponent.h"

#include <string>

// The look of a watchpoint badge, decided before painting.
struct CordBadgeLook {
    enum Colour { Monitor, Break, Post, Disabled };
    bool drawn = true;
    bool twoColour = false;  // a monitor ring around a break centre
    Colour fill = Disabled;
    std::string label;
    float fontHeight = 14.0f;
    float alpha = 1.0f;
    bool whiteText = false;
};

// hasWatch: the cord has a watchpoint with that id (-1: none) and flags.
CordBadgeLook cord_badge_look(bool disabled, bool hasWatch, long id, long flags, bool tracing, bool locked,
                              bool hidden);
// The channel badge's font for a label of n characters.
float cord_infobadge_font(size_t n);

// Whether the debugger traces (until the debugger exists, a switch the
// tests set).
bool cord_badge_tracing();
KIV_EXPORT void cord_badge_set_tracing(bool on);

class PatchlineBadgeComponent : public ZoomableComponent, public juce::ChangeListener {
public:
    explicit PatchlineBadgeComponent(PatchlineComponent &cord);
    ~PatchlineBadgeComponent() override;

    void mouseEnter(const juce::MouseEvent &e) override;
    void mouseExit(const juce::MouseEvent &e) override;
    void mouseDown(const juce::MouseEvent &e) override;
    void paintInView(juce::Graphics &g, const juce::AffineTransform &t) override;
    void getRectInView(double *x, double *y, double *width, double *height) override;
    void changeListenerCallback(juce::ChangeBroadcaster *source) override;

    // The distance along the cord's outline to the badge's centre.
    float positionAlongCord() const { return along_; }

    float size = 16.0f;
    PatchlineComponent *cord;

protected:
    juce::DropShadowEffect shadow;
    float along_ = 0;
};

class PatchlineInfoBadgeComponent final : public PatchlineBadgeComponent {
public:
    explicit PatchlineInfoBadgeComponent(PatchlineComponent &cord) : PatchlineBadgeComponent(cord) {}
    void paintInView(juce::Graphics &g, const juce::AffineTransform &t) override;
};

class PatchlineMessageAnimation final : public ZoomableComponent,
                                        public juce::ChangeListener,
                                        public juce::Timer {
public:
    PatchlineMessageAnimation(PatchlineComponent &cord, PatchlineBadgeComponent *badge);
    ~PatchlineMessageAnimation() override;

    void animateToMiddle();
    void animateToEnd();
    void paintInView(juce::Graphics &g, const juce::AffineTransform &t) override;
    void getRectInView(double *x, double *y, double *width, double *height) override;
    void changeListenerCallback(juce::ChangeBroadcaster *source) override;
    void timerCallback() override;

    PatchlineComponent *cord;
    PatchlineBadgeComponent *badge;
    juce::uint32 holdTime = 500, frameInterval = 20, travelTime = 250;
    float dotSize = 14.0f;
    juce::Path path;
    float from = 0, to = 0;
    juce::uint32 startTime = 0;
    bool repeating = false, restartPending = false;
    float position = 0;

private:
    void copyPath();
    float middle() const;
};

class WatchpointDisplayComponent final : public kiv::graphics::MyBubbleMessageComponent {
public:
    explicit WatchpointDisplayComponent(PatchlineComponent &cord);
    void updateText();

    PatchlineComponent *cord;
    bool placed = false; // on the desktop (as a temporary window that ignores keys)
};

// The companions every cord component gets.
PatchlineCompanions &cord_companions();
