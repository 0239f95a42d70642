// The grouped table's row mapping and its operations on an item's row.
#include "ui/lists/HierarchicalTableListBox.h"
#include "ui/lists/hierarchical_rows.h"

#include <algorithm>

// Presents grouped items as the flat rows of a juce::TableListBox, with the box acting as its own
// table model. The row mapping adds up the row counts of the items before the one sought. The
// operations on an item's row first turn item and row into a table row through rowOf(), then call
// the base class, and stop early on the -1 that stands for a closed item.
HierarchicalTableListBox::HierarchicalTableListBox(const juce::String &name, HierarchicalTableListBoxModel *model)
    : juce::TableListBox(name, nullptr), hmodel(model)
{
    setModel(this);
    kiv::hierarchical::set_up_rows(*this, hmodel);
}

HierarchicalTableListBox::~HierarchicalTableListBox()
{
    // The table-model part of this object is destroyed before the TableListBox part, so the base
    // must let go of its pointer here.
    setModel(nullptr);
}

int HierarchicalTableListBox::getNumRowsForItem(void *item)
{
    return kiv::hierarchical::rows_for_item(hmodel, item);
}

int HierarchicalTableListBox::getNumRows()
{
    if (!hmodel)
        return 0;
    int sum = 0;
    for (int i = 0, n = hmodel->getNumItems(); i < n; i++)
        sum += getNumRowsForItem(hmodel->getItem(i));
    return sum;
}

void HierarchicalTableListBox::getItemForRow(int row, void *&item, int &rowInItem, bool &isHeading)
{
    // Only item is given a starting value here, so a caller tests it before reading rowInItem or
    // isHeading.
    item = nullptr;
    kiv::hierarchical::item_for_row(hmodel, row, item, rowInItem, isHeading);
}

void HierarchicalTableListBox::getRowForItem(void *item, int rowInItem, int &row)
{
    row = 0;
    if (!hmodel)
        return;
    int start = 0;
    for (int i = 0, n = hmodel->getNumItems(); i < n; i++) {
        void *it = hmodel->getItem(i);
        if (it == item) {
            // With 6 rows in the items before and a heading here, row 2 of the item is 6 + 1 + 2 =
            // 9, and -1 gives the heading, row 6. A closed item gives -1 even for its heading, so
            // its heading cannot be reached this way.
            row = hmodel->isItemOpen(it) ? start + (hmodel->itemHasHeading(it) ? 1 : 0) + rowInItem : -1;
            return;
        }
        start += getNumRowsForItem(it);
    }
}

int HierarchicalTableListBox::rowOf(void *item, int rowInItem)
{
    int row = 0;
    getRowForItem(item, rowInItem, row);
    return row;
}

juce::Rectangle<int> HierarchicalTableListBox::getItemRowPosition(void *item, int rowInItem,
                                                                  bool relativeToComponentTopLeft)
{
    const int row = rowOf(item, rowInItem);
    // a closed item's rows are nowhere
    if (row < 0)
        return {};
    return getRowPosition(row, relativeToComponentTopLeft);
}

bool HierarchicalTableListBox::isItemRowSelected(void *item, int rowInItem)
{
    const int row = rowOf(item, rowInItem);
    return row >= 0 && isRowSelected(row);
}

juce::Component *HierarchicalTableListBox::getRowComponentForItem(void *item, int rowInItem)
{
    const int row = rowOf(item, rowInItem);
    return row >= 0 ? getComponentForRowNumber(row) : nullptr;
}

void HierarchicalTableListBox::toggleItemRowSelection(void *item, int rowInItem)
{
    const int row = rowOf(item, rowInItem);
    if (row < 0)
        return;
    // The selection is read from the base list at this moment, so two calls in a row on an
    // unselected row select it and then clear it.
    if (isRowSelected(row))
        deselectRow(row);
    else
        selectRow(row);
}
