// Regular-expression object over a 1 MB subject: finding every match, and
// finding with substitution.
#include <kiv/kiv_atomarray.h>
#include <kiv/kiv_class.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_regexp.h>
#include <kiv/kiv_string.h>
#include <kiv/kiv_symbol.h>

#include "kiv_test_env.h"

#include <benchmark/benchmark.h>

#include <mutex>
#include <string>

namespace {

void start_kernel()
{
    // Each benchmark here goes through run, so the flag keeps the class from being initialised
    // twice. The kernel starts first.
    static std::once_flag once;
    std::call_once(once, [] {
        kivtest::ensure_kernel();
        kivpcre_initclass();
    });
}

// About 1 MB of words, numbers and UTF-8 text in CR LF lines.
const std::string &subject()
{
    static const std::string s = [] {
        std::string t;
        for (int i = 0; t.size() < (1u << 20); i++)
            t += "line " + std::to_string(i) + " of the text, caf\xc3\xa9 [" + std::to_string(i % 97) + "]\r\n";
        return t;
    }();
    return s;
}

// A null tmpl means matching only: no output string is asked for.
void run(benchmark::State &state, const char *pattern, const char *tmpl)
{
    start_kernel();
    kivpcre *x = kivpcre_new(pattern, tmpl);
    const std::string &s = subject();
    kiv_atom_long found = 0;
    for (auto _ : state) {
        kiv_atomarray *m = nullptr;
        kiv_string *out = nullptr;
        // The array is read and freed only when the call returns 0, while the output string is
        // freed whenever one was set.
        if (kivpcre_execute(x, s.c_str(), &m, tmpl ? &out : nullptr) == 0) {
            found = atomarray_getsize(m);
            object_free(m);
        }
        if (out)
            object_free(out);
}
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(s.size()));
    state.counters["atoms"] = double(found);
    kivpcre_free(x);
}

void BM_RegexRareMatch(benchmark::State &state)
{
    // Just one line has this number, so nearly all the time goes into scanning past text that does
    // not match.
    run(state, "line 9999 ", nullptr);
}
BENCHMARK(BM_RegexRareMatch)->Unit(benchmark::kMillisecond);

void BM_RegexEveryNumber(benchmark::State &state)
{
    run(state, "\\[(\\d+)\\]", nullptr);
}
BENCHMARK(BM_RegexEveryNumber)->Unit(benchmark::kMillisecond);

void BM_RegexSubstitute(benchmark::State &state)
{
    // The group takes the é and stops at the space before the bracket.
    run(state, "caf(\\S+)", "CAF%1");
}
BENCHMARK(BM_RegexSubstitute)->Unit(benchmark::kMillisecond);

// Empty matches at every line start: one step per character in between.
void BM_RegexEmptyMatches(benchmark::State &state)
{
    // With CR LF set as the newline, ^ in multi-line mode matches after each pair and not between
    // its two characters.
    run(state, "(*CRLF)(?m)^", "> ");
}
BENCHMARK(BM_RegexEmptyMatches)->Unit(benchmark::kMillisecond);

} // namespace
