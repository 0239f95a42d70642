// Where cords being dragged would connect: the search over the boxes near
// the mouse (the square around it, the wedge of the recent motion, the
// connection rules, the side of the fixed box, the nearest pin and the fan
// of several cords), written over a small box-query interface so that it
// needs no surface.
#pragma once

#include <kiv/kiv_atom.h>
#include <kiv/kiv_geometry.h>

#include <vector>

namespace kiv::patcherview {

// What the search asks of the boxes.
class KIV_EXPORT ConnectionQuery {
public:
    virtual ~ConnectionQuery() = default;
    // The box under the point and the part hit (the patcher's hit test).
    virtual void hitTest(double x, double y, kiv_int32 *part, void **box) = 0;
    // The boxes overlapping r, in the patcher's order.
    virtual std::vector<kiv_atom> boxesInRect(const kiv_rect &r) = 0;
    // Keeps the boxes with a pin that could join the fixed box's pin inside
    // the wedge (fromOutlet: inlets of the box are looked at).
    virtual void keepInWedge(std::vector<kiv_atom> &boxes, void *fixed, kiv_atom_long pin, bool fromOutlet,
                             const kiv_pt &far, const kiv_pt &apex, const kiv_pt &side1, const kiv_pt &side2) = 0;
    virtual void exclude(std::vector<kiv_atom> &boxes, std::vector<kiv_atom> &excluded) = 0;
    virtual bool backgroundLocked() = 0;
    // Keeps the boxes whose "background" is 0.
    virtual void keepForeground(std::vector<kiv_atom> &boxes) = 0;
    // fromOutlet: keeps boxes with an inlet that box's outlet pin can feed;
    // else boxes with an outlet that can feed box's inlet pin.
    virtual void keepConnectable(std::vector<kiv_atom> &boxes, bool fromOutlet, void *box, kiv_atom_long pin) = 0;
    // Keeps boxes whose top (top) or bottom edge is below e (below) or at or
    // past it.
    virtual void keepByEdge(std::vector<kiv_atom> &boxes, double e, bool below, bool top) = 0;
    virtual kiv_rect rect(void *box) = 0;
    virtual void nearestPin(std::vector<kiv_atom> &boxes, double x, double y, bool inlets, void **box,
                            kiv_atom_long *pin) = 0;
    virtual bool canConnect(void *dst, void *src, kiv_atom_long outlet, kiv_atom_long inlet) = 0;
};

// One dragged cord: its ends (the loose one null) and the pin it was picked
// up from (-1 when new).
struct DraggedCord {
    void *src;
    kiv_atom_long outlet;
    void *dst;
    kiv_atom_long inlet;
    kiv_atom_long endIndex;
};

struct TargetRequest {
    double x, y;                // the mouse, patcher coordinates
    std::vector<kiv_pt> history; // recent mouse points, newest first
    std::vector<DraggedCord> cords;
    bool segmented = false;
    bool redrag = false; // picked up from a handle
    kiv_atom_long handleIndex = 0;
};

// kind: 1 the fixed box itself, 2 an inlet, 3 an outlet, else the hit
// test's part code; box and pin of the target (null and -1 for none).
struct TargetResult {
    int kind = 0;
    void *box = nullptr;
    kiv_atom_long pin = -1;
};

// The gesture line from the newest point to 200 units past it along the
// recent motion; false when it spans less than 4 units.
KIV_EXPORT bool mouse_gesture(const std::vector<kiv_pt> &history, kiv_pt *from, kiv_pt *to);

KIV_EXPORT TargetResult find_connection_target(ConnectionQuery &q, const TargetRequest &r);

// The query over a patcher shown in a view (the box filters).
class KIV_EXPORT PatcherConnectionQuery final : public ConnectionQuery {
public:
    PatcherConnectionQuery(void *patcher, void *view) : patcher(patcher), view(view) {}
    void hitTest(double x, double y, kiv_int32 *part, void **box) override;
    std::vector<kiv_atom> boxesInRect(const kiv_rect &r) override;
    void keepInWedge(std::vector<kiv_atom> &boxes, void *fixed, kiv_atom_long pin, bool fromOutlet,
                     const kiv_pt &far, const kiv_pt &apex, const kiv_pt &side1, const kiv_pt &side2) override;
    void exclude(std::vector<kiv_atom> &boxes, std::vector<kiv_atom> &excluded) override;
    bool backgroundLocked() override;
    void keepForeground(std::vector<kiv_atom> &boxes) override;
    void keepConnectable(std::vector<kiv_atom> &boxes, bool fromOutlet, void *box, kiv_atom_long pin) override;
    void keepByEdge(std::vector<kiv_atom> &boxes, double e, bool below, bool top) override;
    kiv_rect rect(void *box) override;
    void nearestPin(std::vector<kiv_atom> &boxes, double x, double y, bool inlets, void **box,
                    kiv_atom_long *pin) override;
    bool canConnect(void *dst, void *src, kiv_atom_long outlet, kiv_atom_long inlet) override;

private:
    void *patcher, *view;
};

} // namespace kiv::patcherview
