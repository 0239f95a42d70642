// The SVG picture cache's calls for the program's shutdown of the patcher
// views and the widget kit's SVG buttons (the record is in jsvg_shared.h).
#pragma once

#include <kiv/kiv_jsvg.h>

#include "graphics/svg/jsvg_shared.h"

extern "C" {

// Both drop the name's entry at once, so that the next load reads the file
// again. The picture itself lives on (views still drawing it keep a good
// pointer) until jsvg_cache_clear.
KIV_EXPORT void jsvg_cache_release(kiv_symbol *name);
KIV_EXPORT void jsvg_cache_forget(kiv_symbol *name);
}
