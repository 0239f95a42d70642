// The editing overlays of the handle layer: BoxScalingComponent (a frame
// with eight handles round a set of boxes that moves and scales the set,
// sizes, fonts and cord bends with it) and BoxSizingComponent (one square
// handle of a selected box).
#pragma once

#include <kiv/kiv_geometry.h>
#include <kiv/kiv_types.h>

#include "patcherview/ZoomableComponent.h"
#include "patcherview/overlay_geometry.h"

#include <vector>

class BoxComponent;
class PatcherComponent;


class BoxScalingComponent : public ZoomableComponent {
public:
    BoxScalingComponent(PatcherComponent *owner, unsigned mode, long count, kiv_atom *boxes);
    ~BoxScalingComponent() override;

    void mouseMove(const juce::MouseEvent &e) override;
    void mouseExit(const juce::MouseEvent &e) override;
    void mouseDown(const juce::MouseEvent &e) override;
    void mouseDrag(const juce::MouseEvent &e) override;
    void mouseUp(const juce::MouseEvent &e) override;
    bool hitTest(int x, int y) override;
    void paintInView(juce::Graphics &g, const juce::AffineTransform &t) override;
    void getRectInView(double *x, double *y, double *width, double *height) override;

    // Copies the boxes and finds the cords that join two of them.
    void setBoxes(long count, kiv_atom *boxes);
    unsigned getMode() const { return mode; }
    void setShowHandles(bool show);
    void setBodyNotDraggable() { bodyDraggable = false; }
    void setCustomColour(juce::Colour c)
    {
        customColour = c;
        useCustomColour = true;
    }
    // The handle at a point of the component (pixels).
    int hitHandle(int x, int y) const;
    void hideBubble();
    bool isStarted() const { return started; }
    const std::vector<kiv_atom> &boxAtoms() const { return boxes; }
    const std::vector<void *> &cordObjects() const { return cords; }
    // The last feedback: its headline and values.
    juce::String feedbackHeadline, feedbackValues;

protected:
    PatcherComponent *owner;
    unsigned mode;
    std::vector<kiv_atom> boxes;
    std::vector<void *> cords;
    std::vector<std::vector<kiv_atom>> midpoints;
    bool midpointsRead = false;
    std::vector<kiv_atom> scratch;
    kiv_rect rect{0, 0, 0, 0}, startRect{0, 0, 0, 0};
    double margin = 6.0;
    float handleSize = 6.0f;
    bool started = false;
    int activeHandle = 9;
    bool useCustomColour = false;
    juce::Colour customColour;
    bool showHandles = true, bodyDraggable = true;
    juce::Component::SafePointer<juce::Component> bubble;

private:
    void begin();
    void scaleStep(const juce::MouseEvent &e);
    void moveStep(const juce::MouseEvent &e);
    void readMidpoints();
    void refreshFeedback();
    kiv_pt eventToPatcher(juce::Point<int> p) const;
    juce::Point<int> downPoint;
    std::vector<kiv_rect> startRects;
    std::vector<double> startFonts;
};

class BoxSizingComponent : public ZoomableComponent, public juce::ComponentListener {
public:
    BoxSizingComponent(BoxComponent *box, unsigned kind, unsigned position);
    ~BoxSizingComponent() override;

    void mouseEnter(const juce::MouseEvent &e) override;
    void mouseExit(const juce::MouseEvent &e) override;
    void mouseDown(const juce::MouseEvent &e) override;
    void mouseDrag(const juce::MouseEvent &e) override;
    void mouseUp(const juce::MouseEvent &e) override;
    void paintInView(juce::Graphics &g, const juce::AffineTransform &t) override;
    void getRectInView(double *x, double *y, double *width, double *height) override;
    void componentMovedOrResized(juce::Component &c, bool moved, bool resized) override;

    BoxComponent *getBoxComponent() const { return box.getComponent(); }
    double handleSide() const;
    unsigned kind, position;

private:
    juce::Component::SafePointer<BoxComponent> box;
};
