// Style tables and lookup: one table per patcher (in its extension store,
// keyed "%p|||name" by the patcher's address), the library, the factory
// styles and the hidden factory styles; resolving a style name for an
// object, the sorted lists of names, new and unique names, and the based-on
// test.
#include "graphics/styles/style_private.h"

#include <kiv/kiv_stylelibrary.h>

#include <kiv/kiv_attr.h>
#include <kiv/kiv_obex.h>
#include <kiv/kiv_patcher.h>
#include <kiv/kiv_strutil.h>
#include <kiv/kiv_sysmem.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

using namespace kiv::styles;

namespace {

// Indexed by Table; the entries are null until style_tables_init has run, which find takes as
// "nothing there".
kiv_hashtab *g_tables[3] = {nullptr, nullptr, nullptr};

// Parent chains longer than this are taken for loops.
constexpr int kMaxChain = 64;

// Shared by all prefixes style_newname uses, so numbers run on across object classes.
std::atomic<kiv_atom_long> g_namecounter{1};

// The patcher's own table, made when make is set.
kiv_hashtab *local_table(void *patcher, bool make)
{
    void *t = nullptr;
    if (!patcher)
        return nullptr;
    if (object_obex_lookup(patcher, sy().styletab, &t) == 0 && t)
        return static_cast<kiv_hashtab *>(t);
    if (!make)
        return nullptr;
    kiv_hashtab *made = hashtab_new(0);
    // If the patcher cannot take the new table, nothing else would hold it, so it is freed and the
    // caller gets null.
    if (made && object_obex_storeflags(patcher, sy().styletab, made, 0) != 0) {
        freeobject(made);
        made = nullptr;
    }
    return made;
}

// The table for an object of that owner patcher: the patcher's, else the
// library.
kiv_hashtab *table_of_owner(void *owner)
{
    kiv_hashtab *t = local_table(owner, false);
    return t ? t : g_tables[int(Table::library)];
}

kiv_hashtab *table_for(void *x)
{
    return table_of_owner(style_ownerpatcher(x));
}

// The key of name in the owner patcher's table: "%p|||name", cut at 255
// characters; name itself without an owner.
kiv_symbol *key_of(void *owner, kiv_symbol *name)
{
    if (!owner)
        return name;
    char key[256];
    std::snprintf(key, sizeof key, "%p|||%s", owner, name->name);
    return gensym(key);
}

// Null for a missing table, a missing key, or an entry that as_style does not recognise.
kiv_style *find(kiv_hashtab *t, kiv_symbol *key)
{
    void *v = nullptr;
    if (!t || !key || hashtab_lookup(t, key, &v) != 0)
        return nullptr;
    return as_style(v);
}

// The owner address a key names: the part before "|||"; null for a key
// without one or one that does not read back as an address.
void *key_owner(kiv_symbol *key)
{
    // The first "|||" is the one key_of wrote, since the address comes before the name. Where %p
    // prints 0x1000, "0x1000|||red" gives back that address, and plain "red" gives null.
    const char *bars = std::strstr(key->name, "|||");
    if (!bars)
        return nullptr;
    const std::string part(key->name, size_t(bars - key->name));
    void *p = nullptr;
    if (std::sscanf(part.c_str(), "%p", &p) != 1)
        return nullptr;
    return p;
}

// Symbols are unique per string, so comparing pointers compares names.
bool holds_name(const std::vector<kiv_symbol *> &names, kiv_symbol *s)
{
    for (kiv_symbol *n : names)
        if (n == s)
            return true;
    return false;
}

} // namespace

// Tables already made are kept, so a call after a failure makes only those still lacking.
kiv_err kiv::styles::style_tables_init()
{
    for (kiv_hashtab *&t : g_tables)
        if (!t && (t = hashtab_new(0)) == nullptr)
            return KIV_ERR_OUT_OF_MEM;
    return 0;
}

kiv_hashtab *kiv::styles::table(Table which)
{
    return g_tables[int(which)];
}

extern "C" KIV_EXPORT void *style_ownerpatcher(void *x)
{
    if (!x || object_isnogood(x))
        return nullptr;
    // Returns even when the style's patcher is null, so a library style does not go on to the
    // tests below.
    if (kiv_style *s = as_style(x))
        return s->patcher;
    if (object_classname(x) == sy().jpatcher)
        return x;
    if (void *p = object_attr_get(x, sy().patcher) ? jbox_get_patcher(x) : nullptr)
        return p;
    void *p = nullptr;
    if (object_obex_lookup(x, sy().sharp_P, &p) == 0 && p && !object_isnogood(p))
        return p;
    return nullptr;
}

extern "C" KIV_EXPORT kiv_symbol *style_patcherkey(void *x, kiv_symbol *name)
{
    return name ? key_of(style_ownerpatcher(x), name) : nullptr;
}

// The owner's styles are searched before the factory ones, so a patcher's style hides a factory
// style of the same name.
extern "C" KIV_EXPORT kiv_style *style_lookup(void *x, kiv_symbol *name)
{
    if (!name || name == sy().empty)
        return nullptr;
    ReadGuard held;
    void *owner = style_ownerpatcher(x);
    if (kiv_style *s = find(table_of_owner(owner), key_of(owner, name)))
        return s;
    if (kiv_style *s = find(g_tables[int(Table::factory)], name))
        return s;
    return find(g_tables[int(Table::hidden)], name);
}

// The array handed out is the caller's to free with sysmem_freeptr. Count 0 and a null array mean
// no names, and also a failed allocation.
extern "C" KIV_EXPORT void style_getlist(void *x, kiv_atom_long *count, kiv_symbol ***names)
{
    if (!count || !names)
        return;
    *count = 0;
    *names = nullptr;
    std::vector<kiv_symbol *> kept;
    {
        ReadGuard held;
        kiv_hashtab *t = table_for(x);
        void *owner = style_ownerpatcher(x);
        kiv_atom_long n = 0;
        kiv_symbol **keys = nullptr;
        if (!t || hashtab_getkeys(t, &n, &keys) != 0)
            return;
        // Only keys naming this owner count; with no owner, those are the keys without an address.
        for (kiv_atom_long i = 0; i < n; i++)
            if (key_owner(keys[i]) == owner)
                if (kiv_style *s = find(t, keys[i]))
                    kept.push_back(s->name);
        sysmem_freeptr(keys);
    }
    if (kept.empty())
        return;
    auto *out = static_cast<kiv_symbol **>(sysmem_newptr(kiv_atom_long(kept.size() * sizeof(kiv_symbol *))));
    if (!out)
        return;
    std::memcpy(out, kept.data(), kept.size() * sizeof(kiv_symbol *));
    symbolarray_sort(kiv_atom_long(kept.size()), out);
    *count = kiv_atom_long(kept.size());
    *names = out;
}

extern "C" KIV_EXPORT kiv_atom_long style_isfactory(kiv_symbol *name)
{
    ReadGuard held;
    return find(g_tables[int(Table::factory)], name) || find(g_tables[int(Table::hidden)], name) ? 1 : 0;
}

// The one place that makes a patcher's table; lookups never do.
extern "C" KIV_EXPORT void style_store(void *patcher, kiv_symbol *name, kiv_style *s)
{
    if (!name || !as_style(s))
        return;
    WriteGuard held;
    kiv_hashtab *t = patcher ? local_table(patcher, true) : g_tables[int(Table::library)];
    if (!t)
        return;
    // Makes style_ownerpatcher answer this patcher for the style, so a parent name looked up from
    // the style is sought in the same table.
    s->patcher = patcher;
    hashtab_store(t, style_patcherkey(patcher, name), s);
}

// The lock is let go before the file is deleted, and a file is deleted only for a null x, which
// means the library.
extern "C" KIV_EXPORT void style_remove(void *x, kiv_symbol *name, kiv_atom_long deletefile)
{
    if (!name)
        return;
    {
        WriteGuard held;
        if (kiv_hashtab *t = table_for(x))
            hashtab_delete(t, style_patcherkey(x, name));
    }
    if (deletefile && !x)
        style_deletefile(name);
}

// Tries base-1, base-2 and so on: with "red-1" stored, "red" gives "red-2". Nothing reserves the
// name, so it stays free until a style is stored under it.
extern "C" KIV_EXPORT kiv_symbol *style_uniquename(void *x, kiv_symbol *base)
{
    if (!base)
        return nullptr;
    ReadGuard held;
    void *owner = style_ownerpatcher(x);
    kiv_hashtab *t = table_of_owner(owner);
    for (kiv_atom_long i = 1;; i++) {
        char name[256];
        std::snprintf(name, sizeof name, "%s-%ld", base->name, long(i));
        kiv_symbol *candidate = gensym(name);
        void *v = nullptr;
        if (!t || hashtab_lookup(t, key_of(owner, candidate), &v) != 0)
            return candidate;
    }
}

extern "C" KIV_EXPORT kiv_symbol *style_newname(void *x, kiv_atom_long multi)
{
    const char *prefix = multi ? "multi" : x && !object_isnogood(x) ? object_classname(x)->name : "";
    std::vector<kiv_symbol *> local;
    {
        kiv_atom_long n = 0;
        kiv_symbol **names = nullptr;
        style_getlist(x, &n, &names);
        local.assign(names, names + n);
        sysmem_freeptr(names);
    }
    kiv_atom_long counter = g_namecounter.load();
    auto candidate = [&] {
        char name[256];
        // Padded to three digits: counter 7 with "multi" gives "multi007", and 1000 gives
        // "multi1000".
        std::snprintf(name, sizeof name, "%s%.3ld", prefix, long(counter));
        return gensym(name);
    };
    kiv_symbol *c = candidate();
    while (holds_name(local, c)) {
        ++counter;
        c = candidate();
    }
    {
        ReadGuard held;
        while (find(g_tables[int(Table::factory)], c)) {
            ++counter;
            c = candidate();
        }
    }
    // Stores the number just used, not the next one, so a second call before the name is stored
    // can answer the same name.
    g_namecounter.store(counter);
    return c;
}

// Follows parent names upward from name and compares each with base, which need not exist as a
// style itself. If a's parent is b and b's is c, asking for a and c finds b first, then c, and
// answers 1. A name is not based on itself unless its parents lead back to it.
extern "C" KIV_EXPORT kiv_atom_long style_isbasedon(void *x, kiv_symbol *name, kiv_symbol *base)
{
    if (!name || !base)
        return 0;
    // style_lookup takes a ReadGuard of its own inside this one, so the guard must allow nesting
    // on one thread.
    ReadGuard held;
    kiv_symbol *seen[kMaxChain];
    int steps = 0;
    for (kiv_symbol *cur = name; steps < kMaxChain; steps++) {
        for (int i = 0; i < steps; i++)
            if (seen[i] == cur)
                return 0; // a loop of parents
        seen[steps] = cur;
        kiv_style *s = style_lookup(x, cur);
        if (!s || !s->parentstyle || s->parentstyle == sy().empty)
            return 0;
        if (s->parentstyle == base)
            return 1;
        cur = s->parentstyle;
    }
    return 0;
}
