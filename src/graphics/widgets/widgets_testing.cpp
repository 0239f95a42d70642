// Test entry points of the small widgets: clicks, timer ticks and paints
// driven by hand.
#include "graphics/widgets/widgets_testing.h"
#include "graphics/widgets/small_widgets.h"

#include "platform/toolkit_text.h"

#include <juce_gui_extra/juce_gui_extra.h>

#include <vector>

using namespace kiv::graphics;

namespace {

juce::Graphics &graphics_of(kiv_graphics_test_image *img)
{
    return *static_cast<juce::Graphics *>(kiv_graphics_test_image_graphics(img));
}

// An indicator whose timer runs on counted time.
struct CountedIndicator final : ActivityIndicator {
    using ActivityIndicator::ActivityIndicator;
    int next = -1, period = 0;
    int now = 0;
    void restart(int ms) override
    {
        period = ms;
        next = now + ms;
    }
    void advance_to(int t)
    {
        for (; now < t; now++)
            if (next >= 0 && now + 1 >= next) {
                timerCallback();
                next += period;
            }
    }
};

// Paints and takes a click with no screen.
juce::MouseEvent press_at(juce::Component &c, float x, float y)
{
    juce::MouseInputSource src = juce::Desktop::getInstance().getMainMouseSource();
    return juce::MouseEvent(src, {x, y}, juce::ModifierKeys::leftButtonModifier, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &c,
                            &c, juce::Time::getCurrentTime(), {x, y}, juce::Time::getCurrentTime(), 1, false);
}

} // namespace

extern "C" {

KIV_EXPORT void kiv_widgets_test_set_launcher(void (*fn)(const char *address, void *arg), void *arg)
{
    hyperlink_set_launcher(fn, arg);
}

KIV_EXPORT void kiv_widgets_test_hyperlink_click(const char *text, const char *address)
{
    KivHyperlinkButton b(kiv::platform::toolkit_text(text ? text : ""),
                         kiv::platform::toolkit_text(address ? address : ""));
    b.clicked();
}

KIV_EXPORT int kiv_widgets_test_activity_lit(const int *trigger_ms, int n, int at_ms)
{
    juce::Component lit;
    CountedIndicator ind(lit, juce::Colours::yellow, juce::Colours::grey, false);
    for (int i = 0; i < n; i++) {
        if (trigger_ms[i] > at_ms)
            break;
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
    ind.draw(graphics_of(img), 20);
}

KIV_EXPORT void kiv_widgets_test_colour_selector(void *target, kiv_uint32 argb)
{
    juce::ColourSelector selector;
    MyColourSelectorListener listener(target);
    selector.addChangeListener(&listener);
    selector.setCurrentColour(juce::Colour(argb), juce::dontSendNotification);
    selector.sendSynchronousChangeMessage();
    selector.removeChangeListener(&listener);
}

KIV_EXPORT void kiv_widgets_test_rounded_window(int w, int h, int *bounds)
{
    RoundedResizableWindow win("rounded", false);
    win.setResizable(true, true);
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
    const juce::Rectangle<int> area = g.getClipBounds();
    b.setSize(area.getWidth(), area.getHeight());
    b.paint(g);
    b.mouseDown(press_at(b, area.getWidth() / 2.0f, area.getHeight() / 2.0f));
    *clicks = counter.n;
}

} // extern "C"
