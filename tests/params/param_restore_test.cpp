// The hub's restores: the restore protocol and its edge cases, stored values
// through blobs and their damaged forms, hostile JSON, cached values of box
// paths, patcher-snapshot value dictionaries, and a restore begun from an
// owner's setter while an end applies.
#include <gtest/gtest.h>

#include <kiv/kiv_atom.h>
#include <kiv/kiv_attr.h>
#include <kiv/kiv_dictionary.h>
#include <kiv/kiv_obex.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_parameter.h>
#include <kiv/kiv_qelem.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_sysmem.h>

#include "kernel/builtin.h"
#include "kiv_test_env.h"
#include "kiv_test_patcher.h"
#include "kiv_test_valueof.h"
#include "params/param_hub.h"
#include "params/param_record.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

using namespace kiv::params;

namespace {

// Message names, attribute names and dictionary keys below go through here; gensym gives the same
// pointer for the same text, so callers never need to keep symbols.
kiv_symbol *S(const char *s)
{
    return gensym(s);
}

// An owner keeping a list of atoms as its value; optionally it begins a
// restore of its hub from its setter, once.
struct Cell {
    kiv_object ob;
    void *obex;
    // A pointer rather than a vector, because object_alloc hands back kernel-allocated memory of
    // sizeof(Cell) and no C++ constructor runs on it. param() creates the vector and cell_free
    // deletes it.
    std::vector<kiv_atom> *value;
    void *restart; // a hub to send "beginrestore" from the next setter
    // Counts calls of the "setvalueof" method. Writes through set() go straight to the vector and
    // don't show here.
    int sets;
};

void *cell_getvalueof(Cell *x, kiv_atom_long *ac, kiv_atom **av)
{
    return kivtest::answer_atoms(*x->value, ac, av);
}

// The new value is stored and counted before any "beginrestore" goes out, so the cell already
// holds its final value when the nested call reaches the hub.
void *cell_setvalueof(Cell *x, kiv_atom_long ac, kiv_atom *av)
{
    x->value->assign(av, av + ac);
    x->sets++;
    // The pointer is copied and cleared before the message is sent. A setter call that follows
    // from it finds null and doesn't begin again.
    if (void *h = x->restart) {
        x->restart = nullptr;
        object_method(h, S("beginrestore"));
    }
    return nullptr;
}

// The parameter side is released first, while the value vector still exists; then the vector made
// in param() is deleted.
void cell_free(Cell *x)
{
    object_parameter_free(x);
    delete x->value;
}

// The class is built once, on the first call, by the static initialiser. SetUp calls this after
// ensure_kernel, since registration needs a running kernel.
kiv_class *cell_class()
{
    static kiv_class *c = [] {
        kiv_class *k = class_new("prest_cell", nullptr, kmeth(cell_free), sizeof(Cell), nullptr, 0);
        // Tells the kernel where the obex pointer sits inside Cell; the lookups and stores of "#P"
        // in param() go through that slot.
        class_obexoffset_set(k, kiv_int32(offsetof(Cell, obex)));
        class_addmethod(k, kmeth(cell_getvalueof), "getvalueof", KIV_A_CANT, 0);
        class_addmethod(k, kmeth(cell_setvalueof), "setvalueof", KIV_A_CANT, 0);
        class_register(S("box"), k);
        return k;
    }();
    return c;
}

// Two borrowed pointers. Fixture frees only the patcher, so a Param must not be used once its
// patcher is gone.
struct Param {
    Cell *cell;
    kiv_param_object *r;
};

// A registered parameter of a cell in p.
Param param(void *p, const char *name, int type, int visibility, kiv_atom_long order = 0)
{
    // "#P" carries the patcher under construction while the object is allocated. The earlier value
    // is put back straight afterwards, so that later allocations don't land in p by accident.
    kiv_symbol *building = S("#P");
    kiv_object *saved = building->thing;
    building->thing = static_cast<kiv_object *>(p);
    auto *x = static_cast<Cell *>(object_alloc(cell_class()));
    building->thing = saved;
    x->value = new std::vector<kiv_atom>;
    // Stores the patcher under "#P" only if the allocation has not already done so, which avoids a
    // second entry.
    if (object_obex_lookup(x, S("#P"), nullptr) != 0)
        object_obex_storeflags(x, S("#P"), p, 2);
    // The order matters: the record is fetched after the parameter is enabled, and the attributes
    // that follow are set on the record, not on the cell.
    object_attr_setlong(x, S("parameter_enable"), 1);
    kiv_param_object *r = record_of(x);
    EXPECT_NE(r, nullptr);
    object_attr_setlong(r, S("parameter_type"), type);
    object_attr_setlong(r, S("parameter_invisible"), visibility);
    object_attr_setlong(r, S("parameter_order"), order);
    object_attr_setsym(r, S("parameter_longname"), S(name));
    return {x, r};
}

// Answers null if the patcher has no hub: h starts as null and is changed only by a lookup that
// finds one. The tests of the protocol assert on this before they run a row.
kiv_param_hub *hub_of(void *p)
{
    void *h = nullptr;
    object_obex_lookup(p, S("_parameter_hub"), &h);
    return static_cast<kiv_param_hub *>(h);
}

// "gather" must come before "swap". Fixture calls this once its four parameters exist, and the
// tests then address the gain by the index in its record.
void regather(void *hub)
{
    object_method(hub, S("gather"), reinterpret_cast<void *>(0));
    object_method(hub, S("swap"));
}

// Writes the vector behind the hub's back: no setter runs, sets stays as it was and an armed
// restart stays armed. Use put() when the record has to learn of the change.
void set(Cell *x, std::vector<kiv_atom> v)
{
    *x->value = std::move(v);
}

// A value change through the owner's "valueof" (the record keeps its copy).
void put(Param &q, std::vector<kiv_atom> v)
{
    object_attr_setvalueof(q.cell, S("valueof"), kiv_atom_long(v.size()), v.data());
}

kiv_atom F(double v)
{
    kiv_atom a;
    atom_setfloat(&a, v);
    return a;
}
kiv_atom L(kiv_atom_long v)
{
    kiv_atom a;
    atom_setlong(&a, v);
    return a;
}
kiv_atom Y(const char *s)
{
    kiv_atom a;
    atom_setsym(&a, S(s));
    return a;
}

// The value as text: numbers and "s" before each symbol, separated by spaces.
std::string text_of(const Cell *x)
{
    // Long and float atoms print alike through "%g", so a 4 stored as a long and one given back as
    // 4.0 both read "4". The fixture's data value, {1, 2.5, three}, becomes "1 2.5 sthree"; the
    // "s" keeps a symbol apart from a number with the same text.
    std::string out;
    for (const kiv_atom &a : *x->value) {
        if (!out.empty())
            out += " ";
        // (a numeric owner is handed floats)
        if (a.type == KIV_A_FLOAT || a.type == KIV_A_LONG) {
            char buf[64];
            std::snprintf(buf, sizeof buf, "%g", atom_getfloat(&a));
            out += buf;
        }
        else if (a.type == KIV_A_SYM)
            out += std::string("s") + atom_getsym(&a)->name;
        else
            out += "?";
    }
    return out;
}

// The hub's methods return their error in the pointer-sized result of object_method. Going through
// kiv_ptr_int first keeps a negative code such as -1 intact when it is narrowed to kiv_err.
kiv_err call_err(void *h, const char *sel, void *a = nullptr)
{
    return kiv_err(reinterpret_cast<kiv_ptr_int>(object_method(h, S(sel), a)));
}

// The length travels as a pointer-sized argument beside the data, so the block needs no terminator
// and may contain NUL bytes.
kiv_err set_blob(void *h, const void *data, kiv_atom_long n)
{
    return kiv_err(reinterpret_cast<kiv_ptr_int>(
        object_method(h, S("setblob"), const_cast<void *>(data), reinterpret_cast<void *>(n))));
}

// Copies n bytes rather than stopping at a NUL, so a terminator counted in the block stays visible
// in the string. A null block gives an empty string; pass e to tell that apart from an error.
std::string get_blob(void *h, kiv_err *e = nullptr)
{
    void *block = nullptr;
    kiv_atom_long n = 0;
    kiv_err r = kiv_err(reinterpret_cast<kiv_ptr_int>(object_method(h, S("getblob"), &block, &n)));
    if (e)
        *e = r;
    return block ? std::string(static_cast<const char *>(block), size_t(n)) : std::string();
}

using SetAutomation = void *(*)(void *, kiv_atom_long, double, double, double, kiv_atom_long);

void set_automation(void *h, kiv_atom_long i, double v)
{
    // The method is fetched and called through its exact type because it takes doubles, which
    // can't go through the pointer arguments used with object_method. The cast has to match the
    // hub's signature. A failed assertion leaves only this helper, not the calling test.
    auto fn = reinterpret_cast<SetAutomation>(object_getmethod(h, S("setautomationvalue")));
    ASSERT_NE(fn, nullptr);
    fn(h, i, v, 0, 0, 0);
}

// One patcher with a parameter of each kind.
struct Fixture {
    // Members are initialised in the order they are declared, so p has to stay above the
    // parameters that are built inside it.
    void *p = kivtest::new_patcher();
    Param gain = param(p, "gain", kFloat, kAutomated, 1);
    Param steps = param(p, "steps", kInt, kStoredOnly, 2);
    Param data = param(p, "data", kBlob, kAutomated, 3);
    Param file = param(p, "file", kFile, kAutomated, 4);
    kiv_param_hub *h = nullptr;
    Fixture()
    {
        // The hub is looked up and regathered after the four parameters exist, and before their
        // first values are put. A missing hub is tolerated here and left for the test to report.
        h = hub_of(p);
        if (h)
            regather(h);
        put(gain, {F(20)});
        put(steps, {L(4)});
        put(data, {L(1), F(2.5), Y("three")});
        put(file, {Y("/tmp/prest/a.wav")});
        gain.r->automation_value = 20; // what a values dictionary holds for it
    }
    ~Fixture() { freeobject(p); }
    std::vector<std::string> values() const
    {
        // The order is gain, steps, data, file. The expected lists in the tests rely on it, as
        // does sets().
        return {text_of(gain.cell), text_of(steps.cell), text_of(data.cell), text_of(file.cell)};
    }
    std::vector<int> sets() const { return {gain.cell->sets, steps.cell->sets, data.cell->sets, file.cell->sets}; }
};

struct ParamRestore : ::testing::Test {
    void SetUp() override
    {
        kivtest::ensure_kernel();
        cell_class();
    }
    // Runs the work still waiting in the queue, so that it doesn't carry over into the next test.
    void TearDown() override { qelem_service(); }
};

} // namespace

TEST_F(ParamRestore, TheRestoreProtocolEdgeCases)
{
    // run is a plain function pointer, so the lambdas can't capture; whatever they need comes from
    // the Fixture. expect is compared with values() after run returns.
    struct Row {
        const char *name;
        void (*run)(Fixture &f);
        const char *debug; // a text of the debug output, or null
        std::vector<std::string> expect;
    };
    // The state Fixture starts with. Rows that expect no change, or that put their changes back,
    // share it.
    const std::vector<std::string> kept = {"20", "4", "1 2.5 sthree", "s/tmp/prest/a.wav"};
    const Row rows[] = {
        {"an end without begin changes nothing",
         [](Fixture &f) { object_method(f.h, S("endrestore")); },
         "end restore called without begin: THIS IS BAD", kept},
        {"an empty table applies nothing, not even live values",
         [](Fixture &f) {
             // only the automated Float: nothing is captured, nothing given
             for (Param *q : {&f.steps, &f.data, &f.file})
                 object_attr_setlong(q->r, S("parameter_invisible"), kHidden);
             // 99 differs from the current 20, so a live value applied by mistake would show in
             // the result.
             f.gain.r->liveval = 99;
             object_method(f.h, S("beginrestore"));
             object_method(f.h, S("endrestore"));
         },
         nullptr, kept},
        {"an automated parameter missing from the values gets its live value",
         [](Fixture &f) {
             // The dictionary names only steps. The gain takes its live value 33, steps takes 2.6
             // rounded to 3, and data and file keep what they had.
             f.gain.r->liveval = 33;
             kiv_dictionary *d = dictionary_new();
             kiv_dictionary *blob = dictionary_new();
             dictionary_appendfloat(blob, S("steps"), 2.6);
             dictionary_appenddictionary(d, S("blob"), blob);
             EXPECT_EQ(call_err(f.h, "restoreparamsfromdictionary", d), 0);
             freeobject(d);
         },
         nullptr, {"33", "3", "1 2.5 sthree", "s/tmp/prest/a.wav"}},
        {"a stored Int receives 2.6 rounded",
         [](Fixture &f) {
             // Same number as in the row above, but sent as JSON text through "setblob".
             // Truncation would give 2, so the expected 3 proves rounding.
             kiv_dictionary *blob = dictionary_new();
             dictionary_appendfloat(blob, S("steps"), 2.6);
             kiv_handle text = nullptr;
             ASSERT_EQ(dictionary_tojson(blob, &text), 0);
             EXPECT_EQ(set_blob(f.h, text->data, sysmem_handlesize(text)), 0);
             sysmem_freehandle(text);
             freeobject(blob);
         },
         nullptr, {"20", "3", "1 2.5 sthree", "s/tmp/prest/a.wav"}},
        {"whole numbers from floats beyond their range or NaN saturate",
         [](Fixture &f) {
             // A plain C++ cast of either number to an integer is undefined behaviour, so the
             // result has to be chosen before converting: 1e300 ends at the upper limit 127 and
             // NaN at 0.
             for (double v : {1e300, std::nan("")}) {
                 kiv_dictionary *d = dictionary_new();
                 kiv_dictionary *blob = dictionary_new();
                 dictionary_appendfloat(blob, S("steps"), v);
                 dictionary_appenddictionary(d, S("blob"), blob);
                 EXPECT_EQ(call_err(f.h, "restoreparamsfromdictionary", d), 0);
                 freeobject(d);
                 EXPECT_EQ(text_of(f.steps.cell), std::isnan(v) ? "0" : "127");
             }
             // The NaN pass leaves steps at 0; this puts 4 back so that the row can end on the
             // common starting values.
             put(f.steps, {L(4)});
         },
         nullptr, kept},
        {"getblob during a restore answers the block setblob was given",
         [](Fixture &f) {
             // The comparison below includes the length, so "getblob" must answer these 17 bytes
             // with no NUL added. At the end 6.5 becomes 7; rounding halves to even would give 6.
             const std::string block = "{ \"steps\" : 6.5 }"; // no NUL
             object_method(f.h, S("beginrestore"));
             EXPECT_EQ(set_blob(f.h, block.data(), kiv_atom_long(block.size())), 0);
             EXPECT_EQ(get_blob(f.h), block);
             object_method(f.h, S("endrestore"));
         },
         nullptr, {"20", "7", "1 2.5 sthree", "s/tmp/prest/a.wav"}},
        {"a recursive begin discards the older table",
         [](Fixture &f) {
             object_method(f.h, S("beginrestore"));
             // This 100 goes into the first table. The second begin drops it, so the end leaves
             // the gain at 20.
             set_automation(f.h, f.gain.r->index, 100);
             object_method(f.h, S("beginrestore"));
             object_method(f.h, S("endrestore"));
         },
         "recursive restore: THIS IS BAD", {"20", "4", "1 2.5 sthree", "s/tmp/prest/a.wav"}},
        {"a value given during a restore is applied at its end, quantised",
         [](Fixture &f) {
             object_method(f.h, S("beginrestore"));
             // The value only waits in the table here: the gain still reads 20 on the next line,
             // and 127 after the end.
             set_automation(f.h, f.gain.r->index, 500); // clamped to 127
             EXPECT_EQ(text_of(f.gain.cell), "20");
             object_method(f.h, S("endrestore"));
         },
         nullptr, {"127", "4", "1 2.5 sthree", "s/tmp/prest/a.wav"}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // A fresh patcher for each row, so live values, hidden parameters and cell values don't
        // leak into the next one.
        Fixture f;
        ASSERT_NE(f.h, nullptr);
        ASSERT_GE(f.gain.r->index, 0);
        // The capture spans only the row's own calls. An assertion failing inside a lambda returns
        // from the lambda alone, so the capture is still closed below.
        testing::internal::CaptureStderr();
        row.run(f);
        const std::string err = testing::internal::GetCapturedStderr();
        if (row.debug)
            EXPECT_NE(err.find(row.debug), std::string::npos) << err;
        else
            EXPECT_EQ(err.find("THIS IS BAD"), std::string::npos) << err;
        EXPECT_EQ(f.values(), row.expect);
        // Whatever a row does, the hub must be out of its restore afterwards, including after a
        // recursive begin.
        EXPECT_FALSE(hub_isrestoring(f.h));
    }
}

TEST_F(ParamRestore, AnEndWithoutBeginSetsNoOwner)
{
    Fixture f;
    // Comparing values would not be enough here: writing the same values again leaves them equal.
    // The setter counts reveal such a write.
    const std::vector<int> before = f.sets();
    testing::internal::CaptureStderr();
    object_method(f.h, S("endrestore"));
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(f.sets(), before);
}

TEST_F(ParamRestore, ASnapshotValueDictionaryBringsEveryValueBack)
{
    Fixture f;
    kiv_dictionary *snap = dictionary_new();
    // Fills a dictionary that the test owns; the values sit under "parameter_values", which the
    // next assertion looks for.
    ASSERT_EQ(call_err(f.h, "getvaluedictionary", snap), 0);
    void *values = nullptr;
    ASSERT_EQ(dictionary_getdictionary(snap, S("parameter_values"), &values), 0);
    const std::vector<std::string> before = f.values();
    put(f.gain, {F(1)});
    put(f.steps, {L(9)});
    put(f.data, {Y("other")});
    put(f.file, {Y("/tmp/prest/b.wav")});
    // Makes sure the puts really changed something; otherwise the comparison after the restore
    // would pass without proving anything.
    ASSERT_NE(f.values(), before);
    ASSERT_EQ(call_err(f.h, "setvaluedictionary", snap), 0);
    EXPECT_EQ(f.values(), before);
    // a dictionary without "parameter_values" is refused
    kiv_dictionary *none = dictionary_new();
    EXPECT_EQ(call_err(f.h, "setvaluedictionary", none), -1);
    freeobject(none);
    freeobject(snap);
}

TEST_F(ParamRestore, CachedValuesOfABoxPathAreAnsweredOnce)
{
    Fixture f;
    kiv_dictionary *saved = dictionary_new();
    // Three atoms of mixed type are stored under one path and a lone symbol under another, since a
    // single value must also come back as an atom array of length one.
    kiv_atom av[3] = {Y("gain"), Y("g"), L(5)};
    dictionary_appendatoms(saved, S("obj-7"), 3, av);
    dictionary_appendsym(saved, S("obj-8"), S("alone"));
    object_method(f.h, S("restorefromdictionary"), saved);
    freeobject(saved); // the hub keeps a clone
    struct Row {
        const char *path;
        std::string first;
    } rows[] = {{"obj-7", "sgain sg 5"}, {"obj-8", "salone"}, {"obj-9", ""}};
    for (const Row &row : rows) {
        SCOPED_TRACE(row.path);
        // The first call takes the cached entry and the second must find nothing. For "obj-9",
        // which was never stored, both calls answer null.
        for (int call = 0; call < 2; call++) {
            kiv_atomarray *a = nullptr;
            object_method(f.h, S("getcachedvalsforboxpath"), S(row.path), &a);
            if (call == 0 && !row.first.empty()) {
                ASSERT_NE(a, nullptr);
                kiv_atom_long n = 0;
                kiv_atom *atoms = nullptr;
                atomarray_getatoms(a, &n, &atoms);
                // A bare Cell on the stack, used only to lend the atoms to text_of. It is not a
                // kernel object and its value points at a local vector, so it must never reach
                // cell_free.
                Cell probe{};
                std::vector<kiv_atom> v(atoms, atoms + n);
                probe.value = &v;
                EXPECT_EQ(text_of(&probe), row.first);
            } else {
                EXPECT_EQ(a, nullptr); // no placeholder holds the path
            }
            // The answered array belongs to the caller, so the test frees it.
            if (a)
                freeobject(a);
        }
    }
}

TEST_F(ParamRestore, DamagedBlocksAndHostileJsonChangeNoValue)
{
    Fixture f;
    kiv_err e = -1;
    const std::string good = get_blob(f.h, &e);
    ASSERT_EQ(e, 0);
    ASSERT_FALSE(good.empty());
    EXPECT_EQ(good.back(), '\0'); // the block ends with the text's NUL
    const std::vector<std::string> before = f.values();
    // a good block, with and without its NUL, gives the same values
    for (size_t n : {good.size(), good.size() - 1}) {
        EXPECT_EQ(set_blob(f.h, good.data(), kiv_atom_long(n)), 0);
        EXPECT_EQ(f.values(), before);
    }
    // The fixed seed, with plain remainders instead of library distributions, gives the same
    // blocks in every run, so the i printed on failure identifies the block.
    std::mt19937 rng(91);
    // Everything from the last closing brace on is dropped, so no prefix of body can be a complete
    // object.
    const std::string body = good.substr(0, good.rfind('}'));
    for (int i = 0; i < 10000; i++) {
        std::string block;
        // Even rounds cut the good text; odd rounds use 1 to 64 random bytes.
        if (i % 2 == 0) {
            // cut before the closing brace, maybe with noise after
            block = body.substr(0, rng() % body.size());
            if (i % 4 == 0)
                block += char('a' + rng() % 26);
        } else {
            // Lengths run from 1 to 64, and a byte may take any value, NUL included.
            block.resize(rng() % 64 + 1);
            for (char &c : block)
                c = char(rng() % 256);
        }
        // the bytes live in a block of exactly their size, no NUL after them
        std::vector<char> exact(block.begin(), block.end());
        kiv_dictionary *d = dictionary_new();
        // Parsed separately first, to learn whether this block is valid JSON. A cut block never
        // may be; a random one might, and then the values are allowed to change.
        const kiv_err parsed = dictionary_parsejson(d, kiv_atom_long(exact.size()), exact.data());
        freeobject(d);
        if (i % 2 == 0) {
            ASSERT_NE(parsed, 0) << block;
        }
        // "setblob" answers 0 even for a block that doesn't parse. The refusal shows only in the
        // unchanged values, unlike "restoreparamsfromjson" below, which answers -1.
        ASSERT_EQ(set_blob(f.h, exact.data(), kiv_atom_long(exact.size())), 0);
        if (parsed != 0)
            ASSERT_EQ(f.values(), before) << i;
        else
            set(f.gain.cell, {F(20)}); // a random block that parsed: back to the start
    }
    // 5000 opening brackets with none closed, to drive the parser deep. The other texts are a
    // top-level array, a number of 200000 digits in an unclosed object, a bare string and empty
    // text.
    std::string deep(5000, '[');
    const std::string hostile[] = {
        "{ \"gain\" : " + deep,
        "[ 1, 2, 3 ]",
        "{ \"blob\" : { \"steps\" : [ " + std::string(200000, '1') + " ] ",
        "\"gain\"",
        "",
    };
    for (const std::string &text : hostile) {
        // Cut to 40 characters because two of the texts are thousands of characters long.
        SCOPED_TRACE(text.substr(0, 40));
        // This message takes no length, so the text has to end in a NUL, which c_str provides.
        EXPECT_EQ(call_err(f.h, "restoreparamsfromjson", const_cast<char *>(text.c_str())), -1);
        EXPECT_EQ(f.values(), before);
    }
    EXPECT_EQ(call_err(f.h, "restoreparamsfromjson", nullptr), -1);
    // and the JSON forms round trip
    kiv_handle json = nullptr;
    ASSERT_EQ(call_err(f.h, "saveparamstojson", &json), 0);
    ASSERT_NE(json, nullptr);
    set(f.steps.cell, {L(0)});
    // steps was set to 0 directly, so matching the earlier values means that the 4 really came out
    // of the JSON text.
    EXPECT_EQ(call_err(f.h, "restoreparamsfromjson", json->data), 0);
    EXPECT_EQ(f.values(), before);
    sysmem_freehandle(json);
}

TEST_F(ParamRestore, ARestoreBegunFromASetterWhileAnEndApplies)
{
    Fixture f;
    // Arms the setter of steps. Because the change to 7 below uses set(), no setter runs before
    // the end, and the nested begin falls inside the apply.
    f.steps.cell->restart = f.h;
    object_method(f.h, S("beginrestore"));
    // Waits in the outer table, so it must survive the begin that arrives while that table is
    // being applied.
    set_automation(f.h, f.gain.r->index, 64);
    set(f.steps.cell, {L(7)}); // captured 4 is set back, and begins again
    testing::internal::CaptureStderr();
    object_method(f.h, S("endrestore"));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("recursive restore (inrestore): THIS IS BAD"), std::string::npos) << err;
    // the outer apply finished every record
    EXPECT_EQ(text_of(f.gain.cell), "64");
    // The setter stores 4 before it sends "beginrestore", so the captured value stands and the 7
    // is gone.
    EXPECT_EQ(text_of(f.steps.cell), "4");
    EXPECT_EQ(text_of(f.file.cell), "s/tmp/prest/a.wav");
    // the inner restore is collecting; it ends cleanly
    EXPECT_TRUE(hub_isrestoring(f.h));
    // The setter cleared its restart pointer, so this end doesn't start a third restore and the
    // hub comes to rest.
    object_method(f.h, S("endrestore"));
    EXPECT_FALSE(hub_isrestoring(f.h));
}

TEST_F(ParamRestore, BoxIdPathsResolveThroughIndexedHosts)
{
    EXPECT_EQ(resolve_boxpath(nullptr, S("obj-1")), nullptr);
    // An empty patcher, so an empty path, a plain id and a nested path with an index must each
    // resolve to null rather than to some nearby object.
    void *p = kivtest::new_patcher();
    EXPECT_EQ(resolve_boxpath(p, S("")), nullptr);
    EXPECT_EQ(resolve_boxpath(p, S("obj-1")), nullptr);
    EXPECT_EQ(resolve_boxpath(p, S("obj-1.2::obj-3")), nullptr);
    freeobject(p);
}

TEST_F(ParamRestore, BackToDefaultSetsOnlyTheInitialValues)
{
    Fixture f;
    // Only the gain gets an initial value enabled. "backtodefault" moves it from 20 to 5, while
    // the three others, without one, keep their values instead of being reset.
    object_attr_setlong(f.gain.r, S("parameter_initial_enable"), 1);
    kiv_atom five = F(5);
    object_attr_setvalueof(f.gain.r, S("parameter_initial"), 1, &five);
    object_method(f.h, S("backtodefault"));
    EXPECT_EQ(f.values(), (std::vector<std::string>{"5", "4", "1 2.5 sthree", "s/tmp/prest/a.wav"}));
}
