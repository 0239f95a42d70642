// The MIDI input queue: drivers append packets from their own threads, the
// scheduler takes them out one at a time in its thread.
//
// Invariants:
// - The ring is empty when read index = write index; one byte always stays
//   free. Both sides hold the queue's lock for a whole packet, so a reader
//   never sees half a packet and the block is replaced only under the lock.
// - The ring doubles while a packet does not fit, up to kMidiQueueMax; a
//   packet that still does not fit is dropped and counted, and the first drop
//   of a burst is posted (a burst ends when the reader empties the queue).
// - Driver callbacks (readnotify) run after the lock is left, so a driver
//   may queue from inside them.
// - A packet put into the empty queue wakes the main thread's poll once;
//   the wake is armed again when a reader finds the queue empty.
#include "objects/midi/midi_private.h"
#include "kernel/builtin.h"
#include "objects/midi/midi_seams.h"

#include <kiv/kiv_post.h>
#include <kiv/kiv_sysmem.h>

#include <algorithm>
#include <cstring>
#include <new>

namespace {

kiv_uint32 used_bytes(const kiv_midiqueue *q, kiv_uint32 cap)
{
    kiv_uint32 r = q->readidx.load(std::memory_order_relaxed);
    kiv_uint32 w = q->writeidx.load(std::memory_order_relaxed);
    return w >= r ? w - r : cap - r + w;
}

// Copies n bytes into the ring at the write index, wrapping.
void ring_put(kiv_midiqueue *q, kiv_uint32 cap, const void *src, kiv_uint32 n)
{
    if (n == 0)
        return;
    kiv_uint32 w = q->writeidx.load(std::memory_order_relaxed);
    kiv_uint32 first = std::min(n, cap - w);
    std::memcpy(q->block + w, src, first);
    std::memcpy(q->block, static_cast<const unsigned char *>(src) + first, n - first);
    q->writeidx.exchange((w + n) % cap);
}

void ring_get(kiv_midiqueue *q, kiv_uint32 cap, void *dst, kiv_uint32 n)
{
    if (n == 0)
        return;
    kiv_uint32 r = q->readidx.load(std::memory_order_relaxed);
    kiv_uint32 first = std::min(n, cap - r);
    if (dst) {
        std::memcpy(dst, q->block + r, first);
        std::memcpy(static_cast<unsigned char *>(dst) + first, q->block, n - first);
    }
    q->readidx.exchange((r + n) % cap);
}

// Makes room for need bytes (under the lock): false when it cannot.
bool make_room(kiv_midiqueue *q, uint64_t need)
{
    kiv_uint32 cap = q->capacity.load(std::memory_order_relaxed);
    kiv_uint32 used = used_bytes(q, cap);
    if (uint64_t(cap) - used - 1 >= need)
        return true;
    uint64_t grown = cap;
    while (grown - used - 1 < need && grown < kMidiQueueMax)
        grown *= 2;
    if (grown - used - 1 < need)
        return false;
    auto *block = static_cast<unsigned char *>(sysmem_newptrclear(kiv_atom_long(grown)));
    if (!block)
        return false;
    kiv_uint32 r = q->readidx.load(std::memory_order_relaxed);
    kiv_uint32 first = std::min(used, cap - r);
    std::memcpy(block, q->block + r, first);
    std::memcpy(block + first, q->block, used - first);
    sysmem_freeptr(q->block);
    q->block = block;
    q->capacity.store(kiv_uint32(grown));
    q->readidx.exchange(0);
    q->writeidx.exchange(used);
    return true;
}

// The port of a packet, retained; null when it was deleted meanwhile.
kiv_midiport *take_port(kiv_int32 id)
{
    kiv_linklist *l = sysmidi_portlist(1);
    if (!l)
        return nullptr;
    void *hit = nullptr;
    linklist_findfirst(l, &hit,
                       [](void *obj, void *arg) -> kiv_atom_long {
                           auto *p = static_cast<kiv_midiport *>(obj);
                           if (!p || p->id != *static_cast<kiv_int32 *>(arg))
                               return 0;
                           sysmidi_portretain(p); // under the list's lock: not yet taken out
                           return 1;
                       },
                       &id);
    return static_cast<kiv_midiport *>(hit);
}

} // namespace

kiv_midiqueue *midiqueue_new(void)
{
    auto *q = new (std::nothrow) kiv_midiqueue();
    if (!q)
        return nullptr;
    q->block = static_cast<unsigned char *>(sysmem_newptrclear(kMidiQueueStart));
    if (!q->block) {
        delete q;
        return nullptr;
    }
    q->capacity.store(kMidiQueueStart);
    critical_new(&q->lock);
    return q;
}

void midiqueue_free(kiv_midiqueue *q)
{
    if (!q)
        return;
    critical_free(q->lock);
    sysmem_freeptr(q->block);
    delete q;
}

extern "C" KIV_EXPORT void sysmidi_enqbigpacket(kiv_midiport *port, const unsigned char *bytes, double time,
                                                kiv_int32 length, kiv_int32 stampnow)
{
    kiv_sysmidi *x = sysmidi_current();
    if (!x || !port || !port->enabled || length < 0 || (length > 0 && !bytes))
        return;
    kiv_midiqueue *q = x->queue;
    if (q->disabled.load(std::memory_order_acquire))
        return;
    kiv_midiheader h{};
    h.portid = port->id;
    h.flags = stampnow ? kMidiStampNow : 0;
    h.length = length;
    h.time = time;
    critical_enter(q->lock);
    bool wasempty = q->readidx.load(std::memory_order_relaxed) == q->writeidx.load(std::memory_order_relaxed);
    bool fits = make_room(q, uint64_t(sizeof h) + uint64_t(length));
    if (fits) {
        kiv_uint32 cap = q->capacity.load(std::memory_order_relaxed);
        ring_put(q, cap, &h, sizeof h);
        ring_put(q, cap, bytes, kiv_uint32(length));
    }
    critical_exit(q->lock);
    if (fits) {
        // the main thread's poll reads the queue (the timer thread does in overdrive)
        if (wasempty && !sched_getoverdrive() && !q->woken.exchange(true))
            mainthread_wake_scheduler();
        return;
    }
    q->dropped.fetch_add(1);
    if (!q->overflowing.exchange(true))
        error("sysmidi: MIDI input queue full, packets dropped");
}

extern "C" KIV_EXPORT int sysmidi_readpacket(kiv_midiheader *header, kiv_midiread *packet, kiv_sysmidi *x)
{
    if (!header || !packet || !x || !x->queue)
        return -1;
    kiv_midiqueue *q = x->queue;
    for (;;) {
        packet->big = nullptr;
        packet->port = nullptr;
        critical_enter(q->lock);
        kiv_uint32 cap = q->capacity.load(std::memory_order_relaxed);
        kiv_uint32 used = used_bytes(q, cap);
        if (used < sizeof *header) {
            q->overflowing.store(false); // empty: the next drop starts a new burst
            q->woken.store(false);       // and the next packet wakes the main thread again
            critical_exit(q->lock);
            return -1;
        }
        ring_get(q, cap, header, sizeof *header);
        used -= kiv_uint32(sizeof *header);
        if (header->flags & kMidiStampNow)
            header->time = sched_gettime_current();
        if (header->length < 0 || kiv_uint32(header->length) > used) {
            // a damaged queue cannot be read on: empty it
            if (registry_debug())
                post("MIDI packet header contains bad length %ld", long(header->length));
            q->readidx.exchange(q->writeidx.load());
            critical_exit(q->lock);
            return -1;
        }
        auto n = kiv_uint32(header->length);
        unsigned char *dst = packet->small;
        if (n > sizeof packet->small) {
            packet->big = static_cast<unsigned char *>(sysmem_newptr(kiv_atom_long(n)));
            dst = packet->big;
        }
        ring_get(q, cap, dst, n); // without a block the bytes are skipped
        critical_exit(q->lock);
        if (n > sizeof packet->small && !packet->big)
            continue;
        packet->port = take_port(header->portid);
        if (!packet->port) {
            sysmem_freeptr(packet->big);
            packet->big = nullptr;
            continue;
        }
        if (packet != reinterpret_cast<kiv_midiread *>(header))
            packet->header = *header;
        if (registry_debug())
            post("got data %ld bytes port %ld", long(n), long(reinterpret_cast<kiv_ptr_int>(packet->port)));
        kiv_mididriver *d = packet->port->driver;
        if (d && d->readnotify)
            d->readnotify(d, packet->port);
        return 0;
    }
}

extern "C" KIV_EXPORT void midi_packet_done(kiv_midiread *packet)
{
    if (!packet)
        return;
    sysmem_freeptr(packet->big);
    packet->big = nullptr;
    sysmidi_portrelease(packet->port);
    packet->port = nullptr;
}

extern "C" KIV_EXPORT int sysmidi_pending(void)
{
    kiv_sysmidi *x = sysmidi_current();
    if (!x || !x->queue)
        return 0;
    return x->queue->readidx.load() != x->queue->writeidx.load() ? 1 : 0;
}

extern "C" KIV_EXPORT kiv_uint32 sysmidi_queuecapacity(void)
{
    kiv_sysmidi *x = sysmidi_current();
    return x && x->queue ? x->queue->capacity.load() : 0;
}

extern "C" KIV_EXPORT kiv_uint32 sysmidi_droppedpackets(void)
{
    kiv_sysmidi *x = sysmidi_current();
    return x && x->queue ? x->queue->dropped.load() : 0;
}

extern "C" KIV_EXPORT void sysmidi_disablequeue(kiv_int32 on)
{
    kiv_sysmidi *x = sysmidi_current();
    if (x && x->queue)
        x->queue->disabled.store(on != 0, std::memory_order_release);
}
