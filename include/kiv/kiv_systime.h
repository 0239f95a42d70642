/* The millisecond system timer, the time of day and dates. Nothing here depends on
   the process locale. */
#ifndef KIV_SYSTIME_H
#define KIV_SYSTIME_H

#include "kiv_types.h"

KIV_BEGIN_DECLS

/* Milliseconds since the system timer's origin, taken on the first call (or as set by
   systimer_settime); monotonic. */
KIV_EXPORT double systimer_gettime(void);
/* Milliseconds from the high-resolution counter, since the same origin; settime does
   not move it. */
KIV_EXPORT double systimer_gettime_precise(void);
/* From now on systimer_gettime reads ms plus the time elapsed since this call. */
KIV_EXPORT void systimer_settime(double ms);

/* The current time: milliseconds since 1970-01-01 00:00 UTC. */
KIV_EXPORT kiv_atom_long systime_ms(void);
/* Ticks (1/60 s) of the monotonic counter. */
KIV_EXPORT kiv_atom_long systime_ticks(void);

/* A local date and time: seven 32-bit numbers, month 1-12, day 1-31. */
typedef struct kiv_datetime {
    kiv_int32 year;
    kiv_int32 month;
    kiv_int32 day;
    kiv_int32 hour;
    kiv_int32 minute;
    kiv_int32 second;
    kiv_int32 millisecond;
} kiv_datetime;

/* The local date and time of a time of systime_ms. 0, or -2 for a null record, -1 when
   the time cannot be converted. */
KIV_EXPORT kiv_err systime_datetimefromtime(kiv_atom_long ms, kiv_datetime *out);
/* The local date and time now. */
KIV_EXPORT kiv_err systime_datetime(kiv_datetime *out);
/* The time (as systime_ms) of a local date and time; -1 when it cannot be converted. */
KIV_EXPORT kiv_atom_long systime_datetimetotime(const kiv_datetime *dt);
/* The first weekday of the user's locale, 1 Sunday ... 7 Saturday; 1 when unknown. */
KIV_EXPORT int systime_firstdayofweek(void);
/* The local time-zone offset now, in seconds east of UTC. */
KIV_EXPORT kiv_atom_long systime_gmtoffset(void);

/* Classic seconds: local time counted in seconds since 1 January 1904. */
KIV_EXPORT kiv_atom_long systime_seconds(void);
KIV_EXPORT kiv_atom_long systime_datetoseconds(const kiv_datetime *dt);
KIV_EXPORT kiv_err systime_secondstodate(kiv_atom_long seconds, kiv_datetime *out);
/* Classic seconds to a time of systime_ms. */
KIV_EXPORT kiv_atom_long systime_fromclassicseconds(kiv_atom_long seconds);

/* Format codes of sysdateformat_formatdatetime. */
enum {
    KIV_DATEFORMAT_DATETIME = 0, /* "2024-03-09 14:05:07" */
    KIV_DATEFORMAT_DATE = 1,     /* "2024-03-09" */
    KIV_DATEFORMAT_TIME = 2      /* "14:05:07" */
};
enum {
    KIV_DATEFORMAT_FLAG_MS = 1,      /* time with milliseconds: "14:05:07.042" */
    KIV_DATEFORMAT_FLAG_NOSECS = 2   /* time without seconds: "14:05" */
};
/* Writes the date and time as text (cut to fit, always NUL-terminated). 0, -2 for a
   null record or buffer or a size of 0, -1 for an unknown format code. */
KIV_EXPORT kiv_err sysdateformat_formatdatetime(const kiv_datetime *dt, int format, int flags,
                                                char *buf, size_t size);

KIV_END_DECLS

#endif
