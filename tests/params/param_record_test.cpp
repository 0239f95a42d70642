// Parameter records on toy owner classes: declaring, switching parameter
// mode on and off, types from declarations, saved settings, the record
// after its owner goes (in and out of a replace edit), the setter rules,
// the kept value across threads, and the orders records can be freed in.
#include <gtest/gtest.h>

#include <kiv/kiv_atom.h>
#include <kiv/kiv_attr.h>
#include <kiv/kiv_dictionary.h>
#include <kiv/kiv_hashtab.h>
#include <kiv/kiv_legacy.h>
#include <kiv/kiv_notify.h>
#include <kiv/kiv_obex.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_parameter.h>
#include <kiv/kiv_patcher.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_sysmem.h>

#include "kernel/builtin.h"
#include "kiv_test_console.h"
#include "kiv_test_env.h"
#include "kiv_test_patcher.h"
#include "params/param_record.h"
#include "patcher/controller/jpatchercontroller.h"
#include "patcher/patcher_private.h"

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <utility>
#include <vector>

using namespace kiv::params;

namespace {

// Symbols are compared by pointer in the tests below. That works because two calls with the same
// text give the same symbol, so S("cutoff") here equals the one a record stored.
kiv_symbol *S(const char *s)
{
    return gensym(s);
}

// An owner keeping a list of atoms as its value.
struct Toy {
    kiv_object ob;
    // The class learns where this slot lies through class_obexoffset_set, so moving the field is
    // fine as long as the offset is taken with offsetof. The object header above it has to stay
    // first, because the block from object_alloc is used both as a kiv_object and as a Toy.
    void *obex;
    kiv_atom value[8];
    // Number of valid atoms in value, 0 to 8. At 0 the toy still answers a value, a single long 0.
    kiv_atom_long count;
    // Counts calls of toy_setvalueof, so a test can tell whether a set reached the owner or
    // stopped at the record. It is atomic because one test sets the value from a second thread. No
    // helper here clears it: the tests expect 0 right after allocation.
    std::atomic<int> sets;
};

// Hands out a copy of the value, with at least one atom even for an empty toy. A buffer passed in
// is used when it is big enough: with *ac at 4 and a count of 3, *av stays in place and *ac
// becomes 3. With a null *av a block of 3 atoms is made.
void *toy_getvalueof(Toy *x, kiv_atom_long *ac, kiv_atom **av)
{
    kiv_atom_long n = x->count;
    if (n <= 0)
        n = 1;
    // On entry *ac is the room in the caller's buffer, on return the number of atoms. The test has
    // to come before *ac is overwritten, or the room would be lost.
    if (!*av || *ac < n)
        *av = static_cast<kiv_atom *>(sysmem_newptr(sizeof(kiv_atom) * size_t(n)));
    *ac = n;
    if (x->count <= 0)
        atom_setlong(*av, 0);
    else
        std::memcpy(*av, x->value, sizeof(kiv_atom) * size_t(n));
    return nullptr;
}

void *toy_setvalueof(Toy *x, kiv_atom_long ac, kiv_atom *av)
{
    // Atoms past the eighth are dropped to stay inside value: a list of 12 keeps its first 8 and
    // count becomes 8.
    x->count = std::min<kiv_atom_long>(ac, 8);
    std::memcpy(x->value, av, sizeof(kiv_atom) * size_t(x->count));
    x->sets++;
    return nullptr;
}

// Free function of both toy classes, so object_parameter_free is also called for toys whose class
// has no parameter flag. It runs while the toy's block is still valid, which lets the record ask
// for the value one last time.
void toy_free(Toy *x)
{
    object_parameter_free(x);
}

kiv_class *toy_class(const char *name, bool valued)
{
    kiv_class *c = class_new(name, nullptr, kmeth(toy_free), sizeof(Toy), nullptr, 0);
    class_obexoffset_set(c, kiv_int32(offsetof(Toy, obex)));
    // The two value methods are all that sets the valued class apart from the plain one. A toy
    // with them gets the parameter flag and a "parameter_enable" attribute; a plain toy can get a
    // record only through record_of(x, true).
    if (valued) {
        class_addmethod(c, kmeth(toy_getvalueof), "getvalueof", KIV_A_CANT, 0);
        class_addmethod(c, kmeth(toy_setvalueof), "setvalueof", KIV_A_CANT, 0);
    }
    class_register(S("box"), c);
    return c;
}

kiv_class *valued_class()
{
    // A static local builds and registers the class once, on first use. That is late enough for
    // the kernel to be up, since the fixture starts it before a test body runs; a namespace-scope
    // variable would be set before that.
    static kiv_class *c = toy_class("ptoy_valued", true);
    return c;
}

kiv_class *plain_class()
{
    static kiv_class *c = toy_class("ptoy_plain", false);
    return c;
}

// A toy made inside patcher p (its "#P"), or in none.
Toy *new_toy(kiv_class *c, void *p = nullptr)
{
    kiv_symbol *building = S("#P");
    kiv_object *saved = building->thing;
    // The allocation reads the surrounding patcher from this symbol's thing, so it is set just
    // around object_alloc and put back afterwards. With p null it is cleared, so a toy meant for
    // no patcher does not pick up one left there.
    building->thing = static_cast<kiv_object *>(p);
    auto *x = static_cast<Toy *>(object_alloc(c));
    building->thing = saved;
    // A non-zero lookup means the entry is missing, so "#P" is stored only if the allocation did
    // not do it already. Flag 2 stores the pointer without owning it: the tests free the patcher
    // themselves, sometimes before the toy.
    if (x && p && object_obex_lookup(x, S("#P"), nullptr) != 0)
        object_obex_storeflags(x, S("#P"), p, 2);
    return x;
}

kiv_err set_long(void *x, const char *name, kiv_atom_long v)
{
    return object_attr_setlong(x, S(name), v);
}

// Writes straight into the toy, past toy_setvalueof. The sets count stays as it was and the record
// is told nothing; a test that wants the record to notice must send "modified" itself, or let the
// record read the value when the toy goes.
void set_value(Toy *x, double v)
{
    atom_setfloat(x->value, v);
    x->count = 1;
}

struct ParamRecord : ::testing::Test {
    // Has to run before the first gensym and before any of the lazily made classes is asked for,
    // which is why the tests all use this fixture.
    void SetUp() override { kivtest::ensure_kernel(); }
};

} // namespace

// Follows one record through its modes. Allocation leaves only a declaration, the first enabling
// uses it up and makes the record, switching off keeps the record but marks it bogus 1 and removes
// "valueof", and switching on again clears the mark on the very same record.
TEST_F(ParamRecord, DeclaredEnabledOffAndOnAgainReusesTheRecord)
{
    Toy *x = new_toy(valued_class());
    ASSERT_NE(x, nullptr);
    EXPECT_TRUE(object_class(x)->c_flags & KIV_CLASS_PARAMETER);
    void *info = nullptr;
    EXPECT_EQ(object_obex_lookup(x, S("_parameter_initinfo"), &info), 0); // declared at allocation
    // Without a second argument record_of only looks the record up. Passing true, as later tests
    // do, makes one when there is none.
    EXPECT_EQ(record_of(x), nullptr);
    EXPECT_EQ(object_attr_getlong(x, S("parameter_enable")), 0);

    ASSERT_EQ(set_long(x, "parameter_enable", 1), 0);
    kiv_param_object *r = record_of(x);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->owner, x);
    EXPECT_EQ(r->bogus, 0);
    EXPECT_EQ(object_attr_getlong(x, S("parameter_enable")), 1);
    EXPECT_NE(object_attr_get(x, S("valueof")), nullptr);
    // object_obex_lookup answers 0 when the entry is found, so a non-zero result here says the
    // declaration is gone.
    EXPECT_NE(object_obex_lookup(x, S("_parameter_initinfo"), &info), 0); // consumed
    EXPECT_EQ(object_classname(r), S("param_object"));

    set_long(x, "parameter_enable", 0);
    EXPECT_EQ(record_of(x), r);
    EXPECT_EQ(r->bogus, 1);
    EXPECT_EQ(r->enabled, 0);
    EXPECT_EQ(object_attr_get(x, S("valueof")), nullptr);
    EXPECT_EQ(object_attr_getlong(x, S("parameter_enable")), 0);

    set_long(x, "parameter_enable", 1);
    EXPECT_EQ(record_of(x), r);
    EXPECT_EQ(r->bogus, 0);
    EXPECT_NE(object_attr_get(x, S("valueof")), nullptr);
    freeobject(x);
}

// Checks how a declaration turns into a type and its setting mode. Type -1 leaves the choice open:
// Blob, or Float when the owner has a range. The mode comes out as 0 for a fixed type (flags 1), 2
// for a class with the parameter flag, and for a plain class 1 without a type or 3 with a declared
// Blob.
TEST_F(ParamRecord, TypesFromTheDeclaration)
{
    struct Row {
        const char *what;
        bool valued;    // the class has the parameter flag
        bool hasrange;  // "##parameter_hasminmax##" answers 1
        // Values outside the known types are clamped to the nearest end: -5 gives kFloat and 1 <<
        // 40 gives kFile. The second one also guards the order of steps, since cutting it to 32
        // bits before clamping would leave 0 and so the wrong end. -1 is not clamped, it means
        // undeclared.
        kiv_atom_long type;
        kiv_atom_long flags;
        int expect_type;
        int expect_enable;
    };
    const Row rows[] = {
        {"no flag, no type", false, false, -1, 0, kBlob, 1},
        {"flag, no range", true, false, -1, 0, kBlob, 2},
        {"flag and range", true, true, -1, 0, kFloat, 2},
        {"declared Int", true, false, kInt, 0, kInt, 2},
        {"fixed Enum", false, false, kEnum, 1, kEnum, 0},
        {"Blob without flag", false, false, kBlob, 0, kBlob, 3},
        {"a type past 32 bits", true, false, kiv_atom_long(1) << 40, 0, kFile, 2},
        {"a type below the first", false, false, -5, 1, kFloat, 0},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        Toy *x = new_toy(row.valued ? valued_class() : plain_class());
        // The range attributes have to be on the toy before its record is made, because the record
        // reads its type and its limits from them at that moment. The row with a range expects
        // Float with limits -1 and 1.
        if (row.hasrange) {
            kiv_atom one, mm[2];
            atom_setlong(&one, 1);
            object_addattr_atoms(x, "##parameter_hasminmax##", S("long"), 0, 1, &one);
            atom_setfloat(mm, -1);
            atom_setfloat(mm + 1, 1);
            object_addattr_atoms(x, "##parameter_minmax##", S("atom"), 0, 2, mm);
        }
        // For a valued toy this comes on top of the declaration made at allocation and takes its
        // place, which is how the "declared Int" row ends as Int and not as Blob.
        ASSERT_EQ(object_parameter_init_flags(x, row.type, row.flags), 0);
        if (!row.valued) {
            // the allocation did not declare it; the declaration replaces nothing
            void *info = nullptr;
            ASSERT_EQ(object_obex_lookup(x, S("_parameter_initinfo"), &info), 0);
        }
        // Makes the record directly, without "parameter_enable", so that the same line serves the
        // plain class too.
        kiv_param_object *r = record_of(x, true);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->type, row.expect_type);
        EXPECT_EQ(r->type_enable, row.expect_enable);
        if (row.hasrange) {
            EXPECT_EQ(r->mmin, -1.0);
            EXPECT_EQ(r->mmax, 1.0);
        }
        freeobject(x);
    }
    // invalid objects are refused
    EXPECT_EQ(object_parameter_init_flags(nullptr, -1, 0), -1);
    // A readable address that holds no object, so the check must recognise objects and not just
    // turn away null.
    int stack_word = 0;
    EXPECT_EQ(object_parameter_init_flags(&stack_word, -1, 0), -1);
}

// Settings saved with a box are applied when the record is made, but not blindly: a speed limit of
// 0 becomes 1, and the bogus mark and index are ignored because they belong to the running
// program. Steps and the long name are taken as saved.
TEST_F(ParamRecord, SavedSettingsOfAUIBox)
{
    Toy *x = new_toy(valued_class());
    kiv_dictionary *saved = dictionary_new();
    kiv_dictionary *valueof = dictionary_new();
    dictionary_appendlong(valueof, S("parameter_speedlim"), 0);
    dictionary_appendlong(valueof, S("parameter_bogus"), 2);
    dictionary_appendlong(valueof, S("parameter_index"), 7);
    dictionary_appendlong(valueof, S("parameter_steps"), 4);
    dictionary_appendsym(valueof, S("parameter_longname"), S("cutoff"));
    // Ownership moves outwards: valueof now belongs to saved, and saved, stored with flag 0,
    // belongs to the toy. That is why the test frees neither, and why saved can still be looked at
    // after enabling, as long as x lives.
    dictionary_appenddictionary(saved, S("valueof"), valueof);
    object_obex_storeflags(x, S("saved_attribute_attributes"), saved, 0);
    // Must be taken before enabling, since it is the enabling that posts the line about the
    // refused "parameter_bogus".
    kivtest::ConsoleMark mark;
    set_long(x, "parameter_enable", 1);
    kiv_param_object *r = record_of(x);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->speedlim, 1.0);
    EXPECT_EQ(r->bogus, 0);  // a file cannot mark a live record
    EXPECT_EQ(r->index, -1); // nor give it the hub's index
    EXPECT_EQ(r->steps, 4);
    EXPECT_EQ(r->longname, S("cutoff"));
    EXPECT_TRUE(mark.has("parameter_bogus"));
    EXPECT_FALSE(dictionary_hasentry(saved, S("valueof")));
    freeobject(x);
}

// The settings saved with a box come before the owner's declaration, which
// fills in only the type and its setting mode they leave out.
TEST_F(ParamRecord, SavedSettingsComeBeforeTheDeclaration)
{
    struct Row {
        const char *what;
        bool valued;
        kiv_atom_long type, flags; // the declaration (type -1 and valued: the allocation's alone)
        // Numbers are kept as double and turned into the right kind of entry in the loop: 4 is
        // appended as a long, 20.5 as a float.
        std::vector<std::pair<const char *, double>> saved;
        const char *longname; // saved as well, when given
        // A saved type or mode wins and the declaration fills the gap. With Int declared and only
        // Enum saved, the result is Enum with mode 2 from the flagged class; with a fixed Enum
        // declared and mode 1 saved, the type stays Enum but the mode becomes 1.
        int expect_type, expect_enable;
        double expect_mmax, expect_speedlim;
        int expect_steps;
    };
    const Row rows[] = {
        {"a long name alone", true, kInt, 0, {}, "a", kInt, 2, 127, 1, 0},
        {"a saved type over the declared one", true, kInt, 0, {{"parameter_type", kEnum}}, nullptr, kEnum, 2, 127, 1, 0},
        {"a saved mode over the declared one", false, kEnum, 1, {{"parameter_type_enable", 1}}, "b", kEnum, 1, 127, 1, 0},
        {"both saved", true, kInt, 0, {{"parameter_type_enable", 3}, {"parameter_type", kFloat}}, "c", kFloat, 3, 127, 1,
         0},
        {"no declaration", false, -2, 0, {{"parameter_speedlim", 0}, {"parameter_steps", 4}}, "d", kBlob, 1, 127, 1, 4},
        {"the allocation's declaration", true, -2, 0, {{"parameter_mmax", 20.5}, {"parameter_speedlim", 0}}, "e", kBlob,
         2, 20.5, 1, 0},
        {"a declared Blob and more saved", false, kBlob, 0,
         {{"parameter_mmax", 20}, {"parameter_steps", 3}, {"parameter_speedlim", 0.5}}, "f", kBlob, 3, 20, 0.5, 3},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        Toy *x = new_toy(row.valued ? valued_class() : plain_class());
        // -2 is this table's mark for making no declaration here. A valued toy then still has the
        // one from its allocation and ends with mode 2, while a plain toy has none at all and ends
        // as Blob with mode 1.
        if (row.type != -2) {
            ASSERT_EQ(object_parameter_init_flags(x, row.type, row.flags), 0);
        }
        kiv_dictionary *saved = dictionary_new();
        kiv_dictionary *valueof = dictionary_new();
        for (const auto &[k, v] : row.saved) {
            if (v == double(kiv_atom_long(v)))
                dictionary_appendlong(valueof, S(k), kiv_atom_long(v));
            else
                dictionary_appendfloat(valueof, S(k), v);
        }
        if (row.longname)
            dictionary_appendsym(valueof, S("parameter_longname"), S(row.longname));
        dictionary_appenddictionary(saved, S("valueof"), valueof);
        object_obex_storeflags(x, S("saved_attribute_attributes"), saved, 0);
        // (a class without the parameter flag has no "parameter_enable")
        void *va = nullptr;
        if (row.valued) {
            set_long(x, "parameter_enable", 1);
            va = object_attr_get(x, S("valueof"));
            ASSERT_NE(va, nullptr);
        }
        // A valued toy got its record from the enabling above, so this only looks it up. For a
        // plain toy the record is made here, and the saved settings are read at this point.
        kiv_param_object *r = record_of(x, !row.valued);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->type, row.expect_type);
        EXPECT_EQ(r->type_enable, row.expect_enable);
        EXPECT_EQ(r->longname, S(row.longname ? row.longname : ""));
        EXPECT_EQ(r->mmax, row.expect_mmax);
        EXPECT_EQ(r->speedlim, row.expect_speedlim);
        EXPECT_EQ(r->steps, row.expect_steps);
        // The "valueof" attribute carries the setting mode as an attribute of its own, and it has
        // to agree with the record, also when the mode came from the saved settings.
        if (va) {
            EXPECT_EQ(object_attr_getlong(va, S("parameter_type_enable")), row.expect_enable);
        }
        void *info = nullptr;
        // This holds for the row without any declaration as well, where there was nothing to
        // consume.
        EXPECT_NE(object_obex_lookup(x, S("_parameter_initinfo"), &info), 0); // consumed
        EXPECT_FALSE(dictionary_hasentry(saved, S("valueof")));
        freeobject(x);
    }
}

namespace {

// The attributes handed to toy_override, in order. They are kept for comparison only and must not
// be followed, since the first one is deleted when parameter mode is switched off. The test clears
// the list before each round.
std::vector<void *> g_overridden;

void *toy_override(Toy *, void *attr)
{
    g_overridden.push_back(attr);
    return nullptr;
}

kiv_class *overriding_class()
{
    // Repeats the steps of toy_class, because that function registers the class before it returns
    // and the extra method is added ahead of registration.
    static kiv_class *c = [] {
        kiv_class *k = class_new("ptoy_overriding", nullptr, kmeth(toy_free), sizeof(Toy), nullptr, 0);
        class_obexoffset_set(k, kiv_int32(offsetof(Toy, obex)));
        class_addmethod(k, kmeth(toy_getvalueof), "getvalueof", KIV_A_CANT, 0);
        class_addmethod(k, kmeth(toy_setvalueof), "setvalueof", KIV_A_CANT, 0);
        class_addmethod(k, kmeth(toy_override), "parameter_attr_override", KIV_A_CANT, 0);
        class_register(S("box"), k);
        return k;
    }();
    return c;
}

} // namespace

// An owner that answers "parameter_attr_override" is handed each "valueof"
// attribute made for it; one that does not is sent nothing it would refuse.
TEST_F(ParamRecord, EachValueAttributeMadeIsHandedToAnOwnerThatOverrides)
{
    for (bool overriding : {true, false}) {
        SCOPED_TRACE(overriding ? "overriding" : "plain");
        g_overridden.clear();
        kivtest::ConsoleMark mark;
        Toy *x = new_toy(overriding ? overriding_class() : valued_class());
        ASSERT_EQ(set_long(x, "parameter_enable", 1), 0);
        void *first = object_attr_get(x, S("valueof"));
        ASSERT_NE(first, nullptr);
        // Switching off deletes the first attribute and switching on makes a new one, so the owner
        // must be called a second time.
        set_long(x, "parameter_enable", 0);
        set_long(x, "parameter_enable", 1);
        void *second = object_attr_get(x, S("valueof"));
        ASSERT_NE(second, nullptr);
        // The whole list is compared, so two calls are required even if the second attribute
        // happens to get the address of the first. The plain toy has no such method and must leave
        // the list empty.
        if (overriding)
            EXPECT_EQ(g_overridden, (std::vector<void *>{first, second}));
        else
            EXPECT_TRUE(g_overridden.empty());
        EXPECT_FALSE(mark.has("understand")) << ::testing::PrintToString(mark.lines());
        freeobject(x);
    }
}

TEST_F(ParamRecord, ARecordThatCannotBeMadeIsSaid)
{
    Toy *x = new_toy(valued_class());
    kiv_class *c = param_object_class();
    ASSERT_NE(c, nullptr);
    // Keeps the class's real constructor so that it can be put back. For the time in between, the
    // class answers null for each new record, which stands for a failed creation.
    kiv_method made = c->c_newmess.m_fun;
    c->c_newmess.m_fun = kmeth(+[](void *) -> void * { return nullptr; });
    kivtest::ConsoleMark mark;
    set_long(x, "parameter_enable", 1);
    // Put back before the first check, so a failing expectation cannot leave later tests with a
    // class that makes no records.
    c->c_newmess.m_fun = made;
    EXPECT_TRUE(mark.has("ptoy_valued: could not create parameter object"));
    EXPECT_EQ(record_of(x), nullptr);
    // With no record made the switch must read as off, although it was just set to 1.
    EXPECT_EQ(object_attr_getlong(x, S("parameter_enable")), 0);
    freeobject(x);
}

// An owner that goes leaves its record as a placeholder if someone else still holds it. The mark
// tells why the owner went: 2 for a plain delete, 3 when it happened inside a "replace" or
// "replace box" transaction. Another transaction, such as "Move", counts as a plain delete.
TEST_F(ParamRecord, TheRecordAfterItsOwnerGoes)
{
    struct Row {
        const char *transaction; // null: none open
        int bogus;
    };
    const Row rows[] = {{nullptr, 2}, {"replace", 3}, {"replace box", 3}, {"Move", 2}};
    for (const Row &row : rows) {
        SCOPED_TRACE(row.transaction ? row.transaction : "(none)");
        void *p = kivtest::new_patcher();
        ASSERT_NE(p, nullptr);
        Toy *x = new_toy(valued_class(), p);
        set_long(x, "parameter_enable", 1);
        kiv_param_object *r = record_of(x);
        ASSERT_NE(r, nullptr);
        ASSERT_EQ(r->hubholder, p);
        // Written past the record and without a "modified" notice. The 42 found later in the saved
        // value can therefore only have been read from the toy while it was being freed.
        set_value(x, 42);
        object_retain(r); // a second holder (the name table) keeps the placeholder
        void *controller = jpatcher_get_controller(p);
        if (row.transaction) {
            ASSERT_EQ(jpatchercontroller_begintransactionname(controller, row.transaction), 0);
        }
        // Has to fall between the begin and the end of the transaction, since the record looks at
        // the open transaction at the moment its owner goes.
        freeobject(x);
        if (row.transaction)
            jpatchercontroller_endtransaction(controller);
        EXPECT_EQ(r->owner, nullptr);
        EXPECT_EQ(r->bogus, row.bogus);
        kiv_atom *v = nullptr;
        ASSERT_EQ(copy_saved(r, &v), 1);
        EXPECT_EQ(atom_getfloat(v), 42.0);
        // copy_saved gives the caller a block of its own, to be freed here. The same goes for
        // copy_stored in the later tests.
        sysmem_freeptr(v);
        object_release(r);
        freeobject(p);
    }
}

namespace {

// An object freed on a thread of its own, its free function held until
// end(): the kernel counts a free under way meanwhile.
class SlowFree {
public:
    // Returns only once the other thread is inside the free function. g_state goes 0 (not
    // started), 1 (inside, spinning), 2 (may leave), so the count checked below is above 0 without
    // relying on timing.
    explicit SlowFree(bool on)
    {
        // Switched off, no thread is started, th_ stays unjoinable, and end() does nothing. The
        // caller can then use the same code in both cases.
        if (!on)
            return;
        static kiv_class *const c = [] {
            // The lambda captures nothing and reaches g_state as a static member, so the unary
            // plus can turn it into the plain function pointer that kmeth takes.
            kiv_class *k = class_new("prec_slowfree", nullptr, kmeth(+[](kiv_object *) {
                                         g_state = 1;
                                         while (g_state.load() != 2)
                                             std::this_thread::yield();
                                     }),
                                     sizeof(kiv_object), nullptr, 0);
            class_register(S("nobox"), k);
            return k;
        }();
        g_state = 0;
        void *x = object_alloc(c);
        th_ = std::thread([x] { freeobject(x); });
        while (g_state.load() != 1)
            std::this_thread::yield();
        EXPECT_GT(object_within_freeobject_count(), 0);
    }
    // Can be called more than once: after the join the thread is no longer joinable and the call
    // returns at once. So the destructor may follow an explicit end().
    void end()
    {
        if (!th_.joinable())
            return;
        g_state = 2;
        th_.join();
    }
    // Needed for scopes left early, because destroying a std::thread that is still joinable ends
    // the program.
    ~SlowFree() { end(); }

private:
    // Shared by all objects of this class, since the free function has no other way to reach it.
    // Only one switched-on SlowFree may therefore exist at a time.
    static inline std::atomic<int> g_state{0};
    std::thread th_;
};

} // namespace

// A record that outlives its owner, whether the owner's "free" came while
// the kernel freed it or was sent by hand before its free, is let go of
// cleanly in either order; one sent by hand has the record detach itself.
TEST_F(ParamRecord, ARecordOutlivesAnOwnerFreedOrToldFreeByHand)
{
    for (int byhand = 0; byhand < 2; byhand++) {
        for (int recordfirst = 0; recordfirst < 2; recordfirst++) {
            // Numbers the four rounds 0 to 3: 2, for instance, is the notice sent by hand with the
            // record released last.
            SCOPED_TRACE(byhand * 2 + recordfirst);
            void *p = kivtest::new_patcher();
            ASSERT_NE(p, nullptr);
            Toy *x = new_toy(valued_class(), p);
            set_long(x, "parameter_enable", 1);
            kiv_param_object *r = record_of(x);
            ASSERT_NE(r, nullptr);
            object_retain(r);
            // False means that something is still attached to the toy, which here is its record.
            // After the notice sent by hand the same call has to answer true.
            EXPECT_FALSE(object_notify_reaches_only(x, nullptr, 0));
            if (byhand) {
                // (another thread in a free meanwhile changes nothing here)
                SlowFree slow(recordfirst);
                // Sends the notice while the toy is still alive and is not being freed. The record
                // must go by the notice itself and detach, and must not be misled by the free that
                // SlowFree keeps running on the other thread.
                object_notify(x, S("free"), nullptr);
                slow.end();
                EXPECT_EQ(r->owner, nullptr);
                EXPECT_TRUE(object_notify_reaches_only(x, nullptr, 0)); // (the record let go of it)
                // Gives up the test's reference before the toy goes. The toy's store still has its
                // own, so freeobject(x) may take the last one; r is cleared to keep the checks
                // below from touching a freed record.
                if (recordfirst) {
                    object_release(r);
                    r = nullptr;
                }
            }
            freeobject(x);
            if (r) {
                EXPECT_EQ(r->owner, nullptr);
                object_release(r);
            }
            freeobject(p);
        }
    }
}

// Runs the setters on a record without an owner. One record serves all the rows, so each row first
// sets its type and a minimum of 100, and a row must not count on what an earlier one left in
// other fields.
TEST_F(ParamRecord, SetterRules)
{
    auto *r = static_cast<kiv_param_object *>(object_new(S("nobox"), S("param_object"), nullptr));
    ASSERT_NE(r, nullptr);
    auto type = [&](int t) { object_attr_setlong(r, S("parameter_type"), t); };
    struct Row {
        const char *what;
        int type;
        const char *attr;
        const char *text;
        const char *field;
        double expect;
    };
    // Out-of-range input is pulled to a legal value and not refused. An Int range spans at most
    // 255, so with a minimum of 100 a maximum of 500 becomes 355. Int has no modulation mode 2 and
    // falls back to 0, a mode of 7 is cut to 4, and a Blob cannot go below invisible 1.
    const Row rows[] = {
        {"Int max within 255 of min", kInt, "parameter_mmax", "500", "mmax", 355},
        {"Int modmode 2", kInt, "parameter_modmode", "2", "modmode", 0},
        {"Int modmode 4", kInt, "parameter_modmode", "4", "modmode", 4},
        {"Float modmode 7", kFloat, "parameter_modmode", "7", "modmode", 4},
        {"Blob invisible 0", kBlob, "parameter_invisible", "0", "invisible", 1},
        {"Blob invisible 2", kBlob, "parameter_invisible", "2", "invisible", 2},
        {"Float invisible 9", kFloat, "parameter_invisible", "9", "invisible", 2},
        {"steps below 0", kFloat, "parameter_steps", "-3", "steps", 0},
        {"type 9", kFloat, "parameter_type", "9", "type", kFile},
        {"type nan-ish symbol keeps Float", kFloat, "parameter_mmin", "foo", "mmin", 100},
        {"modulation minimum", kFloat, "parameter_modmin", "-0.25", "modmin", -0.25},
        {"modulation maximum", kFloat, "parameter_modmax", "3.5", "modmax", 3.5},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        type(row.type);
        // Also the expected result of the row that sets the minimum to "foo": text that is no
        // number must leave the 100 in place.
        object_attr_setfloat(r, S("parameter_mmin"), 100);
        object_attr_setparse(r, S(row.attr), row.text);
        double got = 0;
        // The fields have different C++ types, so the one named by the row is read into a double
        // and a single comparison serves them all.
        const std::string f = row.field;
        if (f == "mmax")
            got = r->mmax;
        else if (f == "mmin")
            got = r->mmin;
        else if (f == "modmode")
            got = r->modmode;
        else if (f == "invisible")
            got = r->invisible;
        else if (f == "steps")
            got = r->steps;
        else if (f == "type")
            got = r->type;
        else if (f == "modmin")
            got = r->modmin;
        else if (f == "modmax")
            got = r->modmax;
        EXPECT_EQ(got, row.expect);
        EXPECT_EQ(object_classname(r), S("param_object"));
    }
    // an Enum without items takes 0 .. n - 1 from its maximum, at most 256 of them
    type(kEnum);
    // An empty list removes the items, which is what lets the next maximum build a new list. A
    // maximum of 2.6 gives three items: 0, 1 and 2.
    object_attr_setvalueof(r, S("parameter_enum"), 0, nullptr);
    object_attr_setfloat(r, S("parameter_mmax"), 2.6);
    ASSERT_EQ(r->enumcount, 3);
    for (int i = 0; i < 3; i++)
        EXPECT_EQ(atom_getlong(r->enumitems + i), i);
    object_attr_setvalueof(r, S("parameter_enum"), 0, nullptr);
    // Without the limit this maximum would ask for a list of about 1e12 atoms.
    object_attr_setfloat(r, S("parameter_mmax"), 1e12);
    EXPECT_EQ(r->enumcount, 256);
    object_attr_setvalueof(r, S("parameter_enum"), 0, nullptr);
    // Comparisons with NaN are false, so a limit written as a simple "greater than" test would let
    // it through. The test asks only that the count stays within bounds, not for a particular one.
    object_attr_setfloat(r, S("parameter_mmax"), std::nan(""));
    EXPECT_LE(r->enumcount, 256);
    // units joined as posted
    kiv_atom u[2];
    atom_setsym(u, S("foo"));
    atom_setlong(u + 1, 3);
    object_attr_setvalueof(r, S("parameter_units"), 2, u);
    EXPECT_EQ(r->units, S("foo 3"));
    // a long or short name of one symbol is its text as posted
    struct Name {
        // Text with a space or a tab is wrapped in quotes. A semicolon, comma, dollar sign, quote
        // or backslash gets a backslash in front: a,b becomes a\,b.
        const char *given, *posted;
    };
    const Name names[] = {{"cutoff", "cutoff"},         {"two words", "\"two words\""}, {"semi;colon", "semi\\;colon"},
                          {"cost$1", "cost\\$1"},       {"a,b", "a\\,b"},           {"say\"hi\"", "say\\\"hi\\\""},
                          {"back\\slash", "back\\\\slash"}, {"tab\there", "\"tab\there\""}};
    for (const Name &k : names) {
        SCOPED_TRACE(k.given);
        object_attr_setsym(r, S("parameter_longname"), S(k.given));
        EXPECT_EQ(r->longname, S(k.posted));
        object_attr_setsym(r, S("parameter_shortname"), S(k.given));
        EXPECT_EQ(r->shortname, S(k.posted));
    }
    kiv_symbol *before = r->longname;
    object_attr_setsym(r, S("parameter_longname"), S(""));
    EXPECT_EQ(r->longname, before); // (an empty name is no name)
    // a range set the wrong way round is ordered
    type(kFloat);
    object_attr_setparse(r, S("parameter_range"), "10 2");
    EXPECT_EQ(r->mmin, 2.0);
    EXPECT_EQ(r->mmax, 10.0);
    freeobject(r);
}

// Each attribute read from a field answers what the field holds, and each
// one written without a setter of its own writes its field.
TEST_F(ParamRecord, EachFieldAttributeReadsAndWritesItsOwnField)
{
    // Works in three passes over one table: put a value in the field and read the attribute, read
    // all of them again, then set through the attribute and look at the field. The last pass
    // changes the values, so it has to come after the other two.
    auto *r = static_cast<kiv_param_object *>(object_new(S("nobox"), S("param_object"), nullptr));
    ASSERT_NE(r, nullptr);
    using R = kiv_param_object;
    struct Row {
        const char *attr;
        // Writes the field directly, past any setter, so the clamping rules of the setters do not
        // alter the value before it is read back.
        void (*put)(R *);    // a value no other row uses, put in the field
        // The fractions used, such as -35.25 or 0.375, are exact in binary, so they can be
        // compared for equality even if they pass through a 32-bit float.
        double number;       // what the attribute answers (a number row)
        const char *symbol;  // (a symbol row)
        void (*written)(R *, double *, kiv_symbol **); // the field after a set (no setter), or null
    };
    const Row rows[] = {
        {"parameter_order", [](R *x) { x->order = 31; }, 31, nullptr, nullptr},
        {"parameter_index", [](R *x) { x->index = 32; }, 32, nullptr, nullptr},
        {"parameter_linknames", [](R *x) { x->linknames = 1; }, 1, nullptr, nullptr},
        {"parameter_longname", [](R *x) { x->longname = gensym("fl_long"); }, 0, "fl_long", nullptr},
        {"parameter_shortname", [](R *x) { x->shortname = gensym("fl_short"); }, 0, "fl_short", nullptr},
        {"parameter_type", [](R *x) { x->type = kInt; }, kInt, nullptr, nullptr},
        {"parameter_lmin", [](R *x) { x->lmin = -33.5; }, -33.5, nullptr,
         [](R *x, double *n, kiv_symbol **) { *n = x->lmin; }},
        {"parameter_lmax", [](R *x) { x->lmax = 34.5; }, 34.5, nullptr,
         [](R *x, double *n, kiv_symbol **) { *n = x->lmax; }},
        {"parameter_modmin", [](R *x) { x->modmin = -35.25; }, -35.25, nullptr, nullptr},
        {"parameter_modmax", [](R *x) { x->modmax = 36.25; }, 36.25, nullptr, nullptr},
        {"parameter_initial_enable", [](R *x) { x->initial_enable = 1; }, 1, nullptr, nullptr},
        {"parameter_unitstyle", [](R *x) { x->unitstyle = 7; }, 7, nullptr, nullptr},
        {"parameter_exponent", [](R *x) { x->exponent = 3.75; }, 3.75, nullptr,
         [](R *x, double *n, kiv_symbol **) { *n = x->exponent; }},
        {"parameter_steps", [](R *x) { x->steps = 37; }, 37, nullptr, nullptr},
        {"parameter_speedlim", [](R *x) { x->speedlim = 38.5; }, 38.5, nullptr,
         [](R *x, double *n, kiv_symbol **) { *n = x->speedlim; }},
        {"parameter_defer", [](R *x) { x->defer = 1; }, 1, nullptr,
         [](R *x, double *n, kiv_symbol **) { *n = x->defer; }},
        {"parameter_units", [](R *x) { x->units = gensym("fl_units"); }, 0, "fl_units", nullptr},
        {"parameter_info", [](R *x) { x->info = gensym("fl_info"); }, 0, "fl_info",
         [](R *x, double *, kiv_symbol **s) { *s = x->info; }},
        {"parameter_bogus", [](R *x) { x->bogus = 3; }, 3, nullptr,
         [](R *x, double *n, kiv_symbol **) { *n = x->bogus; }},
        {"parameter_focus", [](R *x) { x->focus = 1; }, 1, nullptr, nullptr},
        {"parameter_annotation_name", [](R *x) { x->annotation_name = gensym("fl_note"); }, 0, "fl_note",
         [](R *x, double *, kiv_symbol **s) { *s = x->annotation_name; }},
        {"parameter_type_enable", [](R *x) { x->type_enable = 0; }, 0, nullptr, nullptr},
        {"parameter_automation_value", [](R *x) { x->automation_value = 0.375; }, 0.375, nullptr,
         [](R *x, double *n, kiv_symbol **) { *n = x->automation_value; }},
        {"parameter_modulation_value", [](R *x) { x->modulation_value = -0.625; }, -0.625, nullptr,
         [](R *x, double *n, kiv_symbol **) { *n = x->modulation_value; }},
        {"parameter_automation_state", [](R *x) { x->automation_state = 2; }, 2, nullptr,
         [](R *x, double *n, kiv_symbol **) { *n = x->automation_state; }},
        {"parameter_dirty", [](R *x) { x->dirty = 1; }, 1, nullptr,
         [](R *x, double *n, kiv_symbol **) { *n = x->dirty; }},
        {"parameter_assignment_text_midi", [](R *x) { x->assignment_text_midi = gensym("fl_midi"); }, 0,
         "fl_midi", [](R *x, double *, kiv_symbol **s) { *s = x->assignment_text_midi; }},
        {"parameter_assignment_text_key", [](R *x) { x->assignment_text_key = gensym("fl_key"); }, 0, "fl_key",
         [](R *x, double *, kiv_symbol **s) { *s = x->assignment_text_key; }},
        {"parameter_assignment_text_macro", [](R *x) { x->assignment_text_macro = gensym("fl_macro"); }, 0,
         "fl_macro", [](R *x, double *, kiv_symbol **s) { *s = x->assignment_text_macro; }},
        {"parameter_mapping_index", [](R *x) { x->mapping_index = 39; }, 39, nullptr, nullptr},
        {"parameter_fileref_path", [](R *x) { x->fileref_path = gensym("fl_path"); }, 0, "fl_path", nullptr},
        {"parameter_fileref_displaypath", [](R *x) { x->fileref_displaypath = gensym("fl_dpath"); }, 0,
         "fl_dpath", nullptr},
        {"parameter_fileref_displayname", [](R *x) { x->fileref_displayname = gensym("fl_dname"); }, 0,
         "fl_dname", nullptr},
        {"parameter_noblobcache", [](R *x) { x->noblobcache = 1; }, 1, nullptr,
         [](R *x, double *n, kiv_symbol **) { *n = x->noblobcache; }},
    };
    for (const Row &row : rows) {
        row.put(r);
        if (row.symbol)
            EXPECT_EQ(object_attr_getsym(r, S(row.attr)), S(row.symbol)) << row.attr;
        else
            EXPECT_EQ(object_attr_getfloat(r, S(row.attr)), row.number) << row.attr;
    }
    // (every field still holds its own value once all are put)
    for (const Row &row : rows) {
        // Catches two attributes that share a field or overlap: each would pass on its own right
        // after its put, but the later put would have changed the earlier one.
        if (row.symbol)
            EXPECT_EQ(object_attr_getsym(r, S(row.attr)), S(row.symbol)) << row.attr << " after the others";
        else
            EXPECT_EQ(object_attr_getfloat(r, S(row.attr)), row.number) << row.attr << " after the others";
    }
    for (const Row &row : rows) {
        if (!row.written)
            continue;
        double n = 0;
        kiv_symbol *sym = nullptr;
        if (row.symbol) {
            object_attr_setsym(r, S(row.attr), S("fl_set"));
            row.written(r, &n, &sym);
            EXPECT_EQ(sym, S("fl_set")) << row.attr;
        } else {
            // Picks a value that differs from the one already in the field, so an attribute that
            // writes nothing is noticed: 1 becomes 0, 0 becomes 1, and -33.5 becomes -67.
            const double v = row.number == 1 ? 0 : row.number == 0 ? 1 : row.number * 2;
            object_attr_setfloat(r, S(row.attr), v);
            row.written(r, &n, &sym);
            EXPECT_EQ(n, v) << row.attr;
        }
    }
    freeobject(r);
}

TEST_F(ParamRecord, AFloatOwnerReportingModifiedKeepsItsFraction)
{
    struct Row {
        int type;
        double value;
        double expect;
    };
    const Row rows[] = {{kFloat, 0.5, 0.5}, {kInt, 2.7, 2.0}};
    for (const Row &row : rows) {
        SCOPED_TRACE(row.type);
        Toy *x = new_toy(valued_class());
        ASSERT_EQ(object_parameter_init_flags(x, row.type, 0), 0); // declared again: kept
        set_long(x, "parameter_enable", 1);
        kiv_param_object *r = record_of(x);
        ASSERT_NE(r, nullptr);
        object_attr_setlong(r, S("parameter_type"), row.type);
        // Both test values lie inside 0 to 10, so a changed result can only come from rounding and
        // not from clipping to the range.
        object_attr_setparse(r, S("parameter_range"), "0 10");
        set_value(x, row.value);
        // set_value told nobody, so this notice is what makes the record fetch the value from the
        // toy. A Float keeps 0.5, while an Int turns 2.7 into 2.
        object_notify(x, S("modified"), nullptr);
        EXPECT_EQ(r->liveval, row.expect);
        // the getter floors only Int and Enum
        EXPECT_EQ(object_attr_getfloat(x, S("valueof")), row.type == kFloat ? row.value : 2.0);
        freeobject(x);
    }
}

TEST_F(ParamRecord, AFileParameterSetWithANumberDoesNotReachTheOwner)
{
    Toy *x = new_toy(valued_class());
    ASSERT_EQ(object_parameter_init_flags(x, kFile, 1), 0);
    set_long(x, "parameter_enable", 1);
    kiv_param_object *r = record_of(x);
    ASSERT_NE(r, nullptr);
    ASSERT_EQ(r->type, kFile);
    // Marks the record as already registered, by hand, so that the sets below are treated as those
    // of a running parameter.
    r->initialized = 1;
    object_attr_setfloat(x, S("valueof"), 5);
    // The number stops at the record: a File parameter passes on a name, not a number, and
    // toy_setvalueof must not have run.
    EXPECT_EQ(x->sets.load(), 0);
    kiv_atom *v = nullptr;
    ASSERT_EQ(copy_stored(r, &v), 1); // only the kept copy is refreshed
    EXPECT_EQ(atom_getfloat(v), 5.0);
    sysmem_freeptr(v);
    kiv_atom f[2];
    atom_setsym(f, S("loop.wav"));
    atom_setsym(f + 1, S("extra"));
    object_attr_setvalueof(x, S("valueof"), 2, f);
    EXPECT_EQ(x->sets.load(), 1);
    // Two symbols were sent, but a File value is one name, so the owner gets the first and "extra"
    // is dropped.
    EXPECT_EQ(x->count, 1); // the one symbol only
    EXPECT_EQ(atom_getsym(x->value), S("loop.wav"));
    freeobject(x);
}

// One thread writes lists of three equal numbers while this one copies them. A copy taken in the
// middle of a write would show two different numbers, so equal ends mean the kept value was
// swapped as a whole.
TEST_F(ParamRecord, AThreadSettingABlobWhileTheMainThreadCopiesIt)
{
    Toy *x = new_toy(valued_class());
    set_long(x, "parameter_enable", 1);
    kiv_param_object *r = record_of(x);
    ASSERT_NE(r, nullptr);
    ASSERT_EQ(r->type, kBlob);
    r->initialized = 1;
    std::atomic<bool> done{false};
    std::thread setter([&] {
        kiv_atom a[3];
        for (int i = 0; i < 10000; i++) {
            atom_setlong(a, i);
            atom_setlong(a + 1, i);
            atom_setlong(a + 2, i);
            object_attr_setvalueof(x, S("valueof"), 3, a);
        }
        done = true;
    });
    int copies = 0;
    // Goes on until the setter is done and at least 100 copies were taken, so there is a minimum
    // of copying even when the setter finishes first.
    while (!done || copies < 100) {
        kiv_atom *v = nullptr;
        kiv_atom_long n = copy_stored(r, &v);
        // Until the first set arrives there may be nothing stored. The count is then 0 and there
        // is no block to check or free.
        if (n) {
            ASSERT_EQ(n, 3);
            EXPECT_EQ(atom_getlong(v), atom_getlong(v + 2)); // never half of two values
            sysmem_freeptr(v);
        }
        copies++;
    }
    setter.join();
    kiv_atom *v = nullptr;
    ASSERT_EQ(copy_stored(r, &v), 3);
    // After the join no set can be under way, so the last one, 9999, must be what is kept.
    EXPECT_EQ(atom_getlong(v), 9999);
    sysmem_freeptr(v);
    freeobject(x);
}

TEST_F(ParamRecord, TheRecordsLockIsRecursiveAndExcludesOtherThreads)
{
    Toy *x = new_toy(valued_class());
    set_long(x, "parameter_enable", 1);
    kiv_param_object *r = record_of(x);
    ASSERT_NE(r, nullptr);
    // Asks from a fresh thread, because the thread that holds a recursive lock could take it again
    // and would learn nothing. A lock it gets is given back by the same thread, and the join makes
    // sure that took is written before it is returned.
    auto other_takes = [&] {
        bool took = false;
        std::thread t([&] {
            took = r->lock.try_lock();
            if (took)
                r->lock.unlock();
        });
        t.join();
        return took;
    };
    // (depth held by this thread, whether another thread can take it)
    struct Row {
        int depth;
        bool other;
    } rows[] = {{0, true}, {1, false}, {3, false}, {0, true}};
    for (const Row &row : rows) {
        for (int i = 0; i < row.depth; i++) {
            // Alternates the two ways to lock, so both must count towards the same depth: at depth
            // 3 the calls are try_lock, lock, try_lock.
            if (i % 2)
                r->lock.lock();
            else
                EXPECT_TRUE(r->lock.try_lock());
        }
        EXPECT_EQ(other_takes(), row.other) << "held " << row.depth << " deep";
        for (int i = 0; i < row.depth; i++)
            r->lock.unlock();
    }
    // a thread that waits for it goes on once it is given back, and two
    // threads taking it in turn lose no step
    r->lock.lock();
    std::atomic<bool> through{false};
    std::thread waiter([&] {
        std::lock_guard<RecordLock> g(r->lock);
        through = true;
    });
    // Gives the waiter time to reach the lock. If it is slow to start, the check below still
    // passes, so the delay can hide a failure but not cause one.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(through.load());
    r->lock.unlock();
    waiter.join();
    EXPECT_TRUE(through.load());
    // A plain long on purpose: only the record's lock protects it. If the inner guard's release
    // let the other thread in, steps would be lost and the sum would fall short of 2 * 20000.
    long count = 0;
    auto add = [&] {
        for (int i = 0; i < 20000; i++) {
            std::lock_guard<RecordLock> outer(r->lock);
            std::lock_guard<RecordLock> inner(r->lock);
            count++;
        }
    };
    std::thread a(add), b(add);
    a.join();
    b.join();
    EXPECT_EQ(count, 40000);
    freeobject(x);
}

TEST_F(ParamRecord, FreeOrders)
{
    // owner first, holder after
    {
        void *p = kivtest::new_patcher();
        Toy *x = new_toy(valued_class(), p);
        set_long(x, "parameter_enable", 1);
        freeobject(x);
        freeobject(p);
    }
    // holder first, owner after
    {
        void *p = kivtest::new_patcher();
        Toy *x = new_toy(valued_class(), p);
        set_long(x, "parameter_enable", 1);
        kiv_param_object *r = record_of(x);
        freeobject(p);
        // The record is still held by its owner here, so it must have dropped its pointer to the
        // patcher that is gone.
        EXPECT_EQ(r->hubholder, nullptr);
        freeobject(x);
    }
    // a placeholder kept by a second holder, taken over, then let go
    {
        void *p = kivtest::new_patcher();
        Toy *x = new_toy(valued_class(), p);
        set_long(x, "parameter_enable", 1);
        kiv_param_object *r = record_of(x);
        // This reference is not released further down. It is handed to y when the record is stored
        // there with flag 0.
        object_retain(r);
        freeobject(x);
        EXPECT_EQ(r->bogus, 2);
        Toy *y = new_toy(valued_class(), p);
        r->owner = y; // the take-over hands the record a new owner
        // Flag 0 lets the store take over a reference, so freeing y also gives up the record.
        // Storing with flag 2 would leave the record behind with a reference nobody returns.
        object_obex_storeflags(y, S("_parameter"), r, 0);
        r->bogus = 0;
        freeobject(y); // the new owner's store lets go of its reference, the record goes
        freeobject(p);
    }
}

namespace {

// The orders an owner, its holder and its parameter mode can go in.
struct FreeOrder {
    const char *what;
    // holder_first frees the patcher before the toy and so makes sense only together with patcher.
    // off_first switches parameter mode off before anything is freed.
    bool patcher, holder_first, off_first;
};
const FreeOrder kFreeOrders[] = {{"alone", false, false, false},
                                 {"owner first", true, false, false},
                                 {"holder first", true, true, false},
                                 {"switched off, then freed", true, false, true}};

// A client counting the "free" notices of the one object it listens to.
struct FreeEar {
    kiv_object ob;
    void *obex;
    // The one sender whose "free" is counted. It is compared by address only and is not followed,
    // since it may be gone by the time the ear is freed.
    void *heard_from;
    int frees;
};

// Makes the ear but does not attach it. Each test does that itself, because an attribute is
// attached with a namespace to register it in and a record without one.
FreeEar *new_free_ear(void *heard_from)
{
    static kiv_class *c = [] {
        kiv_class *k = class_new("ptoy_ear", nullptr, nullptr, sizeof(FreeEar), nullptr, 0);
        class_obexoffset_set(k, kiv_int32(offsetof(FreeEar, obex)));
        class_addmethod(k,
                        kmeth(+[](FreeEar *e, kiv_symbol *, kiv_symbol *msg, void *sender, void *) -> void * {
                            if (msg == gensym("free") && sender == e->heard_from)
                                e->frees++;
                            return nullptr;
                        }),
                        "notify", KIV_A_CANT, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    // The count of frees is not set here; the tests read it as starting from 0 after allocation.
    auto *e = static_cast<FreeEar *>(object_alloc(c));
    e->heard_from = heard_from;
    return e;
}

} // namespace

TEST_F(ParamRecord, AHubThatGoesLeavesEveryRecordItHeard)
{
    // records that outlive their hub: the hub, attached to each, detaches
    // from all of them as it goes, and each one heard later hears no more of it
    for (int n : {1, 2, 5}) {
        SCOPED_TRACE(n);
        void *p = kivtest::new_patcher();
        std::vector<Toy *> owners;
        std::vector<kiv_param_object *> records;
        for (int i = 0; i < n; i++) {
            Toy *x = new_toy(valued_class(), p);
            set_long(x, "parameter_enable", 1);
            kiv_param_object *r = record_of(x);
            ASSERT_NE(r, nullptr);
            // The test's own reference, which keeps the record alive after both the hub and the
            // toy have gone.
            object_retain(r);
            owners.push_back(x);
            records.push_back(r);
        }
        qelem_service();
        void *hub = params_hub_ensure(p, false);
        ASSERT_NE(hub, nullptr);
        for (kiv_param_object *r : records) {
            // The record is already attached to its hub. If this second attach were kept
            // separately, the hub would have to detach twice, and the client flag would still be
            // set after it has gone.
            object_attach_byptr(hub, r); // (once more: it is kept once)
            EXPECT_NE(object_obex_getregflags(r) & KIV_OBEX_HASCLIENTS, 0u);
        }
        // A pointer alone cannot tell a live record from a freed block, so the serial is noted
        // while the record lives and object_islive checks the pair.
        std::vector<uint64_t> serials;
        for (kiv_param_object *r : records)
            serials.push_back(object_serial(r));
        // Takes the hub away while the toys still have their records, the order in which a record
        // could be left pointing at a dead hub.
        freeobject(p);
        for (Toy *x : owners)
            freeobject(x);
        for (size_t i = 0; i < records.size(); i++) {
            kiv_param_object *r = records[i];
            ASSERT_TRUE(object_islive(r, serials[i]));
            EXPECT_EQ(r->hub, nullptr);
            EXPECT_EQ(object_obex_getregflags(r) & KIV_OBEX_HASCLIENTS, 0u); // the hub was its last client
            // A fresh client shows that the record can still be attached to and heard after its
            // hub went: the attribute change must go through, and the last release must send
            // exactly one "free".
            FreeEar *e = new_free_ear(r);
            object_attach_byptr(e, r);
            object_attr_setlong(r, S("parameter_order"), 3);
            object_release(r);
            EXPECT_FALSE(object_islive(r, serials[i]));
            EXPECT_EQ(e->frees, 1);
            freeobject(e);
        }
    }
}

TEST_F(ParamRecord, AnOwnerThatGoesTakesItsValueAttributeWithItOnce)
{
    for (const FreeOrder &row : kFreeOrders) {
        SCOPED_TRACE(row.what);
        void *p = row.patcher ? kivtest::new_patcher() : nullptr;
        Toy *x = new_toy(valued_class(), p);
        set_long(x, "parameter_enable", 1);
        kiv_param_object *r = record_of(x);
        ASSERT_NE(r, nullptr);
        void *va = object_attr_get(x, S("valueof"));
        ASSERT_NE(va, nullptr);
        EXPECT_EQ(r->valueattr, va);
        FreeEar *e = new_free_ear(va);
        // Listens to the "valueof" attribute itself, not to the toy or the record, so the count
        // tells how often that attribute was deleted.
        object_attach_byptr_register(e, va, S("nobox"));
        object_retain(r);
        const uint64_t serial = object_serial(r);
        if (row.off_first) {
            set_long(x, "parameter_enable", 0);
            EXPECT_EQ(e->frees, 1); // switching off deletes it at once
            EXPECT_EQ(object_attr_get(x, S("valueof")), nullptr);
            EXPECT_EQ(r->valueattr, nullptr);
        }
        if (row.holder_first && p) {
            freeobject(p);
            // Cleared so that the end of the loop does not free the patcher a second time.
            p = nullptr;
        }
        freeobject(x);
        // The total is 1 in all rows: the attribute went either when the mode was switched off or
        // with the toy, and freeing the toy must not delete it again.
        EXPECT_EQ(e->frees, 1);
        if (!row.off_first) { // (switched off, the record no longer hears its owner)
            EXPECT_EQ(r->owner, nullptr);
        }
        EXPECT_EQ(r->valueattr, nullptr);
        EXPECT_EQ(r->valueattrknown, 0);
        EXPECT_TRUE(object_islive(r, serial));
        object_release(r);
        if (p)
            freeobject(p);
        EXPECT_FALSE(object_islive(r, serial)); // one release per reference
        freeobject(e);
    }
}

TEST_F(ParamRecord, AnOwnerThatGoesHearsNothingMoreFromItsRecordOrValueAttribute)
{
    // an owner that listens: what it hears from its record and its "valueof"
    // attribute once its free function has begun is counted (outside it: the
    // count is read after the owner's block is gone)
    struct Ear {
        // Has to be the first member. The class uses the obex offset of Toy and new_toy returns a
        // Toy pointer that is cast to Ear, and both hold only if the two start at the same
        // address.
        Toy toy;
        void *record, *valueattr;
        int freeing;
    };
    static int late = 0;
    static kiv_class *ec = [] {
        kiv_class *k = class_new("ptoy_listening", nullptr, kmeth(+[](Ear *x) {
                                     // Set before object_parameter_free, so whatever the record or
                                     // the attribute sends during that call already counts as
                                     // late.
                                     x->freeing = 1;
                                     object_parameter_free(x);
                                 }),
                                 sizeof(Ear), nullptr, 0);
        class_obexoffset_set(k, kiv_int32(offsetof(Toy, obex)));
        class_addmethod(k, kmeth(toy_getvalueof), "getvalueof", KIV_A_CANT, 0);
        class_addmethod(k, kmeth(toy_setvalueof), "setvalueof", KIV_A_CANT, 0);
        class_addmethod(k,
                        kmeth(+[](Ear *x, kiv_symbol *, kiv_symbol *, void *sender, void *) -> void * {
                            if (x->freeing && sender && (sender == x->record || sender == x->valueattr))
                                late++;
                            return nullptr;
                        }),
                        "notify", KIV_A_CANT, 0);
        class_register(S("box"), k);
        return k;
    }();
    for (const FreeOrder &row : kFreeOrders) {
        SCOPED_TRACE(row.what);
        void *p = row.patcher ? kivtest::new_patcher() : nullptr;
        auto *x = reinterpret_cast<Ear *>(new_toy(ec, p));
        ASSERT_NE(x, nullptr);
        // new_toy fills in nothing beyond the Toy part, so these are set before the first enabling
        // can send the toy any notice to be judged by them.
        x->record = x->valueattr = nullptr;
        x->freeing = 0;
        set_long(x, "parameter_enable", 1);
        kiv_param_object *r = record_of(x);
        ASSERT_NE(r, nullptr);
        // The two senders to watch are known only after enabling. Notices sent while the record
        // was being made are not counted in any case, since freeing is still 0.
        x->record = r;
        x->valueattr = object_attr_get(x, S("valueof"));
        ASSERT_NE(x->valueattr, nullptr);
        object_retain(r); // the record outlives its owner
        const uint64_t serial = object_serial(r);
        if (row.off_first)
            set_long(x, "parameter_enable", 0);
        if (row.holder_first) {
            freeobject(p);
            p = nullptr;
        }
        late = 0;
        freeobject(x);
        EXPECT_EQ(late, 0);
        EXPECT_EQ(r->owner, row.off_first ? r->owner : nullptr);
        // the record changes and goes after its owner: no notice reaches the
        // freed owner (AddressSanitizer)
        EXPECT_TRUE(object_islive(r, serial));
        object_attr_setlong(r, S("parameter_order"), 3);
        object_release(r);
        if (p)
            freeobject(p);
        EXPECT_FALSE(object_islive(r, serial)); // one release per reference
        EXPECT_EQ(late, 0);
    }
}

TEST_F(ParamRecord, FreeingARecordLeavesAnotherRecordsName)
{
    void *p = kivtest::new_patcher();
    void *hub = params_hub_ensure(p, true); // the hub and its name tables
    ASSERT_NE(hub, nullptr);
    char name[64];
    // The name is built from the patcher's address in the form the hub uses for its tables. The
    // names table is found by it as a registered object, the reverse table as the symbol's thing.
    std::snprintf(name, sizeof name, "__parameter_%p", p);
    auto *names = static_cast<kiv_hashtab *>(object_findregistered(S("\"parameter\""), S(name)));
    ASSERT_NE(names, nullptr);
    object_detach_byptr(hub, names); // the records below are stored by hand, not registered
    void *kept = nullptr;
    EXPECT_EQ(object_obex_lookup(p, S("_parameter_hash"), &kept), 0);
    EXPECT_EQ(kept, names);
    EXPECT_NE(S(name)->thing, nullptr); // the reverse table

    auto *a = static_cast<kiv_param_object *>(object_new(S("nobox"), S("param_object"), nullptr));
    auto *b = static_cast<kiv_param_object *>(object_new(S("nobox"), S("param_object"), nullptr));
    a->hubname = b->hubname = S(name);
    a->longname = b->longname = S("gain");
    // Flag 2 stores b without a reference, so the table does not keep it alive. Both records claim
    // "gain" in the same tables, but the entry points at b; freeing a must compare the entry with
    // itself before removing it.
    hashtab_storeflags(names, S("gain"), b, 2); // renamed: the name went to b
    freeobject(a);
    void *found = nullptr;
    ASSERT_EQ(hashtab_lookup(names, S("gain"), &found), 0);
    EXPECT_EQ(found, b);
    freeobject(b);
    found = nullptr;
    EXPECT_NE(hashtab_lookup(names, S("gain"), &found), 0); // its own entry goes with it
    // a record that outlives its name's tables frees with nothing to leave
    auto *c = static_cast<kiv_param_object *>(object_new(S("nobox"), S("param_object"), nullptr));
    ASSERT_NE(c, nullptr);
    c->hubname = S(name);
    c->longname = S("gain");
    // Takes the tables away while c still carries their name. When c is freed it finds neither the
    // registered table nor the symbol's thing, and must cope with both being gone.
    freeobject(p);
    EXPECT_EQ(S(name)->thing, nullptr);
    EXPECT_EQ(object_findregistered(S("\"parameter\""), S(name)), nullptr);
    const uint64_t serial = object_serial(c);
    freeobject(c);
    EXPECT_FALSE(object_islive(c, serial));
}

TEST_F(ParamRecord, ANamesTableLetsGoOfItsRecordsOnceWhenItsHolderGoes)
{
    for (int held : {0, 1}) {
        SCOPED_TRACE(held ? "the table held elsewhere too" : "the table held by its holder only");
        void *p = kivtest::new_patcher();
        void *hub = params_hub_ensure(p, true);
        ASSERT_NE(hub, nullptr);
        char name[64];
        std::snprintf(name, sizeof name, "__parameter_%p", p);
        auto *names = static_cast<kiv_hashtab *>(object_findregistered(S("\"parameter\""), S(name)));
        ASSERT_NE(names, nullptr);
        object_detach_byptr(hub, names); // the records below are stored by hand, not registered
        std::vector<std::pair<kiv_param_object *, uint64_t>> records;
        for (const char *n : {"gain", "pan", "mix"}) {
            auto *r = static_cast<kiv_param_object *>(object_new(S("nobox"), S("param_object"), nullptr));
            ASSERT_NE(r, nullptr);
            // Each record now has two references: the one from object_new stays with the test, and
            // this one goes to the table, which stores with flag 0 and so gives it back when it is
            // emptied.
            object_retain(r); // the table's reference
            hashtab_storeflags(names, S(n), r, 0);
            records.push_back({r, object_serial(r)});
        }
        // An extra reference keeps the table itself alive past its holder, so it can be seen to be
        // empty. In the other round the table goes with the patcher and must not be touched again.
        if (held)
            object_retain(names);
        freeobject(p);
        if (held) {
            EXPECT_EQ(hashtab_getsize(names), 0); // emptied, not freed
            freeobject(names);
        }
        for (auto [r, serial] : records) {
            // If the table had let go of a record twice, the test's reference would be gone as
            // well and the record would be dead here.
            ASSERT_TRUE(object_islive(r, serial)); // the test's own reference is left
            freeobject(r);
            EXPECT_FALSE(object_islive(r, serial));
        }
    }
}

TEST_F(ParamRecord, AFreedRecordLeavesItsNameAndIsHeardGoingOnce)
{
    for (int retained = 0; retained < 2; retained++) {
        SCOPED_TRACE(retained ? "retained once more" : "held once");
        auto *r = static_cast<kiv_param_object *>(object_new(S("nobox"), S("param_object"), nullptr));
        ASSERT_NE(r, nullptr);
        kiv_symbol *ns = nullptr, *name = nullptr;
        // A new record is registered under a name made for it. The name is not known beforehand,
        // so it is looked up from the pointer and then used to check that it leads back to the
        // record.
        ASSERT_EQ(object_findregisteredbyptr(&ns, &name, r), 0);
        EXPECT_EQ(object_findregistered(S("nobox"), name), r);
        FreeEar *c = new_free_ear(r);
        object_attach_byptr(c, r);
        if (retained) {
            object_retain(r);
            freeobject(r); // only the count goes down
            EXPECT_EQ(c->frees, 0);
            EXPECT_EQ(object_findregistered(S("nobox"), name), r);
        }
        freeobject(r);
        EXPECT_EQ(c->frees, 1);
        EXPECT_EQ(object_findregistered(S("nobox"), name), nullptr);
        freeobject(c);
    }
}

TEST_F(ParamRecord, APatcherAnswersTheHostDeviceOfItsHubHolder)
{
    void *p = kivtest::new_patcher();
    void *dev = nullptr;
    // The method answers through the pointer it is given; a patcher without the "##plugdevice##"
    // entry leaves null there.
    object_method(p, S("getplugdevice"), &dev);
    EXPECT_EQ(dev, nullptr);
    // Any object will do as the device, since only its address is compared.
    void *device = object_new(S("nobox"), S("param_object"), nullptr);
    object_obex_storeflags(p, S("##plugdevice##"), device, 2);
    object_method(p, S("getplugdevice"), &dev);
    EXPECT_EQ(dev, device);
    Toy *x = new_toy(valued_class(), p);
    EXPECT_EQ(params_plug_context_of(x), device);
    // Having a device around the toy is not enough for this to answer yes.
    EXPECT_EQ(object_parameter_is_in_Live(x), 0);
    freeobject(x);
    // The entry was stored with flag 2, so the patcher does not own the device. It is removed
    // first, so that the patcher is not left with a pointer to a freed object.
    object_obex_chuck(p, S("##plugdevice##"));
    freeobject(device);
    freeobject(p);
}

TEST_F(ParamRecord, TheKernelsStartUpRegistersTheParameterClasses)
{
    EXPECT_EQ(class_findbyname(S("nobox"), S("param_object")), param_object_class());
    // The comparison above would also hold with null on both sides, so this check is what shows
    // that the class exists.
    EXPECT_NE(param_object_class(), nullptr);
    EXPECT_NE(S("param_global_instance")->thing, nullptr); // made by the start-up, not on first use
    EXPECT_NE(class_findbyname(S("nobox"), S("param_global")), nullptr);
    EXPECT_NE(class_findbyname(S("nobox"), S("dataclock")), nullptr);
    EXPECT_NE(class_findbyname(S("nobox"), S("dataqelem")), nullptr);
}

TEST_F(ParamRecord, RenamingDuringALoadKeepsTheRegistration)
{
    auto *r = static_cast<kiv_param_object *>(object_new(S("nobox"), S("param_object"), nullptr));
    ASSERT_NE(r, nullptr);
    r->initialized = 1;
    kiv_dictionary *doc = dictionary_new();
    // The call returns the document set before, which is put back right after the rename.
    // Otherwise the second rename, and later tests, would still count as part of a load.
    kiv_dictionary *before = jpatcher_setloadingdocument(doc);
    object_attr_setsym(r, S("parameter_longname"), S("during"));
    jpatcher_setloadingdocument(before);
    EXPECT_EQ(r->longname, S("during"));
    EXPECT_EQ(r->initialized, 1);
    object_attr_setsym(r, S("parameter_longname"), S("after"));
    // Outside a load a new long name drops the registration and notes the name it replaces. That
    // is "during", so the rename made in the load was a real one, although it kept initialized at
    // 1.
    EXPECT_EQ(r->initialized, 0); // registers again
    kiv_symbol *old = nullptr;
    EXPECT_EQ(object_obex_lookupsym(r, S("old_longname"), &old), 0);
    EXPECT_EQ(old, S("during"));
    freeobject(doc);
    freeobject(r);
}

TEST_F(ParamRecord, AnEnumTakesItsItemsFromTheOwnersEnumGetter)
{
    Toy *x = new_toy(valued_class());
    kiv_atom one, mm[2], fn;
    atom_setlong(&one, 1);
    object_addattr_atoms(x, "##parameter_hasminmax##", S("long"), 0, 1, &one);
    atom_setfloat(mm, 0);
    atom_setfloat(mm + 1, 2);
    object_addattr_atoms(x, "##parameter_minmax##", S("atom"), 0, 2, mm);
    // Has the shape of an owner's own getter: it allocates the list and hands it to the caller. It
    // captures nothing, so it converts to a plain function pointer that an atom can carry.
    EnumGetter get = [](void *, kiv_atom_long *ac, kiv_atom **av) -> kiv_err {
        *av = static_cast<kiv_atom *>(sysmem_newptr(3 * sizeof(kiv_atom)));
        atom_setsym(*av, gensym("low"));
        atom_setsym(*av + 1, gensym("mid"));
        atom_setsym(*av + 2, gensym("high"));
        *ac = 3;
        return 0;
    };
    atom_setobj(&fn, reinterpret_cast<void *>(get));
    // The getter is stored as an attribute of the "##parameter_minmax##" attribute, not of the
    // toy. So that one must exist first, and both must be in place before enabling makes the
    // record and builds its items.
    object_attr_addattr_atoms(x, "##parameter_minmax##", "enumgetter", S("pointer"), 0, 1, &fn);
    ASSERT_EQ(object_parameter_init_flags(x, kEnum, 0), 0);
    set_long(x, "parameter_enable", 1);
    kiv_param_object *r = record_of(x);
    ASSERT_NE(r, nullptr);
    ASSERT_EQ(r->type, kEnum);
    ASSERT_EQ(r->enumcount, 3);
    EXPECT_EQ(atom_getsym(r->enumitems + 2), S("high"));
    // The top of the range and the index of the last of the three items are both 2.
    EXPECT_EQ(r->lmax, 2.0);
    freeobject(x);
}

TEST_F(ParamRecord, EnablingSettlesTheTypeOnceWhateverTheOwnerHears)
{
    // an owner that listens hears its record's notices while the record is
    // made; one that does not hears nothing: either way the record ends with
    // its type settled and marked
    struct Ear {
        Toy toy;
        // Points to the list of the round under way, or is null while nothing is to be kept. Only
        // toys of the listening class have this field, hence the checks on row.c before each cast.
        std::vector<std::pair<kiv_symbol *, void *>> *heard;
    };
    static kiv_class *ec = [] {
        kiv_class *k = class_new("ptoy_hearing", nullptr, kmeth(toy_free), sizeof(Ear), nullptr, 0);
        class_obexoffset_set(k, kiv_int32(offsetof(Toy, obex)));
        class_addmethod(k, kmeth(toy_getvalueof), "getvalueof", KIV_A_CANT, 0);
        class_addmethod(k, kmeth(toy_setvalueof), "setvalueof", KIV_A_CANT, 0);
        class_addmethod(k,
                        kmeth(+[](Ear *x, kiv_symbol *, kiv_symbol *msg, void *sender, void *data) -> void * {
                            // The record is looked up anew for each notice, since the test cannot
                            // know its address before enabling returns. This finds it while it is
                            // still being made, so the record must already be stored on the toy
                            // when it sends its first notice.
                            if (x->heard && sender == record_of(x))
                                x->heard->emplace_back(msg, data);
                            return nullptr;
                        }),
                        "notify", KIV_A_CANT, 0);
        class_register(S("box"), k);
        return k;
    }();
    struct Row {
        const char *what;
        kiv_class *c;
        bool patcher;
    };
    const Row rows[] = {{"listening", ec, false},
                        {"listening, in a patcher", ec, true},
                        {"deaf", valued_class(), false},
                        {"deaf, in a patcher", valued_class(), true}};
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        void *p = row.patcher ? kivtest::new_patcher() : nullptr;
        std::vector<std::pair<kiv_symbol *, void *>> heard;
        Toy *x = new_toy(row.c, p);
        ASSERT_NE(x, nullptr);
        if (row.c == ec)
            reinterpret_cast<Ear *>(x)->heard = &heard;
        set_long(x, "parameter_enable", 1);
        kiv_param_object *r = record_of(x);
        ASSERT_NE(r, nullptr);
        // The type that a flagged class without a range gets in the declaration test above, Blob.
        EXPECT_EQ(object_attr_getlong(r, S("parameter_type")), 3);
        EXPECT_EQ(object_attr_getdirty(r, S("parameter_type")), 1);
        EXPECT_EQ(r->typeowed, 0);
        EXPECT_EQ(r->typemaking, 0);
        // An "attr_modified" notice carries the changed attribute as its data, so comparing with
        // this pointer picks out the changes of the type.
        void *typeattr = object_attr_get(r, S("parameter_type"));
        int typenotices = 0;
        for (const auto &[msg, data] : heard)
            if (msg == S("attr_modified") && data == typeattr)
                typenotices++;
        // A listening owner hears of the type exactly twice while its record is made. The deaf
        // toys have no "notify" method and never touch the list, so it stays empty.
        EXPECT_EQ(typenotices, row.c == ec ? 2 : 0);
        // The list ends with this round, so the toy must drop its pointer before it is freed and
        // can be sent more notices.
        if (row.c == ec)
            reinterpret_cast<Ear *>(x)->heard = nullptr;
        freeobject(x);
        if (p)
            freeobject(p);
    }
}
