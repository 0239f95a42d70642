// A box's menus without a window, answered through the popup seam: the
// modify menu's entries, identifiers, submenus, highlight reports and
// choices, the box object's own items after them, the inlet menu's numbers,
// the locked context menu's two sources held to their room, and the
// inspector button that opens the modify menu.
#include "../patcher/document_test_util.h"

#include <kiv/kiv_atom.h>
#include <kiv/kiv_atomarray.h>
#include <kiv/kiv_attr.h>
#include <kiv/kiv_class.h>
#include <kiv/kiv_jbox.h>
#include <kiv/kiv_jmenu.h>
#include <kiv/kiv_jmouse.h>
#include <kiv/kiv_jpopupmenu.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_patcher.h>
#include <kiv/kiv_sysmem.h>

#include "graphics/colours/jcolor.h"
#include "graphics/colours/jrgba_shared.h"
#include "graphics/graphics_testing.h"
#include "kiv_test_console.h"
#include "patcherview/menus_testing.h"
#include "patcherview/patcherview_testing.h"

#include <cstddef>
#include <map>
#include <string>
#include <vector>

using namespace dtest;

namespace {

// ---- what the view hears and answers ----

std::vector<std::string> g_log;
// Read with operator[], so a selector a test did not fill answers with an empty list, which the
// menu takes as no entries.
std::map<std::string, std::vector<std::string>> g_answers; // query selector -> entry texts
// A selector missing here gives a null list of values, and the chosen message then ends in "null"
// instead of brackets.
std::map<std::string, std::vector<std::string>> g_values;  // query selector -> values
void *g_box = nullptr;                                     // written "<box>" in the log

// Turns one atom into stable text for the log. Objects are named by what they are and not by
// address, so expected lines can be written as constants.
std::string text_of(const kiv_atom &a)
{
    switch (a.type) {
    case KIV_A_LONG: return std::to_string(atom_getlong(&a));
    case KIV_A_SYM: return atom_getsym(&a)->name;
    case KIV_A_OBJ: {
        void *o = atom_getobj(&a);
        // Must come before the comparison and the class lookup: a null object has no class to ask,
        // and if g_box were null too it would read as "<box>".
        if (!o)
            return "null";
        if (o == g_box)
            return "<box>";
        // A list of values is written in brackets by calling this function on each element, so
        // nested lists come out nested as well.
        if (object_classname(o) == gensym("atomarray")) {
            kiv_atom_long n = 0;
            kiv_atom *av = nullptr;
            atomarray_getatoms(static_cast<kiv_atomarray *>(o), &n, &av);
            std::string t = "[";
            for (kiv_atom_long i = 0; i < n; i++)
                t += (i ? " " : "") + text_of(av[i]);
            return t + "]";
        }
        return "obj";
    }
    default: return "?";
    }
}

// Serves every message that arrives as a selector with atoms. The selector leads the line, so the
// log shows which command was told and with what.
void *view_log(void *, kiv_symbol *s, kiv_atom_long ac, kiv_atom *av)
{
    std::string t = s->name;
    for (kiv_atom_long i = 0; i < ac; i++)
        t += " " + text_of(av[i]);
    g_log.push_back(t);
    return nullptr;
}

kiv_symbol **symbols(const std::vector<std::string> &v)
{
    // One slot more than needed, so an empty list does not ask for zero bytes. The extra slot is
    // left unset, and the receiver must go by the count.
    auto **out = static_cast<kiv_symbol **>(sysmem_newptr(kiv_atom_long(sizeof(kiv_symbol *) * (v.size() + 1))));
    for (size_t i = 0; i < v.size(); i++)
        out[i] = gensym(v[i].c_str());
    return out;
}

// Answers every bmq_ selector and tells them apart by msg alone. The lists are allocated anew for
// each query, and no pointer to them is held here.
void *view_query(void *, kiv_symbol *msg, void *, kiv_atom_long *count, kiv_symbol ***texts, kiv_jsurface ***,
                 void ***, kiv_symbol ***values, char *keep)
{
    const std::vector<std::string> &a = g_answers[msg->name];
    *count = kiv_atom_long(a.size());
    *keep = 0;
    // The outputs for texts and values are left untouched here, so the caller has to look at the
    // count first.
    if (a.empty())
        return nullptr;
    *texts = symbols(a);
    // Looked up with count() because operator[] would add an empty list, and the query would then
    // report values where the test gave none.
    if (g_values.count(msg->name))
        *values = symbols(g_values[msg->name]);
    return nullptr;
}

// Adds its entries to the popup itself instead of returning texts. The low bits of first are free
// for positions, so the second entry is first | 1 and a choice can be traced back to position 1.
void *view_enumerate(void *, void *, kiv_atom_long first, kiv_jpopupmenu *popup)
{
    g_log.push_back("enumerate " + std::to_string(first));
    jpopupmenu_additem(popup, first, "Own One", nullptr, 0, 0, nullptr);
    jpopupmenu_additem(popup, first | 1, "Own Two", nullptr, 0, 0, nullptr);
    return nullptr;
}

// This method is typed and gets no selector, so the message name is written by hand to match the
// lines of view_log.
void *view_insertobj(void *, kiv_atom_long ac, kiv_atom *av, kiv_rect *)
{
    std::string t = "insertobj";
    for (kiv_atom_long i = 0; i < ac; i++)
        t += " " + text_of(av[i]);
    g_log.push_back(t);
    return nullptr;
}

// Canvas and screen share one origin here, so a menu position needs no real window.
kiv_err view_canvastoscreen(void *, double x, double y, kiv_int32 *sx, kiv_int32 *sy)
{
    *sx = kiv_int32(x);
    *sy = kiv_int32(y);
    return 0;
}

void give_view_methods(void *view)
{
    // Methods belong to the class and not to one view, so adding them once serves every view of
    // the run; a later call would add them again.
    static bool done = false;
    if (done)
        return;
    done = true;
    kiv_class *c = object_class(view);
    // How a method is registered must fit its C signature: the typed ones get their arguments as
    // they are, while the KIV_A_GIMME ones below get a selector, a count and atoms.
    for (const char *q : {"bmq_query", "bmq_sub", "bmq_in1", "bmq_in2", "bmq_other"})
        class_addmethod(c, kmeth(view_query), q, KIV_A_CANT, 0);
    class_addmethod(c, kmeth(view_enumerate), "bmq_enum", KIV_A_CANT, 0);
    for (const char *m : {"bm_query", "bm_plain", "bm_sub", "bm_enum", "bi_one", "bi_two", "enumitemtrack"})
        class_addmethod(c, kmeth(view_log), m, KIV_A_GIMME, 0);
    class_addmethod(c, kmeth(view_insertobj), "insertobj", KIV_A_CANT, 0);
    class_addmethod(c, kmeth(view_canvastoscreen), "canvastoscreen", KIV_A_CANT, 0);
}

// ---- the commands and the menu descriptions ----

kiv_jcommand *command(const char *name, const char *label, const char *message, kiv_int32 flags)
{
    // The name doubles as the message sent when an entry is chosen, and message is the selector
    // used to ask the view for entries. A null message makes a plain command that shows its label
    // only.
    return jcommand_new(gensym(name), gensym(label), gensym("owner"), nullptr, message ? gensym(message) : nullptr,
                        nullptr, nullptr, nullptr, flags, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0,
                        nullptr);
}

// An entry is a command's name or "-" for a separator. The caller owns the result; the fixture
// collects them in menus and frees them in TearDown.
kiv_jmenu *description(const char *id, const std::vector<std::string> &entries)
{
    std::vector<kiv_atom> a(entries.size());
    for (size_t i = 0; i < entries.size(); i++)
        atom_setsym(&a[i], gensym(entries[i].c_str()));
    return jmenu_new(gensym(id), gensym(id), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0, 0,
                     kiv_atom_long(a.size()), a.data());
}

// Every modify-menu command, in the order their numbers are given out (the
// first build of the run numbers them: 100, 101, 102, 103).
const std::vector<std::string> kAll = {"bm_query", "-", "bm_plain", "bm_header", "bm_sub", "bm_enum"};

void define_commands()
{
    // Commands outlive a test and keep the numbers the first build gave them, so they are made
    // only once per run. Making them again would upset the fixed identifiers the tests expect.
    static bool done = false;
    if (done)
        return;
    done = true;
    // Comes before the first jcommand_new, so the menu system is set up when commands register.
    jmenu_init();
    command("bm_query", "Query", "bmq_query", 0);
    command("bm_plain", "Plain Thing", nullptr, 0);
    command("bm_header", "Section", nullptr, 32);
    command("bm_sub", "More", "bmq_sub", KIV_COMMAND_SUBMENU);
    command("bm_enum", "Enumerated", "bmq_enum", 64);
    command("bi_one", "First", "bmq_in1", 0);
    command("bi_two", "Second", "bmq_in2", 0);
}

// ---- answering the popups ----

struct Answer {
    std::vector<kiv_atom_long> highlights; // reported while the menu is open
    // Identifier to return as the user's choice; 0 means the menu was dismissed.
    kiv_atom_long choose = 0;
    std::vector<kiv_graphics_test_popup_item> items;
    int shown = 0;
};

// Plays the user for one popup. The highlights are reported before returning because they count
// only while the menu is open, and the return value is the choice.
kiv_atom_long answer_fn(const kiv_graphics_test_popup_item *items, int count, const kiv_rect *, void *arg)
{
    auto *a = static_cast<Answer *>(arg);
    a->shown++;
    // Copied because the array belongs to the caller; the tests read the entries after the popup
    // has closed.
    a->items.assign(items, items + count);
    for (kiv_atom_long id : a->highlights)
        kiv_boxmenu_test_highlight(id);
    return a->choose;
}

// Writes each entry as one word of a small notation: "-" for a separator, a leading "#" for a
// header and "!" for a tick. A whole menu can then be compared in a single expectation.
std::vector<std::string> texts(const std::vector<kiv_graphics_test_popup_item> &items)
{
    std::vector<std::string> out;
    for (const auto &i : items)
        out.push_back(i.separator ? "-" : std::string(i.header ? "#" : "") + (i.ticked ? "!" : "") + i.text);
    return out;
}

const kiv_graphics_test_popup_item *with_text(const std::vector<kiv_graphics_test_popup_item> &items,
                                              const std::string &t)
{
    // Headers are passed over, since a header may carry the same text as an entry. The pointer
    // leads into the given vector, so it is good only until the next popup refills the list.
    for (const auto &i : items)
        if (t == i.text && !i.header)
            return &i;
    return nullptr;
}

struct BoxMenus : DocTest {
    void *p = nullptr;
    kiv_surface_test *s = nullptr;
    Answer answer;
    std::vector<kiv_jmenu *> menus;
    // Each step needs the ones before: the view exists only once the surface does, and its methods
    // must be there before the first build asks it for entries.
    void SetUp() override
    {
        DocTest::SetUp();
        define_commands();
        kiv_boxmenu_test_install();
        p = from_text(document_json({box_json("a", "+ 1", 100, 100), box_json("b", "+ 2", 100, 200),
                                     box_json("s", "send foo", 300, 100)},
                                    {}));
        ASSERT_NE(p, nullptr);
        s = kiv_surface_test_new(p, 600, 500, 0, 0);
        ASSERT_NE(s, nullptr);
        give_view_methods(kiv_surface_test_view(s));
        // Tests that open the menu on another box must set this too, or the log says "obj" for it.
        g_box = box("a");
        g_log.clear();
        g_answers.clear();
        g_values.clear();
        // the first build of the run numbers every command in order
        use_modify(kAll);
        // Built only to hand out the numbers 100 to 103 in the order of kAll. Without it they
        // would depend on which test ran first, and the fixed identifiers below would fail.
        kiv_boxmenu_test_items(s, box("a"), 0, nullptr, 0);
        g_log.clear();
        // Set after the numbering build. It holds the address of a member, so TearDown has to take
        // it back before the fixture goes.
        kiv_graphics_test_popup_answer(answer_fn, &answer);
    }
    // The hooks go first because they point into this fixture or a derived one; the surface goes
    // before the patcher it shows.
    void TearDown() override
    {
        kiv_graphics_test_popup_answer(nullptr, nullptr);
        kiv_boxmenu_test_parameter_items(nullptr, nullptr);
        for (kiv_jmenu *m : menus)
            object_free(m);
        kiv_surface_test_free(s);
        if (p)
            freeobject(p);
    }
    void *box(const char *id) { return jpatcher_getboxbyid(p, S(id)); }
    // A later description under the same name takes the place of the one from SetUp, and both stay
    // in menus until TearDown.
    void use_modify(const std::vector<std::string> &entries) { menus.push_back(description("modifymenu", entries)); }
    // What the view heard, without the enumerations of the builds.
    static std::vector<std::string> heard()
    {
        std::vector<std::string> out;
        // A test for the start of the line. The tracking messages begin with "enumitemtrack" and
        // so are kept.
        for (const std::string &l : g_log)
            if (l.rfind("enumerate ", 0) != 0)
                out.push_back(l);
        return out;
    }
    std::vector<kiv_graphics_test_popup_item> items(void *b, int inlet)
    {
        std::vector<kiv_graphics_test_popup_item> out(64);
        const int n = kiv_boxmenu_test_items(s, b, inlet, out.data(), int(out.size()));
        // A negative count means there is no menu to show; it becomes an empty list, so tests that
        // need to tell the two apart call the seam directly.
        out.resize(size_t(n < 0 ? 0 : n));
        return out;
    }
};

// ---- the modify menu ----

TEST_F(BoxMenus, TheModifyMenuNumbersItsCommandsFromAHundredAndNamesItsEntriesByPosition)
{
    // The separator takes position 0, so A is 1 and B is 2. The "!" ticks the entry and is not
    // part of its text.
    g_answers["bmq_query"] = {"-", "A", "!B"};
    g_values["bmq_query"] = {"va", "vb", "vc"};
    // Goes through the popup, unlike items(), which only builds the menu. "More" is missing from
    // the result because its query has no answer, and the header takes no number, which is why
    // bm_enum has 103.
    kiv_boxmenu_test_modify(s, box("a"));
    ASSERT_EQ(answer.shown, 1);
    EXPECT_EQ(texts(answer.items), (std::vector<std::string>{"#+", "-", "A", "!B", "-", "Plain Thing", "#Section",
                                                             "Own One", "Own Two"}));
    const auto *b = with_text(answer.items, "B");
    ASSERT_NE(b, nullptr);
    // The number is (100 | 0x4000) << 16 with the position in the low 16 bits: 100 is 0x64, so
    // 0x4064 stands in the upper half and 2 in the lower.
    EXPECT_EQ(b->id, 0x40640002); // the third entry, position 2, of command 100
    EXPECT_EQ(with_text(answer.items, "A")->id, 0x40640001);
    EXPECT_EQ(with_text(answer.items, "Plain Thing")->id, 101 << 16); // a plain command: number << 16
    EXPECT_EQ(with_text(answer.items, "Own One")->id, ((103 | 0x4000) << 16)); // the view numbers its own
    EXPECT_EQ(g_log, (std::vector<std::string>{"enumerate " + std::to_string((103 | 0x4000) << 16)}));

    // choosing B sends the command's name: position, text, box, values
    g_log.clear();
    // The position in the message counts the separator too, so it also indexes the list of values,
    // where 2 is vc.
    answer.choose = 0x40640002;
    kiv_boxmenu_test_modify(s, box("a"));
    EXPECT_EQ(g_log.back(), "bm_query 2 B <box> [va vb vc]");
    EXPECT_EQ(kiv_surface_test_box_selected(s, box("a")), 1); // the box alone is selected
}

TEST_F(BoxMenus, ChoicesReachTheirCommandAndAnUnknownNumberIsPosted)
{
    g_answers["bmq_query"] = {"A"};
    // The last row splits the same way as the others: 0x4222 without 0x4000 is 0x222 = 546, and
    // the low half is 3, the two numbers in the console line.
    const struct {
        kiv_atom_long id;
        std::string heard; // the last line the view heard, or the console's
    } rows[] = {
        {0x40640000, "bm_query 0 A <box> null"},      // no values: a null list
        {101 << 16, "bm_plain 0 Plain Thing <box> null"}, // the plain command
        {0x40640009, "bm_query 9  <box> null"},       // a position with no entry: empty text
        {((103 | 0x4000) << 16) | 1, "bm_enum 1 Own Two <box> null"}, // an entry the view added
        {0x42220003, "no menu item found 546 3"},     // a number nobody has
    };
    for (const auto &r : rows) {
        g_log.clear();
        // Taken before the menu opens, so that a line posted by an earlier row does not satisfy
        // this one.
        kivtest::ConsoleMark mark;
        answer.choose = r.id;
        kiv_boxmenu_test_modify(s, box("a"));
        // Which of the two is checked follows from what happened: a choice that reached no command
        // leaves the view's log empty, and the console must then hold the line.
        if (heard().empty())
            EXPECT_TRUE(mark.has(r.heard)) << r.heard;
        else
            EXPECT_EQ(heard().back(), r.heard);
    }
}

TEST_F(BoxMenus, NoEntriesAtAllShowsNothing)
{
    menus.push_back(description("modifymenu", {"bm_query", "-", "bm_sub"}));
    kiv_boxmenu_test_modify(s, box("a")); // both queries answer nothing
    EXPECT_EQ(answer.shown, 0);
    // A menu without entries answers -1, not 0, and the popup is never asked for.
    EXPECT_EQ(kiv_boxmenu_test_items(s, box("a"), 0, nullptr, 0), -1);
    object_free(menus.back()); // no description: nothing either
    // The description is already freed, and TearDown would free it a second time if it stayed in
    // the list.
    menus.pop_back();
    // The description from SetUp still exists, but it does not come back under the name once its
    // successor is gone.
    ASSERT_EQ(jmenu_lookup(S("modifymenu")), nullptr);
    // Gives the query an entry again, so the missing description is the only reason left for
    // showing nothing.
    g_answers["bmq_query"] = {"A"};
    kiv_boxmenu_test_modify(s, box("a"));
    EXPECT_EQ(answer.shown, 0);
}

TEST_F(BoxMenus, SubmenusNestAndAPushLeftOpenIsClosed)
{
    use_modify({"bm_sub", "bm_query"});
    // The markers are entries themselves and take up positions: X is 0, the push is 1 and Y is 2.
    g_answers["bmq_sub"] = {"X", "##pushsubmenu##", "Y", "##popsubmenu##", "##pushsubmenu##", "##popsubmenu##"};
    // A submenu's title is the value at the position of its push marker, so this list must stay in
    // step with the texts above.
    g_values["bmq_sub"] = {"", "Inner", "", "", "Empty", ""};
    g_answers["bmq_query"] = {"Q", "##pushsubmenu##", "R"}; // never popped
    g_values["bmq_query"] = {"", "Open", ""};
    std::vector<kiv_graphics_test_popup_item> top = items(box("b"), 0);
    // bm_sub puts its entries under its label "More", while bm_query has no submenu of its own, so
    // Q and the submenu "Open" stand directly in the menu.
    EXPECT_EQ(texts(top), (std::vector<std::string>{"#+", "More", "Q", "Open"}));
    ASSERT_EQ(top.size(), 4u);
    EXPECT_EQ(top[1].submenu, 2); // "X" and the submenu "Inner"; the empty one is dropped
    EXPECT_EQ(top[3].submenu, 2); // its header "Open" and "R"
    std::vector<kiv_graphics_test_popup_item> sub(8);
    // The 1 is the index of "More" in the top menu, where the header counts as 0.
    sub.resize(size_t(kiv_boxmenu_test_subitems(s, box("b"), 1, sub.data(), 8)));
    EXPECT_EQ(texts(sub), (std::vector<std::string>{"X", "Inner"}));
    EXPECT_EQ(sub[0].id, ((102 | 0x4000) << 16) | 0);
}

TEST_F(BoxMenus, HighlightsOfNumberedEntriesAreTrackedAndLeavingThemSendsZeros)
{
    g_answers["bmq_query"] = {"A", "B"};
    // Bit 30 is the 0x4000 of the upper half: 0x40640001 has it, while 101 << 16 is 0x00650000 and
    // does not. In the second row going back to B reports nothing new because B was still tracked,
    // and the closing zeros come before the choice.
    const struct {
        std::vector<kiv_atom_long> highlights;
        kiv_atom_long choose;
        std::vector<std::string> heard;
    } rows[] = {
        // from A to B: B alone is reported; off every entry: zeros for B
        {{0x40640000, 0x40640001, 0},
         0,
         {"enumitemtrack bm_query <box> A 0 0 0 0", "enumitemtrack bm_query <box> B 1 0 0 0",
          "enumitemtrack bm_query <box> 0 0 0 0 0"}},
        // a plain entry (bit 30 clear) keeps B; the menu closing sends zeros
        {{0x40640001, 101 << 16, 0x40640001},
         0x40640001,
         {"enumitemtrack bm_query <box> B 1 0 0 0", "enumitemtrack bm_query <box> 0 0 0 0 0",
          "bm_query 1 B <box> null"}},
        // nothing tracked: nothing heard
        {{101 << 16}, 0, {}},
    };
    for (const auto &r : rows) {
        g_log.clear();
        answer.highlights = r.highlights;
        answer.choose = r.choose;
        kiv_boxmenu_test_modify(s, box("a"));
        // Compares the whole list, so an extra report fails the row as well as a missing one.
        EXPECT_EQ(heard(), r.heard);
    }
    EXPECT_EQ(kiv_boxmenu_test_highlight(0x40640000), 0); // the menu is closed
}

TEST_F(BoxMenus, TheObjectsOwnItemsComeLastAndAChoiceGoesToTheObject)
{
    use_modify({"bm_plain"});
    // Makes the log write "<box>" for the send box, as it is the one the menu opens on here.
    g_box = box("s");
    answer.choose = 0;
    kiv_boxmenu_test_modify(s, box("s"));
    EXPECT_EQ(texts(answer.items), (std::vector<std::string>{"#send", "Plain Thing", "-", "Create receive foo"}));
    const auto *own = with_text(answer.items, "Create receive foo");
    ASSERT_NE(own, nullptr);
    // Read before the next popup, which refills answer.items and leaves own pointing at old
    // storage.
    answer.choose = own->id;
    kiv_boxmenu_test_modify(s, box("s"));
    // The entry belongs to the object, so no command message appears; the object asks the view for
    // a new box that matches its own argument.
    EXPECT_EQ(heard().back(), "insertobj newobj @text receive foo");
    // a box whose object has no items of its own gets none
    EXPECT_EQ(texts(items(box("a"), 0)), (std::vector<std::string>{"#+", "Plain Thing"}));
}

TEST_F(BoxMenus, TheModifyMenuHeaderIsThePatcherCircleColour)
{
    // Starts fully transparent, so a colour that is not defined leads to the second branch below.
    kiv_jrgba c{0, 0, 0, 0};
    jcolor_getcolor(S("patcher_circle_fill"), &c, nullptr);
    g_answers["bmq_query"] = {"A"};
    const kiv_uint32 header = kiv_boxmenu_test_header_colour(s, box("a"));
    if (c.alpha > 0) {
        kiv_uint32 want = 0;
        jrgba_to_colour(&want, &c);
        EXPECT_EQ(header, want);
    } else {
        EXPECT_NE(header, 0u); // the standard style's own
    }
}

TEST_F(BoxMenus, TheInspectorIconIsTheCircleColourWithATriangleDarkenedUnderTheMouse)
{
    const kiv_jrgba fill{0.2, 0.4, 0.6, 1.0}, outline{0.85, 0.85, 0.85, 1.0};
    kiv_jrgba oldFill{0, 0, 0, 0}, oldOutline{0, 0, 0, 0};
    // The two colours are shared by the whole run, so the old values are kept to be put back at
    // the end.
    const bool hadFill = jcolor_getcolor(S("patcher_circle_fill"), &oldFill, nullptr) == 0;
    const bool hadOutline = jcolor_getcolor(S("patcher_circle_outline"), &oldOutline, nullptr) == 0;
    jcolor_setcolor(S("patcher_circle_fill"), &fill);
    jcolor_setcolor(S("patcher_circle_outline"), &outline);
    // Setting is for a colour that is already defined; when the lookup failed it has to be created
    // instead.
    if (!hadFill)
        jcolor_new(S("patcher_circle_fill"), &fill, nullptr, 0, nullptr, nullptr);
    if (!hadOutline)
        jcolor_new(S("patcher_circle_outline"), &outline, nullptr, 0, nullptr, nullptr);
    auto packed = [](const kiv_jrgba &c) {
        kiv_uint32 v = 0;
        jrgba_to_colour(&v, &c);
        return v;
    };
    // Under the mouse the outline is divided by 1.7: 0.85 / 1.7 = 0.5, about 128 in a byte, while
    // alpha stays full.
    const kiv_jrgba darker{0.85 / 1.7, 0.85 / 1.7, 0.85 / 1.7, 1.0};
    const struct {
        int over, pressed, x, y;
        kiv_uint32 want;
    } rows[] = {
        {0, 0, 4, 9, packed(fill)},     // the circle beside the triangle
        {0, 0, 9, 9, packed(outline)},  // the triangle
        {1, 0, 9, 9, packed(darker)},   // darker under the mouse
        {0, 1, 9, 9, packed(darker)},   // and pressed
        {0, 0, 0, 0, 0},                // outside the circle: clear
    };
    for (const auto &r : rows) {
        const kiv_uint32 got = kiv_boxmenu_test_icon_pixel(r.over, r.pressed, r.x, r.y);
        // Channels are compared one by one; on the packed number a rounding step in a higher
        // channel would look like a huge difference.
        for (int shift : {0, 8, 16, 24}) // each channel within one step of rounding
            EXPECT_NEAR(double((got >> shift) & 0xFF), double((r.want >> shift) & 0xFF), 1.0)
                << r.over << r.pressed << " " << r.x << "," << r.y;
    }
    // A colour created by this test has no earlier value to restore.
    if (hadFill)
        jcolor_setcolor(S("patcher_circle_fill"), &oldFill);
    if (hadOutline)
        jcolor_setcolor(S("patcher_circle_outline"), &oldOutline);
}

// ---- the inlet menu ----

TEST_F(BoxMenus, InletMenuNumbersStartAtFiveHundredOnEveryBuild)
{
    menus.push_back(description("boxinletmenu", {"bi_one", "-", "bi_two"}));
    g_answers["bmq_in1"] = {"One", "-", "!Two"};
    g_answers["bmq_in2"] = {"Three"};
    // Built twice because inlet numbers start over at 500 each time, unlike the modify menu's
    // numbers, which stay with a command. A count that ran on would give 502 and 503 in the second
    // round.
    for (int build = 0; build < 2; build++) {
        std::vector<kiv_graphics_test_popup_item> got = items(box("a"), 1);
        EXPECT_EQ(texts(got), (std::vector<std::string>{"#+", "#First", "One", "-", "!Two", "#Second", "Three"}));
        ASSERT_NE(with_text(got, "Three"), nullptr);
        EXPECT_EQ(with_text(got, "One")->id, (500 | 0x4000) << 16);
        // Positions count inside each command's own list: One is 0, the separator 1 and Two 2, and
        // Three starts at 0 again under number 501.
        EXPECT_EQ(with_text(got, "Two")->id, ((500 | 0x4000) << 16) | 2);
        EXPECT_EQ(with_text(got, "Three")->id, (501 | 0x4000) << 16);
    }
    g_log.clear();
    // 501 leads to bi_two because the last build gave it that number, so the choice must follow a
    // build.
    kiv_boxmenu_test_inlet_choose(s, box("a"), (501 | 0x4000) << 16);
    EXPECT_EQ(heard(), (std::vector<std::string>{"bi_two 0 Three <box> null"}));
}

// ---- the inspector button ----

TEST_F(BoxMenus, MovingOverABoxShowsItsInspectorButtonWhenNothingForbidsIt)
{
    // One selected box does not matter, but two do, and any one of the three modifier keys is
    // enough to keep the button away.
    const struct {
        int modifiers;
        int selected; // boxes selected first
        int shown;
    } rows[] = {
        {0, 0, 1}, {0, 1, 1}, {KIV_MOD_SHIFT, 0, 0}, {KIV_MOD_CONTROL, 0, 0}, {KIV_MOD_ALT, 0, 0}, {0, 2, 0},
    };
    for (const auto &r : rows) {
        // Each row must start without the button, or one left from the row before would pass for a
        // new one.
        kiv_surface_test_mouse(s, nullptr, 3, 300, 400, 0, 0, 0); // a move over the canvas takes it away
        ASSERT_EQ(kiv_boxmenu_test_inspector_shown(s, box("a"), nullptr, nullptr, nullptr, nullptr), 0);
        kiv_atom both[2];
        atom_setobj(both, box("a"));
        atom_setobj(both + 1, box("b"));
        // The count decides how many of the two atoms are used, and 0 clears the selection left by
        // the row before.
        kiv_surface_test_select_boxes(s, r.selected, both);
        kiv_surface_test_mouse(s, box("a"), 3, 110, 110, r.modifiers, 0, 0);
        EXPECT_EQ(kiv_boxmenu_test_inspector_shown(s, box("a"), nullptr, nullptr, nullptr, nullptr), r.shown)
            << r.modifiers << " " << r.selected;
    }
    kiv_surface_test *shown = kiv_surface_test_new(p, 600, 500, 0, 1); // presentation: never
    ASSERT_NE(shown, nullptr);
    kiv_surface_test_mouse(shown, box("a"), 3, 110, 110, 0, 0, 0);
    EXPECT_EQ(kiv_boxmenu_test_inspector_shown(shown, box("a"), nullptr, nullptr, nullptr, nullptr), 0);
    // Shows the same patcher as s, so it has to go before TearDown frees that patcher.
    kiv_surface_test_free(shown);
}

TEST_F(BoxMenus, TheInspectorButtonOpensTheModifyMenuAndGoesAfterIt)
{
    g_answers["bmq_query"] = {"A"};
    kiv_surface_test_mouse(s, box("a"), 3, 110, 110, 0, 0, 0);
    int x = 0, y = 0, w = 0, h = 0;
    ASSERT_EQ(kiv_boxmenu_test_inspector_shown(s, box("a"), &x, &y, &w, &h), 1);
    int bx = 0, by = 0, bw = 0, bh = 0;
    // The button's place is in canvas pixels, so the box's corner at 100, 100 is converted before
    // comparing.
    kiv_surface_test_patcher_to_canvas(s, 100, 100, &bx, &by);
    EXPECT_EQ(w, 18);
    EXPECT_LT(x, bx); // over the box's left edge, centred on its height
    EXPECT_GT(x + w, bx);
    // The 11 is half of a box 22 high, so the button's middle may be at most a pixel from the
    // box's middle.
    EXPECT_NEAR(y + h / 2.0, by + 11, 1.0);
    (void)bw, (void)bh;
    // The menu opens and closes inside this call, as answer_fn returns at once; the button must
    // then already be gone.
    ASSERT_EQ(kiv_boxmenu_test_press_inspector(s), 1);
    EXPECT_EQ(answer.shown, 1);
    EXPECT_EQ(with_text(answer.items, "A")->id, 0x40640000);
    EXPECT_EQ(kiv_boxmenu_test_inspector_shown(s, box("a"), nullptr, nullptr, nullptr, nullptr), 0);
}

TEST_F(BoxMenus, EscapeOrAnEditingPressTakesTheInspectorButtonAway)
{
    const int escape = kiv_surface_test_keycode(0);
    kiv_surface_test_mouse(s, box("a"), 3, 110, 110, 0, 0, 0);
    ASSERT_EQ(kiv_boxmenu_test_inspector_shown(s, box("a"), nullptr, nullptr, nullptr, nullptr), 1);
    EXPECT_EQ(kiv_surface_test_view_key(s, escape, 0, 27), 1); // consumed
    EXPECT_EQ(kiv_boxmenu_test_inspector_shown(s, box("a"), nullptr, nullptr, nullptr, nullptr), 0);
    // Escape took the button away, so the mouse has to move over the box again before the press
    // can be tried.
    kiv_surface_test_mouse(s, box("a"), 3, 110, 110, 0, 0, 0);
    ASSERT_EQ(kiv_boxmenu_test_inspector_shown(s, box("a"), nullptr, nullptr, nullptr, nullptr), 1);
    kiv_surface_test_box_down(s, box("a"), 1, 0, 130, 110, 0, 1);
    // Ends the press, so the surface is not torn down in the middle of one.
    kiv_surface_test_box_up(s, box("a"), 130, 110, 0);
    EXPECT_EQ(kiv_boxmenu_test_inspector_shown(s, box("a"), nullptr, nullptr, nullptr, nullptr), 0);
}

TEST_F(BoxMenus, AViewOrABoxGoingWhileTheInspectorButtonShowsLeavesNothingBehind)
{
    // (the button listens to its box component: under AddressSanitizer a
    // button outliving it is a use after free)
    kiv_surface_test_mouse(s, box("a"), 3, 110, 110, 0, 0, 0);
    ASSERT_EQ(kiv_boxmenu_test_inspector_shown(s, box("a"), nullptr, nullptr, nullptr, nullptr), 1);
    kiv_surface_test_free(s);
    // TearDown would otherwise free the surface a second time.
    s = nullptr;
    kiv_surface_test *again = kiv_surface_test_new(p, 600, 500, 0, 0);
    kiv_surface_test_mouse(again, box("b"), 3, 110, 210, 0, 0, 0);
    ASSERT_EQ(kiv_boxmenu_test_inspector_shown(again, box("b"), nullptr, nullptr, nullptr, nullptr), 1);
    // Frees the box from under the live surface while its button shows. Two of the three boxes
    // must remain on the surface, and freeing it afterwards must not touch the one that is gone.
    freeobject(box("b"));
    EXPECT_EQ(kiv_surface_test_box_count(again), 2);
    kiv_surface_test_free(again);
}

// ---- the locked context menu ----

struct MenuBox {
    // Stays the first member, so that a pointer to a MenuBox is also a pointer to its kiv_jbox.
    kiv_jbox box;
    char parameter_enable;
};

std::vector<std::string> g_own;    // the class's items
kiv_int32 g_ownCount = -100;       // the count it reports (-100: its items')
std::vector<std::string> g_param;  // the parameter's items
std::vector<std::string> g_chosen; // what the class and the parameter were told

// Called twice for one menu: with a count of 0 it fills in the names, and with any other number it
// is told which entry was chosen. That second call does not fill anything.
void *mb_locked(MenuBox *, kiv_int32 *n, kiv_symbol **names)
{
    if (*n != 0) {
        g_chosen.push_back("class " + std::to_string(*n) + " " + (names[0] ? names[0]->name : "null"));
        return nullptr;
    }
    // Writes every item without asking for the room, so the table passed in must hold all of
    // g_own; the fullest test puts 256 there.
    for (size_t i = 0; i < g_own.size(); i++)
        names[i] = gensym(g_own[i].c_str());
    *n = g_ownCount == -100 ? kiv_int32(g_own.size()) : g_ownCount;
    return nullptr;
}

// Gives only the first item a shortcut and only the second a tick, so a mix-up between the columns
// would show in the menu.
kiv_err param_items(void *, kiv_int32 *count, kiv_symbol **names, kiv_symbol **shortcuts, char *ticks)
{
    for (size_t i = 0; i < g_param.size(); i++) {
        names[i] = gensym(g_param[i].c_str());
        if (i == 0)
            shortcuts[i] = gensym("K");
        ticks[i] = i == 1;
    }
    *count = kiv_int32(g_param.size());
    return 0;
}

kiv_err param_action(void *, kiv_int32 item)
{
    // The number counts from 0 within the parameter's own items, while the menu's identifiers
    // count from 1.
    g_chosen.push_back("parameter " + std::to_string(item));
    return 0;
}

// Declared ahead because mb_class needs it as the constructor and mb_new in turn needs mb_class.
void *mb_new(kiv_symbol *, kiv_atom_long ac, kiv_atom *av);

void mb_free(MenuBox *x)
{
    jbox_free(&x->box);
}

kiv_class *mb_class()
{
    // A local static, so the class is made and registered at the first call only, however many
    // fixtures ask for it.
    static kiv_class *c = [] {
        kiv_class *k = class_new("bmtest_menubox", kmeth(mb_new), kmeth(mb_free), sizeof(MenuBox), nullptr,
                                 KIV_A_GIMME, 0);
        // Lets the object be built from its saved dictionary, which is the one form of arguments
        // mb_new accepts.
        k->c_flags |= KIV_CLASS_DICTIONARY;
        jbox_initclass(k, 0);
        // Ties the attribute to the field by its offset, so setting it through object_attr_setlong
        // writes the field directly.
        class_addattr(k, attr_offset_new("parameter_enable", gensym("char"), 0, nullptr, nullptr,
                                         kiv_uint32(offsetof(MenuBox, parameter_enable))));
        class_addmethod(k, kmeth(mb_locked), "locked_contextmenu", KIV_A_CANT, 0);
        class_register(S("box"), k);
        return k;
    }();
    return c;
}

// The order matters: the box part is set up first, then the default, then the saved attributes
// that may override it, and jbox_ready comes last, once the object is complete.
void *mb_new(kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    // Without a dictionary there is nothing to build the box from; returning null makes the
    // creation fail before anything is allocated.
    if (ac < 1 || !atomisdictionary(av))
        return nullptr;
    auto *x = static_cast<MenuBox *>(object_alloc(mb_class()));
    jbox_new(&x->box, 0, ac, av);
    x->box.b_object = x;
    x->parameter_enable = 0;
    attr_dictionary_process(x, reinterpret_cast<kiv_dictionary *>(atom_getobj(av)));
    jbox_ready(&x->box);
    return x;
}

// Adds a second, locked patcher holding one MenuBox to everything BoxMenus sets up, and reuses its
// popup answer.
struct LockedMenu : BoxMenus {
    void *locked = nullptr;
    kiv_surface_test *ls = nullptr;
    void SetUp() override
    {
        BoxMenus::SetUp();
        // The class must be registered before the document is read, or the reader would not find
        // "bmtest_menubox".
        mb_class();
        // These lists are globals and not members, so an earlier test's items would otherwise
        // still be there.
        g_own.clear();
        g_param.clear();
        g_chosen.clear();
        g_ownCount = -100;
        locked = from_text(document_json(
            {"{ \"box\" : { \"id\" : \"m\", \"kivclass\" : \"bmtest_menubox\", \"patching_rect\" : [ 50, 50, 40, 40 ] } }"},
            {}));
        ASSERT_NE(locked, nullptr);
        ls = kiv_surface_test_new(locked, 400, 300, 1, 0);
        // The base class's TearDown removes these hooks, so this fixture does not have to.
        kiv_boxmenu_test_parameter_items(param_items, param_action);
    }
    void TearDown() override
    {
        // Undone in the reverse order of SetUp: this fixture's surface and patcher first, then
        // what the base made.
        kiv_surface_test_free(ls);
        if (locked)
            freeobject(locked);
        BoxMenus::TearDown();
    }
    void *menubox() { return jpatcher_getboxbyid(locked, S("m")); }
    kiv_atom_long open()
    {
        // The method returns its number as a pointer, so it is turned back through an integer of
        // pointer size. It is the count of entries and not the choice.
        return kiv_atom_long(
            reinterpret_cast<kiv_ptr_int>(object_method(menubox(), S("boxcontextmenu"), kiv_surface_test_view(ls))));
    }
    void parameter(bool on) { object_attr_setlong(menubox(), S("parameter_enable"), on ? 1 : 0); }
};

TEST_F(LockedMenu, TheClassItemsShowWithSeparatorsAndTheChosenNumberCountsTheWholeMenu)
{
    g_own = {"Reset", "---", "Options"};
    // Identifiers count from 1 and a separator uses one up, so Options, the third line, is 3.
    answer.choose = 3;
    EXPECT_EQ(open(), 3);
    EXPECT_EQ(texts(answer.items), (std::vector<std::string>{"Reset", "-", "Options"}));
    EXPECT_EQ(with_text(answer.items, "Reset")->id, 1);
    EXPECT_EQ(with_text(answer.items, "Options")->id, 3);
    // The class gets its list of names from the start and not the chosen name, so names[0] is
    // Reset although Options was picked.
    EXPECT_EQ(g_chosen, (std::vector<std::string>{"class 3 Reset"}));
}

TEST_F(LockedMenu, ParameterItemsComeFirstThenTheClasses)
{
    parameter(true);
    g_param = {"Map", "Automate"};
    g_own = {"Options"};
    // With two parameter items in front, 1 and 2 go to the parameter as 0 and 1. The 3 goes to the
    // class unreduced, although Options is the first of its own items.
    const struct {
        kiv_atom_long choose;
        std::vector<std::string> told;
    } rows[] = {
        {1, {"parameter 0"}},
        {2, {"parameter 1"}},
        {3, {"class 3 Options"}}, // counted from the whole menu; the names from the class's own
        {0, {}},                  // dismissed: nothing, still the count
    };
    for (const auto &r : rows) {
        g_chosen.clear();
        answer.choose = r.choose;
        EXPECT_EQ(open(), 3);
        EXPECT_EQ(g_chosen, r.told) << r.choose;
    }
    // Holds the menu of the last row; the choice does not change what is shown.
    EXPECT_EQ(texts(answer.items), (std::vector<std::string>{"Map", "!Automate", "Options"}));
    EXPECT_NE(std::string(with_text(answer.items, "Map")->shortcut), ""); // shown beside it
}

TEST_F(LockedMenu, FullTablesStayInBoundsAndShowAtMostTwoHundredFiftySix)
{
    parameter(true);
    // 250 parameter items leave room for 6 of the class's, o0 to o5, at the indexes 250 to 255.
    // The class still writes all 256 names, so it must be given a full table and not just the
    // remaining six slots.
    for (int i = 0; i < 250; i++)
        g_param.push_back("p" + std::to_string(i));
    for (int i = 0; i < 256; i++)
        g_own.push_back("o" + std::to_string(i));
    EXPECT_EQ(open(), 256);
    ASSERT_EQ(answer.items.size(), 256u);
    EXPECT_STREQ(answer.items[249].text, "p249");
    EXPECT_STREQ(answer.items[255].text, "o5");
}

TEST_F(LockedMenu, CountsOutOfRangeAreHeldAndNamed)
{
    g_own = {"Only"};
    // A count of 10000 is held to 256, but the class filled in one name, so one entry shows; -1 is
    // held to 0. Both are posted with the class's name, and counts within range are not.
    const struct {
        kiv_int32 reported;
        kiv_atom_long answered; // the count held to the room
        int items;              // the entries the class left empty show nothing
        bool posted;
    } rows[] = {{-1, 0, 0, true}, {10000, 256, 1, true}, {1, 1, 1, false}, {0, 0, 0, false}};
    for (const auto &r : rows) {
        g_ownCount = r.reported;
        // When no popup opens, answer_fn does not run and the entries of the row before would
        // still be there.
        answer.items.clear();
        answer.shown = 0;
        kivtest::ConsoleMark mark;
        EXPECT_EQ(open(), r.answered) << r.reported;
        EXPECT_EQ(mark.has("bmtest_menubox"), r.posted) << r.reported;
        EXPECT_EQ(int(answer.items.size()), r.items) << r.reported;
        EXPECT_EQ(answer.shown, r.items ? 1 : 0) << r.reported;
    }
}

TEST_F(LockedMenu, ARightClickInALockedViewOpensItAndTheMenuMayTakeTheRelease)
{
    g_own = {"Reset"};
    kiv_surface_test_mouse(ls, menubox(), 0, 60, 60, KIV_MOD_RIGHTBUTTON, 1, 0);
    EXPECT_EQ(answer.shown, 1);
    EXPECT_EQ(texts(answer.items), (std::vector<std::string>{"Reset"}));
    // the release went to the menu (no button is down): the press is over
    int state[1] = {1};
    kiv_surface_test_mouse_state(ls, state, 1);
    EXPECT_EQ(state[0], 0);
    kiv_surface_test_mouse(ls, menubox(), 0, 60, 60, KIV_MOD_RIGHTBUTTON, 1, 0); // and the next press opens it again
    EXPECT_EQ(answer.shown, 2);
    // The release that belongs to the second press, so no button is held when the surface is
    // freed.
    kiv_surface_test_mouse(ls, menubox(), 2, 60, 60, KIV_MOD_RIGHTBUTTON, 1, 0);
}

} // namespace
