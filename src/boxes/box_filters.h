// Narrowing a list of box atoms in place: by a rectangle in a view, by a
// predicate (with the predicates a cord drag uses), by an edge, by a list of
// boxes to leave out; and the nearest inlet or outlet to a point.
#pragma once

#include <kiv/kiv_atom.h>
#include <kiv/kiv_geometry.h>

struct kiv_symbol;

KIV_BEGIN_DECLS
typedef kiv_atom_long (*kiv_box_predicate)(void *box, void *data);

// Keeps the boxes that overlap r in the view's mode (patching without a view).
KIV_EXPORT kiv_err jbox_filterbyrect(void *view, const kiv_rect *r, kiv_atom_long *ac, kiv_atom *av);
// Keeps the boxes for which predicate(box, data) is non-zero: 0, -1.
KIV_EXPORT kiv_err jbox_filterbypredicate(void *patcher, kiv_box_predicate predicate, void *data,
                                          kiv_atom_long *ac, kiv_atom *av);
// Keeps the boxes whose top (top non-zero) or bottom edge is at least e
// (below 0) or less than e (below non-zero).
KIV_EXPORT kiv_err jbox_filterbyedge(double e, kiv_atom_long below, kiv_atom_long top, kiv_atom_long *ac,
                                     kiv_atom *av);
// Keeps the boxes that are not among the excluded ones: 0, -1.
KIV_EXPORT kiv_err jpatcher_excludeboxes(void *patcher, kiv_atom_long xc, kiv_atom *xv, kiv_atom_long *ac,
                                         kiv_atom *av);
// Over the boxes in order and their inlets (outlets), the pin whose centre
// is nearest (x, y), the earlier winning ties: 0 (box null and pin -1 when
// none), -1 without a patcher or atoms.
KIV_EXPORT kiv_err jbox_nearestinlet(void *patcher, void *view, double x, double y, kiv_atom_long ac, kiv_atom *av,
                                     void **box, kiv_atom_long *pin);
KIV_EXPORT kiv_err jbox_nearestoutlet(void *patcher, void *view, double x, double y, kiv_atom_long ac, kiv_atom *av,
                                      void **box, kiv_atom_long *pin);
// Snaps the point to an edge of one of the boxes (none: every box of the
// patcher shown in the view's visible area) not among the excluded: mode 1
// left edge to x, 2 top to y, 3 right to x, 4 bottom to y, 5 vertical centre
// to y, 6 horizontal centre to x, within distance. The box snapped to (the
// nearest to the point among those in reach), or null.
KIV_EXPORT void *jpatcher_snaptoboxes(void *patcher, void *view, double *x, double *y, kiv_atom_long ac,
                                      kiv_atom *av, kiv_atom_long xc, kiv_atom *xv, kiv_atom_long mode,
                                      double distance);
// Each coordinate to the nearest multiple of the patcher's grid (none for a
// size not positive).
KIV_EXPORT void jpatcher_snaptogrid(void *patcher, double *x, double *y);
// The centre of a pin in patcher coordinates, in the view's mode: 0, -1.
KIV_EXPORT kiv_err jbox_pincentre(void *box, void *view, kiv_atom_long index, kiv_atom_long outlet, kiv_pt *out);
KIV_END_DECLS

// ---- the predicates ----

// jpatcher_queryattr: the box's attribute compared with a value.
struct kiv_queryattr_data {
    kiv_symbol *attr;
    int op; // 0 equal, -1 less than, 1 greater than
    kiv_atom value;
};
// jbox_canconnectfrom: some inlet of the box can take a cord from that
// outlet; jbox_canconnectto: some outlet of the box can feed that inlet.
struct kiv_canconnect_data {
    void *box;
    kiv_atom_long pin;
};
// jbox_pinsinwedge: some pin of the box that could join the fixed box's pin
// (inlets of the box when fromOutlet) lies on the far point's side of both
// lines (each through a and b).
struct kiv_wedge_data {
    void *view;
    void *fixed;
    kiv_atom_long pin;
    int fromOutlet;
    kiv_pt far;
    kiv_pt a1, b1, a2, b2;
};

KIV_BEGIN_DECLS
KIV_EXPORT kiv_atom_long jpatcher_queryattr(void *box, void *data);
KIV_EXPORT kiv_atom_long jbox_canconnectfrom(void *box, void *data);
KIV_EXPORT kiv_atom_long jbox_canconnectto(void *box, void *data);
KIV_EXPORT kiv_atom_long jbox_pinsinwedge(void *box, void *data);
KIV_END_DECLS
