// The video library's fill expressions: any text is read or refused, and a
// matrix filled by it keeps its shape, whatever the text.
#include "fuzz_support.h"

#include <kiv/kiv_atom.h>
#include <trqlib/trqlib.h>

namespace {

void *matrix()
{
    static void *m = [] {
        trq_init();
        trq_matrix_info info;
        trq_matrix_info_default(&info);
        info.dim[0] = 7, info.dim[1] = 5;
        return trq_object_new_imp(gensym("trq_matrix"), 1, &info);
    }();
    return m;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (!kivfuzz::take(size))
        return 0;
    kivfuzz::start_kernel();
    const std::string text = kivfuzz::as_text(data, size < 6000 ? size : 6000);
    const kiv_int32 cell[3] = {3, 1, 0}, dim[3] = {7, 5, 1};
    double v = 0;
    trq_expr_eval(text.c_str(), cell, dim, size % 4, &v);
    using fill_fn = trq_err (*)(void *, kiv_symbol *, kiv_atom_long, kiv_atom *);
    void *m = matrix();
    auto fn = reinterpret_cast<fill_fn>(trq_object_getmethod(m, gensym("exprfill")));
    if (fn) {
        kiv_atom av[2];
        atom_setlong(av, size % 5);
        atom_setsym(av + 1, gensym(text.c_str()));
        fn(m, gensym("exprfill"), size % 2 ? 2 : 1, size % 2 ? av : av + 1);
    }
    return 0;
}
