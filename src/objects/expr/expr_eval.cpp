// The expression evaluator: operator rules, the function library and reads
// and writes of named tables.
//
// Values are whole numbers (64-bit, wrapping), floats (double) and symbols,
// which count as whole numbers (their identity) for the operators. Every
// float-to-whole conversion goes through the truncating helpers, never a
// bare cast.
#include "objects/expr/expr_internal.h"

#include <kiv/kiv_legacy.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_post.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_table.h>

#include "kernel/builtin.h"
#include "objects/objects_util.h"

#include <cmath>
#include <cstring>

namespace kivexpr {

namespace {

// Runs a compiled program by walking its prefix node array recursively. evaluate starts eval at
// the first node; eval answers constants and slot reads itself and hands operators, functions and
// tables to their own routines, which call eval back for their operands. These walkers return the
// node just past what they consumed, which is where the next operand begins, or null once an error
// was posted. Values travel as Nodes whose type tag says which union member is valid, so the set_
// helpers write both together. Table contents are fetched by name at each use and not kept between
// nodes.
void set_w(Node *r, int64_t v)
{
    r->type = kInt;
    r->v.l = v;
}

void set_f(Node *r, double f)
{
    r->type = kFloat;
    r->v.f = f;
}

void set_s(Node *r, kiv_symbol *s)
{
    r->type = kSym;
    r->v.s = s;
}

// A zeroed Node has type kEnd and so fails this test, which lets the operators refuse an operand
// that was not filled in.
bool is_value(const Node &n)
{
    return n.type == kInt || n.type == kFloat || n.type == kSym;
}

// As a whole number: floats truncated toward zero, symbols by identity.
int64_t wval(const Node &n)
{
    switch (n.type) {
    case kFloat: return obj_trunc64(n.v.f);
    case kSym: return int64_t(reinterpret_cast<intptr_t>(n.v.s));
    default: return n.v.l;
    }
}

// Whole numbers beyond 2^53 may be rounded here: 9007199254740993 becomes 9007199254740992, so
// such a number compared with a float can look equal to its neighbour.
double fval(const Node &n)
{
    switch (n.type) {
    case kFloat: return n.v.f;
    case kSym: return double(reinterpret_cast<intptr_t>(n.v.s));
    default: return double(n.v.l);
    }
}

// ---- tables ----

struct TableData {
    // Borrowed from the table's handle, not owned: it is not to be freed or kept past the current
    // read or write.
    kiv_int32 *elements = nullptr;
    kiv_atom_long count = 0;
};

// False when no table of that name exists.
bool fetch_table(kiv_symbol *name, TableData &t)
{
    kiv_int32 **h = nullptr;
    kiv_atom_long n = 0;
    if (!name || table_get(name, &h, &n) != 0)
        return false;
    // A table that exists but holds no data still returns true, with count left at 0. Callers must
    // test count before they index or divide by it.
    if (h && *h && n > 0) {
        t.elements = *h;
        t.count = n;
    }
    return true;
}

// Indexes past the end wrap round, negative ones give the first element or 0. With 512 elements,
// 513 gives 1, 512 gives 0 and -3 gives 0. The count must be above 0, since it is the divisor.
kiv_atom_long element_index(int64_t i, kiv_atom_long count)
{
    int64_t e = i % count;
    return e < 0 ? 0 : e;
}

// Sum of elements lo <= i < hi in 32-bit arithmetic, widened with its sign.
int64_t sum32(const TableData &t, int64_t lo, int64_t hi)
{
    // Unsigned, so that overflow wraps instead of being undefined: 2147483647 plus 1 comes back as
    // -2147483648.
    uint32_t acc = 0;
    // Both ends are held to the table here, so callers may pass any bounds. A negative hi ends the
    // loop at once and the sum is 0.
    for (int64_t i = lo < 0 ? 0 : lo; i < hi && i < t.count; i++)
        acc += uint32_t(t.elements[i]);
    return int32_t(acc);
}

// Makes a null symbol or a null name fit for "%s" in the messages.
const char *sym_text(kiv_symbol *s)
{
    return s && s->name ? s->name : "";
}

// ---- functions ----

using Math1 = double (*)(double);

template <Math1 F>
void f_math(Expr *, int, const Node *a, Node *r)
{
    set_f(r, F(fval(a[0])));
}

// These wrappers choose the double overload, which gives f_math one plain address to take as its
// argument; the std names are overloaded.
double d_sin(double v) { return std::sin(v); }
double d_cos(double v) { return std::cos(v); }
double d_tan(double v) { return std::tan(v); }
double d_asin(double v) { return std::asin(v); }
double d_acos(double v) { return std::acos(v); }
double d_atan(double v) { return std::atan(v); }
double d_sinh(double v) { return std::sinh(v); }
double d_cosh(double v) { return std::cosh(v); }
double d_tanh(double v) { return std::tanh(v); }
double d_exp(double v) { return std::exp(v); }
double d_sqrt(double v) { return std::sqrt(v); }
double d_log10(double v) { return std::log10(v); }
double d_log(double v) { return std::log(v); }
double d_ceil(double v) { return std::ceil(v); }
double d_floor(double v) { return std::floor(v); }
double d_round(double v) { return std::round(v); }

void f_minmax(const Node *a, Node *r, bool want_min)
{
    bool pick_a;
    if (a[0].type == kFloat || a[1].type == kFloat)
        pick_a = want_min ? fval(a[0]) < fval(a[1]) : fval(a[0]) > fval(a[1]);
    else
        pick_a = want_min ? wval(a[0]) < wval(a[1]) : wval(a[0]) > wval(a[1]);
    *r = pick_a ? a[0] : a[1];
}

void f_min(Expr *, int, const Node *a, Node *r) { f_minmax(a, r, true); }
void f_max(Expr *, int, const Node *a, Node *r) { f_minmax(a, r, false); }

// Whole numbers pass with all 64 bits; floats and symbols are narrowed to 32.
void f_int(Expr *, int, const Node *a, Node *r)
{
    switch (a[0].type) {
    case kFloat: set_w(r, obj_trunc32(a[0].v.f)); break;
    case kSym: set_w(r, obj_low32(wval(a[0]))); break;
    default: set_w(r, a[0].v.l); break;
    }
}

void f_float(Expr *, int, const Node *a, Node *r)
{
    set_f(r, fval(a[0]));
}

void f_pow(Expr *, int, const Node *a, Node *r)
{
    // The power is computed in double in either case, and two non-float arguments bring it back to
    // a whole number: pow(2, 3) gives 8, and pow(2, -1) is 0.5, which truncates to 0. One float
    // argument keeps the 0.5.
    const double v = std::pow(fval(a[0]), fval(a[1]));
    if (a[0].type != kFloat && a[1].type != kFloat)
        set_w(r, obj_trunc32(v));
    else
        set_f(r, v);
}

void f_atan2(Expr *, int, const Node *a, Node *r)
{
    set_f(r, std::atan2(fval(a[0]), fval(a[1])));
}

// A whole number as 32 bits: floats truncated, whole numbers their low bits.
int64_t as32(const Node &n)
{
    return n.type == kFloat ? obj_trunc32(n.v.f) : obj_low32(wval(n));
}

void f_fact(Expr *, int, const Node *a, Node *r)
{
    const int64_t n = as32(a[0]);
    // Negative numbers give 0; from 66 on the 64-bit product holds 64 factors
    // of two and stays 0.
    if (n <= 0 || n >= 66) {
        set_w(r, 0);
        return;
    }
    // The product fits 64 bits up to 20; from 21 on obj_mul wraps.
    int64_t v = 1;
    for (int64_t k = n; k > 1; k--)
        v = obj_mul(v, k);
    set_w(r, v);
}

void f_random(Expr *, int, const Node *a, Node *r)
{
    // Keeps the low 16 bits with their sign, so 40000 becomes -25536.
    auto as16 = [](const Node &n) { return int32_t(int16_t(uint16_t(uint64_t(wval(n))))); };
    const int32_t lo = as16(a[0]), hi = as16(a[1]);
    // With 15 random bits and 16-bit bounds the product below is at most 65535 * 32767 =
    // 2147385345, which still fits 32 bits. For bounds 0 and 10 the largest draw gives 327670 >>
    // 15 = 9, so an upper bound above lo is not reached.
    const int32_t rnd = random_shuffled_next() & 0x7FFF;
    set_w(r, lo + (((hi - lo) * rnd) >> 15));
}

void f_abs(Expr *, int, const Node *a, Node *r)
{
    switch (a[0].type) {
    case kFloat: set_f(r, a[0].v.f < 0.0 ? -a[0].v.f : a[0].v.f); break;
    case kInt: set_w(r, a[0].v.l < 0 ? obj_neg(a[0].v.l) : a[0].v.l); break;
    default: *r = a[0]; break;
    }
}

// Looks at the lowest bit alone, after truncation: 3 and 1.9 give 127, 2 gives 0.
void f_bitfill(Expr *, int, const Node *a, Node *r)
{
    set_w(r, (wval(a[0]) & 1) ? 127 : 0);
}

void f_checksum(Expr *x, int, const Node *a, Node *r)
{
    // The symbols are looked up once, on the first call, but the object bound to holder is read
    // again on each call, since the binding can change between evaluations.
    static kiv_symbol *const holder = gensym("__sxformat__");
    static kiv_symbol *const selector = gensym("checksum");
    void *o = holder->thing;
    if (!o) {
        object_error(x, "checksum: no current object");
        set_w(r, 0);
        return;
    }
    // Stays 0 if the called method writes nothing through the pointer.
    kiv_atom_long result = 0;
    using Fn = void *(*)(void *, kiv_atom_long, kiv_atom_long, kiv_atom_long, kiv_atom_long *);
    // The type given to fn_as has to match the receiver's method exactly: three kiv_atom_long
    // arguments and a pointer for the answer. Nothing checks this at the call.
    fn_as<Fn>(getfn(o, selector))(o, as32(a[0]), as32(a[1]), as32(a[2]), &result);
    set_w(r, result);
}

// The table named by a function's argument, or false after "<fn>: need a
// table name" (the result is then W 0). A missing table counts as empty.
bool table_arg(Expr *x, const char *fn, const Node &a, TableData &t, Node *r)
{
    if (a.type != kSym) {
        object_error(x, "%s: need a table name", fn);
        set_w(r, 0);
        return false;
    }
    fetch_table(a.v.s, t);
    return true;
}

// Float bounds are refused, not truncated: the caller's result is then 0 and evaluation goes on.
bool int_bounds(Expr *x, const char *fn, const Node &lo, const Node &hi, Node *r)
{
    if (lo.type == kInt && hi.type == kInt)
        return true;
    object_error(x, "%s: boundries have to be int values", fn);
    set_w(r, 0);
    return false;
}

void f_size(Expr *x, int, const Node *a, Node *r)
{
    TableData t;
    if (table_arg(x, "size", a[0], t, r))
        set_w(r, t.count);
}

void f_sum(Expr *x, int, const Node *a, Node *r)
{
    TableData t;
    if (table_arg(x, "sum", a[0], t, r))
        set_w(r, sum32(t, 0, t.count));
}

// A bound of -1 means the end of the table. With 8 elements, -1 and 20 both give 8 and 5 stays 5;
// other negative bounds pass through and make sum32 return 0.
int64_t upper_bound(int64_t hi, kiv_atom_long count)
{
    return hi > count || hi == -1 ? count : hi;
}

void f_Sum(Expr *x, int, const Node *a, Node *r)
{
    TableData t;
    // The upper bound is exclusive: bounds 2 and 5 add elements 2, 3 and 4. The && stops at the
    // first failed check, so one message is posted, not two.
    if (table_arg(x, "Sum", a[0], t, r) && int_bounds(x, "Sum", a[1], a[2], r))
        set_w(r, sum32(t, a[1].v.l, upper_bound(a[2].v.l, t.count)));
}

void f_avg(Expr *x, int, const Node *a, Node *r)
{
    TableData t;
    // Whole division that drops the fraction: elements 1 and 2 give 3 / 2 = 1. The sum has already
    // wrapped to 32 bits before it is divided.
    if (table_arg(x, "avg", a[0], t, r))
        set_w(r, t.count > 0 ? sum32(t, 0, t.count) / t.count : 0);
}

void f_Avg(Expr *x, int, const Node *a, Node *r)
{
    TableData t;
    if (!table_arg(x, "Avg", a[0], t, r) || !int_bounds(x, "Avg", a[1], a[2], r))
        return;
    // The divisor is the distance between the bounds as given, before upper_bound adjusts the
    // second. A distance of 0 or less gives 0, which also keeps the division below from having a
    // zero divisor.
    const int64_t n = obj_sub(a[2].v.l, a[1].v.l);
    set_w(r, n <= 0 ? 0 : sum32(t, a[1].v.l, upper_bound(a[2].v.l, t.count)) / n);
}

void f_store(Expr *x, int, const Node *a, Node *r)
{
    TableData t;
    if (!table_arg(x, "store", a[0], t, r))
        return;
    if (a[1].type != kInt || a[2].type != kInt) {
        object_error(x, "store: arguments have to be integer");
        set_w(r, 0);
        return;
    }
    if (t.count > 0) {
        const int64_t i = a[1].v.l;
        // Writes land where a read with the same index looks: with 8 elements, index 9 goes to
        // element 1 and -4 to element 0. The element takes the low 32 bits.
        t.elements[i < 0 ? 0 : element_index(i, t.count)] = kiv_int32(obj_low32(a[2].v.l));
        table_dirty(a[0].v.s);
    }
    // Yields the value as passed, even when the table is empty or missing or the element kept
    // fewer bits: storing 4294967297 writes 1 and still returns 4294967297.
    set_w(r, a[2].v.l);
}

// In the order of the lookup.
const Func kFunctions[] = {
    {"min", f_min, 2},
    {"max", f_max, 2},
    {"int", f_int, 1},
    {"float", f_float, 1},
    {"pow", f_pow, 2},
    {"sqrt", f_math<d_sqrt>, 1},
    {"exp", f_math<d_exp>, 1},
    {"log10", f_math<d_log10>, 1},
    {"ln", f_math<d_log>, 1},
    {"log", f_math<d_log>, 1},
    {"sin", f_math<d_sin>, 1},
    {"cos", f_math<d_cos>, 1},
    {"tan", f_math<d_tan>, 1},
    {"asin", f_math<d_asin>, 1},
    {"acos", f_math<d_acos>, 1},
    {"atan", f_math<d_atan>, 1},
    {"atan2", f_atan2, 2},
    {"sinh", f_math<d_sinh>, 1},
    {"cosh", f_math<d_cosh>, 1},
    {"tanh", f_math<d_tanh>, 1},
    {"fact", f_fact, 1},
    {"random", f_random, 2},
    {"abs", f_abs, 1},
    {"size", f_size, 1},
    {"sum", f_sum, 1},
    {"Sum", f_Sum, 3},
    {"avg", f_avg, 1},
    {"Avg", f_Avg, 3},
    {"store", f_store, 3},
    {"checksum", f_checksum, 3},
    {"bitfill", f_bitfill, 1},
    {"round", f_math<d_round>, 1},
    {"ceil", f_math<d_ceil>, 1},
    {"floor", f_math<d_floor>, 1},
};

// The size of the argument buffer in eval_function. A new table entry with a larger arity is
// refused there when called, so raise this along with it.
constexpr int kMaxArguments = 10;

// ---- operators ----

void divide_by_zero(Expr *x)
{
    object_error(x, "divide by zero detected");
}

bool binary(Expr *x, int64_t op, const Node &a, const Node &b, Node *r)
{
    // One float operand makes arithmetic and comparisons work in floats, and the answer is a float
    // too: 1 < 2.5 gives 1.0, while 1 < 2 gives the whole number 1.
    const bool fl = a.type == kFloat || b.type == kFloat;
    switch (op) {
    case kOpAdd:
        fl ? set_f(r, fval(a) + fval(b)) : set_w(r, obj_add(wval(a), wval(b)));
        return true;
    case kOpSub:
        fl ? set_f(r, fval(a) - fval(b)) : set_w(r, obj_sub(wval(a), wval(b)));
        return true;
    case kOpMul:
        fl ? set_f(r, fval(a) * fval(b)) : set_w(r, obj_mul(wval(a), wval(b)));
        return true;
    case kOpDiv:
        if (fl) {
            double d = fval(b);
            if (d == 0.0) {
                // The message depends on the left operand: 5 / 0.0 posts it, 5.0 / 0 does not.
                // Both give 5.0.
                if (a.type != kFloat)
                    divide_by_zero(x);
                d = 1.0;
            }
            set_f(r, fval(a) / d);
        } else {
            int64_t d = wval(b);
            if (d == 0) {
                divide_by_zero(x);
                d = 1;
            }
            set_w(r, obj_div(wval(a), d));
        }
        return true;
    case kOpMod: {
        // Remainders are whole even for floats, so zero is tested after truncation: 7.9 % 2.5 is 7
        // % 2 = 1, while a divisor of 0.5 counts as 0 and posts the message.
        int64_t d = wval(b);
        if (d == 0) {
            divide_by_zero(x);
            d = 1;
        }
        set_w(r, obj_mod(wval(a), d));
        return true;
    }
    case kOpLt: fl ? set_f(r, fval(a) < fval(b)) : set_w(r, wval(a) < wval(b)); return true;
    case kOpLe: fl ? set_f(r, fval(a) <= fval(b)) : set_w(r, wval(a) <= wval(b)); return true;
    case kOpGt: fl ? set_f(r, fval(a) > fval(b)) : set_w(r, wval(a) > wval(b)); return true;
    case kOpGe: fl ? set_f(r, fval(a) >= fval(b)) : set_w(r, wval(a) >= wval(b)); return true;
    case kOpEq: fl ? set_f(r, fval(a) == fval(b)) : set_w(r, wval(a) == wval(b)); return true;
    case kOpNe: fl ? set_f(r, fval(a) != fval(b)) : set_w(r, wval(a) != wval(b)); return true;
    // The logical and bitwise rules truncate floats first, so 0.5 && 1 gives 0.
    case kOpLAnd: set_w(r, wval(a) != 0 && wval(b) != 0); return true;
    case kOpLOr: set_w(r, wval(a) != 0 || wval(b) != 0); return true;
    case kOpBAnd: set_w(r, wval(a) & wval(b)); return true;
    case kOpBOr: set_w(r, wval(a) | wval(b)); return true;
    case kOpXor: set_w(r, wval(a) ^ wval(b)); return true;
    case kOpShl: set_w(r, obj_shl(wval(a), wval(b))); return true;
    case kOpShr: set_w(r, obj_shr(wval(a), wval(b))); return true;
    // Comma, semicolon and bracket codes have no rule here and would end the evaluation.
    default:
        object_error(x, "ex_print: bad op 0x%p", reinterpret_cast<void *>(intptr_t(op)));
        return false;
    }
}

bool unary(Expr *x, int64_t op, const Node &a, Node *r)
{
    switch (op) {
    case kOpNeg: a.type == kFloat ? set_f(r, -a.v.f) : set_w(r, obj_neg(wval(a))); return true;
    case kOpBNot: set_w(r, ~wval(a)); return true;
    // A float is tested as it is, not truncated: !0.5 gives 0.
    case kOpLNot: set_w(r, a.type == kFloat ? a.v.f == 0.0 : wval(a) == 0); return true;
    default:
        object_error(x, "ex_print: bad op 0x%p", reinterpret_cast<void *>(intptr_t(op)));
        return false;
    }
}

const Node *eval(Expr *x, const Node *p, Node *r);

// For 2 + 3 * 4 the nodes are + 2 * 3 4. The left eval takes 2 and returns the * node, the right
// one takes * 3 4 and gives 12, and binary yields 14; the returned pointer is then the end node.
const Node *eval_operator(Expr *x, const Node *p, Node *r)
{
    const int64_t op = p->v.op;
    // The low 16 bits are the operator number shown in messages: 0xB0011 gives 17.
    const int place = int(op & 0xFFFF);
    if (p[1].type == kEnd) {
        object_error(x, "ex_eval: not enough nodes 1\n");
        return nullptr;
    }
    Node a{}, b{};
    const Node *q = eval(x, p + 1, &a);
    if (!q)
        return nullptr;
    if (!is_value(a)) {
        object_error(x, "ex_eval(%d): bad left type %ld", place, long(a.type));
        return nullptr;
    }
    // The three one-operand operators share this precedence and no other code has it. A
    // two-operand operator placed at the same level would lose its right operand.
    if (op_precedence(op) == op_precedence(kOpNeg))
        return unary(x, op, a, r) ? q : nullptr;
    if (q->type == kEnd) {
        object_error(x, "ex_eval: not enough nodes 2\n");
        return nullptr;
    }
    // The right side is evaluated for && and || whatever the left value was, so a store call in it
    // still takes effect.
    q = eval(x, q, &b);
    if (!q)
        return nullptr;
    if (!is_value(b)) {
        object_error(x, "ex_eval(%d): bad right type %ld", place, long(b.type));
        return nullptr;
    }
    return binary(x, op, a, b, r) ? q : nullptr;
}

const Node *eval_function(Expr *x, const Node *p, Node *r)
{
    const Func *f = p->v.fn;
    if (f->arity > kMaxArguments) {
        object_error(x, "eval_func: asking too many arguments");
        return nullptr;
    }
    Node args[kMaxArguments] = {};
    const Node *q = p + 1;
    // Arguments are evaluated left to right, each starting where the one before ended, so a later
    // one sees table writes made by an earlier one.
    for (int k = 0; k < f->arity; k++) {
        q = eval(x, q, &args[k]);
        if (!q)
            return nullptr;
    }
    // A function has no way to stop the evaluation: after posting an error it sets a result,
    // usually 0, and the walk continues.
    f->impl(x, f->arity, args, r);
    return q;
}

const Node *eval_table(Expr *x, const Node *p, Node *r)
{
    kiv_symbol *name = p->v.s;
    if (p->type == kSVar) {
        // The slot number is checked before it indexes slots. A slot that has not yet been given a
        // symbol is null and stops the evaluation.
        name = p->v.slot >= 0 && p->v.slot < kSlots ? x->slots[p->v.slot].v.s : nullptr;
        if (!name) {
            object_error(x, "no string for inlet %ld", long(p->v.slot));
            return nullptr;
        }
    }
    Node index{};
    const Node *q = eval(x, p + 1, &index);
    if (!q)
        return nullptr;
    // Fetched after the index was evaluated, so the element pointer is not held while nested calls
    // run.
    TableData t;
    // Unlike the table functions, where a missing table counts as empty, an indexed read of one
    // stops the evaluation.
    if (!fetch_table(name, t)) {
        object_error(x, "no such table \"%s\"", sym_text(name));
        return nullptr;
    }
    if (index.type != kInt && index.type != kFloat) {
        object_error(x, "bad argument for table \"%s\"", sym_text(name));
        return nullptr;
    }
    // Must come before element_index, which divides by the count.
    if (t.count == 0) {
        set_w(r, 0);
        return q;
    }
    if (index.type == kInt) {
        // A whole index of -1 yields the table's name as a symbol, which the table functions
        // accept as their argument. The float -1.0 does not; it reads from element 0.
        if (index.v.l == -1)
            set_s(r, name);
        else
            set_w(r, t.elements[element_index(index.v.l, t.count)]);
        return q;
    }
    const double f = index.v.f;
    const kiv_atom_long e = element_index(obj_trunc64(f), t.count);
    int64_t v = t.elements[e];
    // Interpolates toward the next element: with 10 and 20 at places 2 and 3, index 2.25 gives 10
    // + trunc(2.5) = 12. The last element has no neighbour and is returned unchanged.
    if (e < t.count - 1) {
        // The difference is taken in 64 bits, because two 32-bit elements can lie further apart
        // than 32 bits hold.
        const float step = float(int64_t(t.elements[e + 1]) - int64_t(t.elements[e]));
        v = obj_add(v, obj_trunc64(double(step) * (f - std::trunc(f))));
    }
    set_w(r, v);
    return q;
}

const Node *eval(Expr *x, const Node *p, Node *r)
{
    switch (p->type) {
    case kInt:
    case kFloat:
    case kSym:
        *r = *p;
        return p + 1;
    case kIVar:
    case kFVar:
    case kSymVar: {
        if (p->v.slot < 0 || p->v.slot >= kSlots) {
            object_error(x, "ex_eval: inlet number not set\n");
            return nullptr;
        }
        // The node's type, not the slot's, picks the union member to read. Whoever fills a slot
        // must therefore store in the form the program declared for it.
        const Slot &s = x->slots[p->v.slot];
        if (p->type == kIVar)
            set_w(r, s.v.l);
        else if (p->type == kFVar)
            set_f(r, s.v.f);
        else
            set_s(r, s.v.s);
        return p + 1;
    }
    case kTable:
    case kSVar:
        return eval_table(x, p, r);
    case kFunc:
        return eval_function(x, p, r);
    case kOp:
        return eval_operator(x, p, r);
    // An end node lands here too, for instance when a function has fewer arguments than its arity.
    default:
        object_error(x, "ex_eval: unexpected type %d", int(p->type));
        return nullptr;
    }
}

} // namespace

const Func *find_function(const char *name, size_t len)
{
    // The length is compared first, so name needs no terminator and memcmp stays within both
    // strings. Case matters: sum and Sum are separate entries.
    for (const Func &f : kFunctions)
        if (std::strlen(f.name) == len && std::memcmp(f.name, name, len) == 0)
            return &f;
    return nullptr;
}

bool evaluate(Expr *x)
{
    // The one failure that posts nothing.
    if (!x->program)
        return false;
    // Evaluated into a local, so a failed run leaves the previous x->result as it was.
    Node r{};
    if (!eval(x, x->program, &r))
        return false;
    x->result = r;
    return true;
}

} // namespace kivexpr
