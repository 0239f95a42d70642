// The exported accessors: each family's answer for a null object or a
// missing attribute, flags cut to 8 bits, rectangles and colours rounded to
// single precision while doubles are not, the presentation-then-patching
// setters, the box colour table, help by class name, and the object
// questions that ask the live-object registry instead of reading a pointer.
#include "patcher_test_util.h"

#include <kiv/kiv_callforms.h>

#include <cmath>

using namespace ptest;

using Accessors = PatcherTest;

namespace {

// An object with nothing but a few attributes of its own.
struct Plain {
    // The header comes first, so a pointer to a Plain also serves as a pointer to its kiv_object.
    kiv_object ob;
    // Backs the attribute published as "hidden". It is a full atom_long, so a test can see what a
    // setter stored beyond the 8 bits the getter returns.
    kiv_atom_long number;
    // One element fewer than a rectangle or a colour has, so reading it as either one fails.
    double three[3];
    // There is no patching_rect beside it, so jbox_set_rect succeeds in its first write and fails
    // in its second.
    double presentation_rect[4];
};

// The static local runs the lambda once, so several tests can call this without registering
// ptest_plain again. The instance size is sizeof(Plain), which leaves room for the fields that the
// attributes reach by offset.
kiv_class *plain_class()
{
    static kiv_class *c = [] {
        kiv_class *k = class_new("ptest_plain", nullptr, nullptr, sizeof(Plain), nullptr, 0);
        // The attribute's name is not the field's: jbox_get_hidden and jbox_set_hidden ask for
        // "hidden", and the offset leads them to number.
        class_addattr(k, attr_offset_new("hidden", S("atom_long"), 0, nullptr, nullptr, offsetof(Plain, number)));
        class_addattr(k, attr_offset_array_new("three", S("float64"), 3, 0, nullptr, nullptr, 0,
                                               offsetof(Plain, three)));
        class_addattr(k, attr_offset_array_new("presentation_rect", S("float64"), 4, 0, nullptr, nullptr, 0,
                                               offsetof(Plain, presentation_rect)));
        class_register(S("nobox"), k);
        return k;
    }();
    return c;
}

} // namespace

TEST_F(Accessors, NullObjectsAndMissingAttributes)
{
    // x is a live object without the attributes asked for here, so a getter's zero or null comes
    // from the lookup and not from a null check.
    auto *x = static_cast<Plain *>(object_alloc(plain_class()));
    EXPECT_EQ(jbox_get_varname(x), nullptr); // null, not the empty symbol
    EXPECT_EQ(jbox_get_canhilite(x), 0);
    EXPECT_EQ(jbox_get_patcher(x), nullptr);
    EXPECT_EQ(jbox_get_fontsize(x), 0.0);
    EXPECT_EQ(jpatcher_get_count(x), 0);
    EXPECT_EQ(jbox_get_hidden(nullptr), 0);
    EXPECT_EQ(jbox_set_hidden(nullptr, 1), KIV_ERR_GENERIC);
    EXPECT_EQ(jbox_set_fontname(nullptr, S("x")), KIV_ERR_GENERIC);
    EXPECT_NE(jbox_set_fontname(x, S("x")), 0); // no such attribute: the kernel's error
    kiv_rect r{};
    EXPECT_EQ(jbox_get_patching_rect(nullptr, &r), KIV_ERR_GENERIC);
    double gx = 0, gy = 0;
    EXPECT_EQ(jpatcher_get_gridsize(nullptr, &gx, &gy), KIV_ERR_GENERIC);
    EXPECT_EQ(jpatcher_get_gridsize(p, &gx, nullptr), 0); // either place may be null
    // The horizontal grid size the patcher reports when the test has set none.
    EXPECT_EQ(gx, 15);
    EXPECT_EQ(jpatchline_get_startpoint(x, &gx, nullptr), KIV_ERR_GENERIC);
    EXPECT_EQ(jbox_get_object(x), x); // wraps nothing: itself
    EXPECT_EQ(jbox_get_object(nullptr), nullptr);
    freeobject(x);
}

TEST_F(Accessors, FlagsAreEightBitsBothWays)
{
    auto *x = static_cast<Plain *>(object_alloc(plain_class()));
    // The flag travels as a char and is widened with its sign, so the field receives -1 and not
    // 255.
    EXPECT_EQ(jbox_set_hidden(x, char(-1)), 0);
    EXPECT_EQ(x->number, -1); // the whole number -1 is stored
    // 300 is 256 + 44, so cutting it to 8 bits leaves 44. The field is written directly because
    // the setter's char parameter could not carry 300.
    x->number = 300;
    EXPECT_EQ(jbox_get_hidden(x), char(44)); // its low 8 bits
    freeobject(x);
}

TEST_F(Accessors, RectanglesRoundToSinglePrecisionDoublesDoNot)
{
    Box *b = make_box(p, "obj-1");
    // 0.1 has no exact binary form and differs between float and double, so it shows whether a
    // value went through a float. 2, 3 and 4 are exact in both and would not.
    kiv_rect r{0.1, 2, 3, 4};
    ASSERT_EQ(jbox_set_patching_rect(b, &r), 0);
    EXPECT_EQ(b->patching_rect[0], double(0.1f));
    EXPECT_NE(b->patching_rect[0], 0.1);
    ASSERT_EQ(jbox_set_fontsize(b, 0.1), 0);
    EXPECT_EQ(b->fontsize, 0.1);
    kiv_jrgba c{0.1, 0.2, 0.3, 0.4};
    ASSERT_EQ(jpatcher_set_bgcolor(p, &c), 0);
    kiv_jrgba back{};
    // Set and get are checked as one round trip here; the rounding may happen in either of them.
    ASSERT_EQ(jpatcher_get_bgcolor(p, &back), 0);
    EXPECT_EQ(back.green, double(0.2f));
    ASSERT_EQ(jpatcher_set_gridsize(p, 0.1, 8), 0);
    double gx = 0, gy = 0;
    ASSERT_EQ(jpatcher_get_gridsize(p, &gx, &gy), 0);
    EXPECT_EQ(gx, double(0.1f));

    // three numbers are no rectangle: -1 and the rectangle as it was
    auto *x = static_cast<Plain *>(object_alloc(plain_class()));
    // The sevens are markers: a read that failed halfway and had already written x would show up
    // as a changed value.
    kiv_rect kept{7, 7, 7, 7};
    EXPECT_EQ(object_attr_get_rect(x, S("three"), &kept), KIV_ERR_GENERIC);
    EXPECT_EQ(kept.x, 7);
    kiv_jrgba keptc{5, 5, 5, 5};
    EXPECT_EQ(object_attr_getcolor(x, S("three"), &keptc), KIV_ERR_GENERIC);
    EXPECT_EQ(keptc.red, 5);
    EXPECT_EQ(object_attr_getcolor(x, S("three"), nullptr), KIV_ERR_GENERIC);

    // presentation first, then patching: stops at the first error
    kiv_rect both{1, 2, 3, 4};
    // x can take the presentation rectangle but not the patching one. The error comes back, yet
    // the first write stays: there is no rollback.
    EXPECT_NE(jbox_set_rect(x, &both), 0);
    EXPECT_EQ(x->presentation_rect[3], 4);
    ASSERT_EQ(jbox_set_rect(b, &both), 0);
    EXPECT_EQ(b->presentation_rect[1], 2);
    EXPECT_EQ(b->patching_rect[1], 2);
    freeobject(x);
}

TEST_F(Accessors, RectForViewFollowsThePresentationMode)
{
    Box *b = make_box(p, "obj-1");
    // The two rectangles get different x values, 11 and 22, so the result tells which one was
    // read.
    b->patching_rect[0] = 11;
    b->presentation_rect[0] = 22;
    kiv_rect r{};
    // With no view there is no mode to ask, and the patching rectangle is the answer.
    ASSERT_EQ(jbox_get_rect_for_view(b, nullptr, &r), 0);
    EXPECT_EQ(r.x, 11);
    View *v = make_view(p);
    ASSERT_EQ(jbox_get_rect_for_view(b, v, &r), 0);
    EXPECT_EQ(r.x, 11);
    // Changing the field alone is enough for the next call to switch rectangles, so the mode is
    // read on each call.
    v->presentation = 1;
    ASSERT_EQ(jbox_get_rect_for_view(b, v, &r), 0);
    EXPECT_EQ(r.x, 22);
    EXPECT_EQ(patcherview_get_patcher(v), p);
    EXPECT_EQ(jpatcher_get_firstview(p), v);
    freeobject(v);
}

TEST_F(Accessors, PatcherAccessorsReadItsAttributes)
{
    EXPECT_EQ(jpatcher_set_title(p, S("Mixer")), 0);
    EXPECT_EQ(jpatcher_get_title(p), S("Mixer"));
    EXPECT_EQ(jpatcher_set_locked(p, 1), 0);
    // Written through the patcher's setter and read through the general object call, which must
    // agree on the same state.
    EXPECT_EQ(object_get_locked(p), 1);
    EXPECT_EQ(jpatcher_get_toppatcher(p), p);
    EXPECT_EQ(jpatcher_get_parentpatcher(p), nullptr);
    // One level of nesting makes p both the parent and the top patcher of sub, while p, having no
    // parent, is its own top patcher.
    void *sub = kivtest::new_patcher(p);
    EXPECT_EQ(jpatcher_get_parentpatcher(sub), p);
    EXPECT_EQ(object_attr_getobj(sub, S("toppatcher")), p);
    EXPECT_EQ(jpatcher_get_kivclass(p), S("jpatcher"));
    EXPECT_EQ(jpatcher_get_box(p), nullptr);
    // the controller comes with the patcher
    ASSERT_NE(jpatcher_get_controller(p), nullptr);
    EXPECT_EQ(object_classname(jpatcher_get_controller(p)), S("jpatchercontroller"));
    freeobject(sub);
}

TEST_F(Accessors, BoxColoursAndTheOldHintCalls)
{
    kiv_jrgba c{};
    for (short bad : {short(0), short(17), short(-3)}) {
        set_jrgba_from_boxcolor_index(bad, &c);
        // A sum of 4.0 is what opaque white gives, with all four components at 1.
        EXPECT_EQ(c.red + c.green + c.blue + c.alpha, 4.0) << bad;
    }
    set_jrgba_from_boxcolor_index(2, &c);
    EXPECT_EQ(c.red, 204 / 255.0);
    EXPECT_EQ(c.blue, 97 / 255.0);
    kiv_atom av[4];
    for (int i = 0; i < 4; i++)
        atom_setlong(av + i, i);
    // The count passed in decides, not the array: av holds four atoms, but a count of 3 is
    // refused.
    EXPECT_EQ(jrgba_attr_set(&c, 3, av), KIV_ERR_GENERIC);
    // Whole numbers are accepted and neither scaled nor clamped, so the last atom gives an alpha
    // of 3.
    EXPECT_EQ(jrgba_attr_set(&c, 4, av), 0);
    EXPECT_EQ(c.alpha, 3);

    kivtest::ConsoleMark mark;
    // Turning the hint off succeeds even for a null box, while turning it on is an error.
    EXPECT_EQ(jbox_set_hinttrack(nullptr, 0), 0);
    EXPECT_EQ(jbox_set_hinttrack(nullptr, 1), KIV_ERR_GENERIC);
    EXPECT_EQ(jbox_get_hinttrack(nullptr), 0);
    // Two setter calls were made, but only one notice may appear.
    EXPECT_EQ(mark.count("jbox_set_hintrack: no longer supported"), 1);
    EXPECT_EQ(mark.count("jbox_get_hintrack: no longer supported"), 1);
}

TEST_F(Accessors, SystemFontAndHelp)
{
    EXPECT_EQ(systemfontsym(), S("Lato Regular"));
    // The C string carries the double quotes as part of its text and the symbol does not, so the
    // two forms are not interchangeable.
    EXPECT_STREQ(systemfontname(), "\"Lato Regular\"");
    kivtest::ConsoleMark mark;
    classname_openhelp("ptest_nohelp");
    EXPECT_EQ(mark.count("no help file found for ptest_nohelp"), 1);
    classname_openrefpage("ptest_nohelp"); // resolves the name, shows nothing
    // The total is still the one line from classname_openhelp, which proves that the reference
    // page call posted nothing.
    EXPECT_EQ(mark.lines().size(), 1u);
}

namespace {

// What the next "understands" call will answer. The method has no other way to learn it, so the
// test must set this before it asks.
kiv_atom g_answer;

// The result goes out through rv and the return value is null, as the KIV_A_GIMMEBACK registration
// below expects. The arguments are ignored, so g_answer alone decides the outcome.
void *answers(void *, kiv_symbol *, kiv_atom_long, kiv_atom *, kiv_atom *rv)
{
    *rv = g_answer;
    return nullptr;
}

} // namespace

TEST_F(Accessors, ObjectQuestionsAskTheRegistryFirst)
{
    static kiv_class *c = [] {
        kiv_class *k = class_new("ptest_understander", nullptr, nullptr, sizeof(kiv_object), nullptr, 0);
        class_addmethod(k, kmeth(answers), "understands", KIV_A_GIMMEBACK, 0);
        class_register(S("nobox"), k);
        return k;
    }();
    void *x = object_alloc(c);
    struct Case {
        kiv_atom answer;
        kiv_atom_long expect;
        // Null when the case has no console line to check.
        const char *posted;
    };
    kiv_atom l7, f0, f2, sym5, bad;
    atom_setlong(&l7, 7);
    atom_setfloat(&f0, 0.5);
    atom_setfloat(&f2, 2.5);
    atom_setsym(&sym5, S("5"));
    atom_setsym(&bad, S("yes"));
    // The answer is made a whole number and then 0 or 1: 7 gives 1, 0.5 becomes 0, 2.5 becomes 2
    // and gives 1, and the symbol "5" is read as a number. "yes" is not a number, so it counts as
    // 0 and is reported.
    for (const Case &k : {Case{l7, 1, nullptr}, Case{f0, 0, nullptr}, Case{f2, 1, nullptr}, Case{sym5, 1, nullptr},
                          Case{bad, 0, "yes: bad number"}}) {
        g_answer = k.answer;
        // A new mark for each case keeps lines posted by earlier cases out of the count.
        kivtest::ConsoleMark mark;
        EXPECT_EQ(object_understands(x, S("bang")), k.expect);
        if (k.posted) {
            EXPECT_EQ(mark.count(k.posted), 1);
        }
    }
    kiv_atom a;
    atom_setobj(&a, x);
    EXPECT_EQ(atom_getobjectofclass(&a, S("ptest_understander")), x);
    EXPECT_EQ(atom_getobjectofclass(&a, S("other")), nullptr);
    EXPECT_NE(object_getmethod_unlessfalse(x, S("understands")), nullptr);
    EXPECT_EQ(object_getmethod_unlessfalse(x, S("nothing")), nullptr);
    freeobject(x);

    // a freed object is never read: the registry says it is gone
    kivtest::ConsoleMark mark;
    EXPECT_EQ(object_understands(x, S("bang")), 0);
    EXPECT_EQ(mark.count("method understands called on invalid object"), 1);
    // The atom was filled before the free and still holds the old address, so a matching class
    // name no longer helps.
    EXPECT_EQ(atom_getobjectofclass(&a, S("ptest_understander")), nullptr);
    kiv_atom garbage;
    // No object was ever at this address. Following it to find a class would most likely crash, so
    // a null answer shows that the lookup comes before any read.
    atom_setobj(&garbage, reinterpret_cast<void *>(uintptr_t(0x1234)));
    EXPECT_EQ(atom_getobjectofclass(&garbage, S("ptest_understander")), nullptr);
    EXPECT_EQ(clipboard_getdatatypes(), 0); // no clipboard class yet
}
