// The mixer stand-ins: an owner whose "audiopower" command sets "started",
// a gain control holding "gain", a meter holding the "peakvalue" its
// caller sets, and a mixer that takes "patcher" and does nothing with it.
#include "mixer/mixer_standins.h"

#include <kiv/kiv_atom.h>
#include <kiv/kiv_attr.h>
#include <kiv/kiv_class.h>
#include <kiv/kiv_classextra.h>
#include <kiv/kiv_notify.h>
#include <kiv/kiv_obex.h>
#include <kiv/kiv_object.h>

#include "kernel/builtin.h"

#include <cstddef>

namespace {

// Defines four small classes and registers them in "nobox". The class-init must run first, since
// each constructor allocates from a global class pointer that it sets. An owner and its patcher
// refer to each other: the owner keeps the patcher's pointer, and the patcher's extension store
// holds the owner under one fixed key until the owner is freed. The other objects hold attribute
// values or nothing at all.
kiv_symbol *S(const char *s)
{
    return gensym(s);
}

struct Owner {
    kiv_object ob;
    void *patcher;
    kiv_atom_long started;
    kiv_atom_long exclusivepatcher;
    kiv_symbol *uniquename;
};

struct Plain {
    kiv_object ob;
};

struct Gain {
    kiv_object ob;
    double gain;
    kiv_symbol *name;
};

// count is the current length of "peakvalue" and peaks its storage, so count must stay within 0 to
// 8.
struct Meter {
    kiv_object ob;
    kiv_int32 count;
    double peaks[8];
};

kiv_class *g_owner = nullptr;
kiv_class *g_mixer = nullptr;
kiv_class *g_gain = nullptr;
kiv_class *g_meter = nullptr;

kiv_symbol *ownerKey()
{
    return S("##mixerpatcherowner##");
}

void *owner_new(void *patcher)
{
    auto *x = static_cast<Owner *>(object_alloc(g_owner));
    if (!x)
        return nullptr;
    x->patcher = patcher;
    x->started = 0;
    x->exclusivepatcher = 0;
    x->uniquename = symbol_unique();
    object_register(S("nobox"), symbol_unique(), x);
    // With a null patcher the owner is still made and registered, but no store leads to it.
    if (patcher)
        object_obex_store(patcher, ownerKey(), x);
    return x;
}

void owner_free(Owner *x)
{
    // The entry is removed only if it is still this owner; if another has taken the key, that one
    // stays.
    void *stored = nullptr;
    if (x->patcher && object_obex_lookup(x->patcher, ownerKey(), &stored) == 0 && stored == x)
        object_obex_chuck(x->patcher, ownerKey());
}

kiv_atom_long owner_audiopower(Owner *x, kiv_symbol *, kiv_atom_long ac, kiv_atom *av, kiv_atom *rv)
{
    // Without arguments this only reports the state. Any non-zero value is stored as 1, so 5 gives
    // 1.
    if (ac > 0)
        object_attr_setlong(x, S("started"), atom_getlong(av) != 0);
    // Read after the set, so the caller gets the new state; the attribute is mapped onto this same
    // field.
    if (rv)
        atom_setlong(rv, x->started);
    return 0;
}

kiv_atom_long owner_audiopower_enabled(Owner *, kiv_symbol *)
{
    return 1;
}

void *plain_new()
{
    return object_alloc(g_mixer);
}

void *plain_patcher(void *, kiv_symbol *, kiv_atom_long, kiv_atom *)
{
    // Shared by the mixer and the meter, hence the untyped object pointer.
    return nullptr;
}

void *gain_new(kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    auto *x = static_cast<Gain *>(object_alloc(g_gain));
    if (!x)
        return nullptr;
    x->gain = 1.0;
    // The first argument, when there is one, names the control.
    x->name = ac > 0 ? atom_getsym(av) : S("");
    return x;
}

void *meter_new()
{
    auto *x = static_cast<Meter *>(object_alloc(g_meter));
    if (!x)
        return nullptr;
    // The attribute starts out empty; the -200.0 values below are what its slots hold until peaks
    // are set.
    x->count = 0;
    for (double &p : x->peaks)
        p = -200.0;
    return x;
}

// The classes using this hold just numbers and symbols, so they have nothing of their own to
// release.
void nofree(void *) {}

} // namespace

extern "C" KIV_EXPORT kiv_err mixer_standins_classinit(void)
{
    if (g_owner)
        return 0;
    kiv_symbol *lng = S("long"), *f64 = S("float64"), *sym = S("symbol");
    // The argument types fix how each constructor is called: KIV_A_CANT hands owner_new a raw
    // patcher pointer, KIV_A_GIMME gives gain_new a symbol, a count and atoms, and the other two
    // take nothing.
    kiv_class *o = class_new("mixerowner", kmeth(owner_new), kmeth(owner_free), sizeof(Owner), nullptr, KIV_A_CANT, 0);
    kiv_class *m = class_new("mixer_global", kmeth(plain_new), kmeth(nofree), sizeof(Plain), nullptr, 0);
    kiv_class *g = class_new("mixer_gaincontrol", kmeth(gain_new), kmeth(nofree), sizeof(Gain), nullptr, KIV_A_GIMME, 0);
    kiv_class *a = class_new("mixer_audiometer", kmeth(meter_new), kmeth(nofree), sizeof(Meter), nullptr, 0);
    if (!o || !m || !g || !a)
        return KIV_ERR_OUT_OF_MEM;
    // Each attribute reads and writes the struct at its offset, so a field's type must change
    // together with the type symbol given here.
    class_addattr(o, attr_offset_new("started", lng, 0, nullptr, nullptr, offsetof(Owner, started)));
    class_addattr(o, attr_offset_new("exclusivepatcher", lng, 0, nullptr, nullptr, offsetof(Owner, exclusivepatcher)));
    class_addattr(o, attr_offset_new("uniquename", sym, 0, nullptr, nullptr, offsetof(Owner, uniquename)));
    class_addcommand(o, kmeth(owner_audiopower), kmeth(owner_audiopower_enabled), nullptr, "audiopower");
    class_addmethod(m, kmeth(plain_patcher), "patcher", KIV_A_GIMME, 0);
    class_addattr(g, attr_offset_new("gain", f64, 0, nullptr, nullptr, offsetof(Gain, gain)));
    class_addattr(g, attr_offset_new("name", sym, 0, nullptr, nullptr, offsetof(Gain, name)));
    class_addattr(a, attr_offset_array_new("peakvalue", f64, 8, 0, nullptr, nullptr, offsetof(Meter, count),
                                           offsetof(Meter, peaks)));
    class_addmethod(a, kmeth(plain_patcher), "patcher", KIV_A_GIMME, 0);
    class_register(S("nobox"), o);
    class_register(S("nobox"), m);
    class_register(S("nobox"), g);
    class_register(S("nobox"), a);
    // Set last: after an early return for lack of memory g_owner is still null, and a later call
    // starts over.
    g_owner = o;
    g_mixer = m;
    g_gain = g;
    g_meter = a;
    return 0;
}
