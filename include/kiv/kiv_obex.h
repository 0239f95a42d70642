/* The object extension store (obex): named values kept beside an object's
   instance data. Object attributes, the box, patcher and scheduler of an
   object, its "dumpout" outlet, sticky values and its registration state live
   here.

   The obex is a hash table of 7 slots. Its pointer sits at the byte offset
   the class declares (class_obexoffset_set); with offset 0 it is kept in the
   record at the head of the object's inlet chain (a placeholder
   "obex_container" when the object has no inlet); a negative offset means the
   class's instances have none. Values stored with flags 0 are owned by the
   store; "#P", "#B" and "#S" are kept in the info record only. */
#ifndef KIV_OBEX_H
#define KIV_OBEX_H

#include "kiv_hashtab.h"

KIV_BEGIN_DECLS

struct kiv_class;

/* Bits of the info record's flags word. */
enum {
    KIV_OBEX_SELFATTACHED = 1,
    KIV_OBEX_REGISTERED = 2,
    KIV_OBEX_HASCLIENTS = 4,
    KIV_OBEX_OWNSCLOCKS = 16,
    KIV_OBEX_OWNSQELEMS = 32
};

KIV_EXPORT void class_obexoffset_set(struct kiv_class *c, kiv_int32 offset);
/* The offset; 0 for a null class. */
KIV_EXPORT kiv_int32 class_obexoffset_get(struct kiv_class *c);

/* The obex or null; never makes one. */
KIV_EXPORT void *object_obex_get(void *x);
/* The obex, made when missing; null when the class allows none. */
KIV_EXPORT void *object_obex_enforce(void *x);
/* 0, or -1 (short-header class, or a second obex at the inlet-chain head). */
KIV_EXPORT kiv_err object_obex_set(void *x, void *obex);
KIV_EXPORT kiv_err object_obex_set_sneaky(void *x, void *obex);

/* Storing: flags 0 (the store owns the value) or 2 (plain value). 0, or -1
   when nothing could be stored. */
KIV_EXPORT kiv_err object_obex_store(void *x, kiv_symbol *key, void *value);
KIV_EXPORT kiv_err object_obex_storesym(void *x, kiv_symbol *key, kiv_symbol *value);
KIV_EXPORT kiv_err object_obex_storelong(void *x, kiv_symbol *key, kiv_atom_long value);
KIV_EXPORT kiv_err object_obex_storeflags(void *x, kiv_symbol *key, void *value, kiv_atom_long flags);
/* 0 with the value, or -1 (value null) when the object, its obex or the key
   is missing. The quick keys answer 0 even when their field is null. */
KIV_EXPORT kiv_err object_obex_lookup(void *x, kiv_symbol *key, void **value);
KIV_EXPORT kiv_err object_obex_lookupsym(void *x, kiv_symbol *key, kiv_symbol **value);
KIV_EXPORT kiv_err object_obex_lookuplong(void *x, kiv_symbol *key, kiv_atom_long *value);
/* Removes the key without freeing its value; -1 without obex. */
KIV_EXPORT kiv_err object_obex_chuck(void *x, kiv_symbol *key);
/* Sends a message out of the outlet stored under "dumpout". */
KIV_EXPORT kiv_err object_obex_dumpout(void *x, kiv_symbol *s, kiv_atom_long ac, kiv_atom *av);
KIV_EXPORT void object_obex_quickref(void *x, kiv_atom_long *numitems, kiv_symbol **items);
KIV_EXPORT void object_obex_free(void *x);

/* Sticky values: a named table of values kept in an obex entry. */
KIV_EXPORT kiv_err object_sticky(void *x, kiv_symbol *stickyname, kiv_symbol *key, void *value);
KIV_EXPORT kiv_err object_sticky_clear(void *x, kiv_symbol *stickyname, kiv_symbol *key);

/* Info record. */
KIV_EXPORT kiv_uint32 object_obex_getregflags(void *x);
KIV_EXPORT kiv_err object_obex_getregname(void *x, kiv_symbol **name_space, kiv_symbol **name);
KIV_EXPORT void obex_info_setregname(void *x, kiv_symbol *name_space, kiv_symbol *name);
KIV_EXPORT void obex_info_setregistered(void *x, int on);
KIV_EXPORT void obex_info_setclientsflag(void *x, int on);
/* The object's cached "notify" method (null when it has none). */
KIV_EXPORT kiv_method object_getnotifyfn(void *x);
/* The retain count (0 without obex). */
KIV_EXPORT kiv_int32 object_obex_getretaincount(void *x);

KIV_END_DECLS

#endif
