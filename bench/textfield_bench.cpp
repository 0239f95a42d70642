// A paste typed into a box's text editor one character at a time inside a
// key event (each character through the key handling, the box's text and
// the refilter held until the end): 100 KB beside 10 KB in the same run
// (about 10 times is linear), and beside its plain peer, a toolkit editor
// given the whole 100 KB at its caret at once ("x_plain").
#include <kiv/kiv_atom.h>
#include <kiv/kiv_dictionary.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_patcher.h>
#include <kiv/kiv_symbol.h>

#include "bench_patcher.h"
#include "kiv_test_env.h"
#include "patcherview/patcherview_testing.h"
#include "peer_ratio.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

// Words of 3 to 9 letters and blanks, no line ends, n bytes.
std::string words(size_t n)
{
    std::string s;
    unsigned seed = 7;
    while (s.size() < n) {
        seed = seed * 1103515245u + 12345u;
        const int len = 3 + int((seed >> 16) % 7);
        for (int i = 0; i < len; i++)
            s += char('a' + (seed >> (i + 3)) % 26);
        s += ' ';
    }
    s.resize(n);
    return s;
}

struct EditedBox {
    void *p = nullptr, *v = nullptr, *b = nullptr;
    EditedBox()
    {
        const std::string json = "{ \"patcher\" : { \"fileversion\" : 1, \"boxes\" : [ { \"box\" : { \"id\" : \"a\", "
                                 "\"kivclass\" : \"newobj\", \"patching_rect\" : [ 20.0, 20.0, 60.0, 22.0 ], "
                                 "\"text\" : \"\" } } ], \"lines\" : [ ] } }";
        kiv_dictionary *d = dictionary_new();
        dictionary_parsejson(d, kiv_atom_long(json.size()), json.c_str());
        void *doc = nullptr;
        dictionary_getdictionary(d, gensym("patcher"), &doc);
        kiv_atom a[2];
        atom_setobj(&a[0], doc);
        p = object_new_typed(gensym("nobox"), gensym("jpatcher"), 1, a);
        freeobject(d);
        atom_setobj(&a[0], p);
        atom_setsym(&a[1], gensym(""));
        v = object_new_typed(gensym("nobox"), gensym("patcherview"), 2, a);
        b = jpatcher_getboxbyid(p, gensym("a"));
        kiv_textfield_test_start(v, b);
    }
    ~EditedBox()
    {
        freeobject(v);
        freeobject(p);
    }
    // The whole text replaced by the paste, typed.
    void paste(const std::string &text)
    {
        kiv_textfield_test_select(v, b, 0, 1 << 30);
        kiv_textfield_test_insert(v, b, text.c_str(), 1);
    }
};

void BM_TextfieldPaste100K(benchmark::State &state)
{
    benchutil::private_data_home();
    kivtest::ensure_kernel();
    const std::string big = words(100000), small = words(10000);
    EditedBox box;
    box.paste(small);
    for (auto _ : state)
        box.paste(big);
    const auto vs10 = kivbench::alternate([&] { box.paste(big); }, [&] { box.paste(small); }, 3);
    const auto vsPlain =
        kivbench::alternate([&] { box.paste(big); }, [&] { kiv_textfield_test_plain_insert(big.c_str(), 12.0); }, 3);
    char out[16] = {0};
    kiv_textfield_test_text(box.v, box.b, out, sizeof out);
    state.counters["typed_100k_ms"] = vs10.ours * 1e3;
    state.counters["typed_10k_ms"] = vs10.peer * 1e3;
    state.counters["x_10k"] = vs10.peer > 0 ? vs10.ours / vs10.peer : 0;
    state.counters["plain_100k_ms"] = vsPlain.peer * 1e3;
    state.counters["x_plain"] = vsPlain.peer > 0 ? vsPlain.ours / vsPlain.peer : 0;
    state.counters["held"] = std::string(out) == big.substr(0, 15) ? 1 : 0;
}
BENCHMARK(BM_TextfieldPaste100K)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace
