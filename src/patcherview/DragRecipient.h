// The drop-target part shared by the editing surface and its boxes: the
// toolkit's component, file and text drags turned into the drag state and
// told to one target object by messages ("acceptsdrag", "dragenter",
// "dragmove", "dragexit", "dragdrop", "dragfail"), with the target asked
// again every 500 ms while it offers nothing.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

struct kiv_jdrag;

class DragRecipient : public juce::DragAndDropTarget,
                      public juce::FileDragAndDropTarget,
                      public juce::TextDragAndDropTarget,
                      public juce::Timer {
public:
    explicit DragRecipient(juce::Component *coordinateComponent);
    ~DragRecipient() override;

    bool isInterestedInDragSource(const SourceDetails &details) override;
    void itemDragEnter(const SourceDetails &details) override;
    void itemDragMove(const SourceDetails &details) override;
    // Where a drop at position would land (left as it is here).
    virtual void adjustDropPosition(const SourceDetails &details, juce::Point<int> &position);
    void itemDragExit(const SourceDetails &details) override;
    void itemDropped(const SourceDetails &details) override;

    bool isInterestedInFileDrag(const juce::StringArray &files) override;
    void fileDragEnter(const juce::StringArray &files, int x, int y) override;
    void fileDragMove(const juce::StringArray &files, int x, int y) override;
    void fileDragExit(const juce::StringArray &files) override;
    void filesDropped(const juce::StringArray &files, int x, int y) override;

    bool isInterestedInTextDrag(const juce::String &text) override;
    void textDragEnter(const juce::String &text, int x, int y) override;
    void textDragMove(const juce::String &text, int x, int y) override;
    void textDragExit(const juce::String &text) override;
    void textDropped(const juce::String &text, int x, int y) override;

    void timerCallback() override;

    // What a drop here lands in, and the view it is seen through.
    virtual void *getDropTargetObject() = 0;
    virtual void *getDropTargetView() = 0;
    juce::Component *dropOwner() const { return coordinateComponent; }

    // Sends "dragmove" (and "acceptsdrag" again when the target asks for it).
    void sendDragMove(kiv_jdrag *drag, juce::Component *source, int x, int y);
    // The drag state for the files, with its items built when they changed.
    kiv_jdrag *fileDrag(const juce::StringArray &files);

    void *targetObject = nullptr;
    void *targetView = nullptr;
    juce::Component *coordinateComponent;
    kiv_jdrag *hoveredDrag = nullptr;
    juce::WeakReference<juce::Component> dragSource;
    // A deriving class that has set the drop's screen position itself.
    bool screenPositionSet = false;
    long dragMovesSent = 0; // (for the tests)

protected:
    // The drag state of a description and the target; false when either is missing.
    bool resolve(const juce::var &description, kiv_jdrag **drag);
};
