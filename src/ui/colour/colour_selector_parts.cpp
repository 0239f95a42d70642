// The colour selector's parts (see colour_selector_parts.h).
#include "ui/colour/colour_selector_parts.h"

#include "boxes/jdrag.h"
#include "graphics/colours/jrgba_shared.h"

#include <kiv/kiv_atom.h>
#include <kiv/kiv_attr.h>
#include <kiv/kiv_notify.h>
#include <kiv/kiv_symbol.h>

#include <algorithm>
#include <atomic>
#include <cmath>

namespace kiv::ui {

namespace {

// Turns mouse and text input on the selector's pieces into calls on their JColourSelector, and
// paints them from its state. The colour field and the hue strip read hue, saturation and
// brightness through references, so the floats behind these must outlive them; here only resized()
// places their markers. Swatches and the colour display ask the owner for the colour at each
// paint. Two classes report to an object instead: the listener sets its colour attribute on a
// change, and the timer notifies it once per arming when the button is up.
float clamp01(float v)
{
    return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
}

// A whole number of a slider value, saturated (values stay in 0 ... 255).
int whole(double v)
{
    // Only NaN differs from itself; it becomes 0, since casting it to int is undefined.
    if (!(v == v))
        return 0;
    return int(std::clamp(v, -2147483648.0, 2147483647.0));
}

std::atomic<bool (*)()> g_button_probe{nullptr};

bool left_button_down()
{
    // Loaded once, so the pointer tested is the pointer called even if the probe is replaced
    // meanwhile.
    if (bool (*probe)() = g_button_probe.load())
        return probe();
    // Asks for the button's present state, not the one stored with the last mouse event, which may
    // be stale when the release went elsewhere.
    return juce::ModifierKeys::getCurrentModifiersRealtime().isLeftButtonDown();
}

} // namespace

void JColourSpaceMarker::paint(juce::Graphics &g)
{
    const float w = float(getWidth()), h = float(getHeight());
    g.setColour(juce::Colour::greyLevel(0.1f));
    // A dark ring with a light one just inside it, so that one of them stands out on any colour
    // beneath.
    g.drawEllipse(1.0f, 1.0f, w - 2.0f, h - 2.0f, 1.0f);
    g.setColour(juce::Colour::greyLevel(0.9f));
    g.drawEllipse(2.0f, 2.0f, w - 4.0f, h - 4.0f, 1.0f);
}

JColourSpaceView::JColourSpaceView(JColourSelector *owner, float &hue, float &saturation, float &brightness)
    : owner_(owner), hue_(hue), saturation_(saturation), brightness_(brightness), marker_(new JColourSpaceMarker)
{
    setMouseCursor(juce::MouseCursor::CrosshairCursor);
    // Clicks pass through the marker, so a drag can start on top of it.
    marker_->setInterceptsMouseClicks(false, false);
    marker_->setVisible(true);
    addChildComponent(marker_);
}

JColourSpaceView::~JColourSpaceView()
{
    // A component's destructor only detaches its children, so the marker made with new is deleted
    // here.
    deleteAllChildren();
}

void JColourSpaceView::mouseDown(const juce::MouseEvent &e)
{
    mouseDrag(e);
}

void JColourSpaceView::mouseDrag(const juce::MouseEvent &e)
{
    const int fw = getWidth() - 2 * edge_, fh = getHeight() - 2 * edge_;
    if (fw <= 0 || fh <= 0 || !owner_)
        return;
    // With a width of 214 the field is 200 wide, and x 107 gives saturation 100 / 200 = 0.5. A
    // drag beyond the field gives values outside 0 ... 1, which the owner's setter has to clamp.
    owner_->setSaturationAndBrightness(float(e.x - edge_) / float(fw), 1.0f - float(e.y - edge_) / float(fh));
}

void JColourSpaceView::paint(juce::Graphics &g)
{
    const int w = getWidth(), h = getHeight(), e = edge_;
    const int fw = w - 2 * e, fh = h - 2 * e;
    if (fw <= 0 || fh <= 0)
        return;
    const juce::Rectangle<int> clip = g.getClipBounds();
    // Cells start on even coordinates whatever the clip, so a partial repaint meets the cells
    // already drawn. At height 114 a full repaint runs y from 6 to 106, reaching one pixel into
    // the margin at each end; clamp01 absorbs the 1.01 computed at y 6.
    const int top = std::max(clip.getY(), e) & ~1, bottom = std::min(clip.getBottom(), h - e) | 1;
    const int left = std::max(clip.getX(), e) & ~1, right = std::min(clip.getRight(), w - e) | 1;
    const float hue = hue_;
    for (int y = top; y < bottom; y += 2) {
        const float v = clamp01(1.0f - float(y - e) / float(fh));
        for (int x = left; x < right; x += 2) {
            const float s = clamp01(float(x - e) / float(fw));
            g.setColour(juce::Colour(hue, s, v, juce::uint8(255)));
            g.fillRect(x, y, 2, 2);
        }
    }
}

void JColourSpaceView::resized()
{
    const int fw = getWidth() - 2 * edge_, fh = getHeight() - 2 * edge_;
    // The margin is not added, because the marker is itself two margins wide: with a field 200
    // wide and saturation 0.5 it starts at 100 and its centre is at 107, the x that mouseDrag
    // reads as 0.5.
    marker_->setBounds(juce::roundToInt(float(fw) * saturation_), juce::roundToInt(float(fh) * (1.0f - brightness_)),
                       2 * edge_, 2 * edge_);
}

void JHueSelectorMarker::paint(juce::Graphics &g)
{
    const float w = float(getWidth()), h = float(getHeight());
    juce::Path p;
    // Two triangles pointing inward, with tips at 30 and 70 percent of the width, leave the chosen
    // hue visible between them.
    p.addTriangle(1.0f, 1.0f, w * 0.3f, h * 0.5f, 1.0f, h - 1.0f);
    p.addTriangle(w - 1.0f, 1.0f, w * 0.7f, h * 0.5f, w - 1.0f, h - 1.0f);
    g.setColour(juce::Colours::white.withAlpha(0.75f));
    g.fillPath(p);
    g.setColour(juce::Colours::black.withAlpha(0.75f));
    g.strokePath(p, juce::PathStrokeType(1.2f));
}

JHueSelectorComp::JHueSelectorComp(JColourSelector *owner, float &hue, float &saturation, float &brightness)
    : owner_(owner), hue_(hue), saturation_(saturation), brightness_(brightness), marker_(new JHueSelectorMarker)
{
    marker_->setInterceptsMouseClicks(false, false);
    marker_->setVisible(true);
    addChildComponent(marker_);
}

JHueSelectorComp::~JHueSelectorComp()
{
    deleteAllChildren();
}

void JHueSelectorComp::mouseDown(const juce::MouseEvent &e)
{
    mouseDrag(e);
}

void JHueSelectorComp::mouseDrag(const juce::MouseEvent &e)
{
    const int fh = getHeight() - 2 * edge_;
    if (fh <= 0 || !owner_)
        return;
    // At height 114 the strip is 100 high, so y 57 gives hue 0.5. Above or below the strip the
    // value leaves 0 ... 1 and the owner clamps it.
    owner_->setHue(float(e.y - edge_) / float(fh));
}

void JHueSelectorComp::paint(juce::Graphics &g)
{
    const int w = getWidth(), h = getHeight(), e = edge_;
    const int fh = h - 2 * e;
    if (fh <= 0)
        return;
    const juce::Rectangle<int> clip = g.getClipBounds();
    const int top = std::max(e, clip.getY());
    // Only rows inside the clip are drawn, one pixel each. The last row's hue stays just below 1,
    // for example 0.99 on a strip of 100.
    for (int y = std::min(clip.getBottom(), h - e) - 1; y >= top; y--) {
        g.setColour(juce::Colour(float(y - e) / float(fh), 1.0f, 1.0f, juce::uint8(255)));
        g.fillRect(e, y, w - 2 * e, 1);
    }
}

void JHueSelectorComp::resized()
{
    const int fh = getHeight() - 2 * edge_;
    marker_->setBounds(0, juce::roundToInt(float(fh) * hue_), getWidth(), 2 * edge_);
}

JColourComponentSlider::JColourComponentSlider(const juce::String &name, JColourSelector *owner)
    : juce::Slider(name), owner_(owner)
{
    setRange(0.0, 255.0, 1.0);
}

double JColourComponentSlider::getValueFromText(const juce::String &text)
{
    // Without an owner the format is 0, which matches no case and gives 0.
    switch (owner_ ? owner_->numberFormat() : 0) {
    case JColourSelector::format_0_255:
        return double(std::clamp(text.trim().getIntValue(), 0, 255));
    case JColourSelector::format_0_1: {
        const double v = text.trim().getDoubleValue(); // locale-free
        // NaN counts as 0. An entry of 0.5 returns 127.5, which the slider's step of 1 then snaps
        // to 128.
        return (v == v ? std::clamp(v, 0.0, 1.0) : 0.0) * 255.0;
    }
    case JColourSelector::format_hex:
        // Compared as unsigned, so FFFFFFFF is capped at 255 and does not turn into -1.
        return double(std::min<juce::uint32>(juce::uint32(text.trim().getHexValue32()), 255u));
    default:
        return 0.0;
    }
}

juce::String JColourComponentSlider::getTextFromValue(double value)
{
    switch (owner_ ? owner_->numberFormat() : 0) {
    case JColourSelector::format_0_255:
        return juce::String(whole(value));
    case JColourSelector::format_0_1:
        // Two decimals cannot tell all 256 values apart: 127 and 128 both show as 0.50, and typing
        // that back gives 128.
        return juce::String(value / 255.0, 2); // locale-free "%.2f"
    case JColourSelector::format_hex:
        // No leading zero is added, so 10 shows as "A".
        return juce::String::toHexString(whole(value)).toUpperCase();
    default:
        return {};
    }
}

void SwatchComponent::mouseEnter(const juce::MouseEvent &)
{
    hovered_ = true;
    repaint();
}

void SwatchComponent::mouseExit(const juce::MouseEvent &)
{
    hovered_ = false;
    repaint();
}

void SwatchComponent::mouseDown(const juce::MouseEvent &)
{
    if (!owner_)
        return;
    if (!owner_->swatchStoreMode()) {
        owner_->setCurrentColour(owner_->getSwatchColour(index_), 0);
        return;
    }
    // Store mode ends before the button is switched off, so listeners told by the toggle already
    // find it off. One click stores one swatch.
    owner_->setSwatchStoreMode(false);
    if (juce::Button *store = owner_->storeButton())
        store->setToggleState(false, juce::sendNotification);
    owner_->setSwatchColour(index_, owner_->getCurrentColour());
    repaint();
}

void SwatchComponent::paint(juce::Graphics &g)
{
    const juce::Colour c = owner_ ? owner_->getSwatchColour(index_) : juce::Colour();
    int inset = 0;
    if (owner_ && owner_->swatchStoreMode() && hovered_) {
        g.setColour(juce::Colours::black);
        g.drawRect(getLocalBounds(), 1);
        // Leaves a gap of one pixel between the black outline and the colour.
        inset = 2;
    }
    // The colour is laid over both check shades: an opaque one hides the pattern, a translucent
    // one lets it show.
    g.fillCheckerBoard(getLocalBounds().reduced(inset).toFloat(), 6.0f, 6.0f,
                       juce::Colour(0xFFDDDDDDu).overlaidWith(c), juce::Colour(0xFFFFFFFFu).overlaidWith(c));
    if (hovered_) {
        g.setFont(juce::Font(juce::Font::getDefaultSansSerifFontName(), 10.0f, juce::Font::bold));
        g.setColour(c.getPerceivedBrightness() >= 0.5f ? juce::Colours::black : juce::Colours::white);
        g.drawSingleLineText(juce::String(index_ + 1), 3, 9, juce::Justification::left);
    }
}

void ColourDisplayComp::mouseDrag(const juce::MouseEvent &e)
{
    juce::DragAndDropContainer *container = juce::DragAndDropContainer::findParentDragContainerFor(this);
    // a drag already under way keeps its description valid
    if (!container || !owner_ || !container->getCurrentDragDescription().isVoid())
        return;
    // Read once, so the drag image and the description carry the same colour.
    const juce::Colour c = owner_->getCurrentColour();
    juce::Image image(juce::Image::ARGB, 16, 16, true);
    {
        juce::Graphics ig(image);
        ig.fillAll(c);
        ig.setColour(juce::Colours::black);
        ig.drawRect(0, 0, 16, 16, 1);
    }
    image.multiplyAllAlphas(0.9f);
    kiv_jrgba rgba;
    jrgba_frompacked(&rgba, c.getARGB());
    const char *description = jdrag_colordragitem(gensym(""), rgba.red, rgba.green, rgba.blue, rgba.alpha);
    const juce::Point<int> offset = getPosition() - e.getPosition();
    // The text is copied into the var, and a null description becomes an empty string. False keeps
    // the drag within this container's window.
    container->startDragging(juce::var(juce::String::fromUTF8(description ? description : "")), this,
                             juce::ScaledImage(image), false, &offset);
}

void ColourDisplayComp::paint(juce::Graphics &g)
{
    const juce::Colour c = owner_ ? owner_->getCurrentColour() : juce::Colour();
    g.fillCheckerBoard(getLocalBounds().toFloat(), 10.0f, 10.0f, juce::Colour(0xFFDDDDDDu).overlaidWith(c),
                       juce::Colour(0xFFFFFFFFu).overlaidWith(c));
}

juce::Font ColourTextButton::ColourTextButtonLookAndFeel::getTextButtonFont(juce::TextButton &, int)
{
    juce::Font f(kiv::graphics::interface_font_name(), 11.0f, juce::Font::plain);
    f.setTypefaceStyle("Bold");
    f.setHorizontalScale(1.0f);
    return f;
}

ColourTextButton::ColourTextButton(const juce::String &name, int tag)
    : juce::TextButton(name), tag_(tag), lookAndFeel_(new ColourTextButtonLookAndFeel)
{
    setLookAndFeel(lookAndFeel_);
}

ColourTextButton::~ColourTextButton()
{
    // The button does not own its look and feel, so it must drop the pointer before the object is
    // deleted.
    setLookAndFeel(nullptr);
    delete lookAndFeel_;
    lookAndFeel_ = nullptr;
}

void ColorSelectorListener::changeListenerCallback(juce::ChangeBroadcaster *source)
{
    // A source that is not a selector with swatches gives null here and leaves the object alone.
    auto *selector = dynamic_cast<ColourSelectorWithSwatches *>(source);
    if (!selector || !object_)
        return;
    kiv_jrgba c;
    jrgba_frompacked(&c, selector->getCurrentColour().getARGB());
    kiv_atom av[4];
    atom_setfloat(av + 0, c.red);
    atom_setfloat(av + 1, c.green);
    atom_setfloat(av + 2, c.blue);
    atom_setfloat(av + 3, c.alpha);
    object_attr_setvalueof(object_, gensym("color"), 4, av);
}

ColorPanelMouseTrackTimer::~ColorPanelMouseTrackTimer()
{
    // Stopped here, because by the time the base destructor runs this class's part is gone and a
    // late callback would reach it.
    stopTimer();
}

void ColorPanelMouseTrackTimer::setButtonProbe(bool (*probe)())
{
    g_button_probe.store(probe);
}

void ColorPanelMouseTrackTimer::timerCallback()
{
    // While the button is held the timer stays armed and looks again at the next tick.
    if (!armed_ || left_button_down())
        return;
    // Disarmed before notifying, so a handler that calls arm() again is not undone on return.
    armed_ = 0;
    if (object_)
        object_notify(object_, gensym("colormouseup"), nullptr);
}

} // namespace kiv::ui
