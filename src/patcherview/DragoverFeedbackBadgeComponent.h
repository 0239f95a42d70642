// DragoverFeedbackBadgeComponent: the small mark at a box's top-right corner
// while a moved box is over it, telling that a release there does something:
// the picture its object names, inside a white ring, with a shadow.
#pragma once

#include <kiv/kiv_jsvg.h>

#include "patcherview/ZoomableComponent.h"

class BoxComponent;

class DragoverFeedbackBadgeComponent final : public ZoomableComponent {
public:
    DragoverFeedbackBadgeComponent(BoxComponent *box, void *object);
    ~DragoverFeedbackBadgeComponent() override;
    void getRectInView(double *x, double *y, double *width, double *height) override;
    void paintInView(juce::Graphics &g, const juce::AffineTransform &t) override;

    juce::Component::SafePointer<BoxComponent> box;
    void *object;                // asked for the picture's name
    float size = 16.0f;
    juce::DropShadowEffect shadow;
    kiv_jsvg *picture = nullptr; // the picture cache's, once named
};
