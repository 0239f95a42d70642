// The colour tests' entry points (see colour_testing.h).
#include "ui/colour/colour_testing.h"

#include "boxes/jdrag.h"
#include "objects/graphics/svg_button.h"
#include "ui/colour/colour_selector_parts.h"
#include "ui/colour/colour_well.h"

#include <kiv/kiv_symbol.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <string>

using namespace kiv::ui;

namespace {

// The untyped pointer is taken to be a juce::Graphics and is dereferenced unchecked, so img must
// be a live test image. What is drawn through the reference lands in that image.
juce::Graphics &graphics_of(kiv_graphics_test_image *img)
{
    return *static_cast<juce::Graphics *>(kiv_graphics_test_image_graphics(img));
}

// Builds an event to hand straight to a component's handler, so no real mouse or message loop is
// needed. The mouse-down position equals the current one, so the distance dragged reads as zero; a
// handler learns of a drag from the dragged flag alone, through mouseWasDraggedSinceMouseDown().
juce::MouseEvent event_at(juce::Component &c, float x, float y, bool down, bool dragged)
{
    juce::MouseInputSource src = juce::Desktop::getInstance().getMainMouseSource();
    return juce::MouseEvent(src, {x, y}, down ? juce::ModifierKeys::leftButtonModifier : juce::ModifierKeys(), 1.0f,
                            0.0f, 0.0f, 0.0f, 0.0f, &c, &c, juce::Time::getCurrentTime(), {x, y},
                            juce::Time::getCurrentTime(), 1, dragged);
}

// Keeps its state as the colour panels' selector does.
template <class Base>
struct RecordingOwner : Base {
    // Held apart from hue, saturation and brightness: setCurrentColour() and
    // kiv_colour_test_owner_set() write this one alone, while setHue() and
    // setSaturationAndBrightness() rebuild it from those three.
    juce::Colour colour{0xFF000000u};
    float hue = 0, saturation = 0, brightness = 0;
    int format = 1;
    bool store = false;
    // Counts calls of tell(), whether or not a listener is attached.
    int changes = 0;
    std::array<juce::Colour, 8> swatches{};
    juce::ToggleButton storeToggle{"store"};

    juce::Colour getCurrentColour() const override { return colour; }
    void setHue(float h) override
    {
        // Clamping comes before the comparison, so a value beyond the edge already reached is no
        // change: with hue at 1.0, 1.4 becomes 1.0 and the colour is left alone. Neither this
        // setter nor the next one sends a message.
        h = std::clamp(h, 0.0f, 1.0f);
        if (h != hue) {
            hue = h;
            // The alpha is carried over, since hue, saturation and brightness don't hold it.
            colour = juce::Colour(hue, saturation, brightness, colour.getAlpha());
        }
    }
    void setSaturationAndBrightness(float s, float b) override
    {
        s = std::clamp(s, 0.0f, 1.0f);
        b = std::clamp(b, 0.0f, 1.0f);
        if (s != saturation || b != brightness) {
            saturation = s;
            brightness = b;
            colour = juce::Colour(hue, saturation, brightness, colour.getAlpha());
        }
    }
    void setCurrentColour(juce::Colour c, int quiet) override
    {
        colour = c;
        // Zero is the value that broadcasts; a nonzero quiet stores the colour silently.
        if (!quiet)
            tell();
    }
    // Index 8 or -1 reads as transparent black, the same as a swatch never written, so the result
    // can't tell the two apart.
    juce::Colour getSwatchColour(int i) const override { return i >= 0 && i < 8 ? swatches[size_t(i)] : juce::Colour(); }
    void setSwatchColour(int i, const juce::Colour &c) override
    {
        if (i >= 0 && i < 8)
            swatches[size_t(i)] = c;
    }
    int numberFormat() const override { return format; }
    bool swatchStoreMode() const override { return store; }
    void setSwatchStoreMode(bool on) override { store = on; }
    juce::Button *storeButton() override { return &storeToggle; }
    // The count rises before the listeners run, so a listener that reads it finds its own message
    // included. The message is synchronous: every listener has returned when this does. The this->
    // is needed because the method comes from a base that depends on the template parameter.
    void tell()
    {
        changes++;
        this->sendSynchronousChangeMessage();
    }
};

struct PlainSelector : RecordingOwner<JColourSelector> {};
struct SwatchSelector : RecordingOwner<ColourSelectorWithSwatches> {};

// Both a component and a drag container, so a child's search up through its parents for a
// container ends here.
struct Container : juce::Component, juce::DragAndDropContainer {};

// The probe lambda in kiv_colour_test_mouseup_poll() captures nothing and so reads the button
// state from here. The value outlives the call: a script starts with the state the last one left.
bool g_button_down = false;

} // namespace

// Exactly one pointer is set, by kiv_colour_test_owner_new(), and it stays that way. Both
// accessors pick the swatch selector whenever plain is null.
struct kiv_colour_test_owner {
    std::unique_ptr<PlainSelector> plain;
    std::unique_ptr<SwatchSelector> swatches;
    // The two selector types are unrelated to each other, so one branch is cast to the shared base
    // to give the conditional a single type.
    JColourSelector *owner() { return plain ? static_cast<JColourSelector *>(plain.get()) : swatches.get(); }
    // Hands f the concrete selector, which lets it reach recorded fields such as hue and changes.
    // f is compiled for both types and its results must agree in type.
    template <class F>
    auto with(F &&f)
    {
        return plain ? f(*plain) : f(*swatches);
    }
};

extern "C" {

KIV_EXPORT kiv_colour_test_owner *kiv_colour_test_owner_new(int with_swatches)
{
    auto *o = new kiv_colour_test_owner;
    if (with_swatches)
        o->swatches = std::make_unique<SwatchSelector>();
    else
        o->plain = std::make_unique<PlainSelector>();
    return o;
}

KIV_EXPORT void kiv_colour_test_owner_free(kiv_colour_test_owner *o)
{
    delete o;
}

KIV_EXPORT void kiv_colour_test_owner_set(kiv_colour_test_owner *o, kiv_uint32 argb, int format, int store_mode)
{
    // The fields are written directly, so no listener is told and the change count stays. Hue,
    // saturation and brightness keep their old values too.
    o->with([&](auto &s) {
        s.colour = juce::Colour(argb);
        s.format = format;
        s.store = store_mode != 0;
        // The toggle is set without a notification, so its own listeners don't react to the setup.
        s.storeToggle.setToggleState(store_mode != 0, juce::dontSendNotification);
        return 0;
    });
}

KIV_EXPORT kiv_uint32 kiv_colour_test_owner_colour(kiv_colour_test_owner *o)
{
    return o->owner()->getCurrentColour().getARGB();
}

KIV_EXPORT int kiv_colour_test_owner_store_mode(kiv_colour_test_owner *o)
{
    return o->owner()->swatchStoreMode() ? 1 : 0;
}

KIV_EXPORT int kiv_colour_test_owner_store_button(kiv_colour_test_owner *o)
{
    // Read from the toggle, not from the store flag. setSwatchStoreMode() changes the flag alone,
    // so this and kiv_colour_test_owner_store_mode() can differ after a click.
    return o->owner()->storeButton()->getToggleState() ? 1 : 0;
}

KIV_EXPORT kiv_uint32 kiv_colour_test_owner_swatch(kiv_colour_test_owner *o, int index)
{
    return o->owner()->getSwatchColour(index).getARGB();
}

KIV_EXPORT int kiv_colour_test_owner_changes(kiv_colour_test_owner *o)
{
    return o->with([](auto &s) { return s.changes; });
}

KIV_EXPORT void kiv_colour_test_slider_text(kiv_colour_test_owner *o, double value, char *out, int size)
{
    JColourComponentSlider slider("red", o->owner());
    const juce::String text = slider.getTextFromValue(value);
    if (size > 0) {
        // strncpy writes no terminator when the text fills the space, so the last byte is set by
        // hand: with size 4, "0.25" comes out as "0.2". A size of 1 gives an empty string, and 0
        // or less leaves out untouched.
        std::strncpy(out, text.toRawUTF8(), size_t(size - 1));
        out[size - 1] = 0;
    }
}

KIV_EXPORT double kiv_colour_test_slider_value(kiv_colour_test_owner *o, const char *text)
{
    JColourComponentSlider slider("red", o->owner());
    return slider.getValueFromText(juce::String::fromUTF8(text ? text : ""));
}

KIV_EXPORT float kiv_colour_test_hue_click(kiv_colour_test_owner *o, int height, int y)
{
    return o->with([&](auto &s) {
        JHueSelectorComp strip(&s, s.hue, s.saturation, s.brightness);
        strip.setSize(20, height);
        // The press falls on the middle of the strip's width. The hue is read back from the owner
        // afterwards, so a press that changes nothing returns the old one.
        strip.mouseDown(event_at(strip, 10.0f, float(y), true, false));
        return s.hue;
    });
}

KIV_EXPORT void kiv_colour_test_swatch_click(kiv_colour_test_owner *o, int index)
{
    SwatchComponent swatch(o->owner(), index);
    swatch.setSize(16, 16);
    swatch.mouseDown(event_at(swatch, 8.0f, 8.0f, true, false));
}

KIV_EXPORT void kiv_colour_test_swatch_paint(kiv_colour_test_owner *o, int index, kiv_uint32 argb, int hovered,
                                             kiv_graphics_test_image *img, int w, int h)
{
    // The colour is stored in the owner and stays there after the painting. An index outside 0 to
    // 7 is dropped by the setter.
    o->owner()->setSwatchColour(index, juce::Colour(argb));
    SwatchComponent swatch(o->owner(), index);
    swatch.setSize(w, h);
    // No real pointer is over the swatch, so the hover state has to come from calling the enter
    // handler.
    if (hovered)
        swatch.mouseEnter(event_at(swatch, 1.0f, 1.0f, false, false));
    swatch.paint(graphics_of(img));
}

KIV_EXPORT void kiv_colour_test_display_paint(kiv_colour_test_owner *o, kiv_graphics_test_image *img, int w, int h)
{
    ColourDisplayComp display(o->owner());
    display.setSize(w, h);
    display.paint(graphics_of(img));
}

KIV_EXPORT void kiv_colour_test_broadcast(kiv_colour_test_owner *o, void *object)
{
    ColorSelectorListener listener(object);
    o->with([&](auto &s) {
        // The listener lives on the stack, so it must be removed before this returns or the
        // selector would keep a dangling pointer. The synchronous message in tell() is what lets
        // it be removed straight away.
        s.addChangeListener(&listener);
        s.tell();
        s.removeChangeListener(&listener);
        return 0;
    });
}

KIV_EXPORT int kiv_colour_test_display_drag(kiv_colour_test_owner *o, int in_container)
{
    // Kept as a copy, so the comparison at the end doesn't depend on storage the drag may rewrite.
    // A drag that leaves an identical description counts as untouched.
    const std::string before = jdrag_describe(jdrag_get());
    // Declared before the display, so the display is destroyed first. Without in_container it
    // stays unused and the display has no parent to find a container through.
    Container holder;
    ColourDisplayComp display(o->owner());
    display.setBounds(8, 8, 40, 20);
    if (in_container) {
        holder.setSize(100, 100);
        holder.addAndMakeVisible(display);
    }
    display.mouseDrag(event_at(display, 5.0f, 5.0f, true, true));
    holder.removeAllChildren();
    return before != jdrag_describe(jdrag_get()) ? 1 : 0;
}

KIV_EXPORT void kiv_colour_test_space_paint(kiv_graphics_test_image *img, int w, int h, float hue)
{
    float hh = hue, s = 0.5f, b = 0.5f;
    JColourSpaceView view(nullptr, hh, s, b);
    view.setSize(w, h);
    view.paint(graphics_of(img));
}

KIV_EXPORT void kiv_colour_test_plain_cells(kiv_graphics_test_image *img, int w, int h, float hue)
{
    juce::Graphics &g = graphics_of(img);
    const int e = 7;
    // Cells start on the even pixel at or below the margin and the limit is made odd: for h = 100,
    // y runs from 6 to 92. The first cell thus begins a pixel outside the margin, where (6 - 7) /
    // 86 is negative, and the clamps bring it to saturation 0 and brightness 1.
    for (int y = e & ~1; y < ((h - e) | 1); y += 2)
        for (int x = e & ~1; x < ((w - e) | 1); x += 2) {
            const float s = std::clamp(float(x - e) / float(w - 2 * e), 0.0f, 1.0f);
            const float b = std::clamp(1.0f - float(y - e) / float(h - 2 * e), 0.0f, 1.0f);
            // The alpha is typed because a bare int would convert equally well to the byte and the
            // float overloads.
            g.setColour(juce::Colour(hue, s, b, juce::uint8(255)));
            g.fillRect(x, y, 2, 2);
        }
}

KIV_EXPORT void kiv_colour_test_mouseup_poll(void *object, const char *script)
{
    ColorPanelMouseTrackTimer poll;
    poll.setObject(object);
    // The probe is static, so it serves every poll object until the nullptr at the end takes it
    // away. Ticks are direct calls of timerCallback(): "adu" arms, ticks with the button down,
    // then ticks with it up. Other characters are skipped.
    ColorPanelMouseTrackTimer::setButtonProbe([] { return g_button_down; });
    for (const char *p = script ? script : ""; *p; p++) {
        if (*p == 'a') {
            poll.arm();
        } else if (*p == 'd' || *p == 'u') {
            g_button_down = *p == 'd';
            poll.timerCallback();
        }
    }
    ColorPanelMouseTrackTimer::setButtonProbe(nullptr);
}

KIV_EXPORT void kiv_colour_test_holder_replace(int n)
{
    kiv::graphics::KernelObjectHolderPtr holder;
    for (int i = 0; i < n; i++)
        holder.reset(new kiv::graphics::SvgColourRemap(nullptr));
    holder.reset(holder.get()); // the same one again: kept
}

} // extern "C"

namespace {

// Handlers are called directly here, so no real button is down and the base class would answer
// false; held stands in for it.
struct TestWell : ColorWellComponent {
    using ColorWellComponent::ColorWellComponent;
    bool held = false;
    bool buttonHeld() const override { return held; }
};

} // namespace

struct kiv_colour_test_well {
    std::unique_ptr<TestWell> well;
};

extern "C" {

KIV_EXPORT kiv_colour_test_well *kiv_colour_test_well_new(void *object, int w, int h)
{
    auto *t = new kiv_colour_test_well;
    t->well = std::make_unique<TestWell>(object);
    t->well->setSize(w, h);
    return t;
}

KIV_EXPORT void kiv_colour_test_well_free(kiv_colour_test_well *well)
{
    delete well;
}

KIV_EXPORT void kiv_colour_test_well_paint(kiv_colour_test_well *t, kiv_graphics_test_image *img, int pressed_x,
                                           int popup_showing)
{
    TestWell &w = *t->well;
    w.popupShowing = popup_showing != 0;
    // The press records the x that paint() tests, and held makes that test count. With a negative
    // x an earlier press position remains, but held is false, so the well looks unpressed.
    if (pressed_x >= 0) {
        w.mouseDown(event_at(w, float(pressed_x), 5.0f, true, false));
        w.held = true;
    }
    w.paint(graphics_of(img));
    w.held = false;
}

KIV_EXPORT void kiv_colour_test_well_click(kiv_colour_test_well *t, int x, int dragged)
{
    TestWell &w = *t->well;
    w.mouseDown(event_at(w, float(x), 5.0f, true, false));
    if (dragged)
        w.mouseDrag(event_at(w, float(x + 6), 5.0f, true, true));
    // The release lands where the drag ended: a drag from 10 goes to 16 and is released there. Its
    // dragged flag makes mouseUp() return before it asks for the popup.
    w.mouseUp(event_at(w, float(x + (dragged ? 6 : 0)), 5.0f, false, dragged != 0));
}

KIV_EXPORT void kiv_colour_test_well_set_clock(double (*clock)(void))
{
    // Shared by all wells and kept after a well is freed, until it is set again.
    ColorWellComponent::setClock(clock);
}

KIV_EXPORT int kiv_colour_test_well_has_preview(kiv_colour_test_well *t)
{
    return t->well->hasPreview() ? 1 : 0;
}

KIV_EXPORT const char *kiv_colour_test_well_preview_name(kiv_colour_test_well *t)
{
    // Points into the well's own string, so it is valid until the well is freed.
    return t->well->previewName().c_str();
}

KIV_EXPORT const void *kiv_colour_test_well_table(kiv_colour_test_well *t)
{
    return t->well->remap() ? t->well->remap()->table() : nullptr;
}

} // extern "C"

// Members are destroyed in reverse order: the part goes first, then the owner that a colour
// display points to, then the window.
struct kiv_colour_test_drag_window {
    Container window;
    std::unique_ptr<SwatchSelector> owner;
    std::unique_ptr<juce::Component> part;
};

extern "C" {

KIV_EXPORT kiv_colour_test_drag_window *kiv_colour_test_drag_window_new(int kind, void *object, kiv_uint32 argb,
                                                                        int x, int y)
{
    // Held by a unique_ptr until the end, so the return for an unknown kind frees it.
    auto w = std::make_unique<kiv_colour_test_drag_window>();
    switch (kind) {
    case 0:
        w->part = std::make_unique<ColorWellComponent>(object);
        w->part->setBounds(20, 20, 40, 20);
        break;
    case 1:
        w->owner = std::make_unique<SwatchSelector>();
        w->owner->colour = juce::Colour(argb);
        w->part = std::make_unique<ColourDisplayComp>(w->owner.get());
        w->part->setBounds(20, 20, 40, 20);
        break;
    case 2:
        w->part = std::make_unique<kiv::objects::SvgButtonComponent>(object, nullptr, gensym(""));
        w->part->setBounds(20, 20, 40, 40);
        break;
    default:
        return nullptr;
    }
    w->window.addAndMakeVisible(*w->part);
    w->window.setBounds(x, y, 200, 100);
    // Gives the window a native peer, without which it can't be showing. The part is already
    // inside by then.
    w->window.addToDesktop(juce::ComponentPeer::windowIsTemporary);
    w->window.setVisible(true);
    return w.release();
}

KIV_EXPORT void kiv_colour_test_drag_window_free(kiv_colour_test_drag_window *w)
{
    if (!w)
        return;
    w->window.removeAllChildren();
    delete w;
}

KIV_EXPORT int kiv_colour_test_drag_window_showing(kiv_colour_test_drag_window *w)
{
    return w && w->window.isShowing() && w->window.getPeer() ? 1 : 0;
}

KIV_EXPORT void kiv_colour_test_drag_window_description(kiv_colour_test_drag_window *w, char *out, int size)
{
    // A null window and a window with no drag running both end up as empty text.
    const juce::var d = w ? w->window.getCurrentDragDescription() : juce::var();
    const juce::String text = d.isVoid() ? juce::String() : d.toString();
    if (size > 0) {
        std::strncpy(out, text.toRawUTF8(), size_t(size - 1));
        out[size - 1] = 0;
    }
}

} // extern "C"
