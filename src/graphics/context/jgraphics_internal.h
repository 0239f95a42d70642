// Calls of the drawing interface for the drawing layer's own rooms and the
// tests; those other rooms make are in jgraphics_shared.h. No toolkit types.
#pragma once

#include <kiv/kiv_jgraphics.h>

#include "graphics/context/jgraphics_shared.h"

extern "C" {
// The shared checkerboard pattern: made if there is none yet, and let go of.
KIV_EXPORT void jgraphics_shared_pattern_create(void);
KIV_EXPORT void jgraphics_shared_pattern_free(void);
// The largest side of a new image surface: set (at least 1).
KIV_EXPORT void jgraphics_image_surface_set_size_cap(kiv_int32 cap);

// ---- image files, resources and toolkit glue ----

// The surface as base64 text of a PNG in a new block (sysmem_freeptr),
// NUL-terminated; *length counts the NUL. Both NULL and 0 when nothing could
// be written.
KIV_EXPORT void jgraphics_image_surface_encode(kiv_jsurface *s, char **text, kiv_atom_long *length);
// The library's own module handle, for its resources.
KIV_EXPORT void *jgraphics_resource_module(void);
}
