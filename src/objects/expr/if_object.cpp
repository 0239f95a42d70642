// The "if" box: a condition in the expression language over up to nine
// typed inputs, a then message and an optional else message, each sent out
// of an outlet or to a named receiver.
#include <kiv/kiv_atom.h>
#include <kiv/kiv_binbuf.h>
#include <kiv/kiv_class.h>
#include <kiv/kiv_expr.h>
#include <kiv/kiv_inlet.h>
#include <kiv/kiv_legacy.h>
#include <kiv/kiv_outlet.h>
#include <kiv/kiv_post.h>
#include <kiv/kiv_symbol.h>

#include "kernel/builtin.h"
#include "objects/objects_util.h"

#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

namespace {

// Evaluates a condition over typed slots and sends one of two prepared messages. if_new splits the
// arguments at "then" and "else", builds the condition and both message buffers, and only then
// creates outlets and inlets, because the messages can add slots and routes. At run time the left
// inlet stores its input from slot 0 on and calls if_evaluate, while the other inlets and "set"
// only store. The slots are the shared state: the condition and the messages both read them.
constexpr int kSlots = 9;

// Declared slot types; the numbers are the atom types they hold.
enum : unsigned char { kUntyped = 0, kInteger = KIV_A_LONG, kFloat = KIV_A_FLOAT, kSymbol = KIV_A_SYM };

struct t_if {
    kiv_object ob;
    void *condition;
    // Both message buffers belong to the box and are freed in if_free; a null or empty one means
    // that branch sends nothing.
    kiv_binbuf *thenmessage;
    // Null when the message starts with "send", since the receiver named in the buffer then takes
    // the place of an outlet.
    void *thenoutlet;
    kiv_binbuf *elsemessage;
    void *elseoutlet;
    kiv_atom result;
    kiv_int32 inletcount;
    unsigned char slottypes[kSlots];
    kiv_atom slots[kSlots];
};

kiv_class *g_if_class = nullptr;

bool is_symbol(const kiv_atom &a, const char *text)
{
    return a.type == KIV_A_SYM && a.w.s && a.w.s->name && std::strcmp(a.w.s->name, text) == 0;
}

// Stores the atoms into consecutive slots from start, by the slots' types.
void typed_store(t_if *x, kiv_atom_long start, kiv_atom_long ac, const kiv_atom *av)
{
    // Atoms that would fall past the last slot are dropped without an error: three atoms from
    // start 7 fill slots 7 and 8, and the third is ignored.
    for (kiv_atom_long i = 0; i < ac && av && start + i < kSlots; i++) {
        const kiv_atom_long k = start + i;
        const kiv_atom &a = av[i];
        const unsigned char t = x->slottypes[k];
        // Slot types share their numbers with atom types, so one comparison finds an exact match.
        // A number of the other kind is converted below; a symbol for a numeric slot, or a number
        // for a symbol slot, is reported and leaves the old value in place.
        if (t == kUntyped || a.type == t)
            x->slots[k] = a;
        else if (t == kInteger && a.type == KIV_A_FLOAT)
            atom_setlong(&x->slots[k], obj_trunc32(a.w.f));
        else if (t == kFloat && a.type == KIV_A_LONG)
            atom_setfloat(&x->slots[k], double(a.w.l));
        else
            object_error(x, "type conflict, %d, if %d, in %d", int(k), int(t), int(a.type));
    }
}

void if_evaluate(t_if *x)
{
    kiv_atom r{};
    if (!expr_eval(x->condition, x->inletcount, x->slots, &r))
        return;
    x->result = r;
    uint64_t word;
    std::memcpy(&word, &r.w, sizeof word); // a float's bit pattern: -0.0 holds
    // The whole 64-bit word decides, so integer 0 and float 0.0 choose the else message, while 1,
    // 0.5 or a non-null symbol pointer choose the then message.
    kiv_binbuf *message = word ? x->thenmessage : x->elsemessage;
    void *out = word ? x->thenoutlet : x->elseoutlet;
    if (!message || binbuf_getnatom(message) == 0)
        return;
    binbuf_eval_args(message, x->slots, out);
}

void *if_bang(t_if *x)
{
    if_evaluate(x);
    return nullptr;
}

// The number is converted to the type of slot 0 before evaluating. If that slot is typed as a
// symbol the number is ignored, but the evaluation still runs with the stored symbol.
void *if_int(t_if *x, kiv_atom_long n)
{
    kiv_atom &s = x->slots[0];
    switch (x->slottypes[0]) {
    case kUntyped:
    case kInteger: atom_setlong(&s, n); break;
    case kFloat: atom_setfloat(&s, double(n)); break;
    default: break;
    }
    if_evaluate(x);
    return nullptr;
}

void *if_float(t_if *x, double f)
{
    kiv_atom &s = x->slots[0];
    switch (x->slottypes[0]) {
    case kUntyped:
    case kFloat: atom_setfloat(&s, f); break;
    case kInteger: atom_setlong(&s, obj_trunc32(f)); break;
    default: break;
    }
    if_evaluate(x);
    return nullptr;
}

void *if_symbol(t_if *x, kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    typed_store(x, 0, ac, av);
    if_evaluate(x);
    return nullptr;
}

void *if_set(t_if *x, kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    typed_store(x, 0, ac, av);
    return nullptr;
}

// N is the slot index, fixed at compile time because each inlet calls its own method. These
// methods don't evaluate, so a new value here takes effect at the next input that does.
template <int N>
void *if_in(t_if *x, kiv_atom_long n)
{
    kiv_atom a;
    atom_setlong(&a, obj_low32(n));
    typed_store(x, N, 1, &a);
    return nullptr;
}

template <int N>
void *if_ft(t_if *x, double f)
{
    kiv_atom a;
    atom_setfloat(&a, f);
    typed_store(x, N, 1, &a);
    return nullptr;
}

template <int N>
void *if_sm(t_if *x, kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    typed_store(x, N, ac, av);
    return nullptr;
}

void *if_assist(t_if *, void *, kiv_atom_long m, kiv_atom_long a, char *s)
{
    if (m == 1)
        objects_assist(s, "int = $i%ld, float = $f%ld", long(a + 1), long(a + 1));
    else if (a == 0)
        objects_assist(s, " Message Following \"then\" or \"else\"");
    else if (a == 1)
        objects_assist(s, " Message if \"out2\" Follows then or else");
    return nullptr;
}

enum class Route { None, Left, Right };

// The atoms after "then" (or "else") as a message buffer: "send" first
// becomes a message separator (the next atom names the receiver), "out2"
// first is dropped and routes the message right, and "$i<N>", "$f<N>",
// "$s<N>" refer to argument N.
kiv_binbuf *make_message(t_if *x, kiv_atom_long ac, const kiv_atom *av, Route &route)
{
    std::vector<kiv_atom> atoms(av, av + ac);
    route = Route::Left;
    size_t first = 0;
    if (!atoms.empty() && is_symbol(atoms[0], "send")) {
        atoms[0].type = KIV_A_SEMI;
        atoms[0].w.l = 0;
        route = Route::None;
    } else if (!atoms.empty() && is_symbol(atoms[0], "out2")) {
        first = 1;
        route = Route::Right;
    }
    for (size_t i = first; i < atoms.size(); i++) {
        kiv_atom &a = atoms[i];
        if (a.type != KIV_A_SYM || !a.w.s || !a.w.s->name)
            continue;
        const char *t = a.w.s->name;
        if (t[0] != '$' || (t[1] != 'i' && t[1] != 'f' && t[1] != 's') || t[2] < '1' || t[2] > '9')
            continue;
        const int n = t[2] - '0';
        // The first use fixes a slot's type, and the condition comes before the messages: if the
        // condition declared $f1, a later "$i1" keeps the slot float.
        if (x->slottypes[n - 1] == kUntyped)
            x->slottypes[n - 1] = t[1] == 'i' ? kInteger : t[1] == 'f' ? kFloat : kSymbol;
        // A message may name an argument the condition doesn't use: "$i3" after a condition on $i1
        // alone raises the count from 1 to 3 and so gives the box two more inlets.
        if (x->inletcount < n)
            x->inletcount = n;
        a.type = KIV_A_DOLLAR;
        a.w.l = n;
    }
    kiv_binbuf *b = binbuf_new();
    if (b && atoms.size() > first)
        binbuf_append(b, nullptr, kiv_atom_long(atoms.size() - first), atoms.data() + first);
    return b;
}

void if_free(t_if *x)
{
    if (x->thenmessage)
        freeobject(x->thenmessage);
    if (x->elsemessage)
        freeobject(x->elsemessage);
    if (x->condition)
        freeobject(x->condition);
    x->thenmessage = x->elsemessage = nullptr;
    x->condition = nullptr;
}

void *if_new(kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    kiv_atom_long then = -1;
    for (kiv_atom_long i = 0; i < ac && av; i++) {
        if (is_symbol(av[i], "then")) {
            then = i;
            break;
        }
    }
    // Rejects both a missing "then" (-1) and one in first place (0), which would leave no
    // condition. For "$i1 > 5 then bang" the index is 3, so atoms 0 to 2 are the condition.
    if (then <= 0) {
        object_error(objects_creating_box(), "if: missing then");
        return nullptr;
    }
    kiv_atom types[kSlots] = {};
    void *condition = expr_new(then, av, types);
    if (!condition)
        return nullptr;
    auto *x = static_cast<t_if *>(object_alloc(g_if_class));
    if (!x) {
        // The condition has no owner yet, so it is freed by hand here; from the assignment below
        // on, if_free does it.
        freeobject(condition);
        return nullptr;
    }
    x->condition = condition;
    x->inletcount = 1;
    for (int k = 0; k < kSlots; k++) {
        switch (types[k].type) {
        case KIV_EXPR_SLOT_INT: x->slottypes[k] = kInteger; break;
        case KIV_EXPR_SLOT_FLOAT: x->slottypes[k] = kFloat; break;
        case KIV_EXPR_SLOT_SYMBOL: x->slottypes[k] = kSymbol; break;
        default: x->slottypes[k] = kUntyped; break;
        }
        if (x->slottypes[k] == kFloat)
            atom_setfloat(&x->slots[k], 0.0);
        else if (x->slottypes[k] == kSymbol)
            atom_setsym(&x->slots[k], ksyms().empty);
        else
            atom_setlong(&x->slots[k], 0);
        if (types[k].type != KIV_EXPR_SLOT_NONE)
            x->inletcount = k + 1;
    }
    kiv_atom_long otherwise = -1;
    for (kiv_atom_long i = then + 1; i < ac; i++) {
        if (is_symbol(av[i], "else")) {
            otherwise = i;
            break;
        }
    }
    const kiv_atom_long thenend = otherwise < 0 ? ac : otherwise;
    Route thenroute = Route::None, elseroute = Route::None;
    x->thenmessage = make_message(x, thenend - then - 1, av + then + 1, thenroute);
    // Without an else nothing is assigned here, so if_evaluate and if_free count on the pointer
    // being null from the allocation.
    if (otherwise >= 0)
        x->elsemessage = make_message(x, ac - otherwise - 1, av + otherwise + 1, elseroute);
    void *right = nullptr, *left = nullptr;
    // Outlets are laid out right to left in order of creation, so the right one has to come first.
    // A message starting with "out2" also makes the left outlet, even if nothing is routed there.
    if (thenroute == Route::Right || elseroute == Route::Right)
        right = outlet_new(x, nullptr);
    if (thenroute != Route::None || elseroute != Route::None)
        left = outlet_new(x, nullptr);
    auto outlet_of = [&](Route r) { return r == Route::Left ? left : r == Route::Right ? right : nullptr; };
    x->thenoutlet = outlet_of(thenroute);
    x->elseoutlet = outlet_of(elseroute);
    char method[16];
    // Inlets are also created from the right, and the left one belongs to the box itself. Slot 2
    // typed as float gets the method "ft2", which has to match a name registered through
    // add_slot_methods.
    for (int k = x->inletcount - 1; k >= 1; k--) {
        const unsigned char t = x->slottypes[k];
        const char *type = t == kFloat ? "float" : t == kSymbol ? "symbol" : "int";
        std::snprintf(method, sizeof method, "%s%d", t == kFloat ? "ft" : t == kSymbol ? "sm" : "in", k);
        inlet4(x, x, type, method);
    }
    return x;
}

template <size_t... N>
void add_slot_methods(kiv_class *c, std::index_sequence<N...>)
{
    const kiv_method ins[] = {kmeth(&if_in<int(N) + 1>)...};
    const kiv_method fts[] = {kmeth(&if_ft<int(N) + 1>)...};
    const kiv_method sms[] = {kmeth(&if_sm<int(N) + 1>)...};
    objects_add_slot_methods(c, ins, fts, sms, int(sizeof...(N)));
}

} // namespace

void if_initclass()
{
    // A second call does nothing, and a failed class_new leaves the pointer null so that a later
    // call tries again.
    if (g_if_class)
        return;
    kiv_class *c = class_new("if", kmeth(if_new), kmeth(if_free), sizeof(t_if), nullptr, KIV_A_GIMME, 0);
    if (!c)
        return;
    class_addmethod(c, kmeth(if_int), "int", KIV_A_LONG, 0);
    class_addmethod(c, kmeth(if_float), "float", KIV_A_FLOAT, 0);
    class_addmethod(c, kmeth(if_symbol), "symbol", KIV_A_GIMME, 0);
    class_addmethod(c, kmeth(if_bang), "bang", 0);
    class_addmethod(c, kmeth(if_set), "set", KIV_A_GIMME, 0);
    add_slot_methods(c, std::make_index_sequence<kSlots>());
    class_addmethod(c, kmeth(if_assist), "assist", KIV_A_CANT, 0);
    class_addmethod(c, kmeth(stdinletinfo), "inletinfo", KIV_A_CANT, 0);
    g_if_class = c;
    class_register(ksyms().box, c);
}
