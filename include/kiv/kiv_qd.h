/* Drawing calls in the style of old integer-rectangle interfaces, for older
   externals: a "qd" object keeps a pen, a fore and a back colour and an open
   polygon or region, and draws on the context it is given (not owned). A qd
   without a context draws nothing; its state calls still work. */
#ifndef KIV_QD_H
#define KIV_QD_H

#include "kiv_boxcolor.h"
#include "kiv_jgraphics.h"

KIV_BEGIN_DECLS

/* Integer rectangle, in this order. */
typedef struct kiv_qd_rect {
    short top;
    short left;
    short bottom;
    short right;
} kiv_qd_rect;

/* Colours are kiv_rgbcolor: three 16-bit channels (kiv_boxcolor.h). */

typedef struct kiv_qd kiv_qd;

/* Makes the class "qd" in "nobox" (start-up runs it). */
KIV_EXPORT kiv_err qd_initclass(void);

/* ---- state ---- */
/* A qd for the context, freed with freeobject; NULL before qd_initclass. */
KIV_EXPORT kiv_qd *qd_new(kiv_jgraphics *g);
KIV_EXPORT void qd_initialize(kiv_qd *qd, kiv_jgraphics *g);
/* Pen, colours, pen size, open mode and the caller words; not the context. */
KIV_EXPORT void qd_copystate(kiv_qd *dst, kiv_qd *src);
KIV_EXPORT void qd_PenSize(kiv_qd *qd, double width, double height);
KIV_EXPORT void qd_PenNormal(kiv_qd *qd);
KIV_EXPORT void qd_GetPenLoc(kiv_qd *qd, double *h, double *v);

/* ---- pen movement and lines ---- */
KIV_EXPORT void qd_MoveTo(kiv_qd *qd, double h, double v);
KIV_EXPORT void qd_Move(kiv_qd *qd, double dh, double dv);
KIV_EXPORT void qd_LineTo(kiv_qd *qd, double h, double v);
KIV_EXPORT void qd_Line(kiv_qd *qd, double dh, double dv);
KIV_EXPORT void qd_LineSegment(kiv_qd *qd, double x1, double y1, double x2, double y2);

/* ---- colours ---- */
KIV_EXPORT void qd_RGBForeColor(kiv_qd *qd, const kiv_rgbcolor *c);
KIV_EXPORT void qd_RGBBackColor(kiv_qd *qd, const kiv_rgbcolor *c);
KIV_EXPORT void qd_GetForeColor(kiv_qd *qd, kiv_rgbcolor *c);
KIV_EXPORT void qd_GetBackColor(kiv_qd *qd, kiv_rgbcolor *c);
KIV_EXPORT void qd_SetForeJColor(kiv_qd *qd, const kiv_jrgba *c);
KIV_EXPORT void qd_SetBackJColor(kiv_qd *qd, const kiv_jrgba *c);
KIV_EXPORT void qd_GetForeJColor(kiv_qd *qd, kiv_jrgba *c);
KIV_EXPORT void qd_GetBackJColor(kiv_qd *qd, kiv_jrgba *c);
KIV_EXPORT void qd_White(kiv_qd *qd);
KIV_EXPORT void qd_Black(kiv_qd *qd);
/* One of the 16 box colours (1 to 16; any other index gives entry 1, white). */
KIV_EXPORT void qd_BoxcolorIndexForeColor(kiv_qd *qd, short index);
KIV_EXPORT void qd_RGBColorToJRGBA(const kiv_rgbcolor *in, kiv_jrgba *out);
/* Each channel limited to 0..1 (NaN 0), alpha dropped. */
KIV_EXPORT void qd_JRGBAToRGBColor(const kiv_jrgba *in, kiv_rgbcolor *out);

/* ---- pixels of an image surface ---- */
KIV_EXPORT void qd_GetCPixel(kiv_jsurface *s, double h, double v, kiv_rgbcolor *c);
KIV_EXPORT void qd_SetCPixel(kiv_jsurface *s, short h, short v, const kiv_rgbcolor *c);

/* ---- shapes ---- */
KIV_EXPORT void qd_FrameRect(kiv_qd *qd, const kiv_qd_rect *r);
KIV_EXPORT void qd_PaintRect(kiv_qd *qd, const kiv_qd_rect *r);
KIV_EXPORT void qd_PaintTRect(kiv_qd *qd, const kiv_rect *r);
KIV_EXPORT void qd_EraseRect(kiv_qd *qd, const kiv_qd_rect *r);
KIV_EXPORT void qd_FrameOval(kiv_qd *qd, const kiv_qd_rect *r);
KIV_EXPORT void qd_PaintOval(kiv_qd *qd, const kiv_qd_rect *r);
KIV_EXPORT void qd_FrameRoundRect(kiv_qd *qd, const kiv_qd_rect *r, short ovalwidth, short ovalheight);
KIV_EXPORT void qd_PaintRoundRect(kiv_qd *qd, const kiv_qd_rect *r, short ovalwidth, short ovalheight);
/* Angles in degrees, clockwise from twelve o'clock. */
KIV_EXPORT void qd_FrameArc(kiv_qd *qd, const kiv_qd_rect *r, double startangle, double arcangle);
KIV_EXPORT void qd_PaintArc(kiv_qd *qd, const kiv_qd_rect *r, double startangle, double arcangle);

/* ---- regions and polygons (paths the caller frees) ---- */
KIV_EXPORT void qd_OpenRgn(kiv_qd *qd);
KIV_EXPORT kiv_jpath *qd_CloseRgn(kiv_qd *qd);
KIV_EXPORT void qd_FrameRgn(kiv_qd *qd, kiv_jpath *rgn);
KIV_EXPORT void qd_PaintRgn(kiv_qd *qd, kiv_jpath *rgn);
KIV_EXPORT void qd_DisposeRgn(kiv_qd *qd, kiv_jpath *rgn);
KIV_EXPORT void qd_OpenPoly(kiv_qd *qd);
KIV_EXPORT kiv_jpath *qd_ClosePoly(kiv_qd *qd);
KIV_EXPORT void qd_FramePoly(kiv_qd *qd, kiv_jpath *poly);
KIV_EXPORT void qd_PaintPoly(kiv_qd *qd, kiv_jpath *poly);
KIV_EXPORT void qd_KillPoly(kiv_qd *qd, kiv_jpath *poly);

/* ---- rectangle arithmetic (16-bit sums wrap) ---- */
KIV_EXPORT void qd_SetRect(kiv_qd_rect *r, short left, short top, short right, short bottom);
KIV_EXPORT void qd_OffsetRect(kiv_qd_rect *r, short dh, short dv);
KIV_EXPORT void qd_InsetRect(kiv_qd_rect *r, short dh, short dv);
KIV_EXPORT void qd_RectToTRect(const kiv_qd_rect *r, kiv_rect *out);
/* Cut toward zero, saturating at the 16-bit range (NaN 0). */
KIV_EXPORT void qd_TRectToRect(const kiv_rect *r, kiv_qd_rect *out);
KIV_EXPORT void qd_TRectToRectZero(const kiv_rect *r, kiv_qd_rect *out);
KIV_EXPORT void qd_OffsetTRect(kiv_rect *r, double dx, double dy);
KIV_EXPORT void qd_InsetTRect(kiv_rect *r, double dx, double dy);
/* 1 when the point lies in the rectangle, both edges inside, else 0. */
KIV_EXPORT int qd_TPtInTRect(const kiv_pt *pt, const kiv_rect *r);
KIV_EXPORT int qd_EqualTRect(const kiv_rect *a, const kiv_rect *b);

KIV_END_DECLS

#endif
