// The patcher holder and the magnifier on a real display: a click on a box
// of the holder's patcher reaches the target and the target hides the
// holder; the focus leaving the holder hides it; the lens follows the pointer
// in mode 1, only with Alt in mode 2, and magnifies under its own centre
// when dragged in mode 3.
#include "../patcher/document_test_util.h"

#include <kiv/kiv_atom.h>
#include <kiv/kiv_attr.h>
#include <kiv/kiv_callforms.h>
#include <kiv/kiv_class.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_sysmem.h>

#include "ui/holder/holder_testing.h"
#include "ui/magnifier/magnifier.h"
#include "ui/magnifier/magnifier_testing.h"
#include "x11_session.h"

#include <string>
#include <vector>

using namespace dtest;

namespace {

// Puts a patcher holder and the magnifier on the display, feeds them real pointer, key and focus
// changes, and checks what they ask or show. Target objects stand in for the holder's owner and
// target: one method answers their five messages, logs each name in g_asked and sends "invis" back
// through g_holder. The magnifier test needs neither and compares the lens's visible canvas
// rectangle between moves. Input takes effect only while xsession::run_until runs the loop, so
// each step waits before it checks.
struct Target {
    kiv_object ob;
};

// The owner and the target both write here, in the order they are asked, so a count covers the two
// together.
std::vector<std::string> g_asked;
void *g_holder = nullptr;

// One function serves every selector and tells them apart by s. Only "clickaction" gets a result,
// 1; for the others rv stays as the caller passed it.
void *answer(Target *, kiv_symbol *s, kiv_atom_long, kiv_atom *, kiv_atom *rv)
{
    g_asked.push_back(s->name);
    if (std::string(s->name) == "clickaction")
        atom_setlong(rv, 1);
    if (std::string(s->name) == "invisaction" && g_holder)
        object_method(g_holder, S("invis")); // as a palette does
    return nullptr;
}

void *make_target()
{
    // Looked up by name first, because the class outlives a test: the fixture makes two targets
    // for every test, and only the first call registers it.
    kiv_class *c = class_findbyname(S("nobox"), S("holderscreen_target"));
    if (!c) {
        c = class_new("holderscreen_target", nullptr, nullptr, sizeof(Target), nullptr, 0);
        for (const char *sel : {"trackaction", "clickaction", "invisaction", "keyaction", "specialcount"})
            class_addmethod(c, kmeth(answer), sel, KIV_A_GIMMEBACK, 0);
        class_register(S("nobox"), c);
    }
    return object_alloc(c);
}

void *new_view(void *patcher, double x, double y, double w, double h)
{
    kiv_atom a[2];
    atom_setobj(&a[0], patcher);
    atom_setsym(&a[1], S(""));
    void *v = object_new_typed(S("nobox"), S("patcherview"), 2, a);
    kiv_atom r[4];
    atom_setfloat(&r[0], x);
    atom_setfloat(&r[1], y);
    atom_setfloat(&r[2], w);
    atom_setfloat(&r[3], h);
    object_attr_setvalueof(v, S("rect"), 4, r);
    object_attr_setsym(v, S("toolbarid"), S("main"));
    return v;
}

// Starting from a null av leaves the allocation to the attribute call, and the memory is released
// here after copying. A null object or a failed read gives an empty vector, which is why callers
// check for size 4 before indexing.
std::vector<double> doubles(void *o, const char *attr)
{
    kiv_atom_long ac = 0;
    kiv_atom *av = nullptr;
    std::vector<double> out;
    if (o && object_attr_getvalueof(o, S(attr), &ac, &av) == 0)
        for (kiv_atom_long i = 0; i < ac; i++)
            out.push_back(atom_getfloat(av + i));
    sysmem_freeptr(av);
    return out;
}

// A palette as a patcher: three boxes in a row.
void *palette_patcher()
{
    return from_text(document_json({box_json("p1", "+ 1", 20, 20), box_json("p2", "- 1", 100, 20),
                                    box_json("p3", "* 2", 180, 20)},
                                   {}));
}

// The members start as null because TearDown also runs when an assertion stops SetUp halfway; it
// then frees only what was made.
struct HolderScreen : ::testing::Test {
    void *patcher = nullptr, *view = nullptr, *owner = nullptr, *target = nullptr;
    unsigned long window = 0;
    void SetUp() override
    {
        kivtest::ensure_kernel();
        ASSERT_TRUE(xsession::open());
        g_asked.clear();
        patcher = palette_patcher();
        view = new_view(patcher, 200, 200, 300, 120);
        owner = make_target();
        target = make_target();
        kiv_atom a[3];
        atom_setobj(&a[0], view);
        atom_setobj(&a[1], owner);
        atom_setobj(&a[2], target);
        g_holder = object_new_typed(S("nobox"), S("jpatcherholder"), 3, a);
        ASSERT_NE(g_holder, nullptr);
        object_method(g_holder, S("vis"));
        const unsigned long w = kiv_holder_test_window(g_holder);
        ASSERT_NE(w, 0u);
        ASSERT_TRUE(xsession::run_until([w] { return xsession::viewable(w); }));
        window = w;
        // The holder is given the focus and time to notice it, since a holder without the focus
        // could not be seen to lose it.
        xsession::focus(w);
        xsession::run_until([] { return false; }, 200);
    }
    void TearDown() override
    {
        // The holder goes first, while the view, owner and target it was built from still exist.
        // The view then goes before its patcher.
        if (g_holder)
            freeobject(g_holder);
        g_holder = nullptr;
        for (void *o : {view, owner, target, patcher})
            if (o && !object_isnogood(o))
                freeobject(o);
    }
};

} // namespace

TEST_F(HolderScreen, AClickOnABoxReachesTheTargetAndHidesTheHolder)
{
    int x = 0, y = 0;
    ASSERT_EQ(kiv_holder_test_box_screen(g_holder, box(patcher, "p2"), &x, &y), 1);
    xsession::move_pointer(x, y);
    // Lets the pointer's arrival be handled before the button goes down.
    xsession::run_until([] { return false; }, 150);
    xsession::press(1);
    xsession::release(1);
    ASSERT_TRUE(xsession::run_until([] { return kiv_holder_test_visible(g_holder) == 0; }));
    EXPECT_NE(std::find(g_asked.begin(), g_asked.end(), "clickaction"), g_asked.end());
    EXPECT_EQ(object_attr_getlong(view, S("visible")), 0);
}

TEST_F(HolderScreen, TheFocusLeavingHidesIt)
{
    ASSERT_EQ(kiv_holder_test_visible(g_holder), 1);
    // The toolkit takes the focus only if the server still gives it to the
    // holder when it reads the focus-in; on a slow server give it again.
    bool hidden = false;
    // The first try relies on the focus given in SetUp; later ones give it back before taking it
    // away. The worst case waits 5 * 2000 + 4 * 300 = 11200 in all.
    for (int tries = 0; tries < 5 && !hidden; tries++) {
        if (tries) {
            xsession::focus(window);
            xsession::run_until([] { return false; }, 300);
        }
        xsession::foreign_window_focused();
        hidden = xsession::run_until([] { return kiv_holder_test_visible(g_holder) == 0; }, 2000);
    }
    ASSERT_TRUE(hidden);
    // The log is not cleared between tries, so this also shows that repeated focus changes asked
    // only once.
    EXPECT_EQ(std::count(g_asked.begin(), g_asked.end(), "invisaction"), 1);
}

TEST(MagnifierScreen, TheLensFollowsThePointerByItsMode)
{
    kivtest::ensure_kernel();
    ASSERT_TRUE(xsession::open());
    void *patcher = palette_patcher();
    void *view = new_view(patcher, 0, 0, 400, 300);
    const unsigned long win = kiv_magnifier_test_show_view(view, 40, 60);
    ASSERT_NE(win, 0u);
    ASSERT_TRUE(xsession::run_until([win] { return xsession::viewable(win); }));
    magnifier_toggle();
    void *m = magnifier_shared();
    ASSERT_NE(m, nullptr);
    const unsigned long lens = kiv_magnifier_test_window(m);
    ASSERT_TRUE(xsession::run_until([lens] { return lens && xsession::viewable(lens); }));
    // The floating object is fetched anew at each call, so a missing one gives an empty vector and
    // not a stale rectangle.
    auto shown = [m] { return doubles(kiv_magnifier_test_floating(m), "visiblecanvasrect"); };
    auto moved_to = [&](int x, int y) {
        xsession::move_pointer(x, y);
        xsession::run_until([] { return false; }, 250);
    };

    // mode 1: every move over the patcher
    kiv_magnifier_test_mode(m, 1);
    moved_to(120, 140);

    ASSERT_TRUE(xsession::run_until([&] { return shown().size() == 4; }));
    // The baseline for all three modes, taken with the pointer at 120, 140. Later checks compare
    // differences from it, so the window's position and the lens's size drop out.
    const std::vector<double> first = shown();
    moved_to(200, 160);
    ASSERT_EQ(shown().size(), 4u);
    // The pointer went from 120, 140 to 200, 160, which is 80 across and 20 down.
    EXPECT_NEAR(shown()[0] - first[0], 80, 2);
    EXPECT_NEAR(shown()[1] - first[1], 20, 2);

    // mode 2: only with Alt held
    kiv_magnifier_test_mode(m, 2);
    const std::vector<double> before = shown();
    moved_to(150, 150);
    EXPECT_EQ(shown(), before);
    // Alt goes down before the move and up only after moved_to has run the loop, so the move is
    // handled with Alt held. From 120 to 160 makes the 40 expected below.
    xsession::key(0xffe9 /* Alt_L */, true);
    moved_to(160, 170);
    xsession::key(0xffe9, false);
    ASSERT_EQ(shown().size(), 4u);
    EXPECT_NEAR(shown()[0] - first[0], 40, 2);

    // mode 3: the lens's own centre, as it is dragged
    moved_to(900, 900);
    // The pointer was parked far off first, while mode 2 without Alt ignored it, so the result can
    // only come from the lens's own place.
    kiv_magnifier_test_mode(m, 3);
    double g[16];
    kiv_magnifier_test_geometry(m, g);
    // The drag that brings the lens's centre to 190, 180: a lens at 100, 50 sized 80 by 60 has its
    // centre at 140, 80 and moves by 50, 100. Against the baseline that is 70 and 40; int() cuts
    // off less than one unit, within the tolerance of 3.
    const int dx = int(190 - (g[0] + g[2] / 2)), dy = int(180 - (g[1] + g[3] / 2));
    kiv_magnifier_test_drag(m, dx, dy);
    xsession::run_until([] { return false; }, 250);
    ASSERT_EQ(shown().size(), 4u);
    EXPECT_NEAR(shown()[0] - first[0], 70, 3);
    EXPECT_NEAR(shown()[1] - first[1], 40, 3);

    magnifier_toggle();
    EXPECT_EQ(kiv_magnifier_test_floating(m), nullptr);
    // The window showing the view is taken down before the view is freed, and the patcher goes
    // last.
    kiv_magnifier_test_hide_view(view);
    freeobject(view);
    freeobject(patcher);
}
