// Named dictionaries: registration, counted lookups, atom safety, outlet sends
// with dictionaries turned into names, and validation.
#include "containers/dictobj_private.h"
#include "kiv_test_env.h"

#include <kiv/kiv_atom.h>
#include <kiv/kiv_class.h>
#include <kiv/kiv_console.h>
#include <kiv/kiv_dictobj.h>
#include <kiv/kiv_notify.h>
#include <kiv/kiv_obex.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_outlet.h>
#include <kiv/kiv_string.h>
#include <kiv/kiv_symbol.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Equal text gives the same symbol, so the tests compare names by pointer.
kiv_symbol *S(const char *t)
{
    return gensym(t);
}

// Reads the count without changing it, so it can be called between any two steps. d must still be
// alive.
int refs(void *d)
{
    return object_obex_getretaincount(d);
}

// Accepts the generated form only: 'u' and nine digits, ten characters in all. Null is tested
// first, so the result of a failed name lookup can be passed straight in.
bool unique_name(kiv_symbol *s)
{
    if (!s || std::strlen(s->name) != 10 || s->name[0] != 'u')
        return false;
    for (int i = 1; i < 10; i++)
        if (s->name[i] < '0' || s->name[i] > '9')
            return false;
    return true;
}

// A receiver that logs each message as text and, for a reference symbol
// argument, the retain count of the dictionary it names at that moment.
struct Recv {
    kiv_object ob;
};
std::vector<std::string> g_log;
// Filled by atoms_text as a side effect while a message is being received, because the extra
// reference is gone again once the send returns.
std::vector<int> g_refs_seen;

// Each atom gets a space in front, so the result can be joined directly to a selector: "list" and
// the atoms 5 and foo give "list 5 foo". Floats print with six decimals, so 0.5 becomes
// "0.500000".
std::string atoms_text(kiv_atom_long ac, const kiv_atom *av)
{
    std::string s;
    for (kiv_atom_long i = 0; i < ac; i++) {
        s += ' ';
        switch (av[i].type) {
        case KIV_A_LONG: s += std::to_string(static_cast<long long>(av[i].w.l)); break;
        case KIV_A_FLOAT: s += std::to_string(av[i].w.f); break;
        case KIV_A_SYM:
            s += av[i].w.s->name;
            // 15 is the length of "obj:dictionary:". The lookup takes the whole symbol with its
            // prefix, and its result is only counted, not released, as no reference was taken.
            if (std::strncmp(av[i].w.s->name, "obj:dictionary:", 15) == 0)
                if (void *d = object_findregistered(S("dictionary"), av[i].w.s))
                    g_refs_seen.push_back(refs(d));
            break;
        default: s += "?"; break;
        }
    }
    return s;
}

void *recv_anything(Recv *, kiv_symbol *s, kiv_atom_long ac, kiv_atom *av)
{
    g_log.push_back(s->name + atoms_text(ac, av));
    return nullptr;
}
void *recv_int(Recv *, kiv_atom_long n)
{
    g_log.push_back("int " + std::to_string(static_cast<long long>(n)));
    return nullptr;
}
void *recv_float(Recv *, double f)
{
    g_log.push_back("float " + std::to_string(f));
    return nullptr;
}

// The lambda runs on the first call only, so the class is registered once however many tests
// allocate from it.
kiv_class *recv_class()
{
    static kiv_class *c = [] {
        kiv_class *k = class_new("dicttext_recv", nullptr, nullptr, sizeof(Recv), nullptr, 0);
        // One function serves both "anything" and "list" and logs the selector it was given. "int"
        // and "float" have typed methods of their own, so the log also shows which kind of message
        // the outlet chose.
        class_addmethod(k, reinterpret_cast<kiv_method>(recv_anything), "anything", KIV_A_GIMME, 0);
        class_addmethod(k, reinterpret_cast<kiv_method>(recv_anything), "list", KIV_A_GIMME, 0);
        class_addmethod(k, reinterpret_cast<kiv_method>(recv_int), "int", KIV_A_LONG, 0);
        class_addmethod(k, reinterpret_cast<kiv_method>(recv_float), "float", KIV_A_FLOAT, 0);
        class_register(nullptr, k);
        return k;
    }();
    return c;
}

// Members are set up in the order they are declared: out needs owner, and the constructor body
// needs both out and recv. Moving the fields around would use a pointer before it is set.
struct Wire {
    void *owner = object_alloc(recv_class());
    void *recv = object_alloc(recv_class());
    void *out = outlet_new(owner, nullptr);
    Wire() { outlet_add(out, recv); }
    ~Wire()
    {
        freeobject(owner);
        freeobject(recv);
    }
};

// The logs are globals shared by all receivers, so they are emptied before each test. Within a
// test, a second send is read only after g_log is cleared again.
class DictObj : public ::testing::Test {
protected:
    void SetUp() override
    {
        kivtest::ensure_kernel();
        g_log.clear();
        g_refs_seen.clear();
    }
};

TEST_F(DictObj, RegisterNamesAndReferenceCounts)
{
    kiv_dictionary *d = dictionary_new();
    // An empty name asks for a generated one, which is written back through the pointer.
    // Registering adds no reference: the count stays at the 1 the creator holds, and a single
    // release ends the dictionary.
    kiv_symbol *name = S("");
    kiv_dictionary *r = dictobj_register(d, &name);
    ASSERT_EQ(r, d);
    EXPECT_TRUE(unique_name(name)) << name->name;
    EXPECT_EQ(dictobj_namefromptr(d), name);
    EXPECT_EQ(refs(d), 1);

    // Each retaining lookup adds one reference that has to be given back: the count goes from 1 to
    // 2 by name and to 3 by reference symbol, then two releases bring it back to 1.
    kiv_dictionary *f = dictobj_findregistered_retain(name);
    EXPECT_EQ(f, d);
    EXPECT_EQ(refs(d), 2);
    // The reference symbol is accepted in place of the name.
    std::string refsym = std::string("obj:dictionary:") + name->name;
    EXPECT_EQ(dictobj_findregistered_retain(S(refsym.c_str())), d);
    EXPECT_EQ(refs(d), 3);
    dictobj_release(d);
    dictobj_release(d);
    EXPECT_EQ(refs(d), 1);

    // A second dictionary under a taken name gives back the first (retained).
    kiv_dictionary *other = dictionary_new();
    kiv_symbol *same = name;
    // The result can differ from the dictionary passed in, so a caller has to go on with the
    // returned pointer and release it later.
    EXPECT_EQ(dictobj_register(other, &same), d);
    EXPECT_EQ(refs(d), 2);
    dictobj_release(d);

    // A clone is a new, unregistered copy.
    dictionary_appendlong(d, S("x"), 5);
    // Unlike the retaining lookup, this leaves the count of the source at 1. The copy belongs to
    // the caller, has no name and is freed with object_free.
    kiv_dictionary *c = dictobj_findregistered_clone(name);
    ASSERT_NE(c, nullptr);
    EXPECT_NE(c, d);
    EXPECT_EQ(dictobj_namefromptr(c), nullptr);
    kiv_atom_long x = 0;
    EXPECT_EQ(dictionary_getlong(c, S("x"), &x), 0);
    EXPECT_EQ(x, 5);
    EXPECT_EQ(refs(d), 1);
    object_free(c);

    // The last reference ends the name.
    dictobj_release(d);
    EXPECT_EQ(dictobj_findregistered_retain(name), nullptr);
    EXPECT_EQ(dictobj_findregistered_clone(name), nullptr);
    EXPECT_EQ(dictobj_findregistered_retain(S("dicttext-never-named")), nullptr);
}

TEST_F(DictObj, AtomSafety)
{
    kiv_dictionary *d = dictionary_new();
    kiv_atom a;
    atom_setobj(&a, d);
    // Returns 1 when the atom was replaced and 0 when it was left as it was, as with the number
    // further down. Without flags the dictionary becomes a fixed placeholder text and isn't
    // registered, so it can't be found again.
    EXPECT_EQ(dictobj_atom_safety(&a), 1);
    EXPECT_EQ(a.w.s, S("<dictionary-object>"));
    EXPECT_EQ(dictobj_namefromptr(d), nullptr);

    atom_setobj(&a, d);
    EXPECT_EQ(dictobj_atom_safety_flags(&a, 1), 1);
    kiv_symbol *name = dictobj_namefromptr(d);
    ASSERT_TRUE(unique_name(name));
    EXPECT_EQ(a.w.s, S((std::string("obj:dictionary:") + name->name).c_str()));
    EXPECT_EQ(refs(d), 1); // a fresh name adds no reference
    // The call before turned the atom into a symbol, so the object has to be put back before each
    // new call.
    atom_setobj(&a, d);
    EXPECT_EQ(dictobj_atom_safety_flags(&a, 1), 1);
    EXPECT_EQ(refs(d), 2); // a named one gets one
    atom_setobj(&a, d);
    // Works on an atom that holds the dictionary itself and gives back one reference, the one
    // added by the second conversion: 2 becomes 1.
    dictobj_atom_release(&a);
    EXPECT_EQ(refs(d), 1);

    kiv_atomarray *arr = atomarray_new(0, nullptr);
    kiv_string *str = string_new("hi");
    struct {
        void *obj;
        const char *sym;
    } others[] = {{arr, "<atomarray-object>"}, {str, "<string-object>"}, {recv_class() ? object_alloc(recv_class()) : nullptr, "<other-object>"}};
    for (auto &o : others) {
        atom_setobj(&a, o.obj);
        EXPECT_EQ(dictobj_atom_safety(&a), 1);
        EXPECT_EQ(a.w.s, S(o.sym));
        freeobject(o.obj);
    }
    atom_setlong(&a, 3);
    EXPECT_EQ(dictobj_atom_safety(&a), 0);
    EXPECT_EQ(a.w.l, 3);
    dictobj_release(d);
}

TEST_F(DictObj, OutletSendsNamesNotPointers)
{
    Wire w;
    kiv_dictionary *d = dictionary_new();
    kiv_atom a;
    atom_setobj(&a, d);
    // A lone dictionary goes out as the message "dictionary" with the bare generated name, without
    // the "obj:dictionary:" prefix that dictionaries inside longer messages get.
    dictobj_outlet_atoms(w.out, 1, &a);
    kiv_symbol *name = dictobj_namefromptr(d);
    ASSERT_TRUE(unique_name(name));
    EXPECT_EQ(g_log, (std::vector<std::string>{std::string("dictionary ") + name->name}));
    EXPECT_EQ(refs(d), 1);

    g_log.clear();
    // The same atom is sent again, which works because the first send left it holding the object.
    // With a selector, the word "dictionary" moves behind it.
    dictobj_outlet_atoms_sel(w.out, S("get"), 1, &a);
    EXPECT_EQ(g_log, (std::vector<std::string>{std::string("get dictionary ") + name->name}));

    struct Case {
        kiv_symbol *sel;
        std::vector<kiv_atom> atoms;
        std::string expected;
    };
    kiv_atom n5, f, sym, str;
    atom_setlong(&n5, 5);
    atom_setfloat(&f, 0.5);
    atom_setsym(&sym, S("foo"));
    kiv_string *so = string_new("t");
    atom_setobj(&str, so);
    // Without a selector the first atom decides: a lone number goes out under its type, several
    // atoms starting with a number become "list", and a leading symbol is itself the selector. An
    // empty selector symbol counts as none.
    const Case cases[] = {
        {nullptr, {n5}, "int 5"},
        {nullptr, {f}, "float 0.500000"},
        {nullptr, {sym}, "foo"},
        {S("key"), {n5}, "key 5"},
        {nullptr, {str}, "<string-object>"},
        {S("key"), {str}, "key <string-object>"},
        {nullptr, {n5, sym}, "list 5 foo"},
        {nullptr, {sym, n5}, "foo 5"},
        {S(""), {sym, n5}, "foo 5"},
        {S("key"), {n5, str}, "key 5 <string-object>"},
        {S("key"), {}, "key"},
    };
    for (const Case &c : cases) {
        g_log.clear();
        std::vector<kiv_atom> v = c.atoms;
        dictobj_outlet_atoms_sel(w.out, c.sel, kiv_atom_long(v.size()), v.empty() ? nullptr : v.data());
        ASSERT_EQ(g_log.size(), 1u) << c.expected;
        EXPECT_EQ(g_log[0], c.expected);
    }
    g_log.clear();
    // No atoms and no selector send nothing at all, whereas the "key" row above, also without
    // atoms, still sends the bare selector.
    dictobj_outlet_atoms(w.out, 0, nullptr);
    EXPECT_TRUE(g_log.empty());
    freeobject(so);
    dictobj_release(d);
}

TEST_F(DictObj, SeveralAtomSendGivesReferencesBack)
{
    Wire w;
    kiv_dictionary *named = dictionary_new();
    kiv_symbol *nm = S("dicttext-named");
    ASSERT_EQ(dictobj_register(named, &nm), named);
    kiv_dictionary *fresh = dictionary_new();
    kiv_atom av[3];
    atom_setsym(&av[0], S("pair"));
    atom_setobj(&av[1], named);
    atom_setobj(&av[2], fresh);
    dictobj_outlet_atoms(w.out, 3, av);
    kiv_symbol *fn = dictobj_namefromptr(fresh);
    ASSERT_TRUE(unique_name(fn));
    ASSERT_EQ(g_log.size(), 1u);
    EXPECT_EQ(g_log[0], std::string("pair obj:dictionary:dicttext-named obj:dictionary:") + fn->name);
    // During the send the named one held one more reference; afterwards none.
    EXPECT_EQ(g_refs_seen, (std::vector<int>{2, 1}));
    EXPECT_EQ(refs(named), 1);
    EXPECT_EQ(refs(fresh), 1);
    // The caller's atoms are untouched.
    EXPECT_EQ(av[1].type, KIV_A_OBJ);
    // So the last holder's release ends the named dictionary.
    dictobj_release(named);
    // Proves that the send kept nothing: had its reference stayed, the one release above would
    // leave the dictionary alive and the name would still be found.
    EXPECT_EQ(dictobj_findregistered_retain(S("dicttext-named")), nullptr);
    dictobj_release(fresh);
}

// Reads JSON text, selected by the 1. On a failure it records the error and returns null;
// otherwise the caller frees the result.
kiv_dictionary *dict_of(const char *text)
{
    kiv_dictionary *d = nullptr;
    EXPECT_EQ(dictobj_dictionaryfromstring(&d, text, 1, nullptr), 0) << text;
    return d;
}

TEST_F(DictObj, Validate)
{
    kiv_dictionary *cand = dict_of("{ \"a\" : 1, \"s\" : \"hello\", \"arr\" : [ 1, 2, 3 ], \"f\" : 2.5 }");
    kiv_dictionary *symcand = dictionary_new();
    dictionary_appendsym(symcand, S("s"), S("hello"));
    // The validator is a pattern: each of its keys must be in the candidate with the same type and
    // value, and further keys there don't matter. "*" takes any value but still needs the key.
    // Arrays compare as a prefix, so [ 1, 2 ] fits [ 1, 2, 3 ], but four items don't.
    struct Case {
        const char *validator;
        kiv_atom_long expected;
    } cases[] = {
        {"{ }", 1},
        {"{ \"a\" : 1 }", 1},
        {"{ \"a\" : 2 }", 0},
        {"{ \"a\" : 1.0 }", 0},              // type differs
        {"{ \"a\" : \"*\" }", 1},
        {"{ \"missing\" : \"*\" }", 0},
        {"{ \"s\" : \"hello\" }", 1},        // string objects compared by text
        {"{ \"s\" : \"hellO\" }", 0},
        {"{ \"arr\" : [ 1, 2 ] }", 1},
        {"{ \"arr\" : [ 1, 2, 3 ] }", 1},
        {"{ \"arr\" : [ 1, 2, 3, 4 ] }", 0}, // the candidate is shorter
        {"{ \"a\" : [ 1, 7 ] }", 0},         // one atom against two
        {"{ \"f\" : 2.5, \"a\" : 1 }", 1},
    };
    for (const Case &c : cases) {
        kiv_dictionary *v = dict_of(c.validator);
        EXPECT_EQ(dictobj_validate(v, cand), c.expected) << c.validator;
        object_free(v);
    }
    // A symbol and a string object of the same text count as equal, both ways.
    kiv_dictionary *v = dict_of("{ \"s\" : \"hello\" }");
    EXPECT_EQ(dictobj_validate(v, symcand), 1);
    EXPECT_EQ(dictobj_validate(symcand, cand), 1);
    kiv_dictionary *empty = dictionary_new();
    // An empty validator asks for nothing, so any candidate dictionary passes, but a null one
    // doesn't.
    EXPECT_EQ(dictobj_validate(empty, cand), 1);
    EXPECT_EQ(dictobj_validate(empty, nullptr), 0);
    EXPECT_EQ(dictobj_validate(nullptr, cand), 0);
    object_free(empty);
    object_free(v);
    object_free(symcand);
    object_free(cand);
}

} // namespace
