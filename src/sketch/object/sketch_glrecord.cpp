// The recorder of the drawing commands' GL calls; empty outside the test
// build of the sketch sources.
#ifdef SKETCH_GL_RECORD

#include "sketch_glrecord.h"

#include "sketch.h"
#include "sketch_gl.h"
#include "sketch_target.h"

namespace {

bool g_on = false;
std::vector<SketchGlCall> g_calls;

} // namespace

void sketch_glrecord_note(const char *name, std::initializer_list<double> args)
{
    if (g_on)
        g_calls.push_back({name, std::vector<double>(args)});
}

void sketch_glrecord_start()
{
    g_calls.clear();
    g_on = true;
}

std::vector<SketchGlCall> sketch_glrecord_stop()
{
    g_on = false;
    std::vector<SketchGlCall> out;
    out.swap(g_calls);
    return out;
}

void sketch_glrecord_open_block(t_sketch *x, GLenum mode)
{
    if (x->target && x->target != sketch_target_getcurrent())
        sketch_setcontext(x, nullptr, 0, nullptr);
    skgl_begin(mode);
    x->inbegin = 1;
}

#endif
