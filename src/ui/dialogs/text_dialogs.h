// The text dialog (jdialog_showtext) and the name-and-password dialog, with
// the dialog window whose close button only hides it.
#pragma once

#include "ui/dialogs/dialogs.h"

#include <kiv/kiv_export.h>
#include <kiv/kiv_types.h>

#include <juce_gui_basics/juce_gui_basics.h>

namespace kiv::dialogs {

// A dialog window whose close button hides it, which ends its modal loop with 0.
class NativeDialogWindow final : public juce::DialogWindow {
public:
    NativeDialogWindow(const juce::String &title, juce::Colour background);
    void closeButtonPressed() override;
    bool escapeKeyPressed() override { return false; }
};

class NameAndPasswordContentComponent final : public juce::Component,
                                              public juce::Button::Listener,
                                              public juce::TextEditor::Listener {
public:
    // The buffers hold 512 bytes; remember may be null (no toggle).
    NameAndPasswordContentComponent(char *name, char *password, kiv_int32 *remember);
    ~NameAndPasswordContentComponent() override;

    void resized() override;
    void buttonClicked(juce::Button *b) override;
    void textEditorTextChanged(juce::TextEditor &e) override;
    void textEditorReturnKeyPressed(juce::TextEditor &) override;
    void textEditorEscapeKeyPressed(juce::TextEditor &) override;

    // Writes the buffers (each cut at 511 bytes on a character boundary)
    // and the remember flag: only on Connect.
    void commit() const;

    juce::TextEditor &nameEditor() { return nameEditor_; }
    juce::TextEditor &passwordEditor() { return passwordEditor_; }
    juce::ToggleButton &rememberToggle() { return remember_; }
    juce::TextButton &connectButton() { return connect_; }

private:
    void finish(int result);

    juce::Label title_, nameLabel_, passwordLabel_;
    juce::TextEditor nameEditor_, passwordEditor_;
    juce::ToggleButton remember_;
    juce::TextButton cancel_, connect_;
    char *nameOut_;
    char *passwordOut_;
    kiv_int32 *rememberOut_;
    // the live copies, the dialog's own
    std::string name_, password_;
    bool rememberOn_ = false;
};

// Copies text into a buffer of size bytes, cut on a UTF-8 character boundary.
void copy_cut(char *out, size_t size, const std::string &text);

} // namespace kiv::dialogs
