// Parameters in documents: a saved patcher's "parameters" entry names every
// parameter by its box path, and a reload brings back every value, name,
// short name and order; load and save reach a fixed point; boxes without a
// path share no entry.
#include "../patcher/controller_test_util.h"

#include <kiv/kiv_parameter.h>
#include <kiv/kiv_qelem.h>

#include "params/param_hub.h"
#include "params/param_record.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <utility>

namespace {

using dtest::box_json;
using dtest::document_json;
using dtest::patcher_json;
using ptest::S;

// A box class whose value is a list of atoms, saved as its attribute "val".
struct Holder {
    kiv_object ob;
    void *obex;
    // Owned by the object: made in holder_new and deleted in holder_free. It is held by pointer
    // because object_alloc hands out memory without running C++ constructors.
    std::vector<kiv_atom> *value;
};

// Declared ahead because holder_new needs the class and the class needs holder_new.
kiv_class *holder_class();

void *holder_new(kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    auto *x = static_cast<Holder *>(object_alloc(holder_class()));
    if (!x)
        return nullptr;
    // The vector has to exist before the attribute arguments are processed: a saved "val" among
    // them ends in holder_set, which writes through this pointer.
    x->value = new std::vector<kiv_atom>;
    attr_args_process(x, short(ac), av);
    return x;
}

void holder_free(Holder *x)
{
    // Goes before the delete because both value methods of the class dereference x->value; the
    // vector must last as long as the parameter layer may still use the object.
    object_parameter_free(x);
    delete x->value;
}

// Serves the attribute "val" and, through a wrapper, "getvalueof". An empty value returns a count
// of 0 and leaves *av alone. Otherwise a buffer that is too small is replaced: a three-atom value
// asked for with room for one gets a new block of three, which the caller then owns.
kiv_err holder_get(Holder *x, void *, kiv_atom_long *ac, kiv_atom **av)
{
    const size_t n = x->value->size();
    if (!n) {
        *ac = 0;
        return 0;
    }
    if (!*av || *ac < kiv_atom_long(n))
        *av = static_cast<kiv_atom *>(sysmem_newptr(sizeof(kiv_atom) * n));
    *ac = kiv_atom_long(n);
    std::memcpy(*av, x->value->data(), sizeof(kiv_atom) * n);
    return 0;
}

// Replaces the whole value, so a count of 0 empties it. The atoms must not lie inside the object's
// own vector, since assign does not allow a range taken from itself.
kiv_err holder_set(Holder *x, void *, kiv_atom_long ac, kiv_atom *av)
{
    x->value->assign(av, av + ac);
    return 0;
}

kiv_class *holder_class()
{
    static kiv_class *c = [] {
        kiv_class *k = class_new("pdoc_holder", kmeth(holder_new), kmeth(holder_free), sizeof(Holder), nullptr,
                                 KIV_A_GIMME, 0);
        class_obexoffset_set(k, kiv_int32(offsetof(Holder, obex)));
        // The unary plus turns the captureless lambda into a plain function pointer, the form that
        // kmeth can take.
        class_addmethod(k, kmeth(+[](Holder *x, kiv_atom_long *ac, kiv_atom **av) -> void * {
                            *ac = 0;
                            *av = nullptr;
                            holder_get(x, nullptr, ac, av);
                            return nullptr;
                        }),
                        "getvalueof", KIV_A_CANT, 0);
        class_addmethod(k, kmeth(+[](Holder *x, kiv_atom_long ac, kiv_atom *av) -> void * {
                            holder_set(x, nullptr, ac, av);
                            return nullptr;
                        }),
                        "setvalueof", KIV_A_CANT, 0);
        // The value is a vector and not a field at a fixed offset, so the attribute goes through
        // accessor functions.
        class_addattr(k, attribute_new("val", S("atom"), 0, kmeth(holder_get), kmeth(holder_set)));
        // The "save" mark is what gets "val" written with the box, so that a reload can bring the
        // value back.
        class_attr_addattr_parse(k, "val", "save", S("long"), 0, "1");
        class_register(S("box"), k);
        return k;
    }();
    return c;
}

struct Spec {
    // These are plain pointers that Spec does not own; the strings have to outlive its use.
    const char *id, *longname, *shortname;
    int type, visibility, order;
    const char *val;    // JSON of the saved value
    // Uses the notation of text_of, where a symbol is prefixed with "s": the saved "three" is
    // expected as sthree.
    const char *expect; // the value read back
};

// The order numbers of the first three rows are 3, 1 and 2, so an order that was merely derived
// from the position in the document would not match.
const Spec kSpecs[] = {
    {"obj-1", "gain", "g", 0, 0, 3, "[ 12.5 ]", "12.5"},
    {"obj-2", "steps", "st", 1, 0, 1, "[ 7 ]", "7"},
    {"obj-3", "mode", "m", 2, 0, 2, "[ 2 ]", "2"},
    {"obj-4", "hold", "h", 0, 1, 4, "[ 40.25 ]", "40.25"},
    {"obj-5", "one", "o", 3, 0, 5, "[ 9 ]", "9"},
    {"obj-6", "list", "l", 3, 0, 6, "[ 1, 2.5, \"three\" ]", "1 2.5 sthree"},
    {"obj-7", "file", "f", 4, 0, 7, "[ \"/tmp/pdoc/take.wav\" ]", "s/tmp/pdoc/take.wav"},
};

// Splits a row the way a saved box does: the enable flag and the value go with the object's
// attributes, while names, type, visibility and order go with the attributes of "valueof". The
// text starts with a comma because box_json adds it after the members it writes itself. Enum items
// are written for type 2 only.
std::string holder_json(const Spec &s, double y)
{
    std::string extra = std::string(", \"saved_object_attributes\" : { \"parameter_enable\" : 1, \"val\" : ") + s.val +
                        " }, \"saved_attribute_attributes\" : { \"valueof\" : { \"parameter_longname\" : \"" +
                        s.longname + "\", \"parameter_shortname\" : \"" + s.shortname +
                        "\", \"parameter_type\" : " + std::to_string(s.type) +
                        ", \"parameter_invisible\" : " + std::to_string(s.visibility) +
                        ", \"parameter_order\" : " + std::to_string(s.order) +
                        (s.type == 2 ? ", \"parameter_enum\" : [ \"a\", \"b\", \"c\" ]" : "") + " } }";
    return box_json(s.id, "pdoc_holder", 10, y, extra);
}

// Gives atoms a readable form for comparison, joined by spaces. Integers and floats both go
// through atom_getfloat and %g, so a 7 saved as either type reads "7" and a change of number type
// alone is not noticed.
std::string text_of(const std::vector<kiv_atom> &v)
{
    std::string out;
    for (const kiv_atom &a : v) {
        if (!out.empty())
            out += " ";
        if (a.type == KIV_A_FLOAT || a.type == KIV_A_LONG) {
            char buf[64];
            std::snprintf(buf, sizeof buf, "%g", atom_getfloat(&a));
            out += buf;
        } else if (a.type == KIV_A_SYM) {
            // The prefix keeps a symbol apart from a number with the same text: the symbol 1
            // becomes s1.
            out += std::string("s") + atom_getsym(&a)->name;
        } else {
            out += "?";
        }
    }
    return out;
}

// Returns the object inside the box, not the box itself, and null when the patcher has no box with
// that id.
void *object_of(void *p, const char *id)
{
    void *b = jpatcher_getboxbyid(p, S(id));
    return b ? jbox_get_object(b) : nullptr;
}

// The "parameters" entry of a saved document, as (key, "long short order")
// in the order of the saved text.
std::vector<std::pair<std::string, std::string>> parameter_entries_of(const std::string &text)
{
    std::vector<std::pair<std::string, std::string>> out;
    kiv_dictionary *d = dictionary_new();
    void *patcher = nullptr, *params = nullptr;
    // Each step runs only when the one before it succeeded, so text that does not parse or has no
    // "parameters" entry gives an empty list and not an error.
    if (dictionary_parsejson(d, kiv_atom_long(text.size()), text.c_str()) == 0 &&
        dictionary_getdictionary(d, S("patcher"), &patcher) == 0 &&
        dictionary_getdictionary(static_cast<kiv_dictionary *>(patcher), S("parameters"), &params) == 0) {
        kiv_atom_long n = 0;
        kiv_symbol **keys = nullptr;
        auto *pd = static_cast<kiv_dictionary *>(params);
        dictionary_getkeys_ordered(pd, &n, &keys);
        for (kiv_atom_long i = 0; i < n; i++) {
            kiv_atom_long ac = 0;
            kiv_atom *av = nullptr;
            dictionary_getatoms(pd, keys[i], &ac, &av);
            out.emplace_back(keys[i]->name, text_of(std::vector<kiv_atom>(av, av + ac)));
        }
        // The key array has to be released by the dictionary it came from, so this comes before d
        // is freed.
        dictionary_freekeys(pd, n, keys);
    }
    // Names and values were copied into std::string by now, so the result stays valid once the
    // dictionary is gone.
    freeobject(d);
    return out;
}

// The "parameters" entry: key -> "long short order".
std::map<std::string, std::string> parameters_of(const std::string &text)
{
    // The map sorts by key, so comparisons made with it ignore the order in the file; that order
    // is checked separately through parameter_keys_of.
    std::map<std::string, std::string> out;
    for (auto &[key, value] : parameter_entries_of(text))
        out[key] = value;
    return out;
}

struct ParamDocument : ctest::ControllerTest {
    void SetUp() override
    {
        ctest::ControllerTest::SetUp();
        // A document can only bring in "pdoc_holder" boxes once the class is registered.
        holder_class();
    }
    void TearDown() override
    {
        ctest::ControllerTest::TearDown();
        // Comes after the base tear-down so that work queued while the patcher goes away is also
        // run here and not during the next test.
        qelem_service();
    }
};

} // namespace

TEST_F(ParamDocument, ARoundTripKeepsValuesNamesAndOrders)
{
    std::vector<std::string> boxes;
    double y = 10;
    for (const Spec &s : kSpecs)
        boxes.push_back(holder_json(s, y += 30));
    folder.write("params.kivpat", document_json(boxes, {}));
    p = folder.load("params.kivpat");
    ASSERT_NE(p, nullptr);
    // Runs the work the load left in the queue, so that the save sees the settled state.
    qelem_service();
    const std::string first = folder.save(p, "first.kivpat");
    std::map<std::string, std::string> expect;
    for (const Spec &s : kSpecs)
        expect[s.id] = std::string("s") + s.longname + " s" + s.shortname + " " + std::to_string(s.order);
    EXPECT_EQ(parameters_of(first), expect);
    freeobject(p);
    p = folder.load("first.kivpat");
    ASSERT_NE(p, nullptr);
    qelem_service();
    // the hub was handed the entry before the boxes were made, and each
    // box's registration took its path's names once
    void *hub = nullptr;
    object_obex_lookup(p, S("_parameter_hub"), &hub);
    ASSERT_NE(hub, nullptr);
    auto *saved = static_cast<kiv_dictionary *>(static_cast<kiv_param_hub *>(hub)->savedparams);
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(dictionary_getentrycount(saved), 0);
    for (const Spec &s : kSpecs) {
        SCOPED_TRACE(s.id);
        auto *x = static_cast<Holder *>(object_of(p, s.id));
        ASSERT_NE(x, nullptr);
        EXPECT_EQ(text_of(*x->value), s.expect);
        kiv_param_object *r = kiv::params::record_of(x);
        ASSERT_NE(r, nullptr);
        EXPECT_STREQ(r->longname->name, s.longname);
        EXPECT_STREQ(r->shortname->name, s.shortname);
        EXPECT_EQ(r->order, s.order);
        EXPECT_EQ(r->type, s.type);
    }
    // load -> save -> load -> save (under the same name): the same bytes
    const std::string second = folder.save(p, "first.kivpat");
    freeobject(p);
    p = folder.load("first.kivpat");
    ASSERT_NE(p, nullptr);
    qelem_service();
    const std::string third = folder.save(p, "first.kivpat");
    // The byte comparison starts with the second save because the first one came from the
    // hand-written document, whose text need not have the saved form.
    EXPECT_EQ(third, second);
    EXPECT_EQ(parameters_of(third), expect);
}

// The "parameters" entry's keys in the order the saved text gives them.
std::vector<std::string> parameter_keys_of(const std::string &text)
{
    std::vector<std::string> out;
    for (auto &entry : parameter_entries_of(text))
        out.push_back(entry.first);
    return out;
}

TEST_F(ParamDocument, TheParametersEntryListsItsPathsInOrderWhateverTheRegistrationOrder)
{
    // many boxes of one name: where each record lands in the hub's tables
    // follows addresses, not the document
    std::vector<std::string> boxes, ids;
    for (int i = 0; i < 40; i++) {
        Spec s = kSpecs[i % 7];
        // The ids run down from obj-40 to obj-1, so the document order is far from the expected
        // one.
        const std::string id = "obj-" + std::to_string(40 - i);
        // s is a copy of the table row, and its id now points into a string that lives for this
        // iteration only; holder_json has to build its text before the iteration ends.
        s.id = id.c_str();
        boxes.push_back(holder_json(s, 10.0 + 30 * i));
        ids.push_back(id);
    }
    // Sorts as text, not by number: obj-1 is followed by obj-10 and obj-11, and obj-2 comes only
    // after obj-19.
    std::sort(ids.begin(), ids.end());
    folder.write("many.kivpat", document_json(boxes, {}));
    p = folder.load("many.kivpat");
    ASSERT_NE(p, nullptr);
    qelem_service();
    const std::string first = folder.save(p, "many2.kivpat");
    EXPECT_EQ(parameter_keys_of(first), ids);
    freeobject(p);
    p = folder.load("many2.kivpat");
    ASSERT_NE(p, nullptr);
    qelem_service();
    // Saving again after a reload shows that the order also holds when the parameters were
    // restored from a "parameters" entry.
    EXPECT_EQ(parameter_keys_of(folder.save(p, "many2.kivpat")), ids);
}

TEST_F(ParamDocument, BoxesWithoutAPathShareNoEntry)
{
    // a container whose id leaves no room for its boxes' paths
    const std::string inner = patcher_json({holder_json(kSpecs[0], 10), holder_json(kSpecs[1], 40)}, {});
    // With "::" and "obj-1" added, an inner path would come to 2044 + 2 + 5 = 2051 characters.
    const std::string long_id(2044, 'x');
    folder.write("deep.kivpat",
                 document_json({box_json(long_id, "p inner", 10, 100, ", \"patcher\" : " + inner),
                                holder_json(kSpecs[2], 10)},
                               {}));
    p = folder.load("deep.kivpat");
    ASSERT_NE(p, nullptr);
    qelem_service();
    const std::string saved = folder.save(p, "deep2.kivpat");
    const std::map<std::string, std::string> params = parameters_of(saved);
    // The two inner boxes must not be filed together under an empty path, where one would replace
    // the other.
    EXPECT_EQ(params.count(""), 0u) << saved;
    EXPECT_EQ(params, (std::map<std::string, std::string>{{"obj-3", "smode sm 2"}})) << saved;
}

TEST_F(ParamDocument, BoxIdPathsResolveThroughSubpatchers)
{
    const std::string inner = patcher_json({holder_json(kSpecs[0], 10)}, {});
    folder.write("nested.kivpat", document_json({box_json("obj-9", "p inner", 10, 100, ", \"patcher\" : " + inner),
                                                 holder_json(kSpecs[2], 10)},
                                                {}));
    p = folder.load("nested.kivpat");
    ASSERT_NE(p, nullptr);
    void *sub = object_of(p, "obj-9");
    ASSERT_NE(sub, nullptr);
    // The object of a patcher box is itself a patcher, so the same lookup works one level down.
    void *deep = jpatcher_getboxbyid(sub, S("obj-1"));
    ASSERT_NE(deep, nullptr);
    // Comparing pointers is enough because gensym gives the same symbol for the same text.
    EXPECT_EQ(jbox_get_boxpath(deep), S("obj-9::obj-1"));
    // A path and the box it should lead to; null means that the lookup has to fail. Each "::"
    // steps into the patcher of the box named before it.
    struct Row {
        const char *path;
        void *box;
    } rows[] = {
        {"obj-9::obj-1", deep},
        {"obj-3", jpatcher_getboxbyid(p, S("obj-3"))},
        {"obj-9", jpatcher_getboxbyid(p, S("obj-9"))},
        {"obj-9::obj-2", nullptr},
        {"obj-3::obj-1", nullptr}, // no patcher inside
        {"obj-9.2::obj-1", nullptr}, // no host with a second patcher
        {"pdoc_holder", nullptr},    // a scripting name is no box id
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.path);
        EXPECT_EQ(kiv::params::resolve_boxpath(p, S(row.path)), row.box);
    }
}
