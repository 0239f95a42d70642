// The one-line search field: a rounded field round a text editor, with an
// optional magnifier, a clear button and a focus ring; and the text editor
// that takes the focus only from a click.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace kiv::graphics {

// What owners of a clearable field register (the field never calls it).
struct ClearableTextEditorListener {
    virtual ~ClearableTextEditorListener() = default;
    virtual void clearableTextEditorChanged() {}
};

// A text editor that Tab never lands in: a click gives it the focus, and it
// gives the focus up for good when it loses it.
class UnfocusedTextEditor : public juce::TextEditor {
public:
    UnfocusedTextEditor();
    void mouseDown(const juce::MouseEvent &e) override;
    void focusLost(FocusChangeType cause) override;
};

class ClearableTextEditor : public juce::Component, public juce::TextEditor::Listener {
public:
    explicit ClearableTextEditor(bool unfocused);
    ~ClearableTextEditor() override;

    juce::TextEditor *getTextEditor() const { return editor_.get(); }
    void setListener(ClearableTextEditorListener *l) { listener_ = l; }
    void enableClearButton();
    void setSearchIcon(bool on) { searchIcon_ = on; }
    void setBackgroundColour(juce::Colour c) { background_ = c; }
    void setEmptyTextColour(juce::Colour c);
    void setHighlightColour(juce::Colour c);
    void setTextColour(juce::Colour c);
    void setEmptyText(const juce::String &text);
    void setIndents();

    juce::Rectangle<int> magnifierBox() const { return {6, getHeight() / 2 - 6, 12, 12}; }
    juce::Rectangle<int> clearButtonBox() const { return {getWidth() - 18, getHeight() / 2 - 6, 12, 12}; }
    // The corner radius of the field at its size.
    float cornerRadius() const;

    void mouseDown(const juce::MouseEvent &e) override;
    void mouseUp(const juce::MouseEvent &e) override;
    void paint(juce::Graphics &g) override;
    void focusOfChildComponentChanged(FocusChangeType) override { repaint(); }
    void resized() override;

    void textEditorTextChanged(juce::TextEditor &) override;
    void textEditorReturnKeyPressed(juce::TextEditor &) override {}
    void textEditorEscapeKeyPressed(juce::TextEditor &) override {}
    void textEditorFocusLost(juce::TextEditor &) override {}

private:
    std::unique_ptr<juce::TextEditor> editor_;
    ClearableTextEditorListener *listener_ = nullptr;
    bool clearEnabled_ = false;
    bool hasText_ = false;
    bool searchIcon_ = false;
    juce::Colour background_{juce::Colours::white};
    juce::Colour text_{juce::Colours::transparentBlack};
    juce::Colour emptyText_{juce::Colours::black.brighter(0.75f)};
    juce::Colour highlight_;
    bool clearPressed_ = false;
    juce::String emptyText_s_;
};

} // namespace kiv::graphics
