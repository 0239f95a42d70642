// The magnifier without a display: the lens's outline and settings button,
// the floating view made on the patcher it magnifies and moved to show the
// point at twice its size, the patchers it refuses, the attributes kept in
// step, and the one "magnifier" object with the views it lets go of.
#include "../patcher/document_test_util.h"

#include <kiv/kiv_atom.h>
#include <kiv/kiv_attr.h>
#include <kiv/kiv_callforms.h>
#include <kiv/kiv_class.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_patcher.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_sysmem.h>

#include "kiv_test_console.h"
#include "ui/boxpeers/boxpeers_testing.h"
#include "ui/magnifier/magnifier.h"
#include "ui/magnifier/magnifier_testing.h"

#include <vector>

using namespace dtest;

namespace {

// Makes a 400 by 300 view on the patcher. The toolbar defaults to "main" because the magnifier
// refuses a view whose toolbar id is empty; the caller frees the view, unless the patcher takes it
// along.
void *new_view(void *patcher, const char *toolbar = "main")
{
    kiv_atom a[2];
    atom_setobj(&a[0], patcher);
    atom_setsym(&a[1], S(""));
    void *v = object_new_typed(S("nobox"), S("patcherview"), 2, a);
    kiv_atom r[4];
    for (int i = 0; i < 4; i++)
        atom_setfloat(&r[i], std::vector<double>{0, 0, 400, 300}[size_t(i)]);
    object_attr_setvalueof(v, S("rect"), 4, r);
    object_attr_setsym(v, S("toolbarid"), S(toolbar));
    return v;
}

// The atoms handed back are freed here once their values are copied. A failed read gives an empty
// vector, so check the size before indexing.
std::vector<double> doubles(void *o, const char *attr)
{
    kiv_atom_long ac = 0;
    kiv_atom *av = nullptr;
    std::vector<double> out;
    if (object_attr_getvalueof(o, S(attr), &ac, &av) == 0)
        for (kiv_atom_long i = 0; i < ac; i++)
            out.push_back(atom_getfloat(av + i));
    sysmem_freeptr(av);
    return out;
}

// Gives null when the read fails, when there are no atoms, or when the first one is not an object.
// The object returned is not the caller's to free.
void *attr_object(void *o, const char *attr)
{
    kiv_atom_long ac = 0;
    kiv_atom *av = nullptr;
    void *out = nullptr;
    if (object_attr_getvalueof(o, S(attr), &ac, &av) == 0 && ac > 0 && av[0].type == KIV_A_OBJ)
        out = atom_getobj(av);
    sysmem_freeptr(av);
    return out;
}

// An owner of a view that answers "allowmagnifier" with its flag.
struct Owner {
    kiv_object ob;
    long allow;
};
void *allowmagnifier(Owner *x)
{
    return reinterpret_cast<void *>(x->allow);
}
// Whether an owner answers at all is a matter of its class, so there are two: "magtest_mute" lacks
// the method. Each is registered on first use and found by name afterwards, since the cases ask
// for them repeatedly.
void *make_owner(bool answers, long allow)
{
    const char *name = answers ? "magtest_owner" : "magtest_mute";
    kiv_class *c = class_findbyname(S("nobox"), S(name));
    if (!c) {
        c = class_new(name, nullptr, nullptr, sizeof(Owner), nullptr, 0);
        if (answers)
            class_addmethod(c, kmeth(allowmagnifier), "allowmagnifier", KIV_A_CANT, 0);
        class_register(S("nobox"), c);
    }
    auto *o = static_cast<Owner *>(object_alloc(c));
    o->allow = allow;
    return o;
}

struct Magnifier : ::testing::Test {
    void *m = nullptr, *patcher = nullptr;
    // Constructed with the fixture, so the count in TearDown covers the whole test, including the
    // frees in TearDown itself.
    kivtest::ConsoleMark mark;
    void SetUp() override
    {
        kivtest::ensure_kernel();
        m = magnifier_new();
        patcher = from_text(document_json({box_json("a", "+ 1", 30, 30)}, {}));
        ASSERT_NE(m, nullptr);
    }
    // The magnifier goes before the patcher it may still be showing. A test that frees the patcher
    // itself must null the pointer.
    void TearDown() override
    {
        if (m)
            freeobject(m);
        if (patcher && !object_isnogood(patcher))
            freeobject(patcher);
        EXPECT_EQ(mark.count("freeobject"), 0); // nothing freed twice
    }
};

} // namespace

TEST_F(Magnifier, TheLensOutlineTabAndSettingsButton)
{
    double g[16];
    kiv_magnifier_test_geometry(m, g);
    // The groups of four agree with one another: a shape 190 across, set in by 5 in a square of
    // 200, has its centre at 100 and a radius of 95. The last group is the button, from 171 to
    // 185.
    const double want[16] = {100, 100, 200, 200, 5, 5, 190, 190, 100, 100, 95, 95, 171, 171, 14, 14};
    for (int i = 0; i < 16; i++)
        EXPECT_NEAR(g[i], want[i], 0.5) << i;
    const struct {
        // The point 6, 100 is 94 from the centre and so within the radius of 95, while 2, 2 is
        // about 139 away. The point 190, 190 is about 127 away and still hits, because the tab
        // fills that corner; 10, 190 is as far out in a corner without one.
        int x, y, hit;
    } points[] = {{100, 100, 1}, {6, 100, 1}, {2, 2, 0}, {190, 190, 1}, {198, 198, 0}, {10, 190, 0}};
    for (const auto &p : points)
        EXPECT_EQ(kiv_magnifier_test_hit(m, p.x, p.y), p.hit) << p.x << "," << p.y;
}

TEST_F(Magnifier, ItShowsTwiceTheAreaUnderThePointEvenAtAnEdge)
{
    void *v = new_view(patcher);
    kiv_magnifier_test_magnify(m, v, 0, 0); // the view's corner
    void *f = kiv_magnifier_test_floating(m);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(attr_object(m, "patcherview"), v);
    EXPECT_EQ(attr_object(m, "floatingpatcherview"), f);
    EXPECT_EQ(attr_object(f, "patcher"), patcher);
    // The source's 400 by 300 widened by 100 on every side: 400 + 200 and 300 + 200, starting at
    // -100. This room lets the view's very corner sit in the middle of the lens.
    EXPECT_EQ(doubles(f, "minimumviewspan"), (std::vector<double>{-100, -100, 600, 500}));
    kiv_pt c{0, 0};
    object_method(v, S("screentocanvas"), nullptr, nullptr, &c);
    const std::vector<double> shown = doubles(f, "visiblecanvasrect");
    ASSERT_EQ(shown.size(), 4u);
    // The lens is 200 wide and the zoom 2, so it shows 100 canvas units, 50 to each side of the
    // point. At the corner the area thus begins outside the view and is not pushed back in.
    EXPECT_NEAR(shown[0], c.x - 50, 1.0);
    EXPECT_NEAR(shown[1], c.y - 50, 1.0);
    EXPECT_NEAR(shown[2], 100, 1.0);
    EXPECT_NEAR(shown[3], 100, 1.0);
    EXPECT_NEAR(object_attr_getfloat(f, S("zoomfactor")), 2.0, 0.01);
    // within one patcher a move only moves the floating view
    kiv_magnifier_test_magnify(m, v, 40, 30);
    EXPECT_EQ(kiv_magnifier_test_floating(m), f);
    // The one rebuild is the first magnify. The second moves the shown area by 40, as the point
    // did, and keeps the same floating view.
    EXPECT_EQ(kiv_magnifier_test_rebuilds(m), 1);
    EXPECT_NEAR(doubles(f, "visiblecanvasrect")[0], c.x - 50 + 40, 1.0);
    freeobject(v);
}

TEST_F(Magnifier, PatchersItRefuses)
{
    const struct {
        const char *what;
        const char *toolbar;
        int owner; // 0 none, 1 answers no, 2 answers yes, 3 does not answer
        bool shown;
    } cases[] = {
        {"an ordinary view", "main", 0, true},
        {"no toolbar", "", 0, false},
        {"an owner that says no", "main", 1, false},
        {"an owner that says yes", "main", 2, true},
        {"an owner that does not answer", "main", 3, false},
    };
    for (const auto &c : cases) {
        void *v = new_view(patcher, c.toolbar);
        // Owner 1 has the method and answers 0, owner 2 answers 1, and owner 3 is of the class
        // without the method, which counts as a refusal.
        void *owner = c.owner ? make_owner(c.owner != 3, c.owner == 2) : nullptr;
        if (owner) {
            kiv_atom a;
            atom_setobj(&a, owner);
            object_attr_setvalueof(v, S("owner"), 1, &a);
        }
        kiv_magnifier_test_magnify(m, v, 10, 10);
        EXPECT_EQ(kiv_magnifier_test_floating(m) != nullptr, c.shown) << c.what;
        // the lens's own view is never magnified
        if (void *f = kiv_magnifier_test_floating(m)) {
            kiv_magnifier_test_magnify(m, f, 10, 10);
            EXPECT_EQ(kiv_magnifier_test_source(m), v) << c.what;
        }
        // Freeing the source also ends the floating view, so the next case starts with nothing
        // shown. The owner is freed only after the view that refers to it.
        freeobject(v);
        EXPECT_EQ(kiv_magnifier_test_floating(m), nullptr) << c.what;
        if (owner)
            freeobject(owner);
    }
}

TEST_F(Magnifier, TheWatchedAttributesFollowBothWays)
{
    void *v = new_view(patcher);
    kiv_magnifier_test_magnify(m, v, 10, 10);
    void *f = kiv_magnifier_test_floating(m);
    ASSERT_NE(f, nullptr);
    object_attr_setchar(v, S("presentation"), 1);
    EXPECT_EQ(patcherview_get_presentation(f), 1);
    object_attr_setchar(f, S("presentation"), 0);
    EXPECT_EQ(patcherview_get_presentation(v), 0);
    patcherview_set_locked(v, 1);
    EXPECT_EQ(patcherview_get_locked(f), 1);
    // the source hidden: both let go
    object_attr_setlong(v, S("visible"), 1);
    object_attr_setlong(v, S("visible"), 0);
    EXPECT_EQ(kiv_magnifier_test_floating(m), nullptr);
    EXPECT_EQ(attr_object(m, "patcherview"), nullptr);
    freeobject(v);
}

TEST_F(Magnifier, FreedViewsAreFreedOnce)
{
    // the magnified view goes: the floating one is freed with it, once
    void *v = new_view(patcher);
    kiv_magnifier_test_magnify(m, v, 10, 10);
    void *f = kiv_magnifier_test_floating(m);
    ASSERT_NE(f, nullptr);
    // The serial is taken while the view is alive. The address alone could not tell a freed view
    // from a new object placed there.
    const uint64_t fs = object_serial(f);
    freeobject(v);
    EXPECT_EQ(object_islive(f, fs), 0);
    EXPECT_EQ(kiv_magnifier_test_floating(m), nullptr);
    EXPECT_EQ(attr_object(m, "floatingpatcherview"), nullptr);

    // the floating view goes first: forgotten, never freed again
    v = new_view(patcher);
    kiv_magnifier_test_magnify(m, v, 10, 10);
    f = kiv_magnifier_test_floating(m);
    ASSERT_NE(f, nullptr);
    freeobject(f);
    EXPECT_EQ(kiv_magnifier_test_floating(m), nullptr);
    kiv_magnifier_test_magnify(m, v, 20, 20); // magnifies again
    EXPECT_NE(kiv_magnifier_test_floating(m), nullptr);

    // the patcher closes with both views
    freeobject(patcher);
    // Nulled so that TearDown skips it. The test does not free v either, since it went with the
    // patcher.
    patcher = nullptr;
    EXPECT_EQ(kiv_magnifier_test_floating(m), nullptr);
    EXPECT_EQ(kiv_magnifier_test_source(m), nullptr);
}

TEST(MagnifierObject, TwoTogglesMakeOneObject)
{
    kivtest::ensure_kernel();
    // The shared object must not exist yet, so a test that makes one has to free it, as this one
    // does at its end.
    EXPECT_EQ(magnifier_shared(), nullptr);
    magnifier_toggle();
    void *first = magnifier_shared();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(object_classname(first), S("magnifier"));
    EXPECT_EQ(kiv_magnifier_test_shown(first), 1);
    magnifier_toggle();
    EXPECT_EQ(magnifier_shared(), first);
    EXPECT_EQ(kiv_magnifier_test_shown(first), 0);
    EXPECT_EQ(kiv_magnifier_test_mode(first, 0), 1);
    EXPECT_EQ(kiv_magnifier_test_mode(first, 3), 3);
    // shown again where it was when hidden
    magnifier_toggle();
    kiv_magnifier_test_drag(first, 37, -21);
    double g[16];
    kiv_magnifier_test_geometry(first, g);
    magnifier_toggle();
    magnifier_toggle();
    double again[16];
    kiv_magnifier_test_geometry(first, again);
    EXPECT_EQ(again[0], g[0]);
    EXPECT_EQ(again[1], g[1]);
    // The drag by 37 and -21 starts from 100, 100 and so ends at 137, 79; hiding and showing must
    // not bring back the starting place.
    EXPECT_EQ(g[0], 137);
    EXPECT_EQ(g[1], 79);
    magnifier_toggle();
    freeobject(first); // the quit task has nothing left to free
    EXPECT_EQ(magnifier_shared(), nullptr);
}

TEST(ClippedToPath, ClicksAndPictureOnlyInsideThePath)
{
    kivtest::ensure_kernel();
    kiv_clipped_test *t = kiv_clipped_test_new(100, 60, 1);
    EXPECT_EQ(kiv_clipped_test_hit(t, 50, 30), 1);
    EXPECT_EQ(kiv_clipped_test_hit(t, 2, 2), 0); // inside the rectangle, outside the outline
    EXPECT_EQ(kiv_clipped_test_pixel(t, 50, 30) & 0xffffffu, 0xff0000u);
    EXPECT_EQ(kiv_clipped_test_pixel(t, 2, 2), 0xffffffffu);
    // The first call gives the count to compare with; setting the same path once more must leave
    // it unchanged.
    const long before = kiv_clipped_test_same_path(t);
    EXPECT_EQ(kiv_clipped_test_same_path(t), before); // the same path: no repaint
    kiv_clipped_test_free(t);

    // an empty path: nothing visible, no click taken
    t = kiv_clipped_test_new(100, 60, 0);
    EXPECT_EQ(kiv_clipped_test_hit(t, 50, 30), 0);
    EXPECT_EQ(kiv_clipped_test_pixel(t, 50, 30), 0xffffffffu);
    kiv_clipped_test_free(t);

    // a holder of no size paints nothing
    t = kiv_clipped_test_new(0, 60, 1);
    kiv_clipped_test_free(t);
}
