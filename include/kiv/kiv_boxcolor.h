/* The box colour table (16 colours the user may change, kept in the settings
   file "kivboxcolors.txt") and the fixed 48-colour palette. */
#ifndef KIV_BOXCOLOR_H
#define KIV_BOXCOLOR_H

#include "kiv_types.h"

KIV_BEGIN_DECLS

/* Three 16-bit channels, 0 to 65535. */
typedef struct kiv_rgbcolor {
    uint16_t red;
    uint16_t green;
    uint16_t blue;
} kiv_rgbcolor;

#define KIV_BOXCOLOR_COUNT 16
#define KIV_PALETTE_COUNT 48

/* The first box colour entry equal to the colour, or -1. */
KIV_EXPORT kiv_int32 boxcolor_rgb2index(const kiv_rgbcolor *c);
/* Copies box colour entry index (0-15) into out; posts an internal-error line
   on every call. An index outside the table leaves out unchanged. */
KIV_EXPORT void box_getcolor(void *box, kiv_int32 index, kiv_rgbcolor *out);
/* Copies palette entry index (0-47) into out; an index outside the palette
   leaves out unchanged. */
KIV_EXPORT void palette_getcolor(void *ignored, kiv_int32 index, kiv_rgbcolor *out);
/* Sets box colour entry index (others ignored); with save non-zero, then
   writes the colour file. */
KIV_EXPORT void boxcolor_set(kiv_int32 index, const kiv_rgbcolor *c, kiv_int32 save);
/* Writes the colour file (16 lines "kiv boxcolor index r g b 0;", 8-bit
   channels) into the settings folder: 0, or -1 when the folder or the file
   cannot be made (an existing file is then left as it was). */
KIV_EXPORT kiv_err boxcolor_save(void);
/* Reads the colour file, applying its "kiv boxcolor" lines of five whole
   numbers: 0, also when the file is missing; -1 when it cannot be read. */
KIV_EXPORT kiv_err boxcolor_read(void);
KIV_END_DECLS

#endif
