/* Named time bases ("setclock" objects): clocks scheduled on a setclock run
   when its time reaches their due time, in the thread of the setclock's
   scheduler. Find a setclock through its name's symbol (the bound object);
   a null setclock stands for the scheduler's own clocks and time. */
#ifndef KIV_SETCLOCK_H
#define KIV_SETCLOCK_H

#include "kiv_clock.h"

KIV_BEGIN_DECLS

/* Sets c to run when s's time reaches its time now plus ms (after every
   client due at or before then), taking it out of wherever it waited. A null
   s: the ordinary clock_delay / clock_fdelay. */
KIV_EXPORT void setclock_delay(kiv_object *s, kiv_clock *c, kiv_atom_long ms);
KIV_EXPORT void setclock_fdelay(kiv_object *s, kiv_clock *c, double ms);
/* Takes c out of whichever list holds it (clock_unset). */
KIV_EXPORT void setclock_unset(kiv_object *s, kiv_clock *c);
/* s's time in ms: its own time in modes "pass", "add" and "mul", the
   external time in "ext", the SMPTE time in "smpte"; in "interp", inactive,
   or for a null s, the logical time of the calling thread's scheduler. */
KIV_EXPORT double setclock_fgettime(kiv_object *s);
KIV_EXPORT void setclock_getftime(kiv_object *s, double *time);
/* setclock_fgettime truncated to a 32-bit whole number. */
KIV_EXPORT kiv_int32 setclock_gettime(kiv_object *s);

KIV_END_DECLS

#endif
