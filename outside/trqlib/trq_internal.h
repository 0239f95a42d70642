// What the library's files share: its symbols, the kernel's codes as the
// library's, and the interfaces of classes.
#pragma once

#include <trqlib/trqlib.h>

#include <kiv/kiv_symbol.h>

#include <cstddef>
#include <vector>

namespace trq {

template <typename F> kiv_method meth(F f)
{
    return reinterpret_cast<kiv_method>(f);
}

struct Syms {
    kiv_symbol *torrel, *empty, *decorator;
};
const Syms &syms();

// A kernel result as the library's: 0 stays 0.
trq_err from_kernel(kiv_err r);

// The object that answers for x's class when it lacks the message s: the
// first interface whose object answers, else the first live interface
// object. Null when the class has no interface or no live one.
void *interface_for_message(void *x, kiv_symbol *s);
// x when it has the attribute, else the first interface object that has it,
// else x.
void *attr_holder(void *x, kiv_symbol *name);

// ---- matrices ----

// Element kinds: 1 char, 2 long, 3 float32, 4 float64, 0 none; their sizes.
int elem_kind(kiv_symbol *type);
size_t elem_size(int kind);
// A value as a char cell: clamp(v, 0, 1) x 255 rounded (NaN gives 0).
unsigned char to_char(double v);
bool matrix_is(void *o);
trq_err matrix_class_init();
trq_err matrix_wrapper_class_init();
trq_err anim_node_class_init();
trq_err linklist_class_init();
// Premultiplied pixels (blue, green, red, alpha bytes) into 4-plane char
// cells alpha, red, green, blue of straight colour.
void unpremultiply_into(const unsigned char *px, kiv_int32 stride, kiv_int32 pixelstride, kiv_int32 w, kiv_int32 h,
                        unsigned char *cells, size_t rowstride);

// An expression compiled into a program for a stack.
struct Expr {
    struct Op {
        int code;
        double value;
    };
    std::vector<Op> ops;
    size_t depth = 0; // the most values on the stack
};
bool expr_compile(const char *text, Expr &out);
double expr_run(const Expr &e, const kiv_int32 *cell, const kiv_int32 *dim, kiv_int32 count);

} // namespace trq
