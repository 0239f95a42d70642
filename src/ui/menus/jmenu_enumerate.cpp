// Enumerated commands: their items filled into a menu by the object their
// enumeration target names (or into a submenu of their own), taken out
// again before each re-enumeration, and filled from a callback.
#include "ui/menus/menus_internal.h"

#include <kiv/kiv_attr.h>
#include <kiv/kiv_jgraphics.h>

#include <cstring>

namespace kiv::menus {

namespace {

// Fills a menu with the rows of an enumerated command by sending the command's message to its
// target object or to the target's owner, with the menu to fill as an argument. reenumerate clears
// a command's rows and then calls enumerate_into; without the clearing the rows would double. A
// command flagged for a submenu gets its rows in a menu of their own, and a generated row that
// carries it survives the clearing. jmenu_enumerate_data fills from a callback instead, and also
// clears first.
bool answers(void *x, kiv_symbol *selector)
{
    if (!x || object_isnogood(x))
        return false;
    kiv_method m = object_getmethod(x, selector);
    return m && m != reinterpret_cast<kiv_method>(method_false);
}

// The submenu a flag-8 command is enumerated into, carried by its item in
// the menu.
kiv_jmenu *command_submenu(kiv_jmenu *menu, kiv_jcommand *c)
{
    // The name depends on the command alone, so a command called "open" has one "open_submenu" at
    // a time; freeing the old one also unhooks it from its carriers.
    const std::string name = std::string(c->name->name) + "_submenu";
    if (kiv_jmenu *old = menu_named(name))
        object_free(old);
    kiv_jmenu *sub = jmenu_new(gensym(name.c_str()), c->label, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                               c->navkey, KIV_MENU_ENUMERATED, 0, nullptr);
    if (!sub)
        return nullptr;
    for (kiv_jmenuitem *it : *menu->items)
        if (it->command == c && it->kind == ITEM_COMMAND) {
            item_set_submenu(it, sub);
            return sub;
        }
    kiv_jmenuitem *carrier = item_new(ITEM_COMMAND, c, sub);
    if (!carrier) {
        object_free(sub);
        return nullptr;
    }
    carrier->id = jcommand_allocid(nullptr);
    carrier->flags |= ITEM_GENERATED;
    jmenu_appenditem(menu, carrier, c->label->name);
    return sub;
}

} // namespace

void enumerate_into(kiv_jmenu *menu, kiv_jcommand *c)
{
    if (!menu_live(menu) || (menu->flags & KIV_MENU_ENUMERATED))
        return;
    kiv_jmenu *into = menu;
    if (c->flags & KIV_COMMAND_SUBMENU) {
        into = command_submenu(menu, c);
        if (!into)
            return;
    }
    void *target = c->enumtarget->thing;
    if (target && object_isnogood(target))
        target = nullptr;
    // With no usable target the menu gets one placeholder row, marked as generated.
    if (!target) {
        kiv_jmenuitem *it = nullptr;
        jmenu_appendenum(into, c, "standin", &it);
        if (it)
            it->flags |= ITEM_GENERATED;
        return;
    }
    // The owner is asked first, and the target only if there is no owner or it does not answer the
    // message.
    void *owner = object_attr_get(target, gensym("owner")) ? object_attr_getobj(target, gensym("owner")) : nullptr;
    if (owner && answers(owner, c->enummsg))
        object_method(owner, c->enummsg, into, c);
    else
        object_method(target, c->enummsg, into, c);
}

void clear_command_items(kiv_jmenu *menu, kiv_jcommand *c)
{
    if (!menu_live(menu))
        return;
    std::vector<size_t> out;
    for (size_t i = 0; i < menu->items->size(); i++) {
        kiv_jmenuitem *it = (*menu->items)[i];
        if (it->command != c || it == tables().separator)
            continue;
        if (it->kind == ITEM_COMMAND && it->submenu) {
            if (kiv_jmenu *sub = it->submenu; menu_live(sub)) {
                clear_command_items(sub, c);
                void *held = nullptr;
                if (hashtab_lookup(tables().menus, sub->id, &held) == 0 && held == sub)
                    hashtab_chuckkey(tables().menus, sub->id);
            }
            item_release_submenu(it);
        }
        // The generated carrier keeps its place in the menu; command_submenu finds it again by its
        // command and hangs the new submenu on it.
        const bool carrier =
            it->kind == ITEM_COMMAND && (c->flags & KIV_COMMAND_SUBMENU) && (it->flags & ITEM_GENERATED);
        if (!carrier)
            out.push_back(i);
    }
    menu_remove_items(menu, out);
    remove_from(c->menus, menu);
}

void reenumerate(kiv_jcommand *c, kiv_jmenu *only)
{
    const std::vector<kiv_jmenu *> menus = only ? std::vector<kiv_jmenu *>{only} : *c->enummenus;
    for (kiv_jmenu *m : menus) {
        if (!menu_live(m))
            continue;
        clear_command_items(m, c);
        enumerate_into(m, c);
    }
}

} // namespace kiv::menus

using namespace kiv::menus;

extern "C" KIV_EXPORT void jmenu_clearenums(kiv_jmenu *menu, kiv_jcommand *command)
{
    kiv_jcommand *c = as_command(command);
    if (!c)
        return;
    // A menu that is given but dead clears nothing; only null means every menu on the command's
    // list.
    if (menu) {
        clear_command_items(as_menu(menu), c);
        return;
    }
    // A copy is walked because clear_command_items takes the menu off the command's own list.
    for (kiv_jmenu *m : std::vector<kiv_jmenu *>(*c->menus))
        clear_command_items(m, c);
}

extern "C" KIV_EXPORT void jmenu_enumerate_data(kiv_jmenu *menu, kiv_jcommand *command, void *,
                                                kiv_jmenu_enumfn callback, void *data, kiv_hashtab *table)
{
    kiv_jcommand *c = as_command(command);
    if (!c || !callback)
        return;
    jmenu_clearenums(menu, c);
    kiv_jmenu *m = as_menu(menu);
    if (!m)
        return;
    for (kiv_atom_long i = 0;; i++) {
        char text[KIV_SYSMENU_TEXTMAX] = "";
        kiv_atom_long itemdata = 0;
        if (callback(i, data, text, &itemdata) == 0)
            break;
        // The buffer is cut off at its last byte, so a callback that fills it whole still leaves
        // an ended string.
        text[sizeof text - 1] = 0;
        const kiv_int32 id = jmenu_appendenum(m, c, text, nullptr);
        // Items reach the table only with nonzero data, under the id just drawn; an id of 0 means
        // the append failed.
        if (table && itemdata && id)
            hashtab_storelong(table, key_of(id), itemdata);
    }
}
