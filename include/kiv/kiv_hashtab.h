/* Hash tables: the kernel's map from a pointer-sized key (a symbol or a whole
   number) to a pointer-sized value, most often an object.

   A table is a kernel object of the class "hashtab"; each pair is a small
   object of the class "hashtab_entry". The slot of a key is the low 32 bits of
   the key modulo the (odd) slot count; each slot is a linklist with its own
   lock, made on the first store into it. The flags of the table and of an
   entry (a bit in either counts) decide what happens to a value that is
   replaced or whose entry goes. Clients attached to the table are told of new
   and removed entries and of the table's end, unless KIV_HT_NONOTIFY is set. */
#ifndef KIV_HASHTAB_H
#define KIV_HASHTAB_H

#include "kiv_linklist.h"
#include "kiv_object.h"

KIV_BEGIN_DECLS

typedef struct kiv_hashtab kiv_hashtab;

/* One stored pair. Read its fields in funall callbacks; change them only
   through the table. */
typedef struct kiv_hashtab_entry {
    kiv_object ob;
    kiv_symbol *key;
    void *value;
    kiv_uint32 flags;
    struct kiv_hashtab *table;
} kiv_hashtab_entry;

enum {
    KIV_HT_NOFREE = 1,          /* the value is not freed (unless KIV_HT_SYSMEM is set too) */
    KIV_HT_NOTOBJ = 2,          /* as NOFREE, and not an object: "forward" sends it nothing */
    KIV_HT_SYSMEM = 4,          /* a memory block, freed with sysmem_freeptr */
    KIV_HT_NONOTIFY = 0x100,    /* no notifications for the table or the entry */
    KIV_HT_ADDDUP = 0x20000000  /* hashtab_storeflags only: add even when the key is present */
};

/* Default slot count. */
#define KIV_HASHTAB_DEFAULT_SLOTS 59

/* A new table; below 1 gives 59 slots, an even count is raised by one. Null
   when memory fails. */
KIV_EXPORT kiv_hashtab *hashtab_new(kiv_atom_long slots);
/* Number of slots; 0 for null. */
KIV_EXPORT kiv_atom_long hashtab_getslotcount(kiv_hashtab *x);

/* ---- storing ---- */

/* hashtab_storeflags with flags 0. */
KIV_EXPORT kiv_err hashtab_store(kiv_hashtab *x, kiv_symbol *key, void *value);
/* A symbol or a number as the value (flags KIV_HT_NOTOBJ: never freed). */
KIV_EXPORT kiv_err hashtab_storesym(kiv_hashtab *x, kiv_symbol *key, kiv_symbol *value);
KIV_EXPORT kiv_err hashtab_storelong(kiv_hashtab *x, kiv_symbol *key, kiv_atom_long value);
/* Replaces the value of a present key in place (releasing the old one by the
   flags, never when it is the value stored again) or adds an entry. 0; -1 for
   a null table; -4 when memory fails. */
KIV_EXPORT kiv_err hashtab_storeflags(kiv_hashtab *x, kiv_symbol *key, void *value, kiv_atom_long flags);
/* As hashtab_store, but a present key only gets the new value: the old value
   is never released and the entry's flags stay. */
KIV_EXPORT kiv_err hashtab_store_safe(kiv_hashtab *x, kiv_symbol *key, void *value);

/* ---- looking up ---- */

/* 0 and the value, or -1 with *value null when absent or value is null. */
KIV_EXPORT kiv_err hashtab_lookup(kiv_hashtab *x, kiv_symbol *key, void **value);
KIV_EXPORT kiv_err hashtab_lookupsym(kiv_hashtab *x, kiv_symbol *key, kiv_symbol **value);
KIV_EXPORT kiv_err hashtab_lookuplong(kiv_hashtab *x, kiv_symbol *key, kiv_atom_long *value);
/* 0 with value and entry flags; -1 with both zeroed. */
KIV_EXPORT kiv_err hashtab_lookupflags(kiv_hashtab *x, kiv_symbol *key, void **value, kiv_atom_long *flags);
/* 0 and the entry object, -1 and null when absent. */
KIV_EXPORT kiv_err hashtab_lookupentry(kiv_hashtab *x, kiv_symbol *key, kiv_hashtab_entry **entry);

/* ---- removing ---- */

/* Removes the key's entry, releasing its value by the flags: 0, -1 when absent. */
KIV_EXPORT kiv_err hashtab_delete(kiv_hashtab *x, kiv_symbol *key);
/* Removes the key's entry, never releasing its value: 0, -1 when absent. */
KIV_EXPORT kiv_err hashtab_chuckkey(kiv_hashtab *x, kiv_symbol *key);
/* Removes every entry (values released by the flags): 0, -1 for null. */
KIV_EXPORT kiv_err hashtab_clear(kiv_hashtab *x);
/* Frees the table without releasing any value: 0, -1 for null. */
KIV_EXPORT kiv_err hashtab_chuck(kiv_hashtab *x);

/* ---- whole-table operations ---- */

/* Number of entries; 0 for null. */
KIV_EXPORT kiv_atom_long hashtab_getsize(kiv_hashtab *x);
/* The keys, slot by slot in store order. With *count 0 or *keys null a new
   array (freed with sysmem_freeptr) is made; otherwise the caller's array is
   filled up to *count. *count becomes the number written. 0. */
KIV_EXPORT kiv_err hashtab_getkeys(kiv_hashtab *x, kiv_atom_long *count, kiv_symbol ***keys);
/* fn(entry, arg) for every entry, slot by slot. 0. */
KIV_EXPORT kiv_err hashtab_funall(kiv_hashtab *x, kiv_linklist_fn fn, void *arg);
/* As hashtab_funall, the entries first sorted with cmpfn (given entries). 0. */
KIV_EXPORT kiv_err hashtab_funall_sorted(kiv_hashtab *x, kiv_linklist_fn fn, void *arg, kiv_linklist_cmpfn cmpfn);
/* fn(value, arg) for every value that is a live object. 0. */
KIV_EXPORT kiv_err hashtab_objfunall(kiv_hashtab *x, kiv_linklist_fn fn, void *arg);
/* Sends the message to every value that is a live object and may take messages. 0. */
KIV_EXPORT kiv_err hashtab_methodall_imp(kiv_hashtab *x, kiv_symbol *s, void *p1, void *p2, void *p3,
                                         void *p4, void *p5, void *p6, void *p7);
/* The same with up to 7 pointer-size arguments after the selector; from C the
   macro calls hashtab_methodall_pad, which passes the missing ones as null. */
KIV_EXPORT kiv_err hashtab_methodall(kiv_hashtab *x, kiv_symbol *s, ...);
KIV_EXPORT kiv_err hashtab_methodall_pad(kiv_hashtab *x, kiv_symbol *s, void *p1, void *p2, void *p3,
                                         void *p4, void *p5, void *p6, void *p7, ...);
#define hashtab_methodall(...) hashtab_methodall_pad(__VA_ARGS__, 0, 0, 0, 0, 0, 0, 0)
/* 0 and the first value (slot by slot) with fn(value, arg) non-zero; -1 when none. */
KIV_EXPORT kiv_err hashtab_findfirst(kiv_hashtab *x, void **value, kiv_linklist_fn fn, void *arg);
/* Appends every value to list (a new list with KIV_LL_NOFREE when null);
   returns the list, or the argument when the table is empty. */
KIV_EXPORT kiv_linklist *hashtab_tolinklist(kiv_hashtab *x, kiv_linklist *list);
/* Posts the slot statistics. */
KIV_EXPORT void hashtab_print(kiv_hashtab *x);

/* ---- flags and locking ---- */

/* The read-only setting of every slot list (see linklist_readonly). */
KIV_EXPORT void hashtab_readonly(kiv_hashtab *x, kiv_atom_long ro);
KIV_EXPORT void hashtab_flags(kiv_hashtab *x, kiv_atom_long flags);
KIV_EXPORT kiv_atom_long hashtab_getflags(kiv_hashtab *x);
/* Sets the flags of the key's entry: 0, -1 when absent. */
KIV_EXPORT kiv_err hashtab_keyflags(kiv_hashtab *x, kiv_symbol *key, kiv_atom_long flags);
/* The flags of the key's entry, 0 when absent. */
KIV_EXPORT kiv_atom_long hashtab_getkeyflags(kiv_hashtab *x, kiv_symbol *key);

KIV_END_DECLS

#endif
