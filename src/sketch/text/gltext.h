// The GL text object "trq_gl_text_sketch": a 3-D object keeping a text
// from atoms or a char matrix, laid out with a texture font and drawn in
// screen coordinates or in the scene.
#pragma once

#include <kiv/kiv_types.h>
#include <trqlib/trqlib.h>

#include <string>

#include "ob3d.h"
#include "text_layout.h"

struct sketch_texture_font;

struct trq_gl_text {
    kiv_object header;
    trq_ob3d *ob3d;
    kiv_symbol *mode;      // "2d", "3d" or "outline"
    kiv_atom_long screenmode, displaylist;
    kiv_symbol *fontname;
    float depth, leadscale, tracking;
    kiv_int32 layout_changed, rebuild;
    std::string *text;        // from atoms (owned)
    std::string *matrix_text; // from a char matrix (owned)
    bool from_matrix;         // the matrix text is the one drawn
    kiv_atom_long columns, rows;
    float precision;
    kiv_atom_long align, plane, floatchomp, floatplaces;
    float line_length;
    kiv_atom_long fontsize;
    void *matrix;             // the copy of the last input matrix (owned)
    sketch_texture_font *font;  // owned
    sketch_text_layout *layout; // owned
    trq_glchunk *chunks;        // collected while drawing (owned)
    kiv_atom_long slant, weight;
    float screen_override[3];
};

void trq_gl_text_init();
// The text that is drawn.
const std::string &trq_gl_text_drawn(const trq_gl_text *x);
// Runs a pending font rebuild: 0, or 'EROR' with no font.
trq_err trq_gl_text_rebuild(trq_gl_text *x);
trq_err trq_gl_text_draw(trq_gl_text *x);
