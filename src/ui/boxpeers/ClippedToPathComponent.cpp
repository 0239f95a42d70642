// The component clipped to a path: the content's picture painted through
// the outline and the pointer input inside it handed to the holder's peer.
#include "ui/boxpeers/ClippedToPathComponent.h"

#include "graphics/colours/jrgba_shared.h"

#include <kiv/kiv_symbol.h>

#include <algorithm>

// Putting the holder on the desktop is what creates its windowless peer, so the peer can only be
// fetched afterwards. Painting and input then take separate routes: paint draws the holder's tree
// into an image, and the mouse methods pass events to the peer, which finds the component under
// the pointer.
ClippedToPathComponent::ClippedToPathComponent()
    : holder_(std::make_unique<kiv::boxpeers::PeerHolderComp>(*this))
{
    clip_.setUsingNonZeroWinding(true);
    holder_->putOnDesktop();
    peer_ = holder_->getPeer();
    resized();
}

ClippedToPathComponent::~ClippedToPathComponent()
{
    if (juce::Component *c = content_.getComponent())
        holder_->removeChildComponent(c);
    // The holder's peer refers back to this component and its path, so it goes while those members
    // still exist. The content was taken out first because it is not owned.
    holder_.reset();
}

void ClippedToPathComponent::setContent(juce::Component *content)
{
    if (juce::Component *c = content_.getComponent())
        holder_->removeChildComponent(c);
    content_ = content;
    if (content) {
        content->setVisible(true);
        holder_->addChildComponent(content);
    }
    resized();
}

void ClippedToPathComponent::setClipPath(const juce::Path &path)
{
    // clipPath() returns a reference to the held path, and passing that back changes nothing.
    if (&path == &clip_)
        return;
    clip_ = path;
    repaints++;
    repaint();
}

void ClippedToPathComponent::resized()
{
    // Holder and component share size and origin, so positions pass between them unconverted.
    holder_->setSize(getWidth(), getHeight());
    if (juce::Component *c = content_.getComponent())
        c->setBounds(holder_->getLocalBounds());
}

bool ClippedToPathComponent::hitTest(int x, int y)
{
    // The peer's contains() asks here too, so the outline limits both the outer and the inner hit
    // test.
    return juce::Component::hitTest(x, y) && clip_.contains(float(x), float(y), 1.0f);
}

void ClippedToPathComponent::paint(juce::Graphics &g)
{
    const int hw = holder_->getWidth(), hh = holder_->getHeight();
    if (hw == 0 || hh == 0)
        return;
    const juce::Rectangle<int> clip = g.getClipBounds();
    // The image starts transparent at the component's origin and reaches at least to the clip's
    // far edges, so the fill needs no offset.
    juce::Image image(juce::Image::ARGB, std::max(hw, clip.getRight()), std::max(hh, clip.getBottom()), true);
    {
        juce::Graphics ig(image);
        // Only the area being repainted is drawn.
        ig.reduceClipRegion(clip);
        holder_->paintEntireComponent(ig, false);
    }
    g.setColour(juce::Colours::black);
    g.setFillType(juce::FillType(image, juce::AffineTransform()));
    g.fillPath(clip_);
    // Stays transparent if the lookup writes nothing.
    kiv_uint32 ring = 0;
    jcolor_getpackedcolour(gensym("formatpalette_background"), &ring);
    g.setColour(juce::Colour(ring));
    g.strokePath(clip_, juce::PathStrokeType(5.0f));
}

void ClippedToPathComponent::forward(const juce::MouseEvent &e)
{
    if (!peer_)
        return;
    // The position is relative to this component, which matches the peer's own coordinates.
    peer_->handleMouseEvent(e.source.getType(), e.position, e.mods, e.pressure, e.orientation,
                            e.eventTime.toMilliseconds(), juce::PenDetails{e.rotation, e.tiltX, e.tiltY});
}

void ClippedToPathComponent::mouseMove(const juce::MouseEvent &e)
{
    forward(e);
}

void ClippedToPathComponent::mouseEnter(const juce::MouseEvent &e)
{
    forward(e);
}

void ClippedToPathComponent::mouseExit(const juce::MouseEvent &e)
{
    forward(e);
}

void ClippedToPathComponent::mouseDown(const juce::MouseEvent &e)
{
    forward(e);
}

void ClippedToPathComponent::mouseDrag(const juce::MouseEvent &e)
{
    forward(e);
}

void ClippedToPathComponent::mouseUp(const juce::MouseEvent &e)
{
    forward(e);
}

void ClippedToPathComponent::mouseWheelMove(const juce::MouseEvent &e, const juce::MouseWheelDetails &wheel)
{
    if (!peer_) {
        juce::Component::mouseWheelMove(e, wheel);
        return;
    }
    // A wheel move that the content leaves unhandled climbs to the holder, which sends it to this
    // component's parent and not back here, so it can't loop.
    peer_->handleMouseWheel(e.source.getType(), e.position, e.eventTime.toMilliseconds(), wheel);
}
