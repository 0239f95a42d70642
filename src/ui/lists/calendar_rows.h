// The calendar stream's rows: a header per day or category (openable by its
// disclosure triangle) and an entry per item under it, both asking their
// owner object what to show and telling it of clicks, selection and drags.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstddef>
#include <cstdint>

// What an entry row needs of its stream: the stream's drag object (a kernel
// object with a "dragrole" attribute and a "setname" method), or none.
class CalendarStreamDragSource {
public:
    virtual ~CalendarStreamDragSource() = default;
    virtual void *getStreamDragObject() = 0;
};

class CalendarStreamHeaderItem : public juce::TreeViewItem {
public:
    CalendarStreamHeaderItem(void *owner, void *key);

    bool mightContainSubItems() override { return true; }
    bool canBeSelected() const override { return true; }
    int getItemHeight() const override { return 24; }
    bool customComponentUsesTreeViewMouseHandler() const override { return false; }
    bool isInterestedInFileDrag(const juce::StringArray &) override { return false; }
    bool isInterestedInDragSource(const juce::DragAndDropTarget::SourceDetails &) override { return false; }
    void paintItem(juce::Graphics &g, int width, int height) override;
    void paintOpenCloseButton(juce::Graphics &g, const juce::Rectangle<float> &area, juce::Colour background,
                              bool isMouseOver) override;
    // A click left of x 25 opens or closes the header.
    void itemClicked(const juce::MouseEvent &e) override;
    void itemSelectionChanged(bool selected) override;

private:
    void *owner;
    uint64_t ownerSerial;
    void *key;
};

class CalendarItem : public juce::TreeViewItem {
public:
    static constexpr size_t kNameBytes = 2048;

    CalendarItem(void *owner, void *key, CalendarStreamDragSource *stream, int index);

    bool mightContainSubItems() override { return false; }
    bool canBeSelected() const override { return true; }
    int getItemHeight() const override { return 24; }
    bool isInterestedInFileDrag(const juce::StringArray &) override { return false; }
    bool isInterestedInDragSource(const juce::DragAndDropTarget::SourceDetails &) override { return false; }
    void paintItem(juce::Graphics &g, int width, int height) override;
    juce::String getTooltip() override;
    void itemClicked(const juce::MouseEvent &e) override;
    void itemDoubleClicked(const juce::MouseEvent &e) override;
    void itemSelectionChanged(bool selected) override;
    juce::var getDragSourceDescription() override;

    // The name into the buffer, cut to fit on a UTF-8 character boundary;
    // the bytes written before the terminating zero.
    static size_t copyName(const char *name, char *buffer, size_t size);

private:
    void *owner;
    uint64_t ownerSerial;
    void *key;
    CalendarStreamDragSource *stream;
    int index;
};
