// The "pack" box (also "list"): one typed element per inlet, combined into
// one list that the left inlet sends. The class-init is last.
#include <kiv/kiv_atom.h>
#include <kiv/kiv_binbuf.h>
#include <kiv/kiv_class.h>
#include <kiv/kiv_legacy.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_outlet.h>
#include <kiv/kiv_post.h>
#include <kiv/kiv_proxy.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_sysmem.h>

#include "kernel/builtin.h"
#include "objects/objects_classes.h"
#include "objects/objects_util.h"

#include <vector>

namespace {

// Collects values from several inlets into one list of fixed length. The constructor's arguments
// set the number of elements and the type of each, and store converts later input to that type.
// Most input methods ask proxy_getinlet where a message came in, store from that element on, and
// call output only for the left inlet, so the other inlets have to be filled first. Element k
// belongs to inlet k, with the proxies covering the inlets after the first.
struct t_pack {
    kiv_object ob;
    void *out;
    kiv_int32 count;
    // Owned by the object. The type of each atom is fixed in pack_new, and later only the values
    // change.
    kiv_atom *elements;
    void **proxies; // inlet k's at k - 1
};

kiv_class *g_pack_class = nullptr;

void *pack_new(kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    auto *x = static_cast<t_pack *>(object_alloc(g_pack_class));
    if (!x)
        return nullptr;
    kiv_atom defaults[2];
    objects_default_two_zeros(ac, av, defaults);
    // Clamped to the largest signed 16-bit value, so arguments past 32767 are ignored.
    x->count = kiv_int32(ac > 32767 ? 32767 : ac);
    x->elements = static_cast<kiv_atom *>(sysmem_newptrclear(x->count * kiv_atom_long(sizeof(kiv_atom))));
    if (!x->elements) {
        freeobject(x);
        return nullptr;
    }
    static kiv_symbol *const si = gensym("i"), *const sf = gensym("f");
    for (kiv_int32 i = 0; i < x->count; i++) {
        kiv_atom &e = x->elements[i];
        const kiv_atom &a = av[i];
        // The symbols i and f stand for a typed zero: "pack i f foo 3" starts as 0, 0.0, foo, 3.
        // Atoms of any other type than number or symbol become the whole number 0, so every
        // element has one of three types.
        if (a.type == KIV_A_SYM && a.w.s == si)
            atom_setlong(&e, 0);
        else if (a.type == KIV_A_SYM && a.w.s == sf)
            atom_setfloat(&e, 0.0);
        else if (a.type == KIV_A_LONG || a.type == KIV_A_FLOAT || a.type == KIV_A_SYM)
            e = a;
        else
            atom_setlong(&e, 0);
    }
    x->out = outlet_new(x, nullptr);
    // One proxy fewer than there are elements, because the left inlet belongs to the object
    // itself.
    x->proxies = objects_proxies_new(x, x->count - 1, nullptr);
    if (!x->proxies) {
        freeobject(x);
        return nullptr;
    }
    return x;
}

void pack_free(t_pack *x)
{
    // Needs the same count the proxies were made with, so count must not change during the
    // object's life.
    objects_proxies_free(x->proxies, x->count - 1);
    x->proxies = nullptr;
    sysmem_freeptr(x->elements);
    x->elements = nullptr;
}

// The conversion rule: the element keeps its type.
void store(kiv_atom &e, const kiv_atom &a)
{
    switch (e.type) {
    case KIV_A_LONG:
        // A float sent to a whole-number element is truncated and a symbol becomes 0; in the float
        // case below, 3 becomes 3.0 and a symbol 0.0.
        e.w.l = a.type == KIV_A_LONG ? a.w.l : a.type == KIV_A_FLOAT ? obj_trunc64(a.w.f) : 0;
        break;
    case KIV_A_FLOAT:
        e.w.f = a.type == KIV_A_FLOAT ? a.w.f : a.type == KIV_A_LONG ? double(a.w.l) : 0.0;
        break;
    // Symbol elements end up here, and a number sent to one leaves the empty symbol.
    default: e.w.s = a.type == KIV_A_SYM ? a.w.s : ksyms().empty; break;
    }
}

void output(t_pack *x)
{
    const kiv_atom &first = x->elements[0];
    // A leading symbol becomes the message name: foo 1 2 goes out as "foo" with arguments 1 2,
    // while 1 2 3 goes out as a list.
    if (first.type == KIV_A_SYM)
        outlet_anything(x->out, first.w.s, objects_short_count(x->count - 1), x->elements + 1);
    else
        outlet_list(x->out, nullptr, objects_short_count(x->count), x->elements);
}

void store_one(t_pack *x, const kiv_atom &a)
{
    const kiv_int32 k = proxy_getinlet(x);
    // Guards the array access below against an inlet number without an element.
    if (k < 0 || k >= x->count)
        return;
    store(x->elements[k], a);
    // Comes after the store, so the list already holds the new value.
    if (k == 0)
        output(x);
}

// Wraps the number in an atom so that the conversion and inlet rules stay in store_one; the float
// and symbol methods do the same.
void *pack_int(t_pack *x, kiv_atom_long n)
{
    kiv_atom a;
    atom_setlong(&a, n);
    store_one(x, a);
    return nullptr;
}

void *pack_float(t_pack *x, double f)
{
    kiv_atom a;
    atom_setfloat(&a, f);
    store_one(x, a);
    return nullptr;
}

void *pack_symbol(t_pack *x, kiv_symbol *s)
{
    kiv_atom a;
    atom_setsym(&a, s);
    store_one(x, a);
    return nullptr;
}

// The atoms from element `from` on, as many as fit.
void store_from(t_pack *x, kiv_int32 from, kiv_atom_long ac, const kiv_atom *av)
{
    // With three elements, four atoms stored from 1 fill elements 1 and 2 and the rest are
    // dropped. A short list leaves the later elements as they were.
    for (kiv_atom_long i = 0; i < ac && from + i < x->count; i++)
        store(x->elements[from + i], av[i]);
}

// Stores from the receiving inlet's element onwards and sends nothing, even at the left inlet.
void *pack_set(t_pack *x, kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    const kiv_int32 k = proxy_getinlet(x);
    if (k >= 0 && k < x->count && av)
        store_from(x, k, ac, av);
    return nullptr;
}

void *pack_list(t_pack *x, kiv_symbol *s, kiv_atom_long ac, kiv_atom *av)
{
    pack_set(x, s, ac, av);
    // An empty list at the left inlet stores nothing but still sends the current elements.
    if (proxy_getinlet(x) == 0)
        output(x);
    return nullptr;
}

void *pack_anything(t_pack *x, kiv_symbol *s, kiv_atom_long ac, kiv_atom *av)
{
    if (s == ksyms().list)
        return pack_list(x, s, ac, av);
    const kiv_int32 k = proxy_getinlet(x);
    if (k < 0 || k >= x->count)
        return nullptr;
    kiv_atom sel;
    atom_setsym(&sel, s);
    // The message name counts as the first value, so "foo 5" at the left inlet puts foo in element
    // 0 and 5 in element 1. If element 0 is numeric, foo becomes 0 there.
    store(x->elements[k], sel);
    // At the last inlet k + 1 equals count, and store_from then stores nothing.
    if (av)
        store_from(x, k + 1, ac, av);
    if (k == 0)
        output(x);
    return nullptr;
}

void *pack_bang(t_pack *x)
{
    if (proxy_getinlet(x) == 0)
        output(x);
    return nullptr;
}

void *pack_nth(t_pack *x, kiv_atom_long n)
{
    // Counts from 1, so n = 2 sends elements[1]; numbers outside the list are ignored.
    if (n < 1 || n > x->count)
        return nullptr;
    const kiv_atom &e = x->elements[n - 1];
    if (e.type == KIV_A_LONG)
        outlet_int(x->out, e.w.l);
    else if (e.type == KIV_A_FLOAT)
        outlet_float(x->out, e.w.f);
    else
        outlet_anything(x->out, e.w.s, 0, nullptr);
    return nullptr;
}

void *pack_send(t_pack *x, kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    if (proxy_getinlet(x) != 0)
        return nullptr;
    if (ac < 1 || !av || av[0].type != KIV_A_SYM) {
        object_error(x, "missing or incorrect arguments to send");
        return nullptr;
    }
    // The symbol's bound object is the receiver; a name with nothing valid bound to it is passed
    // over without a message.
    kiv_object *to = av[0].w.s->thing;
    if (!to || object_isnogood(to))
        return nullptr;
    // Makes the same choice as output, but delivers straight to the receiver instead of through
    // the outlet.
    const kiv_atom &first = x->elements[0];
    if (first.type == KIV_A_SYM)
        typedmess(to, first.w.s, objects_short_count(x->count - 1), x->elements + 1);
    else
        object_method_typed(to, ksyms().list, x->count, x->elements, nullptr);
    return nullptr;
}

// Appends this object's state to the preset buffer being recorded.
void *pack_preset(t_pack *x)
{
    auto *buf = static_cast<kiv_binbuf *>(objects_preset_buffer());
    if (!buf)
        return nullptr;
    // Three leading atoms hold the object, its class name and "list", so a box holding 1 2 records
    // five atoms. From "list" on they have the form of the message pack_list takes.
    std::vector<kiv_atom> m(size_t(x->count) + 3);
    atom_setobj(&m[0], x);
    kiv_symbol *cls = object_classname(x);
    atom_setsym(&m[1], cls ? cls : ksyms().empty);
    atom_setsym(&m[2], ksyms().list);
    for (kiv_int32 i = 0; i < x->count; i++)
        m[size_t(i) + 3] = x->elements[i];
    binbuf_insert(buf, nullptr, kiv_atom_long(m.size()), m.data());
    return nullptr;
}

const char *type_name(const kiv_atom &a)
{
    switch (a.type) {
    case KIV_A_LONG: return "int";
    case KIV_A_FLOAT: return "float";
    case KIV_A_SYM: return "symbol";
    default: return "???";
    }
}

// Inlets count from 0 but the text counts from 1, so a = 1 describes element 2. An inlet number
// past the last element writes nothing.
void *pack_assist(t_pack *x, void *, kiv_atom_long m, kiv_atom_long a, char *s)
{
    if (m != 1)
        objects_assist(s, "Combined list from Inputs");
    else if (a == 0)
        objects_assist(s, "%s to be Element 1 In List, Causes Output", type_name(x->elements[0]));
    else if (a < x->count)
        objects_assist(s, "%s to be Element %ld In List", type_name(x->elements[a]), long(a + 1));
    return nullptr;
}

} // namespace

void pack_initclass()
{
    if (g_pack_class)
        return;
    kiv_class *c = class_new("pack", kmeth(pack_new), kmeth(pack_free), sizeof(t_pack), nullptr, KIV_A_GIMME, 0);
    if (!c)
        return;
    class_addmethod(c, kmeth(pack_int), "int", KIV_A_LONG, 0);
    class_addmethod(c, kmeth(pack_float), "float", KIV_A_FLOAT, 0);
    class_addmethod(c, kmeth(pack_symbol), "symbol", KIV_A_SYM, 0);
    class_addmethod(c, kmeth(pack_list), "list", KIV_A_GIMME, 0);
    class_addmethod(c, kmeth(pack_set), "set", KIV_A_GIMME, 0);
    class_addmethod(c, kmeth(pack_anything), "anything", KIV_A_GIMME, 0);
    class_addmethod(c, kmeth(pack_bang), "bang", 0);
    class_addmethod(c, kmeth(pack_nth), "nth", KIV_A_LONG, 0);
    class_addmethod(c, kmeth(pack_send), "send", KIV_A_GIMME, 0);
    class_addmethod(c, kmeth(pack_preset), "preset", 0);
    class_addmethod(c, kmeth(pack_assist), "assist", KIV_A_CANT, 0);
    class_addmethod(c, kmeth(stdinletinfo), "inletinfo", KIV_A_CANT, 0);
    // Set before registering, because pack_new allocates from it.
    g_pack_class = c;
    // The second name is added only once the class itself has been registered.
    if (class_register(ksyms().box, c) == 0)
        class_alias(c, gensym("list"));
}
