// Dictionaries: making and freeing, appending, removing, locking, and the
// classes "dictionary" and "dictionary_entry".
#include "containers/dictionary_private.h"
#include "containers/container_seams.h"
#include "containers/dictionary_seams.h"
#include "containers/method_cast.h"

#include <kiv/kiv_atom.h>
#include <kiv/kiv_binbuf.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_post.h>
#include <kiv/kiv_string.h>
#include <kiv/kiv_symbol.h>

#include <atomic>
#include <mutex>

using kiv::cont::M;

namespace {

std::atomic<kiv_atom_long> g_instances{0};

void count_instances(kiv_atom_long delta)
{
    kiv_atom_long n = g_instances.fetch_add(delta) + delta;
    kiv_dict_debug_setvalue("dictionary_instances", n);
}

// Frees an object value that the flags say the entry owns.
void release_value(const kiv_atom &a, kiv_uint32 flags)
{
    if (a.type != KIV_A_OBJ || !a.w.o || (flags & (KIV_DICT_NOFREE | KIV_DICT_NOTOBJ)))
        return;
    if (flags & KIV_DICT_SYSMEM)
        sysmem_freeptr(a.w.o);
    else
        object_free(a.w.o);
}

kiv_dictionary_entry *entry_new(kiv_symbol *key, const kiv_atom *a, kiv_uint32 flags)
{
    auto *e = static_cast<kiv_dictionary_entry *>(object_alloc(kiv::dict::entry_class()));
    if (!e)
        return nullptr;
    e->key = key;
    if (a)
        e->value = *a;
    e->flags = flags;
    return e;
}

// The constructor of the class: (key, atom).
void *entry_ctor(kiv_symbol *key, kiv_atom *a)
{
    return entry_new(key, a, 0);
}

void entry_free(kiv_dictionary_entry *e)
{
    release_value(e->value, e->flags);
    e->value = kiv_atom{};
}

bool make_containers(kiv_dictionary *d, kiv_atom_long slots)
{
    d->table = hashtab_new(slots);
    d->list = linklist_new();
    return d->table && d->list;
}

void drop_containers(kiv_dictionary *d)
{
    if (d->table)
        hashtab_chuck(d->table);
    if (d->list)
        freeobject(d->list);
    d->table = nullptr;
    d->list = nullptr;
}

void dictionary_free(kiv_dictionary *d)
{
    drop_containers(d);
    critical_free(d->lock);
    d->lock = nullptr;
    count_instances(-1);
}

} // namespace

namespace kiv::dict {

const Syms &syms()
{
    static const Syms s{gensym("dictionary"), gensym("atomarray"), gensym("string"),
                        gensym("nobox"),      gensym("object_clone"), gensym("hashtab_entry_new")};
    return s;
}

kiv_dictionary_entry *find_entry(kiv_dictionary *d, kiv_symbol *key)
{
    if (!d || !d->table || !key)
        return nullptr;
    void *v = nullptr;
    if (hashtab_lookup(d->table, key, &v) != 0)
        return nullptr;
    return static_cast<kiv_dictionary_entry *>(v);
}

bool is_class(void *obj, kiv_symbol *name)
{
    return obj && !object_isnogood(obj) && object_classname(obj) == name;
}

void register_nobox_once(kiv_class *c, std::atomic<bool> &done)
{
    if (!c || done.load(std::memory_order_acquire))
        return;
    kiv_err err = class_register(syms().nobox, c);
    if (err == KIV_ERR_NONE || err == KIV_ERR_DUPLICATE)
        done.store(true, std::memory_order_release);
}

const char *string_text(void *obj)
{
    if (!is_class(obj, syms().string))
        return nullptr;
    const char *t = string_getptr(static_cast<kiv_string *>(obj));
    return t ? t : "";
}

void entry_string_tosym(kiv_dictionary_entry *e)
{
    if (!e || e->value.type != KIV_A_OBJ)
        return;
    const char *t = string_text(e->value.w.o);
    if (!t)
        return;
    kiv_symbol *s = gensym(t);
    release_value(e->value, e->flags);
    atom_setsym(&e->value, s);
}

kiv_err entry_values(kiv_dictionary_entry *e, bool convert, kiv_atom_long *argc, kiv_atom **argv)
{
    if (convert)
        entry_string_tosym(e);
    if (e->value.type == KIV_A_OBJ && is_class(e->value.w.o, syms().atomarray)) {
        auto *arr = reinterpret_cast<kiv_atomarray *>(e->value.w.o);
        kiv_atom_long n = 0;
        kiv_atom *av = nullptr;
        atomarray_getatoms(arr, &n, &av);
        if (convert) {
            const bool owns = atomarray_getflags(arr) & KIV_ATOMARRAY_FLAG_FREECHILDREN;
            for (kiv_atom_long i = 0; i < n; i++) {
                if (av[i].type != KIV_A_OBJ)
                    continue;
                if (const char *t = string_text(av[i].w.o)) {
                    kiv_symbol *s = gensym(t);
                    if (owns)
                        object_free(av[i].w.o);
                    atom_setsym(&av[i], s);
                }
            }
        }
        *argc = n;
        *argv = av;
        return KIV_ERR_NONE;
    }
    if (e->value.type == KIV_A_OBJ && !e->value.w.o)
        return KIV_ERR_GENERIC;
    *argc = 1;
    *argv = &e->value;
    return KIV_ERR_NONE;
}

void *clone_object(void *obj)
{
    if (!obj || object_isnogood(obj) || !zgetfn(obj, syms().object_clone))
        return nullptr;
    return object_method(obj, syms().object_clone);
}

} // namespace kiv::dict

using namespace kiv::dict;

// ---- making and freeing ----

extern "C" KIV_EXPORT kiv_dictionary *dictionary_new_flags(kiv_atom_long slots)
{
    auto *d = static_cast<kiv_dictionary *>(object_alloc(dictionary_class()));
    if (!d)
        return nullptr;
    critical_new(&d->lock);
    count_instances(1);
    if (!make_containers(d, slots)) {
        object_free(d);
        return nullptr;
    }
    return d;
}

extern "C" KIV_EXPORT kiv_dictionary *dictionary_new(void)
{
    return dictionary_new_flags(0);
}

extern "C" KIV_EXPORT kiv_err dictionary_clear(kiv_dictionary *d)
{
    if (!d)
        return KIV_ERR_GENERIC;
    drop_containers(d);
    if (!make_containers(d, 0))
        return KIV_ERR_OUT_OF_MEM;
    return KIV_ERR_NONE;
}

// ---- adding ----

extern "C" KIV_EXPORT kiv_err dictionary_appendatom_flags(kiv_dictionary *d, kiv_symbol *key, const kiv_atom *a,
                                                          kiv_atom_long flags)
{
    if (!d || !key || !a)
        return KIV_ERR_GENERIC;
    kiv_atom v = *a;
    kiv_uint32 f = kiv_uint32(flags);
    if ((f & KIV_DICT_CLONE) && v.type == KIV_A_OBJ && v.w.o) {
        f &= ~kiv_uint32(KIV_DICT_CLONE);
        if (void *c = clone_object(v.w.o)) {
            v.w.o = static_cast<kiv_object *>(c);
        } else {
            kiv_symbol *cn = object_isnogood(v.w.o) ? kiv_sym_empty() : object_classname(v.w.o);
            cpost("dictionary_appendatom_flags: non-clonable object; class is %s\n", cn->name);
            f = KIV_DICT_NOFREE;
        }
    }
    if (kiv_dictionary_entry *e = find_entry(d, key)) {
        // The very object stored again stays alive.
        const bool same = e->value.type == KIV_A_OBJ && v.type == KIV_A_OBJ && e->value.w.o == v.w.o;
        if (!same)
            release_value(e->value, e->flags);
        e->value = v;
        e->flags = f;
        kiv_hashtab_entry *he = nullptr;
        if (hashtab_lookupentry(d->table, key, &he) == 0 && he && !(he->flags & KIV_HT_NONOTIFY) &&
            !(hashtab_getflags(d->table) & KIV_HT_NONOTIFY))
            kiv_container_notify(d->table, syms().hashtab_entry_new, key);
        return KIV_ERR_NONE;
    }
    kiv_dictionary_entry *e = entry_new(key, &v, f);
    if (!e)
        return KIV_ERR_GENERIC;
    if (hashtab_storeflags(d->table, key, e, 0) != 0) {
        e->value = kiv_atom{};
        object_free(e);
        return KIV_ERR_GENERIC;
    }
    if (linklist_append(d->list, e) < 0) {
        hashtab_chuckkey(d->table, key);
        e->value = kiv_atom{};
        object_free(e);
        return KIV_ERR_GENERIC;
    }
    return KIV_ERR_NONE;
}

extern "C" KIV_EXPORT kiv_err dictionary_appendatom(kiv_dictionary *d, kiv_symbol *key, const kiv_atom *a)
{
    return dictionary_appendatom_flags(d, key, a, 0);
}

extern "C" KIV_EXPORT kiv_err dictionary_appendlong(kiv_dictionary *d, kiv_symbol *key, kiv_atom_long value)
{
    kiv_atom a;
    atom_setlong(&a, value);
    return dictionary_appendatom_flags(d, key, &a, 0);
}

extern "C" KIV_EXPORT kiv_err dictionary_appendfloat(kiv_dictionary *d, kiv_symbol *key, double value)
{
    kiv_atom a;
    atom_setfloat(&a, value);
    return dictionary_appendatom_flags(d, key, &a, 0);
}

extern "C" KIV_EXPORT kiv_err dictionary_appendsym(kiv_dictionary *d, kiv_symbol *key, kiv_symbol *value)
{
    kiv_atom a;
    atom_setsym(&a, value);
    return dictionary_appendatom_flags(d, key, &a, 0);
}

extern "C" KIV_EXPORT kiv_err dictionary_appendobject_flags(kiv_dictionary *d, kiv_symbol *key, void *obj,
                                                            kiv_atom_long flags)
{
    kiv_atom a;
    atom_setobj(&a, obj);
    return dictionary_appendatom_flags(d, key, &a, flags);
}

extern "C" KIV_EXPORT kiv_err dictionary_appendobject(kiv_dictionary *d, kiv_symbol *key, void *obj)
{
    return dictionary_appendobject_flags(d, key, obj, 0);
}

extern "C" KIV_EXPORT kiv_err dictionary_appenddictionary(kiv_dictionary *d, kiv_symbol *key, void *sub)
{
    if (!is_class(sub, syms().dictionary))
        return KIV_ERR_GENERIC;
    return dictionary_appendobject_flags(d, key, sub, 0);
}

extern "C" KIV_EXPORT kiv_err dictionary_appendatomarray(kiv_dictionary *d, kiv_symbol *key, void *array)
{
    if (!is_class(array, syms().atomarray))
        return KIV_ERR_GENERIC;
    return dictionary_appendobject_flags(d, key, array, 0);
}

extern "C" KIV_EXPORT kiv_err dictionary_appendstring(kiv_dictionary *d, kiv_symbol *key, const char *text)
{
    if (!d || !key)
        return KIV_ERR_GENERIC;
    kiv_string *s = string_new(text);
    if (!s)
        return KIV_ERR_GENERIC;
    kiv_err err = dictionary_appendobject_flags(d, key, s, 0);
    if (err)
        object_free(s);
    return err;
}

extern "C" KIV_EXPORT kiv_err dictionary_appendatoms_flags(kiv_dictionary *d, kiv_symbol *key, kiv_atom_long argc,
                                                           const kiv_atom *argv, kiv_atom_long flags)
{
    if (!d || !key || argc < 0 || (argc > 0 && !argv))
        return KIV_ERR_GENERIC;
    kiv_atom_long n = 0;
    kiv_atom *copy = nullptr;
    if (argc > 0) {
        kiv_err err = (flags & KIV_DICT_CLONE) ? cloneatoms(argc, argv, &n, &copy)
                                               : atoms_copy_alloc(argc, argv, &n, &copy);
        if (err)
            return KIV_ERR_GENERIC;
    }
    kiv_atomarray *arr = atomarray_new(n, copy);
    sysmem_freeptr(copy);
    if (!arr)
        return KIV_ERR_GENERIC;
    if (!(flags & (KIV_DICT_NOFREE | KIV_DICT_NOTOBJ)))
        atomarray_flags(arr, KIV_ATOMARRAY_FLAG_FREECHILDREN);
    kiv_err err = dictionary_appendatomarray(d, key, arr);
    if (err) {
        if (!(flags & KIV_DICT_CLONE))
            atomarray_flags(arr, 0); // the caller's objects stay the caller's
        object_free(arr);
    }
    return err;
}

extern "C" KIV_EXPORT kiv_err dictionary_appendatoms(kiv_dictionary *d, kiv_symbol *key, kiv_atom_long argc,
                                                     const kiv_atom *argv)
{
    return dictionary_appendatoms_flags(d, key, argc, argv, 0);
}

extern "C" KIV_EXPORT kiv_err dictionary_appendbinbuf(kiv_dictionary *d, kiv_symbol *key, kiv_binbuf *b)
{
    kiv_atom_long n = b ? binbuf_getnatom(b) : 0;
    if (n <= 0)
        return KIV_ERR_GENERIC;
    auto *av = static_cast<kiv_atom *>(sysmem_newptr(n * kiv_atom_long(sizeof(kiv_atom))));
    if (!av)
        return KIV_ERR_GENERIC;
    kiv_atom_long to = 0, vo = 0, i = 0;
    while (i < n && binbuf_getatom(b, &to, &vo, &av[i]) == 0)
        i++;
    kiv_err err = dictionary_appendatoms_flags(d, key, i, av, 0);
    sysmem_freeptr(av);
    return err;
}

// ---- removing ----

namespace {

kiv_err remove_entry(kiv_dictionary *d, kiv_symbol *key, bool keep_value)
{
    kiv_dictionary_entry *e = find_entry(d, key);
    if (!e)
        return KIV_ERR_GENERIC;
    hashtab_chuckkey(d->table, key);
    if (keep_value)
        atom_setlong(&e->value, 0);
    linklist_deleteobject(d->list, e);
    return KIV_ERR_NONE;
}

} // namespace

extern "C" KIV_EXPORT kiv_err dictionary_deleteentry(kiv_dictionary *d, kiv_symbol *key)
{
    return remove_entry(d, key, false);
}

extern "C" KIV_EXPORT kiv_err dictionary_chuckentry(kiv_dictionary *d, kiv_symbol *key)
{
    return remove_entry(d, key, true);
}

// ---- modes and locks ----

extern "C" KIV_EXPORT kiv_err dictionary_readonly(kiv_dictionary *d, kiv_atom_long ro)
{
    if (!d)
        return KIV_ERR_GENERIC;
    hashtab_readonly(d->table, ro);
    linklist_readonly(d->list, ro);
    return KIV_ERR_NONE;
}

extern "C" KIV_EXPORT kiv_err dictionary_transaction_lock(kiv_dictionary *d)
{
    if (!d)
        return KIV_ERR_GENERIC;
    critical_enter(d->lock);
    return KIV_ERR_NONE;
}

extern "C" KIV_EXPORT kiv_err dictionary_transaction_unlock(kiv_dictionary *d)
{
    if (!d)
        return KIV_ERR_GENERIC;
    critical_exit(d->lock);
    return KIV_ERR_NONE;
}

// ---- entries ----

extern "C" KIV_EXPORT kiv_symbol *dictionary_entry_getkey(kiv_dictionary_entry *e)
{
    return e ? e->key : nullptr;
}

extern "C" KIV_EXPORT void dictionary_entry_getvalue(kiv_dictionary_entry *e, kiv_atom *value)
{
    if (e && value)
        *value = e->value;
}

extern "C" KIV_EXPORT void dictionary_entry_getvalues(kiv_dictionary_entry *e, kiv_atom_long *argc, kiv_atom **argv)
{
    if (!e || !argc || !argv)
        return;
    entry_values(e, true, argc, argv);
}

// ---- the classes ----

// Method-table entries of the dictionary class (argument code 9: called directly).
extern "C" {
kiv_err dictionary_getkeys_ordered(kiv_dictionary *d, kiv_atom_long *count, kiv_symbol ***keys);
}

namespace {

std::once_flag g_made;
kiv_class *g_dict_class = nullptr;
kiv_class *g_entry_class = nullptr;

void make_classes()
{
    kiv_class *c = class_new("dictionary", M(dictionary_new), M(dictionary_free), sizeof(kiv_dictionary),
                             nullptr, 0);
    kiv_class *ec = class_new("dictionary_entry", M(entry_ctor), M(entry_free), sizeof(kiv_dictionary_entry),
                              nullptr, KIV_A_CANT, 0);
    if (!c || !ec)
        return;
    struct {
        kiv_method fn;
        const char *name;
    } const methods[] = {
        {M(dictionary_appendlong), "appendlong"},
        {M(dictionary_appendfloat), "appendfloat"},
        {M(dictionary_appendsym), "appendsym"},
        {M(dictionary_appendatom), "appendatom"},
        {M(dictionary_appendattribute), "appendattribute"},
        {M(dictionary_appendatoms), "appendatoms"},
        {M(dictionary_appendatomarray), "appendatomarray"},
        {M(dictionary_appenddictionary), "appenddictionary"},
        {M(dictionary_getlong), "getlong"},
        {M(dictionary_getfloat), "getfloat"},
        {M(dictionary_getsym), "getsym"},
        {M(dictionary_getatom), "getatom"},
        {M(dictionary_getattribute), "getattribute"},
        {M(dictionary_getatoms), "getatoms"},
        {M(dictionary_copyatoms), "copyatoms"},
        {M(dictionary_getatomarray), "getatomarray"},
        {M(dictionary_getdictionary), "getdictionary"},
        {M(dictionary_get_ex), "get_ex"},
        {M(dictionary_getentrycount), "getentrycount"},
        {M(dictionary_getkeys), "getkeys"},
        {M(dictionary_getkeys_ordered), "getorderedkeys"},
        {M(dictionary_freekeys), "freekeys"},
        {M(dictionary_deleteentry), "deleteentry"},
        {M(dictionary_clear), "clear"},
        {M(dictionary_funall), "funall"},
        {M(dictionary_clone), "object_clone"},
        {M(dictionary_clone), "newcopy"},
        {M(dictionary_copyunique), "copyunique"},
        {M(dictionary_readonly), "readonly"},
        {M(dictionary_tojson), "serializeblob"},
        {M(dictionary_parsejson), "deserializeblob"},
    };
    for (const auto &m : methods)
        class_addmethod(c, m.fn, m.name, KIV_A_CANT, 0);
    class_addmethod(ec, M(dictionary_entry_getkey), "getkey", KIV_A_CANT, 0);
    class_addmethod(ec, M(dictionary_entry_getvalue), "getvalue", KIV_A_CANT, 0);
    class_addmethod(ec, M(dictionary_entry_getvalues), "getvalues", KIV_A_CANT, 0);
    g_entry_class = ec;
    g_dict_class = c;
}

std::atomic<bool> g_registered{false};

} // namespace

kiv_class *kiv::dict::dictionary_class()
{
    std::call_once(g_made, make_classes);
    return g_dict_class;
}

kiv_class *kiv::dict::entry_class()
{
    std::call_once(g_made, make_classes);
    return g_entry_class;
}

// Registers "dictionary" and "dictionary_entry" in "nobox", and the JSON
// reader and writer classes with them, so all four can be found by name.
extern "C" KIV_EXPORT kiv_err dictionary_classinit(void)
{
    kiv_class *c = dictionary_class();
    kiv_class *ec = entry_class();
    if (!c || !ec)
        return KIV_ERR_OUT_OF_MEM;
    jsonreader_class();
    jsonwriter_class();
    if (g_registered.exchange(true))
        return KIV_ERR_NONE;
    kiv_symbol *ns = syms().nobox;
    class_register(ns, c);
    class_register(ns, ec);
    return KIV_ERR_NONE;
}
