// The short-lived components a patcher view puts over its boxes and cords:
// the palette's pulsing target, a box's inspector button, the drag-over
// badge, the fading tinge and the cord deleter. The view owns every one of
// them (PatcherComponent's overlay fields) and deletes what is left when it
// goes.
#pragma once

#include <kiv/kiv_jsvg.h>

#include "patcherview/DragoverFeedbackBadgeComponent.h"
#include "patcherview/ZoomableComponent.h"

class BoxComponent;
class PatchlineComponent;

class PaletteTargetComponent final : public ZoomableComponent, public juce::Timer {
public:
    PaletteTargetComponent(PatcherComponent *view, int x, int y);
    ~PaletteTargetComponent() override;
    void getRectInView(double *x, double *y, double *width, double *height) override;
    void paintInView(juce::Graphics &g, const juce::AffineTransform &t) override;
    void timerCallback() override;

    PatcherComponent *owner;
    int size = 20;
    int x, y;
    double alpha = 0.2, step = 0.1;
};

class InspectorButtonComponent final : public ZoomableComponent, public juce::ComponentListener {
public:
    explicit InspectorButtonComponent(BoxComponent *box);
    ~InspectorButtonComponent() override;
    void getRectInView(double *x, double *y, double *width, double *height) override;
    void paintInView(juce::Graphics &g, const juce::AffineTransform &t) override;
    void mouseEnter(const juce::MouseEvent &e) override;
    void mouseExit(const juce::MouseEvent &e) override;
    void mouseDown(const juce::MouseEvent &e) override;
    void mouseDrag(const juce::MouseEvent &e) override;
    void mouseUp(const juce::MouseEvent &e) override;
    void componentMovedOrResized(juce::Component &c, bool moved, bool resized) override;

    // The view may delete the box component while the button shows.
    juce::Component::SafePointer<BoxComponent> box;
    juce::DropShadowEffect shadow;
    bool pressed = false;
};

class TingeComponent final : public ZoomableComponent, public juce::Timer {
public:
    // r: the patcher rectangle marked (the tinge is 4 units larger all round).
    TingeComponent(double x, double y, double width, double height, PatcherComponent *view);
    ~TingeComponent() override;
    void start(bool stay);
    void fadeOut();
    void getRectInView(double *x, double *y, double *width, double *height) override;
    void paintInView(juce::Graphics &g, const juce::AffineTransform &t) override;
    void timerCallback() override;

    double rect[4];
    double alpha = 0.5;
    bool fading = false;
    juce::uint32 colour = 0;
    PatcherComponent *owner; // asked to drop the tinge when its fade ends
    static inline int alive = 0; // tinges in every view (main thread)
};

class PatchlineDeleterComponent final : public ZoomableComponent {
public:
    PatchlineDeleterComponent(PatcherComponent *view, PatchlineComponent *cord, int x, int y);
    ~PatchlineDeleterComponent() override;
    void getRectInView(double *x, double *y, double *width, double *height) override;
    void paintInView(juce::Graphics &g, const juce::AffineTransform &t) override;
    void mouseExit(const juce::MouseEvent &e) override;
    void mouseDown(const juce::MouseEvent &e) override;
    void mouseUp(const juce::MouseEvent &e) override;

    PatcherComponent *owner;
    // Undo or scripting may remove the cord while the button shows.
    juce::Component::SafePointer<PatchlineComponent> cord;
    float size = 13.0f;
    int x, y;
    juce::DropShadowEffect shadow;
    bool pressed = false;
};
