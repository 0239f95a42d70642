// Dictionary queries a document load makes of a box record (present and
// missing keys, plain values, number lists, an object value, a string turned
// into a symbol) against std::unordered_map answering the same questions.
// The counter "x_map" is the ratio of the two times per round of questions.
#include <kiv/kiv_atom.h>
#include <kiv/kiv_dictionary.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_symbol.h>

#include "containers/dictionary_private.h"
#include "kiv_test_env.h"
#include "peer_ratio.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

// This text holds the seven named keys of Keys and none of its four missing ones. If a key is
// added here or there, both ask functions and the maps filled by hand in the first-queries
// benchmark have to follow.
const char kRecord[] = R"({ "id" : "obj-7", "maxclass" : "newobj", "numinlets" : 2, "numoutlets" : 1,
  "outlettype" : [ "int" ], "patching_rect" : [ 10.0, 20.0, 50.0, 22.0 ], "text" : "+ 1" })";

// The symbols are looked up once, before timing, so that a round pays for the dictionary or map
// lookup and not for gensym.
struct Keys {
    kiv_symbol *id, *maxclass, *numinlets, *numoutlets, *outlettype, *patching_rect, *text;
    kiv_symbol *missing[4];
};

Keys keys()
{
    // The values are matched to the members by position. All are kiv_symbol pointers, so two
    // swapped entries would still compile and put the wrong key into a question.
    return Keys{gensym("id"),         gensym("maxclass"),      gensym("numinlets"),
                gensym("numoutlets"), gensym("outlettype"),    gensym("patching_rect"),
                gensym("text"),       {gensym("hidden"), gensym("presentation"), gensym("varname"),
                                       gensym("saved_attribute_attributes")}};
}

// One round of questions; the sum of what was read, so nothing is left out.
long ask_dictionary(kiv_dictionary *d, const Keys &k)
{
    // Each answer is added only when the call returns 0, so the out-variables, which are shared
    // between calls, are not read with a value left from an earlier question.
    long sum = 0;
    kiv_atom_long ac = 0;
    kiv_atom *av = nullptr;
    kiv_symbol *s = nullptr;
    const char *t = nullptr;
    void *sub = nullptr;
    for (kiv_symbol *key : {k.numinlets, k.numoutlets, k.patching_rect, k.outlettype})
        if (dictionary_getatoms(d, key, &ac, &av) == 0)
            sum += long(ac);
    if (dictionary_getsym(d, k.maxclass, &s) == 0)
        sum += s->name[0];
    if (dictionary_getsym(d, k.id, &s) == 0)
        sum += s->name[0];
    if (dictionary_getstring(d, k.text, &t) == 0)
        sum += t[0];
    // Each missing key is asked for twice, once for presence and once as an object value, so a
    // round makes eight lookups that find nothing in kRecord.
    for (kiv_symbol *key : k.missing) {
        sum += long(dictionary_hasentry(d, key));
        if (dictionary_getdictionary(d, key, &sub) == 0)
            sum++;
    }
    return sum;
}

// The same questions of a map from key to the atoms of each value.
using Peer = std::unordered_map<kiv_symbol *, std::vector<kiv_atom>>;

long ask_map(Peer &m, const Keys &k)
{
    // With the values the first-queries benchmark puts in its maps, the sum is 1 + 1 + 4 + 1 = 7
    // for the sizes plus 110, 111 and 43 for the letters n, o and +, which makes 271.
    long sum = 0;
    for (kiv_symbol *key : {k.numinlets, k.numoutlets, k.patching_rect, k.outlettype}) {
        auto it = m.find(key);
        if (it != m.end())
            sum += long(it->second.size());
    }
    for (kiv_symbol *key : {k.maxclass, k.id, k.text}) {
        auto it = m.find(key);
        // The size is checked before element 0 is read, so an empty vector is not indexed. The
        // size and type tests are the map's counterpart to dictionary_getsym refusing a value of
        // another kind.
        if (it != m.end() && it->second.size() == 1 && it->second[0].type == KIV_A_SYM)
            sum += it->second[0].w.s->name[0];
    }
    for (kiv_symbol *key : k.missing) {
        // count and find search separately on purpose of comparison: ask_dictionary also makes two
        // calls for each missing key.
        sum += long(m.count(key));
        auto it = m.find(key);
        if (it != m.end() && it->second.size() == 1 && it->second[0].type == KIV_A_OBJ)
            sum++;
    }
    return sum;
}

Peer peer_of(kiv_dictionary *d, const Keys &k)
{
    // The atoms are copied into vectors, so asking the map does not touch the dictionary. A key is
    // inserted only when it was read; one that failed stays absent and ask_map finds nothing for
    // it.
    Peer m;
    for (kiv_symbol *key : {k.id, k.maxclass, k.numinlets, k.numoutlets, k.outlettype, k.patching_rect, k.text}) {
        kiv_atom_long ac = 0;
        kiv_atom *av = nullptr;
        if (dictionary_getatoms(d, key, &ac, &av) == 0)
            m[key].assign(av, av + ac);
    }
    return m;
}

kiv_dictionary *read_record()
{
    // Returns null when the text does not parse or its value is not an object. Otherwise the
    // caller owns the dictionary and frees it with object_free.
    kiv_atom r{};
    // The length leaves out the terminating zero that sizeof counts in the array.
    if (kiv_json_parse(kRecord, kiv_atom_long(sizeof kRecord - 1), &r, nullptr) != 0 || r.type != KIV_A_OBJ)
        return nullptr;
    return reinterpret_cast<kiv_dictionary *>(r.w.o);
}

void BM_DictionaryRecordQueries(benchmark::State &state)
{
    kivtest::ensure_kernel();
    const Keys k = keys();
    kiv_dictionary *d = read_record();
    if (!d) {
        state.SkipWithError("record not read");
        return;
    }
    Peer m = peer_of(d, k); // (the strings are symbols from here on)
    // Giving the map's address away makes the compiler assume that ClobberMemory may change the
    // map, so the lookups in the timed rounds cannot be carried over from one round to the next.
    benchmark::DoNotOptimize(&m);
    // One iteration is 2,000 rounds, so the time the library prints is for all of them; the
    // counters below divide by this number.
    constexpr int kRounds = 2000;
    long sink = 0;
    for (auto _ : state) {
        for (int i = 0; i < kRounds; i++)
            sink += ask_dictionary(d, k);
        benchmark::DoNotOptimize(sink);
    }
    const kivbench::PeerTimes t = kivbench::alternate(
        [&] {
            for (int i = 0; i < kRounds; i++) {
                sink += ask_dictionary(d, k);
                benchmark::ClobberMemory();
            }
            benchmark::DoNotOptimize(sink);
        },
        [&] {
            for (int i = 0; i < kRounds; i++) {
                sink += ask_map(m, k);
                benchmark::ClobberMemory();
            }
            benchmark::DoNotOptimize(sink);
        },
        7);
    // The times are in seconds for one call of the lambda: 0.0004 s would give 1e9 * 0.0004 / 2000
    // = 200 ns a round. In x_map the number of rounds cancels out.
    state.counters["ns_round"] = 1e9 * t.ours / kRounds;
    state.counters["map_ns_round"] = 1e9 * t.peer / kRounds;
    state.counters["x_map"] = t.ours / t.peer;
    object_free(d);
}
BENCHMARK(BM_DictionaryRecordQueries);

// Calls gensym every time, which is how the map side of the first-queries benchmark pays for
// interning its texts.
kiv_atom sym_atom(const char *text)
{
    kiv_atom a{};
    atom_setsym(&a, gensym(text));
    return a;
}

kiv_atom number_atom(double f)
{
    kiv_atom a{};
    atom_setfloat(&a, f);
    return a;
}

kiv_atom long_atom(kiv_atom_long l)
{
    kiv_atom a{};
    atom_setlong(&a, l);
    return a;
}

// Records just read: the first questions turn their strings into symbols.
// Ours is timed as (read, ask, free) less (read, free); the peer interns the
// same texts into maps and asks them.
void BM_DictionaryRecordFirstQueries(benchmark::State &state)
{
    kivtest::ensure_kernel();
    const Keys k = keys();
    constexpr int kRecords = 200;
    std::vector<kiv_dictionary *> ds(kRecords);
    long sink = 0;
    // Reads all records, then asks all, then frees all. The two modes differ only in the middle
    // step, so subtracting their times leaves the cost of asking. The pointers in ds are stale
    // after a run until the next one overwrites them.
    auto run = [&](bool ask) {
        for (auto &d : ds)
            d = read_record();
        if (ask)
            for (kiv_dictionary *d : ds)
                sink += d ? ask_dictionary(d, k) : 0;
        for (kiv_dictionary *d : ds)
            object_free(d);
        benchmark::DoNotOptimize(sink);
    };
    // The peer's records hold the same values; each round their texts are
    // interned afresh and the same questions asked.
    const std::string texts[] = {"obj-7", "newobj", "int", "+ 1"};
    std::vector<Peer> maps(kRecords);
    // Only the numbers are filled in here, outside the timing; the four string values are left to
    // the peer.
    for (Peer &m : maps) {
        m[k.numinlets] = {long_atom(2)};
        m[k.numoutlets] = {long_atom(1)};
        m[k.patching_rect] = {number_atom(10), number_atom(20), number_atom(50), number_atom(22)};
    }
    auto peer = [&] {
        for (Peer &m : maps) {
            // The first call inserts these four keys; later calls find them and replace their
            // values, so insertion is paid once and interning each time.
            m[k.id] = {sym_atom(texts[0].c_str())};
            m[k.maxclass] = {sym_atom(texts[1].c_str())};
            m[k.outlettype] = {sym_atom(texts[2].c_str())};
            m[k.text] = {sym_atom(texts[3].c_str())};
        }
        for (Peer &m : maps)
            sink += ask_map(m, k);
        benchmark::DoNotOptimize(sink);
    };
    for (auto _ : state)
        run(true);
    // The start value is larger than any real time, so the first sample replaces it.
    double asked = 1e300, bare = 1e300, mapped = 1e300;
    // The three timings take turns, so a slow spell of the machine touches them alike, and the
    // smallest of seven is kept for each.
    for (int r = 0; r < 7; r++) {
        asked = std::min(asked, kivbench::fastest([&] { run(true); }, 1));
        bare = std::min(bare, kivbench::fastest([&] { run(false); }, 1));
        mapped = std::min(mapped, kivbench::fastest(peer, 1));
    }
    // When noise makes the bare run the slower one, the difference is taken as 0 instead of a
    // negative time. For example, 0.9 ms asked and 0.8 ms bare leave 0.1 ms, or 0.5 us for each of
    // 200 records.
    const double ours = asked > bare ? asked - bare : 0;
    state.counters["us_record"] = 1e6 * ours / kRecords;
    state.counters["map_us_record"] = 1e6 * mapped / kRecords;
    state.counters["x_map"] = ours / mapped;
}
BENCHMARK(BM_DictionaryRecordFirstQueries);

// A document of many box records and cords read, its caches pushed out, then
// walked as a load walks it, with other work between records (the argument:
// bytes of a buffer written per record, as boxes being made write theirs),
// so that every record is met cold; then freed. The counters are the walk's
// and the free's nanoseconds per record.
std::string cold_document(int n)
{
    std::string t = "{ \"boxes\" : [ ";
    for (int i = 1; i <= n; i++) {
        const std::string id = std::to_string(i);
        t += "{ \"box\" : { \"id\" : \"obj-";
        t += id;
        t += "\", \"kivclass\" : \"newobj\", \"patching_rect\" : [ 20.0, 40.0, 60.0, 22.0 ], \"text\" : \"+ ";
        t += id;
        t += "\" } }, ";
    }
    // Cuts the comma and space after the last box, which JSON does not allow. This needs n to be
    // at least 1, as otherwise the cut would take the opening bracket.
    t.resize(t.size() - 2);
    t += " ], \"lines\" : [ ";
    for (int i = 1; i <= n; i++) {
        t += "{ \"patchline\" : { \"source\" : [ \"obj-";
        t += std::to_string(i);
        t += "\", 0 ], \"destination\" : [ \"obj-";
        // The cords form a ring: with n = 10000, cord 1 leads to box 2 and cord 10000 to box 10000
        // % 10000 + 1 = 1, so each destination names an existing box.
        t += std::to_string(i % n + 1);
        t += "\", 1 ] } }";
        if (i < n)
            t += ", ";
    }
    return t + " ] }";
}

// The dictionaries among the atoms of an array entry.
std::vector<kiv_dictionary *> records_of(kiv_dictionary *d, kiv_symbol *key)
{
    // Stays empty when the key cannot be read, and atoms that are not dictionaries are left out.
    // The pointers still belong to the document and must not be used after it is freed.
    std::vector<kiv_dictionary *> v;
    kiv_atom_long ac = 0;
    kiv_atom *av = nullptr;
    if (dictionary_getatoms_ext(d, key, 0, &ac, &av) != 0)
        return v;
    for (kiv_atom_long i = 0; i < ac; i++)
        if (atomisdictionary(av + i))
            v.push_back(reinterpret_cast<kiv_dictionary *>(av[i].w.o));
    return v;
}

void BM_DictionaryColdRecordWalk(benchmark::State &state)
{
    kivtest::ensure_kernel();
    constexpr int kRecords = 10000;
    const std::string text = cold_document(kRecords);
    // Interned before the loop, so that the walk pays for looking keys up but not for making their
    // symbols.
    kiv_symbol *const boxes = gensym("boxes"), *const lines = gensym("lines"), *const box = gensym("box"),
                      *const patchline = gensym("patchline"), *const kivclass = gensym("kivclass"),
                      *const id = gensym("id"), *const rect = gensym("patching_rect"), *const textkey = gensym("text"),
                      *const source = gensym("source"), *const destination = gensym("destination");
    // The 32 MiB buffer serves twice: filled whole to push the document out of the caches, and
    // written piece by piece by work().
    std::vector<char> other(size_t(32) << 20);
    size_t at = 0;
    const size_t step = size_t(state.range(0));
    auto work = [&] {
        if (!step)
            return;
        std::memset(other.data() + at, int(at >> 12), step);
        // Keeps at below size - step, so the next write ends inside the buffer. At 1,024 bytes a
        // call, the 20,000 calls of one iteration write 20,480,000 bytes, and the position first
        // wraps in the second iteration.
        at = (at + step) % (other.size() - step);
    };
    double walk = 0, freeing = 0;
    long sink = 0;
    for (auto _ : state) {
        kiv_atom r{};
        if (kiv_json_parse(text.data(), kiv_atom_long(text.size()), &r, nullptr) != 0 || r.type != KIV_A_OBJ) {
            state.SkipWithError("document not read");
            return;
        }
        auto *doc = reinterpret_cast<kiv_dictionary *>(r.w.o);
        // This must come after the parse and before the clock is read: earlier, the parse would
        // warm the caches again; later, the fill would count as walking.
        std::memset(other.data(), int(sink), other.size()); // (the read's caches gone)
        auto a = std::chrono::steady_clock::now();
        // Building the list of records lies inside the timed span, so its type checks count
        // towards the walk.
        for (kiv_dictionary *outer : records_of(doc, boxes)) {
            kiv_atom o{};
            atom_setobj(&o, outer);
            void *rec = nullptr;
            if (!atomisdictionary(&o) || dictionary_getdictionary(outer, box, &rec) != 0)
                continue;
            auto *d = static_cast<kiv_dictionary *>(rec);
            kiv_symbol *s = nullptr;
            kiv_atom_long ac = 0;
            kiv_atom *av = nullptr;
            if (dictionary_getsym(d, kivclass, &s) == 0)
                sink += s->name[0];
            // The write falls between the first question to a box and the other three, so those
            // are asked after other memory has been touched.
            work();
            if (dictionary_getatoms(d, rect, &ac, &av) == 0)
                sink += long(ac);
            if (dictionary_getsym(d, id, &s) == 0)
                sink += s->name[0];
            if (dictionary_getsym(d, textkey, &s) == 0)
                sink += s->name[0];
        }
        for (kiv_dictionary *outer : records_of(doc, lines)) {
            void *rec = nullptr;
            if (dictionary_getdictionary(outer, patchline, &rec) != 0)
                continue;
            auto *d = static_cast<kiv_dictionary *>(rec);
            kiv_atom_long ac = 0;
            kiv_atom *av = nullptr;
            work();
            // An end such as obj-1 with outlet 0 has two atoms and adds 2 + 111 = 113 if its first
            // is a symbol, and 2 if not. The test of ac guards the read of av[0].
            for (kiv_symbol *key : {source, destination})
                if (dictionary_getatoms(d, key, &ac, &av) == 0 && ac > 0)
                    sink += long(ac) + (av[0].type == KIV_A_SYM ? av[0].w.s->name[0] : 0);
        }
        auto b = std::chrono::steady_clock::now();
        object_free(doc);
        auto c = std::chrono::steady_clock::now();
        walk += std::chrono::duration<double>(b - a).count();
        freeing += std::chrono::duration<double>(c - b).count();
        benchmark::DoNotOptimize(sink);
    }
    // Boxes and cords both count as records: 5 iterations * 2 * 10,000 = 100,000. The library's
    // own time also covers the parse and the buffer fill, so only the counters show the walk and
    // the free alone.
    const double n = double(state.iterations()) * 2 * kRecords;
    state.counters["walk_ns_record"] = 1e9 * walk / n;
    state.counters["free_ns_record"] = 1e9 * freeing / n;
}
// Argument 0 walks with no other work between records, and 1024 writes that many bytes for each.
BENCHMARK(BM_DictionaryColdRecordWalk)->Arg(0)->Arg(1024)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
