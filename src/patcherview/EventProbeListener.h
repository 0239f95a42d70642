// The event probe: resting on a message cord shows the last message that
// passed it in a bubble at the mouse, refreshed by the cord's watchpoint
// reports, and echoed to the console with Alt held.
#pragma once

#include "graphics/widgets/bubble_message.h"
#include "patcherview/PatcherComponent.h"

#include <string>

class EventProbePatcherComponentListener final : public PatcherComponentListener, public juce::Timer {
public:
    explicit EventProbePatcherComponentListener(PatcherComponent *owner);
    ~EventProbePatcherComponentListener() override;
    const char *listenerName() const override { return "EventProbePatcherComponentListener"; }
    void cordHoverBegan(PatcherComponent &view) override;
    void lockedCordHoverBegan(PatcherComponent &view) override { cordHoverBegan(view); }
    void cordHoverEnded(PatcherComponent &view) override;
    void lockedCordHoverEnded(PatcherComponent &view) override { cordHoverEnded(view); }
    void cordComponentRemoved(PatcherComponent &view, PatchlineComponent &c) override;
    void watchpointMessage(PatcherComponent &view, PatchlineComponent &c) override;
    void timerCallback() override;

    // The cord's last message as text ("no data" without one).
    static void probeText(void *cord, std::string &text);
    static void postToConsole(const std::string &text, void *cord);

    // At most this many atoms are asked for and shown.
    static constexpr int kShownAtoms = 10;

    juce::Component::SafePointer<kiv::graphics::MyBubbleMessageComponent> bubble;
    juce::Component::SafePointer<PatchlineComponent> probedCord;
    PatcherComponent *owner;
    kiv_symbol *namespaceSymbol = nullptr;
    juce::Rectangle<int> target;

private:
    void dismiss();
};
