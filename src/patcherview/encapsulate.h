// Encapsulating the selection of a view into a new subpatcher box ("p", or
// "plexa" with "in N" and "out N" points) and opening a subpatcher box up
// again: the operation records, their steps, and the two commands, each one
// undoable step of the outer patcher's controller.
#pragma once

#include <kiv/kiv_atom.h>
#include <kiv/kiv_geometry.h>

struct kiv_dictionary;
struct kiv_linklist;
struct kiv_symbol;

// An outer end of a cord through a connection point: a box and its outlet
// (for sources) or inlet (for destinations).
struct kiv_encap_endpoint {
    void *box;
    kiv_int32 pin;
};

// One connection point.
struct kiv_encap_crossing {
    kiv_linklist *endpoints; // of kiv_encap_endpoint blocks
    void *box;               // the box that owns the point
    kiv_int32 pinOffset;     // the x offset of its pin inside that box
    kiv_symbol *tempName;    // its "varname" while it is copied
    kiv_int32 pin;           // the pin of box the point joins
};

struct kiv_encapsulation {
    void *view;
    void *patcher;
    void *controller;
    void *newBox;
    void *innerPatcher;
    kiv_linklist *outRecords, *inRecords;
    kiv_rect bounds;
    int plexa;
    // the selected boxes with their live-object serials
    kiv_atom_long count;
    void **boxes;
    uint64_t *serials;
};

struct kiv_deencapsulation {
    void *view;
    void *subpatcherBox;
    void *patcher;
    void *controller;
    void *innerPatcher;
    kiv_linklist *inRecords, *outRecords;
    kiv_linklist *keptBoxes;
    int plexa;
};

KIV_BEGIN_DECLS
KIV_EXPORT void encapsulate_adjust_selection(kiv_encapsulation *r);
KIV_EXPORT kiv_dictionary *encapsulate_newbox_dictionary(kiv_encapsulation *r);
KIV_EXPORT void *encapsulate_make_inpoint(kiv_encapsulation *r, kiv_atom_long n, double x);
KIV_EXPORT void *encapsulate_make_outpoint(kiv_encapsulation *r, kiv_atom_long n, double x);
KIV_EXPORT void encapsulate_connect_outer(kiv_encapsulation *r, kiv_linklist *inList, kiv_linklist *outList);
KIV_EXPORT void deencapsulate_record_crossings(kiv_deencapsulation *r);
KIV_EXPORT void deencapsulate_reconnect(kiv_deencapsulation *r);
// N - 1 for a Plexa point "in N" / "out N"; -1 without a number in 1..32767.
KIV_EXPORT kiv_atom_long encapsulate_point_number(void *point);
KIV_EXPORT void encapsulate_free_records(kiv_linklist *records);
KIV_EXPORT kiv_atom_long encapsulate_same_endpoints(kiv_linklist *a, kiv_linklist *b);

// The commands: 0, or non-zero with an error posted and the document as it
// was. plexa: make a "plexa" box with "in N"/"out N" points.
KIV_EXPORT kiv_err patcherview_encapsulate(void *view, kiv_atom_long plexa);
KIV_EXPORT kiv_err patcherview_deencapsulate(void *view);
// For the tests: the next encapsulation fails after its cut.
KIV_EXPORT void encapsulate_fail_after_cut(kiv_atom_long on);
KIV_END_DECLS
