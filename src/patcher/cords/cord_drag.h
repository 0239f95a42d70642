// What a view does with a cord it drags by one loose end: moving that end,
// letting it go, attaching it at once, and what a replacement cord copies
// from the cord it replaces (its paint type, the pin it was picked up from,
// its watchpoint).
#pragma once

#include <kiv/kiv_atom.h>

struct kiv_symbol;

KIV_BEGIN_DECLS
// Sets point index of the cord's path (out of range: the last point), kept
// straight by the cord's "straightthresh": 0, or -1 when it has no points.
KIV_EXPORT kiv_err jpatchline_setendpoint(void *l, kiv_atom_long index, double x, double y);
// Lets a dragged cord's loose end go back to its box over ms milliseconds
// (0: at once); the cord is freed when it lands.
KIV_EXPORT void jpatchline_enddrag(void *l, double ms);
// Attaches the loose end at the box's pin at once (the wiggle time from the
// "wiggletime" preference inside a mouse event): 0, or non-zero when refused.
KIV_EXPORT kiv_err jpatchline_reattach(void *l, void *box, kiv_atom_long pin);
// The paint type the cord's source defines (null when none).
KIV_EXPORT struct kiv_symbol *jpatchline_getpaintmethod(void *l);
// The pin number a view recorded for the end it picked the cord up at (-1
// when unset).
KIV_EXPORT kiv_int32 jpatchline_getendindex(void *l);
KIV_EXPORT void jpatchline_setendindex(void *l, kiv_int32 index);
// The cord's watchpoint id and flags (both 0 without one).
KIV_EXPORT void jpatchline_getprobeflags(void *l, kiv_atom_long *id, kiv_atom_long *flags);
KIV_END_DECLS
