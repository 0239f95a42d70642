// The patcher's hit test (candidate order, filters, each box asked once),
// the box span (boxes by id and reference, the cords among them), and the
// cord's outline path, bounds and hit test.
#include "document_test_util.h"

#include <kiv/kiv_jgraphics.h>
#include <kiv/kiv_linklist.h>
#include <kiv/kiv_sysmem.h>

#include "boxes/box_hittest.h"
#include "patcher/cords/cord_private.h"
#include "patcher/patcher_geometry.h"

#include <cmath>
#include <map>

using namespace dtest;

namespace {

// A view: locked, presentation, and the cord notifications it was sent.
struct GView {
    kiv_object ob;
    void *patcher;
    unsigned char locked, presentation;
    std::vector<std::string> *log;
};

// Serves the three notify messages alike, so a logged line starts with the name of the message
// that arrived. A first argument that is a symbol follows after a space; a first argument of
// another type is left out.
void *gview_notify(GView *v, kiv_symbol *s, kiv_atom_long ac, kiv_atom *av)
{
    std::string line = s->name;
    if (ac > 0 && av[0].type == KIV_A_SYM)
        line += std::string(" ") + av[0].w.s->name;
    v->log->push_back(line);
    return nullptr;
}

// Takes the view out of the patcher's view list, so that the list keeps no pointer to a freed
// view. The list is reached only while the patcher is still a good object.
void gview_free(GView *v)
{
    if (v->patcher && !object_isnogood(v->patcher))
        linklist_chuckobject(jpatcher_viewlist(v->patcher), v);
    // The log is a plain pointer because object_alloc runs no C++ constructor; make_view creates
    // the vector and this is its one delete.
    delete v->log;
}

kiv_class *gview_class()
{
    // A function-local static, so the class is built and registered on the first call and later
    // calls return the same pointer.
    static kiv_class *c = [] {
        kiv_class *k = class_new("geotest_view", nullptr, kmeth(gview_free), sizeof(GView), nullptr, 0);
        // The attributes read straight from the struct's fields, so a test changes what the view
        // reports by writing view->locked or view->presentation, with no setter call.
        class_addattr(k, attr_offset_new("patcher", S("object"), 0, nullptr, nullptr, offsetof(GView, patcher)));
        class_addattr(k, attr_offset_new("locked", S("char"), 0, nullptr, nullptr, offsetof(GView, locked)));
        class_addattr(k,
                      attr_offset_new("presentation", S("char"), 0, nullptr, nullptr, offsetof(GView, presentation)));
        class_addmethod(k, kmeth(gview_notify), "linenotify", KIV_A_GIMME, 0);
        class_addmethod(k, kmeth(gview_notify), "patchernotify", KIV_A_GIMME, 0);
        class_addmethod(k, kmeth(gview_notify), "boxnotify", KIV_A_GIMME, 0);
        class_register(S("nobox"), k);
        return k;
    }();
    return c;
}

// A box record with its own rectangle.
std::string rect_box(const std::string &id, double x, double y, double w, double h, const std::string &extra = "")
{
    char r[160];
    // %g writes at most six significant digits, so coordinates that need more would be rounded in
    // the document. Four such numbers and their separators fit well within the buffer.
    std::snprintf(r, sizeof r, "%g, %g, %g, %g", x, y, w, h);
    // The extra text lands right after the value of "text", so it has to bring its own leading
    // comma, as in ", \"presentation\" : 1".
    return "{ \"box\" : { \"id\" : \"" + id + "\", \"kivclass\" : \"newobj\", \"patching_rect\" : [ " + r +
           " ], \"text\" : \"+ 1\"" + extra + " } }";
}

// The box hit test: records which boxes were asked, answers by box id.
struct RecordingHitTest final : kiv::boxes::BoxHitTest {
    // The ids in the order the boxes were asked; tests compare the whole vector, which checks
    // order, omissions and repeats at once.
    std::vector<std::string> asked;
    std::map<std::string, std::pair<int, int>> answers; // id: code, index
    kiv_int32 hittest(kiv_jbox *b, void *, kiv_pt *, kiv_int32, kiv_int32 *index) override
    {
        const std::string id = jbox_get_id(b)->name;
        asked.push_back(id);
        // A box without an entry answers code 0 and index 0, which counts as a miss and sends the
        // search on to the next candidate.
        auto it = answers.find(id);
        *index = it == answers.end() ? 0 : it->second.second;
        return it == answers.end() ? 0 : it->second.first;
    }
};

// Owns the patcher, its view and the recording hit test. A test calls load first and then
// make_view, because the view takes its patcher from p; without make_view, view stays null.
struct Geometry : DocTest {
    void *p = nullptr;
    GView *view = nullptr;
    RecordingHitTest rec;
    void SetUp() override
    {
        DocTest::SetUp();
        // This installs a pointer to a member of the fixture in shared state, so TearDown has to
        // take it out again before the fixture is destroyed.
        kiv::boxes::set_box_hittest(&rec);
    }
    void TearDown() override
    {
        kiv::boxes::set_box_hittest(nullptr);
        // The view goes before the patcher, while gview_free can still reach the patcher's view
        // list and remove itself from it.
        if (view)
            freeobject(view);
        if (p)
            freeobject(p);
        qelem_service();
    }
    void load(const std::vector<std::string> &boxes, const std::vector<std::string> &lines = {})
    {
        // ASSERT_NE leaves only this helper when it fails; the calling test carries on with a null
        // p.
        p = from_text(document_json(boxes, lines));
        ASSERT_NE(p, nullptr);
    }
    GView *make_view(bool in_list = true)
    {
        view = static_cast<GView *>(object_alloc(gview_class()));
        // The fields are filled by hand because the class has no constructor; from here on
        // gview_free owns the log.
        view->patcher = p;
        view->log = new std::vector<std::string>;
        if (in_list)
            linklist_append(jpatcher_viewlist(p), view);
        return view;
    }
    struct Hit {
        kiv_err err;
        kiv_int32 code, part;
        std::string box;
    };
    Hit hit(double x, double y)
    {
        kiv_pt pt{x, y};
        // -5 and the pointer value 1 are marks that no real answer uses, so the test can tell an
        // output left alone from one set to 0 or null.
        kiv_int32 code = -5, part = -5;
        void *b = reinterpret_cast<void *>(1);
        kiv_err e = jpatcher_hittest(p, view, &pt, &code, &b, &part);
        const bool untouched = b == reinterpret_cast<void *>(1);
        // The box is turned into text with three outcomes: "(untouched)" when the output was not
        // written, "" when it was set to null, and otherwise the box's id.
        return {e, code, part, untouched ? "(untouched)" : b ? jbox_get_id(b)->name : ""};
    }
};

TEST_F(Geometry, TheUpperOfTwoBoxesIsAskedFirstThenTheLower)
{
    load({rect_box("upper", 20, 20, 100, 40), rect_box("lower", 10, 10, 100, 40), rect_box("far", 400, 400, 20, 20)});
    make_view();
    // Both boxes contain (30, 30): upper spans 20 to 120 by 20 to 60, lower 10 to 110 by 10 to 50.
    // Upper has no answer, so its 0 must pass the question on to lower.
    rec.answers["lower"] = {2, 1};
    // (a document lists its top box first)
    ASSERT_EQ(ids_in_order(p), (std::vector<std::string>{"far", "lower", "upper"}));
    Hit h = hit(30, 30);
    EXPECT_EQ(h.err, 0);
    // "far" is missing from the list because the search ends at the first box that answers with a
    // code other than 0.
    EXPECT_EQ(rec.asked, (std::vector<std::string>{"upper", "lower"}));
    EXPECT_EQ(h.box, "lower");
    EXPECT_EQ(h.code, 2);
    EXPECT_EQ(h.part, 1);
}

TEST_F(Geometry, FilteredBoxesAreNeverAsked)
{
    struct Case {
        const char *name;
        const char *attr; // set to 1 on the box under the point
        bool bglocked, presentation_view;
    } cases[] = {
        {"ignoreclick", "ignoreclick", false, false},
        {"hidden", "hidden", false, false},
        {"background in a locked background", "background", true, false},
        {"not in presentation", nullptr, false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // "other" carries the presentation flag so that it stays a candidate in the last case too.
        // It lies 280 units right of the point, so it is asked although the point is well outside
        // it.
        load({rect_box("under", 10, 10, 50, 50), rect_box("other", 300, 10, 50, 50, ", \"presentation\" : 1")});
        make_view();
        // The presentation case has no attribute to set: there the missing flag on "under" is what
        // filters it.
        if (c.attr)
            object_attr_setlong(box(p, "under"), S(c.attr), 1);
        if (c.bglocked)
            object_attr_setlong(p, S("bglocked"), 1);
        view->presentation = c.presentation_view;
        rec.asked.clear();
        // "under" would answer 1 if it were asked, so an empty box name in the result also shows
        // that it was passed over.
        rec.answers = {{"under", {1, 0}}, {"other", {0, 0}}};
        Hit h = hit(20, 20);
        EXPECT_EQ(rec.asked, (std::vector<std::string>{"other"}));
        EXPECT_EQ(h.box, "");
        EXPECT_EQ(h.code, 0);
        // Both pointers are cleared after freeing, so the next round starts afresh and TearDown
        // does not free them a second time.
        freeobject(view);
        view = nullptr;
        freeobject(p);
        p = nullptr;
    }
}

TEST_F(Geometry, APointJustRightOfABoxReachesItAndEveryBoxIsAskedOnce)
{
    load({rect_box("a", 10, 10, 50, 20), rect_box("b", 10, 100, 50, 20), rect_box("c", 200, 10, 50, 20)});
    make_view();
    rec.answers["a"] = {7, 0};
    // Box a spans x 10 to 60 and y 10 to 30, so the point is level with it and misses it by 3
    // units. Its answer ends the search before b and c are asked.
    Hit h = hit(63, 15); // 3 units right of a
    EXPECT_EQ(h.box, "a");
    EXPECT_EQ(h.code, 7);
    EXPECT_EQ(rec.asked, (std::vector<std::string>{"a"}));

    rec.asked.clear();
    rec.answers.clear();
    // With no answers left the search runs through the candidates to the end, which shows their
    // complete order.
    h = hit(63, 15);
    EXPECT_EQ(h.box, "");
    EXPECT_EQ(h.code, 0);
    EXPECT_EQ(h.part, 0);
    // nearest first by squared distance: a (9), b (7234), c (18769)
    EXPECT_EQ(rec.asked, (std::vector<std::string>{"a", "b", "c"}));
}

TEST_F(Geometry, ANullViewOrPatcherGivesMinusOneAndLeavesTheOutputs)
{
    load({rect_box("a", 10, 10, 50, 20)});
    // No make_view has run, so hit passes the fixture's null view.
    Hit h = hit(20, 20); // no view
    EXPECT_EQ(h.err, -1);
    EXPECT_EQ(h.code, -5);
    EXPECT_EQ(h.part, -5);
    EXPECT_EQ(h.box, "(untouched)");
    EXPECT_TRUE(rec.asked.empty());
    make_view();
    kiv_pt pt{20, 20};
    EXPECT_EQ(jpatcher_hittest(nullptr, view, &pt, nullptr, nullptr, nullptr), -1);
    EXPECT_EQ(jpatcher_hittest(p, view, &pt, nullptr, nullptr, nullptr), 0); // outputs may be null
}

// ---- box span ----

kiv_rect span(void *p, void *view, std::vector<kiv_atom> names = {})
{
    // The rectangle starts at -1 so that a zero result must have been written by the call. EXPECT
    // is used because gtest's ASSERT cannot stand in a function that returns a value.
    kiv_rect r{-1, -1, -1, -1};
    EXPECT_EQ(patcherview_getcontentsrect(p, view, kiv_atom_long(names.size()), names.data(), &r), 0);
    return r;
}

void expect_rect(const kiv_rect &r, double x, double y, double w, double h)
{
    EXPECT_DOUBLE_EQ(r.x, x);
    EXPECT_DOUBLE_EQ(r.y, y);
    EXPECT_DOUBLE_EQ(r.width, w);
    EXPECT_DOUBLE_EQ(r.height, h);
}

TEST_F(Geometry, BoxSpanOfNothingIsZero)
{
    load({});
    expect_rect(span(p, nullptr), 0, 0, 0, 0);
    kiv_rect r;
    EXPECT_EQ(patcherview_getcontentsrect(nullptr, nullptr, 0, nullptr, &r), -1);
    EXPECT_EQ(patcherview_getcontentsrect(p, nullptr, 0, nullptr, nullptr), -1);
}

TEST_F(Geometry, BoxSpanIncludesACordBackToTheBoxsOwnInlet)
{
    load({rect_box("a", 10, 20, 50, 30)}, {line_json("a", 0, "a", 0)});
    make_view();
    void *l = jpatcher_get_firstline(p);
    ASSERT_NE(l, nullptr);
    kiv_rect cb{};
    ASSERT_EQ(cord_getbounds(l, &cb), 0);
    const kiv_rect r = span(p, view);
    // Box a covers 10 to 60 by 20 to 50, and the expected span is the union of that with the
    // cord's own bounds. Taking the bounds from cord_getbounds keeps the test free of fixed inlet
    // and outlet positions.
    const double left = std::min(10.0, cb.x), top = std::min(20.0, cb.y);
    const double right = std::max(60.0, cb.x + cb.width), bottom = std::max(50.0, cb.y + cb.height);
    expect_rect(r, left, top, right - left, bottom - top);
    EXPECT_LT(r.x, 10); // the cord's margin reaches past the box
    // by id, by the box itself and by reference: the same
    kiv_atom a;
    atom_setsym(&a, S("a"));
    const kiv_rect byid = span(p, view, {a});
    expect_rect(byid, r.x, r.y, r.width, r.height);
    atom_setobj(&a, box(p, "a"));
    const kiv_rect bybox = span(p, view, {a});
    expect_rect(bybox, r.x, r.y, r.width, r.height);
    kiv_dictionary *ref = jpatchercontroller_makereference(p, box(p, "a"));
    ASSERT_NE(ref, nullptr);
    atom_setobj(&a, ref);
    const kiv_rect byref = span(p, view, {a});
    expect_rect(byref, r.x, r.y, r.width, r.height);
    // The reference dictionary is freed by the test once the span has been taken.
    freeobject(ref);
    // presentation skips cords; a hidden cord in a locked view is skipped
    view->presentation = 1;
    object_attr_setlong(box(p, "a"), S("presentation"), 1);
    // The presentation rectangle has the same numbers as the patching one, so the expected span is
    // plain box a and a cord that was still counted would show as a difference.
    double pr[4] = {10, 20, 50, 30};
    object_attr_setdouble_array(box(p, "a"), S("presentation_rect"), 4, pr);
    expect_rect(span(p, view), 10, 20, 50, 30);
    view->presentation = 0;
    object_attr_setlong(l, S("hidden"), 1);
    view->locked = 1;
    expect_rect(span(p, view), 10, 20, 50, 30);
    view->locked = 0;
    // Back in an unlocked view the cord still has its hidden flag set, yet it counts again: hiding
    // takes effect in the locked view.
    expect_rect(span(p, view), r.x, r.y, r.width, r.height);
}

} // namespace

// ---- the outline path ----

namespace {

// Copies the elements of the path as it stands and frees the array the call handed out. It does
// not build a path, so callers run cord_getbounds or jpatchline_updatepath first.
std::vector<kiv_jpathelem> elems(void *l)
{
    auto *c = static_cast<kiv_jpatchline *>(l);
    kiv_jpathelem *e = nullptr;
    kiv_int32 n = jgraphics_path_getpathelems(static_cast<kiv_jpath *>(c->path), &e);
    std::vector<kiv_jpathelem> v(e, e + n);
    if (e)
        sysmem_freeptr(e);
    return v;
}

kiv_cordpoint startpoint(void *l)
{
    kiv_cordpoint s{};
    EXPECT_EQ(jpatchline_calcstartpoint(l, &s.x, &s.y), 0);
    return s;
}

kiv_cordpoint endpoint(void *l)
{
    kiv_cordpoint e{};
    EXPECT_EQ(jpatchline_calcendpoint(l, &e.x, &e.y), 0);
    return e;
}

// The cord's "hittest" answer for the rectangle: the method's result and the
// index it gave (-2 when it gave none).
std::pair<long, long> cord_hit(void *l, double x, double y, double w, double h)
{
    kiv_atom av[4], rv;
    atom_setfloat(av, x);
    atom_setfloat(av + 1, y);
    atom_setfloat(av + 2, w);
    atom_setfloat(av + 3, h);
    // The index is preset to -2, which differs from -1, the method's own answer for a miss, so a
    // method that writes nothing can be recognised.
    atom_setlong(&rv, -2);
    long r = long(kiv_ptr_int(object_method_typed(l, S("hittest"), 4, av, &rv)));
    return {r, long(atom_getlong(&rv))};
}

// Empties the point array but keeps it allocated. Writing the count directly bypasses the cord's
// own methods, so the caches are dropped here; otherwise a path built from the old points could
// still be used.
void clear_points(void *l)
{
    if (kiv_cordpoints *pts = static_cast<kiv_jpatchline *>(l)->points)
        pts->count = 0;
    jpatchline_freecaches(l);
}

// Sets the shared curved flag for a scope and puts the old value back. The initializer of "was"
// runs before the constructor's body, so it saves the flag before it is overwritten.
struct CurvedOn {
    bool was = cord_curved_state().curved;
    explicit CurvedOn(bool on) { cord_curved_state().curved = on; }
    ~CurvedOn() { cord_curved_state().curved = was; }
};

} // namespace

TEST_F(Geometry, AOneEndedCordWithoutPointsIsASinglePoint)
{
    load({rect_box("a", 20, 20, 60, 22)});
    kiv_atom av[3];
    atom_setobj(&av[0], p);
    atom_setobj(&av[1], box(p, "a"));
    atom_setlong(&av[2], 0);
    // Three arguments, the patcher, the source box and its outlet, make a cord that has no
    // destination box.
    void *l = object_new_typed(S("nobox"), S("jpatchline"), 3, av);
    ASSERT_NE(l, nullptr);
    const kiv_cordpoint s = startpoint(l);
    kiv_rect r{};
    ASSERT_EQ(cord_getbounds(l, &r), 0);
    // A coordinate loses its fraction and moves to the middle of the pixel: 31.7 becomes 31.5.
    // With margin 3 the bounds would then run from 28.5 to 34.5, a width of 6.
    const double x = std::trunc(s.x) + 0.5, y = std::trunc(s.y) + 0.5;
    expect_rect(r, x - 3, y - 3, 6, 6); // margin 3 with a box missing
    // With no second end and no points there is nowhere to go, so each element of the path must
    // sit on the start point.
    for (const kiv_jpathelem &e : elems(l)) {
        EXPECT_FLOAT_EQ(e.x1, float(x));
        EXPECT_FLOAT_EQ(e.y1, float(y));
    }
    freeobject(l);
}

TEST_F(Geometry, AConnectedStraightCordHasMarginTwoAndHalfPixelCoordinates)
{
    CurvedOn off(false);
    load({rect_box("a", 20, 20, 60, 22), rect_box("b", 20, 120, 60, 22)}, {line_json("a", 0, "b", 0)});
    void *l = jpatcher_get_firstline(p);
    const kiv_cordpoint s = startpoint(l), e = endpoint(l);
    kiv_rect r{};
    ASSERT_EQ(cord_getbounds(l, &r), 0);
    const double x0 = std::trunc(s.x) + 0.5, y0 = std::trunc(s.y) + 0.5;
    const double x1 = std::trunc(e.x) + 0.5, y1 = std::trunc(e.y) + 0.5;
    ASSERT_LT(x0, x1);
    // A margin of 2 on both sides moves the origin back by 2 and adds 4 to the width and the
    // height.
    expect_rect(r, x0 - 2, y0 - 2, x1 - x0 + 4, y1 - y0 + 4);
    std::vector<kiv_jpathelem> v = elems(l);
    ASSERT_EQ(v.size(), 2u);
    EXPECT_FLOAT_EQ(v[1].x1, float(x1));
    EXPECT_FLOAT_EQ(v[1].y1, float(y1));
    auto *c = static_cast<kiv_jpatchline *>(l);
    // The cord records how its path was built; these two fields tell which curve setting and
    // curvature the present path belongs to.
    EXPECT_EQ(c->builtcurved, 0u);
    EXPECT_DOUBLE_EQ(c->builtcurvature, 0.3);
}

TEST_F(Geometry, CurvedCordsWithMidpointsHaveCornersOfFifteenWithoutOneCurve)
{
    load({rect_box("a", 20, 20, 60, 22), rect_box("b", 220, 220, 60, 22)}, {line_json("a", 0, "b", 0)});
    void *l = jpatcher_get_firstline(p);
    const kiv_cordpoint s = startpoint(l);
    {
        CurvedOn on(true);
        jpatchline_updatepath(l);
        std::vector<kiv_jpathelem> v = elems(l);
        ASSERT_EQ(v.size(), 2u);
        EXPECT_EQ(v[0].type, KIV_JPATHELEM_MOVE_TO);
        EXPECT_EQ(v[1].type, KIV_JPATHELEM_CUBIC_TO);
    }
    // two points: a corner at (sx, 150) between a vertical and a horizontal run
    const double sx = std::trunc(s.x);
    for (auto [curved, radius] : {std::pair{true, 15.0}, {false, 3.0}}) {
        SCOPED_TRACE(curved);
        CurvedOn on(curved);
        // The midpoints are emptied before the new ones are set, so the second round does not
        // start from the points left by the first.
        object_attr_setdouble_array(l, S("midpoints"), 0, nullptr);
        double pts[4] = {sx, 150, 231, 150};
        object_attr_setdouble_array(l, S("midpoints"), 4, pts);
        jpatchline_updatepath(l);
        std::vector<kiv_jpathelem> v = elems(l);
        ASSERT_GE(v.size(), 3u);
        EXPECT_EQ(v[1].type, KIV_JPATHELEM_LINE_TO);
        // the straight run stops the corner's radius before the corner
        EXPECT_NEAR(v[1].x1, sx + 0.5, 1e-4);
        // The corner sits at y 150.5 after the half-pixel shift, so the straight run ends at 135.5
        // when curved and at 147.5 when not.
        EXPECT_NEAR(v[1].y1, 150.5 - radius, 1e-4);
    }
}

TEST_F(Geometry, AFlatCordWithoutMidpointsHalvesItsCurvature)
{
    load({rect_box("a", 20, 20, 60, 22), rect_box("b", 220, 20, 60, 22)}, {line_json("a", 0, "b", 0)});
    void *l = jpatcher_get_firstline(p);
    // move b so its inlet sits level with a's outlet
    const double dy = startpoint(l).y - endpoint(l).y;
    double r[4] = {220, 20 + dy, 60, 22};
    object_attr_setdouble_array(box(p, "b"), S("patching_rect"), 4, r);
    jpatchline_freecaches(l);
    ASSERT_DOUBLE_EQ(startpoint(l).y, endpoint(l).y);
    jpatchline_updatepath(l);
    auto *c = static_cast<kiv_jpatchline *>(l);
    EXPECT_DOUBLE_EQ(c->builtcurvature, 0.15);
    // ten pixels apart: three quarters of it
    r[1] += 10;
    object_attr_setdouble_array(box(p, "b"), S("patching_rect"), 4, r);
    jpatchline_updatepath(l);
    // This comes to 0.225: with the ends 10 apart, half of the reduction seen on the level cord is
    // gone.
    EXPECT_DOUBLE_EQ(c->builtcurvature, 0.3 - 10.0 / 40 * 0.3);
}

TEST_F(Geometry, TheCordsHitTestFindsTheSegmentThatCrossesTheRectangle)
{
    CurvedOn off(false);
    load({rect_box("a", 20, 20, 60, 22), rect_box("b", 220, 220, 60, 22)}, {line_json("a", 0, "b", 0)});
    void *l = jpatcher_get_firstline(p);
    const double sx = startpoint(l).x, ex = endpoint(l).x;
    // The points give three runs: down to y 150, across to the x of b's inlet, and down to b. They
    // are numbered 0, 1 and 2 in the cases.
    double pts[4] = {sx, 150, ex, 150};
    object_attr_setdouble_array(l, S("midpoints"), 4, pts);
    struct Case {
        const char *name;
        double x, y, w, h;
        long index;
    } cases[] = {
        {"across the first run", sx - 5, 80, 10, 10, 0},
        {"across the middle run", 120, 145, 10, 10, 1},
        {"across the last run", ex - 5, 190, 10, 10, 2},
        {"the whole cord inside, touching no side", 0, 0, 400, 400, -1},
        {"off the cord", 120, 60, 10, 10, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The method's result stays 0 for a hit and a miss alike; only the index tells them apart.
        // The case that holds the whole cord gives -1 because the rectangle's sides are what the
        // cord must cross.
        auto [r, index] = cord_hit(l, c.x, c.y, c.w, c.h);
        EXPECT_EQ(r, 0);
        EXPECT_EQ(index, c.index);
    }
    // without points the path's crossing decides
    clear_points(l);
    EXPECT_EQ(cord_hit(l, 0, 0, 5, 5).second, -1);
    const kiv_cordpoint s = startpoint(l);
    // The square is centred on the start's x and begins 2 below it, so the cord leaving the outlet
    // enters through its top side. Index 0 is the answer for a cord without points.
    EXPECT_EQ(cord_hit(l, s.x - 4, s.y + 2, 8, 8).second, 0);
    // fewer than four values: -1
    kiv_atom av[3], rv;
    for (kiv_atom &a : av)
        atom_setfloat(&a, 1);
    EXPECT_EQ(kiv_ptr_int(object_method_typed(l, S("hittest"), 3, av, &rv)), -1);
}

TEST_F(Geometry, HugeOrNonFinitePointsGiveNoPath)
{
    load({rect_box("a", 20, 20, 60, 22), rect_box("b", 220, 220, 60, 22)}, {line_json("a", 0, "b", 0)});
    void *l = jpatcher_get_firstline(p);
    for (double v : {1e300, -1e300, std::nan(""), double(INFINITY)}) {
        SCOPED_TRACE(v);
        for (bool curved : {false, true}) {
            CurvedOn on(curved);
            clear_points(l);
            jpatchline_insertmidpoint(l, -1, v, 100);
            // The second point carries the bad value in y, so both axes are covered in one path.
            jpatchline_insertmidpoint(l, -1, 150, v);
            jpatchline_updatepath(l);
            EXPECT_EQ(static_cast<kiv_jpatchline *>(l)->path, nullptr);
            // The rectangle starts at 1 to show that a failing cord_getbounds still clears it.
            kiv_rect r{1, 1, 1, 1};
            EXPECT_NE(cord_getbounds(l, &r), 0);
            expect_rect(r, 0, 0, 0, 0);
            // Here the method itself returns -1, unlike a miss on a sound cord, where it returns 0
            // and only the index is -1.
            EXPECT_EQ(cord_hit(l, 0, 0, 10, 10).first, -1);
        }
    }
    // a huge hit rectangle against a sound cord: no hit, no overflow
    clear_points(l);
    EXPECT_EQ(cord_hit(l, -1e300, -1e300, 1e300, 1e300).second, -1);
}
