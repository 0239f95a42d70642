// PatchlineHandleComponent: the round grip near one end of a selected patch
// cord (green at the source end, red at the destination end). It places and
// draws itself on the cord and hands its mouse events to the view.
#pragma once

#include "patcherview/ZoomableComponent.h"

#include <memory>

class PatcherComponent;
class PatchlineComponent;
struct kiv_jbox;

class PatchlineHandleComponent final : public ZoomableComponent {
public:
    PatchlineHandleComponent(PatcherComponent *owner, PatchlineComponent *cord, int index);
    ~PatchlineHandleComponent() override;

    // The box and pin at this handle's end of the cord (null and -1 without
    // a cord object).
    void *getEndBox();
    long getEndPin();

    void mouseMove(const juce::MouseEvent &e) override;
    void mouseEnter(const juce::MouseEvent &e) override;
    void mouseExit(const juce::MouseEvent &e) override;
    void mouseDown(const juce::MouseEvent &e) override;
    void mouseDrag(const juce::MouseEvent &e) override;
    void mouseUp(const juce::MouseEvent &e) override;
    void visibilityChanged() override;
    bool hitTest(int x, int y) override;
    void paintInView(juce::Graphics &g, const juce::AffineTransform &t) override;
    void getRectInView(double *x, double *y, double *width, double *height) override;

    // The copying cursor while Alt is held, none of its own otherwise.
    void updateCursor();
    // Whether a patcher point lies inside the grip.
    bool containsPatcherPoint(double x, double y);

    PatcherComponent *owner;
    PatchlineComponent *cord;
    int index;
    float centreX = 0, centreY = 0;
    float segmentStartX = 0, segmentStartY = 0, segmentEndX = 0, segmentEndY = 0;
    std::unique_ptr<juce::Path> path;
    juce::uint32 outlineColour = 0, fillColour = 0;
    bool invalid = true;

private:
    void makePath();
    void forward(const juce::MouseEvent &e, void (PatcherComponent::*op)(const juce::MouseEvent &));
};
