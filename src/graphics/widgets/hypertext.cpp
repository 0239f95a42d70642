// The hypertext component: runs joined by the word-break rule, links found
// by line and glyph, and the layout sized to its holder.
#include "graphics/widgets/hypertext.h"

#include <cwctype>

namespace kiv::graphics {

namespace {

// Characters that sit against the word before them.
bool joins_previous(juce::juce_wchar c)
{
    static const juce::juce_wchar kJoining[] = {':', ';', '"', '\'', '.', ',', ')', '!', '?', '/', '>', '<', '&', '='};
    for (juce::juce_wchar j : kJoining)
        if (c == j)
            return true;
    return false;
}

bool white(juce::juce_wchar c)
{
    return std::iswspace(wint_t(c)) != 0;
}

} // namespace

HypertextComponent::HypertextComponent(juce::Viewport *holder) : holder_(holder)
{
    setName("hypertext");
    text_.setJustification(juce::Justification::left);
    text_.setWordWrap(juce::AttributedString::byWord);
    text_.setLineSpacing(0.0f);
}

HypertextComponent::~HypertextComponent() = default;

// Decides the blank between two runs from last_, the last character appended so far, and the new
// run's first character. After "see", the run "docs" gets a blank and begins at 4, while " ,"
// loses its blank and gives "see,".
int HypertextComponent::appendRun(const juce::String &run, const juce::Font &font, juce::Colour colour)
{
    int start = 0;
    while (start < run.length() && run[start] == ' ')
        start++;
    const juce::String trimmed = run.substring(start);
    juce::String appended;
    // At the start of the text, or after white space, the run's leading spaces are dropped so that
    // blanks do not pile up.
    if (last_ == 0 || white(last_)) {
        appended = trimmed;
    } else if (trimmed.isNotEmpty() && joins_previous(trimmed[0])) {
        appended = trimmed;
    } else {
        appended = run;
        // The added blank goes in before begin is taken, so it is not part of a link's range.
        if (run.isNotEmpty() && !white(run[0]) && !joins_previous(run[0]))
            text_.append(" ", font, colour);
    }
    const int begin = text_.getText().length();
    // An empty run leaves last_ as it was, so the next run is still joined to the last real
    // character.
    if (appended.isNotEmpty()) {
        text_.append(appended, font, colour);
        last_ = appended[appended.length() - 1];
    }
    return begin;
}

void HypertextComponent::appendText(const juce::String &text, const juce::Font &font, juce::Colour colour)
{
    appendRun(text, font, colour);
}

void HypertextComponent::appendLink(const juce::String &text, const juce::String &target, const juce::String &tooltip,
                                    const juce::Font &font, juce::Colour colour)
{
    auto *link = new Link;
    link->text = text;
    link->target = target;
    link->tooltip = tooltip;
    // The range is read from the text itself, before and after the append, because appendRun may
    // drop or add blanks. The link "docs" after "see" covers 4 to 8.
    link->begin = appendRun(text, font, colour);
    link->end = text_.getText().length();
    links_.add(link);
}

void HypertextComponent::clear()
{
    pressed_ = nullptr; // never kept past the links it points into
    text_.clear();
    links_.clear();
    // With last_ at 0 the next run starts the text afresh, without a blank before it.
    last_ = 0;
}

// Painting and link lookup use layout_, which is rebuilt here alone, so call this after changing
// the text or margins. With a holder, setBounds may call resized() and so come back here; the size
// depends on the holder and text, so the nested call finds the same bounds and stops.
void HypertextComponent::updateLayout()
{
    const int width = (holder_ ? holder_->getWidth() : getWidth()) - 2 * marginX_;
    layout_.createLayout(text_, float(width), 10000000.0f);
    if (!holder_) {
        repaint();
        return;
    }
    int own = holder_->getWidth();
    // Text too tall for the holder will need a scroll bar, so it is wrapped again in the narrower
    // space. For a holder 300 wide, margins of 10 and a bar of 8, the text width goes from 280 to
    // 272 and the component becomes 292 wide.
    if (layout_.getHeight() + 2.0f * marginY_ > float(holder_->getHeight())) {
        const int bar = holder_->getScrollBarThickness();
        layout_.createLayout(text_, float(width - bar), 10000000.0f);
        own = holder_->getWidth() - bar;
    }
    setBounds(getX(), getY(), own, juce::roundToInt(layout_.getHeight() + 2.0f * marginY_));
    repaint();
}

void HypertextComponent::paint(juce::Graphics &g)
{
    layout_.draw(g, juce::Rectangle<float>(float(marginX_), float(marginY_), layout_.getWidth(), layout_.getHeight()));
}

std::vector<int> HypertextComponent::glyphCharacters(const juce::TextLayout::Run &run) const
{
    std::vector<int> chars;
    const int n = run.glyphs.size();
    const juce::String &all = text_.getText();
    // The end is cut to the present text because the layout may be older than it.
    const int b = run.stringRange.getStart(), e = std::min(run.stringRange.getEnd(), all.length());
    if (e - b == n) {
        for (int i = b; i < e; i++)
            chars.push_back(i);
        return chars;
    }
    // With fewer glyphs than characters, white space is skipped: "a b" at 0 with two glyphs gives
    // 0 and 2. Glyphs left over get -1, which lies in no link.
    for (int i = b; i < e && int(chars.size()) < n; i++)
        if (!white(all[i]))
            chars.push_back(i);
    while (int(chars.size()) < n)
        chars.push_back(-1);
    return chars;
}

const HypertextComponent::Link *HypertextComponent::linkAt(juce::Point<float> p) const
{
    for (int i = 0; i < layout_.getNumLines(); i++) {
        const juce::TextLayout::Line &line = layout_.getLine(i);
        // Line bounds leave out the margins, so the offset used in paint() is added here too; the
        // two must agree.
        const juce::Rectangle<float> bounds =
            line.getLineBounds().translated(float(marginX_), float(marginY_));
        if (!bounds.contains(p))
            continue;
        for (const Link *link : links_) {
            for (const juce::TextLayout::Run *run : line.runs) {
                if (!(run->stringRange.getStart() <= link->begin && link->end <= run->stringRange.getEnd()))
                    continue;
                const std::vector<int> chars = glyphCharacters(*run);
                for (int gi = 0; gi < run->glyphs.size(); gi++) {
                    const int ch = chars[size_t(gi)];
                    if (ch < link->begin || ch >= link->end)
                        continue;
                    const juce::TextLayout::Glyph &glyph = run->glyphs.getReference(gi);
                    // The glyph's anchor is relative to the line's origin. Origin 0, anchor 40,
                    // margin 10 and width 7 accept x from 50 up to, but not including, 57.
                    const float x0 = line.lineOrigin.x + glyph.anchor.x + float(marginX_);
                    if (p.x >= x0 && p.x < x0 + glyph.width)
                        return link;
                }
            }
        }
        return nullptr;
    }
    return nullptr;
}

void HypertextComponent::mouseMove(const juce::MouseEvent &e)
{
    const Link *link = linkAt(e.position);
    if (!link)
        link = pressed_;
    if (link) {
        setMouseCursor(juce::MouseCursor::PointingHandCursor);
        if (link->tooltip.isNotEmpty())
            setTooltip(link->tooltip);
    } else {
        setMouseCursor(juce::MouseCursor::NormalCursor);
        setTooltip({});
    }
}

void HypertextComponent::mouseDown(const juce::MouseEvent &e)
{
    if (const Link *link = linkAt(e.position)) {
        pressed_ = link;
        setMouseCursor(juce::MouseCursor::PointingHandCursor);
    }
    setTooltip({});
}

void HypertextComponent::mouseUp(const juce::MouseEvent &e)
{
    const Link *link = linkAt(e.position);
    const Link *pressed = pressed_;
    // Cleared before the listeners run, so the press is over whatever they do. A click counts when
    // press and release fall on the same link.
    pressed_ = nullptr;
    if (!link || link != pressed)
        return;
    const juce::String target = link->target; // a listener may clear the links
    juce::Component::SafePointer<HypertextComponent> alive(this);
    // The loop runs over a copy, so a listener may add or remove listeners without upsetting the
    // indexes. One may also delete the component, hence the check after each call.
    const juce::Array<Listener *> listeners = listeners_;
    for (int i = listeners.size(); --i >= 0;) {
        listeners[i]->linkClicked(this, target);
        if (!alive)
            return;
    }
}

} // namespace kiv::graphics
