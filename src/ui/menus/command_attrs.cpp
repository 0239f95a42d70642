// The attributes a command's definition declares ("name", "number" or
// "index"): each holds one atom, and setting it moves the check mark among
// the command's items from the old value to the new one.
#include "ui/menus/menus_internal.h"

#include <kiv/kiv_atom.h>
#include <kiv/kiv_attr.h>
#include <kiv/kiv_dictionary.h>

#include "platform/native_menu.h"

#include <cerrno>
#include <cstdlib>

// Each usable dictionary handed to command_addattrs becomes one entry here and one attribute on
// the command object, with attr_get and attr_set as its accessors. Both accessors get back to the
// entry through find. A set goes on to jmenu_command_markitems, which walks the command's menus
// and lets item_matches compare every item with the value in the way the entry's type asks for.
struct Attrs {
    struct One {
        kiv_symbol *name;
        kiv_symbol *type;
        kiv_atom value;
    };
    std::vector<One> list;
};

namespace kiv::menus {

namespace {

Attrs::One *find(kiv_jcommand *c, void *attr)
{
    if (!c || !c->attrs || !attr)
        return nullptr;
    // Names are interned symbols, so comparing pointers compares names; with two entries of one
    // name the first is found.
    kiv_symbol *name = static_cast<kiv_attr *>(attr)->name;
    for (Attrs::One &a : c->attrs->list)
        if (a.name == name)
            return &a;
    return nullptr;
}

kiv_err attr_get(kiv_jcommand *c, void *attr, kiv_atom_long *ac, kiv_atom **av)
{
    Attrs::One *a = find(c, attr);
    char alloc = 0;
    // The test of a comes first, so an unknown attribute fails before any atom is allocated.
    if (!a || atom_alloc(ac, av, &alloc) != 0)
        return KIV_ERR_GENERIC;
    **av = a->value;
    return 0;
}

kiv_err attr_set(kiv_jcommand *c, void *attr, kiv_atom_long ac, kiv_atom *av)
{
    Attrs::One *a = find(c, attr);
    if (!a || ac < 1 || !av)
        return KIV_ERR_GENERIC;
    // The unmarking has to run while a->value still holds the old value. With type "index", going
    // from 2 to 5 unchecks item 2, stores 5, then checks item 5.
    jmenu_command_markitems(c, a->type, &a->value, 0);
    a->value = av[0];
    jmenu_command_markitems(c, a->type, &a->value, 1);
    return 0;
}

bool item_matches(kiv_jmenuitem *it, size_t index, kiv_symbol *type, const kiv_atom *value)
{
    const Syms &s = syms();
    // The index counts from 0 over the menu's whole item list, other commands' items included.
    if (type == s.index)
        return value->type == KIV_A_LONG && kiv_atom_long(index) == value->w.l;
    char raw[KIV_SYSMENU_TEXTMAX] = "";
    sysmenu_gettext(it->menu->native, it->position, raw);
    const std::string text = kiv::plat::native_menu_split_text(raw).text;
    if (type == s.name)
        return value->type == KIV_A_SYM && value->w.s && text == value->w.s->name;
    if (type == s.number) {
        char *end = nullptr;
        errno = 0;
        const long n = std::strtol(text.c_str(), &end, 10);
        // Leading digits are enough: "12 pt" parses as 12 and matches a long 12, while "pt 12"
        // leaves end at the start and matches nothing. A number too large for long sets errno and
        // is rejected.
        return value->type == KIV_A_LONG && end != text.c_str() && errno == 0 && n == value->w.l;
    }
    return false;
}

} // namespace

void command_addattrs(kiv_jcommand *c, kiv_atom_long ac, const kiv_atom *av)
{
    const Syms &s = syms();
    for (kiv_atom_long i = 0; av && i < ac; i++) {
        void *d = av[i].type == KIV_A_OBJ ? av[i].w.o : nullptr;
        if (!d || object_isnogood(d) || object_classname(d) != gensym("dictionary"))
            continue;
        kiv_symbol *name = nullptr, *type = nullptr;
        if (dictionary_getsym(static_cast<kiv_dictionary *>(d), s.name, &name) != 0 ||
            dictionary_getsym(static_cast<kiv_dictionary *>(d), gensym("type"), &type) != 0 || is_empty(name) ||
            (type != s.name && type != s.number && type != s.index))
            continue;
        if (!c->attrs)
            c->attrs = new Attrs;
        Attrs::One one{name, type, {}};
        // The value starts as long 0 and no item is marked for it here; marks begin with the first
        // set.
        atom_setlong(&one.value, 0);
        c->attrs->list.push_back(one);
        object_addattr(c, attribute_new(name->name, gensym("atom"), 0, meth(attr_get), meth(attr_set)));
    }
}

void command_freeattrs(kiv_jcommand *c)
{
    delete c->attrs;
    // Clearing the pointer makes a second call harmless, and find then reports no attribute.
    c->attrs = nullptr;
}

} // namespace kiv::menus

extern "C" KIV_EXPORT void jmenu_command_markitems(kiv_jcommand *command, kiv_symbol *type, const kiv_atom *value,
                                                   kiv_atom_long mark)
{
    kiv_jcommand *c = kiv::menus::as_command(command);
    if (!c || !value)
        return;
    // The loop runs over a copy of the list, so a change to c->menus on the way cannot invalidate
    // it.
    for (kiv_jmenu *m : std::vector<kiv_jmenu *>(*c->menus)) {
        if (!kiv::menus::menu_live(m))
            continue;
        for (size_t i = 0; i < m->items->size(); i++) {
            kiv_jmenuitem *it = (*m->items)[i];
            if (it->command == c && it->kind == ITEM_COMMAND && kiv::menus::item_matches(it, i, type, value))
                sysmenu_setcheck(m->native, it->position, mark ? 1 : 0);
        }
    }
}
