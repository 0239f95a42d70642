// Externals: modules ending ".kve64" loaded with dlopen from the folder the
// lookup found, their entry point run once; the record of files that failed
// in this main-thread pass; loading a class by name.
#include <kiv/kiv_defer.h>
#include <kiv/kiv_dictionary.h>
#include <kiv/kiv_dictobj.h>
#include <kiv/kiv_external.h>
#include <kiv/kiv_fileformat.h>
#include <kiv/kiv_hashtab.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_path.h>
#include <kiv/kiv_post.h>
#include <kiv/kiv_receiver.h>
#include <kiv/kiv_strutil.h>
#include <kiv/kiv_symbol.h>

#include <dlfcn.h>
#include <elf.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "files/external_private.h"
#include "collectives/xpcoll.h"
#include "kernel/hooks.h"
#include "platform/kiv_platform.h"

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
        return xpcoll_loadexternal(filename, classname, path);
    if (external_failed_contains(path, filename))
        return KIV_ERR_GENERIC;
    char full[KIV_PATH_MAX];
    if (path_topotentialname(path, filename, full, 1) != 0) {
        // never recorded: there is no such file
        error("Error %d loading external %s\n", ENOENT, cls);
        return KIV_ERR_GENERIC;
    }
    // only a regular file: the loader would wait forever on a FIFO
    if (const int fd = kiv::plat::file_open(full, true, false, false, false); fd >= 0) {
        kiv::plat::file_close(fd);
    } else {
        const int code = errno;
        error("%s: %s", full, kiv::plat::file_open_failure());
        error("Error %d loading external %s\n", code, cls);
        external_failed_add(path, filename);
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

void external_filename(const char *classname, char *file, size_t size)
{
    if (!file || size == 0)
        return;
    char listed[KIV_FILENAME_MAX];
    nametab_filename(listed, gensym(classname ? classname : ""));
    if (fileformat_suffixtotype(listed))
        std::snprintf(file, size, "%s", listed);
    else
        std::snprintf(file, size, "%s%s", listed, fileformat_typetosuffix(KIV_TYPE_EXTERNAL));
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
    external_filename(name->name, file, sizeof file);
    path_name_fixencoding(file);
    short path = 0;
    kiv_uint32 type = 0;
    if (locatefile_extended(file, &path, &type, types, kiv_int32(sizeof types / sizeof types[0])) != 0)
        return KIV_ERR_GENERIC;
    if (type != KIV_TYPE_EXTERNAL)
        return KIV_ERR_GENERIC;
    kiv_symbol *listed = nullptr;
    nametab_classforfile(file, &listed);
    char cls[KIV_FILENAME_MAX];
    std::snprintf(cls, sizeof cls, "%s", listed ? listed->name : name->name);
    return external_load(file, path, cls);
}

// ---- object properties ----

namespace {

using PropTable = std::unordered_map<kiv_symbol *, kiv_symbol *>;

std::mutex g_props_lock;
std::unordered_map<kiv_symbol *, PropTable> *g_props = nullptr;

// The bytes of an ELF section of that name: false when the file is no 64-bit
// ELF file or has no such section.
bool read_section(const char *file, const char *section, std::string *out)
{
    const int fd = kiv::plat::file_open(file, true, false, false, false);
    if (fd < 0)
        return false;
    // count bytes at an offset, whole
    auto read_at = [fd](uint64_t at, void *to, size_t count) {
        return kiv::plat::file_seek(fd, int64_t(at), 0) == int64_t(at) &&
               kiv::plat::file_read(fd, to, int64_t(count)) == int64_t(count);
    };
    struct Closer {
        int fd;
        ~Closer() { kiv::plat::file_close(fd); }
    } closer{fd};
    Elf64_Ehdr eh{};
    if (!read_at(0, &eh, sizeof eh) || std::memcmp(eh.e_ident, ELFMAG, SELFMAG) != 0 ||
        eh.e_ident[EI_CLASS] != ELFCLASS64 || eh.e_shentsize != sizeof(Elf64_Shdr) || eh.e_shnum == 0 ||
        eh.e_shstrndx >= eh.e_shnum)
        return false;
    std::vector<Elf64_Shdr> sh(eh.e_shnum);
    if (!read_at(eh.e_shoff, sh.data(), sh.size() * sizeof(Elf64_Shdr)))
        return false;
    const Elf64_Shdr &names = sh[eh.e_shstrndx];
    constexpr uint64_t kMax = 1 << 20;
    if (names.sh_size > kMax)
        return false;
    std::string strtab(names.sh_size, '\0');
    if (!read_at(names.sh_offset, strtab.data(), strtab.size()))
        return false;
    for (const Elf64_Shdr &s : sh) {
        if (s.sh_name >= strtab.size() || std::strcmp(strtab.c_str() + s.sh_name, section) != 0)
            continue;
        if (s.sh_type == SHT_NOBITS || s.sh_size == 0 || s.sh_size > kMax)
            return false;
        out->assign(s.sh_size, '\0');
        if (!read_at(s.sh_offset, out->data(), out->size()))
            return false;
        out->resize(std::strlen(out->c_str())); // up to its terminating 0
        return true;
    }
    return false;
}

void fill_properties(kiv_symbol *name, short path, PropTable *table)
{
    char file[KIV_FILENAME_MAX];
    std::snprintf(file, sizeof file, "%s", name->name);
    if (path == 0) {
        if (fileformat_suffixtotype(file) != KIV_TYPE_EXTERNAL)
            external_filename(name->name, file, sizeof file);
        path_name_fixencoding(file);
        const kiv_uint32 type = KIV_TYPE_EXTERNAL;
        kiv_uint32 found = 0;
        if (xpcoll_locatefile(file, &path, &found, &type, 1) != 0) {
            void *project = kiv::kernel_hooks.context_project();
            kiv_err e = project ? kiv::kernel_hooks.project_locatefile(project, file, &path, &found, &type, 1, nullptr, 0)
                                : locatefile_search(file, &path, &found, &type, 1, 0);
            if (e != 0)
                return;
        }
    }
    char full[KIV_PATH_MAX];
    std::string bytes;
    if (path_topotentialname(path, file, full, 1) != 0 || !read_section(full, "OSLOBJECTPROPERTIES", &bytes) ||
        bytes.empty())
        return;
    kiv_dictionary *d = nullptr;
    if (dictobj_dictionaryfromstring(&d, bytes.c_str(), 1, nullptr) != 0 || !d)
        return;
    kiv_atom_long n = 0;
    kiv_symbol **keys = nullptr;
    if (dictionary_getkeys_ordered(d, &n, &keys) == 0) {
        for (kiv_atom_long i = 0; i < n; i++) {
            kiv_symbol *v = nullptr;
            if (dictionary_getsym(d, keys[i], &v) == 0 && v)
                (*table)[keys[i]] = v;
        }
        dictionary_freekeys(d, n, keys);
    }
    object_free(d);
}

}  // namespace

extern "C" KIV_EXPORT kiv_symbol *external_getobjectproperty(kiv_symbol *name, short path, kiv_symbol *key)
{
    if (!name || !name->name || !*name->name || !key)
        return nullptr;
    std::lock_guard<std::mutex> g(g_props_lock);
    if (!g_props)
        g_props = new std::unordered_map<kiv_symbol *, PropTable>;
    // files of one name in other folders have properties of their own
    kiv_symbol *cachekey = name;
    if (path != 0)
        cachekey = gensym((std::string(name->name) + "@" + std::to_string(path)).c_str());
    auto it = g_props->find(cachekey);
    if (it == g_props->end()) {
        it = g_props->emplace(cachekey, PropTable{}).first;
        fill_properties(name, path, &it->second);
    }
    auto v = it->second.find(key);
    return v == it->second.end() ? nullptr : v->second;
}

// ---- versions of the maker's externals ----

namespace {

std::mutex g_version_lock;
std::string g_appversion = "8.0.0";

}  // namespace

extern "C" KIV_EXPORT void external_setappversion(const char *version)
{
    std::lock_guard<std::mutex> g(g_version_lock);
    g_appversion = version ? version : "";
}

// A factory external carries "oslfactoryexternal" "yes" and its "version"
// among its object properties.
extern "C" KIV_EXPORT kiv_int32 external_checkversion(const char *name, short path, const char *classname,
                                                      kiv_int32 postit)
{
    if (!name || !*name)
        return 0;
    kiv_symbol *file = gensym(name);
    kiv_symbol *factory = external_getobjectproperty(file, path, gensym("oslfactoryexternal"));
    kiv_symbol *version = external_getobjectproperty(file, path, gensym("version"));
    if (!factory || std::strcmp(factory->name, "yes") != 0 || !version)
        return 0;
    std::string app;
    {
        std::lock_guard<std::mutex> g(g_version_lock);
        app = g_appversion;
    }
    int r = semver_checknewer(app.c_str(), version->name);
    if (r < 0 && postit)
        post("%s: external version %s is older than the application (%s)", classname && *classname ? classname : name,
             version->name, app.c_str());
    return r;
}

// ---- this subsystem's shutdown steps ----

extern "C" KIV_EXPORT void files_shutdown(void)
{
    dialogpaths_write();
    path_deleteatexit_run();
    external_unloadall();
}
