// The "expr" box and the exported expression interface (expr_new,
// expr_eval): creation atoms to text, the slot-filling messages, inlets by
// declared slot type, and evaluation with output.
#include "objects/expr/expr_internal.h"

#include <kiv/kiv_atom.h>
#include <kiv/kiv_class.h>
#include <kiv/kiv_expr.h>
#include <kiv/kiv_inlet.h>
#include <kiv/kiv_legacy.h>
#include <kiv/kiv_outlet.h>
#include <kiv/kiv_post.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_sysmem.h>

#include "kernel/builtin.h"
#include "objects/objects_util.h"

#include <cstdio>
#include <string>
#include <utility>

namespace kivexpr {

namespace {

// Turns creation atoms into expression text, compiles it, and then feeds slot values to the
// evaluator along two routes. In a box, messages to the left inlet store into slot 0 and evaluate
// at once, while the other inlets and "set" store without output. For other code, expr_new makes
// an object without inlets or outlet, and expr_eval fills the slots from an atom array and hands
// back the result. Both routes share make_compiled, and both need expr_initclass to have run,
// since it sets this class pointer.
kiv_class *g_expr_class = nullptr;

// The atoms' text, each followed by a blank, cut at kMaxText characters.
std::string atoms_to_text(kiv_atom_long ac, const kiv_atom *av)
{
    std::string t;
    char number[400]; // "%f" of the largest double
    // Runs on until the text is longer than the limit, not merely at it, so exactly 255 characters
    // pass without the message below. The blank after the last atom counts too.
    for (kiv_atom_long i = 0; i < ac && av && t.size() <= size_t(kMaxText); i++) {
        const kiv_atom &a = av[i];
        switch (a.type) {
        case KIV_A_LONG:
            kiv_snprintf_c(number, sizeof number, "%lld ", static_cast<long long>(a.w.l));
            t += number;
            break;
        case KIV_A_FLOAT:
            // "%f" keeps six decimals, so 0.1234567 reaches the compiler as 0.123457.
            kiv_snprintf_c(number, sizeof number, "%f ", a.w.f);
            t += number;
            break;
        case KIV_A_SYM:
            t += a.w.s && a.w.s->name ? a.w.s->name : "";
            t += ' ';
            break;
        case KIV_A_SEMI: t += "; "; break;
        case KIV_A_COMMA: t += ", "; break;
        case KIV_A_DOLLAR: t += "$ "; break;
        case KIV_A_END: break;
        default: post("argstostr: wrong type %ld", long(a.type)); break;
        }
    }
    if (t.size() > size_t(kMaxText)) {
        t.resize(size_t(kMaxText));
        post("expr: args truncated");
    }
    return t;
}

Expr *make_compiled(const std::string &text)
{
    auto *x = static_cast<Expr *>(object_alloc(expr_class()));
    if (!x)
        return nullptr;
    x->outlet = nullptr;
    // Must be cleared before compile: on failure freeobject leads to expr_free, which would
    // otherwise read an unset pointer.
    x->program = nullptr;
    for (Slot &s : x->slots) {
        s.v.l = 0;
        s.type = kSlotNone;
    }
    x->result = Node{};
    if (compile(x, text.c_str()) != 0) {
        freeobject(x);
        return nullptr;
    }
    return x;
}

// The object owns its program's memory and releases it here; a null program is normal after a
// failed compile.
void expr_free(Expr *x)
{
    if (x->program)
        sysmem_freeptr(x->program);
    x->program = nullptr;
}

// ---- slot filling ----

void store_long(Slot &s, kiv_atom_long n)
{
    if (s.type == kIVar || s.type == kSlotWhole)
        s.v.l = n;
    else if (s.type == kFVar)
        s.v.f = double(n);
}

// A float sent to a whole slot is truncated: 3.9 is stored as 3.
void store_float(Slot &s, double f)
{
    if (s.type == kFVar)
        s.v.f = f;
    else if (s.type == kIVar)
        s.v.l = obj_trunc64(f);
}

void expr_output(Expr *x)
{
    // evaluate has already posted the reason, so nothing more is said and nothing is sent.
    if (!evaluate(x))
        return;
    switch (x->result.type) {
    case kInt: outlet_int(x->outlet, x->result.v.l); break;
    case kFloat: outlet_float(x->outlet, x->result.v.f); break;
    // A symbol result, such as a table's name from index -1, ends here: the outlet carries whole
    // numbers and floats only.
    default: object_error(x, "bang: unrecognized result %ld", long(x->result.type)); break;
    }
}

void *expr_bang(Expr *x)
{
    expr_output(x);
    return nullptr;
}

// Evaluates even when slot 0 is not numeric; the number is then dropped and the stored values are
// used.
void *expr_int(Expr *x, kiv_atom_long n)
{
    store_long(x->slots[0], n);
    expr_output(x);
    return nullptr;
}

void *expr_float(Expr *x, double f)
{
    store_float(x->slots[0], f);
    expr_output(x);
    return nullptr;
}

// Slot k (from 0) takes atom a as "set" stores it.
void set_slot(Expr *x, kiv_atom_long k, const kiv_atom &a)
{
    // Messages count inlets from 1, slots from 0.
    const long inlet = long(k + 1);
    switch (a.type) {
    case KIV_A_LONG:
    case KIV_A_FLOAT: {
        const bool whole = a.type == KIV_A_LONG;
        const char *who = whole ? "expr_integer" : "expr_flt";
        // Tested before slots is indexed, since k follows the length of the user's list.
        if (k >= kSlots) {
            object_error(x, "%s: inlet out of range %ld", who, inlet);
            return;
        }
        Slot &s = x->slots[k];
        if (s.type == kIVar || s.type == kFVar)
            whole ? store_long(s, a.w.l) : store_float(s, a.w.f);
        else if (k != 0 && s.type != kSlotNone)
            object_error(x, "%s: bad type for inlet %ld", who, inlet);
        return;
    }
    case KIV_A_SYM: {
        if (k >= kSlots) {
            object_error(x, "list: inlet out of range %ld", inlet);
            return;
        }
        Slot &s = x->slots[k];
        if (s.type == kSVar)
            s.v.s = a.w.s;
        else if (k == 0 && (s.type == kIVar || s.type == kFVar))
            object_error(x, "set: bad type for inlet %ld", inlet);
        else if (k != 0 && s.type != kSlotNone)
            object_error(x, "list: bad type for inlet %ld", inlet);
        return;
    }
    default:
        return;
    }
}

void *expr_set(Expr *x, kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    // Goes from the last atom to the first, so slot 0 is filled last. No evaluation follows: "set
    // 1 2 3" changes three slots and the output waits for the next message to the left inlet.
    for (kiv_atom_long k = ac - 1; k >= 0 && av; k--)
        set_slot(x, k, av[k]);
    return nullptr;
}

// Looks at the first atom only. A mismatch is reported, yet the expression is still evaluated with
// the value the slot had.
void *expr_symbol(Expr *x, kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    Slot &s = x->slots[0];
    if (ac > 0 && av) {
        const kiv_atom &a = av[0];
        if (s.type == kSVar) {
            if (a.type == KIV_A_SYM)
                s.v.s = a.w.s;
            else
                object_error(x, "list: inlet %d expects a symbol", 1);
        } else if (s.type == kIVar || s.type == kFVar) {
            if (a.type == KIV_A_SYM)
                object_error(x, "set: bad type for inlet %d", 1);
            else if (a.type == KIV_A_LONG)
                store_long(s, a.w.l);
            else if (a.type == KIV_A_FLOAT)
                store_float(s, a.w.f);
        }
    }
    expr_output(x);
    return nullptr;
}

// The slot number is a template argument because an inlet's method receives only the value, so
// every slot needs a function of its own. This one and its two siblings below store without
// evaluating.
template <int N>
void *expr_in(Expr *x, kiv_atom_long n)
{
    // True for N = 9 alone: methods are made for 1 to 9, but the last slot is 8. The message then
    // names inlet 10.
    if (N >= kSlots) {
        object_error(x, "expr_integer: inlet out of range %d", N + 1);
        return nullptr;
    }
    Slot &s = x->slots[N];
    if (s.type == kIVar || s.type == kFVar)
        store_long(s, n);
    else if (s.type == kSVar || s.type == kSigVar)
        object_error(x, "expr_integer: bad type for inlet %d", N + 1);
    return nullptr;
}

template <int N>
void *expr_ft(Expr *x, double f)
{
    if (N >= kSlots) {
        object_error(x, "expr_flt: inlet out of range %d", N + 1);
        return nullptr;
    }
    Slot &s = x->slots[N];
    if (s.type == kIVar || s.type == kFVar)
        store_float(s, f);
    else if (s.type != kSlotNone)
        object_error(x, "expr_flt: bad type for inlet %d", N + 1);
    return nullptr;
}

template <int N>
void *expr_sm(Expr *x, kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    if (N >= kSlots) {
        object_error(x, "list: inlet out of range %d", N + 1);
        return nullptr;
    }
    Slot &s = x->slots[N];
    // An undeclared slot and an empty list are ignored without a message.
    if (s.type == kSlotNone || ac <= 0 || !av)
        return nullptr;
    if (s.type != kSVar)
        object_error(x, "list: bad type for inlet %d", N + 1);
    else if (av[0].type == KIV_A_SYM)
        s.v.s = av[0].w.s;
    else
        object_error(x, "list: inlet %d expects a symbol", N + 1);
    return nullptr;
}

void *expr_assist(Expr *, void *, kiv_atom_long m, kiv_atom_long a, char *s)
{
    if (m != 1)
        objects_assist(s, " Expression Result");
    else if (a == 0)
        objects_assist(s, " Evaluate Expression, int $i1, float $f1, table $s1");
    else
        objects_assist(s, "int $i%ld, float $f%ld, table $s%ld", long(a + 1), long(a + 1), long(a + 1));
    return nullptr;
}

// Inlets from slot 8 down to slot 1, each placed left of those made before.
void make_inlets(Expr *x)
{
    // Set once a higher slot has an inlet. From then on undeclared slots get a whole-number inlet
    // as filler, so that an inlet's position matches its slot: with slot 3 the highest declared,
    // inlets 3, 2 and 1 are all made. Slot 0 is left out, as the box's own left inlet serves it.
    bool any = false;
    char method[16];
    for (int n = kSlots - 1; n >= 1; n--) {
        const int32_t t = x->slots[n].type;
        const char *type = nullptr, *prefix = nullptr;
        switch (t) {
        case kSlotNone:
            if (any) {
                type = "int";
                prefix = "in";
            }
            break;
        case kIVar: type = "int"; prefix = "in"; break;
        case kFVar: type = "float"; prefix = "ft"; break;
        case kSVar: type = "symbol"; prefix = "sm"; break;
        // Signal slots end here: type stays null, so no inlet is made and the flag above does not
        // change.
        default: post("bad type (%lx) inlet = %d\n", static_cast<unsigned long>(t), n); break;
        }
        if (!type)
            continue;
        // Gives names such as in3 or ft2, by which the inlet finds the method of its slot.
        std::snprintf(method, sizeof method, "%s%d", prefix, n);
        inlet4(x, x, type, method);
        any = true;
    }
}

void *expr_box_new(kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    if (ac <= 0 || !av) {
        object_error(objects_creating_box(), "missing an expression");
        return nullptr;
    }
    Expr *x = make_compiled(atoms_to_text(ac, av));
    if (!x)
        return nullptr;
    // Has to follow compilation, which is what sets the slot types read here.
    make_inlets(x);
    x->outlet = outlet_new(x, nullptr);
    return x;
}

// Expands 0 to 8 into instances for slots 1 to 9. The three arrays must keep the same order and
// length, since one count is passed for all of them.
template <size_t... N>
void add_slot_methods(kiv_class *c, std::index_sequence<N...>)
{
    const kiv_method ins[] = {kmeth(&expr_in<int(N) + 1>)...};
    const kiv_method fts[] = {kmeth(&expr_ft<int(N) + 1>)...};
    const kiv_method sms[] = {kmeth(&expr_sm<int(N) + 1>)...};
    objects_add_slot_methods(c, ins, fts, sms, int(sizeof...(N)));
}

// Translates the internal node numbers to the public constants. Undeclared slots and kSlotWhole
// both give KIV_EXPR_SLOT_NONE.
int32_t slot_code(int32_t declared)
{
    switch (declared) {
    case kIVar: return KIV_EXPR_SLOT_INT;
    case kFVar: return KIV_EXPR_SLOT_FLOAT;
    case kSVar: return KIV_EXPR_SLOT_SYMBOL;
    case kSigVar: return KIV_EXPR_SLOT_SIGNAL;
    default: return KIV_EXPR_SLOT_NONE;
    }
}

} // namespace

kiv_class *expr_class()
{
    return g_expr_class;
}

} // namespace kivexpr

using namespace kivexpr;

extern "C" KIV_EXPORT void *expr_new(kiv_atom_long ac, kiv_atom *av, kiv_atom *types)
{
    const std::string text = atoms_to_text(ac, av);
    Expr *x = make_compiled(text);
    if (!x) {
        error("bad expression %s", text.c_str());
        return nullptr;
    }
    // types may be null; otherwise it needs room for nine atoms. Only their type fields are
    // written, not their values.
    if (types)
        for (int k = 0; k < kSlots; k++)
            types[k].type = int16_t(slot_code(x->slots[k].type));
    return x;
}

extern "C" KIV_EXPORT kiv_err expr_eval(void *ob, kiv_atom_long ac, kiv_atom *av, kiv_atom *result)
{
    // The object is checked to be alive before its class is read from it, so the order of these
    // tests matters.
    if (!ob || !g_expr_class || !objlive_valid(ob) || kobj_class(ob) != g_expr_class) {
        post("invalid object for expr_eval");
        return 0;
    }
    auto *x = static_cast<Expr *>(ob);
    for (kiv_atom_long k = 0; k < kSlots; k++) {
        Slot &s = x->slots[k];
        // Slots without an atom are zeroed, which reads as 0, 0.0 or a null symbol, depending on
        // the member the program uses. A table named by such a slot makes the evaluation fail.
        if (k >= ac || !av) {
            s.v.l = 0;
            s.type = kSlotWhole;
            continue;
        }
        // No conversion takes place here, unlike in store_long and store_float: an atom whose type
        // does not fit, such as a whole number for a float slot, leaves the value from before.
        const kiv_atom &a = av[k];
        if (a.type == KIV_A_LONG && (s.type == kIVar || s.type == kSlotWhole))
            s.v.l = a.w.l;
        else if (a.type == KIV_A_FLOAT && s.type == kFVar)
            s.v.f = a.w.f;
        else if (a.type == KIV_A_SYM && s.type == kSVar)
            s.v.s = a.w.s;
    }
    if (!evaluate(x))
        return 0;
    // A caller may pass null to run the expression for its effects alone, such as a store.
    if (!result)
        return 1;
    switch (x->result.type) {
    case kInt: atom_setlong(result, x->result.v.l); break;
    case kFloat: atom_setfloat(result, x->result.v.f); break;
    // A slot that was zeroed can produce a null symbol; callers get the empty symbol instead.
    case kSym: atom_setsym(result, x->result.v.s ? x->result.v.s : ksyms().empty); break;
    case kEnd:
        result->type = KIV_A_END;
        result->w.l = 0;
        break;
    default:
        post("extoa: unknown expr type %ld", long(x->result.type));
        atom_setlong(result, 0);
        break;
    }
    return 1;
}

void expr_initclass()
{
    // Makes a second call harmless: the class is built and registered once.
    if (g_expr_class)
        return;
    kiv_class *c = class_new("expr", kmeth(expr_box_new), kmeth(expr_free), sizeof(Expr), nullptr, KIV_A_GIMME, 0);
    if (!c)
        return;
    class_addmethod(c, kmeth(expr_bang), "bang", 0);
    class_addmethod(c, kmeth(expr_int), "int", KIV_A_LONG, 0);
    class_addmethod(c, kmeth(expr_float), "float", KIV_A_FLOAT, 0);
    class_addmethod(c, kmeth(expr_symbol), "symbol", KIV_A_GIMME, 0);
    // kSlots values, 0 to 8, become the methods for slots 1 to 9.
    add_slot_methods(c, std::make_index_sequence<kSlots>());
    class_addmethod(c, kmeth(expr_set), "set", KIV_A_GIMME, 0);
    class_addmethod(c, kmeth(expr_assist), "assist", KIV_A_CANT, 0);
    class_addmethod(c, kmeth(stdinletinfo), "inletinfo", KIV_A_CANT, 0);
    // Set after the methods are in place; until then expr_class returns null and expr_eval turns
    // down any object.
    g_expr_class = c;
    class_register(ksyms().box, c);
}
