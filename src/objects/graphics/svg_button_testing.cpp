// The SVG button tests' entry points (see svg_button_testing.h).
#include "objects/graphics/svg_button_testing.h"

#include "objects/graphics/svg_button.h"

#include <cstring>
#include <map>
#include <memory>

using kiv::objects::SvgButtonComponent;

namespace {

// Drives the button by hand: the functions take the component as a void pointer, turn it back into
// the button through button_of, and call its handlers directly with made-up mouse events. The
// pointer must have been made from a juce::Component pointer, since the button has several bases
// that may lie at different addresses. A component that is no button is left alone. Painting sets
// the size from which mouse positions are worked out, so it comes before a mouse script.
SvgButtonComponent *button_of(void *component)
{
    return dynamic_cast<SvgButtonComponent *>(static_cast<juce::Component *>(component));
}

// The press position equals the event position, so a drag is told only by the dragged flag, which
// mouseWasDraggedSinceMouseDown answers from.
juce::MouseEvent event_at(juce::Component &c, float x, float y, bool down, bool dragged)
{
    juce::MouseInputSource src = juce::Desktop::getInstance().getMainMouseSource();
    return juce::MouseEvent(src, {x, y}, down ? juce::ModifierKeys::leftButtonModifier : juce::ModifierKeys(), 1.0f,
                            0.0f, 0.0f, 0.0f, 0.0f, &c, &c, juce::Time::getCurrentTime(), {x, y},
                            juce::Time::getCurrentTime(), 1, dragged);
}

struct TooltipParent : juce::Component, juce::TooltipClient {
    juce::String text;
    juce::String getTooltip() override { return text; }
};

std::map<juce::Component *, std::unique_ptr<TooltipParent>> &parents()
{
    static std::map<juce::Component *, std::unique_ptr<TooltipParent>> m;
    return m;
}

} // namespace

extern "C" {

KIV_EXPORT void *kiv_svgbutton_test_new(void *box, const char *filename)
{
    return static_cast<juce::Component *>(new SvgButtonComponent(box, nullptr, gensym(filename ? filename : "")));
}

KIV_EXPORT int kiv_svgbutton_test_is_button(void *component)
{
    return component && button_of(component) ? 1 : 0;
}

KIV_EXPORT void kiv_svgbutton_test_paint(void *component, kiv_graphics_test_image *img, int w, int h)
{
    SvgButtonComponent *b = button_of(component);
    if (!b)
        return;
    b->setSize(w, h);
    b->paint(*static_cast<juce::Graphics *>(kiv_graphics_test_image_graphics(img)));
}

KIV_EXPORT void kiv_svgbutton_test_mouse(void *component, const char *script)
{
    SvgButtonComponent *b = button_of(component);
    if (!b || !script)
        return;
    // In a 40 by 20 component the centre is (20, 10), 'm' lands at x 23 inside and 'o' at 60
    // outside. Before the component has a size the centre is (0, 0).
    const float cx = b->getWidth() / 2.0f, cy = b->getHeight() / 2.0f;
    bool dragged = false;
    for (const char *p = script; *p; p++) {
        switch (*p) {
        case 'e':
            b->mouseEnter(event_at(*b, cx, cy, false, false));
            break;
        case 'x':
            b->mouseExit(event_at(*b, -5.0f, -5.0f, false, false));
            break;
        case 'd':
            dragged = false;
            b->mouseDown(event_at(*b, cx, cy, true, false));
            break;
        case 'm':
            dragged = true;
            b->mouseDrag(event_at(*b, cx + 3.0f, cy, true, true));
            break;
        case 'o':
            dragged = true;
            b->mouseDrag(event_at(*b, b->getWidth() + 20.0f, cy, true, true));
            break;
        case 'u':
            b->mouseUp(event_at(*b, cx, cy, false, dragged));
            break;
        default:
            break;
        }
    }
}

KIV_EXPORT int kiv_svgbutton_test_state(void *component)
{
    SvgButtonComponent *b = button_of(component);
    return b ? b->state : -1;
}

KIV_EXPORT void kiv_svgbutton_test_pulse(void *component, int ticks, float *out)
{
    SvgButtonComponent *b = button_of(component);
    if (!b)
        return;
    // The ticks are called by hand, without waiting for the timer: the first three give about
    // 0.95, 0.9 and 0.85. Switching off afterwards also puts the opacity back to 1.
    b->setPulsating(true);
    for (int i = 0; i < ticks; i++) {
        b->timerCallback();
        if (out)
            out[i] = b->opacity();
    }
    b->setPulsating(false);
}

KIV_EXPORT const void *kiv_svgbutton_test_picture(void *component)
{
    SvgButtonComponent *b = button_of(component);
    return b ? b->picture() : nullptr;
}

KIV_EXPORT const void *kiv_svgbutton_test_table(void *component)
{
    SvgButtonComponent *b = button_of(component);
    return b && b->remap() ? b->remap()->table() : nullptr;
}

KIV_EXPORT void kiv_svgbutton_test_tooltip(void *component, char *out, int size)
{
    SvgButtonComponent *b = button_of(component);
    const juce::String text = b ? b->getTooltip() : juce::String();
    // A size of 8 copies at most 7 bytes and ends them with a zero; a size of 0 or less leaves out
    // untouched.
    if (size > 0) {
        std::strncpy(out, text.toRawUTF8(), size_t(size - 1));
        out[size - 1] = 0;
    }
}

KIV_EXPORT void kiv_svgbutton_test_set_parent_tooltip(void *component, const char *tooltip)
{
    SvgButtonComponent *b = button_of(component);
    if (!b)
        return;
    auto it = parents().find(b);
    if (!tooltip) {
        // The child is taken out before erase destroys its parent.
        if (it != parents().end()) {
            it->second->removeChildComponent(b);
            parents().erase(it);
        }
        return;
    }
    // A parent made earlier is used again, so a second call only changes the text.
    if (it == parents().end())
        it = parents().emplace(b, std::make_unique<TooltipParent>()).first;
    it->second->text = juce::String::fromUTF8(tooltip);
    it->second->addChildComponent(b);
}

KIV_EXPORT void kiv_svgbutton_test_free(void *component)
{
    SvgButtonComponent *b = button_of(component);
    if (!b)
        return;
    // The parents map is keyed by address, so the entry must go before the button does; otherwise
    // a later button at the same address would find the old parent.
    kiv_svgbutton_test_set_parent_tooltip(component, nullptr);
    delete b;
}

} // extern "C"
