// The "route" and "routepass" boxes (a message whose first element matches an
// argument leaves by that argument's outlet, without or with that element)
// and "messfilt" (the same by selector). The class-init is last.
#include <kiv/kiv_atom.h>
#include <kiv/kiv_class.h>
#include <kiv/kiv_outlet.h>
#include <kiv/kiv_proxy.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_sysmem.h>

#include "kernel/builtin.h"
#include "objects/objects_classes.h"
#include "objects/objects_util.h"

namespace {

// Compares incoming messages with stored arguments and sends each one out of the outlets that
// match, or out of a reject outlet when none does. In route and routepass every handler first
// calls route_setarg, so a message at a proxy inlet changes an argument and goes no further;
// otherwise the handler walks the entries in argument order. messfilt has fixed arguments and
// sends all its handlers through messfilt_route, which compares selectors only. In all three boxes
// several equal arguments all fire, and the reject outlet is used only when nothing matched.
struct r_entry {
    kiv_atom value;
    void *out;
};

// The reject outlet is made first and is therefore the rightmost. The entries and proxies arrays
// both have count elements, and the pass flag is what tells routepass from route.
struct t_route {
    kiv_object ob;
    void *reject;
    kiv_int32 count;
    void **proxies;    // inlet k's at k - 1
    r_entry *entries;  // in argument order
    unsigned char pass;
};

kiv_class *g_route_class = nullptr;
kiv_class *g_routepass_class = nullptr;

struct Syms {
    kiv_symbol *bang = gensym("bang");
    kiv_symbol *sint = gensym("int");
    kiv_symbol *sfloat = gensym("float");
    kiv_symbol *list = gensym("list");
};

const Syms &syms()
{
    static const Syms s;
    return s;
}

bool is_sym(const kiv_atom &a, kiv_symbol *s)
{
    return a.type == KIV_A_SYM && a.w.s == s;
}

void *route_make(kiv_class *c, bool pass, kiv_atom_long ac, kiv_atom *av)
{
    auto *x = static_cast<t_route *>(object_alloc(c));
    if (!x)
        return nullptr;
    kiv_atom zero;
    // Without arguments the box acts as if it had been given a single 0. That atom is a local,
    // which is fine because its value is copied into the entry below.
    if (ac <= 0 || !av) {
        atom_setlong(&zero, 0);
        ac = 1;
        av = &zero;
    }
    x->reject = outlet_new(x, nullptr);
    x->pass = pass ? 1 : 0;
    x->count = kiv_int32(ac > 32767 ? 32767 : ac);
    x->entries = static_cast<r_entry *>(sysmem_newptrclear(x->count * kiv_atom_long(sizeof(r_entry))));
    // The proxies are made only if the entries were allocated, so one null test covers both
    // failures.
    x->proxies = x->entries ? objects_proxies_new(x, x->count, nullptr) : nullptr;
    if (!x->proxies) {
        freeobject(x);
        return nullptr;
    }
    // Runs downwards so that entry 0 gets the leftmost outlet, next to the left edge, while entry
    // count - 1 sits beside the reject outlet.
    for (kiv_int32 i = x->count - 1; i >= 0; i--) {
        x->entries[i].value = av[i];
        x->entries[i].out = outlet_new(x, nullptr);
    }
    return x;
}

void *route_new(kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    return route_make(g_route_class, false, ac, av);
}

void *routepass_new(kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    return route_make(g_routepass_class, true, ac, av);
}

void route_free(t_route *x)
{
    objects_proxies_free(x->proxies, x->count);
    x->proxies = nullptr;
    if (x->entries)
        sysmem_freeptr(x->entries);
    x->entries = nullptr;
}

// A message at proxy inlet k sets argument k; true when it came by one.
bool route_setarg(t_route *x, const kiv_atom &a)
{
    const kiv_int32 k = proxy_getinlet(x);
    if (k <= 0)
        return false;
    if (k <= x->count)
        x->entries[k - 1].value = a;
    return true;
}

void *route_bang(t_route *x)
{
    // A bang at a proxy inlet stores the symbol "bang" as the argument, which makes that entry
    // match later bangs.
    kiv_atom a;
    atom_setsym(&a, syms().bang);
    if (route_setarg(x, a))
        return nullptr;
    bool matched = false;
    // There is no early exit: each entry holding "bang" fires, in argument order from left to
    // right.
    for (kiv_int32 i = 0; i < x->count; i++) {
        const r_entry &e = x->entries[i];
        if (!is_sym(e.value, syms().bang))
            continue;
        matched = true;
        if (x->pass)
            outlet_anything(e.out, syms().bang, 0, nullptr);
        else
            outlet_bang(e.out);
    }
    if (!matched)
        outlet_bang(x->reject);
    return nullptr;
}

// A number: entries of its type word ("int", "float") pass it; entries of
// the same type and value bang (or pass it in routepass).
void route_number(t_route *x, const kiv_atom &a, kiv_symbol *word)
{
    if (route_setarg(x, a))
        return;
    bool matched = false;
    for (kiv_int32 i = 0; i < x->count; i++) {
        const r_entry &e = x->entries[i];
        const bool bysym = is_sym(e.value, word);
        // The types must agree as well as the values, so an int 1 does not match an argument 1.0
        // here, although list_matches would accept it. For an int 5, an entry 5 bangs in route and
        // sends 5 in routepass, while an entry "int" sends 5 in both.
        if (!bysym && !(e.value.type == a.type && atom_equals(&e.value, &a)))
            continue;
        matched = true;
        if (x->pass || bysym)
            objects_outlet_rest(e.out, 1, const_cast<kiv_atom *>(&a));
        else
            outlet_bang(e.out);
    }
    // A number that nothing matched leaves whole, with its type unchanged.
    if (!matched)
        objects_outlet_rest(x->reject, 1, const_cast<kiv_atom *>(&a));
}

void *route_int(t_route *x, kiv_atom_long v)
{
    kiv_atom a;
    atom_setlong(&a, v);
    route_number(x, a, syms().sint);
    return nullptr;
}

void *route_float(t_route *x, double f)
{
    kiv_atom a;
    atom_setfloat(&a, f);
    route_number(x, a, syms().sfloat);
    return nullptr;
}

// Ints and floats are compared across types by converting the int to double, so a list starting
// with 1.0 matches an argument 1. Symbols match by pointer, and an entry of another type matches
// nothing.
bool list_matches(const kiv_atom &e, const kiv_atom &a1)
{
    switch (e.type) {
    case KIV_A_SYM: return a1.type == KIV_A_SYM && a1.w.s == e.w.s;
    case KIV_A_LONG:
        return (a1.type == KIV_A_LONG && a1.w.l == e.w.l) ||
               (a1.type == KIV_A_FLOAT && a1.w.f == double(e.w.l));
    case KIV_A_FLOAT:
        return (a1.type == KIV_A_FLOAT && a1.w.f == e.w.f) ||
               (a1.type == KIV_A_LONG && double(a1.w.l) == e.w.f);
    default: return false;
    }
}

void *route_list(t_route *x, kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    // An empty list is ignored: it has no first element to compare or to store.
    if (ac <= 0 || !av)
        return nullptr;
    // At a proxy inlet only the first element becomes the argument; the rest of the list is
    // dropped.
    if (route_setarg(x, av[0]))
        return nullptr;
    const bool number = av[0].type == KIV_A_LONG || av[0].type == KIV_A_FLOAT;
    bool matched = false;
    for (kiv_int32 i = 0; i < x->count; i++) {
        const r_entry &e = x->entries[i];
        // An argument "list" takes lists that start with a number, and takes them whole. With
        // arguments 5 and "list", the list 5 6 7 makes route send 6 7 from the first outlet and 5
        // 6 7 from the second.
        const bool whole = number && is_sym(e.value, syms().list);
        if (!whole && !list_matches(e.value, av[0]))
            continue;
        matched = true;
        if (x->pass || whole)
            outlet_list(e.out, nullptr, objects_short_count(ac), av);
        else
            objects_outlet_rest(e.out, ac - 1, av + 1);
    }
    if (!matched)
        outlet_list(x->reject, nullptr, objects_short_count(ac), av);
    return nullptr;
}

void *route_anything(t_route *x, kiv_symbol *s, kiv_atom_long ac, kiv_atom *av)
{
    // The selector plays the part of the first element. With an argument "foo", the message "foo 1
    // 2" leaves route as 1 2 and routepass as foo 1 2; at a proxy inlet only the symbol foo is
    // stored.
    kiv_atom a;
    atom_setsym(&a, s);
    if (route_setarg(x, a))
        return nullptr;
    bool matched = false;
    for (kiv_int32 i = 0; i < x->count; i++) {
        const r_entry &e = x->entries[i];
        if (!is_sym(e.value, s))
            continue;
        matched = true;
        if (x->pass)
            outlet_anything(e.out, s, objects_short_count(ac), av);
        else
            objects_outlet_rest(e.out, ac, av);
    }
    if (!matched)
        outlet_anything(x->reject, s, objects_short_count(ac), av);
    return nullptr;
}

void *route_assist(t_route *x, void *, kiv_atom_long m, kiv_atom_long a, char *s)
{
    char t[256];
    if (m == 1) {
        if (a == 0)
            objects_assist(s, "Number or list to be Routed");
        else if (a <= x->count)
            objects_assist(s, "Change Selector for Match %s",
                           objects_atomtext(&x->entries[a - 1].value, t, sizeof t));
    } else if (a < x->count) {
        objects_assist(s, "Outputs if Input Matches %s", objects_atomtext(&x->entries[a].value, t, sizeof t));
    } else {
        objects_assist(s, "Input if Input Doesn't Match");
    }
    return nullptr;
}

void *route_helpname(t_route *x, char *s)
{
    objects_assist(s, "%s", x->pass ? "routepass" : "route");
    return nullptr;
}

// ---- messfilt ----

constexpr int kMessfiltSlots = 10;

// The slots are part of the object and there are no proxies, so the class is registered without a
// free function of its own.
struct t_messfilt {
    kiv_object ob;
    kiv_int32 count;
    void *reject;
    struct {
        void *out;
        kiv_atom value;
    } slots[kMessfiltSlots];
};

kiv_class *g_messfilt_class = nullptr;

void *messfilt_new(kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    auto *x = static_cast<t_messfilt *>(object_alloc(g_messfilt_class));
    if (!x)
        return nullptr;
    // A negative count or missing arguments give no slots, leaving just the reject outlet.
    // Arguments past the tenth are ignored, so twelve of them still make ten slots.
    x->count = kiv_int32(ac < 0 || !av ? 0 : ac > kMessfiltSlots ? kMessfiltSlots : ac);
    x->reject = outlet_new(x, nullptr);
    for (kiv_int32 i = x->count - 1; i >= 0; i--) {
        x->slots[i].value = av[i];
        x->slots[i].out = outlet_new(x, nullptr);
    }
    return x;
}

// Every slot naming the selector fires, from the last argument to the first.
void messfilt_route(t_messfilt *x, kiv_symbol *s, kiv_atom_long ac, kiv_atom *av)
{
    bool matched = false;
    // Reverse order matters to the patch: with "foo" given twice, the right one of the two outlets
    // sends first.
    for (kiv_int32 i = x->count - 1; i >= 0; i--) {
        if (!is_sym(x->slots[i].value, s))
            continue;
        matched = true;
        void *out = x->slots[i].out;
        // A bang carries no arguments, and int, float and list keep their own message form. Other
        // selectors are stripped: "foo 1 2" leaves a matching outlet as 1 2, but leaves the reject
        // outlet with foo still in front.
        if (s == syms().bang)
            outlet_bang(out);
        else if (s == syms().sint || s == syms().sfloat || s == syms().list)
            objects_outlet_message(out, s, ac, av);
        else
            objects_outlet_rest(out, ac, av);
    }
    if (!matched)
        objects_outlet_message(x->reject, s, ac, av);
}

void *messfilt_bang(t_messfilt *x)
{
    messfilt_route(x, syms().bang, 0, nullptr);
    return nullptr;
}

void *messfilt_int(t_messfilt *x, kiv_atom_long n)
{
    kiv_atom a;
    atom_setlong(&a, n);
    messfilt_route(x, syms().sint, 1, &a);
    return nullptr;
}

void *messfilt_float(t_messfilt *x, double f)
{
    kiv_atom a;
    atom_setfloat(&a, f);
    messfilt_route(x, syms().sfloat, 1, &a);
    return nullptr;
}

void *messfilt_list(t_messfilt *x, kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    // The selector received is ignored in favour of "list", so a list matches only a slot with
    // that word, whatever its first element is.
    messfilt_route(x, syms().list, ac, av);
    return nullptr;
}

void *messfilt_anything(t_messfilt *x, kiv_symbol *s, kiv_atom_long ac, kiv_atom *av)
{
    messfilt_route(x, s, ac, av);
    return nullptr;
}

void *messfilt_assist(t_messfilt *x, void *, kiv_atom_long m, kiv_atom_long a, char *s)
{
    char t[256];
    if (m == 1)
        objects_assist(s, "Message to be Routed");
    else if (a < x->count)
        objects_assist(s, "Message Arguments if Message is %s", objects_atomtext(&x->slots[a].value, t, sizeof t));
    else
        objects_assist(s, "Input Message if Message Doesn't Match");
    return nullptr;
}

// Both classes get identical methods and the same free function; only the constructor differs, and
// through it the pass flag.
kiv_class *route_class(const char *name, kiv_method ctor)
{
    kiv_class *c = class_new(name, ctor, kmeth(route_free), sizeof(t_route), nullptr, KIV_A_GIMME, 0);
    if (!c)
        return nullptr;
    class_addmethod(c, kmeth(route_bang), "bang", 0);
    class_addmethod(c, kmeth(route_int), "int", KIV_A_LONG, 0);
    class_addmethod(c, kmeth(route_float), "float", KIV_A_FLOAT, 0);
    class_addmethod(c, kmeth(route_list), "list", KIV_A_GIMME, 0);
    class_addmethod(c, kmeth(route_anything), "anything", KIV_A_GIMME, 0);
    class_addmethod(c, kmeth(route_assist), "assist", KIV_A_CANT, 0);
    class_addmethod(c, kmeth(route_helpname), "helpname", KIV_A_CANT, 0);
    class_register(ksyms().box, c);
    return c;
}

} // namespace

void route_initclass()
{
    // Guards all three classes by the first one, so a repeated call after success registers
    // nothing again.
    if (g_route_class)
        return;
    // "routepass" is its own class with the same methods, so that the name
    // the box was typed under sets the mode
    g_route_class = route_class("route", kmeth(route_new));
    g_routepass_class = route_class("routepass", kmeth(routepass_new));
    kiv_class *c =
        class_new("messfilt", kmeth(messfilt_new), nullptr, sizeof(t_messfilt), nullptr, KIV_A_GIMME, 0);
    if (!c)
        return;
    class_addmethod(c, kmeth(messfilt_bang), "bang", 0);
    class_addmethod(c, kmeth(messfilt_int), "int", KIV_A_LONG, 0);
    class_addmethod(c, kmeth(messfilt_float), "float", KIV_A_FLOAT, 0);
    class_addmethod(c, kmeth(messfilt_list), "list", KIV_A_GIMME, 0);
    class_addmethod(c, kmeth(messfilt_anything), "anything", KIV_A_GIMME, 0);
    class_addmethod(c, kmeth(messfilt_assist), "assist", KIV_A_CANT, 0);
    // Assigned before registration, since messfilt_new allocates from it.
    g_messfilt_class = c;
    class_register(ksyms().box, c);
}
