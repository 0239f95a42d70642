// Stand-ins for the image object: the outside video library's named matrices,
// which are not bound yet, so no matrix is ever found.
#include "graphics/objects/sketch_image.h"

bool sketch_image_matrix_library_seam()
{
    return false;
}
