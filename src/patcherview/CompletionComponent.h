// The object-name completion window under a box being edited: the grouped
// list of matching names (or of the object's arguments and attributes), the
// name completed inline in the box's text editor, and the description panel.
// A text field drives it: it hands it each key before its editor does, and
// each change of the editor's text after.
#pragma once

#include <kiv/kiv_hashtab.h>
#include <kiv/kiv_types.h>

#include "boxes/newobj_completion.h"
#include "patcherview/completion_records.h"
#include "graphics/widgets/close_button.h"
#include "ui/lists/HierarchicalListBox.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <string>

class AutoCompletionComponent;

// The description panel's stand-in until laid-out rich text comes: the text
// plain, left-aligned, 11 points.
class CompletionDescriptionText : public juce::Component {
public:
    void setText(const juce::String &text);
    const juce::String &getText() const { return text_; }
    void paint(juce::Graphics &g) override;

private:
    juce::String text_;
};

// The list plus the description panel.
class AutoCompletionContentComp : public juce::Component {
public:
    AutoCompletionContentComp(AutoCompletionComponent &owner, juce::Component *list);
    ~AutoCompletionContentComp() override;
    void resized() override;
    void paint(juce::Graphics &g) override;
    // Shows the text in the panel (an empty one clears and closes it).
    void setDescription(const juce::String &text);
    bool descriptionShown() const { return descriptionShown_; }
    const CompletionDescriptionText &description() const { return *description_; }

private:
    juce::Component *list_;
    std::unique_ptr<CompletionDescriptionText> description_;
    bool descriptionShown_ = false;
};

// The grouped list as the window paints it and takes clicks on it.
class AutoCompletionList : public HierarchicalListBox {
public:
    explicit AutoCompletionList(AutoCompletionComponent &owner);
    void paintListBoxItem(int row, juce::Graphics &g, int width, int height, bool selected) override;
    void listBoxItemClicked(int row, const juce::MouseEvent &e) override;
    void listBoxItemDoubleClicked(int row, const juce::MouseEvent &e) override;
    void selectedRowsChanged(int lastRowSelected) override;
    // Where a heading's "Show More" / "Show Less" text sits (empty when it
    // is not drawn).
    juce::Rectangle<int> showMoreArea(void *section, int width, int height);

private:
    AutoCompletionComponent &owner_;
};

class AutoCompletionComponent : public juce::ResizableWindow,
                                public HierarchicalListBoxModel,
                                public juce::TextEditor::Listener,
                                public juce::ComponentMovementWatcher,
                                public juce::Button::Listener,
                                public AutoCompletionRanking {
public:
    // The name, argument and attribute modes of the typed token.
    enum Mode { kName = 0, kArguments = 1, kAttributes = 2 };
    enum SectionId { kTextCompletion = 0, kDescriptionsTags, kArgumentSection, kAttributeSection };

    struct Candidates {
        kiv_symbol **names = nullptr;
        kiv_symbol **kinds = nullptr;
        kiv_atom_long count = 0;
    };

    // owner: the text field that made it; handler: the box object that
    // answered "autocompletion"; bottomMargin: the field's bottom text margin.
    AutoCompletionComponent(juce::Component *owner, juce::TextEditor *editor, void *handler, int bottomMargin);
    ~AutoCompletionComponent() override;

    // The window for a box, when the box offers a handler ("autocompletion"
    // answering a non-null object); null otherwise.
    static std::unique_ptr<AutoCompletionComponent> makeFor(juce::Component *owner, juce::TextEditor *editor,
                                                            void *box, int bottomMargin);

    // ---- what the text field calls ----
    // A key, before the editor handles it; true when the window took it
    // (Up, Down and Tab while the list shows), so the editor must not.
    bool handleKey(const juce::KeyPress &key);
    bool keyPressed(int keyCode, juce::ModifierKeys modifiers, juce::juce_wchar character);
    // After each change of the editor's text (refilters by the new text).
    void textChanged();
    // Refreshes from the editor's text (a click into the text).
    void update(bool autoSelect);
    // A plain space: accepts the inline completion when the preference says
    // so (the caret goes to the end of the highlighted text).
    void spacePressed();
    void collapseSelection() { spacePressed(); }
    void editorHeightChanged();
    bool hasList() const { return list_ != nullptr; }
    bool isListShowing() const { return list_ != nullptr && isVisible(); }
    // The text of the last completion accepted, while the editor still
    // holds it; empty when none.
    juce::String getAcceptedText() const;
    // Called with the editor's text each time a completion is accepted.
    std::function<void(const juce::String &)> onAccept;
    void hide();

    // ---- the grouped list's model ----
    int getNumItems() override;
    void *getItem(int index) override;
    bool isItemOpen(void *item) override;
    void setItemOpen(void *item, bool open) override;
    bool isShowingAllRows(void *item) override;
    void setShowingAllRows(void *item, bool all) override;
    bool itemHasHeading(void *) override { return true; }
    void selectionSteppedPastEnd() override;
    int getNumRowsInItem(void *item) override;
    int getRowLimit(void *item) override;
    int getRowHeight() override { return 20; }

    juce::String sectionHeading(void *item);
    // A row's text and its right-hand text.
    void rowTexts(void *item, int index, juce::String &text, juce::String &right);
    juce::Image rowIcon(void *item, int index);
    void rowSelected(int row);
    void rowActivated(int row);
    void mouseMovedOverList(int row) { hoverRow_ = row; }
    const juce::Font &listFont() const { return font_; }

    // ---- listeners ----
    void textEditorTextChanged(juce::TextEditor &) override {}
    void textEditorReturnKeyPressed(juce::TextEditor &) override { hide(); }
    void textEditorEscapeKeyPressed(juce::TextEditor &) override { hide(); }
    void textEditorFocusLost(juce::TextEditor &) override {}
    void buttonClicked(juce::Button *) override { hide(); }
    void componentMovedOrResized(bool wasMoved, bool wasResized) override;
    void componentPeerChanged() override {}
    void componentVisibilityChanged() override {}
    using juce::ComponentMovementWatcher::componentMovedOrResized;
    using juce::ComponentMovementWatcher::componentVisibilityChanged;

    void resized() override;
    void paint(juce::Graphics &g) override;
    juce::BorderSize<int> getContentComponentBorder() override { return {0, 0, 20, 0}; }
    // The window puts itself on the desktop again with these whenever its
    // hierarchy changes: never the keys, nor the keyboard focus.
    int getDesktopWindowStyleFlags() const override;
    void mouseMove(const juce::MouseEvent &e) override;

    // ---- read by tests ----
    AutoCompletionList *list() const { return list_.get(); }
    AutoCompletionContentComp *content() const { return content_.get(); }
    juce::TextEditor *editor() const { return editor_.getComponent(); }
    juce::Button *doneButton() const { return done_.get(); }
    int mode() const { return mode_; }
    const Candidates &results(int section) const { return section == kDescriptionsTags ? tags_ : names_; }
    bool inlineShown() const { return inlineShown_; }
    const juce::String &currentText() const { return currentText_; }
    static void rememberedSize(int &width, int &height);
    static void forgetRememberedSize();
    static void resetSectionStates();

private:
    juce::Component *owner_;
    juce::Component::SafePointer<juce::TextEditor> editor_;
    void *handler_;
    std::unique_ptr<AutoCompletionList> list_;
    std::unique_ptr<AutoCompletionContentComp> content_;
    std::unique_ptr<kiv::graphics::CloseButton> done_;
    juce::String currentText_;
    Candidates names_, tags_;
    int bestIndex_ = -1;
    int hoverRow_ = -1;
    juce::Font font_;
    int mode_ = kName;
    // arguments and attributes
    kiv_symbol *infoClass_ = nullptr;
    bool infoFound_ = false;
    kiv_completion_argument *arguments_ = nullptr;
    kiv_atom_long argumentCount_ = 0;
    kiv_completion_attribute *attributes_ = nullptr;
    kiv_atom_long attributeCount_ = 0;
    kiv_atom_long attributesShown_ = 0;
    juce::String attributePrefix_;
    // flags
    bool deletionPending_ = false;
    bool deletionSeen_ = false; // a change showed a deletion no key had marked
    bool inlineShown_ = false;
    bool spaceAccepts_ = true;
    bool inlineWritten_ = false;
    bool selectingQuietly_ = false;
    bool sizing_ = false;
    juce::Point<int> ownSize_;
    int editorHeight_ = 0;
    int bottomMargin_ = 0;
    bool showingAll_[4] = {false, false, false, false};
    juce::String accepted_;
    juce::String lastText_; // the editor's text as the window last saw or wrote it
    juce::Range<int> lastHighlight_; // and its highlighted range then

    void gatherNames(const std::string &name);
    void query(const juce::String &name, kiv_atom_long mode, Candidates &into);
    void completeInline(kiv_symbol *candidate);
    void selectBestRow();
    void readInfo(const std::string &className);
    void filterAttributes();
    void clearInfo();
    void clearDescription();
    void showDescription(void *item, int index);
    void writeAttributeAtCaret(int index);
    void acceptInline();
    void stepSelection(int delta);
    void place();
    void size();
    void show();
    int rowCount();
    juce::String editorText() const;
    void writeText(const juce::String &text);
    int sectionOf(void *item) const;
    int rowToEntry(int row, void *&item);
};

namespace kiv::patcherview {
// The completion window of the box editor that made one last, while it lives
// (for tests).
AutoCompletionComponent *textfield_completion_window();
} // namespace kiv::patcherview
