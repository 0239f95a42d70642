// Atom arrays, and the typed call forms with their array conversions.
#include <gtest/gtest.h>

#include <kiv/kiv_atomarray.h>
#include <kiv/kiv_callforms.h>
#include <kiv/kiv_string.h>

#include "buffers_support.h"

#include <cstring>

using namespace buftest;

namespace {

// Copies the atoms out, so a snapshot stays as it was when the array is edited or freed. Objects
// in the atoms are not copied, just their pointers.
std::vector<kiv_atom> contents(kiv_atomarray *x)
{
    kiv_atom_long ac = 0;
    kiv_atom *av = nullptr;
    atomarray_getatoms(x, &ac, &av);
    return std::vector<kiv_atom>(av, av + ac);
}

TEST(Atomarray, EditsAndIndices)
{
    kivtest::ensure_kernel();
    std::vector<kiv_atom> v = {L(1), L(2), L(3)};
    kiv_atomarray *x = atomarray_new(3, v.data());
    kiv_atom_long ac = 0;
    kiv_atom *before = nullptr;
    // Points into the array's own storage; comparing it with the pointer taken after the set shows
    // whether that storage was replaced.
    atomarray_getatoms(x, &ac, &before);
    std::vector<kiv_atom> w = {S("a"), S("b"), S("c")};
    ASSERT_EQ(atomarray_setatoms(x, 3, w.data()), 0);
    kiv_atom *after = nullptr;
    atomarray_getatoms(x, &ac, &after);
    EXPECT_EQ(before, after) << "same count: overwritten in place";
    EXPECT_EQ(text_of(contents(x)), "a b c");

    kiv_atom a;
    // With three atoms the valid indices are 0 to 2, so 3 is the first one refused.
    EXPECT_EQ(atomarray_getindex(x, 3, &a), -1);
    EXPECT_EQ(atomarray_getindex(x, 2, &a), 0);
    EXPECT_EQ(a.w.s, gensym("c"));
    kiv_atom z = L(0);
    EXPECT_EQ(atomarray_setindex(x, -1, &z), -1);
    atomarray_insertatom_front(x, &z);
    atomarray_appendatom(x, &z);
    EXPECT_EQ(text_of(contents(x)), "0 a b c 0");
    atomarray_chuckindex(x, 1);
    // An index past the end removes nothing: the text goes from "0 a b c 0" to "0 b c 0" by the
    // call before alone.
    atomarray_chuckindex(x, 10);
    EXPECT_EQ(text_of(contents(x)), "0 b c 0");
    // Moves the atoms from index 1 up by one without changing the size. "0 b c 0" becomes "0 b b
    // c": the last 0 drops off and slot 1 keeps its old b.
    atomarray_shift(x, 1, 1);
    EXPECT_EQ(text_of(contents(x)), "0 b b c");
    // A negative shift moves the atoms down: the leading 0 is overwritten, and the last slot keeps
    // its c, so c stands twice.
    atomarray_shift(x, 0, -1);
    EXPECT_EQ(text_of(contents(x)), "b b c c");
    // appending the array's own atoms
    kiv_atom *own = nullptr;
    atomarray_getatoms(x, &ac, &own);
    // The source lies inside the storage that has to grow, so the call must not read it through a
    // stale pointer after a move.
    atomarray_appendatoms(x, 2, own);
    EXPECT_EQ(text_of(contents(x)), "b b c c b b");
    EXPECT_EQ(atomarray_getsize(x), 6);

    kiv_atomarray *d = atomarray_duplicate(x);
    EXPECT_EQ(text_of(contents(d)), "b b c c b b");
    // Clearing the source leaves the duplicate at six atoms, so the two share no storage.
    atomarray_clear(x);
    EXPECT_EQ(atomarray_getsize(x), 0);
    EXPECT_EQ(atomarray_getsize(d), 6);
    freeobject(x);
    freeobject(d);
}

TEST(Atomarray, OwnedObjectsAndClones)
{
    kivtest::ensure_kernel();
    kiv_string *s1 = string_new("one");
    kiv_string *s2 = string_new("two");
    // The serials are taken while the strings live. Later the pointers may be dangling, and
    // pointer and serial together tell whether that same object is still there.
    const uint64_t serial1 = object_serial(s1), serial2 = object_serial(s2);
    kiv_atom a[2];
    atom_setobj(a, s1);
    atom_setobj(a + 1, s2);

    kiv_atomarray *keep = atomarray_new(1, a + 1);
    freeobject(keep);
    EXPECT_TRUE(object_islive(s2, serial2)) << "without the flag the objects stay";

    kiv_atomarray *x = atomarray_new(2, a);
    // From here the array owns its strings, so freeing x frees s1 and s2 and they must not be
    // freed again by hand.
    atomarray_flags(x, KIV_ATOMARRAY_FLAG_FREECHILDREN);
    // The clone takes over the flag and gets strings of its own. That is why its contents outlive
    // x, and why freeing c at the end is enough to free them.
    kiv_atomarray *c = atomarray_clone(x);
    EXPECT_EQ(atomarray_getflags(c), KIV_ATOMARRAY_FLAG_FREECHILDREN);
    const auto cv = contents(c);
    ASSERT_EQ(cv.size(), 2u);
    EXPECT_NE(cv[0].w.o, a[0].w.o);
    EXPECT_STREQ(string_getptr(reinterpret_cast<kiv_string *>(cv[0].w.o)), "one");
    freeobject(x);
    EXPECT_FALSE(object_islive(s1, serial1));
    EXPECT_FALSE(object_islive(s2, serial2));
    freeobject(c);

    kiv_atom_long oc = 0;
    kiv_atom *ov = nullptr;
    kiv_string *s3 = string_new("three");
    atom_setobj(a, s3);
    // Gives a new block holding a new object. No array owns either, so the test frees the object
    // first, while the block still holds its pointer, then the block, and s3 separately.
    ASSERT_EQ(cloneatoms(1, a, &oc, &ov), 0);
    ASSERT_EQ(oc, 1);
    EXPECT_NE(ov[0].w.o, a[0].w.o);
    freeobject(ov[0].w.o);
    sysmem_freeptr(ov);
    freeobject(s3);
}

TEST(Atomarray, MethodsByName)
{
    kivtest::ensure_kernel();
    std::vector<kiv_atom> v = {L(5), L(6)};
    kiv_atomarray *x = atomarray_new(2, v.data());
    // The untyped call returns a pointer-sized value, so the count 2 comes back as a pointer and
    // is compared as one.
    EXPECT_EQ(object_method(x, gensym("getsize")), reinterpret_cast<void *>(2));
    kiv_handle h = nullptr;
    object_method(x, gensym("serializeblob"), &h);
    ASSERT_NE(h, nullptr);
    kiv_atomarray *y = atomarray_new(0, nullptr);
    // The size travels as a pointer-sized argument, hence the cast, and comes before the data.
    object_method(y, gensym("deserializeblob"), reinterpret_cast<void *>(sysmem_handlesize(h)), h->data);
    EXPECT_EQ(text_of(contents(y)), "5 6");
    sysmem_freehandle(h);
    freeobject(x);
    freeobject(y);
}

TEST(Atomarray, BlobsRoundTripAndRefuseDamage)
{
    kivtest::ensure_kernel();
    kiv_string *str = string_new("kept");
    kiv_atom o;
    atom_setobj(&o, str);
    // One atom of each kind that could be lost on the way: a negative integer, a float, a symbol
    // with blanks, an empty symbol, an object, a semicolon and a numbered dollar atom.
    std::vector<kiv_atom> v = {L(-7), F(2.5), S("word with space"), S(""), o, T(KIV_A_SEMI), T(KIV_A_DOLLAR, 3)};
    kiv_atomarray *x = atomarray_new(kiv_atom_long(v.size()), v.data());
    kiv_handle h = nullptr;
    ASSERT_EQ(atomarray_serializeblob(x, &h), 0);
    ASSERT_NE(h, nullptr);
    // The bytes are copied out before the handle is freed, as the rest of the test reads and
    // damages them.
    const std::string blob(h->data, size_t(sysmem_handlesize(h)));
    sysmem_freehandle(h);

    kiv_atomarray *y = atomarray_new(0, nullptr);
    ASSERT_EQ(atomarray_deserializeblob(y, kiv_atom_long(blob.size()), blob.data()), 0);
    EXPECT_TRUE(same_atoms(contents(y), v));

    // a freed object does not come back, not even at a reused address
    freeobject(str);
    ASSERT_EQ(atomarray_deserializeblob(y, kiv_atom_long(blob.size()), blob.data()), 0);
    ASSERT_EQ(contents(y).size(), v.size());
    // The slot survives as an object atom with a null pointer, so the later atoms keep their
    // indices.
    EXPECT_EQ(contents(y)[4].type, KIV_A_OBJ);
    EXPECT_EQ(contents(y)[4].w.o, nullptr);

    // every cut, a wrong count, a bad type or trailing bytes leave the array as it was
    std::vector<kiv_atom> before = contents(y);
    // Tries each prefix from empty up to one byte short of the whole blob.
    for (size_t n = 0; n < blob.size(); n++)
        EXPECT_NE(atomarray_deserializeblob(y, kiv_atom_long(n), blob.data()), 0) << n;
    std::string bad = blob;
    bad[4] = char(0xFF); // a count the bytes cannot hold
    EXPECT_NE(atomarray_deserializeblob(y, kiv_atom_long(bad.size()), bad.data()), 0);
    // Starts again from the good bytes, so that each refusal comes from one kind of damage.
    bad = blob;
    bad[8] = 99; // no atom of that type
    EXPECT_NE(atomarray_deserializeblob(y, kiv_atom_long(bad.size()), bad.data()), 0);
    bad = blob + "x";
    EXPECT_NE(atomarray_deserializeblob(y, kiv_atom_long(bad.size()), bad.data()), 0);
    // Compared after all the refused calls, so a partial write by one of them would show here.
    EXPECT_TRUE(same_atoms(contents(y), before));
    EXPECT_NE(atomarray_deserializeblob(y, 4, nullptr), 0);

    // the results of the calls that change nothing
    EXPECT_EQ(atomarray_clear(nullptr), -1);
    EXPECT_EQ(atomarray_flags(nullptr, 1), -1);
    EXPECT_EQ(atomarray_funall(y, nullptr, nullptr), -1);
    EXPECT_EQ(atomarray_flags(y, 0), 0);
    EXPECT_EQ(atomarray_clear(y), 0);
    freeobject(x);
    freeobject(y);
}

TEST(ArrayConversions, Counts)
{
    kivtest::ensure_kernel();
    std::vector<kiv_atom> v = {L(1), F(2.5), S("x"), L(300), L(-1)};
    kiv_atom_long l[7] = {};
    // Room for three of five atoms: the result is -1, yet the first three are converted. 2.5 is
    // cut to 2, and l[3] keeps its initial 0.
    EXPECT_EQ(atom_getlong_array(5, v.data(), 3, l), -1);
    EXPECT_EQ(l[1], 2);
    EXPECT_EQ(l[3], 0);
    // More room than atoms is no error.
    EXPECT_EQ(atom_getlong_array(5, v.data(), 7, l), 0);
    EXPECT_EQ(l[4], -1);
    unsigned char c[5];
    atom_getchar_array(5, v.data(), 5, c);
    // 300 does not fit in a byte and keeps its low eight bits, 44.
    EXPECT_EQ(c[3], 300 % 256);
    double d[5];
    atom_getdouble_array(5, v.data(), 5, d);
    EXPECT_EQ(d[1], 2.5);
    kiv_symbol *s[5];
    atom_getsym_array(5, v.data(), 5, s);
    EXPECT_EQ(s[2], gensym("x"));

    kiv_atom out[2];
    const unsigned char vals[4] = {1, 2, 3, 4};
    // The same rule in the other direction: four values into two atoms gives -1, with the first
    // two written.
    EXPECT_EQ(atom_setchar_array(2, out, 4, vals), -1);
    EXPECT_EQ(text_of(std::vector<kiv_atom>(out, out + 2)), "1 2");
    const float fl[2] = {0.5f, 1.5f};
    EXPECT_EQ(atom_setfloat_array(2, out, 2, fl), 0);
    EXPECT_EQ(out[1].w.f, 1.5);
    // A count of zero on the source side succeeds, with nothing to convert.
    EXPECT_EQ(atom_getlong_array(0, v.data(), 3, l), 0);
    EXPECT_EQ(atom_setlong_array(3, out, 0, l), 0);
}

// The call either fills the caller's atoms or makes a block, depending on what ac and av hold on
// entry. The text "a 1; b" is four atoms, the semicolon being one.
TEST(ArrayConversions, SetBinbufBounds)
{
    kivtest::ensure_kernel();
    kiv_binbuf *b = binbuf_new();
    binbuf_text_ptr(b, "a 1; b", 6);
    kiv_atom room[3];
    // A marker just past the two atoms offered, to catch a write beyond them.
    room[2] = S("untouched");
    kiv_atom_long ac = 2;
    kiv_atom *av = room;
    // Too little room is not reported here: the result is still 0 and ac says how many atoms were
    // written.
    ASSERT_EQ(atom_setbinbuf(&ac, &av, b), 0);
    EXPECT_EQ(ac, 2);
    EXPECT_EQ(room[2].w.s, gensym("untouched"));
    // A zero count with a null pointer asks for a new block, which the caller then frees.
    ac = 0;
    av = nullptr;
    ASSERT_EQ(atom_setbinbuf(&ac, &av, b), 0);
    EXPECT_EQ(ac, 4);
    EXPECT_EQ(av[2].type, KIV_A_SEMI);
    sysmem_freeptr(av);
    ac = 5;
    av = nullptr;
    // Without a binbuf the call still succeeds, and the stale count of 5 is set to 0.
    EXPECT_EQ(atom_setbinbuf(&ac, &av, nullptr), 0);
    EXPECT_EQ(ac, 0);
    freeobject(b);
}

// The callee of the call forms: records what it got.
struct Got {
    // -1 stands for "not called", since a real call records a count of zero or more.
    kiv_atom_long ac = -1;
    std::string text;
    kiv_atom_long blocks = 0;
} g_got;

// Returns 7 and puts the atom count in rv, so a test can tell the method's result from its return
// atom. The block count is read during the call, while an argument block would still be held.
void *callee(void *, kiv_symbol *s, kiv_atom_long ac, kiv_atom *av, kiv_atom *rv)
{
    g_got.ac = ac;
    g_got.text = std::string(s ? s->name : "<null>") + (ac ? " " + text_of(std::vector<kiv_atom>(av, av + ac)) : "");
    g_got.blocks = sysmem_blockcount();
    if (rv)
        atom_setlong(rv, ac);
    return reinterpret_cast<void *>(intptr_t(7));
}

TEST(CallForms, ThroughAFunction)
{
    kivtest::ensure_kernel();
    const kiv_method fn = reinterpret_cast<kiv_method>(callee);
    kiv_atom rv;
    kiv_symbol *sel = gensym("m");
    EXPECT_EQ(call_method_long(fn, nullptr, sel, -3, &rv), 7);
    EXPECT_EQ(g_got.text, "m -3");
    EXPECT_EQ(rv.w.l, 1);
    // 255 must arrive as 255, not as -1 from a signed char.
    call_method_char(fn, nullptr, sel, 255, &rv);
    EXPECT_EQ(g_got.text, "m 255");
    call_method_float(fn, nullptr, sel, 0.5f, &rv);
    EXPECT_EQ(g_got.text, "m 0.5");
    call_method_sym(fn, nullptr, sel, gensym("s"), &rv);
    EXPECT_EQ(g_got.text, "m s");
    // A null function gives -2, apart from the -4 for atoms that cannot be made.
    EXPECT_EQ(call_method_typed(nullptr, nullptr, sel, 0, nullptr, &rv), -2);

    // One letter for each argument: l an integer, s a symbol, z a C string.
    call_method_format(fn, nullptr, sel, &rv, "lsz", 1, gensym("a"), "b");
    EXPECT_EQ(g_got.text, "m 1 a b");
    call_method_parse(fn, nullptr, sel, "x 2.5", &rv);
    EXPECT_EQ(g_got.text, "m x 2.5");
    kiv_binbuf *b = binbuf_new();
    binbuf_text_ptr(b, "p q", 3);
    call_method_binbuf(fn, nullptr, sel, b, &rv);
    EXPECT_EQ(g_got.text, "m p q");
    freeobject(b);
    kiv_string *str = string_new("v 1");
    call_method_objval(fn, nullptr, sel, str, &rv);
    EXPECT_EQ(g_got.text, "m v 1");
    freeobject(str);

    // up to 2048 atoms in the frame, more in a block freed after the call
    std::vector<kiv_atom_long> vals(3000, 1);
    // Taken after vals is made, so only a block from the call itself can change the count.
    const kiv_atom_long base = sysmem_blockcount();
    call_method_long_array(fn, nullptr, sel, 2048, vals.data(), &rv);
    EXPECT_EQ(g_got.ac, 2048);
    EXPECT_EQ(g_got.blocks, base);
    call_method_long_array(fn, nullptr, sel, 3000, vals.data(), &rv);
    EXPECT_EQ(g_got.ac, 3000);
    EXPECT_EQ(g_got.blocks, base + 1);
    EXPECT_EQ(sysmem_blockcount(), base);

    // atoms that cannot be made: the message, -4, and no call
    g_got.ac = -1;
    Console con;
    // The count far exceeds the 3000 values there are, so the call has to fail before it reads
    // them.
    EXPECT_EQ(call_method_long_array(fn, nullptr, sel, kiv_atom_long(1) << 37, vals.data(), &rv), -4);
    EXPECT_EQ(g_got.ac, -1);
    EXPECT_TRUE(con.has("sysmem_newptr: unable to allocate block of size"));
}

kiv_class *g_gb = nullptr;

TEST(CallForms, ByMessageName)
{
    kivtest::ensure_kernel();
    // The class is kept in a global and registered once, so repeating the test does not make it
    // again.
    if (!g_gb) {
        g_gb = class_new("buftest_gimmeback", nullptr, nullptr, sizeof(kiv_object), nullptr, 0);
        class_addmethod(g_gb, reinterpret_cast<kiv_method>(callee), "list", KIV_A_GIMMEBACK, 0);
        class_addmethod(g_gb, reinterpret_cast<kiv_method>(callee), "foo", KIV_A_GIMMEBACK, 0);
        class_addmethod(g_gb, reinterpret_cast<kiv_method>(callee), "m", KIV_A_GIMMEBACK, 0);
        class_register(gensym("nobox"), g_gb);
    }
    void *x = object_alloc(g_gb);
    kiv_atom rv;
    // With no message name the argument decides: an integer is sent as "list" with the number
    // behind it.
    EXPECT_EQ(object_method_long(x, nullptr, 5, &rv), 7) << "the method's result";
    EXPECT_EQ(g_got.text, "list 5");
    // A symbol with no message name becomes the message itself and leaves no arguments.
    EXPECT_EQ(object_method_sym(x, nullptr, gensym("foo"), &rv), 7);
    EXPECT_EQ(g_got.text, "foo");
    EXPECT_EQ(g_got.ac, 0);
    const double ds[2] = {1.5, 2.0};
    object_method_double_array(x, gensym("m"), 2, ds, &rv);
    EXPECT_EQ(g_got.text, "m 1.5 2.");
    object_method_parse(x, gensym("m"), "a b c", &rv);
    // The callee put its atom count in rv, so 3 shows that the text was split into three atoms.
    EXPECT_EQ(rv.w.l, 3);

    Console con;
    // A null object gives -1 and a console message; the Console above has to exist first to catch
    // it.
    EXPECT_EQ(object_method_double(nullptr, gensym("m"), 1.0, &rv), -1);
    EXPECT_TRUE(con.has("method m called on invalid object"));
    freeobject(x);
}

struct Made {
    kiv_object ob;
    kiv_atom_long ac;
};
kiv_class *g_made = nullptr;

// Allocates from g_made, which the test sets before it makes an object. It records the arguments
// alone, without a selector in front as callee does.
void *made_new(kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    auto *x = static_cast<Made *>(object_alloc(g_made));
    x->ac = ac;
    g_got.text = text_of(std::vector<kiv_atom>(av, av + ac));
    return x;
}

TEST(CallForms, ObjectCreation)
{
    kivtest::ensure_kernel();
    if (!g_made) {
        g_made = class_new("buftest_made", reinterpret_cast<kiv_method>(made_new), nullptr, sizeof(Made), nullptr,
                           KIV_A_GIMME, 0);
        class_register(gensym("nobox"), g_made);
    }
    auto *x = static_cast<Made *>(object_new_parse(gensym("nobox"), gensym("buftest_made"), "1 two 3.5"));
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(x->ac, 3);
    EXPECT_EQ(g_got.text, "1 two 3.5");
    freeobject(x);
    x = static_cast<Made *>(object_new_format(gensym("nobox"), gensym("buftest_made"), "ls", 4, gensym("f")));
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(g_got.text, "4 f");
    freeobject(x);
    // An unknown class name gives null, so there is nothing to free.
    EXPECT_EQ(object_new_parse(gensym("nobox"), gensym("buftest_no_such_class"), "1"), nullptr);
}

} // namespace
