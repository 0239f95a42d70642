// The "attr_param" class: an owner's "valueof" attribute whose own
// attributes are doors onto the parameter record (its settings, saved with
// the box), and the inspector proxies "_parameter_*" and "annotation_name"
// of every owner class, shown and hidden per owner.
#include <kiv/kiv_parameter.h>

#include <kiv/kiv_atom.h>
#include <kiv/kiv_attr.h>
#include <kiv/kiv_class.h>
#include <kiv/kiv_classextra.h>
#include <kiv/kiv_hashtab.h>
#include <kiv/kiv_notify.h>
#include <kiv/kiv_obex.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_sysmem.h>
#include <kiv/kiv_translation.h>

#include "kernel/builtin.h"
#include "params/attr_kept.h"
#include "params/attr_param.h"
#include "params/param_record.h"
#include "params/params.h"

#include <cstddef>
#include <cstring>
#include <string>

using namespace kiv::params;

namespace {

// Null until params_attr_param_init has finished building and registering the class. The functions
// below that make instances or proxies test it, and attr_param_ondemand compares against it to
// tell a "valueof" attribute from an owner.
kiv_class *g_class;

kiv_symbol *S(const char *s)
{
    return gensym(s);
}

kiv_attr_param *P(void *x)
{
    return static_cast<kiv_attr_param *>(x);
}

kiv_symbol *name_of(void *attr)
{
    return static_cast<kiv_attr *>(attr)->name;
}

// A null symbol counts as not matching, which lets proxied pass on a missing name without a test
// of its own.
bool starts_with(kiv_symbol *s, const char *prefix)
{
    return s && std::strncmp(s->name, prefix, std::strlen(prefix)) == 0;
}

// The long value of attribute attr's own attribute name (0 when absent).
kiv_atom_long attr_attr_long(void *attr, kiv_symbol *name)
{
    return attr ? object_attr_getlong(attr, name) : 0;
}

// ---- the scalar and list routes ----

enum class Kind { Whole, Real, Symbol };

// The type names in kRows come down to three conversions: "long" and "char" both fall through to
// Whole, so a new numeric type that is not whole needs its own test here.
Kind kind_of(kiv_symbol *type)
{
    if (type == KIV_PSYM("float64") || type == KIV_PSYM("float32"))
        return Kind::Real;
    if (type == KIV_PSYM("symbol"))
        return Kind::Symbol;
    return Kind::Whole;
}

// Converts one atom to the attribute's kind. A float bound for a whole number goes through
// whole32, not through atom_getlong, and a number given to a symbol attribute is not turned into
// text but replaced.
void set_kind(kiv_atom *a, Kind k, const kiv_atom *from)
{
    switch (k) {
    case Kind::Whole:
        atom_setlong(a, atom_gettype(from) == KIV_A_FLOAT ? whole32(atom_getfloat(from)) : atom_getlong(from));
        break;
    case Kind::Real:
        atom_setfloat(a, atom_getfloat(from));
        break;
    case Kind::Symbol:
        atom_setsym(a, atom_gettype(from) == KIV_A_SYM ? atom_getsym(from) : KIV_PSYM(""));
        break;
    }
}

// Reads the setting from the record into a local atom, then converts it to the type this attribute
// declares. The answer space is secured first, so a failed allocation ends the call before the
// record is asked.
kiv_err scalar_get(void *x, void *attr, kiv_atom_long *ac, kiv_atom **av)
{
    if (!one_answer(ac, av))
        return KIV_ERR_GENERIC;
    const Kind k = kind_of(static_cast<kiv_attr *>(attr)->type);
    kiv_param_object *r = attr_param_record(x);
    kiv_atom local;
    atom_setlong(&local, 0);
    if (r) {
        // Offers the record room for one atom. If it answers in a buffer of its own instead, got
        // no longer points at local, and the first atom is copied out before that buffer is freed.
        kiv_atom_long n = 1;
        kiv_atom *got = &local;
        if (object_attr_getvalueof(r, name_of(attr), &n, &got) != 0 || n < 1 || !got)
            atom_setlong(&local, 0);
        else if (got != &local) {
            local = *got;
            sysmem_freeptr(got);
        }
    }
    if (!r) {
        atom_setlong(*av, 0); // no record: a whole-number 0
        return 0;
    }
    set_kind(*av, k, &local);
    return 0;
}

// Uses the first atom alone, converted to the declared type, and sets the record's attribute of
// the same name. With no atoms or no record it changes nothing and still reports success.
kiv_err scalar_set(void *x, void *attr, kiv_atom_long ac, kiv_atom *av)
{
    kiv_param_object *r = attr_param_record(x);
    if (ac < 1 || !av || !r)
        return 0;
    kiv_atom a;
    set_kind(&a, kind_of(static_cast<kiv_attr *>(attr)->type), av);
    return object_attr_setvalueof(r, name_of(attr), 1, &a);
}

// Hands the caller's count and buffer straight to the record, so the length of the answer and its
// storage are the record's doing. Only the case without a record needs an answer made here.
kiv_err list_get(void *x, void *attr, kiv_atom_long *ac, kiv_atom **av)
{
    kiv_param_object *r = attr_param_record(x);
    if (!r) {
        if (!one_answer(ac, av))
            return KIV_ERR_GENERIC;
        atom_setlong(*av, 0);
        return 0;
    }
    return object_attr_getvalueof(r, name_of(attr), ac, av);
}

// Unlike scalar_set, passes every atom on without converting it.
kiv_err list_set(void *x, void *attr, kiv_atom_long ac, kiv_atom *av)
{
    kiv_param_object *r = attr_param_record(x);
    if (ac < 1 || !av || !r)
        return 0;
    return object_attr_setvalueof(r, name_of(attr), ac, av);
}

// ---- the special attributes ----

kiv_err type_get(void *x, void *, kiv_atom_long *ac, kiv_atom **av)
{
    if (!one_answer(ac, av))
        return KIV_ERR_GENERIC;
    kiv_param_object *r = attr_param_record(x);
    atom_setlong(*av, r ? r->type : 0);
    return 0;
}

kiv_err type_set(void *x, void *, kiv_atom_long ac, kiv_atom *av)
{
    kiv_param_object *r = attr_param_record(x);
    if (ac < 1 || !av || !r)
        return 0;
    kiv_atom v;
    set_kind(&v, Kind::Whole, av);
    // The type can be changed only while type_enable is 1 or 2, and types from kBlob up need 2.
    // With type_enable 1, a request for kBlob is dropped and the old type stays, with no error
    // returned. This agrees with type_enable_apply, which lists three type names for 1 and four
    // for 2.
    const int m = r->type_enable;
    if (m != 1 && m != 2)
        return 0;
    if (atom_getlong(&v) >= kBlob && m != 2)
        return 0;
    return object_attr_setvalueof(r, KIV_PSYM("parameter_type"), 1, &v);
}

// Sets a state of owner x's proxy name for x alone: the proxy is made x's
// own first, so that the class's proxy (and every other owner) keeps its own.
kiv_err proxy_local(void *x, kiv_symbol *name)
{
    if (!object_attr_get(x, name))
        return KIV_ERR_GENERIC;
    return object_attr_enforcelocal(x, name);
}

// If x cannot get its own copy nothing is set, because the write would then fall on the proxy that
// the whole class shares.
void set_visible(void *x, kiv_symbol *name, bool visible)
{
    if (proxy_local(x, name) == 0)
        object_attr_setinvisible(x, name, visible ? 0 : 1);
}

// Whether attribute a is shown (not invisible).
bool shown_attr(void *a)
{
    return a && attr_attr_long(a, KIV_PSYM("invisible")) == 0;
}

// shown_attr for a class's proxy, its "invisible" found as it was kept.
struct ShownKeptTag;
bool shown_class_proxy(void *a)
{
    kiv_symbol *name = KIV_PSYM("invisible");
    void *ia = a ? kiv::params::own_attr_kept<ShownKeptTag>(a, name) : nullptr;
    // Falls back to the ordinary lookup when "invisible" was not found, or when what was found
    // bears another name.
    if (!ia || static_cast<kiv_attr *>(ia)->name != name)
        return shown_attr(a);
    kiv_atom v;
    kiv_atom_long n = 1;
    kiv_atom *av = &v;
    atom_setlong(&v, 0);
    const bool ok = attr_getvalueof_found(a, ia, &n, &av) == 0 && n > 0 && av;
    kiv_atom_long invisible = ok ? atom_getlong(av) : 0;
    // The read may answer in a new buffer instead of v. The value has been taken out by now, so
    // that buffer can go.
    if (av != &v)
        sysmem_freeptr(av);
    return invisible == 0;
}

kiv_err type_enable_get(void *x, void *, kiv_atom_long *ac, kiv_atom **av)
{
    if (!one_answer(ac, av))
        return KIV_ERR_GENERIC;
    kiv_param_object *r = attr_param_record(x);
    atom_setlong(*av, r ? r->type_enable : 2);
    return 0;
}

// Whether a setting of owner o's proxy name, made while o's "valueof"
// attribute is being made and o has no copy of its own, is owed instead.
// *found: the attribute read plainly then (left alone when not made early).
bool owe_early(kiv_param_object *r, void *o, kiv_symbol *name, void **found = nullptr)
{
    // Outside the making of the "valueof" attribute nothing is owed, and the caller applies its
    // setting at once.
    if (!r->earlymaking)
        return false;
    // Reads under PlainProxies because a normal read of a marked proxy goes through
    // attr_param_ondemand, which would make the very copies whose making is being put off here.
    PlainProxies plain;
    void *a = object_attr_get(o, name);
    if (found)
        *found = a;
    return a && is_class_proxy_found(o, a);
}

// The states of owner o's own type proxy: visibility, the count of type
// names and, unless 2, the disabled state.
void type_proxy_apply(void *o, int invisible, kiv_atom_long n, int disabled)
{
    // The caller must have made the proxy the owner's own already, as type_enable_apply and
    // attr_param_make_early do through proxy_local; otherwise these settings would land on the
    // class's proxy.
    kiv_symbol *proxy = KIV_PSYM("_parameter_type");
    object_attr_setinvisible(o, proxy, invisible);
    kiv_atom items[4];
    atom_setsym(items + 0, KIV_PSYM("Float"));
    atom_setsym(items + 1, KIV_PSYM("Int (0-255)"));
    atom_setsym(items + 2, KIV_PSYM("Enum"));
    atom_setsym(items + 3, KIV_PSYM("Blob"));
    void *pa = object_attr_get(o, proxy);
    // All four names are prepared, but n decides how many are listed: 3 leaves out "Blob". The
    // list replaces an "enumvals" that is there and is added when there is none.
    if (object_attr_get(pa, KIV_PSYM("enumvals")))
        object_attr_setvalueof(pa, KIV_PSYM("enumvals"), n, items);
    else
        object_addattr_atoms(pa, "enumvals", KIV_PSYM("atom"), 0, n, items);
    if (disabled != 2)
        object_attr_setdisabled(o, proxy, disabled);
}

} // namespace

void kiv::params::type_enable_apply(kiv_param_object *r, kiv_atom_long v)
{
    if (!r || !r->owner)
        return;
    // Values outside 0 to 3 are pulled to the nearest end, so 7 acts as 3 and -1 as 0. The old
    // setting is read here, before it is overwritten at the end, because the disabled state
    // depends on the change between the two.
    const int m = int(std::clamp<kiv_atom_long>(v, 0, 3));
    const int old = r->type_enable;
    void *o = r->owner;
    kiv_symbol *proxy = KIV_PSYM("_parameter_type");
    const bool editable = m == 1 || m == 2;
    const bool was_editable = old == 1 || old == 2, was_data = old == 2 || old == 3;
    // 2 means leave the disabled state alone, which is the result when neither test changes. Going
    // from 1 to 2 keeps it editable but adds data types, so the result is 0; going from 1 to 3
    // ends editing and gives 1; setting 1 again gives 2.
    const int disabled = was_editable != editable || was_data != (m >= 2) ? (editable ? 0 : 1) : 2;
    if (owe_early(r, o, proxy)) {
        // The first setting owed starts from "leave alone", so nothing left from earlier is
        // applied. Later ones overwrite the field only when they have a real 0 or 1: an owed 1
        // survives a second call that changes nothing.
        if (!(r->earlyowed.load() & 1))
            r->owedtypedisabled = 2;
        r->owedtypeinvisible = editable ? 0 : 1;
        r->owedtypenames = m >= 2 ? 4 : 3;
        if (disabled != 2)
            r->owedtypedisabled = (unsigned char)disabled;
        // The bit is raised after the fields are filled in, since attr_param_make_early takes the
        // bit first and then reads them.
        r->earlyowed.fetch_or(1);
    } else if (proxy_local(o, proxy) == 0) {
        type_proxy_apply(o, editable ? 0 : 1, m >= 2 ? 4 : 3, disabled);
    }
    r->type_enable = (unsigned char)m;
    object_attr_touch(r, KIV_PSYM("parameter_type_enable"));
}

namespace {

kiv_err type_enable_set(void *x, void *, kiv_atom_long ac, kiv_atom *av)
{
    kiv_param_object *r = attr_param_record(x);
    if (ac < 1 || !av || !r || !r->owner)
        return 0;
    kiv_atom v;
    set_kind(&v, Kind::Whole, av);
    type_enable_apply(r, atom_getlong(&v));
    return 0;
}

kiv_err liveval_get(void *x, void *, kiv_atom_long *ac, kiv_atom **av)
{
    if (!one_answer(ac, av))
        return KIV_ERR_GENERIC;
    kiv_param_object *r = attr_param_record(x);
    atom_setfloat(*av, r ? r->liveval : 0.0);
    return 0;
}

kiv_err liveval_set(void *x, void *attr, kiv_atom_long ac, kiv_atom *av)
{
    kiv_param_object *r = attr_param_record(x);
    if (ac < 1 || !av || !r)
        return 0;
    kiv_atom v;
    atom_setfloat(&v, atom_getfloat(av));
    // Two notices follow a successful set: one for the attribute that was written, and one for the
    // record's "parameter_maxval", so that clients watching the value under that name hear of the
    // change too.
    if (object_attr_setvalueof(r, KIV_PSYM("parameter_liveval"), 1, &v) == 0) {
        object_notify(r, KIV_PSYM("attr_modified"), attr);
        object_notify(r, KIV_PSYM("attr_modified"), object_attr_get(r, KIV_PSYM("parameter_maxval")));
    }
    return 0;
}

void *owner_of(void *x)
{
    return x ? P(x)->owner : nullptr;
}

// Despite the record test, the answer comes from the owner: "parameter_maxval" is its "valueof"
// under another name, with the owner choosing count and buffer. The record's presence only decides
// whether the owner is asked or a 0 is given.
kiv_err maxval_get(void *x, void *, kiv_atom_long *ac, kiv_atom **av)
{
    void *o = owner_of(x);
    if (!o || !attr_param_record(x)) {
        if (!one_answer(ac, av))
            return KIV_ERR_GENERIC;
        atom_setlong(*av, 0);
        return 0;
    }
    return object_attr_getvalueof(o, KIV_PSYM("valueof"), ac, av);
}

kiv_err maxval_set(void *x, void *, kiv_atom_long ac, kiv_atom *av)
{
    void *o = owner_of(x);
    if (!o || !attr_param_record(x))
        return 0;
    return object_attr_setvalueof(o, KIV_PSYM("valueof"), ac, av);
}

kiv_err initial_editable_get(void *x, void *, kiv_atom_long *ac, kiv_atom **av)
{
    if (!one_answer(ac, av))
        return KIV_ERR_GENERIC;
    void *a = object_attr_get(x, KIV_PSYM("parameter_initial"));
    // The setting has no storage of its own here; it is read back from "inspector" on
    // "parameter_initial", where initial_inspector_apply writes it, and is 1 when that is missing.
    atom_setlong(*av, a && object_attr_get(a, KIV_PSYM("inspector")) ? object_attr_getlong(a, KIV_PSYM("inspector")) : 1);
    return 0;
}

// Makes the "parameter_initial" of attribute x its own, with "inspector" n.
void initial_inspector_apply(void *x, kiv_atom_long n)
{
    kiv_symbol *initial = KIV_PSYM("parameter_initial");
    if (object_attr_get(x, initial) && object_attr_enforcelocal(x, initial) == 0) {
        kiv_atom v;
        atom_setlong(&v, n);
        // Looked up again after object_attr_enforcelocal, because x may now have its own copy and
        // a pointer taken before could still be the class's attribute.
        void *a = object_attr_get(x, initial);
        if (object_attr_get(a, KIV_PSYM("inspector")))
            object_attr_setlong(a, KIV_PSYM("inspector"), n);
        else
            object_addattr_atoms(a, "inspector", KIV_PSYM("long"), 0, 1, &v);
    }
}

} // namespace

// One setting drives two things: whether "parameter_initial" of the "valueof" attribute va appears
// in the inspector, and whether the owner's "_parameter_initial" proxy is visible. Each is owed or
// applied on its own, since one may already have its own copy while the other does not.
void kiv::params::initial_editable_apply(kiv_param_object *r, void *va, kiv_atom_long v)
{
    if (!r || !r->owner)
        return;
    kiv_symbol *initial = KIV_PSYM("parameter_initial");
    if (owe_early(r, va, initial)) {
        r->owedinspector = v;
        r->earlyowed.fetch_or(4);
    } else {
        initial_inspector_apply(va, v);
    }
    kiv_symbol *proxy = KIV_PSYM("_parameter_initial");
    void *plainproxy = nullptr;
    if (owe_early(r, r->owner, proxy, &plainproxy)) {
        // Compares with the state the proxy will end up in: the owed one if there is one, else the
        // class's. Class proxies start hidden, so v 0 owes nothing at first, v 1 then owes
        // visible, and a following v 0 sees that owed state and turns it back to hidden.
        bool shown = false;
        if (r->earlyowed.load() & 2) {
            shown = r->owedinitialvisible != 0;
        } else {
            PlainProxies plain;
            shown = shown_class_proxy(plainproxy);
        }
        if ((v != 0) != shown) {
            r->owedinitialvisible = v != 0;
            r->earlyowed.fetch_or(2);
        }
    } else if (void *pa = object_attr_get(r->owner, proxy)) {
        // Acts only on a change, because set_visible would otherwise give the owner its own copy
        // of a proxy that already looks right.
        const bool shown = shown_attr(pa);
        if (v == 0 && shown)
            set_visible(r->owner, proxy, false);
        else if (v != 0 && !shown)
            set_visible(r->owner, proxy, true);
    }
}

namespace {

kiv_err initial_editable_set(void *x, void *, kiv_atom_long ac, kiv_atom *av)
{
    kiv_param_object *r = attr_param_record(x);
    if (ac < 1 || !av || !r || !r->owner)
        return 0;
    kiv_atom v;
    set_kind(&v, Kind::Whole, av);
    initial_editable_apply(r, x, atom_getlong(&v));
    return 0;
}

// ---- the table ----

enum : unsigned {
    fS = 1u << 0,  // saved
    fI = 1u << 1,  // invisible
    fD = 1u << 2,  // disabled
    fN = 1u << 3,  // shown in the inspector
    fN0 = 1u << 4, // not shown in the inspector
    fB = 1u << 5,  // shown for a Blob
    fF = 1u << 6,  // shown for a File
    fL = 1u << 7,  // shown only inside the host sequencer
};

// Decides who supplies the accessors: add_row fills in the shared pair for Scalar and List, and
// takes get and set from the row for Special.
enum class Route { Scalar, List, Special };

// One row describes one attribute of the class and the attributes attached to it. size counts only
// for the "list" type, and an order of -1 also means that no "disabled" 0 is written.
struct Row {
    const char *name;
    const char *type; // "list" for an array of at most `size` atoms
    int size;
    const char *label;
    int order; // -1: none
    const char *style;
    const char *def; // parsed text; "" for the empty symbol; null for none
    unsigned flags;
    Route route;
    kiv_method get, set;
};

#define SPECIAL(g, s) Route::Special, kmeth(g), kmeth(s)

// The flags also settle which rows get an inspector proxy: add_proxy takes rows that are saved and
// visible, or marked fN. A new row has to follow that rule to appear on owners. Names must begin
// with "parameter_", since the proxy code finds settings by that prefix.
const Row kRows[] = {
    {"parameter_order", "long", 0, "Order", 15, nullptr, "0", fS | fB | fF, Route::Scalar, nullptr, nullptr},
    {"parameter_linknames", "char", 0, "Link to Scripting Name", 20, "onoff", "0", fS,
     SPECIAL(linknames_get, linknames_set)},
    {"parameter_longname", "symbol", 0, "Long Name", 25, nullptr, nullptr, fS | fB | fF, Route::List, nullptr, nullptr},
    {"parameter_shortname", "symbol", 0, "Short Name", 30, nullptr, nullptr, fS | fB, Route::List, nullptr, nullptr},
    {"parameter_index", "long", 0, nullptr, -1, nullptr, nullptr, 0, Route::Scalar, nullptr, nullptr},
    {"parameter_path", "symbol", 0, nullptr, -1, nullptr, nullptr, 0, SPECIAL(path_get, path_set)},
    {"parameter_type", "long", 0, "Type", 35, "enumindex", nullptr, fS, SPECIAL(type_get, type_set)},
    {"parameter_type_enable", "char", 0, nullptr, -1, nullptr, "1", fI, SPECIAL(type_enable_get, type_enable_set)},
    {"parameter_mmin", "float64", 0, "Min", 40, nullptr, "0.", fS | fI, Route::Scalar, nullptr, nullptr},
    {"parameter_mmax", "float64", 0, "Max", 45, nullptr, "127.", fS | fI, Route::Scalar, nullptr, nullptr},
    {"parameter_maxval", "list", 256, nullptr, -1, nullptr, nullptr, 0, SPECIAL(maxval_get, maxval_set)},
    {"parameter_enum", "list", 256, "Enumeration Values", -1, nullptr, nullptr, fS | fI, Route::List, nullptr, nullptr},
    {"parameter_range", "list", 256, "Range/Enum", 50, nullptr, nullptr, fN, Route::List, nullptr, nullptr},
    {"parameter_enum_icons", "list", 256, "Enumeration Icons", 55, nullptr, nullptr, fS | fD, Route::List, nullptr,
     nullptr},
    {"parameter_lmin", "float64", 0, nullptr, -1, nullptr, nullptr, 0, Route::Scalar, nullptr, nullptr},
    {"parameter_lmax", "float64", 0, nullptr, -1, nullptr, nullptr, 0, Route::Scalar, nullptr, nullptr},
    {"parameter_liveval", "float64", 0, nullptr, -1, nullptr, nullptr, 0, SPECIAL(liveval_get, liveval_set)},
    {"parameter_modmode", "long", 0, "Modulation Mode", 60, "enumindex", "0", fS, Route::List, nullptr, nullptr},
    {"parameter_modmin", "float64", 0, "Modulation Min", 65, nullptr, "0.", fS | fI, Route::Scalar, nullptr, nullptr},
    {"parameter_modmax", "float64", 0, "Modulation Max", 70, nullptr, "127.", fS | fI, Route::Scalar, nullptr, nullptr},
    {"parameter_modrange", "list", 2, "Modulation Range", 75, nullptr, nullptr, fN | fD, Route::List, nullptr, nullptr},
    {"parameter_initial_enable", "char", 0, "Initial Enable", 80, "onoff", "0", fS | fB | fF, Route::Scalar, nullptr,
     nullptr},
    {"parameter_initial", "list", 256, "Initial Value", 85, nullptr, nullptr, fS | fB | fF | fN, Route::List, nullptr,
     nullptr},
    {"parameter_initial_editable", "char", 0, nullptr, -1, nullptr, "1", fN0,
     SPECIAL(initial_editable_get, initial_editable_set)},
    {"parameter_unitstyle", "long", 0, "Unit Style", 90, "enumindex", "10", fS, Route::Scalar, nullptr, nullptr},
    {"parameter_units", "symbol", 0, "Custom Units", 95, nullptr, "", fS, Route::List, nullptr, nullptr},
    {"parameter_exponent", "float64", 0, "Exponent", 100, nullptr, "1.", fS, Route::Scalar, nullptr, nullptr},
    {"parameter_steps", "long", 0, "Steps", 105, nullptr, "0", fS, Route::Scalar, nullptr, nullptr},
    {"parameter_speedlim", "float64", 0, "Update Limit (ms)", 110, nullptr, "1.", fS, Route::Scalar, nullptr, nullptr},
    {"parameter_defer", "char", 0, "Defer Automation Output", 115, "onoff", "0", fS, Route::Scalar, nullptr, nullptr},
    {"parameter_info", "symbol", 0, "Info View Text", 120, nullptr, "", fS | fI, Route::Scalar, nullptr, nullptr},
    {"parameter_invisible", "char", 0, "Parameter Visibility", 125, "enumindex", "0", fS | fB, Route::Scalar, nullptr,
     nullptr},
    {"parameter_annotation_name", "symbol", 0, "Annotation Name", 0, nullptr, "", fS | fI, Route::Scalar, nullptr,
     nullptr},
    {"parameter_scriptname", "symbol", 0, nullptr, -1, nullptr, nullptr, fI, SPECIAL(scriptname_get, scriptname_set)},
    {"parameter_mapping_index", "long", 0, "Automapping Index", 130, nullptr, "0", fS | fL, Route::Scalar, nullptr,
     nullptr},
};

#undef SPECIAL

struct Enum {
    const char *name, *vals, *enabled;
};

// Names are split like atoms, so one holding spaces needs inner quotes. Positions count from 0:
// "Native" is item 10 of "parameter_unitstyle", which matches that row's default "10". Where
// enabled is given, it has one entry per name.
const Enum kEnums[] = {
    {"parameter_type", "Float \"Int (0-255)\" Enum", nullptr},
    {"parameter_modmode", "None Unipolar Bipolar Additive Absolute", "1 1 1 1 1"},
    {"parameter_unitstyle", "Int Float Time Hertz deciBel % Pan Semitones MIDI Custom Native",
     "1 1 1 1 1 1 1 1 1 1 1"},
    {"parameter_invisible", "\"Automated and Stored\" \"Stored Only\" Hidden", "1 1 1"},
};

// A translated symbol (as the translation table stands now).
kiv_symbol *tr(const char *text)
{
    return symbol_tr(gensym(text));
}

void add_long(kiv_class *c, const char *attr, const char *name, kiv_atom_long v, const char *type = "long")
{
    kiv_atom a;
    atom_setlong(&a, v);
    class_attr_addattr_atoms(c, attr, name, S(type), 0, 1, &a);
}

void add_sym(kiv_class *c, const char *attr, const char *name, kiv_symbol *v)
{
    kiv_atom a;
    atom_setsym(&a, v);
    class_attr_addattr_atoms(c, attr, name, KIV_PSYM("symbol"), 0, 1, &a);
}

void add_row(kiv_class *c, const Row &w)
{
    // Takes the row's own accessors first, which is what a Special row keeps; the other two routes
    // replace them.
    kiv_method get = w.get, set = w.set;
    if (w.route == Route::Scalar) {
        get = kmeth(scalar_get);
        set = kmeth(scalar_set);
    } else if (w.route == Route::List) {
        get = kmeth(list_get);
        set = kmeth(list_set);
    }
    const bool list = !std::strcmp(w.type, "list");
    void *a = list ? attr_offset_array_new(w.name, KIV_PSYM("atom"), w.size, 0, get, set, 0, 0)
                   : attr_offset_new(w.name, S(w.type), 0, get, set, 0);
    if (!a)
        return;
    // Must come before the helper calls below, which find the attribute through the class by its
    // name.
    class_addattr(c, a);
    if (w.label)
        add_sym(c, w.name, "label", tr(w.label));
    if (w.order >= 0)
        add_long(c, w.name, "order", w.order);
    if (w.style)
        add_sym(c, w.name, "style", S(w.style));
    if (w.flags & fS)
        add_long(c, w.name, "save", 1);
    if (w.flags & fI)
        add_long(c, w.name, "invisible", 1);
    // Rows with an order and no fD get an explicit 0, except "parameter_type" and
    // "parameter_initial", which are left without the attribute.
    if (w.flags & fD)
        add_long(c, w.name, "disabled", 1);
    else if (w.order >= 0 && std::strcmp(w.name, "parameter_type") && std::strcmp(w.name, "parameter_initial"))
        add_long(c, w.name, "disabled", 0);
    if (w.flags & fN)
        add_long(c, w.name, "inspector", 1);
    if (w.flags & fN0)
        add_long(c, w.name, "inspector", 0);
    const char *flagtype = !std::strcmp(w.name, "parameter_order") ? "char" : "long";
    if (w.flags & fB)
        add_long(c, w.name, "showforblob", 1, flagtype);
    if (w.flags & fF)
        add_long(c, w.name, "showforfile", 1, flagtype);
    if (w.flags & fL)
        add_long(c, w.name, "showonlyinLive9", 1);
}

// The defaults, typed like their attributes, once every attribute exists.
void add_default(kiv_class *c, const Row &w)
{
    // A null default adds nothing, whereas an empty text adds a symbol, which the parser is not
    // asked to produce. Other texts are parsed as the row's own type, so "127." on
    // "parameter_mmax" becomes a float64.
    if (!w.def)
        return;
    kiv_atom a;
    if (!*w.def) {
        atom_setsym(&a, KIV_PSYM(""));
        class_attr_addattr_atoms(c, w.name, "default", KIV_PSYM("symbol"), 0, 1, &a);
        return;
    }
    class_attr_addattr_parse(c, w.name, "default", S(w.type), 0, w.def);
}

kiv_class *base_class()
{
    return class_findbyname(KIV_PSYM("nobox"), KIV_PSYM("attr_offset"));
}

// The name of a proxy less its leading "_", or null for another name.
kiv_symbol *proxied(void *attr)
{
    kiv_symbol *n = attr ? static_cast<kiv_symbol *>(object_method(attr, KIV_PSYM("getname"))) : nullptr;
    // Skips just the underscore: "_parameter_steps" gives "parameter_steps", the name to ask the
    // "valueof" attribute for. "annotation_name" lacks the prefix and gives null.
    return starts_with(n, "_parameter_") ? gensym(n->name + 1) : nullptr;
}

void add_proxy(kiv_class *c, kiv_symbol *n)
{
    void *a = class_attr_get(g_class, n);
    if (!a)
        return;
    // Picks the settings worth a proxy. "parameter_steps" is saved and visible, so it gets one;
    // "parameter_mmin" is saved but invisible and gets none; "parameter_range" is not saved but
    // has "inspector" 1 and gets one.
    const bool save = attr_attr_long(a, KIV_PSYM("save")) == 1, invisible = attr_attr_long(a, KIV_PSYM("invisible")) != 0,
               inspector = attr_attr_long(a, KIV_PSYM("inspector")) == 1;
    if (!((save && !invisible) || inspector))
        return;
    // Starts from a clone so that label, order, style and the like carry over, then changes the
    // name and both accessors. The renaming has to precede class_addattr, as the lines after it
    // look the proxy up by the new name.
    void *p = object_clone(a);
    if (!p)
        return;
    const std::string name = std::string("_") + n->name;
    object_method(p, KIV_PSYM("setname"), S(name.c_str()));
    object_method(p, KIV_PSYM("setmethod"), KIV_PSYM("get"), reinterpret_cast<void *>(kmeth(attr_param_proxyget)));
    object_method(p, KIV_PSYM("setmethod"), KIV_PSYM("set"), reinterpret_cast<void *>(kmeth(attr_param_proxyset)));
    class_addattr(c, p);
    attr_ondemand_mark(p, true); // each owner's copy is made on its first read
    // Hidden on the class; set_visible later shows it on single owners.
    add_long(c, name.c_str(), "invisible", 1);
    add_sym(c, name.c_str(), "category", tr("Parameter"));
    add_long(c, name.c_str(), "hidefromquickref", 1);
    add_long(c, name.c_str(), "nofreeze", 1);
    add_long(c, name.c_str(), "dragdisabled", 1);
    // The clone brought "save" along. The proxy holds no value, and the setting behind it keeps
    // its own "save".
    object_deleteattr(p, KIV_PSYM("save"));
}

} // namespace

// ---- shared ----

kiv_class *kiv::params::attr_param_class()
{
    return g_class;
}

void *kiv::params::attr_param_new(void *owner, const char *name, kiv_symbol *type, kiv_atom_long flags,
                                  kiv_method get, kiv_method set)
{
    return g_class ? attr_param_new(owner, gensym(name ? name : ""), type, flags, get, set) : nullptr;
}

void *kiv::params::attr_param_new(void *owner, kiv_symbol *name, kiv_symbol *type, kiv_atom_long flags,
                                  kiv_method get, kiv_method set)
{
    if (!g_class)
        return nullptr;
    auto *x = static_cast<kiv_attr_param *>(object_alloc(g_class));
    if (!x)
        return nullptr;
    x->a.name = name;
    x->a.type = type;
    x->a.flags = kiv_uint32(flags);
    x->a.get = get;
    x->a.set = set;
    x->a.filterget = x->a.filterset = nullptr;
    x->reserved = 0;
    x->owner = owner;
    // A new attribute is not heard by its owner; that takes a call to heard_by_owner.
    x->heard = 0;
    x->ownerserial = 0;
    x->ownernotify = nullptr;
    return x;
}

void kiv::params::heard_by_owner(void *x, bool on)
{
    auto *p = static_cast<kiv_attr_param *>(x);
    // (an owner without a notify method hears nothing, as a client)
    p->ownernotify = on && p->owner ? object_getnotifyfn(p->owner) : nullptr;
    // The serial is taken together with the notify function, and notify hands both to
    // pass_to_owner with the owner's pointer. Switching off, or an owner without a notify
    // function, leaves all three fields clear.
    p->ownerserial = p->ownernotify ? object_serial(p->owner) : 0;
    p->heard = p->ownernotify != nullptr;
}

namespace {
struct RecordKeptTag;
}

kiv_param_object *kiv::params::attr_param_record(void *x)
{
    // (record_of, kept: an instance's setters and getters ask it in turn)
    void *o = owner_of(x);
    // The record hangs on the owner under "_parameter", not on the attribute. The kept answer is
    // used while the owner is the same live object and its store has the same stamp, so adding or
    // replacing entries there must change the stamp.
    return o ? static_cast<kiv_param_object *>(obex_entry_kept<RecordKeptTag>(o, KIV_PSYM("_parameter"))) : nullptr;
}

bool kiv::params::one_answer(kiv_atom_long *ac, kiv_atom **av)
{
    // Follows the getter convention: a caller that passes both a count and a buffer gets the
    // answer in that buffer, and any other gets a new one to free. On failure the count is 0, so
    // nobody reads a missing atom.
    if (!*ac || !*av) {
        *av = static_cast<kiv_atom *>(sysmem_newptr(sizeof(kiv_atom)));
        if (!*av) {
            *ac = 0;
            return false;
        }
    }
    *ac = 1;
    return true;
}

// While this is nonzero, attr_param_ondemand returns the class's proxy and makes no copies. It is
// per thread, so plain reads on one thread leave the others alone. constinit and the initial-exec
// model let the read skip lazy initialization and the call to the TLS resolver.
constinit __attribute__((tls_model("initial-exec"))) thread_local int kiv::params::t_plain_proxies = 0;

// ---- exported ----

extern "C" KIV_EXPORT kiv_err attr_param_proxyget(void *x, void *attr, kiv_atom_long *ac, kiv_atom **av)
{
    // x is the owner here. Reading its "_parameter_steps" asks its "valueof" attribute for
    // "parameter_steps", so the proxy and the setting cannot disagree.
    void *va = object_attr_get(x, KIV_PSYM("valueof"));
    kiv_symbol *n = va ? proxied(attr) : nullptr;
    if (!n)
        return KIV_ERR_GENERIC;
    return object_attr_getvalueof(va, n, ac, av);
}

extern "C" KIV_EXPORT kiv_err attr_param_proxyset(void *x, void *attr, kiv_atom_long ac, kiv_atom *av)
{
    void *va = object_attr_get(x, KIV_PSYM("valueof"));
    kiv_symbol *n = va ? proxied(attr) : nullptr;
    if (!n)
        return KIV_ERR_GENERIC;
    // The dirty mark is for records with an index of 0 or more; the others are changed without it.
    if (kiv_param_object *r = record_of(x); r && r->index >= 0)
        object_attr_setlong(r, KIV_PSYM("parameter_dirty"), 1); // before the change
    return object_attr_setvalueof(va, n, ac, av);
}

extern "C" KIV_EXPORT kiv_err attr_param_addproxies(kiv_class *c)
{
    if (!g_class || !c)
        return KIV_ERR_GENERIC;
    if (!g_class->c_attributes)
        return 0;
    kiv_atom_long n = 0;
    kiv_symbol **keys = nullptr;
    // Goes by the names in the class's table, not by kRows, and leaves the choice of which ones
    // get a proxy to add_proxy. The key array belongs to this function.
    hashtab_getkeys(g_class->c_attributes, &n, &keys);
    for (kiv_atom_long i = 0; i < n; i++)
        if (starts_with(keys[i], "parameter_") && keys[i] != KIV_PSYM("parameter_mapping_index"))
            add_proxy(c, keys[i]);
    if (keys)
        sysmem_freeptr(keys);
    // A class that already has its own "annotation_name" keeps it unmarked.
    // attr_param_showproxies_of relies on the mark to tell the two apart, so it is put on nothing
    // but the attribute made here.
    if (!class_attr_get(c, KIV_PSYM("annotation_name"))) {
        class_addattr(c, attribute_new("annotation_name", KIV_PSYM("symbol"), 0, kmeth(annotation_get),
                                       kmeth(annotation_set)));
        add_sym(c, "annotation_name", "label", tr("Annotation Name"));
        add_sym(c, "annotation_name", "category", tr("Description"));
        add_sym(c, "annotation_name", "default", KIV_PSYM(""));
        add_long(c, "annotation_name", "save", 1);
        add_long(c, "annotation_name", "invisible", 1);
        attr_ondemand_mark(class_attr_get(c, KIV_PSYM("annotation_name")), true);
    }
    return 0;
}

namespace {

// The type and initial proxies are left out because their visibility follows type_enable_apply and
// initial_editable_apply, not showing; show_now skips the same ones.
bool shown_proxy_name(kiv_symbol *s)
{
    return s == KIV_PSYM("annotation_name") ||
           (starts_with(s, "_parameter_") && s != KIV_PSYM("_parameter_type") &&
            s != KIV_PSYM("_parameter_initial") && s != KIV_PSYM("_parameter_mappable"));
}

// Whether x has a copy of its own of a proxy that showing makes visible.
bool has_own_shown_proxy(void *x)
{
    // Looks in the owner's own attribute table, so proxies that exist on the class alone do not
    // count.
    void *t = nullptr;
    if (object_obex_lookup(x, KIV_PSYM("attributes"), &t) != 0 || !t)
        return false;
    // (most often the table holds the "valueof" attribute alone)
    void *only = nullptr;
    if (hashtab_getsize(static_cast<kiv_hashtab *>(t)) == 1 &&
        hashtab_lookup(static_cast<kiv_hashtab *>(t), KIV_PSYM("valueof"), &only) == 0)
        return false;
    kiv_atom_long n = 0;
    kiv_symbol **keys = nullptr;
    hashtab_getkeys(static_cast<kiv_hashtab *>(t), &n, &keys);
    bool any = false;
    for (kiv_atom_long i = 0; i < n && !any; i++)
        any = shown_proxy_name(keys[i]);
    if (keys)
        sysmem_freeptr(keys);
    return any;
}

// Shows owner x's proxies for the type t, its setting m and the host answer
// live (and "annotation_name" when asked): each is made x's own and visible.
void show_now(void *x, void *va, int t, int m, bool live, bool annotation = true)
{
    if (va) {
        kiv_atom_long n = 0;
        kiv_symbol **names = nullptr;
        object_attr_getnames(va, &n, &names);
        for (kiv_atom_long i = 0; i < n; i++) {
            kiv_symbol *s = names[i];
            if (!starts_with(s, "parameter_") || s == KIV_PSYM("parameter_type") || s == KIV_PSYM("parameter_initial") ||
                s == KIV_PSYM("parameter_mappable"))
                continue;
            void *a = object_attr_get(va, s);
            // Numeric types show every setting. For a Blob with m 0 just the rows marked for it
            // count, so "parameter_shortname" is shown and "parameter_steps" is not; any other m
            // shows them all. A File shows "parameter_longname" but not "parameter_shortname".
            const bool applies = is_numeric(t) ||
                                 (t == kBlob && (m != 0 || attr_attr_long(a, KIV_PSYM("showforblob")))) ||
                                 (t == kFile && attr_attr_long(a, KIV_PSYM("showforfile")));
            if (!applies || (attr_attr_long(a, KIV_PSYM("showonlyinLive9")) && !live))
                continue;
            // Settings without a proxy need no test: for "parameter_mmin" there is no
            // "_parameter_mmin", and set_visible then does nothing.
            const std::string proxy = std::string("_") + s->name;
            set_visible(x, S(proxy.c_str()), true);
        }
        if (names)
            sysmem_freeptr(names);
    }
    if (annotation)
        set_visible(x, KIV_PSYM("annotation_name"), true);
}

// Makes the proxies owed to owner x its own, as they were shown.
void make_owed(void *x, kiv_param_object *r)
{
    attr_param_make_early(x, r);
    // Claims the work by turning 1 into 0 in one step, so a single thread makes the copies.
    // Clearing it before show_now also matters on this thread: the attribute reads in there reach
    // attr_param_ondemand again and must find nothing owed.
    unsigned char owed = 1;
    if (!r->proxiesowed.compare_exchange_strong(owed, 0))
        return; // (another thread makes them)
    show_now(x, r->valueattr, r->owedtype, r->owedtypeenable, r->owedlive != 0, r->owedannotation != 0);
    if (r->owedenums) {
        r->owedenums = 0;
        proxy_enums_apply(r);
    }
}

} // namespace

void kiv::params::attr_param_make_early(void *x, kiv_param_object *r)
{
    // Takes all the bits in one step, so each owed setting is applied once even if two threads
    // arrive together. 1 is the type proxy, 4 the "inspector" of "parameter_initial" and 2 the
    // visibility of its proxy; a value of 5 applies the first two and leaves visibility alone.
    const unsigned char owed = r->earlyowed.exchange(0);
    if (!owed)
        return;
    // (the shown proxies stay owed: they are made after these, as before)
    PlainProxies plain;
    if ((owed & 1) && proxy_local(x, KIV_PSYM("_parameter_type")) == 0)
        type_proxy_apply(x, r->owedtypeinvisible, r->owedtypenames, r->owedtypedisabled);
    if ((owed & 4) && r->valueattr)
        initial_inspector_apply(r->valueattr, r->owedinspector);
    if (owed & 2)
        set_visible(x, KIV_PSYM("_parameter_initial"), r->owedinitialvisible != 0);
}

// The hook: a marked class proxy read through owner x.
void *kiv::params::attr_param_ondemand(void *x, void *attr)
{
    // Returns the attribute to use in place of attr: the owner's fresh copy if something was owed,
    // else attr itself. The early tests keep the common read cheap.
    if (t_plain_proxies)
        return attr;
    if (object_class(x) == g_class) {
        // the "valueof" attribute's own "parameter_initial", owed
        kiv_param_object *r = attr_param_record(x);
        if (!r || r->valueattr != x || !r->owner || !(r->earlyowed.load(std::memory_order_acquire) & 4))
            return attr;
        attr_param_make_early(r->owner, r);
        void *own = object_attr_get(x, name_of(attr));
        return own ? own : attr;
    }
    kiv_param_object *r = record_of(x);
    // The acquire loads pair with the release store in attr_param_showproxies_of, so a thread that
    // sees 1 also sees the owed type, enable, host and annotation fields.
    if (!r || r->owner != x ||
        (!r->proxiesowed.load(std::memory_order_acquire) && !r->earlyowed.load(std::memory_order_acquire)))
        return attr;
    make_owed(x, r);
    // attr still points at the class's proxy, so the copy is fetched by name; attr is returned if
    // there is none.
    void *own = object_attr_get(x, name_of(attr));
    return own ? own : attr;
}

bool kiv::params::is_class_proxy(void *x, void *a)
{
    kiv_class *c = x ? object_class(x) : nullptr;
    // Compares addresses, because an owner's own copy has the same name as the class's proxy but
    // is another object.
    return a && c && class_attr_get(c, name_of(a)) == a;
}

bool kiv::params::is_class_proxy_found(void *x, void *a)
{
    kiv_class *c = a && x ? kobj_class(x) : nullptr;
    return c && class_attr_get(c, name_of(a)) == a;
}

// Showing costs nothing until a proxy is read: each owner is owed its own
// copies, made as they would have been made now on the first read of any.
extern "C" KIV_EXPORT void attr_param_showproxies(void *x)
{
    if (!x || object_isnogood(x))
        return;
    attr_param_showproxies_of(x, object_attr_get(x, KIV_PSYM("valueof")), record_of(x));
}

void kiv::params::attr_param_showproxies_of(void *x, void *va, kiv_param_object *r)
{
    // Putting off works only for an owner whose record and "valueof" attribute match and that has
    // no copies yet. Otherwise what is owed is made first and the proxies are shown at once.
    // Without an attribute or record, show_now gets null and shows "annotation_name" alone.
    if (!va || !r || r->owner != x || r->valueattr != va || has_own_shown_proxy(x)) {
        if (r && r->owner == x)
            make_owed(x, r);
        show_now(x, va && r ? va : nullptr, r ? r->type : 0, r ? r->type_enable : 0,
                 r && object_parameter_is_in_Live(x) != 0);
        return;
    }
    // Notes the state as it is now, since the copies may be made much later, after the type has
    // changed, and must look as they would have looked at this point.
    r->owedtype = (unsigned char)r->type;
    r->owedtypeenable = (unsigned char)r->type_enable;
    r->owedlive = owner_is_in_Live(x);
    // a class that had its own "annotation_name" shows it at once
    r->owedannotation = attr_ondemand_marked(class_attr_get(object_class(x), KIV_PSYM("annotation_name")));
    if (!r->owedannotation)
        set_visible(x, KIV_PSYM("annotation_name"), true);
    // Raised last, so a reader that sees the mark also finds the fields above filled in.
    r->proxiesowed.store(1, std::memory_order_release);
}

extern "C" KIV_EXPORT void attr_param_hideproxies(void *x)
{
    if (!x || object_isnogood(x))
        return;
    // Settles the debts before the loop below reads any attribute: with the marks still up, those
    // reads would make the very copies that are about to be hidden.
    if (kiv_param_object *r = record_of(x); r && r->owner == x) {
        attr_param_make_early(x, r); // (set apart from showing: kept as set)
        r->proxiesowed.store(0); // copies never made stay the class's, hidden
        r->owedenums = 0;
    }
    kiv_atom_long n = 0;
    kiv_symbol **names = nullptr;
    object_attr_getnames(x, &n, &names);
    kiv_class *c = object_class(x);
    for (kiv_atom_long i = 0; i < n; i++) {
        kiv_symbol *s = names[i];
        if (!starts_with(s, "_parameter_") && s != KIV_PSYM("annotation_name"))
            continue;
        // the class's own proxies stay hidden: only x's own copies are shown
        void *a = object_attr_get(x, s);
        // Works on copies alone; an address equal to the class's attribute means the owner has
        // none of its own.
        if (a && a != class_attr_get(c, s))
            object_attr_setinvisible(x, s, 1);
    }
    if (names)
        sysmem_freeptr(names);
}

namespace {
// An instance's own notices, passed on to its owner while it hears them.
void notify(kiv_attr_param *x, kiv_symbol *name, kiv_symbol *msg, void *sender, void *data)
{
    // Notices from other senders stop here, so an owner hears only what its own attribute says
    // about itself. The stored serial goes along with the owner's pointer.
    if (sender == x && x->heard)
        pass_to_owner(x, x->owner, x->ownerserial, x->ownernotify, name, msg, data);
}
} // namespace

// Registers "attr_param" on the attribute classes, with its fixed
// attribute-attributes and its table of parameter attributes.
void params_attr_param_init()
{
    if (g_class)
        return;
    // Needs "attr_offset" to be registered already. If it is missing nothing is built, g_class
    // stays null and a later call can try again.
    kiv_class *base = base_class();
    kiv_class *c = base ? class_new("attr_param", nullptr, nullptr, sizeof(kiv_attr_param), nullptr, 0) : nullptr;
    if (!c)
        return;
    // the attribute methods, "object_clone" (a generic copy with its own
    // filters) and the free (of the filters) of the attribute classes
    class_subclass(base, c);
    class_obexoffset_set(c, kiv_int32(offsetof(kiv_attr_param, obex)));
    class_addmethod(c, kmeth(notify), "notify", KIV_A_CANT, 0);
    // These describe the "valueof" attribute itself, shared by every instance: hidden from view
    // and not saved as an attribute. The kRows settings added below carry "save" flags of their
    // own.
    class_addattr(c, attribute_new_parse("invisible", KIV_PSYM("long"), 0, "1"));
    kiv_atom a;
    atom_setsym(&a, tr("Parameter Value"));
    class_addattr(c, attribute_new_atoms("label", KIV_PSYM("symbol"), 0, 1, &a));
    class_addattr(c, attribute_new_parse("save", KIV_PSYM("long"), 0, "0"));
    atom_setsym(&a, tr("Parameter"));
    class_addattr(c, attribute_new_atoms("category", KIV_PSYM("symbol"), 0, 1, &a));
    atom_setlong(&a, 0);
    class_addattr(c, attribute_new_atoms("default", KIV_PSYM("atom"), 0, 1, &a));
    class_addattr(c, attribute_new_parse("attr_attr_save", KIV_PSYM("long"), 0, "1"));
    // The order of the three loops matters: all attributes first, then enum names and defaults,
    // which are attached to attributes found by name.
    for (const Row &w : kRows)
        add_row(c, w);
    for (const Enum &e : kEnums) {
        class_attr_addattr_parse(c, e.name, "enumvals", KIV_PSYM("atom"), 0, e.vals);
        if (e.enabled)
            class_attr_addattr_parse(c, e.name, "enumenabled", KIV_PSYM("long"), 0, e.enabled);
    }
    for (const Row &w : kRows)
        add_default(c, w);
    if (class_register(KIV_PSYM("nobox"), c) != 0) {
        class_free(c);
        return;
    }
    // each "valueof" attribute's own copy is made on its first read
    attr_ondemand_mark(class_attr_get(c, KIV_PSYM("parameter_initial")), true);
    // Set last, so code that tests g_class sees either no class or one that is complete and
    // registered. On a failed registration it stays null.
    g_class = c;
}
