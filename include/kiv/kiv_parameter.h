/* Parameters: any object can declare itself a parameter; its settings and
   value then live in a record of the class "param_object" kept in its
   extension store, made when its "parameter_enable" attribute is switched
   on. */
#ifndef KIV_PARAMETER_H
#define KIV_PARAMETER_H

#include "kiv_types.h"
#include "kiv_atom.h"
#include "kiv_class.h"

KIV_BEGIN_DECLS

struct kiv_dictionary;

/* Declares x a parameter of a type (-1: none given) before its attributes
   are processed; flags bit 0: the type is fixed. -1 for an object that is
   not live or has no extension store, else 0. */
KIV_EXPORT kiv_int32 object_parameter_init_flags(void *x, kiv_atom_long type, kiv_atom_long flags);
/* The same with flags 0. */
KIV_EXPORT kiv_int32 object_parameter_init(void *x, kiv_atom_long type);
/* Called from the owner's free method, and when parameter mode goes off:
   the record lets go of x and its "valueof" attribute is deleted. */
KIV_EXPORT void object_parameter_free(void *x);
/* 1 when x's host-device context is an object of "kivtilde_plugdevice". */
KIV_EXPORT unsigned char object_parameter_is_in_kivtilde(void *x);
/* 1 when x's host-device context is a "kfl_device" or a "liveowner". */
KIV_EXPORT unsigned char object_parameter_is_in_Live(void *x);

/* ---- values and settings ---- */

/* What object_parameter_notify fills: an information code (-1 none), and
   the setting's atoms (the caller frees them with sysmem_freeptr). */
typedef struct kiv_parameter_notify_data {
    kiv_int32 type;
    kiv_int32 ac;
    kiv_atom *av;
} kiv_parameter_notify_data;

/* The value of x: what 1 the automation value, else the value of its
   "valueof" attribute; how 0 normalised, 2 curved, else as it is. 0. */
KIV_EXPORT kiv_err object_parameter_value_get(void *x, kiv_atom_long what, kiv_atom_long how, double *out);
/* op 0 set from *normalised, 1 from *value, 2 read both, 3 and 4 as 0 and
   1 without reporting onward. 0, or -1 while a value is pushed into x. */
KIV_EXPORT kiv_err object_parameter_value_set(void *x, kiv_atom_long op, double *normalised, double *value,
                                              char flag);
/* x reports that its own value changed. 0. */
KIV_EXPORT kiv_err object_parameter_value_changed(void *x, char flag);
KIV_EXPORT kiv_err object_parameter_value_changed_nonotify(void *x, char flag);
KIV_EXPORT kiv_err object_parameter_value_getvalueof(void *x, kiv_atom_long *ac, kiv_atom **av);
KIV_EXPORT kiv_err object_parameter_value_setvalueof(void *x, kiv_atom_long ac, kiv_atom *av, char flag);
KIV_EXPORT kiv_err object_parameter_value_setvalueof_nonotify(void *x, kiv_atom_long ac, kiv_atom *av, char flag);
/* A setting by information code (35: the hub's device state). */
KIV_EXPORT kiv_err object_parameter_getinfo(void *x, kiv_atom_long code, kiv_atom_long *ac, kiv_atom **av);
KIV_EXPORT kiv_err object_parameter_setinfo(void *x, kiv_atom_long code, kiv_atom_long ac, kiv_atom *av);
/* For an owner's notify method: 1 when the record told of a setting. */
KIV_EXPORT unsigned char object_parameter_notify(void *x, kiv_symbol *s, kiv_symbol *msg, void *sender,
                                                 void *data, kiv_parameter_notify_data *info);
KIV_EXPORT kiv_err object_parameter_current_to_initial(void *x);
KIV_EXPORT unsigned char object_parameter_is_automated(void *x);
KIV_EXPORT kiv_atom_long object_parameter_get_order(void *x);
KIV_EXPORT unsigned char object_parameter_is_initialized(void *x);
KIV_EXPORT kiv_err object_parameter_wants_focus(void *x);
KIV_EXPORT unsigned char object_parameter_is_parameter(void *x);
/* Text to value and value (linear) to text by the unit style; the text
   is a new 256-byte block the caller frees with sysmem_freeptr. */
KIV_EXPORT kiv_err object_parameter_stringtovalue(void *x, double *value, const char *text);
KIV_EXPORT kiv_err object_parameter_string_get(void *x, double value, char **text);
/* The attribute pass of a parameter owner's box dictionary. */
KIV_EXPORT kiv_err object_parameter_dictionary_process(void *x, struct kiv_dictionary *d);
/* The host device's items of a box's context menu: *count is set to 0
   first, at most 256 items are written. */
KIV_EXPORT kiv_err object_parameter_contextmenu_items(void *box, kiv_int32 *count, kiv_symbol **names,
                                                      kiv_symbol **shortcuts, char *ticks);
KIV_EXPORT kiv_err object_parameter_contextmenu_action(void *box, kiv_int32 item);

/* ---- classes ---- */

/* Mappable styles (low four bits of the style word) and the custom bit. */
enum {
    KIV_PARAM_MAPPABLE_ONOFF_NUMBERS = 1,
    KIV_PARAM_MAPPABLE_ONOFF_WORDS = 2,
    KIV_PARAM_MAPPABLE_ENUM = 3,
    KIV_PARAM_MAPPABLE_0_127 = 4,
    KIV_PARAM_MAPPABLE_0_255 = 5,
    KIV_PARAM_MAPPABLE_INT = 6,
    KIV_PARAM_MAPPABLE_CUSTOM = 0x10
};
/* Override kinds. */
enum { KIV_PARAM_OVERRIDE_MINMAX = 1, KIV_PARAM_OVERRIDE_SIZE = 2, KIV_PARAM_OVERRIDE_FUNCTIONS = 3 };

typedef kiv_err (*kiv_param_range_getter)(void *x, double *lo, double *hi);
typedef kiv_err (*kiv_param_range_setter)(void *x, double lo, double hi);
typedef kiv_atom_long (*kiv_param_hasrange_getter)(void *x);
typedef void (*kiv_param_hasrange_setter)(void *x, kiv_atom_long on);
typedef kiv_err (*kiv_param_enum_getter)(void *x, kiv_atom_long *ac, kiv_atom **av);
typedef kiv_err (*kiv_param_enum_setter)(void *x, kiv_atom_long ac, kiv_atom *av);

/* How a class tells its natural range. */
typedef struct kiv_parameter_mappable_info {
    kiv_uint32 style;
    kiv_int32 override_kind;
    union {
        struct {
            kiv_symbol *minimum;
            kiv_symbol *maximum;
            char readonly;
        } minmax;
        struct {
            kiv_symbol *size;
            char readonly;
        } size;
        struct {
            kiv_param_range_getter getter;
            kiv_param_range_setter setter;
        } functions;
    } override_data;
    kiv_param_hasrange_getter hasminmax_getter;
    kiv_param_hasrange_setter hasminmax_setter;
    kiv_param_enum_getter enum_getter;
    kiv_param_enum_setter enum_setter;
} kiv_parameter_mappable_info;

/* Gives c "parameter_enable" and "parameter_mappable". 0. */
KIV_EXPORT kiv_err class_parameter_init(kiv_class *c);
KIV_EXPORT void class_parameter_mappable(kiv_class *c, kiv_parameter_mappable_info *info);
KIV_EXPORT kiv_atom_long object_parameter_hasminmax_true(void *x);
KIV_EXPORT kiv_atom_long object_parameter_hasminmax_false(void *x);
/* Class-level settings in the prototype's "##parameter_prototype##". */
KIV_EXPORT kiv_err class_parameter_getinfo(kiv_class *c, kiv_atom_long code, kiv_atom_long *ac, kiv_atom **av);
KIV_EXPORT kiv_err class_parameter_setinfo(kiv_class *c, kiv_atom_long code, kiv_atom_long ac, kiv_atom *av);

/* class_parameter_addmethod flags. */
enum {
    KIV_PARAM_METHOD_PRE = 0x1,
    KIV_PARAM_METHOD_POST = 0x2,
    KIV_PARAM_METHOD_OWN_WRAPPER = 0x4,
    KIV_PARAM_METHOD_UNWRAPPED = 0x8000
};
/* Registers a value message of c wrapped so that, in parameter mode, it
   sets "valueof"; after flags: the own wrapper (0x4), else the pre (0x1)
   and post (0x2) methods, then the argument type codes ending with 0.
   0, or -2 without a class. */
KIV_EXPORT kiv_err class_parameter_addmethod(kiv_class *c, kiv_method m, const char *name, kiv_atom_long flags,
                                             ...);

/* ---- the inspector proxies of parameter owners ---- */

/* Adds to owner class c its "_parameter_*" proxies (one per parameter
   setting the inspector shows) and "annotation_name"; -1 when the class
   "attr_param" is not registered, else 0. */
KIV_EXPORT kiv_err attr_param_addproxies(kiv_class *c);
/* Getter and setter of every proxy (x: the owner): they read and write the
   same-named setting of x's "valueof" attribute; -1 when x has none. */
KIV_EXPORT kiv_err attr_param_proxyget(void *x, void *attr, kiv_atom_long *ac, kiv_atom **av);
KIV_EXPORT kiv_err attr_param_proxyset(void *x, void *attr, kiv_atom_long ac, kiv_atom *av);
/* Shows the proxies that apply to owner x (its type and type-enable mode),
   and hides them all. */
KIV_EXPORT void attr_param_showproxies(void *x);
KIV_EXPORT void attr_param_hideproxies(void *x);

/* ---- the parameter hub ---- */

/* The hub serving x (a patcher, an object in one, or a hub), or null. */
KIV_EXPORT void *param_hub_findforobject(void *x);
/* The live record with that long name in the current set of the hub
   serving x, or null. */
KIV_EXPORT void *param_hub_findbyname(void *x, kiv_symbol *longname);

/* ---- queries about boxes and named parameters ---- */

/* What the hub's "api_getinfo" answers about a named parameter. */
typedef struct kiv_param_api_info {
    void *owner;
    kiv_symbol *longname;
    kiv_symbol *shortname;
    kiv_atom_long type;
    double minimum;
    double maximum;
} kiv_param_api_info;

/* The live numeric record of box b (its own "_parameter", else its
   object's), or null; null when p or b is null. */
KIV_EXPORT void *param_getboxparameter(void *p, void *b);
KIV_EXPORT char param_hasboxparameter(void *p, void *b);
/* 0: no parameter, 1: built-in parameter mode, 2: can be enabled for
   mapping, 3: parameter mode switched on. */
KIV_EXPORT kiv_int32 param_getboxstatus(void *p, void *b);
/* Whether b can be mapped; with allow, also a box that can be enabled. */
KIV_EXPORT char param_isparameterbox(void *p, void *b, char allow);
/* The long name of b's live numeric record, or null. */
KIV_EXPORT kiv_symbol *param_getlongname(void *p, void *b);
/* Through the hub patcher p has ("gethub"): 0 or -1; null or 0 without one. */
KIV_EXPORT kiv_err param_api_getinfo(void *p, kiv_symbol *longname, kiv_param_api_info *info);
KIV_EXPORT void *param_api_box_fromparamname(void *p, kiv_symbol *longname);
KIV_EXPORT kiv_atom_long param_api_verify_paramname(void *p, kiv_symbol *longname);
/* The named parameter's value as one float atom (atom_alloc's protocol),
   normalised 0..1 or as the owner has it; -1 while the hub pushes into it. */
KIV_EXPORT kiv_err param_api_getvalue(void *p, kiv_symbol *longname, kiv_atom_long *ac, kiv_atom **av,
                                      char normalised);
KIV_EXPORT kiv_err param_api_getnormalized(void *p, kiv_symbol *longname, kiv_atom_long *ac, kiv_atom **av);
KIV_EXPORT kiv_err param_api_getactual(void *p, kiv_symbol *longname, kiv_atom_long *ac, kiv_atom **av);
/* Sets the named parameter from the first atom (as a float); 0 or -1. */
KIV_EXPORT kiv_err param_api_setvalue(void *p, kiv_symbol *longname, kiv_atom_long ac, kiv_atom *av);
/* Queues the record's host update (a record whose host is a host device). */
KIV_EXPORT void param_object_queuehostupdate(void *r);

KIV_END_DECLS

#endif
