// The two-level list box's item operations and its row mapping.
#include "ui/lists/HierarchicalListBox.h"
#include "ui/lists/hierarchical_rows.h"

#include <algorithm>
#include <cmath>

// Lays a two-level model out as the single run of rows that juce::ListBox shows, with the box
// acting as its own ListBoxModel. Both directions of the mapping walk the items in model order and
// rest on the same per-item row count, so they agree with getNumRows() only while the model stays
// unchanged. The operations that open, close or expand an item change the model first and then
// make the list recount. Without a model the list has no rows and those operations do nothing.
HierarchicalListBox::HierarchicalListBox(const juce::String &, HierarchicalListBoxModel *model)
    : juce::ListBox({}, nullptr), hmodel(model)
{
    // The base list starts with a null model because this object can answer its callbacks only
    // once its ListBoxModel part and hmodel exist.
    setModel(this);
    kiv::hierarchical::set_up_rows(*this, hmodel);
}

HierarchicalListBox::~HierarchicalListBox()
{
    setModel(nullptr);
}

int HierarchicalListBox::getNumRowsForItem(void *item)
{
    return kiv::hierarchical::rows_for_item(hmodel, item);
}

void HierarchicalListBox::getRowForItem(void *item, int childIndex, int &row)
{
    row = 0;
    if (!hmodel)
        return;
    int sum = 0;
    const int n = hmodel->getNumItems();
    for (int i = 0; i < n; i++) {
        void *it = hmodel->getItem(i);
        if (it == item) {
            // With 4 rows in the items before and a heading here, child 2 is row 4 + 1 + 2 = 7,
            // and child -1 is the heading, row 4. Openness is not looked at, so a child index has
            // meaning only for an open item.
            row = sum + (hmodel->itemHasHeading(it) ? 1 : 0) + childIndex;
            return;
        }
        sum += getNumRowsForItem(it);
    }
}

void HierarchicalListBox::getItemForRow(int row, void *&item, int &childIndex, bool &isHeading)
{
    item = nullptr;
    childIndex = 0;
    isHeading = false;
    kiv::hierarchical::item_for_row(hmodel, row, item, childIndex, isHeading);
}

void HierarchicalListBox::changed()
{
    updateContent();
    repaint();
}

void HierarchicalListBox::toggleItemOpen(void *item)
{
    if (!hmodel)
        return;
    // The model changes before the notification, so itemOpennessChanged() sees the new state, and
    // the recount comes last to include whatever that callback did.
    hmodel->setItemOpen(item, !hmodel->isItemOpen(item));
    hmodel->itemOpennessChanged(item);
    changed();
}

void HierarchicalListBox::setItemOpen(void *item, bool open)
{
    if (!hmodel)
        return;
    hmodel->setItemOpen(item, open);
    hmodel->itemOpennessChanged(item);
    changed();
}

void HierarchicalListBox::toggleItemShowingAll(void *item)
{
    if (!hmodel)
        return;
    hmodel->setShowingAllRows(item, !hmodel->isShowingAllRows(item));
    hmodel->showingAllRowsChanged(item);
    changed();
}

void HierarchicalListBox::scrollToItem(void *item)
{
    if (!hmodel)
        return;
    int r = 0;
    getRowForItem(item, hmodel->itemHasHeading(item) ? -1 : 0, r);
    auto *vp = getViewport();
    // Rows that do not fit. With 100 rows of 20 pixels in a 400 pixel view this is 80, so row 40
    // gives 0.5 and y = 1600 * 0.5 = 800, the top of row 40. Rows beyond 80 give more than 1, and
    // Viewport stops at the end of the content.
    const int hidden = getNumRows() - vp->getMaximumVisibleHeight() / std::max(1, getRowHeight());
    const double fraction = hidden > 0 ? double(r) / hidden : 0.0;
    const int contentHeight = vp->getViewedComponent() ? vp->getViewedComponent()->getHeight() : 0;
    const int y = std::max(0, int(std::lround((contentHeight - vp->getHeight()) * fraction)));
    vp->setViewPosition(vp->getViewPositionX(), y);
}

juce::SparseSet<int> &HierarchicalListBox::getSelectedChildIndices(void *&item)
{
    // One set serves every box, so the returned reference holds its content only until the next
    // call on any of them.
    static juce::SparseSet<int> shared;
    shared.clear();
    item = nullptr;
    const auto rows = getSelectedRows();
    for (int i = 0; i < rows.getNumRanges(); i++) {
        const auto range = rows.getRange(i);
        int child = 0;
        bool heading = false;
        getItemForRow(range.getStart(), item, child, heading);
        if (range.getLength() > 0)
            shared.addRange({child, child + range.getLength()});
    }
    return shared;
}

int HierarchicalListBox::getNumRows()
{
    if (!hmodel)
        return 0;
    int sum = 0;
    const int n = hmodel->getNumItems();
    for (int i = 0; i < n; i++)
        sum += getNumRowsForItem(hmodel->getItem(i));
    return sum;
}

void HierarchicalListBox::paintListBoxItem(int, juce::Graphics &, int, int, bool) {}
