// The "trigger" box (alias "t"): one output per argument, sent right to left,
// each copying or converting the incoming message by the argument's kind.
#include <kiv/kiv_atom.h>
#include <kiv/kiv_class.h>
#include <kiv/kiv_outlet.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_sysmem.h>

#include "kernel/builtin.h"
#include "objects/outlet_objects.h"

#include <cctype>
#include <cstdio>
#include <cstring>

namespace {

// Element kinds, kept in the atom's type field.
enum : int16_t {
    kAnything = 0,
    kConstLong = 1,
    kConstFloat = 2,
    kConstSym = 3,
    kLong = 5,
    kFloat = 6,
    kSym = 7,
    kList = 8,
    kBang = -1 // 65535 as 16 bits
};

// The atom does double duty: its type holds a kind from the enum above, not an API atom type, and
// its value is filled in for the three constant kinds alone. Code that expects an ordinary atom
// must not be given this one.
struct t_element {
    kiv_atom a;
    void *out;
};

// Element i, argument i and the outlet in its out field belong together. count is set after elems
// has been allocated, so the send loops walk exactly the elements that exist.
struct t_trigger {
    kiv_object ob;
    kiv_int32 count;
    t_element *elems;
};

kiv_class *g_trigger_class = nullptr;

kiv_symbol *empty_sym()
{
    return ksyms().empty;
}

// The kind and outlet type of one argument; type null means untyped.
void element_of(const kiv_atom &arg, t_element &e, const char **type)
{
    std::memset(&e.a, 0, sizeof e.a);
    *type = nullptr;
    if (arg.type == KIV_A_LONG) {
        e.a.type = kConstLong;
        e.a.w.l = arg.w.l;
        *type = "int";
        return;
    }
    if (arg.type == KIV_A_FLOAT) {
        e.a.type = kConstFloat;
        e.a.w.f = arg.w.f;
        *type = "float";
        return;
    }
    if (arg.type != KIV_A_SYM || !arg.w.s) {
        e.a.type = kAnything; // neither number nor symbol: passes messages on
        return;
    }
    const char *t = arg.w.s->name;
    // A symbol of exactly one character can be a kind letter: "i" gives a converting int outlet,
    // while "int" goes on and is kept as a constant symbol.
    if (t[0] && !t[1]) {
        switch (t[0]) {
        case 'i': e.a.type = kLong; *type = "int"; return;
        case 'f': e.a.type = kFloat; *type = "float"; return;
        case 'l': e.a.type = kList; return;
        case 's': e.a.type = kSym; return;
        case 'b': e.a.type = kBang; *type = "bang"; return;
        default: break;
        }
    }
    // A "#" followed by a digit, such as "#1", is not kept as a constant; the element passes
    // messages on. The cast is needed because isdigit is undefined for negative values, which
    // bytes above 127 give where char is signed.
    if (t[0] == '#' && std::isdigit(static_cast<unsigned char>(t[1]))) {
        e.a.type = kAnything;
        return;
    }
    e.a.type = kConstSym;
    e.a.w.s = arg.w.s;
    // A constant symbol gives its own text as the outlet type, so "set" makes an outlet typed
    // "set". Names beginning with "get" leave the type null.
    if (std::strncmp(t, "get", 3) != 0)
        *type = t;
}

void *trigger_new(kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    auto *x = static_cast<t_trigger *>(object_alloc(g_trigger_class));
    if (!x)
        return nullptr;
    kiv_atom defaults[2];
    // Missing arguments become two "i" elements. They convert like written ones, but plain makes
    // both outlets untyped below.
    bool plain = ac <= 0 || !av;
    if (plain) {
        atom_setsym(&defaults[0], gensym("i"));
        atom_setsym(&defaults[1], gensym("i"));
        av = defaults;
        ac = 2;
    }
    x->elems = static_cast<t_element *>(sysmem_newptrclear(ac * kiv_atom_long(sizeof(t_element))));
    if (!x->elems) {
        freeobject(x);
        return nullptr;
    }
    x->count = kiv_int32(ac);
    // Walks from the last argument to the first, so with three arguments the outlets are made in
    // the order 2, 1, 0, the same order in which right_to_left sends.
    for (kiv_atom_long i = ac - 1; i >= 0; i--) {
        const char *type;
        element_of(av[i], x->elems[i], &type);
        x->elems[i].out = outlet_new(x, plain ? nullptr : type);
    }
    return x;
}

void trigger_free(t_trigger *x)
{
    if (x->elems)
        sysmem_freeptr(x->elems);
    x->elems = nullptr;
}

// Sends a constant or bang element; false for the other kinds.
bool send_fixed(const t_element &e)
{
    // A fixed element ignores what the incoming message holds. The result tells right_to_left
    // whether the message's own lambda still has to run, so a new constant kind needs a case here.
    switch (e.a.type) {
    case kConstLong: outlet_int(e.out, e.a.w.l); return true;
    case kConstFloat: outlet_float(e.out, e.a.w.f); return true;
    case kConstSym: outlet_anything(e.out, e.a.w.s, 0, nullptr); return true;
    case kBang: outlet_bang(e.out); return true;
    default: return false;
    }
}

// Each element from the right: constants and bangs sent as they are, the
// others handed to send.
template <class Send>
void *right_to_left(t_trigger *x, Send send)
{
    // With count 3, element 2 goes out first and element 0 last. send is not called for constants
    // and bangs, so the lambdas below have no case for them.
    for (kiv_int32 i = x->count - 1; i >= 0; i--) {
        const t_element &e = x->elems[i];
        if (!send_fixed(e))
            send(e);
    }
    return nullptr;
}

void *trigger_bang(t_trigger *x)
{
    // A bang carries no number, so "i" and "f" elements send a zero of their type; the others send
    // "bang" as a message.
    return right_to_left(x, [&](const t_element &e) {
        switch (e.a.type) {
        case kLong: outlet_int(e.out, 0); break;
        case kFloat: outlet_float(e.out, 0.0); break;
        default: outlet_anything(e.out, gensym("bang"), 0, nullptr); break;
        }
    });
}

void *trigger_int(t_trigger *x, kiv_atom_long n)
{
    // A list element has no case here and gets the plain int, not a list of one.
    return right_to_left(x, [&](const t_element &e) {
        switch (e.a.type) {
        case kFloat: outlet_float(e.out, double(n)); break;
        case kSym: outlet_anything(e.out, empty_sym(), 0, nullptr); break;
        default: outlet_int(e.out, n); break;
        }
    });
}

void *trigger_float(t_trigger *x, double f)
{
    return right_to_left(x, [&](const t_element &e) {
        switch (e.a.type) {
        case kLong: outlet_int(e.out, flow_trunc(f)); break;
        case kSym: outlet_anything(e.out, empty_sym(), 0, nullptr); break;
        default: outlet_float(e.out, f); break;
        }
    });
}

void *trigger_list(t_trigger *x, kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    if (ac <= 0 || !av)
        return nullptr;
    const kiv_atom &a = av[0];
    // The first atom alone decides what converting elements send: the list 3 4 gives an "i"
    // element 3, and a list headed by a symbol gives it 0.
    bool num = a.type == KIV_A_LONG || a.type == KIV_A_FLOAT;
    return right_to_left(x, [&](const t_element &e) {
        switch (e.a.type) {
        case kLong: outlet_int(e.out, num ? atom_getlong(&a) : 0); break;
        case kFloat: outlet_float(e.out, num ? atom_getfloat(&a) : 0.0); break;
        case kList: outlet_list(e.out, ksyms().list, short(ac), av); break;
        case kSym: outlet_anything(e.out, empty_sym(), short(ac), av); break;
        default:
            if (a.type == KIV_A_LONG)
                outlet_int(e.out, a.w.l);
            else if (a.type == KIV_A_FLOAT)
                outlet_float(e.out, a.w.f);
            else if (a.type == KIV_A_SYM)
                outlet_anything(e.out, empty_sym(), short(ac), av);
            break;
        }
    });
}

void *trigger_anything(t_trigger *x, kiv_symbol *s, kiv_atom_long ac, kiv_atom *av)
{
    // Numbers after the selector are not looked at for "i" and "f" elements: "foo 5" sends them 0.
    return right_to_left(x, [&](const t_element &e) {
        switch (e.a.type) {
        case kLong: outlet_int(e.out, 0); break;
        case kFloat: outlet_float(e.out, 0.0); break;
        default: outlet_anything(e.out, s, short(ac), av); break;
        }
    });
}

void *trigger_assist(t_trigger *x, void *, kiv_atom_long m, kiv_atom_long a, char *s)
{
    if (!s)
        return nullptr;
    if (m == 1) {
        std::snprintf(s, 512, "Message to be Fanned to Multiple Outputs");
        return nullptr;
    }
    // Stands for bang elements and also for an outlet index out of range.
    char what[256] = "bang";
    if (a >= 0 && a < x->count) {
        const t_element &e = x->elems[a];
        switch (e.a.type) {
        case kAnything: std::snprintf(what, sizeof what, "anything"); break;
        case kConstLong: std::snprintf(what, sizeof what, "%lld", static_cast<long long>(e.a.w.l)); break;
        case kConstFloat: std::snprintf(what, sizeof what, "%f", e.a.w.f); break;
        case kConstSym: std::snprintf(what, sizeof what, "%s", e.a.w.s->name); break;
        case kLong: std::snprintf(what, sizeof what, "int"); break;
        case kFloat: std::snprintf(what, sizeof what, "float"); break;
        case kSym: std::snprintf(what, sizeof what, "symbol"); break;
        case kList: std::snprintf(what, sizeof what, "list"); break;
        default: break;
        }
    }
    // Counts in sending order, from the right: with three outlets, outlet 0 shows 3 and outlet 2
    // shows 1.
    std::snprintf(s, 512, "Output Order %ld (%s)", long(x->count - a), what);
    return nullptr;
}

} // namespace

kiv_err trigger_classinit()
{
    if (g_trigger_class)
        return 0;
    kiv_class *c = class_new("trigger", kmeth(trigger_new), kmeth(trigger_free), sizeof(t_trigger), nullptr,
                             KIV_A_GIMME, 0);
    if (!c)
        return KIV_ERR_OUT_OF_MEM;
    class_addmethod(c, kmeth(trigger_bang), "bang", 0);
    class_addmethod(c, kmeth(trigger_int), "int", KIV_A_LONG, 0);
    class_addmethod(c, kmeth(trigger_float), "float", KIV_A_FLOAT, 0);
    class_addmethod(c, kmeth(trigger_list), "list", KIV_A_GIMME, 0);
    class_addmethod(c, kmeth(trigger_anything), "anything", KIV_A_GIMME, 0);
    class_addmethod(c, kmeth(trigger_assist), "assist", KIV_A_CANT, 0);
    // Set before registering, because trigger_new allocates from it.
    g_trigger_class = c;
    kiv_err err = class_register(ksyms().box, c);
    if (err == 0)
        class_alias(c, gensym("t"));
    return err;
}
