// A parameter hub's blobs and JSON from a host: the input's bytes, without a
// NUL after them, handed to "setblob" outside and inside a restore, and (as
// text) to "restoreparamsfromjson"; a block that does not read leaves every
// value as it was.
#include "fuzz_support.h"

#include <kiv/kiv_atom.h>
#include <kiv/kiv_attr.h>
#include <kiv/kiv_callforms.h>
#include <kiv/kiv_dictionary.h>
#include <kiv/kiv_obex.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_parameter.h>
#include <kiv/kiv_patcher.h>
#include <kiv/kiv_qelem.h>
#include <kiv/kiv_sysmem.h>

#include "../tests/support/kiv_test_valueof.h"
#include "kernel/builtin.h"

#include <cstring>
#include <vector>

namespace {

kiv_symbol *S(const char *s)
{
    return gensym(s);
}

// An owner keeping a list of atoms as its value.
struct Cell {
    kiv_object ob;
    // Its offset is handed to class_obexoffset_set in cell_class, and the obex lookups in param go
    // through it.
    void *obex;
    // A pointer, because object_alloc hands back raw memory and runs no C++ constructor; param
    // makes the vector right after the allocation, before a value can be asked for or set.
    std::vector<kiv_atom> *value;
};

void *cell_getvalueof(Cell *x, kiv_atom_long *ac, kiv_atom **av)
{
    return kivtest::answer_atoms(*x->value, ac, av);
}

void *cell_setvalueof(Cell *x, kiv_atom_long ac, kiv_atom *av)
{
    x->value->assign(av, av + ac);
    return nullptr;
}

kiv_class *cell_class()
{
    // The lambda runs on the first call only, so the class is registered once however many cells
    // param makes.
    static kiv_class *c = [] {
        kiv_class *k = class_new("fuzz_pcell", nullptr, nullptr, sizeof(Cell), nullptr, 0);
        class_obexoffset_set(k, kiv_int32(offsetof(Cell, obex)));
        class_addmethod(k, kmeth(cell_getvalueof), "getvalueof", KIV_A_CANT, 0);
        class_addmethod(k, kmeth(cell_setvalueof), "setvalueof", KIV_A_CANT, 0);
        class_register(S("box"), k);
        return k;
    }();
    return c;
}

// A patcher with a Float, a stored Int, a Blob and a File parameter, kept
// for the whole run.
struct Hub {
    void *patcher = nullptr;
    void *hub = nullptr;
    std::vector<Cell *> cells;
};

// Makes one owner inside patcher p and turns it into a parameter. The record under "_parameter" is
// looked up only after "parameter_enable" is set, and the run stops without it, since type,
// visibility and long name are set on that record and not on the cell.
Cell *param(void *p, const char *name, int type, int visibility)
{
    kiv_symbol *building = S("#P");
    kiv_object *saved = building->thing;
    // The symbol's thing names the patcher under construction while the object is allocated; the
    // old value is put back at once, so later allocations do not see p.
    building->thing = static_cast<kiv_object *>(p);
    auto *x = static_cast<Cell *>(object_alloc(cell_class()));
    building->thing = saved;
    if (!x)
        kivfuzz::fail("param_blob", "no owner");
    x->value = new std::vector<kiv_atom>;
    // Stored by hand only when the allocation has not already left a "#P" entry.
    if (object_obex_lookup(x, S("#P"), nullptr) != 0)
        object_obex_storeflags(x, S("#P"), p, 2);
    object_attr_setlong(x, S("parameter_enable"), 1);
    void *r = nullptr;
    object_obex_lookup(x, S("_parameter"), &r);
    if (!r)
        kivfuzz::fail("param_blob", "no record");
    object_attr_setlong(r, S("parameter_type"), type);
    object_attr_setlong(r, S("parameter_invisible"), visibility);
    object_attr_setsym(r, S("parameter_longname"), S(name));
    return x;
}

void put(Cell *x, const std::vector<kiv_atom> &v)
{
    // The setter takes a non-const atom pointer, so it gets a copy and the caller's list stays as
    // it was.
    std::vector<kiv_atom> copy = v;
    object_attr_setvalueof(x, S("valueof"), kiv_atom_long(copy.size()), copy.data());
}

const Hub &hub()
{
    static const Hub &h = *new Hub([] {
        Hub r;
        jpatcher_initclasses();
        kiv_symbol *building = S("#P");
        kiv_object *saved = building->thing;
        // Cleared so that the new patcher is not made while the symbol still points at another
        // one.
        building->thing = nullptr;
        r.patcher = object_new_typed_byname(S("nobox"), S("jpatcher"), 0, nullptr, 0);
        building->thing = saved;
        if (!r.patcher)
            kivfuzz::fail("param_blob", "no patcher");
        // The order matters: reset addresses these cells by index, 0 for the Float up to 3 for the
        // File.
        r.cells = {param(r.patcher, "gain", 0, 0), param(r.patcher, "steps", 1, 1), param(r.patcher, "data", 3, 0),
                   param(r.patcher, "file", 4, 0)};
        object_obex_lookup(r.patcher, S("_parameter_hub"), &r.hub);
        if (!r.hub)
            kivfuzz::fail("param_blob", "no hub");
        // Sent once all four parameters exist.
        object_method(r.hub, S("gather"), nullptr);
        object_method(r.hub, S("swap"));
        return r;
    }());
    return h;
}

// The values of every owner, compared atom by atom.
std::vector<std::vector<kiv_atom>> values(const Hub &h)
{
    std::vector<std::vector<kiv_atom>> out;
    for (Cell *c : h.cells)
        out.push_back(*c->value);
    return out;
}

bool same(const std::vector<std::vector<kiv_atom>> &a, const std::vector<std::vector<kiv_atom>> &b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); i++) {
        if (a[i].size() != b[i].size())
            return false;
        for (size_t k = 0; k < a[i].size(); k++)
            if (a[i][k].type != b[i][k].type || std::memcmp(&a[i][k].w, &b[i][k].w, sizeof a[i][k].w) != 0)
                return false;
    }
    return true;
}

// Gives every input the same start, since the hub outlives each run: 20.0, then 4, then the list 1
// 2.5 three, then a file name. The array a can be reused between calls because put copies the
// atoms first.
void reset(const Hub &h)
{
    kiv_atom a[3];
    atom_setfloat(a, 20);
    put(h.cells[0], {a[0]});
    atom_setlong(a, 4);
    put(h.cells[1], {a[0]});
    atom_setlong(a, 1);
    atom_setfloat(a + 1, 2.5);
    atom_setsym(a + 2, S("three"));
    put(h.cells[2], {a[0], a[1], a[2]});
    atom_setsym(a, S("/tmp/fuzz/a.wav"));
    put(h.cells[3], {a[0]});
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (!kivfuzz::take(size) || size == 0)
        return 0;
    const Hub &h = hub();
    reset(h);
    // Taken from the owners after the reset, not from the constants, so it holds what the cells
    // really kept.
    const auto before = values(h);
    // exactly the input's bytes, with nothing after them
    std::vector<char> block(data, data + size);
    kiv_dictionary *probe = dictionary_new();
    // Decides which check applies below: only a block that fails to parse must leave the values
    // alone, as one that parses may change them.
    const bool reads = dictionary_parsejson(probe, kiv_atom_long(block.size()), block.data()) == 0;
    object_free(probe);
    auto setblob = [&] {
        return reinterpret_cast<kiv_ptr_int>(object_method(h.hub, S("setblob"), block.data(),
                                                           reinterpret_cast<void *>(kiv_atom_long(block.size()))));
    };
    if (setblob() != 0)
        kivfuzz::fail("param_blob", "setblob answered other than 0");
    if (!reads && !same(values(h), before))
        kivfuzz::fail("param_blob", "a damaged block changed a value");
    // inside a restore: getblob answers the block as given
    object_method(h.hub, S("beginrestore"));
    setblob();
    void *out = nullptr;
    kiv_atom_long n = 0;
    object_method(h.hub, S("getblob"), &out, &n);
    // Lengths are compared first, so memcmp runs only when the hub reports exactly the block's
    // size; a negative n turns into a huge size_t and fails here.
    if (size_t(n) != block.size() || (n && std::memcmp(out, block.data(), block.size()) != 0))
        kivfuzz::fail("param_blob", "getblob during a restore is not the given block");
    object_method(h.hub, S("endrestore"));
    // the same bytes as JSON text
    reset(h);
    // Passed without a length, so this path ends at the first zero byte: the bytes {} 0 x arrive
    // as {}, while setblob gets all four.
    const std::string text = kivfuzz::as_text(data, size);
    const auto r = reinterpret_cast<kiv_ptr_int>(
        object_method(h.hub, S("restoreparamsfromjson"), const_cast<char *>(text.c_str())));
    if (r != 0 && r != -1)
        kivfuzz::fail("param_blob", "restoreparamsfromjson answered other than 0 or -1");
    // Runs the deferred work now, so that none is left over for the next input.
    qelem_service();
    return 0;
}
