/* Boxes: the record that follows the object header of every user-interface
   object, its class set-up and life cycle, geometry, inlets and outlets,
   text, order in its patcher, saved records, and the box classes that need
   no screen (the object box "newobj", placeholders, subpatcher inlets and
   outlets, box groups).

   A UI class calls jbox_initclass at class set-up and jbox_new in its
   constructor, then jbox_ready when the object is complete, and jbox_free in
   its free function. Boxes live on the main thread unless a call says
   otherwise. */
#ifndef KIV_JBOX_H
#define KIV_JBOX_H

#include "kiv_dictionary.h"
#include "kiv_geometry.h"
#include "kiv_object.h"
#include "kiv_types.h"

KIV_BEGIN_DECLS

/* The box record. Its layout is part of the binary interface of UI externals. */
typedef struct kiv_jbox {
    struct kiv_object b_ob;
    void *b_obex;                 /* extension store */
    void *b_patcher;              /* the patcher that holds the box */
    kiv_rect b_patching_rect;
    kiv_rect b_presentation_rect; /* zero while the box is not in the presentation */
    kiv_symbol *b_varname;        /* scripting name; the empty symbol when none */
    kiv_symbol *b_id;             /* "obj-N", unique in the patcher */
    void *b_object;               /* the object an object box wraps; null otherwise */
    void *b_textfield;            /* owned text field of text boxes */
    kiv_symbol *b_fontname;
    double b_fontsize;
    char *b_hint;                 /* owned copy, or null */
    kiv_jrgba b_color;
    kiv_atombuf *b_textatoms;     /* owned; boxes made with KIV_JBOX_TEXTATOMS */
    unsigned char b_redrawlevel;  /* 0 none, 1 contents, 2 whole box */
    unsigned char b_hidden;
    unsigned char b_canhilite;
    unsigned char b_background;
    unsigned char b_ignoreclick;
    unsigned char b_placeholder;  /* stands in for an object that could not be made */
    unsigned char b_drawfirstin;  /* inlet 0 is the object itself */
    unsigned char b_drawsborder;
    unsigned char b_growy;
    unsigned char b_growboth;
    unsigned char b_nogrow;
    unsigned char b_drawinlast;
    unsigned char b_paintoverchildren;
    unsigned char b_mousedragdelta;
    unsigned char b_presentation;
    unsigned char b_drawiolocked;
    unsigned char b_drophover;
    unsigned char b_drawsbackground;
    unsigned char b_fontface;     /* 0 regular, 1 bold, 2 italic, 3 bold italic */
    char *b_annotation;           /* owned copy, or null */
    unsigned char b_opaque;
    unsigned char b_useimagebuffer;
    unsigned char b_inspectself;
    unsigned char b_editactive;
    kiv_symbol *b_prototypename;
    unsigned char b_objectbox;    /* made as "newobj": its text is object-box text */
    unsigned char b_layoutstate;  /* KIV_JBOX_LAYOUT_* */
    unsigned char b_textjustification; /* 0 left, 1 center, 2 right */
    void *b_dropview;
} kiv_jbox;

/* Box flags: the second argument of jbox_new. */
enum {
    KIV_JBOX_DRAWFIRSTIN = 0x1,
    KIV_JBOX_NOBORDER = 0x2,
    KIV_JBOX_DRAWINLAST = 0x4,
    KIV_JBOX_NOGROW = 0x10,
    KIV_JBOX_GROWY = 0x20,
    KIV_JBOX_GROWBOTH = 0x40,
    KIV_JBOX_IGNORECLICK = 0x80,
    KIV_JBOX_HILITE = 0x100,
    KIV_JBOX_BACKGROUND = 0x200,
    KIV_JBOX_TEXTFIELD = 0x800,
    KIV_JBOX_MOUSEDRAGDELTA = 0x1000,
    KIV_JBOX_TEXTATOMS = 0x4000,
    KIV_JBOX_DRAWIOLOCKED = 0x8000,
    KIV_JBOX_DRAWBACKGROUND = 0x10000,
    KIV_JBOX_INSPECTSELF = 0x20000
};

/* Class options: the second argument of jbox_initclass. */
enum {
    KIV_JBOX_OPT_IGNORECLICK = 0x80,   /* "ignoreclick" read-only with default 1 */
    KIV_JBOX_OPT_TEXTFIELD = 0x800,    /* text box: font group and text methods */
    KIV_JBOX_OPT_COLOR = 0x2000,       /* the "color" attribute */
    KIV_JBOX_OPT_FONTATTR = 0x40000,   /* the font group */
    KIV_JBOX_OPT_FIXWIDTH = 0x80000,   /* the "bfixwidth" method */
    KIV_JBOX_OPT_TEXTJUSTIFICATION = 0x200000,
    KIV_JBOX_OPT_COLORMESSAGE = 0x400000, /* a "color" message */
    KIV_JBOX_OPT_BOXVIEW = 0x800000,   /* the box-view methods */
    KIV_JBOX_OPT_MULTITOUCH = 0x4000000
};

/* Bits of b_layoutstate. */
enum {
    KIV_JBOX_LAYOUT_READY = 1,
    KIV_JBOX_LAYOUT_PENDING = 2,    /* text layout waits for a visible view */
    KIV_JBOX_LAYOUT_VALIDATING = 4
};

/* ---- class set-up and life cycle ---- */

/* Makes a class a UI box class: the box attributes and methods, in their
   fixed order. 0, or -2 for a null class. */
KIV_EXPORT kiv_err jbox_initclass(kiv_class *c, kiv_uint32 options);
/* Fills the box record from (patcher, box dictionary) atoms, or from one
   dictionary atom for classes made from a dictionary; adds the box to its
   patcher. 0. */
KIV_EXPORT kiv_err jbox_new(kiv_jbox *b, kiv_uint32 flags, kiv_atom_long argc, kiv_atom *argv);
/* The object is complete: frozen attributes, attribute attributes, inlets
   and outlets, and the views are told about the new box. */
KIV_EXPORT void jbox_ready(kiv_jbox *b);
KIV_EXPORT void jbox_free(kiv_jbox *b);
/* The box base's "notify": only the box's own notifications count. 0. */
KIV_EXPORT kiv_err jbox_notify(kiv_jbox *b, kiv_symbol *s, kiv_symbol *msg, void *sender, void *data);
/* Repaint requests: level 2 the whole box, 1 its contents. */
KIV_EXPORT void jbox_redraw(kiv_jbox *b);
/* The box's id after those of the boxes that hold its patcher, outermost
   first, each followed by "::"; the empty symbol for a null box. */
KIV_EXPORT kiv_symbol *jbox_get_boxpath(void *b);
KIV_EXPORT void jbox_redrawcontents(kiv_jbox *b);
KIV_EXPORT void jbox_setredraw(kiv_jbox *b, unsigned char level);
/* 1 when the patcher (or the outermost one reached through embedding boxes)
   is shown in some view. */
KIV_EXPORT kiv_atom_long jpatcher_hasvisibleviews(void *patcher);
/* 1 when the object's attribute holds its default value. */
KIV_EXPORT kiv_atom_long jbox_isdefaultattribute(void *x, kiv_symbol *attrname);
/* The one place where a box's font changes (attrname may be null). */
KIV_EXPORT void jbox_setfont(kiv_jbox *b, kiv_symbol *attrname, kiv_symbol *fontname, double size,
                             unsigned char face, unsigned char justification);
/* "fontsize" with the old-document conversion and the 4.0 minimum. */
KIV_EXPORT void jbox_setfontsize(kiv_jbox *b, double size);

/* ---- geometry ("patching_rect" or "presentation_rect") ---- */

KIV_EXPORT void jbox_setrect(kiv_jbox *b, kiv_symbol *which, double x, double y, double width, double height);
KIV_EXPORT void jbox_constrainrect(kiv_jbox *b, kiv_symbol *which, kiv_rect *r);
KIV_EXPORT void jbox_setrectfromatoms(kiv_jbox *b, kiv_symbol *which, kiv_atom_long ac, kiv_atom *av);
KIV_EXPORT void jbox_setpresentation(kiv_jbox *b, unsigned char on);
KIV_EXPORT void jbox_validaterects(kiv_jbox *b);
KIV_EXPORT int jbox_containspoint(kiv_jbox *b, kiv_symbol *which, const kiv_pt *p);
KIV_EXPORT int jbox_intersectsrect(kiv_jbox *b, kiv_symbol *which, const kiv_rect *r);
KIV_EXPORT int jbox_cornersaboveline(kiv_jbox *b, kiv_symbol *which, double x1, double y1, double x2, double y2);
/* 0 when the box is shown in the view, -1 when not. */
KIV_EXPORT kiv_err jbox_ispresentationvisible(kiv_jbox *b, void *view);
/* Sets the rectangle and scales the font with its height (text boxes). */
KIV_EXPORT void jbox_setrect_scalefontsize(kiv_jbox *b, kiv_symbol *which, const kiv_rect *r);

/* ---- inlets and outlets ---- */

/* Inlet index (the wrapped object for 0 when it is the first inlet), or null. */
KIV_EXPORT void *jbox_getinlet(kiv_jbox *b, kiv_atom_long index);
KIV_EXPORT void *jbox_getoutlet(kiv_jbox *b, kiv_atom_long index);
KIV_EXPORT kiv_atom_long jbox_countinlets(kiv_jbox *b);
KIV_EXPORT kiv_atom_long jbox_countoutlets(kiv_jbox *b);
/* The pin's rectangle in box coordinates: 0, or -1 when r is null or the
   index is out of range. */
KIV_EXPORT kiv_err jbox_getinletoutletrect(kiv_jbox *b, kiv_atom_long index, kiv_rect *r, double *extra,
                                           kiv_atom_long isoutlet);
/* Whether a new cord may join them (a negative index means any). */
KIV_EXPORT int jbox_canconnect(kiv_jbox *dst, kiv_jbox *src, kiv_atom_long outlet, kiv_atom_long inlet);
/* Copies the inlet and outlet chains from the wrapped object. */
KIV_EXPORT void jbox_refreshlets(kiv_jbox *b);
/* Takes the newest object as the box's object. */
KIV_EXPORT void jbox_takeobject(kiv_jbox *b);
/* A placeholder's inlet or outlet n, made when missing (n up to 1023). */
KIV_EXPORT void *jbox_getinletfor(kiv_jbox *b, kiv_atom_long n);
KIV_EXPORT void *jbox_getoutletfor(kiv_jbox *b, kiv_atom_long n);
/* Keeps a subpatcher box's inlets (outlets) ordered by the x of their port
   boxes; the reorder calls also renumber its cords and tell the views. */
KIV_EXPORT void jbox_placeinlet(kiv_jbox *owner, void *inlet);
KIV_EXPORT void jbox_placeoutlet(kiv_jbox *owner, void *outlet);
KIV_EXPORT void jbox_reorderinlet(kiv_jbox *owner, void *inlet);
KIV_EXPORT void jbox_reorderoutlet(kiv_jbox *owner, void *outlet);
/* The port object of an inlet or outlet box: 0, or -1. */
KIV_EXPORT kiv_err jbox_getinletport(kiv_jbox *b, void **port);
KIV_EXPORT kiv_err jbox_getoutletport(kiv_jbox *b, void **port);
/* Sends the patcher "grabfocus" with the box. */
KIV_EXPORT void jbox_grabfocus(kiv_jbox *b);
/* Orders an outlet's connections by the places of their boxes: right to
   left, then bottom to top. Main thread. */
KIV_EXPORT void outlet_sortconnections(void *outlet);
/* The type of what really leaves an outlet, looking through outlets fed
   straight from a relay inlet; null when none can be named. */
KIV_EXPORT kiv_symbol *outlet_resolvesource(void *outlet, void **owner, kiv_int32 *index);

/* ---- text ---- */

/* Shows the box's text atoms in its text field (no lock; with the box's
   scheduler lock; with the mutex). The _safe and _lockmutex forms may be
   called from any thread: the text field is set later on the main thread. */
KIV_EXPORT void jbox_updatetextfield(kiv_jbox *b);
KIV_EXPORT void jbox_updatetextfield_safe(kiv_jbox *b, kiv_atom_long lock);
KIV_EXPORT void jbox_updatetextfield_lockmutex(kiv_jbox *b, void *mutex);
KIV_EXPORT void jbox_settextjustification(kiv_jbox *b, kiv_atom_long v);
/* The width the inlets and outlets need. */
KIV_EXPORT double jbox_minwidthforlets(kiv_jbox *b);

/* ---- order and small services ---- */

KIV_EXPORT void jbox_hide_caption(kiv_jbox *b);
KIV_EXPORT void jbox_show_caption(kiv_jbox *b);
/* Sends the patcher "replace" with the object and the box. */
KIV_EXPORT void jbox_askreplace(kiv_jbox *b, void *object);
/* The name to open help for (at most 512 bytes) and its display name. */
KIV_EXPORT void jbox_gethelpname(kiv_jbox *b, kiv_symbol *name_space, char *name, char *displayname);
KIV_EXPORT void jbox_setvarname(kiv_jbox *b, kiv_symbol *name);

/* ---- saved records ---- */

KIV_EXPORT void jbox_saveattributes(kiv_jbox *b, kiv_dictionary *d);
KIV_EXPORT void jbox_saveattributeattributes(kiv_jbox *b, kiv_dictionary *d);
KIV_EXPORT void jbox_removedefaultentries(void *x, kiv_dictionary *d);
KIV_EXPORT void attribute_collectflagged(void *attr, kiv_dictionary *target, kiv_symbol *flag, kiv_symbol *key);
KIV_EXPORT void jbox_restoreinstanceattributes(kiv_jbox *b, kiv_dictionary *d);
KIV_EXPORT void jbox_restoreattributeattributes(kiv_jbox *b);
KIV_EXPORT void jbox_freezeattribute(kiv_symbol *attrname, kiv_jbox *b);
/* Old documents: fills in the attributes whose default changed (flags bit 0:
   even when the record gives no sign of an old document). */
KIV_EXPORT void jbox_processlegacydefaults(void *x, kiv_dictionary *d, kiv_uint32 flags);

/* ---- box views: the attribute record ---- */

KIV_EXPORT kiv_atom_long jboxview_candisplayview(kiv_jbox *b);
KIV_EXPORT void jboxview_cacheattributes(kiv_jbox *b, kiv_dictionary *d);
KIV_EXPORT void jboxview_ready(kiv_jbox *b);
KIV_EXPORT void jboxview_saveattributes(kiv_jbox *b, kiv_dictionary *d);
KIV_EXPORT void jboxview_enableattributes(kiv_jbox *b, kiv_atom_long visible);

/* ---- cached drawing layers (one set per box and view) ---- */

struct kiv_jgraphics;

/* A context to draw the named layer into (width, height in patcher units;
   0 takes the box's size), or null when the cached layer is still good or
   no surface can be made (then the caller paints directly). */
KIV_EXPORT struct kiv_jgraphics *jbox_start_layer(void *box, void *view, kiv_symbol *name, double width,
                                                  double height);
/* Closes the layer's context: 0, or -1 without the layer or its context. */
KIV_EXPORT kiv_err jbox_end_layer(void *box, void *view, kiv_symbol *name);
/* Draws the layer at (x, y) into the view's current context: 0, or -1. */
KIV_EXPORT kiv_err jbox_paint_layer(void *box, void *view, kiv_symbol *name, double x, double y);
/* A null view reaches every view of the box's patcher; a null name every
   layer of the box. The answer of the last view asked. */
KIV_EXPORT kiv_err jbox_invalidate_layer(void *box, void *view, kiv_symbol *name);
KIV_EXPORT kiv_err jbox_remove_layer(void *box, void *view, kiv_symbol *name);

/* The drawing parameters of a box, in their fixed order. */
typedef struct kiv_jboxdrawparams {
    float d_inletheight;
    float d_inletoffset;
    float d_outletheight;
    float d_outletoffset;
    float d_unused;
    float d_cornersize;
    float d_borderthickness; /* 0 for a box drawn without a border */
    kiv_jrgba d_bordercolor;
    kiv_jrgba d_boxfillcolor;
} kiv_jboxdrawparams;

/* 0, or -1 for a null box or record. */
KIV_EXPORT kiv_err jbox_getdrawparams(kiv_jbox *b, kiv_jboxdrawparams *params);
/* Inlets keep no position of their own (the order of an outlet's cords is
   computed from the boxes): nothing to store. */
KIV_EXPORT void jbox_cacheinletpositions(kiv_jbox *b);

/* ---- box groups ---- */

KIV_EXPORT void *jboxgroup_new(kiv_atom_long ac, kiv_atom *av);
/* Makes a group of the boxes in the patcher's group list: 0, or -1. */
KIV_EXPORT kiv_err jboxgroup_register(void *view, void *patcher, kiv_atom_long ac, kiv_atom *av);
KIV_EXPORT kiv_err jboxgroup_getgroupforbox(kiv_jbox *b, kiv_atom_long *ac, kiv_atom **av);
KIV_EXPORT kiv_err jboxgroup_getboxes(void *group, kiv_atom_long *ac, kiv_atom **av);
/* The patcher's group list (null when it has none). */
KIV_EXPORT void *jboxgroup_getlist(void *patcher);
KIV_EXPORT kiv_err jboxgroup_savegroups(kiv_dictionary *d, void *grouplist);
KIV_EXPORT kiv_err jboxgroup_loadgroups(void *patcher, kiv_dictionary *d);
/* The group holding the box (the newest when several do), or null. */
KIV_EXPORT void *jboxgroup_ofbox(kiv_jbox *b);
/* Takes the group out of the patcher's list and frees it: 0, or -1. */
KIV_EXPORT kiv_err jboxgroup_delete(void *patcher, void *group);
/* Adds a box to a group, or takes one out: 0, or -1 (already in; not in). */
KIV_EXPORT kiv_err jboxgroup_addbox(void *group, void *box);
KIV_EXPORT kiv_err jboxgroup_removebox(void *group, void *box);
/* Attaches the group to a patcher view and makes or updates its frame
   there; the second form does so for every group of the view's patcher. */
KIV_EXPORT void jboxgroup_attachview(void *group, void *view);
KIV_EXPORT void jboxgroup_attachviewall(void *view);
/* A new list (not owning its groups) of the groups of the view's patcher
   that hold any of the boxes, the last group first; null when none do. */
KIV_EXPORT void *jboxgroup_getgroupsforboxes(void *view, kiv_atom_long ac, kiv_atom *av);

/* ---- the object box ---- */

/* Fills a box dictionary from an old text document's "newex" or "newobj"
   line (x, y, width, font, text atoms). */
KIV_EXPORT void newobj_legacyargs_todictionary(kiv_dictionary *d, kiv_symbol *s, kiv_atom_long ac, kiv_atom *av);
/* The program's class-name alias table (made empty at start). */
KIV_EXPORT struct kiv_hashtab *newobj_aliastable(void);
/* The alias stored for name, else fallback. */
KIV_EXPORT kiv_symbol *newobj_aliaslookup(kiv_symbol *name, kiv_symbol *fallback);
/* The object a UI-class object holds in its box record (null when it holds
   none or is itself the object, and for anything that is no box). Any thread. */
KIV_EXPORT void *jbox_contained(void *x);

KIV_END_DECLS

#endif
