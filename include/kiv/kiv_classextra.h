/* Class extras (named per-class values), adornments, sticky tables, menu
   commands, cloning, class prototypes and object values. */
#ifndef KIV_CLASSEXTRA_H
#define KIV_CLASSEXTRA_H

#include "kiv_class.h"

KIV_BEGIN_DECLS

struct kiv_dictionary;

/* A command: (object, command, argc, argv, result atom) -> whole number.
   An enabler: (object, command) -> non-zero when enabled. */
typedef kiv_atom_long (*kiv_command_fn)(void *x, kiv_symbol *cmd, kiv_atom_long ac, kiv_atom *av, kiv_atom *rv);
typedef kiv_atom_long (*kiv_enabler_fn)(void *x, kiv_symbol *cmd);

/* 0; -2 for a null class, key or value; -1 when the table cannot be made. */
KIV_EXPORT kiv_err class_extra_storeflags(kiv_class *c, kiv_symbol *key, void *value, kiv_atom_long flags);
KIV_EXPORT kiv_err class_extra_store(kiv_class *c, kiv_symbol *key, void *value);
KIV_EXPORT void *class_extra_lookup(kiv_class *c, kiv_symbol *key);
KIV_EXPORT kiv_err class_addadornment(kiv_class *c, void *adornment);
KIV_EXPORT void *class_adornment_get(kiv_class *c, kiv_symbol *classname);
KIV_EXPORT kiv_err class_sticky(kiv_class *c, kiv_symbol *stickyname, kiv_symbol *key, void *value);
KIV_EXPORT kiv_err class_sticky_clear(kiv_class *c, kiv_symbol *stickyname, kiv_symbol *key);

KIV_EXPORT kiv_err class_addcommand(kiv_class *c, kiv_method cmdfn, kiv_method enablerfn, kiv_method methodfn,
                                    const char *name);
KIV_EXPORT kiv_err object_getcommand(void *x, kiv_symbol *cmd, kiv_method *fn);
KIV_EXPORT kiv_err object_getenabler(void *x, kiv_symbol *cmd, kiv_method *fn);
KIV_EXPORT kiv_atom_long object_handlecommand(void *x, kiv_symbol *cmd, kiv_atom_long ac, kiv_atom *av, kiv_atom *rv);
KIV_EXPORT kiv_atom_long object_commandenabled(void *x, kiv_symbol *cmd);

/* The result of "object_clone", or null. */
KIV_EXPORT void *object_clone(void *x);
KIV_EXPORT kiv_atom_long class_clonable(kiv_class *c);
KIV_EXPORT kiv_atom_long object_clonable(void *x);
/* A member-by-member copy with copies of the object's own attributes. */
KIV_EXPORT void *object_clone_generic(void *x);
KIV_EXPORT struct kiv_dictionary *class_cloneprototype(kiv_class *c);
KIV_EXPORT kiv_err class_buildprototype(kiv_class *c);
KIV_EXPORT void class_freeze_entry(void *entry);

KIV_EXPORT kiv_err object_setvalueof(void *x, kiv_atom_long ac, kiv_atom *av);
KIV_EXPORT kiv_err object_getvalueof(void *x, kiv_atom_long *ac, kiv_atom **av);
KIV_EXPORT kiv_err object_setvalueof_ext(void *x, kiv_atom_long ac, kiv_atom *av, kiv_atom_long flags);
KIV_EXPORT kiv_err object_getvalueof_ext(void *x, kiv_atom_long *ac, kiv_atom **av, kiv_atom_long flags);

KIV_END_DECLS

#endif
