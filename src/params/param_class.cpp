// What a class does to become a parameter class: the mappable description
// of its natural range ("##parameter_hasminmax##", "##parameter_minmax##"
// and the overrides of its own minimum, maximum or size attributes), the
// class-level settings in its prototype, and the range read and range
// synchronisation that a record asks of its owner.
#include <kiv/kiv_parameter.h>

#include <kiv/kiv_attr.h>
#include <kiv/kiv_classextra.h>
#include <kiv/kiv_dictionary.h>
#include <kiv/kiv_obex.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_sysmem.h>

#include "kernel/builtin.h"
#include "params/param_record.h"

#include <cmath>
#include <vector>

using namespace kiv::params;

namespace {

// Limits the lists that numbers makes and those that override_size_set hands to the record.
// range_read returns a getter's own list at its full length.
constexpr kiv_int32 kMaxItems = 256;

kiv_symbol *S(const char *s)
{
    return gensym(s);
}

// This attribute carries more than a value: its attribute-attributes hold the class's range
// functions, enum functions, overrides and readonly flag, which the functions below look up at
// each call.
kiv_symbol *minmax_name()
{
    return KIV_PSYM("##parameter_minmax##");
}

kiv_symbol *hasminmax_name()
{
    return KIV_PSYM("##parameter_hasminmax##");
}

// The pointer an attribute-attribute of a class attribute holds, or null.
void *attr_pointer(kiv_class *c, kiv_symbol *attr, const char *key)
{
    // Function pointers are stored by set_pointer as object atoms, so the caller must cast the
    // result to the type that was stored under that key. The value array is freed whether or not
    // it held a pointer.
    kiv_atom_long n = 0;
    kiv_atom *av = nullptr;
    void *p = nullptr;
    if (c && class_attr_attr_get(c, attr, S(key)) && class_attr_attr_getvalueof(c, attr, S(key), &n, &av) == 0 &&
        n > 0 && atom_gettype(av) == KIV_A_OBJ)
        p = atom_getobj(av);
    if (av)
        sysmem_freeptr(av);
    return p;
}

void set_pointer(kiv_class *c, kiv_symbol *attr, const char *key, void *p)
{
    kiv_atom a;
    atom_setobj(&a, p);
    class_attr_addattr_atoms(c, attr->name, key, KIV_PSYM("pointer"), 0, 1, &a);
}

// An override: the class attribute's name and its setter before the override.
struct Override {
    // Null when no override is stored under the key; minmax_get and minmax_set test it to choose
    // their route.
    kiv_symbol *name = nullptr;
    kiv_method setter = nullptr;
};

Override override_of(kiv_class *c, const char *key)
{
    Override o;
    kiv_atom_long n = 0;
    kiv_atom *av = nullptr;
    // The value must be the pair that install_override writes, symbol first and setter second.
    // Anything else yields an empty Override.
    if (c && class_attr_attr_get(c, minmax_name(), S(key)) &&
        class_attr_attr_getvalueof(c, minmax_name(), S(key), &n, &av) == 0 && n >= 2 &&
        atom_gettype(av) == KIV_A_SYM && atom_gettype(av + 1) == KIV_A_OBJ) {
        o.name = atom_getsym(av);
        o.setter = reinterpret_cast<kiv_method>(atom_getobj(av + 1));
    }
    if (av)
        sysmem_freeptr(av);
    return o;
}

// A null attribute counts as writable.
bool readonly(void *attr)
{
    return attr && object_attr_getlong(attr, KIV_PSYM("readonly")) != 0;
}

// The whole numbers 0 .. n - 1 for a size from a document: at most 256,
// none for a negative or not-a-number size.
std::vector<kiv_atom> numbers(double n)
{
    std::vector<kiv_atom> out;
    // The size is rounded down before it is limited: 3.7 gives 0, 1, 2, and 1000 gives 0 to 255.
    const kiv_int32 k = std::isnan(n) ? 0 : whole_in(std::floor(n), 0, kMaxItems);
    out.resize(size_t(k));
    for (kiv_int32 i = 0; i < k; i++)
        atom_setlong(&out[size_t(i)], i);
    return out;
}

// The enum items of x from its class's enum getter; false without one or when it fails.
bool enum_items(void *x, kiv_atom_long *ac, kiv_atom **av)
{
    auto get = reinterpret_cast<kiv_param_enum_getter>(attr_pointer(object_class(x), minmax_name(), "enumgetter"));
    *ac = 0;
    *av = nullptr;
    if (!get)
        return false;
    // On success the array passes to the caller, who must free it. A getter that succeeds with no
    // items is treated like one that fails.
    if (get(x, ac, av) == 0 && *ac > 0 && *av)
        return true;
    // A failing getter may still have allocated, so its array is freed and both outputs are
    // cleared before returning false.
    if (*av)
        sysmem_freeptr(*av);
    *ac = 0;
    *av = nullptr;
    return false;
}

// ---- the two class attributes ----

kiv_err hasminmax_get(void *x, void *attr, kiv_atom_long *ac, kiv_atom **av)
{
    auto get = reinterpret_cast<kiv_param_hasrange_getter>(attr_pointer(object_class(x), hasminmax_name(), "getter"));
    (void)attr;
    // An array from the caller with room for one atom is reused; otherwise a new one is allocated
    // for the caller to free.
    if (!*av || *ac < 1) {
        *av = static_cast<kiv_atom *>(sysmem_newptr(sizeof(kiv_atom)));
        if (!*av)
            return KIV_ERR_GENERIC;
    }
    *ac = 1;
    // A class without a stored getter answers 0, and a nonzero answer from a getter becomes 1.
    atom_setlong(*av, (get ? get(x) : object_parameter_hasminmax_false(x)) ? 1 : 0);
    return 0;
}

kiv_err hasminmax_set(void *x, void *, kiv_atom_long ac, kiv_atom *av)
{
    // Without a setter in the class the flag can't be written and the caller gets an error.
    auto set = reinterpret_cast<kiv_param_hasrange_setter>(attr_pointer(object_class(x), hasminmax_name(), "setter"));
    if (!set || ac < 1 || !av)
        return KIV_ERR_GENERIC;
    set(x, whole32(atom_getfloat(av)));
    return 0;
}

// ok separates a real 0 from a failed read, since both return 0.
double attr_float(void *x, kiv_symbol *name, bool *ok)
{
    kiv_atom_long n = 0;
    kiv_atom *av = nullptr;
    double v = 0;
    *ok = object_attr_getvalueof(x, name, &n, &av) == 0 && n > 0 && av;
    if (*ok)
        v = atom_getfloat(av);
    if (av)
        sysmem_freeptr(av);
    return v;
}

// The sources are tried in a fixed order: the minimum and maximum overrides, the size override,
// the class's getter, then the bounds kept in the record. minmax_set tries its routes in the same
// order, so a range is read back from where it was written.
kiv_err minmax_get(void *x, void *, kiv_atom_long *ac, kiv_atom **av)
{
    kiv_class *c = object_class(x);
    double lo = 0, hi = 0;
    const Override mn = override_of(c, "override_minimum"), mx = override_of(c, "override_maximum");
    const Override sz = override_of(c, "override_size");
    auto getter = reinterpret_cast<kiv_param_range_getter>(attr_pointer(c, minmax_name(), "getter"));
    if (mn.name && mx.name) {
        bool a = false, b = false;
        // An object that currently reports no range gives an error here instead of bounds, and
        // range_read passes that on as a failure.
        if (!object_attr_getlong(x, hasminmax_name()))
            return KIV_ERR_GENERIC;
        lo = attr_float(x, mn.name, &a);
        hi = attr_float(x, mx.name, &b);
        if (!a || !b)
            return KIV_ERR_GENERIC;
    } else if (sz.name) {
        bool a = false;
        // A size stands for the range 0 to size - 1, so a size of 8 reads as 0 to 7; lo keeps its
        // initial 0.
        hi = attr_float(x, sz.name, &a) - 1;
        if (!a)
            return KIV_ERR_GENERIC;
    } else if (getter) {
        if (getter(x, &lo, &hi) != 0)
            return KIV_ERR_GENERIC;
    } else {
        // Last resort: the class names no source, so the record's own bounds answer. An object
        // without a record has no range at all.
        kiv_param_object *r = record_of(x);
        if (!r)
            return KIV_ERR_GENERIC;
        lo = r->mmin;
        hi = r->mmax;
    }
    if (!*av || *ac < 2) {
        *av = static_cast<kiv_atom *>(sysmem_newptr(sizeof(kiv_atom) * 2));
        if (!*av)
            return KIV_ERR_GENERIC;
    }
    *ac = 2;
    atom_setfloat(*av, lo);
    atom_setfloat(*av + 1, hi);
    return 0;
}

kiv_err minmax_set(void *x, void *, kiv_atom_long ac, kiv_atom *av)
{
    if (ac < 2 || !av)
        return KIV_ERR_GENERIC;
    kiv_class *c = object_class(x);
    const Override mn = override_of(c, "override_minimum"), mx = override_of(c, "override_maximum");
    const Override sz = override_of(c, "override_size");
    auto setter = reinterpret_cast<kiv_param_range_setter>(attr_pointer(c, minmax_name(), "setter"));
    if (mn.name && mx.name) {
        // The write goes through the class's own attributes, whose setters are now the override
        // functions, so the record is told as well. The maximum is written only if the minimum was
        // accepted.
        kiv_err e = object_attr_setvalueof(x, mn.name, 1, av);
        return e == 0 ? object_attr_setvalueof(x, mx.name, 1, av + 1) : e;
    }
    if (sz.name) {
        // Reverses the reading of a size: an upper bound of 7 becomes size 8. The lower bound in
        // av is ignored because such a range starts at 0.
        kiv_atom n;
        atom_setfloat(&n, atom_getfloat(av + 1) + 1);
        return object_attr_setvalueof(x, sz.name, 1, &n);
    }
    if (setter)
        return setter(x, atom_getfloat(av), atom_getfloat(av + 1));
    return KIV_ERR_GENERIC;
}

// ---- the overrides installed on the class's own attributes ----

kiv_err call_previous(void *x, void *attr, const char *key, kiv_atom_long ac, kiv_atom *av)
{
    // The saved setter is called directly. Going through the attribute would reach the override
    // again and never end.
    const Override o = override_of(object_class(x), key);
    if (!o.setter)
        return KIV_ERR_GENERIC;
    return kiv_err(reinterpret_cast<kiv_atom_long>(o.setter(x, attr, ac, av)));
}

kiv_err override_min_set(void *x, void *attr, kiv_atom_long ac, kiv_atom *av)
{
    kiv_err e = call_previous(x, attr, "override_minimum", ac, av);
    // The record is told only after the class's own setter has accepted the value, so a refused
    // minimum doesn't reach it.
    if (e == 0)
        object_parameter_setinfo(x, 6, ac, av);
    return e;
}

kiv_err override_max_set(void *x, void *attr, kiv_atom_long ac, kiv_atom *av)
{
    kiv_err e = call_previous(x, attr, "override_maximum", ac, av);
    if (e == 0)
        object_parameter_setinfo(x, 7, ac, av);
    return e;
}

kiv_err override_size_set(void *x, void *attr, kiv_atom_long ac, kiv_atom *av)
{
    kiv_err e = call_previous(x, attr, "override_size", ac, av);
    if (e != 0)
        return e;
    // Without an argument the size counts as 1, which makes the range 0 to 0.
    const double s = ac > 0 && av ? atom_getfloat(av) : 1.0;
    kiv_param_object *r = record_of(x);
    // The object's size has been set by now; without a record there is nothing more to update, so
    // this is a success.
    if (!r)
        return 0;
    // An enum record takes a list of items, not bounds. The class's getter is asked after the size
    // has changed, so it can answer for the new size. Without one, the items are numbers: size 3
    // gives 0, 1, 2.
    if (r->type == kEnum) {
        kiv_atom_long n = 0;
        kiv_atom *items = nullptr;
        if (enum_items(x, &n, &items)) {
            // The items are freed below even when no argument came and nothing was passed on.
            if (ac > 0)
                object_parameter_setinfo(x, 39, std::min<kiv_atom_long>(n, kMaxItems), items);
            sysmem_freeptr(items);
        } else {
            std::vector<kiv_atom> k = numbers(s);
            if (!k.empty() && ac > 0)
                object_parameter_setinfo(x, 39, kiv_atom_long(k.size()), k.data());
        }
        return 0;
    }
    // A float or whole-number record follows the size only while the object's parameter is enabled
    // and the record's range is writable.
    if (!object_attr_getlong(x, KIV_PSYM("parameter_enable")) || readonly(object_attr_get(r, KIV_PSYM("parameter_range"))))
        return 0;
    kiv_atom range[2];
    atom_setfloat(range, 0.0);
    // The last index is the upper bound: a size of 128 gives 0 to 127.
    atom_setfloat(range + 1, s - 1.0);
    object_attr_setvalueof(r, KIV_PSYM("parameter_range"), 2, range);
    return 0;
}

// Points class attribute name's setter at fn, keeping the previous one under key.
bool install_override(kiv_class *c, kiv_symbol *name, const char *key, kiv_method fn)
{
    auto *a = name ? static_cast<kiv_attr *>(class_attr_get(c, name)) : nullptr;
    // False tells the caller that nothing was installed, so that the size case leaves the readonly
    // flag alone.
    if (!a)
        return false;
    kiv_atom o[2];
    atom_setsym(o, name);
    // The old setter must be saved before a->set is replaced. In the other order the override
    // would be stored as its own predecessor, and call_previous would recurse without end.
    atom_setobj(o + 1, reinterpret_cast<void *>(a->set));
    class_attr_addattr_atoms(c, minmax_name()->name, key, KIV_PSYM("atom"), 0, 2, o);
    a->set = fn;
    return true;
}

// range_sync reads this flag: when it is on, the owner's range isn't written and the record takes
// over the owner's range instead.
void make_readonly(kiv_class *c, bool on)
{
    class_attr_addattr_parse(c, minmax_name()->name, "readonly", KIV_PSYM("long"), 0, on ? "1" : "0");
}

// An enum getter allocates its array with sysmem_newptr and gives it away: enum_items either hands
// it to its caller or frees it. The object is ignored, so the items are the same for all objects
// of the class.
kiv_err enum_01(void *, kiv_atom_long *ac, kiv_atom **av)
{
    *av = static_cast<kiv_atom *>(sysmem_newptr(sizeof(kiv_atom) * 2));
    if (!*av)
        return KIV_ERR_GENERIC;
    *ac = 2;
    atom_setlong(*av, 0);
    atom_setlong(*av + 1, 1);
    return 0;
}

kiv_err enum_offon(void *, kiv_atom_long *ac, kiv_atom **av)
{
    *av = static_cast<kiv_atom *>(sysmem_newptr(sizeof(kiv_atom) * 2));
    if (!*av)
        return KIV_ERR_GENERIC;
    *ac = 2;
    atom_setsym(*av, KIV_PSYM("off"));
    atom_setsym(*av + 1, KIV_PSYM("on"));
    return 0;
}

// Adds the class-level settings under "##parameter_prototype##" when c has a prototype.
void add_prototype(kiv_class *c, kiv_atom_long type, double lo, double hi, bool range)
{
    auto *proto = dictionary_prototypefromclass(c);
    if (!proto)
        return;
    kiv_dictionary *d = dictionary_new();
    if (!d)
        return;
    dictionary_appendlong(d, KIV_PSYM("parameter_type"), type);
    // Style 6 passes false, so its prototype states the type alone and the bounds in that call go
    // unused.
    if (range) {
        dictionary_appendfloat(d, KIV_PSYM("parameter_mmin"), lo);
        dictionary_appendfloat(d, KIV_PSYM("parameter_mmax"), hi);
    }
    dictionary_appenddictionary(proto, KIV_PSYM("##parameter_prototype##"), d);
}

// Readers pass make as false, so that a query doesn't leave an empty dictionary in the prototype.
// The result stays part of the prototype, and callers must not free it.
kiv_dictionary *prototype_settings(kiv_class *c, bool make)
{
    auto *proto = dictionary_prototypefromclass(c);
    if (!proto)
        return nullptr;
    void *sub = nullptr;
    if (dictionary_getdictionary(proto, KIV_PSYM("##parameter_prototype##"), &sub) == 0 && sub)
        return static_cast<kiv_dictionary *>(sub);
    if (!make)
        return nullptr;
    kiv_dictionary *d = dictionary_new();
    if (d)
        dictionary_appenddictionary(proto, KIV_PSYM("##parameter_prototype##"), d);
    return d;
}

} // namespace

// ---- shared with the record ----

kiv_err kiv::params::range_read(void *x, int t, kiv_atom_long *ac, kiv_atom **av)
{
    *ac = 0;
    *av = nullptr;
    kiv_atom_long n = 0;
    kiv_atom *mm = nullptr;
    // Needs at least two atoms from the owner; a shorter answer counts as a failure.
    const bool ok = x && object_attr_get(x, minmax_name()) &&
                    object_attr_getvalueof(x, minmax_name(), &n, &mm) == 0 && n >= 2 && mm;
    double lo = ok ? atom_getfloat(mm) : 0, hi = ok ? atom_getfloat(mm + 1) : 0;
    if (mm)
        sysmem_freeptr(mm);
    // Tested only after mm is freed, so the error path leaves no array behind; the outputs are
    // then still 0 and null.
    if (!ok || t < kFloat || t > kEnum)
        return KIV_ERR_GENERIC;
    if (t == kEnum) {
        if (enum_items(x, ac, av))
            return 0;
        // Without a getter the items are numbered up to the upper bound: hi = 3 gives 0, 1, 2, 3.
        // The lower bound plays no part.
        std::vector<kiv_atom> k = numbers(hi + 1);
        // An empty enum is a success with a null array, so callers have to test the array as well
        // as the result, as range_sync does.
        if (k.empty())
            return 0;
        *av = static_cast<kiv_atom *>(sysmem_newptr(sizeof(kiv_atom) * k.size()));
        if (!*av)
            return KIV_ERR_GENERIC;
        std::copy(k.begin(), k.end(), *av);
        *ac = kiv_atom_long(k.size());
        return 0;
    }
    *av = static_cast<kiv_atom *>(sysmem_newptr(sizeof(kiv_atom) * 2));
    if (!*av)
        return KIV_ERR_GENERIC;
    *ac = 2;
    if (t == kFloat) {
        atom_setfloat(*av, lo);
        atom_setfloat(*av + 1, hi);
    } else {
        atom_setlong(*av, whole32(lo));
        atom_setlong(*av + 1, whole32(hi));
    }
    return 0;
}

// The caller's range is offered to the owner first. If the owner is readonly or refuses it, the
// owner's range comes back through lo and hi for numbers, or through ac and av for an enum. If
// that read fails too, the caller's values stay as they were.
void kiv::params::range_sync(void *x, int t, kiv_atom *lo, kiv_atom *hi, kiv_atom_long *ac, kiv_atom **av)
{
    if (!x || !object_attr_get(x, minmax_name()))
        return;
    kiv_symbol *flag = KIV_PSYM("##parameter_minmax_setting##");
    void *busy = nullptr;
    // Writing the range can run override setters, which update the record in turn. A nested call
    // finds the mark and returns at once, which stops owner and record from updating each other in
    // a loop.
    if (object_obex_lookup(x, flag, &busy) == 0 && busy)
        return;
    // From here to object_obex_chuck at the end there must be no early return: a mark left behind
    // would switch off every later synchronisation of this object.
    object_obex_storeflags(x, flag, x, 2);
    bool done = false;
    if (!readonly(object_attr_get(x, minmax_name()))) {
        // Both bounds travel as floats even for whole numbers, because minmax_set reads them as
        // floats.
        if (t == kFloat || t == kInt) {
            kiv_atom v[2];
            atom_setfloat(v, atom_getfloat(lo));
            atom_setfloat(v + 1, atom_getfloat(hi));
            done = object_attr_setvalueof(x, minmax_name(), 2, v) == 0;
        } else if (t == kEnum) {
            auto set = reinterpret_cast<kiv_param_enum_setter>(
                attr_pointer(object_class(x), minmax_name(), "enumsetter"));
            // A class with an enum setter gets the items themselves. If there is none or it
            // refuses, only their number is passed on as a range: four items become 0 to 3.
            if (set && set(x, *ac, *av) == 0) {
                done = true;
            } else {
                kiv_atom v[2];
                atom_setfloat(v, 0);
                atom_setfloat(v + 1, double(*ac) - 1);
                done = object_attr_setvalueof(x, minmax_name(), 2, v) == 0;
            }
        }
    }
    // Reached with done false for a readonly range, a refused write or a type that isn't handled
    // above; range_read rejects the last of these.
    if (!done) {
        kiv_atom_long n = 0;
        kiv_atom *got = nullptr;
        if (range_read(x, t, &n, &got) == 0 && got) {
            if (t != kEnum && n >= 2) {
                *lo = got[0];
                *hi = got[1];
                sysmem_freeptr(got);
            } else if (t == kEnum) {
                // the caller owns the items read back
                *ac = n;
                *av = got;
                got = nullptr;
            }
        }
    }
    object_obex_chuck(x, flag);
}

// ---- exported ----

extern "C" KIV_EXPORT kiv_atom_long object_parameter_hasminmax_true(void *)
{
    return 1;
}

// The answer of hasminmax_get for a class that stored no getter. class_parameter_mappable stores
// the "true" version when info names none.
extern "C" KIV_EXPORT kiv_atom_long object_parameter_hasminmax_false(void *)
{
    return 0;
}

// Call it after the class has added its own minimum, maximum or size attributes, since overrides
// are installed only on attributes that exist. A second call for the same class changes nothing,
// which also keeps an override from being saved as its own predecessor. Defaults are written into
// info, so a struct reused for another class carries them along.
extern "C" KIV_EXPORT void class_parameter_mappable(kiv_class *c, kiv_parameter_mappable_info *info)
{
    if (!c || !info || !(c->c_flags & KIV_CLASS_PARAMETER) || class_attr_get(c, hasminmax_name()) ||
        class_attr_get(c, minmax_name()))
        return;
    class_addattr(c, attribute_new(hasminmax_name()->name, KIV_PSYM("char"), 0, kmeth(hasminmax_get), kmeth(hasminmax_set)));
    class_addattr(c, attr_offset_array_new(minmax_name()->name, KIV_PSYM("atom"), 2, 0, kmeth(minmax_get),
                                           kmeth(minmax_set), 0, 0));
    // The low four bits select the kind. This copy is taken before CUSTOM is added to info->style,
    // so the tests below see the style that was asked for.
    const kiv_uint32 style = info->style & 0xf;
    if (style >= 1 && style <= 3) {
        // Styles 1 to 3 start as an enum from 0 to 1. Styles 1 and 2 supply a default item getter
        // if the class has none; style 3 becomes custom instead.
        add_prototype(c, kEnum, 0.0, 1.0, true);
        if (style == 1 && !info->enum_getter)
            info->enum_getter = enum_01;
        else if (style == 2 && !info->enum_getter)
            info->enum_getter = enum_offon;
        else if (style == 3)
            info->style |= KIV_PARAM_MAPPABLE_CUSTOM;
        if (info->enum_getter)
            set_pointer(c, minmax_name(), "enumgetter", reinterpret_cast<void *>(info->enum_getter));
        if (info->enum_setter)
            set_pointer(c, minmax_name(), "enumsetter", reinterpret_cast<void *>(info->enum_setter));
    } else if (style >= 4 && style <= 6) {
        // Whole numbers: style 4 runs from 0 to 127 and style 5 from 0 to 255, while style 6 gets
        // no range and becomes custom.
        add_prototype(c, kInt, 0.0, style == 4 ? 127.0 : 255.0, style != 6);
        if (style == 6)
            info->style |= KIV_PARAM_MAPPABLE_CUSTOM;
    }
    if (!info->hasminmax_getter)
        info->hasminmax_getter = object_parameter_hasminmax_true;
    set_pointer(c, hasminmax_name(), "getter", reinterpret_cast<void *>(info->hasminmax_getter));
    if (info->hasminmax_setter)
        set_pointer(c, hasminmax_name(), "setter", reinterpret_cast<void *>(info->hasminmax_setter));
    // Without the custom bit override_kind is never looked at and the range is readonly, so
    // range_sync only copies from the owner to the record.
    if (!(info->style & KIV_PARAM_MAPPABLE_CUSTOM)) {
        make_readonly(c, true);
        return;
    }
    switch (info->override_kind) {
    case KIV_PARAM_OVERRIDE_MINMAX: {
        auto &o = info->override_data.minmax;
        // Both attributes must exist before either is changed, because minmax_get and minmax_set
        // take this route only with both names.
        if (o.minimum && o.maximum && class_attr_get(c, o.minimum) && class_attr_get(c, o.maximum)) {
            install_override(c, o.minimum, "override_minimum", kmeth(override_min_set));
            install_override(c, o.maximum, "override_maximum", kmeth(override_max_set));
            make_readonly(c, o.readonly != 0);
        }
        break;
    }
    case KIV_PARAM_OVERRIDE_SIZE: {
        auto &o = info->override_data.size;
        if (o.size && install_override(c, o.size, "override_size", kmeth(override_size_set)))
            make_readonly(c, o.readonly != 0);
        break;
    }
    // No attribute of the class is changed here; minmax_get and minmax_set call the two functions
    // directly.
    case KIV_PARAM_OVERRIDE_FUNCTIONS: {
        auto &o = info->override_data.functions;
        if (o.getter)
            set_pointer(c, minmax_name(), "getter", reinterpret_cast<void *>(o.getter));
        if (o.setter)
            set_pointer(c, minmax_name(), "setter", reinterpret_cast<void *>(o.setter));
        // writable with a setter unless the style has a fixed range
        make_readonly(c, !o.setter || style == 1 || style == 2 || style == 4 || style == 5);
        break;
    }
    // A custom style without a known override kind has nothing to write through, so its range is
    // readonly.
    default:
        make_readonly(c, true);
        break;
    }
}

// Reads the dictionary that add_prototype and class_parameter_setinfo fill, so these are settings
// of the class and not of one object. -1 covers bad arguments as well as a class with no settings
// yet.
extern "C" KIV_EXPORT kiv_err class_parameter_getinfo(kiv_class *c, kiv_atom_long code, kiv_atom_long *ac,
                                                      kiv_atom **av)
{
    kiv_symbol *s = info_symbol(code);
    kiv_dictionary *d = c && ac && av && s != KIV_PSYM("") ? prototype_settings(c, false) : nullptr;
    if (!d)
        return -1;
    return dictionary_getatoms(d, s, ac, av);
}

extern "C" KIV_EXPORT kiv_err class_parameter_setinfo(kiv_class *c, kiv_atom_long code, kiv_atom_long ac,
                                                      kiv_atom *av)
{
    kiv_symbol *s = info_symbol(code);
    if (!c || s == KIV_PSYM("") || ac <= 0 || !av)
        return -1;
    kiv_dictionary *d = prototype_settings(c, true);
    if (!d)
        return -1;
    // One value is stored as a plain atom and several as an atom array.
    return ac == 1 ? dictionary_appendatom(d, s, av) : dictionary_appendatoms(d, s, ac, av);
}
