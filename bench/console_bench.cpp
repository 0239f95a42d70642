// Console and text services: object_post with the main thread draining (one
// and eight posting threads), symbol_tr with no table and with 5,000 entries,
// and UTF-16 to UTF-8 of 1 MB of mostly-ASCII text.
#include <benchmark/benchmark.h>

#include <kiv/kiv_class.h>
#include <kiv/kiv_post.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_sysinfo.h>
#include <kiv/kiv_sysmem.h>
#include <kiv/kiv_translation.h>

#include "console/kivwindow.h"
#include "settings/translation_internal.h"
#include "kiv_test_env.h"

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

// Starts the kernel and turns the echo of posts off, once for the process, however many benchmarks
// call it.
void ensure_kernel()
{
    static std::once_flag once;
    std::call_once(once, [] {
        kivtest::ensure_kernel();
        post_setecho(0);
    });
}

// The main thread drains while the posting threads post.
void BM_ObjectPost(benchmark::State &state)
{
    ensure_kernel();
    const int threads = int(state.range(0));
    constexpr int kEach = 2000;
    for (auto _ : state) {
        // The threads hold a reference to this counter, so they must be joined before the
        // iteration ends and it goes out of scope.
        std::atomic<int> done{0};
        std::vector<std::thread> posters;
        for (int t = 0; t < threads; t++)
            posters.emplace_back([&] {
                for (int i = 0; i < kEach; i++)
                    object_post(nullptr, "line %d", i);
                // Counted only after a thread's last post, so once the main loop sees the full
                // number, every post call has returned.
                done++;
            });
        while (done.load() < threads)
            kivwindow_drain();
        for (auto &p : posters)
            p.join();
        // Lines posted after the last drain but before the final count was seen may still be
        // queued; this takes them in and counts them in the time.
        kivwindow_drainall();
        state.PauseTiming();
        // Eight threads leave 16,000 lines per iteration. Clearing them untimed keeps later
        // iterations from working on an ever longer window.
        kivwindow_clear();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * threads * kEach);
}
// The posting happens on other threads, whose work the main thread's CPU time does not show, so
// wall time is used.
BENCHMARK(BM_ObjectPost)->Arg(1)->Arg(8)->UseRealTime()->Unit(benchmark::kMicrosecond);

void BM_SymbolTr(benchmark::State &state)
{
    ensure_kernel();
    // Drops any table left from before, so the run with argument 0 really has none.
    translation_reset();
    std::vector<kiv_symbol *> keys;
    for (int i = 0; i < 5000; i++)
        keys.push_back(gensym(("Text number " + std::to_string(i)).c_str()));
    if (state.range(0)) {
        std::string csv;
        // One line per key, source first: "Text number 7,Text Nummer 7".
        for (int i = 0; i < 5000; i++)
            csv += "Text number " + std::to_string(i) + ",Text Nummer " + std::to_string(i) + "\n";
        translation_parse_csv(csv.c_str());
    }
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(symbol_tr(keys[i]));
        // Steps through all 5,000 keys in turn, so the result is not that of one symbol looked up
        // again and again.
        i = (i + 1) % keys.size();
    }
    translation_reset();
}
BENCHMARK(BM_SymbolTr)->Arg(0)->Arg(1);

void BM_Utf16ToUtf8(benchmark::State &state)
{
    ensure_kernel();
    std::vector<uint16_t> text;
    const size_t units = 512 * 1024; // 1 MB of UTF-16
    // About one unit in 97 is an e with acute accent, which takes two bytes in UTF-8; the rest are
    // lower-case letters of one byte each.
    for (size_t i = 0; i < units; i++)
        text.push_back(i % 97 == 0 ? uint16_t(0x00E9) : uint16_t('a' + i % 26));
    // The terminating zero comes on top of the 524,288 units and is left out of the byte count.
    text.push_back(0);
    for (auto _ : state) {
        char *out = charset_unicodetoutf8_impl(text.data(), 0, nullptr);
        benchmark::DoNotOptimize(out);
        // Each call returns a new buffer that the caller must free, so the time includes the
        // release.
        sysmem_freeptr(out);
    }
    state.SetBytesProcessed(state.iterations() * int64_t(units * 2));
}
BENCHMARK(BM_Utf16ToUtf8)->Unit(benchmark::kMillisecond);

} // namespace
