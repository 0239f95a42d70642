// Popups of menus: a native menu converted to a toolkit menu and shown
// through the popup menus' one show call, a menu popped up for an owner
// with its choice performed, and the proxy popup of a list of names
// ("menu_proxy", bound to "__jmenu_proxy__" while it is up). The
// class-init is last.
#include "ui/menus/menus_internal.h"

#include <kiv/kiv_atom.h>

#include "platform/native_menu.h"
#include "ui/popup/jpopupmenu_internal.h"

namespace kiv::menus {

namespace {

kiv_class *g_proxy = nullptr;

// Lives for one call of jmenu_proxy_popup. The names are held through a pointer that proxy_free
// deletes, and chosen is an index into them, -1 until a choice arrives.
struct kiv_menu_proxy {
    kiv_object ob;
    std::vector<kiv_symbol *> *names;
    kiv_atom_long chosen;
};

// The dash symbol becomes a separator, and a leading "(" makes a disabled item without it, so
// "(Empty" shows as "Empty". A null name gives an item with empty text.
void *proxy_m_enumerate(kiv_menu_proxy *p, kiv_jmenu *menu, kiv_jcommand *command)
{
    for (kiv_symbol *name : *p->names) {
        const char *t = name && name->name ? name->name : "";
        if (name == syms().dash)
            jmenu_addseparator(menu);
        else if (t[0] == '(')
            jmenu_appendenum_disabled(menu, command, t + 1, nullptr);
        else
            jmenu_appendenum(menu, command, t, nullptr);
    }
    return nullptr;
}

void *proxy_m_invoke(kiv_menu_proxy *p, kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    if (ac < 1 || av[0].type != KIV_A_SYM)
        return nullptr;
    // The index counts separators and disabled names too: choosing "B" from "A", "-", "B" gives 2.
    // Equal names all report the first one's index.
    for (size_t i = 0; i < p->names->size(); i++)
        if ((*p->names)[i] == av[0].w.s) {
            p->chosen = kiv_atom_long(i);
            break;
        }
    return nullptr;
}

void proxy_free(kiv_menu_proxy *p)
{
    delete p->names;
    p->names = nullptr;
}

} // namespace

kiv_class *proxy_class()
{
    return g_proxy;
}

kiv_int32 native_popup(kiv_sysmenu *menu, kiv_int32 x, kiv_int32 y, kiv_int32 defaultposition)
{
    // Declared before the popup so that it is destroyed after the popup that refers to it.
    kiv::graphics::JPopupMenuLookAndFeel look;
    juce::PopupMenu popup;
    popup.setLookAndFeel(&look);
    kiv::plat::native_menu_topopup(menu, popup);
    const int area[4] = {x, y, 1, 1};
    juce::PopupMenu::Options options;
    // Positions start at 1, so 0 means no default item and is passed on as id 0.
    jpopupmenu_popup_internal(options, area, defaultposition > 0 ? sysmenu_cmdid_get(menu, defaultposition) : 0, 1);
    return kiv::graphics::popup_show(popup, options, look, nullptr);
}

} // namespace kiv::menus

using namespace kiv::menus;

extern "C" KIV_EXPORT kiv_atom_long jmenu_popup(kiv_jmenu *menu, void *owner, kiv_jcommand *preselect, kiv_atom_long x,
                                                kiv_atom_long y)
{
    kiv_jmenu *m = as_menu(menu);
    if (!m)
        return 0;
    kiv_int32 defpos = 0;
    if (kiv_jcommand *c = as_command(preselect))
        for (kiv_jmenuitem *it : *m->items)
            if (it->command == c && it->kind == ITEM_COMMAND) {
                defpos = it->position;
                break;
            }
    // The previous owner is saved and put back so that a popup opened while another is up does not
    // lose the outer one's owner.
    void *was_owner = jmenu_getcurrentowner(), *was_assoc = popup_assoc();
    void *assoc = owner && !object_isnogood(owner) ? object_method(owner, syms().getassoc) : nullptr;
    set_popup_owner(owner, assoc);
    // The vertical coordinate goes first in this call.
    const kiv_int32 id = sysmenu_cmdid_popup(m->native, kiv_int32(y), kiv_int32(x), defpos);
    set_popup_owner(was_owner, was_assoc);
    // The choice is performed before returning, which jmenu_proxy_popup relies on when it reads
    // the chosen index.
    if (id > 0)
        jmenu_process(id, owner);
    return id;
}

extern "C" KIV_EXPORT kiv_atom_long jmenu_proxy_popup(kiv_atom_long count, kiv_symbol **names, void *owner,
                                                      kiv_atom_long x, kiv_atom_long y)
{
    // The owner must be live and answer "getwind"; otherwise the result is -1, the same as when
    // nothing is chosen.
    if (!ready() || !g_proxy || !owner || object_isnogood(owner) || !object_method(owner, syms().getwind))
        return -1;
    auto *p = static_cast<kiv_menu_proxy *>(object_alloc(g_proxy));
    if (!p)
        return -1;
    p->names = new std::vector<kiv_symbol *>(names, names + (names && count > 0 ? count : 0));
    p->chosen = -1;
    const Syms &s = syms();
    kiv_object *was = s.proxy->thing;
    // The command names its target by this symbol, so binding it to p is what brings the
    // "enumerate" and "invoke" messages here. The earlier binding is restored afterwards.
    s.proxy->thing = reinterpret_cast<kiv_object *>(p);
    kiv_jmenu *menu = jmenu_new(s.proxypop, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0, 0, 0,
                                nullptr);
    kiv_jcommand *c = jcommand_new(s.invoke, gensym("Inv"), s.proxy, s.proxy, s.enumerate, nullptr, nullptr, nullptr,
                                   0, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0, nullptr);
    if (menu && c) {
        jmenu_addcommand(menu, c);
        jmenu_popup(menu, owner, nullptr, x, y);
    }
    // Read before p is freed. The symbol is also rebound before that, so it never points at a
    // freed proxy. The command stays, as commands are never freed.
    const kiv_atom_long chosen = p->chosen;
    if (menu)
        object_free(menu);
    s.proxy->thing = was;
    object_free(p);
    return chosen;
}

namespace kiv::menus {

kiv_err proxy_classinit()
{
    if (g_proxy)
        return 0;
    kiv_class *c = class_new("menu_proxy", nullptr, meth(proxy_free), sizeof(kiv_menu_proxy), nullptr, 0);
    if (!c)
        return KIV_ERR_OUT_OF_MEM;
    class_addmethod(c, meth(proxy_m_enumerate), "enumerate", KIV_A_CANT, 0);
    class_addmethod(c, meth(proxy_m_invoke), "invoke", KIV_A_GIMME, 0);
    if (kiv_err e = class_register(syms().nobox, c); e != 0 && e != KIV_ERR_DUPLICATE)
        return e;
    // Set last, so that after a failed registration jmenu_proxy_popup keeps returning -1.
    g_proxy = c;
    return 0;
}

} // namespace kiv::menus
