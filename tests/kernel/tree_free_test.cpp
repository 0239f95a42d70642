// Freeing a dictionary's tree of owned values (dictionaries, atom arrays and
// strings): what the free functions of other objects inside it see, what
// they give its containers, the dictionary count and the block counts.
#include <gtest/gtest.h>

#include <kiv/kiv_atom.h>
#include <kiv/kiv_atomarray.h>
#include <kiv/kiv_attr.h>
#include <kiv/kiv_class.h>
#include <kiv/kiv_console.h>
#include <kiv/kiv_debug.h>
#include <kiv/kiv_dictionary.h>
#include <kiv/kiv_legacy.h>
#include <kiv/kiv_notify.h>
#include <kiv/kiv_obex.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_post.h>
#include <kiv/kiv_string.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_sysmem.h>

#include "kernel/objects/class_private.h"
#include "kiv_test_console.h"
#include "kiv_test_env.h"
#include "system/sysmem_internal.h"

#include <cstring>
#include <string>

namespace {

// An object of a class of its own; its free function notes what it sees and
// may give the dictionary holding it an extension-store value.
struct Leaf {
    kiv_object ob;
    kiv_dictionary *parent; // given a value on its free, when set
};

struct Seen {
    int calls = 0;
    kiv_atom_long depth = -1;
    int parent_nogood = -1;
    void *gift = nullptr;
    bool enable_debug = false;
};
Seen g_seen;

kiv_class *leaf_class();

void leaf_free(Leaf *x)
{
    g_seen.calls++;
    g_seen.depth = object_within_freeobject_count();
    if (x->parent) {
        g_seen.parent_nogood = object_isnogood(x->parent);
        g_seen.gift = string_new("given");
        object_obex_store(x->parent, gensym("tree_free_gift"), g_seen.gift);
    }
    if (g_seen.enable_debug)
        object_attr_setchar(kivdebug_get(), gensym("enabledebug"), 1);
}

kiv_class *leaf_class()
{
    static kiv_class *c = [] {
        kiv_class *k = class_new("tree_free_leaf", nullptr, kmeth(leaf_free), sizeof(Leaf), nullptr, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

Leaf *leaf(kiv_dictionary *parent = nullptr)
{
    auto *x = static_cast<Leaf *>(object_alloc(leaf_class()));
    x->parent = parent;
    return x;
}

// An atom array that frees the objects among its atoms.
kiv_atomarray *owning_array(kiv_atom_long n, const kiv_atom *av)
{
    kiv_atomarray *a = atomarray_new(n, av);
    atomarray_flags(a, KIV_ATOMARRAY_FLAG_FREECHILDREN);
    return a;
}

kiv_atomarray *owning_array_of(void *o)
{
    kiv_atom a;
    atom_setobj(&a, o);
    return owning_array(1, &a);
}

// A record of a read document: {"box": {id, text, patching_rect}}.
kiv_dictionary *record(int i)
{
    kiv_dictionary *r = dictionary_new(), *box = dictionary_new();
    dictionary_appendstring(box, gensym("id"), ("obj-" + std::to_string(i)).c_str());
    dictionary_appendstring(box, gensym("text"), std::string(100, 'a' + i % 26).c_str());
    kiv_atom rect[4];
    for (int k = 0; k < 4; k++)
        atom_setfloat(rect + k, 10.0 * k);
    dictionary_appendatoms(box, gensym("patching_rect"), 4, rect);
    dictionary_appenddictionary(r, gensym("box"), box);
    return r;
}

// The store's lines that say an object was bad.
int bad_object_lines()
{
    return kivtest::ConsoleMark(0).count("bad object");
}

kiv_atom_long published_dictionaries()
{
    return object_attr_getlong(kivdebug_get(), gensym("dictionary_instances"));
}

void set_debug(bool on)
{
    object_attr_setchar(kivdebug_get(), gensym("enabledebug"), on ? 1 : 0);
}

class TreeFree : public ::testing::Test {
protected:
    void SetUp() override
    {
        kivtest::ensure_kernel();
        post_setecho(0);
        console_lines_clear();
        g_seen = {};
    }
    void TearDown() override { set_debug(false); }
};

} // namespace

TEST_F(TreeFree, AFreeFunctionDeepInsideSeesEveryEnclosingFree)
{
    // root dictionary -> owning array -> dictionary -> array -> the leaf: five
    // objects being freed when its free function runs, as through freeobject
    // one by one.
    const kiv_atom_long before = object_within_freeobject_count();
    kiv_dictionary *inner = dictionary_new();
    dictionary_appendobject(inner, gensym("leaf"), owning_array_of(leaf()));
    kiv_dictionary *root = dictionary_new();
    dictionary_appendobject(root, gensym("records"), owning_array_of(inner));
    dictionary_appendstring(root, gensym("after"), "after");
    freeobject(root);
    EXPECT_EQ(g_seen.calls, 1);
    EXPECT_EQ(g_seen.depth, before + 5);
    EXPECT_EQ(object_within_freeobject_count(), before);
    EXPECT_EQ(bad_object_lines(), 0);
}

TEST_F(TreeFree, WhatAFreeFunctionGivesAnEnclosingDictionaryIsLetGo)
{
    // The leaf's free function gives the dictionary holding it (plain until
    // then) an extension-store value: that dictionary's free lets it go too.
    for (bool in_array : {false, true}) {
        SCOPED_TRACE(in_array);
        g_seen = {};
        kiv_dictionary *holder = dictionary_new();
        Leaf *x = leaf(holder);
        if (in_array)
            dictionary_appendobject(holder, gensym("leaves"), owning_array_of(x));
        else
            dictionary_appendobject(holder, gensym("leaf"), x);
        dictionary_appendstring(holder, gensym("after"), "after");
        kiv_dictionary *root = dictionary_new();
        dictionary_appenddictionary(root, gensym("holder"), holder);
        dictionary_appenddictionary(root, gensym("sibling"), record(1));
        freeobject(root);
        EXPECT_EQ(g_seen.calls, 1);
        EXPECT_EQ(g_seen.parent_nogood, 0); // (live while its values go)
        ASSERT_NE(g_seen.gift, nullptr);
        EXPECT_EQ(object_isnogood(g_seen.gift), 1);
        EXPECT_EQ(object_isnogood(holder), 1);
        EXPECT_EQ(object_within_freeobject_count(), 0);
        EXPECT_EQ(bad_object_lines(), 0);
    }
}

TEST_F(TreeFree, ValuesOnlyReferredToOrHeldElsewhereStay)
{
    // An entry that does not own its object, an array that does not free its
    // objects, and a dictionary retained by someone else: all outlive the tree.
    kiv_string *referred = string_new("referred");
    kiv_string *in_plain_array = string_new("in a plain array");
    kiv_dictionary *held = record(2);
    object_retain(held);
    kiv_atom a;
    atom_setobj(&a, in_plain_array);
    kiv_dictionary *box = dictionary_new();
    dictionary_appendobject_flags(box, gensym("referred"), referred, KIV_DICT_NOFREE);
    dictionary_appendobject(box, gensym("plain"), atomarray_new(1, &a));
    dictionary_appenddictionary(box, gensym("held"), held);
    kiv_dictionary *root = dictionary_new();
    dictionary_appendobject(root, gensym("records"), owning_array_of(box));
    freeobject(root);
    EXPECT_EQ(object_isnogood(referred), 0);
    EXPECT_EQ(object_isnogood(in_plain_array), 0);
    EXPECT_EQ(object_isnogood(held), 0);
    EXPECT_EQ(object_isnogood(box), 1);
    freeobject(held); // its retain let go: now it goes
    EXPECT_EQ(object_isnogood(held), 1);
    freeobject(referred);
    freeobject(in_plain_array);
    EXPECT_EQ(bad_object_lines(), 0);
}

TEST_F(TreeFree, TheDictionaryCountComesBackWhetherPublishedOrNot)
{
    // Published at each free while the debug object is on; counted at the
    // end while it is off; and a free function that turns it on midway sees
    // the rest published.
    set_debug(true);
    kiv_dictionary *probe = dictionary_new();
    const kiv_atom_long base = published_dictionaries() - 1;
    freeobject(probe);
    ASSERT_EQ(published_dictionaries(), base);
    auto tree = [](Leaf *middle) {
        kiv_atom recs[3];
        for (int i = 0; i < 3; i++)
            atom_setobj(recs + i, record(i));
        kiv_dictionary *root = dictionary_new();
        dictionary_appendobject(root, gensym("boxes"), owning_array(3, recs));
        if (middle)
            dictionary_appendobject(root, gensym("middle"), middle);
        dictionary_appenddictionary(root, gensym("last"), record(9));
        return root;
    };
    for (int mode = 0; mode < 3; mode++) {
        SCOPED_TRACE(mode);
        g_seen = {};
        set_debug(mode == 0);
        g_seen.enable_debug = mode == 2;
        kiv_dictionary *root = tree(mode == 2 ? leaf() : nullptr);
        freeobject(root);
        if (mode != 1) { // (published at each free once on)
            EXPECT_EQ(published_dictionaries(), base);
        }
        set_debug(true);
        probe = dictionary_new();
        EXPECT_EQ(published_dictionaries(), base + 1);
        freeobject(probe);
        EXPECT_EQ(published_dictionaries(), base);
    }
}

TEST_F(TreeFree, BlockCountsBalanceOverADocumentTree)
{
    // Strings with texts of their own, arrays whose atoms moved out of their
    // block, dictionaries with an index and runs of their own.
    // (The keys are symbols first: symbols live in pool blocks of their own
    // that are never given back.)
    for (const char *k : {"boxes", "grown", "id", "text", "patching_rect", "box"})
        gensym(k);
    for (int i = 0; i < 20; i++)
        gensym(("key" + std::to_string(i)).c_str());
    const kiv_atom_long blocks = sysmem_blockcount(), bytes = kiv_sysmem_slabbytes();
    for (int round = 0; round < 2; round++) {
        kiv_atom recs[40];
        for (int i = 0; i < 40; i++)
            atom_setobj(recs + i, record(i));
        kiv_dictionary *root = dictionary_new();
        dictionary_appendobject(root, gensym("boxes"), owning_array(40, recs));
        kiv_atomarray *grown = owning_array_of(string_new(std::string(3000, 'g').c_str()));
        for (int i = 0; i < 30; i++) {
            kiv_atom s;
            atom_setobj(&s, string_new(("grown " + std::to_string(i)).c_str()));
            atomarray_appendatoms(grown, 1, &s);
        }
        dictionary_appendobject(root, gensym("grown"), grown);
        for (int i = 0; i < 20; i++)
            dictionary_appendstring(root, gensym(("key" + std::to_string(i)).c_str()), "v");
        EXPECT_NE(sysmem_blockcount(), blocks);
        freeobject(root);
        EXPECT_EQ(sysmem_blockcount(), blocks);
        EXPECT_EQ(kiv_sysmem_slabbytes(), bytes);
    }
    EXPECT_EQ(bad_object_lines(), 0);
}
