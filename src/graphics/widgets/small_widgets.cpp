// The link button, the activity indicator, the settings button, the rounded
// resizable window and the colour selector's listener.
#include "graphics/widgets/small_widgets.h"

#include "graphics/lookandfeel/KivLookAndFeel.h"
#include "platform/posix_launch.h"

#include <juce_gui_extra/juce_gui_extra.h>

#include <kiv/kiv_atom.h>
#include <kiv/kiv_symbol.h>

#include <cmath>

namespace kiv::graphics {

namespace {

void open_on_desktop(const char *address, void *)
{
    kivplatform::desktop_open(address, nullptr);
}

HyperlinkLauncher g_launcher = open_on_desktop;
void *g_launcher_arg = nullptr;

} // namespace

KIV_EXPORT void hyperlink_set_launcher(HyperlinkLauncher fn, void *arg)
{
    // A null fn restores the default opener and drops arg with it, so no context from an earlier
    // launcher is kept.
    g_launcher = fn ? fn : open_on_desktop;
    g_launcher_arg = fn ? arg : nullptr;
}

// ---- link button ----

KivHyperlinkButton::KivHyperlinkButton(const juce::String &linkText, const juce::String &address)
    : juce::HyperlinkButton(linkText, juce::URL(address.isEmpty() ? linkText : address)),
      address_(address.isEmpty() ? linkText : address)
{
}

// The prefix test is case-sensitive and lets https through as well. An empty address, or one such
// as "mailto:x", makes the click do nothing.
void KivHyperlinkButton::clicked()
{
    // never the toolkit's own opening, which goes through a shell
    if (address_.isNotEmpty() && address_.startsWith("http"))
        g_launcher(address_.toRawUTF8(), g_launcher_arg);
}

// ---- activity indicator ----

ActivityIndicator::ActivityIndicator(juce::Component &component, juce::Colour active, juce::Colour idle, bool twoPart)
    : component_(component), activeColour_(active), idleColour_(idle), twoPart_(twoPart)
{
}

ActivityIndicator::~ActivityIndicator()
{
    // component_ is a plain reference, so no tick may arrive while this object is going away; the
    // component has to outlive the indicator.
    stopTimer();
}

void ActivityIndicator::trigger()
{
    // The flag is set before the repaint so that the paint sees the lit state. The restart pushes
    // the end back: triggers at 0 and 100 ms keep the dot lit until 275 ms.
    active_ = true;
    component_.repaint();
    restart(kPeriodMs);
}

void ActivityIndicator::timerCallback()
{
    active_ = false;
    component_.repaint();
}

void ActivityIndicator::draw(juce::Graphics &g, int h) const
{
    const juce::Rectangle<float> dot(4.0f, float(h / 2) - 3.5f, 9.0f, 9.0f);
    if (!twoPart_) {
        g.setColour(active_ ? activeColour_ : idleColour_);
        g.fillEllipse(dot);
        return;
    }
    // The two-part dot shows both colours at once and does not read active_, so a trigger leaves
    // its look unchanged.
    g.setColour(activeColour_);
    g.fillEllipse(dot);
    g.setColour(idleColour_);
    g.drawEllipse(dot, 2.5f);
}

// ---- settings button ----

void SettingsButtonComponent::paint(juce::Graphics &g)
{
    const float w = float(getWidth()), h = float(getHeight());
    juce::Path p;
    // In a 100 x 100 button the corners are (20, 30) and (80, 30), with the tip at (50, 70).
    p.addTriangle(0.2f * w, 0.3f * h, 0.8f * w, 0.3f * h, (0.8f * w - 0.2f * w) / 2.0f + 0.2f * w, 0.7f * h);
    g.setColour(theme_colour("toolbar_enabled_off"));
    g.fillPath(p);
}

void SettingsButtonComponent::mouseDown(const juce::MouseEvent &e)
{
    if (listener_)
        listener_->settingsButtonClicked(e);
}

// ---- rounded window ----

void RoundedResizableWindow::paint(juce::Graphics &g)
{
    g.setColour(getBackgroundColour());
    g.fillRoundedRectangle(getLocalBounds().toFloat(), 15.0f);
    if (!isFullScreen())
        getLookAndFeel().drawResizableWindowBorder(g, getWidth(), getHeight(), getBorderThickness(), *this);
}

void RoundedResizableWindow::resized()
{
    // The base class places the corner resizer itself, so it runs first and its placing is then
    // replaced. A 400 x 300 window puts the corner at 376, 276, six pixels in from both edges.
    juce::ResizableWindow::resized();
    if (resizableCorner)
        resizableCorner->setBounds(getWidth() - 24, getHeight() - 24, 18, 18);
}

juce::Component *RoundedResizableWindow::cornerResizer() const
{
    return resizableCorner.get();
}

// ---- colour selector ----

void MyColourSelectorListener::changeListenerCallback(juce::ChangeBroadcaster *source)
{
    if (!target_)
        return;
    // A broadcaster that is not a colour selector fails the cast and is ignored.
    auto *selector = dynamic_cast<juce::ColourSelector *>(source);
    if (!selector)
        return;
    const juce::Colour c = selector->getCurrentColour();
    kiv_atom av[4];
    // Channels go from 0 ... 255 to 0 ... 1, so 128 is sent as about 0.502.
    atom_setfloat(&av[0], c.getRed() / 255.0);
    atom_setfloat(&av[1], c.getGreen() / 255.0);
    atom_setfloat(&av[2], c.getBlue() / 255.0);
    atom_setfloat(&av[3], c.getAlpha() / 255.0);
    object_method_typed(target_, gensym("list"), 4, av, nullptr);
}

} // namespace kiv::graphics
