// Box geometry, pins and connections, colours, fonts, names and the small
// computed attributes.
#include "box_test_util.h"

#include <kiv/kiv_defer.h>
#include <kiv/kiv_outlet.h>
#include <kiv/kiv_sched.h>

#include "kernel/flow/outlet_private.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <map>
#include <cmath>
#include <string>
#include <mutex>
#include <thread>

using namespace btest;

namespace {

using Geometry = BoxTest;

std::vector<double> get(void *b, const char *attr)
{
    std::vector<double> v(8, -1.0);
    kiv_atom_long n = object_attr_getdouble_array(b, S(attr), 8, v.data());
    v.resize(size_t(n > 0 ? n : 0));
    return v;
}

void set(void *b, const char *attr, std::vector<double> v)
{
    object_attr_setdouble_array(b, S(attr), kiv_atom_long(v.size()), v.data());
}

} // namespace

TEST_F(Geometry, RectanglesAndTheirSizeRules)
{
    show();
    kiv_jbox *b = newobj(p, "btest_counter");
    ASSERT_EQ(b->b_layoutstate & KIV_JBOX_LAYOUT_PENDING, 0);
    // reading the set-only forms is refused, writing them works
    kiv_atom_long ac = 0;
    kiv_atom *av = nullptr;
    for (const char *a : {"rect", "position", "size"}) {
        EXPECT_NE(object_attr_getvalueof(b, S(a), &ac, &av), 0) << a;
        sysmem_freeptr(av);
        av = nullptr;
    }
    // a text box shown in a view is as high as its text
    const double h = b->b_patching_rect.height;
    EXPECT_NE(h, 22);
    set(b, "position", {30, 40});
    EXPECT_EQ(get(b, "patching_rect"), (std::vector<double>{30, 40, 100, h}));
    // not in the presentation: the presentation rectangle reads as the patching one
    EXPECT_EQ(get(b, "presentation_rect"), (std::vector<double>{30, 40, 100, h}));
    // "position" also moved the zero-size presentation rectangle
    EXPECT_EQ(b->b_presentation_rect.x, 30);
    EXPECT_EQ(b->b_presentation_rect.width, 0);
    // "patching_size" 5 5 with a "min" of 10 10
    kiv_jbox *bare = static_cast<kiv_jbox *>(make_from(p, dictionary_sprintf("@kivclass btest_knob")));
    set(bare, "patching_size", {5, 5});
    EXPECT_EQ(get(bare, "patching_size"), (std::vector<double>{10, 10}));
    EXPECT_NE(object_attr_setdouble_array(bare, S("patching_size"), 1, std::vector<double>{3}.data()), 5);
    // presentation on, off, on
    object_attr_setlong(b, S("presentation"), 1);
    EXPECT_EQ(get(b, "presentation_rect"), (std::vector<double>{30, 40, 100, h}));
    set(b, "presentation_rect", {1, 2, 50, 30});
    object_attr_setlong(b, S("presentation"), 0);
    EXPECT_EQ(b->b_presentation_rect.x, 0);
    EXPECT_EQ(b->b_presentation_rect.width, 0);
    object_attr_setlong(b, S("presentation"), 1);
    EXPECT_EQ(get(b, "presentation_rect"), (std::vector<double>{30, 40, 100, h}));
    // a redraw request reaches a shown patcher
    const int before = shown.redraws;
    jbox_redraw(b);
    EXPECT_EQ(shown.redraws, before + 1);
    EXPECT_EQ(b->b_redrawlevel, 2);
}

// A redraw request is taken only by a live object of a box class: memory
// that is no object, and a live object of another class as large as a box,
// are left as they are and ask no patcher for a redraw.
TEST_F(Geometry, RedrawRequestsTouchOnlyLiveBoxes)
{
    show();
    kiv_jbox *b = newobj(p, "btest_counter");
    static kiv_class *plain = [] {
        kiv_class *c = class_new("btest_boxsized", nullptr, nullptr, sizeof(kiv_jbox), nullptr, 0);
        class_register(S("nobox"), c);
        return c;
    }();
    void *other = object_alloc(plain);
    ASSERT_NE(other, nullptr);
    alignas(kiv_jbox) unsigned char raw[sizeof(kiv_jbox)] = {};
    const std::vector<unsigned char> other_before(static_cast<unsigned char *>(other),
                                                  static_cast<unsigned char *>(other) + sizeof(kiv_jbox));
    for (void (*redraw)(kiv_jbox *) : {jbox_redraw, jbox_redrawcontents}) {
        const int before = shown.redraws;
        redraw(reinterpret_cast<kiv_jbox *>(raw));
        redraw(static_cast<kiv_jbox *>(other));
        redraw(nullptr);
        EXPECT_EQ(shown.redraws, before);
        EXPECT_EQ(std::count(raw, raw + sizeof raw, 0), long(sizeof raw)) << "memory that is no object";
        EXPECT_EQ(std::memcmp(other, other_before.data(), sizeof(kiv_jbox)), 0) << "an object of another class";
        redraw(b);
        EXPECT_EQ(shown.redraws, before + 1);
        EXPECT_EQ(b->b_redrawlevel, redraw == jbox_redraw ? 2 : 1);
    }
    freeobject(other);
}

TEST_F(Geometry, WithoutAVisibleViewBoxesKeepTheirSavedRectangles)
{
    kiv_dictionary *d = dictionary_sprintf("@kivclass newobj @text btest_counter @patching_rect 1 2 3 4");
    auto *b = static_cast<kiv_jbox *>(make_from(p, d));
    EXPECT_TRUE(b->b_layoutstate & KIV_JBOX_LAYOUT_PENDING);
    EXPECT_EQ(get(b, "patching_rect"), (std::vector<double>{1, 2, 3, 4}));
    void *info = nullptr;
    EXPECT_EQ(object_obex_lookup(b, S("boxtextinfo"), &info), 0);
    freeobject(d);
}

TEST_F(Geometry, TestsOnRectangles)
{
    kiv_jbox *b = newobj(p, "btest_counter", 10, 20);
    kiv_pt in{10, 20}, out{110, 20};
    EXPECT_TRUE(jbox_containspoint(b, S("patching_rect"), &in));
    EXPECT_FALSE(jbox_containspoint(b, S("patching_rect"), &out));
    EXPECT_FALSE(jbox_containspoint(b, S("otherrect"), &in));
    kiv_rect touching{110, 20, 5, 5}, over{100, 30, 20, 5}, flat{50, 30, 0, 5};
    EXPECT_FALSE(jbox_intersectsrect(b, S("patching_rect"), &touching));
    EXPECT_TRUE(jbox_intersectsrect(b, S("patching_rect"), &over));
    EXPECT_FALSE(jbox_intersectsrect(b, S("patching_rect"), &flat));
    EXPECT_EQ(jbox_cornersaboveline(b, S("patching_rect"), 5, 0, 5, 100), 0);
    EXPECT_EQ(jbox_cornersaboveline(b, S("patching_rect"), 0, 100, 200, 100), 4);
    EXPECT_EQ(jbox_cornersaboveline(b, S("patching_rect"), 0, 0, 200, 0), 0);
}

TEST_F(Geometry, PinRectangles)
{
    object_attr_setfloat(p, S("inlettargetwidth"), 7.0);
    object_attr_setfloat(p, S("inletinset"), 2.0);
    kiv_jbox *b = newobj(p, "btest_gone");
    jbox_getinletfor(b, 2);
    jbox_getoutletfor(b, 0);
    EXPECT_DOUBLE_EQ(jbox_minwidthforlets(b), 32.0);
    set(b, "patching_rect", {0, 0, 20, 20});
    kiv_rect r{};
    for (kiv_atom_long i = 0; i < 3; i++) {
        ASSERT_EQ(jbox_getinletoutletrect(b, i, &r, nullptr, 0), 0);
        EXPECT_GE(r.width, 4.0) << i;
    }
    EXPECT_EQ(jbox_getinletoutletrect(b, 3, &r, nullptr, 0), -1);
    EXPECT_EQ(jbox_getinletoutletrect(b, 0, nullptr, nullptr, 0), -1);
    // a one-inlet box 8 wide
    kiv_jbox *narrow = newobj(p, "");
    set(narrow, "patching_rect", {0, 0, 8, 20});
    object_attr_setfloat(p, S("inletinset"), 3.0);
    ASSERT_EQ(jbox_getinletoutletrect(narrow, 0, &r, nullptr, 0), 0);
    EXPECT_DOUBLE_EQ(r.x, 0.8);
    EXPECT_LE(r.width, 6.0);
    EXPECT_FALSE(jbox_canconnect(b, narrow, -1, -1));
    EXPECT_TRUE(jbox_canconnect(b, narrow, 0, 1));
    ASSERT_EQ(outlet_add(jbox_getoutlet(narrow, 0), jbox_getinlet(b, 1)), 0);
    EXPECT_FALSE(jbox_canconnect(b, narrow, 0, 1));
    EXPECT_TRUE(jbox_canconnect(b, narrow, 0, -1));
    EXPECT_FALSE(jbox_canconnect(b, b, 0, 1));
}

TEST_F(Geometry, AnOutletSendsRightToLeftThenBottomToTop)
{
    kiv_jbox *src = newobj(p, "btest_counter 0", 200, 0);
    kiv_jbox *left = newobj(p, "btest_counter 1", 10, 100);
    kiv_jbox *right = newobj(p, "btest_counter 2", 300, 100);
    kiv_jbox *high = newobj(p, "btest_counter 3", 150, 100);
    kiv_jbox *low = newobj(p, "btest_counter 4", 150, 200);
    void *o = jbox_getoutlet(src, 0);
    for (kiv_jbox *b : {left, low, right, high})
        ASSERT_EQ(outlet_add(o, jbox_getinlet(b, 0)), 0);
    outlet_sortconnections(o);
    counter_log().clear();
    outlet_int(o, 10);
    EXPECT_EQ(counter_log(), (std::vector<std::string>{"int 10", "int 10", "int 10", "int 10"}));
    std::vector<void *> order;
    for (kiv_dll *c = static_cast<kiv_outlet *>(o)->head.load(); c; c = c->next.load())
        order.push_back(c->w1);
    EXPECT_EQ(order, (std::vector<void *>{jbox_getinlet(right, 0), jbox_getinlet(low, 0), jbox_getinlet(high, 0),
                                          jbox_getinlet(left, 0)}));
    // an inlet record takes the place of its pin in the box
    ASSERT_EQ(outlet_add(o, jbox_getinlet(left, 1)), 0);
    outlet_sortconnections(o);
    order.clear();
    for (kiv_dll *c = static_cast<kiv_outlet *>(o)->head.load(); c; c = c->next.load())
        order.push_back(c->w1);
    EXPECT_EQ(order.back(), jbox_getinlet(left, 0));
}

namespace {

// A receiver that runs the action set for it inside the send that reaches it.
struct InSend {
    kiv_object ob;
};

std::function<void()> &in_send()
{
    static std::function<void()> action;
    return action;
}

std::vector<void *> receivers_of(void *o)
{
    std::vector<void *> v;
    for (kiv_dll *c = static_cast<kiv_outlet *>(o)->head.load(); c; c = c->next.load())
        v.push_back(c->w1);
    return v;
}

kiv_class *in_send_class()
{
    static kiv_class *c = [] {
        auto on_int = [](InSend *, kiv_atom_long) -> void * {
            if (in_send())
                in_send()();
            return nullptr;
        };
        kiv_class *k = class_new("btest_insend", nullptr, nullptr, sizeof(InSend), nullptr, 0);
        class_addmethod(k, kmeth(+on_int), "int", KIV_A_LONG, 0);
        return k;
    }();
    return c;
}

// Sends 1 from the trigger's outlet to a receiver running action meanwhile.
void run_in_send(kiv_jbox *trigger, std::function<void()> action)
{
    in_send() = std::move(action);
    void *x = object_alloc(in_send_class());
    ASSERT_EQ(outlet_add(jbox_getoutlet(trigger, 0), x), 0);
    outlet_int(jbox_getoutlet(trigger, 0), 1);
    outlet_rm(jbox_getoutlet(trigger, 0), x);
    freeobject(x);
    in_send() = nullptr;
}

// A source above two receivers, left and right, and a box to send from.
struct SendBoxes {
    kiv_jbox *src, *left, *right, *trigger;
};

SendBoxes send_boxes(void *p)
{
    return {newobj(p, "btest_counter 0", 200, 0), newobj(p, "btest_counter 1", 10, 100),
            newobj(p, "btest_counter 2", 300, 100), newobj(p, "btest_counter 3", 400, 0)};
}

} // namespace

// A sort asked from inside a send (a receiver sorting another outlet) waits
// until no send runs, then takes place.
TEST_F(Geometry, ASortAskedDuringASendWaitsForTheSendToEnd)
{
    auto [src, left, right, trigger] = send_boxes(p);
    void *o = jbox_getoutlet(src, 0);
    ASSERT_EQ(outlet_add(o, jbox_getinlet(right, 0)), 0);
    ASSERT_EQ(outlet_add(o, jbox_getinlet(left, 0)), 0);
    const std::vector<void *> unsorted{jbox_getinlet(left, 0), jbox_getinlet(right, 0)};
    ASSERT_EQ(receivers_of(o), unsorted);
    std::vector<void *> seen;
    run_in_send(trigger, [&] {
        outlet_sortconnections(o);
        seen = receivers_of(o);
    });
    EXPECT_EQ(seen, unsorted);
    EXPECT_EQ(receivers_of(o), unsorted);
    for (int i = 0; i < 20 && defer_pendingcount() > 0; i++)
        mainthread_pump_pass();
    EXPECT_EQ(receivers_of(o), (std::vector<void *>{jbox_getinlet(right, 0), jbox_getinlet(left, 0)}));
}

// The first cord of an outlet needs no sort, but one made while a send runs
// still asks for the sort that waits for the send: receivers added meanwhile
// are put in order with it.
TEST_F(Geometry, AnOutletsFirstCordMadeDuringASendIsSortedOnceTheSendEnds)
{
    auto [src, left, right, trigger] = send_boxes(p);
    void *o = jbox_getoutlet(src, 0);
    std::vector<void *> seen;
    run_in_send(trigger, [&] {
        jpatcher_connect(p, src, 0, right, 0);
        outlet_add(o, jbox_getinlet(left, 0));
        seen = receivers_of(o);
    });
    EXPECT_EQ(seen, (std::vector<void *>{jbox_getinlet(left, 0), jbox_getinlet(right, 0)}));
    qelem_service();
    EXPECT_EQ(receivers_of(o), (std::vector<void *>{jbox_getinlet(right, 0), jbox_getinlet(left, 0)}));
}

// While another thread is inside a send, a sort asked on the main thread,
// and the first cord of an outlet made there, wait for that send to end too.
TEST_F(Geometry, SortsWaitForASendOnAnotherThread)
{
    auto [src, left, right, trigger] = send_boxes(p);
    void *o = jbox_getoutlet(src, 0);
    void *o2 = jbox_getoutlet(left, 0);
    ASSERT_EQ(outlet_add(o, jbox_getinlet(right, 0)), 0);
    ASSERT_EQ(outlet_add(o, jbox_getinlet(left, 0)), 0);
    const std::vector<void *> unsorted{jbox_getinlet(left, 0), jbox_getinlet(right, 0)};
    std::mutex m;
    std::condition_variable cv;
    bool inside = false, release = false;
    in_send() = [&] {
        std::unique_lock<std::mutex> g(m);
        inside = true;
        cv.notify_all();
        cv.wait(g, [&] { return release; });
    };
    void *x = object_alloc(in_send_class());
    ASSERT_EQ(outlet_add(jbox_getoutlet(trigger, 0), x), 0);
    std::thread sender([&] { outlet_int(jbox_getoutlet(trigger, 0), 1); });
    {
        std::unique_lock<std::mutex> g(m);
        cv.wait(g, [&] { return inside; });
    }
    outlet_sortconnections(o);
    EXPECT_EQ(receivers_of(o), unsorted);
    jpatcher_connect(p, left, 0, right, 0);
    ASSERT_EQ(outlet_add(o2, jbox_getinlet(src, 0)), 0);
    const std::vector<void *> unsorted2{jbox_getinlet(src, 0), jbox_getinlet(right, 0)};
    EXPECT_EQ(receivers_of(o2), unsorted2);
    {
        std::lock_guard<std::mutex> g(m);
        release = true;
    }
    cv.notify_all();
    sender.join();
    outlet_rm(jbox_getoutlet(trigger, 0), x);
    freeobject(x);
    in_send() = nullptr;
    EXPECT_EQ(receivers_of(o), unsorted);
    EXPECT_EQ(receivers_of(o2), unsorted2);
    for (int i = 0; i < 20 && defer_pendingcount() > 0; i++)
        mainthread_pump_pass();
    qelem_service();
    EXPECT_EQ(receivers_of(o), (std::vector<void *>{jbox_getinlet(right, 0), jbox_getinlet(left, 0)}));
    EXPECT_EQ(receivers_of(o2), (std::vector<void *>{jbox_getinlet(right, 0), jbox_getinlet(src, 0)}));
    // with the sender gone, a sort takes place at once
    outlet_rm(o, jbox_getinlet(left, 0));
    ASSERT_EQ(outlet_add(o, jbox_getinlet(left, 0)), 0);
    EXPECT_EQ(receivers_of(o), unsorted);
    outlet_sortconnections(o);
    EXPECT_EQ(receivers_of(o), (std::vector<void *>{jbox_getinlet(right, 0), jbox_getinlet(left, 0)}));
}

TEST_F(Geometry, ColoursAndTheColorMessage)
{
    kiv_jbox *knob = static_cast<kiv_jbox *>(make_from(p, dictionary_sprintf("@kivclass btest_knob")));
    kiv_jrgba c{};
    set(knob, "color", {3});
    object_attr_getcolor(knob, S("color"), &c);
    EXPECT_NEAR(c.red, 204 / 255.0, 1e-6);
    EXPECT_NEAR(c.green, 140 / 255.0, 1e-6);
    for (double bad : {16.0, -1.0}) {
        set(knob, "color", {bad});
        object_attr_getcolor(knob, S("color"), &c);
        EXPECT_EQ(c.red + c.green + c.blue + c.alpha, 4.0);
    }
    set(knob, "color", {0, 0, 1, 1});
    EXPECT_NE(object_attr_setdouble_array(knob, S("color"), 2, std::vector<double>{1, 0}.data()), 0);
    object_attr_getcolor(knob, S("color"), &c);
    EXPECT_EQ(c.blue, 1.0);
    // the object box's "color" message takes the legacy palette
    kiv_jbox *b = newobj(p, "btest_counter");
    kiv_atom n;
    atom_setlong(&n, 3);
    typedmess(b, S("color"), 1, &n);
    object_attr_getcolor(b, S("color"), &c);
    EXPECT_NEAR(c.red, double(float(204 / 255.0)), 1e-9);
    // the box base's palette message: clamped, and components above 1 are of 255
    kiv_atom three[3];
    auto colour_of = [&](kiv_atom_long ac, kiv_atom *av) {
        typedmess(knob, S("color"), ac, av);
        object_attr_getcolor(knob, S("color"), &c);
        return c;
    };
    atom_setlong(&three[0], 20);
    EXPECT_NEAR(colour_of(1, three).green, 138 / 255.0, 1e-6);
    atom_setlong(&three[0], -3);
    EXPECT_EQ(colour_of(1, three).red, 1.0);
    atom_setlong(&three[0], 255);
    atom_setlong(&three[1], 0);
    atom_setlong(&three[2], 0);
    kiv_jrgba red = colour_of(3, three);
    atom_setfloat(&three[0], 1.0);
    atom_setfloat(&three[1], 0.0);
    atom_setfloat(&three[2], 0.0);
    kiv_jrgba red2 = colour_of(3, three);
    EXPECT_EQ(red.red, red2.red);
    EXPECT_EQ(red.green, red2.green);
    atom_setfloat(&three[0], 0.5);
    atom_setlong(&three[1], 128);
    atom_setlong(&three[2], 0);
    kiv_jrgba mixed = colour_of(3, three);
    EXPECT_DOUBLE_EQ(mixed.red, 0.5);
    EXPECT_NEAR(mixed.green, 128 / 255.0, 1e-6);
}

TEST_F(Geometry, ThePaletteIndexOfAFloatIsClampedBeforeItIsConverted)
{
    kiv_jbox *knob = static_cast<kiv_jbox *>(make_from(p, dictionary_sprintf("@kivclass btest_knob")));
    struct Case {
        double v;
        int entry;
    } cases[] = {{1e12, 15}, {-1e12, 0}, {std::nan(""), 0}, {2.9, 2}, {15.5, 15}, {4294967299.0, 15}};
    // the green of each entry the cases reach
    const std::map<int, double> green = {{0, 255}, {2, 189}, {15, 138}};
    for (const Case &k : cases) {
        kiv_atom a;
        atom_setfloat(&a, k.v);
        typedmess(knob, S("color"), 1, &a);
        kiv_jrgba c{};
        object_attr_getcolor(knob, S("color"), &c);
        EXPECT_NEAR(c.green, green.at(k.entry) / 255.0, 1e-6) << k.v;
    }
}

namespace {

std::string g_description;

kiv_err long_description(void *, void *, kiv_atom_long *ac, kiv_atom **av)
{
    if (!*ac || !*av)
        *av = static_cast<kiv_atom *>(sysmem_newptr(sizeof(kiv_atom)));
    *ac = 1;
    atom_setsym(*av, S(g_description.c_str()));
    return 0;
}

// Whole two-byte sequences only.
bool whole_pairs(const char *s)
{
    const size_t n = std::strlen(s);
    if (n % 2)
        return false;
    for (size_t i = 0; i < n; i += 2)
        if (static_cast<unsigned char>(s[i]) != 0xC3 || static_cast<unsigned char>(s[i + 1]) != 0xA9)
            return false;
    return true;
}

} // namespace

TEST_F(Geometry, HelpNamesAreCutAt511BytesBetweenCharacters)
{
    g_description.clear();
    for (int i = 0; i < 300; i++)
        g_description += "\xC3\xA9"; // 600 bytes of two-byte characters
    kiv_jbox *knob = static_cast<kiv_jbox *>(make_from(p, dictionary_sprintf("@kivclass btest_knob")));
    object_addattr(knob, attribute_new("description", S("symbol"), 0, kmeth(long_description), nullptr));
    char name[512], display[512];
    std::memset(name, 'x', sizeof name);
    jbox_gethelpname(knob, S("box"), name, display);
    EXPECT_EQ(std::strlen(name), 510u);
    EXPECT_TRUE(whole_pairs(name));
    EXPECT_STREQ(display, "");
    // the first word of a box's text, in another name space
    kiv_jbox *b = newobj(p, g_description.c_str());
    ASSERT_NE(b, nullptr);
    jbox_gethelpname(b, S("nobox"), name, display);
    EXPECT_EQ(std::strlen(name), 510u);
    EXPECT_TRUE(whole_pairs(name));
}

TEST_F(Geometry, FontsNamesAndComputedAttributes)
{
    kiv_jbox *b = newobj(p, "btest_counter");
    kiv_atom a;
    atom_setsym(&a, S("bold italic"));
    object_attr_setvalueof(b, S("fontface"), 1, &a);
    EXPECT_EQ(b->b_fontface, 0);
    atom_setsym(&a, S("bold_italic"));
    object_attr_setvalueof(b, S("fontface"), 1, &a);
    EXPECT_EQ(b->b_fontface, 3);
    object_attr_setfloat(b, S("fontsize"), 2);
    EXPECT_EQ(b->b_fontsize, 4.0);
    // an old document's sizes are converted
    struct Factor final : kiv::boxes::FontMetrics {
        double height_to_points(const kiv::boxes::FontSpec &) override { return 1.5; }
    } factor;
    kiv::boxes::set_font_metrics(&factor);
    static_cast<kiv_patcher *>(p)->fileversion = 0;
    object_attr_setfloat(b, S("fontsize"), 12);
    EXPECT_NEAR(b->b_fontsize, 12 * 1.333333333333 * 1.5, 1e-9);
    kiv::boxes::set_font_metrics(nullptr);
    static_cast<kiv_patcher *>(p)->fileversion = 1;
    // unique scripting names
    kiv_jbox *c = newobj(p, "btest_counter");
    kiv_jbox *d = newobj(p, "btest_counter");
    object_attr_setsym(b, S("varname"), S("osc"));
    object_attr_setsym(c, S("varname"), S("osc"));
    object_attr_setsym(d, S("varname"), S("osc"));
    EXPECT_EQ(c->b_varname, S("osc[1]"));
    EXPECT_EQ(d->b_varname, S("osc[2]"));
    object_attr_setsym(d, S("varname"), S("osc[2]"));
    EXPECT_EQ(d->b_varname, S("osc[2]"));
    EXPECT_EQ(jpatcher_getboxbyvarname(p, S("osc[1]")), c);
    // a base at the longest name a symbol keeps gives its last characters up
    // to the suffix
    const std::string longest(32767, 'v');
    for (kiv_jbox *x : {b, c, d})
        object_attr_setsym(x, S("varname"), S(longest.c_str()));
    EXPECT_EQ(b->b_varname, S(longest.c_str()));
    EXPECT_EQ(c->b_varname, S((longest.substr(0, 32764) + "[1]").c_str()));
    EXPECT_EQ(d->b_varname, S((longest.substr(0, 32764) + "[2]").c_str()));
    // inlets, outlets and the text as atoms
    EXPECT_EQ(object_attr_getlong(b, S("numinlets")), 2);
    EXPECT_EQ(object_attr_getlong(b, S("numoutlets")), 2);
    kiv_jbox *e = newobj(p, "btest_gone a, b $1");
    kiv_atom_long ac = 0;
    kiv_atom *av = nullptr;
    ASSERT_EQ(object_attr_getvalueof(e, S("boxatoms"), &ac, &av), 0);
    ASSERT_EQ(ac, 5);
    EXPECT_EQ(atom_getsym(av + 2), S(","));
    EXPECT_EQ(atom_getsym(av + 4), S("$1 "));
    sysmem_freeptr(av);
    // "understands" of a box that is itself the object answers 0
    void *port = make_from(p, dictionary_sprintf("@kivclass inlet"));
    kiv_atom sel, rv{};
    atom_setsym(&sel, S("jsave"));
    object_method_typed(port, S("understands"), 1, &sel, &rv);
    EXPECT_EQ(atom_getlong(&rv), 0);
}

TEST_F(Geometry, ScalingTheFontWithTheRectangle)
{
    show();
    kiv_dictionary *d = dictionary_sprintf("@kivclass newobj @text btest_counter @patching_rect 0 0 100 0");
    auto *flat = static_cast<kiv_jbox *>(make_from(p, d));
    // a box no measurer has lined: only the rectangle changes
    flat->b_patching_rect.height = 0;
    const double size = flat->b_fontsize;
    kiv_rect r{5, 5, 120, 40};
    jbox_setrect_scalefontsize(flat, S("patching_rect"), &r);
    EXPECT_EQ(flat->b_fontsize, size);
    EXPECT_EQ(flat->b_patching_rect.x, 5);
    // a lined box: twice the height, twice the font
    kiv_jbox *b = newobj(p, "btest_counter");
    const double h = b->b_patching_rect.height, f = b->b_fontsize;
    ASSERT_GT(h, 0);
    kiv_rect twice{10, 10, 100, 2 * h};
    jbox_setrect_scalefontsize(b, S("patching_rect"), &twice);
    EXPECT_DOUBLE_EQ(b->b_fontsize, 2 * f);
    freeobject(d);
}

TEST_F(Geometry, TheStandInsOfFontsAndPinsKeepTheirContracts)
{
    // old documents' sizes: the factor of a font without a typeface is 1
    kiv::boxes::FontSpec font{S("Arial"), 12, 0};
    EXPECT_EQ(kiv::boxes::font_metrics().height_to_points(font), 1.0);
    // pins: the one table of draw parameters; no border on a box drawn without one
    kiv_jbox *b = newobj(p, "btest_counter");
    kiv_jboxdrawparams dp{};
    ASSERT_EQ(jbox_getdrawparams(b, &dp), 0);
    EXPECT_EQ(dp.d_inletheight, 2.0f);
    EXPECT_EQ(dp.d_inletoffset, 1.0f);
    EXPECT_EQ(dp.d_outletheight, 2.0f);
    EXPECT_EQ(dp.d_outletoffset, 1.0f);
    EXPECT_EQ(dp.d_cornersize, 4.0f);
    EXPECT_EQ(b->b_drawsborder, 0); // the object box is made without a border
    EXPECT_EQ(dp.d_borderthickness, 0.0f);
    EXPECT_EQ(dp.d_boxfillcolor.alpha, 1.0);
    EXPECT_EQ(jbox_getdrawparams(nullptr, &dp), KIV_ERR_GENERIC);
    EXPECT_EQ(jbox_getdrawparams(b, nullptr), KIV_ERR_GENERIC);
    // inlets keep no position: the call stores nothing and changes no pin
    kiv_rect before{}, after{};
    jbox_getinletoutletrect(b, 0, &before, nullptr, 0);
    jbox_cacheinletpositions(b);
    jbox_cacheinletpositions(nullptr);
    jbox_getinletoutletrect(b, 0, &after, nullptr, 0);
    EXPECT_EQ(before.x, after.x);
}
