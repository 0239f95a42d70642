// Test entry points of the completion window (completion_testing.h): a
// stand-in text field over a plain toolkit text editor, driving the window
// as the box's text field does, and the window's state read back.
#include "patcherview/completion_testing.h"

#include <kiv/kiv_symbol.h>
#include <kiv/kiv_sysmem.h>

#include "graphics/input/jinput_shared.h"
#include "patcherview/CompletionComponent.h"
#include "patcherview/testing_modifiers.h"

#include <cstring>
#include <memory>
#include <string>
#include <strings.h>

// Drives an AutoCompletionComponent through C calls on a handle that holds a window, a text editor
// and the popup. The popup is made lazily, by the first key or keystroke call, so the calls that
// read it answer with a default until then. Keys go to the popup or to the editor first, as
// afterEditor says, and the popup is told of an edit only when the text really changed. The last
// functions take no handle: they look up the live popup of a box's text field and share row_text
// with the handle calls, so both report rows in one format.
struct kiv_completion_test {
    juce::Component window; // the patcher window's stand-in
    juce::TextEditor editor;
    void *box = nullptr;
    int margin = 0;
    std::unique_ptr<AutoCompletionComponent> popup;
    int accepts = 0;
    bool afterEditor = false;
    juce::Image image; // the list's repaints, kept from one to the next
};

namespace {

// The block includes the terminating zero, so an empty string gives a one-byte block and null
// means only that the allocation failed.
char *copy(const juce::String &s)
{
    const std::string u = s.toStdString();
    auto *out = static_cast<char *>(sysmem_newptr(kiv_atom_long(u.size() + 1)));
    if (out)
        std::memcpy(out, u.c_str(), u.size() + 1);
    return out;
}

// Position and mouse-down position are the same point, and both times are the same, so the event
// reads as a click without a drag. No modifier or button is set in it.
juce::MouseEvent event_at(juce::Component *target, int x, int y, int clicks)
{
    const juce::Point<float> at{float(x), float(y)};
    const juce::Time now = juce::Time::getCurrentTime();
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), at, juce::ModifierKeys(), 0.0f, 0.0f,
                            0.0f, 0.0f, 0.0f, target, target, now, at, now, clicks, false);
}

} // namespace

extern "C" KIV_EXPORT kiv_completion_test *kiv_completion_test_new(void *box, int x, int y, int width, int height,
                                                                   int margin)
{
    auto *t = new kiv_completion_test;
    t->box = box;
    t->margin = margin;
    t->window.setBounds(100, 100, 600, 400);
    // The editor is a member of the handle, so the window shows it as a child without owning it.
    t->window.addAndMakeVisible(t->editor);
    t->editor.setBounds(x, y, width, height);
    // A single-line editor that inserts nothing for Return leaves the text free of line breaks.
    t->editor.setMultiLine(false);
    t->editor.setReturnKeyStartsNewLine(false);
    return t;
}

extern "C" KIV_EXPORT void kiv_completion_test_free(kiv_completion_test *t)
{
    if (!t)
        return;
    t->popup.reset(); // the field deletes the window before its editor
    if (t->window.isOnDesktop())
        t->window.removeFromDesktop();
    delete t;
}

extern "C" KIV_EXPORT int kiv_completion_test_key(kiv_completion_test *t, int code, int modifiers, int character)
{
    if (!t)
        return -1;
    const juce::KeyPress key(code, kiv::patcherview::test_modifiers(modifiers), juce::juce_wchar(character));
    // Does nothing once a popup exists. makeFor may give null, in which case the next key tries
    // again; this is why every use below tests the popup first.
    auto make = [t] {
        if (t->popup)
            return;
        t->popup = AutoCompletionComponent::makeFor(&t->window, &t->editor, t->box, t->margin);
        // The callback keeps the raw handle, which is sound because the handle owns the popup and
        // deletes it first. Only the number of reports is counted; the text is read back from the
        // popup itself.
        if (t->popup)
            t->popup->onAccept = [t](const juce::String &) { t->accepts++; };
    };
    // Comparing the text before and after keeps cursor keys and other keys without effect from
    // being reported as edits.
    auto edit = [t, &key] {
        const juce::String before = t->editor.getText();
        t->editor.keyPressed(key);
        if (t->popup && t->editor.getText() != before)
            t->popup->textChanged();
    };
    // In this order the popup is made before the first key is handled, so even that key is offered
    // to it. A key it takes never reaches the editor.
    if (!t->afterEditor) {
        make();
        if (t->popup && t->popup->handleKey(key))
            return 1;
        edit();
        return 0;
    }
    // a plain blank collapses the completion; Up, Down and Tab go to a
    // showing list and are taken; every other key reaches the editor first
    const bool plain = !key.getModifiers().isAnyModifierKeyDown();
    // This has to come before edit(): a text editor replaces its highlighted text with the typed
    // character, so a completion still highlighted would be lost to the blank.
    if (t->popup && plain && code == ' ' && character == ' ')
        t->popup->collapseSelection();
    if (t->popup && t->popup->isListShowing() &&
        (code == juce::KeyPress::upKey || code == juce::KeyPress::downKey || code == juce::KeyPress::tabKey)) {
        // The popup's answer is ignored: with the list showing, these three keys count as taken
        // whatever it returns.
        t->popup->handleKey(key);
        return 1;
    }
    // On the first key there is no popup yet, so this edit is not reported through textChanged;
    // the popup is then made over an editor that already holds the character.
    edit();
    make();
    // A plain Tab gets here only when no list was showing at the start, and then belongs to the
    // editor alone. Tab with a modifier is still passed on.
    if (t->popup && !(plain && code == juce::KeyPress::tabKey))
        t->popup->handleKey(key);
    // The editor has already had the key, so the result is 0 even if the popup also acted on it.
    return 0;
}

extern "C" KIV_EXPORT void kiv_completion_test_keys_after_editor(kiv_completion_test *t, int after)
{
    if (t)
        t->afterEditor = after != 0;
}

extern "C" KIV_EXPORT void kiv_completion_test_type(kiv_completion_test *t, const char *text)
{
    const juce::String s = juce::String::fromUTF8(text ? text : "");
    // Steps through characters, not bytes: a two-byte UTF-8 "é" is one key with code and character
    // 233. Null text sends no keys.
    for (int i = 0; i < s.length(); i++)
        kiv_completion_test_key(t, int(s[i]), 0, int(s[i]));
}

extern "C" KIV_EXPORT char *kiv_completion_test_text(kiv_completion_test *t)
{
    return t ? copy(t->editor.getText()) : nullptr;
}

extern "C" KIV_EXPORT void kiv_completion_test_highlight(kiv_completion_test *t, int *start, int *end)
{
    // A null handle gives the empty range 0, 0; equal ends mean that nothing is highlighted.
    const auto r = t ? t->editor.getHighlightedRegion() : juce::Range<int>();
    *start = r.getStart();
    *end = r.getEnd();
}

extern "C" KIV_EXPORT int kiv_completion_test_showing(kiv_completion_test *t)
{
    if (!t || !t->popup)
        return -1;
    return t->popup->isListShowing() ? 1 : 0;
}

extern "C" KIV_EXPORT int kiv_completion_test_rows(kiv_completion_test *t)
{
    return t && t->popup && t->popup->list() ? t->popup->list()->getNumRows() : 0;
}

namespace {

// Returns null when there is no popup, no list or no item for the row. In those cases heading is
// left as it was, so a caller that reads it should set it beforehand.
char *row_text(AutoCompletionComponent *popup, int row, int *heading)
{
    AutoCompletionList *list = popup ? popup->list() : nullptr;
    if (!list)
        return nullptr;
    void *item = nullptr;
    int index = 0;
    bool isHeading = false;
    list->getItemForRow(row, item, index, isHeading);
    if (!item)
        return nullptr;
    if (heading)
        *heading = isHeading ? 1 : 0;
    if (isHeading) {
        juce::String s = popup->sectionHeading(item);
        // The label depends on the list's current width and row height, since an empty area means
        // that none is drawn. A collapsed heading "A" with room for it reads "A|Show More".
        if (!list->showMoreArea(item, list->getVisibleRowWidth(), list->getRowHeight()).isEmpty())
            s << "|" << (popup->isShowingAllRows(item) ? "Show Less" : "Show More");
        return copy(s);
    }
    juce::String text, right;
    popup->rowTexts(item, index, text, right);
    // The bar appears only with a right-hand text, so a row without one reads as its bare name.
    return copy(right.isEmpty() ? text : text + "|" + right);
}

} // namespace

extern "C" KIV_EXPORT char *kiv_completion_test_row(kiv_completion_test *t, int row, int *heading)
{
    return row_text(t ? t->popup.get() : nullptr, row, heading);
}

extern "C" KIV_EXPORT int kiv_completion_test_selected_row(kiv_completion_test *t)
{
    AutoCompletionList *list = t && t->popup ? t->popup->list() : nullptr;
    return list ? list->getSelectedRow() : -1;
}

extern "C" KIV_EXPORT void kiv_completion_test_click(kiv_completion_test *t, int row, int x)
{
    AutoCompletionList *list = t && t->popup ? t->popup->list() : nullptr;
    if (!list)
        return;
    // Turns the negative x into a real position by asking the list where it draws the text at its
    // present size, so the click follows the layout.
    if (x < 0) { // the middle of the heading's "Show More" text
        void *item = nullptr;
        int index = 0;
        bool heading = false;
        list->getItemForRow(row, item, index, heading);
        x = list->showMoreArea(item, list->getVisibleRowWidth(), list->getRowHeight()).getCentreX();
    }
    // Calls the list's handler directly, without the toolkit's mouse dispatch, so it works without
    // a native window.
    list->listBoxItemClicked(row, event_at(list, x, 5, 1));
}

extern "C" KIV_EXPORT void kiv_completion_test_double_click(kiv_completion_test *t, int row)
{
    if (AutoCompletionList *list = t && t->popup ? t->popup->list() : nullptr) {
        // Selects the row first, as the first click of a real double click would, because the
        // handler is called here without that click.
        list->selectRow(row);
        list->listBoxItemDoubleClicked(row, event_at(list, 10, 5, 2));
    }
}

extern "C" KIV_EXPORT void kiv_completion_test_bounds(kiv_completion_test *t, int *x, int *y, int *width, int *height)
{
    const auto r = t && t->popup ? t->popup->getBounds() : juce::Rectangle<int>();
    *x = r.getX();
    *y = r.getY();
    *width = r.getWidth();
    *height = r.getHeight();
}

extern "C" KIV_EXPORT void kiv_completion_test_editor_bounds(kiv_completion_test *t, int *x, int *y, int *width,
                                                             int *height)
{
    // The editor is a child, so its own bounds are relative to the window. With the window at
    // (100, 100), an editor placed at (10, 20) is reported at (110, 120).
    const auto r = t ? t->editor.getScreenBounds() : juce::Rectangle<int>();
    *x = r.getX();
    *y = r.getY();
    *width = r.getWidth();
    *height = r.getHeight();
}

extern "C" KIV_EXPORT void kiv_completion_test_move_window(kiv_completion_test *t, int x, int y)
{
    if (t)
        t->window.setTopLeftPosition(x, y);
}

extern "C" KIV_EXPORT int kiv_completion_test_window_on_desktop(kiv_completion_test *t)
{
    // Without a display no native window can be made, so this returns 0 before trying.
    if (!t || !kiv::graphics::toolkit_has_display())
        return 0;
    t->window.addToDesktop(juce::ComponentPeer::windowIsTemporary);
    t->window.setVisible(true);
    return t->window.isOnDesktop() ? 1 : 0;
}

extern "C" KIV_EXPORT int kiv_completion_test_on_desktop(kiv_completion_test *t)
{
    return t && t->popup && t->popup->isOnDesktop() ? 1 : 0;
}

extern "C" KIV_EXPORT unsigned long kiv_completion_test_native(kiv_completion_test *t)
{
    // A component has a peer only while it, or a parent, is on the desktop; otherwise the result
    // is 0.
    juce::ComponentPeer *peer = t && t->popup ? t->popup->getPeer() : nullptr;
    return peer ? reinterpret_cast<unsigned long>(peer->getNativeHandle()) : 0;
}

extern "C" KIV_EXPORT void kiv_completion_test_user_size(kiv_completion_test *t, int width, int height)
{
    // The present position is passed back in, so only the size changes.
    if (t && t->popup)
        t->popup->setBounds(t->popup->getX(), t->popup->getY(), width, height);
}

extern "C" KIV_EXPORT void kiv_completion_test_remembered(int *width, int *height)
{
    AutoCompletionComponent::rememberedSize(*width, *height);
}

extern "C" KIV_EXPORT void kiv_completion_test_reset(void)
{
    // Both states belong to the class, not to a handle, so they outlive a freed popup and would
    // carry over into the next test.
    AutoCompletionComponent::forgetRememberedSize();
    AutoCompletionComponent::resetSectionStates();
}

extern "C" KIV_EXPORT char *kiv_completion_test_accepted(kiv_completion_test *t)
{
    return t && t->popup ? copy(t->popup->getAcceptedText()) : copy({});
}

extern "C" KIV_EXPORT int kiv_completion_test_accept_count(kiv_completion_test *t)
{
    return t ? t->accepts : 0;
}

extern "C" KIV_EXPORT char *kiv_completion_test_description(kiv_completion_test *t, int *shown)
{
    AutoCompletionContentComp *c = t && t->popup ? t->popup->content() : nullptr;
    // The text is returned whether or not the panel shows, so shown is the only way to tell the
    // two apart. It may be null.
    if (shown)
        *shown = c && c->descriptionShown() ? 1 : 0;
    return copy(c ? c->description().getText() : juce::String());
}

extern "C" KIV_EXPORT int kiv_completion_test_keystroke(kiv_completion_test *t, const char *text)
{
    if (!t)
        return 0;
    if (!t->popup)
        t->popup = AutoCompletionComponent::makeFor(&t->window, &t->editor, t->box, t->margin);
    if (!t->popup)
        return 0;
    // The false suppresses the editor's own change notification; the popup is told once, by the
    // direct call below.
    t->editor.setText(juce::String::fromUTF8(text ? text : ""), false);
    t->popup->textChanged();
    AutoCompletionList *list = t->popup->list();
    // An image needs a positive size, so a list without one is not painted and gives 0, although
    // the text change has already been handled.
    if (!list || list->getWidth() <= 0 || list->getHeight() <= 0)
        return 0;
    // The image is replaced only when the list's size changes, which keeps its allocation out of
    // most repeated calls.
    if (t->image.getWidth() != list->getWidth() || t->image.getHeight() != list->getHeight())
        t->image = juce::Image(juce::Image::ARGB, list->getWidth(), list->getHeight(), true);
    juce::Graphics g(t->image);
    list->paintEntireComponent(g, false);
    return list->getNumRows();
}

extern "C" KIV_EXPORT int kiv_completion_test_prefix_scan(kiv_symbol *const *names, int count, const char *text)
{
    const size_t n = std::strlen(text ? text : "");
    int found = 0;
    // Case is ignored and null entries are skipped: "me" counts both "metro" and "Message". An
    // empty text has length 0 and matches every name present.
    for (int i = 0; i < count; i++)
        found += names[i] && strncasecmp(names[i]->name, text, n) == 0 ? 1 : 0;
    return found;
}

extern "C" KIV_EXPORT int kiv_textfield_test_completion_showing(void)
{
    // Looked up afresh on each call and never stored, since the popup lives only as long as its
    // text field keeps it.
    AutoCompletionComponent *popup = kiv::patcherview::textfield_completion_window();
    return popup ? (popup->isListShowing() ? 1 : 0) : -1;
}

extern "C" KIV_EXPORT int kiv_textfield_test_completion_rows(void)
{
    AutoCompletionComponent *popup = kiv::patcherview::textfield_completion_window();
    return popup && popup->list() ? popup->list()->getNumRows() : 0;
}

extern "C" KIV_EXPORT char *kiv_textfield_test_completion_row(int row, int *heading)
{
    return row_text(kiv::patcherview::textfield_completion_window(), row, heading);
}

extern "C" KIV_EXPORT void kiv_textfield_test_completion_bounds(int *x, int *y, int *width, int *height)
{
    AutoCompletionComponent *popup = kiv::patcherview::textfield_completion_window();
    const auto r = popup ? popup->getBounds() : juce::Rectangle<int>();
    *x = r.getX();
    *y = r.getY();
    *width = r.getWidth();
    *height = r.getHeight();
}
