// The "svgcolor" box's view component (see svg_button.h).
#include "objects/graphics/svg_button.h"

#include "boxes/jdrag.h"
#include "graphics/colours/jrgba_shared.h"
#include "graphics/svg/jsvg_shared.h"

#include <kiv/kiv_attr.h>
#include <kiv/kiv_notify.h>
#include <kiv/kiv_object.h>

#include <cstdint>

namespace kiv::objects {

namespace {

// Shows a cached SVG picture as a mouse-driven button. The mouse handlers keep over_, down_ and
// state; paint then refills the remap from the box's slots through updateRemap and draws a
// recoloured drawable at the pulse opacity. picture_ and remap_ are set together, so either both
// are there or neither. The box may go first: forgetBox nulls box_, so each use of it comes after
// a null test.
juce::uint32 packed(const double c[4])
{
    const kiv_jrgba rgba{c[0], c[1], c[2], c[3]};
    kiv_uint32 p = 0;
    jrgba_to_colour(&p, &rgba);
    return p;
}

} // namespace

SvgButtonComponent::SvgButtonComponent(void *box, void *view, kiv_symbol *filename)
    : box_(box), view_(view), filename_(filename)
{
    setWantsKeyboardFocus(false);
    setMouseClickGrabsKeyboardFocus(false);
    kiv_jsvg *p = nullptr;
    if (filename_ && filename_->name && *filename_->name)
        jsvg_load_cached(filename_, &p);
    if (p && p->drawable) {
        picture_ = p;
        remap_.reset(new kiv::graphics::SvgColourRemap(p->drawable));
    }
}

SvgButtonComponent::~SvgButtonComponent()
{
    stopTimer();
    if (box_)
        svgcolor_component_gone(box_, this);
}

void SvgButtonComponent::notify(const char *message)
{
    if (box_)
        object_notify(box_, gensym(message), nullptr);
}

void SvgButtonComponent::setFilename(kiv_symbol *name)
{
    kiv_jsvg *p = nullptr;
    if (name && name->name && *name->name)
        jsvg_load_cached(name, &p);
    // filename_ changes only along with the picture, so after a failed load a later reload still
    // reads the file that is on show.
    if (p && p->drawable) {
        filename_ = name;
        picture_ = p;
        if (remap_)
            remap_->setSource(p->drawable);
        else
            remap_.reset(new kiv::graphics::SvgColourRemap(p->drawable));
    }
    repaint();
}

void SvgButtonComponent::reload()
{
    if (!picture_ || !filename_)
        return;
    jsvg_cache_forget(filename_);
    kiv_jsvg *p = nullptr;
    jsvg_load_cached(filename_, &p);
    if (!p || !p->drawable)
        return;
    picture_ = p;
    remap_.reset(new kiv::graphics::SvgColourRemap(p->drawable)); // the old one released once
    repaint();
}

void SvgButtonComponent::setPulsating(bool on)
{
    opacity_ = 1.0f;
    pulseStep_ = 0.05f;
    if (on)
        startTimer(50);
    else
        stopTimer();
}

void SvgButtonComponent::timerCallback()
{
    // From 1.0 the opacity falls by 0.05 a tick to 0.5 in ten ticks, where the step turns negative
    // and the same subtraction raises it again; a full swing takes 20 ticks, about a second at 50
    // ms.
    opacity_ -= pulseStep_;
    // the ends with a little room for the sum's rounding
    if (opacity_ <= 0.5f + 1e-4f || opacity_ >= 1.0f - 1e-4f)
        pulseStep_ = -pulseStep_;
    repaint();
}

int SvgButtonComponent::fetch(int slot)
{
    kiv_int32 count = 0;
    if (box_)
        object_method(box_, gensym("getremap"), reinterpret_cast<void *>(intptr_t(slot)), &count, &sources_[0][0],
                      &targets_[0][0]);
    return count < 0 ? 0 : (count > 8 ? 8 : count);
}

void SvgButtonComponent::updateRemap()
{
    kiv::graphics::SvgColourRemap *remap = remap_.get();
    if (!remap)
        return;
    remap->clear();
    auto store = [&](int n) {
        for (int i = 0; i < n; i++)
            kiv::graphics::jsvg_remap_storecolor(remap, packed(sources_[i]), packed(targets_[i]));
    };
    // The global pairs go in first. Later fetches reuse the same arrays, so these must be stored
    // before the next call.
    store(fetch(0));
    int count = 0;
    if (down_)
        count = fetch(2);
    if (count == 0 && over_)
        count = fetch(1);
    // The on slot takes over when no mouse slot gave pairs, or when the pointer has been dragged
    // off a pressed button. With state 1, over_ true and three mouse-over pairs, count stays 3 and
    // the on slot is not asked; an empty on slot gives 0 and so falls to slot 4.
    if ((count == 0 && state != 0) || (count != 0 && !over_ && state != 0))
        count = fetch(3);
    if (count == 0)
        count = fetch(4);
    store(count);
}

void SvgButtonComponent::paint(juce::Graphics &g)
{
    if (!picture_ || !picture_->drawable || !remap_)
        return;
    juce::Drawable *d = picture_->drawable;
    auto *composite = dynamic_cast<juce::DrawableComposite *>(d);
    const juce::Rectangle<float> bounds =
        contentArea && composite ? composite->getContentArea() : d->getDrawableBounds();
    updateRemap();
    const int b = box_ ? int(object_attr_getlong(box_, gensym("bordersize"))) : 0;
    // A border of 10 in a 200 by 100 component leaves 180 by 80, and keepProportions brings both
    // to 80. An oversized border makes a side zero or negative, which the next test turns away.
    float w = float(getWidth() - 2 * b), h = float(getHeight() - 2 * b);
    if (keepProportions)
        w = h = juce::jmin(w, h);
    if (w <= 0.0f || h <= 0.0f || bounds.isEmpty())
        return;
    const juce::Rectangle<float> target{float(b), float(b), w, h};
    std::unique_ptr<juce::Drawable> copy = remap_->perform();
    if (!copy)
        return;
    const juce::AffineTransform t =
        juce::RectanglePlacement(juce::RectanglePlacement::centred).getTransformToFit(bounds, target);
    juce::Graphics::ScopedSaveState saved(g);
    // The transform is put on the context here so that the clip rectangle can be given in the
    // picture's own coordinates; the saved state undoes both.
    if (contentArea) {
        g.addTransform(t);
        g.reduceClipRegion(int(bounds.getX()), int(bounds.getY()), int(bounds.getWidth()), int(bounds.getHeight()));
        copy->draw(g, opacity_);
    } else {
        copy->draw(g, opacity_, t);
    }
}

void SvgButtonComponent::mouseEnter(const juce::MouseEvent &)
{
    over_ = true;
    notify("mouseenter");
    repaint();
}

void SvgButtonComponent::mouseExit(const juce::MouseEvent &)
{
    over_ = false;
    repaint();
    notify("mouseleave");
}

void SvgButtonComponent::mouseDown(const juce::MouseEvent &)
{
    down_ = true;
    repaint();
    notify("mousedown");
}

void SvgButtonComponent::mouseUp(const juce::MouseEvent &e)
{
    down_ = false;
    if (toggle)
        state = state ? 0 : 1;
    repaint();
    if (!e.mouseWasDraggedSinceMouseDown())
        notify("mouseup");
}

void SvgButtonComponent::mouseDrag(const juce::MouseEvent &e)
{
    // While the button is held, the pointer's events keep coming here even from outside the
    // component, so the hover flag is worked out from the position; updateRemap relies on it.
    over_ = getLocalBounds().contains(e.getPosition());
    if (!box_)
        return;
    if (!e.mouseWasDraggedSinceMouseDown() || object_attr_getlong(box_, gensym("draggable")) == 0)
        return;
    // While a drag runs its description must stay valid: the drag state is
    // made anew only for a drag that can start.
    juce::DragAndDropContainer *container = juce::DragAndDropContainer::findParentDragContainerFor(this);
    if (!container || !container->getCurrentDragDescription().isVoid() || getWidth() <= 0 || getHeight() <= 0)
        return;
    kiv_jdrag *drag = jdrag_reset();
    if (!drag)
        return;
    jdrag_additem(drag, box_, 1);
    const juce::String description = juce::String::fromUTF8(jdrag_describe(drag));
    juce::Image image(juce::Image::ARGB, getWidth(), getHeight(), true);
    {
        juce::Graphics ig(image);
        ig.fillAll(juce::Colour(0xFF53585Fu));
        paintEntireComponent(ig, false);
    }
    image.multiplyAllAlphas(0.9f);
    // The offset keeps the grabbed point under the pointer: a drag at (30, 12) puts the image's
    // corner 30 left of and 12 above it.
    const juce::Point<int> offset(-e.x, -e.y);
    container->startDragging(juce::var(description), this, juce::ScaledImage(image), false, &offset);
}

juce::String SvgButtonComponent::getTooltip()
{
    for (juce::Component *p = getParentComponent(); p; p = p->getParentComponent())
        if (auto *client = dynamic_cast<juce::TooltipClient *>(p))
            return client->getTooltip();
    return {};
}

} // namespace kiv::objects
