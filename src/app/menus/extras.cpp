// The extras, package extras and examples submenus. The extras folder is
// found on the first listing (with an English translation: "extras" among
// the system folders, then along the search path); the package extras
// folders are each package's "extras"; the examples folder is never set, so
// its submenu stays as it is. Each listing makes its item table anew. Main
// thread only.
#include "app/menus/extras.h"

#include <kiv/kiv_atom.h>
#include <kiv/kiv_attr.h>
#include <kiv/kiv_fileload.h>
#include <kiv/kiv_hashtab.h>
#include <kiv/kiv_linklist.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_path.h>
#include <kiv/kiv_patcher.h>
#include <kiv/kiv_patchertraversal.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_translation.h>

#include "kernel/builtin.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Lists folders of patcher files into menus and opens the file behind a chosen item. A listing
// records its files in the table of its submenu, and a later open looks the id or name up in that
// same table, so nothing can be opened from a submenu that was not listed first. The entry points
// that take a menu item just fetch its command and pass it to their command variant. Folder ids
// are kept between listings, the package ones until a refresh replaces them, and opens by id and
// by name end in the same loading step.
short g_extras = 0;
// Kept apart from the folder id so that a search that found nothing is not repeated on the next
// listing.
bool g_extras_looked = false;
// Null means not looked up yet; an empty vector means looked up with no folder found, and is not
// searched again.
std::vector<short> *g_packages = nullptr; // made on first need
kiv_hashtab *g_tables[3] = {nullptr, nullptr, nullptr};
short g_examples = 0;
bool g_examples_listed = false;

void find_extras()
{
    if (g_extras_looked)
        return;
    // Set before the translation is checked, so a first call under a translation without "(en)" in
    // its name also settles the matter until extras_test_forget.
    g_extras_looked = true;
    kiv_symbol *t = translation_getcurrentname();
    if (g_extras || !t || !std::strstr(t->name, "(en)"))
        return;
    short p = 0;
    // A successful result with path id 0 counts as not found, and the search path is then tried.
    if (path_sysnameinpath("extras", &p) == 0 && p)
        g_extras = p;
    else if (nameinpath("extras", &p) == 0 && p)
        g_extras = p;
}

std::vector<short> package_folders()
{
    std::vector<short> out;
    if (kiv_linklist *l = packages_createsubpathlist("extras", 0)) {
        for (kiv_int32 i = 0; i < linklist_getsize(l); i++)
            if (short p = short(reinterpret_cast<intptr_t>(linklist_getindex(l, i))))
                out.push_back(p);
        freeobject(l);
    }
    return out;
}

// Ids handed out by the previous listing stop resolving here, so call it just before the
// enumeration that fills the new table.
kiv_hashtab *fresh_table(int which)
{
    if (g_tables[which])
        freeobject(g_tables[which]);
    g_tables[which] = hashtab_new(0);
    return g_tables[which];
}

kiv_jcommand *command_of(kiv_jmenuitem *item)
{
    return item ? jmenu_item_getcommand(item) : nullptr;
}

// Returns null when the load gives nothing or a bad object, so callers can test the result
// directly. The view is asked for after "vis", and a patcher without one is left as it is.
void *open_file(const char *name, short path)
{
    void *x = fileload_internal(name, path, 0, 1);
    if (!x || object_isnogood(x))
        return nullptr;
    object_method(x, gensym("vis"));
    if (ispatcher(x))
        if (void *view = jpatcher_get_firstview(x))
            object_attr_setlong(view, gensym("listwindow"), 0);
    return x;
}

void *open_named(int which, const char *name)
{
    kiv_hashtab *t = g_tables[which];
    if (!t || !name || !name[0])
        return nullptr;
    kiv_uint32 type = 0;
    short path = 0;
    // "foo" is looked up as "foo" and then as "foo.kivpat". The first name the table knows
    // decides: if that file fails to load, the second is not tried.
    for (const std::string &n : {std::string(name), std::string(name) + ".kivpat"})
        if (jmenu_enumerate_findfile(t, n.c_str(), &type, &path) == 0)
            return open_file(n.c_str(), path);
    return nullptr;
}

} // namespace

extern "C" KIV_EXPORT kiv_atom_long extras_filefilter(kiv_uint32, const char *name, short)
{
    return name && std::strstr(name, ".kivpat") ? 0 : 1;
}

extern "C" KIV_EXPORT kiv_atom_long examples_filefilter(kiv_uint32, const char *name, short)
{
    if (!name)
        return 1;
    for (const char *s : {".kivpat", ".kivhelp", ".akvd"})
        if (std::strstr(name, s))
            return 0;
    return 1;
}

// Compares the whole name: "lib" is left out, "library" stays. Unlike the file filters, a null
// name is kept.
extern "C" KIV_EXPORT kiv_atom_long examples_folderfilter(const char *name, short)
{
    return name && std::strcmp(name, "lib") == 0 ? 1 : 0;
}

extern "C" KIV_EXPORT void extras_listextras(kiv_jmenu *menu, kiv_jmenuitem *item)
{
    extras_listextras_command(menu, command_of(item));
}

extern "C" KIV_EXPORT void extras_listextras_command(kiv_jmenu *menu, kiv_jcommand *c)
{
    find_extras();
    if (!g_extras || !menu)
        return;
    // The old table is dropped only once the folder and menu are known to exist; an early return
    // leaves the last listing's items openable.
    kiv_hashtab *t = fresh_table(KIV_EXTRAS);
    jmenu_clearenums(menu, c);
    jmenu_enumerate_path_recursive(menu, c, g_extras, 3, extras_filefilter, 0, t, nullptr, nullptr);
}

extern "C" KIV_EXPORT void extras_listpackages(kiv_jmenu *menu, kiv_jmenuitem *item)
{
    extras_listpackages_command(menu, command_of(item));
}

extern "C" KIV_EXPORT void extras_listpackages_command(kiv_jmenu *menu, kiv_jcommand *c)
{
    if (!g_packages)
        g_packages = new std::vector<short>(package_folders());
    if (g_packages->empty() || !menu)
        return;
    // One table serves all the package folders, so it is made before the loop; making it per
    // folder would lose the earlier folders' entries.
    kiv_hashtab *t = fresh_table(KIV_EXTRAS_PACKAGES);
    jmenu_clearenums(menu, c);
    bool first = true;
    for (short p : *g_packages) {
        // The flags 3 and 11 differ in the bit of value 8, which is set for every folder after the
        // first.
        jmenu_enumerate_path(menu, c, p, first ? 3 : 11, extras_filefilter, 0, t, nullptr);
        first = false;
    }
}

extern "C" KIV_EXPORT void extras_listexamples(kiv_jmenu *menu, kiv_jmenuitem *item)
{
    extras_listexamples_command(menu, command_of(item));
}

extern "C" KIV_EXPORT void extras_listexamples_command(kiv_jmenu *menu, kiv_jcommand *c)
{
    // the first call only clears the folder
    if (!g_examples_listed) {
        g_examples_listed = true;
        g_examples = 0;
        return;
    }
    if (!g_examples || !menu)
        return;
    kiv_hashtab *t = fresh_table(KIV_EXAMPLES);
    jmenu_enumerate_path_recursive(menu, c, g_examples, 3, examples_filefilter, 0, t, nullptr,
                                   examples_folderfilter);
}

extern "C" KIV_EXPORT void *extras_open(int table, kiv_atom_long id)
{
    // A table is null until its submenu has been listed, so an id from before that finds nothing.
    if (table < 0 || table > 2 || !g_tables[table])
        return nullptr;
    kiv_uint32 type = 0;
    char name[KIV_FILENAME_MAX];
    short path = 0;
    kiv_atom_long data = 0;
    if (jmenu_enumerate_getfile(g_tables[table], id, &type, name, &path, &data) != 0)
        return nullptr;
    return open_file(name, path);
}

extern "C" KIV_EXPORT void *extras_openbyname(int examples, kiv_symbol *name)
{
    const char *n = name ? name->name : nullptr;
    if (examples)
        return open_named(KIV_EXAMPLES, n);
    // A name found in both tables opens from the extras; the package extras are also tried when
    // the extras file fails to load.
    if (void *x = open_named(KIV_EXTRAS, n))
        return x;
    return open_named(KIV_EXTRAS_PACKAGES, n);
}

extern "C" KIV_EXPORT void packages_refreshextras(void)
{
    std::vector<short> *old = g_packages;
    // The new list is in place before "refreshmenu" is sent, so a listing run by that message sees
    // the new folders. Without a usable application object the list is still replaced, for the
    // next listing to use.
    g_packages = new std::vector<short>(package_folders());
    if (kiv_object *app = gensym("kiv")->thing; app && !object_isnogood(app))
        object_method(app, gensym("refreshmenu"), gensym("extrapackage"));
    delete old;
}

// Has effect only after the first examples listing, which resets the folder to 0; a folder set
// earlier is lost.
extern "C" KIV_EXPORT void extras_test_setexamples(short path)
{
    g_examples = path;
}

extern "C" KIV_EXPORT void extras_test_forget(void)
{
    g_extras = 0;
    g_extras_looked = false;
    delete g_packages;
    g_packages = nullptr;
    for (kiv_hashtab *&t : g_tables) {
        if (t)
            freeobject(t);
        t = nullptr;
    }
    g_examples = 0;
    g_examples_listed = false;
}
