// Message buffers: text parsing and printing in bytes per second, and
// evaluated messages per second.
#include <kiv/kiv_atom.h>
#include <kiv/kiv_binbuf.h>
#include <kiv/kiv_class.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_sysmem.h>

#include <benchmark/benchmark.h>

#include <string>

namespace {

// A patcher-like text: messages with numbers, floats, symbols and quotes.
std::string sample_text(int messages)
{
    // Message 2 reads #P newobj 14 2.5 2 "a b" metro 100, bang $1; and ends in a carriage return
    // and a line feed. Numbers grow wider with i, so the byte count is taken from the finished
    // text.
    std::string t;
    for (int i = 0; i < messages; i++)
        t += "#P newobj " + std::to_string(i * 7) + " 2.5 " + std::to_string(i) +
             " \"a b\" metro 100, bang $1;\r\n";
    return t;
}

void BM_BinbufTextParse(benchmark::State &state)
{
    kernel_init();
    const std::string text = sample_text(int(state.range(0)));
    kiv_binbuf *b = binbuf_new();
    // One buffer serves the whole loop, so creating and freeing it stays out of the timing.
    for (auto _ : state)
        benchmark::DoNotOptimize(binbuf_text_ptr(b, text.data(), kiv_atom_long(text.size())));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
    freeobject(b);
}
BENCHMARK(BM_BinbufTextParse)->Arg(10)->Arg(1000);

void BM_BinbufTextPrint(benchmark::State &state)
{
    kernel_init();
    const std::string text = sample_text(int(state.range(0)));
    kiv_binbuf *b = binbuf_new();
    binbuf_text_ptr(b, text.data(), kiv_atom_long(text.size()));
    kiv_handle h = sysmem_newhandle(0);
    kiv_atom_long size = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(binbuf_totext(b, h, &size));
    // The rate is based on the size reported by the last print, not on the length of the source
    // text, since the printed form need not match it byte for byte.
    state.SetBytesProcessed(int64_t(state.iterations()) * size);
    sysmem_freehandle(h);
    freeobject(b);
}
BENCHMARK(BM_BinbufTextPrint)->Arg(10)->Arg(1000);

struct Sink {
    kiv_object ob;
    kiv_atom_long count;
};

void *sink_any(Sink *x, kiv_symbol *, kiv_atom_long, kiv_atom *)
{
    x->count++;
    return nullptr;
}

void BM_BinbufEval(benchmark::State &state)
{
    kernel_init();
    static kiv_class *c = [] {
        kiv_class *k = class_new("bench_sink", nullptr, nullptr, sizeof(Sink), nullptr, 0);
        // The three selectors share one handler, so a message is counted whether it arrives as a
        // word, a number or a list.
        for (const char *sel : {"anything", "int", "list"})
            class_addmethod(k, reinterpret_cast<kiv_method>(sink_any), sel, KIV_A_GIMME, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    auto *x = static_cast<Sink *>(object_alloc(c));
    // The text names its receiver, and the evaluator can find the sink through this symbol's thing
    // pointer.
    gensym("bench_sink_1")->thing = &x->ob;
    std::string text;
    for (int i = 0; i < 100; i++)
        text += "bench_sink_1 set " + std::to_string(i) + " $1 $2x, 5; ";
    kiv_binbuf *b = binbuf_new();
    binbuf_text_ptr(b, text.data(), kiv_atom_long(text.size()));
    // The two arguments supply the values for $1 and $2 in the text: the number 3 and the symbol
    // "arg".
    kiv_atom args[2];
    atom_setlong(args, 3);
    atom_setsym(args + 1, gensym("arg"));
    for (auto _ : state)
        binbuf_eval(b, 2, args, nullptr);
    // The total comes from what the sink received and not from an assumed number of messages per
    // evaluation.
    state.SetItemsProcessed(x->count);
    state.counters["messages/s"] = benchmark::Counter(double(x->count), benchmark::Counter::kIsRate);
    // The symbol outlives the sink, so the pointer is cleared before the object is freed.
    gensym("bench_sink_1")->thing = nullptr;
    freeobject(b);
    freeobject(x);
}
BENCHMARK(BM_BinbufEval);

} // namespace
