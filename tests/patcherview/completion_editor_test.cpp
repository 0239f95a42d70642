// Name completion while typing into an object box's own text editor in a
// real view: one letter shows nothing, two open the list under the editor
// with the rest completed and highlighted, Backspace takes the rest and does
// not complete again until the next character, Space accepts or only
// types, and Return leaves the box with the completed name.
#include "../patcher/document_test_util.h"

#include <kiv/kiv_atom.h>
#include <kiv/kiv_patcher.h>
#include <kiv/kiv_preferences.h>
#include <kiv/kiv_receiver.h>
#include <kiv/kiv_sysmem.h>

#include "patcherview/completion_testing.h"
#include "patcherview/patcherview_testing.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>
#include <vector>

using namespace dtest;

namespace {

// Eight names that begin with "zk" and one that only holds it.
const std::vector<std::string> kNames = {"zkbeta", "zkalpha", "zkgamma", "zkdelta",
                                         "zkeps",  "zkzeta",  "zketa",   "zktheta"};

// The static initialiser runs once per process, so SetUp can call this before each test without
// adding the names again. Nothing here removes them, so later tests find the same table.
void add_names()
{
    static bool done = [] {
        for (const std::string &n : kNames)
            nametab_add(S(n.c_str()), S(n.c_str()), S(n.c_str()), nullptr);
        // This name has "zk" in the middle, so it counts among the 9 that hold the text but not
        // among the 8 that begin with it.
        nametab_add(S("xzkone"), S("xzkone"), S("xzkone"), nullptr);
        return true;
    }();
    (void)done;
}

// An exact match against kNames, so "xzkone" fails. Tests use it where they don't fix which name
// is offered first.
bool is_zk_name(const std::string &s)
{
    return std::find(kNames.begin(), kNames.end(), s) != kNames.end();
}

// The values go to kiv_surface_test_keycode() as plain numbers, Esc 0 to Back 3, so their order
// matters.
enum { Esc, Tab, Ret, Back };

// Both pointers stay null until open() fills them. Call open() once per test, since a second call
// would overwrite pointers that TearDown has yet to free.
struct CompletionInTheEditor : DocTest {
    void *p = nullptr, *v = nullptr;
    void SetUp() override
    {
        DocTest::SetUp();
        add_names();
        kiv_completion_test_reset();
    }
    void TearDown() override
    {
        // The view goes before the patcher it was made on. The null checks cover a test that
        // stopped before either existed.
        if (v)
            freeobject(v);
        if (p)
            freeobject(p);
        // The preference outlives the fixture, and the Space test ends with it at 0, so it is put
        // back for whichever test runs next.
        preferences_setlong(S("autocompletionspace"), 1);
    }
    void open(const std::vector<std::string> &boxes)
    {
        p = from_text(document_json(boxes, {}));
        ASSERT_NE(p, nullptr);
        kiv_atom a[2];
        atom_setobj(&a[0], p);
        atom_setsym(&a[1], S(""));
        v = object_new_typed(S("nobox"), S("patcherview"), 2, a);
        ASSERT_NE(v, nullptr);
    }
    void *box(const char *id) { return jpatcher_getboxbyid(p, S(id)); }
    // The box selected and Return pressed on the view: its editor opens.
    void edit(void *b)
    {
        kiv_atom a;
        atom_setobj(&a, b);
        kiv_patcherview_test_select(v, 1, &a);
        ASSERT_EQ(kiv_patcherview_test_key(v, kiv_surface_test_keycode(Ret), 0, 0), 1);
        ASSERT_EQ(kiv_textfield_test_editing(v, b), 1);
    }
    int press(void *b, int which) { return kiv_textfield_test_key(v, b, kiv_surface_test_keycode(which), 0, 0); }
    // Each character is sent as a key code and as text: 'k' goes as code 'K' with character 'k'.
    // The cast keeps toupper() defined for negative char values.
    void type(void *b, const std::string &text)
    {
        for (char c : text)
            kiv_textfield_test_key(v, b, c == ' ' ? ' ' : std::toupper(static_cast<unsigned char>(c)), 0, c);
    }
    // A failed read gives "(closed)", so it can't pass for an editor that is open but empty.
    std::string text(void *b)
    {
        char out[256] = {0};
        return kiv_textfield_test_text(v, b, out, sizeof out) == 0 ? out : "(closed)";
    }
    // Start and end positions in the text; equal values mean a bare caret. The pair stays {-1, -1}
    // if the call writes nothing.
    std::pair<int, int> highlight(void *b)
    {
        int a = -1, z = -1;
        kiv_textfield_test_highlight(v, b, &a, &z);
        return {a, z};
    }
    // Reads the box's own text field, not the open editor. A missing field and a null pointer both
    // give "".
    static std::string box_text(void *b)
    {
        void *tf = jbox_get_textfield(b);
        const char *t = tf ? static_cast<const char *>(object_method(tf, S("getptr"))) : nullptr;
        return t ? t : "";
    }
    // The caller owns the returned string, so it is copied and then freed. A null row reads as "".
    static std::string row(int r, int *heading = nullptr)
    {
        char *s = kiv_textfield_test_completion_row(r, heading);
        std::string out = s ? s : "";
        if (s)
            sysmem_freeptr(s);
        return out;
    }
};

} // namespace

TEST_F(CompletionInTheEditor, OneLetterShowsNothingTwoOpenTheListUnderTheBoxWithTheRestHighlighted)
{
    open({box_json("a", "", 100, 100)});
    edit(box("a"));
    type(box("a"), "z");
    // 0 means the window exists but is hidden, 1 that it shows, and -1 that there is none.
    EXPECT_EQ(kiv_textfield_test_completion_showing(), 0) << "made on the first key, not shown";
    EXPECT_EQ(text(box("a")), "z");
    EXPECT_EQ(highlight(box("a")), std::make_pair(1, 1));

    type(box("a"), "k");
    ASSERT_EQ(kiv_textfield_test_completion_showing(), 1);
    int ex = 0, ey = 0, ew = 0, eh = 0, x = 0, y = 0, w = 0, h = 0;
    ASSERT_EQ(kiv_textfield_test_editor_bounds(v, box("a"), &ex, &ey, &ew, &eh), 0);
    kiv_textfield_test_completion_bounds(&x, &y, &w, &h);
    double ml = 0, mt = 0, mr = 0, mb = 0;
    textfield_get_textmargins(jbox_get_textfield(box("a")), &ml, &mt, &mr, &mb);
    EXPECT_EQ(x, ex);
    EXPECT_EQ(y, ey + eh + int(std::floor(mb))) << "under the editor, by the field's bottom margin";
    EXPECT_GE(w, 250);
    // heading, 5 of 8 names, heading, 5 of the 9 that hold "zk"
    ASSERT_EQ(kiv_textfield_test_completion_rows(), 12);
    int heading = 0;
    EXPECT_EQ(row(0, &heading), "Text Completion|Show More");
    EXPECT_EQ(heading, 1);
    // Row 0 is the first heading and rows 1 to 5 its names, which puts the second heading at 6.
    EXPECT_EQ(row(6), "Descriptions and Tags|Show More");
    for (int r : {1, 2, 3, 4, 5})
        EXPECT_TRUE(is_zk_name(row(r))) << row(r);
    const std::string best = row(1);
    EXPECT_EQ(text(box("a")), best);
    // The highlight starts after the two typed letters and runs to the end: "zkbeta" would give
    // {2, 6}.
    EXPECT_EQ(highlight(box("a")), std::make_pair(2, int(best.size())));
}

TEST_F(CompletionInTheEditor, BackspaceRemovesTheRestAndDoesNotCompleteAgainUntilTheNextCharacter)
{
    open({box_json("a", "", 100, 100)});
    void *a = box("a");
    edit(a);
    type(a, "zk");
    ASSERT_GT(text(a).size(), 2u);
    // Takes only the highlighted rest, so the typed "k" stays.
    press(a, Back);
    EXPECT_EQ(text(a), "zk");
    EXPECT_EQ(highlight(a), std::make_pair(2, 2));
    EXPECT_EQ(kiv_textfield_test_completion_showing(), 1);
    type(a, "a");
    EXPECT_EQ(text(a), "zkalpha");
    EXPECT_EQ(highlight(a), std::make_pair(3, 7));
    // With "zka" typed and "lpha" highlighted, the first Backspace leaves "zka" and the second
    // removes the "a".
    press(a, Back);
    EXPECT_EQ(text(a), "zka");
    press(a, Back);
    EXPECT_EQ(text(a), "zk");
    EXPECT_EQ(highlight(a), std::make_pair(2, 2));
    type(a, "e");
    // "zkeps" and "zketa" both begin with "zke", so this also fixes which of them comes first.
    EXPECT_EQ(text(a), "zkeps") << "the next character completes again";
}

TEST_F(CompletionInTheEditor, SpaceAcceptsTheCompletionWithThePreferenceOnAndReplacesTheRestWithItOff)
{
    // Each row has its own box, so the second case starts from empty text.
    struct Row {
        const char *id;
        int preference;
        bool completed;
    } rows[] = {{"a", 1, true}, {"b", 0, false}};
    open({box_json("a", "", 100, 100), box_json("b", "", 100, 200)});
    for (const Row &r : rows) {
        SCOPED_TRACE(r.preference);
        preferences_setlong(S("autocompletionspace"), r.preference);
        void *b = box(r.id);
        edit(b);
        type(b, "zk");
        const std::string best = text(b);
        ASSERT_TRUE(is_zk_name(best));
        type(b, " ");
        // Accepting keeps the whole name and adds the space, as in "zkbeta ". Otherwise the space
        // overwrites the highlighted rest, leaving "zk ".
        EXPECT_EQ(text(b), r.completed ? best + " " : std::string("zk "));
        EXPECT_EQ(kiv_textfield_test_completion_showing(), 0) << "an object box lists no arguments";
        press(b, Esc);
    }
}

TEST_F(CompletionInTheEditor, ReturnCommitsTheCompletedTextAndTheWindowGoesWithTheEdit)
{
    open({box_json("a", "", 100, 100)});
    edit(box("a"));
    type(box("a"), "zkal");
    EXPECT_EQ(text(box("a")), "zkalpha") << "completed inline";
    EXPECT_EQ(highlight(box("a")), std::make_pair(4, 7));
    // Checked before Return, so the box must follow the editor while the edit is still open.
    EXPECT_EQ(box_text(box("a")), "zkalpha") << "the box has the text shown";
    ASSERT_EQ(press(box("a"), Ret), 1);
    EXPECT_EQ(kiv_textfield_test_completion_showing(), -1) << "deleted with the edit";
    // Fetched from the patcher again, so the checks hold even if Return put a new object in place
    // of the old box.
    void *made = jpatcher_get_firstobject(p);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(jbox_get_nextobject(made), nullptr) << "one box";
    EXPECT_EQ(kiv_textfield_test_editing(v, made), 0);
    EXPECT_EQ(box_text(made), "zkalpha") << "the box holds the whole name";
}
