// A patcher view's window paths on a real display: the window recorded in
// its native peer (also after a full-screen switch), the owner's icon on the
// window, the focus chosen on showing, and the window cases: the rectangle
// stored when the last window view hides, "okclose" for one of two windows
// and for the last, "close" of the only view, "closebang" into a subpatcher.
#include <gtest/gtest.h>

#include "../patcher/document_test_util.h"
#include "patcherview/patcherview_init.h"
#include "patcherview/patcherview_window.h"
#include "patcherview/window_steps_testing.h"
#include "ui/windows/jwind.h"
#include "x11_session.h"

#include <kiv/kiv_atom.h>
#include <kiv/kiv_attr.h>
#include <kiv/kiv_callforms.h>
#include <kiv/kiv_jbox.h>
#include <kiv/kiv_jgraphics.h>
#include <kiv/kiv_patcher.h>

#include <algorithm>

using namespace dtest;

namespace {

// The argument list comes in by value, since the constructor call takes a non-const atom pointer.
// The patcher goes first and an optional owner second, as in make({obj(p), obj(owner)}).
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

// The method answers through the out pointer, so h starts as null and shown() can test for a
// missing window.
void *holder(void *v)
{
    void *h = nullptr;
    object_method(v, S("getholder"), &h);
    return h;
}

// The handle comes back as a pointer-sized return value. Zero counts as no native window yet,
// which is why shown() tests it before asking the display.
unsigned long native(void *w)
{
    return reinterpret_cast<unsigned long>(object_method(w, S("getsyswind")));
}

// Shows the view and waits for its window to map.
bool shown(void *v)
{
    // A null holder makes the result false at once, because the polling below would otherwise send
    // "getsyswind" to it.
    void *w = holder(v);
    object_method(v, S("vis"));
    return w && xsession::run_until([w] { return native(w) && xsession::viewable(native(w)); });
}

// The condition never holds, so this waits out its whole limit of 200. It serves where no single
// state marks the end, or where something must be seen not to happen.
void settle()
{
    xsession::run_until([] { return false; }, 200);
}

// The object header comes first, as the object system requires. The icon belongs to the test,
// which creates it and destroys it.
struct Owner {
    kiv_object ob;
    kiv_jsurface *icon;
    int asked;
};

void *owner_geticon(Owner *x, kiv_jsurface **out)
{
    // The request is counted before the out pointer is looked at, so a call with a null pointer
    // counts as well.
    x->asked++;
    if (out)
        *out = x->icon;
    return nullptr;
}

Owner *new_owner()
{
    // The static initializer registers the class on the first call only; later calls just allocate
    // from it.
    static kiv_class *c = [] {
        kiv_class *k = class_new("wpaths_iconowner", nullptr, nullptr, sizeof(Owner), nullptr, 0);
        class_addmethod(k, kmeth(owner_geticon), "geticon", KIV_A_CANT, 0);
        class_register(S("nobox"), k);
        return k;
    }();
    return static_cast<Owner *>(object_alloc(c));
}

struct OnScreenWindowPaths : DocTest {
    void SetUp() override
    {
        DocTest::SetUp();
        // The class must be set up before make() asks for "patcherview" by name.
        patcherview_classinit();
        jwind_setdisablequitonlastwindowclosed(1);
        // A fatal failure here keeps the test body from running, so no test goes on without a
        // display.
        ASSERT_TRUE(xsession::open());
    }
};

TEST_F(OnScreenWindowPaths, TheWindowIsRecordedInItsPeerAlsoAfterAFullScreenSwitch)
{
    void *p = from_text(document_json({box_json("obj-1", "+ 1", 40, 40)}, {}));
    ASSERT_NE(p, nullptr);
    void *v = make({obj(p)});
    ASSERT_NE(v, nullptr);
    // The holder is fetched once, before the window shows, and each later check compares with this
    // same object.
    void *w = holder(v);
    ASSERT_TRUE(shown(v));
    EXPECT_EQ(kiv_viewwin_test_eventobject(v), w) << "recorded when made";
    // The switch goes on and then off again, so the record is checked after entering full screen
    // and after leaving it.
    for (long on : {1L, 0L}) {
        SCOPED_TRACE(on);
        object_method(v, S("fullscreen"), reinterpret_cast<void *>(kiv_ptr_int(on)));
        settle();
        EXPECT_EQ(kiv_viewwin_test_eventobject(v), w);
    }
    // another object, recorded by "seteventcontextparam"
    void *q = from_text(document_json({}, {}));
    void *other = make({obj(q)});
    ASSERT_TRUE(shown(other));
    void *ow = holder(other);
    object_method(v, S("seteventcontextparam"), ow);
    EXPECT_EQ(kiv_viewwin_test_eventobject(other), ow);
    freeobject(other);
    freeobject(q);
    freeobject(v);
    freeobject(p);
}

TEST_F(OnScreenWindowPaths, TheOwnersIconGoesOnTheWindow)
{
    Owner *owner = new_owner();
    // Width and height differ on purpose: a 24 by 16 icon that arrived with its sides swapped
    // would fail the size checks below.
    owner->icon = jgraphics_image_surface_create(KIV_JGRAPHICS_FORMAT_ARGB32, 24, 16);
    ASSERT_NE(owner->icon, nullptr);
    void *p = from_text(document_json({}, {}));
    void *v = make({obj(p), obj(owner)});
    ASSERT_NE(v, nullptr);
    ASSERT_TRUE(shown(v));
    settle();
    // How often the owner is asked is left open; one request is enough.
    EXPECT_GE(owner->asked, 1);
    int iw = 0, ih = 0;
    // The icon is polled for because it may reach the window after it maps. The lambda writes iw
    // and ih by reference, so the last reading is what gets compared.
    EXPECT_TRUE(xsession::run_until([&] { return xsession::icon_size(native(holder(v)), iw, ih); }, 3000));
    EXPECT_EQ(iw, 24);
    EXPECT_EQ(ih, 16);
    // The view goes before the icon and its owner, so neither is released while the view that was
    // given them still exists.
    freeobject(v);
    freeobject(p);
    jgraphics_surface_destroy(owner->icon);
    freeobject(owner);
}

TEST_F(OnScreenWindowPaths, ShowingGivesTheFocusToTheDefaultFocusBoxElseTheSurface)
{
    const struct Case {
        const char *name;
        const char *focusbox;
        // 3 belongs to the rows whose name finds a box, 1 to the rows where no box is named or
        // found.
        int want;        // kiv_viewwin_test_focus's answer
        const char *box; // the box focused, by id
    } cases[] = {
        {"no default", "", 1, nullptr},
        {"by box id", "obj-2", 3, "obj-2"},
        {"by scripting name", "second", 3, "obj-2"},
        {"a name no box has", "nosuchbox", 1, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        void *p = from_text(document_json({box_json("obj-1", "+ 1", 40, 40),
                                           box_json("obj-2", "+ 2", 40, 90, ", \"varname\" : \"second\"")},
                                          {}));
        ASSERT_NE(p, nullptr);
        // The name must be set before the view shows, since showing is what chooses the focus.
        object_attr_setsym(p, S("defaultfocusbox"), S(c.focusbox));
        void *v = make({obj(p)});
        ASSERT_NE(v, nullptr);
        ASSERT_TRUE(shown(v));
        void *box = nullptr;
        EXPECT_TRUE(xsession::run_until([&] { return kiv_viewwin_test_focus(v, &box) == c.want; }, 3000))
            << kiv_viewwin_test_focus(v, &box) << " " << kiv_viewwin_test_focusname();
        if (c.box) {
            // The "second" row must end at obj-2 too: the name is that box's "varname", not its
            // id.
            EXPECT_EQ(box, static_cast<void *>(dtest::box(p, c.box)));
        }
        freeobject(v);
        freeobject(p);
    }
}

// A temporary window of the view, told what the program's activation does.
struct Temp {
    kiv_object ob;
    // Borrowed from the test, so the vector has to outlive the object.
    std::vector<std::string> *log;
};

void *temp_vis(Temp *x, void *)
{
    // Nothing is really shown or hidden; the log keeps the calls in order, so a repeated call
    // appears as an extra entry.
    x->log->push_back("vis");
    return nullptr;
}

void *temp_invis(Temp *x, void *)
{
    x->log->push_back("invis");
    return nullptr;
}

Temp *new_temp(std::vector<std::string> *log)
{
    static kiv_class *c = [] {
        kiv_class *k = class_new("wpaths_screentemp", nullptr, nullptr, sizeof(Temp), nullptr, 0);
        class_addmethod(k, kmeth(temp_vis), "vis", KIV_A_CANT, 0);
        class_addmethod(k, kmeth(temp_invis), "invis", KIV_A_CANT, 0);
        class_register(S("nobox"), k);
        return k;
    }();
    auto *t = static_cast<Temp *>(object_alloc(c));
    t->log = log;
    return t;
}

// Shown again while a box's text is edited: editing restarts in that box,
// and no default focus box takes the focus from it.
TEST_F(OnScreenWindowPaths, ShowingAgainWhileABoxIsEditedRestartsItsEditing)
{
    void *p = from_text(document_json({box_json("obj-1", "+ 1", 40, 40), box_json("obj-2", "+ 2", 40, 90)}, {}));
    // The patcher is unlocked before its box is opened for editing.
    object_attr_setlong(p, S("locked"), 0);
    void *v = make({obj(p)});
    ASSERT_NE(v, nullptr);
    ASSERT_TRUE(shown(v));
    void *box = dtest::box(p, "obj-1");
    ASSERT_EQ(kiv_viewwin_test_edit(v, box), 0);
    // "editbox" holds the object behind the box, not the box itself, so that object is what gets
    // compared.
    void *edited = jbox_get_object(box);
    EXPECT_EQ(object_attr_getobj(v, S("editbox")), edited);
    // Set only once editing has begun, so that the second "vis" has a rival target that could take
    // the focus.
    object_attr_setsym(p, S("defaultfocusbox"), S("obj-2"));
    object_method(v, S("vis"));
    settle();
    EXPECT_EQ(object_attr_getobj(v, S("editbox")), edited) << "still edited";
    void *focused = nullptr;
    // 3 is the answer for a focused default box, as in the rows of the focus test above.
    EXPECT_NE(kiv_viewwin_test_focus(v, &focused), 3) << "not the default focus box";
    freeobject(v);
    freeobject(p);
}

TEST_F(OnScreenWindowPaths, TheTemporaryWindowsFollowTheProgramGoingToTheBackAndComingBack)
{
    void *p = from_text(document_json({}, {}));
    void *v = make({obj(p)});
    ASSERT_NE(v, nullptr);
    ASSERT_TRUE(shown(v));
    std::vector<std::string> log;
    Temp *t = new_temp(&log);
    object_method(v, S("addtempwindow"), t);
    settle();
    // Entries made while the window was being added are dropped, so what follows comes from the
    // change of focus alone.
    log.clear();
    const unsigned long foreign = xsession::foreign_window_focused();
    EXPECT_TRUE(xsession::run_until([&] { return !log.empty(); }, 3000));
    EXPECT_EQ(log, std::vector<std::string>{"invis"}) << "to the back: hidden once";
    log.clear();
    xsession::focus(native(holder(v)));
    EXPECT_TRUE(xsession::run_until([&] { return !log.empty(); }, 3000));
    // Waiting on after the first entry gives a second "vis" time to appear, which the exact
    // comparison would then catch.
    settle();
    EXPECT_EQ(log, std::vector<std::string>{"vis"}) << "to the front: shown once";
    xsession::destroy_window(foreign);
    freeobject(v);
    // The temporary window is freed after the view it was added to, and while its log still
    // exists.
    freeobject(t);
    freeobject(p);
}

// "windowrect" sets and reads the native window's own bounds.
TEST_F(OnScreenWindowPaths, WindowrectMovesAndReadsTheNativeWindow)
{
    void *p = from_text(document_json({box_json("obj-1", "+ 1", 40, 40)}, {}));
    void *v = make({obj(p)});
    ASSERT_NE(v, nullptr);
    ASSERT_TRUE(shown(v));
    settle();
    // In order x, y, width and height: the window's corner goes to 210, 160 and its size becomes
    // 520 by 380.
    double r[4] = {210, 160, 520, 380};
    ASSERT_EQ(object_attr_setdouble_array(v, S("windowrect"), 4, r), 0);
    const unsigned long x = native(holder(v));
    int ox = 0, oy = 0, gx = 0, gy = 0, gw = 0, gh = 0;
    // The move may take effect on the display only later, so the origin is polled. ox and oy keep
    // the last reading for the failure message.
    EXPECT_TRUE(xsession::run_until([&] { return xsession::screen_origin(x, ox, oy) && ox == 210 && oy == 160; }, 3000))
        << ox << ", " << oy;
    ASSERT_TRUE(xsession::geometry(x, gx, gy, gw, gh));
    EXPECT_EQ(gw, 520);
    EXPECT_EQ(gh, 380);
    double got[4] = {0, 0, 0, 0};
    object_attr_getdouble_array(v, S("windowrect"), 4, got);
    EXPECT_EQ(std::vector<double>(got, got + 4), (std::vector<double>{210, 160, 520, 380}));
    freeobject(v);
    freeobject(p);
}

TEST_F(OnScreenWindowPaths, TheWindowCasesOnScreen)
{
    // The subpatcher holds recorder S1 and the top level holds recorder P, so the log tells which
    // levels a "closebang" reached.
    const std::string s1 = patcher_json({box_json("obj-1", "dtest_rec S1", 10, 10)}, {});
    folder.write("cases.kivpat", document_json({box_json("obj-1", "p s1", 10, 60, ", \"patcher\" : " + s1),
                                                box_json("obj-2", "dtest_rec P", 10, 10)},
                                               {}));
    void *p = folder.load("cases.kivpat");
    ASSERT_NE(p, nullptr);
    // Taken while the patcher lives: after "close" the pointer alone can't tell whether the object
    // still exists.
    const uint64_t pserial = object_serial(p);
    void *a = make({obj(p)}), *b = make({obj(p)});
    ASSERT_TRUE(a && b);
    ASSERT_TRUE(shown(a));
    ASSERT_TRUE(shown(b));
    settle();

    // one of two windows: closes without asking, stores nothing on hiding,
    // and sends "closebang" into the subpatcher all the same
    short answer = -1;
    object_method(a, S("okclose"), nullptr, &answer);
    EXPECT_EQ(answer, 3);
    // A recognizable rectangle is stored first. If hiding this window wrote its own rectangle, 1,
    // 2, 3, 4 would be gone.
    const std::vector<double> marker = {1, 2, 3, 4};
    object_attr_setdouble_array(p, S("defrect"), 4, const_cast<double *>(marker.data()));
    rec_log().clear();
    // The handle is read before hiding, so the display is asked about the same window afterwards.
    const unsigned long anative = native(holder(a));
    object_method(a, S("invis"));
    EXPECT_TRUE(xsession::run_until([&] { return !xsession::viewable(anative); }, 3000)) << "its window unmaps";
    double r[4] = {0, 0, 0, 0};
    object_attr_getdouble_array(p, S("defrect"), 4, r);
    EXPECT_EQ(std::vector<double>(r, r + 4), marker);
    std::vector<std::string> got = rec_log();
    // Sorting leaves the order between the two levels out of the check.
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, (std::vector<std::string>{"P:0 closebang", "S1:0 closebang"}));
    // With this view gone, b is the patcher's last one, which the steps below depend on.
    freeobject(a);

    // the last window: asks as usual; hiding stores its rectangle, the
    // frame's top inset (its toolbar's height) added above, inside the window
    answer = -1;
    object_method(b, S("okclose"), nullptr, &answer);
    EXPECT_EQ(answer, 0);
    kiv_rect saved{};
    ASSERT_EQ(jpatcher_get_windowrect(b, &saved), 0);
    int ox = 0, oy = 0;
    ASSERT_TRUE(xsession::screen_origin(native(holder(b)), ox, oy));
    double rect[4] = {0, 0, 0, 0};
    object_attr_getdouble_array(b, S("rect"), 4, rect);
    EXPECT_GE(saved.x, ox);
    EXPECT_GE(saved.y, oy);
    // The bottom edge stays put while the top moves up. With a rect at y 100, height 300 and an
    // inset of 30, the saved rectangle has y 70 and height 330, and both end at 400.
    EXPECT_DOUBLE_EQ(saved.y + saved.height, rect[1] + rect[3]) << "the inset is added above";
    EXPECT_GE(saved.height, rect[3]);
    rec_log().clear();
    object_method(b, S("invis"));
    object_attr_getdouble_array(p, S("defrect"), 4, r);
    // The stored rectangle must equal the one read before hiding, and it replaces the marker left
    // by the first window's case.
    EXPECT_EQ(std::vector<double>(r, r + 4), (std::vector<double>{saved.x, saved.y, saved.width, saved.height}));
    EXPECT_EQ(rec_log().size(), 2u) << "closebang again";

    // "close" on the only view frees the top-level patcher
    ASSERT_TRUE(shown(b));
    const uint64_t bserial = object_serial(b);
    // Read before "close", which frees b; asking for its holder afterwards would use a freed
    // object.
    const unsigned long bnative = native(holder(b));
    object_method(b, S("close"));
    // Both objects went with "close", so the test must not free them again.
    EXPECT_FALSE(object_islive(b, bserial));
    EXPECT_FALSE(object_islive(p, pserial));
    EXPECT_TRUE(xsession::run_until([&] { return !xsession::viewable(bnative); }, 3000));
}

} // namespace
