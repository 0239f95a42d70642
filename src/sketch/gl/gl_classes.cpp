// The set-up of the engine's private GL classes and the GL symbols.
#include <kiv/kiv_symbol.h>

#include "camera.h"
#include "gl_context.h"
#include "gl_symbols.h"
#include "gl_view.h"
#include "readback.h"
#include "render.h"
#include "glsupport.h"
#include "gltext.h"
#include "scenegraph.h"
#include "texture.h"

namespace {

trq_gl_symbols g_syms{};
bool g_made = false;

} // namespace

const trq_gl_symbols &trq_gl_syms()
{
    return g_syms;
}

void trq_gl_classes_init()
{
    if (g_made)
        return;
    g_made = true;
    g_syms.fbo = gensym("fbo");
#define TRQ_GL_SYM_MAKE(n) g_syms.n = gensym(#n);
    TRQ_GL_SYMBOLS(TRQ_GL_SYM_MAKE)
#undef TRQ_GL_SYM_MAKE
    // The classes, in this order, as their parts land: info, texture, context
    // view, window, readback (with the framebuffer object), scenegraph,
    // camera, render, text.
    trq_gl_info_classinit();
    trq_gl_texture_init();
    trq_gl_context_view_classinit();
    trq_gl_window_classinit();
    trq_gl_readback_init();
    trq_gl_scenegraph_classinit();
    trq_gl_camera_classinit();
    trq_gl_render_init();
    trq_gl_text_init();
}
