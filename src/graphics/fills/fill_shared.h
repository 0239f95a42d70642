// For the rooms that paint, save or show fills themselves (drawing objects,
// the box writer): the fill read from a fill dictionary, and the fill calls
// they make. No toolkit types.
#pragma once

#include <kiv/kiv_jfill.h>

extern "C" {

// A fill read from a fill dictionary: a plain value, filled anew for each use.
typedef struct kiv_jfill {
    unsigned char gradient; // 0 solid colour, else a gradient
    unsigned char points;   // 1 when pt1 and pt2 were given rather than an angle
    kiv_pt pt1, pt2;        // relative to the filled rectangle
    double angle;           // degrees
    double proportion;      // where the middle colour sits; 0.5 leaves it
    kiv_jrgba color1, color2;
    kiv_jrgba color;        // the solid colour
    double autogradient;    // when not 0, the context route's end colour is color1 scaled by it
} kiv_jfill;

// Appends "type", "color", "color1", "color2", "angle", "proportion",
// "autogradient" and, when the points were given, "pt1" and "pt2".
KIV_EXPORT void fill_todictionary(const kiv_jfill *f, kiv_dictionary *d);
// Reads the object's fill attribute under its attribute lock. 0, or -1 when
// the attribute gives no value (f then holds the missing fill).
KIV_EXPORT kiv_err object_attr_getfillspec(void *x, kiv_symbol *attrname, kiv_jfill *f);
}

namespace kiv::graphics {
// The getter of "N_dictionary" attributes (a styled getter too).
kiv_method fill_dictattr_getter();
} // namespace kiv::graphics
