// Reference-page rules: page names of classes, the documentation predicates,
// the class-information entry points and the random entry.
#include <gtest/gtest.h>
#include <kiv/kiv_attr.h>
#include <kiv/kiv_class.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_post.h>
#include <kiv/kiv_refpage.h>
#include <kiv/kiv_symbol.h>

#include "kernel/objects/class_private.h"
#include "kiv_test_env.h"

#include <cstddef>
#include <cstring>

namespace {

// Checks the reference-page functions against two small kinds of object built here: items, whose
// attributes say how they are documented, and owners, with or without methods that give a help
// name and a page name. Classes are built on first use and kept for the whole process, while
// instances are made and freed inside each test. There is no fixture, so each test starts the
// kernel itself before it touches symbols or classes.
kiv_symbol *S(const char *t) { return gensym(t); }

// Attributes reach these fields by offset, so a field that moves or changes size affects the
// matching line in item_class. The object header has to stay first, because an object pointer is
// used as a pointer to the whole struct.
struct Item {
    kiv_object ob;
    kiv_int32 undocumented, obsolete, mcwrappermethod, snapshot, groupreference;
    // The 32 is repeated in item_class as the array's limit; both must change together, or a long
    // list could write past the end.
    kiv_symbol *undocumentedfor[32];
    kiv_int32 forcount;
};

kiv_class *item_class()
{
    // The static runs the lambda once, so later calls return the same class and never register the
    // name twice.
    static kiv_class *c = [] {
        kiv_class *k = class_new("refpageitem", nullptr, nullptr, sizeof(Item), nullptr, 0);
        class_addattr(k, attr_offset_new("undocumented", S("long"), 0, nullptr, nullptr, offsetof(Item, undocumented)));
        class_addattr(k, attr_offset_new("obsolete", S("long"), 0, nullptr, nullptr, offsetof(Item, obsolete)));
        class_addattr(k, attr_offset_new("mcwrappermethod", S("long"), 0, nullptr, nullptr,
                                         offsetof(Item, mcwrappermethod)));
        class_addattr(k, attr_offset_new("snapshot", S("long"), 0, nullptr, nullptr, offsetof(Item, snapshot)));
        class_addattr(k, attr_offset_new("groupreference", S("long"), 0, nullptr, nullptr,
                                         offsetof(Item, groupreference)));
        class_addattr(k, attr_offset_array_new("undocumentedfor", S("symbol"), 32, 0, nullptr, nullptr,
                                               offsetof(Item, forcount), offsetof(Item, undocumentedfor)));
        class_register(S("nobox"), k);
        return k;
    }();
    return c;
}

struct Owner {
    kiv_object ob;
};

// Writes the name into the caller's buffer and returns null. The "other mything" row below still
// expects a match, so the name must count whatever the return value.
void *owner_helpname(Owner *, char *buf)
{
    std::strcpy(buf, "mything");
    return nullptr;
}

// Returns 1 beside the name, the same value RefPageNameAndClassInfo expects back from
// object_refpage_getrefpagename.
void *owner_refpagename(Owner *, char *buf)
{
    std::strcpy(buf, "mypage");
    return reinterpret_cast<void *>(1);
}

kiv_class *owner_class(bool methods)
{
    static kiv_class *with = nullptr, *without = nullptr;
    // A reference to the chosen static, so the assignment below fills that slot and later calls
    // with the same argument skip the building.
    kiv_class *&c = methods ? with : without;
    if (!c) {
        c = class_new(methods ? "refpageowner" : "refpageplain", nullptr, nullptr, sizeof(Owner), nullptr, 0);
        if (methods) {
            class_addmethod(c, kmeth(owner_helpname), "helpname", KIV_A_CANT, 0);
            class_addmethod(c, kmeth(owner_refpagename), "refpagename", KIV_A_CANT, 0);
        }
        class_register(S("nobox"), c);
    }
    return c;
}

} // namespace

TEST(RefPages, ClassNamesResolve)
{
    kivtest::ensure_kernel();
    object_refpage_init();
    // Only "jpatcher" maps to another name; the other entries must come back unchanged, dots,
    // prefix and tilde included.
    for (auto [in, out] : {std::pair{"jpatcher", "patcher"}, {"trq.qt.movie", "trq.qt.movie"},
                           {"trq.qt.record", "trq.qt.record"}, {"metro", "metro"}, {"mc.cycle~", "mc.cycle~"}})
        EXPECT_EQ(object_refpage_resolve_classname(S(in)), S(out)) << in;
}

TEST(RefPages, UndocumentedItems)
{
    kivtest::ensure_kernel();
    post_setecho(0);
    void *owner = object_alloc(owner_class(true));
    void *plain = object_alloc(owner_class(false));
    // The flags column shows which marks can be lifted: 0x400 reveals a snapshot item and 0x200 an
    // mcwrappermethod item, while undocumented and obsolete stay hidden even with both bits set
    // (0x600). An undocumentedfor list hides the item only if one of its names is the owner's help
    // name, so "other mything" hides it from owner and "other" does not.
    struct Case {
        const char *attr;
        const char *value;
        kiv_atom_long flags;
        void *who;
        int hidden;
    } cases[] = {
        {nullptr, nullptr, 0, owner, 0},
        {"undocumented", "1", 0x600, owner, 1},
        {"obsolete", "1", 0x600, owner, 1},
        {"snapshot", "1", 0, owner, 1},
        {"snapshot", "1", 0x400, owner, 0},
        {"mcwrappermethod", "1", 0, owner, 1},
        {"mcwrappermethod", "1", 0x200, owner, 0},
        {"undocumentedfor", "other mything", 0, owner, 1},
        {"undocumentedfor", "other", 0, owner, 0},
        {"undocumentedfor", "mything", 0, plain, 0}, // no help name
    };
    for (const Case &c : cases) {
        // A fresh item for each row keeps an attribute set by one row from deciding the next.
        void *item = object_alloc(item_class());
        if (c.attr) {
            ASSERT_EQ(object_attr_setparse(item, S(c.attr), c.value), 0) << c.attr;
        }
        EXPECT_EQ(object_refpage_method_is_undocumented(c.who, item, c.flags), c.hidden)
            << (c.attr ? c.attr : "none") << " " << c.flags;
        object_free(item);
    }
    void *item = object_alloc(item_class());
    EXPECT_EQ(object_refpage_method_is_groupreference(owner, item), 0);
    // Same item before and after, so the attribute alone accounts for the changed answer.
    object_attr_setlong(item, S("groupreference"), 1);
    EXPECT_EQ(object_refpage_method_is_groupreference(owner, item), 1);
    object_free(item);
    object_free(owner);
    object_free(plain);
}

TEST(RefPages, RefPageNameAndClassInfo)
{
    kivtest::ensure_kernel();
    void *owner = object_alloc(owner_class(true));
    void *plain = object_alloc(owner_class(false));
    // The filler text shows that a class without a page name leaves the buffer alone as well as
    // returning 0.
    char buf[1024] = "untouched";
    EXPECT_EQ(object_refpage_getrefpagename(plain, buf), 0);
    EXPECT_STREQ(buf, "untouched");
    EXPECT_EQ(object_refpage_getrefpagename(owner, buf), 1);
    EXPECT_STREQ(buf, "mypage");
    // Having a page name is not enough to get class information: owner answered "mypage" just
    // above, yet its lookups give null.
    EXPECT_EQ(object_refpage_get_class_info(object_class(owner), 0), nullptr);
    EXPECT_EQ(object_refpage_get_class_info_fromclassname(S("metro"), 0), nullptr);
    EXPECT_EQ(object_refpage_getobjectinfo(owner), nullptr);
    object_free(owner);
    object_free(plain);
}

TEST(RefPages, RerandStaysInRange)
{
    kivtest::ensure_kernel();
    for (int i = 0; i < 1000; i++) {
        // Both ends are inclusive: 0 and 2147483647 must never come up. The first bad draw ends
        // the test.
        kiv_int32 r = rerand();
        ASSERT_GE(r, 1);
        ASSERT_LE(r, 2147483646);
    }
}
