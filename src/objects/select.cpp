// The "select" box (also "sel"): bang out of the outlet of the first value
// the input matches, anything else out of the rightmost outlet; each value
// can be replaced through its own inlet. The class-init is last.
#include <kiv/kiv_atom.h>
#include <kiv/kiv_class.h>
#include <kiv/kiv_legacy.h>
#include <kiv/kiv_outlet.h>
#include <kiv/kiv_proxy.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_sysmem.h>

#include "kernel/builtin.h"
#include "objects/objects_classes.h"
#include "objects/objects_util.h"

namespace {

// Compares each number, symbol or bang at the left inlet with a list of stored atoms from left to
// right, and bangs the outlet with the index of the first one that matches. The same methods serve
// the right inlets; target() tells which inlet a message used, and so whether it is stored or
// matched. proxies, outlets and values all have count entries, fixed in select_new. loose decides
// how stored floats compare; it starts set when the box has no arguments, and a number at a right
// inlet sets it for good.
struct t_select {
    kiv_object ob;
    void *reject;
    kiv_int32 inletnum;
    void **proxies;   // inlet k's at k - 1
    void **outlets;   // value i's, left to right
    kiv_atom *values;
    kiv_int32 count;
    unsigned char loose;
};

kiv_class *g_select_class = nullptr;

kiv_symbol *symsym()
{
    static kiv_symbol *const s = gensym("symbol");
    return s;
}

// select_new also passes a half-built object to freeobject, so any of the three pointers may be
// null here. Only the array of outlet pointers is released, not the outlets in it.
void select_free(t_select *x)
{
    objects_proxies_free(x->proxies, x->count);
    x->proxies = nullptr;
    sysmem_freeptr(x->outlets);
    x->outlets = nullptr;
    sysmem_freeptr(x->values);
    x->values = nullptr;
}

// The value a message at a right inlet replaces, or null at the left inlet
// (also for inlet numbers beyond the values, which change nothing).
kiv_atom *target(t_select *x, bool *right)
{
    const kiv_int32 k = proxy_getinlet(x);
    *right = k > 0;
    // With three values, inlet 3 gives values[2] and inlet 4 gives null, while *right is true for
    // both. Callers must test the flag and not the pointer, or a message at inlet 4 would be
    // matched as input.
    return k > 0 && k <= x->count ? &x->values[k - 1] : nullptr;
}

bool fire(t_select *x, kiv_int32 i)
{
    outlet_bang(x->outlets[i]);
    return true;
}

void match_long(t_select *x, kiv_atom_long v)
{
    for (kiv_int32 i = 0; i < x->count; i++) {
        const kiv_atom &a = x->values[i];
        // A stored float counts only when loose is set: an input of 2 passes over a stored 2.7 at
        // first, and matches it once loose makes the comparison use the truncated 2.
        if ((a.type == KIV_A_LONG && a.w.l == v) || (x->loose && a.type == KIV_A_FLOAT && obj_trunc64(a.w.f) == v))
            return void(fire(x, i));
    }
    outlet_int(x->reject, v);
}

void match_float(t_select *x, double f)
{
    const kiv_atom_long t = obj_trunc64(f);
    for (kiv_int32 i = 0; i < x->count; i++) {
        const kiv_atom &a = x->values[i];
        // A stored integer takes the truncated input whatever loose says, so 2.7 matches a stored
        // 2. Two floats that share only their whole part, such as 2.7 and 2.2, need loose.
        if ((a.type == KIV_A_FLOAT && a.w.f == f) || (a.type == KIV_A_LONG && a.w.l == t) ||
            (x->loose && a.type == KIV_A_FLOAT && obj_trunc64(a.w.f) == t))
            return void(fire(x, i));
    }
    outlet_float(x->reject, f);
}

// Symbols are compared by pointer, which works since gensym gives one object per name. A miss
// sends nothing, so each caller can choose the form of its reject message.
bool match_symbol(t_select *x, kiv_symbol *s)
{
    for (kiv_int32 i = 0; i < x->count; i++)
        if (x->values[i].type == KIV_A_SYM && x->values[i].w.s == s)
            return fire(x, i);
    return false;
}

void set_symbol(kiv_atom *v, kiv_symbol *s)
{
    if (v)
        atom_setsym(v, s);
}

void *select_bang(t_select *x)
{
    // A bang is handled as the symbol "bang": a right inlet stores it as the value, the left inlet
    // matches it, and a miss leaves as the message "symbol bang".
    static kiv_symbol *const bang = gensym("bang");
    bool right = false;
    kiv_atom *v = target(x, &right);
    if (right)
        return set_symbol(v, bang), nullptr;
    if (!match_symbol(x, bang)) {
        kiv_atom a;
        atom_setsym(&a, bang);
        outlet_anything(x->reject, symsym(), 1, &a);
    }
    return nullptr;
}

// A number at a right inlet replaces its value and makes matching loose;
// true when it came by one.
bool set_number(t_select *x, const kiv_atom &a)
{
    bool right = false;
    kiv_atom *v = target(x, &right);
    if (!right)
        return false;
    if (v)
        *v = a;
    // Set even when the inlet has no value behind it and v is null; the true result then still
    // keeps the caller from matching the number.
    x->loose = 1;
    return true;
}

void *select_int(t_select *x, kiv_atom_long n)
{
    kiv_atom a;
    atom_setlong(&a, n);
    if (!set_number(x, a))
        match_long(x, n);
    return nullptr;
}

void *select_float(t_select *x, double f)
{
    kiv_atom a;
    atom_setfloat(&a, f);
    if (!set_number(x, a))
        match_float(x, f);
    return nullptr;
}

void *select_in1(t_select *x, kiv_atom_long n)
{
    if (x->count >= 1)
        atom_setlong(&x->values[0], n);
    return nullptr;
}

void *select_symbol(t_select *x, kiv_symbol *s)
{
    bool right = false;
    kiv_atom *v = target(x, &right);
    if (right)
        return set_symbol(v, s), nullptr;
    if (!match_symbol(x, s)) {
        kiv_atom a;
        atom_setsym(&a, s);
        outlet_anything(x->reject, symsym(), 1, &a);
    }
    return nullptr;
}

void *select_list(t_select *x, kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    bool right = false;
    target(x, &right);
    if (right || ac <= 0 || !av)
        return nullptr;
    // The second item replaces the first value before the match, so in loose mode the list "7 7"
    // bangs the first outlet. Index 0 exists because select_new keeps count at 1 or more.
    if (x->loose && ac >= 2)
        x->values[0] = av[1];
    if (av[0].type == KIV_A_LONG)
        match_long(x, av[0].w.l);
    else if (av[0].type == KIV_A_FLOAT)
        match_float(x, av[0].w.f);
    else if (av[0].type == KIV_A_SYM && !match_symbol(x, av[0].w.s))
        outlet_anything(x->reject, av[0].w.s, 0, nullptr);
    return nullptr;
}

void *select_anything(t_select *x, kiv_symbol *s, kiv_atom_long ac, kiv_atom *av)
{
    bool right = false;
    kiv_atom *v = target(x, &right);
    if (right)
        return set_symbol(v, s), nullptr;
    // Only the selector is matched: arguments go out with a rejected message and are dropped on a
    // match.
    if (!match_symbol(x, s))
        outlet_anything(x->reject, s, objects_short_count(ac), av);
    return nullptr;
}

void *select_assist(t_select *x, void *, kiv_atom_long m, kiv_atom_long a, char *s)
{
    char t[256];
    if (m == 1) {
        if (a == 0)
            objects_assist(s, "Value to be Tested");
        else if (a <= x->count)
            objects_assist(s, "Set Value (%s) to Match", objects_atomtext(&x->values[a - 1], t, sizeof t));
    } else if (a < x->count) {
        objects_assist(s, "bang if Input Matches %s", objects_atomtext(&x->values[a], t, sizeof t));
    } else {
        objects_assist(s, "Input if Input Doesn't Match");
    }
    return nullptr;
}

} // namespace

void *select_new(kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    select_initclass();
    auto *x = static_cast<t_select *>(object_alloc(g_select_class));
    if (!x)
        return nullptr;
    kiv_atom zero;
    x->loose = 0;
    // Without arguments the box acts as if given a single 0. zero is declared outside this block
    // because the copy loop below still reads it through av.
    if (ac <= 0 || !av) {
        atom_setlong(&zero, 0);
        ac = 1;
        av = &zero;
        x->loose = 1;
    }
    // Outlets are added from right to left, so the reject outlet comes first and the loop below
    // runs from the last value down to value 0.
    x->reject = outlet_new(x, nullptr);
    x->count = kiv_int32(ac > 32767 ? 32767 : ac);
    const kiv_atom_long n = x->count;
    x->outlets = static_cast<void **>(sysmem_newptrclear(n * kiv_atom_long(sizeof(void *))));
    x->values = static_cast<kiv_atom *>(sysmem_newptrclear(n * kiv_atom_long(sizeof(kiv_atom))));
    // Proxies are made only when both arrays exist, so one null test covers all three allocations.
    x->proxies = x->outlets && x->values ? objects_proxies_new(x, x->count, &x->inletnum) : nullptr;
    if (!x->proxies) {
        freeobject(x);
        return nullptr;
    }
    for (kiv_int32 i = x->count - 1; i >= 0; i--) {
        x->values[i] = av[i];
        x->outlets[i] = outlet_new(x, "bang");
    }
    return x;
}

void select_initclass()
{
    if (g_select_class)
        return;
    kiv_class *c = class_new("select", kmeth(select_new), kmeth(select_free), sizeof(t_select), nullptr,
                             KIV_A_GIMME, 0);
    if (!c)
        return;
    class_addmethod(c, kmeth(select_bang), "bang", 0);
    class_addmethod(c, kmeth(select_int), "int", KIV_A_LONG, 0);
    class_addmethod(c, kmeth(select_in1), "in1", KIV_A_LONG, 0);
    class_addmethod(c, kmeth(select_float), "float", KIV_A_FLOAT, 0);
    class_addmethod(c, kmeth(select_symbol), "symbol", KIV_A_SYM, 0);
    class_addmethod(c, kmeth(select_list), "list", KIV_A_GIMME, 0);
    class_addmethod(c, kmeth(select_anything), "anything", KIV_A_GIMME, 0);
    class_addmethod(c, kmeth(select_assist), "assist", KIV_A_CANT, 0);
    class_addmethod(c, kmeth(stdinletinfo), "inletinfo", KIV_A_CANT, 0);
    g_select_class = c;
    if (class_register(ksyms().box, c) == 0)
        class_alias(c, gensym("sel"));
}
