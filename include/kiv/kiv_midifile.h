/* The MIDI event list "jmidifile": a kernel object (name space "nobox", made
   with no arguments) holding a timed list of MIDI messages. Callers drive it
   by its private methods through object_method:
     "read"(name, path id)              reads a standard MIDI file: 0 or -1
     "write"(name, path id, layout)     writes one: 0 or -1 (layout 0: the
                                        list as one track; else the tracks of
                                        the last file read and the recorded
                                        events, by channel)
     "getnumevents"()                   the number of events
     "getevent"(index, kiv_midievent *) 0, or -1 out of range
     "addbyte"(kiv_midibyte *)          adds one byte of a live stream: the
                                        bytes of a completed message, else 0
   and by typed messages with one float: "delayevents" ms (0 or -1),
   "scaleevents" factor, "setinitialdelay" ms (0 or -1); "clear" empties it. */
#ifndef KIV_MIDIFILE_H
#define KIV_MIDIFILE_H

#include "kiv_types.h"

KIV_BEGIN_DECLS

/* One event as "getevent" fills it: its time in milliseconds from the start,
   and its bytes (status first), valid until the list next changes. */
typedef struct kiv_midievent {
    double time;
    kiv_int32 size;
    unsigned char *data;
} kiv_midievent;

/* One byte of a live stream for "addbyte", with its arrival time in ms. */
typedef struct kiv_midibyte {
    double time;
    unsigned char byte;
} kiv_midibyte;

KIV_END_DECLS

#endif
