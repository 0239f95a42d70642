// The image object "sketch_image": class start-up and the by-name image read.
#pragma once

#include <kiv/kiv_export.h>
#include <kiv/kiv_jgraphics.h>

extern "C" {
KIV_EXPORT kiv_err sketch_image_classinit(void);
// A new reference to the surface of a temporary "sketch_image" read from the
// file of that name, which the caller destroys; NULL when there is none.
KIV_EXPORT kiv_jsurface *sketch_image_surface_from_file(kiv_symbol *name);
}

// True once the outside video library's matrix calls are bound (a seam).
bool sketch_image_matrix_library_seam();
