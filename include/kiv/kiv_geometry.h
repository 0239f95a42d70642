/* Rectangles, points, sizes and colours as every box, view and drawing call
   passes them: plain doubles, by pointer. */
#ifndef KIV_GEOMETRY_H
#define KIV_GEOMETRY_H

#include "kiv_types.h"

KIV_BEGIN_DECLS

typedef struct kiv_rect {
    double x;
    double y;
    double width;
    double height;
} kiv_rect;

typedef struct kiv_pt {
    double x;
    double y;
} kiv_pt;

typedef struct kiv_size {
    double width;
    double height;
} kiv_size;

/* Red, green, blue and alpha, each normally 0 to 1. */
typedef struct kiv_jrgba {
    double red;
    double green;
    double blue;
    double alpha;
} kiv_jrgba;

KIV_END_DECLS

#endif
