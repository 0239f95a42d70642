// JSON reading and writing: MB/s on a patcher-shaped document of about 6.6 MB
// and on an array of about 50 MB of numbers, each beside RapidJSON (DOM parse,
// PrettyWriter) on the same text in the same run, with the ratio printed
// (ours over RapidJSON's speed). Reading also reports the memory it requests
// per byte of text.
#include "containers/dictionary_private.h"

#include <kiv/kiv_atom.h>
#include <kiv/kiv_class.h>
#include <kiv/kiv_dictionary.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_symbol.h>

#include "kiv_test_env.h"
#include "peer_ratio.h"

#include <benchmark/benchmark.h>
#include <rapidjson/document.h>
#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>

#include <malloc.h>

#include <chrono>
#include <mutex>
#include <string>

// Bytes held in the kernel's own block chunks (outside malloc), where the
// allocator has them.
extern "C" __attribute__((weak)) kiv_atom_long kiv_sysmem_slabbytes(void);

namespace {

kiv_symbol *S(const char *t)
{
    return gensym(t);
}

// A patcher with n boxes and n patch cords, as the patcher saves it.
kiv_dictionary *make_patcher(int n)
{
    kiv_dictionary *top = dictionary_new();
    kiv_dictionary *p = dictionary_new();
    dictionary_appendlong(p, S("fileversion"), 1);
    kiv_atom rect[4];
    for (int i = 0; i < 4; i++)
        atom_setfloat(&rect[i], 34.0 + 97.5 * i);
    dictionary_appendatoms(p, S("rect"), 4, rect);
    auto *boxes = static_cast<kiv_atom *>(sysmem_newptr(n * kiv_atom_long(sizeof(kiv_atom))));
    auto *lines = static_cast<kiv_atom *>(sysmem_newptr(n * kiv_atom_long(sizeof(kiv_atom))));
    for (int i = 0; i < n; i++) {
        std::string id = "obj-" + std::to_string(i);
        kiv_dictionary *box = dictionary_new();
        dictionary_appendsym(box, S("id"), S(id.c_str()));
        dictionary_appendsym(box, S("maxclass"), S("newobj"));
        dictionary_appendlong(box, S("numinlets"), 2);
        dictionary_appendlong(box, S("numoutlets"), 1);
        kiv_atom out[1];
        atom_setsym(&out[0], S("bang"));
        dictionary_appendatoms(box, S("outlettype"), 1, out);
        for (int k = 0; k < 4; k++)
            atom_setfloat(&rect[k], 15.0 + i * 0.5 + k * 22.0);
        dictionary_appendatoms(box, S("patching_rect"), 4, rect);
        dictionary_appendstring(box, S("text"), ("metro " + std::to_string(100 + i) + " @active 1").c_str());
        kiv_dictionary *wrap = dictionary_new();
        dictionary_appenddictionary(wrap, S("box"), box);
        atom_setobj(&boxes[i], wrap);

        kiv_dictionary *cord = dictionary_new();
        kiv_atom ends[2];
        atom_setsym(&ends[0], S(id.c_str()));
        atom_setlong(&ends[1], 0);
        dictionary_appendatoms(cord, S("source"), 2, ends);
        atom_setsym(&ends[0], S(("obj-" + std::to_string((i + 1) % n)).c_str()));
        dictionary_appendatoms(cord, S("destination"), 2, ends);
        kiv_dictionary *lw = dictionary_new();
        dictionary_appenddictionary(lw, S("patchline"), cord);
        atom_setobj(&lines[i], lw);
    }
    dictionary_appendatoms(p, S("boxes"), n, boxes);
    dictionary_appendatoms(p, S("lines"), n, lines);
    sysmem_freeptr(boxes);
    sysmem_freeptr(lines);
    dictionary_appenddictionary(top, S("patcher"), p);
    return top;
}

std::string write_text(kiv_dictionary *d)
{
    kiv_handle h = nullptr;
    dictionary_tojson(d, &h);
    std::string s = h ? h->data : "";
    sysmem_freehandle(h);
    return s;
}

struct Docs {
    kiv_dictionary *patcher = nullptr;
    std::string patcher_text;
    kiv_atomarray *numbers = nullptr;
    std::string numbers_text;
};

Docs &docs()
{
    static Docs d;
    static std::once_flag once;
    std::call_once(once, [] {
        kivtest::ensure_kernel();
        d.patcher = make_patcher(16600);
        d.patcher_text = write_text(d.patcher);
        // Alternating whole numbers and floats; about 50 MB of text.
        const kiv_atom_long n = 2750000;
        auto *av = static_cast<kiv_atom *>(sysmem_newptr(n * kiv_atom_long(sizeof(kiv_atom))));
        for (kiv_atom_long i = 0; i < n; i++) {
            if (i & 1)
                atom_setfloat(&av[i], double(i) * 0.37);
            else
                atom_setlong(&av[i], i * 7919);
        }
        d.numbers = atomarray_new(n, av);
        sysmem_freeptr(av);
        kiv_atom a;
        atom_setobj(&a, d.numbers);
        kiv_handle h = kiv_json_write_atom(&a);
        d.numbers_text = h->data;
        sysmem_freehandle(h);
    });
    return d;
}

// Bytes of memory in use: malloc's and the kernel allocator's own chunks.
double bytes_in_use()
{
    struct mallinfo2 mi = mallinfo2();
    double b = double(mi.uordblks) + double(mi.hblkhd);
    if (kiv_sysmem_slabbytes)
        b += double(kiv_sysmem_slabbytes());
    return b;
}

double seconds_since(std::chrono::steady_clock::time_point t0)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Times reading the text (freeing each result untimed), then ours and
// RapidJSON's DOM parse in alternating rounds.
void time_read(benchmark::State &state, const std::string &text)
{
    for (auto _ : state) {
        kiv_atom r{};
        kiv_json_parse(text.data(), kiv_atom_long(text.size()), &r, nullptr);
        state.PauseTiming();
        object_free(r.w.o);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
    state.counters["bytes"] = double(text.size());

    double ours = 1e300, peer = 1e300;
    for (int round = 0; round < 5; round++) {
        kiv_atom r{};
        auto t0 = std::chrono::steady_clock::now();
        kiv_json_parse(text.data(), kiv_atom_long(text.size()), &r, nullptr);
        ours = std::min(ours, seconds_since(t0));
        object_free(r.w.o);
        auto *doc = new rapidjson::Document;
        t0 = std::chrono::steady_clock::now();
        doc->Parse(text.data(), text.size());
        peer = std::min(peer, seconds_since(t0));
        benchmark::DoNotOptimize(doc->HasParseError());
        delete doc;
    }
    state.counters["MBps"] = double(text.size()) / ours / 1e6;
    state.counters["rapidjson_MBps"] = double(text.size()) / peer / 1e6;
    state.counters["x_rapidjson"] = peer / ours;

    // Memory the reader requests per byte of text (what the result holds).
    const double before = bytes_in_use();
    kiv_atom r{};
    kiv_json_parse(text.data(), kiv_atom_long(text.size()), &r, nullptr);
    state.counters["mem_per_byte"] = (bytes_in_use() - before) / double(text.size());
    object_free(r.w.o);
}

// Times writing, then ours and RapidJSON's PrettyWriter (arrays on one line,
// as ours writes them) on the document parsed from the same text.
template <class Write>
void time_write(benchmark::State &state, const std::string &text, Write &&write)
{
    for (auto _ : state)
        write();
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
    rapidjson::Document doc;
    doc.Parse(text.data(), text.size());
    size_t peer_bytes = 0;
    auto t = kivbench::alternate(write,
                                 [&] {
                                     rapidjson::StringBuffer sb;
                                     rapidjson::PrettyWriter<rapidjson::StringBuffer> w(sb);
                                     w.SetFormatOptions(rapidjson::kFormatSingleLineArray);
                                     doc.Accept(w);
                                     peer_bytes = sb.GetSize();
                                 },
                                 5);
    state.counters["MBps"] = double(text.size()) / t.ours / 1e6;
    state.counters["rapidjson_MBps"] = double(peer_bytes) / t.peer / 1e6;
    state.counters["x_rapidjson"] = (double(text.size()) / t.ours) / (double(peer_bytes) / t.peer);
}

void BM_JsonWritePatcher(benchmark::State &state)
{
    Docs &d = docs();
    time_write(state, d.patcher_text, [&] {
        kiv_handle h = nullptr;
        dictionary_tojson(d.patcher, &h);
        benchmark::DoNotOptimize(h);
        sysmem_freehandle(h);
    });
}
BENCHMARK(BM_JsonWritePatcher)->Unit(benchmark::kMillisecond);

// The same, writing the dictionary the reader made of the text (the first
// entries of each dictionary lie in its own block, as in a document just
// opened).
void BM_JsonWritePatcherAsRead(benchmark::State &state)
{
    Docs &d = docs();
    kiv_atom r{};
    kiv_json_parse(d.patcher_text.data(), kiv_atom_long(d.patcher_text.size()), &r, nullptr);
    auto *read = reinterpret_cast<kiv_dictionary *>(r.w.o);
    state.counters["same_text"] = write_text(read) == d.patcher_text;
    time_write(state, d.patcher_text, [&] {
        kiv_handle h = nullptr;
        dictionary_tojson(read, &h);
        benchmark::DoNotOptimize(h);
        sysmem_freehandle(h);
    });
    object_free(read);
}
BENCHMARK(BM_JsonWritePatcherAsRead)->Unit(benchmark::kMillisecond);

// The same on a patcher of 166 boxes, whose tree and text stay in the cache:
// beside the case above, it shows how much of the write waits for memory.
void BM_JsonWritePatcherSmall(benchmark::State &state)
{
    docs();
    static kiv_dictionary *small = make_patcher(166);
    static const std::string text = write_text(small);
    time_write(state, text, [&] {
        kiv_handle h = nullptr;
        dictionary_tojson(small, &h);
        benchmark::DoNotOptimize(h);
        sysmem_freehandle(h);
    });
}
BENCHMARK(BM_JsonWritePatcherSmall)->Unit(benchmark::kMicrosecond);

void BM_JsonReadPatcher(benchmark::State &state)
{
    Docs &d = docs();
    time_read(state, d.patcher_text);
    // Memory blocks made per key read (every entry, index and value).
    kiv_atom_long keys = 0;
    for (char c : d.patcher_text)
        keys += c == ':';
    kiv_atom r{};
    const kiv_atom_long before = sysmem_blockcount();
    kiv_json_parse(d.patcher_text.data(), kiv_atom_long(d.patcher_text.size()), &r, nullptr);
    state.counters["blocks_per_key"] = double(sysmem_blockcount() - before) / double(keys);
    object_free(r.w.o);
}
BENCHMARK(BM_JsonReadPatcher)->Unit(benchmark::kMillisecond);

void BM_JsonWriteNumbers(benchmark::State &state)
{
    Docs &d = docs();
    kiv_atom a;
    atom_setobj(&a, d.numbers);
    time_write(state, d.numbers_text, [&] {
        kiv_handle h = kiv_json_write_atom(&a);
        benchmark::DoNotOptimize(h);
        sysmem_freehandle(h);
    });
}
BENCHMARK(BM_JsonWriteNumbers)->Unit(benchmark::kMillisecond);

void BM_JsonReadNumbers(benchmark::State &state)
{
    Docs &d = docs();
    time_read(state, d.numbers_text);
}
BENCHMARK(BM_JsonReadNumbers)->Unit(benchmark::kMillisecond);

} // namespace
