// The components drawn on a patcher view's editing surface: the view's zoom
// record, components placed by a rectangle in patcher coordinates
// (ZoomableComponent) and those the view can select (SelectableComponent).
#pragma once

#include <kiv/kiv_types.h>

#include <juce_gui_basics/juce_gui_basics.h>

class PatcherComponent;

// One per patcher view: its zoom, the transform from patcher to canvas
// coordinates, and where patcher (0, 0) lies on the canvas.
struct PatcherZoomState {
    PatcherComponent *owner = nullptr;
    juce::Component *ownerComponent = nullptr; // the root of the zoom walk
    juce::Component *canvas = nullptr;
    double zoom = 1.0;
    juce::AffineTransform transform;
    juce::AffineTransform inverse;
    int originX = 32768, originY = 32768;
    int animationMs = 0;

    // Sets the zoom and places every zoomable component under the owner again.
    void setZoom(double zoom);
    // A patcher point in a component's integer coordinates (null: the
    // canvas's), rounded as the components' corners are.
    static void patcherToComponent(const PatcherZoomState *t, juce::Component *c, double x, double y, int *ox,
                                   int *oy);
};

class ZoomableComponent : public juce::Component {
public:
    explicit ZoomableComponent(PatcherZoomState *zoom) : zoom_(zoom) {}
    ~ZoomableComponent() override = default;

    void paint(juce::Graphics &g) override;
    void paintOverChildren(juce::Graphics &g) override;
    virtual void paintInView(juce::Graphics &, const juce::AffineTransform &) {}
    virtual void paintOverChildrenInView(juce::Graphics &, const juce::AffineTransform &) {}
    // The component's rectangle in patcher coordinates.
    virtual void getRectInView(double *x, double *y, double *width, double *height) = 0;

    // The integer bounds in the parent's coordinates; each corner is rounded
    // by itself so that adjacent rectangles stay adjacent at every zoom.
    juce::Rectangle<int> getBoundsInParent();
    // Moves the component to getBoundsInParent, gliding while the view asks
    // for it and the component is showing.
    void updateTransform();

    PatcherZoomState *zoomState() const { return zoom_; }
    bool painted() const { return painted_; }

private:
    PatcherZoomState *zoom_;
    bool painted_ = false;
};

class SelectableComponent : public ZoomableComponent {
public:
    explicit SelectableComponent(PatcherZoomState *zoom) : ZoomableComponent(zoom) {}

    virtual void *getObject() = 0;
    virtual kiv_symbol *getKindSymbol() = 0;
    virtual bool canChangeSelection() { return true; }
    virtual void selectionChanged(bool) {}
    // The component property "selected" (missing reads as false).
    bool isSelected() const;
};
