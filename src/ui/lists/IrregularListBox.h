// The list box whose rows differ in height (in whole units of a row height):
// its model, its recycled row components and its viewport, with the rows'
// positions summed from the model or read from a cache of running sums.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

namespace juce {

class IrregularListBoxModel {
public:
    virtual ~IrregularListBoxModel() = default;
    virtual int getNumRows() = 0;
    // The row's height in units of the list's row height.
    virtual int getRowHeight(int /*row*/) { return 1; }
    virtual void paintListBoxItem(int row, Graphics &g, int width, int height, bool selected) = 0;
    // Gets the component for the row back and answers the one to use (the
    // default deletes it).
    virtual Component *refreshComponentForRow(int row, bool selected, Component *existing);
    virtual void listBoxItemClicked(int /*row*/, const MouseEvent &) {}
    virtual void listBoxItemDoubleClicked(int /*row*/, const MouseEvent &, Component * /*rowComponent*/) {}
    // Row −1 when the mouse left the row.
    virtual void listBoxItemHovered(int /*row*/, const MouseEvent &, Component * /*rowComponent*/) {}
    virtual void backgroundClicked() {}
    virtual void selectedRowsChanged(int /*lastRowSelected*/) {}
    virtual void deleteKeyPressed(int /*lastRowSelected*/) {}
    virtual void returnKeyPressed(int /*lastRowSelected*/) {}
    virtual void listWasScrolled() {}
    virtual var getDragSourceDescription(const SparseSet<int> & /*rows*/) { return {}; }
    virtual String getTooltipForRow(int /*row*/) { return {}; }
    virtual MouseCursor getMouseCursorForRow(int /*row*/) { return MouseCursor::NormalCursor; }
    virtual void paintListBoxBackground(Graphics &, int /*x*/, int /*y*/, int /*width*/, int /*height*/) {}
};

// The owner of the rows and viewport: row count, unit height, selection and
// drag start. The console's list grows it into the full list box.
class IrregularListBox : public Component, public SettableTooltipClient {
public:
    class RowComponent;
    class ListViewport;

    IrregularListBox(const String &name = {}, IrregularListBoxModel *model = nullptr);
    ~IrregularListBox() override;

    IrregularListBoxModel *getModel() const noexcept { return model; }
    // Reads the row count again and rebuilds the rows in view; the row
    // heights are read again too.
    void updateContent();
    int getNumRows() const noexcept { return totalItems; }
    void setRowHeight(int unitHeight);
    int getRowHeight() const noexcept { return rowHeight; }
    void setMultipleSelectionEnabled(bool on) noexcept { multipleSelection = on; }
    void setClickingTogglesRowSelection(bool on) noexcept { alwaysFlipSelection = on; }
    void setRowSelectedOnMouseDown(bool on) noexcept { selectOnMouseDown = on; }
    void setMinimumContentWidth(int w);
    void setOutlineThickness(int t);
    void setHeaderComponent(std::unique_ptr<Component> header);
    Component *getHeaderComponent() const noexcept { return headerComponent.get(); }

    // Whether row positions come from a cache of running sums (refilled on the
    // first lookup after updateContent or setRowHeight), rather than summed
    // from row 0 on each call. Answers are the same either way.
    void setUsesPositionCache(bool on);
    bool usesPositionCache() const noexcept { return positionCacheOn; }

    void selectRow(int row, bool dontScroll = false, bool deselectOthers = true, bool isMouseClick = false);
    void deselectAllRows();
    void flipRowSelection(int row);
    bool isRowSelected(int row) const { return selected.contains(row); }
    int getLastRowSelected() const noexcept { return lastRowSelected; }
    SparseSet<int> getSelectedRows() const { return selected; }
    void selectRowsBasedOnModifierKeys(int row, ModifierKeys mods, bool isMouseUp);
    void scrollToShowRow(int row);
    // Starts the toolkit drag of the rows, when the list has a drag
    // container above it.
    void startDragAndDrop(const MouseEvent &e, const SparseSet<int> &rows, const var &description);

    ListViewport *getViewport() const noexcept { return viewport.get(); }

    void resized() override;
    void paintOverChildren(Graphics &g) override;

    // Read by the viewport and the rows.
    IrregularListBoxModel *model;
    std::unique_ptr<ListViewport> viewport;
    std::unique_ptr<Component> headerComponent;
    SparseSet<int> selected;
    int lastRowSelected = -1;
    int totalItems = 0;
    int rowHeight = 22;
    int minimumRowWidth = 0;
    int outlineThickness = 0;
    bool multipleSelection = false;
    bool alwaysFlipSelection = false;
    bool selectOnMouseDown = true;

private:
    friend class ListViewport;
    bool positionCacheOn = true;
    bool positionCacheValid = false;
    std::vector<long long> bottoms; // bottom edge of each row, when cached
    void fillPositionCache();
    const std::vector<long long> *positions();

    JUCE_DECLARE_NON_COPYABLE(IrregularListBox)
};

class IrregularListBox::RowComponent : public Component, public TooltipClient {
public:
    explicit RowComponent(IrregularListBox &owner);
    ~RowComponent() override;

    void update(int newRow, bool nowSelected);

    void mouseMove(const MouseEvent &e) override;
    void mouseExit(const MouseEvent &e) override;
    void mouseDown(const MouseEvent &e) override;
    void mouseDrag(const MouseEvent &e) override;
    void mouseUp(const MouseEvent &e) override;
    void mouseDoubleClick(const MouseEvent &e) override;
    void paint(Graphics &g) override;
    void resized() override;
    String getTooltip() override;

    IrregularListBox &list;
    std::unique_ptr<Component> customComponent;
    int row = -1;
    bool isSelected = false, isDragging = false, isDraggingToScroll = false, selectRowOnMouseUp = false;

private:
    void performSelection(const MouseEvent &e, bool isMouseUp);
    bool usable() const;
};

class IrregularListBox::ListViewport : public Viewport {
public:
    explicit ListViewport(IrregularListBox &owner);
    ~ListViewport() override;

    int getTotalHeight() const;
    int getRowPosition(int row) const;
    int getRowIndexAtOffset(int offset) const;
    // The same lookup under the name the browser's lists use.
    int getRowForViewY(int offset) const { return getRowIndexAtOffset(offset); }
    int getRowAtY(int y) const;
    int getNumVisibleRows() const;

    void updateVisibleArea(bool makeSureItUpdatesContent);
    void updateContents();
    void scrollForSelectedRow(int row, int unitRowHeight, bool dontScroll, int lastSelectedRow, int totalRows,
                              bool isMouseClick);
    void scrollToShowRow(int row);

    RowComponent *getComponentForRowIfOnscreen(int row) const;
    int getNumRowComponents() const noexcept { return rows.size(); }
    RowComponent *getRowComponent(int index) const noexcept { return rows[index]; }

    void paint(Graphics &g) override;
    bool keyPressed(const KeyPress &key) override;
    void visibleAreaChanged(const Rectangle<int> &area) override;

    IrregularListBox &list;
    OwnedArray<RowComponent> rows;
    int firstIndex = 0, firstWholeIndex = 0, lastWholeIndex = 0;
    bool hasUpdated = false;

private:
    int heightOf(int row) const;
};

} // namespace juce
