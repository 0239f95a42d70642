/* Posting to the console: ordinary lines, warnings, errors and internal errors.
   Every function formats at most 2047 characters and may be called from any thread.
   Numbers are formatted in the "C" locale. */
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

/* Longest formatted text; longer texts are cut (never inside a UTF-8 character). */
#define KIV_POST_MAXTEXT 2047
/* Display flags of posted lines, and of a posted dictionary. */
#define KIV_POST_FLAGS_LINE 7
#define KIV_POST_FLAGS_DICTIONARY 23

/* Writes to the process's debug channel (standard error); never reaches the console. */
KIV_EXPORT int cpost(const char *fmt, ...) KIV_PRINTF(1, 2);

KIV_EXPORT void post(const char *fmt, ...) KIV_PRINTF(1, 2);
/* Posts an error without object and counts it. */
KIV_EXPORT void error(const char *fmt, ...) KIV_PRINTF(1, 2);
KIV_EXPORT void object_post(void *x, const char *fmt, ...) KIV_PRINTF(2, 3);
KIV_EXPORT void object_warn(void *x, const char *fmt, ...) KIV_PRINTF(2, 3);
/* Posts an error for the object (or none), tells the error subscribers and
   adds one to the error count. */
KIV_EXPORT void object_error(void *x, const char *fmt, ...) KIV_PRINTF(2, 3);
/* Shows the error in the patcher that shows the object; without one, as object_error. */
KIV_EXPORT void object_error_obtrusive(void *x, const char *fmt, ...) KIV_PRINTF(2, 3);
/* Posts an internal error. */
KIV_EXPORT void object_bug(void *x, const char *fmt, ...) KIV_PRINTF(2, 3);
KIV_EXPORT void post_warning(const char *fmt, ...) KIV_PRINTF(1, 2);
KIV_EXPORT void post_bug(const char *fmt, ...) KIV_PRINTF(1, 2);

/* Posts the text as it is (no formatting, no cut). */
KIV_EXPORT void poststring(const char *s);
/* Posts the atom's posting form (postatom_imp) unless it is empty. */
KIV_EXPORT void postatom(const kiv_atom *a);
/* Post, or post as an error, the symbol's text for the object: at once on the
   main thread, else later on the main thread. */
KIV_EXPORT void post_sym(void *x, kiv_symbol *s);
KIV_EXPORT void error_sym(void *x, kiv_symbol *s);
/* Posts the console text of a dictionary (flags 23). */
KIV_EXPORT void post_dictionary(void *x, void *d);

/* The count of errors posted since start-up or the last set. */
KIV_EXPORT kiv_uint32 errorcount_get(void);
KIV_EXPORT void errorcount_set(kiv_uint32 n);

/* Old calls: post_getpos writes 0 to both (result 0); xsetpost posts a line
   break; post_displayrecent posts an internal error that it is gone. */
KIV_EXPORT int post_getpos(int16_t *x, int16_t *y);
KIV_EXPORT void xsetpost(void);
KIV_EXPORT void post_displayrecent(void);

/* The echo switch: post, error, object_post and object_bug also write each
   line and a line break to the debug channel. The setter returns the old value. */
KIV_EXPORT int post_setecho(int on);
KIV_EXPORT int post_getecho(void);
/* The post-forwarding switch: posted texts also go to the error subscribers
   under the selector "postname". The setter returns the old value. */
KIV_EXPORT int post_setforwarding(int on);
KIV_EXPORT int post_getforwarding(void);

/* Opens the console window when one may be shown. */
KIV_EXPORT void console_open(void);
/* "file://" URL of a file found along the search path ("#anchor" or "?query"
   kept), written into url, a path buffer of 2048 bytes (the sized form: size
   bytes). 0, or -1 on any failure, also when the URL does not fit. */
KIV_EXPORT kiv_err path_tofileurl(const char *name, char *url);
KIV_EXPORT kiv_err path_tofileurl_sized(const char *name, char *url, size_t size);

KIV_END_DECLS

#endif
