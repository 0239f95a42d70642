// The jdesktopui_* calls over DesktopUIComponent. Rectangles and points come
// from callers as doubles and are rounded to whole pixels, saturating (NaN
// gives 0); a negative size is taken as 0.
#include "graphics/graphics_convert.h"
#include "ui/desktop/DesktopUIComponent.h"

#include <algorithm>

using namespace kiv::graphics;

namespace {

int pixel(double v)
{
    return to_pixel(v, Round::HalfUp);
}

juce::Rectangle<int> to_bounds(const kiv_rect *r)
{
    if (!r)
        return {};
    return {pixel(r->x), pixel(r->y), std::max(0, pixel(r->width)), std::max(0, pixel(r->height))};
}

} // namespace

extern "C" KIV_EXPORT kiv_jdesktopui *jdesktopui_new(void *owner, kiv_int32 flags, const kiv_rect *rect)
{
    return new DesktopUIComponent(owner, flags, to_bounds(rect));
}

extern "C" KIV_EXPORT void jdesktopui_destroy(kiv_jdesktopui *w)
{
    // The cast back is essential: kiv_jdesktopui has no virtual destructor, so deletion must go
    // through the derived type. Null stays null and deleting it does nothing.
    delete DesktopUIComponent::from(w);
}

extern "C" KIV_EXPORT void jdesktopui_setvisible(kiv_jdesktopui *w, kiv_int32 visible)
{
    if (w)
        DesktopUIComponent::from(w)->show(visible != 0);
}

extern "C" KIV_EXPORT void jdesktopui_setalwaysontop(kiv_jdesktopui *w, kiv_int32 on)
{
    if (w)
        DesktopUIComponent::from(w)->setAlwaysOnTop(on != 0);
}

extern "C" KIV_EXPORT void jdesktopui_setrect(kiv_jdesktopui *w, const kiv_rect *rect)
{
    // Null leaves the bounds alone here, unlike in jdesktopui_new.
    if (w && rect)
        DesktopUIComponent::from(w)->setBounds(to_bounds(rect));
}

extern "C" KIV_EXPORT void jdesktopui_getrect(kiv_jdesktopui *w, kiv_rect *rect)
{
    if (!rect)
        return;
    *rect = kiv_rect{0, 0, 0, 0};
    if (!w)
        return;
    const juce::Rectangle<int> b = DesktopUIComponent::from(w)->getBounds();
    *rect = kiv_rect{double(b.getX()), double(b.getY()), double(b.getWidth()), double(b.getHeight())};
}

extern "C" KIV_EXPORT void jdesktopui_setposition(kiv_jdesktopui *w, const kiv_pt *pt)
{
    if (w && pt)
        DesktopUIComponent::from(w)->setTopLeftPosition(pixel(pt->x), pixel(pt->y));
}

extern "C" KIV_EXPORT void jdesktopui_setfadetimes(kiv_jdesktopui *w, kiv_int32 fadein, kiv_int32 fadeout)
{
    if (w)
        DesktopUIComponent::from(w)->setFadeTimes(fadein, fadeout);
}

extern "C" KIV_EXPORT kiv_jgraphics *jdesktopui_get_jgraphics(kiv_jdesktopui *w)
{
    // The result is null outside a paint, so callers should ask again in each paint and not keep
    // the pointer.
    return w ? DesktopUIComponent::from(w)->paintContext() : nullptr;
}

extern "C" KIV_EXPORT void jdesktopui_redraw(kiv_jdesktopui *w)
{
    if (w)
        DesktopUIComponent::from(w)->repaint();
}

extern "C" KIV_EXPORT void jdesktopui_redrawrect(kiv_jdesktopui *w, const kiv_rect *rect)
{
    // This rectangle is relative to the window's own top left, not to the screen as in
    // jdesktopui_setrect. Null repaints nothing, not the whole window.
    if (w && rect)
        DesktopUIComponent::from(w)->repaint(to_bounds(rect));
}
