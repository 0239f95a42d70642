// The operator boxes (+ - * / % > >= < <= == != && || & | << >>): two
// inlets, one outlet; a whole-number class for every operator and a float
// class for eleven of them, chosen by the box's first argument.
#include <kiv/kiv_atom.h>
#include <kiv/kiv_class.h>
#include <kiv/kiv_inlet.h>
#include <kiv/kiv_legacy.h>
#include <kiv/kiv_obex.h>
#include <kiv/kiv_outlet.h>
#include <kiv/kiv_patcher.h>
#include <kiv/kiv_post.h>
#include <kiv/kiv_receiver.h>
#include <kiv/kiv_symbol.h>

#include "kernel/builtin.h"
#include "objects/objects_util.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>

namespace {

// Turns two stored operands into one result, in whole numbers or in doubles. operators_initclass
// builds the classes from the rows of kOps, and the constructor they share looks at the box's
// first argument: a float makes a float instance, anything else a whole-number one. A number at
// the left inlet is stored and sent through op_send at once, while the right inlet only stores, so
// the right operand has to arrive first to count in the same result. Each instance points to its
// row of kOps, and op_send switches on that row's operator.
enum class Op { Add, Sub, Mul, Div, Gt, Ge, Lt, Le, Eq, Ne, LogAnd, BitAnd, LogOr, BitOr, Mod, Shr, Shl };

struct OpDef {
    Op op;
    const char *name;
    const char *alias;
    // False makes op_make refuse a float argument, so it must agree with kFloatOrder, which
    // decides the float classes that get made.
    bool has_float;
    bool float_out; // the float class sends floats through a "float" outlet
};

// In the order the whole-number classes are made.
constexpr OpDef kOps[] = {
    {Op::Add, "+", "plus", true, true},
    {Op::Sub, "-", "minus", true, true},
    {Op::Mul, "*", "times", true, true},
    {Op::Div, "/", "div", true, true},
    {Op::Gt, ">", "greaterthan", true, false},
    {Op::Ge, ">=", "greaterthaneq", true, false},
    {Op::Lt, "<", "lessthan", true, false},
    {Op::Le, "<=", "lessthaneq", true, false},
    {Op::Eq, "==", "equals", true, false},
    {Op::Ne, "!=", "notequals", true, false},
    {Op::LogAnd, "&&", "logand", false, false},
    {Op::BitAnd, "&", "bitand", false, false},
    {Op::LogOr, "||", "logor", false, false},
    {Op::BitOr, "|", "bitor", false, false},
    {Op::Mod, "%", "modulo", true, false},
    {Op::Shr, ">>", "shiftright", false, false},
    {Op::Shl, "<<", "shiftleft", false, false},
};
// Sizes both class tables and the constructor array, so a new row in kOps extends all three by
// itself.
constexpr int kOpCount = int(sizeof kOps / sizeof kOps[0]);

// The float classes are made in this order.
constexpr Op kFloatOrder[] = {Op::Add, Op::Sub, Op::Mul, Op::Div, Op::Gt, Op::Ge,
                              Op::Lt,  Op::Le,  Op::Eq,  Op::Ne,  Op::Mod};

// An instance: whole numbers in the whole-number class, doubles in the float class.
template <class T>
struct t_op {
    // The object header stays first, because the same pointer is used both as the kernel's object
    // and as this instance.
    kiv_object ob;
    // Kept between messages, so a bang can repeat the calculation with the last left operand.
    T left;
    // In a float "/" box this is the reciprocal of the divisor, not the divisor itself.
    T right;
    // Points into the constant table kOps and is not owned, so the classes need no free method for
    // it.
    const OpDef *def;
};
using t_opint = t_op<kiv_atom_long>;
using t_opfloat = t_op<double>;

kiv_class *g_int_classes[kOpCount];
// Shares its index with kOps. The slots of operators without a float class stay null, and op_make
// turns those operators away before it reads the slot.
kiv_class *g_float_classes[kOpCount];

int index_of(Op op)
{
    // Searches by operator instead of using the enum value as an index, so the rows of kOps may be
    // reordered freely.
    for (int i = 0; i < kOpCount; i++)
        if (kOps[i].op == op)
            return i;
    return 0;
}

// ---- whole-number class ----

void op_send(t_opint *x)
{
    const kiv_atom_long l = x->left, r = x->right;
    kiv_atom_long v = 0;
    switch (x->def->op) {
    case Op::Add: v = obj_add(l, r); break;
    case Op::Sub: v = obj_sub(l, r); break;
    case Op::Mul: v = obj_mul(l, r); break;
    // A right operand of 0 acts like 1: 7 / 0 gives 7, and the next case gives 7 % 0 = 0, which is
    // also the remainder for 1.
    case Op::Div: v = r ? obj_div(l, r) : l; break;
    case Op::Mod: v = r ? obj_mod(l, r) : 0; break;
    // The comparisons and the two logical operators give 1 or 0.
    case Op::Gt: v = l > r; break;
    case Op::Ge: v = l >= r; break;
    case Op::Lt: v = l < r; break;
    case Op::Le: v = l <= r; break;
    case Op::Eq: v = l == r; break;
    case Op::Ne: v = l != r; break;
    // Tests each operand for being nonzero, unlike the bitwise case below: for 2 and 4, && gives 1
    // but & gives 0.
    case Op::LogAnd: v = l && r; break;
    case Op::LogOr: v = l || r; break;
    case Op::BitAnd: v = l & r; break;
    case Op::BitOr: v = l | r; break;
    case Op::Shl: v = obj_shl(l, r); break;
    case Op::Shr: v = obj_shr(l, r); break;
    }
    outlet_int(x->ob.o_outlet, v);
}

// "/" and "%" never hold a divisor of 0.
void *opint_in1_nonzero(t_opint *x, kiv_atom_long n)
{
    // A 0 is stored as 1, the same replacement the constructor makes for a missing or zero
    // argument.
    x->right = n ? n : 1;
    return nullptr;
}

// ---- float class ----

void op_send(t_opfloat *x)
{
    const double l = x->left, r = x->right;
    void *out = x->ob.o_outlet;
    switch (x->def->op) {
    case Op::Add: outlet_float(out, l + r); return;
    case Op::Sub: outlet_float(out, l - r); return;
    case Op::Mul: outlet_float(out, l * r); return;
    // With a divisor of 4 the stored value is 0.25, so a left operand of 10 gives 10 * 0.25 = 2.5.
    case Op::Div: outlet_float(out, l * r); return; // r holds the reciprocal
    case Op::Mod: outlet_float(out, std::fmod(l, r)); return;
    // From here on the results are truth values and leave as ints, matching the "int" outlet the
    // constructor makes when float_out is false.
    case Op::Gt: outlet_int(out, l > r); return;
    case Op::Ge: outlet_int(out, l >= r); return;
    case Op::Lt: outlet_int(out, l < r); return;
    case Op::Le: outlet_int(out, l <= r); return;
    case Op::Eq: outlet_int(out, l == r); return;
    case Op::Ne: outlet_int(out, l != r); return;
    // Covers the operators without a float class, for which no float instance is made.
    default: return;
    }
}

// ---- methods of both classes ----

template <class T>
void *op_left(t_op<T> *x, T v)
{
    // Stored before sending, since op_send reads its operands from the instance. The type of x
    // picks the whole-number or the float op_send.
    x->left = v;
    op_send(x);
    return nullptr;
}

template <class T>
void *op_bang(t_op<T> *x)
{
    op_send(x);
    return nullptr;
}

// Changes the left operand silently; the new value shows up at the next bang.
template <class T>
void *op_set(t_op<T> *x, T v)
{
    x->left = v;
    return nullptr;
}

// Stores without sending, so the result waits for the left inlet or a bang.
template <class T>
void *op_right(t_op<T> *x, T v)
{
    x->right = v;
    return nullptr;
}

// The other kind of number at the left inlet.
void *opint_float(t_opint *x, double f)
{
    // Converted first, so the stored operand and the whole calculation stay in whole numbers.
    return op_left(x, obj_trunc64(f));
}

// Large whole numbers, above 2^53 in magnitude, may be rounded here because a double cannot hold
// them all exactly.
void *opfloat_int(t_opfloat *x, kiv_atom_long n)
{
    return op_left(x, double(n));
}

void *opfloat_ft1_reciprocal(t_opfloat *x, double f)
{
    // Takes the reciprocal once, when the divisor arrives, so that op_send only multiplies. Zero
    // is not replaced as in the whole-number class: in IEEE arithmetic the stored value is then an
    // infinity.
    x->right = 1.0 / f;
    return nullptr;
}

// ---- shared private methods ----

kiv_err op_opname(void *x, char *text)
{
    // Each failure returns -1 and leaves text untouched; 0 means that a non-empty name was
    // written.
    if (!text)
        return -1;
    void *box = nullptr;
    if (object_obex_lookup(x, gensym("#B"), &box) != 0 || !box)
        return -1;
    void *field = jbox_get_textfield(box);
    char *boxtext_p = nullptr;
    kiv_int32 capacity = 0;
    if (!field || object_method(field, gensym("gettextptr"), &boxtext_p, &capacity) || !boxtext_p)
        return -1;
    char boxtext[kObjectsAssistMax];
    // Works on a copy, cut to fit if necessary, because the step below shortens the string and the
    // text field's own text must stay whole.
    std::snprintf(boxtext, sizeof boxtext, "%s", boxtext_p);
    if (!boxtext[0])
        return -1;
    // Keeps only the first word: a box reading "+ 5" yields "+".
    if (char *space = std::strchr(boxtext, ' '))
        *space = 0;
    // The caller's buffer must have room for kObjectsAssistMax bytes, the longest result the copy
    // above can give.
    std::strcpy(text, boxtext);
    return 0;
}

// Carries the error code through the pointer-sized return value that the other methods use too.
void *op_opname_method(void *x, char *text)
{
    return reinterpret_cast<void *>(intptr_t(op_opname(x, text)));
}

void *op_assist(void *x, void *, kiv_atom_long m, kiv_atom_long a, char *s)
{
    if (!s)
        return nullptr;
    // A value of 1 asks about an inlet, numbered by a from 0; any other value is answered with the
    // outlet's text.
    if (m == 1) {
        objects_assist(s, "%s", a == 0 ? "Set Left Operand, Trigger the Calculation" : a == 1 ? "Set Right Operand" : "");
        return nullptr;
    }
    char name[kObjectsAssistMax];
    // Uses the operator as typed in the box, as in "Result = Left + Right", and falls back to the
    // bare word when the box or its text cannot be found.
    if (op_opname(x, name) == 0)
        objects_assist(s, "Result = Left %s Right", name);
    else
        objects_assist(s, "Result");
    return nullptr;
}

// ---- the shared constructor ----

// The outlet types, found once (outlet_new(x, name) with its name's symbol).
struct OutletTypes {
    kiv_symbol *int_, *float_;
};

const OutletTypes &outlet_types()
{
    // Set up on the first call, so gensym runs when a box is first made and not while the program
    // loads.
    static const OutletTypes t = {gensym("int"), gensym("float")};
    return t;
}

void *op_make(const OpDef &def, int k, kiv_atom_long ac, kiv_atom *av)
{
    // A missing argument counts as whole number 0, which leads to the whole-number class.
    kiv_atom arg = {KIV_A_LONG, {.l = 0}};
    if (ac > 0 && av)
        arg = av[0];
    if (arg.type == KIV_A_FLOAT) {
        // Checked before allocating, because the operator has no float class to allocate from.
        if (!def.has_float) {
            object_error(objects_creating_box(), "int only");
            return nullptr;
        }
        // (the object's store is made after its inlet, straight into the inlet's record)
        auto *x = static_cast<t_opfloat *>(object_alloc_quiet(g_float_classes[k]));
        if (!x)
            return nullptr;
        x->def = &def;
        x->left = 0.0;
        // Must store the same form as the "ft1" method: "/ 4." starts with 0.25.
        x->right = def.op == Op::Div ? 1.0 / arg.w.f : arg.w.f;
        outlet_insert_after_live(x, def.float_out ? outlet_types().float_ : outlet_types().int_, nullptr);
        floatin_live(x, 1);
        return object_alloc_finish(x);
    }
    auto *x = static_cast<t_opint *>(object_alloc_quiet(g_int_classes[k]));
    if (!x)
        return nullptr;
    x->def = &def;
    x->left = 0;
    // An argument that is neither a float nor a whole number, such as a symbol, counts as 0.
    x->right = arg.type == KIV_A_LONG ? arg.w.l : 0;
    // Without this, "/" and "%" boxes made with no argument or with 0 would start with a zero
    // divisor.
    if ((def.op == Op::Div || def.op == Op::Mod) && x->right == 0)
        x->right = 1;
    outlet_insert_after_live(x, outlet_types().int_, nullptr);
    intin_live(x, 1);
    return object_alloc_finish(x);
}

// The row number is built into the function, because the arguments a constructor receives do not
// say which operator it is for.
template <int K>
void *op_new(kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    return op_make(kOps[K], K, ac, av);
}

template <size_t... K>
constexpr auto make_ctors(std::index_sequence<K...>)
{
    using Ctor = void *(*)(kiv_symbol *, kiv_atom_long, kiv_atom *);
    // Expands to op_new<0>, op_new<1> and so on, so entry k builds the operator in row k of kOps.
    return std::array<Ctor, sizeof...(K)>{&op_new<int(K)>...};
}

const auto kCtors = make_ctors(std::make_index_sequence<kOpCount>());

// The methods that differ between the two classes of an operator.
struct ClassKind {
    kiv_atom_long size;
    kiv_method on_int, on_bang, on_set, on_float, on_right;
    // Must fit the C parameter type of on_set and on_right, since kmeth hides their signatures
    // from the compiler.
    int number; // the code of "set" and of the right inlet's message
    const char *right;
};

const ClassKind kWholeKind = {.size = sizeof(t_opint),
                              .on_int = kmeth(op_left<kiv_atom_long>),
                              .on_bang = kmeth(op_bang<kiv_atom_long>),
                              .on_set = kmeth(op_set<kiv_atom_long>),
                              .on_float = kmeth(opint_float),
                              .on_right = kmeth(op_right<kiv_atom_long>),
                              .number = KIV_A_LONG,
                              .right = "in1"};

const ClassKind kFloatKind = {.size = sizeof(t_opfloat),
                              .on_int = kmeth(opfloat_int),
                              .on_bang = kmeth(op_bang<double>),
                              .on_set = kmeth(op_set<double>),
                              .on_float = kmeth(op_left<double>),
                              .on_right = kmeth(op_right<double>),
                              .number = KIV_A_FLOAT,
                              .right = "ft1"};

// One class of operator k, its methods in their order, entered in the name table.
kiv_class *operator_class_new(int k, const ClassKind &kind)
{
    const OpDef &def = kOps[k];
    // Both classes of an operator get the same constructor, so whichever one the registry calls,
    // op_make still picks the class by argument.
    kiv_class *c = class_new(def.name, kmeth(kCtors[size_t(k)]), nullptr, kind.size, nullptr, KIV_A_GIMME, 0);
    if (!c)
        return nullptr;
    class_addmethod(c, kind.on_int, "int", KIV_A_LONG, 0);
    class_addmethod(c, kind.on_bang, "bang", 0);
    class_addmethod(c, kind.on_set, "set", kind.number, 0);
    class_addmethod(c, kind.on_float, "float", KIV_A_FLOAT, 0);
    class_addmethod(c, kind.on_right, kind.right, kind.number, 0);
    class_addmethod(c, kmeth(op_assist), "assist", KIV_A_CANT, 0);
    class_addmethod(c, kmeth(stdinletinfo), "inletinfo", KIV_A_CANT, 0);
    class_addmethod(c, kmeth(op_opname_method), "opname", KIV_A_CANT, 0);
    nametab_add(gensym(def.name), gensym(def.alias), ksyms().empty, nullptr);
    return c;
}

} // namespace

// The registry keeps the first class of a name, the whole-number one; the
// float class's registration is refused as a duplicate, which the shared
// constructor makes harmless.
void operators_initclass()
{
    if (g_int_classes[0])
        return;
    kiv_symbol *box = ksyms().box;
    for (int k = 0; k < kOpCount; k++) {
        kiv_class *c = operator_class_new(k, kWholeKind);
        // A class that cannot be made is skipped and its slot stays null, while the remaining
        // operators are still set up.
        if (!c)
            continue;
        // operator_class_new has already added "in1" with the plain op_right. This second entry
        // comes later and has to take effect for the zero check to apply.
        if (kOps[k].op == Op::Div || kOps[k].op == Op::Mod)
            class_addmethod(c, kmeth(opint_in1_nonzero), "in1", KIV_A_LONG, 0);
        // Stored before registering, since the constructor reads the class from this table.
        g_int_classes[k] = c;
        class_register(box, c);
    }
    for (Op op : kFloatOrder) {
        // Turns the operator back into its kOps row, so both tables share one index: Mod comes
        // last in kFloatOrder but belongs to row 14.
        int k = index_of(op);
        kiv_class *c = operator_class_new(k, kFloatKind);
        if (!c)
            continue;
        // Only division stores its right operand in another form, so only it needs its own "ft1"
        // method.
        if (op == Op::Div)
            class_addmethod(c, kmeth(opfloat_ft1_reciprocal), "ft1", KIV_A_FLOAT, 0);
        g_float_classes[k] = c;
        class_register(box, c);
    }
}
