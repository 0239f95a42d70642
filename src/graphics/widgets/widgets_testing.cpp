// Test entry points of the small widgets: clicks, timer ticks and paints
// driven by hand.
#include "graphics/widgets/widgets_testing.h"
#include "graphics/widgets/small_widgets.h"
#include "graphics/widgets/hypertext.h"

#include "platform/toolkit_text.h"

#include <juce_gui_extra/juce_gui_extra.h>

#include <algorithm>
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

juce::MouseEvent mouse_at(juce::Component &c, float x, float y, bool down)
{
    juce::MouseInputSource src = juce::Desktop::getInstance().getMainMouseSource();
    return juce::MouseEvent(src, {x, y}, down ? juce::ModifierKeys::leftButtonModifier : juce::ModifierKeys(), 1.0f,
                            0.0f, 0.0f, 0.0f, 0.0f, &c, &c, juce::Time::getCurrentTime(), {x, y},
                            juce::Time::getCurrentTime(), 1, false);
}

void copy_out(const juce::String &s, char *out, int size)
{
    if (size <= 0)
        return;
    const std::string t = s.toStdString();
    const size_t n = std::min(t.size(), size_t(size - 1));
    t.copy(out, n);
    out[n] = 0;
}

} // namespace

struct kiv_widgets_test_hypertext {
    std::unique_ptr<juce::Viewport> holder;
    std::unique_ptr<HypertextComponent> text;
    juce::Font font{"DejaVu Sans", 14.0f, juce::Font::plain};
};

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

KIV_EXPORT kiv_widgets_test_hypertext *kiv_widgets_test_hypertext_new(int holder_w, int holder_h, int w)
{
    auto *h = new kiv_widgets_test_hypertext;
    if (holder_w > 0) {
        h->holder = std::make_unique<juce::Viewport>();
        h->holder->setSize(holder_w, holder_h);
    }
    h->text = std::make_unique<HypertextComponent>(h->holder.get());
    if (h->holder)
        h->holder->setViewedComponent(h->text.get(), false);
    h->text->setBounds(0, 0, holder_w > 0 ? holder_w : w, 100);
    return h;
}

KIV_EXPORT void kiv_widgets_test_hypertext_free(kiv_widgets_test_hypertext *h)
{
    if (h && h->holder)
        h->holder->setViewedComponent(nullptr, false);
    delete h;
}

KIV_EXPORT void kiv_widgets_test_hypertext_append(kiv_widgets_test_hypertext *h, const char *text, const char *target)
{
    const juce::String t = kiv::platform::toolkit_text(text ? text : "");
    if (target)
        h->text->appendLink(t, kiv::platform::toolkit_text(target), "tip of " + t, h->font, juce::Colours::blue);
    else
        h->text->appendText(t, h->font, juce::Colours::black);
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

KIV_EXPORT int kiv_widgets_test_hypertext_glyph(kiv_widgets_test_hypertext *h, int index, double *x, double *y)
{
    const juce::TextLayout &layout = h->text->layout();
    for (int i = 0; i < layout.getNumLines(); i++) {
        const juce::TextLayout::Line &line = layout.getLine(i);
        for (const juce::TextLayout::Run *run : line.runs) {
            const std::vector<int> chars = h->text->glyphCharacters(*run);
            const auto at = std::find(chars.begin(), chars.end(), index);
            if (at == chars.end())
                continue;
            const int gi = int(at - chars.begin());
            const juce::TextLayout::Glyph &g = run->glyphs.getReference(gi);
            *x = line.lineOrigin.x + g.anchor.x + g.width / 2.0;
            *y = line.lineOrigin.y - line.ascent / 2.0;
            return 1;
        }
    }
    return 0;
}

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
    if (clear_between)
        kiv_widgets_test_hypertext_clear(h);
    h->text->mouseUp(mouse_at(*h->text, float(rx), float(ry), false));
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
    return h->holder ? h->holder->getScrollBarThickness() : 0;
}

} // extern "C"
