// The calls between the patcher's files, and those the kernel layers that
// reach into patchers make; the record is in patcher_shared.h.
//
// The box-id table holds every box of the box list under its id (stored when
// the box joins, removed with it). Per-box state that only the patcher uses
// (mark word, scripting name entered) sits in the patcher's own side table,
// in the order the boxes joined, so any object that answers "id" can be a box
// of a patcher. Everything here runs on the main thread unless its comment
// says otherwise.
#pragma once

#include <kiv/kiv_dictionary.h>
#include <kiv/kiv_hashtab.h>
#include <kiv/kiv_linklist.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_patcher.h>

#include "files/file_replace.h"
#include "patcher/box_ids.h"
#include "patcher/patcher_shared.h"
#include "containers/ptr_map.h"

#include <cstdint>
#include <unordered_map>
#include <vector>

namespace kiv::dict {
class RecordOut;
}

// ---- the class ----

kiv_class *patcher_class();
// What jbox_get_id answers for box, read from its field when "id" is its
// class's plain field.
kiv_symbol *patcher_box_id(void *box);
// The box of live patcher p with id, or null (jpatcher_getboxbyid after its checks).
inline void *patcher_box_byid(const kiv_patcher *p, kiv_symbol *id)
{
    if (!id || !p->boxids)
        return nullptr;
    void *const *box = p->boxids->find(id);
    return box ? *box : nullptr;
}
// The id a box of live patcher p took for a document id (the paste id map),
// else id (jpatcher_mapboxid after its checks).
kiv_symbol *patcher_mapid(kiv_patcher *p, kiv_symbol *id);
// Adds the attributes and the own accessors (patcher_attrs.cpp).
void patcher_attrs_register(kiv_class *c);
// Fills the attribute storage of a new patcher with its initial values.
void patcher_attrs_init(kiv_patcher *p);
// The saved attributes by name into a dictionary, in registration order.
void patcher_attrs_save(kiv_patcher *p, kiv_dictionary *d);
// The own setter behind "dirty" and "clean": 1 raises the hand-set flag; 0
// takes the controller's top serial as saved and lowers the flag, here and in
// the subpatchers that have no file of their own.
void patcher_setdirtystate(kiv_patcher *p, bool dirty);
bool patcher_isdirty(kiv_patcher *p);
// Whether x's class answers "subpatcher" (else object_subpatcher gives it
// none), kept for the class asked last while no method changes.
bool may_hold_subpatchers(void *x);
// The "__pattr_marker_tab" table, made once at class registration.
void patcher_markertable_make();
// Makes the patcher's file current (the "filename" method): file name, path
// and the patcher's name.
void patcher_setfilename(kiv_patcher *p, kiv_symbol *filename, short path);

// ---- its document (patcher_document.cpp) ----

void patcher_document_register(kiv_class *c);
// True when a constructor's dictionary is a document (boxes, cords, versions).
bool patcher_document_is(kiv_dictionary *d);
// The constructor's document form: the document published while it is read,
// its attributes, boxes, box groups and cords.
void patcher_document_load(kiv_patcher *p, kiv_dictionary *d);
// True while d is a document no one else holds (the one the loader read from
// its file, or a subpatcher document inside a box record the loader copied),
// so its box records may be used up.
bool patcher_document_owned(kiv_dictionary *d);
// Marks the document the loader read as its own while its patcher is made
// (nested: each push is followed by a pop).
void patcher_document_own_push(kiv_dictionary *d);
void patcher_document_own_pop();
// "newobject" with an entry {"box": record} of a document (a dictionary: it
// is not asked again); when owned, the box is made from the record itself,
// not from a copy.
void patcher_newobject_entry(kiv_patcher *p, kiv_dictionary *entry, bool owned);
// The writer: versions, saved attributes, boxes, cords and box groups.
void patcher_document_save(kiv_patcher *p, kiv_dictionary *d);
// A box's saved entry {"box": record} (an embedded subpatcher inside), and a
// cord's {"patchline": record}, as the writer makes them; null when out of memory.
kiv_dictionary *patcher_box_entry(void *box);
kiv_dictionary *patcher_line_entry(void *line);
// A cord's record written into out by the cord's own writer; false, nothing
// written, when its class answers "appendtodictionary" with another.
bool cord_write_record(void *line, kiv::dict::RecordOut &out);
// object_new_typed(nobox, jpatchline, [patcher, record]) for a dictionary
// record: the same cord, the constructor called directly while the class of
// that name is the built-in cord. patcher: a live patcher (the loader's), or null.
void *cord_new_from_record(kiv_patcher *patcher, kiv_dictionary *record);
// The patcher's document {"patcher": its record} as JSON text (in a new
// handle, ended by a NUL), its boxes' and cords' records written as
// gathered; null when it cannot be made or written.
kiv_handle patcher_document_text(kiv_patcher *p);
// The class's "appendtodictionary": patcher_document_save.
void *patcher_m_appendtodictionary(kiv_patcher *p, kiv_dictionary *d);
// The dictionary atoms of an array entry of a document ("boxes", "lines").
std::vector<kiv_dictionary *> patcher_document_entries(kiv_dictionary *d, kiv_symbol *key);
// The boxes of the list in the writer's form, and the cords among them.
void patcher_document_copy(kiv_patcher *p, kiv_dictionary *d, const std::vector<void *> &boxes);
// One cord per {"patchline": record} entry of the document's "lines".
void patcher_document_lines(kiv_patcher *p, kiv_dictionary *d);

// ---- pasting and replacing (patcher_paste.cpp) ----

// "replace" and the legacy "paste" message.
void patcher_paste_register(kiv_class *c);
// The boxes a drop on a box makes for a dragged name (patcher_drag.cpp).
void patcher_drag_register(kiv_class *c);

// The box (or cord) an atom names: an id symbol, or a box, cord or reference object.
void *patcher_atombox(kiv_patcher *p, const kiv_atom &a);

// ---- "moveboxes" (patcher_moveboxes.cpp) ----

void patcher_moveboxes_register(kiv_class *c);

// ---- "remove" and the layering messages (patcher_edit.cpp) ----

void patcher_edit_register(kiv_class *c);

// ---- the workspace (patcher_workspace.cpp) ----

// "notifykivworkspacechange".
void patcher_workspace_register(kiv_class *c);

// ---- load and free notifications (patcher_loadbang.cpp) ----

void patcher_loadbang_register(kiv_class *c);
// A delivery of "loadbang" starts a new load generation; each patcher
// answers once per generation.
void patcher_loadbang_begin();
void patcher_loadbang_end();
// The load notifications of one patcher, passed to its boxes' objects.
void patcher_runloadbang(kiv_patcher *p);
// The destructor's "freebang" pass and its leaving of the loadbang queue.
void patcher_freebang(kiv_patcher *p);

// ---- loading from files (patcher_fileload.cpp) ----

// How many document loads are running (0 outside a load).
int patcher_fileload_depth();
// The name and folder of the file whose document d is, when d is the
// document the loader is making a patcher of and nobody asked yet.
bool patcher_fileload_claim(kiv_dictionary *d, kiv_symbol **name, short *path);

// ---- box-making messages (patcher_newobject.cpp) ----

void patcher_boxmessages_register(kiv_class *c);
// The followers of scripting names (patcher_pvars.cpp): the patcher messages
// "addpvar" and "deletepvar"; telling them a name appeared on a box or went;
// forgetting a freed patcher's list.
void patcher_pvars_register(kiv_class *c);
// "hittest" and "boxspan" (patcher_hittest.cpp).
void patcher_hittest_register(kiv_class *c);
// "hidden" (patcher_hidden.cpp).
void patcher_hidden_register(kiv_class *c);
// "find" (patcher_find.cpp).
void patcher_find_register(kiv_class *c);
// "defineattributes", and the attribute definer of a patcher's record
// (patcher_latency.cpp).
void patcher_latency_register(kiv_class *c);
void patcher_defineattributes(kiv_patcher *p, kiv_dictionary *d);
void patcher_pvars_named(kiv_patcher *p, kiv_symbol *name, void *box);
void patcher_pvars_gone(kiv_patcher *p, kiv_symbol *name);
void patcher_pvars_free(kiv_patcher *p);
void patcher_boxmessages_free(kiv_patcher *p);

// ---- boxes and cords (patcher_boxes.cpp) ----

kiv_err patcher_boxes_new(kiv_patcher *p);
// Makes room for n boxes in all in the id table and the side table (a load
// knows its document's box count before it makes the boxes): no growth on the
// way. Only a hint; nothing changes when memory is short.
void patcher_boxes_reserve(kiv_patcher *p, size_t n);
// The items of a list, in order, copied in one pass (walks may change it).
std::vector<void *> patcher_items(kiv_linklist *l);
// Sends every view selector with the atoms (msg, about).
void patcher_tellviews(kiv_patcher *p, kiv_symbol *selector, kiv_symbol *msg, void *about);
// Frees the boxes, then the cords, then the tables.
void patcher_boxes_free(kiv_patcher *p);
// The patcher's box notification handler.
void patcher_boxnotify(kiv_patcher *p, kiv_symbol *msg, void *box);

// ---- tabs (patcher_tabs.cpp) ----

// The subpatcher joins its parent's tabs while its "showontab" is set, and
// leaves them when it is cleared; the owner's views hear "tabschanged".
void patcher_tabs_update(kiv_patcher *sub);
// "showrootpatcherontab" changed: the owner's views hear "tabschanged".
void patcher_tabs_rootchanged(kiv_patcher *p);
// Leaves the owner's tabs and frees the patcher's own (its subpatchers stay).
void patcher_tabs_free(kiv_patcher *p);

// ---- notices and views (patcher_services.cpp, patcher_notify.cpp) ----

// Opens the side drawer of the patcher's first view (its default tab) when
// the preference is on: a new patcher's, a help patcher's.
void patcher_opendrawer_ifpreferred(kiv_patcher *p, const char *preference);

void patcher_notices_free(kiv_patcher *p);
// Forgets the notices whose owner is the object.
void patcher_notices_forgetowner(kiv_patcher *p, void *owner);
// Runs fn(patcher, msg, box) on the main thread: at once there, else later
// with the patcher and the box named by id (dropped when either is gone).
void patcher_defer_byid(kiv_patcher *p, void *box, kiv_symbol *msg,
                        void (*fn)(kiv_patcher *p, kiv_symbol *msg, void *box));

// ---- dictionary files (dictfile.cpp) ----

kiv_dictionary *patcher_loadingdocument();
// dictionary_read of a patcher document for loading it: the string values
// its loading reads as symbols are read as symbols.
kiv_err patcher_document_read(const char *filename, short path, kiv_dictionary **d);
// Writes JSON text with CR LF line ends, replacing the file only when whole.
kiv_err patcher_writetext(const char *text, const char *filename, short path, kiv_replace_stage *stage);

// ---- module symbols (made at start-up) ----

struct PatcherSyms {
    kiv_symbol *jpatcher, *jpatchline, *jbox, *dictionary, *nobox, *box, *empty, *id, *type, *isfirstin;
    kiv_symbol *box1, *box2, *outletnum, *inletnum, *patchline, *patcher, *patchernotify, *boxnotify;
    kiv_symbol *free, *varname, *varname_set, *varname_unset, *patching_rect, *appversion, *major, *minor;
    kiv_symbol *revision, *architecture, *x64, *x86, *modernui, *filename, *dirty, *obtrusiveerror, *vis;
    kiv_symbol *errordismissed, *appendtodictionary, *newpatchline, *sharp_P, *sharp_B, *sharp_N, *title;
    kiv_symbol *tabschanged, *redraw, *topserialnumber, *subpatcher, *source, *destination;
};
const PatcherSyms &psyms();

KIV_BEGIN_DECLS
// ---- calls the box and cord code and the tests make ----

// The process-wide table of patcher ids ("pat-N" to patcher).
KIV_EXPORT kiv_hashtab *jpatcher_idtable(void);
// The document text a save of the patcher writes (patcher_document_text).
KIV_EXPORT char *jpatcher_savetext(void *p);

// The patcher's workspace entry: its log file's full name as "logfilename"
// and its saved serial as "savedserialnumber".
KIV_EXPORT kiv_err jpatcher_workspacetodictionary(void *p, kiv_dictionary *d);
// Reads an entry back: takes over the log, sets the saved serial, replays the
// log, announces the patcher changed and notifies "restorefromworkspace".
KIV_EXPORT kiv_err jpatcher_workspacefromdictionary(void *p, kiv_dictionary *d);
// Stores the entry in the workspace under the patcher's name.
KIV_EXPORT kiv_err jpatcher_workspacesave(void *p);
// Restores from the workspace entry of that name (null: the patcher's own),
// inside the workspace's restoring state; crashed: after an abnormal end,
// so restored edits are announced.
KIV_EXPORT kiv_err jpatcher_workspacerestore(void *p, kiv_symbol *name, char crashed);
// Adds a box to the patcher (on top, or before another box) under its id.
// -1 when the box has no id or the id is taken.
KIV_EXPORT kiv_err jpatcher_addbox(void *p, void *box, void *before);
// jpatcher_addbox of a live patcher p (patcher_cast answered it).
kiv_err patcher_addbox(kiv_patcher *p, void *box, void *before);
// The calling thread's kept attribute answers for box ids and names (three:
// the id and name a box joins under, the id jbox_get_id reads), or null.
struct AttrPlainKept;
AttrPlainKept *patcher_kept_attrs();
// Puts a cord at the head of the patcher's cord list.
KIV_EXPORT kiv_err jpatcher_addline(void *p, void *line);
// Takes a cord out of the list (nothing while the patcher is being freed).
KIV_EXPORT void jpatcher_removeline(void *p, void *line);
// The paste id map's life (the paste code makes and frees it).
KIV_EXPORT void jpatcher_beginboxidmap(void *p);
KIV_EXPORT void jpatcher_endboxidmap(void *p);
// Publishes the dictionary of the document being loaded (null: none); returns
// the previous one.
KIV_EXPORT kiv_dictionary *jpatcher_setloadingdocument(kiv_dictionary *d);
// A loaded document named like an untitled patcher raises the counter past it.
KIV_EXPORT void jpatcher_untitled_seen(const char *name);
// The patcher's saved serial number.
KIV_EXPORT int64_t jpatcher_getsavedserial(void *p);
KIV_EXPORT void jpatcher_setsavedserial(void *p, int64_t serial);
// The stack guard's byte of a patcher, or null.
KIV_EXPORT unsigned char *jpatcher_outletsdisabled(void *p);
// The overflow listener the patcher holds and frees when it goes.
KIV_EXPORT void jpatcher_attachlistener(void *p, void *listener);
KIV_EXPORT void jpatcher_detachlistener(void *p, void *listener);
// The word of the relay text-to-atom routine: 1 when an atom was written,
// 0 for the empty text.
KIV_EXPORT kiv_atom_long jpatcher_relay_texttoatom(kiv_atom *a, const char *text);
// Internal accessors of the patcher code (the box, view and cord code call them).
// The live object of an object atom when its class bears the name, else null.
KIV_EXPORT void *atom_getobjectofclass(const kiv_atom *a, kiv_symbol *classname);
// The method, or null when there is none or it always answers false.
KIV_EXPORT kiv_method object_getmethod_unlessfalse(void *x, kiv_symbol *selector);
// The clipboard's data kinds (0 without a clipboard class).
KIV_EXPORT kiv_atom_long clipboard_getdatatypes(void);
KIV_EXPORT char object_get_locked(void *x);
KIV_EXPORT char object_get_presentation(void *x);
KIV_EXPORT kiv_err object_set_presentation(void *x, char v);
KIV_EXPORT char object_get_imprint(void *x);
KIV_EXPORT void *jpatchline_get_wiretap(void *l);
KIV_EXPORT kiv_symbol *jbox_get_hint(void *b);
KIV_EXPORT kiv_atom_long jbox_classnamespace_isbox(void *x);
// "replace" [patcher dictionary, boxes]: 0, or -1 when nothing was replaced.
KIV_EXPORT kiv_atom_long jpatcher_replace(void *p, kiv_atom_long ac, kiv_atom *av);
// The paste point: where pasted boxes go, as an offset added to their
// positions (the controller sets it before a paste and clears it after).
KIV_EXPORT void jpatcher_setpastepoint(void *p, double x, double y);
KIV_EXPORT void jpatcher_getpastepoint(void *p, double *x, double *y);
// The patcher's own paste: the boxes of d moved by the paste point and
// collected, then its box groups (appended to groups, a std::vector<void *>,
// when given) and its cords. 0, or -1.
KIV_EXPORT kiv_err jpatcher_pastedictionary(void *p, kiv_dictionary *d, void *groups);
KIV_END_DECLS
