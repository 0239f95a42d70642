// Cord painting into image surfaces (the default look, the typed painters,
// own colours, the loose-end dot, the highlight, the probe dashes),
// "paintcolor", cords told of colour and style changes, and the animations
// on a fake clock (landing split, retraction, curved cords, replaced
// painters).
#include "document_test_util.h"

#include <kiv/kiv_eventcontext.h>
#include <kiv/kiv_jgraphics.h>
#include <kiv/kiv_linklist.h>
#include <kiv/kiv_preferences.h>
#include <kiv/kiv_stylecolors.h>

#include "boxes/animator.h"
#include "boxes/box_seams.h"
#include "graphics/graphics_testing.h"
#include "../graphics/golden_util.h"
#include "kiv_test_console.h"
#include "patcher/cords/cord_paint.h"
#include "patcherview/patcherview_testing.h"
#include "settings/defaults.h"

#include <cmath>
#include <functional>
#include <map>

using namespace dtest;

namespace {

// A view that logs the cord notifications it gets.
struct PView {
    kiv_object ob;
    void *patcher;
    std::vector<std::string> *log;
};

// The logged line is the message name plus a leading symbol argument, so a redraw request reads
// "linenotify linechanged", the text the tests count.
void *pview_notify(PView *v, kiv_symbol *s, kiv_atom_long ac, kiv_atom *av)
{
    std::string line = s->name;
    if (ac > 0 && av[0].type == KIV_A_SYM)
        line += std::string(" ") + av[0].w.s->name;
    v->log->push_back(line);
    return nullptr;
}

void pview_free(PView *v)
{
    // The patcher may already be gone; its view list is touched only while it is a good object.
    if (v->patcher && !object_isnogood(v->patcher))
        linklist_chuckobject(jpatcher_viewlist(v->patcher), v);
    delete v->log;
}

kiv_class *pview_class()
{
    static kiv_class *c = [] {
        kiv_class *k = class_new("painttest_view", nullptr, kmeth(pview_free), sizeof(PView), nullptr, 0);
        class_addmethod(k, kmeth(pview_notify), "linenotify", KIV_A_GIMME, 0);
        class_addmethod(k, kmeth(pview_notify), "patchernotify", KIV_A_GIMME, 0);
        class_addmethod(k, kmeth(pview_notify), "boxnotify", KIV_A_GIMME, 0);
        class_register(S("nobox"), k);
        return k;
    }();
    return c;
}

// Timers that fire only when the test says so, at a time it sets.
struct FakeTimers final : kiv::boxes::AnimatorTimer {
    // One record per timer ever made. "alive" ends with free, "set" means waiting to fire, and
    // "ms" keeps the delay last asked for.
    struct T {
        void (*tick)(void *);
        void *arg;
        bool set, alive;
        double ms;
    };
    double now = 5000;
    std::vector<T> timers;
    double now_ms() override { return now; }
    // The handle is the timer's position plus one, so the first timer is 1 and not null, and a
    // handle stays right when the vector moves its storage.
    void *make(void *, void (*tick)(void *), void *arg) override
    {
        timers.push_back({tick, arg, false, true, 0});
        return reinterpret_cast<void *>(timers.size());
    }
    void set(void *t, double ms) override
    {
        // at() throws for a null or unknown handle instead of writing outside the vector.
        T &x = timers.at(size_t(reinterpret_cast<uintptr_t>(t)) - 1);
        x.set = true;
        x.ms = ms;
    }
    // A freed timer keeps its slot; erasing it would shift the positions that later handles stand
    // for.
    void free(void *t) override { timers.at(size_t(reinterpret_cast<uintptr_t>(t)) - 1).alive = false; }
    // Moves the time on by ms and fires every timer that was set.
    void advance(double ms)
    {
        // The clock moves first, so a tick that reads now_ms sees the new time. The delay a timer
        // asked for is not compared with ms: one call fires a waiting timer once, however long the
        // step is.
        now += ms;
        // The loop goes by index and reads the size anew each round, because a tick may make a
        // timer and grow the vector, which would invalidate iterators.
        for (size_t i = 0; i < timers.size(); i++)
            if (timers[i].alive && timers[i].set) {
                // The flag is cleared before the tick, so a tick that sets its own timer again
                // leaves it waiting for the next advance.
                timers[i].set = false;
                timers[i].tick(timers[i].arg);
            }
    }
    int live() const
    {
        int n = 0;
        for (const T &t : timers)
            n += t.alive;
        return n;
    }
};

// The text decides what the box holds: the default "+ 1", or "painttest_source" for a box with the
// typed outlets.
std::string rect_box(const std::string &id, double x, double y, const std::string &text = "+ 1")
{
    char r[120];
    std::snprintf(r, sizeof r, "%g, %g, 60, 22", x, y);
    return "{ \"box\" : { \"id\" : \"" + id + "\", \"kivclass\" : \"newobj\", \"patching_rect\" : [ " + r +
           " ], \"text\" : \"" + text + "\" } }";
}

void set_colour(void *x, const char *attr, kiv_jrgba c)
{
    object_attr_setcolor(x, S(attr), &c);
}

void set_default(void *p, const char *key, kiv_jrgba c)
{
    kiv_atom av[4];
    atom_setfloat(av, c.red);
    atom_setfloat(av + 1, c.green);
    atom_setfloat(av + 2, c.blue);
    atom_setfloat(av + 3, c.alpha);
    ASSERT_EQ(patcher_setdefault(p, S(key), 4, av), 0);
}

kiv_jrgba paintcolor(void *l)
{
    // The values start at -1, so a getter that writes nothing cannot match one of the expected
    // colours.
    double v[4] = {-1, -1, -1, -1};
    object_attr_getdouble_array(l, S("paintcolor"), 4, v);
    return {v[0], v[1], v[2], v[3]};
}

// Compares red, green and blue but not alpha. The default tolerance of 0.06 is about 15 of 255
// levels, which leaves room for rounding and light edge smoothing.
bool near(const kiv_jrgba &a, const kiv_jrgba &b, double tol = 0.06)
{
    return std::fabs(a.red - b.red) < tol && std::fabs(a.green - b.green) < tol && std::fabs(a.blue - b.blue) < tol;
}

// A white 200 × 200 image the cord paints into.
struct Canvas {
    // The surface is declared before the context because members are initialised in that order and
    // the context is made from the surface.
    kiv_jsurface *s = jgraphics_image_surface_create(KIV_JGRAPHICS_FORMAT_ARGB32, 200, 200);
    kiv_jgraphics *g = jgraphics_create(s);
    Canvas()
    {
        // The white ground is what painted_in_row compares against, so it has to be filled before
        // a cord is painted.
        jgraphics_set_source_rgba(g, 1, 1, 1, 1);
        jgraphics_rectangle(g, 0, 0, 200, 200);
        jgraphics_fill(g);
    }
    ~Canvas()
    {
        // Released in reverse order: the context first, then the surface it draws on.
        jgraphics_destroy(g);
        jgraphics_surface_destroy(s);
    }
    void paint(void *l, bool highlight = false)
    {
        // Sends the cord its "paint" message with this canvas's context; the highlight flag
        // travels as an integer in a pointer-sized argument.
        kiv_cordpaintrecord rec{g};
        object_method(l, S("paint"), &rec, reinterpret_cast<void *>(kiv_ptr_int(highlight)), nullptr);
    }
    kiv_jrgba at(int x, int y)
    {
        kiv_jrgba c{};
        jgraphics_image_surface_get_pixel(s, x, y, &c);
        return c;
    }
    // How many pixels of row y differ from white.
    int painted_in_row(int y)
    {
        // A pixel counts once a channel differs from white by 0.1 or more, so the faintest
        // smoothed edges are left out and the widths in the tests are ranges.
        int n = 0;
        for (int x = 0; x < 200; x++)
            n += !near(at(x, y), {1, 1, 1, 1}, 0.1);
        return n;
    }
};

// A box whose inlet takes everything and whose outlets carry, from the left: nothing, "signal",
// "multichannelsignal", "trq_matrix" and "trq_gl_texture".
struct Source {
    kiv_object ob;
};

// The position in the table is the outlet number, so a test's outlet 2 carries
// "multichannelsignal". The null entry makes the outlet without a type.
const char *const kOutletTypes[] = {nullptr, "signal", "multichannelsignal", "trq_matrix", "trq_gl_texture"};

kiv_class *source_class()
{
    static kiv_class *c = [] {
        // This lambda calls source_class while being defined inside it. That works because it runs
        // only when a box is made, after the static has been set. It captures nothing, so the
        // unary plus turns it into a plain function pointer.
        auto ctor = []() -> void * {
            auto *x = static_cast<Source *>(object_alloc(source_class()));
            for (int i = 4; i >= 0; i--) // (each new outlet goes left of the others)
                outlet_new(x, kOutletTypes[i]);
            return x;
        };
        auto checkin = [](Source *, kiv_symbol *) -> void * { return nullptr; }; // takes every type
        kiv_class *k = class_new("painttest_source", kmeth(+ctor), nullptr, sizeof(Source), nullptr, 0);
        class_addmethod(k, kmeth(+checkin), "checkin", KIV_A_CANT, 0);
        class_register(S("box"), k);
        return k;
    }();
    return c;
}

const kiv_jrgba kRed{1, 0, 0, 1}, kGreen{0, 1, 0, 1}, kBlue{0, 0, 1, 1}, kMagenta{1, 0, 1, 1};

// Owns the patcher and view and replaces the animator's timers with fake ones, so no animation
// moves until a test calls advance.
struct Paint : DocTest {
    void *p = nullptr;
    PView *view = nullptr;
    FakeTimers timers;
    void SetUp() override
    {
        DocTest::SetUp();
        // Installed before a test makes a patcher, so that the animations of its cords get their
        // timers from the fake.
        kiv::boxes::set_animator_timer(&timers);
    }
    void TearDown() override
    {
        // The defaults have to go while p is still there, since they are removed through the
        // patcher's pointer.
        forget_defaults();
        if (view)
            freeobject(view);
        if (p)
            freeobject(p);
        qelem_service();
        // The fake is taken out last, so timers that are freed while the view, the patcher or
        // queued work goes are still handed back to the object that made them.
        kiv::boxes::set_animator_timer(nullptr);
    }
    // Boxes a and b, b's inlet straight below a's outlet, and the cord.
    // The per-patcher defaults are kept by address: a later patcher at the
    // same address must not find them.
    void forget_defaults()
    {
        if (p)
            for (const char *k : {"default_sigplcolor", "default_multichannelplcolor", "default_matrixplcolor"})
                patcher_removedefault(p, S(k));
    }
    // Outlet -1 is that of a "+" box (it carries "int").
    void *vertical_cord(int outlet = -1)
    {
        // Registers the source class before the document is read; a box with the text
        // "painttest_source" needs it.
        source_class();
        p = from_text(document_json(
            {rect_box("a", 20, 20, outlet >= 0 ? "painttest_source" : "+ 1"),
             rect_box("b", 20, 120, outlet >= 0 ? "painttest_source" : "+ 1")},
            {line_json("a", outlet >= 0 ? outlet : 0, "b", 0)}));
        EXPECT_NE(p, nullptr);
        void *l = jpatcher_get_firstline(p);
        double sx, sy, ex, ey;
        jpatchline_calcstartpoint(l, &sx, &sy);
        jpatchline_calcendpoint(l, &ex, &ey);
        // Moves b sideways by the difference between the ends: with the outlet at x 30 and the
        // inlet at 27, b would go from 20 to 23. The cord then runs down one pixel column, which
        // the tests can sample.
        double r[4] = {20 + sx - ex, 120, 60, 22};
        object_attr_setdouble_array(box(p, "b"), S("patching_rect"), 4, r);
        // Drops what was cached for the old position of b, so the next paint builds its path
        // between the new ends.
        jpatchline_freecaches(l);
        // Red is the patcher's colour throughout; a test that sees another colour knows it came
        // from the cord itself or from a default.
        set_colour(p, "patchlinecolor", kRed);
        return l;
    }
    int column(void *l)
    {
        double sx, sy;
        jpatchline_calcstartpoint(l, &sx, &sy);
        // The path runs through the middle of a pixel, so the truncated x of the start is the
        // column of pixels the cord covers.
        return int(std::trunc(sx));
    }
    PView *make_view()
    {
        view = static_cast<PView *>(object_alloc(pview_class()));
        view->patcher = p;
        view->log = new std::vector<std::string>;
        linklist_append(jpatcher_viewlist(p), view);
        return view;
    }
};

TEST_F(Paint, TheDefaultLookIsTheColouredBandAndTheOwnColourWins)
{
    void *l = vertical_cord();
    const int x = column(l);
    {
        Canvas c;
        c.paint(l);
        // Row 80 lies between a, which ends at y 42, and b, which starts at 120, so nothing but
        // the cord could be there.
        EXPECT_TRUE(near(c.at(x, 80), kRed)) << c.at(x, 80).green;
        EXPECT_GE(c.painted_in_row(80), 2);
        EXPECT_LE(c.painted_in_row(80), 4);
    }
    // The cord's own colour is set while the patcher's stays red, so blue shows which of the two
    // is preferred.
    set_colour(l, "patchlinecolor", kBlue);
    Canvas c;
    c.paint(l);
    EXPECT_TRUE(near(c.at(x, 80), kBlue));
}

TEST_F(Paint, TheTypedPaintersStrokeTheirWidthsDashesAndColours)
{
    struct Case {
        int outlet;
        const char *type;
        const char *key; // the patcher default it reads
        kiv_jrgba colour;
        kiv_jrgba first, dashed; // the solid stroke, then the dashes
        int minwidth, maxwidth;
    } cases[] = {
        {1, "signal", "default_sigplcolor", kGreen, kGreen, {0, 0.25, 0, 1}, 2, 4},
        {2, "multichannelsignal", "default_multichannelplcolor", kGreen, kGreen, {0, 0.25, 0, 1}, 4, 6},
        {3, "trq_matrix", "default_matrixplcolor", kBlue, {0.75, 0.75, 1, 1}, kBlue, 2, 4},
        {4, "trq_gl_texture", nullptr, {142 / 255.0, 198 / 255.0, 243 / 255.0, 1}, {0.25 * 142 / 255, 0.25 * 198 / 255, 0.25 * 243 / 255, 1},
         {142 / 255.0, 198 / 255.0, 243 / 255.0, 1}, 2, 4},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.type);
        void *l = vertical_cord(k.outlet);
        ASSERT_EQ(jpatchline_gettype(l), S(k.type));
        if (k.key)
            set_default(p, k.key, k.colour);
        const int x = column(l);
        Canvas c;
        c.paint(l);
        // Counts the rows from 50 to 109 that show either colour. The count does not depend on
        // where the dash pattern begins, which sampling a single pixel would.
        int first = 0, dashed = 0;
        for (int y = 50; y < 110; y++) {
            first += near(c.at(x, y), k.first, 0.1);
            dashed += near(c.at(x, y), k.dashed, 0.1);
        }
        EXPECT_GT(first, 8);
        EXPECT_GT(dashed, 8);
        if (std::string(k.type).find("trq") == 0) { // dashes 4, 2 of the colour
            // With 4 on and 2 off, about 40 of the 60 rows show the dash and about 20 show the
            // stroke below it.
            EXPECT_GT(dashed, first);
        }
        EXPECT_GE(c.painted_in_row(80), k.minwidth);
        EXPECT_LE(c.painted_in_row(80), k.maxwidth);
        // the cord's own colour wins over every default
        set_colour(l, "patchlinecolor", kMagenta);
        Canvas own;
        own.paint(l);
        int magenta = 0;
        for (int y = 50; y < 110; y++)
            magenta += near(own.at(x, y), kMagenta, 0.1);
        EXPECT_GT(magenta, 8);
        // The defaults are removed before the patcher goes, because the next round's patcher may
        // get the same address and would find them.
        forget_defaults();
        freeobject(p);
        p = nullptr;
    }
}

TEST_F(Paint, PaintcolorReportsTheOwnColourTheAudioDefaultsOrThePatchersColour)
{
    struct Case {
        int outlet;
        const char *defpaint;
        kiv_jrgba expect;
    } cases[] = {
        {-1, "signal", kRed}, // typed "int": the type decides, not defpaintmethod
        {1, "", kGreen},
        {2, "", kBlue},
        {3, "", kRed},
        {0, "", kRed},        // untyped, no defpaintmethod: the default look
        {0, "signal", kGreen} // untyped: defpaintmethod decides
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.outlet);
        void *l = vertical_cord(k.outlet);
        set_default(p, "default_sigplcolor", kGreen);
        set_default(p, "default_multichannelplcolor", kBlue);
        // The cord's default painter is set even where the outlet has a type, to show that the
        // type has priority: "int" with "signal" still gives red.
        object_attr_setsym(l, S("defpaintmethod"), S(k.defpaint));
        EXPECT_TRUE(near(paintcolor(l), k.expect, 1e-6));
        const bool typed = static_cast<kiv_jpatchline *>(l)->paintmethod != nullptr;
        // A painter is expected for the four typed outlets and for an untyped one whose
        // defpaintmethod is not empty. Outlet -1 carries "int", for which there is no painter.
        EXPECT_EQ(typed, k.outlet > 0 || (k.outlet == 0 && k.defpaint[0]));
        set_colour(l, "patchlinecolor", kMagenta);
        EXPECT_TRUE(near(paintcolor(l), kMagenta, 1e-6));
        forget_defaults();
        freeobject(p);
        p = nullptr;
    }
    // without a default of its own the patcher's object default counts
    void *l = vertical_cord(1);
    // The getter fills the count and the atoms and says in "alloc" whether the caller has to free
    // them.
    kiv_atom_long ac = 0;
    kiv_atom *av = nullptr;
    char alloc = 0;
    // Whether this default exists depends on the settings in force, so both outcomes are checked:
    // the default's own colour, or the patcher's red.
    if (patcher_defaults_get(p, S("default_sigplcolor"), &ac, &av, &alloc) == 0 && ac >= 4) {
        const kiv_jrgba d{atom_getfloat(av), atom_getfloat(av + 1), atom_getfloat(av + 2), atom_getfloat(av + 3)};
        EXPECT_TRUE(near(paintcolor(l), d, 1e-6));
    } else {
        EXPECT_TRUE(near(paintcolor(l), kRed, 1e-6));
    }
    if (alloc)
        sysmem_freeptr(av);
}

TEST_F(Paint, ALooseEndShowsAGreyDotOfDiameterSix)
{
    p = from_text(document_json({rect_box("a", 20, 20)}, {}));
    kiv_atom av[3];
    atom_setobj(&av[0], p);
    atom_setobj(&av[1], box(p, "a"));
    atom_setlong(&av[2], 0);
    void *l = object_new_typed(S("nobox"), S("jpatchline"), 3, av);
    ASSERT_NE(l, nullptr);
    // The point becomes the cord's last, and with no destination box it is the loose end where the
    // dot is drawn.
    jpatchline_insertmidpoint(l, -1, 100, 150);
    Canvas c;
    c.paint(l);
    const kiv_jrgba grey{0.7, 0.7, 0.7, 1};
    EXPECT_TRUE(near(c.at(100, 150), grey, 0.08));
    // The dot has a radius of 3, so 2 units out is still grey, with a wider tolerance near the
    // edge, and 4 units out is back to white.
    EXPECT_TRUE(near(c.at(102, 150), grey, 0.15));
    EXPECT_TRUE(near(c.at(104, 150), {1, 1, 1, 1}, 0.1));
    EXPECT_TRUE(near(c.at(100, 154), {1, 1, 1, 1}, 0.1));
    freeobject(l);
}

TEST_F(Paint, ASelectedCordIsHighlightedUnlessBeingEdited)
{
    void *l = vertical_cord();
    const int x = column(l);
    auto blue_beside = [&](Canvas &c) {
        // Two columns left of the centre lies outside the solid part of the bare cord. White has
        // equal blue and red, and red has less blue than red, so neither passes as a highlight.
        const kiv_jrgba px = c.at(x - 2, 80);
        return px.blue > px.red + 0.15;
    };
    {
        Canvas c;
        c.paint(l, true);
        EXPECT_TRUE(blue_beside(c));
        // The highlight widens the painted row to at least 5 pixels, against 2 to 4 for the cord
        // alone.
        EXPECT_GE(c.painted_in_row(80), 5);
    }
    {
        Canvas c;
        c.paint(l, false);
        EXPECT_FALSE(blue_beside(c));
    }
    // A cord being edited is painted with the highlight flag on and must still look unselected.
    object_attr_setlong(l, S("editactive"), 1);
    Canvas c;
    c.paint(l, true);
    EXPECT_FALSE(blue_beside(c));
}

TEST_F(Paint, TheProbeDashesTravelWithThePhase)
{
    double d[32];
    // Phase 0 needs no shift, so the pattern is the plain pair of 4 on and 4 off, 8 units long.
    ASSERT_EQ(cord_probedashes(0, d), 2);
    EXPECT_EQ(d[0], 4);
    EXPECT_EQ(d[1], 4);
    // The phase repeats after 16: 21 gives the same as 5, and 16 gives 0.01 in place of a zero
    // fraction, so the first length stays above zero.
    for (auto [phase, f] : {std::pair{5u, 5.0 / 16}, {16u, 0.01}, {21u, 5.0 / 16}}) {
        SCOPED_TRACE(phase);
        ASSERT_EQ(cord_probedashes(phase, d), 32);
        // Phase 5 gives 8 × 5/16 = 2.5 for the first length and 5.5 for the last. Together they
        // are one full period of 8, split around thirty lengths of 4.
        EXPECT_DOUBLE_EQ(d[0], 8 * f);
        for (int i = 1; i <= 30; i++)
            EXPECT_EQ(d[i], 4);
        EXPECT_DOUBLE_EQ(d[31], 8 * (1 - f));
    }
}

TEST_F(Paint, ColourAndStyleChangesReachTheViewOncePerCord)
{
    p = from_text(document_json({rect_box("a", 20, 20), rect_box("b", 20, 120), rect_box("c", 120, 120)},
                                {line_json("a", 0, "b", 0), line_json("a", 0, "c", 0)}));
    make_view();
    void *l = jpatcher_get_firstline(p);
    // Counts the redraw messages exactly. There are two cords, so 2 means one message for each,
    // and 4 would mean that they were told twice.
    auto changed = [&] {
        int n = 0;
        for (const std::string &s : *view->log)
            n += s == "linenotify linechanged";
        return n;
    };
    // Cleared before each change, so messages from loading or from the change before are not
    // counted.
    view->log->clear();
    kiv_atom av[4];
    for (int i = 0; i < 4; i++)
        atom_setfloat(av + i, i == 2 || i == 3 ? 1.0 : 0.0);
    ASSERT_EQ(jpatcher_setpatchlinecolor(p, nullptr, 4, av), 0);
    EXPECT_EQ(changed(), 2);
    view->log->clear();
    set_colour(p, "patchlinecolor", kBlue); // the attribute, which the styled getter reads back
    EXPECT_EQ(changed(), 2);
    // the cord paints in the patcher's new colour
    double sx, sy, ex, ey;
    jpatchline_calcstartpoint(l, &sx, &sy);
    jpatchline_calcendpoint(l, &ex, &ey);
    Canvas c;
    c.paint(l);
    // Samples halfway between the two ends, away from both boxes.
    const int x = int(std::trunc((sx + ex) / 2)), y = int(std::trunc((sy + ey) / 2));

    bool blue = false;
    // The line may pass between two columns at this height, so a neighbour on either side may hold
    // the full colour.
    for (int dx = -1; dx <= 1; dx++)
        blue = blue || near(c.at(x + dx, y), kBlue, 0.1);
    EXPECT_TRUE(blue);
    view->log->clear();
    object_attr_setsym(p, S("style"), S("painttest_style"));
    EXPECT_EQ(changed(), 2);
}

// ---- animations on the fake clock ----

namespace {

// Windows: window objects ("jwind") over a stand-in view whose
// "subpatcher" is the window's patcher.
struct FakeWindow {
    kiv_object ob;
    void *patcher;
    void *wind;
};

// Answers with the patcher for index 0 and null for later ones, so a caller that counts upwards
// finds one patcher and then the end.
void *window_subpatcher(FakeWindow *w, kiv_atom_long index, void *)
{
    return index == 0 ? w->patcher : nullptr;
}

kiv_class *window_class()
{
    static kiv_class *c = [] {
        kiv_class *k = class_new("cordtest_view", nullptr, nullptr, sizeof(FakeWindow), nullptr, 0);
        class_addmethod(k, kmeth(window_subpatcher), "subpatcher", KIV_A_CANT, 0);
        class_register(S("nobox"), k);
        return k;
    }();
    return c;
}

// The view's window, made for it.
void open_window(FakeWindow *w)
{
    kiv_atom a;
    atom_setobj(&a, w);
    w->wind = object_new_typed(S("nobox"), S("jwind"), 1, &a);
}

// A one-ended cord from box "a" with its loose end at (x, y).
void *loose_cord(void *p, double x, double y, bool with_point = true)
{
    kiv_atom av[3];
    atom_setobj(&av[0], p);
    atom_setobj(&av[1], box(p, "a"));
    atom_setlong(&av[2], 0);
    void *l = object_new_typed(S("nobox"), S("jpatchline"), 3, av);
    if (!l)
        return nullptr;
    // The point is inserted in both cases, since that is what makes the cord allocate its point
    // array; removing it again leaves an array with a count of 0.
    jpatchline_insertmidpoint(l, -1, x, y);
    if (!with_point) // an empty point array, not none
        object_method(l, S("removesegment"), reinterpret_cast<void *>(kiv_ptr_int(0)));
    return l;
}

kiv_cordanimation *anim(void *l)
{
    return static_cast<kiv_cordanimation *>(static_cast<kiv_jpatchline *>(l)->animation);
}

// Gives 0 both for a cord without a point array and for an empty one; a test that cares about the
// difference checks the pointer itself.
kiv_uint32 npoints(void *l)
{
    kiv_cordpoints *pts = static_cast<kiv_jpatchline *>(l)->points;
    return pts ? pts->count : 0;
}

} // namespace

TEST_F(Paint, ALandingSplitsAQuarterBeyondTenPixelsAndTheWiggleEnds)
{
    p = from_text(document_json({rect_box("a", 20, 20), rect_box("b", 20, 120)}, {}));
    double ex = 0, ey = 0;
    {
        // A trial cord is connected first to learn where b's inlet lies, so the cases can place
        // their loose ends at a known distance from it.
        void *probe = loose_cord(p, 0, 0, false);
        jpatchline_completeconnection(probe, box(p, "b"), 0, 0);
        jpatchline_calcendpoint(probe, &ex, &ey);
        EXPECT_EQ(anim(probe), nullptr); // no wiggle time, no animation
        freeobject(probe);
    }
    struct Case {
        double dx;
        // The split is 0.25 when the loose end was 40 or 11 units from the inlet and 0 when it was
        // 5 units away, one case close to either side of the limit.
        double split;
    } cases[] = {{40, 0.25}, {11, 0.25}, {5, 0.0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.dx);
        void *l = loose_cord(p, ex + c.dx, ey);
        ASSERT_EQ(jpatchline_completeconnection(l, box(p, "b"), 0, 350), 0);
        ASSERT_NE(anim(l), nullptr);
        EXPECT_DOUBLE_EQ(anim(l)->split, c.split);
        EXPECT_EQ(anim(l)->dstmoves, 1);
        EXPECT_DOUBLE_EQ(anim(l)->loosex, ex + c.dx);
        // Connecting does not rebuild the path by itself: the field still tells of the old one
        // until jpatchline_updatepath runs.
        EXPECT_EQ(static_cast<kiv_jpatchline *>(l)->builtcurved, 0u);
        jpatchline_updatepath(l);
        EXPECT_EQ(static_cast<kiv_jpatchline *>(l)->builtcurved, 1u); // curved while it animates
        // Twenty steps of 40 are 800 ms, well past the 350 asked for. The limit keeps an animation
        // that does not end from hanging the test.
        for (int i = 0; i < 20 && anim(l); i++)
            timers.advance(40);
        EXPECT_EQ(anim(l), nullptr);
        freeobject(l);
    }
}

TEST_F(Paint, ARetractedCordIsFreedOnlyWhenItsAnimationEnds)
{
    p = from_text(document_json({rect_box("a", 20, 20)}, {}));
    void *animator = jpatcher_getanimator(p);
    for (bool with_point : {true, false}) {
        SCOPED_TRACE(with_point);
        void *l = loose_cord(p, 150, 160, with_point);
        // The cord is freed by its animation, so l may point to nothing later. The serial lets
        // object_islive answer without taking a new object at the same address for this one.
        const uint64_t serial = object_serial(l);
        jpatchline_retract(l, 125);
        ASSERT_NE(static_cast<kiv_jpatchline *>(l)->points, nullptr);
        EXPECT_EQ(npoints(l), 0u); // the loose end went; none did without a point
        ASSERT_NE(anim(l), nullptr);
        EXPECT_EQ(anim(l)->deletewhendone, 1);
        EXPECT_EQ(anim(l)->dstmoves, 1);
        EXPECT_DOUBLE_EQ(anim(l)->split, 1.0);
        if (with_point) {
            EXPECT_DOUBLE_EQ(anim(l)->loosex, 150);
        }
        EXPECT_EQ(jpatcheranimator_count(animator), 1);
        // Two steps reach 80 of the 125 ms, so the cord must still be there; the loop below then
        // carries it past the end.
        timers.advance(40);
        timers.advance(40);
        EXPECT_TRUE(object_islive(l, serial));
        for (int i = 0; i < 10 && object_islive(l, serial); i++)
            timers.advance(40);
        EXPECT_FALSE(object_islive(l, serial));
        EXPECT_EQ(jpatcheranimator_count(animator), 0);
    }
    // a cord freed while it retracts takes its animation with it
    void *l = loose_cord(p, 150, 160);
    jpatchline_retract(l, 125);
    freeobject(l);
    // Freeing the cord must also take its entry off the animator, or the advance that follows
    // would tick a freed cord.
    EXPECT_EQ(jpatcheranimator_count(animator), 0);
    timers.advance(200);
    // starting over a running animation replaces it
    l = loose_cord(p, 150, 160);
    // Counted after the cord exists and before it animates, so a difference at the end would come
    // from the animation records.
    const kiv_atom_long blocks = sysmem_blockcount();
    jpatchline_startanimation(l, 500);
    // The second start comes while the first is running; the count of 1 shows that it replaced the
    // first record and did not join it.
    jpatchline_startanimation(l, 500);
    EXPECT_EQ(jpatcheranimator_count(animator), 1);
    jpatchline_stopanimation(l);
    EXPECT_EQ(anim(l), nullptr);
    EXPECT_EQ(jpatcheranimator_count(animator), 0);
    EXPECT_EQ(sysmem_blockcount(), blocks); // the replaced record went too
    freeobject(l);
}

TEST_F(Paint, CurvedCordsAnimateForTheirDurationButNotDuringStartUp)
{
    window_class();
    p = from_text(document_json({rect_box("a", 20, 20), rect_box("b", 20, 120), rect_box("c", 120, 120)},
                                {line_json("a", 0, "b", 0), line_json("a", 0, "c", 0)}));
    // The view does the logging; the window made below is what leads the curved animation to this
    // patcher.
    make_view();
    auto *w = static_cast<FakeWindow *>(object_alloc(window_class()));
    w->patcher = p;
    open_window(w);
    ASSERT_NE(w->wind, nullptr);
    // Kept so that the preference can be put back at the end of the test.
    const kiv_atom_long was = jpatchline_getcurved();
    const int shift = kiv_graphics_test_toolkit_modifier("shiftModifier");
    struct Case {
        int on;
        bool shift;
        double duration;
    } cases[] = {{1, true, 2500}, {1, false, 1000}, {0, false, 500}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.duration);
        // Shift is held only around setcurved, which is where the duration is chosen, and the
        // former modifiers are restored before the clock moves.
        const int before = kiv_graphics_test_set_toolkit_modifiers(c.shift ? shift : 0);
        jpatchline_setcurved(c.on);
        kiv_graphics_test_set_toolkit_modifiers(before);
        EXPECT_EQ(jpatchline_getcurved(), c.on);
        EXPECT_DOUBLE_EQ(cord_curved_state().duration, c.duration);
        EXPECT_TRUE(cord_curved_state().animating() || cord_curved_state().progress == 0);
        view->log->clear();
        int ticks = 0;
        // A step of 0 fires the timer that is waiting without moving the clock, so the ticks
        // counted below each stand for 33 ms.
        timers.advance(0);
        // A start above 0 means that the animation is still running. The longest takes about 2500
        // / 33 = 76 ticks, so the limit of 200 is reached only if it fails to end.
        while (cord_curved_state().start > 0 && ticks < 200) {
            timers.advance(33);
            ticks++;
        }
        EXPECT_NEAR(ticks, c.duration / 33, 2);
        EXPECT_EQ(cord_curved_state().progress, 1.0);
        // Serves the queue before counting, so that notifications still waiting there reach the
        // log.
        qelem_service();
        int changed = 0;
        for (const std::string &s : *view->log)
            changed += s == "linenotify linechanged";
        EXPECT_GE(changed, 2); // every cord of the window's patcher is redrawn
        // The animation frees its timer when it ends, so none may be left alive between cases.
        EXPECT_EQ(timers.live(), 0);
    }
    // while the program starts, setting the preference does not animate
    eventcontext_begin(KIV_EVENTCONTEXT_STARTUP, 0, 0, nullptr);
    // The vector keeps freed timers too, so an unchanged size proves that none was made, not even
    // for a moment.
    const size_t made = timers.timers.size();
    jpatchline_setcurved(1);
    eventcontext_end();
    EXPECT_EQ(jpatchline_getcurved(), 1);
    EXPECT_EQ(timers.timers.size(), made);
    EXPECT_FALSE(cord_curved_state().animating());
    // Restoring the preference can itself start an animation, so the loop runs it out before the
    // window and its view are freed.
    jpatchline_setcurved(was);
    while (cord_curved_state().start > 0)
        timers.advance(100);
    qelem_service();
    freeobject(w->wind);
    freeobject(w);
}

namespace {

std::vector<std::string> &painted()
{
    static std::vector<std::string> v;
    return v;
}

void paint_first(void *, kiv_cordpaintrecord *, kiv_atom_long, kiv_atom_long)
{
    painted().push_back("first");
}

void paint_second(void *, kiv_cordpaintrecord *, kiv_atom_long, kiv_atom_long)
{
    painted().push_back("second");
}

} // namespace

TEST_F(Paint, AReplacedPainterStaysWithTheCordsThatChoseIt)
{
    // The painter table is shared by the whole program, so the original is kept and put back
    // further down.
    kiv_cordpaintfn original = cord_paintmethod_fn(S("signal"));
    ASSERT_NE(original, nullptr);
    jpatchline_addpaintmethod(S("signal"), paint_first, 3, 3);
    void *early = vertical_cord(1);
    // vertical_cord overwrites p, so the first patcher is held here, or it and its cord could not
    // be freed.
    void *p_early = p;
    p = nullptr;
    // The name now stands for another painter while the early cord exists; the paint order below
    // shows that it kept the function it had chosen.
    jpatchline_addpaintmethod(S("signal"), paint_second, 3, 3);
    void *late = vertical_cord(1);
    painted().clear();
    {
        Canvas c;
        c.paint(early);
        c.paint(late);
    }
    EXPECT_EQ(painted(), (std::vector<std::string>{"first", "second"}));
    jpatchline_addpaintmethod(S("signal"), original, 3, 3);
    jpatchline_resolvepaintmethod(late);
    painted().clear();
    Canvas c;
    c.paint(late);
    EXPECT_TRUE(painted().empty());
    // TearDown frees only p, the later patcher, so the earlier one is freed here.
    freeobject(p_early);
}

// ---- the cord component ----

TEST_F(Paint, ZoomableComponentsRoundEachCornerOnTheCanvas)
{
    // The corners are scaled and rounded separately and the size is their difference. At zoom 1.5,
    // x 10 gives 15 and the right side 110 gives 165, so the width is 150; the canvas adds 32768
    // to the position.
    struct Case {
        double zoom, x, y, w, h;
        int bx, by, bw, bh;
    } cases[] = {
        {1, 10, 10, 100, 20, 32778, 32778, 100, 20},
        {1.5, 10, 10, 100, 20, 32783, 32783, 150, 30},
        {1, 0.5, -0.5, 1, 1, 32769, 32768, 1, 1}, // halves go up
        {2, std::nan(""), 0, 1, 1, 32768, 32768, 0, 0}, // NaN reaches both axes (0 × NaN), and gives 0
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.zoom);
        int bx, by, bw, bh;
        kiv_zoomable_test_bounds(c.zoom, c.x, c.y, c.w, c.h, &bx, &by, &bw, &bh);
        EXPECT_EQ(bx, c.bx);
        EXPECT_EQ(by, c.by);
        EXPECT_EQ(bw, c.bw);
        EXPECT_EQ(bh, c.bh);
    }
    int bx, by, bw, bh;
    // The exact values do not matter here, only that a huge coordinate ends up on its own side of
    // the canvas origin and does not wrap around.
    kiv_zoomable_test_bounds(1, 1e300, -1e300, 1e300, 1, &bx, &by, &bw, &bh); // saturates, no overflow
    EXPECT_GT(bx, 32768);
    EXPECT_LT(by, 0);
}

TEST_F(Paint, TheHitSquareFollowsTheZoomAndSitsAroundThePointer)
{
    // The side is 4 at zoom 1, which puts the square 2 units to each side of the pointer; at 0.1
    // it is still 1, so the square does not vanish.
    for (auto [zoom, side] : {std::pair{0.5, 2}, {1.0, 4}, {1.5, 5}, {3.0, 10}, {0.1, 1}})
        EXPECT_EQ(kiv_patchline_test_hitside(zoom), side) << zoom;
    void *l = vertical_cord();
    double pts[6] = {100, 60, 100, 100, 200, 100};
    object_attr_setdouble_array(l, S("midpoints"), 6, pts);
    kiv_patchline_test *t = kiv_patchline_test_new(l, 1);
    int x, y, w, h;
    kiv_patchline_test_bounds(t, &x, &y, &w, &h);
    // a vertical run at x 100 (segment 1) and a horizontal one at y 100
    // (segment 2: its last point is straightened over the inlet, x 20)
    struct Case {
        int px, py; // patcher point of the pointer
        int hit;
        long index;
    } cases[] = {
        {97, 80, 0, -2},  {98, 80, 1, 1},   {100, 80, 1, 1},  {102, 80, 1, 1}, {103, 80, 0, -2},
        {60, 97, 0, -2}, {60, 98, 1, 2},  {60, 102, 1, 2}, {60, 103, 0, -2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.px) + "," + std::to_string(c.py));
        long index = -2;
        // The component takes positions relative to its own corner, so the canvas position 32768 +
        // px has the component's x subtracted. At zoom 1 a patcher unit is one pixel.
        EXPECT_EQ(kiv_patchline_test_hit(t, 32768 + c.px - x, 32768 + c.py - y, &index), c.hit);
        EXPECT_EQ(index, c.index);
    }
    // a band that holds the whole cord selects it without a segment index
    long index = -2;
    // The rectangle is 5 larger on each side than the component, so no side crosses the cord; the
    // hit comes from holding all of it, and the index keeps its preset value.
    EXPECT_EQ(kiv_patchline_test_hitrect(t, x - 5, y - 5, w + 10, h + 10, &index), 1);
    EXPECT_EQ(index, -2);
    EXPECT_EQ(kiv_patchline_test_hitrect(t, x - 50, y - 50, 10, 10, &index), 0);
    // a cord freed under its component gives no hit and says so
    kivtest::ConsoleMark mark;
    freeobject(l);
    // This square lies over the vertical run at x 100 and would hit if the cord were alive, so the
    // 0 comes from the cord being gone.
    EXPECT_EQ(kiv_patchline_test_hitrect(t, 32768 + 98, 32768 + 78, 4, 4, &index), 0);
    EXPECT_TRUE(mark.has("method hittest called on invalid object"));
    kiv_patchline_test_free(t);
}

TEST_F(Paint, DeselectingKeepsTheHandleBeingDragged)
{
    void *l = vertical_cord();
    // The component is made for one cord at zoom 1. The tests free it while the patcher is still
    // there, except where a freed cord is the point.
    kiv_patchline_test *t = kiv_patchline_test_new(l, 1);
    kiv_patchline_test_select(t, 1);
    EXPECT_EQ(kiv_patchline_test_handles(t), 2);
    kiv_patchline_test_select(t, 0);
    EXPECT_EQ(kiv_patchline_test_handles(t), 0);
    kiv_patchline_test_select(t, 1);
    // Handle 1 is now being dragged, so the deselection that follows may remove the other one but
    // must leave this one alive.
    kiv_patchline_test_drag_handle(t, 1);
    kiv_patchline_test_select(t, 0);
    EXPECT_EQ(kiv_patchline_test_handles(t), 1);
    EXPECT_EQ(kiv_patchline_test_dragged_alive(t), 1);
    // -1 ends the drag. The kept handle does not go at that moment in this test but with the next
    // deselection, which finds nothing to hold on to.
    kiv_patchline_test_drag_handle(t, -1);
    kiv_patchline_test_select(t, 0);
    EXPECT_EQ(kiv_patchline_test_handles(t), 0);
    kiv_patchline_test_free(t);
}

TEST_F(Paint, BadgesComeWithHoverAndTheDisabledState)
{
    void *l = vertical_cord(2); // multichannel
    kiv_patchline_test *t = kiv_patchline_test_new(l, 1);
    EXPECT_EQ(kiv_patchline_test_infobadge(t), 0);
    kiv_patchline_test_mouseover(t, 1);
    // The number tells where the badge is: 0 for none, 2 for one in the topmost layer.
    EXPECT_EQ(kiv_patchline_test_infobadge(t), 2); // in the topmost layer
    kiv_patchline_test_mouseover(t, 0);
    EXPECT_EQ(kiv_patchline_test_infobadge(t), 0);
    // Shows the badge without the pointer being over the cord; the call with 0 takes it away
    // again.
    kiv_patchline_test_updateinfobadge(t, 1); // forced by a locked view
    EXPECT_EQ(kiv_patchline_test_infobadge(t), 2);
    kiv_patchline_test_updateinfobadge(t, 0);
    EXPECT_EQ(kiv_patchline_test_infobadge(t), 0);
    EXPECT_EQ(kiv_patchline_test_badge(t), 0);
    object_attr_setlong(l, S("disabled"), 1);
    // The attribute is set on the cord, and the component is told to look at it again through this
    // call, both when it is disabled and when it is enabled.
    kiv_patchline_test_updatebadge(t);
    EXPECT_EQ(kiv_patchline_test_badge(t), 2);
    object_attr_setlong(l, S("disabled"), 0);
    kiv_patchline_test_updatebadge(t);
    EXPECT_EQ(kiv_patchline_test_badge(t), 0);
    kiv_patchline_test_free(t);
    // a message cord shows no info badge
    freeobject(p);
    // The component above was freed before its patcher; p is cleared here so that vertical_cord
    // starts with no leftover pointer.
    p = nullptr;
    l = vertical_cord();
    t = kiv_patchline_test_new(l, 1);
    kiv_patchline_test_mouseover(t, 1);
    EXPECT_EQ(kiv_patchline_test_infobadge(t), 0);
    kiv_patchline_test_free(t);
}

TEST_F(Paint, GoldenCords)
{
    struct Case {
        // The name is also the name of the golden image, so it has to stay unique within the
        // table.
        const char *name;
        int outlet;
        bool curved, hover;
        double zoom;
    } cases[] = {
        {"cord_default_straight_z1", -1, false, false, 1},
        {"cord_default_curved_z2", -1, true, false, 2},
        {"cord_signal_curved_z1_hover", 1, true, true, 1},
        {"cord_matrix_straight_z2_hover", 3, false, true, 2},
        {"cord_multichannel_curved_z2", 2, true, false, 2},
        {"cord_texture_straight_z1", 4, false, false, 1},
    };
    const kiv_atom_long was = jpatchline_getcurved();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Writes the flag directly and does not go through jpatchline_setcurved, which would start
        // an animation and make the picture depend on the clock.
        cord_curved_state().curved = c.curved;
        source_class();
        p = from_text(document_json({rect_box("a", 20, 20, c.outlet >= 0 ? "painttest_source" : "+ 1"),
                                     rect_box("b", 80, 90, c.outlet >= 0 ? "painttest_source" : "+ 1")},
                                    {line_json("a", c.outlet >= 0 ? c.outlet : 0, "b", 0)}));
        void *l = jpatcher_get_firstline(p);
        ASSERT_NE(l, nullptr);
        kiv_jrgba grey{0.3, 0.3, 0.3, 1};
        object_attr_setcolor(p, S("patchlinecolor"), &grey);
        // The colours are fixed here for the three types that read a default, so the pictures do
        // not follow the settings in force.
        set_default(p, "default_sigplcolor", {0.9, 0.8, 0.2, 1});
        set_default(p, "default_multichannelplcolor", {0.2, 0.7, 0.3, 1});
        set_default(p, "default_matrixplcolor", {0.3, 0.4, 0.9, 1});
        kiv_patchline_test *t = kiv_patchline_test_new(l, c.zoom);
        // Hover is set before painting, so the pictures of the hover cases show the cord in that
        // state.
        kiv_patchline_test_mouseover(t, c.hover);
        int w = 0, h = 0;
        kiv_graphics_test_image *img = kiv_patchline_test_paint(t, &w, &h);
        ASSERT_NE(img, nullptr);
        EXPECT_GT(w * h, 100);
        // The surface is made from the test image and released on its own; the image is freed
        // separately after it.
        kiv_jsurface *render = kiv_graphics_test_image_surface(img);
        graphicstest::expect_golden(c.name, render);
        jgraphics_surface_destroy(render);
        kiv_graphics_test_image_free(img);
        // The component goes first, then the defaults, then the patcher that owns the cord, so
        // nothing still refers to something freed.
        kiv_patchline_test_free(t);
        forget_defaults();
        freeobject(p);
        p = nullptr;
    }
    // Puts back the setting read before the loop, since the flag is shared with the tests that
    // follow.
    cord_curved_state().curved = was;
}

} // namespace

