/* Image resampling: a 4-channel, 8-bit image resized with a separable
   reconstruction filter (a horizontal pass into floats, then a vertical pass
   into the destination), and the filter kernels it is used with. */
#ifndef KIV_RESAMPLE_H
#define KIV_RESAMPLE_H

#include "kiv_types.h"

KIV_BEGIN_DECLS

/* An image described for resampling. Pixel (x, y) starts at
   data + y * rowbytes + x * planes, one byte per channel. */
typedef struct bitwrap_image {
    unsigned char *data;       /* first byte of the first row */
    kiv_int32 width;           /* pixels */
    kiv_int32 height;          /* rows */
    kiv_int32 rowbytes;        /* bytes from one row to the next */
    kiv_int32 planes;          /* bytes per pixel; must be 4 */
    kiv_int32 bitsperplane;    /* source and destination must agree (8) */
} bitwrap_image;

/* A filter: the weight at distance t (in source pixels at scale 1) from the
   sample centre. */
typedef double (*bitwrap_filterfn)(double t);

/* The seven kernels, with their supports. */
KIV_EXPORT double bitwrap_box_filter(double t);       /* 0.5 */
KIV_EXPORT double bitwrap_triangle_filter(double t);  /* 1.0 */
KIV_EXPORT double bitwrap_bell_filter(double t);      /* 1.5 */
KIV_EXPORT double bitwrap_bspline_filter(double t);   /* 2.0 */
KIV_EXPORT double bitwrap_mitchell_filter(double t);  /* 2.0, B = C = 1/3 */
KIV_EXPORT double bitwrap_lanczos3_filter(double t);  /* 3.0 */
KIV_EXPORT double bitwrap_filter_filter(double t);    /* 1.0 */

/* Resamples the whole source into the whole destination. The support is the
   kernel's own for the seven above and `support` for any other filter. 0, or
   -1 with nothing written when the planes differ or are not 4, the bits per
   plane differ, the filter is null, a width or height is 0 or negative, or
   memory fails. A 1-pixel source dimension is replicated; a 1-pixel
   destination dimension samples the source centre at scale 1/size. The
   weights are not normalised. */
KIV_EXPORT kiv_err bitwrap_interp(const bitwrap_image *src, bitwrap_image *dst, bitwrap_filterfn filter,
                                  double support);
/* The default filter: bitwrap_mitchell_filter. */
KIV_EXPORT bitwrap_filterfn bitwrap_filter_default(void);
/* Obsolete: posts an internal error and returns -1. */
KIV_EXPORT kiv_err bitwrap_wrap_gworld(void);

/* Start-up and shut-down: the sampled tables of the seven kernels (16384
   samples per unit of support, plus one). bitwrap_interp does not need them. */
KIV_EXPORT void bitwrap_init(void);
KIV_EXPORT void bitwrap_free(void);

KIV_END_DECLS

#endif
