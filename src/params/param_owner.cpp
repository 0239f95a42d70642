// The owner's side of a parameter: declaring an object a parameter, the
// "parameter_enable" and "parameter_mappable" attributes, making and reusing
// its record, the "valueof" attribute through which its value flows, the
// kept copies of its value, the change context, and how a record finds its
// hub and its host device.
#include <kiv/kiv_parameter.h>

#include <kiv/kiv_atomarray.h>
#include <kiv/kiv_attr.h>
#include <kiv/kiv_classextra.h>
#include <kiv/kiv_dictionary.h>
#include <kiv/kiv_eventcontext.h>
#include <kiv/kiv_hashtab.h>
#include <kiv/kiv_legacy.h>
#include <kiv/kiv_notify.h>
#include <kiv/kiv_obex.h>
#include <kiv/kiv_patcher.h>
#include <kiv/kiv_post.h>
#include <kiv/kiv_string.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_sysmem.h>

#include "boxes/newobj.h"
#include "kernel/builtin.h"
#include "kernel/hooks.h"
#include "params/attr_param.h"
#include "params/param_record.h"
#include "params/params.h"
#include "params/param_hub.h"
#include "params/params_seams.h"
#include "system/thread_block.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>

using namespace kiv::params;

namespace {

kiv_symbol *S(const char *s)
{
    return gensym(s);
}

void *obex_entry(void *x, kiv_symbol *key)
{
    void *v = nullptr;
    return x && object_obex_lookup(x, key, &v) == 0 ? v : nullptr;
}

// A copy of the atoms in a new sysmem block, strings as symbols and
// dictionaries cloned.
kiv_atom *copy_atoms(kiv_atom_long ac, const kiv_atom *av)
{
    if (ac <= 0 || !av)
        return nullptr;
    auto *out = static_cast<kiv_atom *>(sysmem_newptr(sizeof(kiv_atom) * size_t(ac)));
    if (!out)
        return nullptr;
    for (kiv_atom_long i = 0; i < ac; i++) {
        out[i] = av[i];
        if (atom_gettype(av + i) != KIV_A_OBJ)
            continue;
        void *o = atom_getobj(av + i);
        if (!o || object_isnogood(o))
            continue;
        if (object_classname(o) == KIV_PSYM("string"))
            atom_setsym(out + i, gensym(string_getptr(static_cast<kiv_string *>(o))));
        else if (object_classname(o) == KIV_PSYM("dictionary"))
            atom_setobj(out + i, dictionary_clone(static_cast<kiv_dictionary *>(o)));
    }
    return out;
}

void free_copied(kiv_atom_long ac, kiv_atom *av)
{
    if (!av)
        return;
    for (kiv_atom_long i = 0; i < ac; i++)
        if (atom_gettype(av + i) == KIV_A_OBJ && atom_getobj(av + i) &&
            object_classname(atom_getobj(av + i)) == KIV_PSYM("dictionary"))
            freeobject(atom_getobj(av + i));
    sysmem_freeptr(av);
}

bool is_vavo_context(void *dev)
{
    return dev && (object_classname(dev) == KIV_PSYM("kfl_device") || object_classname(dev) == KIV_PSYM("liveowner"));
}

// object_attach_byptr_register(client, x, ns) with x's registration known:
// x is registered under a unique name in ns unless it is already (fresh: x
// was just made, so it cannot be), then client attached through x's own
// registration record rather than its name.
void attach_registering(void *client, void *x, kiv_symbol *ns, bool fresh = false)
{
    kiv_symbol *rns = nullptr, *name = nullptr;
    if (fresh || object_findregisteredbyptr(&rns, &name, x) != 0) {
        if (object_register(ns, symbol_unique(), x) != x)
            return; // (as when the registration fails: no attach)
    }
    object_attach_byptr(client, x);
}

// ---- the "valueof" attribute ----

kiv_err valueof_read(void *x, kiv_param_object *r, kiv_atom_long *ac, kiv_atom **av);

kiv_err valueof_get(void *x, void *, kiv_atom_long *ac, kiv_atom **av)
{
    return valueof_read(x, record_of(x), ac, av);
}

// The value valueof_read answers for a numeric record r of x.
double numeric_valueof(void *x, kiv_param_object *r)
{
    double v = 0;
    const ChangeState cs = change_state(r);
    if (cs.source >= 0 && !cs.notify) {
        v = r->pendingvalue;
    } else {
        // the owner answers into a local atom unless it needs more
        kiv_atom local;
        kiv_atom_long n = 1;
        kiv_atom *own = &local;
        object_getvalueof_ext(x, &n, &own, reinterpret_cast<kiv_atom_long>(r));
        if (n > 0 && own)
            v = float_of(own);
        if (own && own != &local)
            sysmem_freeptr(own);
    }
    return r->type != kFloat ? std::floor(v) : v;
}

// valueof_get for x's record r, already looked up.
kiv_err valueof_read(void *x, kiv_param_object *r, kiv_atom_long *ac, kiv_atom **av)
{
    if (!r || !is_numeric(r->type))
        return object_getvalueof_ext(x, ac, av, reinterpret_cast<kiv_atom_long>(r));
    const double v = numeric_valueof(x, r);
    if (!*av || *ac < 1) {
        *av = static_cast<kiv_atom *>(sysmem_newptr(sizeof(kiv_atom)));
        if (!*av)
            return KIV_ERR_GENERIC;
    }
    *ac = 1;
    put_float(*av, v);
    return 0;
}

// The record of x: the one whose change is under way when it is x's (a push
// sets the owner's value inside its record's change), else looked up.
kiv_param_object *changing_record_of(void *x)
{
    const kiv_eventcontext *c = kiv_eventcontext_current;
    if (c && c->kind == kChangeKind && c->object) {
        const kiv_uint32 source = (c->variant & ~kNotifyBit) - kChangeCode;
        auto *r = static_cast<kiv_param_object *>(c->object);
        if (source <= 3 && r->owner == x)
            return r;
    }
    return record_of(x);
}

kiv_err valueof_set(void *x, void *, kiv_atom_long ac, kiv_atom *av)
{
    kiv_param_object *r = changing_record_of(x);
    if (ac <= 0 || !av || !r)
        return 0;
    const ChangeState cs = change_state(r);
    if (cs.source == 3)
        return 0;
    if (!is_numeric(r->type)) {
        if (!r->initialized)
            return 0;
        if (stored_only(r))
            keep_stored(r, ac, av);
        if (r->type == kFile) {
            if (atom_gettype(av) != KIV_A_SYM)
                return 0;
            ac = 1;
        }
        kiv_err e = 0;
        if (cs.notify) {
            e = object_setvalueof_ext(x, ac, av, reinterpret_cast<kiv_atom_long>(r));
            object_notify(r, KIV_PSYM("attr_modified"), object_attr_get(x, KIV_PSYM("valueof")));
        }
        return e;
    }
    const double v = float_of(av);
    if (cs.source == 1)
        return 0;
    if (cs.source == 2) {
        r->pendingvalue = v;
        if (cs.notify) {
            ChangeContext c(r, 3, true);
            kiv_atom a;
            put_float(&a, v);
            object_setvalueof_ext(x, 1, &a, reinterpret_cast<kiv_atom_long>(r));
        }
    } else {
        ChangeContext c(r, 1, cs.notify);
        hub_value(r, uncurve(range_of(r), v));
    }
    if (stored_only(r))
        keep_stored(r, ac, av);
    return 0;
}

// Makes x's "valueof" attribute for its record r; *found is set to what x
// answers for "valueof" when that is known to be the attribute made.
void *make_valueattr(void *x, kiv_param_object *r, void **found)
{
    *found = nullptr;
    void *a = attr_param_new(x, KIV_PSYM("valueof"), KIV_PSYM("float64"), 0, kmeth(valueof_get), kmeth(valueof_set));
    if (!a)
        return nullptr;
    // (x answers a for "valueof" once it took it, unless its class answers
    // attributes its own way)
    const bool added = object_addattr(x, a) == 0 && !attr_class_has_hook(object_class(x), 0);
    // x hears the attribute through the attribute's own notices; an owner
    // without a notify method hears none, and the attribute is only
    // registered, not its own client
    heard_by_owner(a, true);
    if (static_cast<kiv_attr_param *>(a)->heard)
        attach_registering(a, a, KIV_PSYM("nobox"), true);
    else
        object_register(KIV_PSYM("nobox"), symbol_unique(), a);
    r->valueattr = a;
    r->valueattrknown = 1;
    kiv_atom t;
    // the owner's type and initial-value proxies are made its own when
    // read, like the proxies showing makes
    r->earlymaking = 1;
    atom_setlong(&t, r->type_enable);
    object_attr_setvalueof(a, KIV_PSYM("parameter_type_enable"), 1, &t);
    atom_setlong(&t, 1);
    object_attr_setvalueof(a, KIV_PSYM("parameter_initial_editable"), 1, &t);
    r->earlymaking = 0;
    if (added)
        attr_param_showproxies_of(x, a, r); // (x is r's owner, and a its attribute now)
    else
        attr_param_showproxies(x);
    // (sent only where it can arrive: a method of that name, or a decorator
    // that may pass it on, which may put another attribute in its place)
    kiv_method m = object_getmethod(x, KIV_PSYM("parameter_attr_override"));
    if (m != kmeth(method_false) || kobj_listmagic(x) != KIV_MESSLIST_MAGIC_OBEX || zgetfn(x, KIV_PSYM("decorator")))
        object_method(x, KIV_PSYM("parameter_attr_override"), a);
    else if (added)
        *found = a;
    return a;
}

// ---- making the record ----

// The "enumgetter" that x's "##parameter_minmax##" carries, or null.
EnumGetter enum_getter(void *x)
{
    void *a = object_attr_get(x, KIV_PSYM("##parameter_minmax##"));
    if (!a || !object_attr_get(a, KIV_PSYM("enumgetter")))
        return nullptr;
    kiv_atom_long n = 0;
    kiv_atom *v = nullptr;
    void *fn = nullptr;
    if (object_attr_getvalueof(a, KIV_PSYM("enumgetter"), &n, &v) == 0 && n > 0 && atom_gettype(v) == KIV_A_OBJ)
        fn = atom_getobj(v);
    if (v)
        sysmem_freeptr(v);
    return reinterpret_cast<EnumGetter>(fn);
}

// What an owner declared of its type and type setting mode before its record
// was made, kept in its extension store as one word (not an object).
struct InitInfo {
    bool typed = false, moded = false;
    kiv_atom_long type = 0; // (kept as the record's setter reads it: saturated at 32 bits)
    int mode = 0;

    void *packed() const
    {
        const kiv_int32 t = whole32(double(type));
        uint64_t w = 1 | (typed ? 2u : 0u) | (moded ? uint64_t(mode + 1) << 2 : 0u);
        w |= uint64_t(uint32_t(t)) << 32;
        return reinterpret_cast<void *>(uintptr_t(w));
    }
    static InitInfo unpacked(void *v)
    {
        InitInfo i;
        const uint64_t w = uintptr_t(v);
        if (!(w & 1))
            return i;
        i.typed = w & 2;
        i.type = kiv_int32(uint32_t(w >> 32));
        i.moded = (w >> 2) & 7;
        i.mode = int((w >> 2) & 7) - 1;
        return i;
    }
};

// The state a document or the hub keeps: never taken from saved settings.
constexpr const char *kHubOwned[] = {"parameter_bogus", "parameter_index", "parameter_focus", "parameter_dirty",
                                     "parameter_automation_state"};

// Clears the dirty marks of r's attributes, as object_attr_cleardirty_all
// does: the class's attributes are read from a list kept (per thread) while
// the class's table keeps its stamp.
void clear_dirty(kiv_param_object *r)
{
    kiv_class *c = object_class(r);
    kiv_hashtab *t = c ? c->c_attributes : nullptr;
    if (!t || (c->c_flags & KIV_CLASS_NOATTR) || attr_class_has_hook(c, 0) || attr_class_has_hook(c, 2) ||
        obex_attributes_in(r, c)) {
        object_attr_cleardirty_all(r);
        return;
    }
    struct Kept {
        kiv_hashtab *table;
        uint64_t stamp;
        int count;
        void *attrs[96];
    };
    struct KeptTag;
    Kept *here = kiv::ThreadBlock<Kept, 1, KeptTag>::made(); // (on the heap: static TLS is small)
    if (!here) {
        object_attr_cleardirty_all(r);
        return;
    }
    Kept &kept = *here;
    const uint64_t stamp = kiv::ht::stamp_of(t);
    if (kept.table != t || kept.stamp != stamp || !stamp) {
        kept.table = nullptr;
        kept.count = 0;
        kiv_atom_long n = 0;
        kiv_symbol **keys = nullptr;
        hashtab_getkeys(t, &n, &keys);
        bool fits = n <= kiv_atom_long(std::size(kept.attrs));
        for (kiv_atom_long i = 0; i < n && fits; i++) {
            void *a = nullptr;
            if (hashtab_lookup(t, keys[i], &a) == 0 && a)
                kept.attrs[kept.count++] = a;
        }
        if (keys)
            sysmem_freeptr(keys);
        if (!fits || kiv::ht::stamp_of(t) != stamp) { // too many, or changed while read
            object_attr_cleardirty_all(r);
            return;
        }
        kept.table = t;
        kept.stamp = stamp;
    }
    void *const *attrs = kept.attrs;
    for (int i = 0, n = kept.count; i < n; i++)
        attr_clear_dirty(attrs[i]);
}

// (kept out of record_of, which a value change runs)
[[gnu::noinline]] kiv_param_object *make_record(void *x)
{
    kiv_class *c = param_object_class();
    auto *r = c ? static_cast<kiv_param_object *>(object_new(KIV_PSYM("nobox"), KIV_PSYM("param_object"), x)) : nullptr;
    if (!r) {
        object_error(static_cast<kiv_object *>(x), "%s: could not create parameter object",
                     object_classname(x)->name);
        return nullptr;
    }
    attach_registering(r, x, KIV_PSYM("box"));
    kiv_class *oc = object_class(x);
    // (r listens to x's box once its long name follows the box's name)
    r->enabled = 1;
    object_obex_storeflags(x, KIV_PSYM("_parameter"), r, 0); // the owner's reference
    // the settings saved with the box, else the class's prototype ones
    kiv_dictionary *s = nullptr;
    bool fromsaved = false;
    // (lent: an object box's record, read in place and never changed here)
    bool lent = false;
    NewobjLentSettings *l = newobj_lent_settings;
    while (l && l->owner != x)
        l = l->outer;
    if (l && !l->read) {
        l->read = true;
        s = l->settings;
        fromsaved = lent = true;
    } else if (auto *saved = static_cast<kiv_dictionary *>(obex_entry(x, KIV_PSYM("saved_attribute_attributes")))) {
        void *sub = nullptr;
        if (dictionary_getdictionary(saved, KIV_PSYM("valueof"), &sub) == 0 && sub) {
            dictionary_chuckentry(saved, KIV_PSYM("valueof"));
            s = static_cast<kiv_dictionary *>(sub);
            fromsaved = true;
        }
    }
    if (!s) {
        kiv_dictionary *proto = class_cloneprototype(oc);
        void *sub = nullptr;
        if (proto && dictionary_getdictionary(proto, KIV_PSYM("##parameter_prototype##"), &sub) == 0 && sub)
            s = dictionary_clone(static_cast<kiv_dictionary *>(sub));
        if (proto)
            freeobject(proto);
    }
    if (!s)
        s = dictionary_new();
    // the owner's declaration fills in the type and its setting mode s lacks
    void *declared = obex_entry(x, KIV_PSYM("_parameter_initinfo"));
    if (declared)
        object_obex_chuck(x, KIV_PSYM("_parameter_initinfo"));
    const InitInfo info = InitInfo::unpacked(declared);
    // s is read once: the long name first (often all a box saved), and no
    // key is looked for once none is left
    kiv_symbol *ln = nullptr;
    kiv_atom_long left = dictionary_getentrycount(s);
    if (left > 0) {
        if (dictionary_getsym(s, KIV_PSYM("parameter_longname"), &ln) != 0)
            ln = nullptr;
        if (lent && left == 1 && ln) {
            left = 0; // the long name was all
        } else {
            if (lent) // the others are taken out as they are read: a copy
                s = dictionary_clone(s);
            lent = false;
            if (s) {
                dictionary_deleteentry(s, KIV_PSYM("parameter_longname"));
                left = dictionary_getentrycount(s);
            } else {
                s = dictionary_new();
                left = 0;
            }
        }
    }
    kiv_atom a;
    if (fromsaved && left > 0 && dictionary_getatom(s, KIV_PSYM("parameter_speedlim"), &a) == 0 &&
        atom_gettype(&a) == KIV_A_LONG && atom_getlong(&a) == 0)
        dictionary_appendfloat(s, KIV_PSYM("parameter_speedlim"), 1.0);
    bool typed = false;
    // (the names interned once)
    static kiv_symbol *const first[] = {S("parameter_type_enable"), S("parameter_type"), S("parameter_mmin"),
                                        S("parameter_mmax")};
    static kiv_symbol *const linked[] = {S("parameter_linknames"), S("parameter_initial_enable")};
    static kiv_symbol *const hubowned[] = {S(kHubOwned[0]), S(kHubOwned[1]), S(kHubOwned[2]), S(kHubOwned[3]),
                                           S(kHubOwned[4])};
    static_assert(std::size(kHubOwned) == std::size(hubowned));
    r->typemaking = 1; // (the type's states are set once with the "valueof" attribute's)
    for (kiv_symbol *k : first) {
        if (left > 0 && dictionary_getatom(s, k, &a) == 0) {
            dictionary_deleteentry(s, k);
            left = dictionary_getentrycount(s);
        } else if (k == first[0] && info.moded) {
            atom_setlong(&a, info.mode);
        } else if (k == first[1] && info.typed) {
            atom_setlong(&a, info.type);
        } else {
            continue;
        }
        if (k == first[1])
            typed = true;
        object_attr_setvalueof(r, k, 1, &a);
    }
    if (object_attr_get(x, KIV_PSYM("##parameter_minmax##"))) {
        if (!typed && mapping_enable_active())
            object_attr_setlong(x, KIV_PSYM("##parameter_hasminmax##"), 1);
        if (object_attr_getlong(x, KIV_PSYM("##parameter_hasminmax##"))) {
            kiv_atom_long n = 0;
            kiv_atom *mm = nullptr;
            if (object_attr_getvalueof(x, KIV_PSYM("##parameter_minmax##"), &n, &mm) == 0 && n == 2) {
                r->mmin = atom_getfloat(mm);
                r->mmax = atom_getfloat(mm + 1);
            }
            if (mm)
                sysmem_freeptr(mm);
            if (r->type == kEnum)
                if (EnumGetter get = enum_getter(x)) {
                    kiv_atom_long n = 0;
                    kiv_atom *items = nullptr;
                    if (get(x, &n, &items) == 0 && n > 0 && items)
                        object_attr_setvalueof(r, KIV_PSYM("parameter_enum"), n, items);
                    if (items)
                        sysmem_freeptr(items);
                }
        }
    }
    if (ln)
        kiv::params::set_record_longname(r, ln);
    for (kiv_symbol *k : linked)
        if (left > 0 && dictionary_getatom(s, k, &a) == 0) {
            object_attr_setvalueof(r, k, 1, &a);
            dictionary_deleteentry(s, k);
            left = dictionary_getentrycount(s);
        }
    // (an empty dictionary holds none of the hub's state)
    if (left > 0)
        for (kiv_symbol *k : hubowned)
            if (dictionary_hasentry(s, k)) {
                object_warn(static_cast<kiv_object *>(x), "saved setting %s ignored", k->name);
                dictionary_deleteentry(s, k);
            }
    if (left > 0 && dictionary_getentrycount(s) > 0)
        attr_dictionary_process(r, s);
    else
        clear_dirty(r); // all that processing an empty dictionary does
    if (!lent)
        freeobject(s);
    if (!typed) {
        atom_setlong(&a, (oc->c_flags & KIV_CLASS_PARAMETER) && object_attr_get(x, KIV_PSYM("##parameter_hasminmax##")) &&
                                 object_attr_getlong(x, KIV_PSYM("##parameter_hasminmax##"))
                             ? kFloat
                             : kBlob);
        object_attr_setvalueof(r, KIV_PSYM("parameter_type"), 1, &a);
    }
    r->typemaking = 0;
    return r;
}

// ---- the owner's attributes ----

kiv_err enable_get(void *x, void *, kiv_atom_long *ac, kiv_atom **av)
{
    kiv_param_object *r = record_of(x);
    if (!*av || *ac < 1) {
        *av = static_cast<kiv_atom *>(sysmem_newptr(sizeof(kiv_atom)));
        if (!*av)
            return KIV_ERR_GENERIC;
    }
    *ac = 1;
    atom_setlong(*av, r ? r->enabled : 0);
    return 0;
}

kiv_err enable_on(void *x)
{
    kiv_param_object *r = record_of(x, true);
    if (!r)
        return 0;
    r->enabled = 1;
    r->owner = x;
    void *va = object_attr_get(x, KIV_PSYM("valueof"));
    void *made = nullptr;
    if (!va && make_valueattr(x, r, &made))
        va = made ? made : object_attr_get(x, KIV_PSYM("valueof"));
    if (!va) {
        type_states_settle(r);
        return KIV_ERR_GENERIC;
    }
    r->valueattr = va;
    r->valueattrknown = 1;
    if (r->bogus == 1) {
        object_attach_byptr_register(r, x, KIV_PSYM("box"));
        r->bogus = 0;
    }
    if (!r->initialized) {
        kiv_atom t;
        atom_setlong(&t, r->type);
        object_attr_setvalueof(r, KIV_PSYM("parameter_type"), 1, &t);
        object_attr_setvalueof(va, KIV_PSYM("parameter_scriptname"), 0, nullptr);
        if (r->longname) {
            atom_setsym(&t, r->longname);
            object_attr_setvalueof(va, KIV_PSYM("parameter_longname"), 1, &t);
        }
    }
    type_states_settle(r);
    return 0;
}

kiv_err enable_set(void *x, void *, kiv_atom_long ac, kiv_atom *av)
{
    if (ac <= 0 || !av)
        return 0;
    if (atom_getfloat(av) != 0 || atom_getlong(av) != 0)
        return enable_on(x);
    if (kiv_param_object *r = record_of(x)) {
        r->enabled = 0;
        r->bogus = 1;
    }
    object_parameter_free(x);
    return 0;
}

kiv_err mappable_get(void *x, void *, kiv_atom_long *ac, kiv_atom **av)
{
    kiv_atom_long v = 0;
    if (object_obex_lookuplong(x, KIV_PSYM("parameter_mappable"), &v) != 0)
        v = 0;
    if (!*av || *ac < 1) {
        *av = static_cast<kiv_atom *>(sysmem_newptr(sizeof(kiv_atom)));
        if (!*av)
            return KIV_ERR_GENERIC;
    }
    *ac = 1;
    atom_setlong(*av, v);
    return 0;
}

kiv_err mappable_set(void *x, void *, kiv_atom_long ac, kiv_atom *av)
{
    kiv_atom_long v = ac > 0 && av ? whole32(atom_getfloat(av)) : 1;
    object_obex_storeflags(x, KIV_PSYM("parameter_mappable"), reinterpret_cast<void *>(kiv_ptr_int(v)), 2);
    return 0;
}

} // namespace

// ---- shared with the record's class ----

kiv_param_object *kiv::params::record_of(void *x, bool create)
{
    if (!x)
        return nullptr;
    if (auto *r = static_cast<kiv_param_object *>(obex_entry(x, KIV_PSYM("_parameter"))))
        return r;
    return create ? make_record(x) : nullptr;
}

void kiv::params::listen_to_box(kiv_param_object *r, bool on)
{
    void *x = r ? r->owner : nullptr;
    kiv_class *oc = x ? object_class(x) : nullptr;
    if (oc && (oc->c_flags & KIV_CLASS_BOX) && !(oc->c_flags & KIV_CLASS_UI))
        if (void *box = obex_entry(x, KIV_PSYM("#B"))) {
            if (on)
                object_attach_byptr_register(r, box, KIV_PSYM("box"));
            else
                object_detach_byptr(r, box);
        }
}

void kiv::params::pass_to_owner(void *x, void *owner, uint64_t serial, kiv_method fn, kiv_symbol *name,
                                 kiv_symbol *msg, void *data)
{
    // (an owner whose store is gone was detached from all it heard)
    if (!owner || !fn || !object_islive(owner, serial) || !object_obex_get(owner))
        return;
    fn_as<void *(*)(void *, kiv_symbol *, kiv_symbol *, void *, void *)>(fn)(owner, name, msg, x, data);
}

bool kiv::params::mapping_enable_active()
{
    for (kiv_eventcontext *c = eventcontext_get(); c; c = c->previous)
        if (c->kind == kMappingKind && c->variant == kMappingCode)
            return true;
    return false;
}

bool kiv::params::stored_only_data(const kiv_param_object *r)
{
    if (r->type == kBlob)
        return true;
    return !is_vavo_context(const_cast<kiv_param_object *>(r)->plugcontext);
}

void kiv::params::keep_stored(kiv_param_object *r, kiv_atom_long ac, const kiv_atom *av)
{
    kiv_atomarray *fresh = nullptr;
    if (ac > 0 && av) {
        kiv_atom *copy = copy_atoms(ac, av);
        fresh = copy ? atomarray_new(ac, copy) : nullptr;
        if (copy)
            sysmem_freeptr(copy); // the array holds the atoms (and their objects)
    }
    kiv_atomarray *old;
    {
        std::lock_guard<std::mutex> g(r->storedlock);
        old = r->storedvalue;
        r->storedvalue = fresh;
    }
    if (old)
        freeobject(old);
}

kiv_atom_long kiv::params::copy_stored(kiv_param_object *r, kiv_atom **av)
{
    *av = nullptr;
    std::lock_guard<std::mutex> g(r->storedlock);
    if (!r->storedvalue)
        return 0;
    kiv_atom_long n = 0;
    kiv_atom *src = nullptr;
    atomarray_getatoms(r->storedvalue, &n, &src);
    if (n <= 0 || !src)
        return 0;
    *av = static_cast<kiv_atom *>(sysmem_newptr(sizeof(kiv_atom) * size_t(n)));
    if (!*av)
        return 0;
    std::memcpy(*av, src, sizeof(kiv_atom) * size_t(n));
    return n;
}

void kiv::params::keep_saved(kiv_param_object *r, kiv_atom_long ac, const kiv_atom *av)
{
    // (the record counts what it keeps in 32 bits)
    ac = std::min<kiv_atom_long>(ac, INT32_MAX);
    kiv_atom *fresh = copy_atoms(ac, av);
    kiv_atom *old;
    kiv_atom_long oldn;
    {
        std::lock_guard<std::mutex> g(r->storedlock);
        old = r->savedvalue;
        oldn = r->savedcount;
        r->savedvalue = fresh;
        r->savedcount = fresh ? kiv_int32(ac) : 0;
    }
    free_copied(oldn, old);
}

kiv_atom_long kiv::params::copy_saved(kiv_param_object *r, kiv_atom **av)
{
    *av = nullptr;
    std::lock_guard<std::mutex> g(r->storedlock);
    if (r->savedcount <= 0 || !r->savedvalue)
        return 0;
    *av = static_cast<kiv_atom *>(sysmem_newptr(sizeof(kiv_atom) * size_t(r->savedcount)));
    if (!*av)
        return 0;
    std::memcpy(*av, r->savedvalue, sizeof(kiv_atom) * size_t(r->savedcount));
    return r->savedcount;
}

namespace {
// The host-device context patcher p answers, or null.
void *plug_context_of_patcher(void *p)
{
    void *dev = nullptr;
    if (kiv_method m = p ? object_getmethod(p, KIV_PSYM("getplugdevice")) : nullptr) {
        // a patcher's own method is called as found, without a second look-up by name
        if (object_classname(p) == KIV_PSYM("jpatcher"))
            fn_as<void *(*)(void *, void **)>(m)(p, &dev);
        else
            object_method(p, KIV_PSYM("getplugdevice"), &dev);
    }
    // the project of the current event context comes with projects
    return dev;
}
} // namespace

void *kiv::params::params_plug_context_of(void *x)
{
    if (!x)
        return nullptr;
    void *p = object_classname(x) == KIV_PSYM("param_hub") ? object_method(x, KIV_PSYM("getpatcher")) : obex_entry(x, KIV_PSYM("#P"));
    return plug_context_of_patcher(p);
}

void *kiv::params::plug_context(kiv_param_object *r)
{
    // (an owner is a box's object, never a hub: its patcher is its "#P")
    if (!r->plugknown && r->owner) {
        // a device comes by an extension store: "none" holds until one is made
        const kiv_atom_long stores = kiv_obex_stores.load(std::memory_order_acquire);
        if (r->plugnone == stores + 1)
            return nullptr;
        r->plugcontext = plug_context_of_patcher(obex_entry(r->owner, KIV_PSYM("#P")));
        r->plugknown = r->plugcontext != nullptr;
        r->plugnone = r->plugknown ? 0 : kiv_int32(stores + 1);
    }
    return r->plugcontext;
}

void *kiv::params::params_hub_lookup(void *x)
{
    void *p = x && object_classname(x) == KIV_PSYM("jpatcher") ? x : obex_entry(x, KIV_PSYM("#P"));
    void *holder = p ? jpatcher_get_hubholder(p) : nullptr;
    return holder ? obex_entry(holder, KIV_PSYM("_parameter_hub")) : nullptr;
}

void *kiv::params::hub_of(kiv_param_object *r)
{
    if (!r->hubknown && r->owner) {
        r->hub = params_hub_lookup(r->owner);
        r->hubknown = r->hub != nullptr;
    }
    return r->hub;
}

void *kiv::params::params_hub_ensure(void *p, bool create)
{
    if (!p)
        return nullptr;
    if (void *hub = obex_entry(p, KIV_PSYM("_parameter_hub")))
        return hub;
    if (!create)
        return nullptr;
    char name[64];
    std::snprintf(name, sizeof name, "__parameter_%p", p);
    kiv_symbol *ns = KIV_PSYM("\"parameter\""), *key = S(name);
    if (!object_findregistered(ns, key)) {
        // a document may hold thousands of parameters
        kiv_hashtab *names = hashtab_new(1021);
        kiv_hashtab *reverse = hashtab_new(1021);
        if (!names || !reverse) {
            if (names)
                freeobject(names);
            if (reverse)
                freeobject(reverse);
            return nullptr;
        }
        object_register(ns, key, names);
        object_obex_storeflags(p, KIV_PSYM("_parameter_hash"), names, 0);
        key->thing = reinterpret_cast<kiv_object *>(reverse);
    }
    void *hub = param_hub_new(p);
    if (!hub)
        return nullptr;
    object_obex_storeflags(p, KIV_PSYM("_parameter_hub"), hub, 0);
    object_attach_byptr_register(p, hub, KIV_PSYM("nobox"));
    return hub;
}

void kiv::params::hub_value(kiv_param_object *r, double linear)
{
    param_hub_setlinearvalue(r, linear);
}

double kiv::params::valueof_number(void *x, bool *ok)
{
    return valueof_number(x, record_of(x), ok);
}

double kiv::params::valueof_number(void *x, kiv_param_object *r, bool *ok)
{
    if (r && r->valueattrknown && r->valueattr && is_numeric(r->type)) {
        // the attribute is ours: its getter's answer, without the lookup
        if (ok)
            *ok = true;
        return numeric_valueof(x, r);
    }
    kiv_atom local;
    kiv_atom_long n = 1;
    kiv_atom *av = &local;
    kiv_err e;
    if (r && r->valueattrknown && r->valueattr)
        e = valueof_read(x, r, &n, &av);
    else
        e = object_attr_getvalueof(x, KIV_PSYM("valueof"), &n, &av);
    const bool got = e == 0 && n > 0 && av;
    const double v = got ? float_of(av) : 0.0;
    if (av && av != &local)
        sysmem_freeptr(av);
    if (ok)
        *ok = got;
    return v;
}

// ---- exported ----

extern "C" KIV_EXPORT kiv_int32 object_parameter_init_flags(void *x, kiv_atom_long type, kiv_atom_long flags)
{
    if (!x || object_isnogood(x) || !object_obex_get(x))
        return -1;
    if (obex_entry(x, KIV_PSYM("_parameter")))
        return 0;
    if (auto *d = reinterpret_cast<kiv_dictionary *>(KIV_PSYM("#D")->thing); d && !object_isnogood(d)) {
        void *sub = nullptr;
        if (dictionary_getdictionary(d, KIV_PSYM("saved_object_attributes"), &sub) == 0 && sub)
            dictionary_deleteentry(static_cast<kiv_dictionary *>(sub), KIV_PSYM("valueof"));
        else
            dictionary_deleteentry(d, KIV_PSYM("valueof"));
    }
    InitInfo info;
    if (type != -1) {
        info.typed = true;
        info.type = type;
    }
    const bool p = object_class(x)->c_flags & KIV_CLASS_PARAMETER, b = type == kBlob, fixed = flags & 1;
    if (fixed || p || b) {
        info.moded = true;
        info.mode = fixed ? 0 : p ? 2 : 3;
    }
    if ((fixed && b) || (!fixed && b && !p)) {
        object_attr_setlong(x, KIV_PSYM("parameter_mappable"), 0);
        if (void *a = object_attr_get(x, KIV_PSYM("parameter_mappable")))
            object_attr_setparse(a, KIV_PSYM("invisible"), "1");
    }
    object_obex_storeflags(x, KIV_PSYM("_parameter_initinfo"), info.packed(), 2);
    return 0;
}

extern "C" KIV_EXPORT kiv_int32 object_parameter_init(void *x, kiv_atom_long type)
{
    return object_parameter_init_flags(x, type, 0);
}

extern "C" KIV_EXPORT void object_parameter_free(void *x)
{
    // an owner whose free function runs takes its own proxies with it:
    // hiding them first would tell no one (and it is live till they end)
    const bool going = x && kiv_freeing_current == x;
    if (!x || (!going && object_isnogood(x)))
        return;
    if (!going)
        attr_param_hideproxies(x);
    kiv_param_object *r = record_of(x);
    if (!r && going)
        return; // (no record: nothing of ours to leave)
    if (r) {
        if (!going) // (an owner being freed was unregistered first)
            object_detach_byptr(r, x);
        r->hub = r->plugcontext = r->valueattr = r->statesva = nullptr;
        r->hubknown = r->plugknown = r->valueattrknown = 0;
        r->plugnone = 0;
        r->proxiesowed.store(0); // an owner that goes is owed nothing
        r->earlyowed.store(0);
    }
    // an owner being freed lets its "valueof" attribute go with its own
    // attribute table
    if (going)
        return;
    if (void *va = object_attr_get(x, KIV_PSYM("valueof"))) {
        if (object_class(va) == attr_param_class())
            heard_by_owner(va, false); // (x heard it through it, not as a client)
        object_deleteattr(x, KIV_PSYM("valueof"));
    }
}

extern "C" KIV_EXPORT unsigned char object_parameter_is_in_kivtilde(void *x)
{
    void *dev = params_plug_context_of(x);
    return dev && object_classname(dev) == KIV_PSYM("kivtilde_plugdevice");
}

extern "C" KIV_EXPORT unsigned char object_parameter_is_in_Live(void *x)
{
    return is_vavo_context(params_plug_context_of(x));
}

bool kiv::params::owner_is_in_Live(void *x)
{
    // (an owner is a box's object, never a hub: its patcher is its "#P")
    return x && is_vavo_context(plug_context_of_patcher(obex_entry(x, KIV_PSYM("#P"))));
}

// The two attributes of a parameter-capable class, in the inspector's
// "Parameter" category.
extern "C" KIV_EXPORT kiv_err class_parameter_init(kiv_class *c)
{
    if (!c)
        return 0;
    class_sticky(c, KIV_PSYM("sticky_attr"), KIV_PSYM("category"), attribute_new_parse("category", KIV_PSYM("symbol"), 0, "Parameter"));
    class_addattr(c, attribute_new("parameter_enable", KIV_PSYM("char"), 0, kmeth(enable_get), kmeth(enable_set)));
    class_attr_addattr_parse(c, "parameter_enable", "style", KIV_PSYM("symbol"), 0, "onoff");
    class_attr_addattr_parse(c, "parameter_enable", "label", KIV_PSYM("symbol"), 0, "\"Parameter Mode Enable\"");
    class_attr_addattr_parse(c, "parameter_enable", "order", KIV_PSYM("long"), 0, "5");
    class_attr_addattr_parse(c, "parameter_enable", "save", KIV_PSYM("long"), 0, "1");
    class_addattr(c, attribute_new("parameter_mappable", KIV_PSYM("char"), 0, kmeth(mappable_get), kmeth(mappable_set)));
    class_attr_addattr_parse(c, "parameter_mappable", "style", KIV_PSYM("symbol"), 0, "onoff");
    class_attr_addattr_parse(c, "parameter_mappable", "label", KIV_PSYM("symbol"), 0, "\"Visible to Mapping\"");
    class_attr_addattr_parse(c, "parameter_mappable", "order", KIV_PSYM("long"), 0, "10");
    class_attr_addattr_parse(c, "parameter_mappable", "default", KIV_PSYM("long"), 0, "1");
    class_attr_addattr_parse(c, "parameter_mappable", "save", KIV_PSYM("long"), 0, "1");
    attr_param_addproxies(c);
    class_sticky_clear(c, KIV_PSYM("sticky_attr"), KIV_PSYM("category"));
    return 0;
}

void params_fill_hooks()
{
    kiv::kernel_hooks.class_parameter_init = [](kiv_class *c) { class_parameter_init(c); };
    kiv::kernel_hooks.object_parameter_init = [](void *x, kiv_atom_long type, kiv_atom_long flags) {
        object_parameter_init_flags(x, type, flags);
    };
    kiv::kernel_hooks.param_object_classinit = param_object_classinit;
    kiv::kernel_hooks.param_hub_get = [](void *p, bool create) -> void * {
        return params_hub_ensure(p ? jpatcher_get_hubholder(p) : nullptr, create);
    };
    kiv::kernel_hooks.attr_ondemand = attr_param_ondemand;
    kiv::kernel_hooks.param_disabled = param_disabled_state;
}
