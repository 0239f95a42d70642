// The patcher view class's start-up and the functions other rooms call.
#pragma once

#include <kiv/kiv_types.h>

KIV_BEGIN_DECLS
// Makes and registers the class "patcherview" (once).
KIV_EXPORT kiv_err patcherview_classinit(void);
// A new object box at the point of the view's canvas, its text being edited;
// its object, or null.
void *patcherview_newobjectat(void *view, kiv_pt *pt);
KIV_END_DECLS
