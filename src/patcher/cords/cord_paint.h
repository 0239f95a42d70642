// Painting a cord into a view and animating it: the paint-method registry,
// the default look, the typed painters, the cord's own animations and the
// curved-cord animation over every cord (cord_paint.cpp).
#pragma once

#include <kiv/kiv_jgraphics.h>

#include "patcher/cords/cord_private.h"

// What a view hands a cord to paint into.
struct kiv_cordpaintrecord {
    kiv_jgraphics *graphics;
};

// A paint function: (cord, view drawing record, highlight, mouse over).
typedef void (*kiv_cordpaintfn)(void *cord, kiv_cordpaintrecord *record, kiv_atom_long highlight,
                                kiv_atom_long mouseover);

KIV_BEGIN_DECLS
// Registers or replaces the paint method of a type. A replaced method stays
// with the cords that chose it; cords that choose afterwards take the new.
KIV_EXPORT void jpatchline_addpaintmethod(kiv_symbol *type, kiv_cordpaintfn fn, double a, double b);
// Chooses the cord's paint method by the type it carries (else its
// "defpaintmethod"); none gives the default look.
KIV_EXPORT void jpatchline_resolvepaintmethod(void *l);
KIV_EXPORT void jpatchline_startanimation(void *l, double duration);
KIV_EXPORT void jpatchline_stopanimation(void *l);
// Sends the loose end back to its box over duration, then frees the cord.
KIV_EXPORT void jpatchline_retract(void *l, double duration);
// The "patchline_curved" preference's setter (with its animation) and getter.
KIV_EXPORT void jpatchline_setcurved(kiv_atom_long on);
KIV_EXPORT kiv_atom_long jpatchline_getcurved(void);
KIV_END_DECLS

// The paint function of a registered type (null when none).
KIV_EXPORT kiv_cordpaintfn cord_paintmethod_fn(kiv_symbol *type);
// The type the cord paints as: what it carries, else its "defpaintmethod".
kiv_symbol *cord_painttype(kiv_jpatchline *l);
// The colour a typed cord paints in, and "paintcolor".
void cord_paintcolor(kiv_jpatchline *l, kiv_jrgba *c);
// The landing and wiggle of a completed connection: loose is where the
// moving end was; srcmoved when the source end was the loose one.
void cord_startlanding(kiv_jpatchline *l, kiv_cordpoint loose, bool srcmoved, double duration);
// The probe's dash pattern for the phase: its length (2 or 32).
KIV_EXPORT int cord_probedashes(unsigned phase, double *dashes);
// Frees the cord's animation record (the cord is being freed).
void cord_animation_free(kiv_jpatchline *l);
// "paint", "animate", the painters and the curved-cord preference.
void cord_paint_register(kiv_class *c);
