// The text field of a box in a view: painting it, and the text editor laid
// over the box while its text is edited (settings, font and colours from
// the field, every change to the box at once, the keys that end an edit, a
// paste typed through the key handling, and the commit at the end).
#include "patcherview/TextfieldComponent.h"

#include <kiv/kiv_atom.h>
#include <kiv/kiv_attr.h>
#include <kiv/kiv_eventcontext.h>
#include <kiv/kiv_jbox.h>
#include <kiv/kiv_jfont.h>
#include <kiv/kiv_jgraphics.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_patcher.h>
#include <kiv/kiv_preferences.h>
#include <kiv/kiv_symbol.h>

#include "graphics/colours/jrgba_shared.h"
#include "graphics/context/jgraphics_shared.h"
#include "graphics/input/mouse_hider.h"
#include "kernel/builtin.h"
#include "patcher/clipboard_seams.h"
#include "patcher/controller/jpatchercontroller.h"
#include "patcherview/BoxComponent.h"
#include "patcherview/PatcherComponent.h"
#include "patcherview/surface_seams.h"

#include <cstring>

namespace {

// Symbols used by the field and its editor, looked up once. A name has one symbol, so classes can
// be compared by pointer.
struct FieldSyms {
    kiv_symbol *seteditview, *getptr_forview, *paint, *visible, *editwhenunlocked, *newobj, *message, *comment,
        *gettextdisplaycolor, *getcaretcolor, *textcolor, *commandupdate, *updatefind, *enter, *entertext,
        *mousedownonchar;
};

// Built on the first call. The values must stand in the order of the members: all have the same
// type, so the compiler would not notice two swapped ones.
const FieldSyms &fsyms()
{
    static const FieldSyms s{gensym("seteditview"),      gensym("getptr_forview"), gensym("paint"),
                             gensym("visible"),          gensym("editwhenunlocked"), gensym("newobj"),
                             gensym("message"),          gensym("comment"),        gensym("gettextdisplaycolor"),
                             gensym("getcaretcolor"),    gensym("textcolor"),      gensym("commandupdate"),
                             gensym("updatefind"),       gensym("enter"),          gensym("entertext"),
                             gensym("mousedownonchar")};
    return s;
}

// A null object or a missing attribute counts as off.
bool char_attr(void *o, kiv_symbol *attr)
{
    return o && object_attr_get(o, attr) && object_attr_getlong(o, attr) != 0;
}

// A message the view may not have.
void tell_view(void *view, kiv_symbol *selector)
{
    if (view && zgetfn(view, selector))
        object_method(view, selector);
}

juce::Colour colour_of(const kiv_jrgba &c)
{
    kiv_uint32 packed = 0;
    jrgba_to_colour(&packed, &c);
    return juce::Colour(packed);
}

// The toolkit's justification from the field's bits.
juce::Justification justification_of(int bits)
{
    // Right wins over centred when both bits are set, and bottom over vertically centred. Bits 36
    // (4 + 32) centre the text both ways; 0 puts it at the top left.
    int flags = bits & 2 ? juce::Justification::right
                : bits & 4 ? juce::Justification::horizontallyCentred
                           : juce::Justification::left;
    flags |= bits & 16 ? juce::Justification::bottom
             : bits & 32 ? juce::Justification::verticallyCentred
                         : juce::Justification::top;
    return juce::Justification(flags);
}

bool is_letter_or_digit(juce::juce_wchar c)
{
    return juce::CharacterFunctions::isLetterOrDigit(c);
}

} // namespace

// While this hook is empty, fields are edited without completion; startEditing calls it for each
// new editor.
std::function<void(TextfieldComponent &)> TextfieldComponent::completionAttach;

// ---- the editor ----

TextfieldTextEditor::TextfieldTextEditor(BoxComponent *box, TextfieldComponent *field)
    : juce::TextEditor(juce::String(), 0), box(box), field(field)
{
}

TextfieldTextEditor::~TextfieldTextEditor() = default;

void TextfieldTextEditor::mouseEnter(const juce::MouseEvent &e)
{
    // (the surface shows no inspector button over a hovered box yet)
    juce::TextEditor::mouseEnter(e);
}

// After the toolkit has placed the caret, the box is told the position, the character there and
// the word around it. Either step may end the edit and delete this editor, hence the safe pointer.
void TextfieldTextEditor::mouseDown(const juce::MouseEvent &e)
{
    juce::Component::SafePointer<TextfieldTextEditor> self(this);
    juce::TextEditor::mouseDown(e);
    if (!self)
        return;
    const juce::String text = getText();
    const int n = text.length();
    const int at = getCaretPosition();
    // A caret behind the last character uses that character; empty text gives -1. In "osc 440" a
    // caret at 5 or at 7 finds the word "440", while one at 3 is on the space and gives an empty
    // word.
    const int i = n == 0 ? -1 : at < n ? at : n - 1;
    const juce::juce_wchar c = i >= 0 ? text[i] : 0;
    int from = i, to = i;
    if (i >= 0 && is_letter_or_digit(c)) {
        while (from > 0 && is_letter_or_digit(text[from - 1]))
            from--;
        while (to + 1 < n && is_letter_or_digit(text[to + 1]))
            to++;
    }
    const juce::String word = i >= 0 && is_letter_or_digit(c) ? text.substring(from, to + 1) : juce::String();
    box->sendMouseDownOnChar(at, long(c), gensym(word.toRawUTF8()));
    if (self)
        field->textEditorSelectionChanged(*this);
}

// Compares the text with the last one seen, so calling it again without a change does nothing.
// During a refresh the new text is remembered but not reported, which keeps the field's own
// updates from counting as edits.
void TextfieldTextEditor::checkTextChanged()
{
    const juce::String now = getText();
    if (now == last_)
        return;
    last_ = now;
    if (!field->refreshing)
        field->editorTextChanged();
}

// Inserts the characters gathered from a paste in one piece. They are taken out of typed_ first,
// so a nested call finds nothing to insert twice.
void TextfieldTextEditor::flushTyped()
{
    if (typed_.isEmpty())
        return;
    juce::String text;
    text.swapWith(typed_);
    // While reentry is above 0, an insertion reached from inside the toolkit goes straight in and
    // is not typed out as keys.
    reentry++;
    juce::TextEditor::insertTextAtCaret(text);
    reentry--;
}

// Text behind a password character is not copied. A cut copies first, then replaces the selection
// with an empty string; a read-only editor only copies.
void TextfieldTextEditor::copyText(bool cut)
{
    const juce::String text = getHighlightedText();
    if (text.isEmpty() || getPasswordCharacter() != 0)
        return;
    const std::string utf8 = text.toStdString();
    clipboard_store_seam(utf8.c_str(), utf8.size());
    if (!cut || isReadOnly())
        return;
    juce::Component::SafePointer<TextfieldTextEditor> self(this);
    reentry++;
    juce::TextEditor::insertTextAtCaret(juce::String());
    if (!self)
        return;
    reentry--;
    // Only the outermost change outside a typed paste is reported; feed reports for the whole
    // paste.
    if (reentry == 0 && hold_ == 0)
        checkTextChanged();
}

void TextfieldTextEditor::pasteText()
{
    std::string text;
    if (isReadOnly() || !isEnabled() || !clipboard_fetch_seam(text) || text.empty())
        return;
    // During a key event this override types the text out through feed, so the box's key filter
    // sees each character.
    insertTextAtCaret(juce::String::fromUTF8(text.data(), int(text.size())));
}

namespace {

// The toolkit's clipboard keys, which go to the program's clipboard.
bool clipboard_key(TextfieldTextEditor &ed, const juce::KeyPress &key)
{
    using K = juce::KeyPress;
    using M = juce::ModifierKeys;
    // These keys are used up even if nothing was selected or fetched, so the toolkit does not go
    // on to its own clipboard handling.
    if (key == K('c', M::commandModifier, 0) || key == K(K::insertKey, M::ctrlModifier, 0))
        ed.copyText(false);
    else if (key == K('x', M::commandModifier, 0) || key == K(K::deleteKey, M::shiftModifier, 0))
        ed.copyText(true);
    else if (key == K('v', M::commandModifier, 0) || key == K(K::insertKey, M::shiftModifier, 0))
        ed.pasteText();
    else
        return false;
    return true;
}

} // namespace

bool TextfieldTextEditor::keyPressed(const juce::KeyPress &key)
{
    if (hold_ > 0) // a typed paste, inside its key event already
        return handleKey(key);
    // The scope marks the time of this call as a keyboard event, which insertTextAtCaret looks for
    // when it decides whether to type a text out.
    kiv::patcherview::EventScope scope(KIV_EVENTVARIANT_KEYBOARD, field->view());
    return handleKey(key);
}

// A key passes the completion popup, then the box's filter, and then either goes to the toolkit's
// editor or ends the edit. Each step may delete this editor, so self is tested before members are
// touched again.
bool TextfieldTextEditor::handleKey(const juce::KeyPress &in)
{
    juce::Component::SafePointer<TextfieldTextEditor> self(this);
    TextfieldComponent *f = field;
    BoxComponent *b = box;
    const int code = in.getKeyCode();
    const bool endingKey = code == juce::KeyPress::returnKey || code == juce::KeyPress::tabKey;

    // the completion popup's keys (of a typed paste, only Return and Tab
    // stop there, after the box has the text typed so far)
    if (f->completion.keyFirst && (hold_ == 0 || endingKey)) {
        // Gathered text goes in before the popup looks at the editor.
        flushTyped();
        if (hold_ > 0)
            checkTextChanged();
        if (!self)
            return true;
        const bool took = f->completion.keyFirst(in);
        if (!self || took)
            return true;
    }
    // the box's key filter
    juce::KeyPress key = in;
    // The filter works on a copy, and the code below goes on with key, not in. If the filter
    // refuses it, the key is used up here.
    if (!b->filterKey(key) || !self)
        return true;

    void *tf = f->textfield;
    bool wantsreturn = tf && textfield_get_wantsreturn(tf) != 0;
    const bool wantstab = tf && textfield_get_wantstab(tf) != 0;
    kiv_symbol *cls = object_classname(b->box());
    bool shiftReturn = false;
    // Shift is taken off, so the key counts as a plain Return below. Outside newobj boxes its
    // meaning is reversed: where Return ends the edit, Shift+Return starts a new line. In a newobj
    // box it may open another object afterwards.
    if (key.getKeyCode() == juce::KeyPress::returnKey && key.getModifiers().isShiftDown()) {
        shiftReturn = true;
        key = juce::KeyPress(juce::KeyPress::returnKey, juce::ModifierKeys(), key.getTextCharacter());
        if (cls != fsyms().newobj)
            wantsreturn = !wantsreturn;
    }
    const juce::ModifierKeys mods = key.getModifiers();
    // A Return or Tab with a modifier still on it goes to the toolkit even where the plain key
    // would end the edit.
    const bool modified = mods.isShiftDown() || mods.isCtrlDown() || mods.isAltDown() || mods.isCommandDown();
    const bool isReturn = key.getKeyCode() == juce::KeyPress::returnKey;
    const bool isTab = key.getKeyCode() == juce::KeyPress::tabKey;

    // to the toolkit's editor
    if (!((isReturn && !wantsreturn) || (isTab && !wantstab)) || modified) {
        const juce::juce_wchar ch = key.getTextCharacter();
        const bool typed = !modified && !isReturn && !isTab && key.getKeyCode() != juce::KeyPress::escapeKey &&
                           ch >= ' ' && !isReadOnly();
        // Printable characters of a typed paste are only gathered; flushTyped inserts them
        // together.
        if (hold_ > 0 && typed) {
            typed_ += juce::String::charToString(ch);
            return true;
        }
        // Gathered text has to go in before any other key acts, or the order of the characters
        // would change.
        flushTyped();
        if (modified && clipboard_key(*this, key))
            return true;
        // The popup's list may have opened or closed since the last key, and that decides what
        // Return does in the toolkit.
        f->applyReturnKey();
        const juce::Range<int> before = getHighlightedRegion();
        reentry++;
        const bool r = juce::TextEditor::keyPressed(key);
        // If the key ended the edit, reentry is gone with the editor and must not be counted down.
        if (!self)
            return r;
        reentry--;
        if (hold_ == 0)
            checkTextChanged();
        if (!self)
            return r;
        if (getHighlightedRegion() != before)
            f->textEditorSelectionChanged(*this);
        // A plain Tab and the keys of a typed paste are not passed on to completion here.
        if (!(isTab && !modified) && hold_ == 0 && f->completion.keyTyped)
            f->completion.keyTyped(key);
        return r;
    }

    // an unwanted Return or Tab ends the edit; the box's text is sent first
    flushTyped();
    if (hold_ > 0)
        checkTextChanged();
    if (!self)
        return true;
    // Ending the edit deletes this editor and its field, and may replace the
    // box: what is needed afterwards is copied now, and nothing of the
    // three is touched after the end.
    PatcherComponent *pcNow = b->patcherComponent();
    juce::Component::SafePointer<PatcherComponent> pc(pcNow);
    void *patcher = pcNow->patcher;
    const bool locked = pcNow->isLocked(), presentation = pcNow->isPresentation();
    // In a locked patcher, or in a box of another class, ending the edit is all there is to do;
    // selecting the box is left out.
    if (locked || (cls != fsyms().newobj && cls != fsyms().message && cls != fsyms().comment)) {
        b->endEditing();
        return true;
    }
    // Committing the text may replace the box by another object, so a reference is made beforehand
    // and resolved afterwards to find the box that now stands there. The reference is owned here
    // and freed below.
    kiv_dictionary *ref = jpatchercontroller_makereference(patcher, b->box());
    b->endEditing();
    bool newObject = false;
    // Return selects the finished box; Tab does not.
    if (isReturn && pc && ref) {
        if (void *now = jpatcher_resolvereference(patcher, ref)) {
            kiv_atom a;
            atom_setobj(&a, now);
            pc->selectBoxes(1, &a);
        }
        // Shift+Return in a newobj box goes on to a further object if the preference is on and the
        // view is not in presentation. It does so by handing the view a Shift+N key.
        newObject = pc && preferences_getlong(gensym("patchingmechanics")) != 0 && !presentation &&
                    cls == fsyms().newobj && shiftReturn;
    }
    if (ref)
        freeobject(ref);
    if (newObject) {
        pc->handleKey(juce::KeyPress('N', juce::ModifierKeys::shiftModifier, 'N'));
        return true;
    }
    // Focus is taken only if it is still inside the view, so an edit that ended because the user
    // went elsewhere does not pull it back.
    if (pc)
        if (juce::Component *focused = juce::Component::getCurrentlyFocusedComponent();
            focused && pc->isParentOf(focused))
            pc->grabFocus();
    return true;
}

// Types a text out as single keys. While hold_ is above 0, printable characters are gathered and
// changes are not reported one by one. In "440" followed by a CR LF pair, the digits are gathered
// and the single Return inserts them, then ends the edit if the field does not want Return.
void TextfieldTextEditor::feed(const juce::String &text)
{
    juce::Component::SafePointer<TextfieldTextEditor> self(this);
    hold_++;
    for (juce::String::CharPointerType p = text.getCharPointer(); !p.isEmpty();) {
        const juce::juce_wchar c = p.getAndAdvance();
        if (c == '\r' && *p == '\n')
            ++p; // a CR LF pair is one line end, as the toolkit's insertion has it
        juce::KeyPress k;
        if (c == ' ')
            k = juce::KeyPress(juce::KeyPress::spaceKey, juce::ModifierKeys(), ' ');
        else if (c == '\t')
            k = juce::KeyPress(juce::KeyPress::tabKey, juce::ModifierKeys(), '\t');
        else if (c == '\n' || c == '\r')
            k = juce::KeyPress(juce::KeyPress::returnKey, juce::ModifierKeys(), c);
        else
            k = juce::KeyPress(int(juce::CharacterFunctions::toUpperCase(c)), juce::ModifierKeys(), c);
        handleKey(k);
        if (!self)
            return; // the edit ended: the rest of the text goes nowhere
    }
    // What was gathered after the last line end is still waiting here. hold_ is lowered before the
    // check, so the text is reported once, as a whole.
    flushTyped();
    hold_--;
    if (hold_ == 0)
        checkTextChanged();
}

void TextfieldTextEditor::insertTextAtCaret(const juce::String &text)
{
    const kiv_eventcontext *e = eventcontext_get();
    // Text arriving in a key event from outside the toolkit's own handling is a paste and is typed
    // out. An ordinary typed character arrives with reentry above 0; without that test it would be
    // fed back as a key without end.
    if (reentry == 0 && e && e->variant == KIV_EVENTVARIANT_KEYBOARD) {
        feed(text);
        return;
    }
    reentry++;
    juce::TextEditor::insertTextAtCaret(text);
    reentry--;
    if (reentry == 0 && hold_ == 0)
        checkTextChanged();
}

// ---- the component ----

TextfieldComponent::TextfieldComponent(BoxComponent *box)
    : ZoomableComponent(box->zoomState()), box(box), textfield(jbox_get_textfield(box->box()))
{
    fsyms();
    // Text that may be edited in an unlocked patcher is the box's own text, and its edits are
    // opened and closed through the patcher controller. Other fields send the box a message
    // instead.
    boxtext = char_attr(textfield, fsyms().editwhenunlocked);
    setMouseCursor(juce::MouseCursor::IBeamCursor);
    updateInterceptsMouseClicks();
}

TextfieldComponent::~TextfieldComponent()
{
    // The completion window works on the editor, so it has to go first. Emptying the callbacks
    // then drops what they still hold, and the listener comes off before the editor is deleted.
    if (completion.closed)
        completion.closed();
    completion = {};
    if (editor)
        editor->removeListener(this);
    editor.reset();
}

PatcherComponent *TextfieldComponent::patcherComponent() const
{
    return box->patcherComponent();
}

void *TextfieldComponent::view() const
{
    return box->patcherComponent()->view;
}

void TextfieldComponent::updateInterceptsMouseClicks()
{
    // Without an editor, clicks are taken only in a locked patcher on a field edited by clicking;
    // otherwise they pass through to what lies below.
    const bool on = editor || (textfield && textfield_get_editonclick(textfield) && patcherComponent()->isLocked());
    setInterceptsMouseClicks(on, on);
}

bool TextfieldComponent::hasSelection() const
{
    return editor && !editor->getHighlightedRegion().isEmpty();
}

void TextfieldComponent::applyReturnKey()
{
    // While the completion list shows, Return must not start a new line in the toolkit's editor.
    if (editor)
        editor->setReturnKeyStartsNewLine(!(completion.showing && completion.showing()));
}

// Opens the editor over the box; key, if given, is the key that started the edit. When an edit is
// already open, only the focus is taken.
void TextfieldComponent::startEditing(const juce::KeyPress *key)
{
    if (editor) {
        if (editor->isShowing())
            editor->grabKeyboardFocus();
        return;
    }
    if (!textfield)
        return;
    juce::Component::SafePointer<TextfieldComponent> self(this);
    const bool selectAll = textfield_get_selectallonedit(textfield) != 0;
    changed = false;
    editor = std::make_unique<TextfieldTextEditor>(box, this);
    editor->setBorder(juce::BorderSize<int>(0));
    addAndMakeVisible(*editor);
    editor->addListener(this);
    settingsApplied_ = false;
    // The text is filled in here, so selecting all of it has to come afterwards.
    refreshEditor(true);
    if (selectAll)
        editor->setHighlightedRegion({0, editor->getTotalNumChars()});
    updateInterceptsMouseClicks();
    if (editor->isShowing())
        editor->grabKeyboardFocus();
    // Setting up the editor does not count as an edit; only changes from here on do.
    changed = false;
    if (completionAttach)
        completionAttach(*this);
    if (!self || !editor)
        return;
    // The starting key is typed into the new editor, so its character is not lost; a Return only
    // opens the edit. Completion is attached before this, so it sees the key too. The key may
    // already end the edit.
    if (key && key->getKeyCode() != juce::KeyPress::returnKey) {
        editor->keyPressed(*key);
        if (!self || !editor)
            return;
    }
    object_method(textfield, fsyms().seteditview, view());
    PatcherComponent *pc = patcherComponent();
    // A view has one box in edit at a time. Ending the other edit commits it, which may remove
    // this field as well, so both are tested again.
    if (pc->editBox && pc->editBox != box) {
        pc->editBox->endEditing();
        if (!self || !editor)
            return;
    }
    pc->setEditBox(box);
}

// Closes the edit in a fixed order: accepted completion, popup, editor, then the commit to the
// box. ending_ makes a second call during this do nothing, for instance when the editor loses the
// focus.
void TextfieldComponent::endEditing()
{
    if (!editor || ending_)
        return;
    ending_ = true;
    juce::Component::SafePointer<TextfieldComponent> self(this);
    if (completion.accepted) {
        const juce::String accepted = completion.accepted();
        if (accepted.isNotEmpty() && self && editor) {
            // The accepted name replaces the whole text by way of the editor, so it is reported
            // like typed text and the commit below sees it.
            editor->selectAll();
            editor->insertTextAtCaret(accepted);
        }
    }
    if (!self)
        return;
    if (completion.closed)
        completion.closed();
    completion = {};
    if (!self || !editor)
        return;
    PatcherComponent *pc = patcherComponent();
    // The listener comes off first, so deleting the editor does not report a lost focus back to
    // this field.
    editor->removeListener(this);
    editor.reset();
    if (pc->editBox == box)
        pc->setEditBox(nullptr);
    object_method(textfield, fsyms().seteditview, nullptr);
    updateInterceptsMouseClicks();

    // what the commit needs: it may free the box, and this component with it
    void *v = view(), *patcher = pc->patcher;
    kiv_jbox *b = box->box();
    const bool wasChanged = changed, byController = boxtext, locked = pc->isLocked();
    // The state is reset before the commit, while this component is sure to exist.
    changed = false;
    ending_ = false;
    if (wasChanged) {
        // The width is fitted only when unlocked and when both the preference and the field ask
        // for it. Alt turns the result round, so with the preference off it does fit.
        bool fix = !locked && preferences_getlong(gensym("autofixwidth")) != 0 && textfield_get_autofixwidth(textfield);
        if (kiv::patcherview::input_state().modifiers().isAltDown())
            fix = !fix;
        if (byController) {
            void *c = jpatcher_get_controller(patcher);
            if (c) {
                kiv_atom a;
                atom_setobj(&a, b);
                // The controller knows the view only for the length of this call. The call closes
                // the edit that editorTextChanged opened at the first change.
                jpatchercontroller_setpatcherview(c, v);
                jpatchercontroller_endboxedit(c, &a, fix ? 1 : 0);
                jpatchercontroller_setpatcherview(c, nullptr);
            }
        } else if (zgetfn(b, fsyms().enter)) {
            object_method(b, fsyms().enter);
        }
        tell_view(v, fsyms().updatefind);
    } else if (zgetfn(b, fsyms().entertext)) {
        // An edit without a change sends this message instead, and the controller is not called.
        object_method(b, fsyms().entertext);
    }
}

void TextfieldComponent::updateEditorBounds()
{
    if (editor)
        refreshEditor(false);
}

// Brings the editor in line with the field: settings, place, font, colours and text. created is
// true for a new editor, and only then is the field given the view when asked for its text.
void TextfieldComponent::refreshEditor(bool created)
{
    if (!editor || !textfield)
        return;
    // Text set from here on is remembered by checkTextChanged but not reported as an edit.
    refreshing = true;
    const bool readonly = textfield_get_readonly(textfield) != 0, wordwrap = textfield_get_wordwrap(textfield) != 0;
    // Set only when the value differs or the editor is new, since a new editor has had no settings
    // applied.
    if (!settingsApplied_ || readonly != readonly_)
        editor->setReadOnly(readonly);
    if (!settingsApplied_ || wordwrap != wordwrap_ || !multiline_)
        editor->setMultiLine(true, wordwrap);
    readonly_ = readonly;
    wordwrap_ = wordwrap;
    multiline_ = true;
    settingsApplied_ = true;
    editor->setScrollbarsShown(false);
    applyReturnKey();
    editor->setPopupMenuEnabled(false);
    // The toolkit may take Tab as a character because handleKey has already caught each Tab that
    // should end the edit.
    editor->setTabKeyUsedAsCharacter(true);
    editor->setScrollToShowCursor(textfield_get_autoscroll(textfield) != 0);
    editor->setColour(juce::TextEditor::focusedOutlineColourId, juce::Colours::transparentWhite);
    const int bits = int(textfield_get_justification(textfield));
    if (bits != justification_) {
        justification_ = bits;
        if (editor->getJustificationType() != justification_of(bits))
            editor->setJustification(justification_of(bits));
    }
    editor->setBounds(getLocalBounds());
    applyFont();
    // applyFont sends the view a message, so the editor is tested again before the text is set.
    if (editor) {
        const char *text = static_cast<const char *>(
            object_method(textfield, fsyms().getptr_forview, created ? view() : nullptr));
        const juce::String now = juce::String::fromUTF8(text ? text : "");
        // Equal text is left alone, as setting it would disturb the caret and the selection.
        if (now != editor->getText())
            editor->setText(now, false);
        editor->checkTextChanged(); // (remembered, not reported)
    }
    refreshing = false;
}

void TextfieldComponent::applyFont()
{
    kiv_jbox *b = box->box();
    kiv_symbol *name = jbox_get_fontname(b);
    // The editor is not scaled by the view, so the zoom goes into the font: size 12 at zoom 2 and
    // a font scale of 1 gives 24.
    const double size = jbox_get_fontsize(b) * patcherComponent()->getZoom() * jgraphics_getfontscale();
    int style = juce::Font::plain;
    // Face 1 is bold, 2 italic and 3 both; underlining is kept from the editor's present font.
    if (b->b_fontface == 1 || b->b_fontface == 3)
        style |= juce::Font::bold;
    if (b->b_fontface == 2 || b->b_fontface == 3)
        style |= juce::Font::italic;
    if (editor->getFont().isUnderlined())
        style |= juce::Font::underlined;
    const juce::Font font(juce::String::fromUTF8(name && name->name[0] ? name->name : "Courier"), float(size), style);
    const int caret = editor->getCaretPosition();
    const juce::Range<int> selection = editor->getHighlightedRegion();
    editor->applyFontToAllText(font, true);
    // Caret and selection are put back after the font change. The caret goes first, because moving
    // it drops the selection.
    editor->setCaretPosition(caret);
    if (!selection.isEmpty())
        editor->setHighlightedRegion(selection);
    applyColours();
    tell_view(view(), fsyms().commandupdate);
}

void TextfieldComponent::applyColours()
{
    kiv_jbox *b = box->box();
    kiv_jrgba text{0, 0, 0, 1};
    // The box's own method decides the text colour if it has one, otherwise the attribute does.
    // The caret takes the text colour unless the box has a method for that as well.
    if (kiv_method m = zgetfn(b, fsyms().gettextdisplaycolor))
        fn_as<void *(*)(void *, kiv_jrgba *)>(m)(b, &text);
    else
        object_attr_getcolor(b, fsyms().textcolor, &text);
    kiv_jrgba caret = text;
    if (kiv_method m = zgetfn(b, fsyms().getcaretcolor))
        fn_as<void *(*)(void *, kiv_jrgba *)>(m)(b, &caret);
    const juce::Colour textColour = colour_of(text);
    kiv_uint32 highlight = 0xFF3390FF;
    // Light text, with a brightness above 0.6, gets another selection colour than dark text.
    jcolor_getpackedcolour(gensym(textColour.getBrightness() > 0.6f ? "patcher_box_selection" : "text_editingcolor"),
                           &highlight);
    editor->setColour(juce::TextEditor::textColourId, textColour);
    // setColour alone affects only text added later; this recolours what is already there.
    editor->applyColourToAllText(textColour, true);
    editor->setColour(juce::TextEditor::backgroundColourId, juce::Colours::transparentWhite);
    editor->setColour(juce::TextEditor::highlightColourId, juce::Colour(highlight));
    editor->setColour(juce::TextEditor::highlightedTextColourId, textColour);
    editor->setColour(juce::CaretComponent::caretColourId, colour_of(caret));
    editor->setColour(juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
    editor->setColour(juce::TextEditor::shadowColourId, juce::Colours::transparentBlack);
}

// Called for each real change of the editor's text: passes it to the box at once, then to
// completion.
void TextfieldComponent::editorTextChanged()
{
    if (refreshing || !editor)
        return;
    juce::Component::SafePointer<TextfieldComponent> self(this);
    kiv::graphics::MouseHider::getInstance()->hide();
    // Only the first change opens the edit with the controller, so an edit that changes nothing
    // leaves the controller alone.
    if (!changed && boxtext)
        if (void *c = jpatcher_get_controller(patcherComponent()->patcher)) {
            kiv_atom a;
            atom_setobj(&a, box->box());
            jpatchercontroller_beginboxedit(c, &a);
        }
    changed = true;
    const juce::String text = editor->lastText();
    box->setText(text.toRawUTF8());
    // Setting the box's text may end the edit, so field and editor are tested before completion is
    // told.
    if (self && editor && completion.textChanged)
        completion.textChanged(text);
}

void TextfieldComponent::textEditorReturnKeyPressed(juce::TextEditor &)
{
    box->endEditing();
}

// Clicking elsewhere therefore commits the text just as an ending key does.
void TextfieldComponent::textEditorFocusLost(juce::TextEditor &)
{
    box->endEditing();
}

void TextfieldComponent::textEditorSelectionChanged(juce::TextEditor &)
{
    tell_view(view(), fsyms().commandupdate);
}

// ---- mouse, size, paint ----

void TextfieldComponent::mouseDown(const juce::MouseEvent &e)
{
    dragged_ = false;
    if (!editor) {
        if (textfield && textfield_get_editonclick(textfield)) {
            // Remembered until mouseUp, which may select the whole text for a click that opened
            // the edit.
            startedbyclick = true;
            startEditing(nullptr);
        }
        return;
    }
    // The position is rebased to the editor, which takes it as its own event.
    editor->mouseDown(e.getEventRelativeTo(editor.get()));
}

void TextfieldComponent::mouseDrag(const juce::MouseEvent &e)
{
    dragged_ = true;
    if (editor)
        editor->mouseDrag(e.getEventRelativeTo(editor.get()));
}

void TextfieldComponent::mouseUp(const juce::MouseEvent &e)
{
    if (editor) {
        editor->mouseUp(e.getEventRelativeTo(editor.get()));
        // The click that opened the edit may have dropped the selection made by startEditing, so
        // it is made again on release. After a drag the user's own selection stays.
        if (editor && textfield_get_selectallonedit(textfield) && startedbyclick && !dragged_) {
            editor->moveCaretToEnd();
            editor->selectAll();
        }
    }
    startedbyclick = false;
}

void TextfieldComponent::resized()
{
    if (!editor)
        return;
    editor->setBounds(getLocalBounds());
    // The font size depends on the zoom, and a change of zoom can arrive here as a change of size.
    applyFont();
}

void TextfieldComponent::getRectInView(double *x, double *y, double *width, double *height)
{
    *x = *y = *width = *height = 0;
    if (!getParentComponent())
        return;
    double bx = 0, by = 0, bw = 0, bh = 0;
    box->getRectInView(&bx, &by, &bw, &bh);
    double left = 0, top = 0, right = 0, bottom = 0;
    if (textfield)
        textfield_get_textmargins(textfield, &left, &top, &right, &bottom);
    // A right margin of 3 or more gives 3 units back to the text. A box of 100 by 36 at (10, 20)
    // with margins 5, 2, 5, 2 gives x 22, y 29, width 100 - 14 - 5 - 2 = 79 and height 18, the 7
    // on each side being taken off as well.
    if (right >= 3)
        right -= 3;
    *x = bx + 7 + left;
    *y = by + 7 + top;
    *width = bw - 14 - left - right;
    *height = bh - 14 - top - bottom;
}

void TextfieldComponent::paintInView(juce::Graphics &g, const juce::AffineTransform &)
{
    // While the editor is open it shows the text itself, and painting the field too would draw it
    // twice.
    if (editor || !textfield || !char_attr(textfield, fsyms().visible))
        return;
    const float z = float(zoomState()->zoom);
    // The matrix only scales; the component already stands at the field's place, so no offset is
    // needed.
    const float m[6] = {z, 0, 0, 0, z, 0};
    kiv_jgraphics *jg = jgraphics_create_for_view(&g, m, getWidth(), getHeight());
    if (!jg)
        return;
    PatcherComponent *pc = patcherComponent();
    // The earlier drawing context is put back afterwards, so painting a field inside another
    // drawing leaves that one as it was. The new context must not stay current once it is
    // destroyed.
    kiv_jgraphics *before = pc->currentGraphics();
    pc->setCurrentGraphics(jg);
    object_method(textfield, fsyms().paint, view());
    pc->setCurrentGraphics(before);
    jgraphics_destroy(jg);
}
