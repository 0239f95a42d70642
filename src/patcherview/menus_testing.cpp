// Test entry points of the box menus (menus_testing.h).
#include "patcherview/menus_testing.h"

#include "patcherview/BoxComponent.h"
#include "patcherview/PatcherComponent.h"
#include "patcherview/ViewOverlays.h"
#include "patcherview/box_menus.h"
#include "patcherview/testing_modifiers.h"

#include <kiv/kiv_jpopupmenu.h>

using namespace kiv::patcherview;

namespace {

PatcherComponent *surface_of(kiv_surface_test *t)
{
    return t ? PatcherComponent::forView(kiv_surface_test_view(t)) : nullptr;
}

BoxComponent *box_of(kiv_surface_test *t, void *box)
{
    PatcherComponent *pc = surface_of(t);
    return pc ? pc->getBoxComponent(box) : nullptr;
}

InspectorButtonComponent *button_of(PatcherComponent *pc)
{
    // transientOverlay can hold another kind of overlay, so the cast gives null unless the
    // inspector button is the one there now.
    return pc ? dynamic_cast<InspectorButtonComponent *>(pc->transientOverlay.get()) : nullptr;
}

// Fills m for the box and lets the menu builder make the popup. The box must have a component in
// this surface's view before the pointer is taken as a kiv_jbox. False means no surface, no such
// component or no popup, and callers must not read m.popup then.
bool build(kiv_surface_test *t, void *box, int inlet, BoxMenu &m)
{
    PatcherComponent *pc = surface_of(t);
    if (!pc || !box_of(t, box))
        return false;
    m.box = static_cast<kiv_jbox *>(box);
    m.view = pc->view;
    if (inlet)
        build_inlet_menu(m);
    else
        build_modify_menu(m);
    return m.popup != nullptr;
}

// A single click's event at the centre of the target, in the target's own coordinates. The press
// carries the left button; the release carries no button, as it is already up. Both are marked as
// not dragged, with the down position equal to the current one.
juce::MouseEvent button_event(juce::Component *target, bool down)
{
    const juce::Point<float> at = target->getLocalBounds().getCentre().toFloat();
    const juce::Time when = juce::Time::getCurrentTime();
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), at,
                            test_modifiers(down ? KIV_MOD_LEFTBUTTON : 0), 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, target,
                            target, when, at, when, 1, false);
}

} // namespace

extern "C" KIV_EXPORT void kiv_boxmenu_test_install(void)
{
    install_box_menus();
}

extern "C" KIV_EXPORT int kiv_boxmenu_test_items(kiv_surface_test *t, void *box, int inlet,
                                                 kiv_graphics_test_popup_item *out, int max)
{
    BoxMenu m;
    if (!build(t, box, inlet, m))
        return -1;
    // Index -1 asks for the menu's own items; kiv_boxmenu_test_subitems passes a submenu's index
    // in its place.
    return kiv_graphics_test_popup_items(m.popup, -1, out, max);
}

extern "C" KIV_EXPORT int kiv_boxmenu_test_subitems(kiv_surface_test *t, void *box, int sub,
                                                    kiv_graphics_test_popup_item *out, int max)
{
    BoxMenu m;
    if (!build(t, box, 0, m))
        return -1;
    return kiv_graphics_test_popup_items(m.popup, sub, out, max);
}

extern "C" KIV_EXPORT kiv_uint32 kiv_boxmenu_test_header_colour(kiv_surface_test *t, void *box)
{
    BoxMenu m;
    if (!build(t, box, 0, m))
        return 0;
    kiv_graphics_test_popup_look look;
    kiv_graphics_test_popup_getlook(m.popup, &look);
    return look.header;
}

extern "C" KIV_EXPORT void kiv_boxmenu_test_modify(kiv_surface_test *t, void *box)
{
    if (BoxComponent *b = box_of(t, box))
        surface_of(t)->showBoxModifyMenu(b);
}

extern "C" KIV_EXPORT void kiv_boxmenu_test_inlet_choose(kiv_surface_test *t, void *box, kiv_atom_long id)
{
    BoxMenu m;
    // The choice is carried out on a menu built just for this call, so id must be one that the
    // inlet menu of this box understands.
    if (build(t, box, 1, m))
        carry_out_choice(m, id);
}

extern "C" KIV_EXPORT int kiv_boxmenu_test_highlight(kiv_atom_long id)
{
    BoxMenu *m = open_modify_menu();
    if (!m)
        return 0;
    track_modify_entry(m, id);
    return 1;
}

extern "C" KIV_EXPORT void kiv_boxmenu_test_parameter_items(kiv_boxmenu_test_items_fn items,
                                                            kiv_boxmenu_test_action_fn action)
{
    // Only both pointers null takes the test's items away. With just one of them given, the pair
    // is still set, the other member being null.
    if (!items && !action) {
        set_parameter_menu_items(nullptr);
        return;
    }
    const ParameterMenuItems p{items, action};
    set_parameter_menu_items(&p);
}

extern "C" KIV_EXPORT int kiv_boxmenu_test_inspector_shown(kiv_surface_test *t, void *box, int *x, int *y, int *w,
                                                           int *h)
{
    return kiv_boxmenu_test_view_inspector_shown(t ? kiv_surface_test_view(t) : nullptr, box, x, y, w, h);
}

extern "C" KIV_EXPORT int kiv_boxmenu_test_view_inspector_shown(void *view, void *box, int *x, int *y, int *w, int *h)
{
    PatcherComponent *pc = view ? PatcherComponent::forView(view) : nullptr;
    BoxComponent *b = pc ? pc->getBoxComponent(box) : nullptr;
    InspectorButtonComponent *button = button_of(pc);
    // A button standing over another box counts as not shown. The four results are left as they
    // were in that case, so callers must look at the return value first.
    if (!b || !button || pc->transientOverlayBox != b)
        return 0;
    // The button's bounds are converted to canvas coordinates through the component tree, so the
    // result does not depend on which component is its parent. Each result pointer may be null.
    const juce::Rectangle<int> r = pc->canvas()->getLocalArea(button, button->getLocalBounds());
    if (x)
        *x = r.getX();
    if (y)
        *y = r.getY();
    if (w)
        *w = r.getWidth();
    if (h)
        *h = r.getHeight();
    return 1;
}

extern "C" KIV_EXPORT int kiv_boxmenu_test_press_inspector(kiv_surface_test *t)
{
    InspectorButtonComponent *button = button_of(surface_of(t));
    if (!button)
        return 0;
    // The button's mouseDown may delete the button, so the release is sent only while the safe
    // pointer still finds it. The answer is 1 either way, because the press was delivered.
    juce::Component::SafePointer<juce::Component> alive(button);
    button->mouseDown(button_event(button, true));
    if (alive)
        button->mouseUp(button_event(button, false));
    return 1;
}

extern "C" KIV_EXPORT kiv_uint32 kiv_boxmenu_test_icon_pixel(int over, int pressed, int x, int y)
{
    // The image starts fully transparent, so a pixel that the icon does not cover reads 0.
    juce::Image image(juce::Image::ARGB, 18, 18, true);
    {
        // The block ends the drawing context before the pixel is read.
        juce::Graphics g(image);
        BoxComponent::paintInspectorButtonIcon(g, over != 0, pressed != 0);
    }
    return image.getPixelAt(x, y).getARGB();
}
