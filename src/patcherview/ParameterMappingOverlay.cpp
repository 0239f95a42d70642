// The parameter-mapping overlay over a patcher's viewport: its mode (colour
// and source) and its showing. It takes no clicks of its own: what it draws
// over the boxes and what its clicks choose come with the mapping window's
// side of the parameters.
#include "patcherview/ParameterMappingOverlay.h"

#include <kiv/kiv_symbol.h>

#include <algorithm>
#include <cmath>

namespace {

juce::uint8 colour_byte(double v)
{
    const double c = std::isfinite(v) ? std::clamp(v, 0.0, 1.0) : 0.0;
    return juce::uint8(c * 255.996);
}

} // namespace

ParameterMappingOverlay::ParameterMappingOverlay(PatcherComponent *owner) : content(owner), source(gensym(""))
{
    setOpaque(false);
    setInterceptsMouseClicks(false, false);
}

void ParameterMappingOverlay::setMappingMode(bool on, kiv_symbol *src, const double *c)
{
    if (c)
        colour = juce::Colour(colour_byte(c[0]), colour_byte(c[1]), colour_byte(c[2]), colour_byte(c[3]));
    source = on && src ? src : gensym("");
    showOverlay(on);
}

void ParameterMappingOverlay::showOverlay(bool shown)
{
    if (shown && !isVisible()) {
        if (juce::Component *parent = getParentComponent())
            setBounds(parent->getLocalBounds());
        juce::Desktop::getInstance().getAnimator().fadeIn(this, 200);
        setVisible(true);
    } else if (!shown && isVisible()) {
        juce::Desktop::getInstance().getAnimator().cancelAnimation(this, false);
        setAlpha(1.0f);
        setVisible(false);
    } else {
        repaint();
    }
}
