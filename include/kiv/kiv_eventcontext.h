/* Event contexts: per thread, the kind of event being handled and the object
   it concerns. Contexts nest as a linked stack per thread. Records come from
   a lock-free pool of 256; past it they are allocated. */
#ifndef KIV_EVENTCONTEXT_H
#define KIV_EVENTCONTEXT_H

#include "kiv_types.h"

KIV_BEGIN_DECLS

enum {
    KIV_EVENTCONTEXT_UNKNOWN = 0,
    KIV_EVENTCONTEXT_STARTUP = 1,
    KIV_EVENTCONTEXT_UI = 2,
    KIV_EVENTCONTEXT_QUEUE = 3,
    KIV_EVENTCONTEXT_SCHEDULER = 4,
    KIV_EVENTCONTEXT_SYSQUEUE = 5,
    KIV_EVENTCONTEXT_AUDIO = 6,
    KIV_EVENTCONTEXT_MIDI = 7,
    KIV_EVENTCONTEXT_LOADING = 8,
    KIV_EVENTCONTEXT_COLLECTIVE = 10 /* a patcher's boxes being made from a collective's volume */
};

enum {
    KIV_EVENTVARIANT_NONE = 0,
    KIV_EVENTVARIANT_COMMAND = 256,
    KIV_EVENTVARIANT_MOUSE = 512,
    KIV_EVENTVARIANT_KEYBOARD = 768,
    KIV_EVENTVARIANT_ENTERTEXT = 769,
    KIV_EVENTVARIANT_PAINT = 770,
    KIV_EVENTVARIANT_WINDOW = 771,
    KIV_EVENTVARIANT_CONSTRUCTION = 1024,
    KIV_EVENTVARIANT_LOADBANG = 1025,
    KIV_EVENTVARIANT_KIVTILDE = 1026,
    KIV_EVENTVARIANT_AKVD = 1027
};

typedef struct kiv_eventcontext {
    kiv_uint32 kind;
    kiv_uint32 variant;
    kiv_uint32 detail;
    void *object;                     /* read it with eventcontext_getobject */
    kiv_uint32 serial;                /* from a process-wide counter, first 1 */
    struct kiv_eventcontext *previous;
    kiv_uint32 inuse;                 /* 1 while a pool record is claimed */
    uint64_t object_serial;           /* the object's live-object serial */
} kiv_eventcontext;

/* A filled record (previous null), not made current. */
KIV_EXPORT kiv_eventcontext *eventcontext_new(kiv_uint32 kind, kiv_uint32 variant, kiv_uint32 detail, void *object);
KIV_EXPORT void eventcontext_release(kiv_eventcontext *c);
/* Makes c (or null) current; returns the context that was current. */
KIV_EXPORT kiv_eventcontext *eventcontext_set(kiv_eventcontext *c);
KIV_EXPORT kiv_eventcontext *eventcontext_get(void);
/* new + set, keeping the previous one in the record; end restores and releases. */
KIV_EXPORT kiv_eventcontext *eventcontext_begin(kiv_uint32 kind, kiv_uint32 variant, kiv_uint32 detail,
                                                void *object);
KIV_EXPORT void eventcontext_end(void);
/* Clears the object of every context of this thread's chain that names it. */
KIV_EXPORT void eventcontext_forgetobject(void *object);
/* The record's object while it is still the live object it named, else null. */
KIV_EXPORT void *eventcontext_getobject(kiv_eventcontext *c);
/* 1 when c lies in the pool. */
KIV_EXPORT int eventcontext_inpool(kiv_eventcontext *c);

KIV_END_DECLS

#endif
