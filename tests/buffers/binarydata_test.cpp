// Bytes kept in dictionaries as text: the stored atoms, the alphabet and bit
// order against a bit-by-bit reference and the toolkit's own text, failures
// and hostile sizes (with the allocator's requests counted), the prefixed form.
#include <gtest/gtest.h>

#include <kiv/kiv_atomarray.h>
#include <kiv/kiv_binarydata.h>
#include <kiv/kiv_dictionary.h>
#include <kiv/kiv_string.h>

#include "buffers_support.h"
#include "kernel/buffers/binarydata.h"
#include "kernel/buffers/binarydata_testing.h"
#include "system/sysmem_testing.h"

#include <atomic>
#include <cstring>
#include <random>
#include <string>
#include <vector>

using namespace buftest;

namespace {

using Bytes = std::vector<unsigned char>;

constexpr char kAlphabet[] = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+";

// The text form one bit at a time: bit k of the stream is bit k % 8 of byte
// k / 8, and character i holds bits 6i to 6i + 5, the first in its lowest bit.
std::string reference_text(const Bytes &b)
{
    const size_t n = (8 * b.size() + 5) / 6;
    std::string t;
    for (size_t i = 0; i < n; i++) {
        int v = 0;
        for (int j = 0; j < 6; j++) {
            const size_t k = 6 * i + size_t(j);
            if (k / 8 < b.size() && (b[k / 8] >> (k % 8) & 1))
                v |= 1 << j;
        }
        t += kAlphabet[v];
    }
    return t;
}

Bytes random_bytes(size_t n, unsigned seed)
{
    std::mt19937 gen(seed);
    Bytes b(n);
    for (auto &c : b)
        c = static_cast<unsigned char>(gen());
    return b;
}

// A dictionary freed at the end of the scope.
struct Dict {
    kiv_dictionary *d = dictionary_new();
    ~Dict() { object_free(d); }
    kiv_atomarray *array(const char *key) const
    {
        void *a = nullptr;
        dictionary_getatomarray(d, gensym(key), &a);
        return static_cast<kiv_atomarray *>(a);
    }
};

// The three stored atoms of a key as size, type and text.
struct Stored {
    kiv_atom_long count = -1, size = -1;
    std::string type, text;
    bool text_is_string = false;
};

Stored stored(const Dict &d, const char *key)
{
    Stored s;
    kiv_atomarray *a = d.array(key);
    kiv_atom_long ac = 0;
    kiv_atom *av = nullptr;
    if (!a || atomarray_getatoms(a, &ac, &av) != 0)
        return s;
    s.count = ac;
    if (ac != 3 || av[0].type != KIV_A_LONG || av[1].type != KIV_A_SYM || av[2].type != KIV_A_OBJ)
        return s;
    s.size = av[0].w.l;
    s.type = av[1].w.s->name;
    s.text_is_string = av[2].w.o && object_classname(av[2].w.o) == gensym("string");
    if (s.text_is_string)
        s.text = string_getptr(reinterpret_cast<kiv_string *>(av[2].w.o));
    return s;
}

// An array {size, type, string of text} as the store makes it, freed at the end.
struct Array {
    kiv_atomarray *a = nullptr;
    kiv_string *s = nullptr;
    Array(kiv_atom_long size, const char *text, int atoms = 3)
    {
        s = string_new(text);
        std::vector<kiv_atom> v = {L(size), S("blob")};
        kiv_atom o;
        atom_setobj(&o, s);
        v.push_back(o);
        v.resize(size_t(atoms));
        a = atomarray_new(kiv_atom_long(v.size()), v.data());
    }
    explicit Array(std::vector<kiv_atom> atoms) : a(atomarray_new(kiv_atom_long(atoms.size()), atoms.data())) {}
    Array(const Array &) = delete;
    Array &operator=(const Array &) = delete;
    ~Array()
    {
        object_free(a);
        if (s)
            object_free(s);
    }
};

// The decoder's result with outs that start out as junk.
struct Decoded {
    kiv_err err = 1;
    Bytes bytes;
    bool data_null = false;
    kiv_int32 size = -7;
    kiv_symbol *type = nullptr;
};

Decoded decode(kiv_atomarray *a)
{
    Decoded r;
    unsigned char junk = 0;
    unsigned char *data = &junk;
    r.type = gensym("junk");
    r.err = atomarray_decodebinarydata(a, &data, &r.size, &r.type);
    r.data_null = data == nullptr;
    if (data && data != &junk) {
        r.bytes.assign(data, data + sysmem_ptrsize(data));
        sysmem_freeptr(data);
    }
    return r;
}

void expect_failed(const Decoded &r, const std::string &what)
{
    EXPECT_EQ(r.err, -1) << what;
    EXPECT_TRUE(r.data_null) << what;
    EXPECT_EQ(r.size, 0) << what;
    EXPECT_EQ(r.type, nullptr) << what;
}

// Counts the allocator's requests of a mebibyte or more while alive (smaller
// ones may come from other threads of the kernel).
struct Requests {
    static constexpr kiv_atom_long kLarge = 1 << 20;
    static std::atomic<long> large;
    static void hook(kiv_atom_long size, void *)
    {
        if (size >= kLarge)
            large++;
    }
    Requests()
    {
        large = 0;
        kiv_sysmem_test_set_request_hook(hook, nullptr);
    }
    ~Requests() { kiv_sysmem_test_set_request_hook(nullptr, nullptr); }
};
std::atomic<long> Requests::large{0};

TEST(BinaryData, VectorsAndStoredAtoms)
{
    kivtest::ensure_kernel();
    struct Case {
        Bytes bytes;
        const char *text;
    } cases[] = {
        {{0x61, 0x62, 0x63}, "gI1X"},
        {{0xFF}, "+C"},
        {{0x00, 0x00}, "..."},
        {{0x01}, "A."},
        {{0xFF, 0xFF, 0xFF, 0xFF}, "+++++C"},
        {{0x80, 0x01, 0x40, 0x02, 0x03}, nullptr}, // the rest: against the reference
        {{0x12}, nullptr},
        {{0x12, 0x34}, nullptr},
        {{0x12, 0x34, 0x56}, nullptr},
        {{0x12, 0x34, 0x56, 0x78}, nullptr},
        {{0xFE, 0xDC, 0xBA, 0x98, 0x76, 0x54, 0x32}, nullptr},
    };
    for (const Case &c : cases) {
        const std::string want = c.text ? c.text : reference_text(c.bytes);
        EXPECT_EQ(reference_text(c.bytes), want);
        Dict d;
        ASSERT_EQ(binarydata_appendtodictionary(c.bytes.data(), kiv_int32(c.bytes.size()), gensym("state"),
                                                gensym("vst"), d.d),
                  0);
        const Stored s = stored(d, "state");
        EXPECT_EQ(s.count, 3);
        EXPECT_EQ(s.size, kiv_atom_long(c.bytes.size()));
        EXPECT_EQ(s.type, "vst");
        EXPECT_TRUE(s.text_is_string);
        EXPECT_EQ(s.text, want);
        const Decoded r = decode(d.array("state"));
        EXPECT_EQ(r.err, 0) << want;
        EXPECT_EQ(r.bytes, c.bytes) << want;
        EXPECT_EQ(r.size, kiv_int32(c.bytes.size()));
        EXPECT_EQ(r.type, gensym("vst"));
    }
}

TEST(BinaryData, SizeZeroStoresAnEmptyTextThatDoesNotDecode)
{
    kivtest::ensure_kernel();
    Dict d;
    ASSERT_EQ(binarydata_appendtodictionary(nullptr, 0, gensym("none"), gensym("t"), d.d), 0);
    const Stored s = stored(d, "none");
    EXPECT_EQ(s.size, 0);
    EXPECT_EQ(s.text, "");
    expect_failed(decode(d.array("none")), "size 0");
}

TEST(BinaryData, TextLengthIsComputedWithoutWrapping)
{
    struct Case {
        kiv_atom_long size, chars;
    } cases[] = {{-5, 0}, {0, 0}, {1, 2}, {2, 3}, {3, 4}, {4, 6}, {268435456, 357913942},
                 {300000000, 400000000}, {2147483647, 2863311530}};
    for (const Case &c : cases)
        EXPECT_EQ(kiv_binarydata_textlength(c.size), c.chars) << c.size;
}

// A megabyte of random bytes, and every short size, come back byte for byte,
// and the text is the toolkit's own after its "N." prefix. A block with its
// full text decodes whatever the zero-fill cap.
TEST(BinaryData, RoundTripsAndMatchesTheToolkitText)
{
    kivtest::ensure_kernel();
    const kiv_atom_long cap = kiv_binarydata_zerofill_cap();
    kiv_binarydata_set_zerofill_cap(0);
    for (size_t n : {size_t(1), size_t(2), size_t(3), size_t(5), size_t(8), size_t(63), size_t(1) << 20}) {
        const Bytes bytes = random_bytes(n, unsigned(n));
        Dict d;
        ASSERT_EQ(binarydata_appendtodictionary(bytes.data(), kiv_int32(n), gensym("b"), gensym("raw"), d.d), 0);
        const Decoded r = decode(d.array("b"));
        ASSERT_EQ(r.err, 0) << n;
        EXPECT_TRUE(r.bytes == bytes) << n;

        char *peer = kiv_binarydata_test_toolkit_encode(bytes.data(), kiv_atom_long(n), nullptr);
        ASSERT_NE(peer, nullptr);
        EXPECT_EQ(std::to_string(n) + "." + stored(d, "b").text, peer) << n;
        sysmem_freeptr(peer);
    }
    kiv_binarydata_set_zerofill_cap(cap);
}

TEST(BinaryData, FailuresLeaveNullOutsAndNoBlock)
{
    kivtest::ensure_kernel();
    kiv_dictionary *other = dictionary_new();
    kiv_atom dict_atom;
    atom_setobj(&dict_atom, other);
    kiv_atom null_obj;
    atom_setobj(&null_obj, nullptr);
    struct Case {
        const char *what;
        Array array;
    } cases[] = {
        {"an equals sign", Array(3, "gI=X")},
        {"a blank", Array(3, "gI X")},
        {"a bad character past the size", Array(1, "+C..=")},
        {"bytes outside the alphabet", Array(2, "\xC3\xA9\xC3")},
        {"two atoms", Array(3, "gI1X", 2)},
        {"size 0", Array(0, "gI1X")},
        {"size -1", Array(-1, "gI1X")},
        {"a whole number at atom 2", Array(std::vector<kiv_atom>{L(3), S("t"), L(5)})},
        {"a null object at atom 2", Array(std::vector<kiv_atom>{L(3), S("t"), null_obj})},
        {"no string at atom 2", Array(std::vector<kiv_atom>{L(3), S("t"), dict_atom})},
    };
    for (const Case &c : cases) {
        const kiv_atom_long blocks = sysmem_blockcount();
        expect_failed(decode(c.array.a), c.what);
        EXPECT_EQ(sysmem_blockcount(), blocks) << c.what;
    }
    // the null-argument check comes first and leaves the outs alone
    kiv_int32 size = 9;
    kiv_symbol *type = gensym("kept");
    EXPECT_EQ(atomarray_decodebinarydata(nullptr, nullptr, &size, &type), -1);
    EXPECT_EQ(size, 9);
    EXPECT_EQ(type, gensym("kept"));
    object_free(other);
}

// Characters past the size are checked but not used; a text shorter than the
// size leaves the rest zero, up to the cap when the text cannot carry it.
TEST(BinaryData, ShortAndLongTexts)
{
    kivtest::ensure_kernel();
    struct Case {
        kiv_atom_long size;
        const char *text;
        Bytes bytes;
    } cases[] = {
        {1, "+C+C+C", {0xFF}},
        {2, "gI1X", {0x61, 0x62}},
        {10, "gI", {0x61, 0x02, 0, 0, 0, 0, 0, 0, 0, 0}},
        {3, "", {0, 0, 0}},
    };
    for (const Case &c : cases) {
        Array a(c.size, c.text);
        const Decoded r = decode(a.a);
        EXPECT_EQ(r.err, 0) << c.text;
        EXPECT_EQ(r.bytes, c.bytes) << c.text;
        EXPECT_EQ(r.size, kiv_int32(c.size));
    }
    const kiv_atom_long cap = kiv_binarydata_zerofill_cap();
    kiv_binarydata_set_zerofill_cap(9);
    Array ten(10, "gI");
    expect_failed(decode(ten.a), "10 bytes over a cap of 9");
    Array nine(9, "gI");
    EXPECT_EQ(decode(nine.a).err, 0);
    kiv_binarydata_set_zerofill_cap(cap);
}

// Sizes that the text cannot carry fail before anything large is asked for.
TEST(BinaryData, HostileSizesAllocateNothing)
{
    kivtest::ensure_kernel();
    EXPECT_EQ(kiv_binarydata_zerofill_cap(), kiv_atom_long(256) << 20);
    struct Case {
        kiv_atom_long size;
        const char *text;
    } cases[] = {
        {kiv_atom_long(1) << 40, "gI1X"},
        {kiv_atom_long(1) << 31, "gI"},
        {kiv_atom_long(1) << 30, "gI"},
        {(kiv_atom_long(256) << 20) + 1, "A"},
    };
    for (const Case &c : cases) {
        Array a(c.size, c.text);
        Requests counted;
        expect_failed(decode(a.a), std::to_string(c.size));
        EXPECT_EQ(Requests::large.load(), 0) << c.size;
    }
    // (the count sees a block that is made)
    Array two_mib(2 << 20, "");
    Requests counted;
    EXPECT_EQ(decode(two_mib.a).bytes.size(), size_t(2) << 20);
    EXPECT_EQ(Requests::large.load(), 1);
}

TEST(BinaryData, BadSizesStoreNothing)
{
    kivtest::ensure_kernel();
    const unsigned char bytes[] = {1, 2, 3};
    Dict d;
    EXPECT_EQ(binarydata_appendtodictionary(bytes, -2, gensym("k"), gensym("t"), d.d), -1);
    EXPECT_EQ(binarydata_appendtodictionary(nullptr, 3, gensym("k"), gensym("t"), d.d), -1);
    EXPECT_EQ(dictionary_getentrycount(d.d), 0);
    // no dictionary or key: nothing stored, nothing left behind
    const kiv_atom_long blocks = sysmem_blockcount();
    EXPECT_EQ(binarydata_appendtodictionary(bytes, 3, gensym("k"), gensym("t"), nullptr), 0);
    EXPECT_EQ(binarydata_appendtodictionary(bytes, 3, nullptr, gensym("t"), d.d), 0);
    EXPECT_EQ(sysmem_blockcount(), blocks);
    // a null type is stored as the empty symbol
    EXPECT_EQ(binarydata_appendtodictionary(bytes, 3, gensym("k"), nullptr, d.d), 0);
    EXPECT_EQ(stored(d, "k").type, "");
}

TEST(BinaryData, SecondAppendReplacesTheFirst)
{
    kivtest::ensure_kernel();
    const Bytes first = {1, 2, 3, 4}, second = random_bytes(100, 7);
    auto run = [&] {
        Dict d;
        dictionary_appendlong(d.d, gensym("before"), 1);
        ASSERT_EQ(binarydata_appendtodictionary(first.data(), 4, gensym("s"), gensym("a"), d.d), 0);
        dictionary_appendlong(d.d, gensym("after"), 2);
        ASSERT_EQ(binarydata_appendtodictionary(second.data(), 100, gensym("s"), gensym("b"), d.d), 0);
        EXPECT_EQ(dictionary_getentrycount(d.d), 3);
        const Decoded r = decode(d.array("s"));
        EXPECT_EQ(r.err, 0);
        EXPECT_EQ(r.bytes, second);
        EXPECT_EQ(r.type, gensym("b"));
        // a cloned dictionary carries its own copy
        kiv_dictionary *copy = dictionary_clone(d.d);
        void *a = nullptr;
        dictionary_getatomarray(copy, gensym("s"), &a);
        EXPECT_EQ(decode(static_cast<kiv_atomarray *>(a)).bytes, second);
        object_free(copy);
    };
    run(); // once first: what the calls make once for the process is not counted
    const kiv_atom_long blocks = sysmem_blockcount();
    run();
    // the replaced entry, its string and the dictionary are all freed
    EXPECT_EQ(sysmem_blockcount(), blocks);
}

// The "N." form: the prefix is refused before a byte is asked for unless it
// is 1 to 10 digits that the text after the stop can nearly carry.
TEST(BinaryData, PrefixedTexts)
{
    kivtest::ensure_kernel();
    struct Case {
        const char *text;
        bool ok;
        Bytes bytes;
    } cases[] = {
        {"3.gI1X", true, {0x61, 0x62, 0x63}},
        {"0.", true, {}},
        {"1.+C", true, {0xFF}},
        {"4.AA", true, {0x41, 0, 0, 0}}, // floor(6 * 2 / 8) + 3 bytes: the rest zero
        {"0003.gI1X", true, {0x61, 0x62, 0x63}},
        {"5.AA", false, {}},
        {"-1.AAAA", false, {}},
        {"+3.AAAA", false, {}},
        {"3000000000.AA", false, {}},
        {"99999999999.A", false, {}},
        {" 3.gI1X", false, {}},
        {"3gI1X", false, {}},
        {".gI1X", false, {}},
        {"3.gI=X", false, {}},
        {"", false, {}},
    };
    for (const Case &c : cases) {
        unsigned char *data = reinterpret_cast<unsigned char *>(1);
        kiv_atom_long size = -3;
        kiv_err err;
        long asked;
        {
            Requests counted;
            err = kiv_binarydata_decode_prefixed(c.text, kiv_atom_long(std::strlen(c.text)), &data, &size);
            asked = Requests::large.load();
        }
        EXPECT_EQ(asked, 0) << c.text;
        if (!c.ok) {
            EXPECT_EQ(err, -1) << c.text;
            EXPECT_EQ(data, nullptr);
            EXPECT_EQ(size, 0);
            continue;
        }
        ASSERT_EQ(err, 0) << c.text;
        EXPECT_EQ(Bytes(data, data + size), c.bytes) << c.text;
        sysmem_freeptr(data);
        // the toolkit reads the same bytes from the same text
        unsigned char *peer = nullptr;
        kiv_atom_long peer_size = -1;
        if (kiv_binarydata_test_toolkit_decode(c.text, &peer, &peer_size) == 0) {
            EXPECT_EQ(Bytes(peer, peer + peer_size), c.bytes) << c.text;
        }
        sysmem_freeptr(peer);
    }
    // the parser alone refuses them too
    for (const char *text : {"-1.AAAA", "+3.AAAA", "3000000000.AA", "99999999999.A"}) {
        kiv_atom_long n = 0, start = 0;
        EXPECT_EQ(kiv_binarydata_parse_prefix(text, kiv_atom_long(std::strlen(text)), &n, &start), -1);
        EXPECT_EQ(n, 0);
    }
}

TEST(BinaryData, PrefixedWriterRoundTrips)
{
    kivtest::ensure_kernel();
    for (size_t n : {size_t(0), size_t(1), size_t(2), size_t(3), size_t(1000), size_t(1234567)}) {
        const Bytes bytes = random_bytes(n, unsigned(n) + 11);
        kiv_atom_long len = 0;
        char *text = kiv_binarydata_encode_prefixed(bytes.data(), kiv_atom_long(n), &len);
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(kiv_atom_long(std::strlen(text)), len);
        char *peer = kiv_binarydata_test_toolkit_encode(bytes.data(), kiv_atom_long(n), nullptr);
        EXPECT_STREQ(text, peer) << n;
        sysmem_freeptr(peer);
        unsigned char *back = nullptr;
        kiv_atom_long size = -1;
        ASSERT_EQ(kiv_binarydata_decode_prefixed(text, len, &back, &size), 0);
        EXPECT_TRUE(Bytes(back, back + size) == bytes) << n;
        sysmem_freeptr(back);
        sysmem_freeptr(text);
    }
    EXPECT_EQ(kiv_binarydata_encode_prefixed(nullptr, 2, nullptr), nullptr);
    EXPECT_EQ(kiv_binarydata_encode_prefixed(nullptr, -1, nullptr), nullptr);
}

} // namespace
