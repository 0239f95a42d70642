// Editing by mouse without a window: the box hit test, presses that operate
// or edit a box, input sources and held keys, moves and resizes with their
// undo steps, the lasso, hover marks and the cord grips. Events are
// synthetic mouse events on the main mouse source, sent to the handlers.
#include "../patcher/document_test_util.h"

#include <kiv/kiv_atom.h>
#include <kiv/kiv_attr.h>
#include <kiv/kiv_class.h>
#include <kiv/kiv_dictionary.h>
#include <kiv/kiv_eventcontext.h>
#include <kiv/kiv_jbox.h>
#include <kiv/kiv_jmouse.h>
#include <kiv/kiv_outlet.h>
#include <kiv/kiv_patcher.h>
#include <kiv/kiv_preferences.h>
#include <kiv/kiv_usergesture.h>

#include "boxes/box_hittest.h"
#include "patcher/controller/jpatchercontroller.h"
#include "patcher/undo/undomanager.h"
#include "patcherview/patcherview_testing.h"

#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

using namespace dtest;

namespace {

// ---- a box that writes down the messages it gets ----

struct Pad {
    // The box has to be the first member: the tests get a pad as a void pointer and cast it
    // straight to kiv_jbox, so both must share one address.
    kiv_jbox box;
};

// Pads and touch boxes append one line per message, in order of arrival, so a test compares both
// the messages and their order. SetUp empties it; a test with several parts clears it in between.
std::vector<std::string> g_calls;
std::string g_freeOn; // the message after which the pad frees itself
bool g_wantsInteraction = false;

// The handlers log first and call this last, because x may be gone when it returns and must not be
// touched again.
void free_if(Pad *x, const char *what)
{
    if (g_freeOn == what) {
        // Cleared before the delete, so the trigger fires once. In the held-key test the first pad
        // frees itself on "keyup", and a later "keyup" to the other pad must not free that one
        // too.
        g_freeOn.clear();
        jpatcher_deleteobj(jbox_get_patcher(x), x);
    }
}

// Rounds to a tenth so that float noise from coordinate conversion can't break a string
// comparison: 10.04 becomes round(100.4) / 10 = 10 and prints as "10".
std::string at(const char *what, const kiv_pt *p)
{
    char b[96];
    std::snprintf(b, sizeof b, "%s %g %g", what, std::round(p->x * 10) / 10, std::round(p->y * 10) / 10);
    return b;
}

// The macro's argument names the handler, the log entry and the g_freeOn trigger at once, so the
// three can't drift apart. The point arrives relative to the box: a press at 110, 110 on a pad at
// 100, 100 logs "mousedown 10 10".
#define PAD_MOUSE(name)                                                                                            \
    void *pad_##name(Pad *x, void *, kiv_pt *p, kiv_atom_long)                                                     \
    {                                                                                                              \
        g_calls.push_back(at(#name, p));                                                                           \
        free_if(x, #name);                                                                                         \
        return nullptr;                                                                                            \
    }
PAD_MOUSE(mousedown)
PAD_MOUSE(mousedrag)
PAD_MOUSE(mouseup)
PAD_MOUSE(mousemove)
PAD_MOUSE(mousedragdelta)
#undef PAD_MOUSE

void *pad_wants(Pad *, void *, kiv_pt *, kiv_atom_long)
{
    // The answer travels in the returned pointer: non-null means yes, and the value itself is not
    // an address to follow.
    return g_wantsInteraction ? reinterpret_cast<void *>(1) : nullptr;
}

void *pad_wheel(Pad *, void *, kiv_pt *p, kiv_atom_long, double dx, double dy)
{
    // Position first, then the two wheel deltas, unrounded: a turn of -0.5 at 10, 10 inside the
    // box logs "mousewheel 10 10 0 -0.5".
    char b[96];
    std::snprintf(b, sizeof b, "mousewheel %g %g %g %g", p->x, p->y, dx, dy);
    g_calls.push_back(b);
    return nullptr;
}

void *pad_key(Pad *x, void *, kiv_atom_long code, kiv_atom_long, kiv_atom_long)
{
    // The code is logged as a number, so pressing 'a' gives "key 97" and letting it go gives
    // "keyup 97".
    g_calls.push_back("key " + std::to_string(code));
    free_if(x, "key");
    return nullptr;
}

void *pad_keyup(Pad *x, void *, kiv_atom_long code, kiv_atom_long, kiv_atom_long)
{
    g_calls.push_back("keyup " + std::to_string(code));
    free_if(x, "keyup");
    return nullptr;
}

void *pad_focus(Pad *, void *)
{
    g_calls.push_back("focusgained");
    return nullptr;
}

void *pad_blur(Pad *, void *)
{
    g_calls.push_back("focuslost");
    return nullptr;
}

// Declared ahead because pad_class() registers the address of pad_new, while pad_new calls
// pad_class() to allocate.
void *pad_new(kiv_symbol *, kiv_atom_long ac, kiv_atom *av);

// Serves the touch class too, which is allocated with the same Pad struct.
void pad_free(Pad *x)
{
    jbox_free(&x->box);
}

kiv_class *pad_class()
{
    // A function-local static runs the lambda on the first call alone, so the class is registered
    // once per process however many tests call this. Method changes made to it by a test therefore
    // outlive that test.
    static kiv_class *c = [] {
        kiv_class *k = class_new("mtest_pad", kmeth(pad_new), kmeth(pad_free), sizeof(Pad), nullptr, KIV_A_GIMME, 0);
        k->c_flags |= KIV_CLASS_DICTIONARY;
        // The colour option matters to the selection colour test, which gives a pad a "color" in
        // its JSON and reads it back.
        jbox_initclass(k, KIV_JBOX_OPT_FONTATTR | KIV_JBOX_OPT_COLOR);
        class_addmethod(k, kmeth(pad_mousedown), "mousedown", KIV_A_CANT, 0);
        class_addmethod(k, kmeth(pad_mousedrag), "mousedrag", KIV_A_CANT, 0);
        class_addmethod(k, kmeth(pad_mouseup), "mouseup", KIV_A_CANT, 0);
        class_addmethod(k, kmeth(pad_mousemove), "mousemove", KIV_A_CANT, 0);
        class_addmethod(k, kmeth(pad_mousedragdelta), "mousedragdelta", KIV_A_CANT, 0);
        class_addmethod(k, kmeth(pad_wants), "wantsunlockedinteraction", KIV_A_CANT, 0);
        class_addmethod(k, kmeth(pad_key), "key", KIV_A_CANT, 0);
        class_addmethod(k, kmeth(pad_wheel), "mousewheel", KIV_A_CANT, 0);
        class_addmethod(k, kmeth(pad_focus), "focusgained", KIV_A_CANT, 0);
        class_addmethod(k, kmeth(pad_blur), "focuslost", KIV_A_CANT, 0);
        class_addmethod(k, kmeth(pad_keyup), "keyup", KIV_A_CANT, 0);
        class_register(S("box"), k);
        return k;
    }();
    return c;
}

// Builds a pad from the box dictionary in the document. Bad arguments are turned down before
// anything is allocated, so the early return leaks nothing. The steps then run in order: the box,
// its link back to the object, the outlet, the attributes, and the ready call last, when the box
// is complete.
void *pad_new(kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    if (ac < 1 || !atomisdictionary(av))
        return nullptr;
    auto *x = static_cast<Pad *>(object_alloc(pad_class()));
    jbox_new(&x->box, 0, ac, av);
    x->box.b_object = x;
    // Gives the pad its outlet, number 0. The autolock test aims at it and the colour test starts
    // a cord there.
    outlet_new(x, nullptr);
    attr_dictionary_process(x, reinterpret_cast<kiv_dictionary *>(atom_getobj(av)));
    jbox_ready(&x->box);
    return x;
}

// A box of a class that takes every input source (touch records).
struct TouchRecord {
    // The field order and widths are the contract with the sender: the touch handlers get a bare
    // pointer and read the record through this layout. The index names the input source, and x and
    // y are relative to the box.
    kiv_int32 type;
    int64_t index;
    double x, y;
    kiv_int32 modifiers;
    double pressure, orientation, rotation, tiltx, tilty;
};

// Logs the source index before the point, so the entries of two fingers can be told apart: source
// 4 at 320, 110 on a box at 300, 100 gives "mt_mousedown 4 20 10". The index is 64 bits wide and
// is narrowed to match %d.
#define TOUCH_MOUSE(name)                                                                                          \
    void *touch_##name(Pad *, void *, TouchRecord *t)                                                              \
    {                                                                                                              \
        char b[96];                                                                                                \
        std::snprintf(b, sizeof b, "%s %d %g %g", #name, int(t->index), t->x, t->y);                               \
        g_calls.push_back(b);                                                                                      \
        return nullptr;                                                                                            \
    }
TOUCH_MOUSE(mt_mousedown)
TOUCH_MOUSE(mt_mousedrag)
TOUCH_MOUSE(mt_mouseup)
#undef TOUCH_MOUSE

void *touch_new(kiv_symbol *, kiv_atom_long ac, kiv_atom *av);

kiv_class *touch_class()
{
    static kiv_class *c = [] {
        kiv_class *k =
            class_new("mtest_touch", kmeth(touch_new), kmeth(pad_free), sizeof(Pad), nullptr, KIV_A_GIMME, 0);
        k->c_flags |= KIV_CLASS_DICTIONARY;
        // This option sets the class apart from the pad: its presses come as touch records from
        // several sources, not from the first one alone. That is why the class has mt_ handlers
        // and no plain mouse ones.
        jbox_initclass(k, KIV_JBOX_OPT_MULTITOUCH);
        class_addmethod(k, kmeth(touch_mt_mousedown), "mt_mousedown", KIV_A_CANT, 0);
        class_addmethod(k, kmeth(touch_mt_mousedrag), "mt_mousedrag", KIV_A_CANT, 0);
        class_addmethod(k, kmeth(touch_mt_mouseup), "mt_mouseup", KIV_A_CANT, 0);
        class_register(S("box"), k);
        return k;
    }();
    return c;
}

void *touch_new(kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    if (ac < 1 || !atomisdictionary(av))
        return nullptr;
    auto *x = static_cast<Pad *>(object_alloc(touch_class()));
    jbox_new(&x->box, 0, ac, av);
    x->box.b_object = x;
    attr_dictionary_process(x, reinterpret_cast<kiv_dictionary *>(atom_getobj(av)));
    jbox_ready(&x->box);
    return x;
}

// Makes the JSON of one box for open(). The extra text is pasted in raw right after the
// patching_rect, so it must begin with its own comma, as in ", \"color\" : [ ... ]".
std::string pad_json(const std::string &id, double x, double y, double w, double h, const std::string &extra = "",
                     const char *cls = "mtest_pad")
{
    char r[128];
    std::snprintf(r, sizeof r, "%g, %g, %g, %g", x, y, w, h);
    return "{ \"box\" : { \"id\" : \"" + id + "\", \"kivclass\" : \"" + cls + "\", \"patching_rect\" : [ " + r +
           " ]" + extra + " } }";
}

std::string touch_json(const std::string &id, double x, double y)
{
    return pad_json(id, x, y, 60, 40, "", "mtest_touch");
}

// ---- a view for the hit test alone ----

struct HitView {
    // Carries the view attributes that the hit test cases vary, as plain fields a test can write
    // directly. The object header comes first, as the object system needs.
    kiv_object ob;
    char locked, presentation, autolock, interaction, target;
    double zoom;
};

void *hitview_target(HitView *v, void *)
{
    // Answers "formatpalette_istarget" from the field, so a table row can turn the format target
    // on and off without a palette.
    return v->target ? reinterpret_cast<void *>(1) : nullptr;
}

kiv_class *hitview_class()
{
    static kiv_class *c = [] {
        kiv_class *k = class_new("mtest_hitview", nullptr, nullptr, sizeof(HitView), nullptr, 0);
        // Ties an attribute name to a byte offset in HitView, so reading the attribute gives what
        // the test last stored in the field. The type name must fit the field's C++ type, since
        // the bytes are read as they lie. The names differ in places: "autolockunselected" reads
        // the field autolock.
        auto off = [&](const char *n, const char *type, std::size_t o) {
            class_addattr(k, attr_offset_new(n, gensym(type), 0, nullptr, nullptr, kiv_uint32(o)));
        };
        off("locked", "char", offsetof(HitView, locked));
        off("presentation", "char", offsetof(HitView, presentation));
        off("autolockunselected", "char", offsetof(HitView, autolock));
        off("unlockedinteraction", "char", offsetof(HitView, interaction));
        off("zoomfactor", "float64", offsetof(HitView, zoom));
        class_addmethod(k, kmeth(hitview_target), "formatpalette_istarget", KIV_A_CANT, 0);
        class_register(S("nobox"), k);
        return k;
    }();
    return c;
}

kiv_rect rect_of(void *b, const char *attr = "patching_rect")
{
    // Starts at zeros, so the result is defined even if the getter writes nothing. The same helper
    // reads "presentation_rect" and the patcher's "openrect".
    kiv_rect r{0, 0, 0, 0};
    object_attr_get_rect(b, S(attr), &r);
    return r;
}

// The centre of a pin of the box, in patcher coordinates.
kiv_pt pin_centre(void *b, long i, bool outlet)
{
    kiv_rect r{}, pin{};
    // The pin's rectangle is relative to the box, hence the box origin added below. A pin at x 5
    // and 8 wide, in a box at x 100, has its centre at 100 + 5 + 4 = 109.
    jbox_getinletoutletrect(static_cast<kiv_jbox *>(b), i, &pin, nullptr, outlet ? 1 : 0);
    r = rect_of(b);
    return {r.x + pin.x + pin.width / 2, r.y + pin.y + pin.height / 2};
}

// The fixture owns one patcher and one test surface over it. A test calls open() first, then finds
// boxes by id and sends events through the surface. Tests that loop over several documents free
// both themselves and set the pointers to null, which keeps TearDown from freeing them again.
struct Mouse : DocTest {
    void *p = nullptr;
    kiv_surface_test *s = nullptr;
    void SetUp() override
    {
        DocTest::SetUp();
        // Both classes must be registered before open(), since the documents name them in
        // "kivclass".
        pad_class();
        touch_class();
        kiv_surface_test_set_fadetime(0);
        g_calls.clear();
        g_freeOn.clear();
        g_wantsInteraction = false;
        // The preference is global to the process and the hit test table changes it, so it is put
        // back both before and after a test.
        preferences_setlong(S("prioritizepatchlines"), 0);
    }
    void TearDown() override
    {
        // The surface goes before the patcher it shows.
        kiv_surface_test_free(s);
        if (p)
            freeobject(p);
        // Modifiers and held keys set through kiv_surface_test_input belong to no surface, so
        // without the reset a Shift left down here would change the next test.
        kiv_surface_test_input_reset();
        preferences_setlong(S("prioritizepatchlines"), 0);
    }
    void open(const std::vector<std::string> &boxes, const std::vector<std::string> &lines = {}, int locked = 0,
              int presentation = 0)
    {
        p = from_text(document_json(boxes, lines));
        ASSERT_NE(p, nullptr);
        // Set before the surface is made, and to a fixed width, so pin positions do not hang on a
        // default.
        object_attr_setfloat(p, S("inlettargetwidth"), 7.0);
        s = kiv_surface_test_new(p, 600, 500, locked, presentation);
    }
    // Looks the id up again at each call and holds no pointer. It turns null once the box is
    // deleted, which is how the tests see that a box freed itself.
    void *box(const char *id) { return jpatcher_getboxbyid(p, S(id)); }
    void *view() { return kiv_surface_test_view(s); }
    void set_view(const char *attr, long v) { object_attr_setlong(view(), S(attr), v); }
    void *controller() { return jpatcher_get_controller(p); }
    std::string undo_name()
    {
        // There may be no step and so no name. A std::string can't be built from null, so that
        // case becomes an empty string.
        const char *n = undomanager_topundoname(jpatchercontroller_getundomanager(controller()));
        return n ? n : "";
    }
    long can_undo() { return long(undomanager_canundo(jpatchercontroller_getundomanager(controller()))); }
    // Reads one value of the surface's state, with i from 0 to 15. The tests use 0 for a tracked
    // press, 1 for an open undo transaction, 3 for a resize, 4 and 5 for the hovered thing and
    // cord segment, 7 for the lasso, 8 for boxes made by double click, 9 for text edits begun, 11
    // for extraction questions, 12 for group rule calls and 15 for animated scrolls.
    int state(int i)
    {
        int v[16] = {};
        kiv_surface_test_mouse_state(s, v, 16);
        return v[i];
    }
    // A whole press: down at a point, drag steps, up at the last point.
    void drag(void *b, double x0, double y0, const std::vector<kiv_pt> &steps, int mods = 0)
    {
        // The number after the box is the event: 0 down, 1 drag, 2 up, and elsewhere 3 for a move
        // without a button and 5 for leaving. The last two arguments are the click count and the
        // input source. A null box sends the event to the canvas. Points are in patcher
        // coordinates.
        kiv_surface_test_mouse(s, b, 0, x0, y0, mods, 1, 0);
        for (const kiv_pt &q : steps)
            kiv_surface_test_mouse(s, b, 1, q.x, q.y, mods, 1, 0);
        // With no steps the release falls on the press point, so drag(b, x, y, {}) is a plain
        // click.
        const kiv_pt end = steps.empty() ? kiv_pt{x0, y0} : steps.back();
        kiv_surface_test_mouse(s, b, 2, end.x, end.y, mods, 1, 0);
    }
    // Replaces the selection with the named boxes and does not add to it. The ids must exist in
    // the open document.
    void select(const std::vector<const char *> &ids)
    {
        std::vector<kiv_atom> a(ids.size());
        for (size_t i = 0; i < ids.size(); i++)
            atom_setobj(&a[i], box(ids[i]));
        kiv_surface_test_select_boxes(s, kiv_atom_long(a.size()), a.data());
    }
    // Returns the notifications as one comma-separated string. They are recorded once the test has
    // called kiv_surface_test_listen.
    std::string heard()
    {
        char b[2048];
        kiv_surface_test_heard(s, b, sizeof b);
        return b;
    }
};

// ---- the hit test ----

struct HitCase {
    // One row of the hit test table: the view's state, the point, and the expected answer. The
    // codes are 0 for a miss, 1 for a body that is operated, 2 for an inlet, 3 for an outlet, 4
    // for the grow handle and 7 for the outline or a body that is edited.
    const char *name;
    int locked, autolock, interaction, target;
    double zoom;
    int prioritize, flags;
    double dx, dy; // from the point named by where
    int where;     // 0 the body's centre, 1 inlet 0, 2 inlet 1, 3 outlet 0, 4 the box's top-left corner
    int code, index;
};

// Runs jbox_hittest against a bare HitView, so the view's state is exactly what a row says. One
// box and one view serve the whole table, and a row that forgot to set a field would inherit it
// from the row before.
TEST_F(Mouse, TheHitTestTable)
{
    open({box_json("b", "+ 1", 100, 100)});
    auto *v = static_cast<HitView *>(object_alloc(hitview_class()));
    void *b = box("b");
    const kiv_rect r = rect_of(b);
    kiv_rect in0{};
    // The inlet's rectangle is needed to aim just above the box. From the pin's centre, -(y +
    // height / 2) leads back to the box's top edge and the further -1 to one unit above it. With y
    // 0 and height 4 the offset is -3 from a centre 2 below the top.
    jbox_getinletoutletrect(static_cast<kiv_jbox *>(b), 0, &in0, nullptr, 0);
    // The rows outside the box bracket each tolerance: a format target is hit 2 units off but
    // missed at 4, and autolock reaches 5 but not 7. The high zooms aim at a pin's centre, which
    // must hit even when no tolerance is left.
    const HitCase cases[] = {
        {"unlocked body", 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 7, 0},
        {"locked body", 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0},
        {"unlocked inlet 0", 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 2, 0},
        {"unlocked inlet 1", 0, 0, 0, 0, 1, 0, 0, 0, 0, 2, 2, 1},
        {"unlocked outlet 0", 0, 0, 0, 0, 1, 0, 0, 0, 0, 3, 3, 0},
        {"locked inlet is body", 1, 0, 0, 0, 1, 0, 0, 0, 0, 1, 1, 0},
        {"unlocked interaction counts as locked", 0, 0, 1, 0, 1, 0, 0, 0, 0, 1, 1, 0},
        {"autolock, a box without mousedown ignores", 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 7, 0},
        {"prioritize: 1 above inlet 0", 0, 0, 0, 0, 1, 1, 0, 0, -(in0.y + in0.height / 2) - 1, 1, 0, 0},
        {"prioritize inverted by bit 8", 0, 0, 0, 0, 1, 1, 8, 0, -(in0.y + in0.height / 2) - 1, 1, 2, 0},
        {"no prioritize: 1 above inlet 0", 0, 0, 0, 0, 1, 0, 0, 0, -(in0.y + in0.height / 2) - 1, 1, 2, 0},
        {"outside, 2 left", 0, 0, 0, 0, 1, 0, 0, -2, 5, 4, 0, 0},
        {"outside, 2 left, format target", 0, 0, 0, 1, 1, 0, 0, -2, 5, 4, 7, 0},
        {"outside, 4 left, format target", 0, 0, 0, 1, 1, 0, 0, -4, 5, 4, 0, 0},
        {"outside, 5 left, autolock", 0, 1, 0, 0, 1, 0, 0, -5, 5, 4, 7, 0},
        {"outside, 7 left, autolock", 0, 1, 0, 0, 1, 0, 0, -7, 5, 4, 0, 0},
        {"outside, 2 left, locked target", 1, 0, 0, 1, 1, 0, 0, -2, 5, 4, 0, 0},
        {"zoom 6 still hits inlet 0", 0, 0, 0, 0, 6, 0, 0, 0, 0, 1, 2, 0},
        {"zoom 6 still hits outlet 0", 0, 0, 0, 0, 6, 0, 0, 0, 0, 3, 3, 0},
        {"zoom 12 still hits inlet 0", 0, 0, 0, 0, 12, 0, 0, 0, 0, 1, 2, 0},
    };
    for (const HitCase &c : cases) {
        v->locked = char(c.locked);
        v->autolock = char(c.autolock);
        v->interaction = char(c.interaction);
        v->target = char(c.target);
        v->zoom = c.zoom;
        preferences_setlong(S("prioritizepatchlines"), c.prioritize);
        // The point is built anew for every row because the hit test rewrites it relative to the
        // box. Of the pin cases, 2 picks pin number 1 and 3 picks the outlet side.
        kiv_pt q = c.where == 0   ? kiv_pt{r.x + r.width / 2, r.y + r.height / 2}
                   : c.where == 4 ? kiv_pt{r.x, r.y}
                                  : pin_centre(b, c.where == 2 ? 1 : 0, c.where == 3);
        q.x += c.dx;
        q.y += c.dy;
        // Preset to -1, which no row expects, so an output that was left unwritten fails the
        // comparison.
        kiv_int32 code = -1, index = -1;
        jbox_hittest(static_cast<kiv_jbox *>(b), v, &q, c.flags, &code, &index);
        EXPECT_EQ(code, c.code) << c.name;
        // The index has a meaning for pins alone, so the other codes leave it unchecked.
        if (c.code == 2 || c.code == 3) {
            EXPECT_EQ(index, c.index) << c.name;
        }
    }
    // "ignoreclick": the unlocked view edits, the locked one hands it on
    jbox_set_ignoreclick(b, 1);
    // The outputs are passed as null here and the code is taken from the return value. At the
    // body's centre the unlocked view gets 7 and the locked one 1.
    for (int locked : {0, 1}) {
        v->locked = char(locked);
        v->autolock = v->interaction = v->target = 0;
        v->zoom = 1;
        kiv_pt q{r.x + r.width / 2, r.y + r.height / 2};
        EXPECT_EQ(jbox_hittest(static_cast<kiv_jbox *>(b), v, &q, 0, nullptr, nullptr), locked ? 1 : 7);
        EXPECT_DOUBLE_EQ(q.x, r.width / 2) << "the point is made relative to the box";
    }
    freeobject(v);
}

// The values are whole steps: 1.25 still gives the tolerances of zoom 1. The outlet's is one more
// than the inlet's up to zoom 4, where they are 1 and 0, and from zoom 5 on both are 0.
TEST_F(Mouse, PinTolerancesShrinkWithTheZoomButNeverBelowZero)
{
    struct {
        double zoom, inlet, outlet;
    } const cases[] = {{1, 3, 4}, {1.25, 3, 4}, {2, 2, 3}, {3, 1, 2}, {4, 0, 1}, {5, 0, 0}, {6, 0, 0}, {12, 0, 0}};
    for (const auto &c : cases) {
        double ti = -1, to = -1;
        kiv::boxes::box_pin_tolerances(c.zoom, &ti, &to);
        EXPECT_DOUBLE_EQ(ti, c.inlet) << c.zoom;
        EXPECT_DOUBLE_EQ(to, c.outlet) << c.zoom;
    }
    // At zoom 2 the inlet's grown rectangle reaches 1.0 above its top.
    open({box_json("b", "+ 1", 100, 100)});
    auto *v = static_cast<HitView *>(object_alloc(hitview_class()));
    v->zoom = 2;
    void *b = box("b");
    kiv_rect pin{};
    jbox_getinletoutletrect(static_cast<kiv_jbox *>(b), 1, &pin, nullptr, 0);
    const kiv_rect r = rect_of(b);
    // Two points 0.05 either side of the grown edge. The inlet tolerance at zoom 2 is 2 on screen,
    // which is 2 / 2 = 1.0 in patcher units, so 0.95 above the pin hits and 1.05 above misses.
    for (const auto &[dy, code] : {std::pair{-0.95, 2}, std::pair{-1.05, 0}}) {
        kiv_pt q{r.x + pin.x + pin.width / 2, r.y + pin.y + dy};
        EXPECT_EQ(jbox_hittest(static_cast<kiv_jbox *>(b), v, &q, 0, nullptr, nullptr), code) << dy;
    }
    freeobject(v);
}

// Uses the real view and not HitView, because the answer depends on whether the box is selected
// there.
TEST_F(Mouse, AutolockOperatesUnselectedBoxesAndOpensTheirPinsOnceSelected)
{
    open({pad_json("pad", 100, 100, 60, 40)});
    set_view("autolockunselected", 1);
    void *b = box("pad");
    // The last argument is true, so despite its name this point lies on outlet 0. That is why the
    // selected box answers 3 below.
    kiv_pt in0 = pin_centre(b, 0, true);
    in0.x += 2; // (off the rounded corner)
    const kiv_rect r = rect_of(b);
    // A separate copy goes to the hit test, which overwrites its point, while body keeps the
    // patcher position for the later checks.
    kiv_pt body{r.x + 30, r.y + 20}, q = body;
    EXPECT_EQ(jbox_hittest(static_cast<kiv_jbox *>(b), view(), &q, 0, nullptr, nullptr), 1);
    q = in0;
    EXPECT_EQ(jbox_hittest(static_cast<kiv_jbox *>(b), view(), &q, 0, nullptr, nullptr), 1)
        << "an unselected box has no pins under autolock";
    select({"pad"});
    q = in0;
    EXPECT_EQ(jbox_hittest(static_cast<kiv_jbox *>(b), view(), &q, 0, nullptr, nullptr), 3);
    EXPECT_EQ(kiv_surface_test_box_hit(s, b, body.x, body.y), 1);
    EXPECT_EQ(kiv_surface_test_box_hit(s, b, r.x - 20, body.y), 0);
}

// ---- operate or edit ----

TEST_F(Mouse, APressOperatesOrEditsByTheTable)
{
    open({pad_json("pad", 100, 100, 60, 40)});
    void *b = box("pad");
    // Both bits are set together, so the press counts as the operating modifier whichever of the
    // two the platform looks at.
    const int C = KIV_MOD_COMMAND | KIV_MOD_CONTROL, SH = KIV_MOD_SHIFT, A = KIV_MOD_ALT;
    // The hit code is an input here, not a result: it goes straight to the press handler. The rows
    // can therefore cover pins, the grow handle and the outline without aiming at them.
    struct Row {
        int locked, autolock, operateselected, selected, mods, hit;
        bool operate;
    } const rows[] = {
        {0, 0, 1, 0, 0, 7, false}, // a plain click edits
        {0, 0, 1, 0, C, 7, true},  // Ctrl operates
        {0, 0, 1, 1, C, 2, true},
        {0, 1, 1, 0, 0, 1, true},  // autolock: the body of an unselected box operates
        {0, 1, 0, 1, 0, 1, false}, // ... a selected one edits unless "operateselected"
        {0, 1, 1, 1, 0, 1, true},
        {0, 1, 1, 0, SH, 1, false},
        {0, 1, 1, 0, A, 1, false},
        {0, 1, 1, 0, 0, 2, false}, // pins, the grow handle and the outline edit
        {0, 1, 1, 0, 0, 3, false},
        {0, 1, 1, 0, 0, 4, false},
        {0, 1, 1, 0, 0, 7, false},
        {0, 1, 1, 0, C, 3, true},
        {1, 0, 1, 0, 0, 1, true}, // a locked view operates
        {1, 1, 0, 1, SH, 7, true},
    };
    // View and box are shared by the rows, so each one sets the three view attributes and the
    // selection again and none leans on the order.
    for (const Row &row : rows) {
        set_view("locked", row.locked);
        set_view("autolockunselected", row.autolock);
        set_view("operateselected", row.operateselected);
        if (row.selected)
            select({"pad"});
        else
            kiv_surface_test_select_boxes(s, 0, nullptr);
        const std::string name = "locked " + std::to_string(row.locked) + " autolock " +
                                 std::to_string(row.autolock) + " operateselected " +
                                 std::to_string(row.operateselected) + " selected " + std::to_string(row.selected) +
                                 " mods " + std::to_string(row.mods) + " hit " + std::to_string(row.hit);
        // The handler returns 1 when the box is operated and 0 when it is edited. An operating
        // press also raises "unlockedinteraction" until the release, and the rows for a locked
        // view expect that as well.
        EXPECT_EQ(kiv_surface_test_box_down(s, b, row.hit, 0, 130, 120, row.mods, 1), row.operate ? 1 : 0) << name;
        EXPECT_EQ(object_attr_getlong(view(), S("unlockedinteraction")), row.operate ? 1 : 0) << name;
        // The release must come before the next row, or its press would find this one still
        // tracked.
        kiv_surface_test_box_up(s, b, 130, 120, row.mods);
        EXPECT_EQ(object_attr_getlong(view(), S("unlockedinteraction")), 0) << name;
        EXPECT_EQ(state(0), 0) << name << ": the release ends the press";
        EXPECT_EQ(state(1), 0) << name;
    }
    // a box that ignores clicks is edited even with Ctrl
    set_view("locked", 0);
    // The same Ctrl press on hit code 7 operated in the second row of the table; with
    // "ignoreclick" set it edits.
    jbox_set_ignoreclick(b, 1);
    EXPECT_EQ(kiv_surface_test_box_down(s, b, 7, 0, 130, 120, C, 1), 0);
    kiv_surface_test_box_up(s, b, 130, 120, C);
}

TEST_F(Mouse, AClickOnASelectedObjectBoxEditsItsTextAtTheRelease)
{
    open({box_json("a", "+ 1", 100, 100), box_json("b", "+ 2", 300, 100)});
    void *tf = jbox_get_textfield(box("a"));
    ASSERT_NE(tf, nullptr);
    // The text field holds the view that is editing it, or null while nobody is. Comparing with
    // view() also shows that the right view took the edit.
    auto edited_by = [&] { return object_attr_getobj(tf, S("editview")); };
    kiv_surface_test_mouse(s, box("a"), 0, 110, 110, 0, 1, 0);
    kiv_surface_test_mouse(s, box("a"), 2, 110, 110, 0, 1, 0);
    EXPECT_EQ(kiv_surface_test_box_selected(s, box("a")), 1) << "the first click selects";
    EXPECT_EQ(edited_by(), nullptr);
    kiv_surface_test_mouse(s, box("a"), 0, 110, 110, 0, 1, 0);
    EXPECT_EQ(edited_by(), nullptr) << "not at the press";
    kiv_surface_test_mouse(s, box("a"), 2, 110, 110, 0, 1, 0);
    EXPECT_EQ(edited_by(), view()) << "the second click edits at its release";
    EXPECT_EQ(state(9), 1);
    // a drag moves instead; Shift deselects at the release, not the press
    drag(box("b"), 310, 110, {});
    drag(box("b"), 310, 110, {{330, 110}});
    EXPECT_EQ(state(9), 1) << "a box that moved is not edited";
    // Pressed at 330 because the drag took the box 20 to the right. The box was selected before
    // this press, so the Shift release deselects it, and it must still be selected in between.
    kiv_surface_test_mouse(s, box("b"), 0, 330, 110, KIV_MOD_SHIFT, 1, 0);
    EXPECT_EQ(kiv_surface_test_box_selected(s, box("b")), 1);
    kiv_surface_test_mouse(s, box("b"), 2, 330, 110, KIV_MOD_SHIFT, 1, 0);
    EXPECT_EQ(kiv_surface_test_box_selected(s, box("b")), 0);
    // Unlike b above, this box was not selected at the press. The press adds it, and the release
    // must not take it out again.
    drag(box("a"), 110, 110, {}, KIV_MOD_SHIFT);
    EXPECT_EQ(kiv_surface_test_box_selected(s, box("a")), 1) << "a Shift-click that added the box keeps it";
    EXPECT_EQ(state(9), 1);
}

TEST_F(Mouse, ABoxThatFreesItselfOnAMessageEndsThePressCleanly)
{
    for (const char *what : {"mousedown", "mousedrag", "mouseup"}) {
        // Opened locked, so the press operates the box and its messages reach the pad. A fresh
        // document is needed each time round because the pad is deleted.
        open({pad_json("pad", 100, 100, 60, 40)}, {}, 1);
        g_freeOn = what;
        // Sends down, drag and up whatever the trigger is. For "mousedown" two more events follow
        // for a box that no longer exists, and the surface must drop them and still end the press.
        drag(box("pad"), 130, 120, {{140, 125}});
        EXPECT_EQ(box("pad"), nullptr) << what;
        EXPECT_EQ(state(0), 0) << what << ": no press is left";
        EXPECT_EQ(state(1), 0) << what;
        EXPECT_EQ(state(9), 0) << what << ": no text edit";
        kiv_surface_test_free(s);
        // Set to null right after the free, as TearDown would otherwise free them a second time
        // after the last round.
        s = nullptr;
        freeobject(p);
        p = nullptr;
    }
}

TEST_F(Mouse, HeldKeysGetKeyupWhenReleasedAndAKeyupThatFreesTheBoxIsSafe)
{
    open({pad_json("pad", 100, 100, 60, 40), pad_json("other", 300, 100, 60, 40)}, {}, 1);
    const int held[] = {'a', 'b'};
    // This sets what the keyboard reports as held, apart from the key events themselves. The key
    // state check compares this list and the modifiers with the keys the boxes were sent.
    kiv_surface_test_input(0, 2, held);
    kiv_surface_test_key(s, box("pad"), 'a', 0, 'a');
    kiv_surface_test_key(s, box("pad"), 'b', 0, 'b');
    kiv_surface_test_key_state(s, box("pad"));
    EXPECT_EQ(g_calls, (std::vector<std::string>{"key 97", "key 98"})) << "both still held";
    // The two keys are still in the held list; the new modifier alone is enough to release them.
    // The last pressed goes first, so 98 comes before 97.
    kiv_surface_test_input(KIV_MOD_SHIFT, 2, held);
    kiv_surface_test_key_state(s, box("pad"));
    EXPECT_EQ(g_calls, (std::vector<std::string>{"key 97", "key 98", "keyup 98", "keyup 97"}))
        << "Shift changed: both are released, the last first";
    g_calls.clear();
    // a box that frees itself on its first "keyup"
    kiv_surface_test_input(0, 2, held);
    kiv_surface_test_key(s, box("pad"), 'a', 0, 'a');
    kiv_surface_test_key(s, box("pad"), 'b', 0, 'b');
    g_freeOn = "keyup";
    // Nothing is held any more, so both keys are due for a "keyup". The pad deletes itself on the
    // one for 98, and the one for 97 must not be sent to the freed box.
    kiv_surface_test_input(0, 0, nullptr);
    kiv_surface_test_key_state(s, box("pad"));
    EXPECT_EQ(box("pad"), nullptr);
    EXPECT_EQ(g_calls.back(), "keyup 98") << "the walk stops with the box";
    // the key it left is still held for the focus loss of another box
    g_calls.clear();
    kiv_surface_test_focus_lost(s, box("other"));
    // The first pad is gone, so this entry can come from the other pad alone: the key left over is
    // released through whichever box loses the focus.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"keyup 97"}));
}

// The view goes through three states: unlocked, where focus sends nothing, locked, and unlocked
// with autolock, where an unselected box is operated and so hears of the focus.
TEST_F(Mouse, FocusMessagesGoToOperatedBoxesOnly)
{
    open({pad_json("pad", 100, 100, 60, 40)});
    kiv_surface_test_box_focus(s, box("pad"), 1);
    kiv_surface_test_box_focus(s, box("pad"), 0);
    EXPECT_TRUE(g_calls.empty()) << "an unlocked view edits the box: no focus messages";
    set_view("locked", 1);
    kiv_surface_test_box_focus(s, box("pad"), 1);
    kiv_surface_test_box_focus(s, box("pad"), 0);
    // A second loss with no gain in between adds nothing to the log.
    kiv_surface_test_box_focus(s, box("pad"), 0);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"focusgained", "focuslost"})) << "one loss per gain";
    g_calls.clear();
    set_view("locked", 0);
    set_view("autolockunselected", 1);
    kiv_surface_test_box_focus(s, box("pad"), 1);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"focusgained"})) << "an unselected box under autolock";
}

TEST_F(Mouse, ACtrlPressOnABoxWithItsOwnComponentGoesToThatComponent)
{
    open({pad_json("pad", 100, 100, 60, 40)});
    // Puts a component of its own inside the box. It records the mouse events it gets, so the test
    // can tell them from those sent to the box's object.
    kiv_surface_test_contain(s, box("pad"));
    char heard[256];
    const int C = KIV_MOD_COMMAND | KIV_MOD_CONTROL;
    kiv_surface_test_mouse(s, box("pad"), 0, 120, 120, C, 1, 0);
    EXPECT_EQ(object_attr_getlong(view(), S("unlockedinteraction")), 1);
    kiv_surface_test_mouse(s, box("pad"), 1, 125, 122, C, 1, 0);
    kiv_surface_test_mouse(s, box("pad"), 2, 125, 122, C, 1, 0);
    ASSERT_EQ(kiv_surface_test_contained_heard(s, box("pad"), heard, sizeof heard), 1);
    EXPECT_STREQ(heard, "down,drag,up");
    EXPECT_TRUE(g_calls.empty()) << "the box's object got nothing: its component took the press";
    EXPECT_EQ(object_attr_getlong(view(), S("unlockedinteraction")), 0) << "over at the release";
    EXPECT_EQ(state(0), 0);
    // a plain press edits: the component hears nothing
    drag(box("pad"), 120, 120, {});
    // Reading empties the record: the three events of the Ctrl press were fetched above, so an
    // empty string here means that the plain press added none.
    kiv_surface_test_contained_heard(s, box("pad"), heard, sizeof heard);
    EXPECT_STREQ(heard, "");
}

// ---- input sources ----

TEST_F(Mouse, OnlyTheSourcesThatPressedReachTheBoxAndTheGestureLastsUntilTheLast)
{
    open({pad_json("pad", 100, 100, 60, 40), touch_json("touch", 300, 100)}, {}, 1);
    void *b = box("pad");
    ASSERT_EQ(usergesture_get(), nullptr);
    kiv_surface_test_mouse(s, b, 0, 110, 110, 0, 1, 0);
    EXPECT_NE(usergesture_get(), nullptr) << "the press opens a gesture";
    // Source 3 drags, presses and releases while source 0 is down. The pad's class takes a single
    // source, so the log stays at the first "mousedown" and the gesture stays open.
    kiv_surface_test_mouse(s, b, 1, 120, 110, 0, 1, 3); // another source
    kiv_surface_test_mouse(s, b, 0, 120, 110, 0, 1, 3);
    kiv_surface_test_mouse(s, b, 2, 120, 110, 0, 1, 3);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"mousedown 10 10"})) << "a source that did not press is dropped";
    kiv_surface_test_mouse(s, b, 2, 110, 110, 0, 1, 0);
    EXPECT_EQ(usergesture_get(), nullptr);
    // a class that takes every source: two fingers, one gesture until both are up
    g_calls.clear();
    void *t = box("touch");
    // Two fingers on one touch box, sources 0 and 4. The gesture opened by the first must outlast
    // its release, because source 4 is still down, and close with the second release.
    kiv_surface_test_mouse(s, t, 0, 310, 110, 0, 1, 0);
    kiv_surface_test_mouse(s, t, 0, 320, 110, 0, 1, 4);
    // The call fills five outputs, of which the number of pressed sources is the one this test
    // checks.
    int in, out, io, over, sources = 0;
    kiv_surface_test_box_marks(s, t, &in, &out, &io, &over, &sources);
    EXPECT_EQ(sources, 2);
    kiv_surface_test_mouse(s, t, 2, 310, 110, 0, 1, 0);
    EXPECT_NE(usergesture_get(), nullptr) << "open while the second source is down";
    kiv_surface_test_mouse(s, t, 2, 320, 110, 0, 1, 4);
    EXPECT_EQ(usergesture_get(), nullptr);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"mt_mousedown 0 10 10", "mt_mousedown 4 20 10", "mt_mouseup 0 10 10",
                                                 "mt_mouseup 4 20 10"}));
}

TEST_F(Mouse, DragDeltaSendsNoZeroMovementAndReleasesAtThePress)
{
    open({pad_json("pad", 100, 100, 60, 40)}, {}, 1);
    void *b = box("pad");
    // Set directly on the box, so drags arrive as movement, not as positions.
    static_cast<kiv_jbox *>(b)->b_mousedragdelta = 1;
    kiv_surface_test_mouse(s, b, 0, 110, 110, 0, 1, 0);
    kiv_surface_test_mouse(s, b, 1, 110, 110, 0, 1, 0);
    kiv_surface_test_mouse(s, b, 1, 115, 108, 0, 1, 0);
    kiv_surface_test_mouse(s, b, 1, 115, 108, 0, 1, 0);
    kiv_surface_test_mouse(s, b, 2, 150, 130, 0, 1, 0);
    // The drag to the press point and the repeated one move nothing and send nothing. From 110,
    // 110 to 115, 108 is 5 -2, measured from the previous event. The release at 150, 130 is
    // reported at the press point, 10 10 inside the box.
    EXPECT_EQ(g_calls,
              (std::vector<std::string>{"mousedown 10 10", "mousedragdelta 5 -2", "mouseup 10 10"}));
}

// ---- moving and resizing ----

TEST_F(Mouse, ADragMovesTheBoxByTheMouseDistanceInOneUndoStep)
{
    open({box_json("a", "+ 1", 100, 100), box_json("b", "+ 2", 300, 100)});
    const kiv_rect a0 = rect_of(box("a"));
    // The saved text of the whole document is compared after the undo, which catches leftovers
    // that comparing the box's rectangle would miss.
    const std::string doc0 = saved(p);
    // The box follows the distance from the press: 140 - 110 = 30 and 130 - 110 = 20. Adding up
    // the distances at each step would give 10 + 30 = 40 instead.
    drag(box("a"), 110, 110, {{120, 115}, {140, 130}});
    EXPECT_NE(saved(p), doc0);
    const kiv_rect a1 = rect_of(box("a"));
    EXPECT_DOUBLE_EQ(a1.x, a0.x + 30);
    EXPECT_DOUBLE_EQ(a1.y, a0.y + 20);
    EXPECT_EQ(undo_name(), "Move box");
    EXPECT_EQ(state(1), 0) << "the transaction is closed";
    EXPECT_EQ(kiv_surface_test_box_selected(s, box("a")), 1);
    jpatchercontroller_undo(controller());
    EXPECT_DOUBLE_EQ(rect_of(box("a")).x, a0.x);
    EXPECT_DOUBLE_EQ(rect_of(box("a")).y, a0.y);
    EXPECT_EQ(can_undo(), 0) << "one step";
    EXPECT_EQ(saved(p), doc0) << "the document is as it was";
    // two boxes
    select({"a", "b"});
    // Pressing one of two selected boxes moves both, so a is checked although b was dragged. The
    // step's name turns plural.
    drag(box("b"), 310, 110, {{320, 110}});
    EXPECT_EQ(undo_name(), "Move boxes");
    EXPECT_DOUBLE_EQ(rect_of(box("a")).x, a0.x + 10);
}

TEST_F(Mouse, MovingTheOnlyBoxOffTheVisibleAreaScrollsToItAnimated)
{
    open({box_json("a", "+ 1", 100, 100), box_json("b", "+ 2", 200, 100)});
    select({"a"});
    // The second argument is the phase: 0 starts, 1 moves by the distance given and 2 ends. The
    // zeros passed at the end do not move the box back.
    kiv_surface_test_move(s, 0, 0, 0);
    kiv_surface_test_move(s, 1, 30, 0);
    kiv_surface_test_move(s, 2, 0, 0);
    EXPECT_EQ(state(15), 0) << "still in view: no scroll";
    select({"a"});
    kiv_surface_test_move(s, 0, 0, 0);
    // The surface is 600 by 500, so this distance puts the box well outside it, while the 30 units
    // of the first move kept it in view.
    kiv_surface_test_move(s, 1, 2000, 1500);
    kiv_surface_test_move(s, 2, 0, 0);
    EXPECT_EQ(state(15), 1) << "the view glides to the box";
}

// With Shift held, the smaller distance is dropped if it is under 10, whatever its sign: 25, 7
// moves by 25, 0 and -9.5, 30 by 0, 30. At 25, 12 neither is small enough and the move is free.
TEST_F(Mouse, ShiftLocksTheSmallerAxisUnderTen)
{
    open({box_json("a", "+ 1", 100, 100)});
    const kiv_rect a0 = rect_of(box("a"));
    struct {
        double dx, dy, mx, my;
    } const cases[] = {{25, 7, 25, 0}, {25, 12, 25, 12}, {7, 25, 0, 25}, {-9.5, 30, 0, 30}};
    for (const auto &c : cases) {
        select({"a"});
        // kiv_surface_test_move takes no modifiers; the move reads them from this simulated key
        // state.
        kiv_surface_test_input(KIV_MOD_SHIFT, 0, nullptr);
        kiv_surface_test_move(s, 0, 0, 0);
        kiv_surface_test_move(s, 1, c.dx, c.dy);
        kiv_surface_test_move(s, 2, 0, 0);
        const kiv_rect r = rect_of(box("a"));
        EXPECT_DOUBLE_EQ(r.x - a0.x, c.mx) << c.dx << " " << c.dy;
        EXPECT_DOUBLE_EQ(r.y - a0.y, c.my) << c.dx << " " << c.dy;
        // Takes the box back to its start, so the next case is measured from the same a0.
        jpatchercontroller_undo(controller());
        EXPECT_DOUBLE_EQ(rect_of(box("a")).x, a0.x);
    }
}

TEST_F(Mouse, MovingTwoJoinedBoxesCarriesTheCordBendsAndUndoesThemTogether)
{
    open({box_json("a", "+ 1", 100, 100), box_json("b", "+ 2", 300, 300), box_json("c", "+ 3", 500, 100)},
         {line_json("a", 0, "b", 0, ", \"midpoints\" : [ 110.0, 200.0, 310.0, 200.0 ]"),
          line_json("a", 0, "c", 0, ", \"midpoints\" : [ 110.0, 150.0, 510.0, 150.0 ]")});
    void *ab = jpatcher_findline(p, box("a"), 0, box("b"), 0), *ac = jpatcher_findline(p, box("a"), 0, box("c"), 0);
    // Reads a cord's bends as x, y pairs. The attribute call allocates the atom array and the
    // caller frees it, here once the values are copied out.
    auto mids = [](void *l) {
        kiv_atom_long n = 0;
        kiv_atom *av = nullptr;
        std::vector<double> v;
        object_attr_getvalueof(l, S("midpoints"), &n, &av);
        for (kiv_atom_long i = 0; i < n; i++)
            v.push_back(atom_getfloat(av + i));
        sysmem_freeptr(av);
        return v;
    };
    // bends in line with the pins, which the cord keeps them at
    auto align = [](void *l, double y) {
        kiv_atom_long n = 0;
        kiv_atom *av = nullptr;
        object_attr_getvalueof(l, S("allpoints"), &n, &av);
        kiv_atom m[4];
        atom_setfloat(m, atom_getfloat(av));
        atom_setfloat(m + 1, y);
        atom_setfloat(m + 2, atom_getfloat(av + n - 2));
        atom_setfloat(m + 3, y);
        sysmem_freeptr(av);
        object_attr_setvalueof(l, S("midpoints"), 4, m);
    };
    align(ab, 200);
    align(ac, 150);
    const std::vector<double> ab0 = mids(ab), ac0 = mids(ac);
    ASSERT_EQ(ab0.size(), 4u);
    // The bends were set directly on the cord and left no undo step, so the one undo further down
    // can belong to the drag alone.
    ASSERT_EQ(can_undo(), 0);
    const std::string doc0 = saved(p);
    // Box c is left out on purpose: the cord to b has both ends in the selection, the cord to c
    // just one.
    select({"a", "b"});
    drag(box("a"), 110, 110, {{120, 115}, {140, 130}});
    // The drag goes from 110, 110 to 140, 130, so each bend shifts by 30, 20 and the level at 200
    // becomes 220.
    EXPECT_EQ(mids(ab), (std::vector<double>{ab0[0] + 30, 220, ab0[2] + 30, 220})) << "both ends moved: the bends follow";
    EXPECT_EQ(mids(ac), ac0) << "one end stayed: the bends stay";
    EXPECT_EQ(undo_name(), "Move boxes");
    jpatchercontroller_undo(controller());
    EXPECT_EQ(mids(ab), ab0);
    EXPECT_DOUBLE_EQ(rect_of(box("b")).x, 300);
    EXPECT_EQ(can_undo(), 0) << "one step undid boxes and bends";
    EXPECT_EQ(saved(p), doc0);
}

TEST_F(Mouse, AltDragDuplicatesOncePerPressInOneUndoStep)
{
    open({box_json("a", "+ 1", 100, 100)});
    select({"a"});
    ASSERT_EQ(can_undo(), 0);
    const std::string doc0 = saved(p);
    const int boxes0 = kiv_surface_test_box_count(s);
    // Alt is held through three drag steps. A copy made per step would give three new boxes, so
    // the count of one shows that the copy is made once and then moved.
    drag(box("a"), 110, 110, {{120, 110}, {130, 110}, {150, 120}}, KIV_MOD_ALT);
    EXPECT_EQ(kiv_surface_test_box_count(s), boxes0 + 1) << "one copy for the whole drag";
    EXPECT_DOUBLE_EQ(rect_of(box("a")).x, 100) << "the original stays";
    EXPECT_EQ(kiv_surface_test_box_selected(s, box("a")), 0) << "the copy is the selection";
    EXPECT_NE(can_undo(), 0);
    jpatchercontroller_undo(controller());
    EXPECT_EQ(kiv_surface_test_box_count(s), boxes0) << "one undo step removes the copy";
    EXPECT_EQ(can_undo(), 0);
    EXPECT_EQ(saved(p), doc0);
}

TEST_F(Mouse, AnAltDragInThePresentationMovesTheCopiesInBothLayouts)
{
    // The box has different rectangles in its two layouts, and the view shows the presentation.
    // The drag therefore starts at 30, 40, inside the presentation_rect.
    open({box_json("a", "+ 1", 100, 100,
                   ", \"presentation\" : 1, \"presentation_rect\" : [ 20.0, 30.0, 60.0, 22.0 ]")},
         {}, 0, 1);
    select({"a"});
    ASSERT_EQ(kiv_surface_test_box_selected(s, box("a")), 1);
    drag(box("a"), 30, 40, {{40, 45}, {50, 60}}, KIV_MOD_ALT);
    void *copy = nullptr;
    // The copy's id isn't known beforehand. The document began with one box, so the box that isn't
    // a must be the copy.
    for (void *b = jpatcher_get_firstobject(p); b; b = jbox_get_nextobject(b))
        if (b != box("a"))
            copy = b;
    ASSERT_NE(copy, nullptr);
    EXPECT_DOUBLE_EQ(rect_of(box("a"), "presentation_rect").x, 20) << "the original stays";
    const kiv_rect pr = rect_of(copy, "presentation_rect"), pa = rect_of(copy, "patching_rect");
    // The drag of 20, 20 is added to both rectangles: 20, 30 becomes 40, 50 in the presentation
    // and 100, 100 becomes 120, 120 in the patching layout.
    EXPECT_DOUBLE_EQ(pr.x, 40);
    EXPECT_DOUBLE_EQ(pr.y, 50);
    EXPECT_DOUBLE_EQ(pa.x, 120) << "the patching layout moved as well";
    EXPECT_DOUBLE_EQ(pa.y, 120);
}

TEST_F(Mouse, ResizeStepsByTheTable)
{
    open({pad_json("p", 100, 100, 100, 20), pad_json("g", 300, 100, 40, 20), pad_json("n", 100, 300, 50, 30),
          pad_json("z", 300, 300, 80, 0)});
    static_cast<kiv_jbox *>(box("g"))->b_growy = 1;
    static_cast<kiv_jbox *>(box("n"))->b_nogrow = 1;
    // Handle 3 is the right edge, 4 the bottom right corner, 5 the bottom edge and, in the next
    // test, 7 the left edge. In the Shift row the height doubles from 20 to 40, so the width goes
    // from 100 to 200, and centring moves x from 100 to 50. The zero-height box has no ratio to
    // keep, so it just grows by 10 and 10.
    struct Case {
        const char *name, *id;
        int handle, mods;
        double dx, dy;
        kiv_rect want;
    } const cases[] = {
        {"right edge", "p", 3, 0, 20, 5, {100, 100, 120, 20}},
        {"bottom edge with Shift keeps the ratio, centred", "p", 5, KIV_MOD_SHIFT, 0, 20, {50, 100, 200, 40}},
        {"growy keeps the ratio without Shift", "g", 4, 0, 40, 0, {300, 100, 80, 40}},
        {"nogrow stays", "n", 4, 0, 40, 40, {100, 300, 50, 30}},
        {"a zero-height box resizes without NaN (Shift)", "z", 4, KIV_MOD_SHIFT, 10, 10, {300, 300, 90, 10}},
    };
    for (const Case &c : cases) {
        const std::string doc0 = saved(p);
        select({c.id});
        kiv_surface_test_input(c.mods, 0, nullptr);
        // The phases are those of a move: 0 starts, 1 applies a distance to the handle and 2 ends.
        // The modifiers come from the key state set just before.
        kiv_surface_test_size(s, 0, c.handle, 0, 0);
        kiv_surface_test_size(s, 1, c.handle, c.dx, c.dy);
        kiv_surface_test_size(s, 2, c.handle, 0, 0);
        const kiv_rect r = rect_of(box(c.id));
        // Dividing by a zero height could give NaN or infinity, so this names the trouble directly
        // before the exact comparisons.
        EXPECT_TRUE(std::isfinite(r.x) && std::isfinite(r.y) && std::isfinite(r.width) && std::isfinite(r.height))
            << c.name;
        EXPECT_DOUBLE_EQ(r.x, c.want.x) << c.name;
        EXPECT_DOUBLE_EQ(r.y, c.want.y) << c.name;
        EXPECT_DOUBLE_EQ(r.width, c.want.width) << c.name;
        EXPECT_DOUBLE_EQ(r.height, c.want.height) << c.name;
        // The "nogrow" box kept its size, so that row has no resize to undo.
        if (std::string(c.id) != "n") {
            EXPECT_EQ(undo_name(), "sizebox") << c.name;
            jpatchercontroller_undo(controller());
            EXPECT_EQ(saved(p), doc0) << c.name << ": undone";
        }
    }
    select({"p", "g"});
    // The last row left Shift down in the key state, and it would alter this resize as well.
    kiv_surface_test_input(0, 0, nullptr);
    kiv_surface_test_size(s, 0, 3, 0, 0);
    kiv_surface_test_size(s, 1, 3, 10, 0);
    kiv_surface_test_size(s, 2, 3, 0, 0);
    EXPECT_EQ(undo_name(), "sizeboxes");
}

TEST_F(Mouse, AtTheMinimumWidthTheOppositeEdgeStays)
{
    open({box_json("a", "+ 1", 100, 100)});
    const kiv_rect a0 = rect_of(box("a"));
    select({"a"});
    kiv_surface_test_size(s, 0, 7, 0, 0);
    // Pulls the left edge 500 to the right, far past the right edge. The width must stop at its
    // minimum, and x has to stop with it or the box would be pushed along.
    kiv_surface_test_size(s, 1, 7, 500, 0);
    kiv_surface_test_size(s, 2, 7, 0, 0);
    const kiv_rect r = rect_of(box("a"));
    EXPECT_LT(r.width, a0.width);
    EXPECT_GT(r.width, 0);
    EXPECT_DOUBLE_EQ(r.x + r.width, a0.x + a0.width) << "the right edge stays";
}

TEST_F(Mouse, ShiftResizingScalesTheFontAndReleasingShiftRestoresIt)
{
    open({"{ \"box\" : { \"id\" : \"p\", \"kivclass\" : \"comment\", \"patching_rect\" : [ 100.0, 100.0, 100.0, "
          "20.0 ], \"text\" : \"a comment\", \"fontsize\" : 12.0 } }"});
    void *b = box("p");
    ASSERT_DOUBLE_EQ(jbox_get_fontsize(b), 12.0);
    select({"p"});
    kiv_surface_test_input(KIV_MOD_SHIFT, 0, nullptr);
    kiv_surface_test_size(s, 0, 4, 0, 0);
    // Both steps pass the same distance, so the modifier is the only difference between them and
    // the font must follow it within one resize.
    kiv_surface_test_size(s, 1, 4, 100, 20);
    EXPECT_GT(jbox_get_fontsize(b), 12.0) << "the font grows with the box";
    kiv_surface_test_input(0, 0, nullptr);
    kiv_surface_test_size(s, 1, 4, 100, 20);
    EXPECT_DOUBLE_EQ(jbox_get_fontsize(b), 12.0) << "Shift released: the start size is back";
    kiv_surface_test_size(s, 2, 4, 0, 0);
}

// Calls the ratio rule directly. The four values are left, top, right and bottom, changed in
// place, and the start size is 100 by 20. For handle 0 the left edge at -50 makes the width 150,
// so the height must be 30 and the top moves to -10 while the bottom right corner stays. Handle 9
// is no handle and changes nothing.
TEST_F(Mouse, TheProportionalHelperByHandle)
{
    struct {
        int handle;
        double in[4], out[4];
    } const cases[] = {
        {5, {0, 0, 100, 40}, {-50, 0, 150, 40}},   // 100 x 20 from height 20 to 40: width 200, centred
        {3, {0, 0, 200, 20}, {0, -10, 200, 30}},   // width doubles: height 40, centred
        {4, {0, 0, 150, 20}, {0, 0, 150, 30}},     // the wider pull wins
        {0, {-50, 0, 100, 20}, {-50, -10, 100, 20}},
        {9, {1, 2, 3, 4}, {1, 2, 3, 4}},
    };
    for (const auto &c : cases) {
        double v[4] = {c.in[0], c.in[1], c.in[2], c.in[3]};
        kiv_surface_test_constrain(c.handle, v, 0, 0, 100, 20);
        for (int i = 0; i < 4; i++)
            EXPECT_DOUBLE_EQ(v[i], c.out[i]) << "handle " << c.handle << " corner value " << i;
    }
    // Heights of zero, below zero and NaN can't give a ratio, so the dragged corners must come
    // back unchanged.
    for (double h : {0.0, -3.0, std::nan("")}) {
        double v[4] = {0, 0, 50, 50};
        kiv_surface_test_constrain(4, v, 0, 0, 100, h);
        EXPECT_EQ(v[2], 50) << h;
        EXPECT_EQ(v[3], 50) << h << ": no ratio without an area";
    }
}

// ---- the lasso ----

TEST_F(Mouse, TheLassoTogglesWithShiftAgainstTheStartSelection)
{
    open({box_json("a", "+ 1", 100, 100), box_json("b", "+ 2", 200, 100), box_json("c", "+ 3", 100, 300)});
    select({"a"});
    int x = 0, y = 0;
    // The lasso works in whole canvas pixels, so the patcher points are converted first. The
    // rectangle from 90, 90 to 300, 150 reaches a and b but not c, which lies at y 300.
    kiv_surface_test_patcher_to_canvas(s, 90, 90, &x, &y);
    int x2 = 0, y2 = 0;
    kiv_surface_test_patcher_to_canvas(s, 300, 150, &x2, &y2);
    kiv_surface_test_lasso(s, x, y, x2 - x, y2 - y, 1, 0, 1);
    EXPECT_EQ(kiv_surface_test_box_selected(s, box("a")), 0) << "selected at the start: toggled off";
    EXPECT_EQ(kiv_surface_test_box_selected(s, box("b")), 1);
    EXPECT_EQ(kiv_surface_test_box_selected(s, box("c")), 0);
    // The lasso shrinks to one pixel that touches no box. Toggling against the current state would
    // leave a deselected; toggling against the start selection brings it back.
    kiv_surface_test_lasso(s, x, y, 1, 1, 1, 0, 0);
    EXPECT_EQ(kiv_surface_test_box_selected(s, box("a")), 1) << "off both: the start selection is back";
    EXPECT_EQ(kiv_surface_test_box_selected(s, box("b")), 0);
}

TEST_F(Mouse, TheLassoTestsTheBoxInsideItsMarginAtEveryZoom)
{
    open({box_json("a", "+ 1", 100, 100)});
    for (double zoom : {1.0, 2.0}) {
        ASSERT_EQ(kiv_surface_test_set_zoom(s, zoom), 0);
        int bx, by, bw, bh, index, visible;
        kiv_surface_test_box(s, box("a"), &bx, &by, &bw, &bh, &index, &visible);
        // A box's canvas rectangle has a margin of 7 patcher units around the drawn box, which is
        // 7 pixels at zoom 1 and 14 at zoom 2. A lasso of that size from the outer corner covers
        // margin alone, and one pixel more reaches the box.
        const int m = int(std::lround(zoom * 7));
        kiv_surface_test_lasso(s, bx, by, m, m, 0, 0, 1);
        EXPECT_EQ(kiv_surface_test_box_selected(s, box("a")), 0) << zoom << ": the margin alone selects nothing";
        kiv_surface_test_lasso(s, bx, by, m + 1, m + 1, 0, 0, 1);
        EXPECT_EQ(kiv_surface_test_box_selected(s, box("a")), 1) << zoom;
    }
}

TEST_F(Mouse, ALassoDragOnTheCanvasSelectsAndAGroupedBoxGoesToTheGroupRule)
{
    open({box_json("a", "+ 1", 100, 100), box_json("b", "+ 2", 200, 100)});
    kiv_atom two[2];
    atom_setobj(&two[0], box("a"));
    atom_setobj(&two[1], box("b"));
    ASSERT_EQ(jboxgroup_register(view(), p, 2, two), 0);
    // A null box means the drag starts on the empty canvas, at 90, 90, up and to the left of both
    // boxes.
    drag(nullptr, 90, 90, {{150, 120}, {300, 150}});
    EXPECT_EQ(kiv_surface_test_box_selected(s, box("a")), 1);
    EXPECT_EQ(kiv_surface_test_box_selected(s, box("b")), 1);
    EXPECT_GT(state(12), 0) << "the grouped boxes were handed to the group rule";
    EXPECT_EQ(state(7), 0) << "the lasso ended with the release";
    // a press without a drag on empty canvas empties the selection
    drag(nullptr, 50, 400, {});
    EXPECT_EQ(kiv_surface_test_box_selected(s, box("a")), 0);
}

TEST_F(Mouse, TheSelectionColourIsTheFirstCordsElseTheFirstBoxs)
{
    open({pad_json("a", 100, 100, 60, 40, ", \"color\" : [ 0.25, 0.5, 0.75, 1.0 ]"), box_json("b", "+ 2", 100, 300)},
         {line_json("a", 0, "b", 0, ", \"color\" : [ 1.0, 0.0, 0.0, 1.0 ]")});
    // Filled with 9, a value no colour here has, so the later checks can't pass on values that
    // were never written.
    double c[4] = {9, 9, 9, 9};
    EXPECT_EQ(kiv_surface_test_selection_colour(s, c), 0) << "nothing selected";
    select({"a"});
    ASSERT_EQ(kiv_surface_test_selection_colour(s, c), 1);
    EXPECT_DOUBLE_EQ(c[0], 0.25);
    EXPECT_DOUBLE_EQ(c[2], 0.75);
    kiv_atom l;
    atom_setobj(&l, jpatcher_findline(p, box("a"), 0, box("b"), 0));
    // The cord is pure red and the pad's red is 0.25, so the first component tells which of the
    // two was taken.
    kiv_surface_test_select_lines(s, 1, &l);
    ASSERT_EQ(kiv_surface_test_selection_colour(s, c), 1);
    EXPECT_DOUBLE_EQ(c[0], 1.0) << "a selected cord's colour comes first";
    EXPECT_DOUBLE_EQ(c[1], 0.0);
}

// ---- hover ----

TEST_F(Mouse, HoverMovesEndThenBeginAndMarkThePins)
{
    open({box_json("a", "+ 1", 100, 100), box_json("b", "+ 2", 300, 100)});
    kiv_surface_test_listen(s);
    void *a = box("a");
    const kiv_pt in0 = pin_centre(a, 0, false), in1 = pin_centre(a, 1, false), out0 = pin_centre(a, 0, true);
    kiv_surface_test_mouse(s, a, 3, in0.x, in0.y, 0, 1, 0);
    kiv_surface_test_mouse(s, a, 3, in1.x, in1.y, 0, 1, 0);
    int in = 0, out = 0, io = 0, over = 0, sources = 0;
    kiv_surface_test_box_marks(s, a, &in, &out, &io, &over, &sources);
    EXPECT_EQ(in, 1) << "only the inlet under the mouse is marked";
    kiv_surface_test_mouse(s, a, 3, out0.x, out0.y, 0, 1, 0);
    kiv_surface_test_box_marks(s, a, &in, &out, &io, &over, &sources);
    EXPECT_EQ(in, -1);
    EXPECT_EQ(out, 0);
    kiv_surface_test_input(KIV_MOD_COMMAND | KIV_MOD_CONTROL, 0, nullptr);
    kiv_surface_test_mouse(s, a, 3, in0.x, in0.y, 0, 1, 0);
    kiv_surface_test_box_marks(s, a, &in, &out, &io, &over, &sources);
    EXPECT_EQ(out, -1) << "leaving resets the mark whatever the keys";
    EXPECT_EQ(in, -1) << "with Ctrl an inlet is not marked";
    kiv_surface_test_input(0, 0, nullptr);
    kiv_surface_test_mouse(s, a, 5, in0.x, in0.y, 0, 1, 0);
    // Four pins visited give four pairs, and each end comes before the next beginning. The Ctrl
    // visit to the inlet still sends its pair although the inlet isn't marked, and the last end
    // comes from leaving the box.
    EXPECT_EQ(heard(), "inletHoverBegan,inletHoverEnded,inletHoverBegan,inletHoverEnded,outletHoverBegan,"
                       "outletHoverEnded,inletHoverBegan,inletHoverEnded");
    EXPECT_EQ(state(4), 0);
}

// ---- the canvas ----

TEST_F(Mouse, TheWindowGuideDragStopsAtAWidthOfFiveInOneUndoStep)
{
    open({box_json("a", "+ 1", 400, 400)});
    kiv_atom r[4];
    // Sets the window rectangle to 0, 0, 300, 200, which puts the right guide at x 300. The mouse
    // at 301 is one unit off it and still takes hold.
    for (int i = 0; i < 4; i++)
        atom_setfloat(r + i, i < 2 ? 0.0 : i == 2 ? 300.0 : 200.0);
    ASSERT_EQ(object_attr_setvalueof(p, S("openrect"), 4, r), 0);
    ASSERT_EQ(can_undo(), 0);
    kiv_surface_test_listen(s);
    kiv_surface_test_mouse(s, nullptr, 3, 301, 100, 0, 1, 0);
    EXPECT_EQ(kiv_surface_test_content_cursor(s), 4) << "the right edge's pointer";
    // The second step would make the width negative, so the guide has to stop at 5. Two drag steps
    // give two step notifications but one undo step.
    drag(nullptr, 301, 100, {{250, 100}, {-100, 100}});
    const kiv_rect o = rect_of(p, "openrect");
    EXPECT_DOUBLE_EQ(o.width, 5) << "never below 5";
    EXPECT_DOUBLE_EQ(o.height, 200);
    EXPECT_EQ(undo_name(), "Change Initial Window Position");
    EXPECT_EQ(heard(), "windowGuideDragBegan,windowGuideDragStep,windowGuideDragStep,windowGuideDragEnded");
    jpatchercontroller_undo(controller());
    EXPECT_DOUBLE_EQ(rect_of(p, "openrect").width, 300);
    EXPECT_EQ(can_undo(), 0);
}

// An owner that fixes the view's height: the guide is the device width.
struct FixedHeightOwner {
    kiv_object ob;
};

// Answers which sides of the window rectangle can be sized. The bottom flag is cleared to forbid
// the height; the right flag keeps the value the caller put there.
void *fixed_cansize(FixedHeightOwner *, char *right, char *bottom)
{
    (void)right;
    *bottom = 0;
    return nullptr;
}

TEST_F(Mouse, AnOwnerThatFixesTheHeightMakesTheGuideTheDeviceWidth)
{
    static kiv_class *k = [] {
        kiv_class *c = class_new("mtest_fixedheight", nullptr, nullptr, sizeof(FixedHeightOwner), nullptr, 0);
        class_addmethod(c, kmeth(fixed_cansize), "cansizeopenrect", KIV_A_CANT, 0);
        class_register(S("nobox"), c);
        return c;
    }();
    open({box_json("a", "+ 1", 400, 400)});
    void *owner = object_alloc(k);
    object_attr_setobj(view(), S("owner"), owner);
    object_attr_setfloat(p, S("devicewidth"), 320.0);
    kiv_surface_test_mouse(s, nullptr, 3, 321, 100, 0, 1, 0);
    EXPECT_EQ(kiv_surface_test_content_cursor(s), 4);
    // The press is at 321, one unit off the guide at 320, and that offset is kept: 320 + (281 -
    // 321) = 280. The vertical part of the drag has no effect.
    drag(nullptr, 321, 100, {{300, 150}, {281, 150}});
    EXPECT_DOUBLE_EQ(object_attr_getfloat(p, S("devicewidth")), 280);
    EXPECT_EQ(undo_name(), "Change Device Width");
    jpatchercontroller_undo(controller());
    EXPECT_DOUBLE_EQ(object_attr_getfloat(p, S("devicewidth")), 320);
    // The view lives on until TearDown, so it must let go of the owner before the owner is freed.
    object_attr_setobj(view(), S("owner"), nullptr);
    freeobject(owner);
}

TEST_F(Mouse, ADoubleClickOnTheCanvasMakesABoxUnlessAModifierIsHeld)
{
    open({box_json("a", "+ 1", 400, 400)});
    // A double click as a whole: a press and release with click count 1, then both again with
    // count 2, all at one empty spot.
    auto twice = [&](int mods) {
        kiv_surface_test_mouse(s, nullptr, 0, 100, 100, mods, 1, 0);
        kiv_surface_test_mouse(s, nullptr, 2, 100, 100, mods, 1, 0);
        kiv_surface_test_mouse(s, nullptr, 0, 100, 100, mods, 2, 0);
        kiv_surface_test_mouse(s, nullptr, 2, 100, 100, mods, 2, 0);
    };
    twice(0);
    EXPECT_EQ(state(8), 1);
    twice(KIV_MOD_ALT);
    // The state is a running count of boxes made, so staying at 1 means that this double click
    // made none.
    EXPECT_EQ(state(8), 1) << "not with Alt";
    twice(KIV_MOD_SHIFT);
    EXPECT_EQ(state(8), 1) << "not with Shift";
}

TEST_F(Mouse, CordSegmentsGiveTheirPointerAndAnInnerOneDragsInOneUndoStep)
{
    open({box_json("a", "+ 1", 100, 100), box_json("b", "+ 2", 300, 300)}, {line_json("a", 0, "b", 0)});
    void *l = jpatcher_findline(p, box("a"), 0, box("b"), 0);
    kiv_atom_long n = 0;
    kiv_atom *av = nullptr;
    ASSERT_EQ(object_attr_getvalueof(l, S("allpoints"), &n, &av), 0);
    // The points come as x, y pairs, so n - 2 is the end's x. The array is freed as soon as the
    // three values are copied.
    const double sx = atom_getfloat(av), sy = atom_getfloat(av + 1), ex = atom_getfloat(av + n - 2);
    sysmem_freeptr(av);
    auto set_mids = [&](std::vector<double> v) {
        std::vector<kiv_atom> m(v.size());
        for (size_t i = 0; i < v.size(); i++)
            atom_setfloat(&m[i], v[i]);
        object_attr_setvalueof(l, S("midpoints"), kiv_atom_long(m.size()), m.data());
    };
    auto mids = [&] {
        kiv_atom_long k = 0;
        kiv_atom *a = nullptr;
        std::vector<double> v;
        object_attr_getvalueof(l, S("midpoints"), &k, &a);
        for (kiv_atom_long i = 0; i < k; i++)
            v.push_back(atom_getfloat(a + i));
        sysmem_freeptr(a);
        return v;
    };
    // Two bends on one level make three segments: 0 down from the outlet, 1 across at y 200 and 2
    // down to the inlet. The hover point halfway between the ends lies on segment 1.
    set_mids({sx, 200, ex, 200});
    kiv_surface_test_mouse(s, nullptr, 3, (sx + ex) / 2, 200, 0, 1, 0);
    EXPECT_EQ(state(4), 5);
    EXPECT_EQ(state(5), 1) << "the inner segment";
    EXPECT_EQ(kiv_surface_test_content_cursor(s), 2) << "a level segment drags up and down";
    kiv_surface_test_mouse(s, nullptr, 3, sx, (sy + 200) / 2, 0, 1, 0);
    EXPECT_EQ(state(5), 0);
    EXPECT_EQ(kiv_surface_test_content_cursor(s), 0) << "the first segment keeps the normal pointer";
    ASSERT_EQ(can_undo(), 0);
    drag(nullptr, (sx + ex) / 2, 200, {{(sx + ex) / 2, 210}, {(sx + ex) / 2, 230}});
    // The drag from y 200 to 230 shifts both bends of the level segment by 30 and keeps their x
    // values, so the outer segments stay vertical.
    EXPECT_EQ(mids(), (std::vector<double>{sx, 230, ex, 230}));
    EXPECT_NE(can_undo(), 0);
    jpatchercontroller_undo(controller());
    EXPECT_EQ(mids(), (std::vector<double>{sx, 200, ex, 200}));
    EXPECT_EQ(can_undo(), 0) << "one step for the whole drag";
    // a slanted inner segment takes the four-way pointer
    set_mids({sx, 200, ex, 260});
    // Moves the mouse off the cord first, so the next move enters it afresh and the pointer is
    // worked out for the new shape.
    kiv_surface_test_mouse(s, nullptr, 3, 600, 600, 0, 1, 0);
    kiv_surface_test_mouse(s, nullptr, 3, (sx + ex) / 2, 230, 0, 1, 0);
    EXPECT_EQ(kiv_surface_test_content_cursor(s), 3);
}

TEST_F(Mouse, ShiftClicksOnCordsAndCtrlClicksOnTheirCorners)
{
    open({box_json("a", "+ 1", 100, 100), box_json("b", "+ 2", 300, 300)}, {line_json("a", 0, "b", 0)});
    void *l = jpatcher_findline(p, box("a"), 0, box("b"), 0);
    kiv_atom_long n = 0;
    kiv_atom *av = nullptr;
    ASSERT_EQ(object_attr_getvalueof(l, S("allpoints"), &n, &av), 0);
    const double sx = atom_getfloat(av), ex = atom_getfloat(av + n - 2);
    sysmem_freeptr(av);
    kiv_atom m[6];
    const double mids[6] = {sx, 200, (sx + ex) / 2, 200, ex, 200};
    for (int i = 0; i < 6; i++)
        atom_setfloat(m + i, mids[i]);
    ASSERT_EQ(object_attr_setvalueof(l, S("midpoints"), 6, m), 0);
    // The first level stretch runs from sx to halfway between the ends, so a quarter of the way
    // across is its middle, well away from both corners.
    const double x = sx + (ex - sx) / 4; // on segment 1
    // Returns whether the cord is selected while the button is down and again after the release.
    // Selecting happens at the press and deselecting at the release, so both moments are needed.
    auto shift_click = [&] {
        kiv_surface_test_mouse(s, nullptr, 0, x, 200, KIV_MOD_SHIFT, 1, 0);
        const int during = kiv_surface_test_cord_selected(s, l);
        kiv_surface_test_mouse(s, nullptr, 2, x, 200, KIV_MOD_SHIFT, 1, 0);
        return std::pair{during, kiv_surface_test_cord_selected(s, l)};
    };
    EXPECT_EQ(shift_click(), (std::pair{1, 1})) << "an unselected cord is selected and stays so";
    EXPECT_EQ(shift_click(), (std::pair{1, 0})) << "a selected cord is deselected at the release";
    // Ctrl on segment 1 takes out the corner before it
    ASSERT_EQ(can_undo(), 0);
    kiv_surface_test_mouse(s, nullptr, 0, x, 200, KIV_MOD_COMMAND | KIV_MOD_CONTROL, 1, 0);
    kiv_surface_test_mouse(s, nullptr, 2, x, 200, KIV_MOD_COMMAND | KIV_MOD_CONTROL, 1, 0);
    // "nummidpoints" counts points, not values: the six numbers set above are three bends, and one
    // of them is gone.
    EXPECT_EQ(object_attr_getlong(l, S("nummidpoints")), 2);
    EXPECT_NE(can_undo(), 0);
    jpatchercontroller_undo(controller());
    EXPECT_EQ(object_attr_getlong(l, S("nummidpoints")), 3);
}

TEST_F(Mouse, ASecondSourceDoesNotDisturbTheFirstPressOnTheCanvas)
{
    open({box_json("a", "+ 1", 100, 100), box_json("b", "+ 2", 200, 100)});
    kiv_surface_test_mouse(s, nullptr, 0, 90, 90, 0, 1, 0);
    kiv_surface_test_mouse(s, nullptr, 0, 500, 400, 0, 1, 5); // ignored: a press is tracked
    kiv_surface_test_mouse(s, nullptr, 1, 500, 400, 0, 1, 5);
    EXPECT_EQ(state(7), 0) << "the other source's drag makes no lasso";
    kiv_surface_test_mouse(s, nullptr, 2, 500, 400, 0, 1, 5);
    EXPECT_EQ(state(0), 1) << "nor does its release end the press";
    // Source 0 goes on with its own press. Its lasso runs from 90, 90 to 150, 120, which reaches a
    // but not b at x 200. Had source 5 moved the corner to 500, 400, both would be selected.
    kiv_surface_test_mouse(s, nullptr, 1, 150, 120, 0, 1, 0);
    kiv_surface_test_mouse(s, nullptr, 2, 150, 120, 0, 1, 0);
    EXPECT_EQ(kiv_surface_test_box_selected(s, box("a")), 1);
    EXPECT_EQ(kiv_surface_test_box_selected(s, box("b")), 0);
    EXPECT_EQ(state(0), 0);
}

TEST_F(Mouse, AShiftDragOfOneBoxAsksWhetherItCanBeExtractedAndMovesIt)
{
    open({box_json("a", "+ 1", 100, 100)});
    select({"a"});
    // The box was selected beforehand and the drag is level, so the axis rule of Shift changes
    // nothing and the box moves by the whole 20.
    drag(box("a"), 110, 110, {{130, 110}}, KIV_MOD_SHIFT);
    EXPECT_EQ(state(11), 1) << "asked once; nothing can be taken out yet";
    EXPECT_DOUBLE_EQ(rect_of(box("a")).x, 120);
    EXPECT_EQ(undo_name(), "Move box");
}

TEST_F(Mouse, AGrowPressResizesTheSelectionInOneUndoStep)
{
    open({pad_json("p", 100, 100, 100, 20)});
    select({"p"});
    ASSERT_EQ(can_undo(), 0);
    // The grow handle's code 4 is passed in directly at the bottom right corner, 200, 120. The
    // result 0 says that the press edits the box and does not operate it.
    EXPECT_EQ(kiv_surface_test_box_down(s, box("p"), 4, 0, 200, 120, 0, 1), 0);
    kiv_surface_test_mouse(s, box("p"), 1, 220, 130, 0, 1, 0);
    kiv_surface_test_mouse(s, box("p"), 1, 230, 140, 0, 1, 0);
    EXPECT_EQ(state(3), 1) << "resizing";
    kiv_surface_test_mouse(s, box("p"), 2, 230, 140, 0, 1, 0);
    EXPECT_EQ(state(3), 0);
    const kiv_rect r = rect_of(box("p"));
    // The mouse ended 30 right of and 20 below the press, so 100 by 20 becomes 130 by 40.
    EXPECT_DOUBLE_EQ(r.width, 130);
    EXPECT_DOUBLE_EQ(r.height, 40);
    EXPECT_EQ(undo_name(), "sizebox");
    jpatchercontroller_undo(controller());
    EXPECT_DOUBLE_EQ(rect_of(box("p")).width, 100);
    EXPECT_EQ(can_undo(), 0);
}

TEST_F(Mouse, ShiftCtrlDragsTheLockedViewByHand)
{
    // The second box lies far out to give the view something to scroll towards; without it the
    // surface might already show the whole patcher.
    open({box_json("a", "+ 1", 100, 100), box_json("far", "+ 2", 3000, 3000)}, {}, 1);
    int x0 = 0, y0 = 0;
    kiv_surface_test_view_position(s, &x0, &y0);
    const int both = KIV_MOD_SHIFT | KIV_MOD_COMMAND | KIV_MOD_CONTROL;
    drag(nullptr, 300, 300, {{280, 290}, {260, 280}}, both);
    int x1 = 0, y1 = 0;
    kiv_surface_test_view_position(s, &x1, &y1);
    // The content follows the hand: the mouse went 40 left and 20 up, so the view's position goes
    // 40 right and 20 down.
    EXPECT_EQ(x1 - x0, 40);
    EXPECT_EQ(y1 - y0, 20);
}

// ---- the wheel ----

TEST_F(Mouse, TheWheelGoesToALockedBoxThatTakesIt)
{
    open({pad_json("pad", 100, 100, 60, 40), box_json("a", "+ 1", 100, 300)}, {}, 1);
    kiv_surface_test_wheel(s, box("pad"), 110, 110, 0, -0.5);
    ASSERT_EQ(g_calls.size(), 1u);
    EXPECT_EQ(g_calls[0], "mousewheel 10 10 0 -0.5");
    // This box is of a class that doesn't log, so the test can only see that the pad's count stays
    // at 1.
    kiv_surface_test_wheel(s, box("a"), 110, 310, 0, -0.5); // passed on to the view
    EXPECT_EQ(g_calls.size(), 1u);
    object_attr_setlong(view(), S("locked"), 0);
    kiv_surface_test_wheel(s, box("pad"), 110, 110, 0, -0.5);
    EXPECT_EQ(g_calls.size(), 1u) << "unlocked, a box that wants no unlocked interaction gets no wheel";
}

// ---- cord grips ----

TEST_F(Mouse, AGripShowsTheCopyingCursorWhileAltIsHeld)
{
    open({box_json("a", "+ 1", 100, 100), box_json("b", "+ 2", 100, 300)}, {line_json("a", 0, "b", 0)});
    void *l = jpatcher_findline(p, box("a"), 0, box("b"), 0);
    // The cursor is worked out from the simulated key state at the time of the call, so changing
    // that state is enough and no mouse event is needed.
    kiv_surface_test_input(KIV_MOD_ALT, 0, nullptr);
    EXPECT_EQ(kiv_surface_test_handle_cursor(s, l, 0), 1);
    kiv_surface_test_input(0, 0, nullptr);
    EXPECT_EQ(kiv_surface_test_handle_cursor(s, l, 0), 0) << "Alt released: the view's cursor again";
    EXPECT_EQ(kiv_surface_test_handle_cursor(s, l, 1), 0);
}


TEST_F(Mouse, CordGripsSitByTheCordsLength)
{
    // Straight down from the outlet to the inlet: the box b is placed so that
    // the cord is exactly as long as asked. The cord's path runs half a unit
    // right of and below its whole-number points.
    struct {
        // The d values are the gap between a cord end and its grip, whose centre lies 3 further
        // on. Short cords make the gap negative: at length 10 the centres sit at 2 and 8. At
        // length 4, d + 3 is 0 and both grips sit right on the ends.
        double length, d;
    } const cases[] = {{100, 3.6}, {14, 1.0}, {10, -1.0}, {4, -3.0}};
    for (const auto &c : cases) {
        open({box_json("a", "+ 1", 100, 100), box_json("b", "+ 2", 100, 300)}, {line_json("a", 0, "b", 0)});
        void *l = jpatcher_findline(p, box("a"), 0, box("b"), 0);
        // Hands its results back through pointers because a fatal googletest assertion needs a
        // function that returns void.
        auto ends = [&](double *sx, double *sy, double *ex, double *ey) {
            kiv_atom_long n = 0;
            kiv_atom *av = nullptr;
            ASSERT_EQ(object_attr_getvalueof(l, S("allpoints"), &n, &av), 0);
            *sx = atom_getfloat(av);
            *sy = atom_getfloat(av + 1);
            *ex = atom_getfloat(av + n - 2);
            *ey = atom_getfloat(av + n - 1);
            sysmem_freeptr(av);
        };
        double sx, sy, ex, ey;
        ends(&sx, &sy, &ex, &ey);
        const kiv_rect rb = rect_of(box("b"));
        // Moves b by the gap between where the cord ends now and where it should end, which is
        // straight below the start at the asked length. If the end is 2 right of the start, the
        // box goes 2 to the left.
        const kiv_rect moved{rb.x + (sx - ex), rb.y + (sy + c.length - ey), rb.width, rb.height};
        jbox_set_rect(box("b"), &moved);
        // Moving the box changed the cord's path, so the ends are read again before anything is
        // measured.
        ends(&sx, &sy, &ex, &ey);
        ASSERT_DOUBLE_EQ(sx, ex) << "a straight vertical cord";
        ASSERT_DOUBLE_EQ(ey - sy, c.length);
        const double x0 = std::trunc(sx) + 0.5, y0 = std::trunc(sy) + 0.5;
        // The first two values are the grip's centre. The y values at 3 and 5 are its near and far
        // side along the cord.
        double g0[6], g1[6];
        ASSERT_EQ(kiv_surface_test_handle(s, l, 0, g0), 1) << c.length;
        ASSERT_EQ(kiv_surface_test_handle(s, l, 1, g1), 1) << c.length;
        EXPECT_NEAR(g0[0], x0, 1e-3) << c.length;
        EXPECT_NEAR(g0[1], y0 + c.d + 3, 1e-3) << c.length << ": the start grip, d + 3 below the start";
        EXPECT_NEAR(g1[1], y0 + c.length - c.d - 3, 1e-3) << c.length << ": the end grip, d + 3 above the end";
        // At length 14 the start grip spans 1 to 7 and the end grip 7 to 13, so the two just touch
        // in the middle.
        if (c.length == 14) {
            EXPECT_NEAR(g0[3] - y0, 1, 1e-3);
            EXPECT_NEAR(g0[5] - y0, 7, 1e-3);
            EXPECT_NEAR(g1[3] - y0, 7, 1e-3);
            EXPECT_NEAR(g1[5] - y0, 13, 1e-3);
        }
        if (c.length == 10) {
            EXPECT_NEAR(g0[1] - y0, 2, 1e-3) << "2 units below the first point";
            EXPECT_NEAR(y0 + 10 - g1[1], 2, 1e-3) << "2 units above the last point";
        }
        // The grip reaches 3 units from its centre, so 2.9 to the side hits and 3.5 misses.
        EXPECT_EQ(kiv_surface_test_handle_hit(s, l, 0, g0[0] + 2.9, g0[1]), 1);
        EXPECT_EQ(kiv_surface_test_handle_hit(s, l, 0, g0[0] + 3.5, g0[1]), 0);
        kiv_surface_test_free(s);
        s = nullptr;
        freeobject(p);
        p = nullptr;
    }
}

// ---- new boxes kept visible ----

TEST_F(Mouse, ANewBoxNotYetMeasuredStaysWhereItWasMadeInsideTheVisibleArea)
{
    // An object box is 0 high until its text is measured; the check that
    // keeps new boxes visible must still see it where it was made, also on
    // the visible area's top or left edge.
    p = from_text(document_json({}, {}));
    kiv_atom a[2];
    atom_setobj(&a[0], p);
    atom_setsym(&a[1], S(""));
    // The view is made directly and no test surface is opened, so s stays null and this test frees
    // the view itself.
    void *v = object_new_typed(S("nobox"), S("patcherview"), 2, a);
    ASSERT_NE(v, nullptr);
    void *c = controller();
    jpatchercontroller_setpatcherview(c, v);
    // The first two rectangles have no area and lie on the top and left edges, where a plain
    // overlap test would find nothing in common with the visible area. The third is an ordinary
    // box for comparison.
    for (const kiv_rect at : {kiv_rect{500, 0, 100, 0}, kiv_rect{0, 300, 0, 0}, kiv_rect{40, 30, 60, 22}}) {
        char text[128];
        std::snprintf(text, sizeof text, "@patching_rect %g %g %g %g @kivclass newobj", at.x, at.y, at.width,
                      at.height);
        kiv_dictionary *d = dictionary_sprintf("%s", text);
        void *made = jpatchercontroller_createobject(c, d, 64);
        // The dictionary stays the caller's after the box is made from it, so it is freed here on
        // every pass.
        freeobject(d);
        ASSERT_NE(made, nullptr);
        const kiv_rect r = rect_of(made);
        EXPECT_DOUBLE_EQ(r.x, at.x) << at.height;
        EXPECT_DOUBLE_EQ(r.y, at.y) << at.height;
    }
    // The controller must forget the view before the view is freed, as the patcher and its
    // controller last until TearDown.
    jpatchercontroller_setpatcherview(c, nullptr);
    freeobject(v);
}

// ---- event contexts ----

TEST_F(Mouse, ABoxPressRunsInAMouseContextAndRestoresTheOuterOne)
{
    open({pad_json("pad", 100, 100, 60, 40)}, {}, 1);
    // Opens a context of another kind around the press. The test can then tell a proper restore
    // from one that just leaves no context, and it has to end this one itself.
    kiv_eventcontext *outer = eventcontext_begin(KIV_EVENTCONTEXT_UI, KIV_EVENTVARIANT_COMMAND, 0, nullptr);
    // Static because a member function of a local class can't use the test's automatic variables.
    // It is set to 0 again below, as the initializer runs once per process.
    static kiv_uint32 seen = 0;
    seen = 0;
    g_freeOn.clear();
    // the pad's mousedown reads the context it runs in
    struct Probe {
        static void *down(Pad *, void *, kiv_pt *, kiv_atom_long)
        {
            if (kiv_eventcontext *c = eventcontext_get())
                seen = c->variant;
            return nullptr;
        }
    };
    // Replaces the handler on the pad class that the other tests share, so the original goes back
    // right after the two events. Nothing in between may leave the test early.
    class_addmethod(pad_class(), kmeth(Probe::down), "mousedown", KIV_A_CANT, 0);
    kiv_surface_test_mouse(s, box("pad"), 0, 110, 110, 0, 1, 0);
    kiv_surface_test_mouse(s, box("pad"), 2, 110, 110, 0, 1, 0);
    class_addmethod(pad_class(), kmeth(pad_mousedown), "mousedown", KIV_A_CANT, 0);
    EXPECT_EQ(seen, kiv_uint32(KIV_EVENTVARIANT_MOUSE));
    EXPECT_EQ(eventcontext_get(), outer);
    eventcontext_end();
}

} // namespace
