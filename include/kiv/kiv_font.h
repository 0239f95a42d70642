/* Legacy font numbers and the font map. */
#ifndef KIV_FONT_H
#define KIV_FONT_H

#include "kiv_types.h"

KIV_BEGIN_DECLS

/* The font name of a legacy number; "Arial" when the number has no name. */
KIV_EXPORT kiv_symbol *fontinfo_getname(int16_t number);
/* The legacy number of a font name (letter case ignored), or 65535. */
KIV_EXPORT uint16_t fontinfo_getnumber(kiv_symbol *name);
/* The legacy size as a double, unchanged. */
KIV_EXPORT double fontinfo_getsize(int16_t size);
/* The name the font map puts in place of name (*mapped 1), else name itself
   (*mapped 0). mapped may be null. */
KIV_EXPORT kiv_symbol *fontmap_getmapping(kiv_symbol *name, char *mapped);

KIV_END_DECLS

#endif
