/* Attributes: named, typed values of classes and objects, read and written
   by name. Every attribute is itself a kernel object (classes "attribute",
   "attribute_threadspecific", "attr_offset", "attr_offset_array"); filters
   ("attr_filter_clip", "attr_filter_proc") may change values on their way in
   or out. Value types are symbols: "char" (8 bits), "long" and "int32"
   (32 bits), "atom_long" (64 bits), "float32", "float64", "symbol",
   "object", "pointer", "atom" and "filepath" (16 bits, offset attributes
   only).

   Getters follow the output convention of atom lists: with *ac 0 or *av null
   they allocate the list (sysmem_newptr) and the caller frees it; otherwise
   they fill at most *ac atoms. Every write through object_attr_setvalueof
   that reaches a setter marks the attribute modified and notifies the
   object's clients with "attr_modified", whatever the setter answered. */
#ifndef KIV_ATTR_H
#define KIV_ATTR_H

#include "kiv_class.h"

/* Declares the C calls that create attributes, attach them to a class, an object or another
   attribute, and then read or write their values. A constructor returns an untyped pointer, which
   goes to class_addattr, object_addattr or one of the calls that hang it on another attribute.
   After that, callers name the owner and a symbol rather than the attribute pointer. Values travel
   between callers, accessors and filters as atom lists, and typed calls cover single values and
   plain C arrays. The accessors, filters and flags of an attribute sit together in the kiv_attr
   record. */
KIV_BEGIN_DECLS

struct kiv_binbuf;
/* Declared at file scope because in C a struct tag first seen inside a parameter list belongs to
   that prototype alone, and callers would then get incompatible pointer types. Only pointers are
   passed, so the definition is not needed. */
struct kiv_dictionary;

/* Count and list are both in and out, so a getter must look at what they hold before it writes.
   With *ac 0 or *av null it allocates; with *ac 4 and *av set it may store 4 atoms at most. */
typedef kiv_err (*kiv_attr_getter)(void *x, void *attr, kiv_atom_long *ac, kiv_atom **av);
/* Unlike a getter, a setter takes the count and the list by value, so it cannot hand a new list
   back to its caller. */
typedef kiv_err (*kiv_attr_setter)(void *x, void *attr, kiv_atom_long ac, kiv_atom *av);
/* The count comes by value and the atoms by a writable pointer: a filter can change the values in
   place but not how many there are. A list of 3 atoms is still 3 atoms long afterwards. */
typedef kiv_err (*kiv_attr_filterproc)(void *x, void *attr, kiv_atom_long ac, kiv_atom *av);

/* Flags word. */
enum {
    /* Each constant is a single bit, so they combine with OR. The set bit is the get bit shifted
       left by 1 for the opaque pairs (0x100 and 0x200) and by 8 for the defer and usurp groups
       (0x10000 and 0x1000000). */
    KIV_ATTR_GET_OPAQUE = 0x1,
    KIV_ATTR_SET_OPAQUE = 0x2,
    KIV_ATTR_GET_OPAQUE_USER = 0x100,
    KIV_ATTR_SET_OPAQUE_USER = 0x200,
    KIV_ATTR_GET_DEFER = 0x10000,
    KIV_ATTR_GET_USURP = 0x20000,
    KIV_ATTR_GET_DEFER_LOW = 0x40000,
    KIV_ATTR_GET_USURP_LOW = 0x80000,
    KIV_ATTR_SET_DEFER = 0x1000000,
    KIV_ATTR_SET_USURP = 0x2000000,
    KIV_ATTR_SET_DEFER_LOW = 0x4000000,
    KIV_ATTR_SET_USURP_LOW = 0x8000000,
    KIV_ATTR_IS_JBOXATTR = 0x10000000,
    /* This state bit shares the word with the access and scheduling bits, so code that changes it
       has to mask it in or out; a plain assignment would wipe the other flags. */
    KIV_ATTR_DIRTY = 0x20000000
};

/* The record every attribute object starts with. */
typedef struct kiv_attr {
    /* Must stay the first member: a pointer to the record is then also a pointer to its
       kiv_object, which lets an attribute be handled as a kernel object. */
    kiv_object ob;
    kiv_symbol *name;
    kiv_symbol *type;
    /* 32 bits wide, while the constructors take flags as kiv_atom_long; bits above 31 have no
       place here. */
    kiv_uint32 flags;
    /* Held as a generic kiv_method, so it has to be cast back to the accessor's real signature
       before the call. A getter expects pointers to the count and list where a setter expects the
       values themselves, and the compiler cannot catch a mix-up. */
    kiv_method get;
    kiv_method set;
    void *filterget;
    void *filterset;
} kiv_attr;

/* ---- making attributes ---- */

KIV_EXPORT void *attribute_new(const char *name, kiv_symbol *type, kiv_atom_long flags, kiv_method get, kiv_method set);
/* The type symbol decides how many bytes are accessed at the offset, so it must match the C field.
   A 32-bit field goes with "long" or "int32"; declared as "atom_long" it would be accessed as 8
   bytes and reach into the field after it. */
KIV_EXPORT void *attr_offset_new(const char *name, kiv_symbol *type, kiv_atom_long flags, kiv_method get,
                                 kiv_method set, kiv_uint32 offset);
/* Size comes before flags here, and countoffset before offset. Each pair has one integer type, so
   swapped arguments compile without a warning. The array needs room for size elements: 4 values of
   "float32" take 16 bytes. */
KIV_EXPORT void *attr_offset_array_new(const char *name, kiv_symbol *type, kiv_atom_long size, kiv_atom_long flags,
                                       kiv_method get, kiv_method set, kiv_uint32 countoffset, kiv_uint32 offset);
KIV_EXPORT void *attribute_threadspecific_new(const char *name, kiv_symbol *type, kiv_atom_long flags,
                                              kiv_method get, kiv_method set);
/* Takes no bounds, so a filter made this way still has to be given them. The attr_addfilter calls
   with clip in their name take the attribute and the bounds together. */
KIV_EXPORT void *attr_filter_clip_new(void);
KIV_EXPORT void *attr_filter_proc_new(kiv_method proc);
KIV_EXPORT void *attribute_new_atoms(const char *name, kiv_symbol *type, kiv_atom_long flags, kiv_atom_long ac,
                                     kiv_atom *av);
KIV_EXPORT void *attribute_new_parse(const char *name, kiv_symbol *type, kiv_atom_long flags, const char *text);
/* The arguments after fmt are not converted to what the format expects. The C promotions turn
   float into double and char or short into int, but an int is not widened to kiv_atom_long, so
   64-bit values need a cast at the call. */
KIV_EXPORT void *attribute_new_format(const char *name, kiv_symbol *type, kiv_atom_long flags, const char *fmt, ...);
KIV_EXPORT void *attribute_new_objval(const char *name, kiv_symbol *type, kiv_atom_long flags, void *obj);
KIV_EXPORT void *attribute_new_attrval(const char *name, kiv_symbol *type, kiv_atom_long flags, kiv_symbol *attrname,
                                       void *obj);
KIV_EXPORT void *attribute_new_binbuf(const char *name, kiv_symbol *type, kiv_atom_long flags, struct kiv_binbuf *b);
/* Bytes per value of a type; 0 (with a post) for an unknown type. */
KIV_EXPORT kiv_atom_long attribute_type_size(kiv_symbol *type);
/* The attribute comes first and the object second, the reverse of the accessor signatures. Both
   are void pointers, so the wrong order compiles. */
KIV_EXPORT kiv_err attribute_gettext(void *attr, void *x, kiv_atom_long *size, char **text, kiv_atom_long atomlimit,
                                     kiv_atom_long charlimit, kiv_atom_long flags);
KIV_EXPORT kiv_err attribute_getformat(void *attr, kiv_atom_long *ac, kiv_atom **av);

/* ---- class attributes ---- */

KIV_EXPORT kiv_err class_addattr(kiv_class *c, void *attr);
KIV_EXPORT void *class_attr_get(kiv_class *c, kiv_symbol *name);
KIV_EXPORT kiv_err class_addattr_atoms(kiv_class *c, const char *name, kiv_symbol *type, kiv_atom_long flags,
                                       kiv_atom_long ac, kiv_atom *av);
KIV_EXPORT kiv_err class_addattr_parse(kiv_class *c, const char *name, kiv_symbol *type, kiv_atom_long flags,
                                       const char *text);
KIV_EXPORT kiv_err class_addattr_format(kiv_class *c, const char *name, kiv_symbol *type, kiv_atom_long flags,
                                        const char *fmt, ...);
/* The owning attribute is named by a C string here, while object_attr_addattr takes a symbol for
   the same purpose. The lookup calls for attributes of attributes take symbols for both names. */
KIV_EXPORT kiv_err class_attr_addattr(kiv_class *c, const char *attrname, void *attr);
KIV_EXPORT kiv_err class_attr_addattr_atoms(kiv_class *c, const char *attrname, const char *name, kiv_symbol *type,
                                            kiv_atom_long flags, kiv_atom_long ac, kiv_atom *av);
KIV_EXPORT kiv_err class_attr_addattr_parse(kiv_class *c, const char *attrname, const char *name, kiv_symbol *type,
                                            kiv_atom_long flags, const char *text);
KIV_EXPORT kiv_err class_attr_addattr_format(kiv_class *c, const char *attrname, const char *name, kiv_symbol *type,
                                             kiv_atom_long flags, const char *fmt, ...);
KIV_EXPORT void *class_attr_attr_get(kiv_class *c, kiv_symbol *attrname, kiv_symbol *name);
KIV_EXPORT kiv_err class_attr_attr_getvalueof(kiv_class *c, kiv_symbol *attrname, kiv_symbol *name, kiv_atom_long *ac,
                                              kiv_atom **av);
KIV_EXPORT kiv_err class_attr_attr_setvalueof(kiv_class *c, kiv_symbol *attrname, kiv_symbol *name, kiv_atom_long ac,
                                              kiv_atom *av);
KIV_EXPORT kiv_err object_attrhash_apply(void *x, struct kiv_hashtab *table);

/* ---- filters ---- */

KIV_EXPORT kiv_err attr_addfilterset_clip(void *attr, double min, double max, kiv_atom_long usemin, kiv_atom_long usemax);
KIV_EXPORT kiv_err attr_addfilterget_clip(void *attr, double min, double max, kiv_atom_long usemin, kiv_atom_long usemax);
/* The scale stands before the bounds. All three are doubles, so a call changed from the plain clip
   form needs its arguments put in order by hand. */
KIV_EXPORT kiv_err attr_addfilterset_clip_scale(void *attr, double scale, double min, double max, kiv_atom_long usemin,
                                                kiv_atom_long usemax);
KIV_EXPORT kiv_err attr_addfilterget_clip_scale(void *attr, double scale, double min, double max, kiv_atom_long usemin,
                                                kiv_atom_long usemax);
KIV_EXPORT kiv_err attr_addfilter_clip(void *attr, double min, double max, kiv_atom_long usemin, kiv_atom_long usemax);
KIV_EXPORT kiv_err attr_addfilter_clip_scale(void *attr, double scale, double min, double max, kiv_atom_long usemin,
                                             kiv_atom_long usemax);
KIV_EXPORT kiv_err attr_addfilterset_proc(void *attr, kiv_method proc);
KIV_EXPORT kiv_err attr_addfilterget_proc(void *attr, kiv_method proc);

/* ---- object attributes ---- */

KIV_EXPORT void *object_attr_get(void *x, kiv_symbol *name);
/* The result is a data pointer and must be cast to the method's exact function type before it is
   called. */
KIV_EXPORT void *object_method_cached(void *x, kiv_symbol *name);
KIV_EXPORT kiv_err object_attr_getnames(void *x, kiv_atom_long *count, kiv_symbol ***names);
KIV_EXPORT kiv_atom_long object_attr_usercanget(void *x, kiv_symbol *name);
KIV_EXPORT kiv_atom_long object_attr_usercanset(void *x, kiv_symbol *name);

/* The list is not const, and filters may change values on their way in, so pass a copy when the
   atoms are needed unchanged afterwards. */
KIV_EXPORT kiv_err object_attr_setvalueof(void *x, kiv_symbol *name, kiv_atom_long ac, kiv_atom *av);
/* Set *ac and *av before each call, since stale values read as a caller's array. If a first call
   allocates 2 atoms and the same variables are passed again, the second call fills that block with
   at most 2 atoms, even if the value now has 5. Free the list and reset both to 0 and null in
   between. */
KIV_EXPORT kiv_err object_attr_getvalueof(void *x, kiv_symbol *name, kiv_atom_long *ac, kiv_atom **av);

KIV_EXPORT kiv_err object_attr_setlong(void *x, kiv_symbol *name, kiv_atom_long v);
KIV_EXPORT kiv_err object_attr_setfloat(void *x, kiv_symbol *name, double v);
KIV_EXPORT kiv_err object_attr_setsym(void *x, kiv_symbol *name, kiv_symbol *v);
KIV_EXPORT kiv_err object_attr_setobj(void *x, kiv_symbol *name, void *v);
/* The argument is converted to 0..255 before the call, so 300 arrives as 44 with no error. */
KIV_EXPORT kiv_err object_attr_setchar(void *x, kiv_symbol *name, unsigned char v);
/* The single-value getters return the value itself and have no error result, so a 0 or null may be
   a real value or a failure. Use object_attr_getvalueof where the difference matters. */
KIV_EXPORT kiv_atom_long object_attr_getlong(void *x, kiv_symbol *name);
KIV_EXPORT double object_attr_getfloat(void *x, kiv_symbol *name);
KIV_EXPORT kiv_symbol *object_attr_getsym(void *x, kiv_symbol *name);
KIV_EXPORT void *object_attr_getobj(void *x, kiv_symbol *name);
KIV_EXPORT unsigned char object_attr_getchar(void *x, kiv_symbol *name);

/* Elements are kiv_atom_long, not C long. On platforms where long is 32 bits, casting a long array
   to this type would read two elements as one and run past the end. */
KIV_EXPORT kiv_err object_attr_setlong_array(void *x, kiv_symbol *name, kiv_atom_long n, const kiv_atom_long *v);
KIV_EXPORT kiv_err object_attr_setchar_array(void *x, kiv_symbol *name, kiv_atom_long n, const unsigned char *v);
KIV_EXPORT kiv_err object_attr_setfloat_array(void *x, kiv_symbol *name, kiv_atom_long n, const float *v);
KIV_EXPORT kiv_err object_attr_setdouble_array(void *x, kiv_symbol *name, kiv_atom_long n, const double *v);
KIV_EXPORT kiv_err object_attr_setsym_array(void *x, kiv_symbol *name, kiv_atom_long n, kiv_symbol **v);
/* The caller provides the storage, as a single pointer cannot return a new block. The limit counts
   elements, not bytes. */
KIV_EXPORT kiv_atom_long object_attr_getlong_array(void *x, kiv_symbol *name, kiv_atom_long limit, kiv_atom_long *v);
KIV_EXPORT kiv_atom_long object_attr_getchar_array(void *x, kiv_symbol *name, kiv_atom_long limit, unsigned char *v);
KIV_EXPORT kiv_atom_long object_attr_getfloat_array(void *x, kiv_symbol *name, kiv_atom_long limit, float *v);
KIV_EXPORT kiv_atom_long object_attr_getdouble_array(void *x, kiv_symbol *name, kiv_atom_long limit, double *v);
KIV_EXPORT kiv_atom_long object_attr_getsym_array(void *x, kiv_symbol *name, kiv_atom_long limit, kiv_symbol **v);

KIV_EXPORT kiv_err object_attr_setparse(void *x, kiv_symbol *name, const char *text);
KIV_EXPORT kiv_err object_attr_setformat(void *x, kiv_symbol *name, const char *fmt, ...);
KIV_EXPORT kiv_err object_attr_setobjval(void *x, kiv_symbol *name, void *source);
/* The second symbol names the attribute on source, the first the one on x. Both have the same
   type, so exchanging them compiles and addresses the wrong attributes. */
KIV_EXPORT kiv_err object_attr_setattrval(void *x, kiv_symbol *name, kiv_symbol *attrname, void *source);
KIV_EXPORT kiv_err object_attr_setbinbuf(void *x, kiv_symbol *name, struct kiv_binbuf *b);
KIV_EXPORT kiv_err object_attr_touch(void *x, kiv_symbol *name);
KIV_EXPORT kiv_err object_attr_touch_parse(void *x, const char *text);

KIV_EXPORT kiv_err object_addattr(void *x, void *attr);
KIV_EXPORT kiv_err object_chuckattr(void *x, kiv_symbol *name);
KIV_EXPORT kiv_err object_deleteattr(void *x, kiv_symbol *name);
KIV_EXPORT kiv_err object_addattr_atoms(void *x, const char *name, kiv_symbol *type, kiv_atom_long flags,
                                        kiv_atom_long ac, kiv_atom *av);
KIV_EXPORT kiv_err object_addattr_parse(void *x, const char *name, kiv_symbol *type, kiv_atom_long flags,
                                        const char *text);
KIV_EXPORT kiv_err object_addattr_format(void *x, const char *name, kiv_symbol *type, kiv_atom_long flags,
                                         const char *fmt, ...);
KIV_EXPORT kiv_err object_attr_enforcelocal(void *x, kiv_symbol *name);
/* Freezes (state 1) or thaws the attribute: its value now is what saving writes. */
KIV_EXPORT kiv_err object_attr_freeze(void *x, kiv_symbol *name, kiv_atom_long state);
KIV_EXPORT kiv_err object_attr_addattr(void *x, kiv_symbol *attrname, void *attr);
KIV_EXPORT kiv_err object_attr_addattr_atoms(void *x, const char *attrname, const char *name, kiv_symbol *type,
                                             kiv_atom_long flags, kiv_atom_long ac, kiv_atom *av);
KIV_EXPORT kiv_err object_attr_addattr_parse(void *x, const char *attrname, const char *name, kiv_symbol *type,
                                             kiv_atom_long flags, const char *text);
KIV_EXPORT kiv_err object_attr_addattr_format(void *x, const char *attrname, const char *name, kiv_symbol *type,
                                              kiv_atom_long flags, const char *fmt, ...);
KIV_EXPORT void *object_attr_attr_get(void *x, kiv_symbol *attrname, kiv_symbol *name);
KIV_EXPORT kiv_err object_attr_attr_getvalueof(void *x, kiv_symbol *attrname, kiv_symbol *name, kiv_atom_long *ac,
                                               kiv_atom **av);
KIV_EXPORT kiv_err object_attr_attr_setvalueof(void *x, kiv_symbol *attrname, kiv_symbol *name, kiv_atom_long ac,
                                               kiv_atom *av);

KIV_EXPORT kiv_err object_attr_setdisabled(void *x, kiv_symbol *name, kiv_atom_long state);
KIV_EXPORT kiv_atom_long object_attr_getdisabled(void *x, kiv_symbol *name);
KIV_EXPORT kiv_atom_long object_attr_getdirty(void *x, kiv_symbol *name);
KIV_EXPORT void object_attr_cleardirty_all(void *x);
KIV_EXPORT kiv_err object_attr_lock(void *x, kiv_symbol *name);
KIV_EXPORT kiv_err object_attr_unlock(void *x, kiv_symbol *name);

/* Messages named after attributes: the accessor, the attribute and whether it reads. */
KIV_EXPORT kiv_method class_attr_method(kiv_class *c, kiv_symbol *s, void **attr, kiv_atom_long *isget);
/* The accessor comes back untyped, and *isget tells which signature to call it with:
   kiv_attr_getter when it reads, kiv_attr_setter otherwise. */
KIV_EXPORT kiv_method object_attr_method(void *x, kiv_symbol *s, void **attr, kiv_atom_long *isget);
KIV_EXPORT void object_attr_getdump(void *x, kiv_symbol *s, kiv_atom_long ac, kiv_atom *av);

/* @-argument groups and dictionaries. */
KIV_EXPORT short attr_args_offset(short ac, kiv_atom *av);
/* The count is a short, so a longer list must be split or refused before the call. Where short has
   16 bits, a count of 40000 would typically arrive as -25536. */
KIV_EXPORT void attr_args_process(void *x, short ac, kiv_atom *av);
KIV_EXPORT void attr_args_dictionary(struct kiv_dictionary *d, short ac, kiv_atom *av);
KIV_EXPORT void attr_dictionary_process(void *x, struct kiv_dictionary *d);
KIV_EXPORT kiv_err attr_dictionary_check(void *x, struct kiv_dictionary *d);

/* Has the parameters of kiv_attr_setter, so it can serve as the set accessor of an attribute once
   cast to kiv_method. The two obsolete accessors below match the getter and setter types in the
   same way. */
KIV_EXPORT kiv_err attr_typedfun_set(void *x, void *attr, kiv_atom_long ac, kiv_atom *av);
KIV_EXPORT kiv_err object_attr_obsolete_getter(void *x, void *attr, kiv_atom_long *ac, kiv_atom **av);
KIV_EXPORT kiv_err object_attr_obsolete_setter(void *x, void *attr, kiv_atom_long ac, kiv_atom *av);

KIV_END_DECLS

#endif
