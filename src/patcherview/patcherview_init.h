// The patcher view class's start-up and the functions other rooms call.
#pragma once

#include <kiv/kiv_types.h>

KIV_BEGIN_DECLS
// Makes and registers the class "patcherview" (once).
KIV_EXPORT kiv_err patcherview_classinit(void);
// A new object box at the point of the view's canvas, its text being edited;
// its object, or null.
void *patcherview_newobjectat(void *view, kiv_pt *pt);
struct kiv_jsurface;
// The canvas rectangle (or, with no size, the rectangle of the boxes given,
// else of the selected ones) at resolution / 96 (resolution below 1: the
// preference "export_dpi"); null when nothing could be made.
KIV_EXPORT struct kiv_jsurface *patcherview_makeexportimage(void *view, kiv_atom_long dpi, kiv_atom_long count,
                                                            kiv_atom *boxes, kiv_rect *rect, int flag1, int flag2);
// Writes that image of the rectangle as a PNG file that records the
// resolution; 1 when written, 0 when nothing was made.
KIV_EXPORT kiv_atom_long patcherview_exportimage(void *view, const char *filename, kiv_atom_long dpi, kiv_rect *rect);
// The views' shutdown: every cached SVG picture goes, with the views'
// mouse listeners.
KIV_EXPORT void patcherview_freeglobals(void);
// The view of the innermost editing surface under a screen point, or NULL.
KIV_EXPORT void *patcherview_findpatcherview(int x, int y);
// The centre of the view's "visiblecanvasrect".
KIV_EXPORT void patcherview_visiblecentre(void *view, double *x, double *y);
// 1 when the box's component is in the view's selection.
KIV_EXPORT kiv_atom_long patcherview_isboxselected(void *view, void *box);
KIV_END_DECLS
