// TextfieldComponent: the child of a box component that paints the box's
// text field in one view and, while the text is edited, holds the text
// editor laid over the box (TextfieldTextEditor). Every change of the text
// goes to the box object at once; the end of an edit commits it through the
// patcher controller (object, message and comment boxes) or the box's
// "enter".
#pragma once

#include "patcherview/ZoomableComponent.h"

#include <functional>
#include <memory>

class BoxComponent;
class PatcherComponent;
class TextfieldComponent;

// The name completion's hold on an open editor. The completion popup fills
// these when an editor opens (TextfieldComponent::completionAttach); each
// empty function stands for "no popup".
struct TextfieldCompletionSeam {
    // Each change of the editor's text, after the box has it (the refilter).
    std::function<void(const juce::String &text)> textChanged;
    // A key before the editor handles it (Up, Down, Return, Space, Tab,
    // Escape): true when the popup took it. Space may collapse the popup's
    // selection and answer false, so that the blank is typed.
    std::function<bool(const juce::KeyPress &key)> keyFirst;
    // A key the editor used (not a plain Tab), for a popup that follows
    // typing.
    std::function<void(const juce::KeyPress &key)> keyTyped;
    // Whether the popup is showing (Return then does not start a new line).
    std::function<bool()> showing;
    // The completion accepted when editing ends ("" for none).
    std::function<juce::String()> accepted;
    // Editing ended: the popup goes.
    std::function<void()> closed;
};

class TextfieldTextEditor final : public juce::TextEditor {
public:
    TextfieldTextEditor(BoxComponent *box, TextfieldComponent *field);
    ~TextfieldTextEditor() override;

    void mouseEnter(const juce::MouseEvent &e) override;
    void mouseDown(const juce::MouseEvent &e) override;
    bool keyPressed(const juce::KeyPress &key) override;
    // Inside a key event (and not from the editor's own key handling) the
    // text is typed one character at a time through the key handling.
    void insertTextAtCaret(const juce::String &text) override;

    // The view's clipboard commands on the highlighted text, through the
    // program's clipboard: copy (and remove, for a cut), and paste at the
    // caret (typed through the key handling inside a key event).
    void copyText(bool cut);
    void pasteText();

    // Compares the text with the last one seen and reports a change.
    void checkTextChanged();
    // While a paste is typed, the box's text and the refilter wait.
    bool holding() const { return hold_ > 0; }
    // The text as the box last had it.
    const juce::String &lastText() const { return last_; }

    BoxComponent *box;
    TextfieldComponent *field;
    kiv_int32 reentry = 0; // calls into the toolkit's key handling and insertion

private:
    bool handleKey(const juce::KeyPress &key);
    // The characters of a paste typed meanwhile go to the toolkit at once.
    void flushTyped();
    void feed(const juce::String &text);
    juce::String last_, typed_;
    int hold_ = 0;
};

class TextfieldComponent final : public ZoomableComponent, public juce::TextEditor::Listener {
public:
    explicit TextfieldComponent(BoxComponent *box);
    ~TextfieldComponent() override;

    void startEditing(const juce::KeyPress *key);
    void endEditing();
    void updateEditorBounds();
    void updateInterceptsMouseClicks();
    bool hasSelection() const;
    bool isEditing() const { return editor != nullptr; }

    void mouseDown(const juce::MouseEvent &e) override;
    void mouseDrag(const juce::MouseEvent &e) override;
    void mouseUp(const juce::MouseEvent &e) override;
    void resized() override;
    void paintInView(juce::Graphics &g, const juce::AffineTransform &t) override;
    void getRectInView(double *x, double *y, double *width, double *height) override;

    void textEditorTextChanged(juce::TextEditor &) override {}
    void textEditorReturnKeyPressed(juce::TextEditor &) override;
    void textEditorEscapeKeyPressed(juce::TextEditor &) override {}
    void textEditorFocusLost(juce::TextEditor &) override;
    // The highlighted range moved: the view's commands follow it.
    void textEditorSelectionChanged(juce::TextEditor &);

    // The editor's text changed (not while it is being refilled).
    void editorTextChanged();
    // Whether Return starts a new line now (no completion showing).
    void applyReturnKey();
    PatcherComponent *patcherComponent() const;
    void *view() const;

    BoxComponent *box;
    std::unique_ptr<TextfieldTextEditor> editor;
    void *textfield;
    bool refreshing = false;
    bool changed = false;
    bool boxtext = false;
    bool startedbyclick = false;
    TextfieldCompletionSeam completion;

    // Called when an editor opens, to fill `completion` (empty: no popup).
    static std::function<void(TextfieldComponent &)> completionAttach;

private:
    void refreshEditor(bool created);
    void applyFont();
    void applyColours();
    bool ending_ = false, dragged_ = false;
    bool readonly_ = false, multiline_ = false, wordwrap_ = false, settingsApplied_ = false;
    int justification_ = -1;

    JUCE_DECLARE_NON_COPYABLE(TextfieldComponent)
};
