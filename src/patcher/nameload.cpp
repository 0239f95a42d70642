// Loading patcher files by name: found along the search path among the
// patcher types, loaded with a running load number and the arguments, and
// with the reuse flag answered by the patcher already loaded from that file.
#include "patcher/nameload.h"

#include <kiv/kiv_atom.h>
#include <kiv/kiv_fileformat.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_patcher.h>
#include <kiv/kiv_path.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace {

struct Loaded {
    std::string file; // folder id and name
    void *patcher;
};

std::recursive_mutex g_lock; // a load may load again
std::vector<Loaded> *g_loaded = new std::vector<Loaded>; // kept for the program's life
std::atomic<kiv_atom_long> g_loads{0};

} // namespace

extern "C" KIV_EXPORT void *nameload_unique(const char *name, kiv_atom_long ac, kiv_atom *av, char visible,
                                             char unique)
{
    (void)visible; // no windows to show yet
    if (!name || !name[0] || std::strlen(name) > 2047)
        return nullptr;
    static const kiv_uint32 types[] = {KIV_TYPE_JSON};
    char file[KIV_PATH_MAX];
    short path = 0;
    kiv_uint32 type = 0;
    std::snprintf(file, sizeof file, "%s", name);
    if (locatefile_extended(file, &path, &type, types, 1) != 0) {
        std::snprintf(file, sizeof file, "%s.kivpat", name);
        if (locatefile_extended(file, &path, &type, types, 1) != 0)
            return nullptr;
    }
    const std::string key = std::to_string(path) + ":" + file;
    std::lock_guard<std::recursive_mutex> g(g_lock);
    if (unique) {
        for (const Loaded &l : *g_loaded)
            if (l.file == key && !object_isnogood(l.patcher))
                return l.patcher;
    }
    kiv_atom args[10];
    atom_setlong(&args[0], nameload_nextinstance());
    for (int i = 1; i < 10; i++) {
        if (av && i - 1 < ac)
            args[i] = av[i - 1];
        else
            atom_setlong(&args[i], 0);
    }
    // the loader takes the arguments as "#1" on: the instance number stays ours
    void *p = jpatcher_load_namespace(file, path, 9, args + 1, nullptr);
    if (p) {
        std::erase_if(*g_loaded, [](const Loaded &l) { return object_isnogood(l.patcher); });
        g_loaded->push_back({key, p});
    }
    return p;
}

extern "C" KIV_EXPORT kiv_atom_long nameload_nextinstance(void)
{
    return g_loads.fetch_add(1) + 1;
}
