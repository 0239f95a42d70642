// The render object: one destination (a named context view, or a matrix it
// draws into through a context view of its own), the scenegraph bound to the
// destination's name, and the drawing cycle of set-up, erase, draw and swap.
#pragma once

#include <kiv/kiv_atom.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_types.h>
#include <trqlib/trqlib.h>

#include <cstdint>

#include "ob3d.h"
#include "scenegraph.h"

// Busy bits: a drawto change is under way; the entry is for an erase or a
// coordinate conversion (the scenegraph's skip flag).
inline constexpr kiv_int32 TRQ_GL_RENDER_BUSY_DRAWTO = 0x40, TRQ_GL_RENDER_BUSY_SKIP = 0x100;

struct trq_gl_render {
    kiv_object header;
    trq_ob3d *ob3d;
    kiv_atom_long uicache;
    kiv_int32 dest_width, dest_height;
    float erase_color[4];
    kiv_int32 report;            // the "couldn't get context" message is still due
    kiv_symbol *bindsym;         // "trq_r3nd3r_" + drawto; null until made
    void *view;                  // the context view drawn through
    void *dest_matrix;           // set when the view is the render's own
    kiv_symbol *drawto;
    kiv_symbol *shared_context;
    kiv_int32 busy;
    float point_atten[3];
    float point_fade;
    kiv_atom_long verbose;
    kiv_symbol *primitive;
    kiv_atom_long geom_rows;
    kiv_int32 explicit_drawto;
    kiv_atom_long high_res;
    char in_setup, first_frame, rebuild;
    kiv_atom_long is_sketch;
    kiv_atom_long hide_implicit;
    void *worldnode;
    uint64_t patcher_serial;   // of the patcher that held it at creation
};

// Registers the class (once): 0.
trq_err trq_gl_render_init();

void *trq_gl_render_new(kiv_symbol *classname, kiv_atom_long ac, kiv_atom *av);
void trq_gl_render_free(trq_gl_render *x);
trq_gl_scenegraph *trq_gl_render_getscenegraph(trq_gl_render *x);
trq_err trq_gl_render_make(trq_gl_render *x);
void trq_gl_render_uniquename(trq_gl_render *x);
kiv_err trq_gl_render_drawto(trq_gl_render *x, void *attr, kiv_atom_long ac, kiv_atom *av);
kiv_err trq_gl_render_high_res(trq_gl_render *x, void *attr, kiv_atom_long ac, kiv_atom *av);
void trq_gl_render_find_implicit(trq_gl_render *x);
trq_err trq_gl_render_make_context(trq_gl_render *x);
void trq_gl_render_finish(trq_gl_render *x);
void trq_gl_render_tell_offscreen(trq_gl_render *x);
void *trq_gl_render_notify(trq_gl_render *x, kiv_symbol *sender_name, kiv_symbol *message, void *sender,
                           void *data);

// The cycle.
trq_err trq_gl_render_setup(trq_gl_render *x);
trq_err trq_gl_render_enter(trq_gl_render *x);
trq_err trq_gl_render_leave(trq_gl_render *x);
trq_err trq_gl_render_reshape(trq_gl_render *x);
trq_err trq_gl_render_erase(trq_gl_render *x);
trq_err trq_gl_render_drawclients(trq_gl_render *x, kiv_symbol *s, kiv_atom_long ac, kiv_atom *av);
trq_err trq_gl_render_drawswap(trq_gl_render *x);
trq_err trq_gl_render_swap(trq_gl_render *x);
trq_err trq_gl_render_sketchswap(trq_gl_render *x);
trq_err trq_gl_render_swapcontext(trq_gl_render *x);
trq_err trq_gl_render_drawscenegraph(trq_gl_render *x, kiv_int32 filter, kiv_int32 layer);
trq_err trq_gl_render_worldtoscreen(trq_gl_render *x, kiv_symbol *s, kiv_atom_long ac, kiv_atom *av, kiv_atom *rv);
trq_err trq_gl_render_screentoworld(trq_gl_render *x, kiv_symbol *s, kiv_atom_long ac, kiv_atom *av, kiv_atom *rv);
