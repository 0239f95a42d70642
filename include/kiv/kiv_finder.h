/* The object finder's catalogue of classes by category. Classes are filed by
   the application receiver's "oblist" message. */
#ifndef KIV_FINDER_H
#define KIV_FINDER_H

#include "kiv_types.h"

KIV_BEGIN_DECLS

/* Kept for externals; files nothing. */
KIV_EXPORT void finder_addclass(const char *category, const char *classname);

KIV_END_DECLS

#endif
