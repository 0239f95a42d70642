// The SVG picture cache's calls for the program's shutdown of the patcher
// views and the SVG buttons now live in jsvg_shared.h; this header is kept
// for the graphics area's own files.
#pragma once

#include <kiv/kiv_jsvg.h>

#include "graphics/svg/jsvg_shared.h"
