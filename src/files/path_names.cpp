// Path records from full names, files found inside one folder, search-path
// lists built from a folder, and the user's and the shared product folders.
#include <kiv/kiv_linklist.h>
#include <kiv/kiv_path.h>
#include <kiv/kiv_post.h>

#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "files/files_private.h"
#include "files/folder_walk.h"
#include "platform/posix_folders.h"

using namespace kiv::files;

namespace {

// Turns names into folder ids by searching or walking real folders, and looks up the user's and
// shared folders. Two recursions do the work: find_inside stops at the first match, and
// walk_folder hands each folder to a callback, which path_build uses to fill a list. Both skip
// links and limit their depth, this constant being the limit for find_inside and path_build.
// Folders get their ids from folder_enter, where 0 means none.
constexpr int kMaxDepth = 32;

// The root already ends in a slash: "/" and "a" give "/a", not "//a".
std::string child(const std::string &folder, const std::string &name)
{
    return (folder == "/" ? folder : folder + "/") + name;
}

// The folder (searched in depth, its own entries first, then its sub-folders
// in name order) that holds an entry of that name; for a folder entry with
// folders_too, the entry itself. 0 when there is none.
short find_inside(const std::string &folder, const char *name, bool folders_too, int depth)
{
    std::vector<kiv::plat::DirEntry> list;
    if (depth > kMaxDepth || !kiv::plat::folder_list(folder, &list))
        return 0;
    for (const auto &e : list)
        if (e.name == name) {
            // A file's answer is the folder that holds it. A folder of the same name is passed
            // over unless folders_too is set, and the search then still goes down into it.
            if (!e.is_dir)
                return folder_enter(folder);
            if (folders_too)
                return folder_enter(child(folder, e.name));
        }
    for (const auto &e : list)
        if (e.is_dir && !kiv::plat::entry_is_link(child(folder, e.name)))
            if (short found = find_inside(child(folder, e.name), name, folders_too, depth + 1))
                return found;
    return 0;
}

// One state serves a whole walk and is passed by reference, so the depth warning appears once
// however many folders are too deep. The FolderWalk is referred to, not copied, and must outlive
// it.
struct WalkState {
    const kiv::files::FolderWalk &walk;
    bool warned = false;
};

// Hands over a folder before its sub-folders, so for /a with /a/b and /a/b/c the order is a, b, c.
// Without recursive, only the first is taken.
void walk_folder(WalkState &st, const std::string &folder, short id, bool recursive, int depth)
{
    st.walk.take(id, st.walk.arg);
    std::vector<kiv::plat::DirEntry> entries;
    if (!recursive || !kiv::plat::folder_list(folder, &entries))
        return;
    for (const auto &e : entries) {
        if (!e.is_dir || kiv::plat::entry_is_link(child(folder, e.name)))
            continue;
        // A refused folder is left out with everything below it, and it is not entered into the
        // path table by this walk. Without a keep function each folder is walked.
        if (st.walk.keep && !st.walk.keep(id, e.name.c_str(), st.walk.arg))
            continue;
        // The starting folder has depth 0. With a limit of 32, folders at depth 32 are still
        // taken, but their sub-folders are not.
        if (depth >= st.walk.max_depth) {
            if (!st.warned)
                post_warning("%s: %s is nested more than %d folders deep, not walked further",
                             st.walk.who ? st.walk.who : "folder walk", child(folder, e.name).c_str(),
                             st.walk.max_depth);
            st.warned = true;
            continue;
        }
        if (short sub = folder_enter(child(folder, e.name)))
            walk_folder(st, child(folder, e.name), sub, true, depth + 1);
    }
}

// The sub-folder is never created here; the result is 0 unless it already exists as a folder.
short fixed_subfolder(const std::string &base, const char *name)
{
    if (base.empty())
        return 0;
    std::string f = child(base, name);
    return kiv::plat::file_stat(f).is_dir ? folder_enter(f) : short(0);
}

} // namespace

// Fills a record from the absolute name of something that exists. For a folder the record holds
// that name, for a file the name of the folder around it.
extern "C" KIV_EXPORT kiv_err path_topathname_internal(kiv_pathrecord *rec, const char *name)
{
    if (!rec || !name)
        return KIV_ERR_INVALID_PTR;
    kiv::plat::FileStat st = kiv::plat::file_stat(name);
    if (name[0] != '/' || !st.exists)
        return KIV_ERR_GENERIC;
    char folder[KIV_PATH_MAX];
    if (st.is_dir) {
        if (std::strlen(name) >= KIV_PATH_MAX)
            return KIV_ERR_GENERIC;
        std::strcpy(folder, name);
    } else if (path_splitnames(name, folder, nullptr) != KIV_ERR_NONE) {
        return KIV_ERR_GENERIC;
    }
    std::strcpy(rec->name, folder);
    // The lookup takes the record itself, so the name must be filled in before. Its result is
    // stored without a test, so success here says nothing about the id.
    rec->id = path_findrecord(rec);
    return KIV_ERR_NONE;
}

namespace {

// Shared by the two searches below. found may be null when only the presence of the name matters,
// and it is left alone on failure.
kiv_err find_named(const char *name, short path, short *found, bool folders_too)
{
    if (!bare_name(name))
        return KIV_ERR_GENERIC;
    std::string folder = folder_of(path);
    short id = folder.empty() ? short(0) : find_inside(folder, name, folders_too, 0);
    if (!id)
        return KIV_ERR_GENERIC;
    if (found)
        *found = id;
    return KIV_ERR_NONE;
}

} // namespace

// Accepts folders as well: found is then the folder's own id, while for a file it is the id of the
// folder holding it.
extern "C" KIV_EXPORT kiv_err path_nameinpath(const char *name, short path, short *found)
{
    return find_named(name, path, found, true);
}

extern "C" KIV_EXPORT kiv_err path_resolvefile_internal(const char *name, short volume, short *path, kiv_int32 flag)
{
    (void)flag;
    return find_named(name, volume, path, false);
}

// Returns the new path id of a file that has moved. The result 0 covers a file still in place, one
// not found and a name too long, so it means there is nothing to update.
extern "C" KIV_EXPORT short updatepath_pathhaschanged(const char *name, short path)
{
    char full[KIV_PATH_MAX];
    if (!name || path_topotentialname(path, name, full, 1) == KIV_ERR_NONE)
        return 0; // still where it was
    char found[KIV_PATH_MAX];
    if (std::strlen(name) >= sizeof found)
        return 0;
    std::strcpy(found, name);
    short now = 0;
    if (locatefile_search(found, &now, nullptr, nullptr, 0, 0) != KIV_ERR_NONE || now == path)
        return 0;
    return now;
}

// Returns false before the first callback if the start is unusable. Once the walk begins it
// returns true, even when sub-folders cannot be listed or the depth limit cuts it short.
bool kiv::files::folder_walk(short path, bool recursive, const FolderWalk &walk)
{
    std::string folder = folder_of(path);
    if (path == 0 || folder.empty() || !walk.take || !kiv::plat::file_stat(folder).is_dir)
        return false;
    short id = folder_enter(folder);
    if (!id)
        return false;
    WalkState st{walk};
    walk_folder(st, folder, id, recursive, 0);
    return true;
}

extern "C" KIV_EXPORT kiv_err path_build(kiv_linklist **list, short path, kiv_int32 recursive)
{
    if (!list)
        return KIV_ERR_INVALID_PTR;
    std::string folder = folder_of(path);
    if (path == 0 || folder.empty())
        return KIV_ERR_GENERIC;
    if (!*list) {
        *list = linklist_new();
        if (!*list)
            return KIV_ERR_OUT_OF_MEM;
        // The items are numbers stored as pointers, so the list must not treat them as objects. A
        // list passed in by the caller is only cleared and keeps its own flags.
        linklist_flags(*list, KIV_LL_NOTOBJ);
    } else {
        linklist_clear(*list);
    }
    kiv::files::FolderWalk walk;
    // The id itself is stored in the pointer's value. Readers cast the item back to kiv_ptr_int
    // and must not dereference it.
    walk.take = [](short id, void *arg) {
        linklist_append(static_cast<kiv_linklist *>(arg), reinterpret_cast<void *>(kiv_ptr_int(id)));
    };
    walk.arg = *list;
    walk.max_depth = kMaxDepth;
    walk.who = "path_build";
    // The walk's result is not used, so a folder that no longer exists on disk gives an empty list
    // and no error.
    kiv::files::folder_walk(path, recursive != 0, walk);
    return KIV_ERR_NONE;
}

extern "C" KIV_EXPORT kiv_err path_createfolder_internal(short path, const char *name, short *newpath, kiv_int32 flags)
{
    (void)flags;
    return path_createfolder(path, name, newpath);
}

extern "C" KIV_EXPORT kiv_pathrecord *path_getdesktopfolder(void)
{
    std::string desk = kiv::plat::folder_user_desktop();
    short id = desk.empty() ? short(0) : folder_enter(desk);
    return id ? path_indexlookup(id) : nullptr;
}

extern "C" KIV_EXPORT short path_userfolder(void)
{
    return folder_enter(kiv::plat::folder_home());
}

extern "C" KIV_EXPORT short path_userkivfolder(void)
{
    return fixed_subfolder(kiv::plat::folder_user_documents(), "Kiv");
}

extern "C" KIV_EXPORT short path_sharedkivfolder(void)
{
    static std::once_flag once;
    static short shared = 0;
    // The lookup runs once per process, even with several threads calling. A result of 0 is kept
    // as well, so a shared folder made later is not noticed, and the error is reported at most
    // once.
    std::call_once(once, [] {
        std::string base = kiv::plat::folder_shared_base();
        if (base.empty()) {
            error("could not locate shared folder");
            return;
        }
        shared = fixed_subfolder(base, "Kiv");
    });
    return shared;
}
