// Files by name and path id over the native file calls.
// minimal: the search path replaces this. Path id 0 takes the name as a full
// path (or relative to the working folder); other ids name folders entered
// with path_new_from_folder_min, under which only bare names are accepted.
#include "files/path_files_min.h"

#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace {

std::mutex g_lock;
std::vector<std::string> g_folders; // path id i + 1

bool bare_name(const char *name)
{
    if (!name || !*name || name[0] == '.')
        return false;
    for (const char *p = name; *p; p++)
        if (*p == '/' || *p == '\\' || static_cast<unsigned char>(*p) < 0x20)
            return false;
    return std::strlen(name) < 256;
}

} // namespace

extern "C" KIV_EXPORT kiv_err path_topathname_min(short path, const char *name, char *buf, size_t size)
{
    if (!name || !buf || size == 0)
        return KIV_ERR_INVALID_PTR;
    std::string full;
    if (path == 0) {
        full = name;
    } else {
        std::lock_guard<std::mutex> g(g_lock);
        if (path < 0 || size_t(path) > g_folders.size() || !bare_name(name))
            return KIV_ERR_GENERIC;
        full = g_folders[size_t(path) - 1] + "/" + name;
    }
    if (full.empty() || full.size() + 1 > size)
        return KIV_ERR_GENERIC;
    std::memcpy(buf, full.c_str(), full.size() + 1);
    return KIV_ERR_NONE;
}

extern "C" KIV_EXPORT short path_new_from_folder_min(const char *folder)
{
    if (!folder || !*folder)
        return -1;
    std::string f(folder);
    while (f.size() > 1 && f.back() == '/')
        f.pop_back();
    std::lock_guard<std::mutex> g(g_lock);
    for (size_t i = 0; i < g_folders.size(); i++)
        if (g_folders[i] == f)
            return short(i + 1);
    if (g_folders.size() >= 32000)
        return -1;
    g_folders.push_back(f);
    return short(g_folders.size());
}

extern "C" KIV_EXPORT kiv_err path_opensysfile(const char *name, short path, kiv_filehandle *fh, int perm)
{
    if (!fh)
        return KIV_ERR_INVALID_PTR;
    *fh = nullptr;
    char full[4096];
    if (path_topathname_min(path, name, full, sizeof full) != 0)
        return KIV_ERR_GENERIC;
    return sysfile_openpath(full, perm, fh) == 0 ? KIV_ERR_NONE : KIV_ERR_GENERIC;
}

extern "C" KIV_EXPORT kiv_err path_createsysfile(const char *name, short path, kiv_uint32 type, kiv_filehandle *fh)
{
    (void)type; // no file types on this platform
    if (!fh)
        return KIV_ERR_INVALID_PTR;
    *fh = nullptr;
    char full[4096];
    if (path_topathname_min(path, name, full, sizeof full) != 0)
        return KIV_ERR_GENERIC;
    if (sysfile_createpath(full, KIV_RW_PERM, fh) != 0) {
        *fh = nullptr;
        return KIV_ERR_GENERIC;
    }
    return KIV_ERR_NONE;
}

extern "C" KIV_EXPORT kiv_err path_deletefile(const char *name, short path)
{
    char full[4096];
    if (path_topathname_min(path, name, full, sizeof full) != 0)
        return KIV_ERR_GENERIC;
    return std::remove(full) == 0 ? KIV_ERR_NONE : KIV_ERR_GENERIC;
}

extern "C" KIV_EXPORT kiv_err path_movefile(short srcpath, const char *srcname, short dstpath, const char *dstname)
{
    char from[4096], to[4096];
    if (path_topathname_min(srcpath, srcname, from, sizeof from) != 0 ||
        path_topathname_min(dstpath, dstname, to, sizeof to) != 0)
        return KIV_ERR_GENERIC;
    return std::rename(from, to) == 0 ? KIV_ERR_NONE : KIV_ERR_GENERIC;
}
