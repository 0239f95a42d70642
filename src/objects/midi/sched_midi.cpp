// The MIDI part of the scheduler: one packet taken from the input queue per
// step of a pass, and the distributor that keeps each input port's running
// status and hands raw bytes, system exclusive, real-time bytes and complete
// channel messages to the MIDI input objects.
//
// The distributor decodes only what the packet holds (its length is given):
// real-time bytes (0xF8-0xFF) are skipped wherever they stand, data bytes
// with no channel status in force are dropped, a channel message is sent
// once all its data bytes have arrived (also across packets), and any status
// byte ends system exclusive. A packet of one real-time byte goes to the
// real-time inputs only; every other packet goes whole to the raw inputs.
#include "kernel/builtin.h"

#include "objects/midi/sched_midi.h"

namespace {

bool is_two_byte(kiv_uint32 kind)
{
    return kind == 4 || kind == 5; // program change, channel pressure
}

} // namespace

extern "C" KIV_EXPORT void midi_distributepacket(kiv_midiport *port, const unsigned char *bytes, double time,
                                                 kiv_int32 length, kiv_scheduler *s)
{
    if (!port)
        return;
    kiv_scheduler *holder = scheduler_listholder(s);
    port->bytes = bytes;
    port->length = length > 0 ? kiv_uint32(length) : 0;
    if (holder)
        scheduler_storetime(holder, time);
    if (length <= 0 || !bytes)
        return;
    if (length == 1 && bytes[0] >= 0xF8) {
        midiin_distribute(1, s, port, bytes, 1);
        return;
    }
    midiin_distribute(2, s, port, bytes, length);
    kiv_midiport_rec *r = midiport_rec(port);
    kiv_int32 sysex = port->insysex ? 0 : -1; // where this packet's system exclusive starts
    for (kiv_int32 i = 0; i < length; i++) {
        unsigned char c = bytes[i];
        if (c >= 0xF8)
            continue;
        if (c & 0x80) {
            if (port->insysex) {
                kiv_int32 end = c == 0xF7 ? i + 1 : i;
                midiin_distribute(3, s, port, bytes + sysex, end - sysex);
                port->insysex = 0;
                sysex = -1;
                if (c == 0xF7)
                    continue;
            }
            r->npartial = 0;
            if (c < 0xF0) {
                port->kind = (c >> 4) & 7;
                port->channel = kiv_uint32((c & 15) + port->offset);
                r->running = true;
                continue;
            }
            port->kind = 7;
            r->running = false;
            if (c == 0xF0) {
                port->insysex = 1;
                sysex = i;
            }
            continue;
        }
        if (port->insysex || !r->running)
            continue;
        r->partial[r->npartial++] = c;
        if (r->npartial == (is_two_byte(port->kind) ? 1u : 2u)) {
            r->npartial = 0;
            midievent_distribute(s, port, port, r->partial);
        }
    }
    if (port->insysex && sysex >= 0)
        midiin_distribute(3, s, port, bytes + sysex, length - sysex);
}

bool sched_midi_passone(kiv_scheduler *s, double now)
{
    kiv_sysmidi *x = sysmidi_current();
    if (!x)
        return false;
    kiv_midiread packet;
    scheduler_storetime(s, now); // a packet stamped now gets the pass time
    if (sysmidi_readpacket(&packet.header, &packet, x) != 0)
        return false;
    double t = packet.header.time;
    if (t < now - 1000.0)
        t = now;
    const unsigned char *bytes = packet.big ? packet.big : packet.small;
    midi_distributepacket(packet.port, bytes, t, packet.header.length, s == scheduler_getglobal() ? nullptr : s);
    midi_packet_done(&packet);
    scheduler_storetime(s, now);
    return true;
}

const kiv::SchedMidi *sched_midi_turn()
{
    static const kiv::SchedMidi turn = {
        [] { return sysmidi_hasdrivers() != 0; },
        sched_midi_passone,
        [] { return sysmidi_pending() != 0; },
        [](void *packet) {
            const auto *p = static_cast<const kiv_midipacket *>(packet);
            sysmidi_enqbigpacket(p->port, p->bytes, p->time, p->length, p->stampnow);
        },
        [] { sysmidi_disablequeue(1); },
    };
    return &turn;
}
