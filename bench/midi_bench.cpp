// MIDI input: packets per second through the input queue from a driver
// thread (beside a mutex-and-deque queue doing the same copying), the
// loopback's noteout to notein path, and the distributor's cost per packet
// with 1, 10 and 100 notein objects.
#include <benchmark/benchmark.h>

#include <kiv/kiv_atom.h>
#include <kiv/kiv_class.h>
#include <kiv/kiv_midi.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_outlet.h>
#include <kiv/kiv_path.h>
#include <kiv/kiv_sched.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_systime.h>

#include "kernel/objects/class_private.h"
#include "objects/midi/sched_midi.h"
#include "kiv_test_env.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// The MIDI system with the loopback driver, once for the program.
kiv_midiport *loopback_in()
{
    // The initialiser runs once, at the first call. A null port is kept as well, so every
    // benchmark that needs the loopback then skips.
    static kiv_midiport *p = [] {
        kivtest::ensure_kernel();
        kiv_pathrecord rec{};
        char file[KIV_FILENAME_MAX];
        // The drivers' folder is added before sysmidi_init, so that it is already on the search
        // path when the MIDI system starts.
        if (path_idfromfoldername(KIV_MIDIDRIVERS_DIR, &rec, file) == 0)
            path_addpath(rec.id, 0, 0);
        sysmidi_init();
        return sysmidi_nametoport(gensym("Loopback 1"), 1);
    }();
    return p;
}

// Creates a box object by calling its class's constructor directly. The class must be registered,
// and its constructor must take a symbol, a count and atoms, as the cast assumes.
void *make(const char *cls, const char *arg)
{
    kiv_class *c = class_findbyname(gensym("box"), gensym(cls));
    kiv_atom a;
    atom_setlong(&a, std::atoi(arg));
    using ctor = void *(*)(kiv_symbol *, kiv_atom_long, kiv_atom *);
    // An empty text passes a count of 0, so the constructor gets no argument; "1" passes one atom
    // holding 1.
    return fn_as<ctor>(c->c_newmess.m_fun)(gensym(cls), *arg ? 1 : 0, &a);
}

constexpr int kBatch = 4096;

void BM_MidiQueueFromDriverThread(benchmark::State &state)
{
    kiv_midiport *p = loopback_in();
    if (!p) {
        state.SkipWithError("no loopback driver");
        return;
    }
    for (auto _ : state) {
        std::thread driver([p] {
            // A note-on for key 60 on the first channel, at velocity 100.
            const unsigned char b[3] = {0x90, 60, 100};
            for (int i = 0; i < kBatch; i++)
                sysmidi_enqbigpacket(p, b, 0.0, 3, 1);
        });
        int got = 0;
        kiv_midiread packet;
        // Polls without sleeping until the whole batch has come through, so every packet the
        // driver queues has to be read here. Each one read is handed back with midi_packet_done
        // before the next read.
        while (got < kBatch) {
            if (sysmidi_readpacket(&packet.header, &packet, sysmidi_current()) == 0) {
                midi_packet_done(&packet);
                ++got;
            }
        }
        // A std::thread has to be joined before it is destroyed, so its start and end are part of
        // the time, here as in the baseline.
        driver.join();
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}
// The work is spread over two threads, so the rate is taken from the wall clock and not from this
// thread's processor time.
BENCHMARK(BM_MidiQueueFromDriverThread)->UseRealTime();

// The same traffic through a mutex-guarded deque of three-byte records.
void BM_MidiQueueBaselineMutexDeque(benchmark::State &state)
{
    std::mutex m;
    std::deque<std::array<unsigned char, 3>> q;
    for (auto _ : state) {
        std::thread driver([&] {
            for (int i = 0; i < kBatch; i++) {
                std::lock_guard<std::mutex> g(m);
                q.push_back({0x90, 60, 100});
            }
        });
        int got = 0;
        while (got < kBatch) {
            // The reader takes the lock on every poll, even when the deque is empty, and so
            // contends with the writer. The batch is fully drained each time, so each iteration
            // starts with an empty deque.
            std::lock_guard<std::mutex> g(m);
            if (!q.empty()) {
                benchmark::DoNotOptimize(q.front());
                q.pop_front();
                ++got;
            }
        }
        driver.join();
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(BM_MidiQueueBaselineMutexDeque)->UseRealTime();

// Records when notein's pitch came out.
struct Stamp {
    // The object header has to come first, as the memory from object_alloc is used both as an
    // object and as a Stamp.
    kiv_object ob;
    double at;
};

// The pitch is ignored; only the moment of arrival counts.
void *stamp_int(Stamp *x, kiv_atom_long)
{
    x->at = systimer_gettime_precise();
    return nullptr;
}

void BM_MidiLoopbackNoteoutToNotein(benchmark::State &state)
{
    if (!loopback_in()) {
        state.SkipWithError("no loopback driver");
        return;
    }
    static kiv_class *c = [] {
        kiv_class *k = class_new("midibench_stamp", nullptr, nullptr, sizeof(Stamp), nullptr, 0);
        class_addmethod(k, kmeth(stamp_int), "int", KIV_A_LONG, 0);
        class_register(nullptr, k);
        return k;
    }();
    auto *stamp = static_cast<Stamp *>(object_alloc(c));
    void *out = make("noteout", "1");
    void *in = make("notein", "1");
    outlet_add(outlet_nth(in, 0), stamp);
    kiv_scheduler *s = scheduler_new();
    std::vector<double> lat;
    // Room for 1,048,576 samples, so that the vector does not reallocate inside the loop before
    // then.
    lat.reserve(1 << 20);
    double t = 0;
    for (auto _ : state) {
        double start = systimer_gettime_precise();
        kiv_atom a;
        atom_setlong(&a, 60);
        typedmess(out, gensym("int"), 1, &a);
        // Time moves on by 1.0 with each note. The note must have left notein when this returns,
        // since the next line reads the stamp as this round's.
        scheduler_run(s, t += 1.0);
        lat.push_back(stamp->at - start);
    }
    std::sort(lat.begin(), lat.end());
    // The value at fraction q of the sorted samples: of 1,000, 0.99 picks index 990. The minimum
    // keeps a q of 1 inside the vector, and the factor turns milliseconds into microseconds.
    auto at = [&](double q) { return lat[std::min(lat.size() - 1, size_t(q * double(lat.size())))] * 1000.0; };
    state.counters["p50_us"] = at(0.50);
    state.counters["p99_us"] = at(0.99);
    freeobject(out);
    // notein goes before the stamp that its outlet is connected to.
    freeobject(in);
    freeobject(stamp);
    freeobject(s);
}
BENCHMARK(BM_MidiLoopbackNoteoutToNotein);

void BM_MidiDistributeToNoteins(benchmark::State &state)
{
    kiv_midiport *p = loopback_in();
    if (!p) {
        state.SkipWithError("no loopback driver");
        return;
    }
    std::vector<void *> ins;
    for (int i = 0; i < state.range(0); i++)
        ins.push_back(make("notein", "1"));
    kiv_scheduler *s = scheduler_new();
    const unsigned char b[3] = {0x90, 60, 100};
    // The packet goes straight to the distributor, without passing through the input queue.
    for (auto _ : state)
        midi_distributepacket(p, b, 1.0, 3, s);
    // An item is one packet, however many objects receive it, so the rates for 1, 10 and 100 show
    // how the cost grows with the receivers.
    state.SetItemsProcessed(state.iterations());
    for (void *x : ins)
        freeobject(x);
    freeobject(s);
}
BENCHMARK(BM_MidiDistributeToNoteins)->Arg(1)->Arg(10)->Arg(100);

} // namespace
