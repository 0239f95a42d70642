/* Opening documents by file: the document's kind decides how it is loaded. */
#ifndef KIV_FILELOAD_H
#define KIV_FILELOAD_H

#include "kiv_types.h"

KIV_BEGIN_DECLS

/* Loads the file as the document its kind says (patcher documents become
   patchers): the new top object, or null with the reason posted. typefilter
   0 takes any kind; flags are not used yet. */
KIV_EXPORT void *fileload_internal(const char *filename, short path, kiv_uint32 typefilter, kiv_int32 flags);

KIV_END_DECLS

#endif
