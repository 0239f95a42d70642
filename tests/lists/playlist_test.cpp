// The playlist through its drag list host: row messages, separators,
// rebuilding, drops of files and of drag tokens, owners that rebuild the
// rows under a running handler, corrupt clients, and the host's requests
// before, during and after its view's components.
#include "lists_test_util.h"

#include "boxes/jdrag.h"
#include <kiv/kiv_jpopupmenu.h>
#include "kiv_test_console.h"

#include <cstdio>
#include <cstring>

using namespace liststest;

namespace {

struct Playlist : ::testing::Test {
    Owner *owner = nullptr;
    View *view = nullptr;
    void *host = nullptr;
    void *list = nullptr;
    void SetUp() override { kivtest::ensure_kernel(); }
    void make(kiv_atom_long items, bool withGrid = false)
    {
        owner = make_owner(items);
        view = make_view();
        host = new_host(owner, withGrid);
        ASSERT_NE(host, nullptr);
        // The host makes its list on "newpatcherview", so this must come before the list is asked
        // for; until then the host has none and reports it as -1.
        object_method(host, S("newpatcherview"), view);
        list = kiv_lists_test_draglist_list(host, 200, 300);
        ASSERT_NE(list, nullptr);
    }
    // The view is freed first, then the host, then the owner the host was made with. Each pointer
    // is tested because a test may have freed and nulled its owner, or never called make.
    void TearDown() override
    {
        if (view)
            freeobject(view);
        if (host)
            freeobject(host);
        if (owner)
            freeobject(owner);
    }
    // This is more than a read: the owner hears "getdragdescription" and "setname", and the shared
    // drag is filled. The buffer starts zeroed, so it reads as an empty string even when nothing
    // is written.
    std::string describe(int item)
    {
        char text[64] = {};
        kiv_lists_test_playlist_describe(list, item, text, sizeof text);
        return text;
    }
};

} // namespace

TEST_F(Playlist, RowMessagesCarryTheYInsideTheRow)
{
    make(5);
    // Rows are 30 high, so row 2 begins at 60 and a y of 70 in the list is 10 inside the row. The
    // first seven selectors get that 10; "itemdoubleclicked" and "itemdragged" get the 70
    // unchanged.
    struct Case {
        const char *selector;
        double y;
    } cases[] = {{"itemmousedown", 10}, {"itemmouseup", 10},   {"itemmousemove", 10},
                 {"itemmouseenter", 10}, {"itemmouseexit", 10}, {"wantsmouseclick", 10},
                 {"wantsmousedrag", 10}, {"itemdoubleclicked", 70}, {"itemdragged", 70}};
    for (const auto &c : cases) {
        owner->heard->clear();
        kiv_lists_test_playlist_send(list, c.selector, 2, 7, 70);
        ASSERT_EQ(owner->heard->size(), 1u) << c.selector;
        const Heard &h = owner->heard->front();
        EXPECT_EQ(h.selector, c.selector);
        EXPECT_EQ(h.a, 2);
        EXPECT_EQ(h.x, 7);
        EXPECT_EQ(h.y, c.y) << c.selector;
    }
}

TEST_F(Playlist, SeparatorsEveryRowAndRebuilding)
{
    make(5);
    EXPECT_EQ(kiv_lists_test_playlist_rows(list), 5);
    kiv_graphics_test_image *img = kiv_graphics_test_image_new(KIV_JGRAPHICS_FORMAT_ARGB32, 200, 100);
    kiv_lists_test_playlist_paint(list, img);
    for (int y = 0; y < 100; y++) {
        // Five rows of 30 overfill the 100 high picture, so black lines fall on y 0, 30, 60 and
        // 90. The pixels between them, read in column 50, must be white.
        const bool line = y % 30 == 0;
        EXPECT_EQ(kiv_graphics_test_image_pixel(img, 50, y), line ? 0xFF000000u : 0xFFFFFFFFu) << "y " << y;
    }
    kiv_graphics_test_image_free(img);

    owner->items = 3;
    object_method(host, S("refresh"));
    EXPECT_EQ(kiv_lists_test_playlist_rows(list), 3);
}

TEST_F(Playlist, FileDropsNameTheRootsInsertIndexOrTheItem)
{
    make(4);
    const char *files[] = {"a.kivpat", "b.wav"};
    // Item -1 is the root, so the message carries insert index 3 with flag 0. The next drop lands
    // on row 1 and carries that row with flag 1; its index 3 appears in neither value.
    kiv_lists_test_playlist_drop_files(list, -1, 3, files, 2);
    kiv_lists_test_playlist_drop_files(list, 1, 3, files, 1);
    ASSERT_EQ(owner->heard->size(), 2u);
    EXPECT_EQ((*owner->heard)[0].a, 3);
    EXPECT_EQ((*owner->heard)[0].b, 0);
    EXPECT_EQ((*owner->heard)[0].names, (std::vector<std::string>{"a.kivpat", "b.wav"}));
    EXPECT_EQ((*owner->heard)[1].a, 1);
    EXPECT_EQ((*owner->heard)[1].b, 1);
    EXPECT_EQ((*owner->heard)[1].count, 1);
}

TEST_F(Playlist, OnlyTheCurrentTokenDrops)
{
    make(4);
    const std::string token = describe(2);
    ASSERT_FALSE(token.empty());
    EXPECT_EQ(selectors(owner), (std::vector<std::string>{"getdragdescription", "setname"}));
    EXPECT_EQ(owner->dragrole, S("file"));
    kiv_jdrag *drag = jdrag_get();
    EXPECT_EQ(jdrag_itemcount(drag), 1);
    EXPECT_EQ(jdrag_getobject(drag, 0), static_cast<void *>(owner));

    char address[32], other[32];
    std::snprintf(address, sizeof address, "%p", static_cast<void *>(drag));
    std::snprintf(other, sizeof other, "%p", static_cast<void *>(owner));
    const std::string before = token;
    // The reset ends the drag that the first token named, so the old token must be refused from
    // here on. The current one has to be taken after the reset to be accepted.
    jdrag_reset();
    const std::string current = jdrag_describe(jdrag_get());
    struct Case {
        std::string text;
        bool drops;
    } cases[] = {{address, false}, {other, false}, {before, false}, {"", false}, {current, true}};
    for (const auto &c : cases) {
        owner->heard->clear();
        // For a refused text the owner hears nothing, not even "item_acceptsdrag", so the token
        // has to be checked before the client is asked anything.
        const int interested = kiv_lists_test_playlist_drop_text(list, 1, 0, c.text.c_str());
        EXPECT_EQ(interested, c.drops ? 1 : 0) << "'" << c.text << "'";
        EXPECT_EQ(selectors(owner), c.drops ? (std::vector<std::string>{"item_acceptsdrag", "item_dragdrop"})
                                            : std::vector<std::string>{})
            << "'" << c.text << "'";
    }
    // onto the root: flag 0 and the insert index
    owner->heard->clear();
    // Entry 0 is the "item_acceptsdrag" question, so the drop is entry 1. Here a is the flag and b
    // the index, the other way round from "dropfiles", where a root drop puts the index in a.
    kiv_lists_test_playlist_drop_text(list, -1, 2, current.c_str());
    ASSERT_EQ(owner->heard->size(), 2u);
    EXPECT_EQ((*owner->heard)[1].a, 0);
    EXPECT_EQ((*owner->heard)[1].b, 2);

    // an owner that refuses the drag: an empty description
    owner->dragAnswer = 0;
    EXPECT_EQ(describe(1), "");
}

TEST_F(Playlist, AnOwnerThatRebuildsUnderTheHandler)
{
    make(4);
    // With the host at hand the owner can rebuild the rows from inside its own handler. The list
    // must therefore not use the row again once it has sent the message.
    owner->host = host;
    // the press rebuilds the rows, deleting the pressed item and its row
    kiv_lists_test_playlist_press(list, 1, 5, 5);
    ASSERT_FALSE(owner->heard->empty());
    EXPECT_EQ(owner->heard->front().selector, "itemmousedown");
    EXPECT_EQ(owner->heard->front().a, 1);
    // The press is given in the row's own coordinates: row 1 starts at 30 in the list, yet y
    // arrives as 5.
    EXPECT_EQ(owner->heard->front().y, 5);
    EXPECT_EQ(kiv_lists_test_playlist_rows(list), 4);
    // and again on a fresh row, then a drop that rebuilds twice over
    kiv_lists_test_playlist_press(list, 3, 5, 5);
    const char *files[] = {"c.aif"};
    kiv_lists_test_playlist_drop_files(list, 2, 0, files, 1);
    EXPECT_EQ(kiv_lists_test_playlist_rows(list), 4);
    EXPECT_EQ(owner->heard->back().selector, "dropfiles");
}

TEST_F(Playlist, ACorruptClientDropsNothing)
{
    make(3);
    freeobject(owner);
    // Nulled so that TearDown does not free it a second time. The host still refers to the freed
    // owner, which is the state under test.
    owner = nullptr;
    kivtest::ConsoleMark mark;
    const char *files[] = {"a.kivpat"};
    kiv_lists_test_playlist_drop_files(list, 0, 0, files, 1);
    EXPECT_EQ(mark.count("zgetfn (dropfiles): corrupt object"), 1);
}

TEST_F(Playlist, PaintingGoesThroughTheClient)
{
    make(3);
    // The picture is as large as one row, and its 200 by 30 come back in the message as x and y.
    kiv_graphics_test_image *img = kiv_graphics_test_image_new(KIV_JGRAPHICS_FORMAT_ARGB32, 200, 30);
    kiv_lists_test_playlist_paint_item(list, 2, img);
    kiv_lists_test_playlist_paint_item(list, -1, img);
    kiv_graphics_test_image_free(img);
    ASSERT_EQ(owner->heard->size(), 1u) << "the root paints nothing";
    const Heard &h = owner->heard->front();
    EXPECT_EQ(h.selector, "paintitem");
    EXPECT_EQ(h.a, 2);
    EXPECT_EQ(h.b, 2) << "its place among the root's rows";
    EXPECT_EQ(h.x, 200);
    EXPECT_EQ(h.y, 30);
}

TEST_F(Playlist, TheContextualMenuPopsUpAtTheClickAndReportsTheChoice)
{
    make(4);
    struct Answer {
        kiv_atom_long id;
        kiv_rect area{};
        int asked = 0;
    } answer{2};
    // This function answers in place of a menu on the screen. The lambda captures nothing, so it
    // can be passed as a plain function; it reaches answer through the last argument, both to
    // record the call and to read the id to return.
    kiv_graphics_test_popup_answer(
        [](const kiv_graphics_test_popup_item *, int, const kiv_rect *area, void *arg) -> kiv_atom_long {
            auto *a = static_cast<Answer *>(arg);
            a->asked++;
            a->area = *area;
            return a->id;
        },
        &answer);
    // no menu from the client: nothing further
    kiv_lists_test_playlist_click(list, 2, 5, 6, 1);
    EXPECT_EQ(selectors(owner), (std::vector<std::string>{"getcontextualmenu"}));
    EXPECT_EQ(answer.asked, 0);

    // The same menu serves both contextual clicks below, so the list must leave it alive after a
    // popup; the test destroys it at the end.
    owner->menu = jpopupmenu_create();
    jpopupmenu_additem(owner->menu, 1, "Rename", nullptr, 0, 0, nullptr);
    jpopupmenu_additem(owner->menu, 2, "Remove", nullptr, 0, 0, nullptr);
    owner->heard->clear();
    kiv_lists_test_playlist_click(list, 2, 5, 6, 1);
    EXPECT_EQ(answer.asked, 1);
    EXPECT_EQ(answer.area.x, 105) << "the item's x plus the click, on the screen";
    // Row 2 starts at 60, which puts the click at 66 in the list, and 200 more makes 266 on the
    // screen. In x the step is 100, from 5 to 105.
    EXPECT_EQ(answer.area.y, 2 * 30 + 6 + 200);
    ASSERT_EQ(selectors(owner), (std::vector<std::string>{"getcontextualmenu", "contextualmenuresult"}));
    EXPECT_EQ(owner->heard->back().a, 2);
    EXPECT_EQ(owner->heard->back().b, 2);
    // nothing chosen: no result
    answer.id = 0;
    owner->heard->clear();
    kiv_lists_test_playlist_click(list, 1, 5, 6, 1);
    EXPECT_EQ(selectors(owner), (std::vector<std::string>{"getcontextualmenu"}));
    // a plain click goes to "itemclicked"
    owner->heard->clear();
    kiv_lists_test_playlist_click(list, 1, 5, 6, 0);
    EXPECT_EQ(selectors(owner), (std::vector<std::string>{"itemclicked"}));
    // Taken out before answer goes out of scope, since the registered pointer would otherwise
    // outlive it.
    kiv_graphics_test_popup_answer(nullptr, nullptr);
    jpopupmenu_destroy(owner->menu);
    owner->menu = nullptr;
}

// ---- the host ----

TEST_F(Playlist, TheHostsRequests)
{
    make(3, true);
    long redraws = 0;
    int listShown = 0, gridShown = 0, refreshes = 0;
    double rowHeight = 0;
    // The variables are copies, so state must be called after each request before they are read.
    // The redraw and refresh counts run on through the whole test.
    auto state = [&] {
        kiv_lists_test_draglist_state(host, &redraws, &listShown, &gridShown, &rowHeight, &refreshes);
    };
    state();
    EXPECT_EQ(listShown, 1);
    EXPECT_EQ(gridShown, 0);
    EXPECT_EQ(rowHeight, 30);

    kiv_atom a;
    atom_setfloat(&a, 30);
    typedmess(host, S("size"), 1, &a);
    state();
    EXPECT_EQ(redraws, 0) << "the current row size changes nothing";
    atom_setfloat(&a, 24);
    typedmess(host, S("size"), 1, &a);
    state();
    EXPECT_EQ(redraws, 1);
    EXPECT_EQ(rowHeight, 24);

    kiv_atom_long which = 1;
    object_method(host, S("showview"), reinterpret_cast<void *>(which));
    state();
    EXPECT_EQ(listShown, 0);
    EXPECT_EQ(gridShown, 1);
    object_method(host, S("showview"), nullptr);
    state();
    EXPECT_EQ(listShown, 1);
    EXPECT_EQ(gridShown, 0);

    object_method(host, S("refresh"));
    state();
    EXPECT_EQ(refreshes, 1);
    // The first redraw came with the size of 24 and the second with "refresh", so the two
    // "showview" requests between them added none.
    EXPECT_EQ(redraws, 2);
}

TEST_F(Playlist, AHostWithoutAGridKeepsShowingTheList)
{
    make(3, false);
    long redraws = 0;
    int listShown = 0, gridShown = 0, refreshes = 0;
    double rowHeight = 0;
    object_method(host, S("showview"), reinterpret_cast<void *>(kiv_atom_long(1)));
    kiv_lists_test_draglist_state(host, &redraws, &listShown, &gridShown, &rowHeight, &refreshes);
    EXPECT_EQ(listShown, 1);
    // Here -1 tells that there is no grid, while 0 would tell of one that is hidden.
    EXPECT_EQ(gridShown, -1);
}

TEST_F(Playlist, RequestsWithoutComponentsDoNothing)
{
    kiv_jrgba red{1, 0, 0, 1};
    // The same requests are sent before the components exist and after each way of losing them.
    // Only the size leaves a trace, in the 17 read below.
    auto requests = [&](void *h) {
        kiv_atom a;
        atom_setfloat(&a, 17);
        typedmess(h, S("size"), 1, &a);
        object_method(h, S("refresh"));
        object_method(h, S("bgcolor"), &red);
        object_method(h, S("showview"), reinterpret_cast<void *>(kiv_atom_long(1)));
        object_method(h, S("showview"), nullptr);
    };
    long redraws = 0;
    int listShown = 0, gridShown = 0, refreshes = 0;
    double rowHeight = 0;
    for (bool grid : {false, true}) {
        SCOPED_TRACE(grid ? "with grid" : "without grid");
        Owner *o = make_owner(3);
        void *h = new_host(o, grid);
        // before "newpatcherview"
        requests(h);
        kiv_lists_test_draglist_state(h, &redraws, &listShown, &gridShown, &rowHeight, &refreshes);
        EXPECT_EQ(redraws, 0);
        EXPECT_EQ(listShown, -1);
        // the stored size is the one the list gets
        View *v = make_view();
        object_method(h, S("newpatcherview"), v);
        kiv_lists_test_draglist_state(h, &redraws, &listShown, &gridShown, &rowHeight, &refreshes);
        EXPECT_EQ(rowHeight, 17);
        // after the view freed them
        free_contained(v, h);
        requests(h);
        kiv_lists_test_draglist_state(h, &redraws, &listShown, &gridShown, &rowHeight, &refreshes);
        EXPECT_EQ(redraws, 0);
        EXPECT_EQ(listShown, -1);
        EXPECT_EQ(kiv_lists_test_draglist_list(h, 10, 10), nullptr);
        // a view that deletes them without telling the host: the same
        object_method(h, S("newpatcherview"), v);
        kiv_lists_test_delete_component(v->component);
        // The component was deleted without the view's knowledge, so its pointer is cleared by
        // hand before the view itself is freed below.
        v->component = nullptr;
        requests(h);
        EXPECT_EQ(kiv_lists_test_draglist_list(h, 10, 10), nullptr);
        freeobject(v);
        freeobject(h);
        freeobject(o);
    }
}
