// The signal probe's bubble: one row per channel drawn by the visualizer
// provider, the paging lines, and the name of the visualizer in use; the
// keys page through the channels and switch the visualizer.
#pragma once

#include "graphics/widgets/bubble_message.h"

#include <string>
#include <vector>

class SignalBubbleComponent : public kiv::graphics::MyBubbleContentComponent, public juce::KeyListener {
public:
    SignalBubbleComponent();
    ~SignalBubbleComponent() override;

    void getContentSize(int &w, int &h) override;
    void paintContent(juce::Graphics &g, int w, int h) override;
    bool keyPressed(const juce::KeyPress &key, juce::Component *originatingComponent) override;
    // Tells the provider which visualizer and channels are shown.
    void activateVisualizers();

    struct TextLine {
        int row;
        std::string text;
        float alpha;
    };
    // The text lines paintContent draws below the channel rows.
    std::vector<TextLine> textLines() const;

    // The visualizer in use by every bubble (-1: not read yet).
    static int visualizerIndex;
    // Reads the stored index once, held within the visualizers there are.
    static void readVisualizerIndex(int count);

    int contentWidth = 100;
    int rowHeight = 12;
    int visibleRows = 1;
    int channelCount = 1;
    int firstRow = 0;
    juce::Font font;
    int visualizerCount = 0;
};
