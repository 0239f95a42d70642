// The sequence player and recorder of "seq" and "follow": timed and
// tick-driven playback on the object's clock, recording of raw MIDI bytes
// with their scheduler times, and the messages that shift, stretch and
// empty the event list.
#include "objects/seq_private.h"

#include <kiv/kiv_atom.h>
#include <kiv/kiv_class.h>
#include <kiv/kiv_outlet.h>
#include <kiv/kiv_post.h>
#include <kiv/kiv_sched.h>
#include <kiv/kiv_symbol.h>

#include "kernel/builtin.h"

#include <cmath>
#include <cstdint>

namespace {

// Sequence time one tick advances: one of 24 ticks per quarter note at 120
// beats per minute.
constexpr double kTickStep = 20.83333333;
// Limits of the measured tick interval, ms.
constexpr double kTickMin = 2.0;
// Comes to 1250 ms, so the scale seq_tick derives stays between 2 / 20.83 = 0.096 and 60.
constexpr double kTickMax = 60 * kTickStep;

struct Syms {
    kiv_symbol *jmidifile, *getnumevents, *getevent, *addbyte, *clear, *setinitialdelay, *delayevents,
        *scaleevents;
};

const Syms &syms()
{
    static const Syms s = {gensym("jmidifile"),   gensym("getnumevents"),    gensym("getevent"),
                           gensym("addbyte"),     gensym("clear"),           gensym("setinitialdelay"),
                           gensym("delayevents"), gensym("scaleevents")};
    return s;
}

kiv_atom_long as_long(void *r)
{
    return kiv_atom_long(intptr_t(r));
}

// A float message to the event list: the method's result.
kiv_atom_long list_float(kiv_object *events, kiv_symbol *s, double v)
{
    kiv_atom a;
    atom_setfloat(&a, v);
    return as_long(typedmess(events, s, 1, &a));
}

// Sets the clock; a delay below 0 (a list out of time order) plays at once.
void arm(t_seq *x, double ms)
{
    // NaN fails the comparison as well and gives 0.
    clock_fdelay(x->clock, ms > 0 ? ms : 0.0);
}

// One step of the playback clock, with the lock held.
void step_locked(t_seq *x, seq_outbox &out)
{
    kiv_midievent ev;
    // The position test comes last because ev is filled by seq_getevent. Timed playback has
    // already moved position to this event; in tick mode the test holds the event back until
    // enough ticks have come.
    if (!x->playing || !x->events || !seq_getevent(x, x->nextindex, &ev) || x->position < ev.time)
        return;
    // 0xFF opens a meta event in a MIDI file. It is not sent, but the step still goes on to the
    // event after it.
    if (ev.size > 0 && ev.data && ev.data[0] != 0xFF) {
        out.bytes.insert(out.bytes.end(), ev.data, ev.data + ev.size);
        // A sysex may be split over several events: F0 7E sets insysex, a later 09 F7 clears it,
        // and events that neither open nor end one leave it as it is.
        if (ev.data[0] == 0xF0 || ev.data[ev.size - 1] == 0xF7)
            x->insysex = ev.data[ev.size - 1] != 0xF7;
    }
    kiv_midievent next;
    // The last event ends playback at once. The bang is only noted here, and send gives it after
    // the bytes.
    if (!seq_getevent(x, x->nextindex + 1, &next)) {
        x->playing = 0;
        out.done = true;
        return;
    }
    x->nextindex++;
    const double d = next.time - ev.time;
    if (x->syncmode >= 0) {
        // Position jumps ahead to the next event, so the test at the top passes when the clock
        // fires, even if that event lies earlier and the delay was raised to 0.
        x->position = next.time;
        arm(x, d * x->scale);
    } else if (x->position >= next.time) {
        // The tick has already passed the next event, so the clock plays it between ticks. With
        // position 20.83 and events at 0, 10 and 30, the tick plays 0, the clock plays 10 after 10
        // * scale ms, and 30 waits for another tick.
        arm(x, d * x->scale);
    }
}

void seq_clock_fn(void *owner)
{
    auto *x = static_cast<t_seq *>(owner);
    seq_outbox out;
    {
        seq_locked l(x);
        step_locked(x, out);
    }
    out.send(x);
}

} // namespace

void seq_outbox::send(t_seq *x)
{
    for (unsigned char b : bytes)
        x->sink(x, b);
    if (done && x->doneout)
        outlet_bang(x->doneout);
}

// ---- set-up ----

kiv_int32 seq_whole_ms(double t)
{
    const kiv_atom_long v = flow_trunc(t);
    return kiv_int32(v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : v);
}

kiv_object *seq_new_eventlist()
{
    kiv_class *c = class_getifloaded(nullptr, syms().jmidifile);
    // The constructor is called directly and without arguments, so both the class and its function
    // must be there.
    if (!c || !c->c_newmess.m_fun)
        return nullptr;
    return static_cast<kiv_object *>(reinterpret_cast<void *(*)()>(c->c_newmess.m_fun)());
}

bool seq_setup(t_seq *x, seq_bytesink sink)
{
    x->sink = sink;
    x->scale = 1.0;
    critical_new(&x->lock);
    x->clock = clock_new(x, seq_clock_fn);
    x->events = seq_new_eventlist();
    // A missing event list is no failure: the list functions take null events as an empty list.
    return x->lock && x->clock;
}

void seq_teardown(t_seq *x)
{
    if (x->events)
        object_method(x->events, syms().clear);
    // The clock goes before the list and the lock, since its function uses both.
    if (x->clock)
        clock_free(x->clock);
    x->clock = nullptr;
    if (x->events)
        freeobject(x->events);
    x->events = nullptr;
    if (x->lock)
        critical_free(x->lock);
    x->lock = nullptr;
}

double seq_now(t_seq *x)
{
    double t = 0;
    scheduler_gettime(x->clock ? clock_getscheduler(x->clock) : scheduler_fromobject(x), &t);
    return t;
}

// ---- the event list ----

kiv_atom_long seq_numevents(t_seq *x)
{
    return x->events ? as_long(object_method(x->events, syms().getnumevents)) : 0;
}

bool seq_getevent(t_seq *x, kiv_atom_long index, kiv_midievent *ev)
{
    // The list answers 0 for success, which becomes true here. A null list or a negative index
    // fails without a call.
    return x->events && index >= 0 &&
           as_long(object_method(x->events, syms().getevent, reinterpret_cast<void *>(intptr_t(index)), ev)) == 0;
}

void seq_addbyte(kiv_object *events, double time, kiv_atom_long byte)
{
    if (!events)
        return;
    kiv_midibyte rec{time, static_cast<unsigned char>(byte & 0xFF)};
    object_method(events, syms().addbyte, &rec);
}

void seq_clear_locked(t_seq *x)
{
    if (x->events)
        object_method(x->events, syms().clear);
}

// ---- player ----

void seq_close_locked(t_seq *x, seq_outbox &out)
{
    // The closing 0xF7 goes into the list while recording and to the outbox otherwise, so this
    // must run before the flags are cleared below.
    if (x->insysex) {
        object_warn(x, "incomplete sysex");
        if (x->recording)
            seq_record_byte_locked(x, 0xF7);
        else
            out.bytes.push_back(0xF7);
        x->insysex = 0;
    }
    x->playing = x->recording = x->following = 0;
}

void seq_start(t_seq *x, kiv_atom_long tempo)
{
    seq_outbox out;
    {
        seq_locked l(x);
        const kiv_atom_long n = seq_numevents(x);
        // A negative tempo selects tick mode. 0 plays at the original speed, and from 1 up 1024 is
        // the original speed: 2048 gives scale 0.5, twice as fast.
        x->syncmode = tempo < 0 ? -1.0 : 0.0;
        x->scale = tempo >= 1 ? 1024.0 / double(tempo) : 1.0;
        // Closing clears playing, so it has to come before the new playback sets it.
        seq_close_locked(x, out);
        clock_unset(x->clock); // a clock left from timed playback must not play in tick mode
        kiv_midievent first;
        if (n > 0 && seq_getevent(x, 0, &first)) {
            x->playing = 1;
            x->nextindex = 0;
            x->tickcount = 0;
            x->position = first.time;
            // With the first event at 500 and scale 0.5 the clock waits 250 ms. Tick mode leaves
            // the clock unset until seq_tick steps.
            if (x->syncmode >= 0)
                arm(x, first.time * x->scale);
        }
        x->insysex = 0;
    }
    out.send(x);
}

void seq_tick(t_seq *x)
{
    seq_outbox out;
    {
        seq_locked l(x);
        const double now = seq_now(x);
        const kiv_int32 previous = x->lasttick;
        // Stored before the early return, so the time of the previous tick is kept up even while
        // nothing plays.
        x->lasttick = seq_whole_ms(now);
        if (!x->playing || x->syncmode >= 0)
            return;
        // The first tick after the start only begins the count; playback has no interval between
        // two of its own ticks yet.
        if (++x->tickcount == 1)
            return;
        double d = now - previous;
        d = d < kTickMin ? kTickMin : d > kTickMax ? kTickMax : d;
        // Ticks 25 ms apart give scale 1.2, so an event 10 ms further on in the sequence is played
        // by the clock after 12 ms.
        x->scale = d / kTickStep;
        // The sequence moves by a fixed step whatever the real interval was; the tempo lies in how
        // fast the ticks come.
        x->position += kTickStep;
        step_locked(x, out);
    }
    out.send(x);
}

void seq_stop(t_seq *x)
{
    seq_outbox out;
    {
        seq_locked l(x);
        seq_close_locked(x, out);
        clock_unset(x->clock);
    }
    out.send(x);
}

// ---- recorder ----

void seq_record_byte_locked(t_seq *x, kiv_atom_long byte)
{
    const kiv_atom_long b = byte & 0xFF;
    if (b == 0xFE) // active sensing
        return;
    if (b == 0xF0)
        x->insysex = 1;
    else if (b == 0xF7 && x->insysex)
        x->insysex = 0;
    // With recstart 5000 and recoffset 2000, a byte arriving at 5100 is stored at 2100.
    seq_addbyte(x->events, seq_now(x) - x->recstart + x->recoffset, b);
}

void seq_record(t_seq *x)
{
    seq_locked l(x);
    seq_clear_locked(x);
    // A clock that is still set does no harm to the new recording: step_locked returns when
    // playing is 0.
    x->playing = 0;
    x->recording = 1;
    x->insysex = 0;
    x->recoffset = 0;
    x->recstart = seq_now(x);
}

void seq_append(t_seq *x)
{
    seq_outbox out;
    {
        seq_locked l(x);
        seq_close_locked(x, out);
        // Counted after the close, which may itself have recorded an 0xF7; new bytes then continue
        // from the time of the true last event.
        const kiv_atom_long n = seq_numevents(x);
        kiv_midievent last;
        x->recoffset = n > 0 && seq_getevent(x, n - 1, &last) ? last.time : 0.0;
        x->recording = 1;
        x->recstart = seq_now(x);
    }
    out.send(x);
}

void seq_byte(t_seq *x, kiv_atom_long byte)
{
    seq_locked l(x);
    if (x->recording)
        seq_record_byte_locked(x, byte);
}

// ---- the list messages ----

void seq_clear(t_seq *x)
{
    seq_locked l(x);
    seq_clear_locked(x);
}

namespace {

// "delay" and "addeventdelay": a time handed to the list's method s, which
// may refuse it (the refusal said as refused). A time that is no number
// would corrupt every time: it is refused here.
void shift_list(t_seq *x, const char *message, kiv_symbol *s, double ms, bool zero_does_nothing,
                const char *refused)
{
    if (!std::isfinite(ms)) {
        object_warn(x, "%s: %g is no time, nothing changed", message, ms);
        return;
    }
    seq_locked l(x);
    // An empty list is reported before the list is asked. A zero that does nothing passes
    // silently, and any result other than 0 from the list means it refused.
    if (seq_numevents(x) <= 0)
        object_warn(x, "empty");
    else if (!(zero_does_nothing && ms == 0) && list_float(x->events, s, ms) != 0)
        object_warn(x, "%s", refused);
}

} // namespace

void seq_delay(t_seq *x, double ms)
{
    shift_list(x, "delay", syms().setinitialdelay, ms, false, "cannot set delay before time 0");
}

void seq_addeventdelay(t_seq *x, double ms)
{
    shift_list(x, "addeventdelay", syms().delayevents, ms, true, "first event delayed before time 0");
}

void seq_hook(t_seq *x, double factor)
{
    if (!std::isfinite(factor) || factor <= 0) {
        object_warn(x, "hook: the factor must be a number above 0, nothing changed");
        return;
    }
    seq_locked l(x);
    if (x->events)
        list_float(x->events, syms().scaleevents, factor);
    // Position is stretched with the list to stay at the same place: at 1000 before an event at
    // 1200, factor 2 gives 2000 and 2400.
    x->position *= factor;
}
