// The popup holder's window: placement at a toolbar item, keeping on a
// display, the frame and arrow, the animations and the outside click.
#include "ui/desktop/popup_holder.h"

#include <kiv/kiv_attr.h>
#include <kiv/kiv_geometry.h>
#include <kiv/kiv_jgraphics.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_patcher.h>

#include <algorithm>
#include <cmath>

namespace kiv::desktop {

namespace {

// Shared by all popups and read in show() just before a window would be created; setting it does
// not take down a popup already on the desktop.
bool g_offDesktop = false;

// Rounds outwards so that no part of the rectangle is lost: x 10.4 with width 5.2 spans 10.4 to
// 15.6 and becomes 10 to 16, a width of 6.
juce::Rectangle<int> whole(const kiv_rect &r)
{
    return juce::Rectangle<double>(r.x, r.y, r.width, r.height).getSmallestIntegerContainer();
}

// The method delivers its component through the pointer argument, not as a return value. The
// result is null if the object is no good, lacks the method, or leaves `c` unset.
juce::Component *component_answer(void *x, const char *selector)
{
    if (object_isnogood(x) || !object_getmethod(x, gensym(selector)))
        return nullptr;
    juce::Component *c = nullptr;
    object_method(x, gensym(selector), &c);
    return c;
}

// Step 3 of the placement along one axis: the popup's start for an item
// [itemStart, itemStart + itemSize) and an owner span.
int along(int size, int itemStart, int itemSize, int ownerStart, int ownerSize)
{
    // A popup at least twice the item's size is centred on the owner, but starts 15 or more before
    // the item and ends 15 or more past it. With size 200, item size 24 and an owner from 0 to
    // 800, centring gives 300: an item at 100 pulls the start back to 85, while one at 700 pushes
    // it to 739 - 200 = 539.
    if (size >= 2 * itemSize) {
        int v = std::min(itemStart - 15, ownerStart + int(std::lround((ownerSize - size) / 2.0)));
        if (v + size < itemStart + itemSize + 15)
            v = itemStart + itemSize + 15 - size;
        return v;
    }
    // A smaller popup is centred on the item and the owner plays no part: size 40 at an item of
    // 100 to 124 starts at 112 - 20 = 92.
    return itemStart + itemSize / 2 - size / 2;
}

} // namespace

// The toolbar side and `inside` decide on which side of the item the popup goes, and along()
// settles the other axis. The tip lies on the item's edge itself, so `offset` separates the popup
// from the tip. arrowSide names the popup's edge that faces the item.
PopupPlacement place_at_item(juce::Rectangle<int> popup, juce::Rectangle<int> item, int toolbarSide,
                             juce::Rectangle<int> owner, bool inside, int offset, bool drawArrow, int arrow)
{
    const int w0 = popup.getWidth(), h0 = popup.getHeight();
    const int w = drawArrow ? w0 + 2 * arrow : w0, h = drawArrow ? h0 + 2 * arrow : h0;
    PopupPlacement p;
    int x = popup.getX(), y = popup.getY();
    if (toolbarSide == 2 || toolbarSide == 3) {
        // Side 2 outside and side 3 inside both put the popup left of the item, with the arrow on
        // its right edge; the other two pairings mirror that.
        if ((toolbarSide == 2 && !inside) || (toolbarSide == 3 && inside)) {
            p.tip.x = item.getX();
            x = item.getX() - offset - w;
            p.arrowSide = kArrowRight;
        } else {
            p.tip.x = item.getRight();
            x = item.getRight() + offset;
            p.arrowSide = kArrowLeft;
        }
        y = along(h, item.getY(), item.getHeight(), owner.getY(), owner.getHeight());
        p.tip.y = item.getY() + item.getHeight() / 2;
    } else {
        // Sides 0 and 1 work likewise on the vertical axis: 0 outside and 1 inside go below the
        // item, the rest above. Any side other than 2 or 3 ends up in this branch.
        if ((toolbarSide == 0 && !inside) || (toolbarSide == 1 && inside)) {
            p.tip.y = item.getBottom();
            y = item.getBottom() + offset;
            p.arrowSide = kArrowTop;
        } else {
            p.tip.y = item.getY();
            y = item.getY() - offset - h;
            p.arrowSide = kArrowBottom;
        }
        x = along(w, item.getX(), item.getWidth(), owner.getX(), owner.getWidth());
        p.tip.x = item.getX() + item.getWidth() / 2;
    }
    int fw = w, fh = h;
    // The placement above reserved an arrow's room on all four sides, but the axis across the
    // arrow needs none. That axis returns to its original size and moves in by one arrow to stay
    // centred. For a 100x50 popup with arrow 10 and the arrow on top, 120x70 is placed and the
    // result is 100x70, shifted right by 10.
    if (drawArrow) {
        if (p.arrowSide == kArrowLeft || p.arrowSide == kArrowRight) {
            fh = h0;
            y += arrow;
        } else {
            fw = w0;
            x += arrow;
        }
    }
    p.bounds = {x, y, std::max(0, fw), std::max(0, fh)};
    return p;
}

juce::Rectangle<int> keep_on_screen(juce::Rectangle<int> popup, juce::Rectangle<int> item,
                                    std::span<const kiv::graphics::DisplayArea> displays)
{
    // The centre picks the display, and the popup is returned unchanged when no display is found
    // for it.
    const juce::Point<int> centre = popup.getCentre();
    const int d = kiv::graphics::display_for_point(displays, centre.x, centre.y);
    if (d < 0)
        return popup;
    const juce::Rectangle<int> area = whole(displays[size_t(d)].work);
    // A popup stays where it is as long as the part 20 pixels in from its edges touches the work
    // area, so hanging partly off the display is accepted. One that is 40 pixels or less in either
    // direction shrinks to nothing here and always goes on to the clamping below.
    const juce::Rectangle<int> reduced = popup.reduced(20);
    if (!area.isEmpty() && !reduced.isEmpty() && area.intersects(reduced))
        return popup;
    // The right and bottom limits are applied before the left and top ones, so a popup larger than
    // the work area keeps its top left corner visible and overflows at the far side.
    int x = popup.getRight() > area.getRight() ? area.getRight() - popup.getWidth() : popup.getX();
    x = std::max(x, area.getX());
    int y = popup.getBottom() > area.getBottom() ? area.getBottom() - popup.getHeight() : popup.getY();
    y = std::max(y, area.getY());
    juce::Rectangle<int> r = popup.withPosition(x, y);
    // Clamping may have pushed the popup over its item. It then goes 5 pixels to the item's right
    // if it fits there, otherwise 5 to its left: an item ending at 100 and a popup 200 wide need
    // 305 to be less than the area's right edge.
    if (!item.isEmpty() && item.intersects(r))
        r.setX(item.getRight() + 5 + r.getWidth() < area.getRight() ? item.getRight() + 5
                                                                      : item.getX() - r.getWidth() - 5);
    return r;
}

// The one-pixel strip from which show() grows the popup and into which hide() shrinks it: 1 is the
// top edge, 2 the right, 3 the bottom, and any other value the left. The max keeps an empty
// rectangle from being trimmed by a negative amount.
juce::Rectangle<int> grow_strip(juce::Rectangle<int> b, int growPos)
{
    switch (growPos) {
    case 1:
        return b.withHeight(1);
    case 2:
        return b.withTrimmedLeft(std::max(0, b.getWidth() - 1));
    case 3:
        return b.withTrimmedTop(std::max(0, b.getHeight() - 1));
    default:
        return b.withWidth(1);
    }
}

// ---- the component ----

JPopupHolderComponent::JPopupHolderComponent(void *ownerObject) : owner(ownerObject)
{
    setWantsKeyboardFocus(false);
    setContent(component_answer(owner, "patchercomponent"));
    contentArea_ = component_answer(owner, "patchercontentcomponent");
    // The `true` also brings in events from the area's nested children, so a press deep inside the
    // content still reaches mouseDown and mouseDrag. The destructor has to undo this registration.
    if (juce::Component *area = contentArea_.getComponent())
        area->addMouseListener(this, true);
}

JPopupHolderComponent::~JPopupHolderComponent()
{
    if (isCurrentlyModal(false))
        exitModalState(0);
    if (juce::Component *area = contentArea_.getComponent())
        area->removeMouseListener(this);
    if (clickScreen_)
        clickScreen_->removeMouseListener(this);
    clickScreen_.reset();
    // The content came from the owner object and is only detached, never deleted, here.
    if (juce::Component *c = content_.getComponent())
        removeChildComponent(c);
}

void JPopupHolderComponent::keepOffDesktop(bool off)
{
    g_offDesktop = off;
}

// The old view is dropped before the checks, so a rejected one leaves the popup with no owner
// view. Only a view whose patcher is of class "jpatcher" is accepted. The serial is stored with
// the pointer because ownerView() needs both to tell whether the view is still live.
void JPopupHolderComponent::setOwnerView(void *view)
{
    ownerView_ = nullptr;
    ownerViewSerial_ = 0;
    if (object_isnogood(view))
        return;
    void *patcher = patcherview_get_patcher(view);
    if (object_isnogood(patcher) || !object_classname_compare(patcher, gensym("jpatcher")))
        return;
    ownerView_ = view;
    ownerViewSerial_ = object_serial(view);
}

// The liveness check is repeated at every call, so code should use this and not ownerView_, and
// must expect null even after a successful setOwnerView.
void *JPopupHolderComponent::ownerView() const
{
    return ownerView_ && object_islive(ownerView_, ownerViewSerial_) ? ownerView_ : nullptr;
}

juce::Colour JPopupHolderComponent::backgroundColour() const
{
    if (void *view = ownerView()) {
        void *patcher = patcherview_get_patcher(view);
        kiv_jrgba c{};
        if (!object_isnogood(patcher) && object_attr_getjrgba(patcher, gensym("locked_bgcolor"), &c) == KIV_ERR_NONE)
            return juce::Colour::fromFloatRGBA(float(c.red), float(c.green), float(c.blue), float(c.alpha));
    }
    // Reached when there is no live view, no usable patcher, or the colour attribute cannot be
    // read.
    return juce::Colours::black.withAlpha(0.5f);
}

// The room between the holder's edge and its content: the rounded border on every side, plus the
// arrow on the side it occupies. setContentBounds adds these insets and resized() takes them off
// again, so both must use this one function for the content to keep its size.
juce::BorderSize<int> JPopupHolderComponent::insets() const
{
    const int t = int(std::lround(border_));
    juce::BorderSize<int> b(t);
    if (drawArrow) {
        switch (arrowSide_) {
        case kArrowTop:
            b.setTop(t + kArrowSize);
            break;
        case kArrowLeft:
            b.setLeft(t + kArrowSize);
            break;
        case kArrowBottom:
            b.setBottom(t + kArrowSize);
            break;
        default:
            b.setRight(t + kArrowSize);
            break;
        }
    }
    return b;
}

void JPopupHolderComponent::setContent(juce::Component *c)
{
    if (juce::Component *old = content_.getComponent())
        removeChildComponent(old);
    content_ = c;
    if (!c)
        return;
    addAndMakeVisible(c);
    c->toFront(false);
    // The holder takes its size and place from the content's current bounds. Null content returns
    // earlier and leaves the holder's bounds as they were.
    setContentBounds(c->getBounds());
}

void JPopupHolderComponent::setContentBounds(juce::Rectangle<int> r)
{
    setBounds(insets().addedTo(r));
}

void JPopupHolderComponent::setBorderThickness(float t)
{
    if (t == border_)
        return;
    const int grow = int(std::lround(t - border_));
    border_ = t;
    setBounds(getBounds().expanded(grow));
    // JUCE's setBounds calls resized() only when the size changes, yet the insets can change
    // without that: from 1.2 to 1.6 the growth rounds to 0 while the rounded border goes from 1 to
    // 2.
    resized();
    repaint();
}

// The click screen is an empty child laid over the content so that presses reach the holder
// instead. It is created on first need and then kept; switching the flag off only lets clicks pass
// through it.
void JPopupHolderComponent::updateClickScreen()
{
    if (clickScreenBlocksMouse && !clickScreen_) {
        clickScreen_ = std::make_unique<juce::Component>();
        addAndMakeVisible(*clickScreen_);
        clickScreen_->toFront(false);
        clickScreen_->addMouseListener(this, false);
    }
    if (clickScreen_) {
        clickScreen_->setInterceptsMouseClicks(clickScreenBlocksMouse, false);
        resized();
    }
}

// True means that the view was asked, not that an item was found: an item without a positive size
// leaves `item` empty and `side` 0. Callers here ignore the result and work with those values.
bool JPopupHolderComponent::toolbarItem(juce::Rectangle<int> &item, int &side) const
{
    item = {};
    side = 0;
    void *view = ownerView();
    if (!toolbarCommand || !view || !object_getmethod(view, gensym("gettoolbaritemscreenboundsandbar")))
        return false;
    kiv_rect r{0, 0, 0, 0};
    kiv_atom_long bar = 0;
    object_method(view, gensym("gettoolbaritemscreenboundsandbar"), toolbarCommand, &r, &bar);
    if (r.width > 0 && r.height > 0) {
        item = whole(r);
        side = int(bar);
    }
    return true;
}

void JPopupHolderComponent::placeAtToolbarItem()
{
    void *view = ownerView();
    if (!view || !toolbarCommand)
        return;
    kiv_rect ownerRect{0, 0, 0, 0};
    // The attribute's four values are written from the address of x onwards, which relies on
    // kiv_rect being four doubles in a row.
    object_attr_getdouble_array(view, gensym("rect"), 4, &ownerRect.x);
    juce::Rectangle<int> item;
    int side = 0;
    toolbarItem(item, side);
    const PopupPlacement p = place_at_item(getBounds(), item, side, whole(ownerRect), positionInsideToolbar,
                                           toolbarOffset, drawArrow, kArrowSize);
    // The arrow side must be set before the bounds, because setBounds can run resized(), which
    // reads it through insets(). The explicit resized() afterwards covers an arrow that changes
    // sides while the size stays the same.
    tip_ = p.tip;
    arrowSide_ = p.arrowSide;
    setBounds(p.bounds);
    resized();
}

void JPopupHolderComponent::followOwnerView()
{
    // The window follower tracks the top-level component; until it exists
    // the popup keeps that component as the one it follows.
    void *view = ownerView();
    if (!view || !followOwnerViewFlag)
        return;
    if (juce::Component *c = component_answer(view, "getcomponent"))
        followed_ = c->getTopLevelComponent();
}

void JPopupHolderComponent::show(bool dismissOnOutsideClick)
{
    // This comes first because the followed window's native handle is needed below, when the popup
    // is attached to it on the desktop.
    followOwnerView();
    juce::Rectangle<int> item;
    int side = 0;
    toolbarItem(item, side);
    const juce::Rectangle<int> final = keep_on_screen(getBounds(), item, kiv::graphics::toolkit_displays());
    juce::ComponentAnimator &animator = juce::Desktop::getInstance().getAnimator();
    if (animationTime > 0) {
        // The popup becomes visible as a strip and the animator grows it to `final` over later
        // timer steps, starting fast and slowing to a stop (speeds 3.0 and 0.0). The bounds are
        // therefore not yet final when show() returns.
        setBounds(grow_strip(final, animationGrowPos));
        setVisible(true);
        animator.animateComponent(this, final, 1.0f, animationTime, false, 3.0, 0.0);
    } else {
        setBounds(final);
        setVisible(true);
    }
    if (!g_offDesktop && kiv::graphics::toolkit_has_display() && !isOnDesktop()) {
        juce::Component *parent = followed_.getComponent();
        juce::ComponentPeer *peer = parent ? parent->getPeer() : nullptr;
        addToDesktop(juce::ComponentPeer::windowIsTemporary |
                         (ignoreKeyPresses ? juce::ComponentPeer::windowIgnoresKeyPresses : 0),
                     peer ? peer->getNativeHandle() : nullptr);
    }
    // Set before the modal state begins, as inputAttemptWhenModal() consults it. The last `false`
    // stops JUCE from deleting the component when that state ends.
    dismiss_ = dismissOnOutsideClick;
    if (dismiss_)
        enterModalState(true, nullptr, false);
}

void JPopupHolderComponent::hide()
{
    // Popups can also close themselves after an outside click, so the owner's attribute is cleared
    // here and not left to whoever called hide().
    if (!object_isnogood(owner))
        object_attr_setlong(owner, gensym("visible"), 0);
    followed_ = nullptr;
    if (isCurrentlyModal(false))
        exitModalState(0);
    if (animationTime > 0 && isVisible()) {
        // the proxy is a snapshot on the desktop: there is none without a display
        const bool proxy = isOnDesktop() && kiv::graphics::toolkit_has_display();
        // The animation has to start while the popup is still visible and on the desktop, since
        // its snapshot is taken from it. The snapshot then shrinks on its own, which is why the
        // real window can be hidden and removed at once.
        juce::Desktop::getInstance().getAnimator().animateComponent(this, grow_strip(getBounds(), animationGrowPos),
                                                                    1.0f, animationTime, proxy, 3.0, 0.0);
    }
    setVisible(false);
    if (isOnDesktop())
        removeFromDesktop();
}

juce::Rectangle<int> JPopupHolderComponent::rectOfContent() const
{
    const juce::Component *c = content_.getComponent();
    return c ? c->getBounds() : juce::Rectangle<int>();
}

void JPopupHolderComponent::mouseDown(const juce::MouseEvent &)
{
    if (juce::Component *f = followed_.getComponent())
        f->toFront(true);
    dragOrigin_ = getPosition();
}

void JPopupHolderComponent::mouseDrag(const juce::MouseEvent &e)
{
    if (!canDragBackground)
        return;
    // Screen positions are used because the popup moves under the mouse, which would shift local
    // ones. Each event applies the whole distance since the press to the origin saved in
    // mouseDown, so rounding never builds up: from (100, 50), a move of (7.6, -2) gives (108, 48).
    const juce::Point<float> d = e.getScreenPosition().toFloat() - e.getMouseDownScreenPosition().toFloat();
    setTopLeftPosition(dragOrigin_ + d.roundToInt());
}

// Traces the content's bounds clockwise from the top left, working the arrow into the side it sits
// on. Its base is kArrowSize wide and centred on the tip. Content of one pixel or less in either
// direction, or none, gives an empty path, so paint() then draws neither fill nor frame.
juce::Path JPopupHolderComponent::arrowPath() const
{
    juce::Path p;
    const juce::Component *c = content_.getComponent();
    if (!c || c->getWidth() <= 1 || c->getHeight() <= 1)
        return p;
    const float x = float(c->getX()), y = float(c->getY()), w = float(c->getWidth()), h = float(c->getHeight());
    const float r = cornerSize, a = float(kArrowSize);
    // tip_ is kept in screen coordinates, so the arrow goes on pointing at the same spot of the
    // screen when the popup moves.
    const juce::Point<float> tip = getLocalPoint(nullptr, tip_).toFloat();
    const float pi = juce::MathConstants<float>::pi;
    p.startNewSubPath(x + r, y);
    if (arrowSide_ == kArrowTop) {
        p.lineTo(tip.x - a / 2, y);
        p.lineTo(tip);
        p.lineTo(tip.x + a / 2, y);
    }
    p.lineTo(x + w - r, y);
    // JUCE measures arc angles clockwise from twelve o'clock, so 0 to pi/2 is the top right
    // corner. With no radius the straight lines already meet and the arcs are left out.
    if (r > 0)
        p.addArc(x + w - 2 * r, y, 2 * r, 2 * r, 0.0f, pi / 2);
    if (arrowSide_ == kArrowRight) {
        p.lineTo(x + w, tip.y - a / 2);
        p.lineTo(tip);
        p.lineTo(x + w, tip.y + a / 2);
    }
    p.lineTo(x + w, y + h - r);
    if (r > 0)
        p.addArc(x + w - 2 * r, y + h - 2 * r, 2 * r, 2 * r, pi / 2, pi);
    if (arrowSide_ == kArrowBottom) {
        // The bottom side runs from right to left, so the arrow's right foot comes first; the left
        // side below runs upwards and starts with the lower foot.
        p.lineTo(tip.x + a / 2, y + h);
        p.lineTo(tip);
        p.lineTo(tip.x - a / 2, y + h);
    }
    p.lineTo(x + r, y + h);
    if (r > 0)
        p.addArc(x, y + h - 2 * r, 2 * r, 2 * r, pi, 3 * pi / 2);
    if (arrowSide_ == kArrowLeft) {
        p.lineTo(x, tip.y + a / 2);
        p.lineTo(tip);
        p.lineTo(x, tip.y - a / 2);
    }
    p.lineTo(x, y + r);
    if (r > 0)
        p.addArc(x, y, 2 * r, 2 * r, 3 * pi / 2, 2 * pi);
    p.closeSubPath();
    return p;
}

void JPopupHolderComponent::paint(juce::Graphics &g)
{
    const juce::Colour bg = backgroundColour();
    const bool stroke = border_ > 0 && borderColour.getAlpha() > 0;
    if (!drawArrow) {
        if (bg.getAlpha() > 0) {
            g.setColour(bg);
            g.fillRoundedRectangle(getLocalBounds().toFloat(), cornerSize);
        }
        if (stroke) {
            g.setColour(borderColour);
            // A stroke straddles its outline, so the rectangle is drawn half a border in to keep
            // the frame from being cut off: with border 4 and width 100 it runs from 2 to 98 and
            // the ink from 0 to 100.
            g.drawRoundedRectangle(border_ / 2, border_ / 2, float(getWidth()) - border_,
                                   float(getHeight()) - border_, cornerSize, border_);
        }
        return;
    }
    const juce::Path path = arrowPath();
    if (bg.getAlpha() > 0) {
        g.setColour(bg);
        g.fillPath(path);
    }
    if (stroke) {
        g.setColour(borderColour);
        g.strokePath(path, juce::PathStrokeType(border_));
    }
}

void JPopupHolderComponent::resized()
{
    // The click screen gets the same rectangle as the content, so it covers the content exactly
    // and leaves the border and arrow uncovered.
    const juce::Rectangle<int> inner = insets().subtractedFrom(getLocalBounds());
    if (juce::Component *c = content_.getComponent()) {
        // the inner view keeps its scroll position: only the holder moves
        c->setBounds(inner);
    }
    if (clickScreen_)
        clickScreen_->setBounds(inner);
}

// JUCE calls this when input is aimed at another component while this one is modal, which is how
// an outside click arrives. Without dismiss_ the attempt is ignored and the popup stays.
void JPopupHolderComponent::inputAttemptWhenModal()
{
    if (!dismiss_)
        return;
    exitModalState(0);
    hide();
}

} // namespace kiv::desktop
