// Schedule queues: a ring of 8-byte items and a clock whose function hands
// them to a callback in the queue's scheduler.
//
// The ring's counters are each raised twice per item, before and after the
// copy, so an odd value means a copy is under way; the slot of a counter value
// is (value / 2) & (capacity - 1). The reader needs no lock; writers from
// several threads take a small lock among themselves so that each claims its
// own slot.
#include "kernel/scheduler/schedule_queue_private.h"

#include <kiv/kiv_class.h>
#include <kiv/kiv_clock.h>
#include <kiv/kiv_object.h>

#include <atomic>
#include <cstring>
#include <mutex>

namespace {

constexpr kiv_uint32 kCapacity = 32;
constexpr size_t kItemSize = 8;

kiv_class *g_class = nullptr;
std::once_flag g_once;

void schedqueue_initclass();

} // namespace

struct kiv_schedqueue {
    kiv_object ob;
    void *arg;
    kiv_schedqueue_fn fn;
    kiv_clock *clock;
    std::atomic<kiv_uint32> *write;
    std::atomic<kiv_uint32> *read;
    std::mutex *writers;
    unsigned char *slots;
};

namespace {

unsigned char *slot_of(kiv_schedqueue *q, kiv_uint32 counter)
{
    return q->slots + ((counter / 2) & (kCapacity - 1)) * kItemSize;
}

void drain_clock(void *x)
{
    schedule_queue_drain(static_cast<kiv_schedqueue *>(x));
}

void *schedqueue_object_new()
{
    return object_alloc(g_class);
}

void schedqueue_object_free(kiv_schedqueue *q)
{
    if (!q->slots)
        return;
    clock_unset(q->clock);
    schedule_queue_drain(q);
    clock_free(q->clock);
    delete[] q->slots;
    delete q->writers;
    delete q->read;
    delete q->write;
    q->slots = nullptr;
}

} // namespace

extern "C" KIV_EXPORT kiv_atom_long schedule_queue_drain(kiv_schedqueue *q)
{
    if (!q || !q->slots)
        return 0;
    kiv_atom_long n = 0;
    for (; n < static_cast<kiv_atom_long>(kCapacity); ++n) {
        kiv_uint32 w = q->write->load();
        kiv_uint32 r = q->read->load();
        if (w == r || w == r + 1)
            break;
        unsigned char item[kItemSize];
        kiv_uint32 at = q->read->fetch_add(1);
        std::memcpy(item, slot_of(q, at), kItemSize);
        q->read->fetch_add(1);
        if (q->fn)
            q->fn(q->arg, item);
    }
    return n;
}

extern "C" KIV_EXPORT kiv_schedqueue *schedule_queue_new(void *arg, kiv_schedqueue_fn fn)
{
    std::call_once(g_once, schedqueue_initclass);
    if (!g_class)
        return nullptr;
    auto *q = static_cast<kiv_schedqueue *>(schedqueue_object_new());
    if (!q)
        return nullptr;
    q->arg = arg;
    q->fn = fn;
    q->clock = clock_new_withscheduler(q, drain_clock, scheduler_get());
    q->write = new std::atomic<kiv_uint32>(0);
    q->read = new std::atomic<kiv_uint32>(0);
    q->writers = new std::mutex;
    q->slots = new unsigned char[kCapacity * kItemSize]();
    return q;
}

extern "C" KIV_EXPORT kiv_int32 schedule_queue(kiv_schedqueue *q, const void *item)
{
    if (!q || !q->slots || !item)
        return -1;
    {
        std::lock_guard<std::mutex> lk(*q->writers);
        kiv_uint32 w = q->write->load();
        kiv_uint32 gap = w - q->read->load();
        if (gap == kCapacity || gap == kCapacity - 1)
            return -1;
        kiv_uint32 at = q->write->fetch_add(1);
        std::memcpy(slot_of(q, at), item, kItemSize);
        q->write->fetch_add(1);
    }
    clock_fdelay(q->clock, 0);
    return 0;
}

namespace {

void schedqueue_initclass()
{
    g_class = class_new("schedulequeue", reinterpret_cast<kiv_method>(schedqueue_object_new),
                        reinterpret_cast<kiv_method>(schedqueue_object_free), sizeof(kiv_schedqueue), nullptr, 0);
    if (g_class)
        class_register(nullptr, g_class);
}

} // namespace
