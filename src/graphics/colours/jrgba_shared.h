// For the rooms that colour toolkit objects themselves (popup menus): jrgba
// as the toolkit's packed 0xAARRGGBB, and interface colours by name.
#pragma once

#include <kiv/kiv_jgraphics.h>

extern "C" {

// Each channel limited to 0 ... 1 and rounded to 8 bits (NaN gives 0).
KIV_EXPORT kiv_uint32 *jrgba_to_colour(kiv_uint32 *out, const kiv_jrgba *c);
// The packed colour as four channels of 0 ... 1.
KIV_EXPORT kiv_jrgba *jrgba_frompacked(kiv_jrgba *out, kiv_uint32 packed);
// The interface colour's first colour in packed form, or 0 (out untouched)
// for a name that is no interface colour.
KIV_EXPORT kiv_uint32 jcolor_getpackedcolour(kiv_symbol *name, kiv_uint32 *out);
}
