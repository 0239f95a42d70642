// For the rooms beside and above the patcher that read patchers (the boxes,
// the loaders of other rooms, the program's quit): the patcher record, and
// the calls they make of the patcher code.
//
// A patcher owns its boxes and cords. The box-id table holds every box of the
// box list under its id, so a miss is final and finding a box never walks the
// list. The object a box wraps is the box record's own. Everything here runs
// on the main thread unless its comment says otherwise.
#pragma once

#include <kiv/kiv_dictionary.h>
#include <kiv/kiv_hashtab.h>
#include <kiv/kiv_linklist.h>
#include <kiv/kiv_object.h>

#include <cstdint>
#include <vector>

namespace kiv {
class BoxIds;
}

using kiv_patcher_boxids = kiv::BoxIds; // (patcher/box_ids.h)
// The per-box side table (patcher_boxes.cpp).
struct kiv_patcher_boxinfo;

struct kiv_patcher {
    kiv_object ob;
    void *obex; // the extension store, directly behind the header

    // boxes and cords
    kiv_linklist *boxes;   // stacking order, last on top
    kiv_linklist *lines;   // newest first
    kiv_patcher_boxids *boxids; // id -> box, every box of the list (grows with it)
    kiv_patcher_boxinfo *boxinfo; // the side table (under the side tables' lock)
    kiv_int32 nextboxid;
    kiv_uint32 markword;   // bit of the innermost open marking pass
    unsigned char boxmarking;
    unsigned char freeing;
    unsigned char outlets_disabled; // set by the stack guard with one atomic exchange
    kiv_linklist *listeners;
    kiv_linklist *created;
    kiv_dictionary *pasteidmap;
    double pasteoffset[2]; // added to everything made while pasting
    double pastepoint[2];  // where pasted boxes go: set by the controller before a paste, cleared after (patcher_paste.cpp)
    kiv_linklist *views;
    long visibleviews; // views shown; changed with atomic adds by the views
    kiv_linklist *notices;
    kiv_linklist *toolbaradditions;
    kiv_linklist *toolbarexclusions;
    kiv_linklist *dependencies;
    void *dependencylist;
    void *overflowlistener;
    uint64_t overflowlistener_serial;

    // identity and document
    kiv_symbol *patcherid; // "pat-N"
    void *parent;          // the patcher being built when this one was made
    uint64_t parent_serial;
    void *assoc;
    void *tabowner;
    short path;
    short savingpath;
    kiv_uint32 filetype;
    kiv_symbol *sourcefile;
    int64_t savedserial;
    void *nextloadbang; // the link of the loadbang queue
    uint64_t nextloadbang_serial;
    uint64_t loadgeneration; // the last load generation it answered
    unsigned char dirtyflag;
    unsigned char pendingsave;
    unsigned char changedsincefreeze;
    short boxfont_num; // 65535: no default font set
    kiv_symbol *boxfont_name;
    double boxfont_size;

    // attribute storage
    void *box;
    unsigned char locked, presentation, cansave, bglocked, noedit;
    kiv_symbol *name;
    kiv_symbol *filename;    // the file the program opened or chose: the one paths come from
    kiv_symbol *docfilename; // "filename" as a document or a message gave it: only kept
    kiv_atom_long abstraction, editedabstraction, fileversion;
    void *collective, *controller, *project, *saver;
    uint64_t collective_serial; // of the collective kept by "frontcoll" or "setcoll"
    void *embeddedproject;      // the project "embedproject" gave (a device's own)
    uint64_t embeddedproject_serial;
    double rect[4], defrect[4], openrect[4];
    kiv_symbol *classnamespace, *globalpatchername, *title, *defaultfocusbox, *toolbarid, *showontab;
    unsigned char openinpresentation, gridonopen, gridsnaponopen, objectsnaponopen;
    unsigned char enablehscroll, enablevscroll, statusbarvisible, toolbarvisible;
    unsigned char lefttoolbarpinned, toptoolbarpinned, righttoolbarpinned, bottomtoolbarpinned;
    unsigned char toolbars_unpinned_last_save, showrootpatcherontab;
    double devicewidth, deviceheight, zoomfactor;
    double default_plcolor[4], default_sigplcolor[4], default_matrixplcolor[4], default_multichannelplcolor[4];
    double locked_iocolor[4], unlocked_iocolor[4], boguscolor[4];
    double gridsize[2];
    kiv_int32 boxanimatetime, fontface;
    kiv_symbol *fontname, *subpatcher_template, *description, *digest, *tags;
    double fontsize, inlettargetwidth, inletscaleratio, inletinset;
    unsigned char tallnewobj, importing, save_frozen_text, helpsidebarclosed;
    unsigned char showcpuusage, ishelpfile, lockededit, newviewdisabled, workspacedisabled, isolateaudio;
    double bgcolor[4], color[4], elementcolor[4], selectioncolor[4], accentcolor[4], stripecolor[4];
    double textcolor[4], textcolor_inverse[4], clearcolor[4], locked_bgcolor[4], editing_bgcolor[4];
    unsigned char textjustification;
    kiv_atom_long argc; // "arguments": what '#N' placeholders of its boxes become
    kiv_atom *argv;
    std::vector<std::vector<kiv_atom>> *heldwindow; // "window" messages sent before it had a view
};

// x as a live patcher, or null.
kiv_patcher *patcher_cast(void *x);
// True while p runs a "hidden" message: the boxes it makes start hidden.
bool patcher_runs_hidden(void *p);
// Whether live patcher p has views to tell.
inline bool patcher_hasviews(const kiv_patcher *p)
{
    return p->views && linklist_getsize(p->views) != 0;
}
// The patcher of a "pat-N" id, or null.
void *patcher_fromid(kiv_symbol *id);
// Calls fn for every patcher in the order they were made, until it answers true.
void patcher_foreach(bool (*fn)(kiv_patcher *p, void *arg), void *arg);

// ---- what the box code asks ----

// jpatcher_addbox of a live patcher p that puts the box in the list with link
// (before when link is null).
kiv_err patcher_addbox_linked(kiv_patcher *p, void *box, void (*link)(kiv_patcher *, void *), void *before);
// jpatcher_sendboxnotify of a live patcher p (patcher_cast answered it).
void patcher_sendboxnotify(kiv_patcher *p, void *box, kiv_symbol *msg);
// The record a "newobject" is making a box from (a live dictionary while
// set, held by the maker) and the patcher its "#P" entry names (the receiver:
// alive while it makes the box), for the box's maker to take without asking
// the record again; the innermost box's only. Until the maker's constructor
// runs, only missing keys are merged into the record, so "#P" still names
// it. box and box_patcher: what the object box's maker hands on to jbox_new
// of its box a moment after it checked them (else null).
struct BoxMaking {
    kiv_dictionary *record;
    void *patcher;
    void *box;
    void *box_patcher;
};
BoxMaking &patcher_box_making();
// For a box's maker: true, with the patcher, when d is the record a
// "newobject" is making a box from and its "#P" entry still names the patcher
// making it (alive: it is making the box); else false, and the record is asked.
bool patcher_record_patcher(kiv_dictionary *d, void **patcher);
// True when p has no "imprint" attribute (so it does not save every value).
// While p's boxes and cords are written the answer is kept, as long as no
// attribute table, attribute value or method changes.
bool patcher_lacks_imprint(void *p);

// ---- loading ----

// The patcher file named like a class found along the search path, loaded
// with the arguments of its box (the box's own patcher); null when there is
// none or it cannot be loaded.
void *patcher_loadabstraction(kiv_symbol *name, kiv_atom_long ac, kiv_atom *av);

KIV_BEGIN_DECLS
// The patcher's list of views; a view appends itself when made and takes
// itself out when released.
KIV_EXPORT kiv_linklist *jpatcher_viewlist(void *p);
// 1 when the object handles the selector (its "understands" answer).
KIV_EXPORT kiv_atom_long object_understands(void *x, kiv_symbol *selector);
// Help and reference page of an object's class (nothing for an empty name).
KIV_EXPORT void jbox_openhelp(void *x);
KIV_EXPORT void jbox_openrefpage(void *x);
// The patcher that holds an object: its "#P", else that of its box's object.
KIV_EXPORT void *jpatcher_ofobject(void *x);
// The collective a patcher keeps ("frontcoll", "setcoll"), or null.
KIV_EXPORT void *jpatcher_get_collective(void *p);
// The commands the patcher's toolbars add and leave out (its settings'
// "toolbaradditions" and "toolbarexclusions": symbols), or null.
KIV_EXPORT kiv_linklist *jpatcher_get_toolbaradditions(void *p);
KIV_EXPORT kiv_linklist *jpatcher_get_toolbarexclusions(void *p);
KIV_END_DECLS

// The JSON text of a dictionary as a new sysmem block, or null (dictfile.cpp).
char *patcher_jsontext(kiv_dictionary *d);
