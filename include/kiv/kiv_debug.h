/* Debug statistics: the object "kivdebug" holds one attribute per published
   value while its attribute "enabledebug" is on. */
#ifndef KIV_DEBUG_H
#define KIV_DEBUG_H

#include <kiv/kiv_types.h>

KIV_BEGIN_DECLS

/* The debug object, made on first use. */
KIV_EXPORT void *kivdebug_get(void);
/* Makes the debug object (the class too when needed) and binds "kivdebug". */
KIV_EXPORT void *kivdebug_new(void);
/* Its "enabledebug" byte; 0 without a debug object. */
KIV_EXPORT char kivdebug_isenabled(void);
/* Sets the value named attr, adding the attribute when missing; -1 while
   debugging is off. */
KIV_EXPORT kiv_err kivdebug_setattr(kiv_symbol *attr, kiv_atom_long ac, kiv_atom *av);
/* The same with the values made by atom_setformat; 0 while debugging is off. */
KIV_EXPORT kiv_err kivdebug_setattr_format(kiv_symbol *attr, const char *fmt, ...);

KIV_END_DECLS

#endif
