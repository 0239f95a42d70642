// A project's search path: its entries and their rules, the messages that
// edit them, the path slots the search-path window reads and writes, the
// reading of the file's entries, and the path cache built from them.
#include "projects/project.h"
#include "projects/project_seams.h"

#include <kiv/kiv_atom.h>
#include <kiv/kiv_attr.h>
#include <kiv/kiv_callforms.h>
#include <kiv/kiv_class.h>
#include <kiv/kiv_classextra.h>
#include <kiv/kiv_dictionary.h>
#include <kiv/kiv_fileformat.h>
#include <kiv/kiv_notify.h>
#include <kiv/kiv_path.h>
#include <kiv/kiv_post.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_sysmem.h>
#include <kiv/kiv_translation.h>

#include "files/files_shared.h"
#include "kernel/builtin.h"
#include "files/folder_walk.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Keeps a project's ordered list of search folders and turns it into a path cache. Additions from
// messages, window slots and the project file all pass through project_addsearchpath, which
// resolves the folder, avoids duplicates and inserts the project's own folder at the front as a
// fixed entry. Messages count entries from 0 and slots from 1, so slot methods subtract one before
// they share the same helpers. The list owns its heap entries, and an entry taken out must be put
// back or freed. Edits relocate items or set searchpathchanged; none calls
// project_rebuildpathcache directly.
constexpr size_t kMaxFolderText = 2047;

kiv_symbol *S(const char *s)
{
    return gensym(s);
}

bool no_folder(kiv_symbol *s)
{
    return !s || !s->name[0] || s == S("<none>");
}

// The folder a text names, through the search as the user would type it,
// else as an absolute name: its path id, 0 when it is no folder.
short find_folder(const char *text)
{
    char name[KIV_PATH_MAX];
    // The search takes a writable buffer, so it works on a copy and the caller's text stays intact
    // for the absolute attempt below.
    std::snprintf(name, sizeof name, "%s", text);
    short path = 0;
    kiv_uint32 type = 0;
    if (locatefile_search(name, &path, &type, nullptr, 0, 8) == 0 && type == KIV_TYPE_FOLDER) {
        short sub = 0;
        // The search yields the parent's id and the folder's name; callers need the id of the
        // folder itself.
        if (path_getsubfolder(path, name, &sub) == 0 && sub)
            return sub;
    }
    kiv_pathrecord rec;
    char file[KIV_PATH_MAX];
    // Only text that begins with a slash is tried as an absolute name, and a non-empty file means
    // the name does not end in a folder.
    if (text[0] != '/' || path_idfromfoldername(text, &rec, file) != 0 || file[0])
        return 0;
    return rec.id ? rec.id : path_addrecord(&rec);
}

std::vector<project_pathentry *> &entries(t_project *x)
{
    // Dereferences without a test, so x and x->searchpath must be set before this is called.
    return *x->searchpath;
}

// The bounds check for the whole list: a negative index or one past the end gives null. Slot 0
// arrives here as -1 and so finds nothing.
project_pathentry *entry_at(t_project *x, kiv_atom_long index)
{
    if (!x || !x->searchpath || index < 0 || index >= kiv_atom_long(entries(x).size()))
        return nullptr;
    return entries(x)[size_t(index)];
}

// Removes the entry from the list without freeing it, so the caller owns it from then on. Entries
// behind it move down by one, which changes what later indices mean.
project_pathentry *take_out(t_project *x, kiv_atom_long index)
{
    project_pathentry *e = entry_at(x, index);
    if (e)
        entries(x).erase(entries(x).begin() + index);
    return e;
}

// Callers make sure first that the index holds an entry; the entry's memory is gone afterwards, so
// no pointer to it may be used.
void delete_entry(t_project *x, kiv_atom_long index)
{
    sysmem_freeptr(take_out(x, index));
}

// The folder and its sub-folders as a project's walks take them: no link to
// a folder followed, hidden and ignored folders left out, down to the limit.
void walk_folders(short path, bool recursive, void (*take)(short, void *), void *arg)
{
    kiv::files::FolderWalk walk;
    walk.take = take;
    walk.keep = [](short parent, const char *name, void *) {
        // The 1 asks for the package test too, so folders that are packages are not entered by
        // these walks.
        return name[0] != '.' && !project_isignoredfolder(parent, name, 1);
    };
    walk.arg = arg;
    walk.max_depth = project_walkdepth();
    walk.who = "project";
    kiv::files::folder_walk(path, recursive, walk);
}

void refresh_after_edit(t_project *x)
{
    // Items are relocated before the refresh is queued, so the window is redrawn from up-to-date
    // missing and local flags.
    project_relocateitems(x);
    project_refresh_seam(x);
}

// ---- messages ----

kiv_atom_long long_arg(kiv_atom_long ac, kiv_atom *av, kiv_atom_long i, kiv_atom_long deflt)
{
    return i < ac && av ? atom_getlong(av + i) : deflt;
}

// Arguments after the folder are optional: recursive (0), index (-1, meaning the end), enabled (1)
// and label. The answer is the entry's index, or -1 packed into the pointer, and a failed add
// triggers no relocation or refresh.
void *m_addsearchpath(t_project *x, kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    if (ac < 1 || !av || atom_gettype(av) != KIV_A_SYM)
        return reinterpret_cast<void *>(kiv_ptr_int(-1));
    kiv_symbol *label = ac > 4 ? atom_getsym(av + 4) : nullptr;
    kiv_atom_long r = project_addsearchpath(x, atom_getsym(av), long_arg(ac, av, 1, 0), long_arg(ac, av, 2, -1),
                                            long_arg(ac, av, 3, 1), label);
    if (r >= 0)
        refresh_after_edit(x);
    return reinterpret_cast<void *>(kiv_ptr_int(r));
}

void *m_removesearchpath(t_project *x, kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    kiv_atom_long i = long_arg(ac, av, 0, -1);
    project_pathentry *e = entry_at(x, i);
    // Index 0 cannot be removed by message, whether or not that entry is fixed, and a missing
    // argument becomes -1 and finds nothing.
    if (i > 0 && e && !e->fixed) {
        delete_entry(x, i);
        refresh_after_edit(x);
    }
    return nullptr;
}

void *m_listsearchpath(t_project *x, kiv_symbol *, kiv_atom_long, kiv_atom *)
{
    kiv_atom_long i = 0;
    // The printed numbers are the indices that the remove, reorder, recursive and enable messages
    // take.
    for (project_pathentry *e : entries(x))
        object_post(x, "%ld: %s (e: %d, r: %d)", long(i++), e->folder ? e->folder->name : "", int(e->enabled),
                    int(e->recursive));
    return nullptr;
}

void *m_reordersearchpath(t_project *x, kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    kiv_atom_long from = long_arg(ac, av, 0, 0), to = long_arg(ac, av, 1, -1);
    // The first entry cannot be moved, nor can another be moved in front of it, because a target
    // below 1 means the end.
    if (from < 1)
        return nullptr;
    project_pathentry *e = take_out(x, from);
    if (!e)
        return nullptr;
    // The target counts positions after the removal: in A B C D, moving 1 to 2 gives A C B D.
    // Moving 1 to 3 finds only three entries left, so B goes to the end.
    if (to >= 1 && to < kiv_atom_long(entries(x).size()))
        entries(x).insert(entries(x).begin() + to, e);
    else
        entries(x).push_back(e);
    x->searchpathchanged = 1;
    return nullptr;
}

// The member pointer selects recursive or enabled, so both messages share one rule: fixed entries
// keep their flags. A missing value counts as 0, so an index alone switches the flag off.
void set_flag(t_project *x, kiv_atom_long ac, kiv_atom *av, char project_pathentry::*field)
{
    project_pathentry *e = entry_at(x, long_arg(ac, av, 0, -1));
    if (e && !e->fixed)
        e->*field = long_arg(ac, av, 1, 0) != 0 ? 1 : 0;
}

void *m_recursivesearchpath(t_project *x, kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    set_flag(x, ac, av, &project_pathentry::recursive);
    return nullptr;
}

void *m_enablesearchpath(t_project *x, kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    set_flag(x, ac, av, &project_pathentry::enabled);
    return nullptr;
}

// The search-path window: made once for the project, shown each time.
kiv_atom_long c_projectsearchpaths(t_project *x, kiv_symbol *, kiv_atom_long, kiv_atom *, kiv_atom *rv)
{
    // A stored window is reused without a further test, so this pointer must be cleared once the
    // window is gone. When creation fails nothing is stored, and the next call tries again.
    if (!x->searchpathwindow) {
        kiv_atom owner;
        atom_setobj(&owner, x);
        void *w = object_new_typed(S("nobox"), S("filepreferences"), 1, &owner);
        if (!w) {
            object_error(x, "could not open the project search path window");
            if (rv)
                atom_setlong(rv, 0);
            return 0;
        }
        x->searchpathwindow = w;
        object_attach_byptr_register(x, w, S("nobox"));
        object_attr_setsym(w, S("title"), gensym_tr("Project Search Paths"));
    }
    object_method(x->searchpathwindow, S("vis"));
    if (rv)
        atom_setlong(rv, 1);
    return 1;
}

kiv_atom_long c_always(t_project *, kiv_symbol *)
{
    return 1;
}

// ---- path slots (slot n is entry n - 1) ----

void *ps_getprefsize(t_project *x)
{
    // The entry count is also the highest slot number, because slots start at 1.
    return reinterpret_cast<void *>(kiv_ptr_int(entries(x).size()));
}

void *ps_isreadonly(t_project *, kiv_atom_long slot)
{
    return reinterpret_cast<void *>(kiv_ptr_int(slot == 1 ? 1 : 0));
}

// Slot 1 has a set name whatever its label. Other slots give their label, or else a name built
// from the entry index: slot 3 without a label is "project_searchpath_2".
void *ps_getname(t_project *x, kiv_atom_long slot, kiv_symbol **out)
{
    if (!out)
        return nullptr;
    if (slot == 1) {
        *out = S("project default");
        return nullptr;
    }
    project_pathentry *e = entry_at(x, slot - 1);
    if (e && e->label && e->label->name[0]) {
        *out = e->label;
        return nullptr;
    }
    char name[64];
    std::snprintf(name, sizeof name, "project_searchpath_%ld", long(slot - 1));
    *out = S(name);
    return nullptr;
}

void *ps_setname(t_project *x, kiv_atom_long slot, kiv_symbol *label)
{
    if (project_pathentry *e = entry_at(x, slot - 1)) {
        // A null label is stored as the empty symbol, which ps_getname treats as no label.
        e->label = label ? label : S("");
        x->searchpathchanged = 1;
    }
    return nullptr;
}

void *ps_getpath(t_project *x, kiv_atom_long slot, kiv_symbol **out)
{
    if (out) {
        project_pathentry *e = entry_at(x, slot - 1);
        *out = e && e->folder ? e->folder : S("");
    }
    return nullptr;
}

void *ps_setpath(t_project *x, kiv_atom_long slot, kiv_symbol *folder)
{
    kiv_atom_long recursive = 0, enabled = 1;
    kiv_symbol *label = nullptr;
    // The settings are copied out before the entry is freed, so that a new folder in the slot is
    // added with the old recursion, enabled state and label. An empty slot uses the defaults
    // above.
    if (project_pathentry *e = take_out(x, slot - 1)) {
        recursive = e->recursive;
        enabled = e->enabled;
        label = e->label;
        sysmem_freeptr(e);
    }
    // The index still fits after the removal: with three entries, changing slot 3 leaves two, and
    // index 2 then appends, which is third place again.
    project_addsearchpath(x, folder, recursive, slot - 1, enabled, label);
    x->searchpathchanged = 1;
    return nullptr;
}

void *ps_getflags(t_project *x, kiv_atom_long slot, kiv_atom_long *out)
{
    if (out) {
        project_pathentry *e = entry_at(x, slot - 1);
        *out = e && e->recursive ? 1 : 0;
    }
    return nullptr;
}

void *ps_setflags(t_project *x, kiv_atom_long slot, kiv_atom_long flags)
{
    if (project_pathentry *e = entry_at(x, slot - 1)) {
        // Only bit 0 matters, so flags 3 and 1 both switch recursion on and 2 switches it off.
        e->recursive = (flags & 1) ? 1 : 0;
        x->searchpathchanged = 1;
    }
    return nullptr;
}

void *ps_addslot(t_project *x, kiv_atom_long slot, kiv_symbol *folder, kiv_atom_long flags, kiv_symbol *label)
{
    // A slot past the end appends, and so does slot 0, which becomes index -1. The entry starts
    // out enabled.
    project_addsearchpath(x, folder, flags & 1, slot - 1, 1, label);
    x->searchpathchanged = 1;
    return nullptr;
}

void *ps_removeslot(t_project *x, kiv_atom_long slot)
{
    project_pathentry *e = entry_at(x, slot - 1);
    if (e && !e->fixed) {
        delete_entry(x, slot - 1);
        x->searchpathchanged = 1;
    }
    return nullptr;
}

// Builds one line per folder, with sub-folders for recursive entries, and does not look at the
// enabled flag. The caller receives a sysmem block and has to free it; null means there was
// nothing to list or no memory.
void *ps_listpaths(t_project *x)
{
    std::string text;
    for (project_pathentry *e : entries(x)) {
        if (no_folder(e->folder))
            continue;
        if (!e->path) {
            text += e->folder->name;
            text += '\n';
            continue;
        }
        // The callback is a plain function pointer and cannot capture, so the string travels
        // through arg and must outlive the walk.
        walk_folders(e->path, e->recursive != 0, [](short id, void *arg) {
            std::string folder = kiv::files::folder_of(id);
            if (!folder.empty())
                *static_cast<std::string *>(arg) += folder + "\n";
        }, &text);
    }
    if (text.empty())
        return nullptr;
    auto *out = static_cast<char *>(sysmem_newptr(kiv_atom_long(text.size() + 1)));
    if (out)
        std::memcpy(out, text.c_str(), text.size() + 1);
    return out;
}

} // namespace

// Returns the index at which the entry ended up, or -1 with the list unchanged: every failure
// returns before an entry is taken out or inserted. A folder already listed is moved and gets the
// new settings.
extern "C" KIV_EXPORT kiv_atom_long project_addsearchpath(t_project *x, kiv_symbol *folder, kiv_atom_long recursive,
                                                          kiv_atom_long index, kiv_atom_long enabled,
                                                          kiv_symbol *label)
{
    if (!x || !x->searchpath)
        return -1;
    project_pathentry *e = nullptr;
    short path = 0;
    if (!no_folder(folder)) {
        if (std::strlen(folder->name) > kMaxFolderText)
            return -1;
        path = find_folder(folder->name);
        if (!path)
            return -1;
        for (size_t i = 0; i < entries(x).size(); i++)
            if (entries(x)[i]->path == path) {
                // Reusing the entry keeps each folder in the list once. The index then applies to
                // the shortened list: with A B C, adding A again at 2 leaves B C, appends A and
                // returns 2, provided A is not the project's own folder.
                e = take_out(x, kiv_atom_long(i));
                break;
            }
    }
    if (!e) {
        e = static_cast<project_pathentry *>(sysmem_newptrclear(sizeof(project_pathentry)));
        if (!e)
            return -1;
    }
    e->owner = x;
    e->folder = no_folder(folder) ? S("<none>") : folder;
    e->path = path;
    e->recursive = recursive ? 1 : 0;
    e->enabled = enabled ? 1 : 0;
    e->label = label ? label : S("");
    short own = project_getprojectfolder(x);
    if (own && path == own) {
        // The project's own folder ignores the requested index and flags; it goes to the front,
        // recursive and enabled.
        e->fixed = e->recursive = e->enabled = 1;
        entries(x).insert(entries(x).begin(), e);
        return 0;
    }
    e->fixed = 0;
    if (index < 0 || index >= kiv_atom_long(entries(x).size())) {
        entries(x).push_back(e);
        return kiv_atom_long(entries(x).size()) - 1;
    }
    entries(x).insert(entries(x).begin() + index, e);
    return index;
}

// Replaces the fixed entry after the project's folder has changed. With no folder, the old fixed
// entry is just removed.
void project_setownfolderentry(t_project *x)
{
    if (!x || !x->searchpath)
        return;
    // Runs from the end, so erasing does not shift entries still to be visited. The test comes
    // before the decrement, so three entries are visited as 2, 1, 0 and the unsigned index stops
    // in time.
    for (size_t i = entries(x).size(); i-- > 0;)
        if (entries(x)[i]->fixed)
            delete_entry(x, kiv_atom_long(i));
    if (x->folder == 0 || x->folder == kProjectNoFolder)
        return;
    std::string folder = kiv::files::folder_of(x->folder);
    if (!folder.empty())
        project_addsearchpath(x, gensym(folder.c_str()), 1, 0, 1, nullptr);
}

// Adds the file's entries to those already listed. An entry that is not a dictionary, has no
// usable text or cannot be resolved is skipped, and reading goes on with the next one.
void project_readsearchpath(t_project *x, kiv_dictionary *sp)
{
    kiv_atom_long n = 0;
    kiv_symbol **keys = nullptr;
    if (!x || !sp || dictionary_getkeys_ordered(sp, &n, &keys) != 0)
        return;
    for (kiv_atom_long i = 0; i < n; i++) {
        void *v = nullptr;
        if (dictionary_getdictionary(sp, keys[i], &v) != 0 || !v)
            continue;
        auto *d = static_cast<kiv_dictionary *>(v);
        const char *text = nullptr;
        // "bootpath" is read only when "path" is absent. A "path" that is present but empty gets
        // no such fallback, and the entry is skipped below.
        if (dictionary_getstring(d, S("path"), &text) != 0 || !text)
            if (dictionary_getstring(d, S("bootpath"), &text) != 0)
                text = nullptr;
        if (!text || !text[0] || std::strlen(text) > kMaxFolderText)
            continue;
        char folder[KIV_PATH_MAX];
        // The encoding fix works in place, so it needs a buffer of its own and not the
        // dictionary's string.
        std::snprintf(folder, sizeof folder, "%s", text);
        path_name_fixencoding(folder);
        char native[KIV_PATH_MAX], file[KIV_PATH_MAX];
        kiv_pathrecord rec;
        bool found = path_nameconform(folder, native, KIV_PATH_STYLE_NATIVE, KIV_PATH_TYPE_ABSOLUTE) == 0 &&
                     path_idfromfoldername(native, &rec, file) == 0 && !file[0];
        std::string chosen = found ? native : "";
        if (!found) {
            const char *rel = nullptr;
            short own = project_getprojectfolder(x), at = 0;
            // Tried only after the absolute name fails, so folders stored relative to the project
            // can still be found after the project has moved. It needs a project folder, and the
            // final 0 keeps reading from creating folders.
            if (!own || dictionary_getstring(d, S("projectrelativepath"), &rel) != 0 || !rel ||
                project_pathfromrelative(own, rel, nullptr, &at, 0) != 0)
                continue;
            chosen = kiv::files::folder_of(at);
            if (chosen.empty())
                continue;
        }
        kiv_symbol *label = nullptr;
        // Starting values for files without these keys: not recursive, but enabled.
        kiv_atom_long recursive = 0, enabled = 1;
        if (dictionary_getsym(d, S("label"), &label) != 0)
            label = nullptr;
        dictionary_getlong(d, S("recursive"), &recursive);
        dictionary_getlong(d, S("enabled"), &enabled);
        // Index -1 appends, which keeps the file's order, except that the project's own folder
        // goes to the front.
        project_addsearchpath(x, gensym(chosen.c_str()), recursive, -1, enabled, label);
    }
    // Each skip inside the loop is a continue, so the keys are freed on every way out once they
    // have been obtained.
    dictionary_freekeys(sp, n, keys);
}

// Builds the cache from scratch, adding enabled entries in list order. Without a search path the
// new cache stays empty.
extern "C" KIV_EXPORT void project_rebuildpathcache(t_project *x)
{
    if (!x)
        return;
    if (x->pathcache)
        pathcache_fast_free(static_cast<kiv_pathcache *>(x->pathcache));
    // Overwrites the freed pointer at once; if no cache can be made, x->pathcache is whatever null
    // result came back and not the old address.
    x->pathcache = pathcache_fast_new();
    auto *cache = static_cast<kiv_pathcache *>(x->pathcache);
    if (!cache || !x->searchpath)
        return;
    // Folder by folder, each on its own: the cache's own recursion follows
    // links and knows no ignored folders.
    for (project_pathentry *e : entries(x))
        if (e->enabled && e->path)
            walk_folders(e->path, e->recursive != 0, [](short id, void *arg) {
                pathcache_fast_add(static_cast<kiv_pathcache *>(arg), id, 0);
            }, cache);
}

void project_relocateitems(t_project *x)
{
    project_foreachitem(
        x,
        [](t_project *p, project_item *item, const project_category *, void *) -> kiv_atom_long {
            // Items marked as having no folder are not looked up, and their flags stay as they
            // were.
            if (item->folder == kProjectNoFolder)
                return 0;
            char name[KIV_PATH_MAX];
            short folder = 0;
            // Starts from the item's present value and works on a copy, so a failed lookup leaves
            // item->local alone.
            kiv_int32 local = item->local;
            if (project_item_locate(p, item, name, &folder, &local) != 0) {
                item->missing = 1;
                return 0;
            }
            item->missing = 0;
            // Compares truth and not numbers, so 1 against 2 is no change. Relocated is only ever
            // set here, so clearing it is up to the code that reads it.
            if ((local != 0) != (item->local != 0)) {
                item->relocated = 1;
                item->local = local ? 1 : 0;
            }
            return 0;
        },
        nullptr);
}

// Null means the name is not a search-path message. The table stores no signatures: the plain
// messages take a symbol and an atom list, while the slot methods take typed arguments, so the
// caller must call each in its own form.
kiv_method project_searchpath_method(const char *name)
{
    struct Entry {
        const char *name;
        kiv_method fn;
    };
    static const Entry table[] = {
        {"addsearchpath", kmeth(m_addsearchpath)},
        {"removesearchpath", kmeth(m_removesearchpath)},
        {"listsearchpath", kmeth(m_listsearchpath)},
        {"reordersearchpath", kmeth(m_reordersearchpath)},
        {"recursivesearchpath", kmeth(m_recursivesearchpath)},
        {"enablesearchpath", kmeth(m_enablesearchpath)},
        {"pathslot_getprefsize", kmeth(ps_getprefsize)},
        {"pathslot_isreadonly", kmeth(ps_isreadonly)},
        {"pathslot_getname", kmeth(ps_getname)},
        {"pathslot_setname", kmeth(ps_setname)},
        {"pathslot_getpath", kmeth(ps_getpath)},
        {"pathslot_setpath", kmeth(ps_setpath)},
        {"pathslot_getflags", kmeth(ps_getflags)},
        {"pathslot_setflags", kmeth(ps_setflags)},
        {"pathslot_addslot", kmeth(ps_addslot)},
        {"pathslot_removeslot", kmeth(ps_removeslot)},
        {"pathslot_listpaths", kmeth(ps_listpaths)},
    };
    for (const Entry &e : table)
        if (!std::strcmp(e.name, name))
            return e.fn;
    return nullptr;
}

// On false neither output is written, so the caller can go on to other command tables. On a match
// both pointers are written without a test and must be valid.
bool project_searchpath_command(const char *name, kiv_method *fn, kiv_method *enabler)
{
    if (std::strcmp(name, "projectsearchpaths") != 0)
        return false;
    *fn = kmeth(c_projectsearchpaths);
    *enabler = kmeth(c_always);
    return true;
}
