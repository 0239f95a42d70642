/* Reference pages: which page names a class, what an object calls its own
   page, which methods and attributes stay out of documentation; class
   information (none in this system); the default random generator. */
#ifndef KIV_REFPAGE_H
#define KIV_REFPAGE_H

#include "kiv_types.h"

KIV_BEGIN_DECLS

KIV_EXPORT void object_refpage_init(void);
KIV_EXPORT void object_refpage_shutdown(void);
/* The reference-page name of a class name; unknown names map to themselves. */
KIV_EXPORT kiv_symbol *object_refpage_resolve_classname(kiv_symbol *name);
/* The result of the object's "refpagename" method into buf (1024 bytes, its
   first byte cleared first); 0 and buf untouched without that method. */
KIV_EXPORT kiv_atom_long object_refpage_getrefpagename(void *x, char *buf);
/* Flags: 0x200 lists the multichannel wrapper's methods, 0x400 snapshot attributes. */
KIV_EXPORT int object_refpage_method_is_undocumented(void *x, void *item, kiv_atom_long flags);
KIV_EXPORT int object_refpage_method_is_groupreference(void *x, void *item);
/* Always null. */
KIV_EXPORT void *object_refpage_get_class_info(void *c, kiv_atom_long flags);
KIV_EXPORT void *object_refpage_get_class_info_fromclassname(kiv_symbol *name, kiv_atom_long flags);
KIV_EXPORT void *object_refpage_getobjectinfo(void *x);
/* The next number, 1 to 2147483646, of the default random generator. */
KIV_EXPORT kiv_int32 rerand(void);

KIV_END_DECLS

#endif
