// The patcher holder without a display: the click screen's questions to a
// fake target and what each answer does, the holder window's options and
// limits, its hiding, the "jpatcherholder" constructor's checks, and the
// pictures of the count badge and the highlight.
#include "../patcher/document_test_util.h"

#include <kiv/kiv_atom.h>
#include <kiv/kiv_attr.h>
#include <kiv/kiv_class.h>
#include <kiv/kiv_dictionary.h>
#include <kiv/kiv_jbox.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_symbol.h>

#include "../graphics/golden_util.h"
#include "graphics/graphics_testing.h"
#include "kiv_test_console.h"
#include "ui/holder/holder_testing.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <string>
#include <vector>

using namespace dtest;

namespace {

// ---- the fake target and owner ----

struct Fake {
    // No state of its own: what a fake answers, and what it was asked, is kept in g.
    kiv_object ob;
};

// Script and record for the fakes, shared by owner and target alike. A test fills answer before it
// acts and reads asked or the counters afterwards.
struct Answers {
    std::map<std::string, kiv_atom> answer; // by selector; missing: no answer
    std::vector<std::string> asked;          // "selector box-or-none [extra]"
    kiv_atom_long options = 0;
    double limits[4] = {-1, 0, 0, 0};
    bool answersOptions = false, answersLimits = false;
    int showtarget = 0, resized = 0;
    void *boxToFree = nullptr; // freed while "trackaction" is answered
};
Answers g;

// An atom without an object gives "none"; a box without an id gives "?", so the two can be told
// apart in the record.
std::string box_name(const kiv_atom &a)
{
    void *b = atom_getobj(&a);
    if (!b)
        return "none";
    kiv_symbol *id = object_attr_getsym(b, S("id"));
    return id ? id->name : "?";
}

// Stands in for every question the holder can ask. The third atom is the box and a fourth, if
// present, a number, so a Tab press over box a is recorded as "keyaction a -5". A selector missing
// from g.answer leaves *rv untouched, which is how a target gives no answer.
void *answer(Fake *, kiv_symbol *s, kiv_atom_long ac, kiv_atom *av, kiv_atom *rv)
{
    std::string line = s->name;
    if (ac >= 3)
        line += " " + box_name(av[2]);
    if (ac >= 4)
        line += " " + std::to_string(atom_getlong(&av[3]));
    // Resizes are only counted, so they do not get in among the questions the tests compare.
    if (std::string(s->name) == "resizeaction")
        g.resized++;
    else
        g.asked.push_back(line);
    // The box is freed after its name was recorded and before the reply goes back, so the holder
    // is still in the middle of asking about it. Clearing the pointer makes this happen only once.
    if (g.boxToFree && std::string(s->name) == "trackaction") {
        freeobject(g.boxToFree);
        g.boxToFree = nullptr;
    }
    auto it = g.answer.find(s->name);
    if (it != g.answer.end())
        *rv = it->second;
    return nullptr;
}

void *holderoptions(Fake *, kiv_atom_long *out)
{
    *out = g.options;
    return nullptr;
}

void *resizelimits(Fake *, double *a, double *b, double *c, double *d)
{
    *a = g.limits[0];
    *b = g.limits[1];
    *c = g.limits[2];
    *d = g.limits[3];
    return nullptr;
}

// Only counts calls. The tests use it to see whether the owner was told.
void *showtarget(Fake *)
{
    g.showtarget++;
    return nullptr;
}

// Finds the class if an earlier test registered it, and otherwise makes it. Two classes are needed
// because having no "holderoptions" and "resizelimits" methods at all is itself a case to test.
kiv_class *fake_class(bool withOptions)
{
    const char *name = withOptions ? "holdertest_target" : "holdertest_plain";
    if (kiv_class *c = class_findbyname(S("nobox"), S(name)))
        return c;
    kiv_class *c = class_new(name, nullptr, nullptr, sizeof(Fake), nullptr, 0);
    for (const char *sel : {"trackaction", "clickaction", "doubleclickaction", "keyaction", "caption", "specialcount",
                            "specialclick", "invisaction", "resizeaction"})
        class_addmethod(c, kmeth(answer), sel, KIV_A_GIMMEBACK, 0);
    if (withOptions) {
        // These two receive C pointers to fill in, not atoms, so they are registered apart from
        // the questions above.
        class_addmethod(c, kmeth(holderoptions), "holderoptions", KIV_A_CANT, 0);
        class_addmethod(c, kmeth(resizelimits), "resizelimits", KIV_A_CANT, 0);
    }
    class_addmethod(c, kmeth(showtarget), "showtarget", KIV_A_CANT, 0);
    class_register(S("nobox"), c);
    return c;
}

void *make_fake(bool withOptions = true)
{
    return object_alloc(fake_class(withOptions));
}

kiv_atom long_atom(kiv_atom_long v)
{
    kiv_atom a;
    atom_setlong(&a, v);
    return a;
}
kiv_atom float_atom(double v)
{
    kiv_atom a;
    atom_setfloat(&a, v);
    return a;
}
kiv_atom sym_atom(const char *s)
{
    kiv_atom a;
    atom_setsym(&a, S(s));
    return a;
}
kiv_atom obj_atom(void *o)
{
    kiv_atom a;
    atom_setobj(&a, o);
    return a;
}

// Names font and size outright, so box sizes and the golden pictures do not depend on a default
// font.
std::string ui_box(const std::string &id, double x, double y)
{
    return box_json(id, "+ 1", x, y, ", \"fontname\" : \"DejaVu Sans\", \"fontsize\" : 12.0");
}

void *new_view(void *patcher)
{
    kiv_atom a[2] = {obj_atom(patcher), sym_atom("")};
    return object_new_typed(S("nobox"), S("patcherview"), 2, a);
}

// The order of the atoms is fixed: view, owner, target. The result is null when the constructor
// refuses one of them, and otherwise the caller has to free it.
void *new_holder(void *view, void *owner, void *target)
{
    kiv_atom a[3] = {obj_atom(view), obj_atom(owner), obj_atom(target)};
    return object_new_typed(S("nobox"), S("jpatcherholder"), 3, a);
}

// The toolkit's key code of Tab.
int juce_tab()
{
    return 9;
}

// Sets up a patcher with three boxes, its view and two fakes, but no holder: each test calls make
// with the target it needs. The second patcher supplies a box that does not belong to the first.
struct Holder : ::testing::Test {
    void *patcher = nullptr, *other = nullptr, *view = nullptr, *owner = nullptr, *target = nullptr,
         *holder = nullptr;

    void SetUp() override
    {
        kivtest::ensure_kernel();
        // g is global, so answers and counters left by the previous test have to go first.
        g = Answers{};
        patcher = from_text(document_json({ui_box("a", 30, 30), ui_box("b", 150, 30), ui_box("c", 30, 120)}, {},
                                          ", \"rect\" : [ 50.0, 60.0, 400.0, 300.0 ]"));
        other = from_text(document_json({ui_box("x", 30, 30)}, {}));
        view = new_view(patcher);
        owner = make_fake();
        target = make_fake();
        ASSERT_NE(view, nullptr);
        kiv_atom r[4] = {float_atom(50), float_atom(60), float_atom(400), float_atom(300)};
        object_attr_setvalueof(view, S("rect"), 4, r); // no window: the surface takes it
    }
    void TearDown() override
    {
        // The holder goes first and the patchers last, so each object is freed before the ones it
        // was made from. Pointers that are null or already freed are skipped.
        for (void **o : {&holder, &view, &owner, &target, &patcher, &other})
            if (*o && !object_isnogood(*o))
                freeobject(*o);
    }
    void make(void *t)
    {
        holder = new_holder(view, owner, t);
        ASSERT_NE(holder, nullptr);
        object_method(holder, S("vis")); // shown (headless: not on the desktop)
    }
    // Gives a point of the box in the holder's own coordinates, for use as a mouse position. A box
    // that cannot be found fails the expectation and leaves (-1, -1).
    std::pair<int, int> at(const char *id, void *p = nullptr)
    {
        int x = -1, y = -1;
        EXPECT_EQ(kiv_holder_test_box_point(holder, box(p ? p : patcher, id), &x, &y), 1) << id;
        return {x, y};
    }
    void move(const char *id)
    {
        auto [x, y] = at(id);
        kiv_holder_test_mouse(holder, 0, x, y);
    }
    // The kind is 1 for a press and 4 for a double click; elsewhere 0 is a move and 3 a release.
    void press(const char *id, int kind = 1)
    {
        auto [x, y] = at(id);
        kiv_holder_test_mouse(holder, kind, x, y);
    }
    std::string special()
    {
        void *b = kiv_holder_test_special(holder);
        kiv_symbol *id = b ? object_attr_getsym(b, S("id")) : nullptr;
        return b ? (id ? id->name : "?") : "none";
    }
    // A missing caption reads "(null)", so it cannot be mistaken for the empty caption of a box
    // without an answer.
    std::string caption()
    {
        kiv_symbol *c = kiv_holder_test_caption(holder);
        return c ? c->name : "(null)";
    }
};

} // namespace

TEST_F(Holder, ClickAnswersHideHandOnOrSwallow)
{
    make(target);
    // Each answer is first reduced to a whole number: 1 hides the holder, -1 hands the press on
    // and the rest swallow it. Symbols are read as numbers and fractions are cut towards zero, so
    // -1.5 acts as -1. A huge value saturates, so it cannot wrap round to 1 or -1.
    const struct {
        const char *what;
        kiv_atom answer;
        bool hides, handsOn;
    } cases[] = {
        {"1 hides", long_atom(1), true, false},
        {"-1 hands the press on", long_atom(-1), false, true},
        {"2 swallows", long_atom(2), false, false},
        {"the symbol 12 is 12", sym_atom("12"), false, false},
        {"1e300 saturates", float_atom(1e300), false, false},
        {"NaN is 0", float_atom(std::numeric_limits<double>::quiet_NaN()), false, false},
        {"-1.5 truncates to -1", float_atom(-1.5), false, true},
        {"the symbol 1 hides", sym_atom("1"), true, false},
    };
    for (const auto &c : cases) {
        g.asked.clear();
        g.showtarget = 0;
        g.answer["clickaction"] = c.answer;
        // A case that hides sets this to 0, so it is put back before each press.
        object_attr_setlong(view, S("visible"), 1);
        press("a");
        ASSERT_FALSE(g.asked.empty()) << c.what;
        // The question about the click has to come first; the notice of hiding follows from its
        // answer.
        EXPECT_EQ(g.asked.front(), "clickaction a") << c.what;
        // Matches the start of the line only, as a recorded line may go on with a box name.
        const bool hid = std::any_of(g.asked.begin(), g.asked.end(),
                                     [](const std::string &l) { return l.rfind("invisaction", 0) == 0; });
        EXPECT_EQ(hid, c.hides) << c.what;
        EXPECT_EQ(object_attr_getlong(view, S("visible")), c.hides ? 0 : 1) << c.what;
        EXPECT_EQ(kiv_holder_test_pressed(holder), c.handsOn ? 1 : 0) << c.what;
        // A press that was handed on lasts until the release; without this the next case would
        // start with it still held.
        kiv_holder_test_mouse(holder, 3, 0, 0);
        EXPECT_EQ(kiv_holder_test_pressed(holder), 0) << c.what;
    }
    // a press outside every box drags the window
    g.asked.clear();
    kiv_holder_test_mouse(holder, 1, 5, 5);
    EXPECT_TRUE(g.asked.empty());
    kiv_holder_test_mouse(holder, 3, 5, 5);

    // a double click's 1 tells the owner
    g.answer["doubleclickaction"] = long_atom(1);
    object_attr_setlong(view, S("visible"), 1);
    g.showtarget = 0;
    press("b", 4);
    EXPECT_EQ(g.showtarget, 1);
}

TEST_F(Holder, ANumberThatIsNoNumberIsPostedAndCountsAsNought)
{
    make(target);
    // Unlike "12" in the cases above, none of these reads as a number: a word, digits with a
    // letter after them, and digits too many for 64 bits are among them. Each is reported once and
    // the press is then swallowed as for 0.
    for (const char *bad : {"twelve", "12x", "99999999999999999999", ""}) {
        // A mark for each round keeps earlier messages out of the count.
        kivtest::ConsoleMark m;
        g.answer["clickaction"] = sym_atom(bad);
        press("a");
        EXPECT_EQ(m.count(std::string(bad) + ": bad number"), 1) << bad;
        EXPECT_EQ(kiv_holder_test_pressed(holder), 0) << bad;
    }
}

TEST_F(Holder, HoveringCaptionsTracksAndCountsPrototypes)
{
    make(target);
    // no answer: highlighted with the empty caption
    move("a");
    EXPECT_EQ(special(), "a");
    EXPECT_EQ(caption(), "");
    int n = 0, x = 0, y = 0, w = 0, h = 0;
    // There is no badge as long as "specialcount" has no answer.
    EXPECT_EQ(kiv_holder_test_button(holder, &n, &x, &y, &w, &h), 0);

    g.answer["trackaction"] = sym_atom("Add One");
    g.answer["specialcount"] = long_atom(7);
    move("b");
    EXPECT_EQ(special(), "b");
    EXPECT_EQ(caption(), "Add One");
    ASSERT_EQ(kiv_holder_test_button(holder, &n, &x, &y, &w, &h), 1);
    EXPECT_EQ(n, 7);
    EXPECT_EQ(h, 20);
    auto [bx, by] = at("b");
    // The badge is 20 high and centred across the box, with its top above the box's point.
    EXPECT_NEAR(x + w / 2.0, bx, 1.0); // centred on the top edge of the box's component
    EXPECT_LT(y, by);

    // released after a drag: nothing; without one: the special click
    g.asked.clear();
    kiv_holder_test_button_click(holder, 1);
    EXPECT_TRUE(g.asked.empty());
    // After the answer 1 to the special click, both the highlight and the badge are gone.
    g.answer["specialclick"] = long_atom(1);
    kiv_holder_test_button_click(holder, 0);
    ASSERT_EQ(g.asked.size(), 1u);
    EXPECT_EQ(g.asked[0], "specialclick b");
    EXPECT_EQ(special(), "none");
    EXPECT_EQ(kiv_holder_test_button(holder, &n, &x, &y, &w, &h), 0);

    // "__track__": the box gets the moves itself and nothing is highlighted
    g.answer["trackaction"] = sym_atom("__track__");
    move("c");
    // Being tracked lasts until a move meets another answer: the ordinary caption on box a ends it
    // and brings the highlight back.
    EXPECT_EQ(kiv_holder_test_tracked(holder), 1);
    EXPECT_EQ(special(), "none");
    g.answer["trackaction"] = sym_atom("Caption");
    move("a");
    EXPECT_EQ(kiv_holder_test_tracked(holder), 0);
    EXPECT_EQ(special(), "a");

    // moves within 100 ms of a key leave the highlight
    kiv_holder_test_key(holder, 'x');
    move("b");
    EXPECT_EQ(special(), "a");
    // Makes the last key 150 ms old instead of waiting, which takes it past the 100 ms limit.
    kiv_holder_test_age_key(holder, 150);
    move("b");
    EXPECT_EQ(special(), "b");
}

TEST_F(Holder, KeysNameBoxesOnlyOfThisPatcher)
{
    make(target);
    move("a");
    ASSERT_EQ(special(), "a");
    // Tab with no answer clears the highlight and leaves the key
    g.asked.clear();
    // The result tells whether the key was consumed: 0 leaves it for others.
    EXPECT_EQ(kiv_holder_test_key(holder, juce_tab()), 0);
    EXPECT_EQ(g.asked.back(), "keyaction a -5"); // the kernel's code of Tab
    EXPECT_EQ(special(), "none");
    // an object answer names the next box, whose caption is asked
    g.answer["keyaction"] = obj_atom(box(patcher, "c"));
    g.answer["caption"] = sym_atom("Third");
    // Moving the highlight to another box consumes the key. The new caption comes from the
    // "caption" question, not from "trackaction".
    EXPECT_EQ(kiv_holder_test_key(holder, 'j'), 1);
    EXPECT_EQ(special(), "c");
    EXPECT_EQ(caption(), "Third");
    // naming the box already highlighted does not consume the key
    EXPECT_EQ(kiv_holder_test_key(holder, 'j'), 0);
    // a box of another patcher, a patcher, a freed object: no answer
    void *gone = make_fake();
    // Freed on purpose: the atom below holds a pointer that no longer leads to a live object, and
    // the holder has to notice that before using it.
    freeobject(gone);
    for (void *o : {static_cast<void *>(box(other, "x")), other, gone}) {
        g.answer["keyaction"] = obj_atom(o);
        EXPECT_EQ(kiv_holder_test_key(holder, 'j'), 0);
        // A refused answer leaves the highlight where it was, unlike Tab without an answer, which
        // clears it.
        EXPECT_EQ(special(), "c");
    }
    g.answer["keyaction"] = long_atom(1);
    g.showtarget = 0;
    // The number 1 as an answer to a key consumes it and calls the owner once.
    EXPECT_EQ(kiv_holder_test_key(holder, 'k'), 1);
    EXPECT_EQ(g.showtarget, 1); // the owner, after a key
}

TEST_F(Holder, WithoutATargetOrWithAFreedOneNothingIsAsked)
{
    // no target: no answers (a press does nothing, hovering highlights)
    EXPECT_EQ(new_holder(view, owner, nullptr), nullptr); // a null third atom is no object
    // a target that answers nothing
    void *mute = dictionary_new();
    make(mute);
    press("a");
    EXPECT_EQ(kiv_holder_test_pressed(holder), 0);
    move("c");
    EXPECT_EQ(special(), "c");
    EXPECT_EQ(caption(), "");
    // The holder goes before the target it was made with. Setting the pointer to null lets make
    // build a second one and keeps TearDown from freeing this one again.
    freeobject(holder);
    holder = nullptr;
    freeobject(mute);

    make(target);
    // The target is freed while the holder still refers to it. Each later question is reported
    // once on the console and counts as unanswered, so hovering still highlights.
    freeobject(target);
    target = nullptr;
    kivtest::ConsoleMark m;
    g.asked.clear();
    press("a");
    move("b");
    EXPECT_TRUE(g.asked.empty());
    EXPECT_EQ(m.count("method clickaction called on invalid object"), 1);
    EXPECT_EQ(m.count("method trackaction called on invalid object"), 1);
    EXPECT_EQ(special(), "b"); // no answer: highlighted with the empty caption
    EXPECT_EQ(caption(), "");
}

TEST_F(Holder, AHighlightedBoxFreedLeavesNothingBehind)
{
    make(target);
    g.answer["trackaction"] = sym_atom("Gone soon");
    g.answer["specialcount"] = long_atom(3);
    move("a");
    ASSERT_EQ(special(), "a");
    // The box goes away while it is highlighted and carries a badge. The holder has to forget it
    // at once, without waiting for another mouse move.
    freeobject(box(patcher, "a"));
    EXPECT_EQ(special(), "none");
    int n = 0, x = 0, y = 0, w = 0, h = 0;
    EXPECT_EQ(kiv_holder_test_button(holder, &n, &x, &y, &w, &h), 0);
    int pw = 0, ph = 0;
    // Painting, and the Tab key after it, would both use the highlighted box, so they show that no
    // reference to it is left.
    kiv_graphics_test_image *img = kiv_holder_test_paint(holder, &pw, &ph);
    ASSERT_NE(img, nullptr);
    kiv_graphics_test_image_free(img);
    kiv_holder_test_key(holder, juce_tab());

    // a box the answer itself frees
    g.boxToFree = box(patcher, "b");
    // The box vanishes during the question asked about it, so it has to be checked again before it
    // is highlighted.
    move("b");
    EXPECT_EQ(special(), "none");
}

TEST_F(Holder, OptionsAndLimitsFromTheTarget)
{
    // Option bit 1 gives the corner resizer and bit 4 the constrainer, so 5 gives both. A greatest
    // size below the least is raised to it: 100 50 80 40 ends as 100 by 50 for both. A least size
    // of -7.6 becomes 0 and 20.4 becomes 20. Where the table says -1, no limits were set.
    const struct {
        const char *what;
        bool answers;
        kiv_atom_long options;
        double limits[4];
        int corner, constrainer, minw, minh, maxw, maxh;
    } cases[] = {
        {"no answers", false, 0, {-1, 0, 0, 0}, 0, 0, -1, -1, -1, -1},
        {"-1 0 0 0 sets none", true, 0, {-1, 0, 0, 0}, 0, 0, -1, -1, -1, -1},
        {"options 5", true, 5, {-1, 0, 0, 0}, 1, 1, 0, 0, 0x3fffffff, 0x3fffffff},
        {"100 50 80 40 with a constrainer", true, 4, {100, 50, 80, 40}, 0, 1, 100, 50, 100, 50},
        {"100 50 80 40 on the window", true, 0, {100, 50, 80, 40}, 0, 0, 100, 50, 100, 50},
        {"a least size below 0", true, 1, {-7.6, 20.4, 300, 200}, 1, 0, 0, 20, 300, 200},
    };
    for (const auto &c : cases) {
        g.options = c.options;
        for (int i = 0; i < 4; i++)
            g.limits[i] = c.limits[i];
        // For the case without answers the target's class lacks both methods, so the values in g
        // are never read.
        void *t = make_fake(c.answers);
        // Each case starts again from 400 by 300, since setrect in an earlier one may have changed
        // the rectangle.
        kiv_atom r[4] = {float_atom(50), float_atom(60), float_atom(400), float_atom(300)};
        object_attr_setvalueof(view, S("rect"), 4, r);
        void *h = new_holder(view, owner, t);
        ASSERT_NE(h, nullptr) << c.what;
        int corner = 0, constrainer = 0, minw = 0, minh = 0, maxw = 0, maxh = 0;
        double aspect = 0;
        kiv_holder_test_limits(h, &corner, &constrainer, &minw, &minh, &maxw, &maxh, &aspect);
        EXPECT_EQ(corner, c.corner) << c.what;
        EXPECT_EQ(constrainer, c.constrainer) << c.what;
        EXPECT_EQ(minw, c.minw) << c.what;
        EXPECT_EQ(minh, c.minh) << c.what;
        EXPECT_EQ(maxw, c.maxw) << c.what;
        EXPECT_EQ(maxh, c.maxh) << c.what;
        if (c.options & 4) {
            // the view's rectangle set the ratio; each setrect sets it again
            double l = 0, tp = 0, w = 0, ht = 0;
            object_method(h, S("getrect"), &l, &tp, &w, &ht);
            // 400 / 300 is about 1.33. After setrect to 200 by 400 the ratio has to be 0.5, so a
            // fixed ratio must not hold back a rectangle set by the program.
            EXPECT_NEAR(aspect, 400.0 / 300.0, 0.02) << c.what;
            double nr[4] = {10, 20, 200, 400};
            object_method(h, S("setrect"), &nr[0], &nr[1], &nr[2], &nr[3]);
            kiv_holder_test_limits(h, &corner, &constrainer, &minw, &minh, &maxw, &maxh, &aspect);
            object_method(h, S("getrect"), &l, &tp, &w, &ht);
            EXPECT_DOUBLE_EQ(l, 10);
            EXPECT_DOUBLE_EQ(w, 200);
            EXPECT_DOUBLE_EQ(ht, 400);
            EXPECT_NEAR(aspect, 0.5, 0.02) << c.what;
        }
        EXPECT_EQ(kiv_holder_test_styleflags(h), 0) << c.what; // no native title bar: no flags
        freeobject(h);
        freeobject(t);
    }
}

TEST_F(Holder, TheConstructorTakesOnlyLiveObjectsAndAViewFirst)
{
    void *gone = make_fake();
    freeobject(gone);
    // Each case spoils one thing: too few atoms, an atom that is no object, an object of the wrong
    // class, a freed object or a null one. All of them have to give null.
    const struct {
        const char *what;
        std::vector<kiv_atom> atoms;
    } cases[] = {
        {"two atoms", {obj_atom(view), obj_atom(owner)}},
        {"a number", {obj_atom(view), long_atom(5), obj_atom(target)}},
        {"not a view first", {obj_atom(owner), obj_atom(owner), obj_atom(target)}},
        {"a freed target", {obj_atom(view), obj_atom(owner), obj_atom(gone)}},
        {"a null owner", {obj_atom(view), obj_atom(nullptr), obj_atom(target)}},
    };
    for (const auto &c : cases) {
        // Copied because the call needs atoms it may write to, while the case is const.
        std::vector<kiv_atom> a = c.atoms;
        EXPECT_EQ(object_new_typed(S("nobox"), S("jpatcherholder"), kiv_atom_long(a.size()), a.data()), nullptr)
            << c.what;
    }
    make(target);
    EXPECT_EQ(object_classname(holder), S("jpatcherholder"));
    EXPECT_EQ(reinterpret_cast<kiv_ptr_int>(object_method(holder, S("paintsbackground"))), 1);
}

TEST_F(Holder, ItHidesOnceOnFocusLossAndOnClose)
{
    make(target);
    int sw = 0, sh = 0, cw = 0, ch = 0;
    kiv_holder_test_sizes(holder, &sw, &sh, &cw, &ch);
    EXPECT_EQ(sw, cw);
    EXPECT_EQ(sh, ch);
    // Showing the holder may already have caused resizes, so counting starts from 0 here.
    g.resized = 0;
    kiv_holder_test_resize_covered(holder, 321, 123);
    kiv_holder_test_sizes(holder, &sw, &sh, &cw, &ch);
    EXPECT_EQ(sw, 321);
    EXPECT_EQ(sh, 123);
    EXPECT_EQ(g.resized, 1);

    object_method(holder, S("vis"));
    EXPECT_EQ(kiv_holder_test_visible(holder), 1);
    g.showtarget = 0;
    g.asked.clear();
    kiv_holder_test_focus_away(holder);
    // The second loss of focus finds the holder hidden already, so neither the owner nor the
    // target may hear of it again.
    kiv_holder_test_focus_away(holder);
    EXPECT_EQ(kiv_holder_test_visible(holder), 0);
    EXPECT_EQ(g.showtarget, 1);
    EXPECT_EQ(std::count_if(g.asked.begin(), g.asked.end(),
                            [](const std::string &l) { return l.rfind("invisaction", 0) == 0; }),
              1);

    object_method(holder, S("vis"));
    // Set to 1 beforehand, so the 0 at the end proves that closing changed it.
    object_attr_setlong(view, S("visible"), 1);
    g.showtarget = 0;
    kiv_holder_test_close(holder);
    EXPECT_EQ(kiv_holder_test_visible(holder), 0);
    EXPECT_EQ(g.showtarget, 1);
    EXPECT_EQ(object_attr_getlong(view, S("visible")), 0);
}

TEST_F(Holder, PicturesOfTheBadgeAndTheCaption)
{
    make(target);
    int w = 0, h = 0;
    // Draws the badge alone for a count of 7, without hovering or any answer from the target.
    kiv_graphics_test_image *img = kiv_holder_test_paint_button(holder, box(patcher, "a"), 7, &w, &h);
    ASSERT_NE(img, nullptr);
    EXPECT_EQ(h, 20);
    kiv_jsurface *s = kiv_graphics_test_image_surface(img);
    graphicstest::expect_golden("holder_prototype_button_7", s);
    // The surface goes before the image it was taken from.
    jgraphics_surface_destroy(s);
    kiv_graphics_test_image_free(img);

    // Only "trackaction" is answered, so the picture has the highlight and the caption but no
    // badge.
    g.answer["trackaction"] = sym_atom("Add One");
    move("a");
    img = kiv_holder_test_paint(holder, &w, &h);
    ASSERT_NE(img, nullptr);
    s = kiv_graphics_test_image_surface(img);
    graphicstest::expect_golden("holder_caption_over_box", s);
    jgraphics_surface_destroy(s);
    kiv_graphics_test_image_free(img);
}
