// Fill attributes on small test classes: what class_attr_setfill adds, the
// whole dictionary and its entries, the legacy "bgcolor", copies made of
// inherited fills, the flat save and reading it back, sets from a worker
// thread, and keeping a class attribute's own accessor.
#include <gtest/gtest.h>

#include <kiv/kiv_atom.h>
#include <kiv/kiv_attr.h>
#include <kiv/kiv_defer.h>
#include <kiv/kiv_dictionary.h>
#include <kiv/kiv_jfill.h>
#include <kiv/kiv_notify.h>
#include <kiv/kiv_sched.h>
#include <kiv/kiv_style.h>
#include <kiv/kiv_symbol.h>

#include "fill_test_util.h"
#include "kernel/objects/class_private.h"
#include "kiv_test_fills.h"

#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace filltest;

// Owns one object for the length of a scope. Copying is deleted because two holders would free the
// same pointer, and the null test lets a test run on to its end if creation gave nothing.
struct Object {
    void *x;
    explicit Object(kiv_class *c) : x(kivtest::new_fill_object(c)) {}
    ~Object()
    {
        if (x)
            object_free(x);
    }
    Object(const Object &) = delete;
    Object &operator=(const Object &) = delete;
};

// The object's fill dictionary as "N_dictionary" gives it (not owned).
kiv_dictionary *dict_of(void *x, const char *attr = "bgfillcolor")
{
    kiv_atom a;
    // ac and av go both ways: they offer room for one atom on the stack and come back with the
    // count written. A failed read, or a count other than one, becomes a null pointer here, so
    // callers can assert on it.
    kiv_atom_long ac = 1;
    kiv_atom *av = &a;
    if (object_attr_getvalueof(x, S((std::string(attr) + "_dictionary").c_str()), &ac, &av) != 0 || ac != 1)
        return nullptr;
    return static_cast<kiv_dictionary *>(atom_getobj(&a));
}

// Passes the dictionary as a single object atom and drops the result. The object keeps a clone, so
// d still belongs to the caller, who has to free it. A test that needs the error code calls
// object_attr_setvalueof itself.
void set_dict(void *x, kiv_dictionary *d, const char *attr = "bgfillcolor")
{
    kiv_atom a;
    atom_setobj(&a, d);
    object_attr_setvalueof(x, S((std::string(attr) + "_dictionary").c_str()), 1, &a);
}

kiv_jfill fill_of(void *x, const char *attr = "bgfillcolor")
{
    // The braces give the fields defined values before the call, whose result is not checked, so a
    // failed read compares against zeros and not against stack contents.
    kiv_jfill f{};
    object_attr_getfillspec(x, S(attr), &f);
    return f;
}

// Bit 0 of the lookup result is set when the object holds the attribute's value itself and clear
// while the value is inherited. The tests use it to tell a copy made for the object from a fill
// that merely looks the same.
bool own(void *x, const char *attr = "bgfillcolor")
{
    return style_attr_lookup(x, S(attr)) & 1;
}

// Copies the numbers out, so the result stays as it was even if the dictionary changes or is freed
// later. The atoms themselves belong to the dictionary and are not freed here. A key that cannot
// be read gives an empty vector.
std::vector<double> floats(kiv_dictionary *d, const char *key)
{
    kiv_atom_long ac = 0;
    kiv_atom *av = nullptr;
    std::vector<double> out;
    if (dictionary_getatoms(d, S(key), &ac, &av) == 0)
        for (kiv_atom_long i = 0; i < ac; i++)
            out.push_back(atom_getfloat(av + i));
    return out;
}

// The atom count is the vector's length, which lets the tests send short or long lists on purpose:
// {0, 0, 1} arrives as three atoms and {0.5} as one.
void set_floats(void *x, const char *attr, std::vector<double> v)
{
    std::vector<kiv_atom> a(v.size());
    for (size_t i = 0; i < v.size(); i++)
        atom_setfloat(&a[i], v[i]);
    object_attr_setvalueof(x, S(attr), kiv_atom_long(a.size()), a.data());
}

// ---- what class_attr_setfill adds ----

TEST(FillAttributes, SetFillAddsTheAttributesAndMarkers)
{
    kiv_class *c = kivtest::make_fill_class("filltest_markers");
    void *n = class_attr_get(c, S("bgfillcolor"));
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(object_attr_getlong(n, S("fill")), 1);
    EXPECT_EQ(object_attr_getlong(n, S("save")), 0) << "saved by the object, not by the general save";
    EXPECT_EQ(object_attr_getlong(n, S("selfsave")), 1);
    void *whole = class_attr_get(c, S("bgfillcolor_dictionary"));
    ASSERT_NE(whole, nullptr);
    EXPECT_EQ(static_cast<kiv_attr *>(whole)->type, S("object"));
    EXPECT_EQ(object_attr_getlong(whole, S("invisible")), 1);
    EXPECT_EQ(object_attr_getlong(whole, S("paint")), 1);
    struct Entry {
        const char *key, *type;
    };
    for (const Entry &e : {Entry{"type", "symbol"}, Entry{"color", "float64"}, Entry{"color1", "float64"},
                           Entry{"color2", "float64"}, Entry{"angle", "float32"}, Entry{"proportion", "float32"},
                           Entry{"autogradient", "float32"}, Entry{"pt1", "float64"}, Entry{"pt2", "float64"}}) {
        // The attribute's name is the fill's name, an underscore and the entry's key, so "angle"
        // is looked up as "bgfillcolor_angle". The two fill_dict... markers checked below hold
        // those halves separately: "angle" as the entry and "bgfillcolor" as the fill.
        void *a = class_attr_get(c, S((std::string("bgfillcolor_") + e.key).c_str()));
        ASSERT_NE(a, nullptr) << e.key;
        EXPECT_EQ(static_cast<kiv_attr *>(a)->type, S(e.type)) << e.key;
        EXPECT_EQ(object_attr_getsym(a, S("fill_dictentryname")), S(e.key));
        EXPECT_EQ(object_attr_getsym(a, S("fill_dictattrname")), S("bgfillcolor"));
        EXPECT_EQ(object_attr_getlong(a, S("invisible")), 1);
        EXPECT_EQ(object_attr_getlong(a, S("paint")), 1);
    }
    void *bg = class_attr_get(c, S("bgcolor"));
    ASSERT_NE(bg, nullptr);
    EXPECT_EQ(object_attr_getlong(bg, S("invisible")), 1);
}

TEST(FillAttributes, LegacyColourOnlyForBgfillcolorAndOnlyWhenMissing)
{
    kiv_class *other = kivtest::make_fill_class("filltest_other", false, [](kiv_class *k) {
        kivtest::add_fill_attribute(k, "edgefill", offsetof(kivtest::FillObject, edgefill), 0);
    });
    EXPECT_NE(class_attr_get(other, S("edgefill_dictionary")), nullptr);
    EXPECT_NE(class_attr_get(other, S("edgefill_angle")), nullptr);

    // Static storage lets the lambda below name the pointer without capturing it. The later check
    // compares pointers, so a replacement attribute that was also called "bgcolor" would fail it.
    static void *const marker = attribute_new("bgcolor", S("float64"), 0, nullptr, nullptr);
    kiv_class *has = kivtest::make_fill_class("filltest_hasbg", false,
                                              [](kiv_class *k) { class_addattr(k, marker); });
    EXPECT_EQ(class_attr_get(has, S("bgcolor")), marker) << "the class's own bgcolor stays";

    kiv_class *none = class_new("filltest_noattr", nullptr, nullptr, sizeof(kivtest::FillObject), nullptr, 0);
    // The class has no attribute of this name, so the call answers -1, and the next line checks
    // that it failed before adding any companion attribute.
    EXPECT_EQ(class_attr_setfill(none, "nosuch", 0), -1);
    EXPECT_EQ(class_attr_get(none, S("nosuch_dictionary")), nullptr);
    class_free(none);
}

// ---- the whole dictionary and its entries ----

TEST(FillAttributes, ObjectsInheritUntilTheyHoldTheirOwn)
{
    kiv_class *c = kivtest::make_fill_class("filltest_inherit");
    // Two objects of one class: a is changed and b is the control. Before the change both give the
    // very same dictionary pointer, which shows that inheriting shares the dictionary and does not
    // copy it.
    Object a(c), b(c);
    kiv_dictionary *inherited = dict_of(a.x);
    ASSERT_NE(inherited, nullptr);
    EXPECT_EQ(dict_of(b.x), inherited);
    EXPECT_FALSE(own(a.x));
    kiv_atom t;
    kiv_atom_long ac = 1;
    kiv_atom *av = &t;
    // The entry attributes read through inheritance too: a holds no fill yet, but its type comes
    // back from the class's gradient.
    ASSERT_EQ(object_attr_getvalueof(a.x, S("bgfillcolor_type"), &ac, &av), 0);
    EXPECT_EQ(atom_getsym(&t), S("gradient"));

    Dict mine = json(R"({"type":"color","color":[0,1,0,1]})");
    set_dict(a.x, mine.get());
    EXPECT_TRUE(own(a.x));
    kiv_dictionary *kept = dict_of(a.x);
    EXPECT_NE(kept, mine.get()) << "a clone is kept";
    // The caller's dictionary is released before the fill is read, so the colour below has to come
    // from the object's clone. [0,1,0,1] packs as alpha, red, green, blue, which makes 0xFF00FF00.
    mine.reset();
    EXPECT_EQ(packed(fill_of(a.x).color), 0xFF00FF00u);
    EXPECT_EQ(dict_of(b.x), inherited);

    // a value that is no dictionary is refused
    kiv_atom s;
    atom_setsym(&s, S("red"));
    EXPECT_NE(object_attr_setvalueof(a.x, S("bgfillcolor_dictionary"), 1, &s), 0);
    EXPECT_EQ(dict_of(a.x), kept);
}

TEST(FillAttributes, WholeDictionarySetTellsTheClients)
{
    kiv_class *c = kivtest::make_fill_class("filltest_notify");
    // Static because the notify method below is a lambda turned into a plain function pointer,
    // which can carry no captures. It is cleared on entry so that a repeated run does not find
    // messages from the one before.
    static std::vector<std::pair<kiv_symbol *, void *>> heard;
    heard.clear();
    // Built once per process, so running the test again reuses the class and does not register a
    // second one under the same name.
    static kiv_class *client_class = [] {
        kiv_class *k = class_new("filltest_client", nullptr, nullptr, sizeof(kiv_object), nullptr, 0);
        class_addmethod(k,
                        kmeth(+[](void *, kiv_symbol *, kiv_symbol *msg, void *, void *data) {
                            heard.emplace_back(msg, data);
                            return static_cast<void *>(nullptr);
                        }),
                        "notify", KIV_A_CANT, 0);
        class_register(S("nobox"), k);
        return k;
    }();
    Object x(c), client(client_class);
    ASSERT_EQ(object_attach_byptr_register(client.x, x.x, S("nobox")), 0);
    Dict d = json(R"({"color":[1,1,0,1]})");
    set_dict(x.x, d.get());
    void *base = object_attr_get(x.x, S("bgfillcolor"));
    bool told = false;
    // Other notifications may arrive as well, so the loop looks for one match anywhere in the
    // list. The data has to be the base "bgfillcolor" attribute, although the set went through
    // "bgfillcolor_dictionary".
    for (auto &h : heard)
        told |= h.first == S("attr_modified") && h.second == base;
    EXPECT_TRUE(told);
    // Detached while both objects still exist. At the end of the scope client is destroyed before
    // x, in reverse order of declaration.
    object_detach_byptr(client.x, x.x);
}

TEST(FillAttributes, EntrySetOnAnInheritedFillMakesAnOwnCopy)
{
    kiv_class *c = kivtest::make_fill_class("filltest_copy");
    Object x(c);
    kiv_dictionary *inherited = dict_of(x.x);
    // Values are saved here, not just the pointer: had the set below written into the shared
    // dictionary, reading it again through the same pointer would show the new colour on both
    // sides of the comparison.
    const std::vector<double> before = floats(inherited, "color1");
    const std::string keys = keys_of(inherited);

    set_floats(x.x, "bgfillcolor_color1", {0, 1, 0, 1});
    EXPECT_EQ(floats(inherited, "color1"), before) << "the inherited dictionary is untouched";
    EXPECT_EQ(keys_of(inherited), keys);
    kiv_dictionary *mine = dict_of(x.x);
    ASSERT_NE(mine, inherited);
    EXPECT_TRUE(own(x.x));
    EXPECT_EQ(floats(mine, "color1"), (std::vector<double>{0, 1, 0, 1}));
    EXPECT_EQ(floats(mine, "angle"), floats(inherited, "angle")) << "the rest comes from the inherited fill";

    // one symbol or number replaces the entry; another single atom, or none, does not
    kiv_atom one;
    atom_setsym(&one, S("color"));
    object_style_setfillattribute(x.x, S("bgfillcolor"), S("type"), 1, &one);
    EXPECT_EQ(fill_of(x.x).gradient, 0);
    // An object atom and then an empty list are both sent to an entry that already holds "color".
    // The entry is read once after the two calls, so either of them replacing or removing it would
    // show.
    atom_setobj(&one, x.x);
    object_style_setfillattribute(x.x, S("bgfillcolor"), S("type"), 1, &one);
    object_style_setfillattribute(x.x, S("bgfillcolor"), S("type"), 0, nullptr);
    kiv_symbol *type = nullptr;
    dictionary_getsym(dict_of(x.x), S("type"), &type);
    EXPECT_EQ(type, S("color"));

    // reading an entry copies its atoms
    kiv_atom buf[4];
    kiv_atom_long ac = 4;
    kiv_atom *av = buf;
    ASSERT_EQ(object_attr_getvalueof(x.x, S("bgfillcolor_color1"), &ac, &av), 0);
    EXPECT_EQ(ac, 4);
    EXPECT_EQ(atom_getfloat(buf + 1), 1);
    // ac is the buffer's capacity on the way in and the number of atoms on the way out, so it is
    // set again before each read.
    ac = 4;
    ASSERT_EQ(object_attr_getvalueof(x.x, S("bgfillcolor_pt1"), &ac, &av), 0);
    EXPECT_EQ(ac, 0) << "an entry the fill lacks reads as nothing";
}

// ---- the legacy solid colour ----

TEST(FillAttributes, BgcolorSetsASolidFill)
{
    kiv_class *c = kivtest::make_fill_class("filltest_bgset");
    Object x(c);
    set_floats(x.x, "bgcolor", {1, 0, 0, 1});
    kiv_dictionary *d = dict_of(x.x);
    kiv_atom t;
    ASSERT_EQ(dictionary_getatom(d, S("type"), &t), 0);
    // The legacy setter stores the type as the integer 0 and not as the symbol "color", so code
    // that reads this entry has to accept both forms.
    EXPECT_EQ(atom_gettype(&t), KIV_A_LONG);
    EXPECT_EQ(atom_getlong(&t), 0);
    EXPECT_EQ(floats(d, "color"), (std::vector<double>{1, 0, 0, 1}));
    const kiv_jfill f = fill_of(x.x);
    EXPECT_EQ(f.gradient, 0) << "the number 0 reads as a solid fill";
    EXPECT_EQ(packed(f.color), 0xFFFF0000u);

    set_floats(x.x, "bgcolor", {0, 0, 1});
    EXPECT_EQ(floats(dict_of(x.x), "color"), (std::vector<double>{0, 0, 1, 1})) << "three atoms: alpha 1";
    set_floats(x.x, "bgcolor", {0.5});
    // One atom gives red alone; green and blue fall back to 0 and alpha to 1.
    EXPECT_EQ(floats(dict_of(x.x), "color"), (std::vector<double>{0.5, 0, 0, 1}));

    Object y(c);
    kiv_dictionary *inherited = dict_of(y.x);
    // A count of zero must leave the object inheriting. Making an own copy with default colours
    // would pass for a set that nobody asked for, so both the pointer and the ownership bit are
    // checked.
    object_attr_setvalueof(y.x, S("bgcolor"), 0, nullptr);
    EXPECT_EQ(dict_of(y.x), inherited) << "no atoms change nothing";
    EXPECT_FALSE(own(y.x));
}

TEST(FillAttributes, BgcolorOfAGradientIsItsMiddle)
{
    kiv_class *c = kivtest::make_fill_class("filltest_bgget");
    Object x(c);
    Dict d = json(R"({"type":"gradient","color1":[1,0,0,1],"color2":[0,0,1,1],"proportion":0.1})");
    set_dict(x.x, d.get());
    kiv_atom buf[4];
    kiv_atom_long ac = 4;
    kiv_atom *av = buf;
    ASSERT_EQ(object_attr_getvalueof(x.x, S("bgcolor"), &ac, &av), 0);
    ASSERT_EQ(ac, 4);
    EXPECT_EQ(av, buf);
    // Halfway from red to blue is 0.5 red and 0.5 blue, with a tolerance of one 8-bit step. The
    // fill's proportion of 0.1 does not shift the answer.
    EXPECT_NEAR(atom_getfloat(buf), 0.5, 1.0 / 255);
    EXPECT_EQ(atom_getfloat(buf + 1), 0);
    EXPECT_NEAR(atom_getfloat(buf + 2), 0.5, 1.0 / 255);
    EXPECT_EQ(atom_getfloat(buf + 3), 1);

    // a buffer of two gets -1 and is left as it was
    kiv_atom two[2];
    atom_setsym(two, S("a"));
    atom_setsym(two + 1, S("b"));
    ac = 2;
    av = two;
    EXPECT_EQ(object_attr_getvalueof(x.x, S("bgcolor"), &ac, &av), -1);
    EXPECT_EQ(atom_getsym(two), S("a"));
    EXPECT_EQ(atom_getsym(two + 1), S("b"));

    // With no room offered and a null pointer, the getter allocates the four atoms itself, and the
    // caller then has to release them with sysmem_freeptr.
    ac = 0;
    av = nullptr;
    ASSERT_EQ(object_attr_getvalueof(x.x, S("bgcolor"), &ac, &av), 0);
    EXPECT_EQ(ac, 4);
    sysmem_freeptr(av);
}

// ---- the flat save ----

int g_earlier = 0;
// Stands for a save method the class had before its fills were set up. The appended key shows by
// its place in the dictionary when the method ran, and the counter shows how often.
void earlier_jsave(void *, kiv_dictionary *d)
{
    g_earlier++;
    dictionary_appendlong(d, S("earlier"), g_earlier);
}

kiv_class *saving_class()
{
    // One class serves the FillSave tests. Mapping "edgefill" to "bgfillcolor" means that an
    // object without its own edge fill takes its "bgfillcolor", including one set on that object,
    // and the entry counts in the test below rest on this.
    static kiv_class *c = kivtest::make_fill_class("filltest_save", true, [](kiv_class *k) {
        class_addmethod(k, kmeth(earlier_jsave), "jsave", KIV_A_CANT, 0);
        kivtest::add_fill_attribute(k, "edgefill", offsetof(kivtest::FillObject, edgefill), 1);
        class_attr_stylemap(k, "edgefill", "bgfillcolor"); // styles keep no "edgefill" of their own
    });
    return c;
}

TEST(FillSave, FlatKeysForOwnFillsAfterTheEarlierSave)
{
    Object x(saving_class());
    // The counter is shared by the whole file, so it starts from zero here; the values 1, 2 and 3
    // expected further down each stand for one save.
    g_earlier = 0;
    Dict saved(dictionary_new());
    object_method(x.x, S("jsave"), saved.get());
    EXPECT_EQ(g_earlier, 1) << "the class's earlier jsave runs once, first";
    EXPECT_EQ(keys_of(saved.get()), "earlier") << "inherited fills save nothing";

    kiv_jfill f{};
    f.gradient = 1;
    f.color1 = {1, 0, 0, 1};
    f.color2 = {0, 0, 1, 1};
    f.angle = 90;
    f.proportion = 0.3;
    Dict d(dictionary_new());
    fill_todictionary(&f, d.get());
    set_dict(x.x, d.get());
    Dict saved2(dictionary_new());
    object_method(x.x, S("jsave"), saved2.get());
    EXPECT_EQ(g_earlier, 2);
    // The comparison covers order as well as content: the earlier method's key comes first, then
    // the seven entries that fill_todictionary wrote. The fill has no points, so no pt1 or pt2 key
    // is saved.
    EXPECT_EQ(keys_of(saved2.get()),
              "earlier bgfillcolor_type bgfillcolor_color bgfillcolor_color1 bgfillcolor_color2 "
              "bgfillcolor_angle bgfillcolor_proportion bgfillcolor_autogradient");
    kiv_symbol *type = nullptr;
    dictionary_getsym(saved2.get(), S("bgfillcolor_type"), &type);
    EXPECT_EQ(type, S("gradient"));
    EXPECT_EQ(floats(saved2.get(), "bgfillcolor_color2"), (std::vector<double>{0, 0, 1, 1}));

    // both fill attributes save, each once
    set_floats(x.x, "edgefill_color", {0, 1, 0, 1});
    Dict saved3(dictionary_new());
    object_method(x.x, S("jsave"), saved3.get());
    EXPECT_EQ(g_earlier, 3);
    EXPECT_EQ(dictionary_hasentry(saved3.get(), S("edgefill_color")), 1);
    // "edgefill" started from what it inherited through its style map: the
    // object's own "bgfillcolor", seven entries
    EXPECT_EQ(dictionary_getentrycount(saved3.get()), 1 + 7 + 7) << keys_of(saved3.get());

    // the flat keys read back into another object
    Object y(saving_class());
    // saved2 also holds the key "earlier", which belongs to no fill and has to be passed over
    // without stopping the rest from being applied.
    fill_applyentries(y.x, saved2.get());
    EXPECT_TRUE(own(y.x));
    const kiv_jfill back = fill_of(y.x);
    EXPECT_EQ(back.gradient, 1);
    EXPECT_EQ(packed(back.color1), 0xFFFF0000u);
    EXPECT_EQ(packed(back.color2), 0xFF0000FFu);
    EXPECT_EQ(back.angle, 90);
    EXPECT_NEAR(back.proportion, 0.3, 1e-12);
}

TEST(FillSave, ApplyEntriesWithoutMatchingKeysChangesNothing)
{
    Object x(saving_class());
    kiv_dictionary *inherited = dict_of(x.x);
    // The first key belongs to a different fill attribute, and the second has the right prefix but
    // an entry name that fills do not have. Neither may give the object a "bgfillcolor" of its
    // own.
    Dict unrelated = json(R"({"edgefill_angle":10,"bgfillcolor_nosuch":1})");
    fill_applyentries(x.x, unrelated.get());
    EXPECT_EQ(dict_of(x.x), inherited);
    EXPECT_FALSE(own(x.x));
}

// ---- sets from a worker thread ----

void set_from_worker(void *x, const char *json_text)
{
    // Capturing by reference is sound because the thread is joined before this function returns.
    // The join also means that the set has been requested by then, though not yet applied.
    std::thread t([&] {
        kiv_dictionary *d = dictionary_new();
        dictionary_parsejson(d, 0, json_text);
        set_dict(x, d);
        object_free(d); // the caller is done with it at once
    });
    t.join();
}

bool pump_until(const std::function<bool()> &done)
{
    // The number of rounds is bounded, so a condition that never comes true fails the test and
    // does not hang it. The condition is asked once more after the loop, to count work done in the
    // last round.
    for (int i = 0; i < 400 && !done(); ++i)
        mainthread_pump_run(5);
    return done();
}

TEST(FillThreads, WorkerSetLandsLaterOnTheMainThread)
{
    kiv_class *c = kivtest::make_fill_class("filltest_worker");
    Object x(c);
    // Taken before the worker's set, so the later wait measures against whatever was already
    // queued and does not expect the queue to become empty.
    const kiv_atom_long pending = defer_pendingcount();
    set_from_worker(x.x, R"({"type":"color","color":[0,0,1,1]})");
    EXPECT_FALSE(own(x.x)) << "not applied on the worker";
    // start-up may have left calls of its own queued: they run too
    ASSERT_TRUE(pump_until([&] { return own(x.x) && defer_pendingcount() <= pending; }));
    EXPECT_EQ(packed(fill_of(x.x).color), 0xFF0000FFu);
}

TEST(FillThreads, WorkerSetIsDroppedWithItsObject)
{
    kiv_class *c = kivtest::make_fill_class("filltest_dropped");
    const kiv_atom_long pending = defer_pendingcount();
    void *x = kivtest::new_fill_object(c);
    set_from_worker(x, R"({"type":"color","color":[0,1,0,1]})");
    // The object goes while its set is still queued, since nothing has pumped the main thread yet.
    object_free(x);
    Object fresh(c); // may take the freed address: it must not get the fill
    // Waiting for the queue to drain gives the stale set its chance to run. Without this the check
    // below would pass simply because nothing had happened yet.
    ASSERT_TRUE(pump_until([&] { return defer_pendingcount() <= pending; }));
    EXPECT_FALSE(own(fresh.x));
}

// ---- a class attribute's own accessor ----

kiv_err own_setter(void *, void *, kiv_atom_long, kiv_atom *)
{
    // Does nothing because the tests compare its address and do not depend on a call to it.
    return 0;
}

TEST(FillKeepAccessor, RecordsOnlyAnAccessorOfTheClassItself)
{
    kiv_class *c = class_new("filltest_keep", nullptr, nullptr, sizeof(kivtest::FillObject), nullptr, 0);
    // The three attributes share one offset because no value is read or written through them; they
    // differ in their setter and filter alone.
    class_addattr(c, attr_offset_new("plain", S("float64"), 0, nullptr, nullptr,
                                     kiv_uint32(offsetof(kivtest::FillObject, bgfillcolor))));
    class_addattr(c, attr_offset_new("custom", S("float64"), 0, nullptr, kmeth(own_setter),
                                     kiv_uint32(offsetof(kivtest::FillObject, bgfillcolor))));
    class_addattr(c, attr_offset_new("filtered", S("float64"), 0, nullptr, kmeth(own_setter),
                                     kiv_uint32(offsetof(kivtest::FillObject, bgfillcolor))));
    attr_addfilterset_clip(class_attr_get(c, S("filtered")), 0, 1, 1, 1);

    EXPECT_EQ(class_attr_keepaccessor(c, S("plain"), S("set")), 0);
    EXPECT_EQ(class_attr_attr_get(c, S("plain"), S("set")), nullptr) << "the default accessor is not recorded";
    EXPECT_EQ(class_attr_keepaccessor(c, S("custom"), S("set")), 0);
    void *rec = class_attr_attr_get(c, S("custom"), S("set"));
    ASSERT_NE(rec, nullptr);
    EXPECT_EQ(static_cast<kiv_attr *>(rec)->type, S("pointer"));
    EXPECT_EQ(object_attr_getobj(class_attr_get(c, S("custom")), S("set")), reinterpret_cast<void *>(own_setter));
    // a second call keeps the first record
    static_cast<kiv_attr *>(class_attr_get(c, S("custom")))->set = nullptr;
    class_attr_keepaccessor(c, S("custom"), S("set"));
    EXPECT_EQ(object_attr_getobj(class_attr_get(c, S("custom")), S("set")), reinterpret_cast<void *>(own_setter));
    EXPECT_EQ(class_attr_keepaccessor(c, S("filtered"), S("set")), 0);
    EXPECT_EQ(class_attr_attr_get(c, S("filtered"), S("set")), nullptr) << "a set filter stands in front";
    // Both an unknown attribute and an accessor name the function does not take answer -1, whereas
    // an accessor that merely needs no record, as with "plain" and "filtered", answers 0.
    EXPECT_EQ(class_attr_keepaccessor(c, S("nosuch"), S("set")), -1);
    EXPECT_EQ(class_attr_keepaccessor(c, S("custom"), S("other")), -1);
    class_free(c);
}

TEST(FillKeepAccessor, ExistingWholeDictionaryAttributeKeepsItsSetter)
{
    kiv_class *c = kivtest::make_fill_class("filltest_ownwhole", false, [](kiv_class *k) {
        // The class brings this attribute with a setter and no getter. The test then expects
        // own_setter to be on record under "set", and the dictionary to be readable all the same.
        class_addattr(k, attribute_new("bgfillcolor_dictionary", S("object"), 0, nullptr, kmeth(own_setter)));
    });
    void *whole = class_attr_get(c, S("bgfillcolor_dictionary"));
    EXPECT_EQ(object_attr_getobj(whole, S("set")), reinterpret_cast<void *>(own_setter));
    Object x(c);
    EXPECT_NE(dict_of(x.x), nullptr) << "the fill's accessors took its place";
}

} // namespace
