// Commands ("command"): the table by name and the one by menu id, id
// allocation, and the exported state, enable and text operations over
// every item of a command. The class-init is last.
#include "ui/menus/menus_internal.h"

#include <kiv/kiv_attr.h>
#include <kiv/kiv_jgraphics.h>
#include <kiv/kiv_post.h>

#include <algorithm>
#include <cstddef>

namespace kiv::menus {

namespace {

// jcommand_new builds a command and files it by name; jmenu_command_setid files it by menu id as
// well, for jcommand_findbyindex. The operations that take a command's name share one path: named
// finds the command, command_items gathers its items from the live menus, and each item's native
// entry is changed. command_classinit has to run first, because jcommand_new and as_command give
// null until g_command is set.
kiv_class *g_command = nullptr;
// The counter is raised before use, so the first id handed out is 4353.
kiv_int32 g_counter = 4352;

void command_free(kiv_jcommand *c)
{
    // The lists are deleted, but not the menus they point to. The pointers are cleared so that
    // later code sees null, a case command_items tests for.
    delete c->menus;
    delete c->enummenus;
    delete c->watchers;
    command_freeattrs(c);
    c->menus = c->enummenus = nullptr;
    c->watchers = nullptr;
}

kiv_symbol *or_empty(kiv_symbol *s)
{
    // Symbol fields are filled through this, so code elsewhere can read c->label->name without a
    // test for null.
    return s ? s : syms().empty;
}

kiv_jcommand *named(kiv_symbol *name)
{
    void *c = nullptr;
    if (!ready() || !name || hashtab_lookup(tables().commands, name, &c) != 0)
        return nullptr;
    // The table's entry is checked again, so a freed object stored there gives null.
    return as_command(c);
}

// Each item of the command: its text as the label (or invlabel) gives it.
void relabel(kiv_jcommand *c, kiv_symbol *label)
{
    for (kiv_jmenuitem *it : command_items(c))
        item_settext(it, label ? label->name : "");
}

} // namespace

kiv_class *command_class()
{
    return g_command;
}

kiv_jcommand *as_command(void *x)
{
    // The test for a live object must come before object_class reads from it. The class has to be
    // exactly this one.
    return x && g_command && !object_isnogood(x) && object_class(x) == g_command ? static_cast<kiv_jcommand *>(x)
                                                                                 : nullptr;
}

std::vector<kiv_jmenuitem *> command_items(kiv_jcommand *c)
{
    // Callers get their own list of pointers, so they can change items while looping over it.
    std::vector<kiv_jmenuitem *> out;
    if (!c || !c->menus)
        return out;
    for (kiv_jmenu *m : *c->menus)
        if (menu_live(m))
            for (kiv_jmenuitem *it : *m->items)
                if (it->command == c && it->kind == ITEM_COMMAND)
                    out.push_back(it);
    return out;
}

} // namespace kiv::menus

using namespace kiv::menus;

extern "C" KIV_EXPORT kiv_jcommand *jcommand_new(kiv_symbol *name, kiv_symbol *label, kiv_symbol *target,
                                                 kiv_symbol *enumtarget, kiv_symbol *enummsg, kiv_symbol *invmsg,
                                                 kiv_symbol *invlabel, kiv_symbol *shortcut, kiv_int32 flags,
                                                 char navkey, kiv_symbol *icon, kiv_symbol *downicon,
                                                 kiv_symbol *caption, kiv_symbol *downcaption, kiv_symbol *cluename,
                                                 kiv_symbol *color, kiv_atom_long attrcount, kiv_atom *attrs)
{
    if (!ready() || !g_command)
        return nullptr;
    auto *c = static_cast<kiv_jcommand *>(object_alloc(g_command));
    if (!c)
        return nullptr;
    c->name = or_empty(name);
    c->label = or_empty(label);
    // A command without a target goes to the object bound to "kiv".
    c->target = target && !is_empty(target) ? target : syms().kiv;
    c->enumtarget = or_empty(enumtarget);
    c->enummsg = or_empty(enummsg);
    c->invmsg = or_empty(invmsg);
    c->invlabel = or_empty(invlabel);
    c->flags = kiv_uint32(flags);
    c->state = (flags & KIV_COMMAND_INITIALLYON) ? 1 : 0;
    c->navkey = navkey;
    c->icon = or_empty(icon);
    c->downicon = or_empty(downicon);
    c->caption = or_empty(caption);
    c->downcaption = or_empty(downcaption);
    c->cluename = or_empty(cluename);
    c->color = or_empty(color);
    c->menus = new std::vector<kiv_jmenu *>;
    c->enummenus = new std::vector<kiv_jmenu *>;
    c->watchers = new std::vector<void *>;
    c->shortcut = shortcut_parse(shortcut ? shortcut->name : nullptr);
    command_addattrs(c, attrcount, attrs);
    Tables &t = tables();
    // This list keeps a command even after a later one of the same name has taken its place in the
    // table.
    t.all.push_back(c);
    void *old = nullptr;
    if (hashtab_lookup(t.commands, c->name, &old) == 0 && old)
        post("jcommand_new: duplicate command for %s\n", c->name->name);
    // the replaced command stays alive: items made for it keep it
    hashtab_storeflags(t.commands, c->name, c, KIV_HT_NOFREE | KIV_HT_NONOTIFY);
    return c;
}

extern "C" KIV_EXPORT kiv_jcommand *jcommand_lookup(kiv_symbol *name)
{
    return named(name);
}

extern "C" KIV_EXPORT kiv_symbol *jcommand_getname(kiv_jcommand *command)
{
    return command ? command->name : nullptr;
}

extern "C" KIV_EXPORT kiv_symbol *jcommand_getcaption(kiv_jcommand *command)
{
    // An empty caption is reported as null, while jcommand_setcaption stores null as the empty
    // symbol; the field itself is never set to null here.
    return command && command->caption && command->caption->name[0] ? command->caption : nullptr;
}

extern "C" KIV_EXPORT void jcommand_setcaption(kiv_jcommand *command, kiv_symbol *caption)
{
    if (command)
        command->caption = caption ? caption : gensym("");
}

extern "C" KIV_EXPORT kiv_jcommand *jcommand_findbyindex(kiv_atom_long id)
{
    void *c = nullptr;
    if (!ready() || hashtab_lookup(tables().commandbyid, key_of(id), &c) != 0)
        return nullptr;
    return as_command(c);
}

extern "C" KIV_EXPORT kiv_int32 jcommand_allocid(kiv_symbol *name)
{
    // A name with a standard id gets that one, and 0 means it has none. The counter moves only in
    // the second case.
    if (kiv_int32 id = name ? jcommand_standardid(name) : 0)
        return id;
    return ++g_counter;
}

extern "C" KIV_EXPORT kiv_err jmenu_command_getstate(kiv_symbol *name, kiv_atom_long *state)
{
    kiv_jcommand *c = named(name);
    if (!c)
        return -1;
    if (state)
        *state = c->state;
    return 0;
}

extern "C" KIV_EXPORT kiv_err jmenu_command_setstate(kiv_symbol *name, kiv_atom_long state)
{
    kiv_jcommand *c = named(name);
    if (!c || tables().frozen)
        return -1;
    // The comparison uses the value after narrowing to 32 bits, as it is stored.
    const kiv_int32 was = c->state;
    c->state = kiv_int32(state);
    const std::vector<kiv_jmenuitem *> items = command_items(c);
    // The menu bar is refreshed only for a real change on a command that has items. The marks
    // below are set even when the state is the same, which repairs a mark that had drifted.
    if (was != c->state && !items.empty())
        menubar_refresh();
    // Only a state above 0 shows a check; 0 and negative states clear it.
    for (kiv_jmenuitem *it : items)
        sysmenu_setcheck(it->menu->native, it->position, c->state > 0 ? 1 : 0);
    return 0;
}

extern "C" KIV_EXPORT kiv_err jmenu_command_enable(kiv_symbol *name, kiv_atom_long enable)
{
    kiv_jcommand *c = named(name);
    if (!c)
        return -1;
    for (kiv_jmenuitem *it : command_items(c)) {
        // The setting is kept on the items, not on the command, so items made later do not get it,
        // and the next jmenu_update may override it.
        it->enabled = enable ? 1 : 0;
        sysmenu_setenable(it->menu->native, it->position, enable ? 1 : 0);
    }
    return 0;
}

extern "C" KIV_EXPORT void jmenu_command_enableall_fortarget(kiv_symbol *target, kiv_atom_long enable)
{
    if (!ready() || !target)
        return;
    // The items are gathered first and changed afterwards, so nothing is called on them while the
    // table is being walked.
    std::vector<kiv_jmenuitem *> items;
    hashtab_funall(
        tables().itembyid,
        [](void *entry, void *arg) -> kiv_atom_long {
            static_cast<std::vector<kiv_jmenuitem *> *>(arg)->push_back(
                static_cast<kiv_jmenuitem *>(static_cast<kiv_hashtab_entry *>(entry)->value));
            return 0;
        },
        &items);
    for (kiv_jmenuitem *it : items)
        if (it->command && it->command->target == target && it->menu) {
            it->enabled = enable ? 1 : 0;
            sysmenu_setenable(it->menu->native, it->position, enable ? 1 : 0);
        }
}

extern "C" KIV_EXPORT kiv_err jmenu_command_settext(kiv_symbol *name, const char *text)
{
    kiv_jcommand *c = named(name);
    if (!c)
        return -1;
    for (kiv_jmenuitem *it : command_items(c)) {
        item_settext(it, text ? text : "");
        // The flag tells the next update pass to put the label back, so this text is temporary.
        it->textchanged = 1;
    }
    return 0;
}

extern "C" KIV_EXPORT kiv_err jmenu_command_invert(kiv_symbol *name, kiv_atom_long inverted)
{
    kiv_jcommand *c = named(name);
    if (!c)
        return -1;
    // Unlike jmenu_command_settext, this does not set textchanged. The text matters beyond
    // display: jmenu_item_invoke compares it with invlabel to choose the message.
    relabel(c, inverted ? c->invlabel : c->label);
    return 0;
}

extern "C" KIV_EXPORT void jmenu_command_setid(kiv_symbol *name, kiv_int32 id)
{
    kiv_jcommand *c = named(name);
    void *taken = nullptr;
    // The first command to take an id keeps it; a later request for the same id is dropped without
    // a word.
    if (!c || hashtab_lookup(tables().commandbyid, key_of(id), &taken) == 0)
        return;
    c->id = id;
    hashtab_storeflags(tables().commandbyid, key_of(id), c, KIV_HT_NOFREE | KIV_HT_NONOTIFY);
    tables().explicitids.push_back(id);
}

extern "C" KIV_EXPORT kiv_err jmenu_command_invalidate(kiv_symbol *name, kiv_jmenu *menu, void *target)
{
    kiv_jcommand *c = named(name);
    if (!c || tables().frozen)
        return -1;
    // A command that does not enumerate has nothing to rebuild, and that counts as success.
    if (!enumerated(c))
        return 0;
    kiv_symbol *owner = syms().owner;
    // For an enumeration aimed at "owner", the symbol is bound to the target just while
    // reenumerate runs, so that a lookup through the symbol reaches it. The earlier binding is put
    // back afterwards, which also keeps nested calls in order.
    const bool bind = target && c->enumtarget == owner;
    kiv_object *was = owner->thing;
    if (bind)
        owner->thing = static_cast<kiv_object *>(target);
    reenumerate(c, menu);
    if (bind)
        owner->thing = was;
    return 0;
}

extern "C" KIV_EXPORT void jmenu_setfrozen(kiv_int32 frozen)
{
    // While frozen, jmenu_command_setstate and jmenu_command_invalidate return -1 and jmenu_update
    // does nothing; enabling and text changes still go through.
    tables().frozen = frozen != 0;
}

extern "C" KIV_EXPORT kiv_int32 jmenu_getfrozen(void)
{
    return tables().frozen ? 1 : 0;
}

namespace kiv::menus {

kiv_err command_classinit()
{
    if (g_command)
        return 0;
    // No constructor is given: commands are made by jcommand_new, which allocates the object and
    // fills the fields itself.
    kiv_class *c = class_new("command", nullptr, meth(command_free), sizeof(kiv_jcommand), nullptr, 0);
    if (!c)
        return KIV_ERR_OUT_OF_MEM;
    // read-only views of the definition for other subsystems
    const struct {
        const char *name;
        const char *type;
        size_t offset;
    } attrs[] = {{"name", "symbol", offsetof(kiv_jcommand, name)},
                 {"label", "symbol", offsetof(kiv_jcommand, label)},
                 {"target", "symbol", offsetof(kiv_jcommand, target)},
                 {"enummsg", "symbol", offsetof(kiv_jcommand, enummsg)},
                 {"flags", "long", offsetof(kiv_jcommand, flags)},
                 {"state", "long", offsetof(kiv_jcommand, state)},
                 {"id", "long", offsetof(kiv_jcommand, id)},
                 {"icon", "symbol", offsetof(kiv_jcommand, icon)},
                 {"downicon", "symbol", offsetof(kiv_jcommand, downicon)},
                 {"caption", "symbol", offsetof(kiv_jcommand, caption)},
                 {"downcaption", "symbol", offsetof(kiv_jcommand, downcaption)},
                 {"color", "symbol", offsetof(kiv_jcommand, color)}};
    // Each attribute reads its field by offset, so it shows the present value, such as the state
    // after jmenu_command_setstate.
    for (const auto &a : attrs)
        class_addattr(c, attr_offset_new(a.name, gensym(a.type), 514, nullptr, nullptr, kiv_uint32(a.offset)));
    // A class that is already registered is not an error. g_command is set only after this step,
    // so a failure leaves the module without a class and a later call can try again.
    if (kiv_err e = class_register(syms().nobox, c); e != 0 && e != KIV_ERR_DUPLICATE)
        return e;
    g_command = c;
    return 0;
}

} // namespace kiv::menus
