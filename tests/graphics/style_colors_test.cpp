// The patcher's colours in its document (own values only, the locked
// background under "bgcolor", an own gradient as flat keys) and the default
// style's colours from and into dictionaries.
#include "style_test_util.h"

#include <kiv/kiv_callforms.h>
#include <kiv/kiv_jfill.h>
#include <kiv/kiv_stylecolors.h>

#include <string>

using namespace styletest;
using filltest::keys_of;

namespace {

// The keys that must be absent from a patcher without colours of its own. The list holds both
// sides of the renaming: "default_bgcolor", the key the object background is saved under, and
// "locked_bgcolor", which is saved as "bgcolor". Gradient keys are not listed, because they are
// searched for by prefix.
const char *const kColourNames[] = {"bgcolor",        "default_bgcolor", "color",          "elementcolor",
                                    "accentcolor",    "selectioncolor",  "textcolor",      "textcolor_inverse",
                                    "patchlinecolor", "clearcolor",      "locked_bgcolor", "editing_bgcolor",
                                    "stripecolor",    "darkcolor",       "lightcolor"};

// Saves by sending the object its own appendtodictionary message into a fresh dictionary. The
// result is held by value, so saved(p).get() inside an expression stays valid until that full
// expression ends.
Dict saved(void *p)
{
    Dict d(dictionary_new());
    object_method(p, S("appendtodictionary"), d.get());
    return d;
}

// Builds a patcher from a saved dictionary, handed over as the single object atom. The new patcher
// belongs to the caller, so the tests pass it straight to Patchers::add.
void *loaded(kiv_dictionary *d)
{
    kiv_atom a;
    atom_setobj(&a, d);
    return object_new_typed(S("nobox"), S("jpatcher"), 1, &a);
}

// Reads a key's atoms as numbers. A missing key gives an empty Colour, so comparing it with a
// four-part colour fails instead of matching by chance.
Colour entry(kiv_dictionary *d, const char *key)
{
    kiv_atom_long ac = 0;
    kiv_atom *av = nullptr;
    Colour c;
    if (dictionary_getatoms(d, S(key), &ac, &av) == 0)
        for (kiv_atom_long i = 0; i < ac; i++)
            c.push_back(atom_getfloat(av + i));
    return c;
}

// The text is copied into the string before the handle is freed, since h->data goes with it. A
// failed conversion gives an empty string.
std::string json_text(kiv_dictionary *d)
{
    kiv_handle h = nullptr;
    std::string s = dictionary_tojson(d, &h) == 0 && h ? h->data : "";
    if (h)
    sysmem_freehandle(h);
    return s;
}

// Bit 1 of the lookup result stands for a value the object holds itself; the mask drops the other
// bits.
bool own(void *x, const char *attr)
{
    return (style_attr_lookup(x, S(attr)) & 1) != 0;
}

// Frees the patchers when the test's scope ends, which also covers a failed ASSERT that returns
// early. add() hands its argument back, so creation can be wrapped in place.
struct Patchers {
    std::vector<void *> made;
    void *add(void *p)
    {
        made.push_back(p);
        return p;
    }
    ~Patchers()
    {
        for (void *p : made)
            object_free(p);
    }
};

TEST(PatcherColours, LockedBackgroundIsWrittenUnderBgcolorAndReadBack)
{
    Patchers ps;
    void *p = ps.add(new_patcher());
    // Quarters and halves are exact in binary floating point, so the colour can be compared with
    // plain equality after the round trip.
    const Colour c{0.25, 0.5, 0.75, 1};
    set(p, "locked_bgcolor", c);
    Dict d = saved(p);
    EXPECT_EQ(entry(d.get(), "bgcolor"), c);
    EXPECT_FALSE(dictionary_hasentry(d.get(), S("locked_bgcolor")));
    EXPECT_FALSE(dictionary_hasentry(d.get(), S("default_bgcolor")));

    void *q = ps.add(loaded(d.get()));
    ASSERT_TRUE(q);
    EXPECT_EQ(read(q, "locked_bgcolor"), c);
    EXPECT_TRUE(own(q, "locked_bgcolor"));
    // the key is the locked background, never the object background
    EXPECT_FALSE(own(q, "bgcolor"));
    // Comparing the whole text, not one key, also catches a key that the reload adds or drops.
    Dict again = saved(q);
    EXPECT_EQ(json_text(again.get()), json_text(d.get()));
}

// The two names cross over: the attribute "bgcolor" is saved as "default_bgcolor", because the key
// "bgcolor" is taken by the locked background. With no locked background set, the key "bgcolor"
// must stay out altogether.
TEST(PatcherColours, ObjectBackgroundTravelsAsDefaultBgcolor)
{
    Patchers ps;
    void *p = ps.add(new_patcher());
    set(p, "bgcolor", kRed);
    set(p, "textcolor", kBlue);
    Dict d = saved(p);
    EXPECT_EQ(entry(d.get(), "default_bgcolor"), kRed);
    EXPECT_EQ(entry(d.get(), "textcolor"), kBlue);
    EXPECT_FALSE(dictionary_hasentry(d.get(), S("bgcolor")));
    void *q = ps.add(loaded(d.get()));
    EXPECT_EQ(read(q, "bgcolor"), kRed);
    EXPECT_TRUE(own(q, "bgcolor"));
    EXPECT_EQ(read(q, "textcolor"), kBlue);
    EXPECT_FALSE(own(q, "locked_bgcolor"));
}

TEST(PatcherColours, AnOwnGradientIsWrittenAsFlatKeys)
{
    Patchers ps;
    void *p = ps.add(new_patcher());
    kiv_atom av[4];
    set_atoms(av, kGreen);
    // Setting one part, color1, is enough to make the whole gradient the patcher's own, and the
    // save then writes the type and angle too.
    object_style_setfillattribute(p, S("bgfillcolor"), S("color1"), 4, av);
    ASSERT_TRUE(own(p, "bgfillcolor"));
    Dict d = saved(p);
    EXPECT_EQ(entry(d.get(), "bgfillcolor_color1"), kGreen);
    EXPECT_TRUE(dictionary_hasentry(d.get(), S("bgfillcolor_type")));
    EXPECT_TRUE(dictionary_hasentry(d.get(), S("bgfillcolor_angle")));

    void *q = ps.add(loaded(d.get()));
    EXPECT_TRUE(own(q, "bgfillcolor"));
    Dict again = saved(q);
    EXPECT_EQ(entry(again.get(), "bgfillcolor_color1"), kGreen);
}

TEST(PatcherColours, NoColourKeysWhenNothingIsItsOwn)
{
    Patchers ps;
    void *p = ps.add(new_patcher());
    Dict d = saved(p);
    for (const char *k : kColourNames)
        EXPECT_FALSE(dictionary_hasentry(d.get(), S(k))) << k;
    // One search for the shared prefix covers all the flat gradient keys, whatever part they name.
    EXPECT_EQ(keys_of(d.get()).find("bgfillcolor_"), std::string::npos);
}

TEST(PatcherColours, PatchlineColourWithoutCordsOnlyStoresTheColour)
{
    Patchers ps;
    void *p = ps.add(new_patcher());
    set(p, "patchlinecolor", kYellow);
    EXPECT_EQ(read(p, "patchlinecolor"), kYellow);
    EXPECT_EQ(entry(saved(p).get(), "patchlinecolor"), kYellow);
}

// The default style is the process's: each test puts it back.
struct DefaultColours : ::testing::Test {
    void SetUp() override { style_default_create(); }
    void TearDown() override { style_default_reset(); }
};

TEST_F(DefaultColours, LegacyGradientKeysMakeTheDefaultGradient)
{
    // Only the two gradient colours are given, with no type, angle or proportion. The 270 degrees
    // and 0.39 checked below therefore do not come from this dictionary.
    Dict legacy = json("{ \"bgfillcolor_color1\" : [ 1.0, 0.0, 0.0, 1.0 ], "
                       "\"bgfillcolor_color2\" : [ 0.0, 0.0, 1.0, 1.0 ], \"textcolor\" : [ 0.0, 1.0, 0.0, 1.0 ] }");
    fill_fromlegacykeys(legacy.get());
    kiv_jfill f{};
    ASSERT_EQ(object_attr_getfillspec(style_default_get(), S("bgfillcolor"), &f), 0);
    EXPECT_TRUE(f.gradient);
    EXPECT_DOUBLE_EQ(f.angle, 270.0);
    EXPECT_DOUBLE_EQ(f.proportion, 0.39);
    EXPECT_EQ(Colour({f.color1.red, f.color1.green, f.color1.blue, f.color1.alpha}), kRed);
    EXPECT_EQ(Colour({f.color2.red, f.color2.green, f.color2.blue, f.color2.alpha}), kBlue);
    // The plain colour of the fill follows color2, blue here, not color1.
    EXPECT_EQ(Colour({f.color.red, f.color.green, f.color.blue, f.color.alpha}), kBlue);
    EXPECT_EQ(read(style_default_get(), "textcolor"), kGreen);
    // a colour the dictionary lacks is left as it was
    EXPECT_EQ(read(style_default_get(), "bgcolor"), kGlobalBg);
}

TEST_F(DefaultColours, DefaultColoursAsADictionary)
{
    Dict d(dictionary_new());
    style_appenddefaultcolors(d.get());
    EXPECT_EQ(entry(d.get(), "bgcolor"), kGlobalBg);
    EXPECT_EQ(entry(d.get(), "elementcolor"), kGlobalElement);
    // Here the locked background keeps its own name and "bgcolor" is the object background, unlike
    // in a patcher's dictionary, where "bgcolor" holds the locked one.
    EXPECT_TRUE(dictionary_hasentry(d.get(), S("locked_bgcolor")));
    EXPECT_EQ(entry(d.get(), "bgfillcolor_color2"), kGlobalBg);
    EXPECT_TRUE(dictionary_hasentry(d.get(), S("bgfillcolor_proportion")));
}

} // namespace
