// The table list box whose rows are grouped into items (a heading row, then
// the item's rows while it is open): its row mapping and the operations on an
// item's row (position, selection, row component, toggling). The data views
// give it its painting, cells and keys.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class HierarchicalTableListBoxModel {
public:
    virtual ~HierarchicalTableListBoxModel() = default;
    virtual int getNumItems() { return 0; }
    virtual void *getItem(int /*index*/) { return nullptr; }
    virtual bool isHeadingSelectable(void * /*item*/) { return false; }
    virtual bool isItemOpen(void * /*item*/) { return false; }
    virtual void setItemOpen(void * /*item*/, bool /*open*/) {}
    virtual bool isShowingAllRows(void * /*item*/) { return false; }
    virtual void setShowingAllRows(void * /*item*/, bool /*all*/) {}
    virtual bool itemHasHeading(void * /*item*/) { return false; }
    virtual int getNumRowsInItem(void * /*item*/) { return 0; }
    // 0: no limit.
    virtual int getRowLimit(void * /*item*/) { return 20; }
    virtual int getRowHeight() { return 20; }
};

class HierarchicalTableListBox : public juce::TableListBox, public juce::TableListBoxModel {
public:
    HierarchicalTableListBox(const juce::String &name, HierarchicalTableListBoxModel *model);
    ~HierarchicalTableListBox() override;

    int getNumRowsForItem(void *item);
    // The item holding a table row and the row within it (−1 on the
    // heading); item stays null for a row in no item.
    void getItemForRow(int row, void *&item, int &rowInItem, bool &isHeading);
    // 0 for an item the model does not list, −1 for any row of a closed item.
    void getRowForItem(void *item, int rowInItem, int &row);

    // The table row's rectangle (empty when the item is closed).
    juce::Rectangle<int> getItemRowPosition(void *item, int rowInItem, bool relativeToComponentTopLeft);
    bool isItemRowSelected(void *item, int rowInItem);
    // The component showing the row, null when it is out of view.
    juce::Component *getRowComponentForItem(void *item, int rowInItem);
    // Deselects the row when selected, else selects it alone.
    void toggleItemRowSelection(void *item, int rowInItem);

    int getNumRows() override;
    void paintRowBackground(juce::Graphics &, int, int, int, bool) override {}
    void paintCell(juce::Graphics &, int, int, int, int, bool) override {}

private:
    HierarchicalTableListBoxModel *hmodel;
    int rowOf(void *item, int rowInItem);
};
