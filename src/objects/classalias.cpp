// The object box's class-name alias table: one table for the program, made
// empty at start, from a typed class name to the class name to make instead.
#include <kiv/kiv_hashtab.h>
#include <kiv/kiv_jbox.h>
#include <kiv/kiv_symbol.h>

#include <mutex>

namespace {
kiv_hashtab *g_aliases = nullptr;
std::once_flag g_once;
} // namespace

extern "C" KIV_EXPORT kiv_hashtab *newobj_aliastable(void)
{
    std::call_once(g_once, [] {
        g_aliases = hashtab_new(0);
        if (g_aliases)
            hashtab_flags(g_aliases, KIV_HT_NOTOBJ);
    });
    return g_aliases;
}

extern "C" KIV_EXPORT kiv_symbol *newobj_aliaslookup(kiv_symbol *name, kiv_symbol *fallback)
{
    void *alias = nullptr;
    if (g_aliases && name && hashtab_lookup(g_aliases, name, &alias) == 0 && alias)
        return static_cast<kiv_symbol *>(alias);
    return fallback;
}
