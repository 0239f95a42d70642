// The preferences window's side of the receiver: the methods the inspector
// asks to present the receiver's attributes as preferences, showing the
// settings folder, and the preference editors (patchers of the folder
// "preference-editors", listed into a submenu and opened by item).
#include "app/prefs/prefs_window.h"

#include <kiv/kiv_atom.h>
#include <kiv/kiv_attr.h>
#include <kiv/kiv_callforms.h>
#include <kiv/kiv_class.h>
#include <kiv/kiv_fileload.h>
#include <kiv/kiv_geometry.h>
#include <kiv/kiv_hashtab.h>
#include <kiv/kiv_jmenu.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_path.h>
#include <kiv/kiv_post.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_translation.h>

#include "kernel/builtin.h"
#include "settings/settings.h"

#include <cstring>

namespace {

kiv_symbol *S(const char *s)
{
    return gensym(s);
}

// The path id of the editors' folder; 0 means none, and the submenu is then left untouched.
short g_editors = 0;
// Set before the search and whatever its result, so a folder that was not found is not searched
// for again on each opening of the menu.
bool g_looked = false;
// Maps the menu ids of the latest listing to their files. It is owned here and replaced by each
// new listing.
kiv_hashtab *g_items = nullptr;

// Fills in the size for the caller's rectangle; a null rectangle is allowed and left alone.
void *m_inspector_rect(void *, kiv_rect *r)
{
    if (r) {
        r->x = r->y = 0;
        r->width = 640;
        r->height = 360;
    }
    return nullptr;
}

// Adjusts the inspector passed in by setting its attributes, after ruling out null and an object
// that is no longer valid.
void *m_inspector_customize(void *, void *inspector)
{
    if (!inspector || object_isnogood(inspector))
        return nullptr;
    object_attr_setfloat(inspector, S("name_width"), 336.0);
    object_attr_setlong(inspector, S("cluelookupattr"), 1);
    return nullptr;
}

// Returns a symbol as the method's pointer result, here the translated title.
void *m_inspector_title(void *)
{
    return symbol_tr(S("Preferences"));
}

void *m_inspector_clueclass(void *)
{
    return S("kiv");
}

// The names of the font attributes go out through three pointers, each of which may be null if the
// caller does not want it.
void *m_inspector_fontattr(void *, kiv_symbol **name, kiv_symbol **size, kiv_symbol **face)
{
    if (name)
        *name = S("default_fontname");
    if (size)
        *size = S("default_fontsize");
    if (face)
        *face = S("default_fontface");
    return nullptr;
}

void *m_inspector_toolbarid(void *)
{
    return S("preferenceswindow");
}

// The answer is a number carried in the pointer result: 1 for "showprefsfolder" and 0 for any
// other command.
void *m_command_enable(void *, kiv_symbol *cmd)
{
    return reinterpret_cast<void *>(intptr_t(cmd == S("showprefsfolder") ? 1 : 0));
}

kiv_err m_showprefsfolder(void *, kiv_symbol *, kiv_atom_long, kiv_atom *, kiv_atom *)
{
    // Tests for the class first, so where there is no workspace class the command quietly does
    // nothing.
    if (!class_findbyname(S("nobox"), S("workspace")))
        return 0;
    void *ws = object_new_typed(S("nobox"), S("workspace"), 0, nullptr);
    if (!ws)
        return 0;
    short folder = 0;
    // Both a success code and a non-zero folder are needed before it is shown. The workspace
    // object is only a helper for this one call and is freed either way.
    if (preferences_folder(nullptr, 1, &folder) == 0 && folder)
        object_method(ws, S("revealinfinder"), reinterpret_cast<void *>(intptr_t(folder)), const_cast<char *>(""));
    freeobject(ws);
    return 0;
}

// Answers through the result atom. The untranslated name is the category "Patching" that many rows
// of the preference table use.
kiv_err m_getcommontabname(void *, kiv_symbol *, kiv_atom_long, kiv_atom *, kiv_atom *rv)
{
    if (rv)
        atom_setsym(rv, symbol_tr(S("Patching")));
    return 0;
}

} // namespace

extern "C" KIV_EXPORT kiv_atom_long prefeditors_filefilter(kiv_uint32, const char *name, short)
{
    // The match is case-sensitive and may be anywhere in the name. A null name is not filtered
    // out.
    return name && std::strstr(name, "Audio Status") ? 1 : 0;
}

// Rebuilds the submenu on each call but looks for the folder only once.
extern "C" KIV_EXPORT void prefeditors_listmenu(kiv_jmenu *menu, kiv_jcommand *command)
{
    if (!g_looked) {
        g_looked = true;
        short p = 0;
        if (path_sysnameinpath("preference-editors", &p) == 0)
            g_editors = p;
    }
    // Leaves before anything is freed, so the previous listing's ids stay usable when there is no
    // menu to fill.
    if (!g_editors || !menu)
        return;
    // The old table goes together with the old menu items: ids from an earlier listing must not be
    // looked up after this point.
    if (g_items)
        freeobject(g_items);
    g_items = hashtab_new(0);
    jmenu_clearenums(menu, command);
    jmenu_enumerate_path_recursive(menu, command, g_editors, 6, prefeditors_filefilter, 0, g_items, nullptr,
                                   nullptr);
}

// Works only with an id from the latest prefeditors_listmenu. Without a listing, or with an id
// that has no file in it, the result is null.
extern "C" KIV_EXPORT void *prefeditors_fromcmd(kiv_atom_long id)
{
    post("prefeditors_fromcmd cmd %lx", static_cast<unsigned long>(id));
    if (!g_items)
        return nullptr;
    kiv_uint32 type = 0;
    char name[KIV_FILENAME_MAX];
    short path = 0;
    kiv_atom_long data = 0;
    if (jmenu_enumerate_getfile(g_items, id, &type, name, &path, &data) != 0)
        return nullptr;
    void *x = fileload_internal(name, path, 0, 1);
    // The window is brought up only for an object that really loaded.
    if (x && !object_isnogood(x))
        object_method(x, S("vis"));
    return x;
}

// Marking the search as done keeps prefeditors_listmenu from replacing this folder. Passing 0 acts
// like a folder that was not found.
extern "C" KIV_EXPORT void prefeditors_test_setfolder(short path)
{
    g_looked = true;
    g_editors = path;
}

extern "C" KIV_EXPORT void prefeditors_test_forget(void)
{
    g_editors = 0;
    g_looked = false;
    // The pointer is cleared right after, so that neither the next listing nor a menu id can reach
    // the freed table.
    if (g_items)
        freeobject(g_items);
    g_items = nullptr;
}

void preferences_addwindowmethods(kiv_class *c)
{
    // The methods added with KIV_A_CANT have plain C signatures that must match what the inspector
    // passes. The two added with KIV_A_GIMMEBACK take a list of atoms and a result atom instead.
    class_addmethod(c, kmeth(m_inspector_rect), "inspector_rect", KIV_A_CANT, 0);
    class_addmethod(c, kmeth(m_inspector_customize), "inspector_customize", KIV_A_CANT, 0);
    class_addmethod(c, kmeth(m_inspector_title), "inspector_title", KIV_A_CANT, 0);
    class_addmethod(c, kmeth(m_inspector_clueclass), "inspector_clueclass", KIV_A_CANT, 0);
    class_addmethod(c, kmeth(m_inspector_fontattr), "inspector_fontattr", KIV_A_CANT, 0);
    class_addmethod(c, kmeth(m_inspector_toolbarid), "inspector_toolbarid", KIV_A_CANT, 0);
    class_addmethod(c, kmeth(m_command_enable), "command_enable", KIV_A_CANT, 0);
    class_addmethod(c, kmeth(m_showprefsfolder), "showprefsfolder", KIV_A_GIMMEBACK, 0);
    class_addmethod(c, kmeth(m_getcommontabname), "inspector_getcommontabname", KIV_A_GIMMEBACK, 0);
}
