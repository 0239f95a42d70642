// Colours: packing, hex text, interface colours, the arithmetic at 8-bit
// precision, atoms, and the colour attributes with their setters.
#include <gtest/gtest.h>

#include <kiv/kiv_atom.h>
#include <kiv/kiv_attr.h>
#include <kiv/kiv_class.h>
#include <kiv/kiv_dictionary.h>
#include <kiv/kiv_jgraphics.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_path.h>
#include <kiv/kiv_style.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_sysmem.h>

#include "graphics/colours/jcolor.h"
#include "ui/menus/interface.h"
#include "graphics/colours/jrgba_internal.h"
#include "kiv_test_atoms.h"
#include "kiv_test_env.h"

#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>
#include <string>

namespace {

// The packed word holds alpha in its top byte, then red, green and blue, so opaque red packs to
// 0xFFFF0000. The expected constants in the tests below are written in that order, while the
// arguments here come as red, green, blue, alpha.
kiv_uint32 pack(double r, double g, double b, double a)
{
    kiv_uint32 c = 0;
    jrgba_components_to_colour(&c, r, g, b, a);
    return c;
}

// Each channel as a byte.
struct Bytes {
    // Plain ints rather than bytes, so a component outside 0 to 1 shows up as it is (1.2 becomes
    // 306) instead of wrapping into a value that looks valid.
    int r, g, b, a;
    bool operator==(const Bytes &o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
};

// Rounds to the nearest step, with halves going away from zero: 0.5 * 255 = 127.5 gives 128, while
// a stored 127/255 gives 127. That difference lets the tests tell a rounded result from a
// truncated one.
Bytes bytes(const kiv_jrgba &c)
{
    auto byte = [](double v) { return int(std::lround(v * 255.0)); };
    return {byte(c.red), byte(c.green), byte(c.blue), byte(c.alpha)};
}

// gtest finds this operator when an EXPECT_EQ on two Bytes fails, and prints the four channels
// instead of raw memory.
std::ostream &operator<<(std::ostream &os, const Bytes &b)
{
    return os << "(" << b.r << "," << b.g << "," << b.b << "," << b.a << ")";
}

// True when v is a whole number of 255ths. The small tolerance absorbs the floating-point error of
// dividing by 255 and multiplying back.
bool on_byte_grid(double v)
{
    return std::fabs(v * 255.0 - std::round(v * 255.0)) < 1e-9;
}

TEST(Colour, PackingLimitsAndRounds)
{
    // Components are limited to 0..1, multiplied by 255 and rounded with halves going up. In the
    // last row red is 2, green 63.75 becomes 64 (0x40), blue 191.25 becomes 191 (0xBF) and alpha
    // 0.5 becomes 1. NaN packs as 0, and an infinite or huge positive value as 0xFF.
    struct Case {
        double r, g, b, a;
        kiv_uint32 packed;
    } cases[] = {
        {1.2, -0.5, 0.5, 1, 0xFFFF0080},
        {0, 0, 0, 0, 0x00000000},
        {1, 1, 1, 1, 0xFFFFFFFF},
        {0.5, 0.5, 0.5, 0.5, 0x80808080},
        {std::nan(""), 1e300, -1e300, std::numeric_limits<double>::infinity(), 0xFF00FF00},
        {2.0 / 255.0, 0.25, 0.75, 1.0 / 510.0, 0x010240BF},
    };
    for (const Case &c : cases)
        EXPECT_EQ(pack(c.r, c.g, c.b, c.a), c.packed) << std::hex << c.packed;

    kiv_jrgba c;
    // Unpacking divides each byte by 255, so 0x80 becomes exactly 128/255 and not 0.5. Packing
    // that value again gives 128, which makes the trip from packed to components and back
    // lossless.
    jrgba_frompacked(&c, 0x80FF0000);
    EXPECT_EQ(c.red, 1.0);
    EXPECT_EQ(c.green, 0.0);
    EXPECT_EQ(c.blue, 0.0);
    EXPECT_EQ(c.alpha, 128.0 / 255.0);
    kiv_uint32 back = 0;
    EXPECT_EQ(*jrgba_to_colour(&back, &c), 0x80FF0000u);
}

TEST(Colour, HexTextLeavesAlphaOut)
{
    // Hex text rounds like the packing: 0.5 gives 80, and 0.0392 * 255 = 9.996 gives 0A. The alpha
    // of 0.25 leaves no digits behind, and the second argument, 0 here and 99 below, does not
    // change the form of the text.
    const kiv_jrgba c = {1, 0.5, 0, 0.25};
    EXPECT_STREQ(jrgba_to_hexstring(&c, 0), "FF8000");
    const kiv_jrgba d = {0.0392, 0.6, 1, 1};
    EXPECT_STREQ(jrgba_to_hexstring(&d, 99), "0A99FF");
}

TEST(Colour, SetCopyCompareAndAtoms)
{
    kiv_jrgba a, b;
    jrgba_set(&a, 0.1, 0.2, 0.3, 0.4);
    jrgba_copy(&b, &a);
    EXPECT_EQ(jrgba_compare(&a, &b), 1);
    // The comparison is exact, with no tolerance: adding 1e-15 to 0.3 changes the stored double,
    // and that is enough for a result of 0. A result of 1 means equal, the reverse of strcmp.
    b.blue += 1e-15;
    EXPECT_EQ(jrgba_compare(&a, &b), 0);
    EXPECT_EQ(jrgba_compare(&a, nullptr), 0);
    jrgba_copy(nullptr, &a); // ignored

    kiv_atom av[4];
    EXPECT_EQ(jrgba_to_atoms(&a, av), 0);
    for (const kiv_atom &x : av)
        EXPECT_EQ(x.type, KIV_A_FLOAT);
    // Nines mark the output, so a refused call that still wrote something would show. Two atoms
    // are too few and give -1; three set the colour and make alpha 1; a fourth supplies alpha. The
    // components come back exactly as they went in.
    kiv_jrgba c = {9, 9, 9, 9};
    EXPECT_EQ(atoms_to_jrgba(2, av, &c), -1);
    EXPECT_EQ(c.red, 9.0); // nothing written
    EXPECT_EQ(atoms_to_jrgba(3, av, &c), 0);
    EXPECT_EQ(c.blue, 0.3);
    EXPECT_EQ(c.alpha, 1.0);
    EXPECT_EQ(atoms_to_jrgba(4, av, &c), 0);
    EXPECT_EQ(c.alpha, 0.4);
}

namespace {

// The program's own interface file read once, as start-up reads it.
void ensure_interface()
{
    kivtest::ensure_kernel();
    // Set before the work starts, so a failure further down is not retried by the next test. The
    // ASSERT macros leave only this function, and the calling test carries on, which is why
    // callers check their lookups again.
    static bool done = false;
    if (done)
        return;
    done = true;
    // the file's "styledefaults" set the default style's fill: the other
    // tests of the program read the built-in one, so it is put back
    kiv_style *style = style_default_get();
    kiv_symbol *fill = gensym("bgfillcolor");
    kiv_atom_long ac = 0;
    kiv_atom *av = nullptr;
    kiv_dictionary *kept = nullptr;
    // The built-in fill has to be cloned before the interface file is loaded, since loading
    // replaces it. The clone is taken only when the value is a single object atom; otherwise kept
    // stays null and the assertion after the load reports it.
    if (style_getvalue(style, fill, fill, gensym("default"), &ac, &av, nullptr) == 0 && ac == 1 &&
        atom_gettype(av) == KIV_A_OBJ)
        kept = dictionary_clone(static_cast<kiv_dictionary *>(atom_getobj(av)));
    // The atom array may go now, because the dictionary it pointed to has already been cloned.
    sysmem_freeptr(av);
    short folder = 0;
    char name[KIV_FILENAME_MAX];
    // Splits the full path into a folder id and a bare file name, the pair the interface loader
    // works from.
    ASSERT_EQ(path_frompathname(KIV_RESOURCES_DIR "/interfaces/kivinterface.json", &folder, name), 0);
    ASSERT_EQ(jmenu_interface_fromfile("kivinterface.json", folder), 0);
    ASSERT_NE(kept, nullptr);
    kiv_atom a;
    atom_setobj(&a, kept);
    style_setvalueof(style, fill, gensym("default"), 1, &a);
    freeobject(kept);
}

} // namespace

TEST(Colour, InterfacePackingTruncatesUnclamped)
{
    ensure_interface();
    kiv_symbol *name = gensym("menu_text");
    kiv_jcolor *e = jcolor_lookupentry(name);
    ASSERT_NE(e, nullptr);
    // The entry belongs to the table shared by the whole test program, so its colours and flags
    // are saved here and put back below. The checks in between are EXPECTs, which do not leave the
    // test; an ASSERT among them could skip the restoring.
    const kiv_jrgba on = e->oncolor, off = e->offcolor;
    const kiv_uint32 flags = e->flags;
    // The entry's setter limits components; the packing itself does not:
    // red 1.2 -> 306 keeps its low byte 50; 0.999 -> 254 (truncated, not
    // rounded); -0.5 -> -127 keeps 129; alpha 0.5 -> trunc(127.998) = 127.
    e->oncolor = {1.2, 0.999, -0.5, 0.5};
    e->offcolor = {0, 0, 1, 1};
    // With flags at 0 the entry has two colours: the pair call writes both and returns the second,
    // here opaque blue from offcolor. With flags at 1, further down, it writes and returns the
    // first.
    e->flags = 0;
    kiv_uint32 out = 0, first = 0, second = 0;
    EXPECT_EQ(jcolor_getpackedcolour(name, &out), 0x7F32FE81u);
    EXPECT_EQ(out, 0x7F32FE81u);
    EXPECT_EQ(jcolor_getargbpair(name, &first, &second), 0xFF0000FFu);
    EXPECT_EQ(first, 0x7F32FE81u);
    EXPECT_EQ(second, 0xFF0000FFu);
    // Alpha at 0 and at 1 are the ends of the range, not scaled.
    e->oncolor = {0.5, 0, 1, 0};
    // Red 0.5 * 255 = 127.5 truncates to 0x7F, where the ordinary packing would round to 0x80. The
    // output pointer may be null, in which case the return value alone carries the colour.
    EXPECT_EQ(jcolor_getpackedcolour(name, nullptr), 0x007F00FFu);
    e->oncolor = {0.5, 0, 1, 1};
    EXPECT_EQ(jcolor_getpackedcolour(name, nullptr), 0xFF7F00FFu);
    // A single-coloured entry writes only the first.
    e->oncolor = {std::nan(""), 1e300, 0, 2};
    e->flags = 1;
    // A marker value: if the pair call wrote a second colour for this entry, the last check of the
    // block would no longer find it.
    second = 0x12345678;
    EXPECT_EQ(jcolor_getargbpair(name, &first, &second), first);
    // Green 1e300 saturates at the largest 64-bit integer, whose low byte is 0xFF. Red is NaN and
    // becomes 0, and alpha 2 counts as the top of its range, so the whole word is 0xFF00FF00.
    EXPECT_EQ(first, 0xFF000000u | ((kiv_uint32(INT64_MAX) & 0xff) << 8));
    EXPECT_EQ(second, 0x12345678u);
    e->oncolor = on;
    e->offcolor = off;
    e->flags = flags;

    // An unknown name returns 0 and leaves the output alone, so a caller that reads just the
    // output keeps its old value. The return value by itself cannot tell a missing entry from one
    // that packs to 0.
    out = 0xDEADBEEF;
    EXPECT_EQ(jcolor_getpackedcolour(gensym("no_such_colour_here"), &out), 0u);
    EXPECT_EQ(out, 0xDEADBEEFu);
    EXPECT_EQ(jcolor_getargbpair(gensym("no_such_colour_here"), &first, &second), 0u);
}

// The interface-colour lookup on the program's own table.
TEST(Colour, InterfaceColourLookupContract)
{
    ensure_interface();
    kiv_jcolor *a = jcolor_lookupentry(gensym("patcher_outlet"));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a, jcolor_lookupentry(gensym("patcher_outlet"))); // entries stay put
    EXPECT_GE(a->oncolor.alpha, 0.0);
    EXPECT_EQ(jcolor_lookupentry(gensym("not_an_interface_colour")), nullptr);
    EXPECT_EQ(jcolor_lookupentry(nullptr), nullptr);
    kiv_uint32 out = 1;
    EXPECT_EQ(jcolor_getpackedcolour(gensym("not_an_interface_colour"), nullptr), 0u); // transparent black
    EXPECT_EQ(out, 1u);
}

TEST(Colour, ArithmeticWorksAtEightBits)
{
    const kiv_jrgba white = {1, 1, 1, 1}, black = {0, 0, 0, 1};
    kiv_jrgba out;
    // An amount of 1.0 takes white down to 127, and the brighter call below lifts black to the
    // same 127. Both halve the range with truncation, as rounding 127.5 would give 128. Alpha
    // stays at 255.
    jgraphics_jrgba_darker(&out, &white, 1.0);
    EXPECT_EQ(bytes(out), (Bytes{127, 127, 127, 255}));
    jgraphics_jrgba_brighter(&out, &black, 1.0);
    EXPECT_EQ(bytes(out), (Bytes{127, 127, 127, 255}));
    // Negative and huge amounts stay within a byte.
    jgraphics_jrgba_darker(&out, &white, -0.5);
    EXPECT_EQ(bytes(out), (Bytes{255, 255, 255, 255}));
    jgraphics_jrgba_brighter(&out, &black, -0.75);
    EXPECT_EQ(bytes(out), (Bytes{0, 0, 0, 255}));
    // No result is fixed for these three amounts; the calls just have to return.
    jgraphics_jrgba_darker(&out, &white, -1.0);
    jgraphics_jrgba_darker(&out, &white, std::nan(""));
    jgraphics_jrgba_brighter(&out, &white, 1e300);

    kiv_jrgba c = {0.3, 0.6, 0.9, 0.5};
    kiv_jrgba before = c;
    jgraphics_jrgba_set_brightness(&c, 0); // darker by 0: 8-bit rounding only
    // Compared as bytes because the result has been put on the 8-bit grid and need not equal the
    // starting doubles exactly.
    EXPECT_EQ(bytes(c), bytes(before));
    jgraphics_jrgba_set_brightness(&c, 1.0);
    EXPECT_GT(c.red, before.red);
    // The function changes the colour in place, so the start value is restored before the opposite
    // direction is tried. Positive amounts brighten and negative ones darken.
    c = before;
    jgraphics_jrgba_set_brightness(&c, -1.0);
    EXPECT_LT(c.red, before.red);
    EXPECT_EQ(bytes(c).a, 128); // alpha kept

    const kiv_jrgba red = {1, 0, 0, 1}, blue = {0, 0, 1, 1};
    // The position is limited to 0..1: -1 gives the first colour and 2 the second. NaN falls back
    // to the first colour.
    jgraphics_jrgba_interpolate(&out, &red, &blue, -1);
    EXPECT_EQ(bytes(out), (Bytes{255, 0, 0, 255}));
    jgraphics_jrgba_interpolate(&out, &red, &blue, 2);
    EXPECT_EQ(bytes(out), (Bytes{0, 0, 255, 255}));
    jgraphics_jrgba_interpolate(&out, &red, &blue, std::nan(""));
    EXPECT_EQ(bytes(out), (Bytes{255, 0, 0, 255}));
    jgraphics_jrgba_interpolate(&out, &red, &blue, 0.5);
    // The midpoint 127.5 has no byte of its own, so 127 and 128 are both accepted.
    EXPECT_NEAR(bytes(out).r, 127.5, 1);
    EXPECT_NEAR(bytes(out).b, 127.5, 1);
    EXPECT_EQ(bytes(out).a, 255);

    const kiv_jrgba clear = {0.2, 0.4, 0.6, 0};
    jgraphics_jrgba_overlay(&out, &clear, &blue); // a transparent base gives the top
    EXPECT_EQ(bytes(out), (Bytes{0, 0, 255, 255}));
    const kiv_jrgba halfwhite = {1, 1, 1, 0.5};
    // Half-transparent white over opaque black mixes to about 0.5 in each colour channel and stays
    // opaque. The tolerance of two 8-bit steps leaves room for rounding inside the overlay.
    jgraphics_jrgba_overlay(&out, &black, &halfwhite);
    EXPECT_EQ(bytes(out).a, 255);
    EXPECT_NEAR(out.red, 0.5, 2.0 / 255);

    // Out and in may be the same colour; every result is on the 8-bit grid.
    c = {0.123, 0.456, 0.789, 0.321};
    // The output is also the base, so the overlay must have read its inputs before it writes a
    // result. The starting components lie off the 8-bit grid, so values passed through unchanged
    // would fail the check below.
    jgraphics_jrgba_overlay(&c, &c, &halfwhite);
    for (double v : {c.red, c.green, c.blue, c.alpha})
        EXPECT_TRUE(on_byte_grid(v)) << v;
}

TEST(Colour, Contrasting)
{
    const kiv_jrgba white = {1, 1, 1, 1}, black = {0, 0, 0, 1}, yellow = {1, 1, 0, 1};
    kiv_jrgba out;
    jgraphics_jrgba_contrasting(&out, &white, 1.0); // bright: overlaid with black
    EXPECT_EQ(bytes(out), (Bytes{0, 0, 0, 255}));
    jgraphics_jrgba_contrasting(&out, &black, 1.0);
    EXPECT_EQ(bytes(out), (Bytes{255, 255, 255, 255}));
    jgraphics_jrgba_contrasting(&out, &white, 0.0); // the toolkit's overlay loses a step here
    EXPECT_EQ(bytes(out), (Bytes{254, 254, 254, 255}));
    // Yellow counts as bright although its blue is 0, so it is overlaid with black. Half-strength
    // black over a red of 1 leaves about 0.5, hence the bounds of 0.4 and 0.6.
    jgraphics_jrgba_contrasting(&out, &yellow, 0.5);
    EXPECT_LT(out.red, 0.6);
    EXPECT_GT(out.red, 0.4);
    jgraphics_jrgba_contrasting(&out, &yellow, std::nan(""));

    // Against white and black the answer lies between them.
    jgraphics_jrgba_contrastwith(&out, &white, &black);
    double h, s, b;
    jgraphics_jrgba_gethsb(&out, &h, &s, &b);
    EXPECT_GT(b, 0.2);
    EXPECT_LT(b, 0.8);
}

TEST(Colour, HsbRoundTrips)
{
    // Hue, saturation and brightness all run from 0 to 1, with 1/3 as green and 2/3 as blue. The
    // last case is a grey.
    struct Case {
        double h, s, b;
    } cases[] = {{0, 1, 1}, {1.0 / 3, 1, 1}, {2.0 / 3, 1, 0.5}, {0.1, 0.5, 0.8}, {0.75, 0.25, 0.9}, {0, 0, 0.4}};
    for (const Case &c : cases) {
        kiv_jrgba col;
        jgraphics_jrgba_fromhsb(&col, c.h, c.s, c.b, 1.0);
        EXPECT_EQ(bytes(col).a, 255);
        double h, s, b;
        jgraphics_jrgba_gethsb(&col, &h, &s, &b);
        // A grey has no hue of its own, so the hue read back is checked for coloured cases alone.
        if (c.s > 0) {
            EXPECT_NEAR(h, c.h, 0.01) << c.h;
        }
        EXPECT_NEAR(s, c.s, 0.01) << c.h;
        EXPECT_NEAR(b, c.b, 0.01) << c.h;
        kiv_jrgba again;
        // The components may drift by up to 0.01 through the 8-bit steps, but building a colour
        // from the values just read must give the same bytes, so repeated trips do not wander.
        jgraphics_jrgba_fromhsb(&again, h, s, b, 1.0);
        EXPECT_EQ(bytes(again), bytes(col));
    }
    kiv_jrgba col;
    jgraphics_jrgba_fromhsb(&col, 0, 1, 1, 0.5); // the float-alpha rule truncates
    EXPECT_EQ(bytes(col), (Bytes{255, 0, 0, 127}));
    jgraphics_jrgba_fromhsb(&col, std::nan(""), 1e300, -1e300, std::nan(""));
}

// ---- attributes ----

struct Swatch {
    // The object header has to stay first, because the same pointer serves as a Swatch and as the
    // object handed to the attribute calls.
    kiv_object ob;
    double rgba[4];  // four float64 values (colour attributes have a fixed count)
    double guard;    // follows the colour; must never be written
    double level;    // a single float64
    double longer[6]; // six values
    kiv_int32 small[2]; // two 32-bit values
    // Registered as the count field of "small", so a setter that wrongly accepted four values
    // could change it along with the array. The test expects it to stay 0.
    kiv_int32 smallcount;
    double styled[4]; // written through the alias
};

kiv_symbol *S(const char *s)
{
    return gensym(s);
}

kiv_class *swatch_class()
{
    // The lambda runs on the first call alone, so the class is built and registered once and later
    // fixtures share it.
    static kiv_class *c = [] {
        kiv_class *k = class_new("graphics_test_swatch", nullptr, nullptr, sizeof(Swatch), nullptr, 0);
        class_addattr(k, attr_offset_array_new("rgba", S("float64"), 4, 0, nullptr,
                                               reinterpret_cast<kiv_method>(jgraphics_attr_setrgba),
                                               0, offsetof(Swatch, rgba)));
        // Uses the four-value colour setter on room for a single double. Accepting the call would
        // write 32 bytes at an 8-byte field and run into the members after it.
        class_addattr(k, attr_offset_new("level", S("float64"), 0, nullptr,
                                         reinterpret_cast<kiv_method>(jgraphics_attr_setrgba),
                                         offsetof(Swatch, level)));
        class_addattr(k, attr_offset_array_new("longer", S("float64"), 6, 0, nullptr, nullptr,
                                               0, offsetof(Swatch, longer)));
        class_addattr(k, attr_offset_array_new("small", S("long"), 2, 0, nullptr,
                                               reinterpret_cast<kiv_method>(jgraphics_attr_setrgba),
                                               offsetof(Swatch, smallcount), offsetof(Swatch, small)));
        class_addattr(k, attr_offset_array_new("styled", S("float64"), 4, 0, nullptr, nullptr,
                                               0, offsetof(Swatch, styled)));
        class_attr_addattr_parse(k, "styled", "style", S("long"), 0, "1");
        // Shares its storage with "rgba" but goes through the setter that takes whole numbers from
        // 0 to 255, so its results are read from the rgba field.
        class_addattr(k, attr_offset_array_new("legacy", S("float64"), 4, 0, nullptr,
                                               reinterpret_cast<kiv_method>(jgraphics_attr_setrgb_alias),
                                               0, offsetof(Swatch, rgba)));
        // The offset points at rgba while the alias names "styled". The two places differ so that
        // a test can see which one was written.
        class_addattr(k, attr_offset_array_new("aliased", S("float64"), 4, 0, nullptr,
                                               reinterpret_cast<kiv_method>(jgraphics_attr_setrgba),
                                               0, offsetof(Swatch, rgba)));
        class_attr_addattr_parse(k, "aliased", "alias", S("symbol"), 0, "styled");
        class_addattr(k, attr_offset_array_new("legacystyled", S("float64"), 4, 0, nullptr,
                                               reinterpret_cast<kiv_method>(jgraphics_attr_setrgb_alias),
                                               0, offsetof(Swatch, rgba)));
        class_attr_addattr_parse(k, "legacystyled", "stylealias", S("symbol"), 0, "styled");
        class_register(S("nobox"), k);
        return k;
    }();
    return c;
}

constexpr auto F = kivtest::atom_float;
constexpr auto L = kivtest::atom_long;

class ColourAttr : public ::testing::Test {
protected:
    // Each test gets a fresh object. Only guard is filled in here; the tests expect untouched
    // fields such as small, smallcount and rgba to read 0, so they depend on the object starting
    // out zeroed.
    void SetUp() override
    {
        kivtest::ensure_kernel();
        x = static_cast<Swatch *>(object_alloc(swatch_class()));
        ASSERT_NE(x, nullptr);
        x->guard = 42;
    }
    void TearDown() override { object_free(x); }
    kiv_err set(const char *name, std::initializer_list<kiv_atom> atoms)
    {
        // The attribute call takes a non-const atom pointer, hence the cast. The list's atoms live
        // until the call returns.
        return object_attr_setvalueof(x, S(name), kiv_atom_long(atoms.size()), const_cast<kiv_atom *>(atoms.begin()));
    }
    Swatch *x = nullptr;
};

TEST_F(ColourAttr, SetAndGetFourValues)
{
    const kiv_jrgba c = {0.1, 0.2, 0.3, 0.4};
    EXPECT_EQ(object_attr_setjrgba(x, S("rgba"), &c), 0);
    EXPECT_EQ(x->rgba[2], 0.3);
    kiv_jrgba back;
    EXPECT_EQ(object_attr_getjrgba(x, S("rgba"), &back), 0);
    EXPECT_EQ(jrgba_compare(&c, &back), 1);
    // Sevens mark the output: a failed lookup must return an error and leave the caller's colour
    // as it was.
    kiv_jrgba untouched = {7, 7, 7, 7};
    EXPECT_NE(object_attr_getjrgba(x, S("nosuchattr"), &untouched), 0);
    EXPECT_EQ(untouched.red, 7.0);
}

TEST_F(ColourAttr, GetPadsShortValuesAndReadsOnlyFourOfLongerOnes)
{
    x->level = 0.5;
    kiv_jrgba c;
    // A single value becomes red; green and blue are filled with 0 and alpha with 1, so a short
    // attribute reads as an opaque colour.
    EXPECT_EQ(object_attr_getjrgba(x, S("level"), &c), 0);
    EXPECT_EQ(c.red, 0.5);
    EXPECT_EQ(c.green, 0.0);
    EXPECT_EQ(c.blue, 0.0);
    EXPECT_EQ(c.alpha, 1.0);
    // Fills in 0.1 to 0.6, so alpha must be the fourth value, 0.4, and the last two are ignored.
    // The values are computed products, hence the comparison with a small tolerance.
    for (int i = 0; i < 6; i++)
        x->longer[i] = 0.1 * (i + 1);
    EXPECT_EQ(object_attr_getjrgba(x, S("longer"), &c), 0);
    EXPECT_DOUBLE_EQ(c.red, 0.1);
    EXPECT_DOUBLE_EQ(c.alpha, 0.4);
}

TEST_F(ColourAttr, SetRgbaStoresUnclampedAndFillsMissingValues)
{
    // Values outside 0..1 are stored as given; limiting happens later, when a colour is packed.
    // The two missing values become blue 0 and alpha 1, and guard shows that nothing was written
    // past the fourth double.
    EXPECT_EQ(set("rgba", {F(1.5), F(-0.25)}), 0);
    EXPECT_EQ(x->rgba[0], 1.5);
    EXPECT_EQ(x->rgba[1], -0.25);
    EXPECT_EQ(x->rgba[2], 0.0);
    EXPECT_EQ(x->rgba[3], 1.0);
    EXPECT_EQ(x->guard, 42.0);
}

TEST_F(ColourAttr, SetRgbaRefusesAnAttributeTooSmallForFourDoubles)
{
    x->level = 0.75;
    set("level", {F(0.1), F(0.2), F(0.3), F(0.4)});
    EXPECT_EQ(x->level, 0.75);
    set("small", {F(0.1), F(0.2), F(0.3), F(0.4)});
    EXPECT_EQ(x->small[0], 0);
    EXPECT_EQ(x->small[1], 0);
    EXPECT_EQ(x->smallcount, 0);
    // Calls the setter directly to see its own error code, since the checks above look at just the
    // stored fields.
    void *attr = object_attr_get(x, S("level"));
    kiv_atom four[4] = {F(1), F(1), F(1), F(1)};
    EXPECT_NE(jgraphics_attr_setrgba(x, attr, 4, four), 0);
}

TEST_F(ColourAttr, AliasWithStyleSetsTheAliasedAttribute)
{
    EXPECT_EQ(set("aliased", {F(0.9), F(0.8), F(0.7), F(0.6)}), 0);
    // The values land in styled and rgba stays 0, so the setter followed the alias and not the
    // attribute's own offset.
    EXPECT_EQ(x->styled[0], 0.9);
    EXPECT_EQ(x->styled[3], 0.6);
    EXPECT_EQ(x->rgba[0], 0.0);
}

TEST_F(ColourAttr, RgbAliasScalesWholeNumbers)
{
    // Whole numbers are divided by 255, so 128 becomes 128/255, and with three values alpha
    // becomes 1.
    EXPECT_EQ(set("legacy", {L(255), L(128), L(0)}), 0);
    EXPECT_EQ(x->rgba[0], 1.0);
    EXPECT_EQ(x->rgba[1], 128.0 / 255.0);
    EXPECT_EQ(x->rgba[2], 0.0);
    EXPECT_EQ(x->rgba[3], 1.0);
    // Unlike the plain setter, this one limits its input: 300 gives 1 and -5 gives 0. The missing
    // blue is filled with 0.
    EXPECT_EQ(set("legacy", {L(300), L(-5)}), 0);
    EXPECT_EQ(x->rgba[0], 1.0);
    EXPECT_EQ(x->rgba[1], 0.0);
    EXPECT_EQ(x->rgba[2], 0.0);
    // The same scaling through a "stylealias": 51/255 = 0.2 and 153/255 = 0.6 arrive in styled,
    // not in the rgba field the attribute's offset names.
    EXPECT_EQ(set("legacystyled", {L(51), L(102), L(153)}), 0);
    EXPECT_EQ(x->styled[0], 0.2);
    EXPECT_EQ(x->styled[2], 0.6);
    EXPECT_EQ(x->styled[3], 1.0);
}

} // namespace
