// YAML files: the entry points bound, on first need, to the outside class
// "yaml" (name space "nobox") and its two methods.
#include <kiv/kiv_dictobj.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_symbol.h>

#include "containers/hooks.h"

#include <mutex>

namespace {

using ReadFn = kiv_err (*)(void *yaml, const char *name, short path, kiv_dictionary **d);
using WriteFn = kiv_err (*)(void *yaml, kiv_dictionary *d, const char *name, short path);

std::mutex g_lock;
void *g_yaml = nullptr;
ReadFn g_read = nullptr;
WriteFn g_write = nullptr;

void bind_locked()
{
    if (g_yaml)
        return;
    kiv_symbol *nobox = gensym("nobox");
    kiv_symbol *name = gensym("yaml");
    if (!class_findbyname(nobox, name))
        kiv::container_hooks.yaml_classinit();
    void *y = object_new(nobox, name);
    if (!y)
        return; // nothing held: the next call tries again
    g_yaml = y;
    g_read = reinterpret_cast<ReadFn>(zgetfn(y, gensym("dictionary_yamlread")));
    g_write = reinterpret_cast<WriteFn>(zgetfn(y, gensym("dictionary_yamlwrite")));
}

// Binds when not yet bound; fn gets the entry point in slot, the result is the
// yaml object it is called on.
template <class Fn> void *bound(const Fn &slot, Fn &fn)
{
    std::lock_guard<std::mutex> guard(g_lock);
    bind_locked();
    fn = slot;
    return g_yaml;
}

} // namespace

extern "C" KIV_EXPORT void dictionary_yaml_bind(void)
{
    std::lock_guard<std::mutex> guard(g_lock);
    bind_locked();
}

extern "C" KIV_EXPORT kiv_err dictionary_yaml_read(const char *name, short pathid, kiv_dictionary **d)
{
    ReadFn fn;
    void *y = bound(g_read, fn);
    if (!fn || !d)
        return KIV_ERR_GENERIC;
    return fn(y, name, pathid, d);
}

extern "C" KIV_EXPORT kiv_err dictionary_yaml_write(kiv_dictionary *d, const char *name, short pathid)
{
    WriteFn fn;
    void *y = bound(g_write, fn);
    if (!fn || !d)
        return KIV_ERR_GENERIC;
    return fn(y, d, name, pathid);
}
