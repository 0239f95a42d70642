// Colour conversions of the drawing layer and the tests: jrgba to and from
// the toolkit's packed 0xAARRGGBB, hex text, and interface colours by name
// (those other rooms use are in jrgba_shared.h).
#pragma once

#include <kiv/kiv_jgraphics.h>

#include "graphics/colours/jrgba_shared.h"

extern "C" {

// Each channel limited to 0 ... 1 and rounded to 8 bits (NaN gives 0).
KIV_EXPORT kiv_uint32 *jrgba_components_to_colour(kiv_uint32 *out, double red, double green, double blue,
                                                  double alpha);
// "RRGGBB" in upper case, in a buffer of the calling thread that the next
// call overwrites; the second argument is not used.
KIV_EXPORT const char *jrgba_to_hexstring(const kiv_jrgba *c, kiv_atom_long ignored);
// Both colours of the entry (the second only when it has one); returns the
// last one written, or 0 for an unknown name.
KIV_EXPORT kiv_uint32 jcolor_getargbpair(kiv_symbol *name, kiv_uint32 *first, kiv_uint32 *second);
}

namespace kiv::graphics {

// The toolkit's float-alpha rule: 0 at or below 0 (and for NaN), 255 at or
// above 1, else trunc(alpha x 255.996) in single precision.
unsigned char float_alpha_byte(double alpha);

} // namespace kiv::graphics
