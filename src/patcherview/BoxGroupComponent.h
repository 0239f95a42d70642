// BoxGroupComponent: the frame of a box group in one patcher view, a
// scaling overlay in group mode tinted after the editing background.
#pragma once

#include "patcherview/BoxScalingComponent.h"

class BoxGroupComponent : public BoxScalingComponent {
public:
    BoxGroupComponent(PatcherComponent *view, void *group, long count, kiv_atom *boxes);
    ~BoxGroupComponent() override;
    void paintInView(juce::Graphics &g, const juce::AffineTransform &t) override;

    void show();
    void setLayerFlag(bool raised);
    // Fades out over the view's fade time, then leaves its parent (when both
    // are still there).
    void fadeOutAndRemove();
    // The frame's colour now: the editing background made contrasting,
    // opaque to 0.75 raised and 0.25 lowered.
    juce::Colour frameColour() const;
    bool isRaised() const { return raised; }
    bool isHighlighted() const { return highlight; }
    void *getGroup() const { return group; }

private:
    juce::Component::SafePointer<PatcherComponent> view;
    void *group;
    bool raised = false;
    bool highlight = false;
};
