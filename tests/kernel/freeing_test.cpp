// Freeing: objects with nothing attached take the short way through
// freeobject, and what a free function or an observer can see of it stays
// the same; values a container owns are freed by the same steps.
#include <gtest/gtest.h>

#include <kiv/kiv_atom.h>
#include <kiv/kiv_atomarray.h>
#include <kiv/kiv_class.h>
#include <kiv/kiv_console.h>
#include <kiv/kiv_dictionary.h>
#include <kiv/kiv_eventcontext.h>
#include <kiv/kiv_legacy.h>
#include <kiv/kiv_notify.h>
#include <kiv/kiv_obex.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_outlet.h>
#include <kiv/kiv_post.h>
#include <kiv/kiv_string.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_sysmem.h>

#include "kernel/objects/class_private.h"
#include "kiv_test_console.h"
#include "kiv_test_env.h"
#include "system/sysmem_internal.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

// What a free function saw of the object being freed.
struct Seen {
    int calls = 0;
    kiv_atom_long depth = -1;
    int nogood = -1;
    void *outlet = nullptr;
    void *owned = nullptr;
};
Seen g_seen;

class Freeing : public ::testing::Test {
protected:
    void SetUp() override
    {
        kivtest::ensure_kernel();
        post_setecho(0);
        console_lines_clear();
        g_seen = {};
    }
};

// What the free function does besides looking.
enum Gift { kNothing, kOutlet, kObexValue };

struct Probe {
    kiv_object ob;
    int gift;
};

// What probes heard as clients.
std::vector<std::string> g_heard;
std::vector<void *> g_hearers;

kiv_class *probe_class();

void *probe_notify(Probe *x, kiv_symbol *, kiv_symbol *msg, void *, void *)
{
    g_heard.push_back(msg->name);
    g_hearers.push_back(x);
    return nullptr;
}

void probe_free(Probe *x)
{
    g_seen.calls++;
    g_seen.depth = object_within_freeobject_count();
    g_seen.nogood = object_isnogood(x);
    if (x->gift == kOutlet)
        g_seen.outlet = outlet_new(x, nullptr);
    if (x->gift == kObexValue) {
        g_seen.owned = object_alloc(probe_class());
        object_obex_store(x, gensym("freeing_gift"), g_seen.owned);
    }
}

kiv_class *probe_class()
{
    static kiv_class *c = [] {
        kiv_class *k = class_new("freeing_probe", nullptr, kmeth(probe_free), sizeof(Probe), nullptr, 0);
        class_addmethod(k, kmeth(probe_notify), "notify", KIV_A_CANT, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

Probe *probe(int gift)
{
    auto *x = static_cast<Probe *>(object_alloc(probe_class()));
    x->gift = gift;
    return x;
}

// The store's lines that say an object was bad.
int bad_object_lines()
{
    return kivtest::ConsoleMark(0).count("bad object");
}

} // namespace

TEST_F(Freeing, FreeFunctionsSeeTheObjectLiveAndBeingFreed)
{
    const kiv_atom_long before = object_within_freeobject_count();
    Probe *x = probe(kNothing);
    const uint64_t serial = object_serial(x);
    freeobject(x);
    EXPECT_EQ(g_seen.calls, 1);
    EXPECT_EQ(g_seen.depth, before + 1);
    EXPECT_EQ(g_seen.nogood, 0);
    EXPECT_EQ(object_within_freeobject_count(), before);
    EXPECT_FALSE(object_islive(x, serial));
    EXPECT_EQ(bad_object_lines(), 0);
}

TEST_F(Freeing, WhatAFreeFunctionGivesTheObjectIsLetGo)
{
    // A free function that gives the object an outlet or an extension-store
    // value: the teardown still finds and frees them.
    for (int gift : {kOutlet, kObexValue}) {
        SCOPED_TRACE(gift);
        g_seen = {};
        freeobject(probe(gift));
        void *given = gift == kOutlet ? g_seen.outlet : g_seen.owned;
        ASSERT_NE(given, nullptr);
        EXPECT_EQ(object_isnogood(given), 1);
        EXPECT_EQ(object_within_freeobject_count(), 0);
    }
}

TEST_F(Freeing, EventContextsForgetAPlainObjectInADictionary)
{
    kiv_dictionary *d = dictionary_new();
    Probe *x = probe(kNothing);
    dictionary_appendobject(d, gensym("x"), x);
    kiv_eventcontext *c = eventcontext_begin(KIV_EVENTCONTEXT_UI, 0, 0, x);
    ASSERT_EQ(eventcontext_getobject(c), x);
    freeobject(d);
    EXPECT_EQ(g_seen.calls, 1);
    EXPECT_EQ(c->object, nullptr);
    EXPECT_EQ(eventcontext_getobject(c), nullptr);
    eventcontext_end();
}

TEST_F(Freeing, ObserversOfOwnedValuesHearTheirFree)
{
    // Observed values inside a dictionary and inside an atom array that owns
    // its objects, freed with their container.
    for (bool in_array : {false, true}) {
        SCOPED_TRACE(in_array);
        g_heard.clear();
        Probe *client = probe(kNothing);
        kiv_string *s = string_new("watched");
        object_register(gensym("nobox"), gensym("freeing_watched"), s);
        object_attach(gensym("nobox"), gensym("freeing_watched"), client);
        kiv_dictionary *d = dictionary_new();
        if (in_array) {
            kiv_atom a;
            atom_setobj(&a, s);
            kiv_atomarray *aa = atomarray_new(1, &a);
            atomarray_flags(aa, KIV_ATOMARRAY_FLAG_FREECHILDREN);
            dictionary_appendobject(d, gensym("list"), aa);
        } else {
            dictionary_appendobject(d, gensym("text"), s);
        }
        const uint64_t serial = object_serial(s);
        freeobject(d);
        EXPECT_EQ(g_heard, (std::vector<std::string>{"willfree", "free"}));
        EXPECT_FALSE(object_islive(s, serial));
        EXPECT_EQ(object_findregistered(gensym("nobox"), gensym("freeing_watched")), nullptr);
        freeobject(client);
    }
}

TEST_F(Freeing, AnOwnedValueFreedElsewherePostsOneLine)
{
    // A value freed behind its dictionary's back: freeing the dictionary
    // names the bad pointer and touches nothing.
    kiv_dictionary *d = dictionary_new();
    Probe *x = probe(kNothing);
    dictionary_appendobject(d, gensym("x"), x);
    freeobject(x);
    EXPECT_EQ(g_seen.calls, 1);
    console_lines_clear();
    freeobject(d);
    EXPECT_EQ(g_seen.calls, 1);
    EXPECT_EQ(bad_object_lines(), 1);
    // The atom array's owned children are checked first and skipped quietly.
    Probe *y = probe(kNothing);
    kiv_atom a;
    atom_setobj(&a, y);
    kiv_atomarray *aa = atomarray_new(1, &a);
    atomarray_flags(aa, KIV_ATOMARRAY_FLAG_FREECHILDREN);
    freeobject(y);
    console_lines_clear();
    freeobject(aa);
    EXPECT_EQ(g_seen.calls, 2);
    EXPECT_EQ(bad_object_lines(), 0);
}

TEST_F(Freeing, AClientFreedWhileAttachedIsDetached)
{
    // Freed without detaching, a client leaves the registered object's
    // clients; one still attached goes on hearing it.
    g_heard.clear();
    kiv_string *s = string_new("held");
    object_register(gensym("nobox"), gensym("freeing_held"), s);
    Probe *gone = probe(kNothing);
    Probe *stays = probe(kNothing);
    ASSERT_EQ(object_attach(gensym("nobox"), gensym("freeing_held"), gone), s);
    EXPECT_NE(object_obex_getregflags(s) & KIV_OBEX_HASCLIENTS, 0u);
    freeobject(gone);
    EXPECT_EQ(object_obex_getregflags(s) & KIV_OBEX_HASCLIENTS, 0u) << "its last client went";
    ASSERT_EQ(object_attach(gensym("nobox"), gensym("freeing_held"), stays), s);
    object_notify(s, gensym("modified"), nullptr);
    EXPECT_EQ(g_heard, (std::vector<std::string>{"modified"}));
    object_detach(gensym("nobox"), gensym("freeing_held"), stays);
    freeobject(s);
    freeobject(stays);
    EXPECT_EQ(object_findregistered(gensym("nobox"), gensym("freeing_held")), nullptr);
}

TEST_F(Freeing, ARetainedRegisteredObjectGoesOnItsLastFree)
{
    // Held twice, the first free only lets one hold go: nobody hears a
    // thing and the name stays. The last free tells the object itself,
    // then its client, that it will go and that it went, and releases the name.
    g_heard.clear();
    g_hearers.clear();
    kiv_symbol *ns = gensym("nobox"), *name = gensym("freeing_kept");
    Probe *x = probe(kNothing);
    Probe *client = probe(kNothing);
    ASSERT_EQ(object_register(ns, name, x), x);
    object_retain(x);
    ASSERT_EQ(object_attach(ns, name, x), x);
    ASSERT_EQ(object_attach(ns, name, client), x);
    freeobject(x);
    EXPECT_TRUE(g_heard.empty());
    EXPECT_EQ(g_seen.calls, 0);
    EXPECT_EQ(object_findregistered(ns, name), x);
    freeobject(x);
    EXPECT_EQ(g_seen.calls, 1);
    EXPECT_EQ(g_heard, (std::vector<std::string>{"willfree", "willfree", "free", "free"}));
    EXPECT_EQ(g_hearers, (std::vector<void *>{x, client, x, client}));
    EXPECT_EQ(object_findregistered(ns, name), nullptr);
    freeobject(client);
    EXPECT_EQ(bad_object_lines(), 0);
}

TEST_F(Freeing, ARecordTreeLetsGoOfWhatIsHeldWatchedOrNamedInItAsBefore)
{
    // The shape of a read document: a dictionary with an array owning records,
    // each a dictionary of strings, number arrays and dictionaries. Inside it:
    // a dictionary someone else holds too, a string registered and watched,
    // an object of a class of its own deep down, and one only referred to.
    g_heard.clear();
    g_hearers.clear();
    kiv_symbol *ns = gensym("nobox"), *name = gensym("freeing_tree_named");
    const kiv_atom_long depth = object_within_freeobject_count();
    Probe *client = probe(kNothing);
    Probe *lent = probe(kNothing);
    Probe *deep = probe(kNothing);
    kiv_dictionary *held = dictionary_new();
    dictionary_appendstring(held, gensym("text"), "kept");
    object_retain(held);
    kiv_string *named = string_new("named");
    ASSERT_EQ(object_register(ns, name, named), named);
    ASSERT_EQ(object_attach(ns, name, client), named);

    kiv_dictionary *doc = dictionary_new();
    kiv_atom records[2];
    for (int i = 0; i < 2; i++) {
        kiv_dictionary *record = dictionary_new(), *box = dictionary_new();
        dictionary_appendstring(box, gensym("text"), i ? "second" : "first");
        kiv_atom rect[4];
        for (int k = 0; k < 4; k++)
            atom_setlong(rect + k, 10 * k);
        dictionary_appendatoms(box, gensym("patching_rect"), 4, rect);
        if (i == 0) {
            kiv_dictionary *inner = dictionary_new();
            dictionary_appendobject(inner, gensym("probe"), deep);
            dictionary_appenddictionary(box, gensym("inner"), inner);
            dictionary_appendobject(box, gensym("named"), named);
            dictionary_appenddictionary(box, gensym("held"), held);
        }
        dictionary_appenddictionary(record, gensym("box"), box);
        atom_setobj(records + i, record);
    }
    kiv_atomarray *boxes = atomarray_new(2, records);
    atomarray_flags(boxes, KIV_ATOMARRAY_FLAG_FREECHILDREN);
    dictionary_appendobject(doc, gensym("boxes"), boxes);
    dictionary_appendobject_flags(doc, gensym("lent"), lent, KIV_DICT_NOFREE);

    const uint64_t held_serial = object_serial(held), named_serial = object_serial(named);
    freeobject(doc);
    // doc, the array, the record, its box, the inner dictionary, the probe
    EXPECT_EQ(g_seen.calls, 1);
    EXPECT_EQ(g_seen.depth, depth + 6);
    EXPECT_EQ(object_within_freeobject_count(), depth);
    EXPECT_EQ(g_heard, (std::vector<std::string>{"willfree", "free"}));
    EXPECT_EQ(g_hearers, (std::vector<void *>{client, client}));
    EXPECT_FALSE(object_islive(named, named_serial));
    EXPECT_EQ(object_findregistered(ns, name), nullptr);
    EXPECT_TRUE(object_islive(held, held_serial)) << "its other holder still has it";
    EXPECT_EQ(object_isnogood(lent), 0);
    freeobject(held);
    EXPECT_FALSE(object_islive(held, held_serial));
    freeobject(lent);
    freeobject(client);
    EXPECT_EQ(g_seen.calls, 3);
    EXPECT_EQ(bad_object_lines(), 0);
}

namespace {

// An object that, freed, counts the entries of the dictionary it lies in.
struct Onlooker {
    kiv_object ob;
    kiv_dictionary *within;
    kiv_atom_long *seen;
};

void onlooker_free(Onlooker *x)
{
    *x->seen = dictionary_getentrycount(x->within);
}

Onlooker *onlooker(kiv_dictionary *within, kiv_atom_long *seen)
{
    static kiv_class *c = [] {
        kiv_class *k = class_new("freeing_onlooker", nullptr, kmeth(onlooker_free), sizeof(Onlooker), nullptr, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    auto *x = static_cast<Onlooker *>(object_alloc(c));
    x->within = within;
    x->seen = seen;
    return x;
}

} // namespace

TEST_F(Freeing, ADictionaryHoldsNoEntriesWhileItsValuesGo)
{
    // Whether or not the values are let go of where they lie, a value freed
    // with its dictionary finds the dictionary empty; those before and after
    // it go too.
    kiv_atom_long seen = -1;
    kiv_dictionary *d = dictionary_new();
    Probe *before = probe(kNothing);
    dictionary_appendobject(d, gensym("before"), before);
    for (int i = 0; i < 12; i++) // enough entries for an index and runs of their own
        dictionary_appendlong(d, gensym(("n" + std::to_string(i)).c_str()), i);
    dictionary_appendobject(d, gensym("onlooker"), onlooker(d, &seen));
    dictionary_appendstring(d, gensym("after"), "after");
    freeobject(d);
    EXPECT_EQ(seen, 0);
    EXPECT_EQ(g_seen.calls, 1);
    EXPECT_EQ(bad_object_lines(), 0);
}

namespace {

// Live block and slab byte counts, summed over every thread.
struct Counts {
    kiv_atom_long blocks = sysmem_blockcount(), bytes = kiv_sysmem_slabbytes();
    bool operator==(const Counts &o) const { return blocks == o.blocks && bytes == o.bytes; }
};

// Plain values of several block sizes: strings of a few lengths, number
// arrays, dictionaries with strings in them.
std::vector<void *> plain_values(int each)
{
    std::vector<void *> made;
    kiv_atom four[4];
    for (int k = 0; k < 4; k++)
        atom_setlong(four + k, k);
    for (int i = 0; i < each; i++) {
        made.push_back(string_new("s"));
        made.push_back(string_new(std::string(200, 'x').c_str()));
        made.push_back(string_new(std::string(1500, 'y').c_str()));
        made.push_back(atomarray_new(4, four));
        kiv_dictionary *d = dictionary_new();
        dictionary_appendstring(d, gensym("text"), "inside");
        made.push_back(d);
    }
    return made;
}

} // namespace

TEST_F(Freeing, BlockCountsBalanceOverRunsLongerThanAThreadKeeps)
{
    // More blocks of each size than a thread keeps free, made and freed in
    // both orders, on this thread and across two: every count comes back and
    // nothing freed is taken for live.
    const Counts before;
    for (bool reverse : {false, true}) {
        std::vector<void *> made = plain_values(300);
        EXPECT_FALSE(Counts() == before);
        std::vector<uint64_t> serials;
        for (void *x : made)
            serials.push_back(object_serial(x));
        if (reverse)
            for (size_t i = made.size(); i-- > 0;)
                freeobject(made[i]);
        else
            for (void *x : made)
                freeobject(x);
        EXPECT_TRUE(Counts() == before) << "reverse " << reverse;
        for (size_t i = 0; i < made.size(); i++)
            ASSERT_FALSE(object_islive(made[i], serials[i])) << i;
    }
    std::vector<void *> there;
    std::thread([&] { there = plain_values(200); }).join();
    std::vector<void *> here = plain_values(200);
    std::thread([&] {
        for (void *x : here)
            freeobject(x);
    }).join();
    for (void *x : there)
        freeobject(x);
    EXPECT_TRUE(Counts() == before);
    EXPECT_EQ(bad_object_lines(), 0);
}

TEST_F(Freeing, AnOwnedValueWhoseBlockHeaderWasWrittenOverIsNamedAndLeftOutOfUse)
{
    // The value leaves the registry and the counts, its block is never
    // handed out again, and the free names it.
    const Counts before;
    kiv_dictionary *d = dictionary_new();
    kiv_string *s = string_new("worn");
    dictionary_appendobject(d, gensym("s"), s);
    const uint64_t serial = object_serial(s);
    reinterpret_cast<char *>(s)[-4] = 'X'; // the block's tag
    testing::internal::CaptureStderr();
    freeobject(d);
    char expect[96];
    std::snprintf(expect, sizeof expect, "sysmem_freeptr: trying to free bad ptr %p\n", static_cast<void *>(s));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), expect);
    EXPECT_FALSE(object_islive(s, serial));
    EXPECT_TRUE(Counts() == before);
    std::vector<void *> next;
    for (int i = 0; i < 200; i++) {
        next.push_back(string_new("worn"));
        ASSERT_NE(next.back(), static_cast<void *>(s));
    }
    for (void *x : next)
        freeobject(x);
    EXPECT_EQ(bad_object_lines(), 0);
}
