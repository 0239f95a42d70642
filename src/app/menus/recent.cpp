// Recent items and opening files by type. The two lists are made and read
// from "recentitems.txt" on first need (each line reaches the receiver,
// which hands it to recent_read_entry); an opened document is noted at the
// front of its list, which is cut to KIV_RECENT_MAX and written back. An
// entry's submenu index is -1 unless the last build of its submenu listed
// it. Main thread only.
#include "app/menus/recent.h"

#include <kiv/kiv_atom.h>
#include <kiv/kiv_binbuf.h>
#include <kiv/kiv_dictionary.h>
#include <kiv/kiv_fileformat.h>
#include <kiv/kiv_fileload.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_path.h>
#include <kiv/kiv_patcher.h>
#include <kiv/kiv_post.h>
#include <kiv/kiv_preferences.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_sysmem.h>

#include "app/menus/menus_seams.h"
#include "app/receiver/receiver_seams.h"
#include "kernel/builtin.h"

#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

// Keeps two most-recent-first lists, one for files and one for projects, and opens a file by the
// route its type calls for. Opening a document or project notes it in its list, which is saved at
// once; building a submenu numbers the entries and maps the menu's item ids to those numbers. A
// choice is then resolved from id to index to file name and path. Functions that use the lists
// call the loading step first, since the lists do not exist before it.
struct Entry {
    kiv_symbol *filename;
    short path;
    kiv_symbol *fullname; // made on first need
    kiv_int32 menuindex;
};

std::vector<Entry> *g_lists[2] = {nullptr, nullptr};
std::unordered_map<kiv_atom_long, kiv_atom_long> g_ids[2]; // item id to index, last build
bool g_loaded = false;
bool g_reading = false;
const char *g_route = "";
bool g_fail_arrays = false; // tests: the returned arrays cannot be made

constexpr const char *kFile = "recentitems.txt";

// Returns null when the full name cannot be made; nothing is stored then, so the next call tries
// again.
kiv_symbol *full_of(Entry &e)
{
    if (!e.fullname) {
        char full[KIV_PATH_MAX];
        if (path_topotentialname(e.path, e.filename->name, full, 0) == 0)
            e.fullname = gensym(full);
    }
    return e.fullname;
}

// Valid only after load(), which creates both lists; before that the pointer is null.
std::vector<Entry> &list_of(kiv_atom_long projects)
{
    return *g_lists[projects ? 1 : 0];
}

void load()
{
    if (g_loaded)
        return;
    // Set before reading, because the lines read come back through recent_read_entry, which calls
    // load() again; the nested call must return at once.
    g_loaded = true;
    for (auto &l : g_lists)
        if (!l)
            l = new std::vector<Entry>;
    // Without a settings folder the lists stay empty but usable, and write() likewise does
    // nothing.
    if (!path_usersettingsfolder())
        return;
    g_reading = true;
    textpreferences_read(kFile, 0, 0);
    g_reading = false;
}

void write()
{
    short folder = path_usersettingsfolder();
    if (!folder)
        return;
    kiv_binbuf *b = textpreferences_open();
    if (!b)
        return;
    const char *kinds[2] = {"recentfile", "recentproject"};
    for (int k = 0; k < 2; k++)
        for (const Entry &e : *g_lists[k]) {
            char folderpath[KIV_PATH_MAX];
            // An entry whose folder can no longer be named is left out of the file but stays in
            // the list.
            if (path_topotentialname(e.path, "", folderpath, 0) != 0)
                continue;
            std::string f = folderpath;
            // Drops trailing slashes, "/a/b/" becoming "/a/b", since reading joins folder and name
            // with a slash of its own. The length test keeps the root "/" from becoming empty.
            while (f.size() > 1 && f.back() == '/')
                f.pop_back();
            textpreferences_add(b, "sssl", gensym(kinds[k]), e.filename, gensym(f.c_str()), kiv_int32(0));
        }
    textpreferences_close(b, kFile, folder);
}

// Adds an entry without duplicates, comparing full names by symbol pointer. With front set, an
// existing entry moves to the head; otherwise the one already there wins, which keeps the order of
// the file being read.
void add_entry(kiv_symbol *name, short path, kiv_atom_long projects, bool front)
{
    std::vector<Entry> &l = list_of(projects);
    Entry e{name, path, nullptr, -1};
    kiv_symbol *full = full_of(e);
    for (auto it = l.begin(); it != l.end(); ++it)
        if (full_of(*it) == full) {
            if (!front)
                return;
            l.erase(it);
            break;
        }
    if (front)
        l.insert(l.begin(), e);
    else
        l.push_back(e);
    // Cuts from the back, so noting a new document in a full list drops the oldest one.
    if (l.size() > KIV_RECENT_MAX)
        l.resize(KIV_RECENT_MAX);
}

void give_list(kiv_atom_long projects, kiv_atom_long *count, kiv_atom **list)
{
    // The outputs are cleared before anything can fail, so every early return leaves the caller
    // with a count of 0 and a null list.
    if (count)
        *count = 0;
    if (list)
        *list = nullptr;
    if (!count || !list)
        return;
    load();
    std::vector<Entry> &l = list_of(projects);
    if (l.empty())
        return;
    const kiv_atom_long bytes = kiv_atom_long(l.size() * sizeof(kiv_atom));
    auto *out = g_fail_arrays ? nullptr : static_cast<kiv_atom *>(sysmem_newptr(bytes));
    if (!out) {
        error("sysmem_newptr: unable to allocate block of size %d!\n", int(bytes));
        return;
    }
    // Gives the full name, or the bare file name where no full name can be made. The array is the
    // caller's afterwards; no pointer to it is kept here.
    for (size_t i = 0; i < l.size(); i++)
        atom_setsym(out + i, full_of(l[i]) ? l[i].fullname : l[i].filename);
    *count = kiv_atom_long(l.size());
    *list = out;
}

bool is_lesson(const char *name)
{
    return name && std::strstr(name, ".kivlesson");
}

} // namespace

extern "C" KIV_EXPORT void recent_getlist(kiv_atom_long *count, kiv_atom **list)
{
    give_list(0, count, list);
}

extern "C" KIV_EXPORT void recent_project_getlist(kiv_atom_long *count, kiv_atom **list)
{
    give_list(1, count, list);
}

extern "C" KIV_EXPORT void recent_add(void)
{
}

extern "C" KIV_EXPORT void recent_read_entry(kiv_symbol *name, kiv_symbol *folder, kiv_atom_long projects)
{
    if (!name || !folder || !name->name[0])
        return;
    // Returns at once while the file is being read. Called from elsewhere first, it loads the
    // saved entries, so this one lands behind them.
    load();
    short path = 0;
    char file[KIV_FILENAME_MAX];
    const std::string probe = std::string(folder->name) + "/" + name->name;
    // Splits the joined name into a path id and a file name; an entry that does not resolve is
    // silently dropped.
    if (path_frompotentialpathname(probe.c_str(), &path, file) != 0 || !path)
        return;
    add_entry(gensym(file), path, projects, false);
}

extern "C" KIV_EXPORT void recent_note(const char *name, short path, kiv_atom_long projects)
{
    if (!name || !name[0] || !path)
        return;
    // Must come before the write, which replaces the whole file: without the saved entries loaded,
    // they would be lost.
    load();
    add_entry(gensym(name), path, projects, true);
    write();
}

extern "C" KIV_EXPORT void recent_buildmenu(kiv_jmenu *menu, kiv_jcommand *command, kiv_atom_long projects)
{
    load();
    std::vector<Entry> &l = list_of(projects);
    // Cleared before the menu is checked, so a call with a null menu leaves no entry listed and no
    // id valid.
    g_ids[projects ? 1 : 0].clear();
    for (Entry &e : l)
        e.menuindex = -1;
    if (!menu)
        return;
    jmenu_clearenums(menu, command);
    for (size_t i = 0; i < l.size(); i++) {
        kiv_int32 id = jmenu_appendenum(menu, command, l[i].filename->name, nullptr);
        // The index is stored with the entry rather than taken from its position. If A is 0 and B
        // is 1 when the menu is built and C is then noted at the front, index 1 still finds B.
        l[i].menuindex = kiv_int32(i);
        g_ids[projects ? 1 : 0][id] = kiv_atom_long(i);
    }
}

extern "C" KIV_EXPORT kiv_err recent_lookup_name(kiv_symbol *fullname, kiv_atom_long projects, kiv_symbol **name,
                                                 short *path)
{
    load();
    for (Entry &e : list_of(projects))
        if (fullname && full_of(e) == fullname) {
            if (name)
                *name = e.filename;
            if (path)
                *path = e.path;
            return 0;
        }
    return -1;
}

extern "C" KIV_EXPORT kiv_err recent_lookup_index(kiv_atom_long index, kiv_atom_long projects, kiv_symbol **name,
                                                  short *path)
{
    load();
    // Unlisted entries carry -1, so without this test an index of -1, as recent_index_of_id
    // returns for an unknown id, would match the first of them.
    if (index < 0)
        return -1;
    for (Entry &e : list_of(projects))
        if (e.menuindex == index) {
            if (name)
                *name = e.filename;
            if (path)
                *path = e.path;
            return 0;
        }
    return -1;
}

extern "C" KIV_EXPORT kiv_atom_long recent_index_of_id(kiv_atom_long id, kiv_atom_long projects)
{
    auto &ids = g_ids[projects ? 1 : 0];
    auto found = ids.find(id);
    return found == ids.end() ? -1 : found->second;
}

extern "C" KIV_EXPORT void file_openbytype(const char *name, short path, kiv_uint32 type)
{
    g_route = "";
    if (!name || !name[0])
        return;
    const kiv_uint32 collective_old = KIV_FOURCC('k', 'i', 'v', 'c');
    if (type == collective_old || type == KIV_TYPE_COLLECTIVE) {
        g_route = "collective";
        menus_collective_open_seam(name, path, type);
        return;
    }
    if (type == KIV_TYPE_PROJECT || type == KIV_FOURCC('k', 'Z', 'i', 'p')) {
        g_route = "project";
        receiver_document_open_seam(name, path);
        recent_note(name, path, 1);
        return;
    }
    // A lesson is known by its type or, for any other non-zero type that reached this point, by
    // its name; type 0 opens nothing, whatever the name.
    if (type == KIV_FOURCC('k', 'L', 's', 'n') || (type != 0 && is_lesson(name))) {
        kiv_dictionary *d = nullptr;
        if (dictionary_read(name, path, &d) != 0 || !d) {
            error("lesson %s: can't open", name);
            return;
        }
        // The dictionary was read just to prove that the file parses; the lesson itself is opened
        // by name. On failure the route stays empty.
        freeobject(d);
        char full[KIV_PATH_MAX];
        g_route = "lesson";
        receiver_lesson_open_seam(gensym(path_topotentialname(path, name, full, 0) == 0 ? full : name));
        return;
    }
    if (type == 0)
        return;
    void *x = fileload_internal(name, path, 0, 1);
    // Set even when the load failed; the document is noted as recent only after a usable object
    // came back.
    g_route = "load";
    if (!x || object_isnogood(x))
        return;
    object_method(x, gensym("vis"));
    recent_note(name, path, 0);
}

extern "C" KIV_EXPORT const char *recent_test_lastroute(void)
{
    return g_route;
}

extern "C" KIV_EXPORT void recent_test_fail_arrays(int on)
{
    g_fail_arrays = on != 0;
}

// Leaves the saved file alone, so the next use makes the lists anew and reads it again.
extern "C" KIV_EXPORT void recent_test_forget(void)
{
    for (auto &l : g_lists) {
        delete l;
        l = nullptr;
    }
    for (auto &m : g_ids)
        m.clear();
    g_loaded = false;
}
