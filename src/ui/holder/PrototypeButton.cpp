// The prototype button: the count badge the click screen puts on the top
// edge of the highlighted box; released without a drag it is a special
// click of that box.
#include "ui/holder/PatcherHolder.h"

#include "patcherview/BoxComponent.h"
#include "ui/floating/clue.h"
#include "ui/floating/floating.h"

#include <kiv/kiv_symbol.h>

#include <cmath>
#include <string>

// Draws a count badge centred on the top edge of a box and turns a release without a drag into the
// click screen's specialClick for that box. The constructor measures the count once, and
// getRectInView and paintInView both build on that width, so the placed and the painted size
// agree. The badge listens to its box's component and follows it when it moves or resizes. The box
// is a safe pointer and may go first; the click screen is a plain pointer and must outlive the
// badge.
juce::Font PrototypeButtonComponent::buttonFont()
{
    juce::Font f("Arial", 14.0f, juce::Font::bold);
    f.setHorizontalScale(1.0f);
    f.setExtraKerningFactor(0.0f);
    return f;
}

PrototypeButtonComponent::PrototypeButtonComponent(BoxComponent *boxComponent, int count,
                                                   PatcherClickScreen *clickScreen)
    : ZoomableComponent(boxComponent->zoomState()), clickScreen_(clickScreen), count_(count), box_(boxComponent)
{
    // Rounded up so that no part of a digit is cut: a text 15.2 wide gives 16, and buttonWidth
    // then gives 30.
    textWidth_ = int(std::ceil(buttonFont().getStringWidthFloat(juce::String(count_))));
    textHeight_ = 14;
    shadow_.setShadowProperties(juce::DropShadow(juce::Colours::black.withAlpha(0.6f), 2, {0, 0}));
    setComponentEffect(&shadow_);
    boxComponent->addComponentListener(this);
    setInterceptsMouseClicks(true, false);
}

PrototypeButtonComponent::~PrototypeButtonComponent()
{
    if (BoxComponent *b = box_.getComponent())
        b->removeComponentListener(this);
    // The component keeps only a pointer to the effect, and shadow_ is destroyed before the
    // Component base, so the pointer is cleared first.
    setComponentEffect(nullptr);
}

// With a text width of 16 the badge is 30 by 20; over a box at 100, 50 that is 80 wide it lands at
// x 125, y 40, half above the box's edge.
void PrototypeButtonComponent::getRectInView(double *x, double *y, double *width, double *height)
{
    double bx = 0, by = 0, bw = 0, bh = 0;
    if (BoxComponent *b = box_.getComponent())
        b->getRectInView(&bx, &by, &bw, &bh);
    const double w = buttonWidth(), h = buttonHeight();
    *x = bx + bw / 2 - w / 2;
    *y = by - h / 2;
    *width = w;
    *height = h;
}

void PrototypeButtonComponent::paintInView(juce::Graphics &g, const juce::AffineTransform &t)
{
    juce::Graphics::ScopedSaveState keep(g);
    g.addTransform(t);
    // The shift is added inside t, so it is one view unit and scales with t.
    if (pressed_)
        g.addTransform(juce::AffineTransform::translation(1.0f, 1.0f));
    const juce::Rectangle<float> r(0.0f, 0.0f, float(buttonWidth()), float(buttonHeight()));
    juce::Colour c(colour_);
    if (hovered_)
        c = juce::Colour::fromFloatRGBA(c.getFloatRed() / 1.4f, c.getFloatGreen() / 1.4f, c.getFloatBlue() / 1.4f,
                                        c.getFloatAlpha());
    g.setColour(c);
    g.fillEllipse(r);
    g.setColour(juce::Colours::white);
    g.setFont(buttonFont());
    g.drawText(juce::String(count_), r, juce::Justification::centred, false);
}

void PrototypeButtonComponent::mouseEnter(const juce::MouseEvent &)
{
    hovered_ = true;
    repaint();
    std::string head, text;
    if (kiv::floating::clue_lookup(gensym("objectpalette"), gensym("protobutton"), head, text))
        jclue_settext(0, head.c_str(), text.c_str());
}

void PrototypeButtonComponent::mouseExit(const juce::MouseEvent &)
{
    hovered_ = false;
    repaint();
    jclue_settext(-1, "", "");
}

void PrototypeButtonComponent::mouseDown(const juce::MouseEvent &)
{
    pressed_ = true;
    repaint();
}

void PrototypeButtonComponent::mouseUp(const juce::MouseEvent &e)
{
    // The pressed state is reset before specialClick because no member may be touched once the
    // button is deleted.
    pressed_ = false;
    repaint();
    if (!e.mouseWasDraggedSinceMouseDown() && clickScreen_)
        if (BoxComponent *b = box_.getComponent())
            clickScreen_->specialClick(b); // may delete this button
}

void PrototypeButtonComponent::componentMovedOrResized(juce::Component &, bool, bool)
{
    const juce::Rectangle<int> target = getBoundsInParent();
    juce::ComponentAnimator &animator = juce::Desktop::getInstance().getAnimator();
    const int ms = zoomState() ? zoomState()->animationMs : 0;
    if (isShowing() && ms != 0) {
        animator.animateComponent(this, target, 1.0f, ms, false, 0.0, 0.0);
        return;
    }
    // A running animation is stopped where it is, else it would go on pulling the badge away from
    // the bounds set next.
    animator.cancelAnimation(this, false);
    setBounds(target);
}
