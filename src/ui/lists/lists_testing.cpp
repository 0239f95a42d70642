// The list tests' entry points (see lists_testing.h).
#include "ui/lists/lists_testing.h"

#include "ui/lists/HierarchicalListBox.h"
#include "ui/lists/HierarchicalTableListBox.h"
#include "ui/lists/IrregularListBox.h"

#include <kiv/kiv_symbol.h>

#include <memory>
#include <string>
#include <string>
#include <vector>

namespace {

// Builds an event without any real mouse input. The press position and time equal the current
// ones, so the distance dragged reads as 0 and the dragged flag alone tells a drag from a press.
juce::MouseEvent event_at(juce::Component &c, float x, float y, juce::ModifierKeys mods, bool dragged,
                          int clicks = 1)
{
    juce::MouseInputSource src = juce::Desktop::getInstance().getMainMouseSource();
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent(src, {x, y}, mods, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, now, {x, y}, now, clicks,
                            dragged);
}

// Has two modes: a non-zero uniformCount gives that many rows of one height without storing them,
// otherwise units holds one height per row. In the second mode the row is not range-checked, so it
// must lie inside the vector.
struct IrregularModel : juce::IrregularListBoxModel {
    std::vector<int> units;
    int uniform = 0, uniformCount = 0;
    // Tells an absent description (a void var) from one that is present but empty.
    bool hasDescription = false;
    std::string description;
    int getNumRows() override { return uniformCount ? uniformCount : int(units.size()); }
    int getRowHeight(int row) override { return uniformCount ? uniform : units[size_t(row)]; }
    void paintListBoxItem(int, juce::Graphics &, int, int, bool) override {}
    juce::var getDragSourceDescription(const juce::SparseSet<int> &) override
    {
        return hasDescription ? juce::var(juce::String(description)) : juce::var();
    }
};

struct PeerModel : juce::ListBoxModel {
    int n = 0;
    int getNumRows() override { return n; }
    void paintListBoxItem(int, juce::Graphics &, int, int, bool) override {}
};

} // namespace

// The list holds a pointer to the model, so the model is declared first: members are destroyed in
// reverse order and the list goes before it. kiv_lists_test_peer depends on the same order.
struct kiv_lists_test_irregular {
    IrregularModel model;
    std::unique_ptr<juce::IrregularListBox> list;
};

struct kiv_lists_test_peer {
    PeerModel model;
    std::unique_ptr<juce::ListBox> list;
};

// The heights are copied, so the caller's array may go away afterwards. Cache mode, unit height
// and bounds are set before updateContent, which then builds the rows for the final geometry.
kiv_lists_test_irregular *kiv_lists_test_irregular_new(const int *units, int n, int unit_height, int width, int height,
                                                       int cache)
{
    auto *l = new kiv_lists_test_irregular;
    l->model.units.assign(units, units + n);
    l->list = std::make_unique<juce::IrregularListBox>("list", &l->model);
    l->list->setUsesPositionCache(cache != 0);
    l->list->setRowHeight(unit_height);
    l->list->setBounds(0, 0, width, height);
    // Hidden bars take no room, so the visible area is the full width and height passed in.
    l->list->getViewport()->setScrollBarsShown(false, false);
    l->list->updateContent();
    return l;
}

void kiv_lists_test_irregular_free(kiv_lists_test_irregular *l)
{
    delete l;
}

// uniformCount has to be cleared, since while it is non-zero the model ignores units.
void kiv_lists_test_irregular_set_rows(kiv_lists_test_irregular *l, const int *units, int n)
{
    l->model.uniformCount = 0;
    l->model.units.assign(units, units + n);
    l->list->updateContent();
}

// Makes a long list without an array: n 100000 and units 2 gives that many rows, each two unit
// heights tall. With n 0 the model falls back to the cleared vector and the list is empty.
void kiv_lists_test_irregular_fill(kiv_lists_test_irregular *l, int n, int units)
{
    l->model.uniform = units;
    l->model.uniformCount = n;
    l->model.units.clear();
    l->list->updateContent();
}

// value is a row for 1, a y for 2 and an offset for 3; 0 and the default case ignore it.
int kiv_lists_test_irregular_geometry(kiv_lists_test_irregular *l, int what, int value)
{
    auto *vp = l->list->getViewport();
    switch (what) {
    case 0: return vp->getTotalHeight();
    case 1: return vp->getRowPosition(value);
    case 2: return vp->getRowAtY(value);
    case 3: return vp->getRowIndexAtOffset(value);
    default: return vp->getNumVisibleRows();
    }
}

int kiv_lists_test_irregular_view_y(kiv_lists_test_irregular *l)
{
    return l->list->getViewport()->getViewPositionY();
}

void kiv_lists_test_irregular_set_view_y(kiv_lists_test_irregular *l, int y)
{
    l->list->getViewport()->setViewPosition(0, y);
}

// Writes at most max rows but answers the full number of components, so a result above max tells
// the caller the array was too short. The rows come in component order.
int kiv_lists_test_irregular_row_components(kiv_lists_test_irregular *l, int *rows, int max)
{
    auto *vp = l->list->getViewport();
    const int n = vp->getNumRowComponents();
    for (int i = 0; i < n && i < max; i++)
        rows[i] = vp->getRowComponent(i)->row;
    return n;
}

void kiv_lists_test_irregular_update_contents(kiv_lists_test_irregular *l)
{
    l->list->getViewport()->updateContents();
}

// Scrolling is allowed and the other rows are deselected; only the mouse-click flag is left to the
// caller.
void kiv_lists_test_irregular_select(kiv_lists_test_irregular *l, int row, int mouse_click)
{
    l->list->selectRow(row, false, true, mouse_click != 0);
}

// Plays a press at x 5, a drag to x 25 and a release on the row's component. A null description
// makes the model answer a void var. The answer is 0 both when no drag began and when the row has
// no component on screen.
int kiv_lists_test_irregular_drag(kiv_lists_test_irregular *l, int row, const char *description)
{
    l->model.hasDescription = description != nullptr;
    l->model.description = description ? description : "";
    auto *rc = l->list->getViewport()->getComponentForRowIfOnscreen(row);
    if (!rc)
        return 0;
    rc->mouseDown(event_at(*rc, 5, 2, juce::ModifierKeys::leftButtonModifier, false));
    rc->mouseDrag(event_at(*rc, 25, 2, juce::ModifierKeys::leftButtonModifier, true));
    // Read before the release, because mouseUp ends the gesture and may change the flag.
    const int started = rc->isDragging ? 1 : 0;
    rc->mouseUp(event_at(*rc, 25, 2, {}, true));
    return started;
}

kiv_lists_test_peer *kiv_lists_test_peer_new(int n, int row_height, int width, int height)
{
    auto *p = new kiv_lists_test_peer;
    p->model.n = n;
    p->list = std::make_unique<juce::ListBox>("peer", &p->model);
    p->list->setRowHeight(row_height);
    p->list->setBounds(0, 0, width, height);
    p->list->updateContent();
    return p;
}

void kiv_lists_test_peer_free(kiv_lists_test_peer *p)
{
    delete p;
}

// Uses a fixed x of 10, so the list must be wider than that. A y that falls on no row gives -1.
int kiv_lists_test_peer_row_at(kiv_lists_test_peer *p, int y)
{
    return p->list->getRowContainingPosition(10, y);
}

void kiv_lists_test_peer_update(kiv_lists_test_peer *p)
{
    p->list->updateContent();
}

void kiv_lists_test_peer_set_view_y(kiv_lists_test_peer *p, int y)
{
    p->list->getViewport()->setViewPosition(0, y);
}

// ---- the two-level lists ----

namespace {

struct Item {
    kiv_lists_test_item d;
};

// One body implements both models, which differ in their base. The void pointers handed to the
// lists are addresses of elements in items, so the vector must not grow once a list has seen them.
template <class Base>
struct TwoLevelModel : Base {
    std::vector<Item> items;
    int rowHeight = 20;
    int openness = 0, all = 0;
    // An item the model does not list. itemAt gives it for any negative index, which lets a caller
    // ask the lists about an item they cannot find; indexOf answers -1 for it.
    Item unlisted{};
    int getNumItems() override { return int(items.size()); }
    void *getItem(int i) override { return &items[size_t(i)]; }
    bool isItemOpen(void *it) override { return static_cast<Item *>(it)->d.open != 0; }
    void setItemOpen(void *it, bool open) override { static_cast<Item *>(it)->d.open = open; }
    bool isShowingAllRows(void *it) override { return static_cast<Item *>(it)->d.all != 0; }
    void setShowingAllRows(void *it, bool a) override { static_cast<Item *>(it)->d.all = a; }
    bool itemHasHeading(void *it) override { return static_cast<Item *>(it)->d.heading != 0; }
    int getNumRowsInItem(void *it) override { return static_cast<Item *>(it)->d.children; }
    int getRowLimit(void *it) override { return static_cast<Item *>(it)->d.limit; }
    int getRowHeight() override { return rowHeight; }
    void *itemAt(int index) { return index < 0 ? static_cast<void *>(&unlisted) : getItem(index); }
    // Compares addresses, not contents, so two items with equal data are still told apart.
    int indexOf(void *it)
    {
        for (size_t i = 0; i < items.size(); i++)
            if (&items[i] == it)
                return int(i);
        return -1;
    }
};

// Counts the notices the list sends. The table's model keeps the counters from the template, but
// nothing raises them there.
struct ListModel : TwoLevelModel<HierarchicalListBoxModel> {
    void itemOpennessChanged(void *) override { openness++; }
    void showingAllRowsChanged(void *) override { all++; }
};

using TableModel = TwoLevelModel<HierarchicalTableListBoxModel>;

} // namespace

// Only the list chosen by table is created; the other pointer stays null, so an entry point that
// goes straight to list or tableList needs a handle of that kind. The models come first so that
// they outlive the lists.
struct kiv_lists_test_hier {
    bool table = false;
    ListModel listModel;
    TableModel tableModel;
    std::unique_ptr<HierarchicalListBox> list;
    std::unique_ptr<HierarchicalTableListBox> tableList;
    // The cast gives both arms the common base type, without which the conditional would not
    // compile.
    juce::ListBox &box() { return table ? static_cast<juce::ListBox &>(*tableList) : *list; }
};

// Both models get a copy of the items, filled before the list is made so that the item addresses
// are final when it first asks for them.
kiv_lists_test_hier *kiv_lists_test_hier_new(int table, const kiv_lists_test_item *items, int n, int row_height,
                                             int width, int height)
{
    auto *h = new kiv_lists_test_hier;
    h->table = table != 0;
    for (int i = 0; i < n; i++) {
        h->listModel.items.push_back({items[i]});
        h->tableModel.items.push_back({items[i]});
    }
    h->listModel.rowHeight = h->tableModel.rowHeight = row_height;
    if (h->table) {
        h->tableList = std::make_unique<HierarchicalTableListBox>("table", &h->tableModel);
        // One column with id 1 spans the whole width, so every table row has a cell.
        h->tableList->getHeader().addColumn("name", 1, width);
    } else {
        h->list = std::make_unique<HierarchicalListBox>("list", &h->listModel);
    }
    h->box().setBounds(0, 0, width, height);
    h->box().updateContent();
    return h;
}

void kiv_lists_test_hier_free(kiv_lists_test_hier *h)
{
    delete h;
}

int kiv_lists_test_hier_num_rows(kiv_lists_test_hier *h)
{
    return h->table ? h->tableList->getNumRows() : h->list->getNumRows();
}

// A negative index asks about the unlisted item, whose fields are all zero: closed and without
// heading or rows.
int kiv_lists_test_hier_rows_for_item(kiv_lists_test_hier *h, int index)
{
    return h->table ? h->tableList->getNumRowsForItem(h->tableModel.itemAt(index))
                    : h->list->getNumRowsForItem(h->listModel.itemAt(index));
}

int kiv_lists_test_hier_row_for_item(kiv_lists_test_hier *h, int index, int child)
{
    // A mark for "not written": if the list leaves row alone for this item and child, -99 comes
    // back.
    int row = -99;
    if (h->table)
        h->tableList->getRowForItem(h->tableModel.itemAt(index), child, row);
    else
        h->list->getRowForItem(h->listModel.itemAt(index), child, row);
    return row;
}

// The child and heading outputs start at 0 and the item at null, so a row the list places in no
// item gives -1.
int kiv_lists_test_hier_item_for_row(kiv_lists_test_hier *h, int row, int *child, int *heading)
{
    void *item = nullptr;
    bool isHeading = false;
    *child = 0;
    if (h->table)
        h->tableList->getItemForRow(row, item, *child, isHeading);
    else
        h->list->getItemForRow(row, item, *child, isHeading);
    *heading = isHeading ? 1 : 0;
    return item ? (h->table ? h->tableModel.indexOf(item) : h->listModel.indexOf(item)) : -1;
}

// Works on the plain list, so the handle must have been made with table 0. The two counts are
// totals since the handle was made, not the change from this call; a caller compares them with
// earlier values.
void kiv_lists_test_hier_change(kiv_lists_test_hier *h, int index, int what, int *openness, int *all)
{
    void *item = h->listModel.itemAt(index);
    switch (what) {
    case 0: h->list->toggleItemOpen(item); break;
    case 1: h->list->toggleItemShowingAll(item); break;
    case 2: h->list->setItemOpen(item, true); break;
    default: h->list->setItemOpen(item, false); break;
    }
    *openness = h->listModel.openness;
    *all = h->listModel.all;
}

// Begins from a chosen offset, so that the answer shows whether and how far the list moved. The
// viewport may limit start to its content. Needs the plain list.
int kiv_lists_test_hier_scroll_to_item(kiv_lists_test_hier *h, int index, int start)
{
    auto *vp = h->list->getViewport();
    vp->setViewPosition(0, start);
    h->list->scrollToItem(h->listModel.itemAt(index));
    return vp->getViewPositionY();
}

// Ranges are pairs with the end left out: 2, 5 selects rows 2, 3 and 4. The answer is the number
// of ranges, which may exceed max, and out needs room for two ints per range.
int kiv_lists_test_hier_selected_children(kiv_lists_test_hier *h, const int *ranges, int nranges, int *out, int max,
                                          int *item)
{
    juce::SparseSet<int> rows;
    for (int i = 0; i < nranges; i++)
        rows.addRange({ranges[2 * i], ranges[2 * i + 1]});
    // Set without notification, so the model's selection callback does not run.
    h->list->setSelectedRows(rows, juce::dontSendNotification);
    void *it = nullptr;
    auto &set = h->list->getSelectedChildIndices(it);
    *item = it ? h->listModel.indexOf(it) : -1;
    const int n = set.getNumRanges();
    for (int i = 0; i < n && i < max; i++) {
        out[2 * i] = set.getRange(i).getStart();
        out[2 * i + 1] = set.getRange(i).getEnd();
    }
    return n;
}

// Fills four ints in the order x, y, width, height. This and the following item-row calls need a
// handle made with table non-zero.
void kiv_lists_test_hier_item_row_rect(kiv_lists_test_hier *h, int index, int row, int *rect)
{
    const auto r = h->tableList->getItemRowPosition(h->tableModel.itemAt(index), row, false);
    rect[0] = r.getX();
    rect[1] = r.getY();
    rect[2] = r.getWidth();
    rect[3] = r.getHeight();
}

int kiv_lists_test_hier_item_row_selected(kiv_lists_test_hier *h, int index, int row)
{
    return h->tableList->isItemRowSelected(h->tableModel.itemAt(index), row) ? 1 : 0;
}

int kiv_lists_test_hier_item_row_component(kiv_lists_test_hier *h, int index, int row)
{
    return h->tableList->getRowComponentForItem(h->tableModel.itemAt(index), row) != nullptr ? 1 : 0;
}

void kiv_lists_test_hier_toggle_item_row(kiv_lists_test_hier *h, int index, int row)
{
    h->tableList->toggleItemRowSelection(h->tableModel.itemAt(index), row);
}

// Answers the number of ranges, not of rows: with rows 1, 2, 3 and 7 selected it is 2 and out
// holds 1, 4, 7, 8.
int kiv_lists_test_hier_selected_rows(kiv_lists_test_hier *h, int *out, int max)
{
    const auto rows = h->box().getSelectedRows();
    const int n = rows.getNumRanges();
    for (int i = 0; i < n && i < max; i++) {
        out[2 * i] = rows.getRange(i).getStart();
        out[2 * i + 1] = rows.getRange(i).getEnd();
    }
    return n;
}

void kiv_lists_test_hier_select_row(kiv_lists_test_hier *h, int row, int deselect_others)
{
    h->box().selectRow(row, false, deselect_others != 0);
}

// ---- the playlist ----

#include "ui/lists/calendar_rows.h"
#include "ui/lists/draglist.h"
#include "ui/lists/playlist.h"

namespace {

// The pointer must be the one kiv_lists_test_draglist_list answered, as a cast from void checks
// nothing.
PlaylistComponent *as_list(void *list)
{
    return static_cast<PlaylistComponent *>(list);
}

// A negative index means the root itself. An index past the end, or a sub-item of another type,
// gives null, which the callers test for.
PlaylistItem *item_of(void *list, int item)
{
    auto *root = as_list(list)->getPlaylistRootItem();
    if (item < 0)
        return root;
    return dynamic_cast<PlaylistItem *>(root->getSubItem(item));
}

} // namespace

// Gives the host's list a size, through the holder when there is one, since the holder's resized
// lays the list over its whole area. Answers null once the view has freed the list.
void *kiv_lists_test_draglist_list(void *host, int width, int height)
{
    auto *x = static_cast<t_draglist *>(host);
    PlaylistComponent *list = x->list ? x->list->getComponent() : nullptr;
    if (!list)
        return nullptr;
    if (auto *holder = x->holder ? x->holder->getComponent() : nullptr)
        holder->setBounds(0, 0, width, height);
    else
        list->setBounds(0, 0, width, height);
    // the tree lays its rows out from the message queue
    juce::MessageManager::getInstance()->runDispatchLoopUntil(5);
    return list;
}

int kiv_lists_test_playlist_rows(void *list)
{
    return as_list(list)->getPlaylistRootItem()->getNumSubItems();
}

// The event belongs to the list component, so x and y are in its coordinates, with no modifier
// keys. The method's width result goes to a local and is dropped.
void kiv_lists_test_playlist_send(void *list, const char *selector, int row, double x, double y)
{
    auto *l = as_list(list);
    double w = 0;
    l->sendRowMouse(gensym(selector), l->getOwner(), row, event_at(*l, float(x), float(y), {}, false), &w);
}

void kiv_lists_test_playlist_paint(void *list, kiv_graphics_test_image *img)
{
    auto &g = *static_cast<juce::Graphics *>(kiv_graphics_test_image_graphics(img));
    as_list(list)->paint(g);
}

// Paints at the image's origin, wherever the item lies in the tree, using the list's width and the
// item's own height.
void kiv_lists_test_playlist_paint_item(void *list, int item, kiv_graphics_test_image *img)
{
    auto &g = *static_cast<juce::Graphics *>(kiv_graphics_test_image_graphics(img));
    if (auto *it = item_of(list, item))
        it->paintItem(g, as_list(list)->getWidth(), it->getItemHeight());
}

// Goes through the row's component, the first child of the tree's component for the item. An item
// the tree has no component for is passed over silently.
void kiv_lists_test_playlist_press(void *list, int item, int x, int y)
{
    auto *l = as_list(list);
    auto *it = item_of(list, item);
    auto *itemComponent = it ? l->getTree()->getItemComponent(it) : nullptr;
    auto *row = itemComponent && itemComponent->getNumChildComponents() ? itemComponent->getChildComponent(0) : nullptr;
    if (row)
        row->mouseDown(event_at(*row, float(x), float(y), juce::ModifierKeys::leftButtonModifier, false));
}

// Calls the item directly, so unlike the press it needs no component on screen; x and y go in as
// if relative to the item.
void kiv_lists_test_playlist_click(void *list, int item, int x, int y, int right)
{
    if (auto *it = item_of(list, item))
        it->itemClicked(event_at(*as_list(list), float(x), float(y),
                                 right ? juce::ModifierKeys::rightButtonModifier : juce::ModifierKeys::leftButtonModifier,
                                 false));
}

// Drops without first asking whether the item takes file drags.
void kiv_lists_test_playlist_drop_files(void *list, int item, int insertIndex, const char **files, int n)
{
    juce::StringArray names;
    for (int i = 0; i < n; i++)
        names.add(juce::String::fromUTF8(files[i]));
    if (auto *it = item_of(list, item))
        it->filesDropped(names, insertIndex);
}

// The text is cut to fit size, counting the terminating zero. A missing item gives an empty
// string.
void kiv_lists_test_playlist_describe(void *list, int item, char *out, int size)
{
    auto *it = item_of(list, item);
    const juce::String d = it ? it->getDragSourceDescription().toString() : juce::String();
    d.copyToUTF8(out, size_t(size));
}

// The drop is delivered even when the item said it was not interested, so its own handling of
// foreign text is exercised too. The answer reports the interest, and is also 0 for a missing
// item.
int kiv_lists_test_playlist_drop_text(void *list, int item, int insertIndex, const char *text)
{
    auto *it = item_of(list, item);
    if (!it)
        return 0;
    juce::DragAndDropTarget::SourceDetails details(juce::var(juce::String::fromUTF8(text)), nullptr, {});
    const int interested = it->isInterestedInDragSource(details) ? 1 : 0;
    it->itemDropped(details, insertIndex);
    return interested;
}

// The pointer must have been a juce::Component pointer when it became void, as the cast back
// adjusts no address. Deleting a contained component this way clears the host's SafePointers.
void kiv_lists_test_delete_component(void *component)
{
    delete static_cast<juce::Component *>(component);
}

// Shown is 1, hidden 0 and gone -1. The row height and refresh count read 0 for a component that
// is gone. Visibility is each component's own flag, whatever its parent's.
void kiv_lists_test_draglist_state(void *host, long *redraws, int *list_shown, int *grid_shown, double *row_height,
                                   int *grid_refreshes)
{
    auto *x = static_cast<t_draglist *>(host);
    PlaylistComponent *list = x->list ? x->list->getComponent() : nullptr;
    PhotoGridStandIn *grid = x->grid ? x->grid->getComponent() : nullptr;
    *redraws = x->redraws;
    *list_shown = list ? (list->isVisible() ? 1 : 0) : -1;
    *grid_shown = grid ? (grid->isVisible() ? 1 : 0) : -1;
    *row_height = list ? list->rowHeight : 0;
    *grid_refreshes = grid ? grid->refreshes : 0;
}

// ---- the calendar rows ----

struct kiv_lists_test_calendar : CalendarStreamDragSource {
    // Null stands for a stream without a drag object, for which the entries answer an empty drag
    // description.
    void *dragObject = nullptr;
    juce::TreeView tree;
    // The tree does not own its root, so this struct's free function deletes it; header is owned
    // by the root.
    juce::TreeViewItem *root = nullptr;
    CalendarStreamHeaderItem *header = nullptr;
    void *getStreamDragObject() override { return dragObject; }
};

namespace {

struct HiddenRoot : juce::TreeViewItem {
    bool mightContainSubItems() override { return true; }
};

} // namespace

// Builds a hidden root holding one header with n entries. The root must be open for the header to
// be laid out, and each entry gets c as its stream, so c has to outlive them.
kiv_lists_test_calendar *kiv_lists_test_calendar_new(void *owner, void *key, int n, void *drag_object)
{
    auto *c = new kiv_lists_test_calendar;
    c->dragObject = drag_object;
    c->root = new HiddenRoot;
    c->tree.setRootItemVisible(false);
    c->tree.setRootItem(c->root);
    c->root->setOpen(true);
    c->header = new CalendarStreamHeaderItem(owner, key);
    c->root->addSubItem(c->header);
    for (int i = 0; i < n; i++)
        c->header->addSubItem(new CalendarItem(owner, key, c, i));
    c->tree.setBounds(0, 0, 300, 400);
    return c;
}

// The order matters: the tree lets go of the root first, then the root goes with its header and
// entries, and last the struct that the entries point to as their stream.
void kiv_lists_test_calendar_free(kiv_lists_test_calendar *c)
{
    c->tree.setRootItem(nullptr);
    delete c->root;
    delete c;
}

// Answers the state after the click. A new header is closed, so x 24 opens it and gives 1, while x
// 25 leaves it closed and gives 0.
int kiv_lists_test_calendar_header_click(kiv_lists_test_calendar *c, int x)
{
    c->header->itemClicked(event_at(c->tree, float(x), 10, juce::ModifierKeys::leftButtonModifier, false));
    return c->header->isOpen() ? 1 : 0;
}

void kiv_lists_test_calendar_paint_entry(kiv_lists_test_calendar *c, int index, int selected,
                                         kiv_graphics_test_image *img)
{
    auto *item = c->header->getSubItem(index);
    if (!item)
        return;
    // Leaves other selected entries as they are and sends no notice, so the owner is not called
    // before the paint. The entry keeps this state afterwards.
    item->setSelected(selected != 0, false, juce::dontSendNotification);
    auto &g = *static_cast<juce::Graphics *>(kiv_graphics_test_image_graphics(img));
    item->paintItem(g, 300, item->getItemHeight());
}

void kiv_lists_test_calendar_describe(kiv_lists_test_calendar *c, int index, char *out, int size)
{
    auto *item = c->header->getSubItem(index);
    const juce::String d = item ? item->getDragSourceDescription().toString() : juce::String();
    d.copyToUTF8(out, size_t(size));
}

size_t kiv_lists_test_calendar_copy_name(const char *name, char *out, size_t size)
{
    return CalendarItem::copyName(name, out, size);
}

// ---- the object category box ----

#include "ui/lists/obc.h"
#include "ui/lists/obc_palette.h"

#include <kiv/kiv_dictionary.h>
#include <kiv/kiv_linklist.h>
#include <kiv/kiv_post.h>
#include <kiv/kiv_sysmem.h>

#include <cstring>

namespace {

// Builds a category table from text such as "Math:abs,sin;Empty": Math gets a list of two entries,
// and Empty, having no colon, an empty list. Null or empty text answers no table at all rather
// than an empty one.
kiv_hashtab *test_query(void *a, void *, void *, void *, void *)
{
    const std::string text = a ? static_cast<const char *>(a) : "";
    if (text.empty())
        return nullptr;
    kiv_hashtab *table = hashtab_new(0);
    juce::StringArray cats;
    cats.addTokens(juce::String::fromUTF8(text.c_str()), ";", "");
    for (const auto &cat : cats) {
        const juce::String name = cat.upToFirstOccurrenceOf(":", false, false);
        juce::StringArray objects;
        objects.addTokens(cat.fromFirstOccurrenceOf(":", false, false), ",", "");
        // Stray commas make no entries: "a,,b" gives two objects.
        objects.removeEmptyStrings();
        kiv_linklist *entries = linklist_new();
        for (const auto &o : objects) {
            kiv_dictionary *d = dictionary_new();
            dictionary_appendsym(d, gensym("name"), gensym(o.toRawUTF8()));
            dictionary_appendsym(d, gensym("digest"), gensym("digest"));
            linklist_append(entries, d);
        }
        hashtab_store(table, gensym(name.toRawUTF8()), entries);
    }
    return table;
}

// A strict order by bytes: equal names give 0, and "Z" comes before "a".
int test_before(kiv_symbol *a, kiv_symbol *b)
{
    return std::strcmp(a->name, b->name) < 0;
}

// Answers a new dictionary with just the entry's name; its digest is not carried over.
void *test_objectinfo(kiv_dictionary *entry)
{
    kiv_dictionary *d = dictionary_new();
    kiv_symbol *name = nullptr;
    dictionary_getsym(entry, gensym("name"), &name);
    dictionary_appendsym(d, gensym("name"), name);
    return d;
}

// How many of the coming allocations are to fail.
int g_failures = 0;

// Counts down as it fails: with 2 set, two calls post the error and answer null, and the third
// allocates normally.
void *failing_newptr(kiv_atom_long size)
{
    if (g_failures > 0) {
        g_failures--;
        error("sysmem_newptr: unable to allocate block of size %d!\n", int(size));
        return nullptr;
    }
    return sysmem_newptr(size);
}

} // namespace

void kiv_lists_test_obc_install_query(void)
{
    // Static, so that the address handed to the palette stays valid after this function returns.
    static const ObcPaletteData data{test_query, test_before, test_objectinfo, nullptr, nullptr};
    obc_set_palette_data(&data);
    obc_newptr = failing_newptr;
}

void kiv_lists_test_obc_fail_allocations(int n)
{
    // Replaces the count rather than adding to it, so 0 ends any failures still pending.
    g_failures = n;
}

// On null the three outputs are left unwritten, so check the answer before reading them. The name
// belongs to its symbol and is not for the caller to free.
const char *kiv_lists_test_obc_category(void *box, int index, int *open, int *showall, int *stored)
{
    auto *x = static_cast<t_obc *>(box);
    if (!x->categories || index < 0 || index >= x->count)
        return nullptr;
    const obc_category &r = x->categories[index];
    *open = r.open;
    *showall = r.showall;
    *stored = r.stored;
    return r.name->name;
}

// -1 means the box has no component at present, which differs from a list with 0 rows.
int kiv_lists_test_obc_rows(void *box)
{
    auto *x = static_cast<t_obc *>(box);
    auto *c = x->component ? x->component->getComponent() : nullptr;
    return c ? c->getList().getNumRows() : -1;
}
