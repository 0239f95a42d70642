// The stroke class "sketch_stroke_line": a line strip in 3-D, made
// by direct call only.
#include <kiv/kiv_class.h>
#include <kiv/kiv_object.h>

#include "sketch.h"
#include "sketch_symbols.h"

namespace {

struct t_stroke_line {
    kiv_object ob;
};

kiv_class *g_class = nullptr;

void *stroke_line_new()
{
    return object_alloc(g_class);
}

} // namespace

kiv_err sketch_stroke_line_init()
{
    if (g_class)
        return 0;
    kiv_class *c = class_new("sketch_stroke_line", reinterpret_cast<kiv_method>(stroke_line_new), nullptr,
                             sizeof(t_stroke_line), nullptr, KIV_A_CANT, 0);
    if (!c)
        return KIV_ERR_OUT_OF_MEM;
    if (kiv_err e = class_register(sketch_syms().nobox, c); e != 0) {
        class_free(c);
        return e;
    }
    g_class = c;
    return 0;
}
