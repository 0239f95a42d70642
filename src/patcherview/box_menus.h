// The box menus' building blocks, shared by the menus (BoxMenus.cpp), the
// locked context menu (BoxContextMenu.cpp) and their test entry points: a
// built popup with what a choice needs, the flag bits the menu descriptions'
// commands carry, and the seams of the parameter items.
#pragma once

#include <kiv/kiv_hashtab.h>
#include <kiv/kiv_jbox.h>
#include <kiv/kiv_jmenu.h>
#include <kiv/kiv_jpopupmenu.h>

#include <map>

class BoxComponent;

namespace kiv::patcherview {

// Flags of a box-menu command beside the command flags of kiv_jmenu.h
// (KIV_COMMAND_SUBMENU collects its entries in a submenu of its own): its
// label is a section header; the view adds its entries itself.
enum : kiv_uint32 { kBoxMenuHeader = 32, kBoxMenuEnumerated = 64 };

// An entry's identifier: the command's number with bit 14 set in the upper
// half, the entry's position in the lower; a plain command's is number << 16.
constexpr kiv_atom_long box_menu_id(kiv_atom_long number, kiv_atom_long position)
{
    return ((number | 0x4000) << 16) | position;
}

// The number of the box object's own items in the modify menu (the modify
// menu's numbers start at 100, the inlet menu's at 500).
constexpr kiv_atom_long kObjectItemsNumber = 99;

// One built menu: the popup (null when nothing was added), the command of
// every number given out, and the value lists of the queries by command name.
struct BoxMenu {
    BoxMenu() = default;
    ~BoxMenu();
    BoxMenu(const BoxMenu &) = delete;
    BoxMenu &operator=(const BoxMenu &) = delete;

    kiv_jbox *box = nullptr;
    void *view = nullptr;
    kiv_jpopupmenu *popup = nullptr;
    std::map<kiv_atom_long, kiv_symbol *> numbered;
    kiv_hashtab *values = nullptr;
    // while the modify menu is open: the entry tracked and its identifier
    kiv_symbol *tracked = nullptr;
    kiv_atom_long trackedId = 0;
};

// Builds the modify menu ("modifymenu") or the inlet menu ("boxinletmenu")
// of the box as the view shows it.
void build_modify_menu(BoxMenu &m);
void build_inlet_menu(BoxMenu &m);
// Carries out a chosen identifier (the entry's command, or the object's own
// item).
void carry_out_choice(BoxMenu &m, kiv_atom_long id);
// The highlight report of the open modify menu (the popup's callback).
void track_modify_entry(void *menu, kiv_atom_long id);
// The modify menu open now, or null (main thread).
BoxMenu *open_modify_menu();

// The parameter side of the locked context menu: the items of the box's
// parameter (at most 256) and carrying one out. Tests put their own in.
struct ParameterMenuItems {
    kiv_err (*items)(void *box, kiv_int32 *count, kiv_symbol **names, kiv_symbol **shortcuts, char *ticks);
    kiv_err (*action)(void *box, kiv_int32 item);
};
KIV_EXPORT ParameterMenuItems &parameter_menu_items();
// Null puts the parameter system's own back.
KIV_EXPORT void set_parameter_menu_items(const ParameterMenuItems *p);

// "boxcontextmenu": the menu of a right click on a box in a locked view.
kiv_atom_long box_contextmenu(kiv_jbox *box, void *view);
// The box menus' seams filled (the view class's set-up).
void install_box_menus();

} // namespace kiv::patcherview
