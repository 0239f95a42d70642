/* Kernel objects: the object header, allocation, creation, validity, freeing
   and message dispatch.

   Every kernel object begins with struct kiv_object. Its first word points at
   entry 1 of its class's method list: the class record is the first word of
   entry 0 (three words before), and the method list's header magic ("obex",
   or "TRQ!" for objects of the outside video library) is one word before.
   The layout of this header is part of the binary interface of externals and
   never changes. */
#ifndef KIV_OBJECT_H
#define KIV_OBJECT_H

#include "kiv_types.h"

KIV_BEGIN_DECLS

struct kiv_messlist;
struct kiv_class;
struct kiv_inlet;
struct kiv_outlet;

/* The magic word of a live object; freeing clears it. */
#define KIV_OBJECT_MAGIC ((kiv_ptr_int)0x68CEBD9B)

/* Header magic of a method list ("obex" and "TRQ!" as four-character constants). */
#define KIV_MESSLIST_MAGIC_OBEX ((kiv_ptr_int)0x6F626578)
#define KIV_MESSLIST_MAGIC_TRQ ((kiv_ptr_int)0x54525121)

/* The object header. Classes with the short-header byte set have only the
   first two words (KIV_OBJECT_SHORT_HEADER_SIZE); all others have all four. */
struct kiv_object {
    struct kiv_messlist *o_messlist; /* entry 1 of the class's method list */
    kiv_ptr_int o_magic;             /* KIV_OBJECT_MAGIC while alive */
    struct kiv_inlet *o_inlet;       /* head of the inlet chain (absent in short headers) */
    struct kiv_outlet *o_outlet;     /* head of the outlet chain (absent in short headers) */
};

#define KIV_OBJECT_HEADER_SIZE ((kiv_atom_long)sizeof(struct kiv_object))
#define KIV_OBJECT_SHORT_HEADER_SIZE ((kiv_atom_long)(2 * sizeof(void *)))

/* ---- allocation, creation and freeing ---- */

/* A new zeroed instance of the class (header written), or null for a null
   class or when memory fails. Every constructor calls this first. */
KIV_EXPORT void *object_alloc(struct kiv_class *c);

/* Makes an object of the named class in the name space (null for "nobox"),
   loading its external when needed; the constructor gets up to 8 pointer-size
   arguments. Null when there is no class or no constructor. */
KIV_EXPORT void *object_new_imp(kiv_symbol *name_space, kiv_symbol *classname, void *p1, void *p2,
                                void *p3, void *p4, void *p5, void *p6, void *p7, void *p8);
/* The same with up to 8 pointer-size arguments after the class name. The
   exported function always takes eight words; from C the macro below calls
   object_new_pad instead, which passes the missing ones as null. */
KIV_EXPORT void *object_new(kiv_symbol *name_space, kiv_symbol *classname, ...);
KIV_EXPORT void *object_new_pad(kiv_symbol *name_space, kiv_symbol *classname, void *p1, void *p2,
                                void *p3, void *p4, void *p5, void *p6, void *p7, void *p8, ...);
#define object_new(...) object_new_pad(__VA_ARGS__, 0, 0, 0, 0, 0, 0, 0, 0)

/* Frees the object (running its class's free functions): 0, or -2 when the
   object or its method-list pointer is null. */
KIV_EXPORT kiv_err object_free(void *x);
/* Frees any kernel object, whatever interface made it; a pointer that is not a
   live object is refused with a post and left alone. */
KIV_EXPORT void freeobject(void *x);

/* ---- validity ---- */

/* 1 when x is null, not a live object, or its magic differs; else 0. Never
   reads memory that is not a live object, so a garbage or freed pointer is
   safe to ask about. */
KIV_EXPORT int object_isnogood(void *x);
/* The serial number of a live object (unique for the process's life), or 0
   when x is not a live object. Records that keep an object pointer keep its
   serial beside it and ask object_islive later. */
KIV_EXPORT uint64_t object_serial(void *x);
/* 1 when x is still the live object that had this serial; 0 otherwise (freed,
   never an object, or a new object at the same address). */
KIV_EXPORT int object_islive(void *x, uint64_t serial);
/* Enters an object not made by object_alloc (static objects, pseudo-objects,
   objects of the legacy interface) into the live-object registry; returns its
   serial. object_live_leave removes it again (freeobject does this). */
KIV_EXPORT uint64_t object_live_enter(void *x);
KIV_EXPORT void object_live_leave(void *x);

/* ---- accessors ---- */

/* The class record, or null for a null or invalid object. */
KIV_EXPORT struct kiv_class *object_class(void *x);
/* The class name symbol; the empty symbol for a null, invalid or class-less object. */
KIV_EXPORT kiv_symbol *object_classname(void *x);
/* 1 when name is non-null and equals x's class name. */
KIV_EXPORT int object_classname_compare(void *x, kiv_symbol *name);
/* The name space of x's class, else the empty symbol. */
KIV_EXPORT kiv_symbol *object_namespace(void *x);
/* Does nothing (kept for old callers). */
KIV_EXPORT void object_method_obsolete(void *x, kiv_symbol *s, void *rv);

/* ---- dispatch ---- */

/* Sends a typed message: finds the method, checks and converts the atoms by
   its argument codes, calls it. The method's result, or 0 when nothing ran. */
KIV_EXPORT void *typedmess(void *x, kiv_symbol *s, kiv_atom_long ac, kiv_atom *av);
/* Typed message with a result atom (for gimmeback methods). A null selector
   takes a first symbol atom as the selector, else "list". 0 on a call, -1 when
   nothing could be called. */
KIV_EXPORT kiv_err object_method_typed(void *x, kiv_symbol *s, kiv_atom_long ac, kiv_atom *av,
                                       kiv_atom *rv);
/* As object_method_typed with the method entry already found. */
KIV_EXPORT kiv_err object_method_typedfun(void *x, struct kiv_messlist *m, kiv_symbol *s,
                                          kiv_atom_long ac, kiv_atom *av, kiv_atom *rv);

/* Direct call with 8 pointer-size arguments passed as they are; the method's
   result or 0. */
KIV_EXPORT void *object_method_imp(void *x, kiv_symbol *s, void *p1, void *p2, void *p3, void *p4,
                                   void *p5, void *p6, void *p7, void *p8);
/* The same with up to 8 pointer-size arguments after the selector (exported
   for the usual calling form; from C the macro calls object_method_pad, which
   passes the missing ones as null). */
KIV_EXPORT void *object_method(void *x, kiv_symbol *s, ...);
KIV_EXPORT void *object_method_pad(void *x, kiv_symbol *s, void *p1, void *p2, void *p3, void *p4,
                                   void *p5, void *p6, void *p7, void *p8, ...);
#define object_method(...) object_method_pad(__VA_ARGS__, 0, 0, 0, 0, 0, 0, 0, 0)

/* The method of a selector. Invalid objects post "... corrupt object" and give
   nullfn. A missing method: getfn posts "doesn't understand" and gives nullfn,
   egetfn gives nullfn silently, zgetfn gives null. */
KIV_EXPORT kiv_method getfn(void *x, kiv_symbol *s);
KIV_EXPORT kiv_method egetfn(void *x, kiv_symbol *s);
KIV_EXPORT kiv_method zgetfn(void *x, kiv_symbol *s);
/* Never null for a non-null object: method_false when nothing is found. */
KIV_EXPORT kiv_method object_getmethod(void *x, kiv_symbol *s);
/* The method entry of a selector ("nonmethod" for null or invalid objects). */
KIV_EXPORT struct kiv_messlist *object_mess(void *x, kiv_symbol *s);
/* For callers that call repeatedly: the function and the object to call it on. */
KIV_EXPORT kiv_method object_method_direct_getmethod(void *x, kiv_symbol *s);
KIV_EXPORT void *object_method_direct_getobject(void *x, kiv_symbol *s);

/* Trivial methods: method_true returns 1, method_false and nullfn return 0. */
KIV_EXPORT void *method_true(void *x);
KIV_EXPORT void *method_false(void *x);
KIV_EXPORT void *nullfn(void);

KIV_END_DECLS

#endif
