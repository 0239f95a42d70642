// The fill calls of the drawing layer and the tests (the fill record and the
// calls other rooms make are in fill_shared.h); no toolkit types.
#pragma once

#include <kiv/kiv_jfill.h>

#include "graphics/fills/fill_shared.h"

extern "C" {

// Reads a fill dictionary (NULL: black, no gradient, no points; nothing else
// is changed). Without two usable points ("pt1" and "pt2" of two numbers
// each) the points come from "angle".
KIV_EXPORT void fill_fromdictionary(kiv_dictionary *d, kiv_jfill *f);
// The colour of the gradient from color1 to color2 at position, to 8 bits a
// channel; the proportion and the autogradient factor play no part.
KIV_EXPORT void fill_colorat(const kiv_jfill *f, double position, kiv_jrgba *out);
// Changes the fill's colours (color1 and color2 of a gradient, else color) by
// a dictionary of modifiers (see jgraphics_attr_setfill_transformed).
KIV_EXPORT void fill_modify(kiv_jfill *f, kiv_dictionary *modifiers);

// The fill as the context's source over rect (only its size is used): the
// gradient pattern, whose creation reference the caller releases, or NULL
// for a solid colour. g may be NULL.
KIV_EXPORT kiv_jpattern *jgraphics_set_source_fill(kiv_jgraphics *g, const kiv_jfill *f, const kiv_rect *rect);
// Fills the rectangle with the fill as jgraphics_attr_fillrect does.
KIV_EXPORT void jgraphics_fillrect_with(kiv_jgraphics *g, const kiv_jfill *f, const kiv_rect *area);
// A linear pattern from (w pt1.x, h pt1.y) to (w pt2.x, h pt2.y) with the two
// colours at 0 and 1, and the middle colour moved to the proportion (limited
// to 0 ... 1) unless it is 0.5. One reference, the caller's.
KIV_EXPORT void jgraphics_fill_gradient_from_points(const kiv_jrgba *start, const kiv_jrgba *end, kiv_pt pt1,
                                                    kiv_pt pt2, double proportion, const kiv_rect *rect,
                                                    kiv_jpattern **out);
// The same, across the rectangle from edge to edge at the angle (0 left to
// right, 90 bottom to top).
KIV_EXPORT void jgraphics_fill_gradient_from_angle(const kiv_jrgba *start, const kiv_jrgba *end, double proportion,
                                                   double angle, const kiv_rect *rect, kiv_jpattern **out);
// Adds the gradient's colour at 0.5 as a stop at the proportion; only
// gradients with stops are changed.
KIV_EXPORT void jpattern_set_proportion(kiv_jpattern *p, double proportion);

// Appends each entry of the fill dictionary to d under the attribute's name,
// an underscore and the entry's key, in the fill's order.
KIV_EXPORT void fill_appendentries(kiv_dictionary *fill, kiv_symbol *attrname, kiv_dictionary *d);
// The same for the object's fill attribute, read under its attribute lock;
// nothing when its value is no fill dictionary.
KIV_EXPORT void fill_appendattrentries(void *x, kiv_symbol *attrname, kiv_dictionary *d);
// The same (the name other parts of the program use).
KIV_EXPORT void fill_flattendictionary(kiv_dictionary *src, kiv_symbol *attrname, kiv_dictionary *dest);
// Sets each entry of the object's "bgfillcolor" fill that d holds as
// "bgfillcolor_" followed by its key; the fill then is the object's own.
KIV_EXPORT void fill_applyentries(void *x, kiv_dictionary *d);

// Records the class attribute's own accessor ("get" or "set") as a pointer
// attribute-attribute of that name, before styled accessors replace it: only
// when it differs from the attribute's default accessor, none is recorded
// yet and the attribute has no set filter. 0, or -1 for no such attribute.
KIV_EXPORT kiv_err class_attr_keepaccessor(kiv_class *c, kiv_symbol *attrname, kiv_symbol *which);
}

namespace kiv::graphics {
// The live dictionary an object atom holds, or null.
kiv_dictionary *dictionary_in_atom(const kiv_atom *a);
} // namespace kiv::graphics
