// Legacy defaults of old documents follow their class's attributes as they
// change: a legacy default added to (or taken from) an attribute after a
// record was made without it counts for the next record, in the prototype
// merge and in the box's own check of its record; records with many keys
// are read to their last.
#include "box_test_util.h"

#include <functional>
#include <random>
#include <string>
#include <vector>

using namespace btest;

using LegacyDefaults = BoxTest;

namespace {

// The box must stay the first member, so that a Level pointer can also be passed around as a box
// pointer. The attribute "level" reaches the double directly through its offset.
struct Level {
    kiv_jbox box;
    double level;
};

void *level_new(kiv_symbol *, kiv_atom_long ac, kiv_atom *av);

void level_free(Level *x)
{
    jbox_free(&x->box);
}

// Builds and registers the class on the first call and returns the same one afterwards. It starts
// with the default 0.25 and no legacy default. Tests share it, so one that puts a legacy default
// on "level" has to take it off again before it ends.
kiv_class *level_class()
{
    static kiv_class *c = [] {
        kiv_class *k = ui_class("btest_legacy_level", level_new, level_free, sizeof(Level), 0);
        class_addattr(k, attr_offset_new("level", S("float64"), 0, nullptr, nullptr, offsetof(Level, level)));
        class_attr_addattr_parse(k, "level", "default", S("float64"), 0, "0.25");
        class_register(S("box"), k);
        return k;
    }();
    return c;
}

void *level_new(kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    return ui_box_new<Level>(level_class(), ac, av, 0);
}

// A class of many levels, for many questions of one class.
struct Levels {
    kiv_jbox box;
    double level[40];
};

void *levels_new(kiv_symbol *, kiv_atom_long ac, kiv_atom *av);

void levels_free(Levels *x)
{
    jbox_free(&x->box);
}

std::string level_name(int i)
{
    return "btest_level" + std::to_string(i);
}

kiv_class *levels_class()
{
    static kiv_class *c = [] {
        kiv_class *k = ui_class("btest_legacy_levels", levels_new, levels_free, sizeof(Levels), 0);
        // Attribute i lies i doubles into the array and defaults to i. Where i is 0, 7, 14, 21, 28
        // or 35 it also gets the legacy default 100, which cannot be mistaken for a plain default
        // from 0 to 39.
        for (int i = 0; i < 40; i++) {
            const std::string n = level_name(i);
            class_addattr(k, attr_offset_new(n.c_str(), S("float64"), 0, nullptr, nullptr,
                                             offsetof(Levels, level) + i * sizeof(double)));
            class_attr_addattr_parse(k, n.c_str(), "default", S("float64"), 0, std::to_string(i).c_str());
            if (i % 7 == 0)
                class_attr_addattr_parse(k, n.c_str(), "legacydefault", S("float64"), 0, "100");
        }
        class_register(S("box"), k);
        return k;
    }();
    return c;
}

void *levels_new(kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    return ui_box_new<Levels>(levels_class(), ac, av, 0);
}

// The value "level" gets from the class's prototype while doc is the document being read.
double merged_level(kiv_dictionary *doc)
{
    // The loading document is shared state, so the one in force is kept here and put back before
    // returning. A null doc stands for reading no document.
    kiv_dictionary *previous = jpatcher_setloadingdocument(doc);
    kiv_dictionary *dest = dictionary_new();
    dictionary_applyclassprototype(dest, level_class());
    // Stays -1 when the merge wrote no "level", a value that no test expects.
    double v = -1;
    dictionary_getfloat(dest, S("level"), &v);
    freeobject(dest);
    jpatcher_setloadingdocument(previous);
    return v;
}

// The own attribute table of an attribute object, made when it has none.
kiv_hashtab *own_table(void *attr)
{
    // Adding an attribute makes the missing table appear, so an unrelated note is added and the
    // lookup repeated. The table stays the attribute's own: callers store into it but do not free
    // it.
    void *t = nullptr;
    if (object_obex_lookup(attr, S("attributes"), &t) != 0 || !t) {
        object_addattr_parse(attr, "btest_note", S("long"), 0, "1");
        object_obex_lookup(attr, S("attributes"), &t);
    }
    return static_cast<kiv_hashtab *>(t);
}

void *legacy_attr(const char *value)
{
    return attribute_new_parse("legacydefault", S("float64"), 0, value);
}

} // namespace

TEST_F(LegacyDefaults, APrototypeMergeFollowsLegacyDefaultsAddedAndTakenAway)
{
    kiv_dictionary *old = dictionary_sprintf("@fileversion 1");
    void *ca = class_attr_get(level_class(), S("level"));
    ASSERT_NE(ca, nullptr);
    // The steps run in order on the one shared class, each starting from what the step before
    // left. The repeated first question gives a remembered "no legacy default" the chance to go
    // stale before one is added. The last step removes the legacy default, leaving the class as it
    // was found.
    struct Step {
        const char *what;
        std::function<void()> change;
        double expected;
    } const steps[] = {
        {"none yet", [] {}, 0.25},
        {"none yet, asked again", [] {}, 0.25},
        {"added through the class",
         [] { class_attr_addattr_parse(level_class(), "level", "legacydefault", S("float64"), 0, "0.75"); }, 0.75},
        {"deleted", [&] { object_deleteattr(ca, S("legacydefault")); }, 0.25},
        {"added on the attribute", [&] { object_addattr_parse(ca, "legacydefault", S("float64"), 0, "0.5"); },
         0.5},
        {"taken out", [&] { object_chuckattr(ca, S("legacydefault")); }, 0.25},
    };
    for (const Step &s : steps) {
        s.change();
        EXPECT_EQ(merged_level(old), s.expected) << s.what;
        EXPECT_EQ(merged_level(nullptr), 0.25) << s.what; // not an old document
    }
    freeobject(old);
}

TEST_F(LegacyDefaults, ABoxsRecordCheckFollowsALegacyDefaultAddedToOneOfItsKeys)
{
    kiv_jbox *b = newobj(p, "btest_counter");
    void *hidden = object_attr_get(b, S("hidden"));
    ASSERT_NE(hidden, nullptr);
    ASSERT_EQ(object_attr_get(hidden, S("legacydefault")), nullptr);
    kiv_dictionary *old = dictionary_sprintf("@fileversion 1");
    kiv_dictionary *previous = jpatcher_setloadingdocument(old);
    // a record of a key with a legacy default is a sign of an old document:
    // the class's legacy defaults then fill the record
    auto filled = [&] {
        // The record starts without bgcolor, so finding it afterwards shows that the legacy
        // defaults were filled in. The flags are 0, so nothing but the key hidden can bring that
        // about.
        kiv_dictionary *rec = dictionary_sprintf("@kivclass newobj @hidden 0");
        jbox_processlegacydefaults(b, rec, 0);
        const bool f = dictionary_hasentry(rec, S("bgcolor")) != 0;
        freeobject(rec);
        return f;
    };
    EXPECT_FALSE(filled());
    EXPECT_FALSE(filled());
    ASSERT_EQ(object_addattr_parse(hidden, "legacydefault", S("long"), 0, "0"), 0);
    EXPECT_TRUE(filled());
    ASSERT_EQ(object_deleteattr(hidden, S("legacydefault")), 0);
    EXPECT_FALSE(filled());
    // a plain store into the attribute's own table counts as well
    kiv_hashtab *t = own_table(hidden);
    ASSERT_NE(t, nullptr);
    EXPECT_FALSE(filled());
    void *ld = attribute_new_parse("legacydefault", S("long"), 0, "0");
    ASSERT_EQ(hashtab_store(t, S("legacydefault"), ld), 0);
    EXPECT_TRUE(filled());
    ASSERT_EQ(hashtab_chuckkey(t, S("legacydefault")), 0);
    EXPECT_FALSE(filled());
    freeobject(ld);
    jpatcher_setloadingdocument(previous);
    freeobject(old);
}

TEST_F(LegacyDefaults, AnAttributesMissingAttributeIsFoundOnceAddedAndLostOnceDeleted)
{
    // A free-standing attribute in no class's table. It is asked for the mark before each add, so
    // a remembered "missing" would show as a failure after it.
    void *a = attribute_new_parse("btest_plain", S("long"), 0, "1");
    ASSERT_NE(a, nullptr);
    kiv_symbol *mark = S("btest_mark");
    EXPECT_EQ(object_attr_get(a, mark), nullptr);
    ASSERT_EQ(object_addattr_parse(a, "btest_mark", S("long"), 0, "7"), 0);
    void *found = object_attr_get(a, mark);
    EXPECT_NE(found, nullptr);
    ASSERT_EQ(object_deleteattr(a, mark), 0);
    EXPECT_EQ(object_attr_get(a, mark), nullptr);
    ASSERT_EQ(object_addattr_parse(a, "btest_mark", S("long"), 0, "8"), 0);
    EXPECT_NE(object_attr_get(a, mark), nullptr);
    EXPECT_EQ(object_attr_get(nullptr, mark), nullptr);
    EXPECT_EQ(object_attr_get(a, nullptr), nullptr);
    freeobject(a);
}

TEST_F(LegacyDefaults, LongRecordsAreReadToTheirLastKey)
{
    // a record with many keys before the one that counts: both the box's
    // attributes and its legacy check reach the last key
    kiv_dictionary *old = dictionary_sprintf("@fileversion 1");
    // The fillers sit between the first three keys and the two that count. With 80 of them, 83
    // keys come before hidden, and bgcolor is the 85th.
    for (int filler : {0, 5, 31, 32, 33, 80}) {
        std::string rec = "@kivclass newobj @text \"btest_counter\" @patching_rect 10 10 50 20";
        for (int i = 0; i < filler; i++)
            rec += " @btest_filler_" + std::to_string(i) + " " + std::to_string(i);
        rec += " @hidden 1 @bgcolor 0.25 0.5 0.75 1.";
        kiv_dictionary *d = dictionary_sprintf("%s", rec.c_str());
        auto *b = static_cast<kiv_jbox *>(make_from(p, d));
        ASSERT_NE(b, nullptr) << filler;
        EXPECT_EQ(jbox_get_hidden(b), 1) << filler;
        kiv_atom_long ac = 0;
        kiv_atom *av = nullptr;
        ASSERT_EQ(object_attr_getvalueof(b, S("bgcolor"), &ac, &av), 0);
        ASSERT_EQ(ac, 4);
        EXPECT_EQ(atom_getfloat(av + 2), 0.75) << filler;
        sysmem_freeptr(av);
        void *hidden = object_attr_get(b, S("hidden"));
        // Set after the box is made and removed within the same round, so the next box is made
        // with hidden as the class had it. The record has hidden 1 and the legacy default is 0:
        // the key's presence is the sign, not a matching value.
        ASSERT_EQ(object_addattr_parse(hidden, "legacydefault", S("long"), 0, "0"), 0);
        kiv_dictionary *previous = jpatcher_setloadingdocument(old);
        jbox_processlegacydefaults(b, d, 0);
        jpatcher_setloadingdocument(previous);
        // bgcolor is already in this record, so a filled textcolor is the evidence here.
        EXPECT_TRUE(dictionary_hasentry(d, S("textcolor"))) << filler;
        ASSERT_EQ(object_deleteattr(hidden, S("legacydefault")), 0);
        freeobject(d);
    }
    freeobject(old);
}


TEST_F(LegacyDefaults, TablesChangedWithoutTheAttributeCallsAreFollowedToo)
{
    kiv_dictionary *old = dictionary_sprintf("@fileversion 1");
    kiv_class *c = level_class();
    void *ca = class_attr_get(c, S("level"));
    ASSERT_NE(ca, nullptr);
    kiv_hashtab *t = own_table(ca);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(merged_level(old), 0.25);
    EXPECT_EQ(merged_level(old), 0.25);

    // into the attribute's own table by a plain table store, then out again
    void *ld = legacy_attr("0.5");
    // This store goes past the attribute calls, so the merge has to notice that the table itself
    // changed: 0.25 becomes 0.5, then 0.25 again once the key is out.
    ASSERT_EQ(hashtab_store(t, S("legacydefault"), ld), 0);
    EXPECT_EQ(merged_level(old), 0.5);
    ASSERT_EQ(hashtab_chuckkey(t, S("legacydefault")), 0);
    EXPECT_EQ(merged_level(old), 0.25);
    freeobject(ld);

    // another attribute put into the class's table in its place
    void *other = attr_offset_new("level", S("float64"), 0, nullptr, nullptr, offsetof(Level, level));
    ASSERT_EQ(object_addattr_parse(other, "legacydefault", S("float64"), 0, "0.125"), 0);
    // other takes the place of ca in the class's table. ca stays alive in its variable so that it
    // can be put back at the end.
    ASSERT_EQ(hashtab_store_safe(c->c_attributes, S("level"), other), 0);
    EXPECT_EQ(merged_level(old), 0.125);

    // an attribute with no table of its own given one through its extension store
    void *bare = attr_offset_new("level", S("float64"), 0, nullptr, nullptr, offsetof(Level, level));
    // bare has no table and so no default of its own, yet the merge still gives 0.25: the swap
    // does not alter the default the class prototype holds.
    ASSERT_EQ(hashtab_store_safe(c->c_attributes, S("level"), bare), 0);
    EXPECT_EQ(merged_level(old), 0.25);
    kiv_hashtab *given = hashtab_new(0);
    ASSERT_EQ(hashtab_store(given, S("legacydefault"), legacy_attr("0.375")), 0);
    ASSERT_EQ(object_obex_store(bare, S("attributes"), given), 0);
    EXPECT_EQ(merged_level(old), 0.375);

    // The original goes back before other and bare are freed, or the class's table would point at
    // a freed attribute in later tests.
    ASSERT_EQ(hashtab_store_safe(c->c_attributes, S("level"), ca), 0);
    EXPECT_EQ(merged_level(old), 0.25);
    freeobject(other);
    freeobject(bare);
    freeobject(old);
}

TEST_F(LegacyDefaults, ARecordIsFilledOnlyInAnOldDocumentWhenOneOfItsKeysSignsOrItIsAsked)
{
    kiv_jbox *b = newobj(p, "btest_counter");
    void *hidden = object_attr_get(b, S("hidden"));
    ASSERT_NE(hidden, nullptr);
    kiv_dictionary *old = dictionary_sprintf("@fileversion 1");
    // The same file version, but modernui keeps it from counting as old.
    kiv_dictionary *modern = dictionary_sprintf("@fileversion 1 @modernui 1");
    auto filled = [&](kiv_dictionary *doc, kiv_uint32 flags) {
        kiv_dictionary *previous = jpatcher_setloadingdocument(doc);
        kiv_dictionary *rec = dictionary_sprintf("@kivclass newobj @hidden 0 @patching_rect 1 2 3 4");
        jbox_processlegacydefaults(b, rec, flags);
        const bool f = dictionary_hasentry(rec, S("bgcolor")) != 0;
        freeobject(rec);
        jpatcher_setloadingdocument(previous);
        return f;
    };
    struct Case {
        bool signs;
        kiv_dictionary *doc;
        kiv_uint32 flags;
        bool filled;
    };
    // All eight combinations of the three inputs. A record is filled when the document is old and
    // either a key signs or flags is 1: old with no sign and flags 1 is filled, modern with both
    // is not.
    const Case cases[] = {
        {false, old, 0, false},    {false, old, 1, true},    {false, modern, 0, false}, {false, modern, 1, false},
        {true, old, 0, true},      {true, old, 1, true},     {true, modern, 0, false},  {true, modern, 1, false},
    };
    for (const Case &k : cases) {
        if (k.signs) {
            ASSERT_EQ(object_addattr_parse(hidden, "legacydefault", S("long"), 0, "0"), 0);
        }
        for (int again = 0; again < 2; again++)
            EXPECT_EQ(filled(k.doc, k.flags), k.filled)
                << "signs " << k.signs << " modern " << (k.doc == modern) << " flags " << k.flags;
        if (k.signs) {
            ASSERT_EQ(object_deleteattr(hidden, S("legacydefault")), 0);
        }
    }
    freeobject(modern);
    freeobject(old);
}

// Many attributes of one class, merged again and again in shuffled orders
// and after their legacy defaults change: each takes its legacy default when
// it has one, its default otherwise.
TEST_F(LegacyDefaults, ManyAttributesOfOneClassFollowTheirOwnLegacyDefaults)
{
    kiv_class *c = levels_class();
    kiv_dictionary *old = dictionary_sprintf("@fileversion 1");
    // Mirrors which attributes have a legacy default. It must start from the same multiple-of-7
    // rule that levels_class uses.
    std::vector<bool> legacy(40);
    for (int i = 0; i < 40; i++)
        legacy[i] = i % 7 == 0;
    std::vector<int> order(40);
    for (int i = 0; i < 40; i++)
        order[i] = i;
    std::mt19937 rng(3);
    // Asks for all 40 attributes in three newly shuffled rounds, each question with a fresh
    // dictionary. Where legacy[i] is set the merge must give 100, otherwise i: at first 7 gives
    // 100 and 8 gives 8.
    auto all_follow = [&](const char *when) {
        for (int round = 0; round < 3; round++) {
            std::shuffle(order.begin(), order.end(), rng);
            kiv_dictionary *previous = jpatcher_setloadingdocument(old);
            // a merged record read in this round's order
            for (int i : order) {
                kiv_dictionary *one = dictionary_new();
                dictionary_applyclassprototype(one, c);
                double v = -1;
                dictionary_getfloat(one, S(level_name(i).c_str()), &v);
                EXPECT_EQ(v, legacy[i] ? 100. : double(i)) << when << " " << i;
                freeobject(one);
            }
            jpatcher_setloadingdocument(previous);
        }
    };
    all_follow("first");
    // Flips every fifth attribute, eight in all: 0 and 35 lose their legacy default and fall back
    // to 0 and 35, while 5, 10, 15, 20, 25 and 30 gain one and give 100.
    for (int i = 0; i < 40; i += 5) {
        void *a = class_attr_get(c, S(level_name(i).c_str()));
        ASSERT_NE(a, nullptr);
        if (legacy[i]) {
            ASSERT_EQ(object_deleteattr(a, S("legacydefault")), 0);
        } else {
            ASSERT_EQ(class_attr_addattr_parse(c, level_name(i).c_str(), "legacydefault", S("float64"), 0, "100"), 0);
        }
        legacy[i] = !legacy[i];
    }
    all_follow("changed");
    freeobject(old);
}

namespace {
int g_hook_calls = 0;
void *g_hook_answer = nullptr;

// Stands in for a class's own attribute lookup: it counts the question and returns the answer the
// test has set, where null means nothing was found.
void *hooked_attr_get(void *, kiv_symbol *)
{
    g_hook_calls++;
    return g_hook_answer;
}
} // namespace

// A record key whose attribute's class looks names up itself: a modern
// document's record is left as it is without asking that class, as before;
// an old document's asks it.
TEST_F(LegacyDefaults, AModernDocumentsRecordCheckAsksNoClassOfItsOwnLookup)
{
    kiv_jbox *b = newobj(p, "btest_counter");
    kiv_class *c = object_class(b);
    ASSERT_NE(c, nullptr);
    kiv_class *h = class_new("btest_legacy_hooked", nullptr, nullptr, sizeof(kiv_object), nullptr, 0);
    ASSERT_EQ(class_addmethod(h, reinterpret_cast<kiv_method>(hooked_attr_get), "attr_get", KIV_A_CANT, 0), 0);
    void *odd = object_alloc(h);
    ASSERT_NE(odd, nullptr);
    g_hook_answer = nullptr;
    g_hook_calls = 0;
    // odd is an object of the hooked class, placed in the box class's attribute table under a key
    // the record below uses. A check that looks for a legacy default on that key therefore has to
    // go through the hook.
    ASSERT_EQ(hashtab_store_safe(c->c_attributes, S("btest_odd"), odd), 0);
    kiv_dictionary *modern = dictionary_sprintf("@fileversion 1 @modernui 1");
    kiv_dictionary *old = dictionary_sprintf("@fileversion 1");
    auto check = [&](kiv_dictionary *doc) {
        kiv_dictionary *previous = jpatcher_setloadingdocument(doc);
        // Neither key signs an old document: the hook answers null for btest_odd, and hidden has
        // no legacy default here.
        kiv_dictionary *rec = dictionary_sprintf("@kivclass newobj @btest_odd 1 @hidden 0");
        jbox_processlegacydefaults(b, rec, 0);
        const bool f = dictionary_hasentry(rec, S("bgcolor")) != 0;
        freeobject(rec);
        jpatcher_setloadingdocument(previous);
        return f;
    };
    EXPECT_FALSE(check(modern));
    EXPECT_FALSE(check(modern));
    EXPECT_EQ(g_hook_calls, 0);
    EXPECT_FALSE(check(old));
    EXPECT_GT(g_hook_calls, 0);
    // The entry goes first, then the object, then its class, so nothing is left referring to
    // something already freed.
    ASSERT_EQ(hashtab_chuckkey(c->c_attributes, S("btest_odd")), 0);
    object_free(odd);
    class_free(h);
    freeobject(old);
    freeobject(modern);
}
