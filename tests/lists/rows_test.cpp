// The variable-height list (row geometry, rebuilding, scrolling, drag
// start; with and without the position cache) and the two-level lists (rows
// of an item, rows of children, opening, scrolling to an item, selected
// children, the table's item-row operations).
#include <gtest/gtest.h>

#include "kiv_test_env.h"
#include "ui/lists/lists_testing.h"

#include <algorithm>
#include <vector>

namespace {

struct Irregular : ::testing::TestWithParam<int> {
    void SetUp() override { kivtest::ensure_kernel(); }
    kiv_lists_test_irregular *make(std::vector<int> units, int unit, int w, int h)
    {
        return kiv_lists_test_irregular_new(units.data(), int(units.size()), unit, w, h, GetParam());
    }
};

std::vector<int> components(kiv_lists_test_irregular *l)
{
    std::vector<int> rows(64);
    rows.resize(size_t(kiv_lists_test_irregular_row_components(l, rows.data(), 64)));
    return rows;
}

} // namespace

TEST_P(Irregular, RowsOfOneThreeAndTwoUnits)
{
    auto *l = make({1, 3, 2}, 10, 100, 200);
    EXPECT_EQ(kiv_lists_test_irregular_geometry(l, 0, 0), 60);
    struct Case {
        int what, value, expected;
    } cases[] = {
        {1, 0, 0},   {1, 1, 10},  {1, 2, 40},   {1, -3, 0},  {1, 3, 60},
        {2, 10, 1},  {2, 39, 1},  {2, 40, 2},   {2, 60, -1}, {2, -1, -1}, {2, 0, 0}, {2, 59, 2},
        {3, 10, 0},  {3, 11, 1},  {3, 100, 2},  {3, 0, 0},   {3, 40, 1},
    };
    for (const auto &c : cases)
        EXPECT_EQ(kiv_lists_test_irregular_geometry(l, c.what, c.value), c.expected)
            << "what " << c.what << " at " << c.value;
    // all three rows are in view, each in a component of its own
    EXPECT_EQ(components(l), (std::vector<int>{0, 1, 2}));
    kiv_lists_test_irregular_free(l);
}

TEST_P(Irregular, AnEmptyListKeepsOneRowComponentForNoRow)
{
    auto *l = make({}, 10, 100, 200);
    EXPECT_EQ(kiv_lists_test_irregular_geometry(l, 0, 0), 0);
    EXPECT_EQ(kiv_lists_test_irregular_geometry(l, 2, 0), -1);
    EXPECT_EQ(kiv_lists_test_irregular_geometry(l, 3, 0), -1);
    EXPECT_EQ(kiv_lists_test_irregular_geometry(l, 4, 0), 1);
    EXPECT_EQ(components(l), (std::vector<int>{-1}));
    // a list that empties after having rows: the same
    const int three[] = {1, 1, 1};
    kiv_lists_test_irregular_set_rows(l, three, 3);
    EXPECT_EQ(components(l).size(), 3u);
    kiv_lists_test_irregular_set_rows(l, nullptr, 0);
    EXPECT_EQ(components(l), (std::vector<int>{-1}));
    kiv_lists_test_irregular_free(l);
}

TEST_P(Irregular, AListThatShrinksBelowTheViewMeetsItsBottom)
{
    auto *l = make(std::vector<int>(100, 1), 10, 100, 200);
    kiv_lists_test_irregular_set_view_y(l, 400);
    EXPECT_EQ(kiv_lists_test_irregular_view_y(l), 400);
    kiv_lists_test_irregular_fill(l, 50, 1);
    EXPECT_EQ(kiv_lists_test_irregular_geometry(l, 0, 0), 500);
    EXPECT_EQ(kiv_lists_test_irregular_view_y(l), 300);
    // the components show the rows touching the view (row 29's bottom edge
    // is the view's top), recycled by row modulo count
    auto rows = components(l);
    ASSERT_EQ(rows.size(), 21u);
    std::vector<int> sorted = rows;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted.front(), 29);
    EXPECT_EQ(rows[0], 42) << "row 42 sits in component 42 % 21";
    EXPECT_EQ(sorted.back(), 49);
    kiv_lists_test_irregular_free(l);
}

TEST_P(Irregular, KeyboardSelectionScrollsAndAClickOnThePartRowDoesNot)
{
    // rows 10 high in a 35-high view: rows 0-2 whole, row 3 cut
    auto *l = make(std::vector<int>(10, 1), 10, 100, 35);
    kiv_lists_test_irregular_select(l, 2, 0);
    EXPECT_EQ(kiv_lists_test_irregular_view_y(l), 0);
    kiv_lists_test_irregular_select(l, 3, 1);
    EXPECT_EQ(kiv_lists_test_irregular_view_y(l), 0) << "a click on the cut row scrolls nothing";
    kiv_lists_test_irregular_select(l, 2, 0);
    kiv_lists_test_irregular_select(l, 3, 0);
    EXPECT_EQ(kiv_lists_test_irregular_view_y(l), 5) << "the row's bottom meets the view's bottom";
    // and back up by keyboard to a row above the view
    kiv_lists_test_irregular_select(l, 0, 0);
    EXPECT_EQ(kiv_lists_test_irregular_view_y(l), 0);
    kiv_lists_test_irregular_free(l);
}

TEST_P(Irregular, OnlyADescriptionWithTextStartsADrag)
{
    auto *l = make({1, 2, 1}, 10, 100, 100);
    struct Case {
        const char *description;
        int started;
    } cases[] = {{nullptr, 0}, {"", 0}, {"rows", 1}};
    for (const auto &c : cases)
        EXPECT_EQ(kiv_lists_test_irregular_drag(l, 1, c.description), c.started)
            << (c.description ? c.description : "(none)");
    kiv_lists_test_irregular_free(l);
}

INSTANTIATE_TEST_SUITE_P(PositionCache, Irregular, ::testing::Values(0, 1),
                         [](const auto &info) { return info.param ? "Cached" : "Summed"; });

// ---- the two-level lists ----

namespace {

struct TwoLevel : ::testing::Test {
    void SetUp() override { kivtest::ensure_kernel(); }
};

} // namespace

TEST_F(TwoLevel, RowsOfAnItem)
{
    struct Case {
        kiv_lists_test_item item;
        int list, table;
    } cases[] = {
        {{1, 1, 10, 3, 0}, 4, 4},  {{1, 1, 10, 3, 1}, 11, 11}, {{1, 0, 10, 3, 0}, 1, 1},
        {{0, 0, 10, 3, 0}, 0, 0},  {{0, 1, 10, 0, 0}, 10, 10}, {{1, 1, 2, 3, 0}, 3, 3},
        {{1, 1, 30, 20, 0}, 21, 21},
    };
    for (const auto &c : cases) {
        for (int table = 0; table < 2; table++) {
            auto *h = kiv_lists_test_hier_new(table, &c.item, 1, 20, 200, 100);
            EXPECT_EQ(kiv_lists_test_hier_rows_for_item(h, 0), table ? c.table : c.list)
                << "heading " << c.item.heading << " open " << c.item.open << " all " << c.item.all << " table "
                << table;
            EXPECT_EQ(kiv_lists_test_hier_num_rows(h), table ? c.table : c.list);
            kiv_lists_test_hier_free(h);
        }
    }
}

TEST_F(TwoLevel, TheRowOfAChild)
{
    // items of 4 and 1 rows, then an open item with a heading
    const kiv_lists_test_item items[] = {{1, 1, 3, 0, 0}, {1, 0, 5, 0, 0}, {1, 1, 2, 0, 0}, {1, 0, 2, 0, 0}};
    for (int table = 0; table < 2; table++) {
        auto *h = kiv_lists_test_hier_new(table, items, 4, 20, 200, 100);
        EXPECT_EQ(kiv_lists_test_hier_row_for_item(h, 2, -1), 5);
        EXPECT_EQ(kiv_lists_test_hier_row_for_item(h, 2, 0), 6);
        EXPECT_EQ(kiv_lists_test_hier_row_for_item(h, -1, 0), 0) << "an item the model does not list";
        // a closed item: the list counts on, the table answers -1
        EXPECT_EQ(kiv_lists_test_hier_row_for_item(h, 1, -1), table ? -1 : 4);
        int child = 0, heading = 0;
        EXPECT_EQ(kiv_lists_test_hier_item_for_row(h, 5, &child, &heading), 2);
        EXPECT_EQ(child, -1);
        EXPECT_EQ(heading, 1);
        EXPECT_EQ(kiv_lists_test_hier_item_for_row(h, 7, &child, &heading), 2);
        EXPECT_EQ(child, 1);
        EXPECT_EQ(heading, 0);
        EXPECT_EQ(kiv_lists_test_hier_item_for_row(h, 9, &child, &heading), -1);
        kiv_lists_test_hier_free(h);
    }
}

TEST_F(TwoLevel, OpeningAndShowingAllTellTheModel)
{
    const kiv_lists_test_item items[] = {{1, 1, 10, 3, 0}};
    auto *h = kiv_lists_test_hier_new(0, items, 1, 20, 200, 100);
    int openness = 0, all = 0;
    kiv_lists_test_hier_change(h, 0, 1, &openness, &all);
    EXPECT_EQ(kiv_lists_test_hier_num_rows(h), 11);
    EXPECT_EQ(all, 1);
    kiv_lists_test_hier_change(h, 0, 0, &openness, &all);
    EXPECT_EQ(kiv_lists_test_hier_num_rows(h), 1);
    EXPECT_EQ(openness, 1);
    kiv_lists_test_hier_change(h, 0, 2, &openness, &all);
    EXPECT_EQ(kiv_lists_test_hier_num_rows(h), 11);
    kiv_lists_test_hier_change(h, 0, 3, &openness, &all);
    EXPECT_EQ(kiv_lists_test_hier_num_rows(h), 1);
    EXPECT_EQ(openness, 3);
    EXPECT_EQ(all, 1);
    kiv_lists_test_hier_free(h);
}

TEST_F(TwoLevel, ScrollingToAnItemIsProportional)
{
    // everything in view: y stays 0
    const kiv_lists_test_item few[] = {{1, 1, 2, 0, 0}, {1, 1, 2, 0, 0}};
    auto *h = kiv_lists_test_hier_new(0, few, 2, 20, 200, 200);
    EXPECT_EQ(kiv_lists_test_hier_scroll_to_item(h, 1, 0), 0);
    kiv_lists_test_hier_free(h);
    // ten items of 10 rows (100 rows of 20) in a 200-high view
    std::vector<kiv_lists_test_item> many(10, {1, 1, 9, 0, 0});
    h = kiv_lists_test_hier_new(0, many.data(), 10, 20, 200, 200);
    EXPECT_EQ(kiv_lists_test_hier_scroll_to_item(h, 0, 500), 0);
    // the last item starts at row 90 of 90 hidden: the bottom, 2000 - 200
    EXPECT_EQ(kiv_lists_test_hier_scroll_to_item(h, 9, 0), 1800);
    // the sixth at row 50: 50 / 90 of 1800
    EXPECT_EQ(kiv_lists_test_hier_scroll_to_item(h, 5, 0), 1000);
    kiv_lists_test_hier_free(h);
}

TEST_F(TwoLevel, SelectedRowsAsChildIndices)
{
    const kiv_lists_test_item items[] = {{1, 1, 4, 0, 0}, {1, 1, 6, 0, 0}};
    auto *h = kiv_lists_test_hier_new(0, items, 2, 20, 200, 400);
    int out[8], item = -2;
    // rows 1-2 are children 0-1 of the first item; rows 7-9 children 1-3 of
    // the second; they merge in the one set
    const int ranges[] = {1, 3, 7, 10};
    ASSERT_EQ(kiv_lists_test_hier_selected_children(h, ranges, 2, out, 4, &item), 1);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[1], 4);
    EXPECT_EQ(item, 1);
    // the heading row of the second item is child -1
    const int heading[] = {5, 6};
    ASSERT_EQ(kiv_lists_test_hier_selected_children(h, heading, 1, out, 4, &item), 1);
    EXPECT_EQ(out[0], -1);
    EXPECT_EQ(out[1], 0);
    // nothing selected: an empty set and no item
    EXPECT_EQ(kiv_lists_test_hier_selected_children(h, nullptr, 0, out, 4, &item), 0);
    EXPECT_EQ(item, -1);
    kiv_lists_test_hier_free(h);
}

// The table's operations on an item row.
TEST_F(TwoLevel, TheTablesItemRowOperations)
{
    // rows: 0 heading A, 1-3 A's rows, 4 heading B (closed), 5 heading C, 6-25 C's
    const kiv_lists_test_item items[] = {{1, 1, 3, 0, 0}, {1, 0, 3, 0, 0}, {1, 1, 40, 20, 0}};
    auto *h = kiv_lists_test_hier_new(1, items, 3, 20, 200, 200);
    // rectangles are below the table's header, whose bottom is row 0's top
    int rect[4], top[4];
    kiv_lists_test_hier_item_row_rect(h, 0, -1, top);
    kiv_lists_test_hier_item_row_rect(h, 0, 1, rect);
    EXPECT_EQ(rect[1] - top[1], 40);
    EXPECT_EQ(rect[3], 20);
    kiv_lists_test_hier_item_row_rect(h, 2, -1, rect);
    EXPECT_EQ(rect[1] - top[1], 100);
    kiv_lists_test_hier_item_row_rect(h, 1, 0, rect);
    EXPECT_EQ(rect[2], 0) << "a closed item's row is nowhere";
    EXPECT_EQ(rect[3], 0);

    // the row component is there in view, none out of view or when closed
    EXPECT_EQ(kiv_lists_test_hier_item_row_component(h, 0, 0), 1);
    EXPECT_EQ(kiv_lists_test_hier_item_row_component(h, 2, 15), 0);
    EXPECT_EQ(kiv_lists_test_hier_item_row_component(h, 1, 0), 0);

    // toggling: selects alone, then deselects
    int rows[8];
    kiv_lists_test_hier_select_row(h, 7, 1);
    kiv_lists_test_hier_toggle_item_row(h, 0, 2);
    ASSERT_EQ(kiv_lists_test_hier_selected_rows(h, rows, 4), 1);
    EXPECT_EQ(rows[0], 3);
    EXPECT_EQ(rows[1], 4);
    EXPECT_EQ(kiv_lists_test_hier_item_row_selected(h, 0, 2), 1);
    EXPECT_EQ(kiv_lists_test_hier_item_row_selected(h, 2, 1), 0);
    kiv_lists_test_hier_toggle_item_row(h, 0, 2);
    EXPECT_EQ(kiv_lists_test_hier_selected_rows(h, rows, 4), 0);
    EXPECT_EQ(kiv_lists_test_hier_item_row_selected(h, 0, 2), 0);
    // a closed item's row: nothing is selected, nothing toggles
    kiv_lists_test_hier_toggle_item_row(h, 1, 0);
    EXPECT_EQ(kiv_lists_test_hier_selected_rows(h, rows, 4), 0);
    EXPECT_EQ(kiv_lists_test_hier_item_row_selected(h, 1, 0), 0);
    kiv_lists_test_hier_free(h);
}
