// Bytes as text: encoding and decoding a megabyte in the prefixed form,
// alternated with the toolkit's memory-block text form, and the dictionary
// entry's append and decode.
#include <kiv/kiv_atomarray.h>
#include <kiv/kiv_binarydata.h>
#include <kiv/kiv_dictionary.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_sysmem.h>

#include <benchmark/benchmark.h>

#include "kernel/buffers/binarydata.h"
#include "kernel/buffers/binarydata_testing.h"
#include "kiv_test_env.h"
#include "peer_ratio.h"

#include <random>
#include <vector>

namespace {

// This is 1,048,576 bytes, while the MBps counters divide by 1e6: a call of 0.01 s is reported as
// about 104.9.
constexpr size_t kBytes = 1 << 20;

// The bytes are made on the first call and shared by reference afterwards. A fixed seed and a
// generator whose output the C++ standard defines give the same data in each run, and the cast
// keeps the low 8 bits of each number.
const std::vector<unsigned char> &block()
{
    static const std::vector<unsigned char> b = [] {
        std::mt19937 gen(42);
        std::vector<unsigned char> v(kBytes);
        for (auto &c : v)
            c = static_cast<unsigned char>(gen());
        return v;
    }();
    return b;
}

void report(benchmark::State &state, const kivbench::PeerTimes &t)
{
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kBytes));
    state.counters["MBps"] = double(kBytes) / t.ours / 1e6;
    state.counters["toolkit_MBps"] = double(kBytes) / t.peer / 1e6;
    // This is the toolkit's time over ours, so a value above 1 means ours is faster: 2 ms against
    // 6 ms gives 3.
    state.counters["x_toolkit"] = t.peer / t.ours;
}

void BM_BinaryDataEncode1MB(benchmark::State &state)
{
    kivtest::ensure_kernel();
    const auto &b = block();
    auto ours = [&] {
        kiv_atom_long len = 0;
        char *text = kiv_binarydata_encode_prefixed(b.data(), kiv_atom_long(b.size()), &len);
        benchmark::DoNotOptimize(text);
        // The encoder hands over a new block on each call. Freeing it inside the timed part keeps
        // memory from piling up and adds the release to the measured cost.
        sysmem_freeptr(text);
    };
    auto toolkit = [&] {
        benchmark::DoNotOptimize(kiv_binarydata_test_toolkit_encode_once(b.data(), kiv_atom_long(b.size())));
    };
    for (auto _ : state)
        ours();
    report(state, kivbench::alternate(ours, toolkit, 15));
}
BENCHMARK(BM_BinaryDataEncode1MB)->Unit(benchmark::kMicrosecond);

void BM_BinaryDataDecode1MB(benchmark::State &state)
{
    kivtest::ensure_kernel();
    const auto &b = block();
    kiv_atom_long len = 0;
    // The text is encoded once, outside the timing, and both decoders read it. It has to stay
    // alive until the alternating runs inside the report call are done.
    char *text = kiv_binarydata_encode_prefixed(b.data(), kiv_atom_long(b.size()), &len);
    auto ours = [&] {
        unsigned char *data = nullptr;
        kiv_atom_long size = 0;
        benchmark::DoNotOptimize(kiv_binarydata_decode_prefixed(text, len, &data, &size));
        sysmem_freeptr(data);
    };
    auto toolkit = [&] { benchmark::DoNotOptimize(kiv_binarydata_test_toolkit_decode_once(text)); };
    for (auto _ : state)
        ours();
    report(state, kivbench::alternate(ours, toolkit, 15));
    sysmem_freeptr(text);
}
BENCHMARK(BM_BinaryDataDecode1MB)->Unit(benchmark::kMicrosecond);

// The exported calls: the entry replaced in one dictionary, then decoded.
void BM_BinaryDataDictionary1MB(benchmark::State &state)
{
    kivtest::ensure_kernel();
    const auto &b = block();
    kiv_dictionary *d = dictionary_new();
    kiv_symbol *key = gensym("state"), *type = gensym("raw");
    for (auto _ : state) {
        // The size is narrowed to 32 bits here, which 1,048,576 fits with plenty of room.
        binarydata_appendtodictionary(b.data(), kiv_int32(b.size()), key, type, d);
        void *array = nullptr;
        // Only the decoded bytes are freed in the loop; the array fetched from the dictionary is
        // left alone, and the dictionary itself is freed at the end.
        dictionary_getatomarray(d, key, &array);
        unsigned char *data = nullptr;
        kiv_int32 size = 0;
        kiv_symbol *t = nullptr;
        benchmark::DoNotOptimize(atomarray_decodebinarydata(static_cast<kiv_atomarray *>(array), &data, &size, &t));
        sysmem_freeptr(data);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kBytes));
    object_free(d);
}
BENCHMARK(BM_BinaryDataDictionary1MB)->Unit(benchmark::kMicrosecond);

} // namespace
