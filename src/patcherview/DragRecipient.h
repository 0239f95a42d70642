// The drop-target part shared by the editing surface and its boxes. Until
// drops are handled it answers "not interested" to every drag.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class DragRecipient : public juce::DragAndDropTarget,
                      public juce::FileDragAndDropTarget,
                      public juce::TextDragAndDropTarget,
                      public juce::Timer {
public:
    explicit DragRecipient(juce::Component *owner) : owner_(owner) {}
    ~DragRecipient() override = default;

    bool isInterestedInDragSource(const SourceDetails &) override { return false; }
    void itemDropped(const SourceDetails &) override {}
    bool isInterestedInFileDrag(const juce::StringArray &) override { return false; }
    void filesDropped(const juce::StringArray &, int, int) override {}
    bool isInterestedInTextDrag(const juce::String &) override { return false; }
    void textDropped(const juce::String &, int, int) override {}
    void timerCallback() override { stopTimer(); }

    // What a drop here lands in, and the view it is seen through.
    virtual void *getDropTargetObject() { return nullptr; }
    virtual void *getDropTargetView() { return nullptr; }
    juce::Component *dropOwner() const { return owner_; }

private:
    juce::Component *owner_;
};
