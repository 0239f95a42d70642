// Test entry points of the small widgets: clicks, timer ticks and paints
// driven by hand.
#include "graphics/widgets/widgets_testing.h"
#include "graphics/widgets/small_widgets.h"
#include "graphics/widgets/bubble_message.h"
#include "graphics/widgets/hypertext.h"
#include "graphics/widgets/check_box.h"
#include "graphics/widgets/clearable_editor.h"
#include "graphics/widgets/close_button.h"
#include "graphics/widgets/find_bar.h"
#include "graphics/widgets/message_bar.h"

#include "graphics/lookandfeel/KivLookAndFeel.h"
#include "platform/toolkit_text.h"
#include "graphics/input/jinput_shared.h"

#include <juce_gui_extra/juce_gui_extra.h>

#include <algorithm>
#include <vector>

using namespace kiv::graphics;

namespace {

// The image must have a graphics context, because the untyped pointer is cast and dereferenced
// directly.
juce::Graphics &graphics_of(kiv_graphics_test_image *img)
{
    return *static_cast<juce::Graphics *>(kiv_graphics_test_image_graphics(img));
}

// An indicator whose timer runs on counted time.
struct CountedIndicator final : ActivityIndicator {
    using ActivityIndicator::ActivityIndicator;
    // A negative next means the timer has not been started, so advance_to only moves the clock
    // until the first trigger.
    int next = -1, period = 0;
    int now = 0;
    // Replaces the real timer start, so a trigger needs no message loop and its tick comes from
    // advance_to.
    void restart(int ms) override
    {
        period = ms;
        next = now + ms;
    }
    void advance_to(int t)
    {
        // Time moves one millisecond a step, and the tick fires on the step that reaches next. A
        // trigger at 0 sets next to 175: advance_to(174) leaves the dot lit, advance_to(175) puts
        // it out. A t at or before now does nothing.
        for (; now < t; now++)
            if (next >= 0 && now + 1 >= next) {
                timerCallback();
                // The tick repeats with the period, as a juce::Timer does until it is stopped.
                next += period;
            }
    }
};

// Paints and takes a click with no screen.
juce::MouseEvent press_at(juce::Component &c, float x, float y)
{
    // The event is built by hand from the main mouse source, so the component needs no native
    // window. Press point and event point are the same, with one click and no drag.
    juce::MouseInputSource src = juce::Desktop::getInstance().getMainMouseSource();
    return juce::MouseEvent(src, {x, y}, juce::ModifierKeys::leftButtonModifier, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &c,
                            &c, juce::Time::getCurrentTime(), {x, y}, juce::Time::getCurrentTime(), 1, false);
}

// With down false the event carries no button, as on a release. The mouse-down position is set to
// this event's own point, so a component that compares press and release has to remember the press
// from its mouseDown.
juce::MouseEvent mouse_at(juce::Component &c, float x, float y, bool down)
{
    juce::MouseInputSource src = juce::Desktop::getInstance().getMainMouseSource();
    return juce::MouseEvent(src, {x, y}, down ? juce::ModifierKeys::leftButtonModifier : juce::ModifierKeys(), 1.0f,
                            0.0f, 0.0f, 0.0f, 0.0f, &c, &c, juce::Time::getCurrentTime(), {x, y},
                            juce::Time::getCurrentTime(), 1, false);
}

void copy_out(const juce::String &s, char *out, int size)
{
    // Without this check a size of 0 would turn size - 1 into a huge size_t and the copy would run
    // past the buffer. Nothing is written then, not even the terminator.
    if (size <= 0)
        return;
    const std::string t = s.toStdString();
    // size counts bytes and includes the terminator: "hello" with a size of 4 gives "hel".
    const size_t n = std::min(t.size(), size_t(size - 1));
    t.copy(out, n);
    out[n] = 0;
}

// Runs the toolkit's queued calls (button clicks, text-change messages).
void pump()
{
    // triggerClick and the editor's change messages are posted, not called at once, so a test must
    // pump before it reads a result or destroys the component. The loop runs for about 30 ms.
    juce::MessageManager::getInstance()->runDispatchLoopUntil(30);
}

} // namespace

// A message bar with the recorders that listen to it. The recorders write to one shared log, so
// the log shows the order in which they were called, for example "A:clicked|A:close". The
// recorders are owned here because the bar keeps bare pointers to them.
struct kiv_widgets_test_messagebar {
    struct Recorder final : MessageBarComponentListener {
        juce::String name, *log;
        void add(const char *what)
        {
            // The separator goes in before an entry unless the log is empty, so the text has no
            // leading or trailing bar.
            if (log->isNotEmpty())
                *log << "|";
            *log << name << ":" << what;
        }
        void messageBarClicked(MessageBarComponent *) override { add("clicked"); }
        void messageBarCloseClicked(MessageBarComponent *) override { add("close"); }
        void messageBarLinkClicked(MessageBarComponent *, juce::Button *) override { add("link"); }
    };
    MessageBarComponent bar;
    juce::OwnedArray<Recorder> recorders;
    juce::String log;
};

namespace {

// Toolbar buttons of plain squares.
struct ChromeToolbarItems final : juce::ToolbarItemFactory {
    void getAllToolbarItemIds(juce::Array<int> &ids) override
    {
        // The ids are positive because the toolkit keeps negative ones for its separators and
        // spacers.
        for (int i = 1; i <= 8; i++)
            ids.add(i);
    }
    void getDefaultItemSet(juce::Array<int> &ids) override { getAllToolbarItemIds(ids); }
    juce::ToolbarItemComponent *createItem(int itemId) override
    {
        auto square = std::make_unique<juce::DrawableRectangle>();
        square->setRectangle(juce::Parallelogram<float>(juce::Rectangle<float>(0, 0, 16, 16)));
        square->setFill(juce::Colours::darkgrey);
        // The toolbar takes ownership of the returned button, and the button takes the drawable.
        // The null is the image for the toggled-on state, which these buttons do not have.
        return new juce::ToolbarButton(itemId, "item " + juce::String(itemId), std::move(square), nullptr);
    }
};

} // namespace

// One window frame with tabs, two toolbars and either the real find and message bars or plain
// toolkit parts in their place. look is declared first so that it is destroyed last, after the
// components that draw with it.
struct kiv_widgets_test_chrome {
    std::unique_ptr<juce::LookAndFeel> look;
    juce::Component frame;
    juce::TabbedButtonBar tabs{juce::TabbedButtonBar::TabsAtTop};
    juce::Toolbar top, bottom;
    ChromeToolbarItems items;
    std::unique_ptr<FindComponent> find;
    std::unique_ptr<MessageBarComponent> message;
    // the peer's stand-ins for the two bars: the same toolkit parts, placed alike
    juce::OwnedArray<juce::Component> peerParts;
};

namespace {

// The toolkit component of the same kind as one of the bars' parts.
juce::Component *peer_of(juce::Component *c)
{
    // Hyperlink and toggle buttons are juce::Button too, so they are tested before the general
    // case; otherwise they would come back as text buttons. The caller owns the returned
    // component.
    if (dynamic_cast<juce::HyperlinkButton *>(c))
        return new juce::HyperlinkButton(dynamic_cast<juce::Button *>(c)->getButtonText(), juce::URL());
    if (dynamic_cast<juce::ToggleButton *>(c))
        return new juce::ToggleButton(dynamic_cast<juce::Button *>(c)->getButtonText());
    if (dynamic_cast<juce::Button *>(c))
        return new juce::TextButton("x");
    if (auto *l = dynamic_cast<juce::Label *>(c))
        return new juce::Label(l->getName(), l->getText());
    if (dynamic_cast<ClearableTextEditor *>(c))
        return new juce::TextEditor();
    // Any other kind becomes a blank component, so the peer keeps the same number of parts at the
    // same places.
    return new juce::Component();
}

} // namespace

// holder is null when the text stands without a viewport. The text is declared after the holder
// and therefore destroyed before it.
struct kiv_widgets_test_hypertext {
    std::unique_ptr<juce::Viewport> holder;
    std::unique_ptr<HypertextComponent> text;
    juce::Font font{"DejaVu Sans", 14.0f, juce::Font::plain};
};

extern "C" {

KIV_EXPORT void kiv_widgets_test_set_launcher(void (*fn)(const char *address, void *arg), void *arg)
{
    // The launcher is shared by the whole process, so a test that sets one should pass null when
    // it is done to put the desktop's opener back.
    hyperlink_set_launcher(fn, arg);
}

KIV_EXPORT void kiv_widgets_test_hyperlink_click(const char *text, const char *address)
{
    KivHyperlinkButton b(kiv::platform::toolkit_text(text ? text : ""),
                         kiv::platform::toolkit_text(address ? address : ""));
    // Calling clicked() directly reaches the launcher before this function returns, so no pump is
    // needed.
    b.clicked();
}

// Replays triggers on counted time and tells whether the dot is lit at at_ms. The times must be in
// ascending order. Triggers at 0 and 100 give 1 at 274 ms and 0 at 275 ms, since the second
// trigger moves the end to 100 + 175.
KIV_EXPORT int kiv_widgets_test_activity_lit(const int *trigger_ms, int n, int at_ms)
{
    juce::Component lit;
    CountedIndicator ind(lit, juce::Colours::yellow, juce::Colours::grey, false);
    for (int i = 0; i < n; i++) {
        // A trigger at exactly at_ms still counts, so the answer is then 1.
        if (trigger_ms[i] > at_ms)
            break;
        // The clock moves before the trigger so that a tick due at that moment fires first; the
        // other way round it would be pushed back by the restart.
        ind.advance_to(trigger_ms[i]);
        ind.trigger();
    }
    ind.advance_to(at_ms);
    return ind.isActive() ? 1 : 0;
}

KIV_EXPORT void kiv_widgets_test_activity_draw(kiv_graphics_test_image *img, int lit, int two_part, kiv_uint32 active,
                                               kiv_uint32 idle)
{
    juce::Component c;
    CountedIndicator ind(c, juce::Colour(active), juce::Colour(idle), two_part != 0);
    if (lit)
        ind.trigger();
    // The height is fixed at 20, which puts the dot's top left at (4, 6.5) with a size of 9 x 9.
    ind.draw(graphics_of(img), 20);
}

// Sends one colour through the listener to target. An argb of 0x80ff0000 arrives as the list 1, 0,
// 0 and about 0.502, because alpha goes last.
KIV_EXPORT void kiv_widgets_test_colour_selector(void *target, kiv_uint32 argb)
{
    juce::ColourSelector selector;
    MyColourSelectorListener listener(target);
    selector.addChangeListener(&listener);
    // The setter is kept silent and the message is then sent by hand, so the listener runs once
    // and before the return, even when the colour equals the one the selector started with.
    selector.setCurrentColour(juce::Colour(argb), juce::dontSendNotification);
    selector.sendSynchronousChangeMessage();
    // The listener is destroyed before the selector, so it is taken off while both are alive.
    selector.removeChangeListener(&listener);
}

KIV_EXPORT void kiv_widgets_test_rounded_window(int w, int h, int *bounds)
{
    // Off the desktop the window needs no native peer.
    RoundedResizableWindow win("rounded", false);
    // The second argument asks for the corner resizer; with border resizing instead,
    // cornerResizer() would be null and the four results zero.
    win.setResizable(true, true);
    // The size change runs resized(), which insets the corner: 400 x 300 gives bounds 376, 276,
    // 18, 18.
    win.setSize(w, h);
    juce::Component *corner = win.cornerResizer();
    const juce::Rectangle<int> r = corner ? corner->getBounds() : juce::Rectangle<int>();
    bounds[0] = r.getX();
    bounds[1] = r.getY();
    bounds[2] = r.getWidth();
    bounds[3] = r.getHeight();
}

KIV_EXPORT void kiv_widgets_test_settings_button(kiv_graphics_test_image *img, int *clicks)
{
    struct Counter final : SettingsButtonComponent::Listener {
        int n = 0;
        void settingsButtonClicked(const juce::MouseEvent &) override { n++; }
    } counter;
    SettingsButtonComponent b(&counter);
    juce::Graphics &g = graphics_of(img);
    // The button takes the size of the image's clip area, so the triangle fills the same share of
    // an image of another size.
    const juce::Rectangle<int> area = g.getClipBounds();
    b.setSize(area.getWidth(), area.getHeight());
    b.paint(g);
    // The press goes straight to mouseDown, which reports to the listener at once, so the count
    // can be read without a pump.
    b.mouseDown(press_at(b, area.getWidth() / 2.0f, area.getHeight() / 2.0f));
    *clicks = counter.n;
}

// Makes a hypertext component, inside a viewport when holder_w is above 0 and alone otherwise. w
// is used only in the second case, holder_h only in the first.
KIV_EXPORT kiv_widgets_test_hypertext *kiv_widgets_test_hypertext_new(int holder_w, int holder_h, int w)
{
    auto *h = new kiv_widgets_test_hypertext;
    if (holder_w > 0) {
        h->holder = std::make_unique<juce::Viewport>();
        h->holder->setSize(holder_w, holder_h);
    }
    h->text = std::make_unique<HypertextComponent>(h->holder.get());
    // The false keeps ownership with this struct; otherwise the viewport and the unique_ptr would
    // both delete the text.
    if (h->holder)
        h->holder->setViewedComponent(h->text.get(), false);
    // The height of 100 is only a start value, and the width has to be there before text is laid
    // out.
    h->text->setBounds(0, 0, holder_w > 0 ? holder_w : w, 100);
    return h;
}

KIV_EXPORT void kiv_widgets_test_hypertext_free(kiv_widgets_test_hypertext *h)
{
    // Detaches the text before the delete, because it is destroyed ahead of the viewport that is
    // showing it. A null h is accepted.
    if (h && h->holder)
        h->holder->setViewedComponent(nullptr, false);
    delete h;
}

KIV_EXPORT void kiv_widgets_test_hypertext_append(kiv_widgets_test_hypertext *h, const char *text, const char *target)
{
    const juce::String t = kiv::platform::toolkit_text(text ? text : "");
    // A non-null target makes a link even when it is an empty string; only null makes plain text.
    // The tooltip is derived from the text, so "abc" gets "tip of abc".
    if (target)
        h->text->appendLink(t, kiv::platform::toolkit_text(target), "tip of " + t, h->font, juce::Colours::blue);
    else
        h->text->appendText(t, h->font, juce::Colours::black);
    // The layout is brought up to date after each append, so that glyph positions and bounds can
    // be read straight afterwards.
    h->text->updateLayout();
}

KIV_EXPORT void kiv_widgets_test_hypertext_clear(kiv_widgets_test_hypertext *h)
{
    h->text->clear();
    h->text->updateLayout();
}

KIV_EXPORT void kiv_widgets_test_hypertext_text(kiv_widgets_test_hypertext *h, char *out, int size)
{
    copy_out(h->text->text().getText(), out, size);
}

// Finds a point to click on the character at index. Returns 0 and leaves x and y untouched when no
// glyph stands for it.
KIV_EXPORT int kiv_widgets_test_hypertext_glyph(kiv_widgets_test_hypertext *h, int index, double *x, double *y)
{
    const juce::TextLayout &layout = h->text->layout();
    for (int i = 0; i < layout.getNumLines(); i++) {
        const juce::TextLayout::Line &line = layout.getLine(i);
        for (const juce::TextLayout::Run *run : line.runs) {
            // The list has one character index per glyph, in glyph order, so a position in it is
            // also the position in run->glyphs.
            const std::vector<int> chars = h->text->glyphCharacters(*run);
            const auto at = std::find(chars.begin(), chars.end(), index);
            if (at == chars.end())
                continue;
            const int gi = int(at - chars.begin());
            // x is the middle of the glyph and y lies half an ascent above the baseline. With a
            // line origin of (0, 20), an anchor of 10, a width of 8 and an ascent of 12, the point
            // is (14, 14).
            const juce::TextLayout::Glyph &g = run->glyphs.getReference(gi);
            *x = line.lineOrigin.x + g.anchor.x + g.width / 2.0;
            *y = line.lineOrigin.y - line.ascent / 2.0;
            return 1;
        }
    }
    return 0;
}

// Presses at (px, py) and releases at (rx, ry) with two listeners, A and B, added in that order.
// heard gets their calls in the order they came, joined by "|", or an empty string when no link
// was reported.
KIV_EXPORT void kiv_widgets_test_hypertext_click(kiv_widgets_test_hypertext *h, double px, double py, double rx,
                                                 double ry, int clear_between, char *heard, int size)
{
    struct Recorder final : HypertextComponent::Listener {
        juce::String name, *log;
        void linkClicked(HypertextComponent *, const juce::String &target) override
        {
            if (log->isNotEmpty())
                *log << "|";
            *log << name << ":" << target;
        }
    };
    juce::String log;
    Recorder a, b;
    a.name = "A";
    a.log = &log;
    b.name = "B";
    b.log = &log;
    h->text->addListener(&a);
    h->text->addListener(&b);
    h->text->mouseDown(mouse_at(*h->text, float(px), float(py), true));
    // Clearing here takes the links away while the button is down, so the release meets a text
    // that no longer holds the pressed link.
    if (clear_between)
        kiv_widgets_test_hypertext_clear(h);
    h->text->mouseUp(mouse_at(*h->text, float(rx), float(ry), false));
    // Both recorders live on this stack frame, so they must be off the component's list before the
    // return.
    h->text->removeListener(&a);
    h->text->removeListener(&b);
    copy_out(log, heard, size);
}

KIV_EXPORT void kiv_widgets_test_hypertext_bounds(kiv_widgets_test_hypertext *h, int *w, int *hgt, double *layout_w)
{
    *w = h->text->getWidth();
    *hgt = h->text->getHeight();
    *layout_w = h->text->layout().getWidth();
}

KIV_EXPORT int kiv_widgets_test_hypertext_bar(kiv_widgets_test_hypertext *h)
{
    // This is the thickness the viewport would use, whether or not a scroll bar is showing;
    // without a viewport it is 0.
    return h->holder ? h->holder->getScrollBarThickness() : 0;
}

// ---- the find bar ----

KIV_EXPORT int kiv_widgets_test_findbar_field_width(int w, int next, int done, int select_all, int prev)
{
    return FindComponent::searchFieldWidth(w, next, done, select_all, prev);
}

// Writes 12 ints: the field's width, then x and width for select all, previous, next and done,
// then the done button's y, the bar's height and whether select all is shown.
KIV_EXPORT void kiv_widgets_test_findbar_layout(int width, int show_select_all, int *out)
{
    FindComponent bar(show_select_all != 0);
    // Only the width is set by the caller; the height is the one the bar gave itself.
    bar.setSize(width, bar.getHeight());
    const juce::Button *buttons[] = {&bar.selectAllButton(), &bar.prevButton(), &bar.nextButton(), &bar.doneButton()};
    int n = 0;
    out[n++] = bar.searchField().getWidth();
    for (const juce::Button *b : buttons) {
        out[n++] = b->getX();
        out[n++] = b->getWidth();
    }
    out[n++] = bar.doneButton().getY();
    out[n++] = bar.getHeight();
    // Shown means both a child of this bar and flagged visible, so a button that was left out of
    // the bar gives 0 too.
    out[n++] = bar.selectAllButton().getParentComponent() == &bar && bar.selectAllButton().isVisible();
}

// Does one user action on a fresh bar whose messages go to owner. A name that is not in the list
// does nothing beyond the pump.
KIV_EXPORT void kiv_widgets_test_findbar_action(void *owner, const char *action)
{
    FindComponent bar(true);
    bar.setSize(600, bar.getHeight());
    // The owner is set before the action, so whatever the action sends has somewhere to go.
    bar.setOwner(owner);
    const juce::String a(action ? action : "");
    juce::TextEditor &ed = *bar.searchField().getTextEditor();
    if (a == "type")
        ed.insertTextAtCaret("abc");
    else if (a == "return")
        ed.keyPressed(juce::KeyPress(juce::KeyPress::returnKey));
    else if (a == "escape")
        ed.keyPressed(juce::KeyPress(juce::KeyPress::escapeKey));
    else if (a == "done")
        bar.doneButton().triggerClick();
    else if (a == "selectall")
        bar.selectAllButton().triggerClick();
    else if (a == "prev")
        bar.prevButton().triggerClick();
    else if (a == "next")
        bar.nextButton().triggerClick();
    else if (a == "label1")
        bar.topResults().mouseDown(mouse_at(bar.topResults(), 1, 1, true));
    else if (a == "label2")
        bar.subpatcherResults().mouseDown(mouse_at(bar.subpatcherResults(), 1, 1, true));
    // Button clicks and typed text are delivered later, so they must run while the bar still
    // exists.
    pump();
}

KIV_EXPORT void kiv_widgets_test_findbar_facts(int *flags_first, int *flags_set, int *empty_width, int *text_width,
                                               int *kept_height, int *refit_width)
{
    // The first flags are read before anything is set and so show the bar's default; the second
    // reading shows whether the set value is kept.
    FindComponent bar(true);
    *flags_first = bar.getFindFlags();
    bar.setFindFlags(5);
    *flags_set = bar.getFindFlags();
    FindComponentLabel label("l", "", &bar);
    // The label is fitted empty first and then with text, so the two widths can be compared.
    label.resizeToFitText(20);
    *empty_width = label.getWidth();
    label.setText("12 found", juce::dontSendNotification);
    label.resizeToFitText(20);
    *text_width = label.getWidth();
    // Sets a height of 30 and then passes -1, so the last two results show what a negative height
    // does to a label already fitted at 30.
    label.resizeToFitText(30);
    label.resizeToFitText(-1);
    *kept_height = label.getHeight();
    *refit_width = label.getWidth();
}

KIV_EXPORT void kiv_widgets_test_findbar_enabled(int *out, int *unselected)
{
    FindComponent bar(true);
    bar.setSize(600, bar.getHeight());
    bar.setResultButtonsEnabled(false);
    out[0] = bar.selectAllButton().isEnabled();
    out[1] = bar.prevButton().isEnabled();
    out[2] = bar.nextButton().isEnabled();
    out[3] = bar.doneButton().isEnabled();
    // The field and the editor inside it are both checked, since enabling is a separate flag on
    // each component.
    out[4] = bar.searchField().isEnabled() && bar.searchField().getTextEditor()->isEnabled();
    juce::TextEditor &ed = *bar.searchField().getTextEditor();
    ed.setText("find me", false);
    // The caret goes to the start with nothing selected, so a selection found afterwards can only
    // come from focusSearchField.
    ed.setCaretPosition(0);
    bar.focusSearchField(false);
    *unselected = ed.getHighlightedRegion().isEmpty();
}

// ---- the clearable field ----

KIV_EXPORT void kiv_widgets_test_clearable(int icon, int clear, int w, int h, const char *text, int px, int py,
                                           int rx, int ry, kiv_widgets_test_clearable_result *out)
{
    // Counts text changes. It is added after the starting text has settled, so it hears only what
    // the click causes.
    struct Counter final : juce::TextEditor::Listener {
        int n = 0;
        void textEditorTextChanged(juce::TextEditor &) override { n++; }
    } counter;
    ClearableTextEditor field(false);
    field.setSearchIcon(icon != 0);
    if (clear)
        field.enableClearButton();
    field.setSize(w, h);
    // setSize runs resized() only when the size really changes, so the layout is also run by hand
    // after the icon and the clear button are chosen.
    field.resized();
    field.getTextEditor()->setText(kiv::platform::toolkit_text(text ? text : ""), false);
    // Lets anything queued by the set-up run before the counter is listening.
    pump();
    field.getTextEditor()->addListener(&counter);
    // Press and release have their own points, so a press on the clear button that is let go
    // elsewhere can be tried too.
    field.mouseDown(mouse_at(field, float(px), float(py), true));
    field.mouseUp(mouse_at(field, float(rx), float(ry), false));
    // Change messages are posted, so they must run before the counter is taken off and the result
    // read.
    pump();
    field.getTextEditor()->removeListener(&counter);
    // sizeof gives the buffer's size here only because text is an array inside the result struct;
    // a pointer member would break this.
    copy_out(field.getTextEditor()->getText(), out->text, int(sizeof out->text));
    out->changes = counter.n;
    const juce::Rectangle<int> r = field.getTextEditor()->getBounds();
    out->editor[0] = r.getX();
    out->editor[1] = r.getY();
    out->editor[2] = r.getWidth();
    out->editor[3] = r.getHeight();
    out->radius = field.cornerRadius();
}

// Reads the Tab stop that follows plain1 three times: at first, after a click in the middle field,
// and after that field loses focus by Tab.
KIV_EXPORT void kiv_widgets_test_unfocused_tab(char *first, char *after_click, char *after_loss, int size)
{
    juce::Component box;
    box.setFocusContainerType(juce::Component::FocusContainerType::keyboardFocusContainer);
    box.setSize(300, 100);
    juce::TextEditor plain1("plain1"), plain2("plain2");
    ClearableTextEditor field(true);
    // The inner editor gets a name, because the traverser returns the editor and not the field
    // around it.
    field.getTextEditor()->setName("unfocused");
    plain1.setBounds(0, 0, 100, 20);
    field.setBounds(0, 30, 100, 20);
    plain2.setBounds(0, 60, 100, 20);
    box.addAndMakeVisible(plain1);
    box.addAndMakeVisible(field);
    box.addAndMakeVisible(plain2);
    // A new traverser is made for each reading. The answer is "unfocused" when Tab stops at the
    // middle field, "plain2" when it passes over it and "none" when there is no next stop.
    auto next_name = [&]() {
        std::unique_ptr<juce::ComponentTraverser> t = box.createKeyboardFocusTraverser();
        juce::Component *c = t->getNextComponent(&plain1);
        return c ? c->getName() : juce::String("none");
    };
    copy_out(next_name(), first, size);
    juce::TextEditor &unfocused = *field.getTextEditor();
    unfocused.mouseDown(mouse_at(unfocused, 5, 5, true));
    unfocused.mouseUp(mouse_at(unfocused, 5, 5, false));
    copy_out(next_name(), after_click, size);
    // The loss of focus is called by hand, because without a window no real focus moves.
    unfocused.focusLost(juce::Component::focusChangedByTabKey);
    copy_out(next_name(), after_loss, size);
}

// ---- the close button ----

KIV_EXPORT void kiv_widgets_test_closebutton_focus(int *wants, int *click_grabs, int *to_front, int *tab_reaches)
{
    CloseButton b("Done");
    *wants = b.getWantsKeyboardFocus();
    *click_grabs = b.getMouseClickGrabsKeyboardFocus();
    *to_front = b.isBroughtToFrontOnMouseClick();
    juce::Component box;
    box.setFocusContainerType(juce::Component::FocusContainerType::keyboardFocusContainer);
    box.setSize(200, 50);
    juce::TextEditor field("field");
    field.setBounds(0, 0, 100, 20);
    b.setBounds(110, 0, 13, 13);
    box.addAndMakeVisible(field);
    box.addAndMakeVisible(b);
    // Both directions are tried, so the result does not depend on where the button stands in the
    // Tab order.
    std::unique_ptr<juce::ComponentTraverser> t = box.createKeyboardFocusTraverser();
    *tab_reaches = t->getNextComponent(&field) == &b || t->getPreviousComponent(&field) == &b;
}

KIV_EXPORT void kiv_widgets_test_closebutton_click(void *box)
{
    CloseButton b("", box);
    // The click is posted, so the pump has to run before the button goes out of scope.
    b.triggerClick();
    pump();
}

KIV_EXPORT void kiv_widgets_test_button_click(void *component)
{
    // The pointer must have been a juce::Component * when it became void *. Null, or a component
    // that is not a button, does nothing.
    if (auto *b = dynamic_cast<juce::Button *>(static_cast<juce::Component *>(component))) {
        b->triggerClick();
        pump();
    }
}

KIV_EXPORT void kiv_widgets_test_component_free(void *component)
{
    // Deletes through the virtual destructor, which also takes the component out of its parent.
    // The caller must own it, or the owner would delete it again.
    delete static_cast<juce::Component *>(component);
}

KIV_EXPORT int kiv_widgets_test_is_closebutton(void *component)
{
    // A close button that is hidden or that wants keyboard focus gives 0, as do null and other
    // components.
    auto *b = dynamic_cast<CloseButton *>(static_cast<juce::Component *>(component));
    return b && b->isVisible() && !b->getWantsKeyboardFocus();
}

// ---- the message bar ----

KIV_EXPORT kiv_widgets_test_messagebar *kiv_widgets_test_messagebar_new(int width)
{
    auto *b = new kiv_widgets_test_messagebar;
    // Only the width comes from the caller; the bar keeps its own height.
    b->bar.setSize(width, b->bar.getHeight());
    return b;
}

KIV_EXPORT void kiv_widgets_test_messagebar_free(kiv_widgets_test_messagebar *b)
{
    delete b;
}

KIV_EXPORT int kiv_widgets_test_messagebar_set(kiv_widgets_test_messagebar *b, const char *title, const char *message,
                                               const char *link, const char *url, const char *key,
                                               const char *checkbox)
{
    // Null strings become empty ones, while a null key stays null, which means no key, and is not
    // made into a symbol.
    auto t = [](const char *s) { return kiv::platform::toolkit_text(s ? s : ""); };
    return b->bar.setMessage(t(title), t(message), t(link), t(url), key ? gensym(key) : nullptr, t(checkbox)) ? 1
                                                                                                             : 0;
}

KIV_EXPORT void kiv_widgets_test_messagebar_parts(kiv_widgets_test_messagebar *b, int *link, int *checkbox,
                                                  char *checkbox_text, int size)
{
    *link = b->bar.linkButton() != nullptr;
    *checkbox = b->bar.checkBox() != nullptr;
    // Without a check box the text is empty, so checkbox_text is written in both cases.
    copy_out(b->bar.checkBox() ? b->bar.checkBox()->getButtonText() : juce::String(), checkbox_text, size);
}

KIV_EXPORT void kiv_widgets_test_messagebar_check(kiv_widgets_test_messagebar *b)
{
    // With no check box in the bar there is nothing to click and the call returns at once.
    if (CheckBoxToggleButton *c = b->bar.checkBox()) {
        c->triggerClick();
        pump();
    }
}

KIV_EXPORT void kiv_widgets_test_messagebar_link(kiv_widgets_test_messagebar *b)
{
    if (KivHyperlinkButton *l = b->bar.linkButton()) {
        // A click on the link may reach the launcher, so a test puts its own in place first.
        l->triggerClick();
        pump();
    }
}

KIV_EXPORT void kiv_widgets_test_messagebar_mouse(kiv_widgets_test_messagebar *b, int kind, int x, int y)
{
    // kind 0 is a press, 1 a drag and 2 a release; the button counts as held for the first two.
    const juce::MouseEvent e = mouse_at(b->bar, float(x), float(y), kind != 2);
    if (kind == 0)
        b->bar.mouseDown(e);
    else if (kind == 1)
        b->bar.mouseDrag(e);
    else
        b->bar.mouseUp(e);
}

KIV_EXPORT void kiv_widgets_test_messagebar_listen(kiv_widgets_test_messagebar *b, const char *name)
{
    // The array owns the recorder, so it lives as long as the fixture. Listening twice under one
    // name makes two recorders, and both write to the log.
    auto *r = b->recorders.add(new kiv_widgets_test_messagebar::Recorder);
    r->name = name;
    r->log = &b->log;
    b->bar.addListener(r);
}

KIV_EXPORT void kiv_widgets_test_messagebar_heard(kiv_widgets_test_messagebar *b, char *out, int size)
{
    copy_out(b->log, out, size);
    // The log is emptied after the copy, so each call reports only what was heard since the one
    // before.
    b->log.clear();
}

KIV_EXPORT void kiv_widgets_test_messagebar_paint(kiv_widgets_test_messagebar *b, kiv_graphics_test_image *img)
{
    // Calls paint() alone, so child components such as the link and the check box are not drawn.
    b->bar.paint(graphics_of(img));
}

// ---- the check box ----

KIV_EXPORT void kiv_widgets_test_checkbox(kiv_graphics_test_image *img, double f, const char *colour, int on,
                                          int disabled, const char *text, int *indent)
{
    juce::Graphics &g = graphics_of(img);
    const juce::Rectangle<int> area = g.getClipBounds();
    // The parent is there so that the box can also be disabled through it.
    juce::Component parent;
    parent.setSize(area.getWidth(), area.getHeight());
    CheckBoxToggleButton box(kiv::platform::toolkit_text(text ? text : ""));
    box.setFont(juce::Font("DejaVu Sans", float(f), juce::Font::plain));
    box.colourName = gensym(colour ? colour : "");
    box.setToggleState(on != 0, juce::dontSendNotification);
    box.setBounds(area);
    parent.addAndMakeVisible(box);
    // 1 disables the box itself and 2 its parent. A toolkit component counts as disabled when its
    // parent is, so both should reach the painting.
    if (disabled == 1)
        box.setEnabled(false);
    else if (disabled == 2)
        parent.setEnabled(false);
    // Painted as if the mouse were over it and no button were held.
    box.paintButton(g, true, false);
    *indent = box.getTextIndent();
}

// ---- the chrome ----

KIV_EXPORT kiv_widgets_test_chrome *kiv_widgets_test_chrome_new(int ours, int w, int h)
{
    auto *c = new kiv_widgets_test_chrome;
    if (ours)
        c->look = std::make_unique<KivLookAndFeel>();
    else
        c->look = std::make_unique<juce::LookAndFeel_V4>();
    // The children inherit this look from the frame, so it is set once and not on each component.
    c->frame.setLookAndFeel(c->look.get());
    c->frame.setSize(w, h);
    for (int i = 0; i < 12; i++)
        c->tabs.addTab("Patcher " + juce::String(i + 1), juce::Colours::lightgrey, -1);
    // The false keeps the tab bar from sending a change message.
    c->tabs.setCurrentTabIndex(0, false);
    c->tabs.setBounds(0, 0, w, 24);
    c->frame.addAndMakeVisible(c->tabs);
    c->top.addDefaultItems(c->items);
    c->bottom.addDefaultItems(c->items);
    c->top.setBounds(0, 24, w, 30);
    c->bottom.setBounds(0, h - 30, w, 30);
    c->frame.addAndMakeVisible(c->top);
    c->frame.addAndMakeVisible(c->bottom);

    // ours: the bars themselves; the peer: their toolkit parts at the same places
    FindComponent find(true);
    // The rows stack from the top: tabs 0 to 24, toolbar to 54, find bar to 80, message bar to
    // 106. The second toolbar takes the last 30 pixels of the frame.
    find.setBounds(0, 54, w, 26);
    find.setTopResultsText("3 found");
    find.setSubpatcherResultsText("1 in subpatchers");
    MessageBarComponent message;
    message.setBounds(0, 80, w, 26);
    // These two local bars are built in both cases. Ours takes only their bounds; the peer copies
    // the places of their children, so the bars must be filled before that. They go away at the
    // return.
    message.setMessage("Error", "the object could not be made", "Details", "http://example.org/",
                       gensym("chromebench_never"), "");
    if (ours) {
        c->find = std::make_unique<FindComponent>(true);
        c->find->setBounds(find.getBounds());
        c->find->setTopResultsText("3 found");
        c->find->setSubpatcherResultsText("1 in subpatchers");
        c->message = std::make_unique<MessageBarComponent>();
        c->message->setBounds(message.getBounds());
        c->message->setMessage("Error", "the object could not be made", "Details", "http://example.org/",
                               gensym("chromebench_never"), "");
        c->frame.addAndMakeVisible(*c->find);
        c->frame.addAndMakeVisible(*c->message);
    } else {
        for (juce::Component *bar : {static_cast<juce::Component *>(&find), static_cast<juce::Component *>(&message)}) {
            // Holders and parts go into the same owning array, although the parts are also
            // children of their holder.
            auto *holder = c->peerParts.add(new juce::Component);
            holder->setBounds(bar->getBounds());
            c->frame.addAndMakeVisible(holder);
            for (juce::Component *part : bar->getChildren()) {
                juce::Component *p = c->peerParts.add(peer_of(part));
                p->setBounds(part->getBounds());
                p->setVisible(part->isVisible());
                // addChildComponent leaves the visible flag as it was just copied;
                // addAndMakeVisible would show parts that the real bar keeps hidden.
                holder->addChildComponent(p);
            }
        }
    }
    return c;
}

KIV_EXPORT void kiv_widgets_test_chrome_paint(kiv_widgets_test_chrome *c, kiv_graphics_test_image *img)
{
    // Paints the frame with its children, unlike a plain paint() call. The true ignores the
    // frame's own alpha.
    if (c && img)
        c->frame.paintEntireComponent(graphics_of(img), true);
}

KIV_EXPORT void kiv_widgets_test_chrome_free(kiv_widgets_test_chrome *c)
{
    if (!c)
        return;
    // The parts are taken out of their parents before the delete, which does not delete them, and
    // the frame lets go of the look before the look is destroyed. Ownership lies with the struct's
    // members.
    c->frame.removeAllChildren();
    for (juce::Component *p : c->peerParts)
        p->removeAllChildren();
    c->frame.setLookAndFeel(nullptr);
    delete c;
}

KIV_EXPORT long kiv_widgets_test_theme_lookups(void)
{
    return theme_colour_lookups();
}


// ---- the message bubble and the popup bubble ----

namespace {

// A stand-in screen: a parent of 1000 x 800 at the origin, off the desktop.
// A 1000 x 800 parent standing for the screen (and one display of that size
// while it lives), with a 40 x 20 target at 300, 300.
struct Screen {
    juce::Component parent;
    juce::Component target;
    Screen()
    {
        // The display is set before anything is placed, so that placing is worked out against it
        // and not against the real screen.
        const std::vector<DisplayArea> one{{{0, 0, 1000, 800}, {0, 0, 1000, 800}, 1.0}};
        set_test_displays(&one);
        parent.setBounds(0, 0, 1000, 800);
        target.setBounds(300, 300, 40, 20);
        parent.addAndMakeVisible(target);
    }
    // Ends the test display whoever set it, so two of these must not overlap in time.
    ~Screen() { set_test_displays(nullptr); }
};

// Writes x, y, width and height, relative to the component's parent; out needs room for four ints.
void bounds_out(const juce::Component &c, int *out)
{
    out[0] = c.getX();
    out[1] = c.getY();
    out[2] = c.getWidth();
    out[3] = c.getHeight();
}

} // namespace

// Writes 13 ints about a new bubble, or a popup bubble when popup is set. The box is declared
// before the bubble and so outlives it.
KIV_EXPORT void kiv_widgets_test_bubble_settings(int popup, int *out)
{
    juce::Component box;
    std::unique_ptr<MyBubbleMessageComponent> b;
    if (popup)
        b = std::make_unique<PopupComponent>(&box);
    else
        b = std::make_unique<MyBubbleMessageComponent>();
    bool self = false, children = false;
    b->getInterceptsMouseClicks(self, children);
    out[0] = self;
    out[1] = children;
    out[2] = b->activityIndicator() != nullptr;
    out[3] = b->fadeInTime();
    out[4] = b->fadeOutTime();
    out[5] = b->timeout();
    out[6] = b->targetGap();
    out[7] = b->extraFlag;
    out[8] = b->isOnDesktop();
    out[9] = b->isAlwaysOnTop();
    out[10] = int(std::lround(b->font().getHeight()));
    out[11] = b->font().isBold();
    ActivityIndicator *first = b->activityIndicator();
    b->createActivityIndicator(juce::Colours::red, juce::Colours::blue, true);
    // Gives 1 when there was no indicator at first, or when the second create call left the same
    // object in place.
    out[12] = first == nullptr || b->activityIndicator() == first;
}

KIV_EXPORT void kiv_widgets_test_bubble_content(const char *text, int indicator, int *out)
{
    MyBubbleMessageComponent b;
    if (indicator)
        b.createActivityIndicator(juce::Colours::red, juce::Colours::blue, false);
    b.setMessage(kiv::platform::toolkit_text(text));
    b.getContentSize(out[0], out[1]);
    // Text width and line height are rounded up, so comparing them with the content size shows how
    // much room the bubble adds around a single line.
    out[2] = int(std::ceil(b.font().getStringWidthFloat(b.message())));
    out[3] = int(std::ceil(b.font().getHeight()));
    out[4] = b.isWrapped();
}

KIV_EXPORT void kiv_widgets_test_bubble_paint(kiv_graphics_test_image *img, const char *text, kiv_uint32 text_argb,
                                              int lit, int *out)
{
    Screen screen;
    PopupComponent b(&screen.target);
    screen.parent.addAndMakeVisible(b);
    b.setTextColour(juce::Colour(text_argb));
    b.setMessage(kiv::platform::toolkit_text(text));
    b.setPosition(screen.target.getScreenBounds());
    b.flash();
    // flash() is followed by a tick called by hand, which puts the indicator out without waiting
    // for the timer.
    if (!lit)
        b.activityIndicator()->timerCallback();
    b.paintEntireComponent(graphics_of(img), true);
    int w = 0, h = 0;
    b.getContentSize(w, h);
    out[0] = b.getWidth();
    out[1] = b.getHeight();
    // The content rectangle is in the bubble's own coordinates, so it can be laid over the painted
    // image as it is.
    const juce::Rectangle<int> content = b.contentRect().toNearestInt();
    out[2] = content.getX();
    out[3] = content.getY();
    out[4] = content.getWidth();
    out[5] = content.getHeight();
}

// Walks bubbles through moves, hiding and deletion of their targets and writes 17 ints. 0 to 9 are
// about following, 10 and 11 about a target that is hidden or deleted, 12 to 15 about a hovered
// popup and 16 about a null target.
KIV_EXPORT void kiv_widgets_test_bubble_follow(int *out)
{
    Screen screen;
    auto *b = new MyBubbleMessageComponent;
    // The bubble may be deleted during the test, so its life is watched through a SafePointer,
    // which turns null when the component goes.
    juce::Component::SafePointer<juce::Component> alive(b);
    screen.parent.addChildComponent(b);
    b->setMessage("value 12");
    out[0] = b->showFor(&screen.target);
    bounds_out(*b, out + 1);
    // Entries 1 to 4 hold the bounds beside the target at (300, 300), 5 to 8 those after this
    // move, with no further showFor.
    screen.target.setTopLeftPosition(600, 100);
    bounds_out(*b, out + 5);

    juce::Component second;
    second.setBounds(100, 600, 40, 20);
    screen.parent.addAndMakeVisible(second);
    b->showFor(&second);
    const juce::Rectangle<int> before = b->getBounds();
    // The bubble now belongs to the second target, so moving the first should leave it where it
    // is; entry 9 is 1 then.
    screen.target.setTopLeftPosition(300, 300);
    out[9] = b->getBounds() == before;
    second.setVisible(false);
    out[10] = alive != nullptr;

    {
        auto *target = new juce::Component;
        target->setBounds(500, 500, 30, 30);
        screen.parent.addAndMakeVisible(target);
        auto *c = new MyBubbleMessageComponent;
        juce::Component::SafePointer<juce::Component> lives(c);
        screen.parent.addChildComponent(c);
        c->showFor(target);
        delete target;
        // Read through the SafePointer, because c itself may already be dangling once its target
        // has been deleted.
        out[11] = lives != nullptr;
    }

    auto *p = new PopupComponent(&screen.target);
    juce::Component::SafePointer<juce::Component> popupAlive(p);
    screen.parent.addChildComponent(p);
    p->showFor(&screen.target);
    // Enter and exit are called directly, and the timer is looked at after each to see whether
    // hovering holds the popup open.
    p->mouseEnter(mouse_at(*p, 2, 2, false));
    out[13] = p->isTimerRunning();
    out[15] = p->isHovered();
    p->mouseExit(mouse_at(*p, 2, 2, false));
    out[14] = p->isTimerRunning() ? p->getTimerInterval() : 0;
    // Ends the wait by hand, so that entry 12 can tell whether the popup outlives its timeout.
    p->timerCallback();
    out[12] = popupAlive != nullptr;

    auto *n = new MyBubbleMessageComponent;
    n->showFor(&screen.target);
    // The && stops at a failed first half, so target() is read only when showFor(nullptr) has
    // returned false.
    out[16] = !n->showFor(nullptr) && n->target() == nullptr;
    delete n;
}

} // extern "C"

namespace {

// A "value 12" bubble placed by place on one 1280 x 1024 display: its tip and
// body in screen coordinates.
template <class Place>
void placed(int arrow, int *out, Place &&place)
{
    // The display has to be in place before the callback runs, since the callback is what
    // positions the bubble.
    const std::vector<DisplayArea> one{{{0, 0, 1280, 1024}, {0, 0, 1280, 1024}, 1.0}};
    set_test_displays(&one);
    MyBubbleMessageComponent b;
    b.setArrow(arrow != 0);
    b.setMessage("value 12");
    place(b);
    const juce::Point<int> origin = b.getPosition();
    // tip() and contentRect() are relative to the bubble. It has no parent here, so adding its
    // position gives screen coordinates.
    out[0] = origin.x + int(std::lround(b.tip().x));
    out[1] = origin.y + int(std::lround(b.tip().y));
    const juce::Rectangle<int> body = b.contentRect().toNearestInt() + origin;
    out[2] = body.getX();
    out[3] = body.getY();
    out[4] = body.getWidth();
    out[5] = body.getHeight();
    set_test_displays(nullptr);
}

juce::Rectangle<int> rect_of(const kiv_rect *r)
{
    // Position and size are rounded separately: x 10.4 with width 20.4 becomes 10 and 20, so the
    // right edge is 30.
    return juce::Rectangle<double>(r->x, r->y, r->width, r->height).toNearestInt();
}

} // namespace

extern "C" {

KIV_EXPORT void kiv_widgets_test_bubble_place(const kiv_rect *target, int arrow, int *out)
{
    placed(arrow, out, [target](MyBubbleMessageComponent &b) { b.setPosition(rect_of(target)); });
}

KIV_EXPORT void kiv_widgets_test_bubble_near(int x, int y, const kiv_rect *target, int allowed, int alternative,
                                             int *out)
{
    placed(1, out, [=](MyBubbleMessageComponent &b) {
        // The allowed side and the alternative placement are set before the position, which is
        // worked out from them. The target pointer stays valid, as placed() runs the callback
        // before it returns.
        b.setAllowedSide(allowed);
        b.setAlternativePlacement(alternative != 0);
        b.setPositionNearPoint(x, y, rect_of(target));
    });
}

KIV_EXPORT void *kiv_widgets_test_popup_bubble(struct kiv_popup *p, char *text, int size, void **box)
{
    PopupComponent *b = kiv_popup_bubble(p);
    // A null handle or a bubble that has gone gives an empty text, a null box and a null result.
    copy_out(b ? b->message() : juce::String(), text, size);
    if (box)
        *box = b ? b->box() : nullptr;
    return b;
}

KIV_EXPORT int kiv_widgets_test_popups_at(void *component, char *text, int size)
{
    int n = 0;
    juce::String last;
    // Counts the popups made for this component. With several, text gets the message of the last
    // one in the list; with none it is empty.
    for (PopupComponent *b : PopupComponent::all())
        if (b->box() == component) {
            n++;
            last = b->message();
        }
    copy_out(last, text, size);
    return n;
}

KIV_EXPORT void kiv_widgets_test_component_setvisible(void *component, int visible)
{
    static_cast<juce::Component *>(component)->setVisible(visible != 0);
}

KIV_EXPORT void kiv_widgets_test_bubbles_offdesktop(int off)
{
    bubbles_keep_off_desktop(off != 0);
}

// Holds both sides of a timing comparison. The plain side also uses the bubble, but only for its
// font, so both sides measure the same text in the same type.
struct kiv_widgets_test_bubble_bench {
    bool ours = false;
    juce::String text;
    MyBubbleMessageComponent bubble;
    juce::Component plain;
    juce::Rectangle<int> target{300, 300, 40, 20};
};

KIV_EXPORT kiv_widgets_test_bubble_bench *kiv_widgets_test_bubble_bench_new(int ours, const char *text)
{
    const std::vector<DisplayArea> one{{{0, 0, 1280, 1024}, {0, 0, 1280, 1024}, 1.0}};
    // The display stays set from here until the matching free call, so the runs in between do not
    // pay for setting it.
    set_test_displays(&one);
    auto *b = new kiv_widgets_test_bubble_bench;
    b->ours = ours != 0;
    b->text = kiv::platform::toolkit_text(text);
    return b;
}

KIV_EXPORT void kiv_widgets_test_bubble_bench_run(kiv_widgets_test_bubble_bench *b)
{
    if (b->ours) {
        b->bubble.setMessage(b->text);
        b->bubble.setPosition(b->target);
        return;
    }
    // The plain side lays out the text with the toolkit alone, with the bubble's wrap width, and
    // sets the bounds of an ordinary component.
    juce::AttributedString s(b->text);
    s.setFont(b->bubble.font());
    s.setColour(juce::Colours::black);
    s.setJustification(juce::Justification::centredLeft);
    s.setWordWrap(juce::AttributedString::byWord);
    juce::TextLayout layout;
    layout.createLayout(s, float(MyBubbleMessageComponent::kWrapWidth));
    // A layout of 50.2 x 15.1 beside the target at (300, 300, 40, 20) gives the bounds 356, 300,
    // 67, 32.
    b->plain.setBounds(b->target.getRight() + 16, b->target.getY(), int(std::ceil(layout.getWidth())) + 16,
                       int(std::ceil(layout.getHeight())) + 16);
}

KIV_EXPORT void kiv_widgets_test_bubble_bench_free(kiv_widgets_test_bubble_bench *b)
{
    delete b;
    set_test_displays(nullptr);
}

// Owns the box, but only watches the bubble, which can go away before the struct does.
struct kiv_widgets_test_popup {
    std::unique_ptr<juce::Component> box;
    juce::Component::SafePointer<PopupComponent> bubble;
};

KIV_EXPORT kiv_widgets_test_popup *kiv_widgets_test_popup_new(void *parent, int x, int y, int w, int h)
{
    auto *p = new kiv_widgets_test_popup;
    p->box = std::make_unique<juce::Component>();
    p->box->setBounds(x, y, w, h);
    // parent must be a live juce::Component, and x and y are relative to it.
    static_cast<juce::Component *>(parent)->addAndMakeVisible(*p->box);
    p->bubble = new PopupComponent(p->box.get());
    return p;
}

KIV_EXPORT int kiv_widgets_test_popup_show(kiv_widgets_test_popup *p, const char *text)
{
    // Gives 0 when the bubble has gone, without making a new one.
    return p->bubble ? p->bubble->show(kiv::platform::toolkit_text(text)) : 0;
}

KIV_EXPORT void kiv_widgets_test_popup_state(kiv_widgets_test_popup *p, int *out, char *text, int size)
{
    PopupComponent *b = p->bubble.getComponent();
    out[0] = b != nullptr;
    out[1] = b && b->isOnDesktop();
    out[2] = b && b->isVisible();
    juce::ComponentPeer *peer = b ? b->getPeer() : nullptr;
    // Stays 0 when the bubble has no native window, which covers a bubble that has gone.
    out[3] = peer ? int(reinterpret_cast<juce::pointer_sized_uint>(peer->getNativeHandle())) : 0;
    out[4] = juce::Desktop::getInstance().getNumComponents();
    out[5] = 0;
    if (b) {
        const juce::Rectangle<int> box = p->box->getScreenBounds(), r = b->getScreenBounds();
        // The largest of the four edge distances is the gap between box and bubble: a box ending
        // at x 340 and a bubble starting at 350 on the same row give 10. Touching edges give 0 and
        // an overlap a negative number.
        out[5] = std::max({box.getX() - r.getRight(), r.getX() - box.getRight(), box.getY() - r.getBottom(),
                           r.getY() - box.getBottom()});
    }
    copy_out(b ? b->message() : juce::String(), text, size);
}

KIV_EXPORT void kiv_widgets_test_popup_bounds(kiv_widgets_test_popup *p, int *out)
{
    PopupComponent *b = p->bubble.getComponent();
    // Four zeros stand for a bubble that has gone.
    const juce::Rectangle<int> r = b ? b->getScreenBounds() : juce::Rectangle<int>();
    out[0] = r.getX();
    out[1] = r.getY();
    out[2] = r.getWidth();
    out[3] = r.getHeight();
}

KIV_EXPORT void kiv_widgets_test_popup_free(kiv_widgets_test_popup *p)
{
    // The SafePointer does not own the bubble, so it is deleted here, before the box it was made
    // for. If it has gone already, this deletes null, which does nothing.
    delete p->bubble.getComponent();
    delete p;
}

} // extern "C"
