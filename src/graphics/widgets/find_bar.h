// The find bar of patcher and code windows: the search field, the link
// buttons, "Done" and two result labels; every action is a message to its
// owner, which writes the results back.
#pragma once

#include "graphics/widgets/clearable_editor.h"
#include "graphics/widgets/close_button.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace kiv::graphics {

class FindComponent;

// A text button drawn as a link: clicking opens nothing, it only tells the
// button's listeners.
class UnderlinedButton : public juce::HyperlinkButton {
public:
    explicit UnderlinedButton(const juce::String &text) : juce::HyperlinkButton(text, juce::URL()) {}
    void clicked() override {}
};

// A result label that sizes itself to its text and reports presses to its bar.
class FindComponentLabel : public juce::Label {
public:
    FindComponentLabel(const juce::String &name, const juce::String &text, FindComponent *bar);
    // A height of 0 or more is set first; the width becomes height + 6 + the text's width.
    void resizeToFitText(int height);
    void mouseDown(const juce::MouseEvent &e) override;

private:
    FindComponent *bar_;
};

class FindComponent : public juce::Component,
                      public juce::TextEditor::Listener,
                      public juce::Button::Listener,
                      public ClearableTextEditorListener {
public:
    explicit FindComponent(bool showSelectAll);
    ~FindComponent() override;

    void setOwner(void *owner) { owner_ = owner; }
    juce::String getSearchText() const;
    void focusSearchField(bool flag);
    void setShowSelectAll(bool show);
    void setResultButtonsEnabled(bool enabled);
    void setTopResultsText(const juce::String &text);
    void setSubpatcherResultsText(const juce::String &text);
    void setFindFlags(int flags) { findFlags_ = flags; }
    int getFindFlags() const { return findFlags_; }

    // A press on one of the result labels.
    void labelClicked(FindComponentLabel *label, const juce::MouseEvent &e);

    // The search field's width for a bar w wide with those button widths.
    static int searchFieldWidth(int w, int next, int done, int selectAll, int prev);

    void paint(juce::Graphics &g) override;
    void resized() override;

    void textEditorTextChanged(juce::TextEditor &) override;
    void textEditorReturnKeyPressed(juce::TextEditor &) override;
    void textEditorEscapeKeyPressed(juce::TextEditor &) override;
    void textEditorFocusLost(juce::TextEditor &) override {}
    void buttonClicked(juce::Button *b) override;

    // The parts, for the owner's frame and the tests.
    ClearableTextEditor &searchField() const { return *field_; }
    juce::Button &selectAllButton() const { return *selectAll_; }
    juce::Button &prevButton() const { return *prev_; }
    juce::Button &nextButton() const { return *next_; }
    juce::Button &doneButton() const { return *done_; }
    FindComponentLabel &topResults() const { return *top_; }
    FindComponentLabel &subpatcherResults() const { return *sub_; }

private:
    void send(const char *message);

    void *owner_ = nullptr;
    std::unique_ptr<ClearableTextEditor> field_;
    std::unique_ptr<UnderlinedButton> selectAll_, prev_, next_;
    std::unique_ptr<CloseButton> done_;
    std::unique_ptr<FindComponentLabel> top_, sub_;
    int findFlags_ = 65535;
    bool showSelectAll_;
};

} // namespace kiv::graphics
