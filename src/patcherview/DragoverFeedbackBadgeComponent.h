// DragoverFeedbackBadgeComponent: the small mark at a box's top-right corner
// while a moved box is over it, telling that a release there does something.
#pragma once

#include "patcherview/ZoomableComponent.h"

class BoxComponent;

class DragoverFeedbackBadgeComponent final : public ZoomableComponent {
public:
    DragoverFeedbackBadgeComponent(BoxComponent *box, void *object);
    void getRectInView(double *x, double *y, double *width, double *height) override;
    void paintInView(juce::Graphics &g, const juce::AffineTransform &t) override;

    juce::Component::SafePointer<BoxComponent> box;
    void *object;      // asked for the picture's name
    void *picture = nullptr; // loaded once the object names one
    float size = 16.0f;
};
