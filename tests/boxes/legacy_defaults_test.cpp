// Legacy defaults of old documents follow their class's attributes as they
// change: a legacy default added to (or taken from) an attribute after a
// record was made without it counts for the next record, in the prototype
// merge and in the box's own check of its record; records with many keys
// are read to their last.
#include "box_test_util.h"

#include <functional>
#include <string>

using namespace btest;

using LegacyDefaults = BoxTest;

namespace {

struct Level {
    kiv_jbox box;
    double level;
};

void *level_new(kiv_symbol *, kiv_atom_long ac, kiv_atom *av);

void level_free(Level *x)
{
    jbox_free(&x->box);
}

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

// The value "level" gets from the class's prototype while doc is the document being read.
double merged_level(kiv_dictionary *doc)
{
    kiv_dictionary *previous = jpatcher_setloadingdocument(doc);
    kiv_dictionary *dest = dictionary_new();
    dictionary_applyclassprototype(dest, level_class());
    double v = -1;
    dictionary_getfloat(dest, S("level"), &v);
    freeobject(dest);
    jpatcher_setloadingdocument(previous);
    return v;
}

// The own attribute table of an attribute object, made when it has none.
kiv_hashtab *own_table(void *attr)
{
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
        ASSERT_EQ(object_addattr_parse(hidden, "legacydefault", S("long"), 0, "0"), 0);
        kiv_dictionary *previous = jpatcher_setloadingdocument(old);
        jbox_processlegacydefaults(b, d, 0);
        jpatcher_setloadingdocument(previous);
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
    ASSERT_EQ(hashtab_store(t, S("legacydefault"), ld), 0);
    EXPECT_EQ(merged_level(old), 0.5);
    ASSERT_EQ(hashtab_chuckkey(t, S("legacydefault")), 0);
    EXPECT_EQ(merged_level(old), 0.25);
    freeobject(ld);

    // another attribute put into the class's table in its place
    void *other = attr_offset_new("level", S("float64"), 0, nullptr, nullptr, offsetof(Level, level));
    ASSERT_EQ(object_addattr_parse(other, "legacydefault", S("float64"), 0, "0.125"), 0);
    ASSERT_EQ(hashtab_store_safe(c->c_attributes, S("level"), other), 0);
    EXPECT_EQ(merged_level(old), 0.125);

    // an attribute with no table of its own given one through its extension store
    void *bare = attr_offset_new("level", S("float64"), 0, nullptr, nullptr, offsetof(Level, level));
    ASSERT_EQ(hashtab_store_safe(c->c_attributes, S("level"), bare), 0);
    EXPECT_EQ(merged_level(old), 0.25);
    kiv_hashtab *given = hashtab_new(0);
    ASSERT_EQ(hashtab_store(given, S("legacydefault"), legacy_attr("0.375")), 0);
    ASSERT_EQ(object_obex_store(bare, S("attributes"), given), 0);
    EXPECT_EQ(merged_level(old), 0.375);

    ASSERT_EQ(hashtab_store_safe(c->c_attributes, S("level"), ca), 0);
    EXPECT_EQ(merged_level(old), 0.25);
    freeobject(other);
    freeobject(bare);
    freeobject(old);
}
