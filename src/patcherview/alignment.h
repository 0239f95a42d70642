// The alignment engine of moves and resizes: snapping a reference box's
// moving edges to other boxes, to straight cords and to the grid, as a pure
// function over a box query, with the guides it found and the rectangle
// each moved box gets. The texts the layout bubble shows come here too.
#pragma once

#include <kiv/kiv_geometry.h>
#include <kiv/kiv_types.h>

#include <string>
#include <vector>

namespace kiv::patcherview {

// Edge mask bits: what moves.
enum : long { kAlignLeft = 1, kAlignTop = 2, kAlignRight = 4, kAlignBottom = 8, kAlignMove = 16 };
constexpr long kAlignMoveMask = kAlignLeft | kAlignTop | kAlignMove;

// The mask of a resize by a sizing handle (0-7, clockwise from top-left).
KIV_EXPORT long align_mask_for_handle(int handle);

// A cord at the reference box, as the engine sees it: the pin on the
// reference box (own) and the one at the other end, both centres.
struct AlignCord {
    long pin = 0;        // the inlet or outlet number on the reference box
    bool inlet = false;  // the reference box is the cord's destination
    double ownX = 0, ownY = 0, otherX = 0, otherY = 0;
    bool otherMoved = false; // the other end's box moves too
    long midpoints = 0;
};

struct AlignBox {
    void *box = nullptr;
    kiv_rect rect{0, 0, 0, 0};
};

// What the engine asks of the view.
class AlignmentQuery {
public:
    virtual ~AlignmentQuery() = default;
    virtual kiv_rect rect(void *box) = 0;
    // The boxes in the visible part of the view that do not move.
    virtual const std::vector<AlignBox> &visibleBoxes() = 0;
    // The boxes of the patcher that do not move and touch r.
    virtual void boxesInRect(const kiv_rect &r, std::vector<AlignBox> &out) = 0;
    // The cords at the reference box (empty in presentation mode).
    virtual void cords(void *box, std::vector<AlignCord> &out) = 0;
    // The pins on one side, counted as the straightening step counts them.
    virtual long pinCount(void *box, bool inlets) = 0;
    virtual double gridSize(bool vertical) = 0;
};

struct AlignGuide {
    bool shown = false;
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};

struct AlignResult {
    double dL = 0, dT = 0, dR = 0, dB = 0;
    AlignGuide xGuide, yGuide; // xGuide also carries the cord guide
    bool cordKept = false;
    void *xHit = nullptr, *yHit = nullptr;
    // Whether the boxes are to be changed (by mouse, and by more than half a unit).
    bool apply = false;
};

struct AlignInput {
    void *reference = nullptr;
    long mask = kAlignMoveMask;
    bool byMouse = true;
    bool gridSnap = false, objectSnap = false;
    double margin = 2;
};

// The engine: snap distance 3 by mouse, 0 by keys (exact alignments only).
KIV_EXPORT AlignResult align_boxes(AlignmentQuery &q, const AlignInput &in);

// v to the nearest multiple of g (g of 0 or less leaves v).
KIV_EXPORT double align_snap_to_grid(double v, double g);

// A moved box's new rectangle for the result's deltas and its flags.
KIV_EXPORT kiv_rect align_apply_rect(const kiv_rect &r, bool nogrow, bool growy, bool growboth, const AlignResult &a);

// The layout texts. Coordinates come from the document: each is converted
// to a whole number by truncation, saturating at the 32-bit range.
KIV_EXPORT int align_text_int(double v);
KIV_EXPORT std::string align_move_text(int count, const char *description, double dx, double dy, double x, double y);
KIV_EXPORT std::string align_size_text(int count, const char *description, bool growboth, double dw, double dh,
                                       double w, double h);
KIV_EXPORT std::string align_window_text(bool rightEdge, bool bottomEdge, bool deviceWidth, double dw, double dh,
                                         double w, double h);
// The bubble's square (patcher coordinates) at the window's bottom-right.
KIV_EXPORT kiv_rect align_window_bubble_rect(double w, double h);

} // namespace kiv::patcherview
