// A matrix target for the context view tests: an 8 x 6 matrix registered
// under a name, and a context view not yet attached to it.
#pragma once

#include <gtest/gtest.h>

#include <kiv/kiv_symbol.h>
#include <trqlib/trqlib.h>

namespace matrixviewtest {

// Call under ASSERT_NO_FATAL_FAILURE.
inline void make_matrix_and_view(const char *name, void *&matrix, void *&view)
{
    trq_matrix_info info{};
    trq_matrix_info_default(&info);
    info.dim[0] = 8;
    info.dim[1] = 6;
    matrix = trq_object_new_imp(gensym("trq_matrix"), 1, &info);
    ASSERT_NE(matrix, nullptr);
    ASSERT_EQ(trq_object_register(matrix, gensym(name)), 0);
    view = trq_object_new_imp(gensym("trq_gl_context_view_sketch"), 0);
    ASSERT_NE(view, nullptr);
}

} // namespace matrixviewtest
