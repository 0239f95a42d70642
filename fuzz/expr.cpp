// The expression compiler and evaluator: any text compiles or is refused with
// a message, and a compiled program evaluates or fails cleanly, its slots
// filled from the input and two named tables bound.
#include "fuzz_support.h"

#include <kiv/kiv_atom.h>
#include <kiv/kiv_class.h>
#include <kiv/kiv_expr.h>
#include <kiv/kiv_object.h>

#include "kernel/objects/class_private.h"

#include <cmath>
#include <limits>

namespace {

struct TableData {
    kiv_object ob;
    kiv_int32 *values;
    kiv_atom_long count;
};

void *td_gettabhandle(TableData *x, kiv_int32 ***h)
{
    *h = &x->values;
    return nullptr;
}

void *td_getsize(TableData *x, kiv_atom_long *n)
{
    *n = x->count;
    return nullptr;
}

kiv_int32 g_values[5] = {0, 10, -2147483647 - 1, 2147483647, 7};

void bind_tables()
{
    static bool bound = [] {
        kiv_class *c = class_new("tabledata", nullptr, nullptr, sizeof(TableData), nullptr, 0);
        class_addmethod(c, kmeth(td_gettabhandle), "gettabhandle", KIV_A_CANT, 0);
        class_addmethod(c, kmeth(td_getsize), "getsize", KIV_A_CANT, 0);
        class_register(nullptr, c);
        auto *t = static_cast<TableData *>(object_alloc(c));
        t->values = g_values;
        t->count = 5;
        gensym("t")->thing = &t->ob;
        auto *e = static_cast<TableData *>(object_alloc(c));
        gensym("e")->thing = &e->ob;
        return true;
    }();
    (void)bound;
}

// A slot value of the declared type, chosen by an input byte.
kiv_atom slot_value(int16_t type, uint8_t pick)
{
    static const double floats[] = {0.0, -0.0, 1.5, -2.5, 1e300, -9.3e18,
                                    std::numeric_limits<double>::infinity(),
                                    -std::numeric_limits<double>::infinity(),
                                    std::numeric_limits<double>::quiet_NaN()};
    static const kiv_atom_long longs[] = {0, 1, -1, 7, 65, INT64_MIN, INT64_MAX, 3000000000};
    static const char *const names[] = {"t", "e", "missing"};
    kiv_atom a;
    switch (type) {
    case KIV_EXPR_SLOT_FLOAT: atom_setfloat(&a, floats[pick % 9]); break;
    case KIV_EXPR_SLOT_SYMBOL: atom_setsym(&a, gensym(names[pick % 3])); break;
    default: atom_setlong(&a, longs[pick % 8]); break;
    }
    return a;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (!kivfuzz::take(size))
        return 0;
    bind_tables();
    // the compiler reads 255 characters; a little more tries the cut
    const std::string text = kivfuzz::as_text(data, size < 300 ? size : 300);
    kiv_atom a;
    atom_setsym(&a, gensym(text.c_str()));
    kiv_atom types[9] = {};
    void *x = expr_new(1, &a, types);
    if (!x)
        return 0;
    kiv_atom slots[9];
    for (int k = 0; k < 9; k++)
        slots[k] = slot_value(types[k].type, size > size_t(k) ? data[k] : 0);
    kiv_atom r{};
    expr_eval(x, 9, slots, &r);
    expr_eval(x, kiv_atom_long(size % 10), slots, &r);
    expr_eval(x, 9, slots, &r);
    freeobject(x);
    return 0;
}
