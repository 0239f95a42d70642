// The module's entry point: the video library's classes, the symbols, then
// the "sketch" class and the two stroke classes, all in "nobox".
#include <kiv/kiv_external.h>
#include <trqlib/trqlib.h>

#include "sketch.h"
#include "sketch_symbols.h"

// Runs again when the module is looked up once more; the classes are made
// only the first time.
extern "C" KIV_EXT_EXPORT void ext_main(void *)
{
    if (sketch_class())
        return;
    if (trq_init() != 0)
        return;
    sketch_common_fetch();
    sketch_symbols_init();
    if (sketch_class_init() != 0)
        return;
    sketch_stroke_line_init();
    sketch_stroke_basic2d_init();
}
