// Test entry points of the popup holder; see popup_testing.h.
#include "ui/desktop/popup_testing.h"

#include <kiv/kiv_symbol.h>

#include "ui/desktop/popup_holder.h"

#include <cmath>
#include <string>

using kiv::desktop::JPopupHolderComponent;

// Wraps a JPopupHolderComponent in a handle so that tests can configure, place, show and read it
// through C calls. Rectangles come in as kiv_rect and pass through int_rect; results go out
// through put into caller arrays whose length is not checked. A handle from the new call must be
// freed once by the free call. The placement calls at the end need no handle.
struct kiv_popup_test_holder {
    JPopupHolderComponent c;
    explicit kiv_popup_test_holder(void *owner) : c(owner) {}
};

namespace {

juce::Rectangle<int> int_rect(const kiv_rect *r)
{
    return juce::Rectangle<double>(r->x, r->y, r->width, r->height).getSmallestIntegerContainer();
}

void put(const juce::Rectangle<int> &r, int *out)
{
    out[0] = r.getX();
    out[1] = r.getY();
    out[2] = r.getWidth();
    out[3] = r.getHeight();
}

} // namespace

extern "C" {

KIV_EXPORT kiv_popup_test_holder *kiv_popup_test_holder_new(void *owner)
{
    return new kiv_popup_test_holder(owner);
}

KIV_EXPORT void kiv_popup_test_holder_free(kiv_popup_test_holder *h)
{
    delete h;
}

KIV_EXPORT int kiv_popup_test_holder_set(kiv_popup_test_holder *h, const char *name, double v)
{
    JPopupHolderComponent &c = h->c;
    // Any nonzero value switches a flag on, negative ones included.
    const bool on = v != 0;
    // Halves round away from zero, so 2.5 gives 3 and -2.5 gives -3. The border thickness and
    // corner size use v itself and keep their fraction.
    const int whole = int(std::lround(v));
    // A null name becomes an empty string, which matches no setting and ends in the return of 0.
    const std::string n = name ? name : "";
    if (n == "drawarrow")
        c.drawArrow = on;
    else if (n == "positioninsidetoolbar")
        c.positionInsideToolbar = on;
    else if (n == "borderthickness")
        c.setBorderThickness(float(v));
    else if (n == "bordercornersize")
        c.cornerSize = float(v);
    else if (n == "toolbaroffset")
        c.toolbarOffset = whole;
    else if (n == "animationtime")
        c.animationTime = whole;
    else if (n == "animationgrowpos")
        c.animationGrowPos = whole;
    else if (n == "candragbackground")
        c.canDragBackground = on;
    else if (n == "clickscreenshouldblockmouse") {
        // Store the flag first: updateClickScreen takes no argument and can learn the new value
        // only from the holder.
        c.clickScreenBlocksMouse = on;
        c.updateClickScreen();
    } else if (n == "followownerview")
        c.followOwnerViewFlag = on;
    else if (n == "ignorekeypresses")
        c.ignoreKeyPresses = on;
    else
        return 0;
    return 1;
}

KIV_EXPORT void kiv_popup_test_holder_setownerview(kiv_popup_test_holder *h, void *view)
{
    h->c.setOwnerView(view);
}

KIV_EXPORT void kiv_popup_test_holder_settoolbarcmd(kiv_popup_test_holder *h, const char *command)
{
    // gensym returns the same pointer for equal names, so commands can be compared as symbols;
    // null clears the command.
    h->c.toolbarCommand = command ? gensym(command) : nullptr;
}

KIV_EXPORT void kiv_popup_test_holder_setrect(kiv_popup_test_holder *h, const kiv_rect *r)
{
    h->c.setContentBounds(int_rect(r));
}

KIV_EXPORT void kiv_popup_test_holder_place(kiv_popup_test_holder *h)
{
    h->c.placeAtToolbarItem();
}

KIV_EXPORT void kiv_popup_test_holder_show(kiv_popup_test_holder *h, int dismiss)
{
    h->c.show(dismiss != 0);
}

KIV_EXPORT void kiv_popup_test_holder_hide(kiv_popup_test_holder *h)
{
    h->c.hide();
}

KIV_EXPORT void kiv_popup_test_holder_state(kiv_popup_test_holder *h, int *out)
{
    JPopupHolderComponent &c = h->c;
    put(c.getBounds(), out);
    out[4] = c.arrowTip().x;
    out[5] = c.arrowTip().y;
    out[6] = c.arrowSide();
    out[7] = c.isVisible();
    out[8] = c.isOnDesktop();
    // With false, the holder counts as modal anywhere in the modal stack, not just at its front.
    out[9] = c.isCurrentlyModal(false);
    juce::Component *content = c.content();
    // These are screen coordinates, as the content's own bounds would be relative to its parent.
    put(content ? content->getScreenBounds() : juce::Rectangle<int>(), out + 10);
    juce::ComponentAnimator &a = juce::Desktop::getInstance().getAnimator();
    // For a component at rest the animator reports its current bounds as the destination, so
    // isAnimating has to be asked first to give zeros.
    put(a.isAnimating(&c) ? a.getComponentDestination(&c) : juce::Rectangle<int>(), out + 14);
    juce::ComponentPeer *peer = c.getPeer();
    // An X window id fits an int, so the narrowing keeps it whole; 0 means the holder has no
    // native window.
    out[18] = peer ? int(reinterpret_cast<juce::pointer_sized_uint>(peer->getNativeHandle())) : 0;
}

KIV_EXPORT kiv_uint32 kiv_popup_test_holder_background(kiv_popup_test_holder *h)
{
    return h->c.backgroundColour().getARGB();
}

KIV_EXPORT void kiv_popup_test_holder_paint(kiv_popup_test_holder *h, kiv_graphics_test_image *img)
{
    // The last argument ignores the component's own alpha, and child components are painted too.
    h->c.paintEntireComponent(*static_cast<juce::Graphics *>(kiv_graphics_test_image_graphics(img)), true);
}

KIV_EXPORT void kiv_popup_test_holder_offdesktop(int off)
{
    JPopupHolderComponent::keepOffDesktop(off != 0);
}

KIV_EXPORT void kiv_popup_test_place_at_item(const kiv_rect *popup, const kiv_rect *item, int side,
                                             const kiv_rect *owner, int inside, int offset, int arrow, int *out)
{
    // The arrow argument only switches the arrow on; its size is the holder's fixed 16.
    const kiv::desktop::PopupPlacement p =
        kiv::desktop::place_at_item(int_rect(popup), int_rect(item), side, int_rect(owner), inside != 0, offset,
                                    arrow != 0, JPopupHolderComponent::kArrowSize);
    put(p.bounds, out);
    out[4] = p.tip.x;
    out[5] = p.tip.y;
    out[6] = p.arrowSide;
}

KIV_EXPORT void kiv_popup_test_keep_on_screen(const kiv_rect *popup, const kiv_rect *item, int *out)
{
    put(kiv::desktop::keep_on_screen(int_rect(popup), int_rect(item), kiv::graphics::toolkit_displays()), out);
}

KIV_EXPORT void kiv_popup_test_grow_strip(const kiv_rect *bounds, int pos, int *out)
{
    put(kiv::desktop::grow_strip(int_rect(bounds), pos), out);
}
}
