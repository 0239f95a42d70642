// Folder and file calls by path id: copying and deleting folders, temporary
// copies, file information, modification dates, the native-name tests and
// the enumeration under its short names.
#include <kiv/kiv_fileformat.h>
#include <kiv/kiv_path.h>
#include <kiv/kiv_post.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

#include "files/files_private.h"
#include "platform/posix_folders.h"

using namespace kiv::files;

namespace {

// The full name of a path id and a name; a null or empty name means the
// folder itself.
bool full_name(short path, const char *name, std::string *out, bool must_exist)
{
    char buf[KIV_PATH_MAX];
    // With no name the result is the folder itself. Path 0 then fails instead of meaning the
    // default folder, and must_exist is not looked at, so callers that need a real folder test
    // is_dir themselves.
    if (!name || !*name) {
        *out = folder_of(path);
        return path != 0 && !out->empty();
    }
    // Check 1 makes the call fail when the file is not on the disk; 0 accepts a name that is still
    // to be created.
    if (path_topotentialname(path, name, buf, must_exist ? 1 : 0) != KIV_ERR_NONE)
        return false;
    *out = buf;
    return true;
}

void fill_info(kiv_fileinfo *info, const std::string &full, const char *name)
{
    kiv::plat::FileStat st = kiv::plat::file_stat(full);
    kiv_fileinfo r{};
    r.moddate = unix_to_1904(st.mtime);
    r.size = int64_t(st.size);
    if (st.is_dir) {
        r.type = KIV_TYPE_FOLDER;
        r.flags = KIV_FILEINFO_FOLDER;
    } else {
        short folder = 0;
        char file[KIV_PATH_MAX];
        // The suffix decides first, and the file is sniffed just when the suffix gives 0. Sniffing
        // takes a name and a path id, so the full name is split again, which also enters its
        // folder in the path table.
        r.type = fileformat_suffixtotype(name);
        if (!r.type && path_frompotentialpathname(full.c_str(), &folder, file) == KIV_ERR_NONE)
            fileformat_sniffname(file, folder, &r.type);
    }
    *info = r;
}

} // namespace

extern "C" KIV_EXPORT kiv_err path_copyfolder(short srcpath, const char *srcname, short dstpath, const char *dstname)
{
    std::string from, to;
    if (!full_name(srcpath, srcname, &from, true) || !kiv::plat::file_stat(from).is_dir)
        return KIV_ERR_GENERIC;
    const char *last = path_lastcomponent(from.c_str());
    // A null or empty dstname takes the source's last component: /a/b copied into /c becomes /c/b.
    // The target need not exist yet.
    if (!full_name(dstpath, dstname && *dstname ? dstname : last, &to, false))
        return KIV_ERR_GENERIC;
    return kiv::plat::folder_copy_tree(from, to) ? KIV_ERR_NONE : KIV_ERR_GENERIC;
}

extern "C" KIV_EXPORT kiv_err path_deletefolder(short path, const char *name)
{
    std::string full;
    if (!full_name(path, name, &full, true) || !kiv::plat::file_stat(full).is_dir)
        return KIV_ERR_GENERIC;
    // the root and the program's fixed folders are never deleted with their contents
    short id = folder_enter(full);
    if (full == "/" || (id && path_isspecialfolder(id))) {
        error("path_deletefolder: %s: refusing to delete a system folder", full.c_str());
        return KIV_ERR_GENERIC;
    }
    // This test has to come before the tree removal below, since the is_dir test above also lets a
    // link to a folder through.
    if (kiv::plat::entry_is_link(full)) // a link to a folder: only the link goes
        return kiv::plat::file_remove(full) ? KIV_ERR_NONE : KIV_ERR_GENERIC;
    return kiv::plat::folder_remove_tree(full) ? KIV_ERR_NONE : KIV_ERR_GENERIC;
}

extern "C" KIV_EXPORT kiv_err path_fileinfo_internal(kiv_fileinfo *info, short path, const char *name)
{
    if (!info || !name || !*name)
        return KIV_ERR_INVALID_PTR;
    std::string full;
    if (path == 0 && name[0] != '/') {
        // the name alone: looked up as the search does
        char found[KIV_PATH_MAX];
        short at = 0;
        // locatefile_search writes the found name back, so it gets a writable copy in a full-sized
        // buffer; the length test keeps the strcpy inside it.
        if (std::strlen(name) >= sizeof found)
            return KIV_ERR_GENERIC;
        std::strcpy(found, name);
        // The full name is built from the name as found, whose case may differ from the one asked
        // for. A positive id, a collective's volume, has no folder, so full_name fails for it and
        // the call returns an error.
        if (locatefile_search(found, &at, nullptr, nullptr, 0, 0) != KIV_ERR_NONE || !full_name(at, found, &full, true))
            return KIV_ERR_GENERIC;
    } else if (!full_name(path, name, &full, true)) {
        return KIV_ERR_GENERIC;
    }
    fill_info(info, full, path_lastcomponent(full.c_str()));
    return KIV_ERR_NONE;
}

extern "C" KIV_EXPORT kiv_err path_fileinfo(short path, const char *name)
{
    std::string full;
    // Existence is tested and nothing is filled in. Unlike in path_fileinfo_internal, a relative
    // name with path 0 is taken in the default folder and not along the search path.
    return name && *name && full_name(path, name, &full, true) ? KIV_ERR_NONE : KIV_ERR_GENERIC;
}

extern "C" KIV_EXPORT kiv_err path_getattributesex_native(const char *syspath, kiv_fileinfo *attrs)
{
    if (!syspath || !attrs)
        return KIV_ERR_INVALID_PTR;
    // A relative name is refused, so the answer does not depend on the current folder.
    if (syspath[0] != '/' || !kiv::plat::file_stat(syspath).exists)
        return KIV_ERR_GENERIC;
    fill_info(attrs, syspath, path_lastcomponent(syspath));
    return KIV_ERR_NONE;
}

extern "C" KIV_EXPORT kiv_int32 path_fileexists_native(const char *syspath)
{
    return syspath && syspath[0] == '/' && kiv::plat::file_stat(syspath).exists ? 1 : 0;
}

extern "C" KIV_EXPORT kiv_int32 path_name_isfolder(const char *syspath)
{
    return syspath && syspath[0] == '/' && kiv::plat::file_stat(syspath).is_dir ? 1 : 0;
}

extern "C" KIV_EXPORT kiv_err path_setfilemoddate(const char *name, short path, kiv_uint32 date)
{
    std::string full;
    if (!name || !full_name(path, name, &full, true))
        return KIV_ERR_GENERIC;
    // The date counts seconds from 1904, so 2082844800 becomes Unix time 0. Widening to 64 bits
    // first lets an earlier date go negative instead of wrapping.
    const int64_t unix_time = int64_t(date) - 2082844800LL;
    return kiv::plat::file_set_mtime(full, unix_time) ? KIV_ERR_NONE : KIV_ERR_GENERIC;
}

extern "C" KIV_EXPORT kiv_err path_getpatchertype(const char *name, short path, kiv_uint32 *type)
{
    kiv_uint32 t = 0;
    if (!name || fileformat_sniffname(name, path, &t) != KIV_ERR_NONE)
        return KIV_ERR_GENERIC;
    // Other types count as a failure and leave *type as it was.
    if (t != KIV_TYPE_JSON && t != KIV_TYPE_KIVB && t != KIV_TYPE_TEXT)
        return KIV_ERR_GENERIC;
    if (type)
        *type = t;
    return KIV_ERR_NONE;
}

extern "C" KIV_EXPORT kiv_int32 path_findexternal(short path, const char *name, kiv_int32 flag)
{
    (void)flag;
    std::string full;
    if (!name || !full_name(path, name, &full, true) || !kiv::plat::file_stat(full).is_dir)
        return 0;
    // a bundle folder (".kvo") stands for an external object, not a folder
    const size_t n = std::strlen(name);
    // Case is ignored, so "Gain.KVO" gives 0 while an ordinary folder gives 1. The length test
    // keeps name + n - 4 within the string; an empty name, meaning the folder itself, gives 1.
    return n >= 4 && kiv::files::lower(name + n - 4) == ".kvo" ? 0 : 1;
}

extern "C" KIV_EXPORT kiv_pathfolder *path_openfolder(short path)
{
    return path_folder_open_internal(path);
}

extern "C" KIV_EXPORT kiv_int32 path_foldernextfile(kiv_pathfolder *folder, kiv_uint32 *type, char *name)
{
    kiv_pathentry e;
    if (!path_folder_next_internal(&e, folder))
        return 0;
    if (type)
        *type = e.type;
    // No size is passed, so the caller's buffer must have room for the longest name an entry can
    // hold.
    if (name)
        std::strcpy(name, e.name);
    return 1;
}
