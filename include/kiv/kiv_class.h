/* Classes: the class record, method lists, method objects, subclassing and
   the class registry.

   A class is built once by its class-init (class_new, then class_addmethod)
   and registered under a name space ("box" for patcher-box classes, "nobox"
   for everything else) with class_register. After registration its method
   list and tables are only read. The layouts of kiv_messlist and kiv_class
   are part of the binary interface of externals. */
#ifndef KIV_CLASS_H
#define KIV_CLASS_H

#include "kiv_object.h"

KIV_BEGIN_DECLS

struct kiv_hashtab;
struct kiv_methodtable;     /* kernel-private: method objects by selector */
struct kiv_class_kernel;    /* kernel-private per-class record */

/* Most argument codes an entry holds (the legacy interface may fill all 8
   with no 0 terminator; every walk stops after 8). */
#define KIV_MSG_MAXARGS 8

/* One method-list entry: selector, function, argument-type codes (0-terminated
   unless all 8 are used). Entry 0 of a class's list is its header: the class
   record in the first word, zero in the second, and the four-character
   constant "obex" in the code bytes. The list ends with a null selector. */
typedef struct kiv_messlist {
    kiv_symbol *m_sym;
    kiv_method m_fun;
    char m_type[KIV_MSG_MAXARGS];
} kiv_messlist;

/* Class flags. */
enum {
    KIV_CLASS_BOX = 0x1,             /* registered in "box" */
    KIV_CLASS_DICTIONARY = 0x4,      /* made from a dictionary (object_new_typed) */
    KIV_CLASS_TABLE_ONLY = 0x8,      /* methods go to the method-object table only */
    KIV_CLASS_UI = 0x10,
    KIV_CLASS_ALIAS = 0x20,          /* alias or copy: keeps no name space record */
    KIV_CLASS_STDARGS_ALL = 0x80,    /* "stdargs" gets every creation argument */
    KIV_CLASS_NOZERO = 0x100,        /* instance memory past the header is not zeroed */
    KIV_CLASS_NOATTR = 0x10000,      /* no attribute messages (also the legacy flag) */
    KIV_CLASS_PARAMETER = 0x40000,   /* parameter-capable */
    KIV_CLASS_OBJMETHODS = 0x100000  /* instances have per-object methods */
};

/* Lookups go through the method-object table from this many list entries on. */
#define KIV_CLASS_HASHED_MIN_ENTRIES 21

/* The class record, in this order. */
typedef struct kiv_class {
    kiv_symbol *c_sym;             /* class name */
    kiv_method c_freefun;          /* called when an instance is freed; may be null */
    kiv_atom_long c_size;          /* instance size in bytes, header included */
    char c_tiny;                   /* short header: no inlet and outlet chain heads */
    char c_noinlet;                /* second header byte, copied by subclasses */
    kiv_symbol *c_filename;        /* at first the class name; the external's file name */
    kiv_messlist c_newmess;        /* constructor: {class name, function, codes} */
    kiv_method c_menufun;          /* fifth argument of class_new, kept as given */
    kiv_uint32 c_flags;            /* KIV_CLASS_* */
    kiv_int32 c_messcount;         /* entries of the method list, header and terminator included */
    kiv_messlist *c_messlist;      /* the method list (entry 0 is the header) */
    struct kiv_hashtab *c_attributes; /* attribute objects by name, made by the first class_addattr */
    struct kiv_hashtab *c_extra;   /* named per-class values */
    kiv_int32 c_obexoffset;        /* byte offset of the obex pointer in instances; 0 none, <0 no obex */
    struct kiv_methodtable *c_methods; /* method-object table, installed at registration */
    kiv_method c_attr_get;         /* cached "attr_get" (all ones when missing) */
    kiv_method c_attr_gettarget;   /* cached "attr_gettarget" */
    kiv_method c_attr_getnames;    /* cached "attr_getnames" */
    struct kiv_class *c_superclass; /* set by class_subclass */
    struct kiv_class_kernel *c_kernel; /* kernel-private record (name space, path, tables) */
} kiv_class;

/* ---- building classes ---- */

/* A new class; the codes of the constructor follow as separate int arguments
   ending with 0 (at most 6 kept; gimme, cant and gimmeback end the list).
   Null when memory fails. */
KIV_EXPORT kiv_class *class_new(const char *name, kiv_method mnew, kiv_method mfree,
                                kiv_atom_long size, kiv_method mmenu, int type, ...);
/* Adds (or replaces) a method; the codes follow as int arguments ending with
   0. 0, or -2 for a null class. Storing a seventh code posts
   "class_addmethod: too many args!" and stops there. */
KIV_EXPORT kiv_err class_addmethod(kiv_class *c, kiv_method m, const char *name, ...);
/* Frees the class record, its method list and its tables. */
KIV_EXPORT kiv_err class_free(kiv_class *c);

/* A typed entry point for a method registered with code cant. */
KIV_EXPORT kiv_err class_addtypedwrapper(kiv_class *c, kiv_method m, const char *name, ...);
KIV_EXPORT kiv_messlist *class_typedwrapper_get(kiv_class *c, kiv_symbol *s);
KIV_EXPORT kiv_messlist *object_typedwrapper_get(void *x, kiv_symbol *s);

/* Method objects of a class (or an object) by selector; null when absent. */
KIV_EXPORT void *class_getmethod_object(kiv_class *c, kiv_symbol *s);
KIV_EXPORT void *object_getmethod_object(void *x, kiv_symbol *s);
/* The function of a selector: object_free for "free", method_false when absent. */
KIV_EXPORT kiv_method class_method(kiv_class *c, kiv_symbol *s);
/* The method entry of a selector ("nonmethod" without a list, "free" entry for "free"). */
KIV_EXPORT kiv_messlist *class_mess(kiv_class *c, kiv_symbol *s);

/* Per-object methods: 0, -1 (no obex or no table) or -2 (null argument). */
KIV_EXPORT kiv_err object_addmethod(void *x, kiv_method m, const char *name, ...);
KIV_EXPORT kiv_err object_chuckmethod(void *x, kiv_symbol *s);
KIV_EXPORT kiv_err object_deletemethod(void *x, kiv_symbol *s);

/* Accessors; class_is_ui and class_is_box are 0 for a null class. */
KIV_EXPORT kiv_symbol *class_nameget(kiv_class *c);
KIV_EXPORT int class_is_ui(kiv_class *c);
KIV_EXPORT int class_is_box(kiv_class *c);
/* The name space recorded at registration, else the empty symbol. */
KIV_EXPORT kiv_symbol *class_namespace(kiv_class *c);

/* For each attribute the user can get, adds a gimme method "get<name>" that
   sends the value to the object's "dumpout" method. -1 when the class has no
   attributes, else 0. */
KIV_EXPORT kiv_err class_dumpout_wrap(kiv_class *c);

/* ---- subclassing ---- */

/* Derives d from superclass s (methods, header bytes, flags, obex offset): 0. */
KIV_EXPORT kiv_err class_subclass(kiv_class *superclass, kiv_class *derived);
/* Called from d's constructor: runs the superclass's constructor so that it
   allocates an instance of d. Null when d has no superclass. */
KIV_EXPORT void *class_super_construct(kiv_class *derived, void *p1, void *p2, void *p3, void *p4,
                                       void *p5, void *p6, void *p7, void *p8);
/* Calls a method of the starting class's superclass (or of the starting class
   itself) on x; up to 8 arguments, the selector is not passed. */
KIV_EXPORT void *object_super_method(void *x, kiv_symbol *s, void *p1, void *p2, void *p3, void *p4,
                                     void *p5, void *p6, void *p7, void *p8);
KIV_EXPORT void *object_this_method(void *x, kiv_symbol *s, void *p1, void *p2, void *p3, void *p4,
                                    void *p5, void *p6, void *p7, void *p8);

/* ---- method objects ("method_object" class) ---- */

KIV_EXPORT void *method_object_new(kiv_method m, const char *name, ...);
KIV_EXPORT void *method_object_new_messlist(kiv_messlist *m);
KIV_EXPORT kiv_messlist *method_object_getmesslist(void *mo);
KIV_EXPORT void method_object_setmesslist(void *mo, kiv_messlist *m);
KIV_EXPORT void method_object_setname(void *mo, kiv_symbol *s);
KIV_EXPORT kiv_symbol *method_object_getname(void *mo);
KIV_EXPORT void method_object_setmethod(void *mo, kiv_method m);
KIV_EXPORT kiv_method method_object_getmethod(void *mo);
KIV_EXPORT void method_object_free(void *mo);

/* ---- registry ---- */

/* Registers c in the name space (null for "nobox"): 0; -2 for a null class;
   -1 before the kernel has started; -3 when the name is taken (nothing changes). */
KIV_EXPORT kiv_err class_register(kiv_symbol *name_space, kiv_class *c);
/* A registered class (null name space for "nobox"), or null; never loads. */
KIV_EXPORT kiv_class *class_getifloaded(kiv_symbol *name_space, kiv_symbol *name);
KIV_EXPORT kiv_class *class_getifloaded_casefree(kiv_symbol *name_space, kiv_symbol *name);
/* As class_getifloaded, loading the class's external in "box" when needed. */
KIV_EXPORT kiv_class *class_findbyname(kiv_symbol *name_space, kiv_symbol *name);
KIV_EXPORT kiv_class *class_findbyname_casefree(kiv_symbol *name_space, kiv_symbol *name);
/* Registers a copy of c under another name: 0, -3 when taken, -1 when memory fails. */
KIV_EXPORT kiv_err class_alias(kiv_class *c, kiv_symbol *alias);
/* Registers a copy of a found class: class_register's result, -1 when not found. */
KIV_EXPORT kiv_err class_copy(kiv_symbol *src_name_space, kiv_symbol *src_name,
                              kiv_symbol *dst_name_space, kiv_symbol *dst_name);
/* The path id of the folder the class's external came from (0 when none). */
KIV_EXPORT kiv_err class_setpath(kiv_class *c, short vol);
KIV_EXPORT short class_getpath(kiv_class *c);

/* Starts the kernel: its tables and its own classes, in a fixed order. Run
   once by start-up; a second call returns 0 at once. */
KIV_EXPORT kiv_err kernel_init(void);

KIV_END_DECLS

#endif
