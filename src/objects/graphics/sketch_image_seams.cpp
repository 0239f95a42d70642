// Stand-ins for the image object: the outside video library's named
// matrices, which are not bound yet, so no matrix is found unless a binding
// is given in their place.
#include "objects/graphics/sketch_image.h"

namespace {
const SketchImageMatrixCalls *g_bound = nullptr;
}

const SketchImageMatrixCalls *sketch_image_matrix_library_seam()
{
    return g_bound;
}

KIV_EXPORT void sketch_image_matrix_library_bind(const SketchImageMatrixCalls *calls)
{
    g_bound = calls;
}
