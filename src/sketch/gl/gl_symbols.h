// The symbols the engine's GL parts compare by pointer, made by
// trq_gl_classes_init.
#pragma once

#include <kiv/kiv_types.h>

// This list is the single source of the names: the struct below expands it once, turning for
// example X(draw) into the field kiv_symbol *draw. A name added here therefore gets its field
// without further edits, and has to be a valid C++ identifier.
#define TRQ_GL_SYMBOLS(X)                                                                                          \
    X(fbo)                                                                                                         \
    X(setup) X(draw) X(drawto) X(ob3d_draw) X(get_ob3d) X(ob3d_ui) X(trq_gl_render_sketch) X(render_ptr)           \
    X(get_render_ptr) X(draw_chunk) X(get_chunk) X(ignore_textures) X(ignore_normals) X(ignore_colors)            \
    X(ignore_edges) X(getoffset) X(getoffsetcount) X(dest_closing) X(trq_gl_texture_sketch) X(trq_gl_cubemap)     \
    X(bind_texture) X(none) X(capturing) X(shared_context) X(shader_bound) X(bind) X(unbind) X(begin_capture)     \
    X(end_capture) X(capture) X(this_is_the_trq_class3d) X(trq_gl_shader) X(trq_gl_material) X(trq_glchunk)       \
    X(rebuild_geometry) X(set_projection) X(set_modelview) X(update) X(worldpos) X(worldrot) X(worldscale) X(add) \
    X(multiply) X(screen) X(exclusion) X(colorblend) X(alphablend) X(coloradd) X(alphaadd) X(nobox) X(atomarray)  \
    X(typedmess) X(dim) X(type) X(flip) X(fsaa)

struct trq_gl_symbols {
#define TRQ_GL_SYM_FIELD(n) kiv_symbol *n;
    // Expands to one pointer field per listed name, in list order. The helper macro is undefined
    // straight after, so that it doesn't leak into files that include this header.
    TRQ_GL_SYMBOLS(TRQ_GL_SYM_FIELD)
#undef TRQ_GL_SYM_FIELD
};

// Null fields until trq_gl_classes_init has run.
const trq_gl_symbols &trq_gl_syms();
