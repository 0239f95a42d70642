// Invoking commands from menu items, toolbars and popups, asking receivers
// whether a command is enabled ("updatecommand"), and the update pass that
// enables a menu's items before it is shown.
#include "ui/menus/menus_internal.h"

#include <kiv/kiv_atom.h>
#include <kiv/kiv_eventcontext.h>
#include <kiv/kiv_post.h>

#include "platform/native_menu.h"

#include <set>

namespace kiv::menus {

namespace {

// A chosen menu id enters at jmenu_process, which finds its command and item and hands them to
// jmenu_item_invoke; that builds the message, finds the receiver and sends it. jmenu_update works
// before a menu is shown: it walks the items and submenus and asks receivers through ask. Both
// sides share the two pointers here: set_popup_owner sets them, an invocation replaces g_owner
// while its message runs, and jmenu_forgetowner clears them.
void *g_owner = nullptr; // the invocation's or popup's target
void *g_assoc = nullptr; // the popup owner's association

// The object bound to a name, when it is still a live object; a freed one
// is reported with the selector that would have reached it.
void *bound_receiver(kiv_symbol *name, bool &freed)
{
    void *x = name ? name->thing : nullptr;
    if (x && object_isnogood(x)) {
        freed = true;
        return nullptr;
    }
    return x;
}

struct Answer {
    // While asked is false, enabled means nothing: callers then leave the item as it is instead of
    // disabling it.
    bool asked = false;
    kiv_atom_long enabled = 0;
};

// "updatecommand" (name, &state) of the receiver: the owner for an "owner"
// target, else the object bound to the target name.
Answer ask(kiv_jcommand *c, kiv_symbol *target, void *owner)
{
    Answer a;
    void *r = target == syms().owner ? owner : target ? target->thing : nullptr;
    if (!r || object_isnogood(r))
        return a;
    kiv_method m = object_getmethod(r, syms().updatecommand);
    // A receiver without the method, or with method_false in its place, counts as not asked.
    if (!m || m == reinterpret_cast<kiv_method>(method_false))
        return a;
    // The receiver gets the address of a copy, so what it writes there does not reach c->state.
    kiv_atom_long state = c->state;
    a.enabled = reinterpret_cast<kiv_atom_long>(object_method(r, syms().updatecommand, c->name, &state));
    a.asked = true;
    return a;
}

void set_enabled(kiv_jmenuitem *it, bool enabled)
{
    it->enabled = enabled ? 1 : 0;
    sysmenu_setenable(it->menu->native, it->position, it->enabled);
}

void update(kiv_jmenu *m, void *target, std::set<kiv_jmenu *> &seen)
{
    // Each menu is visited once per pass, which also ends the recursion when a submenu leads back
    // to a menu above it.
    if (!menu_live(m) || !seen.insert(m).second)
        return;
    // (a receiver may change the menu while it is asked)
    for (kiv_jmenuitem *it : std::vector<kiv_jmenuitem *>(*m->items)) {
        // The list is a copy, so an earlier receiver may have removed or moved this item. The menu
        // and the item are therefore tested again before the item's fields are read.
        if (it == tables().separator || !menu_live(m) || !as_item(it) || it->menu != m)
            continue;
        if (it->kind == ITEM_COMMAND && it->command && !it->submenu) {
            if (m->flags & KIV_MENU_ENUMERATED)
                continue;
            // A text given by jmenu_command_settext lasts until this pass, which puts the
            // command's label back.
            if (it->textchanged) {
                item_settext(it, it->command->label->name);
                it->textchanged = 0;
            }
            if (Answer a = ask(it->command, it->command->target, target); a.asked)
                set_enabled(it, a.enabled != 0);
            continue;
        }
        kiv_jmenu *sub = it->submenu;
        if (!sub)
            continue;
        // There are three cases for a submenu. A command aimed at the owner decides for the entry;
        // without an enabler the pass goes down into the submenu; otherwise the enabler's command
        // decides. In the first and last case the submenu's own items are not visited.
        if (it->command && it->command->target == syms().owner && target) {
            if (Answer a = ask(it->command, syms().owner, target); a.asked)
                set_enabled(it, a.enabled != 0);
        } else if (is_empty(sub->enabler)) {
            update(sub, target, seen);
        } else if (kiv_jcommand *e = jcommand_lookup(sub->enabler)) {
            if (Answer a = ask(e, e->target, target); a.asked)
                set_enabled(it, a.enabled != 0);
        }
    }
}

// The item's text as its native entry shows it, without "&" and shortcut.
std::string item_text(kiv_jmenuitem *it)
{
    if (!it || !it->menu || !menu_live(it->menu))
        return {};
    char raw[KIV_SYSMENU_TEXTMAX] = "";
    sysmenu_gettext(it->menu->native, it->position, raw);
    return kiv::plat::native_menu_split_text(raw).text;
}

void send(void *r, kiv_symbol *selector, std::vector<kiv_atom> &args)
{
    kiv_atom rv;
    object_method_typed(r, selector, kiv_atom_long(args.size()), args.empty() ? nullptr : args.data(), &rv);
}

} // namespace

void *command_receiver(kiv_jcommand *c, void *target)
{
    const Syms &s = syms();
    // For "window" the target itself receives; for "owner" it is asked for its association. The
    // result may be a freed object, so jmenu_item_invoke tests it before sending.
    if (c->target == s.window)
        return target;
    if (c->target == s.owner)
        return target ? object_method(target, s.getassoc) : nullptr;
    return c->target ? c->target->thing : nullptr;
}

void set_popup_owner(void *owner, void *assoc)
{
    g_owner = owner;
    g_assoc = assoc;
}

void *popup_assoc()
{
    return g_assoc;
}

} // namespace kiv::menus

using namespace kiv::menus;

extern "C" KIV_EXPORT kiv_atom_long jcommand_askupdate(kiv_jcommand *command, void *owner)
{
    kiv_jcommand *c = as_command(command);
    if (!c)
        return -1;
    Answer a = ask(c, c->target, owner);
    // Minus one keeps "nobody answered" apart from 0, which means disabled.
    return a.asked ? a.enabled : -1;
}

extern "C" KIV_EXPORT void jmenu_update(kiv_jmenu *menu, void *target)
{
    if (!ready() || tables().frozen)
        return;
    // While a popup's association is set, it takes the place of the target passed in.
    if (void *assoc = popup_assoc())
        target = assoc;
    std::set<kiv_jmenu *> seen;
    update(as_menu(menu), target, seen);
}

extern "C" KIV_EXPORT kiv_atom_long jmenu_item_invoke(kiv_jcommand *command, kiv_jmenuitem *item, kiv_atom_long id,
                                                      void *target)
{
    kiv_jcommand *c = as_command(command);
    if (!c)
        return -1;
    kiv_jmenuitem *it = as_item(item);
    const std::string text = item_text(it);
    const Syms &s = syms();
    const bool toggle = (c->flags & KIV_COMMAND_TOGGLE) != 0;
    // the selector and its arguments
    kiv_symbol *selector = c->name;
    std::vector<kiv_atom> args;
    kiv_atom a;
    if (toggle) {
        // The item's own check mark counts before c->state, which serves when there is no item. A
        // checked item sends 0, an unchecked one 1; c->state is not changed here.
        const kiv_int32 on = it && it->menu ? sysmenu_getcheck(it->menu->native, it->position) : c->state;
        atom_setlong(&a, on > 0 ? 0 : 1);
        args.push_back(a);
    } else if (enumerated(c)) {
        // For an item "Foo" with id 5000 and data 7, a command without a name sends "Foo 5000 7",
        // and one named "open" sends "open Foo 5000 7".
        if (is_empty(c->name)) {
            selector = gensym(text.c_str());
        } else {
            atom_setsym(&a, gensym(text.c_str()));
            args.push_back(a);
        }
        atom_setlong(&a, id);
        args.push_back(a);
        atom_setlong(&a, it ? it->data : 0);
        args.push_back(a);
    } else {
        // The text now showing picks the message: invmsg goes out only while the item reads as
        // invlabel, the state jmenu_command_invert sets up.
        if (!is_empty(c->invmsg) && !is_empty(c->invlabel) && text == c->invlabel->name)
            selector = c->invmsg;
        atom_setlong(&a, id);
        args.push_back(a);
    }
    // the receiver
    void *r = nullptr;
    bool freed = false;
    if (c->target == s.window || c->target == s.owner) {
        r = command_receiver(c, target);
        if (r && object_isnogood(r)) {
            freed = true;
            r = nullptr;
        }
    } else {
        r = bound_receiver(c->target, freed);
    }
    if (freed)
        post_warning("method %s called on invalid object", selector ? selector->name : "");
    if (!r)
        return -1;
    // Saving the old owner lets a receiver invoke another command: when the inner one returns, the
    // outer owner is current again.
    void *was = g_owner;
    g_owner = target;
    send(r, selector, args);
    // A toggle also sends optionsdirty to the application object, after the command's own message,
    // unless its flags forbid it.
    if (toggle && !(c->flags & KIV_COMMAND_NODIRTY))
        if (void *app = s.kiv->thing; app && !object_isnogood(app)) {
            std::vector<kiv_atom> none;
            send(app, s.optionsdirty, none);
        }
    g_owner = was;
    return 0;
}

extern "C" KIV_EXPORT kiv_atom_long jmenu_process(kiv_atom_long id, void *target)
{
    kiv_jcommand *c = jcommand_findbyindex(id);
    if (!c)
        return -1;
    // An id without an item leaves this null, and the command still runs.
    void *item = nullptr;
    hashtab_lookup(tables().itembyid, key_of(id), &item);
    eventcontext_begin(KIV_EVENTCONTEXT_UI, KIV_EVENTVARIANT_COMMAND, 0, target);
    const kiv_atom_long r = jmenu_item_invoke(c, static_cast<kiv_jmenuitem *>(item), id, target);
    eventcontext_end();
    return r;
}

extern "C" KIV_EXPORT void *jmenu_getcurrentowner(void)
{
    return g_owner;
}

extern "C" KIV_EXPORT void jmenu_forgetowner(void *object)
{
    // Null is ignored, and a pointer to some other object stays set.
    if (object && g_owner == object)
        g_owner = nullptr;
    if (object && g_assoc == object)
        g_assoc = nullptr;
}
