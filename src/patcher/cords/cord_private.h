// The patch cord record ("jpatchline") and the calls between the cord's files.
//
// A cord names its two boxes and pins by pointer. Every pointer it keeps to
// something it does not own (its boxes, the objects behind its outlet and
// inlet) carries the live-object serial taken when it was stored: a box or
// object freed behind the cord's back is then seen as gone, never read.
#pragma once

#include <kiv/kiv_dictionary.h>
#include <kiv/kiv_geometry.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_patcher.h>

#include <atomic>
#include <cstdint>

struct kiv_cordpoint {
    double x, y;
};

// The point array: count points in use, room for capacity.
struct kiv_cordpoints {
    kiv_uint32 count;
    kiv_uint32 capacity;
    kiv_cordpoint pt[1];
};

struct kiv_jpatchline {
    kiv_object ob;
    void *patcher;
    void *box1; // source box, or null
    kiv_int32 outletnum;
    void *box2; // destination box, or null
    kiv_int32 inletnum;
    void *outlet; // null while not connected
    void *inlet;  // an inlet record, or the destination object for its own inlet 0
    kiv_uint32 wp_flags;
    kiv_uint32 wp_id;
    void *wiretap;
    kiv_cordpoints *points; // null until the cord has room for a point
    void *jgraphics;
    void *path;
    void *fillpath;
    double builtcurvature;
    kiv_uint32 builtcurved;
    kiv_rect bounds;
    void *paintmethod;
    void *obstacles;
    double color[4];
    unsigned char disabled;
    unsigned char connected;
    unsigned char straightstart;
    unsigned char straightend;
    unsigned char hidden;
    unsigned char pulsate;
    unsigned char probephase;
    unsigned char colorset;
    unsigned char probing;
    unsigned char editactive;
    unsigned char inserted; // in its patcher's list of cords
    double straightthresh;
    kiv_symbol *defpaintmethod;
    void *animation;
    kiv_int32 order;
    kiv_uint32 eventcount; // the outlet's message serial when the cord connected
    std::atomic<bool> datapending; // a "watchpoint_gotmessage" is queued
    // serials of what the cord points at but does not own
    uint64_t box1_serial, box2_serial;
    void *srcobj, *dstobj; // the objects of the two boxes when connected
    uint64_t srcobj_serial, dstobj_serial;
    uint64_t patcher_serial; // of patcher, taken when the cord was made
    kiv_int32 endindex; // the pin a view picked this cord up from (-1: none)
};

// x as a live cord, or null.
kiv_jpatchline *cord_cast(void *x);
// The cord's box when it is still live, else null.
void *cord_box1(kiv_jpatchline *l);
void *cord_box2(kiv_jpatchline *l);
// The ends of any object that answers the cord attributes (fast for cords).
void *cord_get_box1(void *l);
void *cord_get_box2(void *l);

// ---- points (cord_points.cpp) ----

// An empty array of the capacity, or null.
kiv_cordpoints *cord_points_new(kiv_uint32 capacity);
// Room for one more point (grows by 20); false when memory runs out.
bool cord_points_reserve(kiv_jpatchline *l, kiv_uint32 count);
// Recomputes the straight-segment flags after connecting or setting the
// midpoints, then applies them (without notifying).
void cord_recompute_straight(kiv_jpatchline *l);
// Applies the straight flags; with notify, drops the caches and tells the
// patcher when a flag applied.
void cord_apply_straight(kiv_jpatchline *l, bool notify);
// Stores n points (x1 y1 x2 y2 ...) through the snapping rule, shifted by the
// patcher's placement offset.
void cord_setmidpoints(kiv_jpatchline *l, kiv_atom_long ac, const kiv_atom *av);
// Removes point index (clamped to the array); nothing without points.
void cord_removepoint(kiv_jpatchline *l, kiv_atom_long index);
// The attributes and methods of the point model.
void cord_points_register(kiv_class *c);

// ---- routing around boxes (cord_route.cpp) ----

void cord_route_register(kiv_class *c);
// Drops obstacle lists left on the cord.
void cord_route_free(kiv_jpatchline *l);

// ---- the outline path (cord_path.cpp) ----

// A cord's running animation: its progress and landing split, and the loose
// end it started from.
struct kiv_cordanimation {
    double progress;
    double split;
    double loosex, loosey;
    unsigned char srcmoves, dstmoves, deletewhendone;
};

// The curved-cord preference and its animation over every cord.
struct CordCurvedState {
    bool curved = false;
    double start = 0; // milliseconds, 0 while stopped
    double duration = 0;
    double progress = 1;
    bool animating() const { return start > 0 && progress < 1; }
};
KIV_EXPORT CordCurvedState &cord_curved_state();
// Whether the cord's path is built curved now, and its wiggle progress.
bool cord_path_curved(kiv_jpatchline *l, double *wiggle);
// The cord's bounds (its path built when missing): 0, or non-zero with a
// zero rectangle when no path could be built.
KIV_EXPORT kiv_err cord_getbounds(void *l, kiv_rect *r);
// The segment of the cord that touches the rectangle (x, y, width, height
// atoms): 0 with the index (-1 for none), non-zero without a path.
KIV_EXPORT kiv_err cord_hittest(void *l, kiv_atom_long ac, const kiv_atom *av, kiv_atom_long *index);
// "getbounds" and "hittest".
void cord_path_register(kiv_class *c);

// ---- probes and watchpoints (cord_probe.cpp) ----

void cord_probe_register(kiv_class *c);
void cord_probe_register_channels(kiv_class *c);
// Attaches the watchpoint again after connecting (nothing without flags).
void cord_watchpoint_reattach(kiv_jpatchline *l);
// The watchpoint's id and flags as the record writes them: false when the
// cord has none.
bool cord_watchpoint_info(kiv_jpatchline *l, kiv_atom_long *id, kiv_atom_long *flags);
// Ends a running probe and frees the watchpoint (the cord is being freed).
void cord_probe_free(kiv_jpatchline *l);
// Stops the event probe of the cord's outlet (the cord leaves its outlet).
void cord_eventprobe_stop(kiv_jpatchline *l);
// The cord's event-probe methods.
void cord_eventprobe_register(kiv_class *c);

// ---- notifications ----

// The cord's notification of its patcher ("linechanged", "newobject", ...):
// false when it reached nobody (and nothing ran).
bool cord_notify(kiv_jpatchline *l, kiv_symbol *msg);
// Drops the cached geometry and tells the patcher "linechanged" (the answer
// of cord_notify).
bool cord_changed(kiv_jpatchline *l);

// The class-init of "jpatchline" (the patcher's start-up list calls it).
kiv_err jpatchline_classinit();

KIV_BEGIN_DECLS
// The type of what flows in the cord (no symbol for untyped outlets).
KIV_EXPORT kiv_symbol *jpatchline_gettype(void *l);
// 0 when connected, -1 when the outlet or inlet is missing or refused.
KIV_EXPORT kiv_err jpatchline_connectoutlet(void *l);
KIV_EXPORT void jpatchline_disconnect(void *l);
// Completes a one-ended cord with the box at its loose end: 0, or -1.
KIV_EXPORT kiv_err jpatchline_completeconnection(void *l, void *box, kiv_atom_long index, kiv_atom_long wiggle);
// Finds the stored inlet (outlet) again among its box's pins and takes its
// number; with notify, the geometry is dropped and "linechanged" sent.
KIV_EXPORT void jpatchline_updateinletnum(void *l, kiv_atom_long notify);
KIV_EXPORT void jpatchline_updateoutletnum(void *l, kiv_atom_long notify);
// Tells both end objects ("patchlineupdate") and the patcher: mode 0
// disconnected, 1 connected, 2 the connection order may have changed.
KIV_EXPORT kiv_err jpatchline_sendupdate(void *l, kiv_atom_long mode);
// A new dictionary of the cord's editable attributes (the caller owns it),
// and applying one.
KIV_EXPORT kiv_dictionary *jpatchline_attrstodictionary(void *l);
KIV_EXPORT void jpatchline_attrsfromdictionary(void *l, kiv_dictionary *d);
// Frees the cached outline and fill paths.
KIV_EXPORT void jpatchline_freecaches(void *l);
// Builds the outline path and the bounds.
KIV_EXPORT void jpatchline_updatepath(void *l);
// The cord's ends in patcher coordinates: 0, or non-zero (outputs 0).
KIV_EXPORT kiv_err jpatchline_calcstartpoint(void *l, double *x, double *y);
KIV_EXPORT kiv_err jpatchline_calcendpoint(void *l, double *x, double *y);
// Inserts a point (a negative or too large index appends), then tells the
// patcher.
KIV_EXPORT void jpatchline_insertmidpoint(void *l, kiv_atom_long index, double x, double y);
// 1 when the cord is fed by an outlet of that type (followed back through
// subpatcher inlets).
KIV_EXPORT kiv_atom_long jpatchline_isfedby(void *l, kiv_symbol *type);
// Drops the cord's cached drawing data and tells its patcher "linechanged".
KIV_EXPORT void jpatchline_changed(void *l, void *unused);
// One of the cord's boxes moved: the geometry is dropped; when the
// destination moved, the outlet's order is sorted again and told.
KIV_EXPORT void jpatchline_boxmoved(void *l, kiv_atom_long destinationmoved);
KIV_END_DECLS
