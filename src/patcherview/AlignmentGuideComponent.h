// AlignmentGuideComponent: a thin line on the guide layer showing what a
// move or a resize snapped to, between two points in patcher coordinates.
#pragma once

#include "patcherview/ZoomableComponent.h"

class AlignmentGuideComponent : public ZoomableComponent {
public:
    AlignmentGuideComponent(PatcherZoomState *zoom, double x1, double y1, double x2, double y2);
    void getRectInView(double *x, double *y, double *width, double *height) override;
    void paintInView(juce::Graphics &g, const juce::AffineTransform &t) override;
    // The colour "alignmentguide" as packed ARGB (transparent when missing).
    static juce::uint32 guideColour();

    double x1, y1, x2, y2;
};
