// One controller event dispatched through the kernel's notifier to 16
// top-level patchers with 1,000 MIDI mappings each, beside a peer that looks
// the key text up once per patcher in a std::unordered_map holding the same
// targets and sets them.
#include <kiv/kiv_atom.h>
#include <kiv/kiv_dictionary.h>
#include <kiv/kiv_midi.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_parameter.h>
#include <kiv/kiv_parametermap.h>
#include <kiv/kiv_qelem.h>

#include <benchmark/benchmark.h>

#include "../tests/params/param_host_fakes.h"
#include "kiv_test_patcher.h"
#include "kiv_test_env.h"
#include "peer_ratio.h"

#include <string>
#include <unordered_map>
#include <vector>

namespace {

// Builds patchers whose parameters are all mapped to controller keys, then sends one controller's
// values through the notifier and through a hash map per patcher. Setup fills both sides from the
// same loop, so they hold the same targets. One event reaches one parameter in each patcher, 16 in
// all. Times are divided by kEvents to give the cost of one event.
constexpr int kPatchers = 16;
constexpr int kMappings = 1000;
constexpr int kEvents = 200; // events in one timed run

void BM_ParamMappingEvent(benchmark::State &state)
{
    kivtest::ensure_kernel();
    std::vector<void *> patchers;
    std::vector<hostfake::Param> params;
    std::vector<std::unordered_map<std::string, std::vector<kiv_symbol *>>> peer(kPatchers);
    for (int p = 0; p < kPatchers; p++) {
        void *x = kivtest::new_patcher();
        patchers.push_back(x);
        // The dictionaries nest as doc, parameter_map, midi, parameter name, then srcname with the
        // key text.
        kiv_dictionary *doc = dictionary_new(), *pm = dictionary_new(), *t = dictionary_new();
        for (int i = 0; i < kMappings; i++) {
            const std::string name = "p" + std::to_string(i);
            params.push_back(hostfake::param(x, name.c_str()));
            // controllers 0 ... 124 on channels 0 ... 7, controller 7 on channel 0 once
            const std::string key = std::to_string(i % 125) + ".ctrl." + std::to_string(i / 125) + ".chan.midi";
            kiv_dictionary *r = dictionary_new();
            dictionary_appendsym(r, gensym("srcname"), gensym(key.c_str()));
            dictionary_appenddictionary(t, gensym(name.c_str()), reinterpret_cast<kiv_object *>(r));
            // All 1,000 keys differ: i = 7 gives "7.ctrl.0.chan.midi" and i = 132 gives
            // "7.ctrl.1.chan.midi". Each vector thus holds one name.
            peer[size_t(p)][key].push_back(gensym(name.c_str()));
        }
        dictionary_appenddictionary(pm, gensym("midi"), reinterpret_cast<kiv_object *>(t));
        dictionary_appenddictionary(doc, gensym("parameter_map"), reinterpret_cast<kiv_object *>(pm));
        parameter_map_fromdictionary(x, doc, 0);
        // Only doc is freed, as the inner dictionaries were each handed to a parent.
        freeobject(doc);
        if (parameter_map_getmappingcount(x, gensym("midi")) != kMappings)
            state.SkipWithError("the mappings were not made");
    }
    // Both sides advance this one counter. It wraps from 255 to 0, and as 256 is twice 128 the
    // masked values keep running 0 to 127 without a jump.
    unsigned char v = 0;
    auto ours = [&] {
        for (int k = 0; k < kEvents; k++) {
            // Fields not set below stay zero.
            kiv_midimappedevent e{};
            e.kind = 3;
            e.data1 = 7;
            e.data2 = v++ & 127;
            object_method(gensym("##eventnotifier##")->thing, gensym("notify"), nullptr, gensym("midi"), nullptr, &e);
        }
    };
    auto theirs = [&] {
        for (int k = 0; k < kEvents; k++) {
            // The key text is built once per event inside the timed run, then looked up in every
            // patcher's map. It is the key of p7.
            const std::string key = std::to_string(7) + ".ctrl." + std::to_string(0) + ".chan.midi";
            kiv_atom a;
            // The peer scales the value itself: 0 gives 0.0 and 127 gives 1.0.
            atom_setfloat(&a, (v++ & 127) / 127.0);
            for (int p = 0; p < kPatchers; p++) {
                auto it = peer[size_t(p)].find(key);
                if (it != peer[size_t(p)].end())
                    for (kiv_symbol *n : it->second)
                        param_api_setvalue(patchers[size_t(p)], n, 1, &a);
            }
        }
    };
    kivbench::PeerTimes t{};
    for (auto _ : state)
        t = kivbench::alternate(ours, theirs, 15);
    state.counters["us_per_event"] = t.ours / kEvents * 1e6;
    state.counters["us_peer"] = t.peer / kEvents * 1e6;
    state.counters["x_peer"] = t.ours / t.peer;
    // The parameter objects go before the patchers they were made in, and work put off by the
    // frees is run last.
    for (hostfake::Param &x : params)
        freeobject(x.knob);
    for (void *x : patchers)
        freeobject(x);
    qelem_service();
}
BENCHMARK(BM_ParamMappingEvent)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
