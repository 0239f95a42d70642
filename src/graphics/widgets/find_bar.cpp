// The find bar: its parts, its layout and the messages to its owner.
#include "graphics/widgets/find_bar.h"

#include "graphics/lookandfeel/KivLookAndFeel.h"
#include "settings/translated.h"

#include <kiv/kiv_object.h>
#include <kiv/kiv_symbol.h>

#include <cmath>

namespace kiv::graphics {

// ---- result labels ----

FindComponentLabel::FindComponentLabel(const juce::String &name, const juce::String &text, FindComponent *bar)
    : juce::Label(name, text), bar_(bar)
{
    // resizeToFitText measures with this font, so a later change of font needs a new call to it.
    setFont(juce::Font(interface_font_name(), "Regular", 14.0f));
    setColour(juce::Label::textColourId, theme_colour("kivwindow_posttext"));
}

// A negative height keeps the present one. The text's width is rounded up so that a fraction of a
// pixel is not lost: height 20 and a text 41.3 wide give 20 + 6 + 42 = 68.
void FindComponentLabel::resizeToFitText(int height)
{
    if (height >= 0)
        setBounds(getX(), getY(), std::max(1, getWidth()), height);
    const int h = getHeight();
    setSize(h + 6 + int(std::ceil(getFont().getStringWidthFloat(getText()))), h);
}

void FindComponentLabel::mouseDown(const juce::MouseEvent &e)
{
    if (bar_)
        bar_->labelClicked(this, e);
}

// ---- the bar ----

FindComponent::FindComponent(bool showSelectAll) : showSelectAll_(showSelectAll)
{
    const juce::Colour background = theme_colour("toolbar_searchbar_background");
    const juce::Colour text = theme_colour("toolbar_searchbar_text");
    const juce::Colour hilite = theme_colour("toolbar_searchbar_hilite");
    const juce::Colour empty = theme_colour("toolbar_searchbar_emptytext");

    field_ = std::make_unique<ClearableTextEditor>(false);
    field_->setBackgroundColour(background);
    field_->setTextColour(text);
    field_->setHighlightColour(hilite);
    field_->setEmptyTextColour(empty);
    field_->enableClearButton();
    field_->setSearchIcon(false);
    field_->setVisible(true);
    // The bar listens to the inner editor directly; this is how typing, Return and Escape reach
    // the owner.
    field_->getTextEditor()->addListener(this);
    field_->setListener(this);
    field_->setIndents();

    // Makes a link button that reports to buttonClicked, which tells the buttons apart by pointer
    // and so does not depend on the translated text.
    auto link = [&](const char *word) {
        auto b = std::make_unique<UnderlinedButton>(string_from_translated_symbol(word));
        b->setColour(juce::HyperlinkButton::textColourId, text);
        b->addListener(this);
        return b;
    };
    selectAll_ = link("Select All");
    prev_ = link("Prev");
    next_ = link("Next");

    done_ = std::make_unique<CloseButton>(string_from_translated_symbol("Done"));
    done_->addListener(this);
    done_->repaint();

    top_ = std::make_unique<FindComponentLabel>(string_from_translated_symbol("TopResults"), juce::String(), this);
    sub_ = std::make_unique<FindComponentLabel>(string_from_translated_symbol("SubpatcherResults"), juce::String(),
                                                this);
    sub_->setFont(sub_->getFont().withStyle(sub_->getFont().getStyleFlags() | juce::Font::underlined));

    // Children added later lie in front. The close button comes last because resized() lets the
    // second result label run beneath it.
    addAndMakeVisible(top_.get());
    addAndMakeVisible(sub_.get());
    addAndMakeVisible(field_.get());
    if (showSelectAll_)
        addAndMakeVisible(selectAll_.get());
    addAndMakeVisible(prev_.get());
    addAndMakeVisible(next_.get());
    addAndMakeVisible(done_.get());
    // This must follow the creation of the parts: the change of height calls resized(), which uses
    // them without null checks.
    setBounds(0, 0, 0, 26);
}

FindComponent::~FindComponent()
{
    // field_ still exists here, since members are destroyed after this body.
    field_->getTextEditor()->removeListener(this);
}

juce::String FindComponent::getSearchText() const
{
    return field_->getTextEditor()->getText();
}

void FindComponent::focusSearchField(bool flag)
{
    if (!flag)
        return;
    juce::TextEditor *ed = field_->getTextEditor();
    // The end is a count of bytes, which is at least the count of characters, so the selection
    // reaches the end of the text for non-ASCII input too.
    ed->setHighlightedRegion({0, int(ed->getText().getNumBytesAsUTF8())});
    ed->grabKeyboardFocus();
}

// A hidden button stays alive and resized() still gives it a place, so the other links do not move
// and no new layout is needed.
void FindComponent::setShowSelectAll(bool show)
{
    showSelectAll_ = show;
    if (show)
        addAndMakeVisible(selectAll_.get());
    else
        removeChildComponent(selectAll_.get());
}

void FindComponent::setResultButtonsEnabled(bool enabled)
{
    selectAll_->setEnabled(enabled);
    next_->setEnabled(enabled);
    prev_->setEnabled(enabled);
}

// A new text changes the label's width, so the bar is laid out again.
void FindComponent::setTopResultsText(const juce::String &text)
{
    top_->setText(text, juce::dontSendNotification);
    resized();
}

void FindComponent::setSubpatcherResultsText(const juce::String &text)
{
    sub_->setText(text, juce::dontSendNotification);
    resized();
}

// The field gets a third of what the buttons and 40 pixels of gaps leave, held between 100 and
// 250. With button widths adding up to 148, a bar 800 wide gives (800 - 148 - 40) / 3 = 204, and
// one 400 wide gives 70, raised to 100.
int FindComponent::searchFieldWidth(int w, int next, int done, int selectAll, int prev)
{
    return juce::jlimit(100, 250, (w - next - done - selectAll - prev - 40) / 3);
}

void FindComponent::resized()
{
    const int w = getWidth(), h = getHeight(), hi = h - 6;
    const juce::Font font(interface_font_name(), "Bold", 14.0f);
    // The widths must be known before the field's width and the positions are worked out. The font
    // and height are set first because the fitting step measures with that font.
    for (UnderlinedButton *b : {selectAll_.get(), next_.get(), prev_.get()}) {
        b->setFont(font, false, juce::Justification(33));
        b->setSize(6, hi);
        b->changeWidthToFitText();
    }
    done_->setSize(13, 13);
    const int fw = searchFieldWidth(w, next_->getWidth(), done_->getWidth(), selectAll_->getWidth(), prev_->getWidth());
    field_->setSize(fw, hi);
    top_->resizeToFitText(hi);
    sub_->resizeToFitText(hi);
    done_->setTopLeftPosition(w - done_->getWidth() - 5, int(h / 2.0 - done_->getHeight() / 2.0));
    field_->setTopLeftPosition(5, 3);
    selectAll_->setTopLeftPosition(fw + 10, 3);
    prev_->setTopLeftPosition(selectAll_->getRight() + 5, 3);
    next_->setTopLeftPosition(prev_->getRight() + 5, 3);
    // The labels are placed from the right, the second one first because the other ends where it
    // begins. In a bar 26 high each label is 26 wider than its text, which keeps the text clear of
    // the close button at the right end.
    sub_->setTopLeftPosition(w - sub_->getWidth() - 5, 2);
    top_->setTopLeftPosition(sub_->getX() - top_->getWidth(), 2);
}

void FindComponent::paint(juce::Graphics &g)
{
    // Under another look and feel the bar paints no background.
    if (dynamic_cast<KivLookAndFeel *>(&getLookAndFeel()) == nullptr)
        return;
    g.reduceClipRegion(getLocalBounds());
    drawPatcherTabBarBackground(g, getWidth(), getHeight());
}

// Without an owner the message is dropped, so the parts may report before setOwner is called.
void FindComponent::send(const char *message)
{
    if (owner_)
        object_method(owner_, gensym(message));
}

void FindComponent::textEditorTextChanged(juce::TextEditor &)
{
    send("findtextchanged");
}

void FindComponent::textEditorReturnKeyPressed(juce::TextEditor &)
{
    send("findreturnkeypressed");
}

// Escape sends the same message as the close button, so the owner needs one handler for both.
void FindComponent::textEditorEscapeKeyPressed(juce::TextEditor &)
{
    send("finddoneclicked");
}

void FindComponent::buttonClicked(juce::Button *b)
{
    if (b == done_.get())
        send("finddoneclicked");
    else if (b == selectAll_.get())
        send("findselectallclicked");
    else if (b == prev_.get())
        send("findprevclicked");
    else if (b == next_.get())
        send("findnextclicked");
}

void FindComponent::labelClicked(FindComponentLabel *label, const juce::MouseEvent &)
{
    if (!owner_)
        return;
    const char *name = label == top_.get() ? "findresults1clicked" : label == sub_.get() ? "findresults2clicked" : nullptr;
    if (!name)
        return;
    using Method = void *(*)(void *, double, double);
    // The method is looked up and called through a typed pointer so that the coordinates travel as
    // doubles. The owner's method must take exactly these arguments; if it has none by that name,
    // the press is ignored.
    auto fn = reinterpret_cast<Method>(zgetfn(owner_, gensym(name)));
    if (!fn)
        return;
    // The owner gets the label's bottom left corner in screen coordinates: a label 20 high at
    // (900, 102) gives (900, 122).
    const juce::Point<int> corner = label->localPointToGlobal(juce::Point<int>(0, 0));
    fn(owner_, double(corner.x), double(corner.y + label->getHeight()));
}

} // namespace kiv::graphics
