// Zoomable and selectable components and the view's zoom record.
#include "patcherview/ZoomableComponent.h"

#include "graphics/graphics_convert.h"

using kiv::graphics::Round;

namespace {

// A patcher coordinate mapped to the canvas: rounded with an exact half
// going up, NaN giving 0 and huge values saturating.
juce::Point<int> to_canvas(const PatcherZoomState &z, double x, double y)
{
    // The float matrix entries are widened first, so the sums run in double and large patcher
    // coordinates keep their fractions until to_pixel.
    const juce::AffineTransform &t = z.transform;
    const double cx = double(t.mat00) * x + double(t.mat01) * y + double(t.mat02);
    const double cy = double(t.mat10) * x + double(t.mat11) * y + double(t.mat12);
    // The origin is added after rounding, so it is a pure whole-pixel shift: at zoom 1.5, x = 3
    // gives 4.5, then 5, then 32773 with the default origin.
    return {kiv::graphics::to_pixel(cx, Round::HalfUp) + z.originX, kiv::graphics::to_pixel(cy, Round::HalfUp) + z.originY};
}

void walk(juce::Component *c)
{
    // Parent before children: a child that is not directly on the canvas converts its corners
    // through its parent's position.
    if (auto *z = dynamic_cast<ZoomableComponent *>(c))
        z->updateTransform();
    for (int i = c->getNumChildComponents() - 1; i >= 0; i--)
        walk(c->getChildComponent(i));
}

} // namespace

void PatcherZoomState::setZoom(double z)
{
    zoom = z;
    transform = juce::AffineTransform::scale(float(z));
    inverse = transform.inverted();
    // The transform must be set before the walk, because each component reads it to find its new
    // bounds. Without an owner component the zoom is just recorded.
    if (ownerComponent)
        walk(ownerComponent);
}

void PatcherZoomState::patcherToComponent(const PatcherZoomState *t, juce::Component *c, double x, double y, int *ox,
                                          int *oy)
{
    juce::Point<int> p = to_canvas(*t, x, y);
    if (c && t->canvas && c != t->canvas)
        p = c->getLocalPoint(t->canvas, p);
    *ox = p.x;
    *oy = p.y;
}

void ZoomableComponent::paint(juce::Graphics &g)
{
    // Set on the first paint and not cleared again, so painted() means drawn at least once.
    painted_ = true;
    paintInView(g, zoom_->transform);
}

void ZoomableComponent::paintOverChildren(juce::Graphics &g)
{
    paintOverChildrenInView(g, zoom_->transform);
}

// Hides juce::Component's method of the same name: this one computes where the component belongs,
// not where it is now.
juce::Rectangle<int> ZoomableComponent::getBoundsInParent()
{
    double x = 0, y = 0, w = 0, h = 0;
    getRectInView(&x, &y, &w, &h);
    // The size comes from the rounded corners. At zoom 1.5, x = 1 to 2 becomes 2 to 3 and x = 2 to
    // 3 becomes 3 to 5: unequal widths, but no gap.
    juce::Point<int> tl = to_canvas(*zoom_, x, y), br = to_canvas(*zoom_, x + w, y + h);
    if (juce::Component *parent = getParentComponent(); parent && zoom_->canvas && parent != zoom_->canvas) {
        tl = parent->getLocalPoint(zoom_->canvas, tl);
        br = parent->getLocalPoint(zoom_->canvas, br);
    }
    return {tl.x, tl.y, br.x - tl.x, br.y - tl.y};
}

void ZoomableComponent::updateTransform()
{
    const int duration = isShowing() ? zoom_->animationMs : 0;
    const juce::Rectangle<int> target = getBoundsInParent();
    juce::ComponentAnimator &animator = juce::Desktop::getInstance().getAnimator();
    if (duration != 0) {
        animator.animateComponent(this, target, 1.0f, duration, false, 1.0, 1.0);
        return;
    }
    // A glide still running would go on to its old target. Cancelling jumps to that target, so
    // setBounds has to come after it.
    animator.cancelAnimation(this, true);
    setBounds(target);
}

bool SelectableComponent::isSelected() const
{
    return bool(getProperties().getWithDefault("selected", false));
}
