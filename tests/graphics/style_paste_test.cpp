// Comparing styles (class names ignored, colours at 8 bits, fills by their
// colour), pasted styles that clash with a patcher's, and flattening a style
// over its parents.
#include "style_test_util.h"

#include <kiv/kiv_patcher.h>

#include "kiv_test_console.h"

#include <cmath>
#include <limits>
#include <string>

using namespace styletest;

namespace {

// Frees its style when the scope ends, also when an ASSERT macro returns from the test early. A
// Held must not be copied, since each copy would free the same style.
struct Held {
    kiv_style *s;
    ~Held() { object_free(s); }
};

// The caller has to free the result, which EqualStyles does by handing it to Held. The parsed
// dictionary is local and goes out of scope here, so only the style outlives the call.
kiv_style *from_json(const char *text)
{
    Dict d = json(text);
    return style_fromdictionary(d.get());
}

// ---- colours and atoms ----

struct ColourCase {
    const char *what;
    double a, b;
    bool equal;
};

TEST(StyleCompare, ColoursAgreeAtEightBits)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Only the first channel varies. Scaled to 255, 0.5 gives 127.5 and 0.501 gives 127.755, which
    // both round to 128, while 0.51 gives 130.05 and so 130. Values out of range land on the ends:
    // 1e300 and 1e301 meet at the top, while -1e300 falls to the bottom.
    const ColourCase cases[] = {
        {"0.5 and 0.501 are both 128", 0.5, 0.501, true},
        {"0.5 and 0.51 are not", 0.5, 0.51, false},
        {"NaN counts as 0", nan, 0.0, true},
        {"huge values saturate", 1e300, 1e301, true},
        {"negative huge against positive", -1e300, 1e300, false},
    };
    for (const ColourCase &c : cases) {
        kiv_atom a[4], b[4];
        // The other three channels are the same on both sides, so the verdict rests on the first
        // one alone.
        set_atoms(a, {c.a, 0, 0, 1});
        set_atoms(b, {c.b, 0, 0, 1});
        EXPECT_EQ(style_colorequals(a, b), c.equal ? 1 : 0) << c.what;
    }
}

TEST(StyleCompare, SymbolChannelsReadWithoutTheLocaleAndBadOnesWarn)
{
    kiv_atom a[4], b[4];
    set_atoms(a, {0.5, 0, 0, 1});
    set_atoms(b, {0.5, 0, 0, 1});
    // Replaces just the first channel of b with a symbol. Its text has to be read as the number
    // 0.501, which agrees with 0.5 at eight bits.
    atom_setsym(b, S("0.501"));
    EXPECT_EQ(style_colorequals(a, b), 1);
    atom_setsym(b, S("zz"));
    // With a at 0, the two colours can agree only if the unreadable symbol is taken as 0. Left at
    // 0.5, a would make them differ.
    atom_setfloat(a, 0);
    // Set after the earlier comparison, so the count below covers one call, and the one bad
    // channel must give exactly one message.
    kivtest::ConsoleMark mark;
    EXPECT_EQ(style_colorequals(a, b), 1) << "a bad number counts as 0";
    EXPECT_EQ(mark.count("zz: bad number"), 1);
}

TEST(StyleCompare, AtomListsCompareFloatsWithinAThousandth)
{
    kiv_atom a[2], b[2];
    EXPECT_EQ(style_atomsequal(0, nullptr, 0, nullptr), 1) << "two empty lists";
    atom_setfloat(a, 1.0);
    // The gap to 1.0 is 0.0009, just inside the tolerance; 1.002 below is 0.002 away and falls
    // outside it.
    atom_setfloat(b, 1.0009);
    EXPECT_EQ(style_atomsequal(1, a, 1, b), 1);
    atom_setfloat(b, 1.002);
    EXPECT_EQ(style_atomsequal(1, a, 1, b), 0);
    atom_setsym(a + 1, S("x"));
    atom_setsym(b + 1, S("x"));
    // Puts the first atom back from 1.002 to 1.0, so that the two-atom comparison depends on the
    // symbols.
    atom_setfloat(b, 1.0);
    EXPECT_EQ(style_atomsequal(2, a, 2, b), 1);
    // The first atoms are equal, so a comparison that stopped at the shorter list would wrongly
    // answer 1.
    EXPECT_EQ(style_atomsequal(2, a, 1, b), 0) << "counts differ";
}

// ---- styles ----

struct EqualsCase {
    const char *what;
    const char *a, *b;
    bool equal;
};

// Each row varies one thing. In the gradient row only color1 differs, red against blue, and the
// shared color decides. In the row where multi differs the class name changes too, but as the
// first row shows that names are ignored, the flag is what makes the styles unequal.
const EqualsCase kEquals[] = {
    {"class names are not compared",
     R"({"multi":1,"name":"m","comment":{"textcolor":[1,0,0,1]}})",
     R"({"multi":1,"name":"m","message":{"textcolor":[1,0,0,1]}})", true},
    {"fills agree by their colour",
     R"({"name":"f","default":{"bgfillcolor":{"type":"gradient","color":[0,1,0,1],"color1":[1,0,0,1]}}})",
     R"({"name":"f","default":{"bgfillcolor":{"type":"gradient","color":[0,1,0,1],"color1":[0,0,1,1]}}})", true},
    {"fills with another colour differ",
     R"({"name":"f","default":{"bgfillcolor":{"type":"color","color":[0,1,0,1]}}})",
     R"({"name":"f","default":{"bgfillcolor":{"type":"color","color":[1,1,0,1]}}})", false},
    {"colours within the 8-bit step",
     R"({"name":"c","default":{"bgcolor":[0.5,0,0,1]}})",
     R"({"name":"c","default":{"bgcolor":[0.501,0,0,1]}})", true},
    {"colours past it",
     R"({"name":"c","default":{"bgcolor":[0.5,0,0,1]}})",
     R"({"name":"c","default":{"bgcolor":[0.51,0,0,1]}})", false},
    {"another attribute",
     R"({"name":"c","default":{"bgcolor":[0.5,0,0,1]}})",
     R"({"name":"c","default":{"textcolor":[0.5,0,0,1]}})", false},
    {"one attribute more",
     R"({"name":"c","default":{"bgcolor":[0.5,0,0,1]}})",
     R"({"name":"c","default":{"bgcolor":[0.5,0,0,1],"textcolor":[0,0,0,1]}})", false},
    {"multi differs",
     R"({"multi":1,"name":"m","comment":{"textcolor":[1,0,0,1]}})",
     R"({"multi":0,"name":"m","default":{"textcolor":[1,0,0,1]}})", false},
    {"one class more",
     R"({"multi":1,"name":"m","comment":{"textcolor":[1,0,0,1]}})",
     R"({"multi":1,"name":"m","comment":{"textcolor":[1,0,0,1]},"message":{"textcolor":[1,0,0,1]}})", false},
    {"a font size",
     R"({"name":"s","default":{"fontsize":12}})", R"({"name":"s","default":{"fontsize":13}})", false},
};

TEST(StyleCompare, EqualStyles)
{
    for (const EqualsCase &c : kEquals) {
        kiv_style *a = from_json(c.a), *b = from_json(c.b);
        ASSERT_NE(a, nullptr) << c.what;
        ASSERT_NE(b, nullptr) << c.what;
        Held ha{a}, hb{b};
        EXPECT_EQ(style_equals(a, b), c.equal ? 1 : 0) << c.what;
        // Equality must not depend on the order of the arguments. In the row with one attribute
        // more, everything in a is also in b, so a walk over the first style alone would miss the
        // extra textcolor one way round.
        EXPECT_EQ(style_equals(b, a), c.equal ? 1 : 0) << c.what << " (reversed)";
    }
}

// ---- pasting ----

const char *kPastedT = R"({"name":"T","default":{"bgcolor":[0,0,1,1],"textcolor":[0,1,0,1]}})";

TEST(StylePaste, AClashingStyleKeepsThePatchersAndTheBoxTakesTheDifference)
{
    World w;
    // Shares its name and green textcolor with the pasted T but has a red bgcolor where that one
    // has blue, so bgcolor is the only difference.
    kiv_style *mine = define(w.p, "T", nullptr, {{"bgcolor", kRed}, {"textcolor", kGreen}});
    void *b = w.box();
    Dict d = json(kPastedT);
    char conflict = 0;
    style_importpasted(w.p, d.get(), &conflict);
    EXPECT_EQ(conflict, 1);
    EXPECT_EQ(style_lookup(w.p, S("T")), mine) << "the patcher's style stays";

    // The box first takes the patcher's T, which would give it a red bgcolor. The pasted
    // dictionary then supplies blue as the box's own value, while the style name stays T.
    set_style(b, "T");
    style_applypasted(w.p, b, S("T"), d.get());
    EXPECT_EQ(object_attr_getsym(b, S("style")), S("T"));
    EXPECT_EQ(read(b, "bgcolor"), kBlue);
    EXPECT_EQ(object_attr_getinherited(b, S("bgcolor")), 0) << "its own";
    EXPECT_EQ(object_attr_getinherited(b, S("textcolor")), 1) << "equal: still inherited";
    EXPECT_EQ(read(b, "textcolor"), kGreen);
    // The list comes back in an array that the caller frees. One entry means that only the
    // patcher's own T is left after the paste.
    kiv_atom_long n = 0;
    kiv_symbol **names = nullptr;
    style_getlist(w.p, &n, &names);
    EXPECT_EQ(n, 1) << "the temporary style is gone";
    sysmem_freeptr(names);
}

TEST(StylePaste, AnEqualStyleIsDroppedAndANewOneAdded)
{
    World w;
    // Holds the same two colours as the pasted T, so the names clash but the contents don't. That
    // counts as no conflict, and the lookup must still give this very object.
    kiv_style *mine = define(w.p, "T", nullptr, {{"bgcolor", kBlue}, {"textcolor", kGreen}});
    Dict d = json(kPastedT);
    char conflict = 0;
    kivtest::ConsoleMark mark;
    style_importpasted(w.p, d.get(), &conflict);
    EXPECT_TRUE(mark.lines().empty()) << "silently";
    EXPECT_EQ(conflict, 0);
    EXPECT_EQ(style_lookup(w.p, S("T")), mine);

    // No style named U exists in the patcher yet, so this one is added instead of compared, and it
    // must record the patcher as its owner.
    Dict fresh = json(R"({"name":"U","default":{"bgcolor":[1,0,0,1]}})");
    style_importpasted(w.p, fresh.get(), &conflict);
    EXPECT_EQ(conflict, 0);
    kiv_style *added = style_lookup(w.p, S("U"));
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->patcher, w.p);
    void *b = w.box();
    set_style(b, "U");
    EXPECT_EQ(read(b, "bgcolor"), kRed);
}

TEST(StylePaste, TheDocumentPassSettlesClashingBoxes)
{
    World w;
    define(w.p, "T", nullptr, {{"bgcolor", kRed}, {"textcolor", kGreen}});
    void *b = w.box();
    set_style(b, "T");
    // Same T as in the pasting tests, blue against the patcher's red, but held in a document's
    // "styles" array.
    Dict doc = json(R"({"styles":[{"name":"T","default":{"bgcolor":[0,0,1,1],"textcolor":[0,1,0,1]}}]})");
    char added = 0;
    jpatcher_readstyles(w.p, doc.get(), &added);
    EXPECT_EQ(added, 1);
    // Has to come after jpatcher_readstyles: this call gets only the patcher and the box, so the
    // clashing colours must have been kept from the reading.
    jpatcher_applyboxstyle(w.p, b);
    EXPECT_EQ(read(b, "bgcolor"), kBlue);
    EXPECT_EQ(object_attr_getinherited(b, S("textcolor")), 1);
    style_patcherpass(b, S("T"), S("T")); // not a patcher: nothing
    EXPECT_EQ(read(b, "bgcolor"), kBlue);
}

// ---- flattening ----

TEST(StyleFlatten, TheNearestDefinitionWins)
{
    World w;
    define(w.p, "P", nullptr, {{"textcolor", kGreen}, {"bgcolor", kRed}});
    // S overrides the bgcolor of P and leaves textcolor to it. Flattening must therefore give blue
    // from S and green from P, never the red of P.
    kiv_style *s = define(w.p, "S", "P", {{"bgcolor", kBlue}});
    // Never stored in a patcher's table, so the test itself has to free it, unlike the styles made
    // by define.
    kiv_style *target = style_new(S("flat"));
    Held ht{target};
    style_flattenchain(w.p, s, target, 1);
    EXPECT_EQ(target->parentstyle, S(""));
    for (auto [attr, want] : {std::pair{"bgcolor", kBlue}, std::pair{"textcolor", kGreen}}) {
        kiv_atom buf[4], *bv = buf;
        // Goes in as the room in buf, four atoms, and afterwards bounds the loop that reads the
        // channels.
        kiv_atom_long ac = 4;
        ASSERT_EQ(style_getvalue(target, S(attr), S(attr), S("default"), &ac, &bv, nullptr), 0) << attr;
        Colour got;
        for (kiv_atom_long i = 0; i < ac; i++)
            got.push_back(atom_getfloat(bv + i));
        EXPECT_EQ(got, want) << attr;
        EXPECT_EQ(object_attr_getinherited(target, S(attr)), 0) << attr << " marked defined";
    }

    kiv_style *alone = style_new(S("alone"));
    Held ha{alone};
    // S holds its parent only as the name P, which takes a patcher to look up. Without one,
    // textcolor is never found and stays marked as inherited.
    style_flattenchain(nullptr, s, alone, 0);
    EXPECT_EQ(object_attr_getinherited(alone, S("textcolor")), 1) << "no context: the parent is not read";
}

TEST(StyleFlatten, ALoopOfParentsEnds)
{
    World w;
    // B does not exist yet, which is fine because a parent is stored by name. Once B names A in
    // turn, the walk goes from A to B and back to A, and has to stop there. Both colours being
    // marked as defined shows that it still reached B first.
    kiv_style *a = define(w.p, "A", "B", {{"bgcolor", kBlue}});
    define(w.p, "B", "A", {{"textcolor", kGreen}});
    kiv_style *target = style_new(S("flat"));
    Held ht{target};
    style_flattenchain(w.p, a, target, 0);
    EXPECT_EQ(object_attr_getinherited(target, S("bgcolor")), 0);
    EXPECT_EQ(object_attr_getinherited(target, S("textcolor")), 0);
}

} // namespace
