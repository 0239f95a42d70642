// Two-key map: a forward table (first key -> second key) and a backward table
// (second key -> first key), both with flags KIV_HT_NOTOBJ so they never
// release a key.
//
// Invariant: each key is in at most one pair, and a pair is in both tables.
// Adds and drops run under the map's own lock, so two writers never
// interleave; lookups take only the tables' slot locks and may see a pair
// half stored while a writer runs.
#include "containers/container_classes.h"
#include "containers/method_cast.h"

#include <kiv/kiv_class.h>
#include <kiv/kiv_hashtab.h>
#include <kiv/kiv_quickmap.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_systhread.h>

#include <mutex>

using kiv::cont::M;

struct kiv_quickmap {
    kiv_object ob;
    kiv_hashtab *forward;
    kiv_hashtab *backward;
    kiv_critical lock; // writers only; null stands for the global section
};

namespace {

kiv_class *g_quickmap_class = nullptr;
std::once_flag g_quickmap_made;
void quickmap_makeclass();

kiv_class *quickmap_class()
{
    std::call_once(g_quickmap_made, quickmap_makeclass);
    return g_quickmap_class;
}

kiv_symbol *K(void *p)
{
    return static_cast<kiv_symbol *>(p);
}

class Writer {
public:
    explicit Writer(kiv_quickmap *x) : lock_(x->lock) { critical_enter(lock_); }
    ~Writer() { critical_exit(lock_); }
    Writer(const Writer &) = delete;
    Writer &operator=(const Writer &) = delete;

private:
    kiv_critical lock_;
};

// Removes the pair key is in (key in `from`, its partner in `other`).
void unpair(kiv_hashtab *from, kiv_hashtab *other, void *key)
{
    void *partner = nullptr;
    if (hashtab_lookup(from, K(key), &partner) != 0)
        return;
    hashtab_chuckkey(from, K(key));
    void *back = nullptr;
    if (hashtab_lookup(other, K(partner), &back) == 0 && back == key)
        hashtab_chuckkey(other, K(partner));
}

void quickmap_free(kiv_quickmap *x)
{
    if (x->forward)
        freeobject(x->forward);
    if (x->backward)
        freeobject(x->backward);
    x->forward = x->backward = nullptr;
    critical_free(x->lock);
    x->lock = nullptr;
}

} // namespace

extern "C" KIV_EXPORT kiv_quickmap *quickmap_new(void)
{
    auto *x = static_cast<kiv_quickmap *>(object_alloc(quickmap_class()));
    if (!x)
        return nullptr;
    x->lock = nullptr;
    critical_new(&x->lock);
    x->forward = hashtab_new(0);
    x->backward = hashtab_new(0);
    if (!x->forward || !x->backward) {
        freeobject(x);
        return nullptr;
    }
    hashtab_flags(x->forward, KIV_HT_NOTOBJ);
    hashtab_flags(x->backward, KIV_HT_NOTOBJ);
    return x;
}

extern "C" KIV_EXPORT kiv_err quickmap_add(kiv_quickmap *x, void *key1, void *key2)
{
    if (!x)
        return KIV_ERR_GENERIC;
    Writer w(x);
    // A re-added key leaves no stale partner behind in either table.
    unpair(x->forward, x->backward, key1);
    unpair(x->backward, x->forward, key2);
    kiv_err err = hashtab_storeflags(x->forward, K(key1), key2, 0);
    if (err != 0)
        return err;
    err = hashtab_storeflags(x->backward, K(key2), key1, 0);
    if (err != 0)
        hashtab_chuckkey(x->forward, K(key1)); // never half a pair
    return err;
}

extern "C" KIV_EXPORT kiv_err quickmap_drop(kiv_quickmap *x, void *key1, void *key2)
{
    if (!x)
        return KIV_ERR_GENERIC;
    Writer w(x);
    void *partner = nullptr;
    if (hashtab_lookup(x->forward, K(key1), &partner) != 0 || partner != key2)
        return KIV_ERR_GENERIC;
    hashtab_chuckkey(x->forward, K(key1));
    return hashtab_chuckkey(x->backward, K(key2));
}

extern "C" KIV_EXPORT kiv_err quickmap_lookup_key1(kiv_quickmap *x, void *key1, void **key2)
{
    if (key2)
        *key2 = nullptr;
    if (!x)
        return KIV_ERR_GENERIC;
    return hashtab_lookup(x->forward, K(key1), key2);
}

extern "C" KIV_EXPORT kiv_err quickmap_lookup_key2(kiv_quickmap *x, void *key2, void **key1)
{
    if (key1)
        *key1 = nullptr;
    if (!x)
        return KIV_ERR_GENERIC;
    return hashtab_lookup(x->backward, K(key2), key1);
}

extern "C" KIV_EXPORT void quickmap_readonly(kiv_quickmap *x, kiv_atom_long ro)
{
    if (!x)
        return;
    hashtab_readonly(x->forward, ro);
    hashtab_readonly(x->backward, ro);
}

namespace {

void quickmap_makeclass()
{
    kiv_class *c = class_new("quickmap", M(quickmap_new), M(quickmap_free), sizeof(kiv_quickmap), nullptr, 0);
    if (!c)
        return;
    class_addmethod(c, M(quickmap_add), "add", KIV_A_CANT, 0);
    class_addmethod(c, M(quickmap_drop), "drop", KIV_A_CANT, 0);
    class_addmethod(c, M(quickmap_lookup_key1), "lookup_key1", KIV_A_CANT, 0);
    class_addmethod(c, M(quickmap_lookup_key2), "lookup_key2", KIV_A_CANT, 0);
    g_quickmap_class = c;
}

} // namespace

extern "C" KIV_EXPORT kiv_err quickmap_classinit(void)
{
    kiv_class *c = quickmap_class();
    if (!c)
        return KIV_ERR_OUT_OF_MEM;
    kiv_err err = class_register(gensym("nobox"), c);
    return err == KIV_ERR_DUPLICATE ? 0 : err;
}
