// The clearable search field and the editor that takes focus only on a click.
#include "graphics/widgets/clearable_editor.h"

#include "graphics/lookandfeel/KivLookAndFeel.h"

#include <cmath>

namespace kiv::graphics {

// Refuses focus until clicked, so tabbing or opening a window does not put the caret here.
UnfocusedTextEditor::UnfocusedTextEditor()
{
    setWantsKeyboardFocus(false);
}

void UnfocusedTextEditor::mouseDown(const juce::MouseEvent &e)
{
    if (!hasKeyboardFocus(true)) {
        // Wanting focus has to be switched on before grabbing it, and both come before the base
        // class handles the click.
        setWantsKeyboardFocus(true);
        grabKeyboardFocus();
    }
    juce::TextEditor::mouseDown(e);
}

void UnfocusedTextEditor::focusLost(FocusChangeType cause)
{
    // Back to refusing focus; the next click turns it on again.
    setWantsKeyboardFocus(false);
    juce::TextEditor::focusLost(cause);
}

ClearableTextEditor::ClearableTextEditor(bool unfocused)
    : editor_(unfocused ? std::unique_ptr<juce::TextEditor>(new UnfocusedTextEditor)
                        : std::make_unique<juce::TextEditor>(juce::String(), juce::juce_wchar(0))),
      highlight_(theme_colour("standardappletexthilite"))
{
    editor_->setColour(juce::TextEditor::backgroundColourId, juce::Colours::transparentBlack);
    editor_->setColour(juce::TextEditor::highlightColourId, highlight_);
    editor_->setIndents(5, 3);
    editor_->applyFontToAllText(juce::Font(interface_font_name(), "Regular", 14.0f));
    editor_->addListener(this);
    addAndMakeVisible(editor_.get());
}

ClearableTextEditor::~ClearableTextEditor()
{
    // The editor is still alive here, as members are destroyed only after this body.
    editor_->removeListener(this);
}

void ClearableTextEditor::enableClearButton()
{
    clearEnabled_ = true;
    // Read afresh because textEditorTextChanged ignores changes while the button is off.
    hasText_ = editor_->getText().isNotEmpty();
    repaint();
}

void ClearableTextEditor::setEmptyTextColour(juce::Colour c)
{
    emptyText_ = c;
    // The editor takes the placeholder text and its colour together, so the stored text is sent
    // again.
    setEmptyText(emptyText_s_);
}

void ClearableTextEditor::setHighlightColour(juce::Colour c)
{
    highlight_ = c;
    editor_->setColour(juce::TextEditor::highlightColourId, c);
}

void ClearableTextEditor::setTextColour(juce::Colour c)
{
    text_ = c;
    editor_->setColour(juce::TextEditor::textColourId, c);
    editor_->setColour(juce::TextEditor::highlightedTextColourId, c);
    editor_->setColour(juce::CaretComponent::caretColourId, c);
    editor_->setColour(juce::TextEditor::backgroundColourId, c.withAlpha(uint8_t(0)));
    // The text colour set above applies to text entered later; this recolours what is already
    // there.
    editor_->applyColourToAllText(c);
}

void ClearableTextEditor::setEmptyText(const juce::String &text)
{
    emptyText_s_ = text;
    editor_->setTextToShowWhenEmpty(text, emptyText_);
}

void ClearableTextEditor::setIndents()
{
    editor_->setIndents(5, 1);
}

// Two fifths of each side, rounded, and the smaller wins: a field of 200 by 24 gives 10.
float ClearableTextEditor::cornerRadius() const
{
    return float(std::min(std::round(0.4 * getHeight()), std::round(0.4 * getWidth())));
}

// Keeps 18 pixels free at each end in use. A field 200 wide with both leaves the editor 164,
// starting at 18.
void ClearableTextEditor::resized()
{
    juce::Rectangle<int> r = getLocalBounds();
    if (searchIcon_)
        r.removeFromLeft(18);
    if (clearEnabled_)
        r.removeFromRight(18);
    editor_->setBounds(r);
}

void ClearableTextEditor::textEditorTextChanged(juce::TextEditor &)
{
    if (!clearEnabled_)
        return;
    const bool has = editor_->getText().isNotEmpty();
    // Repaints only when the field turns empty or stops being empty, not at every keystroke.
    if (has != hasText_) {
        hasText_ = has;
        repaint();
    }
}

void ClearableTextEditor::paint(juce::Graphics &g)
{
    const float w = float(getWidth()), h = float(getHeight());
    juce::Path field;
    field.addRoundedRectangle(2.0f, 2.0f, w - 4.0f, h - 4.0f, cornerRadius());
    g.setColour(background_);
    g.fillPath(field);
    if (juce::Component::getCurrentlyFocusedComponent() == editor_.get()) {
        juce::Path ring;
        // The stroke lies half outside the field's edge, 1.25 pixels, which fits in the 2 pixels
        // the field is inset.
        juce::PathStrokeType(2.5f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt).createStrokedPath(ring,
                                                                                                             field);
        g.setColour(highlight_);
        g.fillPath(ring);
    }
    if (searchIcon_) {
        const juce::Rectangle<int> m = magnifierBox();
        const float x = float(m.getX()), y = float(m.getY());
        g.setColour(text_);
        g.drawEllipse(x + 1, y + 1, 8, 8, 2.0f);
        g.drawLine(x + 8, y + 8, x + 12, y + 12, 2.0f);
    }
    if (clearEnabled_ && hasText_) {
        const juce::Rectangle<float> b = clearButtonBox().toFloat();
        juce::Colour fill = text_;
        // Darkens the pressed button by dividing each colour channel, so 0.7 becomes 0.5; alpha is
        // kept.
        if (clearPressed_)
            fill = juce::Colour::fromFloatRGBA(fill.getFloatRed() / 1.4f, fill.getFloatGreen() / 1.4f,
                                               fill.getFloatBlue() / 1.4f, fill.getFloatAlpha());
        g.setColour(fill);
        g.fillEllipse(b);
        const float cx = b.getCentreX(), cy = b.getCentreY();
        // Drawn in the field's background colour, so the cross looks cut out of the disc.
        g.setColour(background_);
        g.drawLine(cx - 3, cy - 3, cx + 3, cy + 3, 1.0f);
        g.drawLine(cx - 3, cy + 3, cx + 3, cy - 3, 1.0f);
    }
}

// Only notes where the press began; mouseUp does the clearing.
void ClearableTextEditor::mouseDown(const juce::MouseEvent &e)
{
    clearPressed_ = clearButtonBox().contains(e.getPosition());
}

void ClearableTextEditor::mouseUp(const juce::MouseEvent &e)
{
    // Press and release must both fall on the button, so dragging off it cancels. Passing true
    // tells the editor's listeners, and textEditorTextChanged then takes the button away.
    if (clearPressed_ && clearButtonBox().contains(e.getPosition()))
        editor_->setText({}, true);
    clearPressed_ = false;
}

} // namespace kiv::graphics
