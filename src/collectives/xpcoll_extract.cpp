// Copies out of collectives: the process's temporary folder (one per user and
// program, private, held by a lock for the run's life), a collective's own
// folder in it, support libraries, copied entries, externals loaded from a
// copy, and the decryptor of an entry.
//
// A name that becomes a file name is one component; a file is written new and
// renamed over the old name, and a module loaded from a full name is never
// written again (truncating a mapped module faults the program).
#include "collectives/xpcoll.h"

#include <kiv/kiv_eventcontext.h>
#include <kiv/kiv_external.h>
#include <kiv/kiv_fileformat.h>
#include <kiv/kiv_legacy.h>
#include <kiv/kiv_notify.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_path.h>
#include <kiv/kiv_post.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_sysmem.h>

#include "files/files_shared.h"
#include "kernel/hooks.h"
#include "platform/posix_folders.h"
#include "platform/utf8.h"

#include <dirent.h>
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr const char *kLockName = ".lock";

struct Temp {
    std::string folder;  // full name, no "/" at its end; empty when there is none
    short id = 0;
    int lock = -1;
    std::set<std::string> loaded;      // modules loaded from the folder
    std::vector<std::string> pending;  // support libraries not loaded yet
};

Temp &temp()
{
    static Temp t;
    return t;
}

// The program file's name, cut at its last ".".
std::string program_name()
{
    char exe[KIV_PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    std::string base = "kiv";
    if (n > 0) {
        exe[n] = 0;
        const char *slash = std::strrchr(exe, '/');
        base = slash ? slash + 1 : exe;
    }
    if (const size_t dot = base.rfind('.'); dot != std::string::npos && dot > 0)
        base.resize(dot);
    return base;
}

// Deletes everything in a folder but its lock file, never following links.
void clear_contents(const std::string &dir)
{
    DIR *d = opendir(dir.c_str());
    if (!d)
        return;
    std::vector<std::string> names;
    while (dirent *ent = readdir(d))
        if (std::strcmp(ent->d_name, ".") != 0 && std::strcmp(ent->d_name, "..") != 0 &&
            std::strcmp(ent->d_name, kLockName) != 0)
            names.emplace_back(ent->d_name);
    closedir(d);
    for (const std::string &n : names) {
        const std::string full = dir + "/" + n;
        struct stat st {};
        if (lstat(full.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
            kiv::plat::folder_remove_tree(full);
        else
            unlink(full.c_str());
    }
}

}  // namespace

namespace kiv::coll {

bool one_component(const char *name)
{
    return kiv::files::bare_name(name);
}

void post_cantcreate(const char *name, const std::string &folder)
{
    error("error creating file '%s' in temporary folder '%s'\n", name ? name : "", folder.c_str());
}

// The whole of an entry: false when it does not open or read.
bool read_entry(kiv_xpcoll *x, kiv_xpcentry *e, std::string *bytes)
{
    kiv_filehandle f = nullptr;
    if (xpcoll_openentry(x, e, &f) != 0 || !f)
        return false;
    kiv_ptr_int size = 0;
    bool ok = sysfile_geteof(f, &size) == 0 && size >= 0;
    if (ok) {
        bytes->assign(size_t(size), '\0');
        kiv_ptr_int n = size;
        ok = sysfile_setpos(f, KIV_SYSFILE_FROMSTART, 0) == 0 && (size == 0 || sysfile_read(f, &n, bytes->data()) == 0) &&
             n == size;
    }
    sysfile_close(f);
    return ok;
}

// Writes bytes under a one-component name in a folder, unless a module was
// loaded from that name: false with the text posted.
bool write_copy(const std::string &folder, const char *name, const std::string &bytes)
{
    if (!one_component(name)) {
        post_cantcreate(name, folder);
        return false;
    }
    const std::string full = folder + "/" + name;
    if (temp().loaded.count(full))
        return true;
    if (!kiv::plat::file_write_replace(full, bytes.data(), bytes.size())) {
        post_cantcreate(name, folder);
        return false;
    }
    return true;
}

}  // namespace kiv::coll

namespace {

// Loads a support library so that an external needing it finds it by its
// name: false when it does not load yet.
bool preload(const std::string &full)
{
    if (temp().loaded.count(full))
        return true;
    if (!dlopen(full.c_str(), RTLD_NOW | RTLD_GLOBAL))
        return false;
    temp().loaded.insert(full);
    return true;
}

}  // namespace

namespace kiv::coll {

// Loads the support libraries written by an open pass, each library once the
// ones it needs are loaded.
void load_libraries()
{
    Temp &t = temp();
    bool progress = true;
    while (progress && !t.pending.empty()) {
        progress = false;
        for (auto it = t.pending.begin(); it != t.pending.end();) {
            if (preload(*it)) {
                it = t.pending.erase(it);
                progress = true;
            } else {
                ++it;
            }
        }
    }
    for (const std::string &full : t.pending) {
        dlopen(full.c_str(), RTLD_NOW | RTLD_GLOBAL);
        const char *why = dlerror();
        error("%s: can't load library: %s", full.c_str(), why ? why : "unknown");
    }
    t.pending.clear();
}

// The decryptor of an entry, over its open file: the decrypted file, or null
// (the open file is closed in every case).
kiv_filehandle decrypt(kiv_xpcoll *x, kiv_xpcentry *e, kiv_filehandle f)
{
    (void)x;
    // only a class the legacy creator lists: a name never loads an external
    void *o = newinstance(e->decryptor, 0, nullptr);
    kiv_handle h = nullptr;
    if (o) {
        if (kiv_method m = zgetfn(static_cast<kiv_object *>(o), gensym("decrypt")))
            reinterpret_cast<void *(*)(void *, kiv_filehandle, kiv_handle *)>(m)(o, f, &h);
        freeobject(o);
    }
    sysfile_close(f);
    kiv_filehandle plain = nullptr;
    if (!h || sysfile_openhandle(h, KIV_SYSFILE_DECRYPTED, &plain) != 0) {
        if (h)
            sysmem_freehandle(h);
        error("Unable to open entry %s", e->name->name);
        return nullptr;
    }
    return plain;
}

}  // namespace kiv::coll

using kiv::coll::one_component;
using kiv::coll::read_entry;
using kiv::coll::write_copy;

extern "C" {

KIV_EXPORT void xpcoll_inittempfolder(void)
{
    Temp &t = temp();
    if (t.lock >= 0) {
        // ours already this run
        clear_contents(t.folder);
        return;
    }
    t.folder.clear();
    t.id = 0;
    const std::string base = kiv::plat::folder_runtime();
    if (base.empty() || base[0] != '/') {
        error("xpcoll: Unable to GetTempPath().");
        return;
    }
    const std::string name = base + "/" + program_name() + "64-" + std::to_string(geteuid());
    for (const std::string &dir : {name, name + "-" + std::to_string(getpid())}) {
        // a link, another user's folder or one open to others is refused
        if (!kiv::plat::folder_make_private(dir))
            return;
        const int fd = kiv::plat::file_lock_exclusive(dir + "/" + kLockName);
        if (fd < 0)
            continue;  // another run of the program uses it
        t.lock = fd;
        t.folder = dir;
        clear_contents(dir);
        t.id = kiv::files::folder_enter(dir);
        return;
    }
}

KIV_EXPORT void xpcoll_cleartempfolder(void)
{
    Temp &t = temp();
    if (t.lock >= 0 && !t.folder.empty())
        kiv::plat::folder_remove_tree(t.folder);
    kiv::plat::file_unlock(t.lock);
    t.lock = -1;
    t.folder.clear();
    t.id = 0;
    t.loaded.clear();
    t.pending.clear();
}

// The process's temporary folder: its path id (0 when there is none) and full name.
KIV_EXPORT short xpcoll_processtempfolder(char *fullname)
{
    if (fullname)
        std::snprintf(fullname, KIV_PATH_MAX, "%s", temp().folder.c_str());
    return temp().id;
}

KIV_EXPORT short xpcoll_maketempfolder(kiv_xpcoll *x)
{
    const short parent = temp().id;
    if (!parent || !x)
        return 0;
    std::string name = x->name ? x->name->name : "";
    if (name.size() > 511)
        name.resize(511);
    if (const size_t dot = name.rfind('.'); dot != std::string::npos && dot > 0)
        name.resize(dot);
    char folder[KIV_FILENAME_MAX];
    std::snprintf(folder, sizeof folder, "%s_coll_%s", name.c_str(), symbol_unique()->name);
    if (!one_component(folder))
        std::snprintf(folder, sizeof folder, "collective_coll_%s", symbol_unique()->name);
    short id = 0;
    return path_createfolder(parent, folder, &id) == 0 ? id : 0;
}

KIV_EXPORT void xpcoll_extractlibrary(kiv_xpcoll *x, kiv_xpcentry *e)
{
    if (!x || !e)
        return;
    Temp &t = temp();
    if (!t.id) {
        error("xpcoll: no temp folder available.");
        return;
    }
    std::string bytes;
    if (!read_entry(x, e, &bytes)) {
        error("%s: can't read library %s", x->name->name, e->name->name);
        return;
    }
    if (write_copy(t.folder, e->lowername->name, bytes)) {
        const std::string full = t.folder + "/" + e->lowername->name;
        if (!t.loaded.count(full))
            t.pending.push_back(full);
    }
}

KIV_EXPORT kiv_err xpcoll_extractentry(kiv_xpcoll *x, kiv_xpcentry *e)
{
    if (!x || !e)
        return KIV_ERR_GENERIC;
    std::string bytes;
    if (!read_entry(x, e, &bytes))
        return KIV_ERR_GENERIC;
    const std::string folder = x->tempfolder ? kiv::files::folder_of(x->tempfolder) : std::string();
    if (folder.empty()) {
        error("error getting temporary path for '%s'\n", x->name ? x->name->name : "unknown");
        return KIV_ERR_GENERIC;
    }
    return write_copy(folder, e->name->name, bytes) ? KIV_ERR_NONE : KIV_ERR_GENERIC;
}

KIV_EXPORT kiv_err xpcoll_loadextractedexternal(const char *name, short path, char *classname)
{
    if (!name)
        return KIV_ERR_GENERIC;
    if (external_checkversion(name, path, classname, 0) == -1) {
        // a factory external older than the application: a newer one elsewhere
        char other[KIV_FILENAME_MAX];
        std::snprintf(other, sizeof other, "%s", name);
        const kiv_uint32 types[] = {KIV_TYPE_EXTERNAL};
        short where = 0;
        kiv_uint32 type = 0;
        // the project asking, found before the collective's load is left
        void *project = kiv::files::search_for_missing() ? kiv::kernel_hooks.context_project() : nullptr;
        // out of the collective's load, so that its own entry is not found again
        kiv_eventcontext *saved = eventcontext_set(nullptr);
        const kiv_err found = project ? kiv::kernel_hooks.project_locatefile(project, other, &where, &type, types, 1,
                                                                             nullptr, 0)
                                      : locatefile_search(other, &where, &type, types, 1, 1);
        eventcontext_set(saved);
        if (found == 0 && where <= 0 && where != path && external_checkversion(other, where, classname, 0) != -1)
            return external_load(other, where, classname);
    }
    const kiv_err e = external_load(name, path, classname);
    if (e == 0 && path == temp().id && path)
        temp().loaded.insert(temp().folder + "/" + name);
    return e;
}

KIV_EXPORT kiv_err xpcoll_loadexternal(const char *filename, char *classname, short volume)
{
    if (!filename || volume <= 0)
        return KIV_ERR_GENERIC;
    kiv_xpcoll *x = xpcoll_findbyvolume(volume);
    kiv_xpcentry *e = x ? xpcoll_findentry(x, gensym(filename), KIV_TYPE_EXTERNAL) : nullptr;
    std::string bytes;
    if (!e || !read_entry(x, e, &bytes))
        return KIV_ERR_GENERIC;
    Temp &t = temp();
    if (!t.id) {
        error("xpcoll: no temp folder available.");
        return KIV_ERR_GENERIC;
    }
    if (!kiv::utf8::valid(filename)) {
        error("xpcoll: can't convert filename to unicode!");
        return KIV_ERR_GENERIC;
    }
    if (!write_copy(t.folder, filename, bytes))
        return KIV_ERR_GENERIC;
    return xpcoll_loadextractedexternal(filename, t.id, classname) == 0 ? KIV_ERR_NONE : KIV_ERR_GENERIC;
}

}  // extern "C"
