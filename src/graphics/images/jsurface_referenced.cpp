// Surfaces shared by file: one surface per file name and path id, found in a
// table under the key "<name>_<path id>" while it lives.
//
// The table holds no uses. A surface leaves it when it is disposed; a lookup
// that meets a surface whose last use is being released at that moment
// takes no use of it and loads the file again, and the disposal then removes
// only its own entry. One lock covers the table and these two steps.
#include "graphics/context/jgraphics_internal.h"
#include "graphics/context/jgraphics_private.h"

#include <kiv/kiv_hashtab.h>
#include <kiv/kiv_path.h>
#include <kiv/kiv_symbol.h>

#include <cstdio>
#include <mutex>

namespace {

std::mutex g_lock;
kiv_hashtab *g_table = nullptr; // made on first use, kept for good

kiv_hashtab *table()
{
    if (!g_table)
        g_table = hashtab_new(0);
    return g_table;
}

// One more use, unless the last one is already gone.
bool take_use(kiv_jsurface *s)
{
    uint32_t n = s->count.load(std::memory_order_relaxed);
    while (n > 0)
        if (s->count.compare_exchange_weak(n, n + 1, std::memory_order_acq_rel))
            return true;
    return false;
}

} // namespace

namespace kiv::graphics {

void referenced_forget(kiv_jsurface *s)
{
    if (!s->cacheKey)
        return;
    std::lock_guard<std::mutex> held(g_lock);
    void *found = nullptr;
    if (g_table && hashtab_lookup(g_table, s->cacheKey, &found) == 0 && found == s)
        hashtab_chuckkey(g_table, s->cacheKey);
    s->cacheKey = nullptr;
}

} // namespace kiv::graphics

extern "C" KIV_EXPORT kiv_jsurface *jgraphics_image_surface_create_referenced(const char *filename, short path)
{
    if (!filename)
        return nullptr;
    char text[KIV_PATH_MAX + 16];
    std::snprintf(text, sizeof text, "%s_%d", filename, int(path));
    kiv_symbol *key = gensym(text);
    {
        std::lock_guard<std::mutex> held(g_lock);
        void *found = nullptr;
        kiv_hashtab *t = table();
        if (t && hashtab_lookup(t, key, &found) == 0 && found && take_use(static_cast<kiv_jsurface *>(found)))
            return static_cast<kiv_jsurface *>(found);
    }
    kiv_jsurface *s = jgraphics_image_surface_create_from_file(filename, path);
    if (!s)
        return nullptr;
    std::lock_guard<std::mutex> held(g_lock);
    void *found = nullptr;
    kiv_hashtab *t = table();
    if (t && hashtab_lookup(t, key, &found) == 0 && found && take_use(static_cast<kiv_jsurface *>(found))) {
        // another thread loaded it meanwhile: share that one
        jgraphics_surface_destroy(s);
        return static_cast<kiv_jsurface *>(found);
    }
    if (t) {
        // an entry left by a surface being disposed goes first: the store
        // would release the value it replaces as an object
        hashtab_chuckkey(t, key);
        s->cacheKey = key;
        hashtab_storeflags(t, key, s, 0);
    }
    return s;
}
