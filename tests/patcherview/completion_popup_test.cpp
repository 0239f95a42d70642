// The object-name completion window over a plain text editor standing in
// for the box's text field: what one and two letters show, the sections and
// "Show More", the rest completed inline and highlighted, Backspace, Space
// with the preference on and off, the arrow keys, Tab, Return and Escape,
// moving the window, arguments and attributes of another handler, the
// description panel, and the link owner's "action".
#include "../patcher/document_test_util.h"

#include <kiv/kiv_atom.h>
#include <kiv/kiv_class.h>
#include <kiv/kiv_jmouse.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_patcher.h>
#include <kiv/kiv_preferences.h>
#include <kiv/kiv_receiver.h>
#include <kiv/kiv_sysmem.h>

#include "patcherview/CompletionActant.h"
#include "patcherview/completion_records.h"
#include "patcherview/completion_testing.h"
#include "patcherview/patcherview_testing.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

using namespace dtest;

namespace {

// Eight names that begin with "zq" and one that only holds it.
const std::vector<std::string> kNames = {"zqbeta", "zqalpha", "zqgamma", "zqdelta",
                                         "zqeps",  "zqzeta",  "zqeta",   "zqtheta"};

void add_names()
{
    static bool done = [] {
        for (const std::string &n : kNames)
            nametab_add(S(n.c_str()), S(n.c_str()), S(n.c_str()), nullptr);
        nametab_add(S("xzqone"), S("xzqone"), S("xzqone"), nullptr);
        return true;
    }();
    (void)done;
}

std::string take(char *s)
{
    std::string out = s ? s : "";
    if (s)
        sysmem_freeptr(s);
    return out;
}

int key(int which)
{
    return kiv_surface_test_keycode(which); // 0 Escape, 1 Tab, 2 Return, 3 Backspace, 6 Up, 8 Down
}
constexpr int kEscape = 0, kTab = 1, kReturn = 2, kBackspace = 3, kUp = 6, kDown = 8;

// ---- a handler with arguments and attributes ----

struct Described {
    kiv_object ob;
};

void *d_autocompletion(Described *x, void **handler)
{
    *handler = x;
    return nullptr;
}

void *d_tokenmode(Described *, const char *text, kiv_atom_long, kiv_atom_long *start)
{
    *start = 0;
    const char *space = std::strchr(text, ' ');
    if (!space)
        return nullptr;
    return reinterpret_cast<void *>(std::strchr(space, '@') ? 2 : 1);
}

void *d_query(Described *, const char *text, kiv_atom_long mode, kiv_atom_long *count, kiv_symbol ***names,
              kiv_symbol ***kinds, kiv_hashtab **history)
{
    *count = 0;
    *names = *kinds = nullptr;
    *history = nullptr;
    if (mode != 0 || std::strncmp(text, "dv", 2) != 0)
        return nullptr;
    *names = static_cast<kiv_symbol **>(sysmem_newptr(sizeof(kiv_symbol *)));
    *kinds = static_cast<kiv_symbol **>(sysmem_newptr(sizeof(kiv_symbol *)));
    (*names)[0] = S("dvbox");
    (*kinds)[0] = S("object");
    *count = 1;
    return nullptr;
}

void *d_replace(Described *, kiv_symbol *name, const char *current, kiv_atom_long, char **out, kiv_atom_long *a,
                kiv_atom_long *z)
{
    const char *space = std::strchr(current, ' ');
    const std::string text = std::string(name->name) + (space ? space : "");
    *out = static_cast<char *>(sysmem_newptr(kiv_atom_long(text.size() + 1)));
    std::memcpy(*out, text.c_str(), text.size() + 1);
    *a = *z = kiv_atom_long(std::strlen(name->name));
    return nullptr;
}

void *d_description(Described *, kiv_symbol *name, kiv_symbol *, char **text)
{
    const std::string d = std::string("about ") + name->name;
    *text = static_cast<char *>(sysmem_newptr(kiv_atom_long(d.size() + 1)));
    std::memcpy(*text, d.c_str(), d.size() + 1);
    return nullptr;
}

void *d_arguments(Described *, kiv_symbol *, kiv_atom_long *count, kiv_completion_argument **records)
{
    auto *r = static_cast<kiv_completion_argument *>(sysmem_newptr(2 * sizeof(kiv_completion_argument)));
    r[0] = {S("count"), "int", "how many", 0};
    r[1] = {S("label"), "symbol", nullptr, 1};
    *records = r;
    *count = 2;
    return nullptr;
}

void *d_attributes(Described *, kiv_symbol *, kiv_atom_long *count, kiv_completion_attribute **records)
{
    auto *r = static_cast<kiv_completion_attribute *>(sysmem_newptr(3 * sizeof(kiv_completion_attribute)));
    r[0] = {S("color"), "float", "the colour", 4, 0};
    r[1] = {S("Coll"), "symbol", "TEXT_HERE", 1, 0};
    r[2] = {S("size"), "int", nullptr, 1, 0};
    *records = r;
    *count = 3;
    return nullptr;
}

// A handler of that class name, registered in a name space of the tests.
void *described_new(const char *classname = "ctest_described")
{
    kiv_class *c = class_findbyname(S("ctestcompletion"), S(classname));
    if (!c) {
        kiv_class *k = class_new(classname, nullptr, nullptr, sizeof(Described), nullptr, 0);
        class_addmethod(k, kmeth(d_autocompletion), "autocompletion", KIV_A_CANT, 0);
        class_addmethod(k, kmeth(d_tokenmode), "tokenmode", KIV_A_CANT, 0);
        class_addmethod(k, kmeth(d_query), "autocompletion_query", KIV_A_CANT, 0);
        class_addmethod(k, kmeth(d_replace), "replacenametext", KIV_A_CANT, 0);
        class_addmethod(k, kmeth(d_description), "getdescription", KIV_A_CANT, 0);
        class_addmethod(k, kmeth(d_arguments), "getargumentinfo", KIV_A_CANT, 0);
        class_addmethod(k, kmeth(d_attributes), "getattributeinfo", KIV_A_CANT, 0);
        class_register(S("ctestcompletion"), k);
        c = k;
    }
    return object_alloc(c);
}

struct CompletionPopup : DocTest {
    void *p = nullptr;
    kiv_completion_test *t = nullptr;
    static constexpr int kMargin = 3;
    void SetUp() override
    {
        DocTest::SetUp();
        add_names();
        kiv_completion_test_reset();
        p = from_text(document_json({box_json("obj-1", "", 40, 40)}, {}));
        ASSERT_NE(p, nullptr);
        ASSERT_NE(box(p, "obj-1"), nullptr);
    }
    void TearDown() override
    {
        kiv_completion_test_free(t);
        if (p)
            freeobject(p);
        preferences_setlong(S("autocompletionspace"), 1);
    }
    void edit(void *handlerBox = nullptr, int keysAfterEditor = 0)
    {
        kiv_completion_test_free(t);
        t = kiv_completion_test_new(handlerBox ? handlerBox : box(p, "obj-1"), 40, 40, 60, 22, kMargin);
        kiv_completion_test_keys_after_editor(t, keysAfterEditor);
    }
    std::string text() { return take(kiv_completion_test_text(t)); }
    std::pair<int, int> highlight()
    {
        int a = 0, z = 0;
        kiv_completion_test_highlight(t, &a, &z);
        return {a, z};
    }
    std::string row(int r, int *heading = nullptr) { return take(kiv_completion_test_row(t, r, heading)); }
    int press(int which, int mods = 0) { return kiv_completion_test_key(t, key(which), mods, 0); }
    int space() { return kiv_completion_test_key(t, ' ', 0, ' '); }
};

bool is_zq_name(const std::string &s)
{
    return std::find(kNames.begin(), kNames.end(), s) != kNames.end();
}

} // namespace

TEST_F(CompletionPopup, OneLetterShowsNothing)
{
    edit();
    kiv_completion_test_type(t, "z");
    EXPECT_EQ(kiv_completion_test_showing(t), 0);
    EXPECT_EQ(kiv_completion_test_rows(t), 0);
    EXPECT_EQ(text(), "z");
    EXPECT_EQ(highlight(), std::make_pair(1, 1));
}

TEST_F(CompletionPopup, TwoLettersOpenTheListUnderTheBoxFiveRowsASectionWithTheRestHighlighted)
{
    edit();
    kiv_completion_test_type(t, "zq");
    ASSERT_EQ(kiv_completion_test_showing(t), 1);
    int ex = 0, ey = 0, ew = 0, eh = 0, x = 0, y = 0, w = 0, h = 0;
    kiv_completion_test_editor_bounds(t, &ex, &ey, &ew, &eh);
    kiv_completion_test_bounds(t, &x, &y, &w, &h);
    EXPECT_EQ(x, ex);
    EXPECT_EQ(y, ey + eh + kMargin);
    EXPECT_GE(w, 250);
    EXPECT_GE(h, 150);
    // heading, 5 of 8 names, heading, 5 of the 9 that hold "zq"
    ASSERT_EQ(kiv_completion_test_rows(t), 12);
    int heading = 0;
    EXPECT_EQ(row(0, &heading), "Text Completion|Show More");
    EXPECT_EQ(heading, 1);
    EXPECT_EQ(row(6, &heading), "Descriptions and Tags|Show More");
    EXPECT_EQ(heading, 1);
    for (int r : {1, 2, 3, 4, 5}) {
        EXPECT_TRUE(is_zq_name(row(r, &heading))) << row(r);
        EXPECT_EQ(heading, 0);
    }
    // the best name is completed inline, the part not typed highlighted
    const std::string best = row(1);
    EXPECT_EQ(text(), best);
    EXPECT_EQ(highlight(), std::make_pair(2, int(best.size())));
    EXPECT_EQ(kiv_completion_test_selected_row(t), 1);

    struct Click {
        int row, x, rows;
        const char *heading;
    } clicks[] = {
        {0, -1, 15, "Text Completion|Show Less"}, // "Show More" at the right end shows all 8
        {0, -1, 12, "Text Completion|Show More"}, // and "Show Less" goes back to 5
        {0, 30, 7, "Text Completion"},             // the heading's left part closes the section
        {0, 30, 12, "Text Completion|Show More"},  // and opens it again
    };
    for (const Click &c : clicks) {
        kiv_completion_test_click(t, c.row, c.x);
        EXPECT_EQ(kiv_completion_test_rows(t), c.rows) << c.heading;
        EXPECT_EQ(row(0), c.heading);
    }
}

TEST_F(CompletionPopup, BackspaceRemovesTheRestAndDoesNotCompleteAgainUntilTheNextCharacter)
{
    for (int after : {0, 1}) { // the key before the editor's change, or after it
    SCOPED_TRACE(after);
    edit(nullptr, after);
    kiv_completion_test_type(t, "zq");
    ASSERT_GT(text().size(), 2u);
    EXPECT_EQ(press(kBackspace), 0); // the editor deletes
    EXPECT_EQ(text(), "zq");
    EXPECT_EQ(highlight(), std::make_pair(2, 2));
    EXPECT_EQ(kiv_completion_test_showing(t), 1);
    kiv_completion_test_type(t, "a");
    EXPECT_EQ(text(), "zqalpha");
    EXPECT_EQ(highlight(), std::make_pair(3, 7));
    // and a second Backspace takes the highlighted rest, then one letter
    press(kBackspace);
    EXPECT_EQ(text(), "zqa");
    press(kBackspace);
    EXPECT_EQ(text(), "zq");
    EXPECT_EQ(highlight(), std::make_pair(2, 2));
    }
}

TEST_F(CompletionPopup, SpaceAcceptsTheCompletionWithThePreferenceOnAndReplacesTheRestWithItOff)
{
    struct Row {
        int preference, keysAfterEditor;
        bool completed;
        int accepts;
    } rows[] = {{1, 0, true, 1}, {0, 0, false, 0}, {1, 1, true, 1}, {0, 1, false, 0}};
    for (const Row &r : rows) {
        SCOPED_TRACE(r.preference * 10 + r.keysAfterEditor);
        preferences_setlong(S("autocompletionspace"), r.preference);
        edit(nullptr, r.keysAfterEditor); // the window reads the preference when it is made
        kiv_completion_test_type(t, "zq");
        const std::string best = text();
        ASSERT_TRUE(is_zq_name(best));
        EXPECT_EQ(space(), 0);
        EXPECT_EQ(text(), r.completed ? best + " " : std::string("zq "));
        EXPECT_EQ(kiv_completion_test_accept_count(t), r.accepts);
        EXPECT_EQ(kiv_completion_test_showing(t), 0); // an object box lists no arguments
    }
}

TEST_F(CompletionPopup, ArrowsWalkTheRowsTabAndReturnAcceptEscapeHides)
{
    edit();
    kiv_completion_test_type(t, "zq");
    const std::string first = row(1), second = row(2);
    EXPECT_EQ(press(kDown), 1);
    EXPECT_EQ(kiv_completion_test_selected_row(t), 2);
    EXPECT_EQ(text(), second);
    EXPECT_EQ(highlight(), std::make_pair(2, int(second.size())));
    EXPECT_EQ(press(kDown, KIV_MOD_SHIFT), 1); // Shift-Down goes back
    EXPECT_EQ(text(), first);
    // before the first row: no row, the typed text again
    EXPECT_EQ(press(kUp), 1);
    EXPECT_EQ(kiv_completion_test_selected_row(t), -1);
    EXPECT_EQ(text(), "zq");
    EXPECT_EQ(press(kDown), 1);
    EXPECT_EQ(text(), first);
    // Tab accepts and is taken; the caret goes to the end
    EXPECT_EQ(press(kTab), 1);
    EXPECT_EQ(highlight(), std::make_pair(int(first.size()), int(first.size())));
    EXPECT_EQ(take(kiv_completion_test_accepted(t)), first);
    EXPECT_EQ(kiv_completion_test_accept_count(t), 1);
    // Escape hides and is left to the editor
    EXPECT_EQ(press(kEscape), 0);
    EXPECT_EQ(kiv_completion_test_showing(t), 0);
    EXPECT_EQ(press(kDown), 0); // no list: the editor's
    // Return accepts and goes on to the editor (which ends the edit)
    edit();
    kiv_completion_test_type(t, "zq");
    EXPECT_EQ(press(kReturn), 0);
    EXPECT_EQ(take(kiv_completion_test_accepted(t)), first);
    kiv_completion_test_type(t, "x");
    EXPECT_EQ(take(kiv_completion_test_accepted(t)), ""); // typed on: no longer the accepted text
}

TEST_F(CompletionPopup, MovingTheWindowHidesTheList)
{
    edit();
    kiv_completion_test_type(t, "zq");
    ASSERT_EQ(kiv_completion_test_showing(t), 1);
    kiv_completion_test_move_window(t, 150, 120);
    EXPECT_EQ(kiv_completion_test_showing(t), 0);
    EXPECT_EQ(kiv_completion_test_rows(t), 0);
    // typing on shows it again, under the box's new place
    kiv_completion_test_type(t, "b");
    ASSERT_EQ(kiv_completion_test_showing(t), 1);
    int ex = 0, ey = 0, ew = 0, eh = 0, x = 0, y = 0, w = 0, h = 0;
    kiv_completion_test_editor_bounds(t, &ex, &ey, &ew, &eh);
    kiv_completion_test_bounds(t, &x, &y, &w, &h);
    EXPECT_EQ(ex, 190);
    EXPECT_EQ(x, ex);
    EXPECT_EQ(y, ey + eh + kMargin);
}

TEST_F(CompletionPopup, ADoubleClickWritesTheRowAndHides)
{
    edit();
    kiv_completion_test_type(t, "zq");
    const std::string third = row(3);
    kiv_completion_test_double_click(t, 3);
    EXPECT_EQ(text(), third);
    EXPECT_EQ(highlight(), std::make_pair(int(third.size()), int(third.size())));
    EXPECT_EQ(kiv_completion_test_showing(t), 0);
}

TEST_F(CompletionPopup, ArgumentsAndAttributesOfAnotherHandlerWithTheirDescriptions)
{
    void *handler = described_new();
    edit(handler);
    kiv_completion_test_type(t, "dv");
    ASSERT_EQ(kiv_completion_test_showing(t), 1);
    EXPECT_EQ(text(), "dvbox");
    // a chosen name shows its description in the panel
    press(kUp);
    press(kDown);
    int shown = 0;
    EXPECT_EQ(take(kiv_completion_test_description(t, &shown)), "about dvbox");
    EXPECT_EQ(shown, 1);
    press(kTab);
    kiv_completion_test_type(t, " ");
    ASSERT_EQ(kiv_completion_test_showing(t), 1);
    std::vector<std::string> rows;
    for (int r = 0; r < kiv_completion_test_rows(t); r++)
        rows.push_back(row(r));
    EXPECT_EQ(rows, (std::vector<std::string>{"dvbox Arguments (2)", "count|(int, required)", "label|(symbol)",
                                              "dvbox Attributes (3)"}));
    // Down and Up wrap around once in the arguments
    press(kDown);
    EXPECT_EQ(take(kiv_completion_test_description(t, &shown)), "how many");
    press(kUp);
    EXPECT_EQ(kiv_completion_test_selected_row(t), 2);
    EXPECT_EQ(take(kiv_completion_test_description(t, &shown)), "");
    EXPECT_EQ(shown, 0);
    // a word with "@": the attributes, filtered by the prefix, without regard to case
    kiv_completion_test_type(t, "@co");
    rows.clear();
    for (int r = 0; r < kiv_completion_test_rows(t); r++)
        rows.push_back(row(r));
    EXPECT_EQ(rows, (std::vector<std::string>{"dvbox Arguments (2)", "dvbox Attributes (2)",
                                              "@color|(4 floats) - the colour", "@Coll|(symbol)"}));
    // choosing one writes it in place of the word being typed
    press(kDown);
    EXPECT_EQ(text(), "dvbox @color");
    EXPECT_EQ(take(kiv_completion_test_description(t, &shown)), "the colour");
    kiv_completion_test_free(t);
    t = nullptr;
    freeobject(handler);
}

TEST_F(CompletionPopup, AMessageBoxListsOnlyTheTextCompletion)
{
    struct Row {
        const char *classname;
        std::vector<std::string> rows;
    } rows[] = {{"ctest_described", {"Text Completion", "dvbox", "Descriptions and Tags"}},
                {"message", {"Text Completion", "dvbox"}}};
    for (const Row &r : rows) {
        SCOPED_TRACE(r.classname);
        void *handler = described_new(r.classname);
        edit(handler);
        kiv_completion_test_type(t, "dv");
        std::vector<std::string> shown;
        for (int i = 0; i < kiv_completion_test_rows(t); i++)
            shown.push_back(row(i));
        EXPECT_EQ(shown, r.rows);
        kiv_completion_test_free(t);
        t = nullptr;
        freeobject(handler);
    }
}

TEST(CompletionActant, ActionAnswersTheLinksObjectName)
{
    kivtest::ensure_kernel();
    void *actant = autocompletion_actant_get();
    ASSERT_NE(actant, nullptr);
    EXPECT_EQ(autocompletion_actant_get(), actant); // one for the process
    EXPECT_STREQ(object_classname(actant)->name, "autocompletion_actant");
    struct Row {
        const char *text, *answer; // null: no answer
    } rows[] = {{"object foo", "foo"}, {"foo bar", "foo"}, {"foo", nullptr}, {"", nullptr},
                {"object 5", ""},      {"5 6", ""}};
    for (const Row &r : rows) {
        SCOPED_TRACE(r.text);
        kiv_symbol *direct = autocompletion_actant_action(actant, r.text);
        auto *sent = static_cast<kiv_symbol *>(object_method(actant, S("action"), const_cast<char *>(r.text)));
        EXPECT_EQ(direct, sent);
        if (!r.answer)
            EXPECT_EQ(direct, nullptr);
        else
            EXPECT_EQ(direct, S(r.answer));
    }
}
