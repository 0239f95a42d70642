// The row mapping shared by the two grouped list boxes: an item is an
// optional heading row and, while open, its rows (at most the model's
// limit unless it shows all).
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>

namespace kiv::hierarchical {

// Row height and scroll steps from the model.
template <class Model> void set_up_rows(juce::ListBox &box, Model *model)
{
    if (!model)
        return;
    box.setRowHeight(std::max(1, model->getRowHeight()));
    box.getViewport()->setSingleStepSizes(20, box.getRowHeight());
}

template <class Model> int rows_for_item(Model *model, void *item)
{
    if (!model)
        return 0;
    const int h = model->itemHasHeading(item) ? 1 : 0;
    if (!model->isItemOpen(item))
        return h;
    int n = model->getNumRowsInItem(item);
    const int limit = model->getRowLimit(item);
    if (limit != 0 && !model->isShowingAllRows(item))
        n = std::min(n, limit);
    return h + n;
}

// The item holding a row, the row within it (−1 on the heading) and whether
// it is the heading; leaves them as they are for a row in no item.
template <class Model> void item_for_row(Model *model, int row, void *&item, int &rowInItem, bool &isHeading)
{
    if (!model || row < 0)
        return;
    int start = 0;
    for (int i = 0, n = model->getNumItems(); i < n; i++) {
        void *it = model->getItem(i);
        const int count = rows_for_item(model, it);
        if (row < start + count) {
            const int h = model->itemHasHeading(it) ? 1 : 0;
            item = it;
            rowInItem = row - start - h;
            isHeading = h == 1 && row == start;
            return;
        }
        start += count;
    }
}

} // namespace kiv::hierarchical
