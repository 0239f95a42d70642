// The class registry: name spaces of classes by name, loading by name, aliases
// and copies.
//
// Name spaces and their class tables are changed only on the main thread
// (start-up and external loading) and read from any thread; a reader-writer
// lock guards them. A taken name is refused before the class is changed.
#include "kernel/objects/class_private.h"
#include "kernel/objects/registry.h"

#include <kiv/kiv_attr.h>
#include <kiv/kiv_post.h>
#include <kiv/kiv_sysmem.h>

#include "kernel/hooks.h"
#include "kernel/symbols/kernel_syms.h"
#include "kernel/objects/pending.h"
#include "kernel/objects/method_gen.h"
#include "system/thread_block.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <shared_mutex>
#include <string>
#include <strings.h>
#include <unordered_map>

namespace {

using ClassTable = std::unordered_map<kiv_symbol *, kiv_class *>;

// The lock guards both `made` and `spaces`. Lookups take it shared and additions take it
// exclusive.
struct Registry {
    std::shared_mutex lock;
    bool made = false;
    std::unordered_map<kiv_symbol *, ClassTable> spaces;
};

Registry &registry()
{
    // The registry is reached through a pointer that is not deleted, so no destructor empties the
    // tables at exit while other code may still look classes up.
    static Registry *r = new Registry; // lives for the process
    return *r;
}

bool g_trace = false;

// A null name space means "nobox". Tables are keyed by the mapped symbol, so callers map first and
// then call find_locked or find_casefree.
kiv_symbol *space_of(kiv_symbol *ns)
{
    return ns ? ns : ksyms().nobox;
}

// Lookup under a held lock.
kiv_class *find_locked(Registry &r, kiv_symbol *ns, kiv_symbol *name)
{
    auto sp = r.spaces.find(ns);
    if (sp == r.spaces.end())
        return nullptr;
    auto it = sp->second.find(name);
    return it == sp->second.end() ? nullptr : it->second;
}

// The name without the external file extension, or null when it has none.
kiv_symbol *without_extension(kiv_symbol *name)
{
    std::string text(name->name ? name->name : "");
    if (text.size() > 511)
        text.resize(511);
    std::string ext = kiv_external_extension_pending();
    // The name must be longer than the extension, so a name that is nothing but the extension
    // gives null rather than an empty class name. With a 4-character extension, a 7-character name
    // ending in it yields its first 3 characters.
    if (text.size() <= ext.size() || text.compare(text.size() - ext.size(), ext.size(), ext) != 0)
        return nullptr;
    text.resize(text.size() - ext.size());
    return gensym(text.c_str());
}

// Walks the whole table, since the hash works on symbol pointers and cannot ignore case. The table
// is unordered, so callers must not rely on which class answers when several names differ only in
// case.
kiv_class *find_casefree(kiv_symbol *ns, kiv_symbol *name)
{
    Registry &r = registry();
    std::shared_lock<std::shared_mutex> guard(r.lock);
    auto sp = r.spaces.find(ns);
    if (sp == r.spaces.end() || !name->name)
        return nullptr;
    for (auto &entry : sp->second)
        if (entry.first->name && strcasecmp(entry.first->name, name->name) == 0)
            return entry.second;
    return nullptr;
}

// The entry of the new-object receiver named s, or null.
kiv_messlist *newobj_receiver_entry(kiv_symbol *s)
{
    void *r = kernel_newobj_receiver();
    if (!r || object_isnogood(r))
        return nullptr;
    kiv_class *rc = kobj_class(r);
    return class_has_methods(rc) ? class_lookup_entry(rc, s) : nullptr;
}

// Forwards a message to the box of x: the first atom is the selector and the rest are its
// arguments. Three atoms "foo 1 2" send foo with ac 2. Without a box, or without a non-empty
// symbol first, the result is -1.
void *class_sendbox(void *x, kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    void *box = kiv_obex_box_pending(x);
    if (!box || ac < 1 || !av || av[0].type != KIV_A_SYM || !av[0].w.s || av[0].w.s == ksyms().empty)
        return reinterpret_cast<void *>(intptr_t(-1));
    return reinterpret_cast<void *>(intptr_t(object_method_typed(box, av[0].w.s, ac - 1, av + 1, nullptr)));
}

// A registrable copy of src with its own method list and tables.
kiv_class *clone_class(kiv_class *src)
{
    auto *c = static_cast<kiv_class *>(sysmem_newptr(sizeof(kiv_class)));
    if (!c)
        return nullptr;
    *c = *src;
    // The struct copy still points at src's kernel record and method table. Both are cleared
    // before class_kernel is asked for a record, so that the copy does not end up writing into
    // src's.
    c->c_kernel = nullptr;
    c->c_methods = nullptr;
    kiv_class_kernel *k = class_kernel(c);
    // Room for at least 8 entries: 3 messages give a capacity of 8, 20 give 20. The block is
    // cleared, so entries past the copied ones are zero.
    int32_t cap = src->c_messcount < 8 ? 8 : src->c_messcount;
    auto *list = static_cast<kiv_messlist *>(
        sysmem_newptrclear(kiv_atom_long(cap) * kiv_atom_long(sizeof(kiv_messlist))));
    if (!k || !list) {
        delete k;
        sysmem_freeptr(list);
        sysmem_freeptr(c);
        return nullptr;
    }
    std::memcpy(list, src->c_messlist, size_t(src->c_messcount) * sizeof(kiv_messlist));
    // Entry 0 of a message list holds the class itself in its symbol field. After the memcpy it
    // still names src, so it is pointed at the copy.
    list[0].m_sym = reinterpret_cast<kiv_symbol *>(c);
    c->c_messlist = list;
    k->capacity = cap;
    k->is_copy = true;
    if (kiv_class_kernel *sk = src->c_kernel) {
        k->name_space = sk->name_space;
        k->filevolume = sk->filevolume;
        k->has_filevolume = sk->has_filevolume;
        for (auto &w : sk->typedwrappers) {
            // Each wrapper entry is duplicated so that the two classes do not share the
            // allocation. A wrapper whose allocation fails is left out and the clone still
            // succeeds.
            auto *copy = static_cast<kiv_messlist *>(sysmem_newptr(sizeof(kiv_messlist)));
            if (copy) {
                *copy = *w.second;
                k->typedwrappers.emplace(w.first, copy);
            }
        }
        if (sk->methods && sk->methods->slots) {
            k->methods = new (std::nothrow) kiv_methodtable;
            // The mask is the highest slot index, hence the <=: a mask of 7 means 8 slots. Slots
            // with a null key are empty.
            for (size_t i = 0; k->methods && i <= sk->methods->mask; i++) {
                auto &slot = sk->methods->slots[i];
                if (!slot.key)
                    continue;
                void *mo = method_object_new_messlist(method_object_entry(slot.value));
                // A non-zero result from put means the table did not take the method object, so it
                // is freed here.
                if (mo && k->methods->put(slot.key, mo))
                    freeobject(mo);
            }
        }
    }
    // The table is published only if src had published its own. Otherwise c_methods stays null
    // until class_register sets it from the kernel record.
    if (src->c_methods)
        c->c_methods = k->methods;
    return c;
}

} // namespace

bool class_registry_make()
{
    Registry &r = registry();
    std::unique_lock<std::shared_mutex> guard(r.lock);
    r.made = true;
    return true;
}

void class_registry_settrace(bool on)
{
    g_trace = on;
}

// Adds c to the table first and touches its kernel record only afterwards, so a class refused for
// a taken name comes back unchanged. Aliases skip the second part and keep the name space and path
// that clone_class copied from their source.
kiv_err class_namespace_add(kiv_symbol *ns, kiv_class *c)
{
    if (!c)
        return KIV_ERR_INVALID_PTR;
    ns = space_of(ns);
    if (g_trace)
        post("registering class %s in %s", c->c_sym ? c->c_sym->name : "", ns->name);
    {
        Registry &r = registry();
        std::unique_lock<std::shared_mutex> guard(r.lock);
        // Indexing creates the name space on its first use. The check and the insertion share one
        // exclusive lock, so two classes cannot both take the same name.
        ClassTable &table = r.spaces[ns];
        if (table.count(c->c_sym))
            return KIV_ERR_DUPLICATE;
        table.emplace(c->c_sym, c);
    }
    if (!(c->c_flags & KIV_CLASS_ALIAS)) {
        kiv_class_kernel *k = class_kernel(c);
        if (k) {
            // The kernel record remembers one name space. A class registered again in another
            // space is still added there, with a warning, and the record then names the newer
            // space.
            if (k->name_space)
                post("warning duplicate class registration for %s (was %s, registering %s)", c->c_sym->name,
                     k->name_space->name, ns->name);
            k->name_space = ns;
        }
        kiv_symbol *file;
        short vol;
        if (kiv_external_loading_pending(&file, &vol))
            class_setpath(c, vol);
    }
    return 0;
}

kiv_err class_loadbyname(kiv_symbol *name)
{
    if (!name || !class_name_loadable(name->name))
        return KIV_ERR_GENERIC;
    return kiv_class_loadbyname_search_pending(name);
}

bool class_name_loadable(const char *name)
{
    if (!name || !name[0] || name[0] == '.')
        return false;
    size_t n = 0;
    for (const char *p = name; *p; ++p, ++n) {
        // Read as unsigned so that bytes of 0x80 and above, as in UTF-8 names, are not negative
        // and do not fall under the control character test.
        unsigned char ch = static_cast<unsigned char>(*p);
        if (ch == '/' || ch == '\\' || ch == ':' || ch < 0x20 || ch == 0x7F)
            return false;
        // Two dots in a row are refused anywhere, so "a..b" fails while "a.b" passes. Reading p[1]
        // stays in bounds because p[0] is not the terminator.
        if (p[0] == '.' && p[1] == '.')
            return false;
    }
    return n <= 511;
}

// Prepares c according to its name space, then stores it through class_namespace_add. Only the
// "box" space gets the parameter check, the constructor argument types, the box flag and the
// sendbox method.
extern "C" KIV_EXPORT kiv_err class_register(kiv_symbol *name_space, kiv_class *c)
{
    if (!c)
        return KIV_ERR_INVALID_PTR;
    Registry &r = registry();
    {
        std::shared_lock<std::shared_mutex> guard(r.lock);
        if (!kernel_started() || !r.made)
            return KIV_ERR_GENERIC;
    }
    const KernelSyms &k = ksyms();
    kiv_symbol *ns = space_of(name_space);
    bool box = ns == k.box;
    {
        // Checked ahead of the changes below, which would otherwise already have altered a class
        // that is then refused. class_namespace_add repeats the check under the exclusive lock.
        std::shared_lock<std::shared_mutex> guard(r.lock);
        if (find_locked(r, ns, c->c_sym))
            return KIV_ERR_DUPLICATE; // the first class stays, this one is left as it was
    }
    if (box) {
        kiv_method no = kmeth(method_false);
        // A class counts as a parameter when both getvalueof and setvalueof resolve to something
        // other than method_false, unless it already has its own parameter_enable attribute.
        if (class_method(c, k.getvalueof) != no && class_method(c, k.setvalueof) != no &&
            !class_attr_get(c, gensym("parameter_enable"))) {
            c->c_flags |= KIV_CLASS_PARAMETER;
            kiv::kernel_hooks.class_parameter_init(c);
        }
        if (kiv_messlist *m = newobj_receiver_entry(c->c_sym)) {
            // The receiver's argument types replace the class's own. The whole field is cleared
            // first so that no old types remain after a shorter list; at most 6 are copied,
            // stopping at the first zero.
            std::memset(c->c_newmess.m_type, 0, KIV_MSG_MAXARGS);
            for (int i = 0; i < 6 && m->m_type[i]; i++)
                c->c_newmess.m_type[i] = m->m_type[i];
        }
    }
    kiv_class_register_attributes_pending(c, box);
    if (!box) {
        if (c->c_kernel)
            c->c_methods = c->c_kernel->methods;
        methods_changed();
        return class_namespace_add(ns, c);
    }
    c->c_flags |= KIV_CLASS_BOX;
    class_addmethod(c, kmeth(class_sendbox), "sendbox", KIV_A_GIMME, 0);
    // Taken after sendbox is added, so that the published pointer is the kernel record's table as
    // it stands after that addition.
    if (c->c_kernel)
        c->c_methods = c->c_kernel->methods;
    methods_changed();
    kiv_symbol *file;
    short vol;
    if (kiv_external_loading_pending(&file, &vol)) {
        if (file)
            c->c_filename = file;
        // Also done here because class_namespace_add sets no path for classes flagged as aliases,
        // such as those from class_copy.
        class_setpath(c, vol);
    }
    return class_namespace_add(k.box, c);
}

namespace {

// Classes this thread found by name. A name, once taken in a space, keeps its
// class for the life of the process (no entry is replaced or removed), so a
// found answer never goes stale. The table is a heap block reached through
// one pointer (a table in the library's own thread storage would keep it
// from being loaded with dlopen), made on the thread's first find and freed
// when the thread ends.
struct FoundClass {
    kiv_symbol *ns;
    kiv_symbol *name;
    kiv_class *c;
};
constexpr size_t kFoundClasses = 64;
struct FoundTag;
using FoundBlock = kiv::ThreadBlock<FoundClass, kFoundClasses, FoundTag>;

// Keeps the top 6 bits of the 64-bit product, so the index is 0 to 63 and matches kFoundClasses. A
// change to the table size needs a matching shift.
inline size_t found_index(kiv_symbol *ns, kiv_symbol *name)
{
    const uint64_t h = (uint64_t(uintptr_t(name)) ^ uint64_t(uintptr_t(ns)) * 0x9e3779b97f4a7c15ull) *
                       0xc2b2ae3d27d4eb4full;
    return size_t(h >> 58);
}

} // namespace

// Tries this thread's found table without the lock, then the registry, then the name without its
// file extension. A class registered under the full name therefore wins over one under the bare
// name.
extern "C" KIV_EXPORT kiv_class *class_getifloaded(kiv_symbol *name_space, kiv_symbol *name)
{
    if (!name)
        return nullptr;
    kiv_symbol *ns = space_of(name_space);
    const size_t at = found_index(ns, name);
    // Different names can share a slot, so both name and name space must match. A later find
    // simply overwrites the slot.
    if (const FoundClass *found = FoundBlock::peek(); found && found[at].name == name && found[at].ns == ns)
        return found[at].c;
    Registry &r = registry();
    {
        std::shared_lock<std::shared_mutex> guard(r.lock);
        if (kiv_class *c = find_locked(r, ns, name)) {
            // Only hits are remembered. A miss must be looked up again, since the class may be
            // registered later. If no block can be made, the find still succeeds.
            if (FoundClass *found = FoundBlock::made())
                found[at] = {ns, name, c};
            return c;
        }
    }
    kiv_symbol *bare = without_extension(name);
    if (!bare)
        return nullptr;
    std::shared_lock<std::shared_mutex> guard(r.lock);
    return find_locked(r, ns, bare);
}

extern "C" KIV_EXPORT kiv_class *class_getifloaded_casefree(kiv_symbol *name_space, kiv_symbol *name)
{
    if (!name)
        return nullptr;
    if (kiv_class *c = class_getifloaded(name_space, name))
        return c;
    kiv_symbol *ns = space_of(name_space);
    if (kiv_class *c = find_casefree(ns, name))
        return c;
    kiv_symbol *bare = without_extension(name);
    return bare ? find_casefree(ns, bare) : nullptr;
}

namespace {

// Looks among registered classes first and loads an external only when that fails. Loading is
// tried only for a null or "box" name space, and not for the two reserved names or for names the
// new-object receiver answers.
kiv_class *findbyname(kiv_symbol *name_space, kiv_symbol *name, bool casefree)
{
    if (!name)
        return nullptr;
    kiv_class *c = casefree ? class_getifloaded_casefree(name_space, name) : class_getifloaded(name_space, name);
    if (c)
        return c;
    const KernelSyms &k = ksyms();
    if (name_space && name_space != k.box)
        return nullptr;
    if (name == k.patcher || name == k.p)
        return nullptr;
    if (newobj_receiver_entry(name))
        return nullptr;
    if (class_loadbyname(name) != 0)
        return nullptr;
    // Looked up again because the loader reports only success; the class itself comes from the
    // registry, and the result is null if loading registered no such name.
    return casefree ? class_getifloaded_casefree(name_space, name) : class_getifloaded(name_space, name);
}

} // namespace

extern "C" KIV_EXPORT kiv_class *class_findbyname(kiv_symbol *name_space, kiv_symbol *name)
{
    return findbyname(name_space, name, false);
}

extern "C" KIV_EXPORT kiv_class *class_findbyname_casefree(kiv_symbol *name_space, kiv_symbol *name)
{
    return findbyname(name_space, name, true);
}

// Stores a clone under the new name by way of class_namespace_add, so class_register's preparation
// is not repeated. The space is chosen by c's box flag, not by the space c was registered in.
extern "C" KIV_EXPORT kiv_err class_alias(kiv_class *c, kiv_symbol *alias)
{
    if (!c || !alias)
        return KIV_ERR_INVALID_PTR;
    kiv_class *copy = clone_class(c);
    if (!copy)
        return KIV_ERR_GENERIC;
    copy->c_sym = alias;
    copy->c_flags |= KIV_CLASS_ALIAS;
    kiv_err r = class_namespace_add((c->c_flags & KIV_CLASS_BOX) ? ksyms().box : ksyms().nobox, copy);
    // The copy never entered a table, so it is still owned here and must be freed.
    if (r)
        class_free(copy);
    return r;
}

extern "C" KIV_EXPORT kiv_err class_copy(kiv_symbol *src_name_space, kiv_symbol *src_name,
                                         kiv_symbol *dst_name_space, kiv_symbol *dst_name)
{
    // This may load an external, so copying a class by name can bring in its source first.
    kiv_class *src = class_findbyname(src_name_space, src_name);
    if (!src)
        return KIV_ERR_GENERIC;
    kiv_class *copy = clone_class(src);
    if (!copy)
        return KIV_ERR_GENERIC;
    copy->c_sym = dst_name ? dst_name : src_name;
    bool was_box = src->c_flags & KIV_CLASS_BOX;
    // The box flag is cleared so that class_register decides by the destination space. The alias
    // flag keeps the source's name space in the kernel record, which class_namespace then reports
    // for the copy.
    copy->c_flags = (copy->c_flags & ~kiv_uint32(KIV_CLASS_BOX)) | KIV_CLASS_ALIAS;
    kiv_err r = class_register(dst_name_space ? dst_name_space : src_name_space, copy);
    if (r) {
        class_free(copy);
        return r;
    }
    // Restores the flag for a box class copied into another space, where class_register does not
    // set it.
    if (was_box)
        copy->c_flags |= KIV_CLASS_BOX;
    return r;
}

extern "C" KIV_EXPORT kiv_err class_setpath(kiv_class *c, short vol)
{
    kiv_class_kernel *k = class_kernel(c);
    if (!k)
        return KIV_ERR_GENERIC;
    k->filevolume = vol;
    k->has_filevolume = true;
    return 0;
}

// A result of 0 can mean that no path was set or that 0 itself was recorded.
extern "C" KIV_EXPORT short class_getpath(kiv_class *c)
{
    return (c && c->c_kernel && c->c_kernel->has_filevolume) ? c->c_kernel->filevolume : 0;
}

// Gives the empty symbol, not null, for a class without a recorded name space.
// class_super_construct compares against it before looking up the superclass.
extern "C" KIV_EXPORT kiv_symbol *class_namespace(kiv_class *c)
{
    return (c && c->c_kernel && c->c_kernel->name_space) ? c->c_kernel->name_space : ksyms().empty;
}

// An unknown or empty space is not an error: it gives a count of 0 and a null array. Otherwise the
// caller receives an array from sysmem_newptr and must free it; the symbols in it are the
// registry's own keys, in no particular order.
kiv_err class_namespace_getnames(kiv_symbol *name_space, kiv_atom_long *count, kiv_symbol ***names)
{
    if (!count || !names)
        return KIV_ERR_GENERIC;
    *count = 0;
    *names = nullptr;
    Registry &r = registry();
    std::shared_lock<std::shared_mutex> guard(r.lock);
    auto sp = r.spaces.find(space_of(name_space));
    if (sp == r.spaces.end() || sp->second.empty())
        return KIV_ERR_NONE;
    auto *v = static_cast<kiv_symbol **>(sysmem_newptr(kiv_atom_long(sp->second.size() * sizeof(kiv_symbol *))));
    if (!v)
        return KIV_ERR_GENERIC;
    kiv_atom_long n = 0;
    for (auto &entry : sp->second)
        v[n++] = entry.first;
    *count = n;
    *names = v;
    return KIV_ERR_NONE;
}
