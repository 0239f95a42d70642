// The program's look-and-feel (see KivLookAndFeel.h): scroll bars, fonts,
// buttons, popup menus, the slider text box, window borders and tooltips.
// Tabs, table headers and toolbars are in tabs_and_bars.cpp.
#include "graphics/lookandfeel/KivLookAndFeel.h"

#include "graphics/colours/jcolor.h"
#include "graphics/colours/jrgba_shared.h"
#include "graphics/svg/SvgColourRemap.h"
#include "platform/toolkit_text.h"
#include "settings/settings.h"

#include <kiv/kiv_symbol.h>

#include <atomic>
#include <cmath>

namespace kiv::graphics {

namespace {
std::atomic<long> g_theme_lookups{0};
} // namespace

bool theme_colour(const char *name, juce::Colour &c)
{
    g_theme_lookups.fetch_add(1, std::memory_order_relaxed);
    kiv_symbol *s = gensym(name);
    if (!jcolor_lookupentry(s))
        return false;
    c = juce::Colour(jcolor_getpackedcolour(s, nullptr));
    return true;
}

juce::Colour theme_colour(const char *name)
{
    g_theme_lookups.fetch_add(1, std::memory_order_relaxed);
    return juce::Colour(jcolor_getpackedcolour(gensym(name), nullptr));
}

long theme_colour_lookups()
{
    return g_theme_lookups.load(std::memory_order_relaxed);
}

juce::String interface_font_name()
{
    kiv_symbol *family = default_fontname_syms();
    return kiv::platform::toolkit_text(family && family->name ? family->name : "Lato Regular");
}

namespace {
juce::String g_fixed_face;
bool g_caret_blinks = true;
} // namespace

void set_fixed_face(const juce::String &face)
{
    g_fixed_face = face;
}

void set_caret_blinks(bool blinks)
{
    g_caret_blinks = blinks;
}

KivLookAndFeel::KivLookAndFeel()
{
    setColour(juce::PopupMenu::headerTextColourId, juce::Colour(0xFF808080));
    setColour(juce::PopupMenu::backgroundColourId, juce::Colour(0x00000000));
    setColour(kPopupMenuBackgroundColourId, juce::Colour(0xF3C6C6C6));
}

// ---- scroll bars ----

void KivLookAndFeel::drawScrollbarButton(juce::Graphics &, juce::ScrollBar &, int, int, int, bool, bool, bool) {}

void KivLookAndFeel::drawScrollbar(juce::Graphics &g, juce::ScrollBar &bar, int x, int y, int, int, bool vertical,
                                   int thumbStart, int thumbSize, bool isMouseOver, bool isMouseDown)
{
    auto *own = dynamic_cast<KivLookAndFeel *>(&bar.getLookAndFeel());
    const bool fading = own && own->getScrollbarFadeOutDelay() >= 1;
    const float inset = fading ? 2.0f : 4.0f, thickness = fading ? 7.0f : 8.0f;
    juce::Path thumb;
    if (thumbSize > 0) {
        if (vertical)
            thumb.addRoundedRectangle(float(x) + inset, float(thumbStart) + 4, thickness, float(thumbSize) - 8, 4.0f);
        else
            thumb.addRoundedRectangle(float(thumbStart) + 4, float(y) + inset, float(thumbSize) - 8, thickness, 4.0f);
    }
    const bool active = isMouseOver || isMouseDown;
    if (fading) {
        g.setColour(theme_colour(active ? "scrollbar_fading_mouseover" : "scrollbar_fading_nonmouseover"));
        g.fillPath(thumb);
        g.setColour(juce::Colours::white.withAlpha(0.92f));
        g.strokePath(thumb, juce::PathStrokeType(0.4f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
        return;
    }
    g.setColour(juce::Colour(active ? 0xFF7D7D7D : 0xFFC1C1C1));
    if (bar.getCurrentRangeSize() < bar.getRangeLimit().getLength())
        g.fillPath(thumb);
}

juce::ImageEffectFilter *KivLookAndFeel::getScrollbarEffect()
{
    return nullptr;
}

int KivLookAndFeel::getDefaultScrollbarWidth()
{
    return 15;
}

int KivLookAndFeel::getScrollbarButtonSize(juce::ScrollBar &)
{
    return 0;
}

int KivLookAndFeel::getScrollbarFadeOutDelay()
{
    return 0;
}

// ---- fonts and sound ----

juce::Typeface::Ptr KivLookAndFeel::getTypefaceForFont(const juce::Font &font)
{
    if (g_fixed_face.isNotEmpty()) {
        juce::Font f(font);
        f.setTypefaceName(g_fixed_face);
        return juce::LookAndFeel_V1::getTypefaceForFont(f);
    }
    if (font.getTypefaceName() == "Sans Serif") {
        juce::Font f(juce::Font::getDefaultSansSerifFontName(), juce::jlimit(0.1f, 10000.0f, font.getHeight()),
                     font.getStyleFlags());
        return juce::LookAndFeel_V1::getTypefaceForFont(f);
    }
    return juce::LookAndFeel_V1::getTypefaceForFont(font);
}

void KivLookAndFeel::playAlertSound() {}

// ---- buttons ----

void addPartlyRoundedRectangle(juce::Path &path, float x, float y, float width, float height, float radius,
                               bool roundTopLeft, bool roundTopRight, bool roundBottomLeft, bool roundBottomRight)
{
    constexpr float pi = juce::MathConstants<float>::pi;
    const float r = radius, right = x + width, bottom = y + height;
    if (roundTopLeft) {
        path.startNewSubPath(x, y + r);
        path.addCentredArc(x + r, y + r, r, r, 0.0f, 1.5f * pi, 2.0f * pi);
    } else {
        path.startNewSubPath(x, y);
    }
    if (roundTopRight)
        path.addCentredArc(right - r, y + r, r, r, 0.0f, 0.0f, 0.5f * pi);
    else
        path.lineTo(right, y);
    if (roundBottomRight)
        path.addCentredArc(right - r, bottom - r, r, r, 0.0f, 0.5f * pi, pi);
    else
        path.lineTo(right, bottom);
    if (roundBottomLeft)
        path.addCentredArc(x + r, bottom - r, r, r, 0.0f, pi, 1.5f * pi);
    else
        path.lineTo(x, bottom);
    path.closeSubPath();
}

namespace {

bool enabled_in_parents(const juce::Component &c)
{
    for (const juce::Component *p = &c; p; p = p->getParentComponent())
        if (!p->isEnabled())
            return false;
    return true;
}

bool in_active_window(const juce::Component &c)
{
    const juce::Component *top = c.getTopLevelComponent();
    if (!top || !top->isOnDesktop())
        return false;
    if (auto *tlw = dynamic_cast<const juce::TopLevelWindow *>(top))
        return tlw->isActiveWindow();
    return top->hasKeyboardFocus(true);
}

} // namespace

void KivLookAndFeel::drawButtonBackground(juce::Graphics &g, juce::Button &button, const juce::Colour &, bool isMouseOver,
                                          bool)
{
    const float m = isMouseOver ? 0.5f : 0.0f;
    float w = float(button.getWidth()) - 2 * m;
    const float h = float(button.getHeight()) - 2 * (m + 2.5f);
    if (!button.isConnectedOnRight())
        w -= 1;
    const bool left = !button.isConnectedOnLeft(), right = !button.isConnectedOnRight();
    juce::Path outline;
    addPartlyRoundedRectangle(outline, m + 0.5f, m + 2.5f, w, h, 0.43f * h, left, right, left, right);
    juce::Colour c = theme_colour("kivwindow_posttext");
    if (!enabled_in_parents(button))
        c = c.withAlpha(0.5f);
    else if (!in_active_window(button))
        c = c.withAlpha(0.85f);
    g.setColour(c);
    g.strokePath(outline, juce::PathStrokeType(isMouseOver ? 2.0f : 1.0f, juce::PathStrokeType::mitered,
                                               juce::PathStrokeType::butt));
}

void KivLookAndFeel::drawButtonText(juce::Graphics &g, juce::TextButton &button, bool isMouseOver, bool isButtonDown)
{
    juce::Colour c = theme_colour("kivwindow_posttext");
    if (isMouseOver && button.isEnabled())
        c = c.brighter(0.1f);
    button.setColour(juce::TextButton::textColourOffId, c);
    button.setColour(juce::TextButton::textColourOnId, c);
    juce::LookAndFeel_V2::drawButtonText(g, button, isMouseOver, isButtonDown);
}

juce::CaretComponent *KivLookAndFeel::createCaretComponent(juce::Component *keyFocusOwner)
{
    return new KivCaretComponent(keyFocusOwner);
}

// ---- popup menus ----

void KivLookAndFeel::drawPopupMenuBackground(juce::Graphics &g, int width, int height)
{
    g.setColour(findColour(kPopupMenuBackgroundColourId));
    if (popupMenuStyle == 2) {
        g.fillRect(0, 0, width, height);
        g.setColour(findColour(juce::PopupMenu::textColourId));
        g.drawRect(0, 0, width, height, 1);
    } else {
        g.fillRoundedRectangle(0.0f, 0.0f, float(width), float(height), 3.0f);
    }
}

void KivLookAndFeel::drawPopupMenuItem(juce::Graphics &g, const juce::Rectangle<int> &area, bool isSeparator,
                                       bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu,
                                       const juce::String &text, const juce::String &shortcutKeyText,
                                       const juce::Drawable *icon, const juce::Colour *textColour)
{
    const float w = float(area.getWidth()), h = float(area.getHeight());
    juce::Graphics::ScopedSaveState saved(g);
    g.setOrigin(area.getPosition());
    if (isSeparator) {
        g.setColour(juce::Colour(0x33000000));
        g.drawLine(5.5f, h / 2, w - 5.5f, h / 2);
        g.setColour(juce::Colour(0x66FFFFFF));
        g.drawLine(5.5f, h / 2 + 1, w - 5.5f, h / 2 + 1);
        return;
    }
    if (popupMenuStyle == 2)
        isTicked = false;
    juce::Colour colour = textColour ? *textColour : findColour(juce::PopupMenu::textColourId);
    if (isHighlighted) {
        g.setColour(findColour(juce::PopupMenu::highlightedBackgroundColourId));
        g.fillRect(1.0f, 1.0f, w - 2, h - 2);
        colour = findColour(juce::PopupMenu::highlightedTextColourId);
    }
    g.setColour(colour);
    if (!isActive)
        g.setOpacity(0.3f);
    juce::Font font = getPopupMenuFont();
    if (font.getHeight() > h / 1.3f)
        font.setHeight(h / 1.3f);
    g.setFont(font);
    const int left = popupMenuLeftBorder != 0 ? popupMenuLeftBorder : int(h);
    if (icon) {
        // a copy in the text's colour, discarded after drawing
        std::unique_ptr<juce::Drawable> copy = icon->createCopy();
        SvgColourRemap remap(nullptr);
        remap.setSingleColour(colour);
        if (auto *composite = dynamic_cast<juce::DrawableComposite *>(copy.get())) {
            jsvg_remap_drawable(&remap, composite);
        } else {
            juce::DrawableComposite holder; // a lone shape is remapped as a group's child
            holder.addChildComponent(copy.get());
            jsvg_remap_drawable(&remap, &holder);
            holder.removeChildComponent(copy.get());
        }
        const float x = popupMenuStyle == 2 ? float(left) : 2.0f;
        copy->drawWithin(g, juce::Rectangle<float>(x, 2.0f, h - 4, h - 4),
                         juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize, 1.0f);
    } else if (isTicked) {
        const float a = font.getAscent();
        const juce::Path tick = getTickShape(1.0f);
        g.fillPath(tick, tick.getTransformToScaleToFit(2.0f, h / 2 - a / 2, float(left) - 4, a, true));
    }
    g.drawFittedText(text, left, 0, int(w) - left - 4, int(h), juce::Justification::centredLeft, 1);
    if (shortcutKeyText.isNotEmpty()) {
        juce::Font small = font;
        small.setHeight(font.getHeight() * 0.75f);
        small.setHorizontalScale(0.95f);
        g.setFont(small);
        g.drawText(shortcutKeyText, left, 0, int(w) - left - 8, int(h), juce::Justification::centredRight, true);
    }
    if (hasSubMenu) {
        const float a = 0.6f * getPopupMenuFont().getAscent();
        const float x = w - 0.6f * h;
        juce::Path arrow;
        arrow.addTriangle(x, h / 2 - a / 2, x, h / 2 + a / 2, x + 0.6f * a, h / 2);
        g.fillPath(arrow);
    }
}

juce::Font KivLookAndFeel::getPopupMenuFont()
{
    return juce::Font(interface_font_name(), 14.0f, juce::Font::bold);
}

void KivLookAndFeel::getIdealPopupMenuItemSize(const juce::String &text, bool isSeparator, int standardMenuItemHeight,
                                               int &idealWidth, int &idealHeight)
{
    if (isSeparator) {
        idealWidth = 50;
        idealHeight = standardMenuItemHeight > 0 ? standardMenuItemHeight / 2 : 10;
        return;
    }
    juce::Font font = getPopupMenuFont();
    if (standardMenuItemHeight < 1) {
        idealHeight = juce::roundToInt(font.getHeight() * popupMenuItemHeightFactor);
    } else {
        idealHeight = standardMenuItemHeight;
        if (font.getHeight() > standardMenuItemHeight / 1.5f)
            font.setHeight(standardMenuItemHeight / 1.5f);
    }
    const int margin = popupMenuLeftBorder != 0 ? popupMenuLeftBorder : idealHeight;
    idealWidth = int(std::ceil(font.getStringWidthFloat(text))) + 2 * margin;
}

int KivLookAndFeel::getMenuWindowFlags()
{
    return juce::ComponentPeer::windowIsSemiTransparent |
           (popupMenuStyle == 2 ? 0 : juce::ComponentPeer::windowHasDropShadow);
}

int KivLookAndFeel::getPopupMenuBorderSize()
{
    return 1;
}

// ---- sliders, windows, tooltips ----

juce::Label *KivLookAndFeel::createSliderTextBox(juce::Slider &slider)
{
    const bool bar = slider.getSliderStyle() == juce::Slider::LinearBar;
    auto *l = new juce::Label("n", juce::String());
    l->setJustificationType(juce::Justification::centred);
    l->setColour(juce::Label::textColourId, slider.findColour(juce::Slider::textBoxTextColourId));
    l->setColour(juce::Label::backgroundColourId,
                 bar ? juce::Colours::transparentBlack : slider.findColour(juce::Slider::textBoxBackgroundColourId));
    l->setColour(juce::Label::outlineColourId, slider.findColour(juce::Slider::textBoxOutlineColourId));
    l->setColour(juce::TextEditor::textColourId, slider.findColour(juce::Slider::textBoxTextColourId));
    l->setColour(juce::TextEditor::backgroundColourId,
                 slider.findColour(juce::Slider::textBoxBackgroundColourId).withAlpha(bar ? 0.7f : 1.0f));
    l->setColour(juce::TextEditor::outlineColourId, slider.findColour(juce::Slider::textBoxOutlineColourId));
    l->setFont(juce::Font("Arial", 14.0f, juce::Font::plain));
    return l;
}

void KivLookAndFeel::drawResizableWindowBorder(juce::Graphics &g, int w, int h, const juce::BorderSize<int> &border,
                                               juce::ResizableWindow &)
{
    const float t = float(border.getTop());
    g.setColour(juce::Colour(0xFF555555));
    g.drawRoundedRectangle(t / 2, t / 2, float(w) - t, float(h) - t, 15.0f, t);
}

namespace {

juce::TextLayout tooltip_layout(const juce::String &text, const juce::Font &font, juce::Colour colour)
{
    juce::AttributedString s;
    s.setJustification(juce::Justification::centred);
    s.append(text, font, colour);
    juce::TextLayout tl;
    tl.createLayoutWithBalancedLineLengths(s, 400.0f);
    return tl;
}

} // namespace

juce::Rectangle<int> KivLookAndFeel::getTooltipBounds(const juce::String &tipText, juce::Point<int> screenPos,
                                                      juce::Rectangle<int> parentArea)
{
    const juce::TextLayout tl = tooltip_layout(tipText, getTooltipFont(), juce::Colours::black);
    const int w = int(tl.getWidth() + 14.0f), h = int(tl.getHeight() + 6.0f);
    return juce::Rectangle<int>(screenPos.x > parentArea.getCentreX() ? screenPos.x - (w + 12) : screenPos.x + 24,
                                screenPos.y > parentArea.getCentreY() ? screenPos.y - (h + 6) : screenPos.y + 6, w, h)
        .constrainedWithin(parentArea);
}

void KivLookAndFeel::drawTooltip(juce::Graphics &g, const juce::String &text, int width, int height)
{
    g.fillAll(findColour(juce::TooltipWindow::backgroundColourId));
    g.setColour(findColour(juce::TooltipWindow::outlineColourId));
    g.drawRect(0, 0, width, height, 1);
    tooltip_layout(text, getTooltipFont(), findColour(juce::TooltipWindow::textColourId))
        .draw(g, juce::Rectangle<float>(float(width), float(height)));
}

juce::Font KivLookAndFeel::getTooltipFont()
{
    return juce::Font(interface_font_name(), 13.0f, juce::Font::plain);
}

// ---- the caret, the fading scroll bar and its viewport ----

KivCaretComponent::KivCaretComponent(juce::Component *keyFocusOwner)
    : juce::CaretComponent(keyFocusOwner), owner_(keyFocusOwner)
{
}

void KivCaretComponent::timerCallback()
{
    const bool shown =
        !owner_ || (owner_->hasKeyboardFocus(false) && !owner_->isCurrentlyBlockedByAnotherModalComponent());
    setVisible(shown && (!g_caret_blinks || !isVisible()));
}

void KivCaretComponent::setCaretPosition(const juce::Rectangle<int> &characterArea)
{
    juce::CaretComponent::setCaretPosition(characterArea);
    setBounds(characterArea.withWidth(1));
}

KivScrollBar::KivScrollBar(bool vertical) : juce::ScrollBar(vertical)
{
    addListener(this);
}

KivScrollBar::~KivScrollBar()
{
    juce::Desktop::getInstance().getAnimator().cancelAnimation(this, false);
    removeListener(this);
}

int KivScrollBar::delay()
{
    auto *own = dynamic_cast<KivLookAndFeel *>(&getLookAndFeel());
    return own ? own->getScrollbarFadeOutDelay() : 0;
}

void KivScrollBar::used()
{
    const int ms = delay();
    if (ms < 1) {
        fadeTimer_.stopTimer();
        setAlpha(1.0f);
        return;
    }
    juce::Desktop::getInstance().getAnimator().cancelAnimation(this, false);
    setAlpha(1.0f);
    fadeTimer_.startTimer(ms);
}

void KivScrollBar::mouseEnter(const juce::MouseEvent &e)
{
    used();
    juce::ScrollBar::mouseEnter(e);
}

void KivScrollBar::mouseDown(const juce::MouseEvent &e)
{
    used();
    juce::ScrollBar::mouseDown(e);
}

void KivScrollBar::fade()
{
    fadeTimer_.stopTimer();
    if (isMouseOverOrDragging())
        return fadeTimer_.startTimer(delay() > 0 ? delay() : 1);
    juce::Desktop::getInstance().getAnimator().animateComponent(this, getBounds(), 0.0f, 300, false, 1.0, 1.0);
}

juce::ScrollBar *KivViewport::createScrollBarComponent(bool isVertical)
{
    return new KivScrollBar(isVertical);
}

} // namespace kiv::graphics
