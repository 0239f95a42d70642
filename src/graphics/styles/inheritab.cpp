// The per-object table of styled attributes ("inheritab", kept in the
// object's extension store): the flags saying which attributes hold the
// object's own value, and the object's own fill dictionaries. Objects
// without a table answer through their "defaultattr" methods.
#include "graphics/styles/style_private.h"

#include <kiv/kiv_attr.h>
#include <kiv/kiv_class.h>
#include <kiv/kiv_obex.h>
#include <kiv/kiv_sysmem.h>

#include "kernel/builtin.h"

#include <mutex>

using namespace kiv::styles;

namespace {

struct Inheritab {
    kiv_object ob;
    kiv_hashtab *flags; // attribute name -> flags word (bit 0: own value)
    kiv_hashtab *fills; // attribute name -> own fill dictionary (owned)
};

kiv_class *g_class = nullptr;

// The table of a box whose table is asked for and not written yet: it reads
// as an empty table; the first write makes the real one.
Inheritab g_unwritten{};
std::mutex g_making;

void *inheritab_new()
{
    auto *t = static_cast<Inheritab *>(object_alloc(g_class));
    if (t)
        t->flags = t->fills = nullptr;
    return t;
}

void inheritab_free(Inheritab *t)
{
    WriteGuard held; // readers may be reading an own fill
    if (t->fills)
        freeobject(t->fills);
    if (t->flags)
        freeobject(t->flags);
    t->flags = t->fills = nullptr;
}

Inheritab *table_of(void *x)
{
    void *t = nullptr;
    if (!g_class || !x)
        return nullptr;
    // a live object whose store never held a table: its record says whether one is asked for
    if (objlive_valid(x))
        if (kiv_class *c = kobj_class(x); c && obex_never_stored(x, c, sy().inheritab)) {
            kiv_obex_info *info = obex_info_live(x, c);
            return info && info->styletable ? &g_unwritten : nullptr;
        }
    if (object_obex_lookup(x, sy().inheritab, &t) == 0 && t)
        // object_class answers null for anything but a live object
        return object_class(t) == g_class ? static_cast<Inheritab *>(t) : nullptr;
    kiv_obex_info *info = obex_info_get(x);
    return info && info->styletable ? &g_unwritten : nullptr;
}

// The table a write goes to: an unwritten one is made and kept now.
Inheritab *written(void *x, Inheritab *t)
{
    if (t != &g_unwritten)
        return t;
    std::lock_guard<std::mutex> making(g_making);
    if ((t = table_of(x)) != &g_unwritten)
        return t;
    t = static_cast<Inheritab *>(inheritab_new());
    if (t && object_obex_storeflags(x, sy().inheritab, t, 0) != 0) {
        freeobject(t);
        t = nullptr;
    }
    return t;
}

// A table of 3 slots, made on first need.
kiv_hashtab *made(kiv_hashtab *&slot, bool plain)
{
    if (!slot && (slot = hashtab_new(3)) != nullptr && plain)
        hashtab_flags(slot, KIV_HT_NOTOBJ);
    return slot;
}

kiv_atom_long table_flags(const Inheritab *t, kiv_symbol *attrname)
{
    kiv_atom_long v = 0;
    if (t->flags)
        hashtab_lookuplong(t->flags, attrname, &v);
    return v;
}

// The flags of an object without a table: its "defaultattr" answer.
kiv_atom_long untabled_flags(void *x, kiv_symbol *attrname)
{
    void *a = x ? object_attr_get(x, attrname) : nullptr;
    if (a && object_attr_get(a, sy().defaultattr) && zgetfn(x, sy().defaultattr))
        return object_method(x, sy().defaultattr, attrname) ? 0 : 1;
    return 0;
}

// A style keeps its fills in its values: the entry a read takes, else the
// entry a write makes.
kiv_symbol *style_key(kiv_style *s)
{
    return s->multi && s->classname ? s->classname : sy().deflt;
}

} // namespace

namespace kiv::styles {

bool is_local(void *x, kiv_symbol *attrname)
{
    return style_attr_lookup(x, attrname) & 1;
}

bool LocalFlags::of(void *x, kiv_symbol *attrname)
{
    if (!table_ || table_ == &g_unwritten)
        table_ = table_of(x);
    if (!table_)
        return untabled_flags(x, attrname) & 1;
    return table_flags(static_cast<const Inheritab *>(table_), attrname) & 1;
}

kiv_dictionary *own_fill(void *x, kiv_symbol *attrname)
{
    if (kiv_style *s = as_style(x)) {
        kiv_atom_long n = 0;
        const kiv_atom *v = stored_value(s, attrname, s->classname, &n);
        return n == 1 && v && atom_gettype(v) == KIV_A_OBJ ? static_cast<kiv_dictionary *>(atom_getobj(v)) : nullptr;
    }
    Inheritab *t = table_of(x);
    void *d = nullptr;
    if (!t || !t->fills || hashtab_lookup(t->fills, attrname, &d) != 0)
        return nullptr;
    return static_cast<kiv_dictionary *>(d);
}

bool keep_fill(void *x, kiv_symbol *attrname, kiv_dictionary *d)
{
    if (!d)
        return false;
    if (kiv_style *s = as_style(x)) {
        WriteGuard held;
        kiv_dictionary *sub = nullptr;
        void *found = nullptr;
        if (dictionary_getdictionary(s->values, attrname, &found) == 0 && found) {
            sub = static_cast<kiv_dictionary *>(found);
        } else if ((sub = dictionary_new()) != nullptr && dictionary_appenddictionary(s->values, attrname, sub) != 0) {
            freeobject(sub);
            sub = nullptr;
        }
        if (!sub || dictionary_appenddictionary(sub, style_key(s), d) != 0) {
            freeobject(d);
            return false;
        }
        return true;
    }
    Inheritab *t = written(x, table_of(x));
    WriteGuard held(false); // no kept answer is a fill
    if (!t || !made(t->fills, false) || hashtab_store(t->fills, attrname, d) != 0) {
        freeobject(d);
        return false;
    }
    return true;
}

StyleLookup style_lookup_begin(void *x)
{
    StyleLookup l;
    l.x = x;
    if (Inheritab *t = table_of(x)) {
        l.table = true;
        l.flags = t->flags;
    }
    return l;
}

kiv_atom_long style_lookup_flags(const StyleLookup &l, kiv_symbol *attrname)
{
    if (!l.table)
        return style_attr_lookup(l.x, attrname);
    kiv_atom_long v = 0;
    if (l.flags)
        hashtab_lookuplong(l.flags, attrname, &v);
    return v;
}

kiv_err inheritab_classinit()
{
    if (g_class)
        return 0;
    kiv_class *c = class_new("inheritab", kmeth(inheritab_new), kmeth(inheritab_free), sizeof(Inheritab),
                             nullptr, 0);
    if (!c)
        return KIV_ERR_OUT_OF_MEM;
    if (kiv_err e = class_register(sy().nobox, c); e != 0) {
        class_free(c);
        return e;
    }
    g_class = c;
    return 0;
}

} // namespace kiv::styles

namespace kiv::styles {

void initstylerecord_found(void *x, kiv_class *c, void *style_attr)
{
    if (!style_attr || !g_class)
        return;
    // A box's table is made at its first write (most boxes never write one).
    if (kiv_obex_info *info = c && (c->c_flags & KIV_CLASS_BOX) ? obex_info_live(x, c) : nullptr) {
        info->styletable = 1;
        return;
    }
    if (table_of(x))
        return;
    if (void *t = inheritab_new())
        if (object_obex_storeflags(x, sy().inheritab, t, 0) != 0)
            freeobject(t);
}

} // namespace kiv::styles

extern "C" KIV_EXPORT void object_initstylerecord(void *x)
{
    if (!x || !g_class)
        return;
    if (void *a = object_attr_get(x, sy().style))
        initstylerecord_found(x, kobj_class(x), a); // live: it has the attribute
}

extern "C" KIV_EXPORT kiv_atom_long style_attr_lookup(void *x, kiv_symbol *attrname)
{
    if (Inheritab *t = table_of(x))
        return table_flags(t, attrname);
    return untabled_flags(x, attrname);
}

extern "C" KIV_EXPORT void style_attr_setinherited_internal(void *x, kiv_symbol *attrname, void *,
                                                            kiv_atom_long local, kiv_atom_long notify)
{
    flags_changed(x);
    Inheritab *t = table_of(x);
    if (!t) {
        void *a = x ? object_attr_get(x, attrname) : nullptr;
        if (a && object_attr_get(a, sy().defaultattr) && zgetfn(x, sy().setdefaultattr))
            object_method(x, sy().setdefaultattr, attrname, reinterpret_cast<void *>(kiv_ptr_int(local ? 0 : 1)),
                          reinterpret_cast<void *>(kiv_ptr_int(notify)));
        return;
    }
    if (t == &g_unwritten && !local)
        return; // (no own value to clear)
    if (!(t = written(x, t)) || !made(t->flags, true))
        return;
    kiv_atom_long v = 0;
    hashtab_lookuplong(t->flags, attrname, &v);
    v = local ? (v | 1) : (v & ~kiv_atom_long(1));
    if (v)
        hashtab_storelong(t->flags, attrname, v);
    else
        hashtab_chuckkey(t->flags, attrname);
}

extern "C" KIV_EXPORT kiv_atom_long object_attr_getinherited(void *x, kiv_symbol *attrname)
{
    return is_local(x, attrname) ? 0 : 1;
}

extern "C" KIV_EXPORT kiv_atom_long style_object_noneinherited(void *x)
{
    Inheritab *t = table_of(x);
    if (!t)
        return 0;
    if (!t->flags)
        return 1;
    kiv_atom_long n = 0;
    kiv_symbol **keys = nullptr;
    hashtab_getkeys(t->flags, &n, &keys);
    kiv_atom_long own = 0;
    for (kiv_atom_long i = 0; i < n; i++) {
        kiv_atom_long v = 0;
        if (keys[i] != sy().style && keys[i] != sy().parentstyle && hashtab_lookuplong(t->flags, keys[i], &v) == 0 &&
            (v & 1))
            own++;
    }
    sysmem_freeptr(keys);
    return own ? 0 : 1;
}
