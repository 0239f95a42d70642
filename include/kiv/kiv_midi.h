/* The MIDI port system: the driver and port records, the functions drivers
   publish their ports and queue their input with, and the port lookups.

   One object of the class "sysmidi", bound to "#SM", keeps the drivers, the
   input and output port lists and the input queue. Drivers are modules loaded
   from the folder "mididrivers"; each makes one object whose fields follow the
   object header as kiv_mididriver gives them, publishes ports with
   sysmidi_createport from its "setup" method and queues what its ports receive
   with sysmidi_enqbigpacket, from any thread. The queue is read in the
   scheduler's thread at each packet's time. */
#ifndef KIV_MIDI_H
#define KIV_MIDI_H

#include "kiv_object.h"

KIV_BEGIN_DECLS

struct kiv_mididriver;

/* A port record. An absolute channel is offset + channel (1-16). */
typedef struct kiv_midiport {
    kiv_symbol *name;                /* the port's name as its driver gives it */
    struct kiv_mididriver *driver;   /* the driver that owns the port */
    kiv_int32 refnum;                /* for the driver's own use */
    kiv_int32 id;                    /* unique among ports (sysmidi_uniqueid) */
    int16_t abbrev;                  /* letter 1-26 for "a"-"z", 0 none (27 and up: numbers) */
    int16_t offset;                  /* channel offset: 0, 16, 32 ... */
    char enabled;                    /* 0 or 1 */
    char dynamic;                    /* made at run time on request */
    char saved;                      /* its settings go to the settings file */
    char marked;                     /* marked for deletion: skipped by index lookups */
    void *data1;                     /* for the driver (sysmidi_data1toport) */
    kiv_int32 data2;                 /* for the driver */
    void *unused;
    /* input state, kept by the distributor */
    kiv_uint32 kind;                 /* message kind: status bits 4-6 */
    kiv_uint32 channel;              /* absolute channel, 0-based */
    kiv_uint32 insysex;              /* inside system exclusive */
    kiv_uint32 length;               /* length of the packet being delivered */
    const unsigned char *bytes;      /* its bytes */
    char mapping;                    /* MIDI mapping enabled for this port */
} kiv_midiport;

/* Sends one short message (count 1 to 3 bytes of b1, b2, b3). */
typedef void (*kiv_mididriver_writefn)(struct kiv_mididriver *d, kiv_midiport *p, kiv_int32 count, kiv_int32 b1,
                                       kiv_int32 b2, kiv_int32 b3);
/* Called in the reading thread after a packet of the port left the queue. */
typedef void (*kiv_mididriver_readnotifyfn)(struct kiv_mididriver *d, kiv_midiport *p);

/* The fields of a driver object that the port system reads. */
typedef struct kiv_mididriver {
    kiv_object ob;                   /* the object header */
    kiv_symbol *name;                /* names the settings file "midi@<name>.txt" */
    char available;                  /* set by "mididriverinfo"; 0 discards the driver */
    kiv_mididriver_writefn write;    /* may be null */
    kiv_mididriver_readnotifyfn readnotify; /* may be null */
} kiv_mididriver;

/* Flags of sysmidi_createport. */
enum {
    KIV_MIDIPORT_ENABLED = 1,
    KIV_MIDIPORT_DYNAMIC = 2,
    KIV_MIDIPORT_SAVED = 4
};

/* A packet handed to the scheduler's entry point "sched_midipacket_scheduler"
   (the symbol's thing): queued as sysmidi_enqbigpacket queues it. */
typedef struct kiv_midipacket {
    kiv_midiport *port;
    const unsigned char *bytes;
    kiv_int32 length;
    kiv_int32 stampnow;
    double time;
} kiv_midipacket;

/* A mapped event: what the object bound to "##eventnotifier##" is told
   (notification "midi") for note-off, note-on, control change and pitch bend
   on a port with mapping on. */
typedef struct kiv_midimappedevent {
    unsigned char kind;              /* status bits 4-6 */
    unsigned char data1;
    unsigned char data2;
    kiv_uint32 channel;              /* absolute, 0-based */
    kiv_symbol *portname;
    int16_t abbrev;
} kiv_midimappedevent;

/* A new port appended to the input list (isinput non-zero) or the output
   list; null before set-up or when memory fails. Any thread. */
KIV_EXPORT kiv_midiport *sysmidi_createport(kiv_int32 id, kiv_int32 refnum, kiv_symbol *name,
                                           struct kiv_mididriver *driver, kiv_int32 isinput, kiv_int32 flags);
/* The next port id: 1 at program start, one more per call. */
KIV_EXPORT kiv_int32 sysmidi_uniqueid(void);
/* Lookups in the input (isinput non-zero) or output list; null when absent. */
KIV_EXPORT kiv_midiport *sysmidi_nametoport(kiv_symbol *name, kiv_int32 isinput);
KIV_EXPORT kiv_midiport *sysmidi_idtoport(kiv_int32 id, kiv_int32 isinput);
KIV_EXPORT kiv_midiport *sysmidi_data1toport(void *value, kiv_int32 isinput);
/* The name of the port at that position (marked ports counted), or null. */
KIV_EXPORT kiv_symbol *sysmidi_indextoname(kiv_int32 index, kiv_int32 isinput);
/* The number of ports in the list; 1 before set-up. */
KIV_EXPORT kiv_int32 sysmidi_numinports(void);
KIV_EXPORT kiv_int32 sysmidi_numoutports(void);
/* Calls fn(port, arg) for every port of the list, in list order. */
KIV_EXPORT void sysmidi_iterate(void (*fn)(kiv_midiport *port, void *arg), void *arg, kiv_int32 isinput);
/* Removes every marked port of the list, telling the MIDI objects first. */
KIV_EXPORT void sysmidi_deletemarked(kiv_int32 isinput);
/* Queues a packet the port received (copied); stampnow non-zero gives it the
   reader's scheduler time. Nothing is queued for a disabled port. Any thread. */
KIV_EXPORT void sysmidi_enqbigpacket(kiv_midiport *port, const unsigned char *bytes, double time, kiv_int32 length,
                                     kiv_int32 stampnow);
/* The sysmidi object, or null before set-up. */
KIV_EXPORT void *sysmidi_getinstance(void);

/* Set-up at start-up: the sysmidi object, the driver modules of the folder
   "mididrivers" and each driver's settings file. Once; a second call does
   nothing. */
KIV_EXPORT void sysmidi_init(void);
/* At quit: every driver's settings file is written, then the drivers are
   stopped and the port system is taken down. */
KIV_EXPORT void sysmidi_shutdown(void);

KIV_END_DECLS

#endif
