// Seams of the drawing object: parts it uses that are not built yet.
#pragma once

#include <kiv/kiv_jgraphics.h>

// A new image surface read from the image file of that name (found along the
// search path), which the caller destroys; NULL when there is none. Stands in
// for a temporary "sketch_image" made from the name until that class lands.
kiv_jsurface *mgraphics_image_from_name_seam(kiv_symbol *name);
