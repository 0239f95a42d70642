// Toolbars, their items, toolbar groups, control definitions and command
// groups: made from the interface file, found by name, and the item state
// and click a toolbar view asks for. The class-init is last.
#include "ui/menus/menus_internal.h"
#include "ui/menus/toolbar_internal.h"

#include <kiv/kiv_attr.h>
#include <kiv/kiv_dictionary.h>
#include <kiv/kiv_eventcontext.h>
#include <kiv/kiv_post.h>
#include <kiv/kiv_sysmem.h>

#include <cstddef>
#include <unordered_map>

namespace kiv::menus {

namespace {

// These stay null until toolbar_classinit has made all five classes; the readers and item_make
// check theirs and make nothing before that.
kiv_class *g_toolbar = nullptr, *g_item = nullptr, *g_group = nullptr, *g_control = nullptr,
          *g_commandgroup = nullptr;

// The tables by name; replaced definitions stay alive (views may hold them).
template <class T>
std::unordered_map<kiv_symbol *, T *> &table()
{
    // One table for each record type, allocated on first use and never deleted, so no destructor
    // runs on it at process exit.
    static auto *t = new std::unordered_map<kiv_symbol *, T *>;
    return *t;
}

template <class T>
T *find(kiv_symbol *name)
{
    if (!name)
        return nullptr;
    auto &t = table<T>();
    // Names are compared as symbol pointers, not as text.
    auto it = t.find(name);
    return it == t.end() ? nullptr : it->second;
}

kiv_symbol *or_empty(kiv_symbol *s)
{
    return s ? s : gensym("");
}

// Deletes the list only; the item objects it points to are not freed here.
void toolbar_free(kiv_toolbar *x)
{
    delete x->items;
    x->items = nullptr;
}

void commandgroup_free(kiv_jcommandgroup *x)
{
    delete x->commands;
    x->commands = nullptr;
}

// Resolves the name once, trying a command, then a menu, then a control, and stops at the first
// hit. A menu with a default command also fills the command field, so such an item has both. A
// name that matches nothing still makes an item, with all three pointers null.
kiv_toolbaritem *item_make(kiv_symbol *name)
{
    if (!g_item || !name || is_empty(name))
        return nullptr;
    kiv_jcommand *command = jcommand_lookup(name);
    kiv_jmenu *menu = command ? nullptr : jmenu_lookup(name);
    kiv_jcontrol *control = command || menu ? nullptr : find<kiv_jcontrol>(name);
    if (menu && !is_empty(menu->defaultcommand))
        command = jcommand_lookup(menu->defaultcommand);
    auto *x = static_cast<kiv_toolbaritem *>(object_alloc(g_item));
    if (!x)
        return nullptr;
    x->name = name;
    x->command = command;
    x->menu = menu;
    x->control = control;
    x->dragrole = gensym("object");
    return x;
}

// The command a control follows: its enabler's, looked up once.
kiv_jcommand *control_command(kiv_jcontrol *c)
{
    if (!c || is_empty(c->enabler))
        return nullptr;
    if (!c->enablercommand)
        c->enablercommand = jcommand_lookup(c->enabler);
    return c->enablercommand;
}

kiv_symbol *item_m_getname(kiv_toolbaritem *x)
{
    return toolbaritem_getname(x);
}

kiv_symbol *item_m_getlabel(kiv_toolbaritem *x)
{
    return toolbaritem_getlabel(x);
}

} // namespace

// An element without an id or a classname is skipped. The label and color may stay null, so their
// readers must check; extra and enabler are never null.
void control_fromdictionary(kiv_dictionary *d)
{
    kiv_symbol *id = interface_sym(d, "id");
    kiv_symbol *classname = interface_sym(d, "classname");
    if (!id || !classname || !g_control)
        return;
    auto *c = static_cast<kiv_jcontrol *>(object_alloc(g_control));
    if (!c)
        return;
    c->id = id;
    c->label = interface_sym(d, "label");
    c->classname = classname;
    c->updatemessage = interface_sym(d, "updatemessage");
    if (!c->updatemessage)
        c->updatemessage = gensym("update");
    c->target = interface_sym(d, "target");
    if (!c->target)
        c->target = gensym("owner");
    c->extra = or_empty(interface_sym(d, "extra"));
    c->length = interface_long(d, "length", 100);
    c->minlength = interface_long(d, "minlength", 100);
    c->initial = interface_float(d, "initial", 0.0);
    c->min = interface_float(d, "min", 0.0);
    c->max = interface_float(d, "max", 1.0);
    c->enabler = or_empty(interface_sym(d, "enabler"));
    // Null makes control_command look the enabler up on first use.
    c->enablercommand = nullptr;
    c->color = interface_sym(d, "color");
    c->flags = interface_long(d, "flags", 0);
    // A later definition with the same id takes over the table entry, but toolbar items made
    // earlier keep pointing to the old control.
    table<kiv_jcontrol>()[id] = c;
}

void commandgroup_fromdictionary(kiv_dictionary *d)
{
    kiv_symbol *id = interface_sym(d, "id");
    if (!id || !g_commandgroup)
        return;
    auto *g = static_cast<kiv_jcommandgroup *>(object_alloc(g_commandgroup));
    if (!g)
        return;
    g->id = id;
    g->commands = new std::vector<kiv_symbol *>(interface_names(d, "commands"));
    table<kiv_jcommandgroup>()[id] = g;
}

// Commands, menus and controls should be in place before this runs, because each item takes its
// pointers when it is appended and does not look them up again. An element without command names
// makes no toolbar.
void toolbar_fromdictionary(kiv_dictionary *d)
{
    std::vector<kiv_symbol *> names = interface_names(d, "commands");
    if (names.empty() || !g_toolbar)
        return;
    auto *t = static_cast<kiv_toolbar *>(object_alloc(g_toolbar));
    if (!t)
        return;
    t->id = or_empty(interface_sym(d, "id"));
    t->items = new std::vector<kiv_toolbaritem *>;
    t->flags = interface_long(d, "flags", 0);
    // The result is ignored, so a name that yields no item is left out and the later items move up
    // one index.
    for (kiv_symbol *n : names)
        toolbar_appenditem(t, n);
    table<kiv_toolbar>()[t->id] = t;
}

void toolbargroup_fromdictionary(kiv_dictionary *d)
{
    kiv_symbol *id = interface_sym(d, "id");
    if (!id || !g_group)
        return;
    auto *g = static_cast<kiv_toolbargroup *>(object_alloc(g_group));
    if (!g)
        return;
    g->id = id;
    // The order of the keys fixes the side numbers toolbargroup_gettoolbar takes: 0 toolbar, 1
    // toptoolbar, 2 lefttoolbar, 3 righttoolbar.
    const char *keys[4] = {"toolbar", "toptoolbar", "lefttoolbar", "righttoolbar"};
    for (int i = 0; i < 4; i++)
        g->sides[i] = or_empty(interface_sym(d, keys[i]));
    table<kiv_toolbargroup>()[id] = g;
}

// g_toolbar doubles as the mark that the work is done. The globals are set last, so if a class
// cannot be made they all stay null and a later call starts over.
kiv_err toolbar_classinit()
{
    if (g_toolbar)
        return 0;
    kiv_class *t = class_new("toolbar", nullptr, meth(toolbar_free), sizeof(kiv_toolbar), nullptr, 0);
    kiv_class *i = class_new("toolbaritem", nullptr, nullptr, sizeof(kiv_toolbaritem), nullptr, 0);
    kiv_class *g = class_new("toolbargroup", nullptr, nullptr, sizeof(kiv_toolbargroup), nullptr, 0);
    kiv_class *c = class_new("jcontrol", nullptr, nullptr, sizeof(kiv_jcontrol), nullptr, 0);
    kiv_class *cg =
        class_new("jcommandgroup", nullptr, meth(commandgroup_free), sizeof(kiv_jcommandgroup), nullptr, 0);
    if (!t || !i || !g || !c || !cg)
        return KIV_ERR_OUT_OF_MEM;
    class_addmethod(i, meth(item_m_getname), "getname", KIV_A_CANT, 0);
    class_addmethod(i, meth(item_m_getlabel), "getlabel", KIV_A_CANT, 0);
    class_addattr(i, attr_offset_new("dragrole", gensym("symbol"), 0, nullptr, nullptr,
                                     offsetof(kiv_toolbaritem, dragrole)));
    // read-only: the toolbar's own name
    class_addattr(t, attr_offset_new("id", gensym("symbol"), 514, nullptr, nullptr, offsetof(kiv_toolbar, id)));
    for (kiv_class *k : {t, i, g, c, cg})
        class_register(syms().nobox, k);
    g_toolbar = t;
    g_item = i;
    g_group = g;
    g_control = c;
    g_commandgroup = cg;
    return 0;
}

} // namespace kiv::menus

using namespace kiv::menus;

extern "C" KIV_EXPORT kiv_toolbar *toolbar_lookup(kiv_symbol *name)
{
    return find<kiv_toolbar>(name);
}

extern "C" KIV_EXPORT kiv_toolbargroup *toolbargroup_lookup(kiv_symbol *name)
{
    return find<kiv_toolbargroup>(name);
}

extern "C" KIV_EXPORT kiv_jcontrol *jcontrol_lookup(kiv_symbol *name)
{
    return find<kiv_jcontrol>(name);
}

// Gives the name of the enabler's command, or null when the control, its enabler or that command
// is not found.
extern "C" KIV_EXPORT kiv_symbol *jcontrol_lookupcommand(kiv_symbol *name)
{
    kiv_jcommand *c = control_command(find<kiv_jcontrol>(name));
    return c ? c->name : nullptr;
}

// A group's name selects the toolbar its side names; an empty side gives null. A name that is no
// group is taken as a toolbar's own name, but only for side 0, so sides 1 to 3 then give null.
extern "C" KIV_EXPORT kiv_toolbar *toolbargroup_gettoolbar(kiv_symbol *name, kiv_atom_long side)
{
    if (side < 0 || side > 3)
        return nullptr;
    if (kiv_toolbargroup *g = find<kiv_toolbargroup>(name))
        return is_empty(g->sides[side]) ? nullptr : find<kiv_toolbar>(g->sides[side]);
    return side == 0 ? find<kiv_toolbar>(name) : nullptr;
}

// Returns -1 and leaves the list unchanged when the toolbar has no list or no item can be made.
extern "C" KIV_EXPORT kiv_err toolbar_appenditem(kiv_toolbar *toolbar, kiv_symbol *name)
{
    if (!toolbar || !toolbar->items)
        return -1;
    kiv_toolbaritem *it = item_make(name);
    if (!it)
        return -1;
    toolbar->items->push_back(it);
    return 0;
}

extern "C" KIV_EXPORT kiv_atom_long toolbar_getitemcount(kiv_toolbar *toolbar)
{
    return toolbar && toolbar->items ? kiv_atom_long(toolbar->items->size()) : 0;
}

extern "C" KIV_EXPORT kiv_toolbaritem *toolbar_getitem(kiv_toolbar *toolbar, kiv_atom_long index)
{
    // The count is 0 for a null toolbar or one without a list, so this test also guards the access
    // below.
    if (index < 0 || index >= toolbar_getitemcount(toolbar))
        return nullptr;
    return (*toolbar->items)[size_t(index)];
}

extern "C" KIV_EXPORT kiv_atom_long toolbar_getflags(kiv_toolbar *toolbar)
{
    return toolbar ? toolbar->flags : 0;
}

extern "C" KIV_EXPORT kiv_jcommand *toolbaritem_getcommand(kiv_toolbaritem *item)
{
    return item ? item->command : nullptr;
}

extern "C" KIV_EXPORT kiv_jmenu *toolbaritem_getmenu(kiv_toolbaritem *item)
{
    return item ? item->menu : nullptr;
}

extern "C" KIV_EXPORT kiv_jcontrol *toolbaritem_getcontrol(kiv_toolbaritem *item)
{
    return item ? item->control : nullptr;
}

// A menu with a default command answers with that command's name. It is read from the menu on each
// call, while the item's command pointer was set when the item was made.
extern "C" KIV_EXPORT kiv_symbol *toolbaritem_getname(kiv_toolbaritem *item)
{
    if (!item)
        return nullptr;
    if (item->menu && !is_empty(item->menu->defaultcommand))
        return item->menu->defaultcommand;
    return item->name;
}

extern "C" KIV_EXPORT kiv_symbol *toolbaritem_getlabel(kiv_toolbaritem *item)
{
    if (!item)
        return nullptr;
    // The menu comes first, so an item with a default command still shows the menu's label, not
    // the command's.
    if (item->menu)
        return or_empty(item->menu->label);
    if (item->command)
        return or_empty(item->command->label);
    if (item->control && item->control->label)
        return item->control->label;
    return gensym("");
}

// Outputs are written only when there is something to report, so the caller must set them
// beforehand. Without a command neither is touched.
extern "C" KIV_EXPORT void toolbaritem_getstate(kiv_toolbaritem *item, void *target, kiv_atom_long *on,
                                                kiv_atom_long *enabled)
{
    if (!item)
        return;
    // A control has no state of its own here; it follows its enabler's command.
    kiv_jcommand *c = item->control ? control_command(item->control) : item->command;
    if (!c)
        return;
    // An answer of -1 leaves *enabled as the caller set it; otherwise 0 means disabled and other
    // values enabled. The state is read after this call, so it includes any change the update
    // made.
    kiv_atom_long answer = jcommand_askupdate(c, target);
    if (enabled && answer != -1)
        *enabled = answer != 0;
    if (on)
        *on = c->state;
}

extern "C" KIV_EXPORT void toolbaritem_click(kiv_toolbaritem *item, void *owner, void *target,
                                             kiv_atom_long openmenu, kiv_atom_long x, kiv_atom_long y)
{
    if (!item)
        return;
    // Opening the menu takes precedence over the item's command. With openmenu 0, an item whose
    // menu has a default command falls through and runs that command.
    if (item->menu && openmenu && menu_live(item->menu)) {
        // The commands are gathered first, so the walk over the menu's items is finished before
        // any invalidation can change that list.
        std::vector<kiv_jcommand *> enums;
        for (kiv_jmenuitem *it : *item->menu->items)
            if (it->command && enumerated(it->command))
                enums.push_back(it->command);
        for (kiv_jcommand *c : enums)
            jmenu_command_invalidate(c->name, item->menu, target);
        // Flag 8 suppresses the popup, but the enumerated commands have been invalidated by then
        // and the click still ends here.
        if (!(item->menu->flags & 8))
            jmenu_popup(item->menu, owner, nullptr, x, y);
        return;
    }
    if (item->command) {
        // The first menu item that carries the command stands for it and supplies the id; a
        // command in no menu is invoked with a null item and its own id.
        std::vector<kiv_jmenuitem *> items = command_items(item->command);
        kiv_jmenuitem *mi = items.empty() ? nullptr : items.front();
        // a command context, as a menu's (the outer context is current again after)
        eventcontext_begin(KIV_EVENTCONTEXT_UI, KIV_EVENTVARIANT_COMMAND, 0, owner);
        jmenu_item_invoke(item->command, mi, mi ? mi->id : item->command->id, owner);
        eventcontext_end();
        return;
    }
    post("click, but no command object!");
}

// The record is filled by position, so the order of the values must match the fields of
// kiv_jcontrol_info. Its symbols are the control's own pointers, and label and color may be null.
extern "C" KIV_EXPORT kiv_err jcontrol_getinfo(kiv_jcontrol *c, kiv_jcontrol_info *info)
{
    if (!c || !info)
        return -1;
    *info = kiv_jcontrol_info{c->id,     c->label,     c->classname, c->updatemessage, c->target, c->extra,
                              c->enabler, c->color,    c->length,    c->minlength,     c->flags,  c->initial,
                              c->min,     c->max};
    return 0;
}

// *names points into the group's own list, so the caller must not free it. For an unknown group
// the result is 0 and *names is left untouched.
extern "C" KIV_EXPORT kiv_atom_long jcommandgroup_getcommands(kiv_symbol *id, kiv_symbol ***names)
{
    kiv_jcommandgroup *g = find<kiv_jcommandgroup>(id);
    if (!g || !g->commands)
        return 0;
    if (names)
        *names = g->commands->data();
    return kiv_atom_long(g->commands->size());
}
