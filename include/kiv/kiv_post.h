/* Posting to the console: ordinary lines, warnings, errors and internal errors.
   Every function formats at most 2047 characters and may be called from any thread. */
#ifndef KIV_POST_H
#define KIV_POST_H

#include "kiv_types.h"

KIV_BEGIN_DECLS

/* Line kinds handed to the console. */
enum {
    KIV_POST_KIND_POST = 0,
    KIV_POST_KIND_ERROR = 1,
    KIV_POST_KIND_WARNING = 2,
    KIV_POST_KIND_BUG = 3,
    KIV_POST_KIND_WATCHPOINT = 4
};

/* Writes to the process's debug channel (standard error); never reaches the console. */
KIV_EXPORT int cpost(const char *fmt, ...) KIV_PRINTF(1, 2);

KIV_EXPORT void post(const char *fmt, ...) KIV_PRINTF(1, 2);
KIV_EXPORT void error(const char *fmt, ...) KIV_PRINTF(1, 2);
KIV_EXPORT void object_post(void *x, const char *fmt, ...) KIV_PRINTF(2, 3);
KIV_EXPORT void object_warn(void *x, const char *fmt, ...) KIV_PRINTF(2, 3);
KIV_EXPORT void object_error(void *x, const char *fmt, ...) KIV_PRINTF(2, 3);
KIV_EXPORT void object_bug(void *x, const char *fmt, ...) KIV_PRINTF(2, 3);
KIV_EXPORT void post_warning(const char *fmt, ...) KIV_PRINTF(1, 2);
KIV_EXPORT void post_bug(const char *fmt, ...) KIV_PRINTF(1, 2);

KIV_END_DECLS

#endif
