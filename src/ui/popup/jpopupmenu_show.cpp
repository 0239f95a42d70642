// Showing popup menus: the target areas of the show calls, the modal run
// (the record outlives a destroy from a timer during it), closing every
// open menu, and the callback's close call.
#include "ui/popup/jpopupmenu_internal.h"

#include "graphics/graphics_convert.h"
#include "graphics/input/jinput_shared.h"

#include <kiv/kiv_jbox.h>
#include <kiv/kiv_patcher.h>
#include <kiv/kiv_systhread.h>


using namespace kiv::graphics;

namespace {

// Turns a point, a rectangle or a box into a screen target area and runs the menu there, blocking
// until the user picks or dismisses. The calls that place a menu end in show, which refuses a null
// or doomed record and hands the rest to popup_show. That function keeps the record's showing
// count around the modal run, so a destroy from inside the run is carried out only after the last
// show returns. It also tells the one process-wide callback object of the opening and the result.
int round_px(double v)
{
    return to_pixel(v, Round::HalfUp);
}

// Drops the fraction, so a box 20.7 wide counts as 20 where round_px would give 21.
int trunc_px(double v)
{
    return to_pixel(v, Round::Truncate);
}

// Shows the menu modally with the options: the chosen id, or 0.
kiv_atom_long show(kiv_jpopupmenu *menu, const juce::PopupMenu::Options &options)
{
    // A doomed record is still allocated but only waits for its running shows to return, so no new
    // show may start on it.
    if (!menu || menu->doomed)
        return 0;
    return popup_show(menu->menu, options, menu->look, menu);
}

kiv_atom_long show_area(kiv_jpopupmenu *menu, int x, int y, int w, int h, kiv_atom_long itemid)
{
    const int area[4] = {x, y, w, h};
    juce::PopupMenu::Options options;
    return show(menu, jpopupmenu_popup_internal(options, area, itemid, 1));
}

// The box's top-left corner on the screen, and its rectangle as the view
// shows it; false without one.
bool box_on_screen(void *box, void *view, kiv_rect &r, kiv_int32 &sx, kiv_int32 &sy)
{
    // Only the corner is converted to the screen; r keeps the view's coordinates, and its width
    // and height are used as they are.
    if (!box || !view || jbox_get_rect_for_view(box, view, &r) != 0)
        return false;
    return patcherview_canvas_to_screen(view, r.x, r.y, &sx, &sy) == 0;
}

} // namespace

KIV_EXPORT int kiv::graphics::popup_show(juce::PopupMenu &menu, const juce::PopupMenu::Options &options,
                                         juce::LookAndFeel &look, kiv_jpopupmenu *record)
{
    if (menu.getNumItems() == 0)
        return 0;
    int result = 0;
    // Asked before the thread and display checks, so a bound answer works without a display. The
    // callback and the showing count are not touched on this path.
    if (popup_answer_seam(menu, look, options, result))
        return result;
    // placement needs a display
    if (!systhread_ismainthread() || !toolkit_has_display())
        return 0;
    JPopupMenuCallback &cb = JPopupMenuCallback::get();
    cb.opened();
    // Counted before showMenu, because its modal loop runs timers and messages that may destroy
    // the record.
    if (record)
        ++record->showing;
    result = menu.showMenu(options);
    if (record) {
        --record->showing;
        // With two shows nested on one record, the inner return leaves showing at 1 and only the
        // outer one frees it. Menu and look may be members of that record, so nothing below may
        // use them.
        if (record->doomed) {
            result = 0;
            if (record->showing == 0)
                jpopupmenu_destroy(record);
        }
    }
    // Comes after the doomed check, so the callback hears the same 0 that the caller gets.
    cb.modalStateFinished(result);
    return result;
}

KIV_EXPORT juce::PopupMenu::Options &jpopupmenu_popup_internal(juce::PopupMenu::Options &out, const int area[4],
                                                               kiv_atom_long itemid, kiv_atom_long direction)
{
    // Starts from fresh options, so whatever out held before is lost. Each with... call returns a
    // changed copy, hence the assignments.
    out = juce::PopupMenu::Options()
              .withMinimumNumColumns(1)
              .withTargetScreenArea(juce::Rectangle<int>(area[0], area[1], area[2], area[3]))
              .withPreferredPopupDirection(direction == 1 ? juce::PopupMenu::Options::PopupDirection::downwards
                                                          : juce::PopupMenu::Options::PopupDirection::upwards);
    if (itemid >= 1)
        out = out.withItemThatMustBeVisible(int(itemid));
    return out;
}

extern "C" KIV_EXPORT kiv_atom_long jpopupmenu_popup(kiv_jpopupmenu *menu, kiv_pt screen, kiv_atom_long defitemid)
{
    return show_area(menu, round_px(screen.x), round_px(screen.y), 1, 1, defitemid);
}

extern "C" KIV_EXPORT kiv_atom_long jpopupmenu_popup_belowrect(kiv_jpopupmenu *menu, kiv_rect screen,
                                                              kiv_atom_long defitemid)
{
    return show_area(menu, round_px(screen.x), round_px(screen.y), round_px(screen.width), round_px(screen.height),
                     defitemid);
}

extern "C" KIV_EXPORT kiv_atom_long jpopupmenu_popup_leftofpt(kiv_jpopupmenu *menu, kiv_pt screen,
                                                             kiv_atom_long defitemid, kiv_atom_long mode)
{
    if (!menu)
        return 0;
    // Must come before the measuring, which reads both fields. They stay set on this menu for
    // later shows.
    if (mode != 0) {
        menu->look.popupMenuItemHeightFactor = 1.3;
        menu->look.popupMenuLeftBorder = 5;
    }
    const MenuSize size = measure_menu(menu->menu, menu->look);
    // For a 200 by 120 menu at point (500, 300) the target is x 300, y 225, 100 wide and 15 high.
    // Its bottom edge is at 240, so a menu opened under it is centred on y 300.
    const kiv_rect r{screen.x - size.width, screen.y - size.height / 2 - 15, double(size.width / 2), 15};
    return jpopupmenu_popup_belowrect(menu, r, defitemid);
}

extern "C" KIV_EXPORT kiv_atom_long jpopupmenu_popup_atscreenrect(kiv_jpopupmenu *menu, kiv_rect screen,
                                                                 kiv_atom_long defitemid)
{
    const std::vector<DisplayArea> displays = toolkit_displays();
    const int d = display_for_point(displays, screen.x, screen.y);
    if (!menu || d < 0)
        return 0;
    const kiv_rect &whole = displays[size_t(d)].whole;
    // The given height is ignored: the target reaches down to the display's bottom edge. With y
    // 300 on a display ending at 1080 it is 780 high, which leaves no room below and makes the
    // toolkit prefer the space above.
    return show_area(menu, round_px(screen.x), round_px(screen.y), round_px(screen.width),
                     round_px(whole.y + whole.height - screen.y), defitemid);
}

extern "C" KIV_EXPORT kiv_atom_long jpopupmenu_popup_abovebox(kiv_jpopupmenu *menu, void *box, void *view,
                                                             kiv_atom_long offset, kiv_atom_long defitemid)
{
    kiv_rect r{};
    kiv_int32 sx = 0, sy = 0;
    if (!menu || !box_on_screen(box, view, r, sx, sy))
        return 0;
    // the offset counts once, in screen pixels
    const kiv_rect at{double(sx) + double(offset), double(sy), 1.0, 1.0};
    return jpopupmenu_popup_atscreenrect(menu, at, defitemid);
}

extern "C" KIV_EXPORT kiv_atom_long jpopupmenu_popup_nearbox(kiv_jpopupmenu *menu, void *box, void *view,
                                                            kiv_atom_long selitemid)
{
    kiv_rect r{};
    kiv_int32 sx = 0, sy = 0;
    if (!menu || !box_on_screen(box, view, r, sx, sy))
        return 0;
    const int area[4] = {sx, sy, trunc_px(r.width), trunc_px(r.height)};
    juce::PopupMenu::Options options;
    jpopupmenu_popup_internal(options, area, selitemid, 1);
    // Only the flat style starts with the item highlighted; in the others it is merely scrolled
    // into view.
    if (menu->look.popupMenuStyle == 2 && selitemid >= 1)
        options = options.withInitiallySelectedItem(int(selitemid));
    return show(menu, options);
}

extern "C" KIV_EXPORT kiv_atom_long jpopupmenu_closeall(void)
{
    return juce::PopupMenu::dismissAllActiveMenus() ? 1 : 0;
}

// One function serves all menus, and a new one replaces the last. The data pointer is stored as
// given, so the caller must keep its target alive.
extern "C" KIV_EXPORT void jpopupmenu_setcallback(kiv_jpopupmenu_callback fn, void *data)
{
    JPopupMenuCallback &cb = JPopupMenuCallback::get();
    cb.fn = fn;
    cb.data = data;
}
