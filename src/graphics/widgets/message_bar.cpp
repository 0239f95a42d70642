// The message bar: its texts, link and check box, its close square, and the
// "Don't show again" choice kept in the simple preferences.
#include "graphics/widgets/message_bar.h"

#include "settings/translated.h"

#include <kiv/kiv_dictionary.h>
#include <kiv/kiv_preferences.h>

#include <cmath>

namespace kiv::graphics {

namespace {

// A symbol with an empty name counts as no key, just like a null one.
bool key_given(kiv_symbol *key)
{
    return key && key->name && key->name[0];
}

} // namespace

MessageBarComponent::MessageBarComponent() : font_("Lato Regular", 14.0f, juce::Font::plain)
{
    setSize(0, 26);
}

MessageBarComponent::~MessageBarComponent() = default;

int MessageBarComponent::width_of(const juce::String &s, const juce::Font &f) const
{
    return int(std::ceil(f.getStringWidthFloat(s)));
}

int MessageBarComponent::getMessageWidth() const
{
    return width_of(message_, font_);
}

// The colon's width is counted even for an empty title, and paint() starts the message from this
// value.
int MessageBarComponent::getTitleWidth() const
{
    return width_of(title_, font_) + width_of(":", font_);
}

int MessageBarComponent::getTextWidth() const
{
    int w = getMessageWidth();
    if (title_.isNotEmpty())
        w += width_of(title_, font_) + width_of(":", font_);
    // The cap keeps a long message from pushing the link, placed 30 further on, past the right
    // edge: it starts at the bar's width less 6 at most.
    return std::min(w, getWidth() - 36);
}

// The gap on the right equals the gap above. A bar 600 by 26 gives y = 7 and x = 581, leaving 7
// pixels on the right; while pressed, the area moves by one pixel both ways.
juce::Rectangle<int> MessageBarComponent::getCloseButtonArea() const
{
    const int y = getHeight() / 2 - 6;
    const int x = getWidth() - (y + 12);
    const int more = pressedInside_ ? 1 : 0;
    return {x + more, y + more, 12, 12};
}

// Returns true when there is nothing to show: the message is empty, or the preferences hold a
// nonzero value under the key. The title and message are stored in either case.
bool MessageBarComponent::setMessage(const juce::String &title, const juce::String &message,
                                     const juce::String &linkText, const juce::String &urlText,
                                     kiv_symbol *dontShowKey, const juce::String &checkBoxText)
{
    title_ = title;
    message_ = message;
    bool suppressed = false;
    if (key_given(dontShowKey)) {
        kiv_dictionary *prefs = simpleprefs_dictionary();
        kiv_atom_long v = 0;
        // A missing dictionary, a missing entry, a failed read or a stored 0 all leave the message
        // showing.
        suppressed = prefs && dictionary_hasentry(prefs, dontShowKey) &&
                     dictionary_getlong(prefs, dontShowKey, &v) == 0 && v != 0;
    }
    bool nothing = true;
    if (message.isNotEmpty() && !suppressed) {
        // The texts must be stored before this point, as the helpers call resized(), which
        // measures them.
        setDontShowAgainKey(dontShowKey, checkBoxText);
        if (linkText.isNotEmpty() || urlText.isNotEmpty())
            setLink(linkText, urlText);
        nothing = false;
    } else {
        link_.reset();
        url_.reset();
        key_ = nullptr;
        checkBox_.reset();
    }
    repaint();
    return nothing;
}

void MessageBarComponent::setLink(const juce::String &linkText, const juce::String &urlText)
{
    link_.reset();
    url_ = std::make_unique<juce::URL>(urlText);
    link_ = std::make_unique<KivHyperlinkButton>(linkText, urlText);
    addAndMakeVisible(link_.get());
    // Brought to the front without taking the keyboard focus.
    link_->toFront(false);
    link_->addListener(this);
    // Adding a child does not resize the bar, so the new link gets its bounds by this direct call.
    resized();
}

void MessageBarComponent::setDontShowAgainKey(kiv_symbol *key, const juce::String &checkBoxText)
{
    // key_ is what buttonClicked later writes under, so an empty key is stored as null and takes
    // the check box away.
    key_ = key_given(key) ? key : nullptr;
    if (!key_) {
        checkBox_.reset();
        return;
    }
    if (checkBox_)
        return;
    checkBox_ = std::make_unique<CheckBoxToggleButton>(
        checkBoxText.isNotEmpty() ? checkBoxText : string_from_translated_symbol("Don't show again"));
    addAndMakeVisible(checkBox_.get());
    checkBox_->setFont(font_);
    checkBox_->colourName = gensym("inspector_disabled_text");
    checkBox_->addListener(this);
    resized();
}

void MessageBarComponent::resized()
{
    const int w = getWidth(), h = getHeight();
    if (link_) {
        const juce::Font underlined = font_.withStyle(font_.getStyleFlags() | juce::Font::underlined);
        link_->setFont(underlined, false, juce::Justification::centred);
        // The link is measured in the same underlined font it is drawn with, so its width fits its
        // text.
        link_->setBounds(getTextWidth() + 30, 0, width_of(link_->getButtonText(), underlined) + 3, h);
    }
    if (checkBox_) {
        const int cw = int(checkBox_->getFont().getHeight() - 1 + 8) + width_of(checkBox_->getButtonText(), font_);
        // The box ends 12 pixels left of the close button. In a bar 600 by 26 that button starts
        // at 581, so a check box 120 wide goes to 449.
        const int x = (w - (h / 2 - 6 + 12) + (pressedInside_ ? 1 : 0)) - cw - 12;
        checkBox_->setBounds(x, 0, cw, h);
        // The check box gives way when the bar is too narrow: at 600 wide and a box of 120, the
        // title and message together must stay under 432.
        checkBox_->setVisible(getTitleWidth() + getMessageWidth() + 12 + cw + 36 < w);
    }
}

void MessageBarComponent::paint(juce::Graphics &g)
{
    const int w = getWidth(), h = getHeight();
    g.setGradientFill(juce::ColourGradient(juce::Colour(0xFFFFF2B6), 0.0f, 0.0f, juce::Colour(0xFFFAE793), 0.0f,
                                           float(h), false));
    g.fillRect(0, 0, w, h);
    g.setColour(juce::Colours::black);
    if (title_.isNotEmpty()) {
        const juce::Font underlined = font_.withStyle(font_.getStyleFlags() | juce::Font::underlined);
        g.setFont(underlined);
        g.drawText(title_, juce::Rectangle<int>(10, 0, w - h, h), juce::Justification::centredLeft, true);
        g.setFont(font_);
        // The colon is drawn apart from the title so that it is not underlined.
        g.drawText(":", juce::Rectangle<int>(width_of(title_, underlined) + 10, 0, 100, h),
                   juce::Justification::centredLeft, true);
    }
    g.setFont(font_);
    // The message starts 6 pixels after the colon: a title 60 wide and a colon 4 wide put it at
    // 80. It ends 22 short of the right edge, clear of the close button, and a bar too narrow for
    // it draws none.
    const int mx = getTitleWidth() + 16, mw = w - mx - 22;
    if (mw > 0)
        g.drawText(message_, juce::Rectangle<int>(mx, 0, mw, h), juce::Justification::centredLeft, true);
    const juce::Rectangle<int> c = getCloseButtonArea();
    const float x = float(c.getX()), y = float(c.getY());
    g.setColour(juce::Colour(0xFF808080));
    g.fillEllipse(x, y, 12.0f, 12.0f);
    g.setColour(juce::Colours::white.withAlpha(0.8f));
    g.drawLine(x + 3, y + 3, x + 9, y + 9, 1.5f);
    g.drawLine(x + 3, y + 9, x + 9, y + 3, 1.5f);
    g.setColour(juce::Colour(0xFFB6BAC0));
    g.drawHorizontalLine(h - 1, 0.0f, float(w));
}

void MessageBarComponent::mouseDown(const juce::MouseEvent &e)
{
    // The whole square at the right end takes the press, not just the circle: in a bar 600 by 26
    // it starts at x = 574. A press elsewhere is reported at once, without waiting for the
    // release.
    if (e.x >= getWidth() - getHeight()) {
        pressing_ = pressedInside_ = true;
        repaint();
        return;
    }
    for (int i = listeners_.size(); --i >= 0;)
        listeners_[i]->messageBarClicked(this);
}

void MessageBarComponent::mouseDrag(const juce::MouseEvent &e)
{
    if (!pressing_)
        return;
    const int w = getWidth(), h = getHeight();
    const bool inside = e.y >= 0 && e.y < h && e.x >= w - h && e.x < w;
    // Repaints when the pointer crosses the square's edge, not on every move; going back in arms
    // the button again.
    if (inside != pressedInside_) {
        pressedInside_ = inside;
        repaint();
    }
}

void MessageBarComponent::mouseUp(const juce::MouseEvent &)
{
    if (!pressing_)
        return;
    // Releasing outside the square cancels the close. The bar's own fields are written after the
    // listeners return, so a listener must not delete the bar during this call.
    if (pressedInside_) {
        for (int i = listeners_.size(); --i >= 0;)
            listeners_[i]->messageBarCloseClicked(this);
        pressedInside_ = false;
    }
    pressing_ = false;
    repaint();
}

void MessageBarComponent::buttonClicked(juce::Button *b)
{
    if (checkBox_ && b == checkBox_.get()) {
        // Stores 1 or 0 under the key that setMessage reads, so the choice takes effect at the
        // next message with that key; the one on show stays.
        if (key_)
            if (kiv_dictionary *prefs = simpleprefs_dictionary())
                dictionary_appendlong(prefs, key_, checkBox_->getToggleState() ? 1 : 0);
        return;
    }
    if (link_ && b == link_.get())
        for (int i = listeners_.size(); --i >= 0;)
            listeners_[i]->messageBarLinkClicked(this, link_.get());
}

} // namespace kiv::graphics
