// The variable-height list: its owner's selection and drag start, the
// viewport's row geometry, rebuilding and scrolling, and the row components.
#include "ui/lists/IrregularListBox.h"

#include <algorithm>

namespace juce {

// Shows rows of differing heights, each the model's getRowHeight() units times rowHeight pixels.
// The owner keeps the item count, the selection and an optional table of row bottoms; the viewport
// turns these into positions and lays a small pool of row components over the visible part; the
// row components pass mouse events and painting to the model. After the model's rows change,
// updateContent() has to run before positions are right again. Scrolling comes back through
// visibleAreaChanged() and ends in updateContents(), with hasUpdated sparing a second layout in
// the same pass.
Component *IrregularListBoxModel::refreshComponentForRow(int, bool, Component *existing)
{
    // The call hands over ownership of existing, so an override either returns it for reuse or
    // deletes it.
    delete existing;
    return nullptr;
}

// ---- the owner ----

IrregularListBox::IrregularListBox(const String &name, IrregularListBoxModel *m) : Component(name), model(m)
{
    viewport = std::make_unique<ListViewport>(*this);
    addAndMakeVisible(viewport.get());
    setWantsKeyboardFocus(true);
    // Comes last because it works through the viewport created above.
    updateContent();
}

IrregularListBox::~IrregularListBox()
{
    headerComponent.reset();
    // Row components refer back to this list, so the viewport goes while the list's members are
    // still alive.
    viewport.reset();
}

void IrregularListBox::updateContent()
{
    totalItems = model ? std::max(0, model->getNumRows()) : 0;
    positionCacheValid = false;
    // Drops selected rows that no longer exist. With rows 3 to 9 selected and the count down to 6,
    // rows 3 to 5 stay and row 5 becomes the last selected. The model gets no
    // selectedRowsChanged() for this.
    if (selected.size() > 0 && selected[selected.size() - 1] >= totalItems) {
        selected.removeRange({totalItems, std::numeric_limits<int>::max()});
        lastRowSelected = selected.size() > 0 ? selected[selected.size() - 1] : -1;
    }
    viewport->updateVisibleArea(true);
}

void IrregularListBox::setRowHeight(int unitHeight)
{
    // At least 1, since every row height is multiplied by it and updateContents() lays out no rows
    // for a unit of 0.
    rowHeight = std::max(1, unitHeight);
    positionCacheValid = false;
    viewport->setSingleStepSizes(20, rowHeight);
    updateContent();
}

void IrregularListBox::setMinimumContentWidth(int w)
{
    minimumRowWidth = w;
    updateContent();
}

void IrregularListBox::setOutlineThickness(int t)
{
    outlineThickness = t;
    resized();
}

void IrregularListBox::setHeaderComponent(std::unique_ptr<Component> header)
{
    headerComponent = std::move(header);
    if (headerComponent)
        addAndMakeVisible(headerComponent.get());
    // Only makes room for the header's height above the viewport. The header's own position and
    // width are set in updateContents().
    resized();
}

void IrregularListBox::setUsesPositionCache(bool on)
{
    positionCacheOn = on;
    positionCacheValid = false;
    bottoms.clear();
}

// Stores the bottom edge of each row as a running total: heights of 1, 3 and 2 units at 10 pixels
// give 10, 40 and 60. The totals never decrease as long as the model's heights are not negative,
// which the binary searches in the viewport depend on.
void IrregularListBox::fillPositionCache()
{
    bottoms.resize(size_t(totalItems));
    long long sum = 0;
    for (int r = 0; r < totalItems; r++) {
        sum += (long long)(model ? model->getRowHeight(r) : 1) * rowHeight;
        bottoms[size_t(r)] = sum;
    }
    positionCacheValid = true;
}

const std::vector<long long> *IrregularListBox::positions()
{
    if (!positionCacheOn)
        return nullptr;
    // Filled on first use after being dropped. A row that changes height while the count stays the
    // same goes unnoticed until updateContent() or setRowHeight() clears the flag.
    if (!positionCacheValid || bottoms.size() != size_t(totalItems))
        fillPositionCache();
    return &bottoms;
}

void IrregularListBox::selectRow(int row, bool dontScroll, bool deselectOthers, bool isMouseClick)
{
    if (!multipleSelection)
        deselectOthers = true;
    // A row out of range still clears the selection when others are to be deselected, so
    // selectRow(-1) with deselectOthers acts as deselect all.
    if (row < 0 || row >= totalItems) {
        if (deselectOthers)
            deselectAllRows();
        return;
    }
    // Nothing would change, so the list only scrolls and the model is not told. With rows 3 to 5
    // selected, choosing row 4 with deselectOthers goes on below and reduces the selection to row
    // 4.
    if (selected.contains(row) && !(deselectOthers && selected.size() > 1)) {
        viewport->scrollForSelectedRow(row, rowHeight, dontScroll, lastRowSelected, totalItems, isMouseClick);
        return;
    }
    // Kept because scrollForSelectedRow() compares the new row with the old one to recognise a
    // jump of a page.
    const int previous = lastRowSelected;
    if (deselectOthers)
        selected.clear();
    selected.addRange({row, row + 1});
    lastRowSelected = row;
    viewport->scrollForSelectedRow(row, rowHeight, dontScroll, previous, totalItems, isMouseClick);
    if (model)
        model->selectedRowsChanged(lastRowSelected);
}

void IrregularListBox::deselectAllRows()
{
    if (selected.isEmpty())
        return;
    selected.clear();
    lastRowSelected = -1;
    viewport->updateContents();
    if (model)
        model->selectedRowsChanged(-1);
}

void IrregularListBox::flipRowSelection(int row)
{
    if (row < 0 || row >= totalItems)
        return;
    if (selected.contains(row)) {
        selected.removeRange({row, row + 1});
        // The anchor for shift-clicks moves to the highest row still selected: with 2, 5 and 8
        // selected and 5 the last, removing 5 makes it 8.
        if (row == lastRowSelected)
            lastRowSelected = selected.size() > 0 ? selected[selected.size() - 1] : -1;
        viewport->updateContents();
        if (model)
            model->selectedRowsChanged(lastRowSelected);
    } else {
        selectRow(row, false, false, true);
    }
}

void IrregularListBox::selectRowsBasedOnModifierKeys(int row, ModifierKeys mods, bool isMouseUp)
{
    if (multipleSelection && (mods.isCommandDown() || alwaysFlipSelection)) {
        flipRowSelection(row);
    } else if (multipleSelection && mods.isShiftDown() && lastRowSelected >= 0) {
        // The range runs from the last selected row, which stays the anchor, and only adds rows.
        // With anchor 3, a shift-click on 7 selects 3 to 7, and one on 5 after that leaves 3 to 7
        // selected.
        const int from = std::min(row, lastRowSelected), to = std::max(row, lastRowSelected);
        selected.addRange({from, to + 1});
        viewport->scrollForSelectedRow(row, rowHeight, false, lastRowSelected, totalItems, true);
        if (model)
            model->selectedRowsChanged(lastRowSelected);
    } else if (!(mods.isPopupMenu() && isRowSelected(row))) {
        // A popup click on a selected row never gets here, so the menu applies to the whole
        // selection. Pressing on a selected row keeps the others, and releasing on it reduces the
        // selection to that row.
        selectRow(row, false, !(multipleSelection && !isMouseUp && isRowSelected(row)), true);
    }
}

void IrregularListBox::scrollToShowRow(int row)
{
    viewport->scrollToShowRow(row);
}

void IrregularListBox::startDragAndDrop(const MouseEvent &e, const SparseSet<int> &rows, const var &description)
{
    // Without a DragAndDropContainer among the parents no drag starts. If the first dragged row is
    // off screen the image stays null, and JUCE takes a snapshot of the list instead.
    if (auto *container = DragAndDropContainer::findParentDragContainerFor(this)) {
        Image image;
        if (auto *rc = viewport->getComponentForRowIfOnscreen(rows.isEmpty() ? -1 : rows[0]))
            image = rc->createComponentSnapshot(rc->getLocalBounds());
        container->startDragging(description, this, ScaledImage(image), true, nullptr, &e.source);
    }
}

void IrregularListBox::resized()
{
    const int o = outlineThickness;
    const int headerHeight = headerComponent ? headerComponent->getHeight() : 0;
    viewport->setBounds(getLocalBounds().reduced(o).withTrimmedTop(headerHeight));
    viewport->updateVisibleArea(false);
}

void IrregularListBox::paintOverChildren(Graphics &g)
{
    if (outlineThickness > 0) {
        g.setColour(findColour(ListBox::outlineColourId));
        g.drawRect(getLocalBounds(), outlineThickness);
    }
}

// ---- the viewport ----

IrregularListBox::ListViewport::ListViewport(IrregularListBox &owner) : Viewport("list"), list(owner)
{
    // The viewport owns this component, because true is passed below. It refuses keyboard focus,
    // as the viewport does, so that focus stays with the list.
    auto *content = new Component();
    content->setWantsKeyboardFocus(false);
    setViewedComponent(content, true);
    setWantsKeyboardFocus(false);
}

IrregularListBox::ListViewport::~ListViewport()
{
    rows.clear(true);
}

int IrregularListBox::ListViewport::heightOf(int row) const
{
    // Rows outside the list count as 0 high, which lets updateContents() lay out the one
    // placeholder row of an empty list.
    if (row < 0 || row >= list.totalItems)
        return 0;
    return (list.model ? list.model->getRowHeight(row) : 1) * list.rowHeight;
}

int IrregularListBox::ListViewport::getTotalHeight() const
{
    if (auto *p = list.positions())
        return p->empty() ? 0 : int(p->back());
    long long sum = 0;
    for (int r = 0; r < list.totalItems; r++)
        sum += heightOf(r);
    return int(sum);
}

int IrregularListBox::ListViewport::getRowPosition(int row) const
{
    if (row < 1)
        return 0;
    // The top of a row is the bottom of the row before. Clamping makes the row after the last one
    // give the total height, which the scrolling code uses when it asks for row + 1.
    row = std::min(row, list.totalItems);
    if (auto *p = list.positions())
        return int((*p)[size_t(row - 1)]);
    long long sum = 0;
    for (int r = 0; r < row; r++)
        sum += heightOf(r);
    return int(sum);
}

int IrregularListBox::ListViewport::getRowIndexAtOffset(int offset) const
{
    const int n = list.totalItems;
    if (auto *p = list.positions()) {
        // Finds the first row whose bottom is at or below the offset, so an edge belongs to the
        // row above: with bottoms 10, 40 and 60, offset 40 gives row 1. Past the end it gives the
        // last row, and -1 for an empty list.
        auto it = std::lower_bound(p->begin(), p->end(), (long long)offset);
        return it == p->end() ? n - 1 : int(it - p->begin());
    }
    long long sum = 0;
    for (int r = 0; r < n; r++) {
        sum += heightOf(r);
        if (sum >= offset)
            return r;
    }
    return n - 1;
}

int IrregularListBox::ListViewport::getRowAtY(int y) const
{
    if (y < 0)
        return -1;
    if (auto *p = list.positions()) {
        // Unlike getRowIndexAtOffset(), an edge belongs to the row below: with bottoms 10, 40 and
        // 60, y = 40 gives row 2 and y = 60 gives -1. Rows of height 0 are never hit.
        auto it = std::upper_bound(p->begin(), p->end(), (long long)y);
        return it == p->end() ? -1 : int(it - p->begin());
    }
    long long top = 0;
    for (int r = 0; r < list.totalItems; r++) {
        const long long bottom = top + heightOf(r);
        if (y >= top && y < bottom)
            return r;
        top = bottom;
    }
    return -1;
}

int IrregularListBox::ListViewport::getNumVisibleRows() const
{
    const int first = getRowIndexAtOffset(getViewPositionY());
    if (first < 0 || first >= list.totalItems)
        return 1;
    const int visible = getMaximumVisibleHeight();
    int count = 0;
    long long sum = 0;
    for (int r = first; r < list.totalItems && sum < visible; r++) {
        sum += heightOf(r);
        count++;
    }
    // One more, because the first row may be partly scrolled away and leave room for another at
    // the bottom. Heights 10, 30 and 20 in a 50 pixel view count 3 and return 4.
    return count + 1;
}

void IrregularListBox::ListViewport::updateVisibleArea(bool makeSureItUpdatesContent)
{
    hasUpdated = false;
    auto &content = *getViewedComponent();
    const int newX = content.getX();
    int newY = content.getY();
    const int newW = std::max(list.minimumRowWidth, getMaximumVisibleWidth());
    const int newH = getTotalHeight();
    const int visible = getMaximumVisibleHeight();
    // The content's y is minus the scroll offset. When the content has shrunk so that its end lies
    // above the view's bottom edge, it is pulled down to meet it: y = -500, height 600 and a view
    // of 300 give y = -300.
    if (newY + newH < visible && newH > visible)
        newY = visible - newH;
    content.setBounds(newX, newY, newW, newH);
    // setBounds() may already have led through visibleAreaChanged() to updateContents(), which
    // sets hasUpdated. If the bounds did not change, the rows still need their refresh here.
    if (makeSureItUpdatesContent && !hasUpdated)
        updateContents();
}

void IrregularListBox::ListViewport::updateContents()
{
    hasUpdated = true;
    const int unit = list.rowHeight;
    auto &content = *getViewedComponent();
    if (unit > 0) {
        const int y = getViewPositionY();
        const int w = content.getWidth();
        firstIndex = getRowIndexAtOffset(y);
        // Looks almost one unit below the top edge, so a row with less than that left in view is
        // passed over.
        firstWholeIndex = getRowIndexAtOffset(y + unit - 1);
        // This is the row at the bottom edge of the view, even when that edge cuts it off. The
        // pool size below relies on that to cover the whole view.
        lastWholeIndex = getRowIndexAtOffset(y + getMaximumVisibleHeight() - 1);
        const int needed = std::max(1, lastWholeIndex - firstIndex + 1);
        while (rows.size() > needed)
            rows.removeLast();
        while (rows.size() < needed) {
            auto *rc = new RowComponent(list);
            rows.add(rc);
            content.addAndMakeVisible(rc);
        }
        int top = getRowPosition(firstIndex);
        for (int i = 0; i < needed; i++) {
            const int row = firstIndex + i;
            // Tying a row to a slot by its index lets it keep its component while scrolling. With
            // 4 components, rows 5 to 8 sit in slots 1, 2, 3 and 0; scrolling to 6 to 9 changes
            // only slot 1. The second modulo keeps the slot from going negative for row -1 of an
            // empty list.
            const int slot = ((row % rows.size()) + rows.size()) % rows.size();
            if (auto *rc = rows[slot]) {
                const int h = heightOf(row);
                rc->setBounds(0, top, w, h);
                rc->update(row, list.isRowSelected(row));
                top += h;
            }
        }
    }
    if (auto *header = list.headerComponent.get()) {
        const int o = list.outlineThickness;
        // The header takes the content's x, so it moves sideways with the columns, but its y stays
        // fixed while the rows scroll.
        header->setBounds(o + content.getX(), o, std::max(list.getWidth() - 2 * o, content.getWidth()),
                          header->getHeight());
    }
}

void IrregularListBox::ListViewport::scrollForSelectedRow(int row, int unitRowHeight, bool dontScroll,
                                                           int lastSelectedRow, int totalRows, bool isMouseClick)
{
    juce::ignoreUnused(unitRowHeight);
    hasUpdated = false;
    const int x = getViewPositionX();
    // The whole-row indices come from the last updateContents(). A clicked first row stays where
    // it is, so that the list does not shift under the mouse.
    if (row <= firstWholeIndex && !dontScroll) {
        if (!(isMouseClick && row == firstWholeIndex && heightOf(row) > 1))
            setViewPosition(x, getRowPosition(row));
    } else if (row >= lastWholeIndex && !dontScroll) {
        const int onScreen = lastWholeIndex - firstWholeIndex;
        // A jump of a page or more, not made by mouse, puts the row at the top: with 10 rows on
        // screen and row 5 selected before, row 15 qualifies. Smaller steps only bring the row's
        // bottom edge to the view's bottom.
        if (row >= lastSelectedRow + onScreen && onScreen < totalRows - 1 && !isMouseClick) {
            setViewPosition(x, getRowPosition(jlimit(0, std::max(0, totalRows - onScreen), row)));
        } else if (!(isMouseClick && row == lastWholeIndex && heightOf(row) > 1)) {
            setViewPosition(x, std::max(0, getRowPosition(row + 1) - getMaximumVisibleHeight()));
        }
    }
    // If the view did not move, nothing has refreshed the rows, and the changed selection would
    // not show.
    if (!hasUpdated)
        updateContents();
}

void IrregularListBox::ListViewport::scrollToShowRow(int row)
{
    const int x = getViewPositionX();
    if (row < firstWholeIndex)
        setViewPosition(x, getRowPosition(row));
    else if (row >= lastWholeIndex)
        setViewPosition(x, std::max(0, getRowPosition(row + 1) - getMaximumVisibleHeight()));
}

IrregularListBox::RowComponent *IrregularListBox::ListViewport::getComponentForRowIfOnscreen(int row) const
{
    for (auto *rc : rows)
        if (rc->row == row && row >= 0)
            return rc;
    return nullptr;
}

void IrregularListBox::ListViewport::paint(Graphics &g)
{
    if (isOpaque())
        g.fillAll(list.findColour(ListBox::backgroundColourId));
    if (list.model)
        list.model->paintListBoxBackground(g, 0, 0, list.getWidth(), list.getHeight());
}

bool IrregularListBox::ListViewport::keyPressed(const KeyPress &key)
{
    const auto mods = key.getModifiers();
    // The keys Viewport would scroll with are left unhandled when pressed plain, or with shift in
    // a multiple selection, so they pass on to the parent list. Other combinations still scroll.
    if (Viewport::respondsToKey(key) &&
        (mods.withoutMouseButtons().getRawFlags() == 0 ||
         (list.multipleSelection && mods.withoutMouseButtons() == ModifierKeys(ModifierKeys::shiftModifier))))
        return false;
    return Viewport::keyPressed(key);
}

void IrregularListBox::ListViewport::visibleAreaChanged(const Rectangle<int> &)
{
    updateVisibleArea(true);
    // Called after the rows are in place, so the model can already ask for the components of the
    // new position.
    if (list.model)
        list.model->listWasScrolled();
}

// ---- a row ----

IrregularListBox::RowComponent::RowComponent(IrregularListBox &owner) : list(owner) {}

IrregularListBox::RowComponent::~RowComponent() = default;

void IrregularListBox::RowComponent::update(int newRow, bool nowSelected)
{
    if (row != newRow || isSelected != nowSelected) {
        repaint();
        row = newRow;
        isSelected = nowSelected;
    }
    if (auto *m = list.model) {
        setMouseCursor(m->getMouseCursorForRow(row));
        // release() comes before the call because the model may delete the component. Whatever it
        // returns, the same one, a new one or null, is then owned here. This runs on each update,
        // even when row and selection are unchanged, so the model can refresh its component.
        customComponent.reset(m->refreshComponentForRow(newRow, nowSelected, customComponent.release()));
        if (customComponent) {
            addAndMakeVisible(customComponent.get());
            customComponent->setBounds(getLocalBounds());
        }
    }
}

bool IrregularListBox::RowComponent::usable() const
{
    return isEnabled() && list.model != nullptr;
}

void IrregularListBox::RowComponent::performSelection(const MouseEvent &e, bool isMouseUp)
{
    list.selectRowsBasedOnModifierKeys(row, e.mods, isMouseUp);
    if (auto *m = list.model)
        m->listBoxItemClicked(row, e);
}

void IrregularListBox::RowComponent::mouseDown(const MouseEvent &e)
{
    isDragging = false;
    isDraggingToScroll = false;
    selectRowOnMouseUp = false;
    if (!usable())
        return;
    auto &vp = *list.viewport;
    const bool dragScrolls = vp.getScrollOnDragMode() != Viewport::ScrollOnDragMode::never &&
                             (vp.canScrollVertically() || vp.canScrollHorizontally());
    // Selection waits for the mouse release when the row is already selected, so a drag can carry
    // the whole selection, and when dragging scrolls the list, so a swipe selects nothing.
    if (list.selectOnMouseDown && !isSelected && !dragScrolls)
        performSelection(e, false);
    else
        selectRowOnMouseUp = true;
}

void IrregularListBox::RowComponent::mouseUp(const MouseEvent &e)
{
    if (usable() && selectRowOnMouseUp && !isDragging && !isDraggingToScroll)
        performSelection(e, true);
}

void IrregularListBox::RowComponent::mouseDoubleClick(const MouseEvent &e)
{
    if (usable())
        list.model->listBoxItemDoubleClicked(row, e, this);
}

void IrregularListBox::RowComponent::mouseMove(const MouseEvent &e)
{
    if (usable())
        list.model->listBoxItemHovered(row, e, this);
}

void IrregularListBox::RowComponent::mouseExit(const MouseEvent &e)
{
    if (usable())
        list.model->listBoxItemHovered(-1, e, this);
}

void IrregularListBox::RowComponent::mouseDrag(const MouseEvent &e)
{
    if (!usable())
        return;
    if (e.mouseWasDraggedSinceMouseDown() && !isDragging) {
        SparseSet<int> rowsToDrag;
        // With selection on mouse down, or on a selected row, the whole selection is dragged;
        // otherwise only this row, leaving the selection as it is.
        if (list.selectOnMouseDown || isSelected)
            rowsToDrag = list.getSelectedRows();
        else
            rowsToDrag.addRange({row, row + 1});
        if (rowsToDrag.size() > 0) {
            const var description = list.model->getDragSourceDescription(rowsToDrag);
            // A void or empty description means the rows cannot be dragged. isDragging then stays
            // false, so the next mouse movement asks the model again.
            if (!description.isVoid() && !(description.isString() && description.toString().isEmpty())) {
                isDragging = true;
                list.startDragAndDrop(e, rowsToDrag, description);
            }
        }
    }
    // Once set it holds until the next mouse down, so mouseUp() does not select a row at the end
    // of a scroll.
    if (!isDraggingToScroll)
        isDraggingToScroll = list.viewport->isCurrentlyScrollingOnDrag();
}

void IrregularListBox::RowComponent::paint(Graphics &g)
{
    if (auto *m = list.model)
        m->paintListBoxItem(row, g, getWidth(), getHeight(), isSelected);
}

void IrregularListBox::RowComponent::resized()
{
    if (customComponent)
        customComponent->setBounds(getLocalBounds());
}

String IrregularListBox::RowComponent::getTooltip()
{
    return list.model ? list.model->getTooltipForRow(row) : String();
}

} // namespace juce
