// Owned schedulers in freeobject, classes registered inside an open class
// definition, the documentation lookup of classdef_setup, the style records
// of box registration and subclasses of legacy classes.
#include <gtest/gtest.h>

#include <kiv/kiv_attr.h>
#include <kiv/kiv_classextra.h>
#include <kiv/kiv_defer.h>
#include <kiv/kiv_legacy.h>
#include <kiv/kiv_obex.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_sched.h>

#include "attr_test_util.h"

#include <cstddef>
#include <cstdint>

using namespace attrtest;

namespace {

class LifecycleExtra : public ::testing::Test {
protected:
    void SetUp() override { quiet(); }
};

void *m_noop(void *)
{
    return nullptr;
}

void *m_other(void *)
{
    return nullptr;
}

void *legacy_new()
{
    return nullptr;
}

struct Plain {
    kiv_object ob;
    kiv_symbol *pic;
    kiv_symbol *name;
};

kiv_class *plain_class()
{
    static kiv_class *c = [] {
        kiv_class *k = class_new("lxtest_plain", nullptr, nullptr, sizeof(Plain), nullptr, 0);
        class_register(S("nobox"), k);
        return k;
    }();
    return c;
}

} // namespace

TEST_F(LifecycleExtra, FreeobjectFreesTheSchedulerItOwns)
{
    struct Case {
        kiv_atom_long flags;
        bool freed;
    };
    for (const Case &t : {Case{0, true}, Case{2, false}}) {
        void *x = object_alloc(plain_class());
        kiv_scheduler *s = scheduler_new();
        ASSERT_NE(s, nullptr);
        object_obex_storeflags(x, S("#S"), s, t.flags);
        EXPECT_EQ(scheduler_fromobject(x), s);
        freeobject(x);
        EXPECT_EQ(object_isnogood(s) != 0, t.freed) << "flags " << t.flags;
        if (!t.freed)
            freeobject(s);
    }
}

TEST_F(LifecycleExtra, ReplacingAnOwnedSchedulerWithALentOneDropsOwnership)
{
    void *x = object_alloc(plain_class());
    kiv_scheduler *s = scheduler_new();
    object_obex_store(x, S("#S"), s);
    object_obex_storeflags(x, S("#S"), s, 2);
    freeobject(x);
    EXPECT_FALSE(object_isnogood(s));
    freeobject(s);

    // The global scheduler is never freed with an object.
    x = object_alloc(plain_class());
    object_obex_store(x, S("#S"), scheduler_getglobal());
    freeobject(x);
    EXPECT_FALSE(object_isnogood(scheduler_getglobal()));
}

TEST_F(LifecycleExtra, ClassRegisteredInsideAnOpenDefinitionTakesItsFile)
{
    kiv_messlist newentry{};
    classdef_begin(&newentry, S("lxtest_outer"), 7, S("lxtest_file.kv64"));
    kiv_class *inner = class_new("lxtest_inner", nullptr, nullptr, sizeof(kiv_object), nullptr, 0);
    kiv_class *plain = class_new("lxtest_inner_nobox", nullptr, nullptr, sizeof(kiv_object), nullptr, 0);
    ASSERT_EQ(class_register(S("box"), inner), 0);
    ASSERT_EQ(class_register(S("nobox"), plain), 0);
    classdef_end(nullptr);
    EXPECT_EQ(inner->c_filename, S("lxtest_file"));
    EXPECT_EQ(class_getpath(inner), 7);
    EXPECT_NE(plain->c_filename, S("lxtest_file")) << "only box classes take the definition's file";

    // Once the definition is closed, registration leaves the file alone.
    kiv_class *after = class_new("lxtest_after", nullptr, nullptr, sizeof(kiv_object), nullptr, 0);
    ASSERT_EQ(class_register(S("box"), after), 0);
    EXPECT_EQ(after->c_filename, S("lxtest_after"));
    EXPECT_EQ(class_getpath(after), 0);
}

TEST_F(LifecycleExtra, DefinitionsOwnClassKeepsItsSteps)
{
    kiv_messlist newentry{};
    void *classvar = nullptr;
    classdef_begin(&newentry, S("lxtest_ext"), 5, S("lxtest_extfile.kv64"));
    setup(&classvar, kmeth(legacy_new), nullptr, sizeof(kiv_object), nullptr, 0);
    addbang(kmeth(m_noop));
    classdef_end(nullptr);
    ASSERT_NE(classvar, nullptr);
    auto *c = reinterpret_cast<kiv_class *>(static_cast<kiv_messlist *>(classvar)[0].m_sym);
    EXPECT_EQ(c->c_filename, S("lxtest_ext"));
    EXPECT_EQ(class_getpath(c), 5);
    EXPECT_EQ(reinterpret_cast<intptr_t>(class_extra_lookup(c, S("filevolume"))), 5);
}

TEST_F(LifecycleExtra, ClassdefSetupQueuesTheDocumentationLookup)
{
    // Earlier definitions may still have their lookups queued.
    for (int i = 0; i < 400 && defer_pendingcount() > 0; ++i)
        mainthread_pump_run(5);
    kiv_atom_long before = defer_pendingcount();
    kiv_messlist newentry{};
    classdef_begin(&newentry, S("lxtest_doc"), 0, nullptr);
    classdef_setup(S("lxtest_doc"), nullptr, sizeof(kiv_object), 0);
    EXPECT_EQ(defer_pendingcount(), before + 1);
    classdef_end(nullptr);
    for (int i = 0; i < 400 && defer_pendingcount() > before; ++i)
        mainthread_pump_run(5);
    EXPECT_EQ(defer_pendingcount(), before);

    // Without an open definition nothing is filled and nothing queued.
    classdef_setup(S("lxtest_doc2"), nullptr, sizeof(kiv_object), 0);
    EXPECT_EQ(defer_pendingcount(), before);
}

TEST_F(LifecycleExtra, BoxRegistrationRecordsTheFileAttribute)
{
    struct Case {
        const char *name;
        const char *space;
        bool recorded;
    };
    for (const Case &t : {Case{"lxtest_styled_box", "box", true}, Case{"lxtest_styled_nobox", "nobox", false}}) {
        kiv_class *c = class_new(t.name, nullptr, nullptr, sizeof(Plain), nullptr, 0);
        class_addattr(c, attr_offset_new("pic", S("symbol"), 0, nullptr, nullptr, offsetof(Plain, pic)));
        class_addattr(c, attr_offset_new("name", S("symbol"), 0, nullptr, nullptr, offsetof(Plain, name)));
        class_attr_addattr_parse(c, "pic", "style", S("symbol"), 0, "file");
        class_attr_addattr_parse(c, "name", "style", S("symbol"), 0, "text");
        ASSERT_EQ(class_register(S(t.space), c), 0);
        EXPECT_EQ(class_extra_lookup(c, S("file")), t.recorded ? static_cast<void *>(S("pic")) : nullptr) << t.name;
        // No attribute takes part in styles until the style service sets their accessors.
        EXPECT_EQ(class_extra_lookup(c, S("stylenames")), nullptr) << t.name;
    }
}

TEST_F(LifecycleExtra, SubclassOfALegacyClassCopiesEveryMethod)
{
    kiv_messlist newentry{};
    void *classvar = nullptr;
    classdef_begin(&newentry, S("lxtest_legacy_super"), 0, nullptr);
    setup(&classvar, kmeth(legacy_new), nullptr, sizeof(kiv_object), nullptr, 0);
    addmess(kmeth(m_noop), "first", KIV_A_LONG, 0);
    addmess(kmeth(m_other), "second", KIV_A_LONG, 0);
    classdef_end(nullptr);
    ASSERT_NE(classvar, nullptr);
    auto *super = reinterpret_cast<kiv_class *>(static_cast<kiv_messlist *>(classvar)[0].m_sym);
    ASSERT_NE(super->c_messlist[1].m_sym, S("classname"));

    kiv_class *derived = class_new("lxtest_legacy_derived", nullptr, nullptr, sizeof(kiv_object), nullptr, 0);
    ASSERT_EQ(class_subclass(super, derived), 0);
    EXPECT_EQ(class_method(derived, S("first")), kmeth(m_noop));
    EXPECT_EQ(class_method(derived, S("second")), kmeth(m_other));

    // A kernel class's "classname" entry is its own, not copied.
    kiv_class *ksuper = class_new("lxtest_kernel_super", nullptr, nullptr, sizeof(kiv_object), nullptr, 0);
    class_addmethod(ksuper, kmeth(m_noop), "only", KIV_A_LONG, 0);
    kiv_class *kderived = class_new("lxtest_kernel_derived", nullptr, nullptr, sizeof(kiv_object), nullptr, 0);
    ASSERT_EQ(class_subclass(ksuper, kderived), 0);
    EXPECT_EQ(class_method(kderived, S("only")), kmeth(m_noop));
    int classnames = 0;
    for (kiv_messlist *m = kderived->c_messlist + 1; m->m_sym; ++m)
        classnames += m->m_sym == S("classname");
    EXPECT_EQ(classnames, 1);
}
