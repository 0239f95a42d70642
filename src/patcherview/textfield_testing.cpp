// Test entry points of a box's text editor in a real view
// (patcherview_testing.h): opening it, keys and text sent to it, its text,
// font and highlighted range read, and the surface's press point.
#include "patcherview/patcherview_testing.h"

#include <kiv/kiv_eventcontext.h>

#include "patcherview/BoxComponent.h"
#include "patcherview/PatcherComponent.h"
#include "patcherview/TextfieldComponent.h"
#include "patcherview/patcherview.h"
#include "patcherview/surface_seams.h"
#include "patcherview/testing_modifiers.h"

#include <cstring>

namespace {

// Turns opaque view and box handles into the live text editor and drives or reads it directly.
// Most calls look it up again through the patcher component, the box component and its text field,
// so no pointer is kept from one call to the next. Sending keys or text and reading the font or
// selection need an open editor, so kiv_textfield_test_start normally comes first; without an
// editor these calls return -1. The completion watch at the end works apart from any one box,
// through a static hook and two counters.
TextfieldComponent *field_of(void *view, void *box)
{
    PatcherComponent *pc = PatcherComponent::forView(view);
    BoxComponent *c = pc ? pc->getBoxComponent(box) : nullptr;
    return c ? c->textfieldComponent() : nullptr;
}

TextfieldTextEditor *editor_of(void *view, void *box)
{
    TextfieldComponent *t = field_of(view, box);
    return t ? t->editor.get() : nullptr;
}

} // namespace

// Returns -1 when the view has no component for the box, 0 when startEditing refuses or no editor
// is there afterwards, and 1 when both hold.
extern "C" KIV_EXPORT int kiv_textfield_test_start(void *view, void *box)
{
    PatcherComponent *pc = PatcherComponent::forView(view);
    BoxComponent *c = pc ? pc->getBoxComponent(box) : nullptr;
    if (!c)
        return -1;
    return c->startEditing() && editor_of(view, box) ? 1 : 0;
}

extern "C" KIV_EXPORT int kiv_textfield_test_editing(void *view, void *box)
{
    return editor_of(view, box) ? 1 : 0;
}

extern "C" KIV_EXPORT int kiv_textfield_test_text(void *view, void *box, char *out, int size)
{
    TextfieldTextEditor *ed = editor_of(view, box);
    if (!ed)
        return -1;
    // A null buffer or a size of 0 skips the copy and still returns 0.
    if (out && size > 0) {
        const std::string text = ed->getText().toStdString();
        // strncpy leaves out the terminator when the text fills the space, so the last byte is set
        // by hand: "hello" with size 4 comes out as "hel".
        std::strncpy(out, text.c_str(), size_t(size) - 1);
        out[size - 1] = 0;
    }
    return 0;
}

extern "C" KIV_EXPORT int kiv_textfield_test_key(void *view, void *box, int code, int modifiers, int character)
{
    TextfieldTextEditor *ed = editor_of(view, box);
    if (!ed)
        return -1;
    const juce::KeyPress key(code, kiv::patcherview::test_modifiers(modifiers), juce::juce_wchar(character));
    // The key goes straight to the editor's handler, so keyboard focus plays no part; 1 means the
    // editor used the key.
    return ed->keyPressed(key) ? 1 : 0;
}

extern "C" KIV_EXPORT int kiv_textfield_test_highlight(void *view, void *box, int *start, int *end)
{
    TextfieldTextEditor *ed = editor_of(view, box);
    if (!ed)
        return -1;
    const juce::Range<int> r = ed->getHighlightedRegion();
    *start = r.getStart();
    *end = r.getEnd();
    return 0;
}

extern "C" KIV_EXPORT int kiv_textfield_test_editor_bounds(void *view, void *box, int *x, int *y, int *width,
                                                           int *height)
{
    TextfieldTextEditor *ed = editor_of(view, box);
    if (!ed)
        return -1;
    const juce::Rectangle<int> r = ed->getScreenBounds();
    *x = r.getX();
    *y = r.getY();
    *width = r.getWidth();
    *height = r.getHeight();
    return 0;
}

extern "C" KIV_EXPORT int kiv_textfield_test_insert(void *view, void *box, const char *text, int keyEvent)
{
    TextfieldTextEditor *ed = editor_of(view, box);
    if (!ed || !text)
        return -1;
    const juce::String t = juce::String::fromUTF8(text);
    if (keyEvent) {
        // The scope covers just this insertion, so the editor sees the text arrive during a
        // keyboard event of the view. The other branch inserts the same text with no scope around
        // it.
        kiv::patcherview::EventScope scope(KIV_EVENTVARIANT_KEYBOARD, view);
        ed->insertTextAtCaret(t);
    } else {
        ed->insertTextAtCaret(t);
    }
    return 0;
}

extern "C" KIV_EXPORT int kiv_textfield_test_select(void *view, void *box, int start, int length)
{
    TextfieldTextEditor *ed = editor_of(view, box);
    if (!ed)
        return -1;
    // The range takes an end, not a length: start 2 and length 3 give {2, 5}, which covers
    // characters 2, 3 and 4.
    ed->setHighlightedRegion({start, start + length});
    return 0;
}

extern "C" KIV_EXPORT int kiv_textfield_test_font(void *view, void *box, double *height, int *style)
{
    TextfieldTextEditor *ed = editor_of(view, box);
    if (!ed)
        return -1;
    const juce::Font f = ed->getFont();
    if (height)
        *height = double(f.getHeight());
    // Bold is bit 1 and italic bit 2, so a bold italic font gives 3.
    if (style)
        *style = (f.isBold() ? 1 : 0) | (f.isItalic() ? 2 : 0);
    return 0;
}

extern "C" KIV_EXPORT int kiv_textfield_test_press_at(void *view, double x, double y)
{
    PatcherComponent *pc = PatcherComponent::forView(view);
    if (!pc)
        return -1;
    // Sets the stored point directly, in canvas coordinates, without sending a mouse event.
    pc->pressPoint = pc->patcherToCanvas(x, y);
    return 0;
}

extern "C" KIV_EXPORT int kiv_textfield_test_rect(void *view, void *box, double *x, double *y, double *w, double *h)
{
    // Needs the text field but no open editor, unlike most calls here.
    TextfieldComponent *t = field_of(view, box);
    if (!t)
        return -1;
    t->getRectInView(x, y, w, h);
    return 0;
}

extern "C" KIV_EXPORT long kiv_textfield_test_plain_insert(const char *text, double fontsize)
{
    juce::TextEditor ed;
    // A bare toolkit editor outside any view, multi-line but without word wrap, shows what the
    // toolkit alone does with the text.
    ed.setMultiLine(true, false);
    ed.setSize(200, 30);
    ed.setFont(juce::Font(float(fontsize)));
    ed.insertTextAtCaret(juce::String::fromUTF8(text ? text : ""));
    return long(ed.getTotalNumChars());
}

namespace {

// Set back to zero by each call that turns the watch on or off, so counts must be read before
// switching.
long g_changes = 0, g_keys = 0;

} // namespace

extern "C" KIV_EXPORT void kiv_textfield_test_watch_completion(int on)
{
    g_changes = g_keys = 0;
    if (!on) {
        kiv::patcherview::install_textfield_completion(); // the program's own again
        return;
    }
    // The lambdas capture nothing and count in the globals, so they stay valid after this call
    // returns.
    TextfieldComponent::completionAttach = [](TextfieldComponent &t) {
        t.completion.textChanged = [](const juce::String &) { g_changes++; };
        // Each key is counted, but just up and down return true: Return adds 1 to g_keys and gives
        // false.
        t.completion.keyFirst = [](const juce::KeyPress &k) {
            g_keys++;
            return k.getKeyCode() == juce::KeyPress::upKey || k.getKeyCode() == juce::KeyPress::downKey;
        };
    };
}

extern "C" KIV_EXPORT void kiv_textfield_test_completion_heard(long *changes, long *keys)
{
    if (changes)
        *changes = g_changes;
    if (keys)
        *keys = g_keys;
}
