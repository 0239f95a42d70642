// Folder enumeration: the files of a folder (and its sub-folders, as
// submenus) as items of an enumerated command, each file's record kept in
// a table by item id ("jenum"), and the folder watchers that enumerate the
// command again when a folder changes ("jmenu_pathwatcher"). The
// class-init is last.
#include "ui/menus/menus_internal.h"

#include <kiv/kiv_fileformat.h>
#include <kiv/kiv_path.h>
#include <kiv/kiv_post.h>

#include "platform/posix_folders.h"

#include <algorithm>
#include <cstring>
#include <set>

namespace kiv::menus {

namespace {

// The folder first asked for is depth 0, so folders down to depth 32 are listed and those below
// are not. This bounds the recursion for real nesting; links that loop back are caught by
// Walk::visited instead.
constexpr int kMaxDepth = 32;

// Both stay null until enumerate_classinit has succeeded, and the code that allocates these
// objects tests for that.
kiv_class *g_enum = nullptr, *g_watcher = nullptr;

struct kiv_jmenu_pathwatcher {
    kiv_object ob;
    kiv_jcommand *command;
    kiv_symbol *name; // the command's name, looked up again on each change
    short path;
    void *watcher;
};

// The state of one enumeration, passed by reference through the whole recursion, so that the
// visited set and the depth warning cover the entire tree and not a single branch.
struct Walk {
    kiv_jcommand *command;
    kiv_int32 flags;
    kiv_jmenu_filefilter filter;
    kiv_jmenu_folderfilter folderfilter;
    std::vector<kiv_uint32> types;
    kiv_hashtab *table;
    kiv_symbol *tag;
    std::set<std::string> visited; // canonical folders listed so far
    bool deep = false;             // the depth limit was met (told once)
};

// An empty result means the folder could not be resolved. list_subfolder then leaves the folder
// out, while the starting folder is still listed and merely goes unrecorded.
std::string canonical(short path)
{
    char full[KIV_PATH_MAX];
    if (path_topotentialname(path, "", full, 0) != 0)
        return {};
    return kiv::plat::path_real(full);
}

std::string item_text(const char *name, kiv_int32 flags)
{
    std::string t = name;
    // The extension goes before the ellipsis is added, because the search for the last dot would
    // otherwise find the ellipsis. With both flags "Bass.kvo" becomes "Bass" and then "Bass...";
    // "song.final.kvo" loses only ".kvo".
    if (flags & KIV_ENUMPATH_NOEXTENSION) {
        const size_t dot = t.rfind('.');
        if (dot != std::string::npos && dot > 0)
            t.resize(dot);
    }
    if (flags & KIV_ENUMPATH_ELLIPSIS)
        t += "...";
    return t;
}

void add_record(kiv_hashtab *table, kiv_int32 id, kiv_uint32 type, const char *name, short path)
{
    auto *e = g_enum ? static_cast<kiv_jenum *>(object_alloc(g_enum)) : nullptr;
    if (!e)
        return;
    e->type = type;
    // The full file name is kept, not the item's text, so the file can still be found when the
    // menu hides its extension.
    e->name = gensym(name);
    e->path = path;
    e->data = 0;
    hashtab_storeflags(table, key_of(id), e, 0);
}

void list_folder(kiv_jmenu *menu, short path, Walk &w, int depth);

void list_subfolder(kiv_jmenu *menu, short parent, const char *name, Walk &w, int depth)
{
    short sub = 0;
    // A nonzero answer from the folder filter leaves the folder out, with everything below it.
    if (path_getsubfolder(parent, name, &sub) != 0 || (w.folderfilter && w.folderfilter(name, parent)))
        return;
    const std::string real = canonical(sub);
    if (real.empty() || !w.visited.insert(real).second)
        return; // a link back to a folder already listed
    // Here depth is that of the parent: at 31 the subfolder is still listed, at 32 it is refused.
    if (depth >= kMaxDepth) {
        if (!w.deep)
            error("jmenu_enumerate_path: folders nested deeper than %d are not listed", kMaxDepth);
        w.deep = true;
        return;
    }
    char key[KIV_PATH_MAX + 256];
    // The parent's path number keeps folders of the same name apart. "Drums" under path 5 with no
    // tag gives "enumeratepath_Drums__5".
    std::snprintf(key, sizeof key, "enumeratepath_%s_%s_%d", name, is_empty(w.tag) ? "" : w.tag->name, int(parent));
    // A later enumeration arrives at the same key, so the submenu left from the earlier one is
    // freed before its replacement is made.
    if (kiv_jmenu *old = jmenu_lookup(gensym(key)))
        object_free(old);
    kiv_jmenu *submenu = jmenu_new(gensym(key), gensym(name), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                   0, KIV_MENU_ENUMERATED | KIV_MENU_FOLDER, 0, nullptr);
    if (!submenu)
        return;
    // The submenu is filled before it is attached, so one that ends up empty can be dropped
    // without touching the parent menu.
    list_folder(submenu, sub, w, depth + 1);
    if (submenu->items->empty()) {
        object_free(submenu);
        return;
    }
    kiv_jmenuitem *it = jmenu_addsubmenu(menu, submenu, w.command);
    if (it)
        it->flags |= ITEM_GENERATED;
}

// Recursion happens while the folder is still open, so a walk at full depth holds 33 folders open
// at once. Items appear in the order the folder yields them.
void list_folder(kiv_jmenu *menu, short path, Walk &w, int depth)
{
    kiv_pathfolder *folder = path_openfolder(path);
    if (!folder)
        return;
    kiv_pathentry e;
    while (path_folder_next_internal(&e, folder)) {
        if (e.name[0] == '.')
            continue;
        // Bit 1 marks a folder. Folders never reach the type and file filters below, and without
        // the subfolders flag they are ignored.
        if (e.flags & 1) {
            if (w.flags & KIV_ENUMPATH_SUBFOLDERS)
                list_subfolder(menu, path, e.name, w, depth);
            continue;
        }
        // An empty type list lets files of every type through.
        if (!w.types.empty() && std::find(w.types.begin(), w.types.end(), e.type) == w.types.end())
            continue;
        if (w.filter && w.filter(e.type, e.name, path))
            continue;
        // An id of 0 means no item was made, so no record is stored for it.
        const kiv_int32 id = jmenu_appendenum(menu, w.command, item_text(e.name, w.flags).c_str(), nullptr);
        if (w.table && id)
            add_record(w.table, id, e.type, e.name, path);
    }
    path_closefolder(folder);
}

// The table comes from the caller and may hold other objects, so the class is checked before the
// cast.
kiv_jenum *record_of(kiv_hashtab *table, kiv_atom_long id)
{
    void *v = nullptr;
    if (!table || hashtab_lookup(table, key_of(id), &v) != 0 || !v || object_isnogood(v) ||
        object_class(v) != g_enum)
        return nullptr;
    return static_cast<kiv_jenum *>(v);
}

void *watcher_m_filechanged(kiv_jmenu_pathwatcher *w, const char *, short)
{
    if (tables().frozen)
        return nullptr;
    // The command is looked up by name because a later definition may have replaced the one the
    // watcher was made for; it may also no longer be enumerated.
    kiv_jcommand *c = jcommand_lookup(w->name);
    if (!c || !enumerated(c))
        return nullptr;
    jmenu_clearenums(nullptr, c);
    // Loops over a copy, since enumerating may change the command's own list of menus.
    for (kiv_jmenu *m : std::vector<kiv_jmenu *>(*c->enummenus))
        enumerate_into(m, c);
    return nullptr;
}

void watcher_free(kiv_jmenu_pathwatcher *w)
{
    if (w->watcher)
        object_free(w->watcher);
    w->watcher = nullptr;
}

} // namespace

kiv_class *enum_class()
{
    return g_enum;
}

kiv_class *watcher_class()
{
    return g_watcher;
}

} // namespace kiv::menus

using namespace kiv::menus;

// Despite the name, subfolders are entered only when the flags ask for them. The old items are
// cleared first unless the keep flag is set, and that happens even if the menu then proves not to
// be live.
extern "C" KIV_EXPORT void jmenu_enumerate_path_recursive(kiv_jmenu *menu, kiv_jcommand *command, short path,
                                                          kiv_int32 flags, kiv_jmenu_filefilter filter,
                                                          kiv_int32 types, kiv_hashtab *table, kiv_symbol *tag,
                                                          kiv_jmenu_folderfilter folderfilter)
{
    kiv_jcommand *c = as_command(command);
    if (!c)
        return;
    if (!(flags & KIV_ENUMPATH_KEEP))
        jmenu_clearenums(menu, c);
    kiv_jmenu *m = as_menu(menu);
    if (!m)
        return;
    Walk w{c, flags, filter, folderfilter, {}, table, tag, {}, false};
    if (types) {
        kiv_uint32 list[KIV_TYPELIST_MAX] = {};
        kiv_int32 count = 0;
        typelist_make(list, types, &count);
        // The count is clamped to the array's size before it is used as a range. If no types come
        // out, the list stays empty and nothing is filtered by type.
        w.types.assign(list, list + std::clamp<kiv_int32>(count, 0, KIV_TYPELIST_MAX));
    }
    const std::string real = canonical(path);
    // Recording the starting folder stops a link inside it from listing it again as its own
    // submenu.
    if (!real.empty())
        w.visited.insert(real);
    list_folder(m, path, w, 0);
}

extern "C" KIV_EXPORT void jmenu_enumerate_path(kiv_jmenu *menu, kiv_jcommand *command, short path, kiv_int32 flags,
                                                kiv_jmenu_filefilter filter, kiv_int32 types, kiv_hashtab *table,
                                                kiv_symbol *tag)
{
    jmenu_enumerate_path_recursive(menu, command, path, flags, filter, types, table, tag, nullptr);
}

// Each output may be null and is then skipped; on -1 none is written. The name buffer must hold
// KIV_FILENAME_MAX bytes, as strncpy pads up to one short of that and the last byte is set to 0.
extern "C" KIV_EXPORT kiv_err jmenu_enumerate_getfile(kiv_hashtab *table, kiv_atom_long id, kiv_uint32 *type,
                                                      char *name, short *path, kiv_atom_long *data)
{
    kiv_jenum *e = record_of(table, id);
    if (!e)
        return -1;
    if (type)
        *type = e->type;
    if (name) {
        std::strncpy(name, e->name->name, KIV_FILENAME_MAX - 1);
        name[KIV_FILENAME_MAX - 1] = 0;
    }
    if (path)
        *path = e->path;
    if (data)
        *data = e->data;
    return 0;
}

extern "C" KIV_EXPORT kiv_err jmenu_enumerate_findfile(kiv_hashtab *table, const char *name, kiv_uint32 *type,
                                                       short *path)
{
    struct Find {
        kiv_symbol *name;
        kiv_jenum *found;
    } f{name ? gensym(name) : nullptr, nullptr};
    if (!table || !f.name)
        return -1;
    // Names are compared as symbols, so the match is exact. The callback goes on through the table
    // but keeps its first hit, so of two files with the same name in different folders, the one
    // met first is returned.
    hashtab_funall(
        table,
        [](void *entry, void *arg) -> kiv_atom_long {
            auto *find = static_cast<Find *>(arg);
            void *v = static_cast<kiv_hashtab_entry *>(entry)->value;
            if (!find->found && v && !object_isnogood(v) && object_class(v) == g_enum &&
                static_cast<kiv_jenum *>(v)->name == find->name)
                find->found = static_cast<kiv_jenum *>(v);
            return 0;
        },
        &f);
    if (!f.found)
        return -1;
    if (type)
        *type = f.found->type;
    if (path)
        *path = f.found->path;
    return 0;
}

extern "C" KIV_EXPORT kiv_int32 jmenu_command_haswatcher(kiv_jcommand *command, short path)
{
    kiv_jcommand *c = as_command(command);
    if (!c)
        return 0;
    for (void *w : *c->watchers)
        if (static_cast<kiv_jmenu_pathwatcher *>(w)->path == path)
            return 1;
    return 0;
}

extern "C" KIV_EXPORT void jmenu_command_addwatcher(kiv_jcommand *command, short path)
{
    kiv_jcommand *c = as_command(command);
    // One watcher per folder and command: a second would enumerate the menus twice for each
    // change.
    if (!c || !g_watcher || jmenu_command_haswatcher(c, path))
        return;
    auto *w = static_cast<kiv_jmenu_pathwatcher *>(object_alloc(g_watcher));
    if (!w)
        return;
    w->command = c;
    w->name = c->name;
    w->path = path;
    // The watcher object is passed as the owner, and its "filechanged" method enumerates the
    // command again.
    w->watcher = filewatcher_new(w, path, "");
    if (w->watcher)
        filewatcher_start(w->watcher);
    c->watchers->push_back(w);
}

namespace kiv::menus {

kiv_err enumerate_classinit()
{
    if (g_enum)
        return 0;
    kiv_class *e = class_new("jenum", nullptr, nullptr, sizeof(kiv_jenum), nullptr, 0);
    kiv_class *w = class_new("jmenu_pathwatcher", nullptr, meth(watcher_free), sizeof(kiv_jmenu_pathwatcher),
                             nullptr, 0);
    if (!e || !w)
        return KIV_ERR_OUT_OF_MEM;
    class_addmethod(w, meth(watcher_m_filechanged), "filechanged", KIV_A_CANT, 0);
    for (kiv_class *k : {e, w})
        if (kiv_err err = class_register(syms().nobox, k); err != 0 && err != KIV_ERR_DUPLICATE)
            return err;
    // Set only after both classes are registered, so a failed attempt leaves g_enum null and a
    // later call starts over.
    g_enum = e;
    g_watcher = w;
    return 0;
}

} // namespace kiv::menus
