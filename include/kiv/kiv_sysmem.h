/* Kernel memory: tagged blocks and growable handles. Every call is thread-safe. */
#ifndef KIV_SYSMEM_H
#define KIV_SYSMEM_H

#include "kiv_types.h"

KIV_BEGIN_DECLS

/* A new block of size bytes (16-byte aligned), or null for size 0. When memory runs
   out (or the size is negative or absurd) posts "sysmem_newptr: unable to allocate
   block of size %d!" through cpost and returns null. */
KIV_EXPORT void *sysmem_newptr(kiv_atom_long size);
/* As sysmem_newptr, the bytes zeroed. */
KIV_EXPORT void *sysmem_newptrclear(kiv_atom_long size);
/* A block of the new size holding the old contents up to the smaller size; it may
   move, the old block is then released. A null ptr makes a new block. Null when the
   block cannot be had (the old block is then kept). A size of 0 keeps an empty block. */
KIV_EXPORT void *sysmem_resizeptr(void *ptr, kiv_atom_long newsize);
/* As sysmem_resizeptr, the added bytes zeroed. */
KIV_EXPORT void *sysmem_resizeptrclear(void *ptr, kiv_atom_long newsize);
/* The size of a live block; 0 for null or a pointer that is no live block. */
KIV_EXPORT kiv_atom_long sysmem_ptrsize(void *ptr);
/* Frees a block of these calls; null is ignored. A pointer that is no live block
   (forged, foreign, already freed) is refused with "sysmem_freeptr: trying to free
   bad ptr %p" through cpost, and nothing is read or freed. */
KIV_EXPORT void sysmem_freeptr(void *ptr);
/* Copies bytes (the areas may overlap). */
KIV_EXPORT void sysmem_copyptr(const void *src, void *dst, kiv_atom_long bytes);
/* Number of live blocks (for diagnostics and tests). */
KIV_EXPORT kiv_atom_long sysmem_blockcount(void);

/* A growable byte or text buffer. capacity is at least 16; flags bit 128 is the lock. */
typedef struct kiv_handle_rec {
    char *data;
    kiv_atom_long size;
    kiv_atom_long capacity;
    kiv_atom_long flags;
} kiv_handle_rec;
typedef kiv_handle_rec *kiv_handle;

enum { KIV_HANDLE_LOCKED = 128 };

/* A handle of size bytes (capacity max(size, 16)), or null. */
KIV_EXPORT kiv_handle sysmem_newhandle(kiv_atom_long size);
KIV_EXPORT kiv_handle sysmem_newhandleclear(kiv_atom_long size);
/* Sets the used size, doubling the capacity as needed and keeping the contents.
   0, -2 for a null handle or negative size, -4 when memory runs out. */
KIV_EXPORT kiv_err sysmem_resizehandle(kiv_handle h, kiv_atom_long size);
/* The used size; 0 for null. */
KIV_EXPORT kiv_atom_long sysmem_handlesize(kiv_handle h);
/* Frees the data and the record; null is ignored. */
KIV_EXPORT void sysmem_freehandle(kiv_handle h);
/* Makes the data end with a 0 byte, adding one (counted in the size) when it does not. */
KIV_EXPORT kiv_err sysmem_nullterminatehandle(kiv_handle h);
/* Appends size bytes at p to the handle. */
KIV_EXPORT kiv_err sysmem_ptrandhand(const void *p, kiv_handle h, kiv_atom_long size);
/* Sets (lock non-zero) or clears the lock flag; returns the previous state. */
KIV_EXPORT int sysmem_lockhandle(kiv_handle h, int lock);

KIV_END_DECLS

#endif
