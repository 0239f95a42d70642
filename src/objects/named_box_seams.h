// Calls of the named boxes into the patcher view, not built yet: placing a
// new box ("send"/"receive" made from its partner's context menu). The
// stand-ins live in named_box_seams.cpp.
#pragma once

#include <kiv/kiv_geometry.h>

// Has the view make an object box with this text at rect.
void named_box_insert_seam(void *view, const char *text, kiv_rect rect);
