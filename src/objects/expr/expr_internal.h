// The expression language shared by the "expr" box, expr_new/expr_eval and
// the "if" box: node and slot records, the compiler and the evaluator.
//
// A compiled program is a flat array of nodes in prefix order (an operator,
// then its left operand's nodes, then its right operand's; a function, then
// its arguments' nodes; a table, then its index's nodes), ended by an end
// node. The evaluator walks it recursively; the nesting depth is bounded by
// the text's length, which the compiler caps.
#pragma once

#include <kiv/kiv_object.h>
#include <kiv/kiv_types.h>

#include <cstdint>

namespace kivexpr {

// Node types (the numbers appear in messages).
enum : int32_t {
    kEnd = 0,
    kInt = 1,
    kFloat = 2,
    kOp = 3,
    kName = 4,    // compilation only
    kTable = 5,
    kFunc = 6,
    kSym = 7,
    kSymVar = 8,  // "$sN" inside double quotes
    kParen = 9,   // compilation only
    kBracket = 16, // compilation only
    kIVar = 17,
    kFVar = 18,
    kSVar = 19,   // a table named by a symbol slot
    kSigVar = 20,
};

// Operator codes: precedence x 65536 + operator number.
enum : int64_t {
    kOpSemi = 0x10001,
    kOpComma = 0x20002,
    kOpLOr = 0x30003,
    kOpLAnd = 0x40004,
    kOpBOr = 0x50005,
    kOpXor = 0x60006,
    kOpBAnd = 0x70007,
    kOpNe = 0x80008,
    kOpEq = 0x80009,
    kOpGe = 0x9000A,
    kOpGt = 0x9000B,
    kOpLe = 0x9000C,
    kOpLt = 0x9000D,
    kOpShr = 0xA000E,
    kOpShl = 0xA000F,
    kOpSub = 0xB0010,
    kOpAdd = 0xB0011,
    kOpMod = 0xC0012,
    kOpDiv = 0xC0013,
    kOpMul = 0xC0014,
    kOpNeg = 0xD0015,
    kOpBNot = 0xD0016,
    kOpLNot = 0xD0017,
    kOpRBracket = 0xE0018,
    kOpLBracket = 0xE0019,
    kOpRParen = 0xE001A,
    kOpLParen = 0xE001B,
};

inline int op_precedence(int64_t code)
{
    return int(code >> 16);
}

struct Node;
struct Expr;

// A library function: evaluated arguments in, one value out.
using FuncImpl = void (*)(Expr *x, int argc, const Node *argv, Node *result);
struct Func {
    const char *name;
    FuncImpl impl;
    int arity;
};

// The unit of the token list and of the program: 16 bytes.
struct Node {
    union {
        int64_t l;
        double f;
        kiv_symbol *s;
        int64_t op;
        const Func *fn;
        int64_t slot;  // 0 to 8
        int64_t index; // group opener: index of its closer; name: text offset and length
    } v;
    int32_t type;
};
static_assert(sizeof(Node) == 16, "a node is 16 bytes");

// Declared slot types (0 none); kSlotWhole is set by expr_eval for slots
// past the count it was given.
enum : int32_t { kSlotNone = 0, kSlotWhole = 1 };

struct Slot {
    union {
        int64_t l;
        double f;
        kiv_symbol *s;
    } v;
    int32_t type; // kSlotNone, kIVar, kFVar, kSVar, kSigVar or kSlotWhole
};

constexpr int kSlots = 9;
// Longest expression text, its terminator not counted.
constexpr int kMaxText = 255;

// An "expr" instance; objects made by expr_new have no outlet.
struct Expr {
    kiv_object ob;
    void *outlet;
    Node *program;
    Slot slots[kSlots];
    Node result;
};

// Compiles text into x->program, setting the slots' declared types: 0, or 1
// after the reason was posted against x (no program kept). At most kMaxText
// characters of the text are read.
int compile(Expr *x, const char *text);

// Evaluates the program into x->result: false after an error was posted.
bool evaluate(Expr *x);

// The function table, searched by exact name; null when absent.
const Func *find_function(const char *name, size_t len);

// Posts each node from n to the end of the list on its own line, then an
// empty line; names are read from the compiled text.
void print_tokens(const Node *n, const char *text);

// The class of "expr" instances (made by the class-init).
kiv_class *expr_class();

} // namespace kivexpr
