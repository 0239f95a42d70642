// The painting of a box into a view, in the order the view runs it: the
// background and the box's "paint", then (after the children) the box's
// "paintoverchildren", the selection frame, the border with the inlets and
// outlets, and the highlights. The caller (the box component of a view, a
// test holder until there is one) owns the state below and hands a context
// whose origin is the box's top-left corner in patcher units, which is also
// the view's current context while the passes run.
#pragma once

#include <kiv/kiv_jbox.h>
#include <kiv/kiv_jgraphics.h>

#include <vector>

namespace kiv::boxes {

struct KIV_EXPORT BoxPaintState {
    // what the view knows of the box
    bool selected = false;
    bool mouseOver = false;
    bool inspectorShown = false;
    bool autolockUnselected = false; // the view treats unselected boxes as locked
    bool movingOrResizing = false;
    bool draggingCords = false;
    bool editingText = false;
    bool activeBox = false;
    bool hoverIO = false;
    int highlightedInlet = -1;
    int highlightedOutlet = -1;
    kiv_jrgba tint{0, 0, 0, 0};
    // the cords at each inlet and outlet, when the view keeps count (null:
    // the painter asks the patcher's cords)
    const std::vector<int> *connectedInlets = nullptr;
    const std::vector<int> *connectedOutlets = nullptr;
    // caches: the layers are invalidated when these change
    kiv_jrgba bgCacheColour{-1, -1, -1, -1};
    double bgCacheCorner = -1;
    kiv_jrgba frameCacheColour{-1, -1, -1, -1};
    double frameCacheBorder = -1;
    double frameCacheCorner = -1;
    kiv_jpath *selectionPath = nullptr;
    double selectionW = 0, selectionCorner = 0, selectionWidth = 0, selectionHeight = 0;

    BoxPaintState() = default;
    ~BoxPaintState();
    BoxPaintState(const BoxPaintState &) = delete;
    BoxPaintState &operator=(const BoxPaintState &) = delete;
};

// The first pass: the cached background, then the box's "paint".
KIV_EXPORT void box_paint_in_view(kiv_jbox *b, void *view, kiv_jgraphics *g, BoxPaintState &st);
// The last pass, over the children.
KIV_EXPORT void box_paint_over_children(kiv_jbox *b, void *view, kiv_jgraphics *g, BoxPaintState &st);
// The border with the inlets and outlets (and the presentation frame).
KIV_EXPORT void box_paint_inlets_outlets(kiv_jbox *b, void *view, kiv_jgraphics *g, const kiv_jboxdrawparams &dp,
                                         const BoxPaintState &st);
// An interface colour's first and second colour (the first again for an
// entry of one colour; transparent black for a missing name).
KIV_EXPORT void box_interface_colour(const char *name, kiv_jrgba *first, kiv_jrgba *second);

} // namespace kiv::boxes
