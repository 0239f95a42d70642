// The signal probe: resting on a signal cord with probing on shows a bubble
// at the mouse with a row per channel, repainted ten times a second.
#pragma once

#include "patcherview/PatcherComponent.h"
#include "patcherview/SignalBubbleComponent.h"

class SignalProbePatcherComponentListener final : public PatcherComponentListener, public juce::Timer {
public:
    ~SignalProbePatcherComponentListener() override;
    const char *listenerName() const override { return "SignalProbePatcherComponentListener"; }
    void cordHoverBegan(PatcherComponent &view) override;
    void lockedCordHoverBegan(PatcherComponent &view) override { cordHoverBegan(view); }
    void cordHoverEnded(PatcherComponent &view) override;
    void lockedCordHoverEnded(PatcherComponent &view) override { cordHoverEnded(view); }
    void cordComponentRemoved(PatcherComponent &view, PatchlineComponent &c) override;
    void timerCallback() override;

    juce::Component::SafePointer<SignalBubbleComponent> bubble;
    juce::Component::SafePointer<PatchlineComponent> probedCord;
    bool valueProbe = false;
    juce::Component::SafePointer<juce::Component> keyTarget;

private:
    void dismiss();
};
