// The receiver's folder menus: listing the templates, extras, package
// extras and examples submenus, and opening an extra or an example by its
// item or by name.
#include "app/receiver/receiver_private.h"

#include <kiv/kiv_atom.h>
#include <kiv/kiv_jmenu.h>
#include <kiv/kiv_symbol.h>

#include "app/menus/extras.h"
#include "kernel/builtin.h"
#include "patcher/templates/templates.h"

using namespace kiv::app;

namespace {

// The menu system's enumeration gives the menu and the command.
void *m_listtemplates(kiv_app *, kiv_jmenu *menu, kiv_jcommand *command)
{
    templates_listmenu_command(menu, command);
    return nullptr;
}

void *m_listextras(kiv_app *, kiv_jmenu *menu, kiv_jcommand *command)
{
    extras_listextras_command(menu, command);
    return nullptr;
}

void *m_listextras_packages(kiv_app *, kiv_jmenu *menu, kiv_jcommand *command)
{
    extras_listpackages_command(menu, command);
    return nullptr;
}

void *m_listexamples(kiv_app *, kiv_jmenu *menu, kiv_jcommand *command)
{
    extras_listexamples_command(menu, command);
    return nullptr;
}

// An enumerated item's choice: its text, its id, its data.
template <int Table>
void *m_open_item(kiv_app *, kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    if (ac >= 2 && av && av[1].type == KIV_A_LONG)
        extras_open(Table, av[1].w.l);
    return nullptr;
}

template <int Examples>
void *m_open_named(kiv_app *, kiv_symbol *name)
{
    extras_openbyname(Examples, name);
    return nullptr;
}

const Method kMethods[] = {
    {"listtemplates", kmeth(m_listtemplates), {C}, Doc::Sticky},
    {"listextras", kmeth(m_listextras), {C}, Doc::Sticky},
    {"listextras_packages", kmeth(m_listextras_packages), {C}, Doc::Sticky},
    {"listexamples", kmeth(m_listexamples), {C}, Doc::Sticky},
    {"extra", kmeth(m_open_item<KIV_EXTRAS>), {G}, Doc::Sticky},
    {"extrapackage", kmeth(m_open_item<KIV_EXTRAS_PACKAGES>), {G}, Doc::Sticky},
    {"example", kmeth(m_open_item<KIV_EXAMPLES>), {G}, Doc::Sticky},
    {"extrabyname", kmeth(m_open_named<0>), {S}, Doc::Sticky},
    {"examplebyname", kmeth(m_open_named<1>), {S}, Doc::Sticky},
};

} // namespace

namespace kiv::app {

std::span<const Method> folder_menu_methods()
{
    return kMethods;
}

} // namespace kiv::app
