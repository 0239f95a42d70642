// The text commands.
#include "sketch.h"

void sketch_text(t_sketch *, kiv_symbol *, kiv_atom_long, kiv_atom *) {}
void sketch_textalign(t_sketch *, kiv_symbol *, kiv_atom_long, kiv_atom *) {}

kiv_err sketch_gettextinfo(t_sketch *, kiv_symbol *, kiv_atom_long, kiv_atom *, kiv_atom *)
{
    return 0;
}

void sketch_font(t_sketch *, kiv_symbol *, kiv_atom_long, kiv_atom *) {}
void sketch_fontsize(t_sketch *, kiv_symbol *, kiv_atom_long, kiv_atom *) {}
