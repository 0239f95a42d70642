// The modal text editor: its content (the editor, "OK", "Cancel" and the
// title) and the small window that hosts it beside its owner component.
#pragma once

#include "ui/dialogs/dialogs.h"

#include <kiv/kiv_export.h>
#include <kiv/kiv_types.h>

#include <juce_gui_basics/juce_gui_basics.h>

namespace kiv::dialogs {

class ModalEditorComponent final : public juce::Component,
                                   public juce::Button::Listener,
                                   public juce::TextEditor::Listener {
public:
    ModalEditorComponent(juce::Component *window, const juce::String &text, const juce::String &title,
                         bool returnConfirms);
    ~ModalEditorComponent() override;

    juce::TextEditor &editor() { return editor_; }
    juce::TextButton &okButton() { return ok_; }
    juce::TextButton &cancelButton() { return cancel_; }
    juce::Label &titleLabel() { return title_; }

    void mouseDown(const juce::MouseEvent &e) override;
    void mouseDrag(const juce::MouseEvent &e) override;
    void paint(juce::Graphics &g) override;
    void resized() override;
    void buttonClicked(juce::Button *b) override;
    void textEditorReturnKeyPressed(juce::TextEditor &) override;
    void textEditorEscapeKeyPressed(juce::TextEditor &) override;

private:
    juce::TextEditor editor_;
    juce::TextButton ok_;
    juce::TextButton cancel_;
    juce::Label title_;
    juce::Component *window_;
    int downX_ = 0, downY_ = 0;
};

class ModalEditorWindow final : public juce::ResizableWindow, public juce::ComponentMovementWatcher {
public:
    ModalEditorWindow(juce::Component *owner, const juce::String &text, const juce::String &title,
                      bool returnConfirms);
    ~ModalEditorWindow() override;

    ModalEditorComponent &content() { return *content_; }
    juce::String editedText() const { return content_->editor().getText(); }

    void paint(juce::Graphics &g) override;
    void componentMovedOrResized(bool moved, bool resized) override;
    void componentPeerChanged() override {}
    void componentVisibilityChanged() override {}
    using juce::ComponentMovementWatcher::componentMovedOrResized;
    using juce::ComponentMovementWatcher::componentVisibilityChanged;

private:
    juce::Component *owner_;
    ModalEditorComponent *content_;
};

// Where the window goes for an owner whose top-left corner is on screen at
// (x, y), on a main display whose user area is given: 25 right and below,
// moved left or up to fit.
juce::Point<int> modal_editor_place(juce::Point<int> owner, juce::Rectangle<int> area);

// The colour of a theme entry, transparent black without one.
juce::Colour theme_colour(const char *name);

} // namespace kiv::dialogs
