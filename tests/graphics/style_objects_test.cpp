// Style objects (values per attribute and class, the dictionary form and
// back, the dump), the default style with its reset and the application's
// colour message, and the tables: lookup order, lists, new and unique names,
// the based-on test.
#include "style_test_util.h"

#include <kiv/kiv_console.h>
#include <kiv/kiv_dictionary.h>
#include <kiv/kiv_jfill.h>

#include "app/app_receiver.h"
#include "kiv_test_env.h"
#include "kiv_test_lockorder.h"

#include <algorithm>
#include <cstdio>
#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <utility>

using namespace styletest;
using kiv::styles::Table;

namespace {

// Frees a style that was not stored in a table, and so has no other owner. A style that has been
// handed to style_store must not be held this way, or it would be freed twice.
struct FreeStyle {
    kiv_style *s;
    ~FreeStyle() { object_free(s); }
};

// The dump of a style or box as text. Its lines reach stderr, where gtest captures them; gtest
// allows one capture at a time, so this must not be called inside another.
std::string dumped(void *x)
{
    testing::internal::CaptureStderr();
    style_dump(x);
    return testing::internal::GetCapturedStderr();
}

// How many atoms the dictionary holds under key. They stay the dictionary's, so nothing is freed
// here.
kiv_atom_long entry_count(kiv_dictionary *d, const char *key)
{
    kiv_atom_long ac = 0;
    kiv_atom *av = nullptr;
    dictionary_getatoms(d, S(key), &ac, &av);
    return ac;
}

// A fill value whose "color" holds more than four numbers, as a file may.
Dict long_fill()
{
    return json(R"({"type":"gradient","color":[0.1,0.2,0.3,0.4,0.5,0.6],"angle":10})");
}

// ---- style objects ----

TEST(StyleObject, DictionaryRoundTripKeepsValuesNameParentAndMulti)
{
    kiv_style *s = style_new(S("roundtrip"));
    FreeStyle held{s};
    // Set by hand: style_new gives a style without a parent and for a single class, and the round
    // trip has to show both fields coming back changed.
    s->multi = 1;
    s->parentstyle = S("base");
    kiv_atom av[4];
    set_atoms(av, kRed);
    style_setvalueof(s, S("textcolor"), S("comment"), 4, av);
    set_atoms(av, kBlue);
    style_setvalueof(s, S("textcolor"), S("message"), 4, av);
    atom_setfloat(av, 14);
    style_setvalueof(s, S("fontsize"), S("comment"), 1, av);
    Dict fill = json(R"({"type":"color","color":[0,1,0,1]})");
    atom_setobj(av, fill.get());
    style_setvalueof(s, S("bgfillcolor"), S("comment"), 1, av);
    // style_setvalueof only stores a value. Clearing the inherited state marks the attribute as
    // defined by this style; without it style_getvalue would answer -1 for all three.
    for (const char *a : {"textcolor", "fontsize", "bgfillcolor"})
        style_attr_setinherited_internal(s, S(a), nullptr, 1, 0);

    Dict d(dictionary_new());
    ASSERT_EQ(style_appendtodictionary(s, d.get()), 0);
    // The values are grouped by class and then by attribute, while s->values is grouped by
    // attribute and then by class. The style's own fields follow the classes.
    EXPECT_EQ(filltest::keys_of(d.get()), "comment message parentstyle name multi") << "class first";
    kiv_style *back = style_fromdictionary(d.get());
    ASSERT_NE(back, nullptr);
    FreeStyle held_back{back};
    EXPECT_EQ(back->name, S("roundtrip"));
    EXPECT_EQ(back->parentstyle, S("base"));
    EXPECT_EQ(back->multi, 1);
    // "default" is the class name of the style just built, although the dictionary has no such
    // key.
    EXPECT_EQ(back->classname, S("default"));
    kiv_atom_long ac = 0;
    kiv_atom *out = nullptr;
    ASSERT_EQ(style_getvalue(back, S("textcolor"), S("textcolor"), S("message"), &ac, &out, nullptr), 0);
    ASSERT_EQ(ac, 4);
    // The third number is blue: kBlue is 0, 0, 1, 1.
    EXPECT_EQ(atom_getfloat(out + 2), 1.0);
    sysmem_freeptr(out);
    // Must be null again before the next read, or the freed pointer would be taken for a buffer of
    // the caller's.
    out = nullptr;
    ASSERT_EQ(style_getvalue(back, S("fontsize"), S("fontsize"), S("comment"), &ac, &out, nullptr), 0);
    EXPECT_EQ(atom_getfloat(out), 14.0);
    sysmem_freeptr(out);
    // Room for one atom asks for the fill as a dictionary. Room for four would give its colour
    // instead.
    kiv_atom one, *op = &one;
    ac = 1;
    ASSERT_EQ(style_getvalue(back, S("bgfillcolor"), S("bgfillcolor"), S("comment"), &ac, &op, nullptr), 0);
    auto *kept = static_cast<kiv_dictionary *>(atom_getobj(&one));
    ASSERT_NE(kept, nullptr);
    // The fill passes through the dictionary form by value, so changing the original later does
    // not reach the style.
    EXPECT_NE(kept, fill.get()) << "a copy";
    EXPECT_EQ(filltest::keys_of(kept), "type color");
}

// The entry a read takes: the class's own; else, for a single-class style
// only, the first entry in its order (also when the class's entry holds no
// value).
TEST(StyleObject, AReadTakesTheClasssEntryElseTheFirstOfASingleClassStyle)
{
    kiv_style *s = style_new(S("entries"));
    FreeStyle held{s};
    s->multi = 1;
    kiv_atom av[1];
    // The order matters: "comment" is stored first, so 10 is the size a single-class style falls
    // back to.
    for (auto [cls, size] : {std::pair{"comment", 10.0}, {"message", 11.0}}) {
        atom_setfloat(av, size);
        style_setvalueof(s, S("fontsize"), S(cls), 1, av);
    }
    style_attr_setinherited_internal(s, S("fontsize"), nullptr, 1, 0);
    // style->values holds one dictionary for each attribute, keyed by class. The entry is put in
    // there directly, past style_setvalueof.
    void *sub = nullptr;
    ASSERT_EQ(dictionary_getdictionary(s->values, S("fontsize"), &sub), 0);
    // A null object makes an entry that exists but holds no value. "panel" thus differs from
    // "button", which has no entry at all, yet both must be answered alike.
    kiv_atom none;
    atom_setobj(&none, nullptr);
    dictionary_appendatom(static_cast<kiv_dictionary *>(sub), S("panel"), &none);
    ASSERT_EQ(dictionary_hasentry(static_cast<kiv_dictionary *>(sub), S("panel")), 1);
    // For "button" the single-class style finds no entry and takes the first one, 10 from
    // "comment"; the multi-class style gives no answer. For "message" both take its own 11.
    const struct {
        int multi;
        const char *cls; // null: no class given
        double want;     // 0: no answer
    } cases[] = {
        {1, "message", 11}, {1, "comment", 10}, {1, "button", 0}, {1, "panel", 0}, {1, nullptr, 0},
        {0, "message", 11}, {0, "comment", 10}, {0, "button", 10}, {0, "panel", 10}, {0, nullptr, 10},
    };
    for (const auto &c : cases) {
        // Same style and same entries for every case; only this flag changes which rule applies.
        s->multi = c.multi;
        kiv_atom_long ac = 0;
        kiv_atom *out = nullptr;
        const kiv_err e = style_getvalue(s, S("fontsize"), S("fontsize"), c.cls ? S(c.cls) : nullptr, &ac, &out,
                                         nullptr);
        const std::string what = std::string(c.multi ? "multi " : "single ") + (c.cls ? c.cls : "(none)");
        // 0 can stand for "no answer" because the sizes stored are 10 and 11.
        if (c.want == 0) {
            EXPECT_EQ(e, -1) << what;
        } else {
            ASSERT_EQ(e, 0) << what;
            ASSERT_EQ(ac, 1) << what;
            EXPECT_EQ(atom_getfloat(out), c.want) << what;
        }
        sysmem_freeptr(out);
    }
}

TEST(StyleObject, ADictionaryWithoutNameMultiOrParent)
{
    // "note" holds a text, not a dictionary of attributes, so it is passed over as a class. The
    // empty textcolor list must not mark the attribute as defined.
    Dict d = json(R"({"default":{"bgcolor":[1,0,0,1],"textcolor":[]},"note":"not a class"})");
    kiv_style *s = style_fromdictionary(d.get());
    ASSERT_NE(s, nullptr);
    FreeStyle held{s};
    // A missing name is replaced by a generated one, not by the empty symbol, which elsewhere
    // means no style.
    EXPECT_NE(s->name, S(""));
    EXPECT_EQ(s->multi, 0);
    EXPECT_EQ(s->parentstyle, S(""));
    // Reading a dictionary also marks the attributes it finds as defined, so no separate call is
    // needed as after style_setvalueof.
    EXPECT_EQ(object_attr_getinherited(s, S("bgcolor")), 0);
    EXPECT_EQ(object_attr_getinherited(s, S("textcolor")), 1) << "an entry without atoms is ignored";
    kiv_style *other = style_fromdictionary(d.get());
    FreeStyle held_other{other};
    EXPECT_NE(other->name, s->name) << "a fresh unique name each time";
}

TEST(StyleObject, GetValueOfAnUndefinedAttributeLeavesTheBuffer)
{
    kiv_style *s = style_new(S("undefined"));
    FreeStyle held{s};
    kiv_atom buf[4], *bv = buf;
    // A mark in the caller's buffer. A failed read must leave both this and the count of 4 as they
    // were, so that a caller can keep a fallback value there.
    atom_setlong(buf, 42);
    kiv_atom_long ac = 4;
    EXPECT_EQ(style_getvalue(s, S("bgcolor"), S("bgcolor"), S("default"), &ac, &bv, nullptr), -1);
    EXPECT_EQ(ac, 4);
    EXPECT_EQ(atom_getlong(buf), 42);
    // stored but not defined (its own-value flag clear): not answered
    kiv_atom av[4];
    set_atoms(av, kRed);
    // No call to style_attr_setinherited_internal follows, so bgcolor still counts as inherited.
    style_setvalueof(s, S("bgcolor"), S("default"), 4, av);
    EXPECT_EQ(style_getvalue(s, S("bgcolor"), S("bgcolor"), S("default"), &ac, &bv, nullptr), -1);
    EXPECT_EQ(atom_getlong(buf), 42);
}

TEST(StyleObject, AFillReadIntoFourAtomsIsItsColour)
{
    kiv_style *s = style_new(S("fills"));
    FreeStyle held{s};
    Dict fill = json(R"({"type":"gradient","color":[0.25,0.5,0.75,1],"angle":10})");
    kiv_atom one;
    atom_setobj(&one, fill.get());
    style_setvalueof(s, S("bgfillcolor"), S("default"), 1, &one);
    style_attr_setinherited_internal(s, S("bgfillcolor"), nullptr, 1, 0);
    // The buffer's size decides the form: four atoms get the colour's numbers, and the gradient's
    // type and angle are dropped.
    kiv_atom four[4], *fv = four;
    kiv_atom_long ac = 4;
    ASSERT_EQ(style_getvalue(s, S("bgfillcolor"), S("bgfillcolor"), S("default"), &ac, &fv, nullptr), 0);
    EXPECT_EQ(ac, 4);
    EXPECT_EQ(atom_getfloat(four + 1), 0.5);
    // an object without such a fill attribute gets the colour in any buffer
    void *asker = object_alloc(listener_class());
    // No buffer and no count, so size alone says nothing here. The object passed last decides: it
    // has no fill under the name asked for, so it gets four numbers.
    kiv_atom_long n = 0;
    kiv_atom *nv = nullptr;
    // The second name is the attribute in the style, the third the one in the asking object. The
    // style's fill can therefore serve an attribute that is a plain colour.
    ASSERT_EQ(style_getvalue(s, S("bgfillcolor"), S("bgcolor"), S("default"), &n, &nv, asker), 0);
    ASSERT_EQ(n, 4);
    EXPECT_EQ(atom_getfloat(nv + 2), 0.75);
    sysmem_freeptr(nv);
    object_free(asker);
    // one whose attribute is a fill gets the dictionary
    World w;
    void *b = w.box();
    kiv_atom one_back, *ob = &one_back;
    // The box's bgfillcolor is itself a fill, and there is room for one atom, so the dictionary
    // comes back as an object.
    n = 1;
    ASSERT_EQ(style_getvalue(s, S("bgfillcolor"), S("bgfillcolor"), S("default"), &n, &ob, b), 0);
    ASSERT_EQ(n, 1);
    EXPECT_EQ(atom_gettype(&one_back), KIV_A_OBJ);
}

TEST(StyleObject, AFillColourOfSixNumbersIsReadAsFour)
{
    kiv_style *s = style_new(S("sixes"));
    FreeStyle held{s};
    Dict fill = long_fill();
    kiv_atom one;
    atom_setobj(&one, fill.get());
    style_setvalueof(s, S("bgfillcolor"), S("default"), 1, &one);
    style_attr_setinherited_internal(s, S("bgfillcolor"), nullptr, 1, 0);
    // a buffer of four with a guard behind it: nothing is written past it
    kiv_atom buf[5], *bv = buf;
    // The fifth atom lies behind the four that the call is told of. It keeps 99 only if the read
    // stops at the count given, although the fill holds six numbers.
    atom_setlong(buf + 4, 99);
    kiv_atom_long ac = 4;
    ASSERT_EQ(style_getvalue(s, S("bgfillcolor"), S("bgfillcolor"), S("default"), &ac, &bv, nullptr), 0);
    EXPECT_EQ(ac, 4);
    EXPECT_EQ(atom_getlong(buf + 4), 99);
    // The first four of the six are used: 0.1, 0.2, 0.3 and 0.4.
    EXPECT_EQ(atom_getfloat(buf + 3), 0.4);

    // an object's own fill of six numbers, read through style_fill_get
    World w;
    void *b = w.box();
    atom_setobj(&one, fill.get());
    style_fill_set(b, S("bgfillcolor"), 1, &one);
    // Set afresh, so that the second check does not rest on the first read. The same limit has to
    // hold on the path through style_fill_get.
    atom_setlong(buf + 4, 99);
    ac = 4;
    ASSERT_EQ(style_fill_get(b, S("bgfillcolor"), &ac, &bv), 0);
    EXPECT_EQ(ac, 4);
    EXPECT_EQ(atom_getlong(buf + 4), 99);
}

TEST(StyleObject, FillGetWithoutAFill)
{
    World w;
    void *b = w.box();
    kiv_atom four[4], *fv = four;
    kiv_atom_long ac = 4;
    testing::internal::CaptureStderr();
    // A box whose fill was not set gives an error and one line of text, not an empty colour.
    EXPECT_EQ(style_fill_get(b, S("bgfillcolor"), &ac, &fv), -1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "no fill dictionary\n");
}

TEST(StyleObject, FillSetFromNumbersKeepsTheGradientEntries)
{
    World w;
    void *b = w.box();
    kiv_atom av[4];
    set_atoms(av, kBlue);
    // Four plain numbers become a whole fill dictionary of type "color". Setting it also makes the
    // value the box's own, as the next line shows.
    style_fill_set(b, S("bgfillcolor"), 4, av);
    EXPECT_EQ(object_attr_getinherited(b, S("bgfillcolor")), 0);
    kiv_atom one, *op = &one;
    kiv_atom_long ac = 1;
    ASSERT_EQ(style_fill_get(b, S("bgfillcolor"), &ac, &op), 0);
    auto *d = static_cast<kiv_dictionary *>(atom_getobj(&one));
    kiv_symbol *type = nullptr;
    dictionary_getsym(d, S("type"), &type);
    EXPECT_EQ(type, S("color"));
    // The gradient's entries are there too, with usable values, although the fill is a plain
    // colour. Changing its type to a gradient later finds them in place.
    EXPECT_EQ(entry_count(d, "color1"), 4);
    double proportion = 0;
    dictionary_getfloat(d, S("proportion"), &proportion);
    EXPECT_DOUBLE_EQ(proportion, 0.39);
    // a registered dictionary's name; an unknown name gives an empty fill
    kiv_atom named[2];
    atom_setsym(named, S("dictionary"));
    atom_setsym(named + 1, S("styletest_no_such_dictionary"));
    // Two atoms, the word "dictionary" and a name, refer to a registered dictionary. An unknown
    // name replaces the earlier fill with an empty one; the blue fill does not stay.
    style_fill_set(b, S("bgfillcolor"), 2, named);
    ac = 1;
    ASSERT_EQ(style_fill_get(b, S("bgfillcolor"), &ac, &op), 0);
    EXPECT_EQ(filltest::keys_of(static_cast<kiv_dictionary *>(atom_getobj(&one))), "");
}

TEST(StyleDump, ABoxWithoutAStyle)
{
    World w;
    void *b = w.box();
    set(b, "bgcolor", kRed);
    // One line for each style attribute of the class, sorted by name. Whole numbers keep their
    // point, and an attribute without a value of its own says so.
    EXPECT_EQ(dumped(b), "styletest_box (no style in use):\n"
                         " bgcolor: 1. 0. 0. 1.\n"
                         " knobcolor: <inherited>\n"
                         " textcolor: <inherited>\n");
}

TEST(StyleDump, ABoxWithAStyleAndTheStyle)
{
    World w;
    // T is not defined anywhere. The dump prints the parent's name as it is stored, so this does
    // not matter.
    define(w.p, "S", "T", {{"bgcolor", kGreen}});
    void *b = w.box();
    set_style(b, "S");
    set(b, "textcolor", kBlue);
    // bgcolor counts as inherited although the style gives it a value: the dump of a box shows
    // what the box itself holds. The green value appears in the dump of the style.
    EXPECT_EQ(dumped(b), "styletest_box (style S):\n"
                         " parent style T\n"
                         " bgcolor: <inherited>\n"
                         " knobcolor: <inherited>\n"
                         " textcolor: 0. 0. 1. 1.\n");
    const std::string style = dumped(style_lookup(b, S("S")));
    // rfind with position 0 tests only the start of the text, so attributes added later in the
    // dump do not break the check.
    EXPECT_EQ(style.rfind("style object S:\n parent style T\n", 0), 0u) << style;
    EXPECT_NE(style.find("bgcolor: style value:\n"), std::string::npos) << style;
    EXPECT_NE(style.find(" textcolor: <inherited>\n"), std::string::npos) << style;
    // "dumpstyle" dumps the box's style; a box without one dumps nothing
    testing::internal::CaptureStderr();
    // The message has to give the same text as dumping the style directly.
    object_method(b, S("dumpstyle"));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), style);
    void *plain = w.box();
    testing::internal::CaptureStderr();
    object_method(plain, S("dumpstyle"));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

// ---- the default style ----

struct BuiltIn {
    const char *attr;
    // One number for sizes and flags, four for colours. The comparison with the style's value is
    // exact.
    std::vector<double> value;
};
// Colours are written as n / 255.0 to get the same double as the reset stores; a rounded decimal
// would fail the exact comparison. fontname and bgfillcolor are checked apart, as they are not
// lists of numbers.
const BuiltIn kBuiltIn[] = {
    {"fontsize", {12}},
    {"fontface", {0}},
    {"textjustification", {0}},
    {"centerjust", {1}},
    {"color", {205 / 255.0, 229 / 255.0, 232 / 255.0, 1}},
    {"bgcolor", {74 / 255.0, 79 / 255.0, 77 / 255.0, 1}},
    {"textcolor", {0, 0, 0, 1}},
    {"textcolor_inverse", {235 / 255.0, 234 / 255.0, 238 / 255.0, 1}},
    {"elementcolor", {96 / 255.0, 98 / 255.0, 102 / 255.0, 1}},
    {"selectioncolor", {208 / 255.0, 219 / 255.0, 89 / 255.0, 1}},
    {"accentcolor", {125 / 255.0, 127 / 255.0, 132 / 255.0, 1}},
    {"patchlinecolor", {0.65, 0.65, 0.65, 0.9}},
    {"clearcolor", {1, 1, 1, 0}},
    {"locked_bgcolor", {0.88, 0.88, 0.86, 1}},
    {"editing_bgcolor", {0.88, 0.88, 0.86, 1}},
    {"darkcolor", {0, 0, 0, 1}},
    {"lightcolor", {235 / 255.0, 234 / 255.0, 238 / 255.0, 1}},
    {"stripecolor", {79 / 255.0, 81 / 255.0, 79 / 255.0, 1}},
};

// No answer becomes an empty list. Each entry of kBuiltIn has at least one number, so that cannot
// pass as a match.
std::vector<double> global_value(const char *attr)
{
    return read(style_default_get(), attr).value_or(std::vector<double>{});
}

// The default style's fill as a dictionary, or null if the attribute gives no answer or something
// other than an object. The single atom is what asks for the dictionary form.
kiv_dictionary *global_fill(const char *attr)
{
    kiv_atom one, *op = &one;
    kiv_atom_long ac = 1;
    if (style_getvalue(style_default_get(), S(attr), S(attr), S("default"), &ac, &op, nullptr) != 0 ||
        atom_gettype(&one) != KIV_A_OBJ)
        return nullptr;
    return static_cast<kiv_dictionary *>(atom_getobj(&one));
}

// Sends a message to the application's receiver as a patch would. ASSERT_NE returns from this
// helper only, so a test goes on after a failure here.
void send_app(const char *msg, const std::vector<kiv_atom> &atoms)
{
    void *app = app_receiver_get();
    ASSERT_NE(app, nullptr);
    typedmess(app, S(msg), short(atoms.size()), const_cast<kiv_atom *>(atoms.data()));
}

TEST(DefaultStyle, ResetRestoresTheBuiltInValues)
{
    kiv_style *g = style_default_get();
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->name, S("global"));
    for (const BuiltIn &b : kBuiltIn) {
        set(g, b.attr, {0.3, 0.3, 0.3, 0.3});
        // A symbol where numbers belong. The reset must replace the type and count of what is
        // stored, not just overwrite the numbers.
        kiv_atom bad;
        atom_setsym(&bad, S("x"));
        style_setvalueof(g, S(b.attr), S("default"), 1, &bad);
    }
    // Not in the table because its value is a symbol; checked by itself after the reset.
    object_attr_setsym(g, S("fontname"), S("Courier"));
    send_app("resetdefaultstyle", {});
    for (const BuiltIn &b : kBuiltIn)
        EXPECT_EQ(global_value(b.attr), b.value) << b.attr;
    EXPECT_EQ(object_attr_getsym(g, S("fontname")), S("Arial"));
    kiv_dictionary *fill = global_fill("bgfillcolor");
    ASSERT_NE(fill, nullptr);
    const kiv_jfill f = filltest::read(fill);
    EXPECT_DOUBLE_EQ(f.proportion, 0.39);
    EXPECT_DOUBLE_EQ(f.angle, 270.0);
    // color1 is the built-in elementcolor and color2 the built-in stripecolor, by their numbers in
    // the table above.
    EXPECT_DOUBLE_EQ(f.color1.red, 96 / 255.0);
    EXPECT_DOUBLE_EQ(f.color2.green, 79 / 255.0);
    EXPECT_DOUBLE_EQ(f.color.green, 79 / 255.0) << "\"color\" is \"color2\"";
}

TEST(DefaultStyle, SetColorWithAGradientAndWithPlainAtoms)
{
    // The attribute's name, the word "gradient" and eight numbers, i / 8 for i from 0 to 7. The
    // first four make color1 and the last four color2.
    std::vector<kiv_atom> atoms(10);
    atom_setsym(&atoms[0], S("bgfillcolor"));
    atom_setsym(&atoms[1], S("gradient"));
    for (int i = 0; i < 8; i++)
        atom_setfloat(&atoms[2 + i], i / 8.0);
    send_app("setdefaultstylecolor", atoms);
    kiv_dictionary *fill = global_fill("bgfillcolor");
    ASSERT_NE(fill, nullptr);
    const kiv_jfill f = filltest::read(fill);
    EXPECT_DOUBLE_EQ(f.angle, 270.0);
    EXPECT_DOUBLE_EQ(f.proportion, 0.39);
    EXPECT_DOUBLE_EQ(f.color1.green, 1 / 8.0);
    EXPECT_DOUBLE_EQ(f.color2.red, 4 / 8.0);
    // The last number, i = 7. "color" repeats color2, here as after a reset.
    EXPECT_DOUBLE_EQ(f.color.alpha, 7 / 8.0);

    // eight atoms are no gradient: stored as they are
    atoms.resize(9);
    // The name and eight atoms now: "gradient" and seven numbers, one short of two colours. They
    // are kept in accentcolor just as sent, with the symbol first.
    atom_setsym(&atoms[0], S("accentcolor"));
    send_app("setdefaultstylecolor", atoms);
    kiv_atom_long ac = 0;
    kiv_atom *av = nullptr;
    ASSERT_EQ(style_getvalue(style_default_get(), S("accentcolor"), S("accentcolor"), S("default"), &ac, &av,
                             nullptr),
              0);
    EXPECT_EQ(ac, 8);
    EXPECT_EQ(atom_getsym(av), S("gradient"));
    sysmem_freeptr(av);

    // an attribute the default style does not define is stored, not answered
    std::vector<kiv_atom> other(5);
    // Not among the default style's attributes. The message stores the value, but the attribute
    // stays undefined, so the read below gives -1.
    atom_setsym(&other[0], S("bordercolor"));
    for (int i = 1; i < 5; i++)
        atom_setfloat(&other[i], 0.5);
    send_app("setdefaultstylecolor", other);
    kiv_atom four[4], *fv = four;
    ac = 4;
    EXPECT_EQ(style_getvalue(style_default_get(), S("bordercolor"), S("bordercolor"), S("default"), &ac, &fv,
                             nullptr),
              -1);
    // The default style is shared by the whole process, so the test must put it back. The check
    // after it also shows that the eight odd atoms are gone from accentcolor.
    send_app("resetdefaultstyle", {});
    EXPECT_EQ(global_value("accentcolor"), (std::vector<double>{125 / 255.0, 127 / 255.0, 132 / 255.0, 1}));
}

// ---- tables ----

// Runs first among the name tests: the name counter is process-wide and
// only grows.
TEST(StyleTables, NewNamesSkipThePatchersAndTheFactorysNames)
{
    // The counter stays on the last number given and moves on only past a taken name. It stands at
    // 1 for comment001 and multi001, goes to 2 when the factory has multi001, and to 4 when the
    // patcher has comment002 and comment003. The last call finds "004" free and does not move it.
    World w;
    void *comment = w.box(box_class("comment"));
    EXPECT_EQ(style_newname(comment, 0), S("comment001"));
    EXPECT_EQ(style_newname(nullptr, 1), S("multi001"));
    {
        Shared factory;
        factory.add(Table::factory, "multi001");
        EXPECT_EQ(style_newname(nullptr, 1), S("multi002"));
    }
    define(w.p, "comment002", nullptr);
    define(w.p, "comment003", nullptr);
    EXPECT_EQ(style_newname(comment, 0), S("comment004"));
    // Neither an object nor the multi flag: the name is the number alone.
    EXPECT_EQ(style_newname(nullptr, 0), S("004"));
}

TEST(StyleTables, UniqueNames)
{
    World w;
    void *b = w.box();
    // A suffix is added even though no A exists in this patcher: the function looks for the first
    // free number after the name, starting at 1.
    EXPECT_EQ(style_uniquename(b, S("A")), S("A-1"));
    define(w.p, "A-1", nullptr);
    EXPECT_EQ(style_uniquename(b, S("A")), S("A-2"));
    define(w.p, "A-2", nullptr);
    EXPECT_EQ(style_uniquename(w.p, S("A")), S("A-3"));
}

// The names style_getlist gives for x: those of its patcher, or the library's when x is null.
std::vector<std::string> list_of(void *x)
{
    kiv_atom_long n = 0;
    kiv_symbol **names = nullptr;
    style_getlist(x, &n, &names);
    std::vector<std::string> out;
    for (kiv_atom_long i = 0; i < n; i++)
        out.emplace_back(names[i]->name);
    sysmem_freeptr(names);
    // An empty list comes back as a null pointer, not as an allocated array without names.
    if (n == 0) {
        EXPECT_EQ(names, nullptr);
    }
    return out;
}

TEST(StyleTables, LocalLibraryAndFactoryLookup)
{
    World w, other;
    Shared shared;
    // B is defined before A, so the lists below also show the sorting.
    define(w.p, "B", nullptr);
    kiv_style *localA = define(w.p, "A", nullptr);
    define(other.p, "Z", nullptr);
    kiv_style *libA = shared.add(Table::library, "A");
    kiv_style *libC = shared.add(Table::library, "C");
    kiv_style *factoryD = shared.add(Table::factory, "styletest_D");
    // Hidden styles are found by name and count as factory styles.
    kiv_style *hiddenE = shared.add(Table::hidden, "styletest_E");
    kiv_style *factoryA = shared.add(Table::factory, "styletest_A");
    void *b = w.box();

    // Local and library both have an A. With an object the patcher's wins; without one the
    // library's is found.
    EXPECT_EQ(style_lookup(b, S("A")), localA);
    EXPECT_EQ(style_lookup(b, S("C")), nullptr) << "a library style is not used in a patcher";
    EXPECT_EQ(style_lookup(nullptr, S("A")), libA);
    EXPECT_EQ(style_lookup(nullptr, S("C")), libC);
    EXPECT_EQ(style_lookup(b, S("styletest_D")), factoryD);
    EXPECT_EQ(style_lookup(b, S("styletest_E")), hiddenE);
    EXPECT_EQ(style_lookup(nullptr, S("styletest_A")), factoryA);
    EXPECT_EQ(style_lookup(b, S("nosuch")), nullptr);
    EXPECT_EQ(style_isfactory(S("styletest_D")), 1);
    EXPECT_EQ(style_isfactory(S("styletest_E")), 1);
    EXPECT_EQ(style_isfactory(S("A")), 0);

    EXPECT_EQ(list_of(b), (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(list_of(w.p), (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(list_of(other.box()), (std::vector<std::string>{"Z"}));
    // The library is shared by the process and may hold other styles, so the test looks for single
    // names and for the order, not for an exact list.
    const std::vector<std::string> library = list_of(nullptr);
    EXPECT_NE(std::find(library.begin(), library.end(), "A"), library.end());
    EXPECT_NE(std::find(library.begin(), library.end(), "C"), library.end());
    EXPECT_EQ(std::find(library.begin(), library.end(), "B"), library.end());
    EXPECT_TRUE(std::is_sorted(library.begin(), library.end()));

    World empty;
    EXPECT_EQ(list_of(empty.box()), std::vector<std::string>{}) << "no local table: the library is not listed";
    EXPECT_EQ(style_lookup(empty.box(), S("A")), nullptr);

    // Removes the A of the box's patcher only. The lookup through the box then gives null: it does
    // not fall back to the library's A.
    style_remove(b, S("A"), 0);
    EXPECT_EQ(style_lookup(b, S("A")), nullptr);
    EXPECT_EQ(style_lookup(nullptr, S("A")), libA) << "the library's A stays";
}

TEST(StyleTables, PatcherKeys)
{
    World w;
    void *b = w.box();
    char expected[64];
    // The key is the patcher's address, three bars and the name, so equal names in two patchers
    // stay apart. Built with the same %p, since its form differs between platforms.
    std::snprintf(expected, sizeof expected, "%p|||A", w.p);
    EXPECT_EQ(style_patcherkey(b, S("A")), S(expected));
    // Without an object there is no patcher to tell apart, and the key is the plain name.
    EXPECT_EQ(style_patcherkey(nullptr, S("A")), S("A"));
    // A box, a patcher and a local style all lead to the same patcher.
    EXPECT_EQ(style_ownerpatcher(b), w.p);
    EXPECT_EQ(style_ownerpatcher(w.p), w.p);
    EXPECT_EQ(style_ownerpatcher(define(w.p, "A", nullptr)), w.p);
    const std::string long_name(400, 'n');
    // The whole key is cut to 255 characters, with the address and the bars counted in.
    EXPECT_EQ(std::strlen(style_patcherkey(b, S(long_name.c_str()))->name), 255u);
}

TEST(StyleTables, BasedOn)
{
    World w;
    define(w.p, "A", "C");
    define(w.p, "C", "B");
    define(w.p, "B", nullptr);
    define(w.p, "X", "nosuch");
    define(w.p, "L1", "L2");
    define(w.p, "L2", "L1");
    void *b = w.box();
    // Follows the parents' names from A to C to B, so an indirect parent counts as well as a
    // direct one.
    EXPECT_EQ(style_isbasedon(b, S("A"), S("B")), 1);
    EXPECT_EQ(style_isbasedon(b, S("A"), S("C")), 1);
    EXPECT_EQ(style_isbasedon(b, S("B"), S("A")), 0);
    EXPECT_EQ(style_isbasedon(b, S("X"), S("B")), 0);
    // Each parent's name is compared before that style is looked up. "nosuch" therefore matches
    // although it is not defined, while the search for B ends there.
    EXPECT_EQ(style_isbasedon(b, S("X"), S("nosuch")), 1);
    EXPECT_EQ(style_isbasedon(b, S("L1"), S("B")), 0) << "a loop of parents ends";
}

} // namespace

// ---- the tables' lock and the global critical section ----

namespace {

// What to run from inside the next console post, or null. It points to a function owned by the
// running test, so it must be null again before that function goes out of scope.
std::function<void()> *g_inpost = nullptr;

// Console listener that runs g_inpost at the first line posted.
void meet_in_post(void *, const kiv_console_line *, const char *)
{
    if (std::function<void()> *f = g_inpost) {
        // Cleared before the call, so that the dump's later lines, or a post made by the function
        // itself, do not run it again.
        g_inpost = nullptr;
        (*f)();
    }
}

} // namespace

// A writer frees the style it replaces with the lock held (freeing enters
// the global section) while another thread stores inside the global section,
// as a box freed there drops its table: both go on to the end.
TEST(StyleLock, AWriterAndTheGlobalSectionInOneOrder)
{
    kivtest::ensure_kernel();
    std::atomic<bool> stop{false};
    // A deadlock would leave the test hanging without a message. This thread waits 600 times 100
    // ms, about a minute, and then reports it.
    std::thread watchdog([&] {
        for (int i = 0; i < 600 && !stop.load(); i++)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (!stop.load()) {
            std::fprintf(stderr, "style writer against the global section: deadlocked\n");
            // Ends the process at once, without destructors: the stuck threads could not be
            // joined.
            std::_Exit(1);
        }
    });
    constexpr int kRounds = 3000;
    // This thread takes the global section first and the tables' lock inside it. The loop below
    // takes the lock first and enters the section when the old style is freed. The two can only
    // finish if the store keeps one order for both.
    std::thread inside([] {
        for (int i = 0; i < kRounds; i++) {
            critical_enter(nullptr);
            // The same name in every round, so from the second round on each store replaces a
            // style and has one to free.
            style_store(nullptr, S("lockorder_inside"), style_new(S("lockorder_inside")));
            critical_exit(nullptr);
        }
    });
    for (int i = 0; i < kRounds; i++)
        style_store(nullptr, S("lockorder_outside"), style_new(S("lockorder_outside")));
    // The flag is set only after this join, so the watchdog also covers a thread that hangs here.
    inside.join();
    stop.store(true);
    watchdog.join();
    // Both names went into the process-wide table, as no object was given, and must not be left
    // for other tests.
    style_remove(nullptr, S("lockorder_inside"), 0);
    style_remove(nullptr, S("lockorder_outside"), 0);
}

// A dump posts what it reads (posting enters the global section) while a
// writer waits inside the global section: both finish.
TEST(StyleLock, ADumpPostsOutsideTheLock)
{
    World w;
    define(w.p, "S", "T", {{"bgcolor", kGreen}});
    void *b = w.box();
    set_style(b, "S");
    // Looked up before the threads meet, so the dump itself starts from a plain pointer.
    kiv_style *style = style_lookup(b, S("S"));
    ASSERT_NE(style, nullptr);
    // The first function is the writer, the second the dump. The dump calls the function it is
    // handed at its meeting point, which here lies inside a post.
    kivtest::both_orders_finish(
        "style dump", [] { style_store(nullptr, S("lockorder_dump"), style_new(S("lockorder_dump"))); },
        [style](const std::function<void()> &under) {
            // A copy, because g_inpost needs a pointer to a function that is not const. It lives
            // until the end of this lambda.
            std::function<void()> f = under;
            g_inpost = &f;
            console_lines_setlistener(meet_in_post, nullptr);
            testing::internal::CaptureStderr();
            style_dump(style);
            (void)testing::internal::GetCapturedStderr();
            // The listener goes before f does, so that no later post can reach it.
            console_lines_setlistener(nullptr, nullptr);
            // Without this the other side would wait for a meeting that does not come when the
            // dump posts nothing.
            if (g_inpost) { // no post reached the listener: meet here
                g_inpost = nullptr;
                f();
            }
        });
    style_remove(nullptr, S("lockorder_dump"), 0);
}
