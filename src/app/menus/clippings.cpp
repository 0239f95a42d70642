// The snippets and clippings submenus. Each listing makes its kind's cache
// anew and walks the packages' "clippings" folders, then the snippets
// folders (the user's "Kiv 8/snippets" first); a folder's submenu is found
// by its key or made and added once. A package's two folders share one
// submenu: the first folder of a listing to meet it empties it of the
// command's items, so listing twice does not list a file twice. Main thread
// only.
#include "app/menus/clippings.h"

#include <kiv/kiv_dictionary.h>
#include <kiv/kiv_fileformat.h>
#include <kiv/kiv_hashtab.h>
#include <kiv/kiv_linklist.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_path.h>
#include <kiv/kiv_patcher.h>
#include <kiv/kiv_symbol.h>

#include "kernel/builtin.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

// Fills a menu with one submenu per snippet source and remembers what was listed. A request for a
// kind picks that kind's cache slot, file filter and key name, and hands all three to one builder,
// which collects the folder ids, puts them in order and has the menu system enumerate them. The
// enumeration gets the filter as a callback, and for a snippet file the filter reads the file
// itself to learn its kind. The caches stay here between listings, while the submenus are found
// again through their keys.
kiv_hashtab *g_caches[3] = {nullptr, nullptr, nullptr};

std::vector<short> package_folders(const char *sub)
{
    std::vector<short> out;
    if (kiv_linklist *l = packages_createsubpathlist(sub, 0)) {
        // The list holds path ids cast to pointers, not objects, hence the cast back through
        // intptr_t; id 0 is dropped.
        for (kiv_int32 i = 0; i < linklist_getsize(l); i++)
            if (short p = short(reinterpret_cast<intptr_t>(linklist_getindex(l, i))))
                out.push_back(p);
        freeobject(l);
    }
    return out;
}

short user_snippets()
{
    short kiv8 = 0, snippets = 0;
    if (short docs = path_userdocfolder())
        if (path_getsubfolder(docs, "Kiv 8", &kiv8) == 0 && path_getsubfolder(kiv8, "snippets", &snippets) == 0)
            return snippets;
    return 0;
}

std::string full_name(short path)
{
    char full[KIV_PATH_MAX];
    return path && path_topotentialname(path, "", full, 0) == 0 ? std::string(full) : std::string();
}

// A bare prefix match is not enough: with folder "/a/pack", "/a/pack/x" lies inside because a
// slash follows the prefix, but "/a/package" does not. A folder name that already ends in a slash
// needs no second one, and a name that cannot be made counts as outside.
bool lies_in(short path, short folder)
{
    const std::string p = full_name(path), f = full_name(folder);
    if (p.empty() || f.empty())
        return false;
    return p.compare(0, f.size(), f) == 0 && (p.size() == f.size() || p[f.size()] == '/' || f.back() == '/');
}

// The submenu's label and the parent's id its key names.
std::string label_of(short folder, short user, short *parent)
{
    char name[KIV_FILENAME_MAX] = "";
    *parent = 0;
    // Sets the parent id before the first return, because the key needs it whatever the label
    // turns out to be.
    path_getname(folder, name, parent);
    if (folder == user)
        return "User Snippets";
    if (lies_in(folder, path_getsupportpath()))
        return "OSL";
    char pname[KIV_FILENAME_MAX] = "";
    short grand = 0;
    if (*parent)
        path_getname(*parent, pname, &grand);
    return pname;
}

// The tests on type and name come first, so a file is read only when its name contains ".kivsnip".
// An own_type of 0 selects the box rule, which accepts ".kivpat" names instead of a type code.
kiv_atom_long kind_filter(kiv_uint32 type, const char *name, short path, kiv_uint32 own_type, const char *kind)
{
    if (!name)
        return 1;
    if (own_type && type == own_type)
        return 0;
    if (!own_type && std::strstr(name, ".kivpat"))
        return 0;
    if (!std::strstr(name, ".kivsnip"))
        return 1;
    // Symbols are compared by pointer. A snippet without a readable kind yields the empty symbol,
    // so it passes the box filter and neither of the others.
    return snippet_getkind(name, path) == gensym(kind) ? 0 : 1;
}

} // namespace

extern "C" KIV_EXPORT kiv_symbol *snippet_getkind(const char *name, short path)
{
    kiv_symbol *none = gensym("");
    kiv_dictionary *d = nullptr;
    if (!name || dictionary_read(name, path, &d) != 0 || !d)
        return none;
    kiv_symbol *kind = none;
    void *patcher = nullptr, *info = nullptr;
    const char *type = nullptr;
    if (dictionary_getdictionary(d, gensym("patcher"), &patcher) == 0 && patcher &&
        dictionary_getdictionary(static_cast<kiv_dictionary *>(patcher), gensym("snippetinfo"), &info) == 0 &&
        info && dictionary_getstring(static_cast<kiv_dictionary *>(info), gensym("type"), &type) == 0 && type)
        kind = gensym(type);
    // The nested dictionaries and the type string were reached through d and are not freed here,
    // so the kind is turned into a symbol before d goes.
    freeobject(d);
    return kind;
}

extern "C" KIV_EXPORT kiv_atom_long clippings_boxfilter(kiv_uint32 type, const char *name, short path)
{
    return kind_filter(type, name, path, 0, "");
}

extern "C" KIV_EXPORT kiv_atom_long clippings_dspfilter(kiv_uint32 type, const char *name, short path)
{
    return kind_filter(type, name, path, KIV_FOURCC('p', 'D', 'S', 'P'), "plexaaudio");
}

extern "C" KIV_EXPORT kiv_atom_long clippings_trqfilter(kiv_uint32 type, const char *name, short path)
{
    return kind_filter(type, name, path, KIV_FOURCC('g', 'T', 'R', 'Q'), "plexatorrel");
}

extern "C" KIV_EXPORT void clippings_buildmenu(kiv_jmenu *menu, kiv_jcommand *command, kiv_hashtab **cache,
                                               kiv_jmenu_filefilter filter, kiv_symbol *kind)
{
    if (!cache)
        return;
    if (*cache)
        freeobject(*cache);
    *cache = hashtab_new(0);
    if (!menu)
        return;
    std::vector<short> folders = package_folders("clippings");
    const short user = user_snippets();
    if (user)
        folders.push_back(user);
    // The user folder is already in the list ahead of these, so it is skipped here if the packages
    // report it too.
    for (short p : package_folders("snippets"))
        if (p != user)
            folders.push_back(p);
    std::set<kiv_jmenu *> emptied;
    for (short folder : folders) {
        short parent = 0;
        const std::string label = label_of(folder, user, &parent);
        char key[KIV_PATH_MAX + 64];
        // Label "Foo", kind "box" and parent id 12 give "enumeratepath_Foo_box_12". Foo's
        // "clippings" and "snippets" folders have the same parent and so the same key, while two
        // packages of equal name differ in the id.
        std::snprintf(key, sizeof key, "enumeratepath_%s_%s_%d", label.c_str(), kind ? kind->name : "",
                      int(parent));
        kiv_jmenu *sub = jmenu_lookup(gensym(key));
        if (sub) {
            if (emptied.insert(sub).second)
                jmenu_clearenums(sub, command);
        } else {
            sub = jmenu_new(gensym(key), gensym(label.c_str()), nullptr, nullptr, nullptr, nullptr, nullptr,
                            nullptr, 0, 0, 0, nullptr);
            if (!sub)
                continue;
            jmenu_addsubmenu(menu, sub, command);
            // A new submenu counts as emptied; otherwise the package's second folder would clear
            // the items its first one is about to add.
            emptied.insert(sub);
        }
        jmenu_enumerate_path(sub, command, folder, 11, filter, 0, *cache, nullptr);
    }
}

extern "C" KIV_EXPORT void clippings_list(int kind, kiv_jmenu *menu, kiv_jcommand *command)
{
    // Indexed by the KIV_CLIPPINGS values, so the order must follow that enum. These kind strings
    // go into the submenu keys; the snippet kinds the filters compare, such as "plexaaudio", are
    // separate.
    static const struct {
        kiv_jmenu_filefilter filter;
        const char *kind;
    } kinds[] = {{clippings_boxfilter, "box"}, {clippings_dspfilter, "dsp.plexa"}, {clippings_trqfilter, "trq.plexa"}};
    if (kind < 0 || kind > 2)
        return;
    clippings_buildmenu(menu, command, &g_caches[kind], kinds[kind].filter, gensym(kinds[kind].kind));
}

extern "C" KIV_EXPORT kiv_hashtab *clippings_test_cache(int kind)
{
    return kind >= 0 && kind <= 2 ? g_caches[kind] : nullptr;
}

extern "C" KIV_EXPORT void clippings_test_forget(void)
{
    for (kiv_hashtab *&t : g_caches) {
        if (t)
            freeobject(t);
        t = nullptr;
    }
}
