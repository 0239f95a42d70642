// The stroke commands: a stroke object collects points between
// "beginstroke" and "endstroke", which draws it.
#include <kiv/kiv_atom.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_symbol.h>

#include "sketch.h"
#include "sketch_symbols.h"

// Ends a current stroke first; "basic2d" makes a ribbon, any other style
// (or none) a line strip.
void sketch_beginstroke(t_sketch *x, kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    static kiv_symbol *const s_basic2d = gensym("basic2d");
    if (x->stroke)
        sketch_endstroke(x, sketch_syms().endstroke, 0, nullptr);
    const bool ribbon = ac > 0 && atom_gettype(av) == KIV_A_SYM && atom_getsym(av) == s_basic2d;
    const SketchSymbols &s = sketch_syms();
    x->stroke = object_new(s.nobox, ribbon ? s.sketch_stroke_basic2d : s.sketch_stroke_line);
}

// Draws the current stroke through the drawing prologue, then frees it. A
// sketch without a target draws nothing.
void sketch_endstroke(t_sketch *x, kiv_symbol *, kiv_atom_long, kiv_atom *)
{
    if (!x->stroke)
        return;
    if (sketch_drawing_prologue(x))
        object_method_typed(x->stroke, sketch_syms().endstroke, 0, nullptr, nullptr);
    object_free(x->stroke);
    x->stroke = nullptr;
}

// Hands "strokepoint" and "strokeparam" on to the current stroke unchanged.
void sketch_strokepoint(t_sketch *x, kiv_symbol *s, kiv_atom_long ac, kiv_atom *av)
{
    if (x->stroke)
        object_method_typed(x->stroke, s, ac, av, nullptr);
}
