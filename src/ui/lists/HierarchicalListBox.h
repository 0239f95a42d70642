// The list box over a two-level model: items, each an optional heading row
// and, while open, its child rows (at most a set number unless it shows
// all). Counting, finding, opening and scrolling to items; the selected rows
// as child indices. Painting, clicks and keys come with the list's users.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class HierarchicalListBoxModel {
public:
    virtual ~HierarchicalListBoxModel() = default;
    virtual int getNumItems() { return 0; }
    virtual void *getItem(int /*index*/) { return nullptr; }
    virtual bool isHeadingSelectable(void * /*item*/) { return false; }
    virtual bool isItemOpen(void * /*item*/) { return false; }
    virtual void setItemOpen(void * /*item*/, bool /*open*/) {}
    virtual bool isShowingAllRows(void * /*item*/) { return false; }
    virtual void setShowingAllRows(void * /*item*/, bool /*all*/) {}
    virtual bool itemHasHeading(void * /*item*/) { return false; }
    virtual void selectionSteppedPastEnd() {}
    virtual int getNumRowsInItem(void * /*item*/) { return 0; }
    // 0: no limit.
    virtual int getRowLimit(void * /*item*/) { return 0; }
    virtual void itemOpennessChanged(void * /*item*/) {}
    virtual void showingAllRowsChanged(void * /*item*/) {}
    virtual int getRowHeight() { return 20; }
};

class HierarchicalListBox : public juce::ListBox, public juce::ListBoxModel {
public:
    HierarchicalListBox(const juce::String &name, HierarchicalListBoxModel *model);
    ~HierarchicalListBox() override;

    virtual HierarchicalListBoxModel *getModel() const { return hmodel; }

    int getNumRowsForItem(void *item);
    // Row of a child of the item (−1: its heading row); 0 when the item is
    // not the model's.
    void getRowForItem(void *item, int childIndex, int &row);
    // The item holding a row, the child index in it (−1 on the heading) and
    // whether it is the heading; no item past the last row.
    void getItemForRow(int row, void *&item, int &childIndex, bool &isHeading);
    void toggleItemOpen(void *item);
    void setItemOpen(void *item, bool open);
    void toggleItemShowingAll(void *item);
    // Brings the item into view in proportion to its place in the list.
    void scrollToItem(void *item);
    // The selected rows as child indices, in one set every call reuses
    // (main thread only); item is the item of the last range.
    juce::SparseSet<int> &getSelectedChildIndices(void *&item);

    // The list's own list-box-model part.
    int getNumRows() override;
    void paintListBoxItem(int row, juce::Graphics &g, int width, int height, bool selected) override;

private:
    HierarchicalListBoxModel *hmodel;
    void changed();
};
