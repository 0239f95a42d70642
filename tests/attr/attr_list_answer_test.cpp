// One answer for a list of a class's attributes ("none has this attribute
// of its own"), kept per thread: it follows every change of the tables it
// was read from, and an attribute freed where it stood (and a new one made
// in its memory) as the attribute-by-attribute answers do.
#include "attr_test_util.h"

#include <kiv/kiv_attr.h>
#include <kiv/kiv_hashtab.h>
#include <kiv/kiv_obex.h>
#include <kiv/kiv_object.h>

#include "kernel/attributes/attr_private.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace attrtest;

namespace {

struct AttrListAnswers : ::testing::Test {
    void SetUp() override { quiet(); }
};

struct Plain {
    kiv_object ob;
    double v[3];
};

// The answer attribute by attribute, as the kept list answer must give it.
bool one_by_one(kiv_class *c, const std::vector<kiv_symbol *> &keys, kiv_symbol *name)
{
    for (kiv_symbol *k : keys) {
        void *a = nullptr;
        if (!class_attr_attr_get_kept_quiet(c, k, name, &a) || a)
            return false;
    }
    return true;
}

void *offset_attr(const char *name, int i)
{
    return attr_offset_new(name, S("float64"), 0, nullptr, nullptr, offsetof(Plain, v) + i * sizeof(double));
}

} // namespace

TEST_F(AttrListAnswers, AListAnswerFollowsEveryChangeOfWhatItWasReadFrom)
{
    kiv_class *c = make_class("attrtest_list_answers", sizeof(Plain));
    const char *names[] = {"attrtest_a", "attrtest_b", "attrtest_c"};
    for (int i = 0; i < 3; i++)
        ASSERT_EQ(class_addattr(c, offset_attr(names[i], i)), 0);
    kiv_symbol *mark = S("attrtest_mark");
    const std::vector<kiv_symbol *> keys = {S("attrtest_a"), S("attrtest_none"), S("attrtest_b"), S("attrtest_c")};
    AttrShapeHint hint;
    auto agree = [&](const char *when, bool expected) {
        for (int again = 0; again < 3; again++) {
            EXPECT_EQ(one_by_one(c, keys, mark), expected) << when;
            EXPECT_EQ(class_attrs_lack_attr_attr(c, keys.data(), int(keys.size()), mark), expected) << when;
            EXPECT_EQ(class_attrs_lack_attr_attr(c, keys.data(), int(keys.size()), mark, &hint), expected) << when;
        }
    };
    void *b = class_attr_get(c, S("attrtest_b"));
    ASSERT_NE(b, nullptr);
    agree("at first", true);

    // an attribute of its own given through the attribute calls, and taken
    ASSERT_EQ(class_attr_addattr_parse(c, "attrtest_b", "attrtest_mark", S("long"), 0, "1"), 0);
    agree("given", false);
    ASSERT_EQ(object_deleteattr(b, mark), 0);
    agree("taken", true);

    // stored into the attribute's own table by a plain table store
    void *own = nullptr;
    ASSERT_EQ(object_obex_lookup(b, S("attributes"), &own), 0);
    ASSERT_NE(own, nullptr);
    void *m = attribute_new_parse("attrtest_mark", S("long"), 0, "1");
    ASSERT_EQ(hashtab_store(static_cast<kiv_hashtab *>(own), mark, m), 0);
    agree("stored", false);
    ASSERT_EQ(hashtab_chuckkey(static_cast<kiv_hashtab *>(own), mark), 0);
    agree("chucked", true);
    freeobject(m);

    // an attribute with no store yet given one with the attribute in it
    void *a = class_attr_get(c, S("attrtest_a"));
    ASSERT_NE(a, nullptr);
    kiv_hashtab *given = hashtab_new(0);
    ASSERT_EQ(hashtab_store(given, mark, attribute_new_parse("attrtest_mark", S("long"), 0, "2")), 0);
    ASSERT_EQ(object_obex_store(a, S("attributes"), given), 0);
    agree("a store given", false);
    ASSERT_EQ(hashtab_chuckkey(given, mark), 0);
    agree("its entry chucked", true);

    // a key that named nothing comes to name an attribute with one
    void *none = offset_attr("attrtest_none", 0);
    ASSERT_EQ(object_addattr_parse(none, "attrtest_mark", S("long"), 0, "3"), 0);
    ASSERT_EQ(class_addattr(c, none), 0);
    agree("a new attribute", false);
    ASSERT_EQ(hashtab_chuckkey(c->c_attributes, S("attrtest_none")), 0);
    freeobject(none);
    agree("gone again", true);

    // an attribute freed where it stands in the class's table, and new
    // attributes made (one of them likely in its memory) with the attribute
    // of their own: the table still names the memory
    void *cattr = class_attr_get(c, S("attrtest_c"));
    ASSERT_NE(cattr, nullptr);
    freeobject(cattr);
    agree("freed", true);
    std::vector<void *> made;
    bool reused = false;
    for (int i = 0; i < 64 && !reused; i++) {
        void *n = offset_attr("attrtest_c", 2);
        ASSERT_NE(n, nullptr);
        object_addattr_parse(n, "attrtest_mark", S("long"), 0, "4");
        made.push_back(n);
        reused = n == cattr;
        EXPECT_EQ(class_attrs_lack_attr_attr(c, keys.data(), int(keys.size()), mark, &hint), one_by_one(c, keys, mark))
            << i;
    }
    agree(reused ? "made in its memory" : "made elsewhere", !reused);
    ASSERT_EQ(hashtab_chuckkey(c->c_attributes, S("attrtest_c")), 0);
    for (void *n : made)
        freeobject(n);
    agree("the freed one's key taken out", true);
}
