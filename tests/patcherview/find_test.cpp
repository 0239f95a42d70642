// Find in a patcher: the search the view's queue runs once per pass, the
// bar's two labels, stepping through the matches with wrap, Select All,
// going into a subpatcher (straight in for one, a menu for several), matches
// deleted before they are used, and the patcher's own "find".
#include "../patcher/document_test_util.h"
#include "new_view.h"

#include <kiv/kiv_atom.h>
#include <kiv/kiv_attr.h>
#include <kiv/kiv_linklist.h>
#include <kiv/kiv_patcher.h>
#include <kiv/kiv_patchertraversal.h>
#include <kiv/kiv_qelem.h>
#include <kiv/kiv_sysmem.h>

#include "graphics/graphics_testing.h"
#include "patcher/patcher_shared.h"
#include "patcherframe/frame_testing.h"

#include <algorithm>
#include <map>
#include <string>
#include <vector>

using namespace dtest;

// These are declared by hand with C linkage, so the linker matches them by name alone. A change to
// a definition's arguments must be copied here, as a mismatch would still link.
extern "C" void *kiv_patcherview_test_give_frame(void *view);
extern "C" int kiv_patcherview_test_find_bar(void *view, char *top, char *sub, int size, int *enabled, int *shown);
extern "C" long kiv_patcherview_test_finds(void);

namespace {

using vtest::new_view;

// Goes on until a pass returns 0 or less, so work that one pass queues for the next is also done
// before a test reads the result.
void drain()
{
    while (qelem_service() > 0) {
    }
}

// The inner patcher goes in as extra text on the box, which is why that text begins with a comma.
// Both subpatcher boxes land on the same spot at 10, 200; the tests tell them apart by id, not by
// place.
std::string sub(const std::string &id, const std::string &text, const std::vector<std::string> &inner)
{
    return box_json(id, text, 10, 200, ", \"patcher\" : " + patcher_json(inner, {}));
}

// One patcher with a view in a frame and the find bar open. A search for "+" meets two boxes at
// the top level, two inside obj-4 and one inside obj-5, and the expected numbers in the tests rest
// on this. Ids repeat between levels: obj-1 is "+ 1" here, "+ 5" in obj-4 and "+ 7" in obj-5.
struct Find : DocTest {
    void *p = nullptr, *v = nullptr;
    std::vector<void *> owned; // freed last to first
    void TearDown() override
    {
        // Taken away here too, because a test that stops at a failed assertion may leave an answer
        // set whose argument points at its own local vector.
        kiv_graphics_test_popup_answer(nullptr, nullptr);
        // The view was kept after its patcher, so going backwards frees it first. The check passes
        // over objects that have already gone by then.
        for (auto it = owned.rbegin(); it != owned.rend(); ++it)
            if (!object_isnogood(*it))
                freeobject(*it);
    }
    // Hands its argument back, so an object is registered for freeing in the same expression that
    // makes it, before any assertion can end SetUp.
    void *keep(void *o)
    {
        owned.push_back(o);
        return o;
    }
    void SetUp() override
    {
        DocTest::SetUp();
        p = keep(from_text(document_json(
            {box_json("obj-1", "+ 1", 10, 10), box_json("obj-2", "+ 2", 10, 60), box_json("obj-3", "- 1", 10, 110),
             sub("obj-4", "p inner", {box_json("obj-1", "+ 5", 10, 10), box_json("obj-2", "+ 6", 10, 60)}),
             sub("obj-5", "p other", {box_json("obj-1", "+ 7", 10, 10)})},
            {})));
        ASSERT_NE(p, nullptr);
        v = keep(new_view(p));
        ASSERT_NE(v, nullptr);
        ASSERT_NE(kiv_patcherview_test_give_frame(v), nullptr);
        // The bar opens with an empty text, and the drain finishes whatever that queues, so a test
        // starts with an idle queue and its own search is the next to run.
        object_method(v, S("executefind"), S(""));
        drain();
    }
    // The text is set before the change is announced, and the search itself runs from the queue,
    // so the labels and matches are up to date only after the drain.
    void search(const char *text)
    {
        // The const is dropped just to fit the untyped call. Callers pass string literals, so the
        // receiver must not write through this pointer.
        object_method(v, S("setfindtext"), const_cast<char *>(text));
        object_method(v, S("findtextchanged"));
        drain();
    }
    // Gives the ids in the order the view lists them, which need not be sorted; a test expecting
    // several ids sorts them first. The attribute call allocates the atoms because it is handed a
    // null pointer and a zero count, and they are freed here.
    std::vector<std::string> selected()
    {
        kiv_atom_long ac = 0;
        kiv_atom *av = nullptr;
        std::vector<std::string> out;
        object_attr_getvalueof(v, S("selectedboxes"), &ac, &av);
        for (kiv_atom_long i = 0; i < ac; i++)
            if (void *b = atom_getobj(&av[i]))
                out.push_back(jbox_get_id(b)->name);
        if (av)
            sysmem_freeptr(av);
        return out;
    }
    // Looks in the top patcher, so "obj-1" means the box "+ 1" and not the boxes with that id
    // inside the subpatchers.
    void *box(const char *id) { return jpatcher_getboxbyid(p, S(id)); }
    // The ids of the patcher's matches for text, in the order it answers them.
    std::vector<std::string> matches(const char *text)
    {
        kiv_atom_long n = 0, sn = 0;
        kiv_atom *m = nullptr, *s = nullptr;
        std::vector<std::string> ids;
        // EXPECT and not ASSERT, since ASSERT returns without a value and this function returns a
        // vector.
        EXPECT_EQ(jpatcher_find(p, text, 65535, &n, &m, &sn, &s), 0);
        for (kiv_atom_long i = 0; i < n; i++)
            ids.push_back(jbox_get_id(static_cast<kiv_jbox *>(atom_getobj(&m[i])))->name);
        if (m)
            sysmem_freeptr(m);
        if (s)
            sysmem_freeptr(s);
        return ids;
    }
    // The subpatcher boxes, in the patcher's box order.
    std::vector<std::string> subpatcher_boxes()
    {
        // Tests index the menu items and the subpatcher pairs by this order, so it is read from
        // the patcher and not assumed to be obj-4, then obj-5.
        std::vector<std::string> ids;
        for (void *b = jpatcher_get_firstobject(p); b; b = jbox_get_nextobject(b)) {
            const std::string id = jbox_get_id(static_cast<kiv_jbox *>(b))->name;
            if (id == "obj-4" || id == "obj-5")
                ids.push_back(id);
        }
        return ids;
    }
    // Goes from the id to the box, from the box to its object, and from there to the subpatcher
    // found with the index starting at 0.
    void *inner(const char *id)
    {
        kiv_atom_long i = 0;
        return object_subpatcher(jbox_get_object(box(id)), &i, nullptr);
    }
};

TEST_F(Find, TheLabelsCountTheMatchesAndTheSubpatchersHoldingThem)
{
    // The second label counts subpatchers, not the boxes inside: "+" meets three inner boxes, but
    // in two subpatchers. The enabled flag follows the top-level matches alone, so "+ 5", found
    // just inside obj-4, leaves it 0. "P INNER" meets the text of the box obj-4 itself and so
    // counts at the top.
    struct Row {
        const char *text, *top, *sub;
        int enabled;
    } rows[] = {
        {"+", "2 matches", "(2 subpatchers have matches)", 1},
        {"- 1", "1 match", "", 1},
        {"P INNER", "1 match", "", 1}, // letters without case
        {"+ 5", "0 matches", "(1 in a subpatcher)", 0},
        {"zzz", "0 matches", "", 0},
        {"", "0 matches", "", 0},
    };
    for (const Row &r : rows) {
        search(r.text);
        // Both buffers have the same size because the hook takes a single size for the two;
        // shrinking one alone would let the other's size overrun it.
        char top[128] = "", subl[128] = "";
        // Starting at -1, which is neither expected value, shows up a hook that leaves an output
        // unwritten.
        int enabled = -1, shown = -1;
        ASSERT_EQ(kiv_patcherview_test_find_bar(v, top, subl, sizeof top, &enabled, &shown), 1);
        EXPECT_STREQ(top, r.top) << r.text;
        EXPECT_STREQ(subl, r.sub) << r.text;
        EXPECT_EQ(enabled, r.enabled) << r.text;
        EXPECT_EQ(shown, 1);
    }
    // several changes in one pass make one search
    const long before = kiv_patcherview_test_finds();
    // No drain stands between these three calls, so all of them wait for the same pass. Draining
    // after each would let them search separately.
    object_method(v, S("findtextchanged"));
    object_method(v, S("updatefind"));
    object_method(v, S("findtextchanged"));
    drain();
    // Compared as a difference, since the counter already holds the searches made for the rows
    // above.
    EXPECT_EQ(kiv_patcherview_test_finds() - before, 1);
}

TEST_F(Find, NextAndPreviousWrapAndSelectAllTakesEveryMatch)
{
    search("zzz");
    // A selection is made by hand first, so that a click which cleared it or moved it could be
    // told from one that did nothing.
    object_attr_setobj(v, S("selectedboxes"), box("obj-3"));
    object_method(v, S("findnextclicked"));
    EXPECT_EQ(selected(), std::vector<std::string>{"obj-3"}) << "no match leaves the selection";
    object_method(v, S("findselectallclicked"));
    EXPECT_EQ(selected(), std::vector<std::string>{"obj-3"});

    search("+");
    // The stepping order is taken from the patcher's own answer, so the test holds whichever of
    // obj-1 and obj-2 comes first.
    const std::vector<std::string> m = matches("+");
    ASSERT_EQ(m.size(), 2u);
    // The third step is the wrap: after m[1] the next match is m[0] again.
    for (const std::string &want : {m[0], m[1], m[0]}) {
        object_method(v, S("findnextclicked"));
        EXPECT_EQ(selected(), std::vector<std::string>{want});
    }
    // The loop ended on m[0], so going back once wraps to m[1]. The two steps after that go to
    // m[0] and wrap to m[1] once more.
    object_method(v, S("findprevclicked"));
    EXPECT_EQ(selected(), std::vector<std::string>{m[1]});
    object_method(v, S("findprevclicked"));
    object_method(v, S("findprevclicked"));
    EXPECT_EQ(selected(), std::vector<std::string>{m[1]}) << "below the first it wraps to the last";
    object_method(v, S("findselectallclicked"));
    std::vector<std::string> all = selected();
    std::sort(all.begin(), all.end());
    EXPECT_EQ(all, (std::vector<std::string>{"obj-1", "obj-2"}));
}

TEST_F(Find, AMatchDeletedBeforeItIsUsedIsLeftOut)
{
    search("+");
    // The queue is not drained after this, so the clicks below work with the matches found while
    // obj-1 still existed.
    freeobject(box("obj-1"));
    // Two steps each way make the stepping meet the deleted box's place from both sides, and the
    // selection has to stay on obj-2 throughout.
    for (const char *m : {"findnextclicked", "findnextclicked", "findprevclicked", "findprevclicked"}) {
        object_method(v, S(m));
        EXPECT_EQ(selected(), std::vector<std::string>{"obj-2"}) << m << ": the one match left";
    }
    object_method(v, S("findreturnkeypressed"));
    object_method(v, S("findselectallclicked"));
    EXPECT_EQ(selected(), std::vector<std::string>{"obj-2"});
    freeobject(box("obj-2"));
    // Emptied by hand, so that a box selected at the end could only have come from the two clicks
    // that follow.
    object_attr_setobj(v, S("selectedboxes"), nullptr);
    object_method(v, S("findselectallclicked"));
    object_method(v, S("findnextclicked"));
    EXPECT_TRUE(selected().empty());
}

// Stands in for the user at a popup menu: notes the text of the items in the vector passed as arg,
// then answers 2. Answers count from 1, so that is the second item, items[1].
kiv_atom_long choose_second(const kiv_graphics_test_popup_item *items, int count, const kiv_rect *, void *arg)
{
    auto *texts = static_cast<std::vector<std::string> *>(arg);
    for (int i = 0; i < count; i++)
        texts->push_back(items[i].text);
    return 2;
}

TEST_F(Find, OneSubpatcherIsEnteredStraightAndSeveralThroughAMenu)
{
    using Click = void *(*)(void *, double, double);
    // Called through a typed pointer so that the position goes over as doubles, which 10.4 and
    // 20.6 make use of. The cast is unchecked and has to agree with the method's real signature.
    auto click = reinterpret_cast<Click>(zgetfn(v, S("findresults2clicked")));
    ASSERT_NE(click, nullptr);
    void *in = inner("obj-4"), *other = inner("obj-5");
    ASSERT_NE(in, nullptr);
    ASSERT_NE(other, nullptr);
    // Without this the later check for a view would prove nothing, as the view might have been
    // there before the click.
    EXPECT_EQ(jpatcher_get_firstview(in), nullptr);

    std::vector<std::string> texts;
    // The recorder is in place even for the case without a menu: texts staying empty is the proof
    // that none was shown.
    kiv_graphics_test_popup_answer(choose_second, &texts);
    search("+ 5");
    click(v, 10.4, 20.6);
    EXPECT_TRUE(texts.empty()) << "one subpatcher: no menu";
    void *iv = jpatcher_get_firstview(in);
    ASSERT_NE(iv, nullptr);
    EXPECT_EQ(patcherview_get_locked(iv), 0);

    search("+");
    click(v, 10, 20);
    // Removed as soon as the menu has been answered, because the answer holds the address of a
    // local vector.
    kiv_graphics_test_popup_answer(nullptr, nullptr);
    // Keyed by id because the items come in box order, which is read below. The number in a label
    // counts the matches inside that one subpatcher.
    const std::map<std::string, std::string> label = {{"obj-4", "subpatcher p inner (2 matches)"},
                                                      {"obj-5", "subpatcher p other (1 match)"}};
    const std::vector<std::string> order = subpatcher_boxes();
    ASSERT_EQ(order.size(), 2u);
    EXPECT_EQ(texts, (std::vector<std::string>{label.at(order[0]), label.at(order[1])}));
    EXPECT_NE(jpatcher_get_firstview(inner(order[1].c_str())), nullptr) << "the second item was chosen";
}

TEST_F(Find, ASubpatcherOnATabOfThisFrameIsEnteredBySelectingItsTab)
{
    using Click = void *(*)(void *, double, double);
    auto click = reinterpret_cast<Click>(zgetfn(v, S("findresults2clicked")));
    void *frame = kiv_patcherview_test_give_frame(v);
    void *in = inner("obj-4");
    // These three settings put the root patcher and the inner one on tabs of the same frame. The
    // assertions below fix the starting point: two tabs, with the root's, number 0, in front.
    object_attr_setchar(p, S("showrootpatcherontab"), 1);
    object_attr_setlong(in, S("showontab"), 1);
    object_attr_setsym(in, S("title"), S("Inner"));
    char names[128] = "";
    ASSERT_EQ(kiv_frame_test_frame_tabs(frame, names, sizeof names), 2) << names;
    ASSERT_EQ(kiv_frame_test_frame_current_tab(frame), 0);
    void *tabview = jpatcher_get_firstview(in);
    ASSERT_NE(tabview, nullptr) << "the tab's own view";
    // Locked beforehand, so that finding it unlocked later shows that the click went in through
    // this view.
    patcherview_set_locked(tabview, 1);

    const struct {
        const char *text;
        int tab;       // the frame's current tab after the click
        long views;    // the views of the inner patcher
        char unlocked; // the tab's view
    } rows[] = {
        {"+ 7", 0, 1, 0}, // the other subpatcher, in a view of its own: the tabs stay
        {"+ 5", 1, 1, 1}, // the tab's subpatcher: its tab, no new view
    };
    // The order of the rows matters: "+ 7" expects tab 0 still in front, and "+ 5" is what moves
    // the frame to tab 1.
    for (const auto &r : rows) {
        SCOPED_TRACE(r.text);
        search(r.text);
        click(v, 10, 20);
        EXPECT_EQ(kiv_frame_test_frame_current_tab(frame), r.tab);
        EXPECT_EQ(long(linklist_getsize(jpatcher_viewlist(in))), r.views);
        EXPECT_EQ(patcherview_get_locked(tabview) == 0, r.unlocked == 1);
    }
    EXPECT_NE(jpatcher_get_firstview(inner("obj-5")), nullptr);
}

TEST_F(Find, ThePatchersFindAnswersBoxesAndSubpatcherPairs)
{
    kiv_atom_long n = -1, sn = -1;
    kiv_atom *m = nullptr, *s = nullptr;
    ASSERT_EQ(jpatcher_find(p, "+", 65535, &n, &m, &sn, &s), 0);
    ASSERT_EQ(n, 2);
    std::vector<void *> found = {atom_getobj(&m[0]), atom_getobj(&m[1])};
    // The two boxes may come in either order, so the comparison ignores it.
    EXPECT_TRUE(std::is_permutation(found.begin(), found.end(), std::vector<void *>{box("obj-1"), box("obj-2")}.begin()));
    ASSERT_EQ(sn, 2);
    const std::vector<std::string> order = subpatcher_boxes();
    // The subpatcher answer is a flat list of pairs, a symbol and then a count, and sn counts
    // pairs and not atoms. With sn at 2 there are four atoms: the second pair is s[2] and s[3].
    // The rfind from position 0 tests that the symbol starts with "pat-".
    for (kiv_atom_long i = 0; i < 2; i++) {
        EXPECT_EQ(std::string(atom_getsym(&s[2 * i])->name).rfind("pat-", 0), 0u);
        EXPECT_EQ(atom_getlong(&s[2 * i + 1]), order[size_t(i)] == "obj-4" ? 2 : 1);
    }
    sysmem_freeptr(m);
    sysmem_freeptr(s);
    // The same variables go in again, with m still holding the address just freed, so the null
    // check below shows that a search without matches overwrites it.
    ASSERT_EQ(jpatcher_find(p, "nothing here", 65535, &n, &m, &sn, &s), 0);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(m, nullptr);
    EXPECT_EQ(sn, 0);
    EXPECT_NE(jpatcher_find(nullptr, "+", 0, &n, &m, &sn, &s), 0);
    // The label is allocated for the caller, who frees it with sysmem_freeptr.
    char *label = nullptr;
    ASSERT_EQ(jpatcher_getdisplaylabel(inner("obj-5"), &label), 0);
    EXPECT_STREQ(label, "subpatcher p other");
    sysmem_freeptr(label);
}

TEST_F(Find, TheBarOpensOnlyInAnUnlockedViewAndDoneClosesIt)
{
    int shown = -1;
    // object_method returns a pointer, and these methods put a plain number in it, hence the cast
    // to an integer before comparing.
    EXPECT_EQ(reinterpret_cast<intptr_t>(object_method(v, S("find_active"))), 1);
    object_method(v, S("finddoneclicked"));
    kiv_patcherview_test_find_bar(v, nullptr, nullptr, 0, nullptr, &shown);
    EXPECT_EQ(shown, 0);
    EXPECT_EQ(reinterpret_cast<intptr_t>(object_method(v, S("find_active"))), 0);
    // Select All stays available although the bar is closed and the search text is empty.
    EXPECT_EQ(reinterpret_cast<intptr_t>(object_method(v, S("find_enableselectall"))), 1);
    patcherview_set_locked(v, 1);
    object_method(v, S("executefind"), S("+"));
    kiv_patcherview_test_find_bar(v, nullptr, nullptr, 0, nullptr, &shown);
    EXPECT_EQ(shown, 0) << "a locked view opens no bar";
    // the tinge covers the boxes it names; with the first flag it answers the
    // component's tinge
    patcherview_set_locked(v, 0);
    kiv_atom a[2];
    // A list may name a box by its id or hold the box itself, and this one mixes the two.
    atom_setsym(&a[0], S("obj-1"));
    atom_setobj(&a[1], box("obj-3"));
    using Tinge = void *(*)(void *, kiv_atom_long, kiv_atom *, kiv_atom_long, kiv_atom *, kiv_atom_long,
                            kiv_atom_long, kiv_atom_long);
    auto tinge = reinterpret_cast<Tinge>(zgetfn(v, S("tinge")));
    ASSERT_NE(tinge, nullptr);
    // Of the three numbers at the end, the first asks for the tinge to be answered and the last
    // makes it stay. The next two calls switch off one of these at a time, and either is enough to
    // get null.
    EXPECT_NE(tinge(v, 2, a, 0, nullptr, 1, 0, 1), nullptr) << "a staying tinge is answered";
    EXPECT_EQ(tinge(v, 2, a, 0, nullptr, 0, 0, 1), nullptr);
    EXPECT_EQ(tinge(v, 2, a, 0, nullptr, 1, 0, 0), nullptr) << "a fading one goes by itself";
    atom_setsym(&a[0], S("obj-99"));
    EXPECT_EQ(tinge(v, 1, a, 0, nullptr, 1, 0, 1), nullptr) << "no box, no tinge";
}

} // namespace
