// Dictionaries: cloning, merging and copying entries, class prototypes.
#include "containers/dictionary_private.h"
#include "containers/dictionary_seams.h"

#include <kiv/kiv_atom.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_post.h>
#include <kiv/kiv_symbol.h>

using namespace kiv::dict;

namespace {

// The entries in list order (the walk stays good if fn changes the source).
template <class F> void each_entry(kiv_dictionary *d, F fn)
{
    for_each(d, [&](kiv_dictionary_entry *e) {
        fn(e);
        return true;
    });
}

// Appends one entry to dest by the clone rule; msg names the caller in the
// message for an object that cannot be cloned.
void append_clone(kiv_dictionary *dest, kiv_dictionary_entry *e, const char *msg)
{
    const kiv_atom &a = e->value;
    if (a.type != KIV_A_OBJ) {
        dictionary_appendatom_flags(dest, e->key(), &a, 0);
        return;
    }
    if (e->flags() & (KIV_DICT_NOFREE | KIV_DICT_NOTOBJ)) {
        dictionary_appendatom_flags(dest, e->key(), &a, e->flags());
        return;
    }
    void *c = clone_object(a.w.o);
    if (!c) {
        const char *cn = (a.w.o && !object_isnogood(a.w.o)) ? object_classname(a.w.o)->name : "<NULL>";
        cpost("%s: non-clonable entity for key %s; class is %s\n", msg, e->key()->name, cn);
    }
    kiv_atom o;
    atom_setobj(&o, c);
    dictionary_appendatom_flags(dest, e->key(), &o, 0);
}

} // namespace

extern "C" KIV_EXPORT kiv_err dictionary_clone_to_existing(kiv_dictionary *src, kiv_dictionary *dest)
{
    if (!src || !dest || src == dest)
        return KIV_ERR_GENERIC;
    dictionary_clear(dest);
    dest->table = src->table; // the same slot count, the same shape
    each_entry(src, [&](kiv_dictionary_entry *e) { append_clone(dest, e, "dictionary_clone_cb"); });
    return KIV_ERR_NONE;
}

extern "C" KIV_EXPORT kiv_dictionary *dictionary_clone(kiv_dictionary *d)
{
    if (!d)
        return nullptr;
    kiv_dictionary *c = dictionary_new();
    if (c)
        dictionary_clone_to_existing(d, c);
    return c;
}

extern "C" KIV_EXPORT kiv_err dictionary_merge_to_existing(kiv_dictionary *src, kiv_dictionary *dest)
{
    if (!src || !dest || src == dest)
        return KIV_ERR_GENERIC;
    each_entry(src, [&](kiv_dictionary_entry *e) { append_clone(dest, e, "dictionary_clone_cb"); });
    return KIV_ERR_NONE;
}

extern "C" KIV_EXPORT kiv_err dictionary_copyentries(kiv_dictionary *src, kiv_dictionary *dest, kiv_symbol **keys)
{
    if (!src || !dest || !keys || src == dest)
        return KIV_ERR_GENERIC;
    each_entry(src, [&](kiv_dictionary_entry *e) {
        for (kiv_symbol **k = keys; *k; k++)
            if (*k == e->key()) {
                append_clone(dest, e, "dictionary_clone_cb");
                break;
            }
    });
    return KIV_ERR_NONE;
}

extern "C" KIV_EXPORT kiv_err dictionary_copyunique(kiv_dictionary *dest, kiv_dictionary *src)
{
    if (!src || !dest || src == dest)
        return KIV_ERR_GENERIC;
    each_entry(src, [&](kiv_dictionary_entry *e) {
        if (!find_entry(dest, e->key()))
            append_clone(dest, e, "dictionary_copyunique_cb");
    });
    return KIV_ERR_NONE;
}

extern "C" KIV_EXPORT kiv_dictionary *dictionary_prototypefromclass(kiv_class *c)
{
    if (!c)
        return nullptr;
    static kiv_symbol *const name = gensym("prototype");
    if (void *p = kiv_dict_class_extra_lookup(c, name))
        return static_cast<kiv_dictionary *>(p);
    kiv_dictionary *d = dictionary_new();
    if (!d)
        return nullptr;
    dictionary_readonly(d, 1);
    kiv_dict_class_extra_store(c, name, d);
    return d;
}

extern "C" KIV_EXPORT void dictionary_applyclassprototype(kiv_dictionary *dest, kiv_class *c)
{
    if (!dest || !c)
        return;
    kiv_dictionary *proto = kiv_dict_patcher_prototype(c);
    if (!proto)
        proto = dictionary_prototypefromclass(c);
    if (!proto || proto == dest)
        return;
    const bool modern = kiv_dict_patcher_modernui() != 0;
    each_entry(proto, [&](kiv_dictionary_entry *e) {
        if (find_entry(dest, e->key()))
            return;
        if (!modern) {
            kiv_atom_long ac = 0;
            kiv_atom *av = nullptr;
            if (kiv_dict_class_attr_legacydefault(c, e->key(), &ac, &av) == 0 && ac > 0) {
                if (ac == 1)
                    dictionary_appendatom_flags(dest, e->key(), av, KIV_DICT_CLONE);
                else
                    dictionary_appendatoms_flags(dest, e->key(), ac, av, KIV_DICT_CLONE);
                sysmem_freeptr(av);
                return;
            }
            sysmem_freeptr(av);
        }
        append_clone(dest, e, "dictionary_copyunique_defaults_cb");
    });
}
