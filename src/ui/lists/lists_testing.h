// Entry points the tests and benchmarks reach the list machinery through,
// with plain values only.
#pragma once

#include "graphics/graphics_testing.h"

#include <kiv/kiv_types.h>

KIV_BEGIN_DECLS

// ---- the variable-height list ----

// A list over a model of n rows of the given heights in units, at unit
// height, in a view width x height; cache 1 reads positions from the cache.
typedef struct kiv_lists_test_irregular kiv_lists_test_irregular;
KIV_EXPORT kiv_lists_test_irregular *kiv_lists_test_irregular_new(const int *units, int n, int unit_height, int width,
                                                                  int height, int cache);
KIV_EXPORT void kiv_lists_test_irregular_free(kiv_lists_test_irregular *l);
// The model's rows become these; the list updates its content.
KIV_EXPORT void kiv_lists_test_irregular_set_rows(kiv_lists_test_irregular *l, const int *units, int n);
// The same heights for n rows (the benchmarks' long lists).
KIV_EXPORT void kiv_lists_test_irregular_fill(kiv_lists_test_irregular *l, int n, int units);
// Geometry: what 0 total height, 1 row position, 2 row at y, 3 row index at
// offset, 4 visible rows (value unused).
KIV_EXPORT int kiv_lists_test_irregular_geometry(kiv_lists_test_irregular *l, int what, int value);
KIV_EXPORT int kiv_lists_test_irregular_view_y(kiv_lists_test_irregular *l);
KIV_EXPORT void kiv_lists_test_irregular_set_view_y(kiv_lists_test_irregular *l, int y);
// The row of each row component, in order; the count.
KIV_EXPORT int kiv_lists_test_irregular_row_components(kiv_lists_test_irregular *l, int *rows, int max);
// Rebuilds the rows in view.
KIV_EXPORT void kiv_lists_test_irregular_update_contents(kiv_lists_test_irregular *l);
// Selects the row by keyboard (0) or by a click (1).
KIV_EXPORT void kiv_lists_test_irregular_select(kiv_lists_test_irregular *l, int row, int mouse_click);
// Presses the row's component and drags it, the model describing the drag
// with the text (NULL: no description); 1 when a drag started.
KIV_EXPORT int kiv_lists_test_irregular_drag(kiv_lists_test_irregular *l, int row, const char *description);

// The toolkit's own list box of n rows of one height, in a view width x
// height: the benchmarks' peer.
typedef struct kiv_lists_test_peer kiv_lists_test_peer;
KIV_EXPORT kiv_lists_test_peer *kiv_lists_test_peer_new(int n, int row_height, int width, int height);
KIV_EXPORT void kiv_lists_test_peer_free(kiv_lists_test_peer *p);
KIV_EXPORT int kiv_lists_test_peer_row_at(kiv_lists_test_peer *p, int y);
KIV_EXPORT void kiv_lists_test_peer_update(kiv_lists_test_peer *p);
KIV_EXPORT void kiv_lists_test_peer_set_view_y(kiv_lists_test_peer *p, int y);

// ---- the two-level lists ----

typedef struct kiv_lists_test_item {
    int heading, open, children, limit, all;
} kiv_lists_test_item;

// A hierarchical list box (table 0) or table list box (table 1) over the
// items, rows row_height high, in a view width x height.
typedef struct kiv_lists_test_hier kiv_lists_test_hier;
KIV_EXPORT kiv_lists_test_hier *kiv_lists_test_hier_new(int table, const kiv_lists_test_item *items, int n,
                                                        int row_height, int width, int height);
KIV_EXPORT void kiv_lists_test_hier_free(kiv_lists_test_hier *h);
KIV_EXPORT int kiv_lists_test_hier_num_rows(kiv_lists_test_hier *h);
KIV_EXPORT int kiv_lists_test_hier_rows_for_item(kiv_lists_test_hier *h, int index);
// index −1 names an item the model does not list.
KIV_EXPORT int kiv_lists_test_hier_row_for_item(kiv_lists_test_hier *h, int index, int child);
// The item index (−1 none), child index and heading flag of a row.
KIV_EXPORT int kiv_lists_test_hier_item_for_row(kiv_lists_test_hier *h, int row, int *child, int *heading);
// what 0 toggles open, 1 toggles showing all, 2 opens, 3 closes; the model's
// change calls so far (openness, showing all) are written.
KIV_EXPORT void kiv_lists_test_hier_change(kiv_lists_test_hier *h, int index, int what, int *openness, int *all);
// Scrolls to the item from view y start: the view's y after.
KIV_EXPORT int kiv_lists_test_hier_scroll_to_item(kiv_lists_test_hier *h, int index, int start);
// Selects the row ranges (start, end pairs); the child ranges come back as
// pairs (the count of ranges is the result) with the item's index.
KIV_EXPORT int kiv_lists_test_hier_selected_children(kiv_lists_test_hier *h, const int *ranges, int nranges,
                                                     int *out, int max, int *item);
// The table's item-row operations: its rectangle, selection, row component
// (1 when there is one), toggling.
KIV_EXPORT void kiv_lists_test_hier_item_row_rect(kiv_lists_test_hier *h, int index, int row, int *rect);
KIV_EXPORT int kiv_lists_test_hier_item_row_selected(kiv_lists_test_hier *h, int index, int row);
KIV_EXPORT int kiv_lists_test_hier_item_row_component(kiv_lists_test_hier *h, int index, int row);
KIV_EXPORT void kiv_lists_test_hier_toggle_item_row(kiv_lists_test_hier *h, int index, int row);
// The table rows selected, as (start, end) pairs; the count of ranges.
KIV_EXPORT int kiv_lists_test_hier_selected_rows(kiv_lists_test_hier *h, int *out, int max);
KIV_EXPORT void kiv_lists_test_hier_select_row(kiv_lists_test_hier *h, int row, int deselect_others);

KIV_END_DECLS

KIV_BEGIN_DECLS

// ---- the playlist, through its drag list host ----

// The host's list (NULL before "newpatcherview" or after it was freed),
// sized width x height; the rows it has.
KIV_EXPORT void *kiv_lists_test_draglist_list(void *host, int width, int height);
KIV_EXPORT int kiv_lists_test_playlist_rows(void *list);
// The row message for the row at (x, y) of the tree's content.
KIV_EXPORT void kiv_lists_test_playlist_send(void *list, const char *selector, int row, double x, double y);
// Paints the list into the image.
KIV_EXPORT void kiv_lists_test_playlist_paint(void *list, kiv_graphics_test_image *img);
// Paints row item (through its client) into the image.
KIV_EXPORT void kiv_lists_test_playlist_paint_item(void *list, int item, kiv_graphics_test_image *img);
// A press on the row component of the item, at (x, y) of the row.
KIV_EXPORT void kiv_lists_test_playlist_press(void *list, int item, int x, int y);
// A click (right: the contextual menu) on the item at (x, y) of the row.
KIV_EXPORT void kiv_lists_test_playlist_click(void *list, int item, int x, int y, int right);
// Files dropped on the item (−1: the root) at insertIndex.
KIV_EXPORT void kiv_lists_test_playlist_drop_files(void *list, int item, int insertIndex, const char **files, int n);
// The item's drag description into out; and a drop of the text on the item
// (−1: the root): whether it was of interest.
KIV_EXPORT void kiv_lists_test_playlist_describe(void *list, int item, char *out, int size);
KIV_EXPORT int kiv_lists_test_playlist_drop_text(void *list, int item, int insertIndex, const char *text);
// The toolkit component the view was given, deleted as the view does.
KIV_EXPORT void kiv_lists_test_delete_component(void *component);
// The host's state: owner redraws, whether the list and the grid are shown
// (−1: none), the list's row height, the grid's refreshes.
KIV_EXPORT void kiv_lists_test_draglist_state(void *host, long *redraws, int *list_shown, int *grid_shown,
                                             double *row_height, int *grid_refreshes);

// ---- the calendar stream rows ----

// A tree of one header (key) with n entries for the owner; drag_object is
// the stream's drag object.
typedef struct kiv_lists_test_calendar kiv_lists_test_calendar;
KIV_EXPORT kiv_lists_test_calendar *kiv_lists_test_calendar_new(void *owner, void *key, int n, void *drag_object);
KIV_EXPORT void kiv_lists_test_calendar_free(kiv_lists_test_calendar *c);
// A click on the header at x: whether it is open after.
KIV_EXPORT int kiv_lists_test_calendar_header_click(kiv_lists_test_calendar *c, int x);
// Entry index painted (selected or not) into the image.
KIV_EXPORT void kiv_lists_test_calendar_paint_entry(kiv_lists_test_calendar *c, int index, int selected,
                                                    kiv_graphics_test_image *img);
KIV_EXPORT void kiv_lists_test_calendar_describe(kiv_lists_test_calendar *c, int index, char *out, int size);
// The entry name copy: the bytes kept.
KIV_EXPORT size_t kiv_lists_test_calendar_copy_name(const char *name, char *out, size_t size);

// ---- the object category box ----

// Installs a category query that reads its first argument as text
// "A:x,y;B:z" (categories and their objects' names), ordered by name, and
// whose object infos are dictionaries of the entry's name.
KIV_EXPORT void kiv_lists_test_obc_install_query(void);
// The next n category arrays cannot be made.
KIV_EXPORT void kiv_lists_test_obc_fail_allocations(int n);
// Category index of the box: its name (NULL past the end), state flags and
// object count.
KIV_EXPORT const char *kiv_lists_test_obc_category(void *box, int index, int *open, int *showall, int *stored);
// The rows of the box's section list (−1 without one).
KIV_EXPORT int kiv_lists_test_obc_rows(void *box);

KIV_END_DECLS
