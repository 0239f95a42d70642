// The "follow" box: a score follower. It holds a score of note-ons (the
// sequence of "seq") and, while following, matches each played pitch
// against the next notes it expects, tolerating wrong, skipped and late
// notes within limits, and reports the number of the note it expects next.
// Everything its player plays goes through its note parser, which sends
// the pitches of note-ons out of the right outlet.
#include "objects/seq_classes.h"
#include "objects/seq_private.h"

#include <kiv/kiv_atom.h>
#include <kiv/kiv_outlet.h>
#include <kiv/kiv_post.h>
#include <kiv/kiv_symbol.h>

#include "kernel/builtin.h"

#include <cstdio>
#include <cstring>
#include <mutex>

namespace {

// Keeps a position in a score (nextindex, notenum, evtime) and moves it as pitches are played.
// "follow" starts it, "next" steps it by hand, and follow_pitch searches ahead for a match,
// keeping the new position only if it finds one. Notes jumped over wait in the skipped slots,
// where a late arrival is absorbed without moving the position. The handlers change this state
// under the sequence's lock and send numbers, pitches and bytes only after releasing it.
constexpr int kSlots = 16;

struct Skipped {
    kiv_int32 time; // score time, whole ms
    int16_t pitch;  // 0: empty
};

struct t_follow {
    // Must stay the first member: sink_parser receives a t_seq pointer and casts it to t_follow.
    t_seq s;
    void *numberout;
    // Unmatched notes a search may pass before its time limit sets in.
    int16_t skipmax;
    // Score time in ms: how far a search runs on once skipmax is exceeded, and how long a skipped
    // note can still come late.
    int16_t window;
    // Number of the expected note, counted from 0; past the last note it equals the number of
    // notes.
    int64_t notenum;
    double evtime;
    double lastmatch;
    void *pitchout;
    Skipped skipped[kSlots];
    kiv_atom_long parserpitch;
    char octaves;
    char parserstate;
};

kiv_class *g_class = nullptr;
std::once_flag g_once;

// A note-on with velocity 0 is a note-off in MIDI, so it doesn't count as a score note.
bool is_note(const kiv_midievent &ev)
{
    return ev.size == 3 && ev.data && (ev.data[0] & 0xF0) == 0x90 && ev.data[2] != 0;
}

bool matches(const t_follow *x, kiv_atom_long q, kiv_atom_long p)
{
    return q == p || (x->octaves && (q == p + 12 || q == p - 12));
}

void empty_slots(t_follow *x)
{
    std::memset(x->skipped, 0, sizeof x->skipped);
}

// Moves to the next note of the score; false (after saying so) when the
// score had already ended. With the lock held.
bool advance(t_follow *x)
{
    if (x->s.nextindex >= seq_numevents(&x->s)) {
        object_post(x, "still end of score");
        return false;
    }
    x->notenum++;
    x->s.nextindex++;
    kiv_midievent ev;
    // Passes over events that aren't notes, so the index comes to rest on a note or at the end of
    // the score. Reaching the end still counts as a move and returns true; only the next call
    // returns false.
    while (seq_getevent(&x->s, x->s.nextindex, &ev)) {
        x->evtime = ev.time;
        if (is_note(ev))
            break;
        x->s.nextindex++;
    }
    return true;
}

// The note parser: note-on pitches out of the right outlet.
void parse(t_follow *x, kiv_atom_long byte)
{
    const kiv_atom_long b = byte & 0xFF;
    kiv_atom_long pitch = -1;
    {
        seq_locked l(&x->s);
        // A status byte restarts the parser. After a complete note the state goes back to 1, not
        // 0, so running status works: 0x90 60 100 64 100 sends 60 and then 64.
        if (b >= 128) {
            x->parserstate = (b & 0xF0) == 0x90 ? 1 : 0;
        } else if (x->parserstate == 1) {
            x->parserpitch = b;
            x->parserstate = 2;
        } else if (x->parserstate == 2) {
            pitch = x->parserpitch & 127;
            x->parserstate = 1;
        }
    }
    if (pitch >= 0)
        outlet_int(x->pitchout, pitch);
}

void sink_parser(t_seq *x, kiv_atom_long byte)
{
    parse(reinterpret_cast<t_follow *>(x), byte);
}

// After a match: the notes passed over in this search, then the earlier
// ones still waiting, become the skipped slots. With the lock held.
void keep_skipped(t_follow *x, Skipped (&ring)[kSlots], int count)
{
    int held = count < kSlots ? count : kSlots;
    int w = count % kSlots;
    // With fewer than 16 passed notes, older waiting ones fill the rest: 2 new and 3 old give
    // slots 0 to 4. Once there is no room left, the remaining old ones are forgotten.
    if (count < kSlots) {
        for (int k = 0; k < kSlots && held < kSlots; k++)
            if (x->skipped[k].pitch) {
                ring[w++] = x->skipped[k];
                held++;
            }
    }
    const int last = count >= kSlots ? (count - 1) % kSlots : w - 1;
    empty_slots(x);
    for (int k = 0; k <= last; k++)
        x->skipped[k] = ring[k];
}

void follow_pitch(t_follow *x, kiv_atom_long p)
{
    int64_t from = 0, to = -1;
    {
        seq_locked l(&x->s);
        if (x->s.recording) {
            // While recording, the pitch is stored as a whole note-on with a fixed velocity of 60
            // and isn't matched against the score.
            for (kiv_atom_long b : {kiv_atom_long(0x90), p & 127, kiv_atom_long(60)})
                seq_record_byte_locked(&x->s, b);
            return;
        }
        if (!x->s.following)
            return;
        for (Skipped &slot : x->skipped) {
            if (!slot.pitch)
                continue;
            // With a window of 150, a note skipped at 1000 expires once the last match lies at
            // 1150 or later in the score.
            if (x->lastmatch - slot.time >= x->window) {
                slot.pitch = 0;
            } else if (matches(x, slot.pitch, p)) {
                slot.pitch = 0; // a late note: absorbed
                return;
            }
        }
        // The search moves the real position as it goes, so it is saved here and put back when no
        // match turns up; a wrong note then doesn't move the follower.
        const kiv_int32 saved_index = x->s.nextindex;
        const int64_t saved_num = x->notenum;
        const double saved_time = x->evtime;
        Skipped ring[kSlots] = {};
        int count = 0;
        bool limited = false;
        kiv_atom_long limit = 0;
        kiv_midievent ev;
        bool found = false;
        while (seq_getevent(&x->s, x->s.nextindex, &ev) && (!limited || x->evtime <= double(limit))) {
            if (!is_note(ev)) {
                object_bug(x, "follow_check");
                if (!advance(x))
                    break;
                continue;
            }
            const kiv_atom_long q = ev.data[1];
            if (matches(x, q, p)) {
                found = true;
                break;
            }
            // With skipmax 2, the third unmatched note starts the limit: if it lies at 1000 and
            // the window is 150, notes up to 1150 are still tried.
            if (++count > x->skipmax && !limited) {
                limited = true;
                limit = kiv_atom_long(seq_whole_ms(x->evtime)) + x->window;
            }
            ring[(count - 1) % kSlots] = {seq_whole_ms(x->evtime), int16_t(q)};
            if (!advance(x))
                break;
        }
        if (!found) {
            x->s.nextindex = saved_index;
            x->notenum = saved_num;
            x->evtime = seq_whole_ms(saved_time);
            return;
        }
        x->lastmatch = x->evtime;
        keep_skipped(x, ring, count);
        advance(x);
        // Each number passed is reported, ending with the note now expected: when 4 was expected
        // and 6 matched, 5, 6 and 7 go out.
        from = saved_num + 1;
        to = x->notenum;
    }
    for (int64_t n = from; n <= to; n++)
        outlet_int(x->numberout, n);
}

void *m_int(t_follow *x, kiv_atom_long n) { follow_pitch(x, n); return nullptr; }
void *m_float(t_follow *x, double f) { follow_pitch(x, flow_trunc(f)); return nullptr; }
void *m_in1(t_follow *x, kiv_atom_long b) { parse(x, b); return nullptr; }

void *m_follow(t_follow *x, kiv_atom_long n)
{
    seq_outbox out;
    int64_t num;
    {
        seq_locked l(&x->s);
        seq_close_locked(&x->s, out);
        clock_unset(x->s.clock);
        empty_slots(x);
        // Starting before the first event lets advance find the first note even behind other
        // events. That note is number 0, and n further steps lead to number n or stop at the end.
        x->s.nextindex = -1;
        x->s.following = 1;
        x->notenum = -1;
        x->lastmatch = 0;
        x->evtime = 0;
        advance(x);
        // past the end of the score there is nothing to advance to: say it once
        for (kiv_atom_long i = 0; i < n && advance(x); i++) {
        }
        num = x->notenum;
    }
    out.send(&x->s);
    outlet_int(x->numberout, num);
    return nullptr;
}

void *m_next(t_follow *x)
{
    seq_outbox out;
    int64_t num;
    {
        seq_locked l(&x->s);
        empty_slots(x);
        if (!x->s.following) {
            object_error(x, "next: need to turn on follow");
            return nullptr;
        }
        kiv_midievent ev;
        if (seq_getevent(&x->s, x->s.nextindex, &ev)) {
            if (!is_note(ev))
                object_bug(x, "follow_next");
            // Only copied here; out.send below plays the bytes once the lock is released.
            if (ev.data)
                out.bytes.assign(ev.data, ev.data + (ev.size < 3 ? ev.size : 3));
            advance(x);
        } else {
            object_post(x, "end of score");
        }
        x->lastmatch = 0;
        num = x->notenum;
    }
    out.send(&x->s);
    outlet_int(x->numberout, num);
    return nullptr;
}

void *m_assist(t_follow *, void *, kiv_atom_long m, kiv_atom_long a, char *s)
{
    if (!s)
        return nullptr;
    if (m == 1)
        std::snprintf(s, 512, " MIDI Pitch Input, Many Other Messages");
    else if (a == 0)
        std::snprintf(s, 512, " Number of Note In Score");
    else
        std::snprintf(s, 512, " MIDI Pitch Output");
    return nullptr;
}

void *follow_new(kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    auto *x = static_cast<t_follow *>(object_alloc(g_class));
    if (!x)
        return nullptr;
    // Created first, so it becomes the right outlet.
    x->pitchout = intout(x);
    x->numberout = intout(x);
    if (!seq_setup(&x->s, sink_parser)) {
        freeobject(x);
        return nullptr;
    }
    x->skipmax = 2;
    x->window = 150;
    // i walks over the arguments, so an optional "-o" shifts the rest: filename, skipmax, window.
    // An argument of the wrong type is reported but still uses up its place, and the default
    // stays.
    kiv_atom_long i = 0;
    if (ac > 0 && av && av[0].type == KIV_A_SYM && av[0].w.s == gensym("-o")) {
        x->octaves = 1;
        i = 1;
    }
    if (i < ac) {
        if (av[i].type == KIV_A_SYM && av[i].w.s) {
            x->s.filename = av[i].w.s;
            if (seq_locate_and_read(&x->s, x->s.filename->name) != seq_readresult::ok)
                object_error(x, "couldn't read %s", x->s.filename->name);
        } else {
            object_error(x, "bad filename");
        }
        i++;
    }
    if (i < ac) {
        if (av[i].type == KIV_A_LONG)
            x->skipmax = int16_t(av[i].w.l) < 0 ? 0 : int16_t(av[i].w.l);
        else
            object_error(x, "third arg needs an integer");
        i++;
    }
    if (i < ac) {
        if (av[i].type == KIV_A_LONG)
            x->window = int16_t(av[i].w.l);
        else
            object_error(x, "fourth arg needs an integer");
    }
    return x;
}

void follow_free(t_follow *x)
{
    seq_teardown(&x->s);
}

void class_make()
{
    seq_fileformats_init();
    kiv_class *c = class_new("follow", kmeth(follow_new), kmeth(follow_free), sizeof(t_follow), nullptr,
                             KIV_A_GIMME, 0);
    if (!c)
        return;
    class_addmethod(c, kmeth(m_int), "int", KIV_A_LONG, 0);
    class_addmethod(c, kmeth(m_float), "float", KIV_A_FLOAT, 0);
    class_addmethod(c, kmeth(m_follow), "follow", KIV_A_OPTLONG, 0);
    class_addmethod(c, kmeth(m_next), "next", 0);
    class_addmethod(c, kmeth(m_in1), "in1", KIV_A_LONG, 0);
    seq_addmethods(c, true);
    class_addmethod(c, kmeth(m_assist), "assist", KIV_A_CANT, 0);
    if (class_register(ksyms().box, c) == 0)
        g_class = c;
}

} // namespace

extern "C" KIV_EXPORT void follow_initclass(void)
{
    // Callers arriving at the same time wait until the one running class_make is done.
    std::call_once(g_once, class_make);
}
