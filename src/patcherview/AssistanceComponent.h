// The help of the inlet or outlet under the mouse: the clue window's
// instruction at once, and after a rest a bubble beside the pin with the
// object's own description of it.
#pragma once

#include "graphics/widgets/bubble_message.h"
#include "patcherview/PatcherComponent.h"

#include <memory>

// Shows the bubble for its view's hovered pin; never visible itself.
class AssistanceComponent : public juce::Component {
public:
    explicit AssistanceComponent(PatcherComponent *owner);
    ~AssistanceComponent() override;
    // Builds or refreshes the bubble from the owner's hover state.
    void update();

    PatcherComponent *owner;
    juce::Component::SafePointer<kiv::graphics::MyBubbleMessageComponent> bubble;
};

class AssistancePatcherComponentListener final : public PatcherComponentListener, public juce::Timer {
public:
    ~AssistancePatcherComponentListener() override;
    const char *listenerName() const override { return "AssistancePatcherComponentListener"; }
    void outletHoverBegan(PatcherComponent &view) override;
    void outletHoverEnded(PatcherComponent &view) override;
    void inletHoverBegan(PatcherComponent &view) override;
    void inletHoverEnded(PatcherComponent &view) override;
    void cordDragBegan(PatcherComponent &view) override;
    void cordDragEnded(PatcherComponent &view) override;
    void timerCallback() override;
    void showAssistance(PatcherComponent *view);

    std::unique_ptr<AssistanceComponent> assistance;
    bool connecting = false;
    PatcherComponent *pendingView = nullptr;
    const void *lastBox = nullptr; // compared only
    juce::uint32 lastTime = 0;

private:
    void hoverBegan(PatcherComponent &view, bool outlet);
    void hoverEnded();
};
