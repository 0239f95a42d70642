// The image object's named matrices: matrices of the video library, which
// are kernel objects registered in "torrel", found and called by name; a
// binding given in their place (tests) answers instead.
#include "objects/graphics/sketch_image.h"

#include <kiv/kiv_notify.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_symbol.h>

namespace {

// A "trq_matrix" registered under the name; a wrapper answers its matrix.
void *torrel_find(kiv_symbol *name)
{
    static kiv_symbol *const torrel = gensym("torrel"), *const matrix = gensym("trq_matrix"),
                             *const wrapper = gensym("trq_matrix_wrapper"), *const getmatrix = gensym("getmatrix");
    void *o = object_findregistered(torrel, name);
    if (!o || object_isnogood(o))
        return nullptr;
    if (object_classname(o) == wrapper) {
        o = object_method(o, getmatrix);
        if (!o || object_isnogood(o))
            return nullptr;
    }
    return object_classname(o) == matrix ? o : nullptr;
}

void *torrel_method(void *matrix, kiv_symbol *selector, void *arg)
{
    return object_method(matrix, selector, arg);
}

const SketchImageMatrixCalls g_torrel{torrel_find, torrel_method};
const SketchImageMatrixCalls *g_bound = nullptr;

} // namespace

const SketchImageMatrixCalls *sketch_image_matrix_library_seam()
{
    return g_bound ? g_bound : &g_torrel;
}

KIV_EXPORT void sketch_image_matrix_library_bind(const SketchImageMatrixCalls *calls)
{
    g_bound = calls;
}
