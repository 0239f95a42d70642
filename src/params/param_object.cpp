// The parameter record's class "param_object": its attributes and their
// setter rules, constructor and destructor, the "notify" through which it
// follows its owner and its hub holder, the automation-client messages, and
// the class-init with the start-up of the parameter classes after it.
#include <kiv/kiv_atomtext.h>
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
#include <kiv/kiv_sched.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_sysmem.h>

#include "containers/hooks.h"
#include "kernel/builtin.h"
#include "params/attr_kept.h"
#include "params/attr_param.h"
#include "params/param_hub.h"
#include "params/param_record.h"
#include "params/params.h"
#include "patcher/controller/jpatchercontroller.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <new>
#include <string>
#include <utility>

using namespace kiv::params;

namespace {

kiv_class *g_class = nullptr;

kiv_symbol *S(const char *s)
{
    return gensym(s);
}

using R = kiv_param_object;

bool is_sym(const kiv_atom *a)
{
    return atom_gettype(a) == KIV_A_SYM;
}

bool is_number(const kiv_atom *a)
{
    return atom_gettype(a) == KIV_A_LONG || atom_gettype(a) == KIV_A_FLOAT;
}

double num(const kiv_atom *a)
{
    return atom_getfloat(a);
}

kiv_int32 whole(const kiv_atom *a)
{
    return atom_gettype(a) == KIV_A_FLOAT ? whole32(atom_getfloat(a)) : whole32(double(atom_getlong(a)));
}

// Getter protocol: an answer of n atoms, allocated when the caller gave none.
bool answer(kiv_atom_long *ac, kiv_atom **av, kiv_atom_long n)
{
    if (n <= 0) {
        *ac = 0;
        return false;
    }
    if (!*av || *ac < n) {
        if (*av && *ac)
            sysmem_freeptr(*av);
        *av = static_cast<kiv_atom *>(sysmem_newptr(sizeof(kiv_atom) * size_t(n)));
        if (!*av) {
            *ac = 0;
            return false;
        }
    }
    *ac = n;
    return true;
}

void set_list(kiv_atom **items, kiv_int32 *count, kiv_atom_long ac, const kiv_atom *av)
{
    if (*items)
        sysmem_freeptr(*items);
    *items = nullptr;
    *count = 0;
    if (ac <= 0)
        return;
    ac = std::min<kiv_atom_long>(ac, 256);
    *items = static_cast<kiv_atom *>(sysmem_newptr(sizeof(kiv_atom) * size_t(ac)));
    if (!*items)
        return;
    std::memcpy(*items, av, sizeof(kiv_atom) * size_t(ac));
    *count = kiv_int32(ac);
}

// The atoms joined as the kernel's atom text, interned; null when empty.
kiv_symbol *joined(kiv_atom_long ac, kiv_atom *av)
{
    if (ac <= 0)
        return nullptr;
    // (one symbol the text writes as it is: its own name)
    if (ac == 1 && av && atom_gettype(av) == KIV_A_SYM) {
        const kiv_symbol *s = atom_getsym(av);
        if (s && s->name && !std::strpbrk(s->name, " \t\n\v\f\r\"\\,;$"))
            return s->name[0] ? kiv::symtab::gensym_of(s) : nullptr;
    }
    char *text = nullptr;
    kiv_atom_long size = 0;
    if (atom_gettext(ac, av, &size, &text, 0) != 0 || !text)
        return nullptr;
    kiv_symbol *s = text[0] ? gensym(text) : nullptr;
    sysmem_freeptr(text);
    return s;
}

void *valueattr_of(R *r)
{
    if (!r->valueattrknown && r->owner) {
        r->valueattr = object_attr_get(r->owner, KIV_PSYM("valueof"));
        r->valueattrknown = r->valueattr != nullptr;
    }
    return r->valueattr;
}

// Sets (or disables) a same-named attribute on the owner's inspector
// proxy and on the "valueof" attribute.
// A setting's name and its owner's proxy's ("_" and the name), interned once
// by each caller.
struct Named {
    kiv_symbol *name, *proxy;
};

Named named(const char *name)
{
    return {S(name), S((std::string("_") + name).c_str())};
}

// x's table of disabled states (the states stored by object_attr_setdisabled),
// or null while it has none.
kiv_hashtab *disabled_table(void *x)
{
    void *t = nullptr;
    kiv_symbol *key = KIV_PSYM("disabledattrs");
    if (kiv_class *c = object_class(x); c && obex_never_stored(x, c, key))
        return nullptr;
    return object_obex_lookup(x, key, &t) == 0 ? static_cast<kiv_hashtab *>(t) : nullptr;
}

// The settings a type decides, by their bit in the record's state masks;
// kMappable is the owner's "parameter_mappable" (not on the "valueof"
// attribute).
enum : int {
    kRangeState,
    kExponentState,
    kStepsState,
    kSpeedlimState,
    kDeferState,
    kInfoState,
    kUnitstyleState,
    kModmodeState,
    kUnitsState,
    kModrangeState,
    kEnumIconsState,
    kMappable,
    kStateCount
};
constexpr uint16_t kAllStates = (1u << kStateCount) - 1, kValueStates = kAllStates & ~(1u << kMappable);

const Named &state_named(int i)
{
    static const Named all[kStateCount] = {
        named("parameter_range"),   named("parameter_exponent"), named("parameter_steps"),
        named("parameter_speedlim"), named("parameter_defer"),   named("parameter_info"),
        named("parameter_unitstyle"), named("parameter_modmode"), named("parameter_units"),
        named("parameter_modrange"), named("parameter_enum_icons"),
        {S("parameter_mappable"), S("parameter_mappable")}};
    return all[i];
}

// The disabled states r's type, unit style and mode decide, a bit each.
uint16_t type_mask(const R *r)
{
    const int t = r->type;
    const bool data = !is_numeric(t), fi = t == kFloat || t == kInt;
    uint16_t m = 0;
    if (data)
        m |= (1u << kRangeState) | (1u << kExponentState) | (1u << kStepsState) | (1u << kSpeedlimState) |
             (1u << kDeferState) | (1u << kInfoState) | (1u << kMappable);
    if (!fi)
        m |= (1u << kUnitstyleState) | (1u << kModmodeState);
    if (!(fi && r->unitstyle == 9))
        m |= 1u << kUnitsState;
    if (!(fi && r->modmode == 4))
        m |= 1u << kModrangeState;
    if (t != kEnum)
        m |= 1u << kEnumIconsState;
    return m;
}

// The attribute a state of setting i is kept for on x: the owner's proxy
// (or its "parameter_mappable"), the "valueof" attribute's setting.
void *state_attr(void *x, bool owner, int i)
{
    if (!owner)
        return object_attr_get(x, state_named(i).name);
    PlainProxies plain; // (the state is the owner's, not the proxy's: a copy owed stays owed)
    return object_attr_get(x, state_named(i).proxy);
}

// One side of a run of states: the owner or its "valueof" attribute, its
// table of stored states, and whether a notice it sends could reach anyone
// but the record (the owner's notices reach the record, which has nothing
// to do with them; the attribute's reach the owner, which needs a notify
// method to hear them).
struct Side {
    void *x = nullptr;
    bool owner = false;
    kiv_hashtab *t = nullptr;
    bool heard = false;
    uint16_t *known = nullptr, *states = nullptr;
};

Side side_of(R *r, void *x, bool owner)
{
    Side s;
    s.x = x;
    s.owner = owner;
    s.t = disabled_table(x);
    // (the attribute's own notices go on to its owner's notify method alone)
    void *const record[] = {r}, *const holder[] = {r->owner, x};
    s.heard = owner ? !object_notify_reaches_only(x, record, 1)
                    : !(object_notify_reaches_only(x, holder, 2) && !object_getnotifyfn(r->owner));
    s.known = owner ? &r->ownerknown : &r->valueknown;
    s.states = owner ? &r->ownerstates : &r->valuestates;
    return s;
}

// Gives setting i of side s the state off. The state is kept in the
// record's masks, which the disabled-state query reads; a state stored in
// the table is put right. The notices object_attr_setdisabled sends for a
// change are sent when someone could hear them. True when it changed.
bool set_state(Side &s, int i, bool off)
{
    const uint16_t bit = uint16_t(1u << i);
    bool was = (*s.known & bit) && (*s.states & bit);
    kiv_atom_long v = 0;
    kiv_symbol *key = s.owner ? state_named(i).proxy : state_named(i).name;
    const bool stored = s.t && hashtab_lookuplong(s.t, key, &v) == 0;
    if (stored)
        was = v != 0;
    *s.known |= bit;
    *s.states = uint16_t(off ? (*s.states | bit) : (*s.states & ~bit));
    if (stored && (v != 0) != off)
        hashtab_storelong(s.t, key, off ? 1 : 0);
    if (was == off || !s.heard)
        return was != off;
    if (void *a = state_attr(s.x, s.owner, i)) {
        object_notify(s.x, KIV_PSYM("attr_setdisabled"), a);
        if (s.owner && i != kMappable)
            object_notify(s.x, KIV_PSYM("attr_modified"), a);
    }
    return true;
}

// Gives the settings in names the states in want, on the owner's proxies
// and on its "valueof" attribute, setting by setting. While the record is
// made they are owed, and set once both exist.
void set_states(R *r, uint16_t names, uint16_t want, bool *owner_heard = nullptr)
{
    if (!r->owner)
        return;
    if (r->typemaking) {
        r->typeowed = 1; // set once the record is made
        return;
    }
    void *va = valueattr_of(r);
    if (va != r->statesva) {
        // (a "valueof" attribute has none of the states of one before it)
        r->statesva = va;
        r->valueknown = r->valuestates = 0;
    }
    Side owner = side_of(r, r->owner, true), value;
    if (owner_heard)
        *owner_heard = owner.heard;
    if (va)
        value = side_of(r, va, false);
    if (!owner.heard && !owner.t && (!va || (!value.heard && !value.t))) {
        // (no stored state to put right, no notice anyone hears: the masks)
        r->ownerknown |= names;
        r->ownerstates = uint16_t((r->ownerstates & ~names) | (want & names));
        if (va) {
            r->valueknown |= names & kValueStates;
            r->valuestates = uint16_t((r->valuestates & ~names) | (want & names & kValueStates));
        }
        return;
    }
    for (int i = 0; i < kStateCount; i++) {
        if (!(names & (1u << i)))
            continue;
        const bool off = want & (1u << i);
        set_state(owner, i, off);
        if (va && i != kMappable)
            set_state(value, i, off);
    }
}

// The per-type enum states, parsed once: the atoms of one of the texts below.
struct EnumStates {
    kiv_atom_long n = 0;
    kiv_atom av[8];
};

// The texts of the per-type enum states; the two choosers below answer
// these very pointers, so a state is found without comparing its text.
constexpr const char *texts[] = {"1 1 1 1 1", "1 0 0 0 1", "1 0 0 0 0", "0 0 0 0 0", "0 1 1", "1 1 1"};

const EnumStates &enum_states(const char *text)
{
    static const auto parsed = [] {
        std::array<EnumStates, std::size(texts) + 1> all{};
        for (size_t i = 0; i < std::size(texts); i++) {
            kiv_atom_long ac = 0;
            kiv_atom *av = nullptr;
            if (atom_setparse(&ac, &av, texts[i]) == 0 && ac <= 8) {
                all[i].n = ac;
                std::copy(av, av + ac, all[i].av);
            }
            if (av)
                sysmem_freeptr(av);
        }
        return all;
    }();
    for (size_t i = 0; i < std::size(texts); i++)
        if (texts[i] == text)
            return parsed[i];
    for (size_t i = 0; i < std::size(texts); i++)
        if (!std::strcmp(texts[i], text))
            return parsed[i];
    return parsed[std::size(texts)];
}

struct EnumKeptTag;

void set_enumstates(void *a, const char *text)
{
    const EnumStates &e = enum_states(text);
    if (!e.n) {
        object_attr_setparse(a, KIV_PSYM("enumenabled"), text);
        return;
    }
    void *ea = own_attr_kept<EnumKeptTag>(a, KIV_PSYM("enumenabled"));
    if (!ea)
        return;
    // (states a shared attribute was given and still holds are not written
    // again when no one hears the notice the write would send; a, found
    // just now, is live)
    kiv_class *c = kobj_class(a);
    if (c && !attr_class_has_hook(c, 1) && attr_buffer_marked(ea, &e) && object_notify_reaches_nobody(a)) {
        attr_mark_dirty(ea);
        return;
    }
    kiv_atom av[8];
    std::copy(e.av, e.av + e.n, av);
    if (attr_setvalueof_found(a, ea, e.n, av) == 0)
        attr_buffer_mark(ea, &e, e.n, av);
}

// tell: the owner's clients are told of its proxy. made: r was just made,
// and its class's proxy, when the owner is owed its copy, takes the states
// too (as the copy made of it later has them).
// va: r's "valueof" attribute (valueattr_of), or null.
void set_enumenabled(R *r, void *va, const Named &n, const char *text, bool tell, bool made)
{
    if (!r->owner)
        return;
    if (va)
        if (void *a = object_attr_get(va, n.name))
            set_enumstates(a, text);
    void *a = nullptr;
    {
        PlainProxies plain;
        a = object_attr_get(r->owner, n.proxy);
    }
    if (!a)
        return;
    // a copy owed gets the states of its type when it is made
    if (r->proxiesowed.load() && is_class_proxy_found(r->owner, a)) {
        r->owedenums = 1;
        if (made)
            set_enumstates(a, text);
    } else {
        set_enumstates(a, text);
    }
    if (tell)
        object_notify(r->owner, KIV_PSYM("attr_modified"), a);
}

// The per-type enum states of the owner's proxies of the mode and the visibility.
const char *modmode_enums(int t)
{
    return texts[t == kFloat ? 0 : t == kInt ? 1 : t == kEnum ? 2 : 3];
}

const char *invisible_enums(int t)
{
    return texts[!is_numeric(t) ? 4 : 5];
}

// The update of a changed range: the record keeps its clamped value and,
// once registered, pushes it into the owner again and reports it.
void update(R *r, double linear)
{
    r->liveval = liveval_of(range_of(r), linear);
    kiv::params::update(r, linear);
}

void liveval_rule(R *r)
{
    double v = liveval_of(range_of(r), r->liveval);
    if (v != r->liveval && r->owner && r->initialized)
        update(r, v);
    else
        r->liveval = v;
}

void set_enum_numbers(R *r, kiv_int32 n)
{
    n = std::clamp<kiv_int32>(n, 0, 256);
    kiv_atom av[256];
    for (kiv_int32 i = 0; i < n; i++)
        atom_setlong(av + i, i);
    set_list(&r->enumitems, &r->enumcount, n, av);
}

// ---- setters and getters ----

kiv_err set_order(R *r, void *, kiv_atom_long ac, kiv_atom *av)
{
    if (ac > 0 && atom_gettype(av) == KIV_A_LONG)
        r->order = whole(av);
    return 0;
}

kiv_err set_linknames(R *r, void *, kiv_atom_long ac, kiv_atom *av)
{
    if (ac < 1 || !av)
        return KIV_ERR_INVALID_PTR;
    const bool was = r->linknames != 0;
    r->linknames = static_cast<unsigned char>(atom_getlong(av));
    if (was != (r->linknames != 0))
        listen_to_box(r, !was); // (the box's name changes matter while linked)
    return 0;
}

kiv_err set_longname(R *r, void *, kiv_atom_long ac, kiv_atom *av)
{
    if (ac <= 0)
        return 0;
    if (kiv_symbol *s = joined(ac, av)) {
        object_obex_storeflags(r, KIV_PSYM("old_longname"), r->longname ? r->longname : KIV_PSYM(""), 2);
        kiv::params::oldname_changed();
        kiv::params::set_record_longname(r, s);
        void *box = nullptr;
        if (r->linknames && r->owner && object_obex_lookup(r->owner, KIV_PSYM("#B"), &box) == 0 && box) {
            r->renaming = 1;
            object_attr_setsym(box, KIV_PSYM("varname"), s);
            r->renaming = 0;
        }
    }
    // during a load the record keeps its registration until the load
    // registers it
    if (!kiv::container_hooks.loading_document()) {
        r->initialized = 0;
        if (r->owner && r->bogus == 0)
            param_register(r);
    }
    return 0;
}

kiv_err set_shortname(R *r, void *, kiv_atom_long ac, kiv_atom *av)
{
    if (kiv_symbol *s = joined(ac, av))
        r->shortname = s;
    return 0;
}

// The disabled and enum states r's type decides, on the owner's proxies and
// on its "valueof" attribute. While the record is made they are owed, and
// set (for the last type that came) once it is made: the record is always
// made by its owner's enable, which settles what is owed before it ends.
void type_states(R *r)
{
    if (!r->owner)
        return;
    if (r->typemaking) {
        r->typeowed = 1;
        return;
    }
    const int t = r->type;
    static const Named modmode = named("parameter_modmode"), invisible = named("parameter_invisible");
    const bool made = r->typeowed;
    // (the owner's notices of its proxies' enum states go unsent when only
    // the record, which has nothing to do with them, would hear them)
    bool tell = true;
    set_states(r, kAllStates, type_mask(r), &tell);
    void *va = valueattr_of(r);
    set_enumenabled(r, va, modmode, modmode_enums(t), tell, made);
    set_enumenabled(r, va, invisible, invisible_enums(t), tell, made);
    r->typeowed = 0;
}

kiv_err set_invisible(R *r, void *, kiv_atom_long ac, kiv_atom *av);
kiv_err set_range(R *r, void *, kiv_atom_long ac, kiv_atom *av);
kiv_err get_range(R *r, void *, kiv_atom_long *ac, kiv_atom **av);

kiv_err set_type(R *r, void *, kiv_atom_long ac, kiv_atom *av)
{
    if (ac <= 0)
        return 0;
    const int before = r->type;
    const int t = std::clamp<kiv_int32>(whole(av), kFloat, kFile);
    r->type = t;
    if (t == kEnum) {
        r->lmin = 0;
        r->lmax = std::max(r->enumcount - 1, 0);
    } else if (t == kFloat || t == kInt) {
        r->lmin = r->mmin;
        r->lmax = r->mmax;
    }
    if (is_numeric(t) && r->owner && r->initialized)
        update(r, r->liveval);
    kiv_atom iv;
    atom_setlong(&iv, r->invisible);
    set_invisible(r, nullptr, 1, &iv);
    type_states(r);
    if (t != before) {
        kiv_atom_long n = 0;
        kiv_atom *cur = nullptr;
        if (get_range(r, nullptr, &n, &cur) == 0 && n > 0)
            set_range(r, nullptr, n, cur);
        if (cur)
            sysmem_freeptr(cur);
    }
    return 0;
}

kiv_err set_mmin(R *r, void *, kiv_atom_long ac, kiv_atom *av)
{
    if (ac <= 0)
        return 0;
    double v = is_sym(av) ? r->mmin : num(av);
    if (std::isnan(v))
        v = r->mmin;
    if (r->type == kInt)
        v = std::max(v, r->mmax - 255);
    else if (r->type == kEnum)
        v = 0;
    r->mmin = v;
    r->automation_value = std::max(r->automation_value, v);
    r->lmin = v;
    liveval_rule(r);
    return 0;
}

kiv_err set_mmax(R *r, void *, kiv_atom_long ac, kiv_atom *av)
{
    if (ac <= 0)
        return 0;
    double v = is_sym(av) ? r->mmax : num(av);
    if (std::isnan(v))
        v = r->mmax;
    if (r->type == kInt)
        v = std::min(v, r->mmin + 255);
    r->mmax = v;
    r->automation_value = std::min(r->automation_value, v);
    r->lmax = v;
    liveval_rule(r);
    if (r->type == kEnum && r->enumcount == 0)
        set_enum_numbers(r, whole_in(v, -1, 255) + 1); // at most the attribute's 256 items
    return 0;
}

kiv_err get_mmin(R *r, void *, kiv_atom_long *ac, kiv_atom **av)
{
    if (!answer(ac, av, 1))
        return KIV_ERR_GENERIC;
    if (r->type == kEnum)
        atom_setlong(*av, 0);
    else
        atom_setfloat(*av, r->mmin);
    return 0;
}

kiv_err get_mmax(R *r, void *, kiv_atom_long *ac, kiv_atom **av)
{
    if (!answer(ac, av, 1))
        return KIV_ERR_GENERIC;
    if (r->type == kEnum)
        atom_setlong(*av, std::max(r->enumcount - 1, 0));
    else
        atom_setfloat(*av, r->mmax);
    return 0;
}

kiv_err get_items(kiv_atom *items, kiv_int32 n, kiv_atom_long *ac, kiv_atom **av)
{
    if (n <= 0 || !answer(ac, av, n)) {
        *ac = 0;
        return 0;
    }
    std::memcpy(*av, items, sizeof(kiv_atom) * size_t(n));
    return 0;
}

// Each atom's text (at most 1024 characters) as a symbol.
void set_items_text(kiv_atom **items, kiv_int32 *count, kiv_atom_long ac, kiv_atom *av)
{
    ac = std::clamp<kiv_atom_long>(ac, 0, 256);
    kiv_atom out[256];
    for (kiv_atom_long i = 0; i < ac; i++) {
        char buf[1025];
        atoms_totext_sized(buf, sizeof buf, 1, av + i);
        atom_setsym(out + i, gensym(buf));
    }
    set_list(items, count, ac, out);
}

kiv_err set_enum(R *r, void *, kiv_atom_long ac, kiv_atom *av)
{
    set_items_text(&r->enumitems, &r->enumcount, ac, av);
    kiv_atom t;
    atom_setlong(&t, r->type);
    set_type(r, nullptr, 1, &t);
    return 0;
}

kiv_err get_enum(R *r, void *, kiv_atom_long *ac, kiv_atom **av)
{
    return get_items(r->enumitems, r->enumcount, ac, av);
}

kiv_err set_enum_icons(R *r, void *, kiv_atom_long ac, kiv_atom *av)
{
    set_items_text(&r->enumicons, &r->enumiconcount, ac, av);
    return 0;
}

kiv_err get_enum_icons(R *r, void *, kiv_atom_long *ac, kiv_atom **av)
{
    return get_items(r->enumicons, r->enumiconcount, ac, av);
}

// The owner's own minimum and maximum, when it has them.
bool owner_minmax(R *r, double *lo, double *hi)
{
    if (!r->owner || !object_attr_get(r->owner, KIV_PSYM("##parameter_minmax##")))
        return false;
    kiv_atom_long n = 0;
    kiv_atom *a = nullptr;
    bool ok = object_attr_getvalueof(r->owner, KIV_PSYM("##parameter_minmax##"), &n, &a) == 0 && n >= 2;
    if (ok) {
        *lo = num(a);
        *hi = num(a + 1);
    }
    if (a)
        sysmem_freeptr(a);
    return ok;
}

kiv_err get_range(R *r, void *, kiv_atom_long *ac, kiv_atom **av)
{
    if (r->type == kEnum)
        return get_items(r->enumitems, r->enumcount, ac, av);
    if (!is_numeric(r->type)) {
        *ac = 0;
        return KIV_ERR_GENERIC;
    }
    double lo = r->mmin, hi = r->mmax;
    owner_minmax(r, &lo, &hi);
    if (!answer(ac, av, 2))
        return KIV_ERR_GENERIC;
    if (r->type == kFloat) {
        atom_setfloat(*av, lo);
        atom_setfloat(*av + 1, hi);
    } else {
        atom_setlong(*av, whole32(lo));
        atom_setlong(*av + 1, whole32(hi));
    }
    return 0;
}

kiv_err set_range(R *r, void *, kiv_atom_long ac, kiv_atom *av)
{
    if (ac < 2 || !is_numeric(r->type))
        return 0;
    kiv_atom lo, hi;
    if (r->type == kEnum) {
        // the owner's own range first: it may give other items
        kiv_atom_long n = ac;
        kiv_atom *items = av;
        range_sync(r->owner, kEnum, &lo, &hi, &n, &items);
        set_enum(r, nullptr, n, items);
        if (items != av)
            sysmem_freeptr(items);
        return 0;
    }
    if (is_sym(av) || is_sym(av + 1))
        return 0;
    double a = num(av), b = num(av + 1);
    if (r->type == kFloat) {
        atom_setfloat(&lo, std::fmin(a, b));
        atom_setfloat(&hi, std::fmax(a, b));
        range_sync(r->owner, kFloat, &lo, &hi, &ac, &av);
        set_mmin(r, nullptr, 1, &lo);
        set_mmax(r, nullptr, 1, &hi);
    } else {
        kiv_int32 wa = whole(av), wb = whole(av + 1);
        kiv_int32 l = std::min(wa, wb), h = std::max(wa, wb);
        h = kiv_int32(std::min<kiv_atom_long>(h, kiv_atom_long(l) + 255));
        atom_setlong(&lo, l);
        atom_setlong(&hi, h);
        range_sync(r->owner, kInt, &lo, &hi, &ac, &av);
        l = whole(&lo);
        h = kiv_int32(std::clamp<kiv_atom_long>(whole(&hi), l, kiv_atom_long(l) + 255));
        r->mmin = l;
        r->mmax = h;
        atom_setlong(&lo, l);
        atom_setlong(&hi, h);
        set_mmin(r, nullptr, 1, &lo);
        set_mmax(r, nullptr, 1, &hi);
    }
    return 0;
}

kiv_err set_liveval(R *r, void *, kiv_atom_long ac, kiv_atom *av)
{
    if (ac > 0 && r->owner && r->initialized)
        update(r, num(av));
    return 0;
}

kiv_err get_forward(R *r, void *attr, kiv_atom_long *ac, kiv_atom **av)
{
    if (!r->owner)
        return KIV_ERR_GENERIC;
    kiv_symbol *name = static_cast<kiv_attr *>(attr)->name;
    if (name == KIV_PSYM("parameter_maxval") || name == KIV_PSYM("parameter_liveval"))
        return object_attr_getvalueof(r->owner, KIV_PSYM("valueof"), ac, av);
    return object_attr_attr_getvalueof(r->owner, KIV_PSYM("valueof"), name, ac, av);
}

kiv_err set_forward(R *r, void *attr, kiv_atom_long ac, kiv_atom *av)
{
    if (!r->owner)
        return 0;
    kiv_symbol *name = static_cast<kiv_attr *>(attr)->name;
    if (name == KIV_PSYM("parameter_maxval"))
        return object_attr_setvalueof(r->owner, KIV_PSYM("valueof"), ac, av);
    return object_attr_attr_setvalueof(r->owner, KIV_PSYM("valueof"), name, ac, av);
}

kiv_err set_modmode(R *r, void *, kiv_atom_long ac, kiv_atom *av)
{
    if (ac <= 0)
        return 0;
    kiv_int32 m = whole_in(num(av), 0, 4);
    if (r->type == kInt && m != 0 && m != 4)
        m = 0;
    else if (r->type != kFloat && r->type != kInt)
        m = 0;
    r->modmode = m;
    set_states(r, 1u << kModrangeState, type_mask(r));
    r->modulation_value = m == 1 ? 1.0 : 0.0;
    r->modulationrate = 0;
    return 0;
}

kiv_err get_modmode(R *r, void *, kiv_atom_long *ac, kiv_atom **av)
{
    if (!answer(ac, av, 1))
        return KIV_ERR_GENERIC;
    kiv_int32 m = r->modmode;
    if (r->type == kInt && m != 0 && m != 4)
        m = 0;
    else if (r->type != kFloat && r->type != kInt)
        m = 0;
    atom_setlong(*av, m);
    return 0;
}

kiv_err get_modrange(R *r, void *, kiv_atom_long *ac, kiv_atom **av)
{
    if (!answer(ac, av, 2))
        return KIV_ERR_GENERIC;
    atom_setfloat(*av, r->modmin);
    atom_setfloat(*av + 1, r->modmax);
    return 0;
}

kiv_err set_modrange(R *r, void *, kiv_atom_long ac, kiv_atom *av)
{
    if (ac < 2 || is_sym(av) || is_sym(av + 1))
        return 0;
    double a = num(av), b = num(av + 1);
    object_attr_setfloat(r, KIV_PSYM("parameter_modmin"), std::fmin(a, b));
    object_attr_setfloat(r, KIV_PSYM("parameter_modmax"), std::fmax(a, b));
    return 0;
}

kiv_err set_initial_enable(R *r, void *, kiv_atom_long ac, kiv_atom *av)
{
    if (ac <= 0)
        return 0;
    const bool was = r->initial_enable;
    r->initial_enable = atom_getlong(av) != 0 || (atom_gettype(av) == KIV_A_FLOAT && atom_getfloat(av) != 0);
    // taking the current value as the initial one comes with the value interface
    (void)was;
    return 0;
}

kiv_err get_initial(R *r, void *, kiv_atom_long *ac, kiv_atom **av)
{
    if (!r->initial) {
        *ac = 0;
        return 0;
    }
    kiv_atom_long n = 0;
    kiv_atom *src = nullptr;
    atomarray_getatoms(r->initial, &n, &src);
    return get_items(src, kiv_int32(std::min<kiv_atom_long>(n, 256)), ac, av);
}

void replace_initial(R *r, kiv_atomarray *a)
{
    if (r->initial)
        freeobject(r->initial);
    r->initial = a;
    if (a)
        atomarray_flags(a, atomarray_getflags(a) | 1);
}

kiv_err set_initial(R *r, void *, kiv_atom_long ac, kiv_atom *av)
{
    if (ac <= 0)
        return 0;
    if (atom_gettype(av) == KIV_A_OBJ && object_classname(atom_getobj(av)) == KIV_PSYM("atomarray")) {
        replace_initial(r, atomarray_clone(static_cast<kiv_atomarray *>(atom_getobj(av))));
        return 0;
    }
    kiv_atom first = av[0];
    if (atom_gettype(av) == KIV_A_OBJ && object_classname(atom_getobj(av)) == KIV_PSYM("dictionary"))
        atom_setobj(&first, dictionary_clone(static_cast<kiv_dictionary *>(atom_getobj(av))));
    kiv_atom_long n = is_numeric(r->type) ? 1 : std::min<kiv_atom_long>(ac, 256);
    kiv_atomarray *a = n == 1 ? atomarray_new(1, &first) : atomarray_new(n, av);
    if (n > 1)
        atomarray_setindex(a, 0, &first);
    replace_initial(r, a);
    if (!r->initialized && a) {
        kiv_atom_long m = 0;
        kiv_atom *src = nullptr;
        atomarray_getatoms(a, &m, &src);
        keep_stored(r, m, src);
    }
    return 0;
}

kiv_err set_unitstyle(R *r, void *, kiv_atom_long ac, kiv_atom *av)
{
    if (ac <= 0 || !r->owner)
        return 0;
    r->unitstyle = whole_in(num(av), 0, 10);
    set_states(r, 1u << kUnitsState, type_mask(r));
    return 0;
}

kiv_err set_steps(R *r, void *, kiv_atom_long ac, kiv_atom *av)
{
    if (ac <= 0 || is_sym(av))
        return 0;
    r->steps = std::max<kiv_int32>(whole(av), 0);
    if (valueattr_of(r))
        update(r, r->liveval);
    return 0;
}

kiv_err set_units(R *r, void *, kiv_atom_long ac, kiv_atom *av)
{
    std::string text;
    for (kiv_atom_long i = 0; i < ac; i++) {
        char buf[1025];
        atoms_totext_sized(buf, sizeof buf, 1, av + i);
        text += buf;
        text += ' ';
    }
    if (!text.empty())
        text.pop_back();
    r->units = gensym(text.c_str());
    return 0;
}

kiv_err set_invisible(R *r, void *, kiv_atom_long ac, kiv_atom *av)
{
    if (ac <= 0)
        return 0;
    kiv_int32 v = whole_in(num(av), 0, 2);
    r->invisible = (unsigned char)(is_numeric(r->type) ? v : (v == 2 ? 2 : 1));
    return 0;
}

kiv_err get_invisible(R *r, void *, kiv_atom_long *ac, kiv_atom **av)
{
    if (!answer(ac, av, 1))
        return KIV_ERR_GENERIC;
    atom_setlong(*av, is_numeric(r->type) ? r->invisible : (r->invisible == 2 ? 2 : 1));
    return 0;
}

kiv_err set_type_enable(R *r, void *, kiv_atom_long ac, kiv_atom *av)
{
    r->type_enable = (unsigned char)(ac > 0 ? whole_in(num(av), 0, 255) : 0);
    if (void *va = valueattr_of(r))
        if (object_attr_get(va, KIV_PSYM("parameter_type_enable")))
            object_attr_setvalueof(va, KIV_PSYM("parameter_type_enable"), ac, av);
    return 0;
}

kiv_err get_learning_mode(R *r, void *, kiv_atom_long *ac, kiv_atom **av)
{
    if (!answer(ac, av, 1))
        return KIV_ERR_GENERIC;
    kiv_atom_long v = 0;
    if (void *dev = plug_context(r)) {
        void *a = nullptr, *b = nullptr;
        object_method(dev, KIV_PSYM("getlearningcolor"), &a, &b);
        v = kiv_atom_long(reinterpret_cast<kiv_ptr_int>(b));
    }
    atom_setlong(*av, v);
    return 0;
}

kiv_err set_mapping_index(R *r, void *, kiv_atom_long ac, kiv_atom *av)
{
    if (ac <= 0)
        return 0;
    if (atom_gettype(av) != KIV_A_LONG) {
        r->mapping_index = -1;
        return KIV_ERR_GENERIC;
    }
    r->mapping_index = whole(av);
    if (r->mapping_index != 0 && r->owner && r->initialized)
        if (void *hub = hub_of(r))
            if (object_method(hub, KIV_PSYM("automappingindexexists"), reinterpret_cast<void *>(kiv_ptr_int(r->mapping_index))))
                object_warn(static_cast<kiv_object *>(r->owner), "Automapping index exists.");
    return 0;
}

kiv_err set_fileref_path(R *r, void *, kiv_atom_long ac, kiv_atom *av)
{
    if (ac > 0 && is_sym(av)) {
        r->fileref_path = atom_getsym(av);
        param_hub_filerefchanged(r);
    }
    return 0;
}

kiv_err set_float(R *r, void *attr, kiv_atom_long ac, kiv_atom *av)
{
    if (ac <= 0)
        return 0;
    kiv_symbol *n = static_cast<kiv_attr *>(attr)->name;
    (n == KIV_PSYM("parameter_modmin") ? r->modmin : r->modmax) = num(av);
    return 0;
}

// ---- life ----

void host_update(R *r)
{
    if (void *dev = plug_context(r))
        object_method(dev, KIV_PSYM("begingesture"));
}

// The number of live records that keep the box path of an owner gone.
std::atomic<long> g_boxpaths{0};

// The record's host-update qelem, made on its first use (on any thread).
kiv_qelem *host_qelem(R *r)
{
    if (kiv_qelem *q = r->hostqelem.load(std::memory_order_acquire))
        return q;
    kiv_qelem *fresh = qelem_new(r, reinterpret_cast<kiv_qelemfn>(host_update));
    kiv_qelem *none = nullptr;
    if (fresh && !r->hostqelem.compare_exchange_strong(none, fresh)) {
        qelem_free(fresh);
        return none;
    }
    return fresh;
}

void *po_new(void *owner)
{
    auto *r = static_cast<R *>(object_alloc(g_class));
    if (!r)
        return nullptr;
    r->owner = owner;
    r->type_enable = 1;
    r->index = -1;
    r->longname = r->shortname = KIV_PSYM("");
    r->mmax = r->lmax = r->modmax = 127;
    r->unitstyle = 10;
    r->exponent = 1.0;
    r->speedlim = 1.0;
    r->units = r->info = r->hubname = r->annotation_name = KIV_PSYM("");
    r->assignment_text_midi = r->assignment_text_key = r->assignment_text_macro = KIV_PSYM("");
    r->fileref_path = r->fileref_displaypath = r->fileref_displayname = KIV_PSYM("");
    r->restored = 1;
    new (&r->lock) RecordLock;
    new (&r->storedlock) std::mutex;
    // (no other thread has the record yet: no fence)
    r->hostqelem.store(nullptr, std::memory_order_relaxed);
    r->revkey.store(nullptr, std::memory_order_relaxed);
    if (kiv_scheduler *s = owner ? scheduler_fromobject(owner) : nullptr)
        object_obex_storeflags(r, KIV_PSYM("#S"), s, 2);
    kiv_symbol *name = object_register_unique(KIV_PSYM("nobox"), symbol_unique(), r);
    if (owner) {
        // the owner hears the record through the record's own notices: the
        // record is its own client and passes each on (registered just now:
        // the registry is not asked for it by name). An owner without a
        // notify method hears nothing, as a client, and a registered record
        // with no one to pass its notices to is not its own client either.
        kiv_symbol *ns = KIV_PSYM("nobox");
        r->ownerclientfn = object_getnotifyfn(owner);
        if (!name)
            object_attach_byptr_register(r, r, ns);
        else if (r->ownerclientfn)
            object_attach_byptr(r, r);
        if (r->ownerclientfn) {
            r->ownerclient = owner;
            r->ownerclientserial = object_serial(owner);
        }
        void *p = nullptr;
        if (object_obex_lookup(owner, KIV_PSYM("#P"), &p) == 0 && p) {
            r->hubholder = p;
            kiv::params::holder_join(r, p);
        }
    }
    return r;
}

void po_free(R *r)
{
    if (r->outputclock)
        freeobject(r->outputclock);
    if (r->deferqelem)
        freeobject(r->deferqelem); // a "dataqelem"
    r->ownerclient = nullptr;
    if (r->owner) {
        object_detach_byptr(r, r->owner);
        void *mine = nullptr;
        if (object_obex_lookup(r->owner, KIV_PSYM("_parameter"), &mine) == 0 && mine == r)
            object_obex_chuck(r->owner, KIV_PSYM("_parameter"));
        r->owner = nullptr;
    }
    if (r->hubholder) {
        kiv::params::holder_leave(r);
        r->hubholder = nullptr;
    }
    // (the kernel's free unregistered it before this ran: a second try would
    // only tell the record itself "free" again)
    if (kiv_freeing_current != r)
        object_unregister(r);
    set_list(&r->enumitems, &r->enumcount, 0, nullptr);
    set_list(&r->enumicons, &r->enumiconcount, 0, nullptr);
    replace_initial(r, nullptr);
    // (nothing else holds a record being freed: what it keeps is read unlocked)
    if (r->savedvalue || r->savedcount)
        keep_saved(r, 0, nullptr);
    // (the name's two tables are made and let go together: without the
    // reverse one, its names table is gone too, as when its hub went first)
    if (r->hubname && r->hubname != KIV_PSYM("") && r->hubname->thing) {
        // only the entries that still name this record
        auto *names = static_cast<kiv_hashtab *>(object_findregistered(KIV_PSYM("\"parameter\""), r->hubname));
        void *found = nullptr;
        if (names && r->longname && hashtab_lookup(names, r->longname, &found) == 0 && found == r)
            hashtab_chuckkey(names, r->longname);
        auto *reverse = reinterpret_cast<kiv_hashtab *>(r->hubname->thing);
        if (reverse && !object_isnogood(reverse))
            hashtab_chuckkey(reverse, reverse_key(r));
    }
    if (r->storedvalue)
        keep_stored(r, 0, nullptr);
    if (r->savedboxpath) {
        g_boxpaths.fetch_sub(1);
        r->savedboxpath = nullptr;
    }
    r->lock.~RecordLock();
    r->storedlock.~mutex();
    if (kiv_qelem *q = r->hostqelem.exchange(nullptr))
        qelem_free(q);
}

// 3 when the owner's patcher (or its parent) is inside a replace,
// prototype or encapsulate edit, else 2.
kiv_int32 freed_state(void *owner)
{
    void *p = nullptr;
    if (object_obex_lookup(owner, KIV_PSYM("#P"), &p) != 0 || !p)
        return 2;
    auto named = [](void *patcher, std::initializer_list<const char *> keys) {
        kiv_symbol *t = jpatchercontroller_gettransactionname(jpatcher_get_controller(patcher));
        if (!t || !t->name[0])
            return false;
        for (const char *k : keys) {
            std::string word = controller_tablename(k);
            if (!word.empty() && std::strstr(t->name, word.c_str()))
                return true;
        }
        return false;
    };
    if (named(p, {"replace", "Prototype", "Encapsulate"}))
        return 3;
    if (void *parent = jpatcher_get_parentpatcher(p))
        if (named(parent, {"De-encapsulate"}))
            return 3;
    return 2;
}

void owner_went(R *r, void *owner)
{
    // (a "free" the owner's unregistering tells: it lets go of its clients
    // right after the notice)
    if (!registration_letting_go(owner))
        object_detach_byptr(r, owner);
    if (!r->hubholder) {
        r->owner = nullptr;
    } else {
        kiv::params::holder_leave(r);
        r->hubholder = nullptr;
        void *box = nullptr;
        if (object_obex_lookup(owner, KIV_PSYM("#B"), &box) == 0 && box) {
            kiv_symbol *path = jbox_get_boxpath(box);
            if (path && !r->savedboxpath)
                g_boxpaths.fetch_add(1);
            else if (!path && r->savedboxpath)
                g_boxpaths.fetch_sub(1);
            r->savedboxpath = path;
        }
        if (r->ownerclient == owner)
            r->ownerclient = nullptr;
        const kiv_int32 state = freed_state(owner);
        kiv_atom_long n = 0;
        kiv_atom *v = nullptr;
        if (object_attr_getvalueof(r, KIV_PSYM("parameter_maxval"), &n, &v) == 0)
            keep_saved(r, n, v);
        else
            keep_saved(r, 0, nullptr);
        if (v)
            sysmem_freeptr(v);
        r->owner = nullptr;
        r->bogus = state;
    }
    r->hub = r->plugcontext = r->valueattr = r->statesva = nullptr;
    r->hubknown = r->plugknown = r->valueattrknown = 0;
    r->plugnone = 0;
    // a record that went without a hub holder is a placeholder as well
    if (r->bogus < 2)
        r->bogus = 2;
}

// The owner changed its value: refresh the stored copy or hand the value on.
// Whether owner_changed has anything to do for r now: while an output is
// under way it hands nothing on, reports nothing and has no mark to clear.
bool owner_change_matters(R *r)
{
    return stored_only(r) || r->changeflag || r->outputdepth.load() == 0;
}

void owner_changed(R *r)
{
    void *owner = r->owner;
    if (stored_only(r)) {
        kiv_atom_long n = 0;
        kiv_atom *v = nullptr;
        if (object_getvalueof_ext(owner, &n, &v, reinterpret_cast<kiv_atom_long>(r)) == 0)
            keep_stored(r, n, v);
        if (v)
            sysmem_freeptr(v);
        r->changeflag = 1;
    } else if (is_numeric(r->type) && r->outputdepth.load() == 0 &&
               (object_class(owner)->c_flags & KIV_CLASS_PARAMETER) && change_state(r).source < 2) {
        // the echo of a push (source 2) or of the owner's own setter (3) hands nothing on
        kiv_atom_long n = 0;
        kiv_atom *v = nullptr;
        object_getvalueof_ext(owner, &n, &v, reinterpret_cast<kiv_atom_long>(r));
        if ((n < 1 || !is_number(v)) && v) {
            sysmem_freeptr(v);
            v = nullptr;
            n = 0;
            object_method(owner, KIV_PSYM("getvalueof"), &n, &v);
        }
        // a Float owner keeps its fraction; Int and Enum take the whole part
        double value = n >= 1 && is_number(v) ? num(v) : 0.0;
        if (r->type != kFloat)
            value = std::floor(value);
        if (v)
            sysmem_freeptr(v);
        const ChangeState cs = change_state(r);
        if (cs.source != 2) {
            if (!cs.active)
                params_queue_host_update(r);
            ChangeContext c(r, cs.source < 0 ? 0 : cs.source, false);
            if (cs.source != 3)
                hub_value(r, uncurve(range_of(r), value));
            r->changeflag = 0;
        }
    }
    kiv::params::report(r);
    r->changeflag = 0;
}

// The owner's value changed: handed on unless the hub restores.
[[gnu::noinline]] void owner_notice(R *r)
{
    // (an output's echo has nothing to hand on: the hub is not asked)
    void *hub = hub_of(r);
    // a hub of ours is asked without the message
    const bool restoring = hub && (is_hub(hub) ? hub_isrestoring(static_cast<kiv_param_hub *>(hub))
                                               : object_method(hub, KIV_PSYM("isrestoring")) != nullptr);
    if (!restoring)
        owner_changed(r);
}

// An attribute of the owner or its box changed: a linked long name follows
// the scripting name.
[[gnu::noinline]] void attribute_notice(R *r, void *sender, void *data)
{
    kiv_symbol *name = object_attr_getsym(data, KIV_PSYM("name"));
    if (!name)
        name = static_cast<kiv_attr *>(data)->name;
    if (name == KIV_PSYM("varname"))
        if (kiv_symbol *v = object_attr_getsym(sender, KIV_PSYM("varname"))) {
            kiv_atom a;
            atom_setsym(&a, v);
            object_attr_attr_setvalueof(r->owner, KIV_PSYM("valueof"), KIV_PSYM("parameter_longname"), 1, &a);
        }
}

[[gnu::noinline]] void other_notice(R *r, kiv_symbol *msg, void *sender)
{
    if (msg == KIV_PSYM("free")) {
        if (sender == r->owner && sender)
            owner_went(r, sender);
        else if (sender == r->hubholder && sender) {
            kiv::params::holder_leave(r);
            r->hubholder = nullptr;
            r->hub = nullptr; // the holder's hub goes with it
            r->hubknown = 0;
        }
    } else if (msg == KIV_PSYM("loadbang_parameter")) {
        param_register(r);
    }
}

// The notices a record hears most often, interned with its class.
struct Heard {
    kiv_symbol *setvalueof, *modified, *attr_modified;
} g_heard;

void po_notify(R *r, kiv_symbol *name, kiv_symbol *msg, void *sender, void *data)
{
    if (sender == r) { // (its own notice: its owner hears it through the record)
        pass_to_owner(r, r->ownerclient, r->ownerclientserial, r->ownerclientfn, name, msg, data);
        return;
    }
    // (a value change's notices first: they come most often and mostly ask nothing)
    if (msg == g_heard.setvalueof || msg == g_heard.modified) {
        if (sender == r->owner && r->owner && owner_change_matters(r))
            owner_notice(r);
    } else if (msg == g_heard.attr_modified) {
        if (data && r->linknames && !r->renaming && r->owner)
            attribute_notice(r, sender, data);
    } else {
        other_notice(r, msg, sender);
    }
}

void po_automate(R *r, void *arg)
{
    if (r->autoclients > 0)
        object_notify(r, KIV_PSYM("param_automate"), arg);
}

void po_modulate(R *r, void *arg)
{
    if (r->autoclients > 0)
        object_notify(r, KIV_PSYM("param_modulate"), arg);
}

void po_client_add(R *r)
{
    r->autoclients++;
}

void po_client_remove(R *r)
{
    r->autoclients--;
}

// ---- the class ----

struct AttrRow {
    const char *name;
    const char *type;
    size_t offset;
    kiv_method get, set;
    kiv_atom_long flags;
};

#define OFF(f) offsetof(kiv_param_object, f)

} // namespace

void kiv::params::proxy_enums_apply(kiv_param_object *r)
{
    if (!r || !r->owner)
        return;
    const std::pair<const char *, const char *> rows[] = {{"_parameter_modmode", modmode_enums(r->type)},
                                                          {"_parameter_invisible", invisible_enums(r->type)}};
    for (const auto &[name, text] : rows)
        if (void *a = object_attr_get(r->owner, S(name)); a && !is_class_proxy_found(r->owner, a))
            object_attr_setparse(a, KIV_PSYM("enumenabled"), text);
}

bool kiv::params::any_saved_boxpath()
{
    return g_boxpaths.load() > 0;
}

void kiv::params::type_states_settle(kiv_param_object *r)
{
    if (r && r->typeowed && !r->typemaking)
        type_states(r);
}

bool kiv::params::param_disabled_state(void *x, kiv_symbol *name, kiv_atom_long *state)
{
    if (!x || !g_class)
        return false;
    R *r = nullptr;
    bool owner = false;
    kiv_class *c = object_class(x);
    if (c && c == attr_param_class()) {
        r = attr_param_record(x);
        if (!r || r->statesva != x || !r->valueknown)
            return false;
    } else {
        void *e = nullptr;
        if (object_obex_lookup(x, KIV_PSYM("_parameter"), &e) != 0 || !e || object_class(e) != g_class)
            return false;
        r = static_cast<R *>(e);
        if (r->owner != x || !r->ownerknown)
            return false;
        owner = true;
    }
    const uint16_t known = owner ? r->ownerknown : r->valueknown, states = owner ? r->ownerstates : r->valuestates;
    // as a table would answer: one was made once a set state had its attribute
    bool any = false;
    for (int i = 0; i < kStateCount; i++) {
        if (!(known & (1u << i)) || (!owner && i == kMappable))
            continue;
        const bool named_so = name == (owner ? state_named(i).proxy : state_named(i).name);
        if ((named_so || !any) && state_attr(x, owner, i)) {
            any = true;
            if (named_so) {
                *state = (states >> i) & 1;
                return true;
            }
        }
    }
    *state = 0;
    return any;
}

kiv_class *kiv::params::param_object_class()
{
    return g_class;
}

void kiv::params::params_queue_host_update(kiv_param_object *r)
{
    if (!r->initialized)
        return; // the host knows registered records only
    params_queue_host_update(r, plug_context(r));
}

void kiv::params::params_queue_host_update(kiv_param_object *r, void *dev)
{
    if (!r->initialized)
        return;
    if (dev && (object_classname(dev) == KIV_PSYM("kfl_device") || object_classname(dev) == KIV_PSYM("liveowner")))
        if (kiv_qelem *q = host_qelem(r))
            qelem_set(q);
}

kiv_err kiv::params::param_object_classinit()
{
    if (g_class)
        return 0;
    kiv_class *c = class_new("param_object", kmeth(po_new), kmeth(po_free), sizeof(kiv_param_object), nullptr,
                             KIV_A_CANT, 0);
    if (!c)
        return KIV_ERR_GENERIC;
    class_obexoffset_set(c, kiv_int32(OFF(obex)));
    g_heard = {S("setvalueof"), S("modified"), S("attr_modified")};
    class_addmethod(c, kmeth(po_notify), "notify", KIV_A_CANT, 0);
    class_addmethod(c, kmeth(po_automate), "param_automate", KIV_A_CANT, 0);
    class_addmethod(c, kmeth(po_modulate), "param_modulate", KIV_A_CANT, 0);
    class_addmethod(c, kmeth(po_client_add), "parameter_autoclient_add", KIV_A_CANT, 0);
    class_addmethod(c, kmeth(po_client_remove), "parameter_autoclient_remove", KIV_A_CANT, 0);
    const AttrRow rows[] = {
        {"parameter_order", "long", OFF(order), nullptr, kmeth(set_order), 0},
        {"parameter_index", "long", OFF(index), nullptr, nullptr, 0x300},
        {"parameter_linknames", "char", OFF(linknames), nullptr, kmeth(set_linknames), 0},
        {"parameter_longname", "symbol", OFF(longname), nullptr, kmeth(set_longname), 0},
        {"parameter_scriptname", "symbol", 0, kmeth(get_forward), kmeth(set_forward), 0},
        {"parameter_shortname", "symbol", OFF(shortname), nullptr, kmeth(set_shortname), 0},
        {"parameter_type", "int32", OFF(type), nullptr, kmeth(set_type), 0},
        {"parameter_mmin", "float64", OFF(mmin), kmeth(get_mmin), kmeth(set_mmin), 0},
        {"parameter_mmax", "float64", OFF(mmax), kmeth(get_mmax), kmeth(set_mmax), 0},
        {"parameter_maxval", "atom", 0, kmeth(get_forward), kmeth(set_forward), 0},
        {"parameter_lmin", "float64", OFF(lmin), nullptr, nullptr, 0},
        {"parameter_lmax", "float64", OFF(lmax), nullptr, nullptr, 0},
        {"parameter_liveval", "float64", OFF(liveval), kmeth(get_forward), kmeth(set_liveval), 0},
        {"parameter_modmode", "int32", OFF(modmode), kmeth(get_modmode), kmeth(set_modmode), 0},
        {"parameter_modmin", "float64", OFF(modmin), nullptr, kmeth(set_float), 0},
        {"parameter_modmax", "float64", OFF(modmax), nullptr, kmeth(set_float), 0},
        {"parameter_initial_enable", "char", OFF(initial_enable), nullptr, kmeth(set_initial_enable), 0},
        {"parameter_initial_editable", "char", 0, kmeth(get_forward), kmeth(set_forward), 0},
        {"parameter_unitstyle", "int32", OFF(unitstyle), nullptr, kmeth(set_unitstyle), 0},
        {"parameter_exponent", "float64", OFF(exponent), nullptr, nullptr, 0},
        {"parameter_steps", "long", OFF(steps), nullptr, kmeth(set_steps), 0},
        {"parameter_speedlim", "float64", OFF(speedlim), nullptr, nullptr, 0},
        {"parameter_defer", "char", OFF(defer), nullptr, nullptr, 0},
        {"parameter_units", "symbol", OFF(units), nullptr, kmeth(set_units), 0},
        {"parameter_info", "symbol", OFF(info), nullptr, nullptr, 0},
        {"parameter_bogus", "int32", OFF(bogus), nullptr, nullptr, 0},
        {"parameter_focus", "char", OFF(focus), nullptr, nullptr, 0},
        {"parameter_annotation_name", "symbol", OFF(annotation_name), nullptr, nullptr, 0},
        {"parameter_invisible", "char", OFF(invisible), kmeth(get_invisible), kmeth(set_invisible), 0},
        {"parameter_type_enable", "char", OFF(type_enable), nullptr, kmeth(set_type_enable), 0},
        {"parameter_automation_value", "float64", OFF(automation_value), nullptr, nullptr, 0},
        {"parameter_modulation_value", "float64", OFF(modulation_value), nullptr, nullptr, 0},
        {"parameter_automation_state", "int32", OFF(automation_state), nullptr, nullptr, 0},
        {"parameter_dirty", "char", OFF(dirty), nullptr, nullptr, 0},
        {"parameter_assignment_text_midi", "symbol", OFF(assignment_text_midi), nullptr, nullptr, 0},
        {"parameter_assignment_text_key", "symbol", OFF(assignment_text_key), nullptr, nullptr, 0},
        {"parameter_assignment_text_macro", "symbol", OFF(assignment_text_macro), nullptr, nullptr, 0},
        {"parameter_learning_mode", "int32", OFF(learning_mode), kmeth(get_learning_mode), nullptr, 0x202},
        {"parameter_mapping_index", "long", OFF(mapping_index), nullptr, kmeth(set_mapping_index), 0},
        {"parameter_fileref_path", "symbol", OFF(fileref_path), nullptr, kmeth(set_fileref_path), 0x200},
        {"parameter_fileref_displaypath", "symbol", OFF(fileref_displaypath), nullptr, nullptr, 0x202},
        {"parameter_fileref_displayname", "symbol", OFF(fileref_displayname), nullptr, nullptr, 0x202},
        {"parameter_noblobcache", "char", OFF(noblobcache), nullptr, nullptr, 0},
    };
    for (const AttrRow &a : rows)
        class_addattr(c, attr_offset_new(a.name, S(a.type), a.flags, a.get, a.set, kiv_uint32(a.offset)));
    class_attr_addattr_parse(c, "parameter_focus", "readonly", KIV_PSYM("long"), 0, "1");
    class_attr_addattr_parse(c, "parameter_mapping_index", "invisible", KIV_PSYM("long"), 0, "1");
    const AttrRow lists[] = {
        {"parameter_enum", "atom", 0, kmeth(get_enum), kmeth(set_enum), 0},
        {"parameter_enum_icons", "atom", 0, kmeth(get_enum_icons), kmeth(set_enum_icons), 0},
        {"parameter_range", "atom", 0, kmeth(get_range), kmeth(set_range), 0},
        {"parameter_modrange", "atom", 0, kmeth(get_modrange), kmeth(set_modrange), 0},
        {"parameter_initial", "atom", 0, kmeth(get_initial), kmeth(set_initial), 0},
    };
    for (const AttrRow &a : lists)
        class_addattr(c, attr_offset_array_new(a.name, S(a.type), 256, a.flags, a.get, a.set, 0, 0));
    if (class_register(KIV_PSYM("nobox"), c) != 0) {
        class_free(c);
        return KIV_ERR_GENERIC;
    }
    g_class = c;
    for (const char *s : {"param_global_instance", "live_current_colors", "liveowner", "kfl_device", "kivpcre",
                          "execute"})
        gensym(s);
    // the classes after it, each a step its own part fills
    params_symbols_init();
    params_infocodes_init();
    params_attr_param_init();
    param_global_classinit();
    params_hub_classinit();
    params_banks_window_init();
    dataclock_classinit();
    dataqelem_classinit();
    return 0;
}
