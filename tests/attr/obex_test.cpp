// The extension store: where it lives, storing and looking up, ownership,
// sticky values and the placeholder at the head of the inlet chain.
#include <gtest/gtest.h>

#include <kiv/kiv_attr.h>
#include <kiv/kiv_hashtab.h>
#include <kiv/kiv_obex.h>

#include "attr_test_util.h"
#include "kernel/obex_private.h"

#include <cstring>

using namespace attrtest;

namespace {

struct WithSlot {
    kiv_object ob;
    kiv_atom_long pad;
    void *obex;
};

int g_freed = 0;
void *freed_new();
void freed_free(void *)
{
    g_freed++;
}

kiv_class *freed_class()
{
    static kiv_class *c = [] {
        kiv_class *k = class_new("obextest_freed", kmeth(freed_new), kmeth(freed_free), sizeof(kiv_object), nullptr, 0);
        class_register(S("nobox"), k);
        return k;
    }();
    return c;
}

void *freed_new()
{
    return object_alloc(freed_class());
}

class Obex : public ::testing::Test {
protected:
    void SetUp() override
    {
        quiet();
        g_freed = 0;
    }
};

} // namespace

TEST_F(Obex, FoundAtTheClassOffsetInTheInletHeadOrNowhere)
{
    kiv_class *at = make_class("obextest_offset", sizeof(WithSlot), offsetof(WithSlot, obex));
    kiv_class *head = make_class("obextest_head", sizeof(kiv_object), 0);
    kiv_class *none = make_class("obextest_none", sizeof(kiv_object), -1);

    auto *a = static_cast<WithSlot *>(object_alloc(at));
    ASSERT_NE(a->obex, nullptr) << "made at allocation for a positive offset";
    EXPECT_EQ(object_obex_get(a), a->obex);
    EXPECT_EQ(a->ob.o_inlet, nullptr);

    void *h = object_alloc(head);
    EXPECT_EQ(object_obex_get(h), nullptr) << "never made by a lookup";
    void *o = object_obex_enforce(h);
    ASSERT_NE(o, nullptr);
    kiv_inlet *rec = static_cast<kiv_object *>(h)->o_inlet;
    ASSERT_NE(rec, nullptr);
    EXPECT_EQ(object_classname(rec), S("obex_container"));
    EXPECT_EQ(rec->i_owner, h);
    EXPECT_EQ(rec->i_obex, o);
    EXPECT_EQ(object_obex_get(h), o);

    void *n = object_alloc(none);
    EXPECT_EQ(object_obex_enforce(n), nullptr);
    EXPECT_EQ(object_obex_store(n, S("k"), nullptr), -1);

    freeobject(a);
    freeobject(h);
    freeobject(n);
}

TEST_F(Obex, SecondObexOnThePlaceholderIsRefused)
{
    void *h = object_alloc(make_class("obextest_second", sizeof(kiv_object)));
    ASSERT_NE(object_obex_enforce(h), nullptr);
    kiv_hashtab *other = hashtab_new(7);
    EXPECT_EQ(object_obex_set_sneaky(h, other), -1);
    EXPECT_TRUE(console_has("object_obex_set_sneaky: already existing outlet object hashtab for obextest_second"));
    freeobject(other);
    freeobject(h);
}

TEST_F(Obex, QuickKeysAnswerFromTheRecord)
{
    void *h = object_alloc(make_class("obextest_quick", sizeof(kiv_object)));
    object_obex_enforce(h);
    void *v = reinterpret_cast<void *>(1);
    EXPECT_EQ(object_obex_lookup(h, S("#B"), &v), 0);
    EXPECT_EQ(v, nullptr);
    EXPECT_EQ(object_obex_lookup(h, S("nothing"), &v), -1);

    void *patcher = freed_new();
    EXPECT_EQ(object_obex_store(h, S("#P"), patcher), 0);
    EXPECT_EQ(object_obex_lookup(h, S("#P"), &v), 0);
    EXPECT_EQ(v, patcher);
    void *raw = nullptr;
    EXPECT_NE(hashtab_lookup(static_cast<kiv_hashtab *>(object_obex_get(h)), S("#P"), &raw), 0)
        << "#P never enters the table";

    kiv_hashtab *attrs = hashtab_new(7);
    object_obex_store(h, S("attributes"), attrs);
    EXPECT_EQ(object_obex_chuck(h, S("attributes")), 0);
    EXPECT_EQ(object_obex_lookup(h, S("attributes"), &v), 0);
    EXPECT_EQ(v, attrs) << "the record's field stays after a chuck";

    freeobject(h);
    EXPECT_EQ(g_freed, 0) << "#P is not owned";
    freeobject(patcher);
    freeobject(attrs);
}

TEST_F(Obex, OwnedValuesAreFreedWithTheObject)
{
    struct Case {
        bool as_sym;
        int freed;
    };
    for (Case c : {Case{false, 1}, Case{true, 0}}) {
        g_freed = 0;
        void *h = object_alloc(make_class("obextest_own", sizeof(kiv_object)));
        void *value = freed_new();
        if (c.as_sym)
            object_obex_storesym(h, S("foo"), static_cast<kiv_symbol *>(value));
        else
            object_obex_store(h, S("foo"), value);
        freeobject(h);
        EXPECT_EQ(g_freed, c.freed) << c.as_sym;
        if (c.as_sym)
            freeobject(value);
    }
}

TEST_F(Obex, StickyTables)
{
    void *h = object_alloc(make_class("obextest_sticky", sizeof(kiv_object)));
    void *a = freed_new(), *b = freed_new();
    EXPECT_EQ(object_sticky(h, S("sticky_attr"), S("a"), a), 0);
    EXPECT_EQ(object_sticky(h, S("sticky_attr"), S("b"), b), 0);
    EXPECT_EQ(object_sticky(h, nullptr, S("b"), b), -2);
    EXPECT_EQ(object_sticky_clear(h, S("sticky_attr"), S("a")), 0);
    EXPECT_EQ(g_freed, 1);
    void *t = nullptr;
    ASSERT_EQ(object_obex_lookup(h, S("sticky_attr"), &t), 0);
    EXPECT_EQ(hashtab_getsize(static_cast<kiv_hashtab *>(t)), 1);
    EXPECT_EQ(object_sticky_clear(h, S("sticky_attr"), S("all")), 0);
    EXPECT_EQ(g_freed, 2);
    EXPECT_EQ(object_obex_lookup(h, S("sticky_attr"), &t), -1);
    freeobject(h);
}

TEST_F(Obex, InfoRecordAndQuickrefWarning)
{
    void *h = object_alloc(make_class("obextest_info", sizeof(kiv_object)));
    EXPECT_EQ(object_obex_getregflags(h), 0u);
    EXPECT_EQ(object_obex_getregname(h, nullptr, nullptr), -1);
    object_obex_enforce(h);
    EXPECT_EQ(object_obex_getretaincount(h), 1);
    obex_info_setregname(h, S("nobox"), S("n"));
    kiv_symbol *ns = nullptr, *name = nullptr;
    EXPECT_EQ(object_obex_getregname(h, &ns, &name), 0);
    EXPECT_EQ(ns, S("nobox"));
    EXPECT_EQ(name, S("n"));
    object_obex_quickref(h, nullptr, nullptr);
    EXPECT_TRUE(console_has("object_obex_quickref obsolete"));
    EXPECT_EQ(object_getnotifyfn(h), nullptr);
    freeobject(h);
}

// Lookups that answer from a table or a thread's recent answers still check
// the object first: a freed object, an address inside a live one and a copy of
// a live object's header answer nothing.
TEST_F(Obex, LookupsOnFreedOrForgedObjectsAnswerNothing)
{
    kiv_class *at = make_class("obextest_gone_offset", sizeof(WithSlot), offsetof(WithSlot, obex));
    kiv_class *head = make_class("obextest_gone_head", sizeof(WithSlot), 0);
    for (kiv_class *c : {at, head})
        class_addattr(c, attr_offset_new("level", S("long"), 0, nullptr, nullptr, offsetof(WithSlot, pad)));
    struct Case {
        kiv_class *c;
        bool own;
    } const cases[] = {{at, false}, {at, true}, {head, false}, {head, true}};
    for (const Case &k : cases) {
        void *x = object_alloc(k.c);
        ASSERT_NE(x, nullptr);
        object_obex_enforce(x);
        kiv_symbol *own = S("ownlevel");
        if (k.own)
            object_addattr(x, attr_offset_new("ownlevel", S("long"), 0, nullptr, nullptr, offsetof(WithSlot, pad)));
        object_obex_store(x, S("obextest_key"), S("held"));
        WithSlot copy;
        std::memcpy(&copy, x, sizeof copy);
        void *inside = static_cast<char *>(x) + sizeof(void *);
        for (int i = 0; i < 2; i++) { // the second time from what the thread saw
            EXPECT_NE(object_attr_get(x, S("level")), nullptr);
            EXPECT_EQ(object_attr_get(x, own) != nullptr, k.own);
            void *v = nullptr;
            EXPECT_EQ(object_obex_lookup(x, S("obextest_key"), &v), 0);
            EXPECT_EQ(v, S("held"));
        }
        for (void *bad : {static_cast<void *>(&copy), inside}) {
            EXPECT_EQ(object_attr_get(bad, S("level")), nullptr);
            void *v = S("left");
            EXPECT_EQ(object_obex_lookup(bad, S("obextest_key"), &v), -1);
            EXPECT_EQ(v, nullptr);
            EXPECT_EQ(object_obex_getretaincount(bad), 0);
        }
        freeobject(x);
        EXPECT_EQ(object_attr_get(x, S("level")), nullptr);
        EXPECT_EQ(object_attr_get(x, own), nullptr);
        void *v = S("left");
        EXPECT_EQ(object_obex_lookup(x, S("obextest_key"), &v), -1);
        EXPECT_EQ(v, nullptr);
        EXPECT_EQ(object_obex_getretaincount(x), 0);
        EXPECT_EQ(object_obex_getregflags(x), 0u);
    }
}

// A class attribute added or replaced after a lookup is what the next lookup finds.
TEST_F(Obex, ClassAttributesAddedAfterALookupAreFound)
{
    kiv_class *c = make_class("obextest_late_attr", sizeof(WithSlot), offsetof(WithSlot, obex));
    void *x = object_alloc(c);
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(object_attr_get(x, S("late")), nullptr);
    EXPECT_EQ(object_attr_get(x, S("late")), nullptr);
    void *first = attr_offset_new("late", S("long"), 0, nullptr, nullptr, offsetof(WithSlot, pad));
    class_addattr(c, first);
    EXPECT_EQ(object_attr_get(x, S("late")), first);
    EXPECT_EQ(class_attr_get(c, S("late")), first);
    void *second = attr_offset_new("late", S("long"), 0, nullptr, nullptr, offsetof(WithSlot, pad));
    class_addattr(c, second);
    EXPECT_EQ(object_attr_get(x, S("late")), second);
    EXPECT_EQ(class_attr_get(c, S("late")), second);
    freeobject(x);
}
