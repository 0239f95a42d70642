// The extension store: where it lives, storing and looking up, ownership,
// sticky values and the placeholder at the head of the inlet chain.
#include <gtest/gtest.h>

#include <kiv/kiv_attr.h>
#include <kiv/kiv_hashtab.h>
#include <kiv/kiv_notify.h>
#include <kiv/kiv_obex.h>
#include <kiv/kiv_sysmem.h>

#include "attr_test_util.h"
#include "kernel/objects/obex_private.h"

#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

using namespace attrtest;

namespace {

// The kiv_object must come first so that a pointer to the struct and the object pointer the API
// takes are the same address. The obex member is reached through offsetof in the class, while pad
// is the plain long that the attribute tests point their offset attributes at.
struct WithSlot {
    kiv_object ob;
    kiv_atom_long pad;
    void *obex;
};

// Raised once for each run of freed_free, so it shows whether a stored value was owned. SetUp sets
// it to 0, and the loops that need a count per case set it to 0 again themselves.
int g_freed = 0;
void *freed_new();
void freed_free(void *)
{
    g_freed++;
}

// The static local runs its lambda once, on the first call, so the class is made and registered a
// single time per process. The class needs freed_new's address while freed_new allocates from this
// class, hence the forward declaration above. Taking the address doesn't call the function, so the
// initialisation does not re-enter itself.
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

// Three classes differ in their offset argument. A positive offset puts the store pointer into the
// object's own slot, 0 puts it behind a placeholder in o_inlet, and -1 gives the object no store.
// The raw struct fields are read beside the API calls, so both the place and the answer are
// checked.
TEST_F(Obex, FoundAtTheClassOffsetInTheInletHeadOrNowhere)
{
    kiv_class *at = make_class("obextest_offset", sizeof(WithSlot), offsetof(WithSlot, obex));
    kiv_class *head = make_class("obextest_head", sizeof(kiv_object), 0);
    kiv_class *none = make_class("obextest_none", sizeof(kiv_object), -1);

    auto *a = static_cast<WithSlot *>(object_alloc(at));
    ASSERT_NE(a->obex, nullptr) << "made at allocation for a positive offset";
    EXPECT_EQ(object_obex_get(a), a->obex);
    // With the pointer in the slot there is no need for a placeholder, so the inlet chain of this
    // object stays empty.
    EXPECT_EQ(a->ob.o_inlet, nullptr);

    void *h = object_alloc(head);
    // This lookup has to run before the enforce call below. Once enforce has made the store, a
    // lookup that wrongly made one could no longer be told apart from a plain one.
    EXPECT_EQ(object_obex_get(h), nullptr) << "never made by a lookup";
    void *o = object_obex_enforce(h);
    ASSERT_NE(o, nullptr);
    // The first record in the inlet chain is the placeholder. It is told from a real inlet by its
    // class name, and it points back at its owner and on to the store, which is how the last
    // lookup of this group gets from h to o.
    kiv_inlet *rec = static_cast<kiv_object *>(h)->o_inlet;
    ASSERT_NE(rec, nullptr);
    EXPECT_EQ(object_classname(rec), S("obex_container"));
    EXPECT_EQ(rec->i_owner, h);
    EXPECT_EQ(rec->i_obex, o);
    EXPECT_EQ(object_obex_get(h), o);

    void *n = object_alloc(none);
    // Offset -1 is the one case where enforce answers null, and a store into such an object
    // reports -1 instead of making a table on the way.
    EXPECT_EQ(object_obex_enforce(n), nullptr);
    EXPECT_EQ(object_obex_store(n, S("k"), nullptr), -1);

    freeobject(a);
    freeobject(h);
    freeobject(n);
}

TEST_F(Obex, SecondObexOnThePlaceholderIsRefused)
{
    void *h = object_alloc(make_class("obextest_second", sizeof(kiv_object)));
    // The store has to exist first, because the refusal below is about a second one. The refused
    // table stays with the caller, so it is freed by hand before the object.
    ASSERT_NE(object_obex_enforce(h), nullptr);
    kiv_hashtab *other = hashtab_new(7);
    EXPECT_EQ(object_obex_set_sneaky(h, other), -1);
    EXPECT_TRUE(console_has("object_obex_set_sneaky: already existing outlet object hashtab for obextest_second"));
    freeobject(other);
    freeobject(h);
}

// The keys "#B", "#P" and "attributes" are answered from the store's info record and not just from
// the table. "#B" therefore succeeds with a null value on a fresh store, whereas an unknown key
// fails with -1, so callers must look at the return code and not at the value alone.
TEST_F(Obex, QuickKeysAnswerFromTheRecord)
{
    void *h = object_alloc(make_class("obextest_quick", sizeof(kiv_object)));
    object_obex_enforce(h);
    // Starts as a non-null pointer, so that the null found after the "#B" lookup is known to have
    // been written by the call.
    void *v = reinterpret_cast<void *>(1);
    EXPECT_EQ(object_obex_lookup(h, S("#B"), &v), 0);
    EXPECT_EQ(v, nullptr);
    EXPECT_EQ(object_obex_lookup(h, S("nothing"), &v), -1);

    void *patcher = freed_new();
    EXPECT_EQ(object_obex_store(h, S("#P"), patcher), 0);
    EXPECT_EQ(object_obex_lookup(h, S("#P"), &v), 0);
    EXPECT_EQ(v, patcher);
    void *raw = nullptr;
    // Going to the table directly passes by the info record that object_obex_lookup uses. A
    // non-zero result here together with the successful lookup above shows that the patcher is
    // held in the record alone.
    EXPECT_NE(hashtab_lookup(static_cast<kiv_hashtab *>(object_obex_get(h)), S("#P"), &raw), 0)
        << "#P never enters the table";

    kiv_hashtab *attrs = hashtab_new(7);
    object_obex_store(h, S("attributes"), attrs);
    // The chuck takes the entry out of the table without freeing the value, which is why attrs can
    // still be compared afterwards and is freed by hand at the end of the test.
    EXPECT_EQ(object_obex_chuck(h, S("attributes")), 0);
    EXPECT_EQ(object_obex_lookup(h, S("attributes"), &v), 0);
    EXPECT_EQ(v, attrs) << "the record's field stays after a chuck";

    // The object goes first and the count is read before the patcher is freed by hand. In the
    // other order g_freed would already be 1 and would say nothing about ownership.
    freeobject(h);
    EXPECT_EQ(g_freed, 0) << "#P is not owned";
    freeobject(patcher);
    freeobject(attrs);
}

// A value put in with object_obex_store goes with the object, so the first case counts 1. One put
// in with object_obex_storesym is left alone, so the second counts 0 and the value has to be freed
// by the caller. The cast to kiv_symbol just gets a countable object through the symbol call.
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

// object_sticky keeps a table under its first key and puts the value in it under the second.
// Clearing "a" frees that value and leaves one entry, so g_freed is 1 and the size is 1. Clearing
// "all" frees the other one, giving 2, and also takes the table out of the store, so the last
// lookup answers -1.
TEST_F(Obex, StickyTables)
{
    void *h = object_alloc(make_class("obextest_sticky", sizeof(kiv_object)));
    void *a = freed_new(), *b = freed_new();
    EXPECT_EQ(object_sticky(h, S("sticky_attr"), S("a"), a), 0);
    EXPECT_EQ(object_sticky(h, S("sticky_attr"), S("b"), b), 0);
    // A null table key is refused with -2 and the value is not taken over. Here b is still owned
    // once, by the entry stored just above, and the final count of 2 would not come out if it were
    // freed twice.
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

// Before a store exists the record answers with defaults: flags 0, and -1 for the name, with null
// accepted for both result pointers. After enforce the retain count reads 1. The name pair is
// written straight into the info record without registering anything, so reading it back tests the
// record alone.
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
    // Offset 0 keeps the store in the inlet head, yet the size is still that of WithSlot. Both
    // classes need it: the attributes use pad, and the memcpy below reads sizeof(WithSlot) bytes
    // from the object.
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
        // The copy carries the same header, inlet pointer and slot as the live object, so nothing
        // in its contents gives it away. The lookups must therefore judge by the address they are
        // handed, and the address one pointer into the object tests the same thing from the other
        // side.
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
            // Set to a real symbol beforehand, so the null checked afterwards shows that a failed
            // lookup clears the result instead of leaving the caller's old value in place.
            void *v = S("left");
            EXPECT_EQ(object_obex_lookup(bad, S("obextest_key"), &v), -1);
            EXPECT_EQ(v, nullptr);
            EXPECT_EQ(object_obex_getretaincount(bad), 0);
        }
        // The pointer was looked up successfully twice just before, so an answer remembered for
        // this address would now be wrong. From here on x serves purely as an address handed to
        // the lookups; the test doesn't read through it.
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
    // The miss is asked for twice before the attribute exists, so that a remembered "no such
    // attribute" would show up once class_addattr has run. The second attribute of the same name
    // then has to take the place of the first, both in the object's lookup and in the class's own.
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

namespace {

// A client of an extension store's table: what it heard, with the key or "-".
struct Listener {
    kiv_object ob;
    std::vector<std::string> *heard;
};

// For the two entry messages the data argument is the key's symbol, and its name is appended: the
// end of the "dumpout" entry is recorded as "hashtab_entry_free:dumpout". For other messages data
// may be something else, so it is not touched and just the message name is kept.
void *listener_notify(Listener *x, kiv_symbol *, kiv_symbol *msg, void *, void *data)
{
    std::string what = msg->name;
    if (msg == S("hashtab_entry_free") || msg == S("hashtab_entry_new"))
        what += std::string(":") + static_cast<kiv_symbol *>(data)->name;
    x->heard->push_back(what);
    return nullptr;
}

kiv_class *listener_class()
{
    static kiv_class *c = [] {
        kiv_class *k = class_new("obextest_listener", nullptr, nullptr, sizeof(Listener), nullptr, 0);
        class_addmethod(k, kmeth(listener_notify), "notify", KIV_A_CANT, 0);
        return k;
    }();
    return c;
}

} // namespace

TEST_F(Obex, FreedWithItsObjectTheTableKeepsTheDumpoutAndTellsWhatItTold)
{
    // Where the table lives, and whether its notices were switched back on:
    // the dumpout value (not owned) stays, an owned value goes, and a client
    // of a table that notifies hears the entries' end.
    kiv_class *at = make_class("obextest_end_offset", sizeof(WithSlot), offsetof(WithSlot, obex));
    kiv_class *head = make_class("obextest_end_head", sizeof(kiv_object), 0);
    // (the dumpout also stored straight into the table, past the store's record
    // of stored keys)
    for (kiv_class *c : {at, head}) {
        // The two low bits of way choose the variant: 0 is quiet with the store's call, 1
        // notifying with the store's call, 2 quiet with a store straight on the table, 3 both
        // changes. With two classes that makes eight runs.
        for (int way = 0; way < 4; way++) {
            const bool notices = way & 1, straight = way & 2;
            SCOPED_TRACE(std::string(c->c_sym->name) + (notices ? " notifying" : " quiet") +
                         (straight ? ", dumpout stored on the table" : ""));
            g_freed = 0;
            void *h = object_alloc(c);
            auto *t = static_cast<kiv_hashtab *>(object_obex_enforce(h));
            ASSERT_NE(t, nullptr);
            // A store's table starts with its notices off. The variants that want them clear the
            // flags further down, after the entries are in, so the listener hears the entries' end
            // but not their making.
            EXPECT_EQ(hashtab_getflags(t), kiv_uint32(KIV_HT_NONOTIFY));
            kiv_atom_long n = 0;
            kiv_symbol **keys = nullptr;
            ASSERT_EQ(hashtab_getkeys(t, &n, &keys), 0);
            ASSERT_EQ(n, 1) << "the info record's entry";
            EXPECT_STREQ(keys[0]->name, "#obex_info");
            // The info record is not an object, and this key flag marks its entry so. The array of
            // keys was allocated for the caller and is released with sysmem_freeptr.
            EXPECT_EQ(hashtab_getkeyflags(t, keys[0]), kiv_uint32(KIV_HT_NOTOBJ));
            sysmem_freeptr(keys);

            void *out = freed_new();
            void *owned = freed_new();
            if (straight)
                hashtab_store(t, S("dumpout"), out);
            else
                object_obex_store(h, S("dumpout"), out);
            object_obex_store(h, S("foo"), owned);
            std::vector<std::string> heard;
            auto *l = static_cast<Listener *>(object_alloc(listener_class()));
            l->heard = &heard;
            // Attaching needs a registered target and the table is not registered, so this call
            // registers it in "nobox" first and then attaches the listener to it.
            object_attach_byptr_register(l, t, S("nobox"));
            if (notices)
                hashtab_flags(t, 0);
            freeobject(h);
            EXPECT_EQ(g_freed, 1) << "only the owned value";
            EXPECT_EQ(object_isnogood(out), 0);
            EXPECT_EQ(object_isnogood(owned), 1);
            EXPECT_EQ(object_isnogood(t), 1);
            // (the table's own end comes after its clients were let go)
            std::vector<std::string> told = {"hashtab_entry_free:dumpout", "hashtab_entry_free:#obex_info"};
            std::vector<std::string> end;
            // The listener is also told other things. rfind with position 0 can match solely at
            // the start, so it works as a prefix test that keeps the hashtab messages.
            for (const std::string &s : heard)
                if (s.rfind("hashtab_", 0) == 0)
                    end.push_back(s);
            EXPECT_EQ(end, notices ? told : std::vector<std::string>{});
            // The dumpout value outlived its object and is released here. The listener is freed
            // last, after it was let go by the table that has ended.
            freeobject(out);
            freeobject(l);
        }
    }
}

TEST_F(Obex, ABoxKnowsThePatcherBeingBuiltFromItsRecord)
{
    // Made while a patcher is being built, a box instance has a store whose
    // record names it ("#P" never enters the table); made outside one, only
    // a class that keeps its store at an offset has one.
    kiv_class *head = make_class("obextest_box_head", sizeof(kiv_object), 0);
    kiv_class *at = make_class("obextest_box_offset", sizeof(WithSlot), offsetof(WithSlot, obex));
    for (kiv_class *c : {head, at})
        c->c_flags |= KIV_CLASS_BOX;
    // The patcher under construction is found through the thing bound to the symbol "#P". This
    // binding is shared by the whole process, so its old value is kept and put back at the end for
    // whatever runs later.
    kiv_symbol *bound = S("#P");
    kiv_object *saved = bound->thing;
    void *patcher = freed_new();
    for (bool building : {true, false}) {
        bound->thing = building ? static_cast<kiv_object *>(patcher) : nullptr;
        for (kiv_class *c : {head, at}) {
            SCOPED_TRACE(std::string(c->c_sym->name) + (building ? " building" : ""));
            void *x = object_alloc(c);
            // The binding is in force just while the object is allocated. Putting the old one back
            // before the checks shows that the patcher is answered from the box's own record and
            // not read from the symbol at lookup time; the end of the loop body binds it again for
            // the next class.
            bound->thing = saved;
            void *obex = object_obex_get(x);
            EXPECT_EQ(obex != nullptr, building || c == at);
            if (obex) {
                void *v = nullptr;
                EXPECT_EQ(object_obex_lookup(x, S("#P"), &v), 0);
                EXPECT_EQ(v, building ? patcher : nullptr);
                // One entry is the info record, as in a fresh store, so the patcher was not added
                // to the table even though the lookup of "#P" finds it.
                EXPECT_EQ(hashtab_getsize(static_cast<kiv_hashtab *>(obex)), 1);
            }
            freeobject(x);
            bound->thing = building ? static_cast<kiv_object *>(patcher) : nullptr;
        }
    }
    bound->thing = saved;
    freeobject(patcher);
    EXPECT_EQ(g_freed, 1) << "#P is not owned";
}

// An object's own attributes are found, and missing ones fall back to the
// class, through every kind of change of its attribute table: the attribute
// calls, stores and removals made straight on the table, and a new table.
TEST_F(Obex, OwnAttributeLookupsFollowEveryChangeOfTheTable)
{
    kiv_class *c = make_class("obextest_own_changes", sizeof(WithSlot), offsetof(WithSlot, obex));
    class_addattr(c, attr_offset_new("level", S("long"), 0, nullptr, nullptr, offsetof(WithSlot, pad)));
    void *x = object_alloc(c);
    ASSERT_NE(x, nullptr);
    object_obex_enforce(x);
    auto own_attr = [](const std::string &name) {
        return attr_offset_new(name.c_str(), S("long"), 0, nullptr, nullptr, offsetof(WithSlot, pad));
    };
    // Asks the store for the table on each use instead of keeping a pointer, because the last step
    // replaces the table and an old pointer would then lead to a freed one.
    auto table = [&] {
        void *t = nullptr;
        object_obex_lookup(x, S("attributes"), &t);
        return static_cast<kiv_hashtab *>(t);
    };
    std::vector<std::string> names = {"level", "nope"};
    for (int i = 0; i < 24; i++)
        names.push_back("own" + std::to_string(i));
    // The model that the lookups are compared with. The steps build on one another and each
    // updates the model along with the object. By "many added", for example, own0, own4, own5 and
    // own7 are left from before and own8 to own23 join them, twenty in all.
    std::map<std::string, void *> held; // the object's own attributes, as expected
    struct Step {
        const char *what;
        std::function<void()> run;
    };
    auto add = [&](int from, int to) {
        for (int i = from; i < to; i++) {
            std::string n = "own" + std::to_string(i);
            void *a = own_attr(n);
            object_addattr(x, a);
            held[n] = a;
        }
    };
    const Step steps[] = {
        {"nothing own", [] {}},
        {"six added", [&] { add(0, 6); }},
        {"one deleted", [&] { object_deleteattr(x, S("own2")); held.erase("own2"); }},
        {"stored straight into the table",
         [&] {
             void *a = own_attr("own7");
             hashtab_store(table(), S("own7"), a);
             held["own7"] = a;
         }},
        {"taken straight out of the table",
         [&] {
             // hashtab_chuckkey removes the entry but leaves the attribute alive, so it is freed
             // by hand. The next step uses hashtab_delete, which needs no such call.
             hashtab_chuckkey(table(), S("own1"));
             freeobject(held["own1"]);
             held.erase("own1");
         }},
        {"deleted straight from the table", [&] { hashtab_delete(table(), S("own3")); held.erase("own3"); }},
        {"many added", [&] { add(8, 24); }},
        {"the table cleared", [&] { hashtab_clear(table()); held.clear(); }},
        {"one added to the cleared table", [&] { add(5, 6); }},
        {"a new table",
         [&] {
             kiv_hashtab *t = hashtab_new(7);
             void *a = own_attr("own20");
             hashtab_store(t, S("own20"), a);
             object_obex_store(x, S("attributes"), t); // (the old table goes with its attributes)
             held.clear();
             held["own20"] = a;
         }},
    };
    for (const Step &step : steps) {
        step.run();
        for (int round = 0; round < 2; round++) { // the second round from what the first left
            for (const std::string &n : names) {
                void *got = object_attr_get(x, S(n.c_str()));
                // The order of the branches is the rule under test: an own attribute wins, then
                // the class's "level" is found, and any other name answers null. Names already
                // removed stay in the list, so a stale answer for them is noticed.
                auto it = held.find(n);
                if (it != held.end())
                    EXPECT_EQ(got, it->second) << step.what << ": " << n;
                else if (n == "level")
                    EXPECT_EQ(got, class_attr_get(c, S("level"))) << step.what;
                else
                    EXPECT_EQ(got, nullptr) << step.what << ": " << n;
            }
        }
    }
    freeobject(x);
}

// Lookups in an object's extension store answer as the table holds it after
// every kind of change: stores through the store's calls (a null value too),
// stores and removals made straight in the table, many keys.
TEST_F(Obex, StoreLookupsFollowEveryChangeOfTheTable)
{
    for (bool at_offset : {true, false}) {
        SCOPED_TRACE(at_offset ? "at the class offset" : "in the inlet head");
        kiv_class *c = at_offset ? make_class("obextest_store_changes", sizeof(WithSlot), offsetof(WithSlot, obex))
                                 : make_class("obextest_store_changes_head", sizeof(kiv_object), 0);
        void *x = object_alloc(c);
        ASSERT_NE(x, nullptr);
        object_obex_enforce(x);
        auto table = [&] { return static_cast<kiv_hashtab *>(object_obex_get(x)); };
        // Neither of these two is stored by any step, so they must miss in all rounds, while k0 to
        // k11 come and go.
        std::vector<std::string> names = {"nope", "held0"};
        for (int i = 0; i < 12; i++)
            names.push_back("k" + std::to_string(i));
        std::map<std::string, void *> held; // keys the table holds, with their values
        // Values are small integers dressed as pointers, compared but not dereferenced. As k0
        // holds first 10 and then 20, an answer left over from before the replacement is
        // recognised by its number.
        auto V = [](intptr_t n) { return reinterpret_cast<void *>(n); };
        struct Step {
            const char *what;
            std::function<void()> run;
        };
        const Step steps[] = {
            {"nothing stored", [] {}},
            {"one stored", [&] { object_obex_storeflags(x, S("k0"), V(10), 2); held["k0"] = V(10); }},
            {"a null value stored", [&] { object_obex_storeflags(x, S("k1"), nullptr, 2); held["k1"] = nullptr; }},
            {"stored straight into the table",
             [&] { hashtab_storeflags(table(), S("k2"), V(12), 2); held["k2"] = V(12); }},
            {"replaced", [&] { object_obex_storeflags(x, S("k0"), V(20), 2); held["k0"] = V(20); }},
            {"taken out", [&] { object_obex_chuck(x, S("k0")); held.erase("k0"); }},
            {"taken straight out of the table", [&] { hashtab_chuckkey(table(), S("k2")); held.erase("k2"); }},
            {"many stored",
             [&] {
                 for (int i = 3; i < 12; i++) {
                     object_obex_storeflags(x, S(("k" + std::to_string(i)).c_str()), V(30 + i), 2);
                     held["k" + std::to_string(i)] = V(30 + i);
                 }
             }},
            {"one taken straight out of the grown table",
             [&] {
                 hashtab_chuckkey(table(), S("k5"));
                 held.erase("k5");
             }},
            {"deleted straight from the table", [&] { hashtab_delete(table(), S("k7")); held.erase("k7"); }},
            {"stored again after", [&] { object_obex_storeflags(x, S("k7"), V(40), 2); held["k7"] = V(40); }},
        };
        for (const Step &step : steps) {
            step.run();
            for (int round = 0; round < 2; round++) {
                for (const std::string &n : names) {
                    // Beginning with 1, which no step stores, makes both results visible. k1 is
                    // held with a null value and must return 0 with null, while a missing key must
                    // return an error and also write null; the two differ in the return code
                    // alone.
                    void *got = V(1);
                    const kiv_err r = object_obex_lookup(x, S(n.c_str()), &got);
                    auto it = held.find(n);
                    if (it != held.end()) {
                        EXPECT_EQ(r, 0) << step.what << ": " << n;
                        EXPECT_EQ(got, it->second) << step.what << ": " << n;
                    } else {
                        EXPECT_NE(r, 0) << step.what << ": " << n;
                        EXPECT_EQ(got, nullptr) << step.what << ": " << n;
                    }
                }
            }
        }
        freeobject(x);
    }
}
