// The sequence recorder and player shared by "seq" and "follow": the
// instance record both start with, and the player, recorder and file code.
//
// One lock per object (lock) guards the event list and every field below it
// that the clock, "tick", recording and the list messages touch. Nothing is
// sent out while it is held: the work is done under the lock, the bytes and
// bangs to send are collected, and they are sent after it is released, so a
// receiver may send the object any message back.
//
// The object's clock runs inside the global critical section and takes the
// lock; work under the lock unsets that clock and posts (both enter the
// global section). So the global section is always entered first: the
// object's guard takes both, in that order.
#pragma once

#include <kiv/kiv_class.h>
#include <kiv/kiv_clock.h>
#include <kiv/kiv_export.h>
#include <kiv/kiv_midifile.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_systhread.h>

#include <cstdint>
#include <vector>

struct t_seq;

// Where played bytes go: seq's left outlet, or follow's note parser.
using seq_bytesink = void (*)(t_seq *x, kiv_atom_long byte);

struct t_seq {
    kiv_object ob;
    void *byteout;         // played MIDI bytes (follow: none, see sink)
    void *doneout;         // bang at the end of playback (follow: none)
    kiv_uint32 tickcount;  // ticks since playback started
    kiv_int32 lasttick;    // scheduler time of the previous tick, whole ms
    double syncmode;       // 0 timed playback, -1 driven by "tick"
    kiv_clock *clock;
    double recstart;       // scheduler time when recording started
    kiv_symbol *filename;
    char playing, recording, following, insysex;
    kiv_object *events;    // the event list ("jmidifile"), or null
    kiv_int32 nextindex;   // the event to play next
    double scale;          // ms of real time per ms of sequence time
    double position;       // current sequence time, ms
    double recoffset;      // sequence time added to recorded times
    kiv_critical lock;
    seq_bytesink sink;
};

// What a step decided to send once the lock is released.
struct seq_outbox {
    std::vector<unsigned char> bytes;
    bool done = false;
    void send(t_seq *x);
};

// Holds the global critical section, then the object's lock, for a scope.
class seq_locked {
public:
    explicit seq_locked(t_seq *x) : m_x(x)
    {
        critical_enter(nullptr);
        critical_enter(x->lock);
    }
    ~seq_locked()
    {
        critical_exit(m_x->lock);
        critical_exit(nullptr);
    }
    seq_locked(const seq_locked &) = delete;
    seq_locked &operator=(const seq_locked &) = delete;

private:
    t_seq *m_x;
};

// A time in whole milliseconds, truncated toward zero, saturating at the
// 32-bit range (NaN gives 0).
kiv_int32 seq_whole_ms(double t);

// ---- set-up (constructor and free of both classes) ----

// Fills the shared part: lock, clock, event list, sink. False when memory failed.
bool seq_setup(t_seq *x, seq_bytesink sink);
void seq_teardown(t_seq *x);
// Adds seq's messages to a class whose instances start with t_seq; with
// shared_only those that "follow" shares.
void seq_addmethods(kiv_class *c, bool shared_only);
// A new event list, or null when the class is missing.
kiv_object *seq_new_eventlist();
// The object's scheduler time now, ms.
double seq_now(t_seq *x);

// ---- the event list, called with the lock held ----

kiv_atom_long seq_numevents(t_seq *x);
bool seq_getevent(t_seq *x, kiv_atom_long index, kiv_midievent *ev);
void seq_addbyte(kiv_object *events, double time, kiv_atom_long byte);
void seq_clear_locked(t_seq *x);

// ---- player and recorder (each takes the lock) ----

void seq_start(t_seq *x, kiv_atom_long tempo);
void seq_tick(t_seq *x);
void seq_stop(t_seq *x);
void seq_record(t_seq *x);
void seq_append(t_seq *x);
void seq_byte(t_seq *x, kiv_atom_long byte);
void seq_clear(t_seq *x);
void seq_delay(t_seq *x, double ms);
void seq_addeventdelay(t_seq *x, double ms);
void seq_hook(t_seq *x, double factor);
// Closes an open system-exclusive message and ends playing, recording and
// following; with the lock held, the 247 to send goes into out.
void seq_close_locked(t_seq *x, seq_outbox &out);
// Records one byte at the scheduler time now; with the lock held.
void seq_record_byte_locked(t_seq *x, kiv_atom_long byte);

// ---- files and listing (main thread; other threads re-post) ----

void seq_read(t_seq *x, kiv_symbol *s, kiv_atom_long ac, kiv_atom *av);
void seq_write(t_seq *x, kiv_symbol *s, kiv_atom_long ac, kiv_atom *av);
void seq_print(t_seq *x);
void seq_dump(t_seq *x);
// Locates a named file of type "Midi" or "TEXT" and reads it; a file that is
// found but cannot be read has had its error posted.
enum class seq_readresult { ok, notfound, failed };
seq_readresult seq_locate_and_read(t_seq *x, const char *name);
// The text "dump" shows for a file: each byte as "%d ", eight to a line.
// False when the file cannot be opened.
KIV_EXPORT bool seq_dump_text(const char *name, short path, std::vector<char> &text);
// The file types of seq's files and dialogs.
void seq_fileformats_init();
