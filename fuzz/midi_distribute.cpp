// The MIDI distributor on streams of packets: every packet goes through the
// input queue and back unchanged, then to the input objects (notein, midiin,
// sysexin, rtin) on its port; the port's decoding state stays well formed.
//
// Each packet is a length byte (its low six bits) and that many bytes; bit 6
// of the length byte moves the port to channel offset 16, bit 7 hands the
// packet to the distributor without the queue.
#include "fuzz_support.h"

#include <kiv/kiv_atom.h>
#include <kiv/kiv_midi.h>
#include <kiv/kiv_object.h>

#include "kernel/objects/class_private.h"
#include "objects/midi/sched_midi.h"

#include <cstring>
#include <vector>

namespace {

struct World {
    kiv_midiport *port = nullptr;
    kiv_scheduler *sched = nullptr;
    std::vector<void *> objects;
};

void *make(const char *cls, kiv_atom_long ac, kiv_atom *av)
{
    kiv_class *c = class_findbyname(gensym("box"), gensym(cls));
    using ctor = void *(*)(kiv_symbol *, kiv_atom_long, kiv_atom *);
    return c ? fn_as<ctor>(c->c_newmess.m_fun)(gensym(cls), ac, av) : nullptr;
}

World &world()
{
    static World *w = [] {
        auto *r = new World;
        sysmidi_init(); // no driver folder: the port system without drivers
        r->port = sysmidi_createport(sysmidi_uniqueid(), 0, gensym("fuzz"), nullptr, 1, KIV_MIDIPORT_ENABLED);
        if (!r->port) {
            std::fprintf(stderr, "midi_distribute: no port\n");
            std::abort();
        }
        r->port->abbrev = 1;
        r->sched = scheduler_new();
        kiv_atom a;
        atom_setsym(&a, gensym("a"));
        for (const char *cls : {"notein", "ctlin", "pgmin", "bendin", "midiin", "sysexin", "rtin"})
            r->objects.push_back(make(cls, 1, &a));
        r->objects.push_back(make("notein", 0, nullptr));
        return r;
    }();
    return *w;
}

void check_state(const kiv_midiport *p)
{
    const auto *r = reinterpret_cast<const kiv_midiport_rec *>(p);
    if (p->insysex > 1 || p->kind > 7 || r->npartial > 1)
        kivfuzz::fail("midi_distribute", "port state out of range");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (!kivfuzz::take(size))
        return 0;
    World &w = world();
    size_t i = 0;
    while (i < size) {
        const uint8_t head = data[i++];
        size_t n = head & 63;
        if (n > size - i)
            n = size - i;
        w.port->offset = (head & 64) ? 16 : 0;
        if (head & 128) {
            midi_distributepacket(w.port, data + i, 1.0, kiv_int32(n), w.sched);
        } else {
            sysmidi_enqbigpacket(w.port, data + i, 1.0, kiv_int32(n), 0);
            kiv_midiread packet;
            if (sysmidi_readpacket(&packet.header, &packet, sysmidi_current()) != 0)
                kivfuzz::fail("midi_distribute", "a queued packet was not read");
            const unsigned char *bytes = packet.big ? packet.big : packet.small;
            if (packet.header.length != kiv_int32(n) || (n && std::memcmp(bytes, data + i, n) != 0))
                kivfuzz::fail("midi_distribute", "the queue changed a packet");
            midi_distributepacket(packet.port, bytes, packet.header.time, packet.header.length, w.sched);
            midi_packet_done(&packet);
        }
        check_state(w.port);
        i += n;
    }
    if (sysmidi_pending())
        kivfuzz::fail("midi_distribute", "packets left in the queue");
    return 0;
}
