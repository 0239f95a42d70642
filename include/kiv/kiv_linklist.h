/* Linked lists: the kernel's ordered container of object pointers.

   A list is a kernel object of the class "linklist" with a lock of its own.
   Its flags decide what removing an element does with the object in it:
   KIV_LL_NOFREE keeps it, KIV_LL_NOTOBJ keeps it and sends it no messages,
   KIV_LL_SYSMEM frees it with sysmem_freeptr; with none of these the list owns
   its objects and frees them with freeobject.

   Walks (funall, methodall, prune and the like) release the lock around each
   call, so the callee may change the same list. An element deleted during a
   walk is unlinked at once only when it is the element the only walk in
   progress is visiting; otherwise it is emptied, skipped and unlinked when the
   last walk ends. Indexes and counts are 0-based 32-bit numbers. */
#ifndef KIV_LINKLIST_H
#define KIV_LINKLIST_H

#include "kiv_types.h"

KIV_BEGIN_DECLS

typedef struct kiv_linklist kiv_linklist;
typedef struct kiv_linklist_element kiv_linklist_element;

/* Ownership flags of a list (bits 1 and 2 also as element flags). */
enum {
    KIV_LL_NOFREE = 1, /* the objects are not freed */
    KIV_LL_NOTOBJ = 2, /* not freed, and not objects: they receive no messages */
    KIV_LL_SYSMEM = 4  /* memory blocks, freed with sysmem_freeptr */
};

/* Called with an element's object and the caller's argument. */
typedef kiv_atom_long (*kiv_linklist_fn)(void *obj, void *arg);
/* Non-zero (low 32 bits) when a may stay before b. */
typedef kiv_atom_long (*kiv_linklist_cmpfn)(void *a, void *b);

/* ---- making and releasing ---- */

/* A new empty list locked by a critical section; null when memory fails. */
KIV_EXPORT kiv_linklist *linklist_new(void);
/* As linklist_new with lock kind 0 (critical section) or 1 (reader-writer lock). */
KIV_EXPORT kiv_linklist *linklist_new_lockkind(int kind);
/* Frees the list and its elements, never the objects. */
KIV_EXPORT void linklist_chuck(kiv_linklist *x);
/* Releases every element (objects by the flags) and empties the list. */
KIV_EXPORT void linklist_clear(kiv_linklist *x);

/* ---- adding ---- */

/* The new count, -1 when memory fails. Null objects are stored too. */
KIV_EXPORT kiv_int32 linklist_append(kiv_linklist *x, void *obj);
/* The index the object now stands at: before the element at index, at the
   front for a negative index, appended past the end; -1 on failure. */
KIV_EXPORT kiv_int32 linklist_insertindex(kiv_linklist *x, void *obj, kiv_int32 index);
/* Placed before the first element e with cmpfn(obj, e) non-zero, else at the
   end; the number of elements before it, -1 on failure. */
KIV_EXPORT kiv_int32 linklist_insert_sorted(kiv_linklist *x, void *obj, kiv_linklist_cmpfn cmpfn);
/* The new element, or null when existing is null or not in the list. */
KIV_EXPORT kiv_linklist_element *linklist_insertbeforeobjptr(kiv_linklist *x, void *obj, void *existing);
KIV_EXPORT kiv_linklist_element *linklist_insertafterobjptr(kiv_linklist *x, void *obj, void *existing);
/* Appends unless an element already holds obj. */
KIV_EXPORT void linklist_append_unique(kiv_linklist *x, void *obj);

/* ---- reading ---- */

/* Number of linked elements (read without the lock); 0 for null. */
KIV_EXPORT kiv_int32 linklist_getsize(kiv_linklist *x);
/* The object at the index, null outside the list. */
KIV_EXPORT void *linklist_getindex(kiv_linklist *x, kiv_int32 index);
/* Index of the first element holding obj; -1 when absent or obj is null. */
KIV_EXPORT kiv_int32 linklist_objptr2index(kiv_linklist *x, void *obj);
/* Copies the objects of the first limit elements; how many, -1 when array is
   null or the list empty. */
KIV_EXPORT kiv_int32 linklist_makearray(kiv_linklist *x, void **array, kiv_int32 limit);
/* The same into object atoms. */
KIV_EXPORT kiv_int32 linklist_toatoms(kiv_linklist *x, kiv_int32 n, kiv_atom *atoms);
/* *out: the object after (before) the one holding obj, or of the tail; null
   when there is none. Remembers the element, so stepping costs one step. 0. */
KIV_EXPORT kiv_err linklist_next(kiv_linklist *x, void *obj, void **out);
KIV_EXPORT kiv_err linklist_prev(kiv_linklist *x, void *obj, void **out);
KIV_EXPORT kiv_err linklist_last(kiv_linklist *x, void **out);
/* Index of the first non-null object with fn(obj, arg) non-zero, the object in
   *out; -1 and null when none. */
KIV_EXPORT kiv_int32 linklist_findfirst(kiv_linklist *x, void **out, kiv_linklist_fn fn, void *arg);
/* *out: a new list (flags 0, the caller's) of every matching object, or null. */
KIV_EXPORT void linklist_findall(kiv_linklist *x, kiv_linklist **out, kiv_linklist_fn fn, void *arg);
/* 1 when the pointers are equal: the test to find an object by pointer. */
KIV_EXPORT kiv_atom_long linklist_match(void *a, void *b);
KIV_EXPORT kiv_uint32 linklist_getflags(kiv_linklist *x);
KIV_EXPORT void linklist_flags(kiv_linklist *x, kiv_uint32 flags);
/* Flags of the element holding obj (0 when absent); set them (0). */
KIV_EXPORT kiv_uint32 linklist_getobjptrflags(kiv_linklist *x, void *obj);
KIV_EXPORT kiv_err linklist_objptrflags(kiv_linklist *x, void *obj, kiv_uint32 flags);
/* Number of walks in progress. */
KIV_EXPORT kiv_uint32 linklist_isiterating(kiv_linklist *x);
/* 1 when cmpfn(a, b) is non-zero for every pair of neighbours (and for an
   empty or null list), else 0. */
KIV_EXPORT kiv_atom_long linklist_isordered(kiv_linklist *x, kiv_linklist_cmpfn cmpfn);

/* ---- removing ---- */

/* The index when the element was unlinked, else -1 (absent, or only marked
   during a walk). deleteindex frees the object by the flags, chuckindex never. */
KIV_EXPORT kiv_int32 linklist_deleteindex(kiv_linklist *x, kiv_int32 index);
KIV_EXPORT kiv_int32 linklist_chuckindex(kiv_linklist *x, kiv_int32 index);
/* 0, or -1 when obj is not in the list. */
KIV_EXPORT kiv_err linklist_deleteobject(kiv_linklist *x, void *obj);
KIV_EXPORT kiv_err linklist_chuckobject(kiv_linklist *x, void *obj);
/* Removes an element of this list, never freeing its object: the new count,
   -1 when it was only marked during a walk or is not an element of the list. */
KIV_EXPORT kiv_int32 linklist_chuckptr(kiv_linklist *x, kiv_linklist_element *e);
/* Removes every element whose object makes fn non-zero; opts bit 1 keeps the
   objects, otherwise the flags decide. */
KIV_EXPORT void linklist_prune(kiv_linklist *x, kiv_linklist_fn fn, void *arg, kiv_uint32 opts);

/* ---- reordering ---- */

/* Exchanges the objects at two indexes (element flags stay in place). */
KIV_EXPORT void linklist_swap(kiv_linklist *x, kiv_int32 a, kiv_int32 b);
/* n > 0: the last n move to the front; n < 0: the first |n| move to the end. */
KIV_EXPORT void linklist_rotate(kiv_linklist *x, kiv_int32 n);
KIV_EXPORT void linklist_reverse(kiv_linklist *x);
KIV_EXPORT void linklist_shuffle(kiv_linklist *x);
/* Stable merge sort: a stays before b when cmpfn(a, b) is non-zero, so a
   comparison answering non-zero for equal keys keeps their order. */
KIV_EXPORT void linklist_sort(kiv_linklist *x, kiv_linklist_cmpfn cmpfn);
/* Moves obj's element directly before (after) target's; null when either is
   absent or they are equal. */
KIV_EXPORT kiv_linklist_element *linklist_movebeforeobjptr(kiv_linklist *x, void *obj, void *target);
KIV_EXPORT kiv_linklist_element *linklist_moveafterobjptr(kiv_linklist *x, void *obj, void *target);
/* The element holding old gets new (old is not freed); 0, -1 when absent. */
KIV_EXPORT kiv_err linklist_substitute(kiv_linklist *x, void *old_obj, void *new_obj);

/* ---- calling out ---- */

/* fn(obj, arg) for every non-null object; 0. */
KIV_EXPORT kiv_err linklist_funall(kiv_linklist *x, kiv_linklist_fn fn, void *arg);
/* As funall, stopping at the first non-zero result: 1 then, else 0. */
KIV_EXPORT kiv_atom_long linklist_funall_break(kiv_linklist *x, kiv_linklist_fn fn, void *arg);
/* fn's result for the object at the index, 0 when there is none. */
KIV_EXPORT kiv_atom_long linklist_funindex(kiv_linklist *x, kiv_int32 index, kiv_linklist_fn fn, void *arg);
/* Sends the message (object_method_imp) to every non-null object, unless the
   flags have KIV_LL_NOTOBJ or KIV_LL_SYSMEM. */
KIV_EXPORT void linklist_methodall_imp(kiv_linklist *x, kiv_symbol *s, void *p1, void *p2, void *p3,
                                       void *p4, void *p5, void *p6, void *p7, void *p8);
/* The same with up to 8 pointer-size arguments after the selector; from C the
   macro calls linklist_methodall_pad, which passes the missing ones as null. */
KIV_EXPORT void linklist_methodall(kiv_linklist *x, kiv_symbol *s, ...);
KIV_EXPORT void linklist_methodall_pad(kiv_linklist *x, kiv_symbol *s, void *p1, void *p2, void *p3,
                                       void *p4, void *p5, void *p6, void *p7, void *p8, ...);
#define linklist_methodall(...) linklist_methodall_pad(__VA_ARGS__, 0, 0, 0, 0, 0, 0, 0, 0)
/* The method's result for the object at the index; 0 when there is none or
   the flags say the objects take no messages. */
KIV_EXPORT void *linklist_methodindex_imp(kiv_linklist *x, kiv_int32 index, kiv_symbol *s, void *p1,
                                          void *p2, void *p3, void *p4, void *p5, void *p6, void *p7,
                                          void *p8);
KIV_EXPORT void *linklist_methodindex(kiv_linklist *x, kiv_int32 index, kiv_symbol *s, ...);
KIV_EXPORT void *linklist_methodindex_pad(kiv_linklist *x, kiv_int32 index, kiv_symbol *s, void *p1,
                                          void *p2, void *p3, void *p4, void *p5, void *p6, void *p7,
                                          void *p8, ...);
#define linklist_methodindex(...) linklist_methodindex_pad(__VA_ARGS__, 0, 0, 0, 0, 0, 0, 0, 0)

/* ---- locking ---- */

/* Non-zero: the list stops locking (one thread, or an outside lock, uses it).
   Switching is done under the lock and may happen on any thread; switching
   off makes the lock when the list has none. */
KIV_EXPORT void linklist_readonly(kiv_linklist *x, kiv_uint32 ro);

KIV_END_DECLS

#endif
