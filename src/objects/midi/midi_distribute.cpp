// Distribution of MIDI input to the input objects through one named relay
// per kind of input object: raw bytes, system exclusive and real-time bytes
// to midiin, sysexin and rtin; decoded channel messages to notein and the
// other channel-message inputs, and mapped events to the parameter mapping.
//
// Raw bytes travel as a block the message points to. A block of up to 16
// bytes comes from a small pool, so the common short packet costs no
// allocation; the block is given back when the last (possibly queued) copy
// of the message has been delivered.
#include "objects/midi/midi_private.h"

#include <kiv/kiv_atom.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_sysmem.h>

#include <cstring>
#include <mutex>
#include <vector>

namespace {

enum Relay { kRt, kMidiin, kSysexin, kNotein, kPolyin, kCtlin, kPgmin, kTouchin, kBendin, kRelays };

const char *const kRelayNames[kRelays] = {
    "##midiin_rtin##",  "##midiin_midiin##", "##midiin_sysexin##", "##stdin_notein##", "##stdin_polyin##",
    "##stdin_ctlin##",  "##stdin_pgmin##",   "##stdin_touchin##",  "##stdin_bendin##",
};

std::atomic<kiv_through *> g_relays[kRelays];

constexpr size_t kSmall = 16;

struct Pool {
    std::mutex lock;
    std::vector<void *> free;
};

Pool &pool()
{
    static Pool *p = new Pool;
    return *p;
}

unsigned char *small_block()
{
    Pool &p = pool();
    {
        std::lock_guard<std::mutex> g(p.lock);
        if (!p.free.empty()) {
            void *b = p.free.back();
            p.free.pop_back();
            return static_cast<unsigned char *>(b);
        }
    }
    return static_cast<unsigned char *>(sysmem_newptr(kSmall));
}

void small_done(void *b)
{
    Pool &p = pool();
    std::lock_guard<std::mutex> g(p.lock);
    if (p.free.size() < 1024) {
        p.free.push_back(b);
        return;
    }
    sysmem_freeptr(b);
}

void big_done(void *b)
{
    sysmem_freeptr(b);
}

kiv_symbol *sym_input()
{
    static kiv_symbol *s = gensym("input");
    return s;
}

} // namespace

void midi_through_init(void)
{
    for (int i = 0; i < kRelays; i++) {
        kiv_through *expected = nullptr;
        if (g_relays[i].load())
            continue;
        kiv_through *t = through_get(gensym(kRelayNames[i]));
        if (t && !g_relays[i].compare_exchange_strong(expected, t))
            through_release(t);
    }
}

void midiin_distribute(kiv_int32 kind, kiv_scheduler *s, kiv_midiport *port, const unsigned char *bytes,
                       kiv_int32 length)
{
    int which = kind == 1 ? kRt : kind == 2 ? kMidiin : kind == 3 ? kSysexin : -1;
    if (which < 0 || length < 0)
        return;
    kiv_through *relay = g_relays[which].load(std::memory_order_acquire);
    if (!relay)
        return;
    unsigned char *copy = nullptr;
    kiv_through_completion done = nullptr;
    if (length > 0) {
        bool small = size_t(length) <= kSmall;
        copy = small ? small_block() : static_cast<unsigned char *>(sysmem_newptr(length));
        if (!copy)
            return;
        std::memcpy(copy, bytes, size_t(length));
        done = small ? small_done : big_done;
    }
    kiv_atom av[3];
    atom_setobj(&av[0], port);
    atom_setobj(&av[1], copy);
    atom_setlong(&av[2], length);
    through_sendit(relay, s, nullptr, 0, sym_input(), 3, av, done, copy);
}

void midievent_distribute(kiv_scheduler *s, kiv_midiport *state, kiv_midiport *port, const unsigned char *data)
{
    kiv_uint32 kind = state->kind;
    kiv_atom_long channel = kiv_atom_long(state->channel) + 1;
    if (port->mapping && (kind == 0 || kind == 1 || kind == 3 || kind == 6)) {
        kiv_object *n = gensym("##eventnotifier##")->thing;
        if (n && !object_isnogood(n)) {
            kiv_midimappedevent e{};
            e.kind = static_cast<unsigned char>(kind);
            e.data1 = data[0];
            e.data2 = data[1];
            e.channel = state->channel;
            e.portname = port->name;
            e.abbrev = port->abbrev;
            object_method(n, gensym("notify"), nullptr, gensym("midi"), sysmidi_current(), &e);
        }
    }
    int which;
    kiv_atom av[4];
    atom_setobj(&av[0], port);
    short ac = 4;
    switch (kind) {
    case 0: which = kNotein; atom_setlong(&av[1], data[0]); atom_setlong(&av[2], 0); break;
    case 1: which = kNotein; atom_setlong(&av[1], data[0]); atom_setlong(&av[2], data[1]); break;
    case 2: which = kPolyin; atom_setlong(&av[1], data[0]); atom_setlong(&av[2], data[1]); break;
    case 3: which = kCtlin; atom_setlong(&av[1], data[0]); atom_setlong(&av[2], data[1]); break;
    case 4: which = kPgmin; atom_setlong(&av[1], data[0]); ac = 3; break;
    case 5: which = kTouchin; atom_setlong(&av[1], data[0]); ac = 3; break;
    case 6: which = kBendin; atom_setlong(&av[1], data[1]); ac = 3; break;
    default: return;
    }
    atom_setlong(&av[ac - 1], channel);
    kiv_through *relay = g_relays[which].load(std::memory_order_acquire);
    if (relay)
        through_sendit(relay, s, nullptr, 0, sym_input(), ac, av, nullptr, nullptr);
}
