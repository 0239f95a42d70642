// What the render object's files share: the symbols they compare and send,
// and two small conversions.
#pragma once

#include <kiv/kiv_symbol.h>
#include <kiv/kiv_types.h>
#include <trqlib/trqlib.h>

#define TRQ_RENDER_SYMBOLS(X)                                                                                        \
    X(nothing) X(drawto) X(allow_hi_res) X(prepare) X(getfreed) X(trq_gl_context_view_sketch) X(trq_matrix)         \
    X(attach) X(getinfo) X(set_frame) X(close) X(getoffscreentex) X(setoffscreentex) X(render_ptr) X(rebuilding)    \
    X(willfree) X(dest_closing) X(freeing) X(release_implicit) X(reshape) X(clearbuffers) X(mouseout)              \
    X(mouseidleout) X(get_mouse_info) X(mouse) X(mouseidle) X(do_ui) X(update) X(shared_context) X(get_frame)       \
    X(make_current) X(swap) X(leave) X(is_valid) X(setup) X(draw) X(init) X(leavecontext) X(nobox)

namespace trq_render {

struct Syms {
#define TRQ_RENDER_SYM_FIELD(n) kiv_symbol *n;
    TRQ_RENDER_SYMBOLS(TRQ_RENDER_SYM_FIELD)
#undef TRQ_RENDER_SYM_FIELD
    kiv_symbol *tri_grid, *t_sketch, *atomarray_class;
};

const Syms &S();
void *word(kiv_atom_long v);
// A method's pointer-size answer read as an error code.
trq_err answer(void *r);

} // namespace trq_render
