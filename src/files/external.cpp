// Externals: modules ending ".kve64" loaded with dlopen from the folder the
// lookup found, their entry point run once; the record of files that failed
// in this main-thread pass; loading a class by name.
#include <kiv/kiv_defer.h>
#include <kiv/kiv_external.h>
#include <kiv/kiv_fileformat.h>
#include <kiv/kiv_hashtab.h>
#include <kiv/kiv_path.h>
#include <kiv/kiv_post.h>
#include <kiv/kiv_symbol.h>

#include <dlfcn.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

#include "files/external_private.h"
#include "files/files_seams.h"

namespace {

kiv_hashtab *s_external_failed = nullptr;

struct Loading {
    kiv_symbol *file = nullptr; // without the suffix
    short path = 0;
    bool active = false;
};

Loading g_current;               // main thread only
std::mutex g_modules_lock;
std::vector<void *> g_modules;   // kept until external_unloadall

bool full_name(short path, const char *name, kiv_symbol **key)
{
    char full[KIV_PATH_MAX];
    if (!name || path_topotentialname(path, name, full, 1) != 0)
        return false;
    *key = gensym(full);
    return true;
}

}  // namespace

// ---- failed externals ----

extern "C" KIV_EXPORT kiv_int32 external_failed_contains(short path, const char *name)
{
    kiv_symbol *key;
    if (!s_external_failed || !full_name(path, name, &key))
        return 0;
    kiv_atom_long v = 0;
    return hashtab_lookuplong(s_external_failed, key, &v) == 0 && v != 0 ? 1 : 0;
}

extern "C" KIV_EXPORT void external_failed_add(short path, const char *name)
{
    if (!s_external_failed) {
        s_external_failed = hashtab_new(0);
        if (s_external_failed)
            hashtab_flags(s_external_failed, 2);
    }
    kiv_symbol *key;
    if (!s_external_failed || !full_name(path, name, &key))
        return;
    hashtab_storeflags(s_external_failed, key, reinterpret_cast<void *>(kiv_ptr_int(1)), 0);
    defer_low(s_external_failed, external_failed_clear, nullptr, 0, nullptr);
}

extern "C" KIV_EXPORT void external_failed_clear(void *x, kiv_symbol *s, short ac, kiv_atom *av)
{
    (void)x;
    (void)s;
    (void)ac;
    (void)av;
    if (s_external_failed)
        hashtab_clear(s_external_failed);
}

// ---- loading ----

extern "C" KIV_EXPORT kiv_int32 external_currentload(kiv_symbol **filename, short *path)
{
    if (filename)
        *filename = g_current.active ? g_current.file : nullptr;
    if (path)
        *path = g_current.active ? g_current.path : short(0);
    return g_current.active ? 1 : 0;
}

extern "C" KIV_EXPORT kiv_err external_load(const char *filename, short path, char *classname)
{
    if (!filename || !*filename)
        return KIV_ERR_GENERIC;
    char cls[KIV_FILENAME_MAX];
    if (classname && *classname) {
        std::snprintf(cls, sizeof cls, "%s", classname);
    } else {
        std::snprintf(cls, sizeof cls, "%s", filename);
        kiv_uint32 t = KIV_TYPE_EXTERNAL;
        fileformat_lookup(cls, &t, 1, 0);
        if (classname)
            std::strcpy(classname, cls);
    }
    if (path > 0)
        return files_xpcoll_loadexternal_seam(filename, path, classname);
    if (external_failed_contains(path, filename))
        return KIV_ERR_GENERIC;
    char full[KIV_PATH_MAX];
    if (path_topotentialname(path, filename, full, 1) != 0) {
        // never recorded: there is no such file
        error("Error %d loading external %s\n", ENOENT, cls);
        return KIV_ERR_GENERIC;
    }
    // full is absolute (it holds a "/"), so dlopen takes exactly this file
    errno = 0;
    void *h = dlopen(full, RTLD_NOW | RTLD_LOCAL);
    if (!h) {
        int code = errno ? errno : ENOEXEC;
        const char *why = dlerror();
        cpost("%s\n", why ? why : full);
        error("Error %d loading external %s\n", code, cls);
        external_failed_add(path, filename);
        return KIV_ERR_GENERIC;
    }
    auto entry = reinterpret_cast<kiv_ext_main_fn>(dlsym(h, "ext_main"));
    if (!entry)
        entry = reinterpret_cast<kiv_ext_main_fn>(dlsym(h, "main"));
    if (!entry) {
        error("invalid external %s, undefined ext_main or main\n", cls);
        dlclose(h);
        external_failed_add(path, filename);
        return KIV_ERR_GENERIC;
    }
    {
        std::lock_guard<std::mutex> g(g_modules_lock);
        g_modules.push_back(h);
    }
    char bare[KIV_FILENAME_MAX];
    std::snprintf(bare, sizeof bare, "%s", filename);
    kiv_uint32 t = KIV_TYPE_EXTERNAL;
    fileformat_lookup(bare, &t, 1, 0);
    Loading saved = g_current;
    g_current = Loading{gensym(bare), path, true};
    entry(nullptr);
    g_current = saved;
    return KIV_ERR_NONE;
}

extern "C" KIV_EXPORT void external_unloadall(void)
{
    std::vector<void *> list;
    {
        std::lock_guard<std::mutex> g(g_modules_lock);
        list.swap(g_modules);
    }
    for (auto it = list.rbegin(); it != list.rend(); ++it)
        dlclose(*it);
}

kiv_err external_loadbyname(kiv_symbol *name)
{
    // class_loadbyname has already refused names that are not bare
    if (!name || !name->name || !*name->name)
        return KIV_ERR_GENERIC;
    static const kiv_uint32 types[] = {
        KIV_TYPE_EXTERNAL, KIV_TYPE_JSON, KIV_TYPE_KIVB, KIV_TYPE_TEXT, KIV_FOURCC('P', 'l', 'x', 'X'),
        KIV_TYPE_PROJECT,  KIV_FOURCC('k', 'Z', 'i', 'p'), KIV_FOURCC('k', 'L', 's', 'n'),
        KIV_FOURCC('k', 'P', 'a', 'k')};
    char file[KIV_FILENAME_MAX];
    files_nametab_filename_seam(name->name, file, sizeof file);
    path_name_fixencoding(file);
    short path = 0;
    kiv_uint32 type = 0;
    if (locatefile_extended(file, &path, &type, types, kiv_int32(sizeof types / sizeof types[0])) != 0)
        return KIV_ERR_GENERIC;
    if (type != KIV_TYPE_EXTERNAL)
        return KIV_ERR_GENERIC;
    char cls[KIV_FILENAME_MAX];
    files_nametab_classforfile_seam(file, cls, sizeof cls);
    return external_load(file, path, cls);
}
