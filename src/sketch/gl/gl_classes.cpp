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
trq_gl_classes_watch_fn g_watch = nullptr;

void render_init()
{
    trq_gl_render_init();
}

// The class-inits in their order, each with the class it registers (the
// window's also registers its implementation class, the readback's the
// framebuffer object's).
struct Step {
    const char *classname;
    void (*init)();
};

const Step kSteps[] = {
    {"trq_gl_info_sketch", &trq_gl_info_classinit},
    {"trq_gl_texture_sketch", &trq_gl_texture_init},
    {"trq_gl_context_view_sketch", &trq_gl_context_view_classinit},
    {"trq_gl_window_sketch", &trq_gl_window_classinit},
    {"trq_gl_readback_sketch", &trq_gl_readback_init},
    {"trq_gl_scenegraph_sketch", &trq_gl_scenegraph_classinit},
    {"trq_gl_camera_sketch", &trq_gl_camera_classinit},
    {"trq_gl_render_sketch", &render_init},
    {"trq_gl_text_sketch", &trq_gl_text_init},
};

} // namespace

const trq_gl_symbols &trq_gl_syms()
{
    return g_syms;
}

trq_gl_classes_watch_fn trq_gl_classes_set_watch(trq_gl_classes_watch_fn fn)
{
    trq_gl_classes_watch_fn was = g_watch;
    g_watch = fn;
    return was;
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
    for (const Step &s : kSteps) {
        s.init();
        if (g_watch)
            g_watch(s.classname);
    }
}
