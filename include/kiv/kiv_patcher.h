/* Patchers: the document object ("jpatcher", name space "nobox") that owns
   boxes and patch cords, its bookkeeping, references, dictionary files and
   the exported accessors of patchers, boxes, cords, views and text fields.

   Patchers live on the main thread. The calls that say so may come from any
   thread: they hand their work to the main thread, naming the patcher and
   the box by id, and do nothing when either is gone by then.

   Accessors read or write one attribute by name, so they work on any object
   that has it. Getters give 0, null or an empty value for a null object or a
   missing attribute; setters give -1 for a null object, else the kernel's
   result. Points, sizes, rectangles and colours are stored as float atoms
   rounded to single precision. */
#ifndef KIV_PATCHER_H
#define KIV_PATCHER_H

#include "kiv_dictionary.h"
#include "kiv_geometry.h"
#include "kiv_types.h"

KIV_BEGIN_DECLS

/* ---- start-up ---- */

/* Registers the patcher classes and the interface classes that exist, in
   their fixed order; later calls return 0 at once. */
KIV_EXPORT kiv_err jpatcher_initclasses(void);

/* ---- dictionary files (JSON text whatever the extension, CR LF) ---- */

/* Reads a file into a new dictionary owned by the caller. 0 with *d set, or
   0 with *d null when the text is valid JSON but not an object; the open
   error, -1, or the reader's error (three lines on the debug console). */
KIV_EXPORT kiv_err dictionary_read(const char *filename, short path, kiv_dictionary **d);
/* Writes the dictionary as JSON text with CR LF line ends (type "JSON"). The
   file is replaced only once the whole text is written: on any error the old
   file stays as it was and the error is returned. */
KIV_EXPORT kiv_err dictionary_write(kiv_dictionary *d, const char *filename, short path);
/* Posts the dictionary's JSON text as one console line. */
KIV_EXPORT void postdictionary(void *d);
KIV_EXPORT kiv_err dictionary_appendtrect(kiv_dictionary *d, kiv_symbol *key, const kiv_rect *r);
/* 0, or -1 (r untouched) when the key is missing or holds fewer than four atoms. */
KIV_EXPORT kiv_err dictionary_gettrect(kiv_dictionary *d, kiv_symbol *key, kiv_rect *r);
KIV_EXPORT kiv_err dictionary_appendtpt(kiv_dictionary *d, kiv_symbol *key, const kiv_pt *p);
KIV_EXPORT kiv_err dictionary_gettpt(kiv_dictionary *d, kiv_symbol *key, kiv_pt *p);
KIV_EXPORT kiv_err dictionary_appendjrgba(kiv_dictionary *d, kiv_symbol *key, const kiv_jrgba *c);
/* The colour of the entry (missing components 0, alpha 1), or the default and
   the lookup's error when the key is missing. */
KIV_EXPORT kiv_err dictionary_getdefjrgba(kiv_dictionary *d, kiv_symbol *key, kiv_jrgba *c, const kiv_jrgba *def);
KIV_EXPORT void atomstojrgba(kiv_atom_long ac, const kiv_atom *av, kiv_jrgba *c);
KIV_EXPORT void jrgbatoatoms(const kiv_jrgba *c, kiv_atom *av);
/* The "modernui" of a document's "appversion" (0 when absent); with null the
   document being loaded, and 1 when none is. */
KIV_EXPORT kiv_atom_long jpatcher_dictionary_modernui(kiv_dictionary *d);
/* A new {"major": 5, "minor": 0, "revision": 0, "architecture": "x86"}. */
KIV_EXPORT kiv_dictionary *jpatcher_legacyappversion(void);

/* ---- boxes of a patcher ---- */

/* The next free "obj-N" (the counter only goes up). */
KIV_EXPORT kiv_symbol *jpatcher_newboxid(void *p);
KIV_EXPORT void *jpatcher_getboxbyid(void *p, kiv_symbol *id);
KIV_EXPORT void *jpatcher_getboxbyvarname(void *p, kiv_symbol *name);
/* name when no box bears it, else the first free "name[N]". */
KIV_EXPORT kiv_symbol *jpatcher_uniqueboxname(void *p, kiv_symbol *name);
/* The box a path of scripting names ("a::b::c", each part naming a box of the
   subpatcher the previous box holds) leads to, or null. */
KIV_EXPORT void *jpatcher_resolvebox_boxpath(void *p, kiv_symbol *path);
/* The object of that box (the box itself when it holds none), or null. */
KIV_EXPORT void *jpatcher_resolveobj_boxpath(void *p, kiv_symbol *path);
/* The box that holds an object ("#B" of its extension store), or null. */
KIV_EXPORT void *jpatcher_objectbox(void *obj);
/* Object atoms of every box in order (a new array the caller frees): 0, -1. */
KIV_EXPORT kiv_err jpatcher_allboxes(void *p, kiv_atom_long *ac, kiv_atom **av);
/* The boxes of the last creating operation: 0, or -1 when there are none. */
KIV_EXPORT kiv_err jpatcher_getcreatedobjects(void *p, kiv_atom_long *ac, kiv_atom **av);
KIV_EXPORT void jpatcher_begincreatedobjects(void *p);
KIV_EXPORT void jpatcher_clearcreatedobjects(void *p);
KIV_EXPORT kiv_atom_long jpatcher_addboxlistener(void *p, void *listener);
KIV_EXPORT void jpatcher_removeboxlistener(void *p, void *listener);
/* Tells the patcher and its views about a box ("varname_set",
   "varname_unset", "free", "patching_rect", ...); from any thread. */
KIV_EXPORT void jpatcher_sendboxnotify(void *p, void *box, kiv_symbol *msg);
/* Takes a box out of the patcher's list and id table. */
KIV_EXPORT void jpatcher_removebox(void *p, void *box);
/* Sends "free" for the box, then frees it. */
KIV_EXPORT void jpatcher_deleteobj(void *p, void *box);
/* While a document is pasted: its id mapped to the new box's id. */
KIV_EXPORT kiv_symbol *jpatcher_mapboxid(void *p, kiv_symbol *id);
KIV_EXPORT kiv_err jpatcher_setboxidmapping(void *p, kiv_symbol *docid, kiv_symbol *newid);
/* Marking passes: each open pass owns one bit of the boxes' mark words. */
KIV_EXPORT void jpatcher_box_pushtemp(void *p);
/* Marks the boxes named by ids, boxes or references. */
KIV_EXPORT void jpatcher_box_marktemp(void *p, kiv_atom_long ac, kiv_atom *av);
/* 1 when the box carries the bit of the innermost open pass. */
KIV_EXPORT kiv_atom_long jpatcher_box_ismarked(void *p, void *box);
KIV_EXPORT void jpatcher_box_pop(void *p);
/* The mark bit of the innermost open pass (0 when none is open). */
KIV_EXPORT kiv_uint32 jpatcher_box_markbit(void *p);
KIV_EXPORT void jpatcher_beginboxmark(void *p);
KIV_EXPORT void jpatcher_endboxmark(void *p);
/* One read-only {"patchline": record} per cord of the box (caller owns all). */
KIV_EXPORT kiv_err jpatcher_box_pushtemp_collect(void *p, void *box, kiv_atom_long *ac, kiv_atom **av);
/* Makes a cord from every {"patchline": record} atom: 0, -1 on bad arguments. */
KIV_EXPORT kiv_err jpatcher_restorelines(void *p, kiv_atom_long ac, kiv_atom *av);
/* Cords whose two ends are both among the boxes (a new array, or null). */
KIV_EXPORT kiv_err jpatcher_getlinesbetween(void *p, kiv_atom_long ac, kiv_atom *av, kiv_atom_long *oc,
                                            kiv_atom **ov);
/* Cords with at least one end among the boxes (a new array, or null). */
KIV_EXPORT kiv_err jpatcher_getlinestouching(void *p, kiv_atom_long ac, kiv_atom *av, kiv_atom_long *oc,
                                             kiv_atom **ov);
/* For each cord of the patcher a read-only {"patchline": record} into out[i]
   (null for an atom that names no cord of it; caller owns them): 0, or -1. */
KIV_EXPORT kiv_err jpatcher_linestodictionaries(void *p, kiv_atom_long ac, kiv_atom *av, kiv_atom *out);
/* The cord from that outlet of b1 to that inlet of b2, or null. */
KIV_EXPORT void *jpatcher_findline(void *p, void *b1, kiv_atom_long outlet, void *b2, kiv_atom_long inlet);
struct kiv_binbuf;
/* Evaluates a legacy text or binary patcher buffer into the patcher: its
   "#P newex"/"#P newobj" boxes (collected as created) and "#P connect" cords,
   whose box numbers count the boxes it made from 0. */
KIV_EXPORT kiv_err jpatcher_evalbinbuf(void *p, struct kiv_binbuf *b, short oldformat);
/* That cord, made when it does not exist yet; null when it cannot be. */
KIV_EXPORT void *jpatcher_connect(void *p, void *b1, kiv_atom_long outlet, void *b2, kiv_atom_long inlet);

typedef kiv_atom_long (*kiv_patcher_fn)(void *x, void *arg);
typedef kiv_atom_long (*kiv_patcher_boxfn)(void *box, kiv_atom_long a, kiv_atom_long b, void *arg, kiv_atom_long c);
/* fn on the patcher, then on every subpatcher below (flag 2: after their
   own subpatchers); a non-zero result stops the walk and is *result. */
KIV_EXPORT kiv_err jpatcher_traverse(void *p, kiv_patcher_fn fn, void *arg, kiv_atom_long *result);
KIV_EXPORT kiv_err jpatcher_traverse_flags(void *p, kiv_patcher_fn fn, void *arg, kiv_atom_long *result,
                                           kiv_atom_long flags);
/* fn on the boxes (4: the box, else its object; 2: skip boxes without an
   object; 1: descend; 16: the patcher first). */
KIV_EXPORT void jpatcher_iterate(void *p, kiv_patcher_fn fn, void *arg, kiv_atom_long flags, kiv_atom_long *result);
KIV_EXPORT kiv_atom_long jpatcher_iterateboxes(void *p, kiv_patcher_boxfn fn, void *arg);
KIV_EXPORT void *jpatcher_findsubpatcherbyfilename(void *p, kiv_symbol *filename);
/* The patcher's "find": the boxes whose text holds text (letters compared
   without case; a box without text by its object's class name), as object
   atoms, and the subpatchers of its boxes holding matches, as pairs (unique
   id "pat-N", count of matches within). The flags word is the find bar's,
   passed on. The arrays are new blocks the caller frees with sysmem_freeptr
   (null when empty). */
KIV_EXPORT kiv_err jpatcher_find(void *p, const char *text, kiv_atom_long flags, kiv_atom_long *count,
                                 kiv_atom **matches, kiv_atom_long *subcount, kiv_atom **subs);
/* "subpatcher" and the box text for a subpatcher box, else the holding
   object's class name and the patcher's name; a new block in *text the caller
   frees with sysmem_freeptr. */
KIV_EXPORT kiv_err jpatcher_getdisplaylabel(void *p, char **text);

/* ---- references ---- */

/* A read-only dictionary naming a box (or the object in it), a cord or a
   patcher by id; owned by the caller (object_free). Null when obj has no id. */
KIV_EXPORT kiv_dictionary *jpatchercontroller_makereference(void *owner, void *obj);
/* What a reference names now (null when gone); any other object unchanged. */
KIV_EXPORT void *jpatcher_resolvereference(void *p, void *ref);
/* 1 for the same object or two references naming the same box or cord. */
KIV_EXPORT kiv_atom_long jpatcher_samereference(void *a, void *b);

/* ---- the patcher's life ---- */

/* A new untitled patcher ("Untitled1", "Untitled2", ...), or null. */
KIV_EXPORT void *jpatcher_new_untitled(void);
/* Sends "linenotify" (msg, cord) to every view; from another thread it is
   handed to the main thread and dropped when the patcher or cord is gone. */
KIV_EXPORT void jpatcher_sendlinenotify(void *p, void *line, kiv_symbol *msg);
/* Loads a patcher document (the JSON form) from a file into a new patcher
   made in the "nobox" name space; its boxes come from the class name space
   (null: "box"); with arguments, up to nine of av are its boxes' "#1" to
   "#9" (the missing ones 0). At the outermost load, "loadbang" follows unless
   loadbangs are suspended. A file already being loaded is refused. Null on
   any error, posted. */
KIV_EXPORT void *jpatcher_load_namespace(const char *filename, short path, kiv_atom_long ac, kiv_atom *av,
                                         kiv_symbol *classnamespace);
/* Sends "patchernotify" to every view; from any thread. */
KIV_EXPORT void jpatcher_patchernotify(void *p, kiv_symbol *msg);
KIV_EXPORT void jpatcher_notifyviews(void *p, kiv_symbol *msg);
KIV_EXPORT void jpatcher_redrawsoon(void *p);
/* Tells the views (and those of enclosing patchers up to the first with a
   file) that the patcher changed. */
KIV_EXPORT void jpatcher_setdirty(void *p);
/* Writes the patcher's document to a file: 0 on success or when a saver took
   it; on error the old file, the patcher's name and its changed state stay. */
KIV_EXPORT kiv_err jpatcher_saveto(void *p, void *unused, const char *filename, short path);
/* Appends "appversion" (major, minor, revision, "x64", modernui 1). */
KIV_EXPORT kiv_err jpatcher_appendappversion(kiv_dictionary *d);
/* The major version of the document being loaded (the program's when none). */
KIV_EXPORT kiv_atom_long jpatcher_dictionary_version(void);
/* An open top-level patcher whose file name is name (path 0: any folder). */
KIV_EXPORT void *jpatcher_findopenbyname(const char *name, short path);
/* The four-character type of the patcher's document. */
KIV_EXPORT kiv_uint32 jpatcher_getfiletype(void *p);
/* The patcher of the holding box, else the owner's "parentpatcher", else the
   parent link; null at the top. */
KIV_EXPORT void *jpatcher_findparentpatcher(void *p);
KIV_EXPORT void *jpatcher_getdependencylist(void *p);
KIV_EXPORT kiv_atom_long jpatcher_dependencycount(void *p);
KIV_EXPORT kiv_err jpatcher_getdependency(void *p, kiv_atom_long index, kiv_symbol **name, kiv_atom_long *second);
KIV_EXPORT void *jpatcher_finddependency(void *p, kiv_symbol *name, kiv_atom_long second);

/* ---- smaller services ---- */

/* Shows a notice in the window of the outermost patcher with a view (once
   per text); without any view it becomes an ordinary error of obj. */
KIV_EXPORT void jpatcher_error_obtrusive(void *p, void *obj, const char *msg, const char *linktext,
                                         const char *hyperlink, kiv_symbol *dontshowid);
KIV_EXPORT void jpatcher_shownotice(void *p, void *obj, const char *msg, void *owner, kiv_atom_long param,
                                    const char *linktext, const char *hyperlink, kiv_symbol *dontshowid);
/* Appends an error to the top-level patcher's notices and posts it as an
   error of obj; owner gets "errordismissed" with param when it goes. */
KIV_EXPORT void jpatcher_addobtrusiveerror(void *p, void *obj, const char *text, void *owner, kiv_atom_long param);
/* Removes the first notice and tells its owner. */
KIV_EXPORT void jpatcher_dismisserror(void *p);
/* The number of notices the patcher shows. */
KIV_EXPORT kiv_atom_long jpatcher_noticecount(void *p);
KIV_EXPORT void jpatcher_readtoolbarsettings(void *p, kiv_dictionary *d);
KIV_EXPORT void jpatcher_readstyles(void *p, kiv_dictionary *d, char *added);
KIV_EXPORT void jpatcher_applyboxstyle(void *p, void *box);
KIV_EXPORT void *jpatcher_get_hubholder(void *p);
KIV_EXPORT kiv_err jpatcher_connect_legacycolor(void *p, void *b1, kiv_atom_long outlet, void *b2, kiv_atom_long inlet,
                                                void *unused, short colorindex, short hidden);
/* Index 0 to 15 of the box-colour table, or -1. */
KIV_EXPORT short get_boxcolor_index_from_jrgba(const kiv_jrgba *c);
/* Palette colour 0 to 15; any other index gives white. */
KIV_EXPORT void set_jrgba_from_palette_index(short index, kiv_jrgba *c);
KIV_EXPORT short jpatcher_getboxfont(void *p, short fontnum, double *size, kiv_symbol **name);
KIV_EXPORT void *jpatcher_getclassfactory(void *p);
KIV_EXPORT void jpatcher_setnextobexprototype(void *prototype);
KIV_EXPORT void jpatcher_inc_maxsendcontext(void);
KIV_EXPORT kiv_atom_long object_boxattr_isclass(void *obj, kiv_symbol *classname);
/* 1 when a sorts before or equals b (signed bytes). */
KIV_EXPORT kiv_atom_long jpatcher_strsortsbefore(const char *a, const char *b);

/* ---- accessors: patcher ---- */

KIV_EXPORT kiv_err jpatcher_get_bgcolor(void *p, kiv_jrgba *c);
KIV_EXPORT kiv_err jpatcher_set_bgcolor(void *p, const kiv_jrgba *c);
KIV_EXPORT char jpatcher_get_bglocked(void *p);
KIV_EXPORT void *jpatcher_get_box(void *p);
KIV_EXPORT void *jpatcher_get_controller(void *p);
KIV_EXPORT kiv_atom_long jpatcher_get_count(void *p);
KIV_EXPORT kiv_atom_long jpatcher_get_currentfileversion(void);
KIV_EXPORT char jpatcher_get_dirty(void *p);
KIV_EXPORT kiv_err jpatcher_set_dirty(void *p, char v);
KIV_EXPORT kiv_symbol *jpatcher_get_filename(void *p);
KIV_EXPORT kiv_symbol *jpatcher_get_filepath(void *p);
KIV_EXPORT kiv_atom_long jpatcher_get_fileversion(void *p);
KIV_EXPORT void *jpatcher_get_firstline(void *p);
KIV_EXPORT void *jpatcher_get_firstobject(void *p);
KIV_EXPORT void *jpatcher_get_firstview(void *p);
KIV_EXPORT kiv_err jpatcher_get_gridsize(void *p, double *x, double *y);
KIV_EXPORT kiv_err jpatcher_set_gridsize(void *p, double x, double y);
KIV_EXPORT void *jpatcher_get_lastobject(void *p);
KIV_EXPORT kiv_symbol *jpatcher_get_kivclass(void *p);
KIV_EXPORT kiv_symbol *jpatcher_get_name(void *p);
KIV_EXPORT char jpatcher_get_noedit(void *p);
KIV_EXPORT kiv_symbol *jpatcher_get_parentclass(void *p);
KIV_EXPORT void *jpatcher_get_parentpatcher(void *p);
KIV_EXPORT char jpatcher_get_presentation(void *p);
KIV_EXPORT kiv_err jpatcher_get_rect(void *p, kiv_rect *r);
KIV_EXPORT kiv_err jpatcher_set_rect(void *p, const kiv_rect *r);
KIV_EXPORT kiv_symbol *jpatcher_get_title(void *p);
KIV_EXPORT kiv_err jpatcher_set_title(void *p, kiv_symbol *title);
KIV_EXPORT void *jpatcher_get_toppatcher(void *p);
KIV_EXPORT kiv_err jpatcher_set_locked(void *p, char v);
KIV_EXPORT kiv_atom_long jpatcher_is_patcher(void *p);

/* ---- accessors: box ---- */

KIV_EXPORT char jbox_get_background(void *b);
KIV_EXPORT kiv_err jbox_set_background(void *b, char v);
KIV_EXPORT char jbox_get_canhilite(void *b);
KIV_EXPORT kiv_err jbox_get_color(void *b, kiv_jrgba *c);
KIV_EXPORT kiv_err jbox_set_color(void *b, const kiv_jrgba *c);
KIV_EXPORT char jbox_get_drawfirstin(void *b);
KIV_EXPORT char jbox_get_drawinlast(void *b);
KIV_EXPORT kiv_symbol *jbox_get_fontname(void *b);
KIV_EXPORT kiv_err jbox_set_fontname(void *b, kiv_symbol *s);
KIV_EXPORT double jbox_get_fontsize(void *b);
KIV_EXPORT kiv_err jbox_set_fontsize(void *b, double size);
KIV_EXPORT char jbox_get_growboth(void *b);
KIV_EXPORT char jbox_get_growy(void *b);
KIV_EXPORT char jbox_get_hidden(void *b);
KIV_EXPORT kiv_err jbox_set_hidden(void *b, char v);
KIV_EXPORT kiv_symbol *jbox_get_id(void *b);
KIV_EXPORT char jbox_get_ignoreclick(void *b);
KIV_EXPORT kiv_err jbox_set_ignoreclick(void *b, char v);
KIV_EXPORT kiv_symbol *jbox_get_kivclass(void *b);
KIV_EXPORT char jbox_get_mousedragdelta(void *b);
KIV_EXPORT kiv_err jbox_set_mousedragdelta(void *b, char v);
KIV_EXPORT void *jbox_get_nextobject(void *b);
KIV_EXPORT char jbox_get_nogrow(void *b);
KIV_EXPORT char jbox_get_outline(void *b);
KIV_EXPORT kiv_err jbox_set_outline(void *b, char v);
KIV_EXPORT void *jbox_get_patcher(void *b);
KIV_EXPORT void *jbox_get_prevobject(void *b);
KIV_EXPORT void *jbox_get_textfield(void *b);
KIV_EXPORT kiv_symbol *jbox_get_varname(void *b);
KIV_EXPORT kiv_err jbox_set_varname(void *b, kiv_symbol *s);
KIV_EXPORT kiv_err jbox_get_patching_rect(void *b, kiv_rect *r);
KIV_EXPORT kiv_err jbox_set_patching_rect(void *b, const kiv_rect *r);
KIV_EXPORT kiv_err jbox_get_presentation_rect(void *b, kiv_rect *r);
KIV_EXPORT kiv_err jbox_set_presentation_rect(void *b, const kiv_rect *r);
KIV_EXPORT kiv_err jbox_get_patching_position(void *b, kiv_pt *p);
KIV_EXPORT kiv_err jbox_set_patching_position(void *b, const kiv_pt *p);
KIV_EXPORT kiv_err jbox_get_presentation_position(void *b, kiv_pt *p);
KIV_EXPORT kiv_err jbox_set_presentation_position(void *b, const kiv_pt *p);
KIV_EXPORT kiv_err jbox_get_patching_size(void *b, kiv_size *s);
KIV_EXPORT kiv_err jbox_set_patching_size(void *b, const kiv_size *s);
KIV_EXPORT kiv_err jbox_get_presentation_size(void *b, kiv_size *s);
KIV_EXPORT kiv_err jbox_set_presentation_size(void *b, const kiv_size *s);
/* Presentation first, then patching; stops at the first error. */
KIV_EXPORT kiv_err jbox_set_rect(void *b, const kiv_rect *r);
KIV_EXPORT kiv_err jbox_set_position(void *b, const kiv_pt *p);
KIV_EXPORT kiv_err jbox_set_size(void *b, const kiv_size *s);
/* The presentation rectangle for a view in presentation, else the patching one. */
KIV_EXPORT kiv_err jbox_get_rect_for_view(void *b, void *view, kiv_rect *r);
KIV_EXPORT kiv_err jbox_set_rect_for_view(void *b, void *view, const kiv_rect *r);
KIV_EXPORT kiv_err jbox_get_rect_for_sym(void *b, kiv_symbol *which, kiv_rect *r);
KIV_EXPORT kiv_err jbox_set_rect_for_sym(void *b, kiv_symbol *which, const kiv_rect *r);
/* The object the box wraps, else the box itself. */
KIV_EXPORT void *jbox_get_object(void *b);
KIV_EXPORT void jbox_set_hintstring(void *b, const char *text);
KIV_EXPORT kiv_err jbox_set_hinttrack(void *b, char v);
KIV_EXPORT char jbox_get_hinttrack(void *b);

/* ---- accessors: patch cord ---- */

KIV_EXPORT void *jpatchline_get_box1(void *l);
KIV_EXPORT void *jpatchline_get_box2(void *l);
KIV_EXPORT kiv_atom_long jpatchline_get_outletnum(void *l);
KIV_EXPORT kiv_atom_long jpatchline_get_inletnum(void *l);
KIV_EXPORT void *jpatchline_get_nextline(void *l);
KIV_EXPORT kiv_err jpatchline_get_color(void *l, kiv_jrgba *c);
KIV_EXPORT kiv_err jpatchline_set_color(void *l, const kiv_jrgba *c);
KIV_EXPORT char jpatchline_get_hidden(void *l);
KIV_EXPORT kiv_err jpatchline_set_hidden(void *l, char v);
KIV_EXPORT char jpatchline_get_pending(void *l);
KIV_EXPORT kiv_atom_long jpatchline_get_nummidpoints(void *l);
KIV_EXPORT kiv_err jpatchline_get_startpoint(void *l, double *x, double *y);
KIV_EXPORT kiv_err jpatchline_get_endpoint(void *l, double *x, double *y);
KIV_EXPORT char jpatchline_get_straightstart(void *l);
KIV_EXPORT kiv_err jpatchline_set_straightstart(void *l, char v);
KIV_EXPORT char jpatchline_get_straightend(void *l);
KIV_EXPORT kiv_err jpatchline_set_straightend(void *l, char v);
KIV_EXPORT double jpatchline_get_straightthresh(void *l);
KIV_EXPORT kiv_err jpatchline_set_straightthresh(void *l, double v);

/* ---- accessors: patcher view ---- */

KIV_EXPORT char patcherview_get_locked(void *v);
KIV_EXPORT kiv_err patcherview_set_locked(void *v, char locked);
KIV_EXPORT void *patcherview_get_nextview(void *v);
KIV_EXPORT void *patcherview_get_patcher(void *v);
KIV_EXPORT char patcherview_get_presentation(void *v);
KIV_EXPORT kiv_err patcherview_get_rect(void *v, kiv_rect *r);
KIV_EXPORT kiv_err patcherview_set_rect(void *v, const kiv_rect *r);
KIV_EXPORT void *patcherview_get_topview(void *v);
KIV_EXPORT char patcherview_get_visible(void *v);
KIV_EXPORT kiv_err patcherview_set_visible(void *v, char visible);
KIV_EXPORT double patcherview_get_zoomfactor(void *v);
KIV_EXPORT kiv_err patcherview_set_zoomfactor(void *v, double z);
/* The drawing context of the view while it paints, else NULL. */
struct kiv_jgraphics;
KIV_EXPORT struct kiv_jgraphics *patcherview_get_jgraphics(void *v);
/* Stores the context the view's components paint into; -1 for no view. */
KIV_EXPORT kiv_err patcherview_set_jgraphics(void *v, struct kiv_jgraphics *g);
KIV_EXPORT kiv_err patcherview_screen_to_canvas(void *v, kiv_int32 x, kiv_int32 y, kiv_pt *pt);
KIV_EXPORT kiv_err patcherview_canvas_to_screen(void *v, double x, double y, kiv_int32 *sx, kiv_int32 *sy);

/* ---- accessors: text field ---- */

KIV_EXPORT void *textfield_get_owner(void *t);
KIV_EXPORT kiv_symbol *textfield_get_emptytext(void *t);
KIV_EXPORT kiv_err textfield_set_emptytext(void *t, kiv_symbol *s);
KIV_EXPORT kiv_err textfield_get_textcolor(void *t, kiv_jrgba *c);
KIV_EXPORT kiv_err textfield_set_textcolor(void *t, const kiv_jrgba *c);
KIV_EXPORT kiv_err textfield_get_bgcolor(void *t, kiv_jrgba *c);
KIV_EXPORT kiv_err textfield_set_bgcolor(void *t, const kiv_jrgba *c);
KIV_EXPORT char textfield_get_justification(void *t);
KIV_EXPORT kiv_err textfield_set_justification(void *t, char v);
KIV_EXPORT char textfield_get_underline(void *t);
KIV_EXPORT kiv_err textfield_set_underline(void *t, char v);
KIV_EXPORT char textfield_get_wantstab(void *t);
KIV_EXPORT kiv_err textfield_set_wantstab(void *t, char v);
KIV_EXPORT char textfield_get_wantsreturn(void *t);
KIV_EXPORT kiv_err textfield_set_wantsreturn(void *t, char v);
KIV_EXPORT char textfield_get_autoscroll(void *t);
KIV_EXPORT kiv_err textfield_set_autoscroll(void *t, char v);
KIV_EXPORT char textfield_get_useellipsis(void *t);
KIV_EXPORT kiv_err textfield_set_useellipsis(void *t, char v);
KIV_EXPORT char textfield_get_wordwrap(void *t);
KIV_EXPORT kiv_err textfield_set_wordwrap(void *t, char v);
KIV_EXPORT char textfield_get_readonly(void *t);
KIV_EXPORT kiv_err textfield_set_readonly(void *t, char v);
KIV_EXPORT char textfield_get_noactivate(void *t);
KIV_EXPORT kiv_err textfield_set_noactivate(void *t, char v);
KIV_EXPORT char textfield_get_selectallonedit(void *t);
KIV_EXPORT kiv_err textfield_set_selectallonedit(void *t, char v);
KIV_EXPORT char textfield_get_editonclick(void *t);
KIV_EXPORT kiv_err textfield_set_editonclick(void *t, char v);
KIV_EXPORT char textfield_get_autofixwidth(void *t);
KIV_EXPORT kiv_err textfield_set_autofixwidth(void *t, char v);
KIV_EXPORT kiv_err textfield_get_textmargins(void *t, double *left, double *top, double *right, double *bottom);
KIV_EXPORT kiv_err textfield_set_textmargins(void *t, double left, double top, double right, double bottom);

/* ---- attribute values, colours, fonts and help ---- */

KIV_EXPORT kiv_err object_attr_getpt(void *x, kiv_symbol *attr, kiv_pt *p);
KIV_EXPORT kiv_err object_attr_setpt(void *x, kiv_symbol *attr, const kiv_pt *p);
KIV_EXPORT kiv_err object_attr_getsize(void *x, kiv_symbol *attr, kiv_size *s);
KIV_EXPORT kiv_err object_attr_setsize(void *x, kiv_symbol *attr, const kiv_size *s);
KIV_EXPORT kiv_err object_attr_get_rect(void *x, kiv_symbol *attr, kiv_rect *r);
KIV_EXPORT kiv_err object_attr_set_rect(void *x, kiv_symbol *attr, const kiv_rect *r);
KIV_EXPORT void object_attr_setrect(void *x, kiv_symbol *attr, double x0, double y0, double width, double height);
KIV_EXPORT kiv_err object_attr_getcolor(void *x, kiv_symbol *attr, kiv_jrgba *c);
KIV_EXPORT kiv_err object_attr_setcolor(void *x, kiv_symbol *attr, const kiv_jrgba *c);
/* The first four numbers as a colour: 0, or -1 with fewer than four atoms. */
KIV_EXPORT kiv_err jrgba_attr_set(kiv_jrgba *c, kiv_atom_long ac, const kiv_atom *av);
/* Box colour 1 to 16; any other index gives white. */
KIV_EXPORT void set_jrgba_from_boxcolor_index(short index, kiv_jrgba *c);
/* "Lato Regular". */
KIV_EXPORT kiv_symbol *systemfontsym(void);
/* The system font's name, quoted when it holds a blank (shared buffer). */
KIV_EXPORT const char *systemfontname(void);
KIV_EXPORT void classname_openhelp(const char *classname);
KIV_EXPORT void classname_openrefpage(const char *classname);

KIV_END_DECLS

#endif
