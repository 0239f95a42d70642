/* The console's line entry point, and a small line store that tests and the
   runtime program read until the console window exists. */
#ifndef KIV_CONSOLE_H
#define KIV_CONSOLE_H

#include "kiv_types.h"

KIV_BEGIN_DECLS

/* Posts one line for the source object (or null). kind: 0 post, 1 error,
   2 warning, 3 internal error, 4 watchpoint line (stored as 0). flags: 1 the
   line is complete, 2 it continues the pending line, 4 show the pending line
   now, 8 another source completes the pending line; posts pass 7. Trailing CR
   and LF characters are not stored. Any thread. */
KIV_EXPORT void object_poststring(void *x, int kind, int flags, const char *text);

/* A stored line, without its text. */
typedef struct kiv_console_line {
    void *source;          /* the posting object; may be null or freed since */
    int kind;              /* 0 post, 1 error, 2 warning, 3 internal error */
    int flags;
    kiv_int32 watchpoint;  /* 0 unless a watchpoint gave a number */
    double time;           /* milliseconds of the system timer when posted */
    const char *name;      /* the name the console shows the line under ("" for none) */
} kiv_console_line;

/* Number of lines held (the most recent 10000 are kept). */
KIV_EXPORT kiv_atom_long console_lines_count(void);
/* Copies line i (0 = oldest held) and its text, cut to fit size bytes (NUL
   included). Either out pointer may be null. 0, or -1 for an index out of range. */
KIV_EXPORT kiv_err console_lines_get(kiv_atom_long i, kiv_console_line *line, char *text, size_t size);
/* Drops every held line. */
KIV_EXPORT void console_lines_clear(void);
/* Posted lines whose kind is not "post", since start-up. */
KIV_EXPORT kiv_uint32 console_lines_problemcount(void);

/* Called once for every line after it is stored, on the posting thread, one
   call at a time; a post made from inside the listener is stored but not
   passed to the listener again. Null removes it. */
typedef void (*kiv_console_listener)(void *ctx, const kiv_console_line *line, const char *text);
KIV_EXPORT void console_lines_setlistener(kiv_console_listener fn, void *ctx);

KIV_END_DECLS

#endif
