// Folder enumeration by path id, in name order.
#include <kiv/kiv_fileformat.h>
#include <kiv/kiv_path.h>

#include <cstring>
#include <string>
#include <vector>

#include "files/files_private.h"
#include "platform/posix_folders.h"

// Lists a folder in one go when it is opened and then hands the entries out one at a time, so
// later changes on disk do not alter a running enumeration. Opening returns null for path id 0 or
// a folder that cannot be listed; each opened folder must be closed once to free the list.
struct kiv_pathfolder {
    short path;
    std::string full;
    std::vector<kiv::plat::DirEntry> entries;
    size_t next;
};

extern "C" KIV_EXPORT kiv_pathfolder *path_folder_open_internal(short path)
{
    std::string full = kiv::files::folder_of(path);
    if (path == 0 || full.empty())
        return nullptr;
    auto *f = new kiv_pathfolder{path, full, {}, 0};
    if (!kiv::plat::folder_list(full, &f->entries)) {
        delete f;
        return nullptr;
    }
    return f;
}

extern "C" KIV_EXPORT kiv_int32 path_folder_next_internal(kiv_pathentry *entry, kiv_pathfolder *f)
{
    if (!f || !entry)
        return 0;
    while (f->next < f->entries.size()) {
        const kiv::plat::DirEntry &e = f->entries[f->next++];
        // A name too long for the entry is skipped, not shortened, since a cut name would match no
        // file.
        if (e.name.size() >= KIV_FILENAME_MAX)
            continue;
        std::memcpy(entry->name, e.name.c_str(), e.name.size() + 1);
        entry->flags = e.is_dir ? 1 : 0;
        entry->type = KIV_TYPE_FOLDER;
        // Reads the name copied above, so that copy must come first. A file of unknown type is
        // still returned, with type 0.
        if (!e.is_dir && fileformat_sniffname(entry->name, f->path, &entry->type) != 0)
            entry->type = 0;
        return 1;
    }
    return 0;
}

extern "C" KIV_EXPORT kiv_uint32 path_entry_gettype(const kiv_pathentry *entry)
{
    return entry ? entry->type : 0;
}

extern "C" KIV_EXPORT void path_closefolder(kiv_pathfolder *f)
{
    delete f;
}
