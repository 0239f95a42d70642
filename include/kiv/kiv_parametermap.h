/* Parameter mappings: links from outside controllers (MIDI, keys, other
   registered source types) to parameters, kept per top-level patcher,
   edited undoably through the patcher controller and saved with the
   document under "parameter_map". */
#ifndef KIV_PARAMETERMAP_H
#define KIV_PARAMETERMAP_H

#include "kiv_types.h"
#include "kiv_atom.h"

KIV_BEGIN_DECLS

struct kiv_dictionary;
struct kiv_linklist;

/* One mapping (a block of sysmem_newptr). */
typedef struct kiv_parameter_map_entry {
    void *patcher;          /* the top-level patcher */
    kiv_symbol *srctype;    /* "midi", "key" or another registered type */
    kiv_symbol *srcname;    /* the source key, in the type's grammar */
    kiv_symbol *dstname;    /* the parameter's long name */
    double min, max;        /* mapped range in parameter units (0, 1) */
    double scale;           /* response exponent (1) */
    kiv_atom_long steps;    /* 0: continuous */
    kiv_uint32 flags;       /* 1: switch-like source, 2: MIDI source */
    char active;            /* 1 */
    kiv_int32 relative;     /* 0..3 */
    kiv_int32 trigger;      /* 0..3 */
    kiv_int32 pickup;       /* 0..2 */
    double lastvalue;       /* pickup state */
} kiv_parameter_map_entry;

/* Fills e with the defaults for patcher p. */
KIV_EXPORT void parameter_map_entry_init(kiv_parameter_map_entry *e, void *p);
/* 1 when a and b are equal in content (flags, active and lastvalue aside). */
KIV_EXPORT char parameter_map_entry_isequal(const kiv_parameter_map_entry *a, const kiv_parameter_map_entry *b);

/* ---- the map of a patcher's top-level patcher; 0 or -1 unless said ---- */
KIV_EXPORT void *parameter_map_get(void *patcher, char make);
KIV_EXPORT void parameter_map_ensure(void *patcher);
/* The mappings window; none while there is no window class. */
KIV_EXPORT void *parameter_map_openwindow(void *patcher);
KIV_EXPORT kiv_err parameter_map_setmappingmode(void *patcher, kiv_symbol *srctype, char on);
/* 1 and the learned type, or 0 and the empty symbol. */
KIV_EXPORT char parameter_map_getmappingmode(void *patcher, kiv_symbol **srctype);
KIV_EXPORT char parameter_map_hasmapping(void *patcher, kiv_symbol *srctype, kiv_symbol *dstname);
KIV_EXPORT kiv_atom_long parameter_map_getmappingcount(void *patcher, kiv_symbol *srctype);
/* Undoable edits (main thread; creation also from another thread). */
KIV_EXPORT kiv_err parameter_map_createmapping(void *patcher, const kiv_parameter_map_entry *e);
KIV_EXPORT kiv_err parameter_map_updatemapping(void *patcher, const kiv_parameter_map_entry *old,
                                               const kiv_parameter_map_entry *updated);
KIV_EXPORT kiv_err parameter_map_remapmapping(void *patcher, const kiv_parameter_map_entry *e, kiv_symbol *newname,
                                              char parameter, kiv_parameter_map_entry *out);
/* Not undoable. */
KIV_EXPORT kiv_err parameter_map_setmappingactive(void *patcher, const kiv_parameter_map_entry *e, char on);
/* entries: a list of kiv_parameter_map_entry pointers, or null for all. */
KIV_EXPORT kiv_err parameter_map_deletemappings(void *patcher, struct kiv_linklist *entries);
/* 255 when there is no such mapping. */
KIV_EXPORT kiv_atom_long parameter_map_deletemappingfor(void *patcher, kiv_symbol *srctype, kiv_symbol *dstname);
/* A new list (not owning) of the stored records of a type or of "all", or null. */
KIV_EXPORT struct kiv_linklist *parameter_map_listentries(void *patcher, kiv_symbol *srctype);

/* ---- dictionary forms ---- */
KIV_EXPORT kiv_err parameter_map_fromdictionary(void *patcher, struct kiv_dictionary *d, char check);
KIV_EXPORT kiv_err parameter_map_todictionary(void *patcher, struct kiv_dictionary *d);
/* full: with "srctype" and "dstname". A new dictionary. */
KIV_EXPORT struct kiv_dictionary *parameter_map_entrytodictionary(const kiv_parameter_map_entry *e, char full);
/* srctype, dstname: given, or null to read them from d. */
KIV_EXPORT kiv_err parameter_map_entryfromdictionary(void *patcher, struct kiv_dictionary *d, kiv_symbol *srctype,
                                                     kiv_symbol *dstname, kiv_parameter_map_entry *out);
/* What the controller's mapping commands apply (full-form dictionaries). */
KIV_EXPORT kiv_err parameter_map_createfromdictionary(void *patcher, struct kiv_dictionary *d);
KIV_EXPORT kiv_err parameter_map_deletefromdictionary(void *patcher, struct kiv_dictionary *d);
KIV_EXPORT kiv_err parameter_map_updatefromdictionaries(void *patcher, struct kiv_dictionary *old,
                                                        struct kiv_dictionary *updated);

/* ---- the source registry ---- */
KIV_EXPORT void *parameter_map_global(void);
KIV_EXPORT kiv_err parameter_map_registersource(void *registry, void *source, kiv_symbol *name, kiv_int32 style);
KIV_EXPORT kiv_atom_long parameter_map_sourcecount(void);
KIV_EXPORT kiv_symbol *parameter_map_sourceat(kiv_atom_long n);
KIV_EXPORT kiv_symbol *parameter_map_readablename(kiv_symbol *srctype, kiv_symbol *key);

/* Mode names of the value transforms; "INVALID" outside the table. */
KIV_EXPORT const char *parameter_map_relativename(kiv_atom_long mode);
KIV_EXPORT const char *parameter_map_triggername(kiv_atom_long mode);
KIV_EXPORT const char *parameter_map_pickupname(kiv_atom_long mode);

/* ---- the patcher controller's mapping commands ---- */
KIV_EXPORT kiv_atom_long jpatchercontroller_mapping_create(void *controller, struct kiv_dictionary *d, char apply);
KIV_EXPORT kiv_atom_long jpatchercontroller_mapping_delete(void *controller, struct kiv_dictionary *d, char apply);
KIV_EXPORT kiv_atom_long jpatchercontroller_sendmappingstate(void *controller, struct kiv_dictionary *state);
KIV_EXPORT kiv_atom_long jpatchercontroller_sendmappingupdate(void *controller, struct kiv_dictionary *old,
                                                              struct kiv_dictionary *updated);

KIV_END_DECLS

#endif
