// Object defaults: marked class attributes in the table, followers that move
// only while unchanged, transactions, the defaults file and the per-patcher table.
#include "prefs_test_util.h"

#include <kiv/kiv_atom.h>
#include <kiv/kiv_attr.h>
#include <kiv/kiv_class.h>
#include <kiv/kiv_notify.h>
#include <kiv/kiv_obex.h>
#include <kiv/kiv_sysmem.h>

#include "settings/defaults.h"
#include "kiv_test_patcher.h"
#include "kernel/objects/class_private.h"

#include <cstddef>
#include <vector>

using namespace prefstest;

namespace {

// A box-like class with a marked colour and a plain one, which follows the
// global defaults while its colour is unchanged.
struct Follower {
    kiv_object ob;
    double bgcolor[4];
    double border[4];
    // Names the enclosing patcher for the lookup that walks outwards. Its attribute has no
    // "defaultname", so it must not appear in the defaults table.
    void *parentpatcher;
};

kiv_class *g_follower = nullptr;

// The change record carries the old and the new value, and the call replaces the colour only if
// this object still has the old one. The decision is thus made by each object for itself when the
// message arrives.
void *follower_notify(Follower *x, kiv_symbol *, kiv_symbol *msg, void *, void *data)
{
    if (msg == S("defaultvaluechanged"))
        patcher_defaults_replaceifunchanged(x, static_cast<kiv_defaultchange *>(data));
    return nullptr;
}

void make_class()
{
    // Classes stay registered for the whole process, while SetUp runs for every test. The pointer
    // is set only after registration has succeeded, so it also serves as the mark that the work is
    // done.
    if (g_follower)
        return;
    kiv_class *c = class_new("kivtest_follower", nullptr, nullptr, sizeof(Follower), nullptr, 0);
    class_addmethod(c, kmeth(follower_notify), "notify", KIV_A_CANT, 0);
    class_addattr(c, attr_offset_array_new("bgcolor", S("float64"), 4, 0, nullptr, nullptr, 0,
                                           kiv_uint32(offsetof(Follower, bgcolor))));
    // The "defaultname" attribute is what marks bgcolor for the table, and its text is the
    // starting default, an opaque red. "border" is marked in the same way with black, and stays
    // unchanged in all the tests so that it can serve as the unchanged definition.
    class_attr_addattr_parse(c, "bgcolor", "defaultname", S("float64"), 0, "1. 0. 0. 1.");
    class_attr_addattr_parse(c, "bgcolor", "label", S("symbol"), 0, "Background");
    class_addattr(c, attr_offset_array_new("border", S("float64"), 4, 0, nullptr, nullptr, 0,
                                           kiv_uint32(offsetof(Follower, border))));
    class_attr_addattr_parse(c, "border", "defaultname", S("float64"), 0, "0. 0. 0. 1.");
    class_addattr(c, attr_offset_new("parentpatcher", S("object"), 0, nullptr, nullptr,
                                     kiv_uint32(offsetof(Follower, parentpatcher))));
    ASSERT_EQ(class_register(S("nobox"), c), 0);
    g_follower = c;
}

class Defaults : public PrefsTest {
protected:
    void SetUp() override
    {
        PrefsTest::SetUp();
        make_class();
        global_ = patcher_defaults_global();
        ASSERT_NE(global_, nullptr);
        // The global table is shared by all tests in the process, so each one starts from red.
        // Several tests rely on that: a follower made red is "still at the default".
        set_global("1. 0. 0. 1.");
    }
    void TearDown() override
    {
        set_global("1. 0. 0. 1.");
        // Written after the reset, so that a changed colour left in the defaults file by one test
        // is not read back by a later one.
        patcher_defaults_write();
        PrefsTest::TearDown();
    }
    // An entry in the table is named after the class and the attribute joined by an underscore,
    // here kivtest_follower and bgcolor.
    void set_global(const char *rgba) { object_attr_setparse(global_, S("kivtest_follower_bgcolor"), rgba); }
    static Follower *follower(const char *rgba)
    {
        auto *x = static_cast<Follower *>(object_alloc(g_follower));
        object_attr_setparse(x, S("bgcolor"), rgba);
        return x;
    }
    static double red(Follower *x) { return x->bgcolor[0]; }
    void *global_ = nullptr;
};

TEST_F(Defaults, AMarkedClassAttributeIsInTheTable)
{
    EXPECT_NE(object_attr_get(global_, S("kivtest_follower_bgcolor")), nullptr);
    EXPECT_NE(object_attr_get(global_, S("kivtest_follower_border")), nullptr);
    EXPECT_EQ(object_attr_get(global_, S("kivtest_follower_parentpatcher")), nullptr);
    kiv_atom_long ac = 0;
    kiv_atom *av = nullptr;
    // The category of an entry is the name of its class, which groups the entries of one class
    // together.
    ASSERT_EQ(object_attr_attr_getvalueof(global_, S("kivtest_follower_bgcolor"), S("category"), &ac, &av), 0);
    EXPECT_EQ(atom_getsym(av), S("kivtest_follower"));
    sysmem_freeptr(av);
    EXPECT_EQ(S("defs")->thing, global_);
}

// Changes the default from red to blue with two objects attached. The red one matches the old
// value and becomes blue; the green one does not match and keeps its colour.
TEST_F(Defaults, AChangeMovesOnlyObjectsStillAtTheOldValue)
{
    Follower *at_red = follower("1. 0. 0. 1.");
    Follower *green = follower("0. 1. 0. 1.");
    // A plain follower hears of changes only while it is attached to the table, so without this
    // neither object would get the message. Both are detached again before they are freed.
    object_attach_byptr(at_red, global_);
    object_attach_byptr(green, global_);
    set_global("0. 0. 1. 1.");
    EXPECT_EQ(red(at_red), 0.0);
    EXPECT_EQ(at_red->bgcolor[2], 1.0);
    EXPECT_EQ(green->bgcolor[1], 1.0);
    EXPECT_EQ(green->bgcolor[2], 0.0);
    // The question is answered by comparing present values: the first object is now blue like the
    // new default, the second is still green.
    EXPECT_EQ(patcher_defaults_attrisdefault(at_red, S("bgcolor")), 1);
    EXPECT_EQ(patcher_defaults_attrisdefault(green, S("bgcolor")), 0);
    object_detach_byptr(at_red, global_);
    object_detach_byptr(green, global_);
    object_free(at_red);
    object_free(green);
}

// Patchers follow the global defaults by themselves: one still at the old
// value moves, a customised one stays, one with its own definition ignores it.
TEST_F(Defaults, PatchersStillAtTheOldValueFollow)
{
    void *at_old = kivtest::new_patcher();
    void *custom = kivtest::new_patcher();
    void *own_def = kivtest::new_patcher();
    ASSERT_TRUE(at_old && custom && own_def);
    kiv_symbol *name = S("jpatcher_locked_iocolor");
    ASSERT_NE(object_attr_get(global_, name), nullptr);
    object_attr_setparse(custom, S("locked_iocolor"), "0. 1. 0. 1.");
    // Gives this patcher a table of its own with a definition for the colour, so the global change
    // has to pass it by although its colour equals the old global value.
    void *own = patcher_defaults_new();
    object_method(own, S("initnameddefault"), S("jpatcher"), S("locked_iocolor"));
    object_obex_store(own_def, S("defaults"), own);
    double c[4] = {};
    auto colour = [&](void *p) {
        object_attr_getdouble_array(p, S("locked_iocolor"), 4, c);
        // The blue component is enough to tell the cases apart: 1.0 for the new global colour and
        // 0.0 for the customised green.
        return c[2];
    };
    // Read from the patcher that will move, but compared later with own_def: both are new and
    // start with the same colour.
    const double before = colour(at_old);
    object_attr_setparse(global_, name, "0. 0. 1. 1.");
    EXPECT_EQ(colour(at_old), 1.0);
    EXPECT_EQ(colour(custom), 0.0);
    EXPECT_EQ(colour(own_def), before);
    // a transaction reaches them when it ends
    patcher_defaults_begintransaction(global_);
    object_attr_setparse(global_, name, "0.5 0.5 0.5 1.");
    // Inside the transaction the patcher still shows 1.0 from the change before it; 0.5 arrives
    // only when the transaction ends.
    EXPECT_EQ(colour(at_old), 1.0);
    patcher_defaults_endtransaction(global_);
    EXPECT_EQ(colour(at_old), 0.5);
    object_attr_setparse(global_, name, ".45 .45 .45 1.");
    // The table is taken out of the patcher before it is freed, so the patcher never holds a
    // pointer to a freed table.
    object_obex_store(own_def, S("defaults"), nullptr);
    object_free(own);
    for (void *p : {at_old, custom, own_def})
        object_free(p);
}

TEST_F(Defaults, ATransactionGivesOneRecordFromFirstOldToLastNew)
{
    Follower *at_red = follower("1. 0. 0. 1.");
    patcher_defaults_begintransaction(global_);
    set_global("0. 1. 0. 1.");
    set_global("0. 0. 1. 1.");
    // Two changes to one attribute are merged into one record, from red to blue. Had they stayed
    // two records, or had the old value become green, the red follower could miss the match.
    EXPECT_EQ(patcher_defaults_pendingcount(global_), 1);
    // This follower is not attached to the table, so the pending record reaches it only through
    // this call, which also works while the transaction is still open.
    patcher_defaults_applypending(global_, at_red);
    EXPECT_EQ(at_red->bgcolor[2], 1.0); // from red (the first old value) to blue
    patcher_defaults_endtransaction(global_);
    EXPECT_EQ(patcher_defaults_pendingcount(global_), 0);
    object_free(at_red);
}

TEST_F(Defaults, TheFileHoldsOnlyChangedDefinitions)
{
    // Blue differs from the red starting value, so bgcolor has to be in the file, and "border",
    // which was not touched, has to be absent.
    set_global("0. 0. 1. 1.");
    ASSERT_EQ(patcher_defaults_write(), 0);
    const std::string text = read("defaults.kivdefaults");
    EXPECT_NE(text.find("kivtest_follower_bgcolor"), std::string::npos) << text;
    EXPECT_EQ(text.find("kivtest_follower_border"), std::string::npos) << text;
    // the next start reads it back
    set_global("1. 0. 0. 1.");
    // The default in memory was just put back to red, so the blue found below can only have come
    // from the file.
    patcher_defaults_init();
    Follower *x = follower("0. 0. 0. 0.");
    kiv_atom_long ac = 0;
    kiv_atom *av = nullptr;
    char alloc = 0;
    // Asks for the default that applies to the object, not for the object's own colour, which is
    // transparent black here. The alloc flag says whether the values were allocated for the
    // caller, and they are freed only when it is set.
    ASSERT_EQ(patcher_defaults_get(x, S("bgcolor"), &ac, &av, &alloc), 0);
    ASSERT_EQ(ac, 4);
    EXPECT_EQ(atom_getfloat(av + 2), 1.0);
    if (alloc)
        sysmem_freeptr(av);
    object_free(x);
}

TEST_F(Defaults, AnObjectsOwnDefaultsComeFirst)
{
    Follower *x = follower("0. 0. 0. 1.");
    void *own = patcher_defaults_new();
    ASSERT_NE(own, nullptr);
    // A new table has no entry for this attribute until it is named here; only then can its value
    // be set on the next line.
    object_method(own, S("initnameddefault"), S("kivtest_follower"), S("bgcolor"));
    object_attr_setparse(own, S("kivtest_follower_bgcolor"), "0. 1. 0. 1.");
    object_obex_store(x, S("defaults"), own);
    kiv_atom_long ac = 0;
    kiv_atom *av = nullptr;
    char alloc = 0;
    ASSERT_EQ(patcher_defaults_get(x, S("bgcolor"), &ac, &av, &alloc), 0);
    ASSERT_EQ(ac, 4);
    EXPECT_EQ(atom_getfloat(av + 1), 1.0); // green, its own
    if (alloc)
        sysmem_freeptr(av);
    // The object is black and its own default is green, so it is not at its default. The global
    // red plays no part in the answer.
    EXPECT_EQ(patcher_defaults_attrisdefault(x, S("bgcolor")), 0);
    ac = 0;
    av = nullptr;
    ASSERT_EQ(object_attr_getvalueof(global_, S("kivtest_follower_bgcolor"), &ac, &av), 0);
    EXPECT_EQ(atom_getfloat(av), 1.0); // the global one stays red
    sysmem_freeptr(av);
    object_obex_store(x, S("defaults"), nullptr);
    object_free(own);
    object_free(x);
}

TEST_F(Defaults, DumpingAClassNeedsTheClassAndAFolder)
{
    kiv_atom a[2];
    atom_setsym(a, S("kivtest_no_such_class"));
    // Marks the place in the console, so the checks below look at what is posted from here on.
    kivtest::ConsoleMark mark;
    typedmess(static_cast<kiv_object *>(global_), S("dumpclass"), 1, a);
    EXPECT_TRUE(mark.has("defaults dump: unknown class kivtest_no_such_class"));
    atom_setsym(a, S("kivtest_follower"));
    atom_setsym(a + 1, S("nobox"));
    typedmess(static_cast<kiv_object *>(global_), S("dumpclass"), 2, a);
    EXPECT_TRUE(mark.has("defaults dump: no default-definitions folder")); // no packages here
}

// Stores one value for the whole application and then three for the parent, and asks from the sub
// patcher each time. The nearest level that has the name answers: first 1 value, then 3.
TEST_F(Defaults, PerPatcherDefaultsWalkOutwards)
{
    Follower *parent = follower("0. 0. 0. 1.");
    Follower *sub = follower("0. 0. 0. 1.");
    sub->parentpatcher = parent;
    // The pointer value -1 stands for the application level, the outermost place a lookup reaches.
    void *app = reinterpret_cast<void *>(kiv_ptr_int(-1));
    kiv_atom v[3];
    atom_setlong(v, 1);
    atom_setlong(v + 1, 2);
    atom_setlong(v + 2, 3);
    ASSERT_EQ(patcher_setdefault(app, S("kivtest_width"), 1, v), 0);
    kiv_atom out[4];
    kiv_atom_long n = 0;
    ASSERT_EQ(patcher_getdefault(sub, S("kivtest_width"), &n, out), 0);
    EXPECT_EQ(n, 1);
    EXPECT_EQ(atom_getlong(out), 1);
    ASSERT_EQ(patcher_setdefault(parent, S("kivtest_width"), 3, v), 0);
    // On entry n is the room in out, and 0 puts no limit on it, so all 3 values come back and fit
    // the array of 4. The call overwrites n with the count it gives, so it has to be set again
    // before each lookup.
    n = 0;
    ASSERT_EQ(patcher_getdefault(sub, S("kivtest_width"), &n, out), 0);
    EXPECT_EQ(n, 3);
    n = 2; // room for two only
    ASSERT_EQ(patcher_getdefault(sub, S("kivtest_width"), &n, out), 0);
    EXPECT_EQ(n, 2);
    // Removal does not walk outwards: the sub patcher can read the parent's default but has none
    // of its own, so this fails and the parent's entry remains.
    EXPECT_EQ(patcher_removedefault(sub, S("kivtest_width")), -1);
    EXPECT_EQ(patcher_removedefault(parent, S("kivtest_width")), 0);
    EXPECT_EQ(patcher_removedefault(app, S("kivtest_width")), 0);
    n = 0;
    EXPECT_NE(patcher_getdefault(sub, S("kivtest_width"), &n, out), 0);
    object_free(sub);
    object_free(parent);
}

// A patcher's defaults go with it: its address, once freed, answers none of
// them, nor does a patcher made later at that address (where the allocator
// hands the block back).
TEST_F(Defaults, PerPatcherDefaultsDoNotPassToAPatcherAtAFreedOnesAddress)
{
    Follower *gone = follower("0. 0. 0. 1.");
    kiv_atom v[1];
    atom_setlong(v, 7);
    ASSERT_EQ(patcher_setdefault(gone, S("kivtest_width"), 1, v), 0);
    // Keeps the address as a plain value, to be used after the object has gone as a key to look up
    // and to compare with.
    void *const place = gone;
    object_free(gone);
    kiv_atom out[2];
    kiv_atom_long n = 0;
    EXPECT_NE(patcher_getdefault(place, S("kivtest_width"), &n, out), 0) << "the freed patcher's default was answered";
    std::vector<Follower *> made;
    // The new objects are all kept alive, so the allocator cannot offer the same other block again
    // and again; the loop ends once the old address comes back or after 1000 tries.
    for (int i = 0; i < 1000; i++) {
        made.push_back(follower("0. 0. 0. 1."));
        if (static_cast<void *>(made.back()) == place)
            break;
    }
    // Reuse of the address is up to the allocator, so this part runs only when it has happened.
    // The new object must start without the old 7 and must then be able to hold its own 8.
    if (static_cast<void *>(made.back()) == place) {
        n = 0;
        EXPECT_NE(patcher_getdefault(made.back(), S("kivtest_width"), &n, out), 0);
        atom_setlong(v, 8);
        ASSERT_EQ(patcher_setdefault(made.back(), S("kivtest_width"), 1, v), 0);
        n = 0;
        ASSERT_EQ(patcher_getdefault(made.back(), S("kivtest_width"), &n, out), 0);
        EXPECT_EQ(atom_getlong(out), 8);
    }
    patcher_removedefault(place, S("kivtest_width"));
    for (Follower *x : made)
        object_free(x);
}

} // namespace
