// Global symbols: one record per (name, class name) pair, registered under a
// unique name so that referencing objects can attach to it.
#include <kiv/kiv_globalsymbol.h>
#include <kiv/kiv_notify.h>
#include <kiv/kiv_post.h>
#include <kiv/kiv_systhread.h>

#include "kernel/objects/class_private.h"
#include "kernel/symbols/kernel_syms.h"

#include <map>
#include <utility>

namespace {

// One shared meeting point between the object bound to a name and the clients that refer to it.
// Either side may come first: a reference or a bind creates the record, and it stays while it has
// a bound object or a nonzero count.
struct GlobalSymbol {
    kiv_object ob;
    kiv_symbol *name;
    kiv_symbol *classname;
    kiv_uint32 refcount;
    // Null while clients wait for an object to be bound; the table does not count the bound object
    // in refcount.
    void *bound;
};

kiv_class *g_class = nullptr;
kiv_critical g_lock = nullptr;
// Keyed on the pair itself: no two pairs can share a key.
std::map<std::pair<kiv_symbol *, kiv_symbol *>, GlobalSymbol *> g_table;

void ensure_class();

struct Lock {
    Lock()
    {
        // Has to come first, because the first call creates the g_lock entered on the next line.
        ensure_class();
        critical_enter(g_lock);
    }
    ~Lock() { critical_exit(g_lock); }
    Lock(const Lock &) = delete;
    Lock &operator=(const Lock &) = delete;
};

// Compares symbol pointers, not text; callers hold the lock.
GlobalSymbol *find(kiv_symbol *name, kiv_symbol *classname)
{
    auto it = g_table.find({name, classname});
    return it == g_table.end() ? nullptr : it->second;
}

GlobalSymbol *make(kiv_symbol *name, kiv_symbol *classname, void *bound)
{
    auto *g = static_cast<GlobalSymbol *>(object_alloc(g_class));
    if (!g)
        return nullptr;
    g->name = name;
    g->classname = classname;
    g->bound = bound;
    g->refcount = 0;
    // The unique name keeps records with the same name but different classes apart in the
    // registry; lookups here go through g_table instead.
    object_register(ksyms().nobox, symbol_unique(), g);
    g_table[{name, classname}] = g;
    return g;
}

void gs_free(GlobalSymbol *g)
{
    auto it = g_table.find({g->name, g->classname});
    // Erases the entry only if it still points at this record, so another record under the same
    // pair stays listed.
    if (it != g_table.end() && it->second == g)
        g_table.erase(it);
}

void *gs_getname(GlobalSymbol *g)
{
    return g->name;
}

// Null text becomes the empty symbol, so a null class name and "" give the same key.
kiv_symbol *sym(const char *t)
{
    return gensym(t ? t : "");
}

} // namespace

extern "C" KIV_EXPORT void *globalsymbol_reference(void *client, const char *name, const char *classname)
{
    kiv_symbol *n = sym(name), *c = sym(classname);
    if (n == ksyms().empty)
        return nullptr;
    Lock lock;
    GlobalSymbol *g = find(n, c);
    if (!g)
        g = make(n, c, nullptr);
    if (!g)
        return nullptr;
    g->refcount++;
    object_attach_byptr(client, g);
    // Null when nothing is bound yet; the client is attached all the same and can hear of a later
    // bind.
    return g->bound;
}

extern "C" KIV_EXPORT void globalsymbol_dereference(void *client, const char *name, const char *classname)
{
    kiv_symbol *n = sym(name), *c = sym(classname);
    Lock lock;
    GlobalSymbol *g = find(n, c);
    if (!g || g->classname != c)
        return;
    object_detach_byptr(client, g);
    if (g->refcount > 0)
        g->refcount--;
    // With two references and the object already unbound, the first call leaves the count at 1 and
    // the second frees the record.
    if (g->refcount == 0 && !g->bound)
        freeobject(g);
}

extern "C" KIV_EXPORT kiv_err globalsymbol_bind(void *x, const char *name, kiv_atom_long)
{
    kiv_symbol *n = sym(name), *c = object_classname(x);
    if (n == ksyms().empty)
        return KIV_ERR_GENERIC;
    Lock lock;
    if (GlobalSymbol *g = find(n, c)) {
        // Set before the notice goes out, so the record already holds x when clients hear of it.
        g->bound = x;
        object_notify(g, gensym("globalsymbol_binding"), x);
        return 0;
    }
    return make(n, c, x) ? 0 : KIV_ERR_GENERIC;
}

extern "C" KIV_EXPORT void globalsymbol_unbind(void *x, const char *name, kiv_atom_long)
{
    kiv_symbol *n = sym(name), *c = object_classname(x);
    Lock lock;
    GlobalSymbol *g = find(n, c);
    if (!g)
        return;
    // Sent while bound is still set; the record outlives this call if references remain.
    object_notify(g, gensym("globalsymbol_unbinding"), x);
    g->bound = nullptr;
    if (g->refcount == 0)
        freeobject(g);
}

extern "C" KIV_EXPORT void globalsymbol_notify(void *x, const char *name, kiv_symbol *message, void *data)
{
    GlobalSymbol *g;
    {
        Lock lock;
        g = find(sym(name), object_classname(x));
    }
    if (g)
        object_notify(g, message, data);
}

namespace {
// Made on first use; without a lock of its own the registration lock (the
// global section, a null handle) stands in.
void ensure_class()
{
    // A function-local static runs its initializer once, even when several threads arrive
    // together; a failed class_new is not retried.
    static const bool made = [] {
        critical_new(&g_lock);
        g_class = class_new("globalsymbol", nullptr, kmeth(gs_free), sizeof(GlobalSymbol), nullptr, 0);
        if (g_class)
            class_addmethod(g_class, kmeth(gs_getname), "getname", KIV_A_CANT, 0);
        return g_class != nullptr;
    }();
    (void)made;
}
} // namespace
