// The style library: style files in the factory, user, package and settings
// folders, the move out of the old shared folder, writing changed library
// styles back, deleting a style's file and saving a patcher's style into the
// library.
#include "graphics/styles/style_library.h"
#include "graphics/styles/style_private.h"

#include <kiv/kiv_alert.h>
#include <kiv/kiv_linklist.h>
#include <kiv/kiv_patcher.h>
#include <kiv/kiv_path.h>
#include <kiv/kiv_post.h>
#include <kiv/kiv_strutil.h>
#include <kiv/kiv_stylelibrary.h>
#include <kiv/kiv_sysmem.h>
#include <kiv/kiv_translation.h>

#include "files/files_shared.h"
#include "platform/posix_folders.h"

#include <sys/stat.h>

#include <climits>
#include <cstring>
#include <optional>
#include <set>
#include <string>
#include <utility>

using namespace kiv::styles;
namespace plat = kiv::plat;

namespace {

constexpr const char *kExtension = ".kivstyle";

// Empty while the program's own folders apply. It is read on each call of folders() and
// shared_folder(), so a change affects the next scan or save, not the styles already in the
// tables.
std::optional<LibraryFolders> g_folders;
LibraryAlert g_alert = nullptr;

// Hands an empty folder on as empty, so nested calls need no checks in between. Without this, a
// missing folder joined with "styles" would give "/styles", a folder at the root of the disk.
std::string subfolder(const std::string &folder, const char *name)
{
    return folder.empty() ? std::string() : folder + "/" + name;
}

std::string existing_sub(const std::string &folder, const char *name)
{
    std::string s = subfolder(folder, name);
    return !s.empty() && plat::file_stat(s).is_dir ? s : std::string();
}

std::string folder_of_id(short path)
{
    return path != 0 ? kiv::files::folder_of(path) : std::string();
}

// The program's folders.
std::string factory_folder()
{
    // The first folder that exists wins: "resources/styles" in the application folder, then
    // "styles" there, then "styles" in the support folder. The search path is asked only when all
    // three are missing.
    const std::string app = folder_of_id(path_getapppath());
    for (const std::string &f : {existing_sub(subfolder(app, "resources"), "styles"), existing_sub(app, "styles"),
                                 existing_sub(folder_of_id(path_getsupportpath()), "styles")})
        if (!f.empty())
            return f;
    short found = 0;
    if (nameinpath("styles", &found) == 0 && found != 0) {
        // The folder found may be the parent of "styles" or the styles folder itself, so the
        // subfolder is tried first and the folder as it stands second.
        std::string f = existing_sub(folder_of_id(found), "styles");
        if (f.empty() && plat::file_stat(folder_of_id(found)).is_dir)
            f = folder_of_id(found);
        return f;
    }
    return {};
}

std::string settings_styles()
{
    return subfolder(folder_of_id(path_usersettingsfolder()), "styles");
}

std::string user_styles()
{
    // The Documents choice needs only the "Kiv" folder to exist; its "Styles" subfolder is not
    // checked, as style_userfolder() makes it later. Without "Kiv" the result is the settings
    // folder's "styles", so the user and settings entries of folders() then name the same place.
    const std::string docs = plat::folder_user_documents();
    const std::string kiv = docs.empty() ? std::string() : existing_sub(docs, "Kiv");
    return kiv.empty() ? settings_styles() : subfolder(kiv, "Styles");
}

std::vector<std::string> package_styles()
{
    std::vector<std::string> out;
    if (kiv_linklist *l = packages_createsubpathlist("styles", 0)) {
        for (kiv_int32 i = 0, n = linklist_getsize(l); i < n; i++) {
            const auto id = short(reinterpret_cast<kiv_ptr_int>(linklist_getindex(l, i)));
            std::string f = folder_of_id(id);
            if (!f.empty())
                out.push_back(f);
        }
        freeobject(l);
    }
    return out;
}

std::string shared_styles()
{
    return subfolder(subfolder(subfolder(folder_of_id(path_sharedkivfolder()), "Packages"), "Kiv"), "styles");
}

LibraryFolders folders()
{
    if (g_folders)
        return *g_folders;
    return {factory_folder(), user_styles(), package_styles(), settings_styles(), std::string()};
}

std::string shared_folder()
{
    return g_folders ? g_folders->shared : shared_styles();
}

// The folder made when missing: its path id, 0 when it cannot be.
short made_folder(const std::string &f)
{
    if (f.empty() || !plat::folder_make(f))
        return 0;
    return kiv::files::folder_enter(f);
}

// True when the folder holds nothing but names starting with ".".
bool holds_nothing(const std::string &f)
{
    // A listing that fails counts as not empty, which keeps style_folder_migrate() from removing a
    // folder it could not read.
    std::vector<plat::DirEntry> entries;
    return plat::folder_list(f, &entries) && entries.empty();
}

void keep(Table which, kiv_style *s)
{
    if (which == Table::library) {
        style_store(nullptr, s->name, s);
        return;
    }
    WriteGuard held;
    s->patcher = nullptr;
    hashtab_store(table(which), s->name, s);
}

using Seen = std::set<std::pair<dev_t, ino_t>>;

void scan(const std::string &folder, bool factory, bool hidden, Seen &seen)
{
    struct stat st;
    // Folders are told apart by device and inode, and stat follows links, so a link back to a
    // parent folder ends the recursion here instead of looping.
    if (folder.empty() || ::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) ||
        !seen.insert({st.st_dev, st.st_ino}).second)
        return;
    std::vector<plat::DirEntry> entries;
    if (!plat::folder_list(folder, &entries))
        return;
    const short id = kiv::files::folder_enter(folder);
    for (const plat::DirEntry &e : entries) {
        if (e.is_dir) {
            // For a subfolder, hidden depends on its own name, and it matters only in a factory
            // scan. Below a factory folder, "greenroom/a.kivstyle" goes to the hidden table and
            // "other/a.kivstyle" to the factory one.
            scan(folder + "/" + e.name, factory, e.name == "greenroom", seen);
            continue;
        }
        // Without a path id the files cannot be read, but subfolders are still visited, as each
        // gets an id of its own.
        if (!id || e.name.find(kExtension) == std::string::npos)
            continue;
        kiv_dictionary *d = nullptr;
        if (dictionary_read(e.name.c_str(), id, &d) != 0 || !d) {
            if (d)
                freeobject(d);
            continue;
        }
        kiv_style *s = style_fromdictionary(d);
        freeobject(d);
        if (s)
            keep(!factory ? Table::library : hidden ? Table::hidden : Table::factory, s);
    }
}

void scan_folder(const std::string &folder, bool factory, bool hidden)
{
    Seen seen;
    scan(folder, factory, hidden, seen);
}

std::string file_name(kiv_symbol *name)
{
    return std::string(name->name) + kExtension;
}

} // namespace

void kiv::styles::library_setfolders(const LibraryFolders *f)
{
    if (f)
        g_folders = *f;
    else
        g_folders.reset();
}

void kiv::styles::library_setalert(LibraryAlert answer)
{
    g_alert = answer;
}

int kiv::styles::library_ask(void *window, const char *text, const char *b1, const char *b2, const char *b3)
{
    return g_alert ? g_alert(window, text, b1, b2, b3) : wind_advise_explain(window, text, "", b1, b2, b3);
}

bool kiv::styles::bare_file_name(const char *name, size_t extra)
{
    return kiv::files::bare_name(name) && name[0] != '.' && std::strlen(name) + extra <= NAME_MAX;
}

bool kiv::styles::style_filename_ok(const char *name)
{
    // The limit is in bytes and includes the extension: ".kivstyle" takes 9, so where NAME_MAX is
    // 255 a style name may be at most 246 bytes long.
    return bare_file_name(name, std::strlen(kExtension));
}

extern "C" KIV_EXPORT void style_folder_scan(short path, kiv_int32 factory, kiv_int32 hidden)
{
    scan_folder(folder_of_id(path), factory != 0, factory && hidden);
}

extern "C" KIV_EXPORT void style_folder_migrate(short target)
{
    const std::string from = shared_folder(), to = folder_of_id(target);
    if (from.empty() || to.empty() || !plat::file_stat(from).is_dir)
        return;
    std::vector<plat::DirEntry> entries;
    plat::folder_list(from, &entries);
    // an entry whose name is taken, or that cannot move, stays
    for (const plat::DirEntry &e : entries)
        plat::file_rename_noreplace(from + "/" + e.name, to + "/" + e.name);
    // Only an emptied folder is removed, and its parent is looked at afterwards. For
    // ".../Packages/Kiv/styles" the parent is ".../Packages/Kiv", which still lists "styles", and
    // so stays, when the first removal did not take place.
    if (holds_nothing(from))
        plat::folder_remove_tree(from);
    const std::string parent = from.substr(0, from.rfind('/'));
    if (!parent.empty() && holds_nothing(parent))
        plat::folder_remove_tree(parent);
}

extern "C" KIV_EXPORT short style_userfolder(void)
{
    // Each call also retries the move from the shared folder, so loading, saving and deleting
    // first bring over files still left there.
    const short id = made_folder(folders().user);
    if (id)
        style_folder_migrate(id);
    return id;
}

extern "C" KIV_EXPORT void style_library_load(void)
{
    const LibraryFolders f = folders();
    scan_folder(f.factory, true, false);
    // This call must come before the scan of the user folder, so that files it moves in from the
    // shared folder are read in the same load. Packages and settings follow; style_store()
    // replaces a style of the same name, so among the library folders the one scanned last wins.
    if (style_userfolder())
        scan_folder(f.user, false, false);
    for (const std::string &p : f.packages)
        scan_folder(p, false, false);
    if (made_folder(f.settings))
        scan_folder(f.settings, false, false);
}

extern "C" KIV_EXPORT void style_library_save(void)
{
    const short folder = style_userfolder();
    if (!folder)
        return;
    kiv_atom_long n = 0;
    kiv_symbol **names = nullptr;
    style_getlist(nullptr, &n, &names);
    for (kiv_atom_long i = 0; i < n; i++) {
        kiv_style *s = style_lookup(nullptr, names[i]);
        if (!s || !s->dirty || s->patcher)
            continue;
        if (!style_filename_ok(s->name->name)) {
            error("style %s: the name cannot name a file; not saved", s->name->name);
            continue;
        }
        // The dirty flag is cleared only when both building and writing succeed, so a style that
        // failed is tried again at the next save.
        kiv_dictionary *d = dictionary_new();
        if (!d)
            continue;
        // dictionary_write replaces the file only once the new one is whole
        if (style_appendtodictionary(s, d) == 0 && dictionary_write(d, file_name(s->name).c_str(), folder) == 0)
            s->dirty = 0;
        freeobject(d);
    }
    sysmem_freeptr(names);
}

// Removes only the file; the style stays in the library table. If it is still marked dirty there,
// the next style_library_save() writes it out again.
extern "C" KIV_EXPORT void style_deletefile(kiv_symbol *name)
{
    if (!name)
        return;
    if (!style_filename_ok(name->name)) {
        error("style %s: the name cannot name a file; nothing deleted", name->name);
        return;
    }
    const short folder = style_userfolder();
    const kiv_err e = folder ? path_deletefile(file_name(name).c_str(), folder) : KIV_ERR_GENERIC;
    if (e)
        error("error %d deleting style %s", int(e), name->name);
}

extern "C" KIV_EXPORT void style_savetolibrary(void *owner, void *object, kiv_symbol *name)
{
    kiv_style *source = name ? style_lookup(object, name) : nullptr;
    if (!source)
        return;
    bool taken = false;
    {
        // Looks in the library table alone, because style_lookup() can also answer from other
        // tables. The guard ends with this block, so it is not held while the question waits for
        // an answer.
        ReadGuard held;
        void *v = nullptr;
        taken = hashtab_lookup(table(Table::library), name, &v) == 0 && as_style(v);
    }
    if (taken) {
        char text[1024];
        snprintf_tr(text, sizeof text, "Replace existing style '%s'?", name->name);
        void *window = owner ? object_method(owner, gensym("getwind")) : nullptr;
        // Button 1 keeps the name, so style_store() below replaces the library's style; 2 saves
        // under a unique name; any other answer leaves without changing anything.
        switch (library_ask(window, text, symbol_tr(gensym("Replace"))->name, symbol_tr(gensym("New Style"))->name,
                            symbol_tr(gensym("Cancel"))->name)) {
        case 1: break;
        case 2: name = style_uniquename(nullptr, name); break;
        default: return;
        }
    }
    kiv_style *copy = style_new(name);
    if (!copy)
        return;
    style_flattenchain(object, source, copy, 1);
    copy->multi = source->multi;
    copy->classname = source->classname;
    copy->parentstyle = sy().empty;
    // Must be set before style_library_save(), which skips styles that are not dirty. That call
    // also writes the other changed library styles.
    copy->dirty = 1;
    style_store(nullptr, name, copy);
    style_library_save();
}

extern "C" KIV_EXPORT kiv_atom_long style_library_foreach(kiv_int32 section, kiv_style_visitor visit, void *arg)
{
    if (section < KIV_STYLE_SECTION_LIBRARY || section > KIV_STYLE_SECTION_HIDDEN || !visit)
        return 0;
    const Table which = section == KIV_STYLE_SECTION_LIBRARY   ? Table::library
                        : section == KIV_STYLE_SECTION_FACTORY ? Table::factory
                                                               : Table::hidden;
    // The names are copied and sorted under the read guard, which is let go before visiting
    // starts. Each style is looked up again just before its visit, so one removed by an earlier
    // visitor call is skipped and not counted.
    std::vector<kiv_symbol *> names;
    {
        ReadGuard held;
        kiv_atom_long n = 0;
        kiv_symbol **keys = nullptr;
        if (table(which) && hashtab_getkeys(table(which), &n, &keys) == 0 && n > 0) {
            for (kiv_atom_long i = 0; i < n; i++)
                if (!std::strstr(keys[i]->name, "|||"))
                    names.push_back(keys[i]);
            symbolarray_sort(kiv_atom_long(names.size()), names.data());
        }
        sysmem_freeptr(keys);
    }
    kiv_atom_long visited = 0;
    for (kiv_symbol *n : names) {
        void *v = nullptr;
        kiv_style *s = nullptr;
        {
            ReadGuard held;
            if (hashtab_lookup(table(which), n, &v) == 0)
                s = as_style(v);
        }
        if (s) {
            visit(n, s, arg);
            visited++;
        }
    }
    return visited;
}
