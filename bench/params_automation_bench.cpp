// A host driving 512 parameters from a thread marked as audio: one
// "setautomationvalue" for each, then "tick", at a 1 ms period of the hub's
// scheduler, beside a peer that sets the same owners' values directly with
// object_setvalueof (the work a tick hands on).
#include <kiv/kiv_atom.h>
#include <kiv/kiv_classextra.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_qelem.h>
#include <kiv/kiv_sched.h>
#include <kiv/kiv_systhread.h>

#include <benchmark/benchmark.h>

#include "../tests/params/param_host_fakes.h"
#include "kiv_test_env.h"
#include "peer_ratio.h"

#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int kParams = 512;
constexpr int kTicks = 200; // periods in one timed run

void BM_ParamHostTick(benchmark::State &state)
{
    kivtest::ensure_kernel();
    using namespace hostfake;
    Host host;
    std::vector<Param> params;
    for (int i = 0; i < kParams; i++) {
        params.push_back(param(host.patcher, ("p" + std::to_string(i)).c_str()));
        params.back().r->speedlim = 0;
    }
    host.index();
    kiv_param_hub *h = host.hub();
    if (!h || h->current.load()->indexedcount.load() != kParams) {
        state.SkipWithError("the parameters were not indexed");
        return;
    }
    double t = 1000;
    long round = 0;
    auto ours = [&] {
        for (int k = 0; k < kTicks; k++, round++) {
            t += 1;
            scheduler_settime(host.sched, t);
            for (int i = 0; i < kParams; i++)
                set_automation(h, i, double((i + round) % 100), t, 0);
            tick(h);
        }
    };
    auto peer = [&] {
        for (int k = 0; k < kTicks; k++, round++)
            for (int i = 0; i < kParams; i++) {
                kiv_atom a;
                atom_setfloat(&a, double((i + round) % 100));
                object_setvalueof(params[size_t(i)].knob, 1, &a);
            }
    };
    kivbench::PeerTimes times{};
    for (auto _ : state) {
        std::thread audio([&] {
            systhread_markasaudiothread_begin();
            times = kivbench::alternate(ours, peer, 7);
            systhread_markasaudiothread_end();
        });
        audio.join();
    }
    state.counters["us_per_tick"] = times.ours / kTicks * 1e6;
    state.counters["us_peer"] = times.peer / kTicks * 1e6;
    state.counters["x_peer"] = times.ours / times.peer;
    qelem_service();
    for (Param &x : params)
        freeobject(x.knob);
    qelem_service();
}

} // namespace

BENCHMARK(BM_ParamHostTick)->Iterations(1)->Unit(benchmark::kMillisecond);
