// A patcher view's window paths with real "jwind"s: the temporary windows of
// the program's activation, the frame's click screen and toolbar items, the
// toolbars' refresh around transactions, the unpinned toolbars stored on
// hiding, the drawer width a display leaves, the console attachment while
// shown, the activation's extras and the rebuild mark, the close of an owned
// patcher, "refcountoverride", and bringing a tab to front.
#include "../patcher/document_test_util.h"

#include <kiv/kiv_attr.h>
#include <kiv/kiv_callforms.h>
#include <kiv/kiv_notify.h>
#include <kiv/kiv_linklist.h>
#include <kiv/kiv_qelem.h>

#include "console/kivwindow.h"
#include "graphics/input/jinput_shared.h"
#include "patcher/controller/jpatchercontroller.h"
#include "patcher/patcher_shared.h"
#include "patcherframe/frame_tabmenu.h"
#include "patcherframe/frame_testing.h"
#include "patcherview/patcherview_init.h"
#include "patcherview/patcherview_testing.h"
#include "patcherview/patcherview_window.h"
#include "patcherview/window_steps_testing.h"
#include "ui/windows/jwind.h"

#include <algorithm>
#include <functional>

using namespace dtest;

// Both counters are read as differences around an action, so what earlier tests added to them does
// not matter.
extern "C" long kiv_patcherview_test_refreshes(void);
extern "C" long kiv_patcherview_test_finds(void);

namespace {

// The atoms choose the window: a patcher alone gets a "jwind" of its own, an empty class symbol
// gets none, and a class followed by a window object shares that window. A null result means the
// view was not made, so callers check it before use.
void *make(std::vector<kiv_atom> a)
{
    return object_new_typed(S("nobox"), S("patcherview"), kiv_atom_long(a.size()), a.data());
}

kiv_atom obj(void *o)
{
    kiv_atom a;
    atom_setobj(&a, o);
    return a;
}

kiv_atom sym(const char *s)
{
    kiv_atom a;
    atom_setsym(&a, S(s));
    return a;
}

// The pointer starts as null, so a view without a window reads as null even if the call writes
// nothing.
void *holder(void *v)
{
    void *h = nullptr;
    object_method(v, S("getholder"), &h);
    return h;
}

// Widens a number to pointer size, because the untyped methods take their arguments as pointers.
void *L(long n)
{
    return reinterpret_cast<void *>(kiv_ptr_int(n));
}

// A temporary window that records what it is told, and by which view.
struct Temp {
    // The header has to stay the first field: the pointer from object_alloc is cast to this struct
    // and handed back to the object functions as an object.
    kiv_object ob;
    void *lastview;
};

// One log for all Temp objects, so the order of notices between two windows can be compared. SetUp
// empties it, since it outlives a single test.
std::vector<std::string> &temp_log()
{
    static std::vector<std::string> log;
    return log;
}

void *temp_vis(Temp *x, void *view)
{
    x->lastview = view;
    // The low 16 bits of the address identify the window: one ending in a2b4 logs as "vis 41652".
    // tag() builds the expected text with the same formula, so the two must change together.
    temp_log().push_back("vis " + std::to_string(reinterpret_cast<uintptr_t>(x) & 0xffff));
    return nullptr;
}

void *temp_invis(Temp *x, void *view)
{
    x->lastview = view;
    temp_log().push_back("invis " + std::to_string(reinterpret_cast<uintptr_t>(x) & 0xffff));
    return nullptr;
}

Temp *new_temp()
{
    // The static initialiser registers the class on the first call; later calls reuse it and just
    // allocate.
    static kiv_class *c = [] {
        kiv_class *k = class_new("wpaths_temp", nullptr, nullptr, sizeof(Temp), nullptr, 0);
        class_addmethod(k, kmeth(temp_vis), "vis", KIV_A_CANT, 0);
        class_addmethod(k, kmeth(temp_invis), "invis", KIV_A_CANT, 0);
        class_register(S("nobox"), k);
        return k;
    }();
    return static_cast<Temp *>(object_alloc(c));
}

std::string tag(void *t, const char *what)
{
    return std::string(what) + " " + std::to_string(reinterpret_cast<uintptr_t>(t) & 0xffff);
}

// Counts the refreshes that f causes, including those it merely queues. The queue is emptied
// first, so work left by the setup runs before the counter is read, and emptied again after f so
// that queued refreshes have happened when the difference is taken. Each loop repeats until
// nothing was served, because served work may queue more; work that requeues itself without end
// would hang here.
long refreshes_after(const std::function<void()> &f)
{
    while (sysqelem_service() > 0) {
    }
    const long before = kiv_patcherview_test_refreshes();
    f();
    while (sysqelem_service() > 0) {
    }
    return kiv_patcherview_test_refreshes() - before;
}

struct WindowPaths : DocTest {
    void SetUp() override
    {
        DocTest::SetUp();
        // The view class has to exist before make() can create a "patcherview" by name.
        patcherview_classinit();
        // Tests here close or free their last window, which must not end the test program.
        jwind_setdisablequitonlastwindowclosed(1);
        temp_log().clear();
    }
    // Runs also when an ASSERT left the test early, so the toolbar items, find bar and queued work
    // of one test do not reach the next.
    void TearDown() override
    {
        kiv_viewwin_test_clear();
        qelem_service();
    }
};

// Follows one list of temporary windows through adding, activation, removal and hiding. The rows
// of the table build on each other: each starts from the list the row before has left, so their
// order matters.
TEST_F(WindowPaths, TemporaryWindowsFollowTheActivationUntilTheViewHides)
{
    void *p = kivtest::new_patcher();
    void *v = make({obj(p)});
    ASSERT_NE(v, nullptr);
    object_method(v, S("vis"));
    Temp *a = new_temp(), *b = new_temp(), *gone = new_temp();
    // Taken before the free, because liveness is judged by address and serial together; an address
    // alone could belong to a newer object.
    const uint64_t gone_serial = object_serial(gone);
    object_method(v, S("addtempwindow"), a);
    object_method(v, S("addtempwindow"), b);
    object_method(v, S("addtempwindow"), gone);
    object_method(v, S("addtempwindow"), nullptr); // not an object: refused
    freeobject(gone); // its free takes it off the list
    ASSERT_FALSE(object_islive(gone, gone_serial));

    const struct Step {
        const char *name;
        std::function<void()> act;
        long active;
        std::vector<std::string> want;
    } steps[] = {
        {"both shown", [] {}, 1, {tag(a, "vis"), tag(b, "vis")}},
        {"both hidden", [] {}, 0, {tag(a, "invis"), tag(b, "invis")}},
        {"one removed", [&] { object_method(v, S("removetempwindow"), a); }, 1, {tag(b, "vis")}},
        {"the view hidden drops the list", [&] { object_method(v, S("invis")); }, 1, {}},
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.name);
        s.act();
        // Cleared after the act, so that the comparison sees what "processactive" sends and not
        // what the removal or the hiding may have sent.
        temp_log().clear();
        // 1 sends "vis" and 0 sends "invis" to each listed window in the order they were added,
        // which is why the expected vectors name a before b.
        object_method(v, S("processactive"), L(s.active));
        EXPECT_EQ(temp_log(), s.want);
    }
    EXPECT_EQ(b->lastview, v) << "told with the view";
    // the windows themselves stay; a later free reaches no list
    object_method(v, S("vis"));
    // Puts a on the list again and then frees the view first, so that the free of a has to cope
    // with a list whose view is already gone.
    object_method(v, S("addtempwindow"), a);
    freeobject(v);
    freeobject(a);
    freeobject(b);
    freeobject(p);
}

// Uses three views of one patcher: v with its own window, bare without one, and tab sharing the
// window of v. Requests go through v and tab, and the results have to be those of the one frame in
// that window.
TEST_F(WindowPaths, ClickScreensAndToolbarItemsAnswerThroughTheFrameThatShowsTheView)
{
    void *p = kivtest::new_patcher();
    void *v = make({obj(p)});
    void *bare = make({obj(p), sym("")});
    ASSERT_TRUE(v && bare);
    void *tab = make({obj(p), sym("jwind"), obj(holder(v))});
    ASSERT_NE(tab, nullptr);
    Temp *caller = new_temp();

    // the click screen: the window view's frame, also for a view sharing it
    for (void *asker : {v, tab}) {
        // Reset in each round, so the caller found in the first round cannot pass for the answer
        // of the second.
        void *who = nullptr;
        object_method(asker, S("addclickscreen"), caller, L(1), L(0), L(0), L(1));
        // The state is read through v even when tab asked, which proves that the request reached
        // the frame of the shared window.
        EXPECT_EQ(kiv_viewwin_test_clickscreen(v, &who), 1);
        EXPECT_EQ(who, caller);
        object_method(asker, S("removeclickscreen"));
        EXPECT_EQ(kiv_viewwin_test_clickscreen(v, &who), 0);
    }
    object_method(bare, S("addclickscreen"), caller, L(1), L(1), L(1), L(1));
    // -1 means there is no frame at all, as opposed to the 0 above for a frame without a click
    // screen.
    EXPECT_EQ(kiv_viewwin_test_clickscreen(bare, nullptr), -1) << "no frame, nothing to screen";

    // toolbar items by their command's name, on each side
    const struct Item {
        const char *command;
        // The side is also the bar number the queries return: 0 bottom, 1 top, 2 left, 3 right.
        int side;
    } items[] = {{"wpaths_bottom", 0}, {"wpaths_top", 1}, {"wpaths_left", 2}, {"wpaths_right", 3}};
    for (const Item &i : items)
        ASSERT_EQ(kiv_viewwin_test_toolbar_item(v, i.side, i.command, 3 + i.side, 4, 30, 26), 0);
    for (const Item &i : items) {
        SCOPED_TRACE(i.command);
        for (void *asker : {v, tab}) {
            // The outputs start at -1, which no right answer here contains as a size or bar, so a
            // query that writes nothing fails the checks. Starting at 0 would hide that for the
            // bottom bar.
            kiv_rect r{-1, -1, -1, -1}, plain{-1, -1, -1, -1}, canvas{-1, -1, -1, -1};
            kiv_atom_long bar = -1, canvasbar = -1;
            object_method(asker, S("gettoolbaritemscreenboundsandbar"), S(i.command), &r, &bar);
            object_method(asker, S("gettoolbaritemscreenbounds"), S(i.command), &plain);
            object_method(asker, S("gettoolbaritemcanvasboundsandbar"), S(i.command), &canvas, &canvasbar);
            EXPECT_EQ(bar, i.side);
            EXPECT_EQ(canvasbar, i.side);
            EXPECT_EQ(r.width, 30);
            EXPECT_EQ(r.height, 26);
            EXPECT_EQ(plain.x, r.x);
            EXPECT_EQ(plain.y, r.y);
            // both corners through "screentocanvas"
            kiv_pt a{}, z{};
            // The expected canvas size is the distance between the two converted corners, not the
            // screen size itself, so the check holds whatever zoom or scroll the conversion
            // applies. The casts to long drop fractions, so it relies on item bounds in whole
            // pixels.
            object_method(asker, S("screentocanvas"), L(long(r.x)), L(long(r.y)), &a);
            object_method(asker, S("screentocanvas"), L(long(r.x + r.width)), L(long(r.y + r.height)), &z);
            EXPECT_DOUBLE_EQ(canvas.x, a.x);
            EXPECT_DOUBLE_EQ(canvas.y, a.y);
            EXPECT_DOUBLE_EQ(canvas.width, z.x - a.x);
            EXPECT_DOUBLE_EQ(canvas.height, z.y - a.y);
        }
    }
    kiv_rect none{-1, -1, -1, -1};
    kiv_atom_long nobar = -1;
    // The unknown name has to overwrite the -1 values with zeros. Bar 0 is also the number of the
    // bottom toolbar, so a caller tells a miss by the zero width and not by the bar.
    object_method(v, S("gettoolbaritemscreenboundsandbar"), S("wpaths_nosuchitem"), &none, &nobar);
    EXPECT_EQ(none.width, 0);
    EXPECT_EQ(none.x, 0);
    EXPECT_EQ(nobar, 0) << "not found: zero";
    kiv_viewwin_test_clear();
    freeobject(tab);
    freeobject(bare);
    freeobject(v);
    freeobject(caller);
    freeobject(p);
}

// Begin and end of a transaction each refresh the four toolbars, one per side, while the view's
// own refresh comes with the end alone. The table sends both messages along two routes, "notify"
// and "patchernotify", and once through a view that shares the window.
TEST_F(WindowPaths, TransactionsRefreshTheToolbarsOfTheFrameThatShowsTheView)
{
    void *p = kivtest::new_patcher();
    void *v = make({obj(p)});
    ASSERT_NE(v, nullptr);
    void *tab = make({obj(p), sym("jwind"), obj(holder(v))});
    ASSERT_NE(tab, nullptr);
    const struct Case {
        const char *name;
        std::function<void()> send;
        int toolbars;
        long refreshes;
    } cases[] = {
        {"begin, notified", [&] { object_method(v, S("notify"), S("x"), S("begintransaction"), p, nullptr); }, 4, 0},
        {"end, notified", [&] { object_method(v, S("notify"), S("x"), S("endtransaction"), p, nullptr); }, 4, 1},
        {"begin, from the patcher",
         [&] {
             // On this route the message name travels as the argument of "patchernotify" instead
             // of as a separate symbol.
             kiv_atom a = sym("begintransaction");
             object_method_typed(v, S("patchernotify"), 1, &a, nullptr);
         },
         4, 0},
        {"end, from the patcher",
         [&] {
             kiv_atom a = sym("endtransaction");
             object_method_typed(v, S("patchernotify"), 1, &a, nullptr);
         },
         4, 1},
        {"a view sharing the window: its window's frame",
         [&] { object_method(tab, S("notify"), S("x"), S("begintransaction"), p, nullptr); }, 4, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const int before = kiv_viewwin_test_toolbar_refreshes(v);
        // The toolbar count on the next line is taken after this call has emptied the queue, so
        // toolbar refreshes that were queued are counted as well as immediate ones.
        EXPECT_EQ(refreshes_after(c.send), c.refreshes);
        EXPECT_EQ(kiv_viewwin_test_toolbar_refreshes(v) - before, c.toolbars);
    }
    // a real transaction of the controller
    void *controller = jpatcher_get_controller(p);
    ASSERT_NE(controller, nullptr);
    const int before = kiv_viewwin_test_toolbar_refreshes(v);
    newobject_sprintf(p, "@kivclass newobj @text \"+ 1\" @patching_rect 10 10 40 22");
    void *made = jpatcher_get_lastobject(p);
    ASSERT_NE(made, nullptr);
    kiv_atom target = obj(made), value;
    atom_setlong(&value, 1);
    // Changing an attribute through the controller opens and closes a transaction by itself; no
    // message is sent to the view by hand here.
    jpatchercontroller_sendsetattr(controller, 1, &target, S("hidden"), -1, 1, &value);
    while (qelem_service() > 0) {
    }
    // A lower bound, one full set of four: the count began before the box was made, so whatever
    // its creation refreshed is included.
    EXPECT_GE(kiv_viewwin_test_toolbar_refreshes(v) - before, 4) << "the controller's transaction";
    freeobject(tab);
    freeobject(v);
    freeobject(p);
}

// Two values that depend on the window's layout: the mask of unpinned toolbars, written to the
// patcher on hiding, and "drawerwidth", worked out when it is read.
TEST_F(WindowPaths, HidingStoresTheUnpinnedToolbarsAndTheDrawerWidthFollowsTheDisplay)
{
    void *p = kivtest::new_patcher();
    void *v = make({obj(p)});
    ASSERT_NE(v, nullptr);
    const struct Pins {
        const char *name;
        std::vector<int> unpinned; // sides
        // The bits do not follow the side numbers: top (side 1) is 2, bottom (side 0) is 8, and
        // left and right together are 5, the bits 4 and 1. All four add up to 15.
        long mask;
    } pins[] = {
        {"all pinned", {}, 0}, {"top", {1}, 2}, {"left and right", {2, 3}, 5}, {"bottom", {0}, 8},
        {"all four", {0, 1, 2, 3}, 15},
    };
    for (const Pins &c : pins) {
        SCOPED_TRACE(c.name);
        // Pins stay as the row before left them, so each row first pins all sides and then
        // releases its own.
        for (int side = 0; side < 4; side++)
            kiv_viewwin_test_toolbar_pin(v, side, 1);
        for (int side : c.unpinned)
            kiv_viewwin_test_toolbar_pin(v, side, 0);
        // 99 lies outside the mask's range of 0 to 15, so the row that expects 0 passes just when
        // hiding really wrote the value.
        object_attr_setlong(p, S("toolbars_unpinned_last_save"), 99);
        object_method(v, S("vis"));
        object_method(v, S("invis"));
        EXPECT_EQ(object_attr_getlong(p, S("toolbars_unpinned_last_save")), c.mask);
    }

    // the drawer width: the stored one for a window that grows, else the
    // room its display leaves right of the view, less 40
    const std::vector<kiv::graphics::DisplayArea> displays = {{{0, 0, 1280, 1024}, {0, 0, 1280, 1000}, 1.0},
                                                              {{1280, 0, 1920, 1080}, {1280, 0, 1920, 1080}, 1.0}};
    // The override gets the address of a local vector, so it is set back to null further down
    // while the vectors are still in scope.
    kiv::graphics::set_test_displays(&displays);
    void *w = holder(v);
    object_attr_setlong(v, S("drawerwidth"), 333);
    double r[4] = {0, 0, 0, 0};
    object_attr_getdouble_array(v, S("rect"), 4, r);
    const double right = r[0] + r[2];
    // The displays lie side by side: the first ends at 1280, the second at 1280 + 1920 = 3200. The
    // display is picked by the view's right edge.
    const double display_right = right < 1280 ? 1280 : 3200;
    const struct Grow {
        long hasgrow;
        // Worked example: a view ending at 900 leaves 1280 - (900 + 40) = 340, and one ending at
        // 1250 gives -10, which is held at 0.
        long want;
    } grows[] = {{1, 333}, {0, long(std::max(0.0, display_right - (right + 40)))}};
    for (const Grow &g : grows) {
        SCOPED_TRACE(g.hasgrow);
        // The flag belongs to the window, yet it changes what the view's attribute answers. The
        // stored 333 is not overwritten by the computed width, as the last check of this test
        // shows.
        object_attr_setlong(w, S("hasgrow"), g.hasgrow);
        EXPECT_EQ(object_attr_getlong(v, S("drawerwidth")), g.want);
    }
    // a display that ends within 40 of the view's right edge leaves none
    const std::vector<kiv::graphics::DisplayArea> narrow = {
        {{0, 0, right + 20, 1024}, {0, 0, right + 20, 1024}, 1.0}};
    kiv::graphics::set_test_displays(&narrow);
    // "hasgrow" is still 0 from the last row, so the width is computed: right + 20 less right + 40
    // is -20, held at 0.
    EXPECT_EQ(object_attr_getlong(v, S("drawerwidth")), 0);
    kiv::graphics::set_test_displays(nullptr);
    EXPECT_EQ(object_attr_getlong(v, S("drawerwidth")), 333) << "no display: the stored width";
    freeobject(v);
    freeobject(p);
}

// The rows are successive states of the same view. The console notifies as usual in each of them,
// and the view reacts in the rows where it was last shown.
TEST_F(WindowPaths, TheConsoleReachesTheViewOnlyWhileItShows)
{
    // The console object is shared by the whole process, so it is created just when no earlier
    // test has done so.
    if (!kivwindow_getobject()) {
        ASSERT_EQ(kivwindow_initclass(), 0);
    }
    void *console = kivwindow_getobject();
    ASSERT_NE(console, nullptr);
    void *p = kivtest::new_patcher();
    void *v = make({obj(p)});
    ASSERT_NE(v, nullptr);
    const struct Step {
        const char *name;
        const char *method;
        long refreshes; // two changes of "holds messages": one refresh queued
    } steps[] = {
        {"not shown yet", nullptr, 0},
        {"shown", "vis", 1},
        {"hidden", "invis", 0},
        {"shown again", "vis", 1},
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.name);
        if (s.method)
            object_method(v, S(s.method));
        // The row's "vis" came before this call, so a refresh queued by the showing itself is
        // served in the helper's first loop and not counted. The closing 0 sets the state back,
        // which makes the 1 of the next row a change again.
        EXPECT_EQ(refreshes_after([&] {
                      object_notify(console, S("kivwindow_updated"), L(1));
                      object_notify(console, S("kivwindow_updated"), L(0));
                  }),
                  s.refreshes);
    }
    freeobject(v); // detached with its free
    // If the view were still attached, this notice would go to freed memory.
    object_notify(console, S("kivwindow_updated"), L(0));
    freeobject(p);
}

// Three effects of "activate" in turn: the refresh of a view that shares a window, the update of
// the find results, and the value sent to "active" boxes. The patcher wires an "active" box into a
// recorder named A, so that value shows in the log, as "A:0 int 1" for activation.
TEST_F(WindowPaths, ActivationRefreshesASharedWindowsViewAndTheRebuildMarkSkipsOneActiveNotice)
{
    const std::string doc =
        document_json({box_json("obj-1", "active", 10, 10), box_json("obj-2", "dtest_rec A", 10, 60)},
                      {line_json("obj-1", 0, "obj-2", 0)});
    void *p = from_text(doc);
    ASSERT_NE(p, nullptr);
    void *v = make({obj(p)});
    ASSERT_NE(v, nullptr);
    void *tab = make({obj(p), sym("jwind"), obj(holder(v))});
    ASSERT_NE(tab, nullptr);
    const struct Turn {
        void *view;
        // The sharing view refreshes once for each turn, on as well as off, while the view the
        // window was made for refreshes in neither.
        long flag, refreshes;
    } turns[] = {{tab, 1, 1}, {tab, 0, 1}, {v, 1, 0}, {v, 0, 0}};
    for (const Turn &t : turns) {
        SCOPED_TRACE(t.view == tab ? "the view sharing the window" : "the window's own view");
        EXPECT_EQ(refreshes_after([&] { object_method(t.view, S("activate"), L(t.flag)); }), t.refreshes);
    }

    // activated with the find bar open: the find results are brought up to date
    const struct Find {
        bool bar;
        long finds;
    } finds[] = {{false, 0}, {true, 1}};
    for (const Find &f : finds) {
        SCOPED_TRACE(f.bar);
        kiv_viewwin_test_findbar(v, f.bar);
        // Emptied before the counter is read, so that work queued by changing the find bar is not
        // taken for the activation's.
        while (qelem_service() > 0) {
        }
        const long before = kiv_patcherview_test_finds();
        object_method(v, S("activate"), L(1));
        while (qelem_service() > 0) {
        }
        EXPECT_EQ(kiv_patcherview_test_finds() - before, f.finds);
        // Back to inactive, so the next row is a real change of state again.
        object_method(v, S("activate"), L(0));
    }
    // Closed so that the activations below do not also bring find results up to date.
    kiv_viewwin_test_findbar(v, 0);

    object_method(v, S("vis"));
    const struct Step {
        const char *name;
        std::function<void()> act;
        long flag;
        std::vector<std::string> want;
    } steps[] = {
        {"plain", [] {}, 1, {"A:0 int 1"}},
        {"plain off", [] {}, 0, {"A:0 int 0"}},
        {"after a rebuild",
         [&] {
             // "window exec" leaves a mark on the view, and the next "activate" uses it up without
             // telling the "active" box. The row after it sends 0 and is recorded, so the mark
             // lasts for one notice.
             kiv_atom a = sym("exec");
             object_method_typed(v, S("window"), 1, &a, nullptr);
         },
         1,
         {}},
        {"and the next one again", [] {}, 0, {"A:0 int 0"}},
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.name);
        s.act();
        // Cleared after the act, so the log holds just what this activation sends.
        rec_log().clear();
        object_method(v, S("activate"), L(s.flag));
        EXPECT_EQ(rec_log(), s.want);
    }
    freeobject(tab);
    freeobject(v);
    freeobject(p);
}

// "close" on the only view: a patcher that a box holds or an owner object
// has stays; "refcountoverride" is an edited abstraction with a count below 0.
TEST_F(WindowPaths, CloseKeepsAnOwnedPatcherAndRefcountOverrideReadsTheAbstractionCount)
{
    Temp *owner = new_temp();
    void *p = kivtest::new_patcher();
    const uint64_t serial = object_serial(p);
    object_method(p, S("setassoc"), owner);
    void *v = make({obj(p)});
    ASSERT_NE(v, nullptr);
    const uint64_t vserial = object_serial(v);
    object_method(v, S("vis"));
    object_method(v, S("close"));
    EXPECT_FALSE(object_islive(v, vserial));
    EXPECT_TRUE(object_islive(p, serial)) << "the owner's patcher stays";

    const struct Case {
        // The answer is 1 when both conditions hold: edited and a count below 0. The rows cover
        // the border at 0, a positive count, and a negative count on an unedited patcher.
        long edited, count, want;
    } cases[] = {{1, -1, 1}, {1, 0, 0}, {1, 2, 0}, {0, -1, 0}};
    void *w = make({obj(p)});
    ASSERT_NE(w, nullptr);
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.edited) + " " + std::to_string(c.count));
        object_attr_setlong(p, S("editedabstraction"), c.edited);
        object_attr_setlong(p, S("abstraction"), c.count);
        // The number comes back in the pointer return value and is cast at pointer width, not
        // dereferenced.
        EXPECT_EQ(reinterpret_cast<kiv_ptr_int>(object_method(w, S("refcountoverride"))), c.want);
    }
    freeobject(w);
    // The link is cut before the patcher is freed, and the owner goes last, so neither free meets
    // a pointer to a dead object.
    object_method(p, S("setassoc"), nullptr);
    freeobject(p);
    freeobject(owner);
}

// A window class of its own: it answers "focusonvis" as told and records
// the rectangle calls.
struct QuietWindow {
    kiv_object ob;
    // The first creation argument, borrowed and not freed by this class.
    void *view;
};

// The class methods are lambdas without captures, so what they answer and record has to live in
// globals. A test that changes this value sets it back to 1 at its end.
long g_focusonvis = 1;
std::vector<std::string> g_window_calls;
kiv_rect g_window_rect{};

// Declared ahead because the two functions need each other: the class names quiet_new as its
// constructor, and quiet_new allocates from quiet_class(). No window may be created inside the
// static initialiser, which would then enter itself again.
void *quiet_new(kiv_symbol *, kiv_atom_long ac, kiv_atom *av);

kiv_class *quiet_class()
{
    static kiv_class *c = [] {
        kiv_class *k = class_new("wpaths_window", kmeth(quiet_new), nullptr, sizeof(QuietWindow), nullptr, KIV_A_GIMME,
                                 0);
        // The leading plus turns the lambda into a plain function pointer for kmeth. Showing and
        // hiding do nothing here, so no native window appears.
        class_addmethod(k, kmeth(+[](QuietWindow *, void *) -> void * { return nullptr; }), "vis", KIV_A_CANT, 0);
        class_addmethod(k, kmeth(+[](QuietWindow *, void *) -> void * { return nullptr; }), "invis", KIV_A_CANT, 0);
        class_addmethod(k, kmeth(+[](QuietWindow *) -> void * { return L(g_focusonvis); }), "focusonvis", KIV_A_CANT,
                        0);
        class_addmethod(k, kmeth(+[](QuietWindow *, kiv_rect *r) -> void * {
                            g_window_calls.push_back("setrect");
                            g_window_rect = *r;
                            return nullptr;
                        }),
                        "setrect", KIV_A_CANT, 0);
        // The methods are not told under which name they were called, so each name gets its own
        // function with a fixed text; the first letter tells the two names apart.
        for (const char *name : {"willsetwindowrect", "didsetwindowrect"})
            class_addmethod(k, name[0] == 'w' ? kmeth(+[](QuietWindow *) -> void * {
                g_window_calls.push_back("willsetwindowrect");
                return nullptr;
            })
                                              : kmeth(+[](QuietWindow *) -> void * {
                                                    g_window_calls.push_back("didsetwindowrect");
                                                    return nullptr;
                                                }),
                            name, KIV_A_CANT, 0);
        class_register(S("nobox"), k);
        return k;
    }();
    return c;
}

void *quiet_new(kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    auto *x = static_cast<QuietWindow *>(object_alloc(quiet_class()));
    x->view = ac > 0 ? atom_getobj(av) : nullptr;
    return x;
}

// Counts the view's announcements of "visible".
struct Watcher {
    kiv_object ob;
    // Compared by address with the data of a notice. It has to be set before the watcher is
    // attached, or changes in between go uncounted.
    void *attr; // the view's "visible"
    int visible;
};

void *watcher_notify(Watcher *x, kiv_symbol *, kiv_symbol *msg, void *, void *data)
{
    // Other attributes send "attr_modified" too, so the data decides. The null check keeps a
    // notice without data from matching while attr is still null.
    if (msg == S("attr_modified") && data && data == x->attr)
        x->visible++;
    return nullptr;
}

Watcher *new_watcher()
{
    static kiv_class *c = [] {
        kiv_class *k = class_new("wpaths_watcher", nullptr, nullptr, sizeof(Watcher), nullptr, 0);
        class_addmethod(k, kmeth(watcher_notify), "notify", KIV_A_CANT, 0);
        class_register(S("nobox"), k);
        return k;
    }();
    return static_cast<Watcher *>(object_alloc(c));
}

// A window that answers "focusonvis" with 0 keeps the focus: that showing
// announces no "visible" and queues no refresh; with 1 both happen.
TEST_F(WindowPaths, AWindowThatKeepsTheFocusGetsNoVisibleAnnouncementFromTheShowing)
{
    // Registers the class; without it the name "wpaths_window" below could not be resolved.
    quiet_class();
    for (long focusonvis : {1L, 0L}) {
        SCOPED_TRACE(focusonvis);
        g_focusonvis = focusonvis;
        void *p = kivtest::new_patcher();
        void *v = make({obj(p), sym("wpaths_window")});
        ASSERT_NE(v, nullptr);
        ASSERT_TRUE(object_classname_compare(holder(v), S("wpaths_window")));
        Watcher *w = new_watcher();
        w->attr = object_attr_get(v, S("visible"));
        ASSERT_NE(w->attr, nullptr);
        object_attach_byptr_register(w, v, S("nobox"));
        // The expected number equals the answer: 1 gives one refresh and 0 gives none. Refreshes
        // left from making the view are served before counting starts.
        EXPECT_EQ(refreshes_after([&] { object_method(v, S("vis")); }), focusonvis);
        EXPECT_EQ(w->visible, int(focusonvis));
        EXPECT_EQ(patcherview_get_visible(v), 1) << "shown all the same";
        object_method(v, S("makevisible")); // no bring to front: no focus step
        freeobject(v);
        freeobject(w);
        freeobject(p);
    }
    g_focusonvis = 1;
}

// "rect" goes to the window as the frame's bounds for that content;
// "windowrect" is the window's own rectangle, between the window's two
// notices (without a native window, through the window object).
TEST_F(WindowPaths, WindowrectIsTheWindowsOwnRectangleBetweenItsTwoNotices)
{
    quiet_class();
    void *p = kivtest::new_patcher();
    void *v = make({obj(p), sym("wpaths_window")});
    ASSERT_NE(v, nullptr);
    const struct Case {
        const char *attr;
        std::vector<double> r;
        // An empty list marks input that has to be refused: three values instead of four, or a
        // width of 0. Refusal means an error result and no call to the window, not even the first
        // notice.
        std::vector<std::string> calls;
    } cases[] = {
        {"windowrect", {120, 80, 500, 400}, {"willsetwindowrect", "setrect", "didsetwindowrect"}},
        {"windowrect", {120.4, 80.6, 500, 400}, {"willsetwindowrect", "setrect", "didsetwindowrect"}},
        {"rect", {120, 80, 500, 400}, {"setrect"}},
        {"windowrect", {1, 2, 3}, {}},
        {"windowrect", {1, 2, 0, 40}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.attr) + " " + std::to_string(c.r.size()));
        g_window_calls.clear();
        g_window_rect = {};
        std::vector<kiv_atom> a(c.r.size());
        // The atom count follows the vector's length, so the short row really arrives as three
        // values.
        for (size_t i = 0; i < c.r.size(); i++)
            atom_setfloat(&a[i], c.r[i]);
        const kiv_err e = object_attr_setvalueof(v, S(c.attr), kiv_atom_long(a.size()), a.data());
        EXPECT_EQ(e != 0, c.calls.empty());
        EXPECT_EQ(g_window_calls, c.calls);
        if (!c.calls.empty()) {
            EXPECT_EQ(g_window_rect.x, 120);
            // 120.4 becomes 120 and 80.6 becomes 81, so values go to the nearest pixel and are not
            // cut off. The "rect" row arrives with unchanged numbers, as this window has no frame
            // around its content.
            EXPECT_EQ(g_window_rect.y, c.r[1] > 80.5 ? 81 : 80) << "rounded to whole pixels";
            EXPECT_EQ(g_window_rect.width, 500);
            EXPECT_EQ(g_window_rect.height, 400);
        }
    }
    freeobject(v);
    freeobject(p);
}

// The patcher's obtrusive error reaches the message bar of the frame that
// shows each view; dismissed, the bar goes.
TEST_F(WindowPaths, AnObtrusiveErrorShowsInTheMessageBarOfTheFrameThatShowsTheView)
{
    void *p = kivtest::new_patcher();
    void *v = make({obj(p)});
    ASSERT_NE(v, nullptr);
    void *tab = make({obj(p), sym("jwind"), obj(holder(v))});
    ASSERT_NE(tab, nullptr);
    object_method(v, S("vis"));
    EXPECT_EQ(kiv_viewwin_test_messagebar(v), 0);
    jpatcher_error_obtrusive(p, nullptr, "wpaths: something is wrong", nullptr, nullptr, nullptr);
    // The bar is checked after the queue has been emptied, for the error and for its dismissal
    // alike, since the change may reach the frame through queued work.
    while (qelem_service() > 0) {
    }
    EXPECT_EQ(kiv_viewwin_test_messagebar(v), 1);
    EXPECT_EQ(kiv_viewwin_test_messagebar(tab), 1) << "the window's frame";
    jpatcher_dismisserror(p);
    while (qelem_service() > 0) {
    }
    EXPECT_EQ(kiv_viewwin_test_messagebar(v), 0);
    freeobject(tab);
    freeobject(v);
    freeobject(p);
}

std::vector<void *> g_tabs;
// Ignores its argument, so every frame that asks gets the same tabs, as a copy of the vector that
// still points to the same records.
std::vector<void *> tab_list(void *) { return g_tabs; }

// A minimal tab: its two fields are published as attributes by offset, so code that reads tabs by
// attribute name needs no knowledge of this struct. The patcher is borrowed.
struct TabRecord {
    kiv_object ob;
    void *tabpatcher;
    kiv_symbol *tabname;
};

void *tab_record(void *patcher, const char *name)
{
    static kiv_class *c = [] {
        kiv_class *k = class_new("wpaths_tab", nullptr, nullptr, sizeof(TabRecord), nullptr, 0);
        class_addattr(k, attr_offset_new("tabpatcher", S("object"), 0, nullptr, nullptr,
                                         offsetof(TabRecord, tabpatcher)));
        class_addattr(k, attr_offset_new("tabname", S("symbol"), 0, nullptr, nullptr, offsetof(TabRecord, tabname)));
        class_register(S("nobox"), k);
        return k;
    }();
    auto *t = static_cast<TabRecord *>(object_alloc(c));
    t->tabpatcher = patcher;
    t->tabname = S(name);
    return t;
}

// A window with two tabs, the patcher itself and its subpatcher. Bringing a tab to front answers 0
// on success and -1 when the view is null, has no window, or is not one of the tabs; each refusal
// is tried before the success.
TEST_F(WindowPaths, BringingATabToFrontShowsTheWindowsViewAndSelectsTheTab)
{
    void *p = kivtest::new_patcher();
    void *sub = kivtest::new_patcher(p);
    void *v = make({obj(p)});
    ASSERT_NE(v, nullptr);
    void *bare = make({obj(sub), sym("")});
    EXPECT_EQ(jpatcher_bringtabtofront(v), -1) << "no tabs yet";
    EXPECT_EQ(jpatcher_bringtabtofront(bare), -1) << "no window";
    EXPECT_EQ(jpatcher_bringtabtofront(nullptr), -1);

    frame_set_tablist_seam(tab_list);
    g_tabs = {tab_record(p, "Main"), tab_record(sub, "Sub")};
    // The frame takes up the new list on this message, so the list function and g_tabs have to be
    // set before it is sent.
    kiv_atom a = sym("tabschanged");
    object_method_typed(v, S("patchernotify"), 1, &a, nullptr);
    void *current = nullptr;
    object_method(v, S("currenttabpatcherview"), &current);
    ASSERT_EQ(current, v) << "the first tab is the view's own";
    void *subview = nullptr;
    kiv_linklist *views = jpatcher_viewlist(sub);
    // The subpatcher now has two views, the windowless one made above and the one made for its
    // tab. The one that is not bare is therefore the tab's.
    for (kiv_int32 i = 0, n = linklist_getsize(views); i < n; i++)
        if (void *o = linklist_getindex(views, i); o != bare)
            subview = o;
    ASSERT_NE(subview, nullptr) << "the tab's view";
    EXPECT_EQ(jpatcher_bringtabtofront(bare), -1) << "not one of the tabs";
    ASSERT_EQ(jpatcher_bringtabtofront(subview), 0);
    object_method(v, S("currenttabpatcherview"), &current);
    EXPECT_EQ(current, subview);
    // No "vis" was sent in this test, so the showing comes from bringing the tab to front.
    EXPECT_EQ(patcherview_get_visible(v), 1) << "the window's view is shown";
    ASSERT_EQ(jpatcher_bringtabtofront(v), 0);
    object_method(v, S("currenttabpatcherview"), &current);
    EXPECT_EQ(current, v);

    // The list function goes first and g_tabs is emptied, so that nothing run by the frees below
    // can reach a record about to be freed. The copy keeps the pointers for the loop. The tab's
    // view was not made here and is not freed here.
    frame_set_tablist_seam(nullptr);
    std::vector<void *> records = g_tabs;
    g_tabs.clear();
    freeobject(bare);
    freeobject(v);
    for (void *r : records)
        freeobject(r);
    freeobject(sub);
    freeobject(p);
}

} // namespace
