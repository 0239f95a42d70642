// The render cycle: set-up of the destination's context, enter and leave,
// reshape, erase with trails, drawing the scenegraph, the public drawing
// messages, presenting, and the world and window conversions.
#include <GL/gl.h>
#include <GL/glu.h>

#include <kiv/kiv_atom.h>
#include <kiv/kiv_notify.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_systhread.h>

#include <algorithm>
#include <cassert>

#include "gl_context.h"
#include "render.h"
#include "render_parts.h"

using namespace trq_render;

namespace {

// Takes a render object through its drawing cycle, from making its view's context current to
// presenting the picture. Set-up finds or makes the view, enter adds the scenegraph's preparation
// of the frame, and each successful enter is closed by a leave. On a first frame set-up itself
// erases and swaps, which leads back into enter and set-up; the in_setup flag makes that inner
// call return at once. Calls out to the view or its listeners may clear x->view, so it is tested
// again after many of them.
bool is_nothing(kiv_symbol *s)
{
    return !s || s == S().nothing || !s->name || !*s->name;
}

// 0 when the view's context is current and ready, else 1 or 2.
trq_err make_current(trq_gl_render *x)
{
    return answer(trq_object_method_imp(x->view, S().make_current, 0));
}

void read_frame(trq_gl_render *x)
{
    kiv_int32 frame[4] = {0, 0, 0, 0};
    trq_object_method_imp(x->view, S().get_frame, 4, &frame[0], &frame[1], &frame[2], &frame[3]);
    // Only the size is kept; the first two values, the frame's position, are dropped.
    x->dest_width = frame[2];
    x->dest_height = frame[3];
}

// Entered for an erase or a conversion: the scenegraph sets up the frame
// without updating the scene.
trq_err enter_skipping(trq_gl_render *x)
{
    // The bit is up only around the enter call and comes down even when that fails, so a later
    // ordinary draw is not taken for a skipping one.
    x->busy |= TRQ_GL_RENDER_BUSY_SKIP;
    const trq_err e = trq_gl_render_enter(x);
    x->busy &= ~TRQ_GL_RENDER_BUSY_SKIP;
    return e;
}

// Lays the erase colour over the old picture instead of clearing it, so earlier frames fade. With
// alpha 0.1 and a black erase colour, a white pixel falls to 0.9, then to 0.81.
void trails(const float *c)
{
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    // Maps the whole viewport to 0 to 100 both ways, so the polygon covers it at any size.
    gluOrtho2D(0, 100, 100, 0);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_LIGHTING);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glColor4f(c[0], c[1], c[2], c[3]);
    glBegin(GL_POLYGON);
    glVertex2f(0, 0);
    glVertex2f(100, 0);
    glVertex2f(100, 100);
    glVertex2f(0, 100);
    glEnd();
    glDisable(GL_BLEND);
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    // Depth alone is cleared; the colour buffer has to survive for the fade.
    glClear(GL_DEPTH_BUFFER_BIT);
}

// Three floats as a new atom array in the return atom, when one is given.
void give_point(const float *p, kiv_atom *rv)
{
    if (!rv)
        return;
    kiv_atom atoms[3];
    for (int i = 0; i < 3; i++)
        atom_setfloat(&atoms[i], p[i]);
    void *array = object_new(S().nobox, S().atomarray_class, word(3), atoms);
    atom_setobj(rv, array);
}

} // namespace

trq_err trq_gl_render_setup(trq_gl_render *x)
{
    // the engine draws on the main thread only
    assert(systhread_ismainthread());
    if (!x)
        return TRQ_ERR_INVALID_PTR;
    // Reached again through reshape, erase and enter while the outer call is still working.
    // Returning 0 lets the inner erase go on with the view already made.
    if (x->in_setup)
        return 0;
    if (!x->is_sketch)
        if (void *holder = S().t_sketch->thing)
            object_method(holder, S().leavecontext);
    x->in_setup = 1;
    if (is_nothing(x->drawto))
        trq_gl_render_find_implicit(x);
    bool made = false;
    if (!x->view) {
        if (trq_err e = trq_gl_render_make_context(x)) {
            // Every way out must lower the flag; left up, it would make each later set-up return 0
            // without doing anything.
            x->in_setup = 0;
            return e;
        }
        // the view's setter rebuilds its context even for the same name, and
        // the rebuild would end this binding at once
        if (!x->dest_matrix && trq_attr_getsym(x->view, S().shared_context) != x->shared_context)
            trq_attr_setsym(x->view, S().shared_context, x->shared_context);
        if (x->view)
            trq_attr_setlong(x->view, S().allow_hi_res, x->high_res);
        // a view that let go of its context while taking them tells so
        if (!x->view) {
            x->in_setup = 0;
            return TRQ_ERR_GENERIC;
        }
        read_frame(x);
        made = true;
    }
    // The view is told to reshape before its context is made current, and the request is then used
    // up.
    if (x->rebuild)
        trq_object_method_imp(x->view, S().reshape, 0);
    x->rebuild = 0;
    if (make_current(x) != 0) {
        x->in_setup = 0;
        return TRQ_ERR_GENERIC;
    }
    // Erases and presents twice. In a double-buffered view the first swap brings the other buffer
    // to the back, and the second round clears that one too.
    if (made || x->first_frame) {
        x->first_frame = 0;
        trq_gl_render_tell_offscreen(x);
        trq_gl_render_reshape(x);
        trq_gl_render_swapcontext(x);
        if (x->view)
            make_current(x);
        trq_gl_render_reshape(x);
        trq_gl_render_swapcontext(x);
    }
    // Sent only for a view made in this call, and after the first erase. A listener may drop the
    // view, yet set-up still returns 0, which is why callers test x->view as well as the result.
    if (made)
        trq_object_notify(x, S().init, nullptr);
    if (x->view)
        trq_gl_report_error_for(x, "setup");
    x->in_setup = 0;
    return 0;
}

trq_err trq_gl_render_enter(trq_gl_render *x)
{
    // Refused while the destination is being changed. On any error nothing has been entered, so
    // the caller must not call leave.
    if (x->busy & TRQ_GL_RENDER_BUSY_DRAWTO)
        return TRQ_ERR_GENERIC;
    if (trq_gl_render_setup(x) != 0 || !x->view)
        return TRQ_ERR_GENERIC;
    if (trq_gl_scenegraph *sg = trq_gl_render_getscenegraph(x))
        trq_object_method_imp(sg, S().setup, 4, x, word(x->dest_width), word(x->dest_height),
                              word(x->busy & TRQ_GL_RENDER_BUSY_SKIP));
    trq_gl_report_error_for(x, "enter");
    return 0;
}

trq_err trq_gl_render_leave(trq_gl_render *x)
{
    glDisable(GL_SCISSOR_TEST);
    trq_gl_report_error_for(x, "leave");
    if (x->view)
        trq_object_method_imp(x->view, S().leave, 0);
    return 0;
}

trq_err trq_gl_render_reshape(trq_gl_render *x)
{
    // With no view, set-up makes one. Called from inside a running set-up it returns 0 at once,
    // and the next test then ends the reshape quietly.
    if (!x->view)
        if (trq_err e = trq_gl_render_setup(x))
            return e;
    if (!x->view)
        return 0;
    read_frame(x);
    const float alpha = x->erase_color[3];
    // Full alpha makes the erase a real clear. With a trail alpha such as 0.1 it would only blend
    // over whatever the resized buffer holds.
    x->erase_color[3] = 1.0f;
    trq_gl_render_erase(x);
    x->erase_color[3] = alpha;
    if (x->view)
        trq_gl_report_error_for(x, "update");
    return 0;
}

trq_err trq_gl_render_swapcontext(trq_gl_render *x)
{
    if (!x->view)
        return 0;
    // Only the answer 2 counts as failure; 0 and 1 both pass as success.
    return answer(trq_object_method_imp(x->view, S().swap, 0)) == 2 ? TRQ_ERR_GENERIC : 0;
}

trq_err trq_gl_render_erase(trq_gl_render *x)
{
    if (enter_skipping(x))
        return TRQ_ERR_GENERIC;
    const float *c = x->erase_color;
    // The clear alpha is fixed at 1 because c[3] here is the strength of the trails, not a value
    // to write.
    glClearColor(c[0], c[1], c[2], 1.0f);
    if (!trq_object_method_imp(x->view, S().is_valid, 0)) {
        // Enter has succeeded by now, so this early exit must leave too.
        trq_gl_render_leave(x);
        return TRQ_ERR_GENERIC;
    }
    if (c[3] < 1.0f)
        trails(c);
    else
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    trq_gl_report_error_for(x, "erase");
    trq_gl_render_leave(x);
    return 0;
}

// Does no set-up of its own: call it between enter and leave.
trq_err trq_gl_render_drawscenegraph(trq_gl_render *x, kiv_int32 filter, kiv_int32 layer)
{
    if (trq_gl_scenegraph *sg = trq_gl_render_getscenegraph(x))
        trq_object_method_imp(sg, S().draw, 6, x, x->drawto, word(x->dest_width), word(x->dest_height),
                              word(filter), word(layer));
    trq_gl_report_error_for(x, "draw");
    return 0;
}

trq_err trq_gl_render_drawclients(trq_gl_render *x, kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    // Giving a layer at all turns the filter on: an argument of 0 draws with filter 1 and layer 0,
    // while no argument draws with filter 0. The picture is not presented here.
    const kiv_int32 filter = ac >= 1 && av ? 1 : 0;
    const kiv_int32 layer = filter ? kiv_int32(atom_getlong(av)) : 0;
    if (trq_gl_render_enter(x))
        return TRQ_ERR_GENERIC;
    trq_gl_render_drawscenegraph(x, filter, layer);
    trq_gl_render_leave(x);
    return 0;
}

trq_err trq_gl_render_drawswap(trq_gl_render *x)
{
    if (trq_gl_render_enter(x))
        return TRQ_ERR_GENERIC;
    trq_gl_render_drawscenegraph(x, 0, 0);
    trq_gl_render_leave(x);
    // Drawing and leaving may have cost the render its view, so it is tested before presenting.
    if (x->view)
        trq_object_method_imp(x->view, S().swap, 0);
    return 0;
}

trq_err trq_gl_render_swap(trq_gl_render *x)
{
    if (trq_gl_render_enter(x))
        return TRQ_ERR_GENERIC;
    trq_object_method_imp(x->view, S().swap, 0);
    trq_gl_render_leave(x);
    return 0;
}

trq_err trq_gl_render_sketchswap(trq_gl_render *x)
{
    // Repeats the checks of enter without calling it, so the scenegraph is not prepared for a
    // frame; the context is only made current, left and swapped.
    if (x->busy & TRQ_GL_RENDER_BUSY_DRAWTO)
        return TRQ_ERR_GENERIC;
    if (trq_gl_render_setup(x) != 0 || !x->view)
        return TRQ_ERR_GENERIC;
    trq_gl_render_leave(x);
    trq_gl_render_swapcontext(x);
    return 0;
}

trq_err trq_gl_render_worldtoscreen(trq_gl_render *x, kiv_symbol *, kiv_atom_long ac, kiv_atom *av, kiv_atom *rv)
{
    if (enter_skipping(x))
        return -1;
    float p[3] = {0.0f, 0.0f, 0.0f};
    // Missing coordinates stay 0 and those past the third are ignored.
    for (kiv_atom_long i = 0; av && i < std::min<kiv_atom_long>(ac, 3); i++)
        p[i] = float(atom_getfloat(av + i));
    const trq_err r = ob3d_world_to_screen_at(x, p);
    give_point(p, rv);
    trq_gl_render_leave(x);
    return r;
}

trq_err trq_gl_render_screentoworld(trq_gl_render *x, kiv_symbol *, kiv_atom_long ac, kiv_atom *av, kiv_atom *rv)
{
    if (enter_skipping(x))
        return -1;
    // a missing z keeps the window depth of the world origin
    float p[3] = {0.0f, 0.0f, 0.0f};
    // Called for its side effect on p, which starts as the world origin. If that lands at 320,
    // 240, depth 0.9 and the arguments are 100 and 200, the point converted back is 100, 200, 0.9.
    ob3d_world_to_screen_at(x, p);
    for (kiv_atom_long i = 0; av && i < std::min<kiv_atom_long>(ac, 3); i++)
        p[i] = float(atom_getfloat(av + i));
    const trq_err r = ob3d_screen_to_world_at(x, p);
    give_point(p, rv);
    trq_gl_render_leave(x);
    return r;
}
