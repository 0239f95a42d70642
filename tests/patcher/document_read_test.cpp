// The read of a document for loading it: what it makes of the strings the
// loader reads as symbols (a box record's id, class and text, a cord's ends)
// is what the loader's own reads make of the plain read, everything else is
// read as the plain read reads it, both answer the same through the getters,
// and a document of odd values under those keys loads into the same patcher
// and saves the same bytes as through the plain read.
#include "document_test_util.h"

#include <kiv/kiv_atomarray.h>
#include <kiv/kiv_string.h>

#include <functional>

using namespace dtest;

namespace {

// ---- "dtest_peek": keeps a copy of the document being loaded ----

kiv_dictionary *&peeked()
{
    // One slot for the whole process, handed out by reference so that peek_new can fill it and
    // forget() can empty it. Whoever empties it must free the copy first.
    static kiv_dictionary *d = nullptr;
    return d;
}

// Holds nothing beyond the object header: the class is there for what its constructor does during
// a load, not for any state of its instances.
struct Peek {
    kiv_object ob;
};

// Set by peek_class() and needed by peek_new to allocate, so the class must be made before a
// document naming "dtest_peek" is loaded.
kiv_class *g_peek = nullptr;

// Reads the document being loaded from the "#LD" symbol while the box is made. Only the first box
// to find the slot empty takes a copy, so the copy shows the document as early as a box can see
// it. It has to be a clone, since the loader's later reads change entries in place.
void *peek_new(kiv_symbol *, kiv_atom_long, kiv_atom *)
{
    if (auto *doc = reinterpret_cast<kiv_dictionary *>(S("#LD")->thing); doc && !peeked())
        peeked() = dictionary_clone(doc);
    return object_alloc(g_peek);
}

void peek_class()
{
    // The static initialiser registers the class once per process, although SetUp calls this
    // before every test.
    static kiv_class *c = [] {
        kiv_class *k = class_new("dtest_peek", kmeth(peek_new), nullptr, sizeof(Peek), nullptr, KIV_A_GIMME, 0);
        class_register(S("box"), k);
        return k;
    }();
    g_peek = c;
}

// ---- descriptions ----

std::string atom_text(const kiv_atom &a);

// Every entry as it lies (no getter turns anything), dictionaries and arrays
// opened.
std::string raw(kiv_dictionary *d)
{
    // The callback captures nothing and so can be passed as a plain function pointer; the string
    // travels through the arg pointer. A dictionary with the number 1 under a and the string x
    // under b becomes "{a:l1 b:str'x' }", where a symbol x would read s'x'.
    std::string s = "{";
    dictionary_funall(
        d,
        [](kiv_dictionary_entry *e, void *arg) -> kiv_atom_long {
            kiv_atom v;
            dictionary_entry_getvalue(e, &v);
            *static_cast<std::string *>(arg) += std::string(dictionary_entry_getkey(e)->name) + ":" + atom_text(v) + " ";
            return 0;
        },
        &s);
    return s + "}";
}

// Each type has its own prefix, so values that print alike still differ: the whole number 1 is
// "l1", the float 1 is "f1.000000", the symbol is "s'1'". Floats get six decimals, so a smaller
// difference would not show. It calls raw() for dictionaries and itself for arrays, so nested
// values are described to any depth.
std::string atom_text(const kiv_atom &a)
{
    switch (a.type) {
    case KIV_A_LONG:
        return "l" + std::to_string(a.w.l);
    case KIV_A_FLOAT:
        return "f" + std::to_string(a.w.f);
    case KIV_A_SYM:
        return "s'" + std::string(a.w.s ? a.w.s->name : "(null)") + "'";
    case KIV_A_SEMI:
        return "semi";
    case KIV_A_COMMA:
        return "comma";
    case KIV_A_DOLLAR:
        return "dollar" + std::to_string(a.w.l);
    case KIV_A_DOLLSYM:
        return "dollsym'" + std::string(a.w.s->name) + "'";
    case KIV_A_OBJ: {
        // Checked before the class name is asked for, as a null object has no class to name.
        if (!a.w.o)
            return "null";
        kiv_symbol *c = object_classname(a.w.o);
        if (c == S("string"))
            return "str'" + std::string(string_getptr(reinterpret_cast<kiv_string *>(a.w.o))) + "'";
        if (c == S("dictionary"))
            return raw(reinterpret_cast<kiv_dictionary *>(a.w.o));
        if (c == S("atomarray")) {
            kiv_atom_long n = 0;
            kiv_atom *av = nullptr;
            atomarray_getatoms(reinterpret_cast<kiv_atomarray *>(a.w.o), &n, &av);
            std::string s = "[";
            for (kiv_atom_long i = 0; i < n; i++)
                s += atom_text(av[i]) + " ";
            return s + "]";
        }
        // Objects of other classes are told by class name alone: two of them with different
        // contents read the same here.
        return "obj:" + std::string(c->name);
    }
    default:
        return "type" + std::to_string(a.type);
    }
}

// Accepts a null dictionary and answers null for a missing entry or one that is not a dictionary,
// so calls can be nested without a check at each step. The result still belongs to d and must not
// be freed.
kiv_dictionary *sub(kiv_dictionary *d, const char *key)
{
    void *v = nullptr;
    return d && dictionary_getdictionary(d, S(key), &v) == 0 ? static_cast<kiv_dictionary *>(v) : nullptr;
}

// The dictionaries among the items of an array entry.
std::vector<kiv_dictionary *> items(kiv_dictionary *d, const char *key)
{
    std::vector<kiv_dictionary *> v;
    void *arr = nullptr;
    // A missing key or a value that is not an array gives an empty list, so callers can loop over
    // the result without asking.
    if (dictionary_getatomarray(d, S(key), &arr) != 0 || !arr)
        return v;
    kiv_atom_long n = 0;
    kiv_atom *av = nullptr;
    atomarray_getatoms(static_cast<kiv_atomarray *>(arr), &n, &av);
    // Items that are not dictionaries are skipped, so an index into the result equals the array
    // index only while no such item comes earlier. The odd document keeps its "loose" box after
    // the records the tests index.
    for (kiv_atom_long i = 0; i < n; i++)
        if (atomisdictionary(av + i))
            v.push_back(static_cast<kiv_dictionary *>(atom_getobj(av + i)));
    return v;
}

// What the loader reads as symbols, read so in a patcher document and in the
// subpatcher documents of its box records.
void loader_reads(kiv_dictionary *doc)
{
    // Called for its side effect: reading a string entry as a symbol or as atoms may turn the
    // stored entry, and the values read are thrown away. An item whose "box" is not a dictionary
    // is passed over.
    for (kiv_dictionary *entry : items(doc, "boxes"))
        if (kiv_dictionary *box = sub(entry, "box")) {
            kiv_symbol *s = nullptr;
            const char *t = nullptr;
            dictionary_getsym(box, S("id"), &s);
            dictionary_getsym(box, S("kivclass"), &s);
            dictionary_getstring(box, S("text"), &t);
            // Goes down only through a box's "patcher" entry. Look-alike records under "saved" are
            // left unread, so their strings must already agree between the two reads.
            if (kiv_dictionary *inner = sub(box, "patcher"))
                loader_reads(inner);
        }
    for (kiv_dictionary *entry : items(doc, "lines"))
        if (kiv_dictionary *line = sub(entry, "patchline")) {
            kiv_atom_long n = 0;
            kiv_atom *av = nullptr;
            dictionary_getatoms(line, S("source"), &n, &av);
            dictionary_getatoms(line, S("destination"), &n, &av);
        }
}

using Getter = std::function<std::string(kiv_dictionary *, kiv_symbol *)>;

// Gives the error code, then the atoms: a successful read of "obj-2" and 1 is "0:s'obj-2' l1 ".
// Objects appear by class only, because answers() walks into dictionaries itself. A null av yields
// just the code, whatever n says.
std::string atoms_text(kiv_err e, kiv_atom_long n, const kiv_atom *av)
{
    std::string s = std::to_string(int(e)) + ":";
    for (kiv_atom_long i = 0; i < n && av; i++)
        s += (av[i].type == KIV_A_OBJ ? "obj:" + std::string(av[i].w.o ? object_classname(av[i].w.o)->name : "")
                                       : atom_text(av[i])) +
             " ";
    return s;
}

// The getter's answer for every key of d, and of every dictionary within,
// the dictionaries found as the getters find them.
void answers(kiv_dictionary *d, const Getter &g, std::vector<std::string> &out, const std::string &at)
{
    kiv_atom_long n = 0;
    kiv_symbol **keys = nullptr;
    ASSERT_EQ(dictionary_getkeys_ordered(d, &n, &keys), 0);
    // The keys are copied and the array freed before any getter runs, so the walk does not depend
    // on key storage while getters change the entries.
    std::vector<kiv_symbol *> ks(keys, keys + n);
    dictionary_freekeys(d, n, keys);
    for (kiv_symbol *k : ks) {
        const std::string here = at + "/" + k->name;
        // The getter is asked before the walk looks inside the entry. Each answer carries its
        // path, so a successful getsym on the first box's id reads "/boxes[0]/box/id = 0:obj-1"
        // and a mismatch can be located.
        out.push_back(here + " = " + g(d, k));
        if (kiv_dictionary *inner = sub(d, k->name))
            answers(inner, g, out, here);
        int i = 0;
        // The number in the path counts dictionaries among the items, not places in the array;
        // both walks count the same way, so the paths still line up.
        for (kiv_dictionary *item : items(d, k->name))
            answers(item, g, out, here + "[" + std::to_string(i++) + "]");
    }
}

// Each entry turns one getter's error code and result into text, so that different result types
// can be compared as strings. Results start at null or a marker value, which makes a call that
// fails without storing anything give the same text on both sides.
const std::vector<std::pair<const char *, Getter>> &getters()
{
    static const std::vector<std::pair<const char *, Getter>> g = {
        {"getsym",
         [](kiv_dictionary *d, kiv_symbol *k) {
             kiv_symbol *s = nullptr;
             const kiv_err e = dictionary_getsym(d, k, &s);
             return std::to_string(int(e)) + ":" + (s ? s->name : "(null)");
         }},
        {"getstring",
         [](kiv_dictionary *d, kiv_symbol *k) {
             const char *t = nullptr;
             const kiv_err e = dictionary_getstring(d, k, &t);
             return std::to_string(int(e)) + ":" + (t ? t : "(null)");
         }},
        {"getatoms",
         [](kiv_dictionary *d, kiv_symbol *k) {
             kiv_atom_long n = 0;
             kiv_atom *av = nullptr;
             const kiv_err e = dictionary_getatoms(d, k, &n, &av);
             return atoms_text(e, n, av);
         }},
        {"copyatoms",
         [](kiv_dictionary *d, kiv_symbol *k) {
             kiv_atom_long n = 0;
             kiv_atom *av = nullptr;
             const kiv_err e = dictionary_copyatoms(d, k, &n, &av);
             std::string s = atoms_text(e, n, av);
             // copyatoms hands the array over to the caller, so it is freed here, after the text
             // is built. The array from getatoms above stays the dictionary's and is not freed.
             sysmem_freeptr(av);
             return s;
         }},
        {"getatom",
         [](kiv_dictionary *d, kiv_symbol *k) {
             kiv_atom a{};
             const kiv_err e = dictionary_getatom(d, k, &a);
             return atoms_text(e, 1, &a);
         }},
        {"getlong",
         [](kiv_dictionary *d, kiv_symbol *k) {
             // -99 appears nowhere in the odd document, so seeing it in an answer means the getter
             // left the variable alone.
             kiv_atom_long v = -99;
             const kiv_err e = dictionary_getlong(d, k, &v);
             return std::to_string(int(e)) + ":" + std::to_string(v);
         }},
        {"getfloat",
         [](kiv_dictionary *d, kiv_symbol *k) {
             double v = -99;
             const kiv_err e = dictionary_getfloat(d, k, &v);
             return std::to_string(int(e)) + ":" + std::to_string(v);
         }},
        {"getobject and kinds",
         [](kiv_dictionary *d, kiv_symbol *k) {
             void *o = nullptr;
             const kiv_err e = dictionary_getobject(d, k, &o);
             // The two digits are the dictionary and array tests: an entry holding a dictionary
             // reads "0:dictionary 10" when those tests answer 1 and 0.
             return std::to_string(int(e)) + ":" + (o ? object_classname(o)->name : "(null)") + " " +
                    std::to_string(dictionary_entryisdictionary(d, k)) +
                    std::to_string(dictionary_entryisatomarray(d, k));
         }},
    };
    return g;
}

// Box records holding odd values under the keys the loader reads as symbols,
// strings under other keys and places, a subpatcher, and a placeholder
// holding a subpatcher of its own.
std::string odd_document()
{
    const std::string rect = "\"patching_rect\" : [ 10.0, 10.0, 60.0, 22.0 ]";
    auto rec = [&](const std::string &body) { return "{ \"box\" : { " + body + ", " + rect + " } }"; };
    // Used twice below, once in a box of a class that does not exist and once in an ordinary "p
    // sub" box, so the walk into subpatchers is tried with and without a real owner.
    const std::string inner =
        patcher_json({rec("\"id\" : \"s-1\", \"kivclass\" : \"newobj\", \"text\" : \"+ 5\""),
                      rec("\"id\" : \"s-2\", \"kivclass\" : \"newobj\", \"text\" : \"---c\"")},
                     {line_json("s-1", 0, "s-2", 0)});
    // The order matters. The "dtest_peek" box must come first so that the copy is taken before
    // other boxes are made, and the first test picks records by index: 5 has the escaped ";" id,
    // 15 the "varname", 16 the nested "saved". A new record belongs after index 17, or those
    // indexes must move with it.
    const std::vector<std::string> boxes = {
        rec("\"id\" : \"obj-1\", \"kivclass\" : \"newobj\", \"text\" : \"dtest_peek\""),
        rec("\"id\" : \"obj-2\", \"kivclass\" : \"newobj\", \"text\" : \"+ 1\""),
        rec("\"id\" : 7, \"kivclass\" : \"newobj\", \"text\" : \"+ 2\""),
        rec("\"id\" : [ \"obj-x\", \"y\" ], \"kivclass\" : \"newobj\", \"text\" : [ \"+\", 3 ]"),
        rec("\"id\" : \"$1\", \"kivclass\" : \"newobj\", \"text\" : \"$1\""),
        rec("\"id\" : \"\\u003b\", \"kivclass\" : \"\\u006eewobj\", \"text\" : \"\\u003b\""),
        rec("\"id\" : \"\", \"kivclass\" : \"newobj\", \"text\" : \"\""),
        rec("\"id\" : \"obj-\\u00e9\", \"kivclass\" : \"newobj\", \"text\" : \"pr\\u0069nt \\u00e9t\\u00e9\""),
        rec("\"id\" : \"---a\", \"kivclass\" : \"newobj\", \"text\" : \"---b\""),
        rec("\"id\" : \"$2x\", \"kivclass\" : \"newobj\", \"text\" : \"$\""),
        rec("\"id\" : \"\\u002c\", \"kivclass\" : \"newobj\", \"text\" : \"\\u0024\""),
        rec("\"id\" : \";\", \"kivclass\" : \"newobj\", \"text\" : \",\""),
        rec("\"id\" : \"obj-11\", \"kivclass\" : \"dtest_no_such_box\", \"text\" : \"zz\", \"patcher\" : " + inner),
        rec("\"id\" : \"obj-12\", \"kivclass\" : \"newobj\", \"text\" : \"p sub\", \"patcher\" : " + inner),
        rec("\"id\" : \"obj-13\", \"id\" : \"obj-13b\", \"kivclass\" : \"newobj\", \"text\" : \"+ 6\""),
        rec("\"id\" : \"obj-14\", \"kivclass\" : \"newobj\", \"text\" : \"+ 7\", \"varname\" : \"v14\", "
            "\"comment\" : \"free text\""),
        rec("\"id\" : \"obj-15\", \"kivclass\" : \"newobj\", \"text\" : \"+ 8\", \"saved\" : { \"box\" : "
            "{ \"id\" : \"inner\" }, \"patcher\" : { \"boxes\" : [ { \"box\" : { \"id\" : \"deeper\" } } ] } }"),
        rec("\"id\" : \"obj-16\", \"kivclass\" : \"newobj\", \"text\" : 16"),
        "\"loose\"",
        "{ \"box\" : \"a string\" }",
    };
    // Ends given as a bare string, an outlet number written as a string, a numeric id, a "source"
    // given twice and an end with a nested third item all reach the loader. The first cord names
    // "obj-13b", the second of the two ids in its box's record.
    const std::vector<std::string> lines = {
        line_json("obj-2", 0, "obj-13b", 0),
        "{ \"patchline\" : { \"source\" : \"obj-2\", \"destination\" : [ \"obj-14\", 1 ] } }",
        "{ \"patchline\" : { \"source\" : [ \"obj-2\", \"0\" ], \"destination\" : [ \"$1\", 0 ] } }",
        "{ \"patchline\" : { \"source\" : [ 7, 0 ], \"destination\" : [ \"obj-15\", 0 ] } }",
        "{ \"patchline\" : { \"source\" : [ \"obj-\\u00e9\", 0 ], \"destination\" : [ \"obj-2\", 1 ], "
        "\"source\" : [ \"obj-14\", 0 ] } }",
        line_json("---a", 0, "obj-2", 0),
        "{ \"patchline\" : { \"source\" : [ \"obj-2\", 0 ], \"destination\" : [ \"\\u003b\", 0 ], \"hidden\" : 1 } }",
        "{ \"patchline\" : { \"source\" : [ \"obj-2\", 0, [ \"nested\", \"x\" ] ], \"destination\" : "
        "[ \"obj-14\", 0 ], \"color\" : \"red\" } }",
        "\"loose line\"",
    };
    // The patcher itself also gets a "saved" entry shaped like a list of boxes. Its "id" lies
    // under the right key but outside the real box list, so it has to stay a string.
    return document_json(boxes, lines, ", \"saved\" : { \"boxes\" : [ { \"box\" : { \"id\" : \"kept\" } } ] }");
}

// Holds the two readings of one document for a test: the copy in the peeked() slot and the plain
// read in file and doc. TearDown frees whatever was set, also when a failed assertion ended
// load_and_read() halfway.
struct DocumentRead : DocTest {
    void SetUp() override
    {
        DocTest::SetUp();
        peek_class();
        // Empties the slot before the test, since peek_new takes no copy while an older one is
        // there.
        forget();
    }
    // The copy of the document its first box took, less the entry its
    // patcher gave that box's record.
    static kiv_dictionary *peeked_document()
    {
        // The plain read has no "#P" entry, so leaving it in would make the two descriptions
        // differ for a reason unrelated to reading. The first box alone needs it: the copy is
        // taken while that box is being made. Calling this again is harmless.
        if (kiv_dictionary *d = peeked())
            if (const std::vector<kiv_dictionary *> boxes = items(d, "boxes"); !boxes.empty())
                dictionary_deleteentry(sub(boxes[0], "box"), S("#P"));
        return peeked();
    }
    static void forget()
    {
        if (peeked())
            freeobject(peeked());
        peeked() = nullptr;
    }
    // The odd document loaded (its copy peeked), and read by the plain read
    // (file, its "patcher" entry doc).
    void *loaded = nullptr;
    // doc points into file and is freed with it; it must never be freed by itself.
    kiv_dictionary *file = nullptr, *doc = nullptr;
    // Reads the same bytes both ways. Its assertions leave only this function, which is why the
    // tests call it inside ASSERT_NO_FATAL_FAILURE; without that they would go on with null
    // pointers.
    void load_and_read()
    {
        folder.write("odd.kivpat", odd_document());
        loaded = folder.load("odd.kivpat");
        ASSERT_NE(loaded, nullptr);
        ASSERT_NE(peeked_document(), nullptr);
        ASSERT_EQ(dictionary_read("odd.kivpat", folder.id, &file), 0);
        doc = sub(file, "patcher");
        ASSERT_NE(doc, nullptr);
    }
    void TearDown() override
    {
        if (file)
            freeobject(file);
        if (loaded)
            freeobject(loaded);
        forget();
    }
};

} // namespace

TEST_F(DocumentRead, TheLoadReadsAsSymbolsWhatTheLoaderTurnsAndNothingElse)
{
    ASSERT_NO_FATAL_FAILURE(load_and_read());
    // the two reads differ as they lie, and are the same once the loader has
    // read what it reads
    EXPECT_NE(raw(peeked()), raw(doc));
    // The loader's reads are made on a clone, because the checks further down need the peeked copy
    // with its strings and symbols still as the load left them. doc is not needed untouched
    // afterwards and is read in place.
    kiv_dictionary *read = dictionary_clone(peeked());
    loader_reads(read);
    loader_reads(doc);
    EXPECT_EQ(raw(read), raw(doc));
    freeobject(read);
    // strings elsewhere stay strings, and so do the texts kept as strings
    const std::vector<kiv_dictionary *> boxes = items(peeked(), "boxes");
    ASSERT_GE(boxes.size(), 16u);
    EXPECT_TRUE(dictionary_entryisstring(sub(boxes[15], "box"), S("varname")));
    EXPECT_TRUE(dictionary_entryisstring(sub(boxes[15], "box"), S("comment")));
    EXPECT_TRUE(dictionary_entryisstring(sub(sub(sub(boxes[16], "box"), "saved"), "box"), S("id")));
    EXPECT_TRUE(dictionary_entryisstring(sub(items(sub(peeked(), "saved"), "boxes").at(0), "box"), S("id")));
    // These checks mark the boundary: texts such as ";", ",", "$" and "---b" stay strings even
    // under the keys the loader reads as symbols, while the empty text and a non-ASCII id are
    // already symbols.
    EXPECT_TRUE(dictionary_entryisstring(sub(boxes[5], "box"), S("id")));   // ";"
    EXPECT_TRUE(dictionary_entryisstring(sub(boxes[8], "box"), S("text")));  // "---b"
    EXPECT_TRUE(dictionary_entryisstring(sub(boxes[9], "box"), S("text")));  // "$"
    EXPECT_TRUE(dictionary_entryisstring(sub(boxes[10], "box"), S("id")));   // ","
    EXPECT_TRUE(dictionary_entryisstring(sub(boxes[10], "box"), S("text"))); // "$"
    EXPECT_FALSE(dictionary_entryisstring(sub(boxes[7], "box"), S("id")));   // "obj-é", a symbol
    EXPECT_FALSE(dictionary_entryisstring(sub(boxes[6], "box"), S("text"))); // "", a symbol
}

TEST_F(DocumentRead, BothReadsAnswerTheSameThroughEveryGetter)
{
    ASSERT_NO_FATAL_FAILURE(load_and_read());
    for (const auto &[name, g] : getters()) {
        // All getters share the same assertions below, so the trace is what tells which of them a
        // failure belongs to.
        SCOPED_TRACE(name);
        // each getter on copies as read (a getter turns the strings it reads)
        kiv_dictionary *a = dictionary_clone(peeked()), *b = dictionary_clone(doc);
        std::vector<std::string> from_load, from_plain;
        answers(a, g, from_load, "");
        answers(b, g, from_plain, "");
        // Without this, two walks that found nothing would compare equal and the test would pass
        // for no reason.
        EXPECT_GT(from_load.size(), 100u);
        EXPECT_EQ(join(from_load), join(from_plain));
        freeobject(a);
        freeobject(b);
    }
}

TEST_F(DocumentRead, OddValuesLoadIntoTheSamePatcherAndSaveTheSameAsThroughThePlainRead)
{
    const std::string text = odd_document();
    folder.write("odd.kivpat", text);
    // Both patchers are locals and not the fixture's loaded, so the test frees them itself at the
    // end.
    void *via_load = folder.load("odd.kivpat");
    forget();
    void *plain_made = from_text(text);
    ASSERT_NE(via_load, nullptr);
    ASSERT_NE(plain_made, nullptr);
    // Ids and cord count are compared before the saved text, so a lost box or cord shows up as
    // such and not only as a difference between two long texts.
    EXPECT_EQ(join(ids_in_order(via_load)), join(ids_in_order(plain_made)));
    EXPECT_EQ(line_count(via_load), line_count(plain_made));
    EXPECT_EQ(saved(via_load, "filepath"), saved(plain_made, "filepath"));
    freeobject(via_load);
    freeobject(plain_made);
}

TEST_F(DocumentRead, CordsFindTheirBoxesAmongManyIdsOfEveryLength)
{
    // ids of 2 to 79 bytes (the longest not kept for the cords), many of one
    // length sharing all but a few bytes; each box fed by the one before and
    // the one 97 before it
    const int n = 3000;
    // The number at the end keeps ids unique, k % 75 sets the padding and odd or even picks the
    // letter. k = 0 gives "b0", 2 bytes; k = 2999 gives "b", 74 times x and "2999", 79 bytes.
    auto id = [](int k) { return "b" + std::string(size_t(k % 75), k % 2 ? 'x' : 'y') + std::to_string(k); };
    std::vector<std::string> boxes, lines;
    // Laid out in 50 columns and 60 rows so that no two boxes share a place: the last, k = 2999,
    // stands at 3430, 1770.
    for (int k = 0; k < n; k++)
        boxes.push_back(box_json(id(k), "+ " + std::to_string(k), k % 50 * 70, k / 50 * 30));
    // Starts at 1, as box 0 has none before it. This makes 2999 cords into the first inlet and
    // 2903 into the second, 5902 in all. Since 97 is odd and not a multiple of 75, the second cord
    // joins ids with different letters and different padding.
    for (int k = 1; k < n; k++) {
        lines.push_back(line_json(id(k - 1), 0, id(k), 0));
        if (k >= 97)
            lines.push_back(line_json(id(k - 97), 0, id(k), 1));
    }
    const std::string text = document_json(boxes, lines);
    folder.write("many.kivpat", text);
    void *via_load = folder.load("many.kivpat");
    void *plain_made = from_text(text);
    ASSERT_NE(via_load, nullptr);
    ASSERT_NE(plain_made, nullptr);
    const std::vector<std::string> ends = cords_in_order(via_load);
    // Rules out a pass in which both patchers lost their cords and the two lists agree by being
    // empty or short.
    EXPECT_GT(ends.size(), size_t(n));
    EXPECT_EQ(join(ends), join(cords_in_order(plain_made)));
    EXPECT_EQ(saved(via_load, "filepath"), saved(plain_made, "filepath"));
    freeobject(via_load);
    freeobject(plain_made);
}
