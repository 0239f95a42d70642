// Internal view of the MIDI port system: the sysmidi object, port records,
// the input queue, the MIDI port objects' common fields and the calls the
// parts of the system make of each other.
#pragma once

#include <kiv/kiv_binbuf.h>
#include <kiv/kiv_linklist.h>
#include <kiv/kiv_midi.h>
#include <kiv/kiv_sched.h>
#include <kiv/kiv_systhread.h>
#include <kiv/kiv_through.h>

#include <atomic>

// A port record with the port system's own state after the public fields.
struct kiv_midiport_rec {
    kiv_midiport pub;
    std::atomic<int> refs;        // the list's reference and one per packet being delivered
    unsigned char partial[2];     // data bytes of a channel message not yet complete
    kiv_uint32 npartial;
    bool running;                 // a channel status is in force (running status)
};

// The input queue: a ring of bytes, one byte always free.
struct kiv_midiqueue {
    std::atomic<kiv_uint32> capacity;
    std::atomic<kiv_uint32> readidx;
    std::atomic<kiv_uint32> writeidx;
    unsigned char *block;
    kiv_critical lock;
    std::atomic<bool> disabled;       // stops taking packets (shutdown)
    std::atomic<kiv_uint32> dropped;  // packets that did not fit
    std::atomic<bool> overflowing;    // a burst of drops is going on (posted once)
    std::atomic<bool> woken;          // the main thread was woken and has not emptied the queue since
};

struct kiv_sysmidi {
    kiv_object ob;
    kiv_midiqueue *queue;
    uint16_t inchans;   // 16 x input ports (16 until computed)
    uint16_t outchans;  // 16 x output ports
    kiv_linklist *drivers;
    kiv_linklist *inports;
    kiv_linklist *outports;
    uint16_t portsopened;
    bool counted;       // channel counts follow the lists
    bool reading;       // a settings file is being read
};

// Queue header of a packet (24 bytes). Packets carry the port's id: a packet
// whose port was deleted meanwhile is dropped when read.
struct kiv_midiheader {
    kiv_int32 portid;
    unsigned char flags;   // 0x80: stamp with the reader's time
    unsigned char pad[3];
    kiv_int32 length;
    kiv_uint32 reserved;
    double time;
};
static_assert(sizeof(kiv_midiheader) == 24, "the queue header is 24 bytes");

enum : unsigned char { kMidiStampNow = 0x80 };
constexpr kiv_uint32 kMidiQueueStart = 8192;
// The queue grows by doubling up to this size; what does not fit is dropped.
constexpr kiv_uint32 kMidiQueueMax = 4u << 20;

// A packet as the scheduler gets it: the bytes of up to 16 in `small`, longer
// ones in a separate block (`big`, freed by midi_packet_done), the port
// retained until then.
struct kiv_midiread {
    kiv_midiheader header;
    unsigned char small[16];
    unsigned char *big;
    kiv_midiport *port;
};

// Common fields of every MIDI port object.
struct kiv_midiobject {
    kiv_object ob;
    void *plug;
    kiv_midiport *port;
    kiv_through *through;
    kiv_uint32 isinput;
    kiv_uint32 portid;     // the chosen port's id + 1, 0 when none was chosen
    int16_t channel;
    uint16_t abbrev;
    uint16_t savedabbrev;
    char enabled;
};

KIV_BEGIN_DECLS

// ---- the port system (sysmidi.cpp) ----
KIV_EXPORT kiv_sysmidi *sysmidi_current(void);
// Non-zero while drivers are registered: the scheduler's pass then reads the queue.
KIV_EXPORT int sysmidi_hasdrivers(void);
KIV_EXPORT kiv_linklist *sysmidi_portlist(kiv_int32 isinput);
// Index lookups skip marked ports.
KIV_EXPORT kiv_midiport *sysmidi_indextoport(kiv_int32 index, kiv_int32 isinput);
KIV_EXPORT kiv_int32 sysmidi_porttoindex(kiv_midiport *port, kiv_int32 isinput);
KIV_EXPORT kiv_midiport *sysmidi_abbrevtoport(kiv_int32 letter, kiv_int32 isinput);
KIV_EXPORT kiv_midiport *sysmidi_offsettoport(kiv_int32 offset, kiv_int32 isinput);
KIV_EXPORT kiv_int32 sysmidi_idtooffset(kiv_int32 id, kiv_int32 isinput);
KIV_EXPORT kiv_int32 sysmidi_nametoid(kiv_symbol *name, kiv_int32 isinput, int16_t *abbrev, kiv_int32 *found);
// The first unmarked port whose name contains the text.
KIV_EXPORT kiv_midiport *sysmidi_textinport(const char *text, kiv_int32 isinput);
// The channel count of a direction (16 x ports once computed, 16 before).
KIV_EXPORT kiv_int32 sysmidi_channelcount(kiv_int32 isinput);
// The letter "a"-"z" of an abbreviation, 0 outside 1-26.
KIV_EXPORT char sysmidi_letter(kiv_int32 abbrev);
// Tells every live MIDI port object (and every other watcher) that a port
// changed or went away: "inportupdate"/"outportupdate" (port, is-input) or
// "inportdeleted"/"outportdeleted" (port).
KIV_EXPORT void sysmidi_notifyobjects(kiv_midiport *port, kiv_int32 isinput, kiv_int32 deleted);
// The notice registry.
KIV_EXPORT void sysmidi_watch(void *x);
KIV_EXPORT void sysmidi_unwatch(void *x);
// Sends "openports" to every driver once, unless a plug interface decides.
KIV_EXPORT void sysmidi_openports(void *plug);
// The port listing of midiout's "info".
KIV_EXPORT void sysmidi_postports(void);
// Switches a port on or off and tells its driver ("portenable" with the
// port and the previous state); no notice.
KIV_EXPORT void sysmidi_setportenable(kiv_midiport *p, bool on);
// A port's references: the last release frees the record.
void sysmidi_portretain(kiv_midiport *p);
KIV_EXPORT void sysmidi_portrelease(kiv_midiport *p);
// Private data of a port for the distributor.
inline kiv_midiport_rec *midiport_rec(kiv_midiport *p)
{
    return reinterpret_cast<kiv_midiport_rec *>(p);
}
// The driver named so (case ignored), or null.
kiv_mididriver *sysmidi_finddriver(kiv_symbol *name);
// The class-init of sysmidi (registered in "nobox").
void sysmidi_initclass(void);
// Makes the sysmidi object; null when it exists or cannot be made.
kiv_sysmidi *sysmidi_make(void);
// Recomputes the channel counts from the lists and keeps them in step.
void sysmidi_countchannels(kiv_sysmidi *x);

// ---- the methods (sysmidi_methods.cpp) ----
void sysmidi_addmethods(struct kiv_class *c);
KIV_EXPORT void sysmidi_adddriver(kiv_sysmidi *x, kiv_symbol *name, kiv_mididriver *driver);

// ---- the input queue (midi_queue.cpp) ----
kiv_midiqueue *midiqueue_new(void);
void midiqueue_free(kiv_midiqueue *q);
// 0 when a packet was taken (its port retained), -1 when none is queued.
KIV_EXPORT int sysmidi_readpacket(kiv_midiheader *header, kiv_midiread *packet, kiv_sysmidi *x);
// Frees a read packet's block and releases its port.
KIV_EXPORT void midi_packet_done(kiv_midiread *packet);
// Non-zero while packets are queued.
KIV_EXPORT int sysmidi_pending(void);
KIV_EXPORT kiv_uint32 sysmidi_queuecapacity(void);
KIV_EXPORT kiv_uint32 sysmidi_droppedpackets(void);
KIV_EXPORT void sysmidi_disablequeue(kiv_int32 on);

// ---- distribution (midi_distribute.cpp) ----
// kind 1 real-time, 2 raw, 3 system exclusive.
KIV_EXPORT void midiin_distribute(kiv_int32 kind, kiv_scheduler *s, kiv_midiport *port, const unsigned char *bytes,
                                  kiv_int32 length);
// The channel message in the port's state (kind, channel) with its data bytes.
KIV_EXPORT void midievent_distribute(kiv_scheduler *s, kiv_midiport *state, kiv_midiport *port,
                                     const unsigned char *data);
// Makes the relays of the input objects (once).
void midi_through_init(void);

// ---- the settings files (midi_prefs.cpp) ----
KIV_EXPORT void sysmidi_readprefs(kiv_mididriver *driver);
KIV_EXPORT kiv_err sysmidi_writeprefs(kiv_mididriver *driver, kiv_sysmidi *x);
// The lines of a driver's settings file.
KIV_EXPORT kiv_binbuf *sysmidi_prefsbuffer(kiv_mididriver *driver, kiv_sysmidi *x);

// ---- the MIDI object classes ----
void midiin_objects_initclasses(void);
void midiout_objects_initclasses(void);
void midiparse_initclass(void);
void midiformat_initclass(void);

KIV_END_DECLS

#include <vector>

// The elements of a list now, in order, cast to T (a copy: no lock is held
// while the caller calls out).
template <class T>
std::vector<T *> midi_listcopy(kiv_linklist *l)
{
    std::vector<T *> out;
    kiv_atom_long n = l ? linklist_getsize(l) : 0;
    if (n <= 0)
        return out;
    out.resize(size_t(n) + 8);
    n = linklist_makearray(l, reinterpret_cast<void **>(out.data()), kiv_atom_long(out.size()));
    out.resize(size_t(n > 0 ? n : 0));
    return out;
}
