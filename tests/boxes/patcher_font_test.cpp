// A new box takes its patcher's font values; the values one box found are
// given again to the patcher's next box, so every way of changing where
// they come from must show in the box made after the change.
#include "box_test_util.h"

#include <kiv/kiv_style.h>

#include "graphics/styles/style_private.h"
#include "kiv_test_atoms.h"
#include "kiv_test_reuse.h"

#include <functional>
#include <tuple>

using namespace btest;

namespace {

using Font = std::tuple<kiv_symbol *, double, int, int>;

// The four values as reads of each alone give them to a box.
Font read_alone(void *p)
{
    // A null or empty font name counts as Arial and a size of zero or less as 12, so a patcher
    // without values of its own still compares equal to its box.
    kiv_symbol *name = object_attr_getsym(p, S("fontname"));
    // Face and justification are cut to one byte below, so a stored 258 would compare as 2.
    const double size = object_attr_getfloat(p, S("fontsize"));
    return {name && name != S("") ? name : S("Arial"), size > 0 ? size : 12.0,
            int(static_cast<unsigned char>(object_attr_getlong(p, S("fontface")))),
            int(static_cast<unsigned char>(object_attr_getlong(p, S("textjustification"))))};
}

// Same order of fields as read_alone, so the two tuples can be compared whole.
Font font_of(kiv_jbox *b)
{
    return {b->b_fontname, b->b_fontsize, b->b_fontface, b->b_textjustification};
}

// A getter that answers 33 whatever object it is asked for, so its value cannot be mistaken for
// one from a style or the patcher.
kiv_err answer_33(void *, void *, kiv_atom_long *ac, kiv_atom **av)
{
    return kivtest::answer_atom(ac, av, kivtest::atom_float(33.0));
}

// A style named name holding the font size, its own value.
kiv_style *size_style(const char *name, double size)
{
    // The value is stored first and then marked as the style's own.
    kiv_style *s = style_new(S(name));
    kiv_atom a;
    atom_setfloat(&a, size);
    style_setvalueof(s, S("fontsize"), S("default"), 1, &a);
    style_attr_setinherited_internal(s, S("fontsize"), nullptr, 1, 0);
    return s;
}

// Changes the one default style that all patchers share. The test resets it after each row, so the
// change does not reach the next.
void set_default_size(double size)
{
    kiv_atom a;
    atom_setfloat(&a, size);
    style_default_setcolor(S("fontsize"), 1, &a);
}

// One row of the test: before runs ahead of the first box, change between the second and the
// third, and after once the subpatcher is freed. The functions other than change may be empty and
// are then skipped.
struct Change {
    const char *what;
    std::function<void(void *)> before; // made before the first box
    std::function<void(void *)> change;  // made between the boxes
    bool shows = true;                   // the change moves the patcher's values
    std::function<void()> after = nullptr; // undoes what outlives the patcher
};

// Sets which style entry the patcher class's "fontsize" follows. This belongs to the class and
// outlives the patcher, so the row that uses it calls again with an empty key.
void map_size_to(const char *key)
{
    kiv_atom a;
    atom_setsym(&a, S(key));
    class_attr_addattr_atoms(class_findbyname(S("nobox"), S("jpatcher")), "fontsize", "stylemap", S("symbol"), 0, 1,
                             &a);
}

// The functions of a row capture nothing, so an object made in before reaches change through these
// two globals.
kiv_style *g_over = nullptr;
kiv_dictionary *g_other = nullptr;

const Change kChanges[] = {
    {"the patcher's own value", nullptr, [](void *p) { object_attr_setfloat(p, S("fontsize"), 17.0); }},
    {"the patcher's own value given back to the style",
     [](void *p) { object_attr_setfloat(p, S("fontsize"), 17.0); },
     [](void *p) { object_attr_setinherited(p, S("fontsize"), 1, 0); }},
    {"the patcher's own name and face", nullptr,
     [](void *p) {
         // Two values move in one row, so a box that took over only one of them would fail.
         object_attr_setsym(p, S("fontname"), S("Courier"));
         object_attr_setlong(p, S("fontface"), 2);
     }},
    {"the default style's value", nullptr, [](void *) { set_default_size(15.0); }},
    {"the default style's own-value flag", [](void *) { set_default_size(15.0); },
     [](void *) { style_attr_setinherited_internal(style_default_get(), S("fontsize"), nullptr, 0, 0); }},
    {"the default style reset", [](void *) { set_default_size(15.0); }, [](void *) { style_default_reset(); }},
    {"a style the patcher comes to name", [](void *p) { style_store(p, S("Y"), size_style("Y", 9.0)); },
     [](void *p) { object_attr_setsym(p, S("style"), S("Y")); }},
    {"the patcher's style name stored directly", [](void *p) { style_store(p, S("Y"), size_style("Y", 9.0)); },
     [](void *p) { object_obex_storesym(p, S("style"), S("Y")); }},
    {"a style-override object", [](void *) { g_over = size_style("over", 20.0); },
     [](void *p) { object_obex_storeflags(p, S("styleoverride"), g_over, 0); }},
    {"a style-override object that is no style, freed",
     [](void *p) {
         // A default size of 15 differs from the usual one, so that the reads can show a
         // difference when the override goes.
         set_default_size(15.0);
         g_other = dictionary_new();
         object_obex_storeflags(p, S("styleoverride"), g_other, KIV_HT_NOTOBJ);
     },
     [](void *) { freeobject(g_other); }},
    {"a style-override object that is no style, freed, and another made where it was",
     [](void *p) {
         set_default_size(15.0);
         g_other = dictionary_new();
         object_obex_storeflags(p, S("styleoverride"), g_other, KIV_HT_NOTOBJ);
     },
     [](void *) {
         // The old address is kept only to ask for a new dictionary at the same place. Kept values
         // that were checked by comparing the pointer alone would look current here, though the
         // object is another.
         void *was = g_other;
         freeobject(g_other);
         g_other = kivtest::made_at(was, dictionary_new);
         ASSERT_NE(g_other, nullptr) << "a dictionary made where the freed one was";
     },
     true, [] {
         // Runs after the subpatcher is freed. The pointer is cleared here because the test's own
         // clean-up resets only g_over.
         freeobject(g_other);
         g_other = nullptr;
     }},
    {"the style-override object freed",
     [](void *p) {
         // Stored with KIV_HT_NOTOBJ, and the row frees the style itself; the next row stores with
         // 0 and does no freeing of its own.
         g_over = size_style("over", 20.0);
         object_obex_storeflags(p, S("styleoverride"), g_over, KIV_HT_NOTOBJ);
     },
     [](void *) { freeobject(g_over); }},
    {"the style-override object's value", [](void *p) {
         g_over = size_style("over", 20.0);
         object_obex_storeflags(p, S("styleoverride"), g_over, 0);
     },
     [](void *) {
         // The override stays the same object and only a value inside it changes, so comparing
         // which object is stored would not reveal it.
         kiv_atom a;
         atom_setfloat(&a, 21.0);
         style_setvalueof(g_over, S("fontsize"), S("default"), 1, &a);
     }},
    {"an attribute of the patcher's own", nullptr,
     [](void *p) {
         // Adds an attribute to this one patcher under a name its class already has. Neither a
         // stored value nor a style changes, only where the answer comes from.
         object_addattr(p, attribute_new("fontsize", S("float64"), 0, kmeth(answer_33), nullptr));
     }},
    {"the style map of the patcher class's attribute", nullptr, [](void *) { map_size_to("centerjust"); }, true,
     [] { map_size_to(""); }},
    {"the owning patcher's own value (a patcher's fonts never follow it)", nullptr,
     [](void *p) { object_attr_setfloat(jpatcher_get_parentpatcher(p), S("fontsize"), 17.0); }, false},
};

} // namespace

// For each row, two boxes are made before the change and one after it, and each is compared with
// fresh single reads of the patcher. A third box still given the old values fails against the new
// reads.
TEST_F(BoxTest, TheNextBoxSeesEachChangeOfWhereItsPatchersFontsComeFrom)
{
    for (const Change &c : kChanges) {
        // boxes inside a subpatcher, so that the owner's values can change too
        Sub sub = subpatcher_with_ports(p, "p fonts");
        void *q = sub.patcher;
        ASSERT_NE(q, nullptr) << c.what;
        if (c.before)
            c.before(q);
        kiv_jbox *first = newobj(q, "btest_counter");
        // The first box finds the values and the second may be given them again; both must match
        // the plain reads.
        kiv_jbox *second = newobj(q, "btest_counter");
        ASSERT_NE(first, nullptr) << c.what;
        ASSERT_NE(second, nullptr) << c.what;
        const Font was = read_alone(q);
        EXPECT_EQ(font_of(first), was) << c.what;
        EXPECT_EQ(font_of(second), was) << c.what;
        c.change(q);
        const Font now = read_alone(q);
        // Guards the row itself: if the reads did not move, the third box would pass without
        // showing anything. The row for the owning patcher demands the opposite.
        if (c.shows)
            EXPECT_NE(now, was) << c.what << ": the change shows in the reads";
        else
            EXPECT_EQ(now, was) << c.what;
        kiv_jbox *third = newobj(q, "btest_counter");
        ASSERT_NE(third, nullptr) << c.what;
        EXPECT_EQ(font_of(third), now) << c.what;
        // The subpatcher goes before after runs, so that nothing it pointed at is freed while it
        // is still there.
        freeobject(sub.box);
        if (c.after)
            c.after();
        style_default_reset();
        // The owner p lives through all rows, so a size set on it by one of them is given back
        // here.
        object_attr_setinherited(p, S("fontsize"), 1, 0);
        g_over = nullptr;
    }
}

TEST_F(BoxTest, BoxesOfTwoPatchersInTurnTakeEachTheirOwnFonts)
{
    void *other = kivtest::new_patcher();
    ASSERT_NE(other, nullptr);
    static_cast<kiv_patcher *>(other)->fileversion = 1;
    object_attr_setfloat(other, S("fontsize"), 18.0);
    // Taking turns means that each box follows one from the other patcher. Values kept without
    // regard to their patcher would give 18 where 12 is due, or the reverse.
    for (int i = 0; i < 3; i++) {
        kiv_jbox *mine = newobj(p, "btest_counter");
        kiv_jbox *theirs = newobj(other, "btest_counter");
        ASSERT_NE(mine, nullptr);
        ASSERT_NE(theirs, nullptr);
        EXPECT_EQ(mine->b_fontsize, 12.0);
        EXPECT_EQ(theirs->b_fontsize, 18.0);
    }
    // Freed first so that the next patcher may land at the same address. That is not certain, but
    // the check holds either way, and a leftover size of 18 would show.
    freeobject(other);
    // a patcher made where a freed one was takes its own values
    void *again = kivtest::new_patcher();
    ASSERT_NE(again, nullptr);
    static_cast<kiv_patcher *>(again)->fileversion = 1;
    kiv_jbox *b = newobj(again, "btest_counter");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(font_of(b), read_alone(again));
    freeobject(again);
}

namespace {

// One kept read of p's four names checked against each read alone: the same
// result, the atoms that fit the room given (all of them without room), in
// rooms[i] exactly when room was given; memory given back is freed.
void expect_as_read_alone(void *p, kiv_symbol *const *names, const kiv_atom_long *given, kiv_atom *const *rooms,
                          const kiv_atom_long *ac, kiv_atom *const *av, const kiv_err *err)
{
    // The counts in given must be the caller's own copy, since the read overwrites ac with the
    // number of atoms it answers.
    for (int i = 0; i < 4; i++) {
        kiv_atom_long oc = 0;
        kiv_atom *ov = nullptr;
        // A zero count and a null array ask for new memory, so oc is the full number of atoms.
        const kiv_err e = object_attr_getvalueof(p, names[i], &oc, &ov);
        EXPECT_EQ(err[i], e) << names[i]->name;
        // For an answer of four atoms, room for 2 gives 2, room for 8 gives 4, and no room gives
        // all 4.
        const kiv_atom_long want = given[i] > 0 && given[i] < oc ? given[i] : oc;
        EXPECT_EQ(ac[i], want) << names[i]->name << " in room " << given[i];
        // Bounded by ac as well, because a wrong count above only records a failure and the loop
        // still runs.
        for (kiv_atom_long k = 0; k < want && k < ac[i]; k++)
            EXPECT_TRUE(atom_equals(av[i] + k, ov + k)) << names[i]->name;
        EXPECT_EQ(av[i] == rooms[i], given[i] > 0) << "room given is used; none given, new memory";
        // Only memory the read allocated is freed; the rooms are arrays on the caller's stack.
        if (av[i] != rooms[i])
            sysmem_freeptr(av[i]);
        sysmem_freeptr(ov);
    }
}

} // namespace

TEST(PatcherFonts, KeptReadsAnswerAsReadsAloneWithOrWithoutRoom)
{
    kivtest::ensure_kernel();
    void *p = kivtest::new_patcher();
    ASSERT_NE(p, nullptr);
    kiv_symbol *const names[4] = {S("fontname"), S("fontsize"), S("fontface"), S("textjustification")};
    for (int round = 0; round < 3; round++) {
        // the first round keeps, the later ones are given the kept answers
        kiv_atom room[4];
        kiv_atom_long ac[4] = {1, 0, 1, 0};
        kiv_atom *av[4] = {&room[0], nullptr, &room[2], nullptr};
        // 7 is a marker: a read that left an error code unwritten would not match the result of
        // the single read.
        kiv_err err[4] = {7, 7, 7, 7};
        kiv::styles::attr_getvalueof_several_kept(p, 4, names, ac, av, err);
        const kiv_atom_long given[4] = {1, 0, 1, 0};
        // The second and fourth names were given no room. Their places are listed all the same, as
        // addresses the answer must not point to.
        kiv_atom *const rooms[4] = {&room[0], &room[1], &room[2], &room[3]};
        expect_as_read_alone(p, names, given, rooms, ac, av, err);
    }
    freeobject(p);
}

// Rooms are smaller than, equal to and larger than an answer of four atoms, or missing. The rows
// repeat, so each mix is asked for twice.
TEST(PatcherFonts, KeptAnswersOfSeveralAtomsFillRoomsOfEverySizeAsReadsAlone)
{
    kivtest::ensure_kernel();
    void *p = kivtest::new_patcher();
    ASSERT_NE(p, nullptr);
    // colours of four atoms from the default style, kept like the fonts
    kiv_symbol *const names[4] = {S("textcolor"), S("fontname"), S("accentcolor"), S("selectioncolor")};
    const kiv_atom_long sizes[][4] = {{1, 1, 2, 3}, {4, 1, 8, 0}, {0, 0, 1, 5}};
    for (int round = 0; round < 6; round++) {
        // the first round keeps, the later ones are given the kept answers
        const kiv_atom_long *given = sizes[round % 3];
        // Eight atoms is the largest size in the table, so a room is as long as any count given
        // for it.
        kiv_atom room[4][8];
        kiv_atom_long ac[4];
        kiv_atom *av[4];
        for (int i = 0; i < 4; i++) {
            ac[i] = given[i];
            av[i] = given[i] > 0 ? room[i] : nullptr;
        }
        kiv_err err[4] = {7, 7, 7, 7};
        kiv::styles::attr_getvalueof_several_kept(p, 4, names, ac, av, err);
        kiv_atom *const rooms[4] = {room[0], room[1], room[2], room[3]};
        expect_as_read_alone(p, names, given, rooms, ac, av, err);
    }
    freeobject(p);
}
