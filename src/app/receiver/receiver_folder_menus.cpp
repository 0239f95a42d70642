// The receiver's folder menus: listing the templates, extras, package
// extras, examples, recent, snippets and clippings, and preference-editor
// submenus; opening an extra, an example, a recent item or an editor by its
// item or by name; opening a file chosen in the dialog, or as text.
#include "app/receiver/receiver_private.h"

#include <kiv/kiv_atom.h>
#include <kiv/kiv_jmenu.h>
#include <kiv/kiv_path.h>
#include <kiv/kiv_symbol.h>

#include "app/menus/clippings.h"
#include "app/menus/extras.h"
#include "app/menus/recent.h"
#include "app/prefs/prefs_window.h"
#include "kernel/builtin.h"
#include "patcher/templates/templates.h"
#include "ui/dialogs/text_editors.h"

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

template <int Projects>
void *m_listrecent(kiv_app *, kiv_jmenu *menu, kiv_jcommand *command)
{
    recent_buildmenu(menu, command, Projects);
    return nullptr;
}

void open_recent(kiv_symbol *name, short path)
{
    kiv_fileinfo info{};
    if (path_extendedfileinfo(name->name, path, &info, nullptr, 0, 0) == 0)
        file_openbytype(name->name, path, info.type);
}

template <int Projects>
void *m_openrecent(kiv_app *, kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    kiv_symbol *name = nullptr;
    short path = 0;
    if (ac >= 2 && av && av[1].type == KIV_A_LONG &&
        recent_lookup_index(recent_index_of_id(av[1].w.l, Projects), Projects, &name, &path) == 0)
        open_recent(name, path);
    return nullptr;
}

template <int Projects>
void *m_recentbyname(kiv_app *, kiv_symbol *fullname)
{
    kiv_symbol *name = nullptr;
    short path = 0;
    if (recent_lookup_name(fullname, Projects, &name, &path) == 0)
        open_recent(name, path);
    return nullptr;
}

// The open-file dialog; the chosen file handed to "with", if one was chosen.
template <typename With>
void *open_chosen(With with)
{
    char name[KIV_FILENAME_MAX] = "";
    short path = 0;
    kiv_uint32 type = 0;
    if (open_dialog(name, &path, &type, nullptr, 0) == 0 && name[0])
        with(name, path, type);
    return nullptr;
}

// "open", "jopen": the chosen file opened by its type.
void *m_open(kiv_app *)
{
    return open_chosen([](char *name, short path, kiv_uint32 type) { file_openbytype(name, path, type); });
}

// "openastext": the chosen file in a text window, whatever its type.
void *m_openastext(kiv_app *)
{
    return open_chosen([](char *name, short path, kiv_uint32) { textfile_readwithmessages(name, path); });
}

template <int Kind>
void *m_listclippings(kiv_app *, kiv_jmenu *menu, kiv_jcommand *command)
{
    clippings_list(Kind, menu, command);
    return nullptr;
}

void *m_listeditors(kiv_app *, kiv_jmenu *menu, kiv_jcommand *command)
{
    prefeditors_listmenu(menu, command);
    return nullptr;
}

void *m_editor(kiv_app *, kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    if (ac >= 2 && av && av[1].type == KIV_A_LONG)
        prefeditors_fromcmd(av[1].w.l);
    return nullptr;
}

const Method kMethods[] = {
    {"open", kmeth(m_open), {}, Doc::Sticky},
    {"jopen", kmeth(m_open), {}, Doc::Sticky},
    {"openastext", kmeth(m_openastext), {}, Doc::Sticky},
    {"listclippings_box", kmeth(m_listclippings<KIV_CLIPPINGS_BOX>), {C}, Doc::Sticky},
    {"listclippings_dsp.plexa", kmeth(m_listclippings<KIV_CLIPPINGS_DSP>), {C}, Doc::Sticky},
    {"listclippings_trq.plexa", kmeth(m_listclippings<KIV_CLIPPINGS_TRQ>), {C}, Doc::Sticky},
    {"listeditors", kmeth(m_listeditors), {C}, Doc::Sticky},
    {"editor", kmeth(m_editor), {G}, Doc::Sticky},
    {"listrecent", kmeth(m_listrecent<0>), {C}, Doc::Sticky},
    {"listrecentprojects", kmeth(m_listrecent<1>), {C}, Doc::Sticky},
    {"openrecent", kmeth(m_openrecent<0>), {G}, Doc::Sticky},
    {"openrecentproject", kmeth(m_openrecent<1>), {G}, Doc::Sticky},
    {"recentbyname", kmeth(m_recentbyname<0>), {S}, Doc::Sticky},
    {"recentprojectbyname", kmeth(m_recentbyname<1>), {S}, Doc::Sticky},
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
