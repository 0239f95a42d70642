// The patcher view object without a window: its attributes, showing and
// hiding, its rectangles, the notifications it hands to its surface, the
// objects it holds, and the boxes it makes.
#include "../patcher/document_test_util.h"
#include "new_view.h"
#include "view_test_util.h"

#include <kiv/kiv_atom.h>
#include <kiv/kiv_attr.h>
#include <kiv/kiv_dictionary.h>
#include <kiv/kiv_jbox.h>
#include <kiv/kiv_linklist.h>
#include <kiv/kiv_notify.h>
#include <kiv/kiv_patcher.h>
#include <kiv/kiv_preferences.h>

#include "kiv_test_console.h"

#include <cmath>
#include <limits>

using namespace dtest;

// Gives a running count for one kind of notice, keyed as "boxnotify hidden" or "linenotify color".
// It takes no view and is not reset, so callers compare the values before and after.
extern "C" long kiv_patcherview_test_forwards(const char *notice);
// Sends the named mouse message to the view's listeners and returns how many were reached.
extern "C" int kiv_patcherview_test_mouse(void *view, const char *what);
// Start 1 begins a move and 2 a resize of the selection by dx and dy, while 0 starts nothing. The
// result is the kind now running, or 0 for none.
extern "C" int kiv_patcherview_test_transform(void *view, int start, double dx, double dy);

namespace {

using vtest::new_view;

// Keeps a missing symbol apart from an empty one: the first reads "(none)", the second "", which
// the title test expects for a locked view.
std::string sym_attr(void *o, const char *name)
{
    kiv_symbol *s = object_attr_getsym(o, S(name));
    return s ? s->name : "(none)";
}

std::vector<double> rect_attr(void *o, const char *name)
{
    return vtest::numbers(o, name);
}

// Sends exactly as many numbers as it is given, so a test can pass a list that is too short. The
// result is the setter's error, 0 when the value was taken.
kiv_err set_numbers(void *o, const char *name, std::vector<double> v)
{
    std::vector<kiv_atom> a(v.size());
    for (size_t i = 0; i < v.size(); i++)
        atom_setfloat(&a[i], v[i]);
    return object_attr_setvalueof(o, S(name), kiv_atom_long(a.size()), a.data());
}

// Keeps each patcher a test opens and frees them at the end. Most tests leave their views alone,
// since a patcher frees its views along with itself.
struct View : DocTest {
    std::vector<void *> patchers;
    void TearDown() override
    {
        // A test may have freed its patcher already. The pointer is still in the list, so it has
        // to be checked before it is freed.
        for (void *p : patchers)
            if (!object_isnogood(p))
                freeobject(p);
    }
    void *open(const std::vector<std::string> &boxes, const std::string &extra = "")
    {
        void *p = from_text(document_json(boxes, {}, extra));
        // Kept in the order of opening, so a test that passes the result straight on can still
        // reach its document as patchers[0].
        patchers.push_back(p);
        return p;
    }
};

TEST_F(View, TheTitleFollowsTheLockTheBoxAndTheName)
{
    void *top = open({});
    void *v = new_view(top);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(sym_attr(v, "title"), "sub patch");
    // For a patcher that is in no box, the title is empty while the view is locked, but
    // presentation brings it back even though the lock stays on.
    patcherview_set_locked(v, 1);
    EXPECT_EQ(sym_attr(v, "title"), "");
    object_attr_setchar(v, S("presentation"), 1);
    EXPECT_EQ(sym_attr(v, "title"), "sub patch");

    struct Case {
        const char *text;
        const char *title;
    } cases[] = {{"p foo", "[foo]"}, {"p", "[sub patch]"}};
    for (const Case &c : cases) {
        void *outer = open({box_json("obj-1", c.text, 20, 20)});
        // The object inside a "p" box is itself a patcher. Its title is the name after "p" in
        // brackets, or "[sub patch]" without one, and the lock does not change it.
        void *inner = jbox_get_object(box(outer, "obj-1"));
        ASSERT_TRUE(jpatcher_is_patcher(inner)) << c.text;
        void *iv = new_view(inner);
        EXPECT_EQ(sym_attr(iv, "title"), c.title) << c.text;
        patcherview_set_locked(iv, 1);
        EXPECT_EQ(sym_attr(iv, "title"), c.title) << c.text << " locked";
    }
}

TEST_F(View, LockedIsSetOnlyThroughTheAccessor)
{
    void *v = new_view(open({}));
    // Setting the attribute leaves the view unlocked. Code that wants to lock a view has to call
    // patcherview_set_locked.
    object_attr_setchar(v, S("locked"), 1);
    EXPECT_EQ(patcherview_get_locked(v), 0);
    EXPECT_EQ(patcherview_set_locked(v, 1), 0);
    EXPECT_EQ(patcherview_get_locked(v), 1);
    patcherview_set_locked(v, 0);
    EXPECT_EQ(patcherview_get_locked(v), 0);
}

TEST_F(View, AHelpPatcherOpensWithinOneHundred)
{
    struct Case {
        const char *extra;
        std::vector<double> rect;
    } cases[] = {
        {", \"defrect\" : [ 300.0, 250.0, 200.0, 150.0 ], \"ishelpfile\" : 1", {100, 100, 200, 150}},
        {", \"defrect\" : [ 300.0, 250.0, 200.0, 150.0 ]", {300, 250, 200, 150}},
    };
    for (const Case &c : cases) {
        // The help file's corner moves from 300, 250 to 100, 100 and its size stays 200 by 150.
        // The same rectangle without the help flag is used as it stands.
        void *v = new_view(open({}, c.extra));
        EXPECT_EQ(rect_attr(v, "rect"), c.rect) << c.extra;
    }
}

TEST_F(View, RectanglesAndZoomRefuseWhatCannotBeShown)
{
    void *v = new_view(open({}));
    const std::vector<double> before = rect_attr(v, "rect");
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (const char *attr : {"rect", "windowrect", "visiblecanvasrect"}) {
        // One bad value of each sort: too few numbers, a width of zero, a negative height and a
        // coordinate that is not a number.
        EXPECT_NE(set_numbers(v, attr, {10, 10, 100}), 0) << attr;
        EXPECT_NE(set_numbers(v, attr, {10, 10, 0, 100}), 0) << attr;
        EXPECT_NE(set_numbers(v, attr, {10, 10, 100, -1}), 0) << attr;
        EXPECT_NE(set_numbers(v, attr, {10, nan, 100, 100}), 0) << attr;
    }
    // A refused rectangle must leave nothing behind, not even those of its numbers that were
    // valid.
    EXPECT_EQ(rect_attr(v, "rect"), before);
    EXPECT_NE(patcherview_set_zoomfactor(v, 0.0), 0);
    // Zero is refused too, and the zoom keeps its starting value of 1.
    EXPECT_EQ(patcherview_get_zoomfactor(v), 1.0);
}

TEST_F(View, AFitThatTheScrollBarsWouldBringBelowOneIsOne)
{
    void *v = new_view(open({box_json("obj-1", "+ 1", 20, 20)}, ", \"defrect\" : [ 0.0, 0.0, 400.0, 300.0 ]"));
    // height fits at 300 / 295, but the scroll bar takes the height below it
    ASSERT_EQ(set_numbers(v, "visiblecanvasrect", {100, 100, 100, 295}), 0);
    // The view is 400 by 300, so the width would allow 400 / 100 = 4 and the height 300 / 295,
    // about 1.017. The smaller one counts, and the room lost to a scroll bar would push it under
    // 1, where it is held.
    EXPECT_DOUBLE_EQ(patcherview_get_zoomfactor(v), 1.0);
    // a plain fit
    ASSERT_EQ(set_numbers(v, "visiblecanvasrect", {0, 0, 800, 600}), 0);
    // A fit that is below one from the start is kept: 400 / 800 and 300 / 600 both give 0.5.
    EXPECT_DOUBLE_EQ(patcherview_get_zoomfactor(v), 0.5);
}

TEST_F(View, VisibleViewsFollowVisAndInvis)
{
    void *p = open({box_json("obj-1", "+ 1", 20, 20)});
    void *v = new_view(p);
    // Making a view does not show it. The patcher counts as visible from the first "vis" on.
    EXPECT_EQ(jpatcher_hasvisibleviews(p), 0);
    object_method(v, S("vis"));
    EXPECT_EQ(jpatcher_hasvisibleviews(p), 1);
    EXPECT_EQ(patcherview_get_visible(v), 1);
    void *w = new_view(p);
    object_method(w, S("vis"));
    // Hiding one of two shown views leaves the patcher visible through the other.
    object_method(v, S("invis"));
    EXPECT_EQ(jpatcher_hasvisibleviews(p), 1);
    object_method(w, S("invis"));
    EXPECT_EQ(jpatcher_hasvisibleviews(p), 0);
    object_method(w, S("vis"));
    // A view freed while it shows has had no "invis", so freeing has to take it out of the count
    // as well.
    freeobject(w);
    EXPECT_EQ(jpatcher_hasvisibleviews(p), 0);
}

TEST_F(View, ABoxMadeWhileNoViewShowedLaysOutOnTheFirstVis)
{
    void *p = open({box_json("obj-1", "+ 1", 20, 20)});
    kiv_jbox *b = box(p, "obj-1");
    // A box read from a document waits for its layout. A new view alone does not change that; the
    // first "vis" does.
    EXPECT_TRUE(b->b_layoutstate & KIV_JBOX_LAYOUT_PENDING);
    void *v = new_view(p);
    EXPECT_TRUE(b->b_layoutstate & KIV_JBOX_LAYOUT_PENDING);
    object_method(v, S("vis"));
    EXPECT_FALSE(b->b_layoutstate & KIV_JBOX_LAYOUT_PENDING);
    void *found = nullptr;
    // The lookup gives an error here, so after the layout the box holds nothing under this name.
    EXPECT_NE(object_obex_lookup(b, S("boxtextinfo"), &found), 0);
}

TEST_F(View, EachBoxAndCordNoticeReachesTheSurfaceOnce)
{
    void *p = open({box_json("obj-1", "+ 1", 20, 20), box_json("obj-2", "+ 1", 20, 80)});
    // The view is needed to receive the notices, though its pointer is not kept. The last part of
    // the test fetches it again from the patcher.
    new_view(p);
    void *cord = jpatcher_connect(p, box(p, "obj-1"), 0, box(p, "obj-2"), 0);
    ASSERT_NE(cord, nullptr);
    const char *boxsels[] = {"hidden", "canhilite", "ignoreclick", "redraw", "color", "zorder", "background",
                             "presentation", "opaque", "patching_rect", "textchanged", "annotation"};
    for (const char *sel : boxsels) {
        const std::string key = std::string("boxnotify ") + sel;
        const long before = kiv_patcherview_test_forwards(key.c_str());
        jpatcher_sendboxnotify(p, box(p, "obj-1"), S(sel));
        // The difference must be exactly 1: 0 would mean that the notice got lost, and 2 that the
        // view handed it on twice.
        EXPECT_EQ(kiv_patcherview_test_forwards(key.c_str()) - before, 1) << sel;
    }
    for (const char *sel : {"linechanged", "color", "hidden", "pulsate"}) {
        const std::string key = std::string("linenotify ") + sel;
        const long before = kiv_patcherview_test_forwards(key.c_str());
        jpatcher_sendlinenotify(p, cord, S(sel));
        EXPECT_EQ(kiv_patcherview_test_forwards(key.c_str()) - before, 1) << sel;
    }
    // a notice without its box is ignored
    const long before = kiv_patcherview_test_forwards("boxnotify hidden");
    // The message carries the selector alone, without the box that should come with it, so the
    // count must stay as it was.
    kiv_atom one;
    atom_setsym(&one, S("hidden"));
    object_method_typed(jpatcher_get_firstview(p), S("boxnotify"), 1, &one, nullptr);
    EXPECT_EQ(kiv_patcherview_test_forwards("boxnotify hidden"), before);
}

TEST_F(View, FreeingThePatcherFreesItsViews)
{
    void *p = open({});
    void *v = new_view(p);
    void *w = new_view(p);
    object_method(v, S("vis"));
    EXPECT_EQ(linklist_getsize(jpatcher_viewlist(p)), 2);
    // Views are listed in the order they were made, so w follows v.
    EXPECT_EQ(patcherview_get_nextview(v), w);
    // One view is shown and the other is not, and both must go. TearDown finds this patcher
    // already gone and passes over it.
    freeobject(p);
    EXPECT_TRUE(object_isnogood(v));
    EXPECT_TRUE(object_isnogood(w));
}

// An object that counts the mouse messages it gets.
struct Listener {
    // Has to come first, because the object functions treat a pointer to this struct as a pointer
    // to a kiv_object.
    kiv_object ob;
    long downs;
};

// One total for all listeners, which is why it goes from 2 to 3 once a single listener is left.
long g_downs = 0;

void *listener_down(Listener *, void *)
{
    g_downs++;
    return nullptr;
}

kiv_class *listener_class()
{
    static kiv_class *c = [] {
        kiv_class *k = class_new("pvtest_listener", nullptr, nullptr, sizeof(Listener), nullptr, 0);
        // The handler takes an event pointer rather than atoms, so the method is added as one that
        // cannot be called with typed arguments.
        class_addmethod(k, kmeth(listener_down), "mousedown", KIV_A_CANT, 0);
        class_register(S("nobox"), k);
        return k;
    }();
    return c;
}

TEST_F(View, HeldObjectsAreForgottenWhenFreed)
{
    void *p = open({box_json("obj-1", "+ 1", 20, 20), box_json("obj-2", "+ 1", 20, 80)});
    void *v = new_view(p);
    // the explorer target
    kiv_atom a;
    atom_setobj(&a, box(p, "obj-2"));
    object_attr_setvalueof(v, S("explorertarget"), 1, &a);
    EXPECT_EQ(object_attr_getobj(v, S("explorertarget")), box(p, "obj-2"));
    // The view holds the target without owning it, so deleting the box has to set the attribute
    // back to null instead of leaving a dead pointer.
    jpatcher_deleteobj(p, box(p, "obj-2"));
    EXPECT_EQ(object_attr_getobj(v, S("explorertarget")), nullptr);
    // A plain number is no object. It must not be stored and later read back as a pointer.
    atom_setlong(&a, 12345);
    object_attr_setvalueof(v, S("explorertarget"), 1, &a);
    EXPECT_EQ(object_attr_getobj(v, S("explorertarget")), nullptr);

    // mouse listeners
    void *l1 = object_alloc(listener_class());
    void *l2 = object_alloc(listener_class());
    EXPECT_EQ(object_method(v, S("addmouselistener"), l1), nullptr);
    EXPECT_EQ(object_method(v, S("addmouselistener"), l2), nullptr);
    // A null listener is refused with -1, while a successful call returns null.
    EXPECT_EQ(object_method(v, S("addmouselistener"), nullptr), reinterpret_cast<void *>(-1));
    g_downs = 0;
    EXPECT_EQ(kiv_patcherview_test_mouse(v, "mousedown"), 2);
    EXPECT_EQ(g_downs, 2);
    // The listener goes without being removed first. The view has to drop it by itself, or the
    // next mouse message would reach freed memory.
    freeobject(l1);
    EXPECT_EQ(kiv_patcherview_test_mouse(v, "mousedown"), 1);
    EXPECT_EQ(g_downs, 3);
    // any argument removes them all
    EXPECT_EQ(object_method(v, S("removemouselistener"), v), nullptr);
    EXPECT_EQ(kiv_patcherview_test_mouse(v, "mousedown"), 0);
    EXPECT_EQ(object_method(v, S("removemouselistener"), nullptr), reinterpret_cast<void *>(-1));
    // Removing a listener does not free it, so the test still owns this one. The other was freed
    // above.
    freeobject(l2);
}

TEST_F(View, InsertobjMakesTheBoxAtTheRectangle)
{
    void *p = open({});
    void *v = new_view(p);
    kiv_atom av[3];
    // The atoms name the box class first and then its attributes, here the text that says which
    // object goes inside the box.
    atom_setsym(&av[0], S("newobj"));
    atom_setsym(&av[1], S("@text"));
    atom_setsym(&av[2], S("receive foo"));
    kiv_rect r{40, 50, 90, 22};
    // An untyped call passes its arguments as pointers, so the number of atoms is cast to one.
    void *made = object_method(v, S("insertobj"), reinterpret_cast<void *>(3), av, &r);
    ASSERT_NE(made, nullptr);
    void *b = jpatcher_get_firstobject(p);
    ASSERT_NE(b, nullptr);
    kiv_rect got{};
    jbox_get_patching_rect(b, &got);
    EXPECT_EQ(got.x, 40);
    EXPECT_EQ(got.y, 50);
    // The box is a "newobj", but the object it holds is made from the text and has the class
    // "receive".
    EXPECT_STREQ(object_classname(jbox_get_object(b))->name, "receive");
}

} // namespace

namespace {

TEST_F(View, CreateReceiveFromASendPlacesItTwentyFiveRightAndBelow)
{
    void *p = open({box_json("obj-1", "s foo", 40, 60)});
    new_view(p);
    void *send = jbox_get_object(box(p, "obj-1"));
    ASSERT_STREQ(object_classname(send)->name, "send");
    // Item 0 of the send object's menu is the one that creates the receive.
    object_method(send, S("objectspecific_itemchosen"), reinterpret_cast<void *>(0));
    void *made = nullptr;
    // The patcher now holds the original box and the new one, so the box that is not obj-1 is the
    // one just made.
    for (void *b = jpatcher_get_firstobject(p); b; b = jbox_get_nextobject(b))
        if (b != box(p, "obj-1"))
            made = b;
    ASSERT_NE(made, nullptr);
    EXPECT_STREQ(object_classname(jbox_get_object(made))->name, "receive");
    kiv_rect got{};
    jbox_get_patching_rect(made, &got);
    // The send box is at 40, 60, and 25 more on both axes gives 65, 85.
    EXPECT_EQ(got.x, 65);
    EXPECT_EQ(got.y, 85);
}

} // namespace

#include <kiv/kiv_jgraphics.h>
#include <kiv/kiv_path.h>

#include "patcherview/patcherview_init.h"

#include <fstream>
#include <iterator>

namespace {

// Gives -1 for no surface, the same mark the tables below use for a refused image.
int width_of(kiv_jsurface *s)
{
    return s ? jgraphics_image_surface_get_width(s) : -1;
}

// The pixels per metre of a PNG file's resolution chunk (0 without one).
long png_ppm(const std::string &file)
{
    // Binary mode keeps the bytes as they are, since translated line endings would shift what
    // follows.
    std::ifstream in(file, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t at = bytes.find("pHYs");
    // The four letters of the chunk's name are followed by four bytes of horizontal resolution, so
    // eight bytes must be there from the match on.
    if (at == std::string::npos || at + 8 > bytes.size())
        return 0;
    long v = 0;
    // The highest byte comes first. For 5906 the last two are 23 and 18, and 23 * 256 + 18 = 5906.
    // The cast keeps a byte above 127 from turning negative.
    for (int i = 0; i < 4; i++)
        v = (v << 8) | (unsigned char)bytes[at + 4 + i];
    return v;
}

TEST_F(View, ImagesRefuseBadScalesAndSizesOverTheCap)
{
    void *v = new_view(open({box_json("obj-1", "+ 1", 20, 20)}));
    kiv_rect r{0, 0, 100, 50};
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        kiv_rect rect;
        double scale;
        // Also the expected result of width_of, so one comparison serves both the images made and
        // those refused.
        int width; // -1: none
    } cases[] = {
        {{0, 0, 100, 50}, 1.0, 100}, {{0, 0, 100, 50}, 2.0, 200},  {{0, 0, 100, 50}, 0.0, -1},
        {{0, 0, 100, 50}, -1.0, -1}, {{0, 0, 100, 50}, nan, -1},   {{0, 0, 0, 50}, 1.0, -1},
        {{0, nan, 100, 50}, 1.0, -1}, {{0, 0, 20000, 20000}, 300.0 / 96.0, -1},
    };
    for (const Case &c : cases) {
        kivtest::ConsoleMark mark;
        // The method takes pointers to the rectangle and the scale, so it gets copies and the
        // table stays as written.
        double scale = c.scale;
        kiv_rect rect = c.rect;
        auto *s = static_cast<kiv_jsurface *>(object_method(v, S("getzoomedimage"), &rect, &scale));
        EXPECT_EQ(width_of(s), c.width) << c.rect.width << " at " << c.scale;
        // The image belongs to the caller, who has to destroy it.
        if (s)
            jgraphics_surface_destroy(s);
        // The scale is for the image alone; the view's own zoom stays at 1, also after a refusal.
        EXPECT_DOUBLE_EQ(patcherview_get_zoomfactor(v), 1.0);
    }
    kivtest::ConsoleMark mark;
    kiv_rect huge{0, 0, 20000, 20000};
    // 300 / 96 is 3.125, so each side would be 20000 * 3.125 = 62500 pixels, far over the limit of
    // 16384 that the message names.
    double scale = 300.0 / 96.0;
    EXPECT_EQ(object_method(v, S("getzoomedimage"), &huge, &scale), nullptr);
    EXPECT_TRUE(mark.has("larger than 16384"));
    // This one takes no scale: 100 units give 100 pixels.
    auto *s = static_cast<kiv_jsurface *>(object_method(v, S("getimage"), &r));
    EXPECT_EQ(width_of(s), 100);
    jgraphics_surface_destroy(s);
}

TEST_F(View, ABoxImageLeavesZoomScrollAndSelectionAsTheyWere)
{
    void *p = open({box_json("obj-1", "+ 1", 20, 20), box_json("obj-2", "+ 1", 20, 80)});
    void *v = new_view(p);
    void *other = open({box_json("obj-1", "+ 1", 20, 20)});
    kiv_atom a;
    // The selected box is not the one to be drawn, so an image that changed the selection and left
    // it changed would be noticed.
    atom_setobj(&a, box(p, "obj-2"));
    object_attr_setvalueof(v, S("selectedboxes"), 1, &a);
    patcherview_set_zoomfactor(v, 1.5);
    // Read after the zoom is set, because the visible part of the canvas depends on it.
    const std::vector<double> visible = rect_attr(v, "visiblecanvasrect");
    for (void *b : {static_cast<void *>(box(p, "obj-1")), static_cast<void *>(box(other, "obj-1"))}) {
        kiv_rect r{0, 0, 60, 22};
        auto *s = static_cast<kiv_jsurface *>(object_method(v, S("getboximage"), b, &r));
        // The image is four times the rectangle, 60 * 4 = 240, whatever the view's zoom of 1.5. A
        // box of another patcher gives no image.
        EXPECT_EQ(width_of(s), b == static_cast<void *>(box(p, "obj-1")) ? 240 : -1);
        if (s)
            jgraphics_surface_destroy(s);
        EXPECT_DOUBLE_EQ(patcherview_get_zoomfactor(v), 1.5);
        EXPECT_EQ(rect_attr(v, "visiblecanvasrect"), visible);
        kiv_atom_long ac = 0;
        // Starting from null lets the getter allocate the atoms, which the test then has to free.
        kiv_atom *av = nullptr;
        object_attr_getvalueof(v, S("selectedboxes"), &ac, &av);
        ASSERT_EQ(ac, 1);
        EXPECT_EQ(atom_getobj(av), box(p, "obj-2"));
        sysmem_freeptr(av);
    }
}

TEST_F(View, ExportRendersAtResolutionOverNinetySixAndRecordsIt)
{
    void *v = new_view(open({box_json("obj-1", "+ 1", 20, 20)}));
    struct Case {
        kiv_atom_long dpi;
        int width;
        long ppm; // pixels per metre in the file
    } cases[] = {{150, 156, 5906}, {72, 75, 2835}, {96, 100, 3780}};
    // The width is 100 * dpi / 96 as a whole number: 150 gives 156.25, so 156, and 72 gives 75.
    // The file stores dots per metre, dpi / 0.0254 rounded: 150 gives 5905.5, so 5906.
    for (const Case &c : cases) {
        kiv_rect r{0, 0, 100, 50};
        kiv_jsurface *s = patcherview_makeexportimage(v, c.dpi, 0, nullptr, &r, 1, 0);
        EXPECT_EQ(width_of(s), c.width) << c.dpi;
        jgraphics_surface_destroy(s);
        const std::string file = folder.tmp.dir() + "/export" + std::to_string(c.dpi) + ".png";
        EXPECT_EQ(patcherview_exportimage(v, file.c_str(), c.dpi, &r), 1);
        EXPECT_EQ(png_ppm(file), c.ppm) << c.dpi;
    }
    // with no rectangle, the selected boxes' one
    kiv_atom a;
    atom_setobj(&a, box(patchers[0], "obj-1"));
    object_attr_setvalueof(v, S("selectedboxes"), 1, &a);
    // A rectangle without a size counts as none given.
    kiv_rect none{0, 0, 0, 0};
    kiv_jsurface *s = patcherview_makeexportimage(v, 96, 0, nullptr, &none, 1, 0);
    EXPECT_EQ(width_of(s), 60);
    jgraphics_surface_destroy(s);
}

TEST_F(View, ExportingAnEmptyPatcherWritesNothing)
{
    void *v = new_view(open({}));
    const std::string file = folder.tmp.dir() + "/empty.png";
    kivtest::ConsoleMark mark;
    kiv_rect r{0, 0, 100, 50};
    // The rectangle is valid, so it is the lack of boxes that makes the export return 0.
    EXPECT_EQ(patcherview_exportimage(v, file.c_str(), 96, &r), 0);
    EXPECT_TRUE(mark.has("export image: nothing to do since patcher is empty"));
    // The file cannot be opened for reading, so not even an empty one was left.
    EXPECT_FALSE(std::ifstream(file).good());
}

} // namespace

#include <kiv/kiv_jsvg.h>

namespace {

// A red square with the given side. The size tells the tests which version of the file was loaded.
std::string svg_of(int side)
{
    const std::string s = std::to_string(side);
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + s + "\" height=\"" + s + "\"><rect width=\"" + s +
           "\" height=\"" + s + "\" fill=\"red\"/></svg>";
}

TEST_F(View, TheShutdownStepEmptiesTheSvgCache)
{
    // The picture is loaded by name alone, so its folder has to be on the search path first.
    ASSERT_EQ(path_addpath(folder.id, 0, 0), 0);
    folder.write("pvtest_picture.svg", svg_of(10));
    kiv_jsvg *a = nullptr;
    jsvg_load_cached(S("pvtest_picture.svg"), &a);
    ASSERT_NE(a, nullptr);
    double w = 0, h = 0;
    jsvg_get_size(a, &w, &h);
    EXPECT_EQ(w, 10);
    // The file changes on disk while its first version is in the cache. Without this the reload
    // could not be told from a cached copy.
    folder.write("pvtest_picture.svg", svg_of(20));
    kiv_jsvg *b = nullptr;
    jsvg_load_cached(S("pvtest_picture.svg"), &b);
    EXPECT_EQ(b, a); // still the cached one
    // The pointers a and b came from the cache, so the test does not touch them after this call.
    patcherview_freeglobals();
    kiv_jsvg *c = nullptr;
    jsvg_load_cached(S("pvtest_picture.svg"), &c);
    ASSERT_NE(c, nullptr);
    jsvg_get_size(c, &w, &h);
    // 20 is the side in the rewritten file, which shows that it was read again from disk.
    EXPECT_EQ(w, 20);
    // The search path is shared by the whole program, so the folder comes off again for the tests
    // that follow.
    path_removefromsearchpath(nullptr, folder.id, 0);
}

} // namespace

// Makes a new box at a canvas point as the view would, with shift held or not. The flags it used
// are read afterwards with the function below, which reports the latest creation.
extern "C" void *kiv_patcherview_test_newobjectat(void *view, double x, double y, int shift);
extern "C" int kiv_patcherview_test_lastflags(void);

namespace {

TEST_F(View, ANewBoxAtAPointTakesItsFlagsFromMechanicsModeAndShift)
{
    // The two flag values differ by 1024. That part is there in the one row where mechanics and
    // shift are on and presentation is off; taking away either of the first two or adding
    // presentation drops it.
    struct Case {
        int mechanics, presentation, shift, flags;
    } cases[] = {{1, 0, 1, 3161}, {1, 0, 0, 2137}, {1, 1, 1, 2137}, {0, 0, 1, 2137}, {0, 1, 0, 2137}};
    for (const Case &c : cases) {
        void *p = open({});
        void *v = new_view(p);
        preferences_setlong(S("patchingmechanics"), c.mechanics);
        object_attr_setchar(v, S("presentation"), char(c.presentation));
        // The fractions are deliberate: a position rounded to whole units would fail the checks
        // below.
        void *made = kiv_patcherview_test_newobjectat(v, 30.25, 40.5, c.shift);
        EXPECT_EQ(kiv_patcherview_test_lastflags(), c.flags) << c.mechanics << c.presentation << c.shift;
        ASSERT_NE(made, nullptr);
        // Checked before the second box is made further down, since that one goes into the same
        // patcher.
        EXPECT_EQ(jpatcher_get_count(p), 1);
        EXPECT_STREQ(object_classname(jpatcher_get_firstobject(p))->name, "newobj");
        kiv_rect r{};
        jbox_get_patching_rect(jpatcher_get_firstobject(p), &r);
        // at the point, whatever rectangle the class's prototype holds
        EXPECT_DOUBLE_EQ(r.x, 30.25);
        EXPECT_DOUBLE_EQ(r.y, 40.5);
        {
            kiv_dictionary *outer = dictionary_new();
            // The same position given as text in a box dictionary, to show that creation from a
            // dictionary keeps the fractions as well.
            dictionary_appenddictionary(outer, S("box"), dictionary_sprintf("@patching_position 30.25 40.50 @kivclass newobj"));
            void *nb = newobject_fromdictionary(p, outer);
            freeobject(outer);
            kiv_rect q{};
            jbox_get_patching_rect(nb, &q);
            EXPECT_DOUBLE_EQ(q.x, 30.25);
            EXPECT_DOUBLE_EQ(q.y, 40.5);
        }
    }
    // The preference outlives the test, so it is set back for the ones that follow.
    preferences_setlong(S("patchingmechanics"), 0);
}

} // namespace

extern "C" void kiv_patcherview_test_box(void *view, void *box, int *visible, int *clicks);
// Fills seven numbers. The first four are stacking positions: the cords, the guides, the boxes and
// the background boxes. Then come whether badges show, whether the background takes clicks, and
// whether the given cord shows.
extern "C" void kiv_patcherview_test_layers(void *view, void *cord, int *out);

namespace {

TEST_F(View, TheModeSwitchTable)
{
    // obj-1 plain, obj-2 hidden, obj-3 in the presentation, obj-4 ignores
    // clicks, obj-5 a background box
    void *p = open({box_json("obj-1", "+ 1", 20, 20), box_json("obj-2", "+ 1", 20, 60, ", \"hidden\" : 1"),
                    box_json("obj-3", "+ 1", 20, 100, ", \"presentation\" : 1"),
                    box_json("obj-4", "+ 1", 20, 140, ", \"ignoreclick\" : 1"),
                    box_json("obj-5", "+ 1", 120, 20, ", \"background\" : 1")},
                   ", \"bglocked\" : 1");
    void *v = new_view(p);
    void *cord = jpatcher_connect(p, box(p, "obj-1"), 0, box(p, "obj-4"), 0);
    // This cord ends at the box that is in the presentation but starts at one that is not, so it
    // does not show there, and neither does the other cord.
    void *hidden_cord = jpatcher_connect(p, box(p, "obj-1"), 0, box(p, "obj-3"), 0);
    jpatchline_set_hidden(hidden_cord, 1);
    patcherview_set_zoomfactor(v, 1.0);
    set_numbers(v, "visiblecanvasrect", {-40, -30, 400, 300});
    // The rectangle is read back instead of reusing the numbers set, since the view may adjust
    // them to its own shape.
    const std::vector<double> start = rect_attr(v, "visiblecanvasrect");
    struct Case {
        int locked, presentation;
        int visible[5]; // obj-1 .. obj-5
        int clicks4;    // obj-4 takes clicks
        bool cordsOverBoxes;
        int badges, bgclicks, cord, hiddencord;
    } cases[] = {
        {0, 0, {1, 1, 1, 1, 1}, 1, true, 1, 0, 1, 1},
        {1, 0, {1, 0, 1, 1, 1}, 0, false, 1, 1, 1, 0},
        {0, 1, {0, 0, 1, 0, 0}, 1, true, 0, 0, 0, 0},
        {1, 1, {0, 0, 1, 0, 0}, 0, false, 0, 1, 0, 0},
    };
    // Hidden boxes and cords disappear only when locked, and presentation shows just obj-3.
    // Ignoring clicks also takes effect only when locked, so an unlocked view can still select
    // obj-4. The cords lie over the boxes while editing and under them when locked.
    for (const Case &c : cases) {
        patcherview_set_locked(v, char(c.locked));
        object_attr_setchar(v, S("presentation"), char(c.presentation));
        const std::string row = std::to_string(c.locked) + std::to_string(c.presentation);
        const char *ids[] = {"obj-1", "obj-2", "obj-3", "obj-4", "obj-5"};
        for (int i = 0; i < 5; i++) {
            // Neither -1 is an expected value, so a hook that wrote nothing would fail the checks.
            int visible = -1, clicks = -1;
            kiv_patcherview_test_box(v, box(p, ids[i]), &visible, &clicks);
            EXPECT_EQ(visible, c.visible[i]) << row << " " << ids[i];
            if (i == 3) {
                EXPECT_EQ(clicks, c.clicks4) << row;
            }
        }
        int l[7] = {};
        kiv_patcherview_test_layers(v, cord, l);
        if (c.cordsOverBoxes) {
            EXPECT_EQ(l[0] + 1, l[1]) << row; // directly behind the guides
        } else {
            EXPECT_EQ(l[0] + 1, l[2]) << row; // directly behind the boxes
            EXPECT_GT(l[0], l[3]) << row;     // over the background boxes
        }
        EXPECT_EQ(l[4], c.badges) << row;
        EXPECT_EQ(l[5], c.bgclicks) << row;
        EXPECT_EQ(l[6], c.cord) << row;
        // Overwrites the numbers of the first cord, of which the checks above are done. Only the
        // last one matters here.
        kiv_patcherview_test_layers(v, hidden_cord, l);
        EXPECT_EQ(l[6], c.hiddencord) << row;
        const std::vector<double> now = rect_attr(v, "visiblecanvasrect");
        ASSERT_EQ(now.size(), 4u);
        // The scroll position has to survive each switch of mode, give or take one unit.
        EXPECT_NEAR(now[0], start[0], 1.0) << row;
        EXPECT_NEAR(now[1], start[1], 1.0) << row;
    }
}

TEST_F(View, LockingOrPresentationEndsARunningMoveOrResizeWhereItIs)
{
    struct Row {
        const char *mode; // the switch: "locked" or "presentation"
        int start;        // 1 a move, 2 a resize
        double dx, dy;
        // The width is given as growth, not as a size: 20 means 20 wider than before, and a
        // negative value means unchanged.
        double x, w; // the box's patching x and width after the switch
    } rows[] = {
        {"locked", 1, 30, 0, 50, -1},
        {"presentation", 1, 30, 0, 50, -1},
        {"locked", 2, 20, 10, 20, +20},
        {"presentation", 2, 20, 10, 20, +20},
    };
    for (const Row &r : rows) {
        void *p = open({box_json("obj-1", "+ 1", 20, 20)});
        void *v = new_view(p);
        void *b = box(p, "obj-1");
        kiv_rect before{};
        jbox_get_patching_rect(b, &before);
        kiv_atom one;
        atom_setobj(&one, b);
        // The move or resize works on the selection, so the box has to be selected first.
        object_attr_setvalueof(v, S("selectedboxes"), 1, &one);
        const std::string row = std::string(r.mode) + " " + std::to_string(r.start);
        ASSERT_EQ(kiv_patcherview_test_transform(v, r.start, r.dx, r.dy), r.start) << row << ": running";
        if (std::string(r.mode) == "locked")
            patcherview_set_locked(v, 1);
        else
            object_attr_setchar(v, S("presentation"), 1);
        // Start 0 only asks, and 0 as the answer means that the switch itself ended the drag.
        EXPECT_EQ(kiv_patcherview_test_transform(v, 0, 0, 0), 0) << row << ": ended by the switch";
        kiv_rect after{};
        jbox_get_patching_rect(b, &after);
        // The drag is kept, not taken back: a move by 30 leaves x at 20 + 30 = 50, while a resize
        // keeps x at 20 and adds its 20 to the width.
        EXPECT_DOUBLE_EQ(after.x, r.x) << row;
        EXPECT_DOUBLE_EQ(after.width, r.w < 0 ? before.width : before.width + r.w) << row;
        freeobject(v);
    }
}

} // namespace

// Draws the view, or just its selection, and writes the colour found at each of the n points to
// argb, which needs room for n values.
extern "C" void kiv_patcherview_test_snapshot(void *view, int onlySelection, const kiv_pt *points, int n,
                                              uint32_t *argb);

namespace {

TEST_F(View, ASelectionSnapshotDropsTheRestAndRestoresHiddenStates)
{
    void *p = open({box_json("obj-1", "+ 1", 20, 20), box_json("obj-2", "+ 1", 20, 80),
                    box_json("obj-3", "+ 1", 120, 20, ", \"hidden\" : 1")});
    void *v = new_view(p);
    void *cord = jpatcher_connect(p, box(p, "obj-1"), 0, box(p, "obj-2"), 0);
    patcherview_set_locked(v, 1); // (an unlocked view shows hidden boxes)
    kiv_atom a;
    atom_setobj(&a, box(p, "obj-1"));
    object_attr_setvalueof(v, S("selectedboxes"), 1, &a);
    // The first point is inside obj-1, the second inside obj-2, and the third on empty canvas for
    // comparison.
    const kiv_pt points[] = {{22, 22}, {22, 82}, {5, 5}};
    uint32_t all[3] = {}, only[3] = {};
    kiv_patcherview_test_snapshot(v, 0, points, 3, all);
    kiv_patcherview_test_snapshot(v, 1, points, 3, only);
    EXPECT_EQ(only[0], all[0]); // the selected box
    EXPECT_NE(only[1], all[1]); // the unselected one is left out
    EXPECT_EQ(only[1], all[2]); // ... showing the background
    // The hidden states must be the same after the snapshot as before it, for the box left out as
    // well as for obj-3, which was hidden from the start.
    EXPECT_EQ(jbox_get_hidden(box(p, "obj-1")), 0);
    EXPECT_EQ(jbox_get_hidden(box(p, "obj-2")), 0);
    EXPECT_EQ(jbox_get_hidden(box(p, "obj-3")), 1);
    EXPECT_EQ(jpatchline_get_hidden(cord), 0);
    kiv_atom_long ac = 0;
    kiv_atom *av = nullptr;
    object_attr_getvalueof(v, S("selectedboxes"), &ac, &av);
    EXPECT_EQ(ac, 1);
    sysmem_freeptr(av);
}

} // namespace

namespace {

TEST_F(View, TheCentreTheSelectionAndNoViewUnderAPointOffScreen)
{
    void *p = open({box_json("obj-1", "+ 1", 20, 20), box_json("obj-2", "+ 1", 20, 80)},
                   ", \"defrect\" : [ 0.0, 0.0, 400.0, 300.0 ]");
    void *v = new_view(p);
    set_numbers(v, "visiblecanvasrect", {0, 0, 400, 300});
    const std::vector<double> r = rect_attr(v, "visiblecanvasrect");
    double x = 0, y = 0;
    patcherview_visiblecentre(v, &x, &y);
    // Worked out from the rectangle the view reports, so the check holds even if the view adjusted
    // what was set.
    EXPECT_DOUBLE_EQ(x, r[0] + r[2] / 2);
    EXPECT_DOUBLE_EQ(y, r[1] + r[3] / 2);
    kiv_atom a;
    atom_setobj(&a, box(p, "obj-2"));
    object_attr_setvalueof(v, S("selectedboxes"), 1, &a);
    EXPECT_EQ(patcherview_isboxselected(v, box(p, "obj-1")), 0);
    EXPECT_EQ(patcherview_isboxselected(v, box(p, "obj-2")), 1);
    // Without a view nothing is selected, so null is a valid argument here.
    EXPECT_EQ(patcherview_isboxselected(nullptr, box(p, "obj-2")), 0);
    // no surface is on the desktop without windows
    EXPECT_EQ(patcherview_findpatcherview(10, 10), nullptr);
}

} // namespace

namespace {

TEST_F(View, TheDefaultExtensionAndEditingABoxClearsTheSelection)
{
    void *p = open({box_json("obj-1", "+ 1", 20, 20), box_json("obj-2", "+ 1", 20, 80)});
    void *v = new_view(p);
    char ext[16] = "";
    // The method writes into the caller's buffer. The seven characters and the closing zero fit
    // well within 16.
    object_method(v, S("getdefext"), ext);
    EXPECT_STREQ(ext, ".kivpat");
    kiv_atom a;
    atom_setobj(&a, box(p, "obj-2"));
    object_attr_setvalueof(v, S("selectedboxes"), 1, &a);
    EXPECT_EQ(patcherview_isboxselected(v, box(p, "obj-2")), 1);
    kiv_atom id;
    atom_setsym(&id, S("obj-1"));
    // The box to edit is named by its id and is not the selected one, so the selection of obj-2
    // has to be cleared by the edit.
    object_method_typed(v, S("begineditbox"), 1, &id, nullptr);
    EXPECT_EQ(patcherview_isboxselected(v, box(p, "obj-2")), 0);
    // Ends the edit before TearDown frees the patcher with its view.
    object_method(v, S("endeditbox"));
}

} // namespace
