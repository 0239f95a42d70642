// The object defaults inside the program: defaults objects of the class
// "defaults", their change records, the packages' definitions and the
// per-patcher default table.
#pragma once

#include <kiv/kiv_export.h>
#include <kiv/kiv_preferences.h>
#include <kiv/kiv_types.h>

struct kiv_class;

// One change of a default: what followers compare against and what they take.
struct kiv_defaultchange {
    void *defaults;
    kiv_atom_long oldc;
    kiv_atom *oldv;
    kiv_symbol *attrname;
    kiv_symbol *classname;
    kiv_atom_long newc;
    kiv_atom *newv;
    kiv_symbol *name; // "<class>_<attribute>"
};

KIV_BEGIN_DECLS
KIV_EXPORT kiv_err patcher_defaults_get(void *x, kiv_symbol *attrname, kiv_atom_long *ac, kiv_atom **av,
                                        char *alloc);
KIV_EXPORT kiv_atom_long patcher_defaults_attrisdefault(void *x, kiv_symbol *attrname);
KIV_EXPORT kiv_atom_long patcher_defaults_plcolorisdefault(void *x, const double *rgba);
KIV_EXPORT void patcher_defaults_replaceifunchanged(void *x, const struct kiv_defaultchange *change);
KIV_EXPORT void patcher_defaults_applypending(void *defaults, void *x);
KIV_EXPORT void patcher_defaults_begintransaction(void *defaults);
KIV_EXPORT void patcher_defaults_endtransaction(void *defaults);
KIV_EXPORT void patcher_defaults_registerattr(struct kiv_class *c, void *attr);
KIV_EXPORT void *patcher_defaults_global(void);
KIV_EXPORT void *patcher_defaults_new(void);
KIV_EXPORT kiv_err patcher_defaults_initclass(void);
// 1 when the defaults object has a definition of (class, attribute).
KIV_EXPORT kiv_atom_long patcher_defaults_hasdefinition(void *defaults, kiv_symbol *classname, kiv_symbol *attrname);
// The number of pending change records of a defaults object (for tests).
KIV_EXPORT kiv_atom_long patcher_defaults_pendingcount(void *defaults);
KIV_END_DECLS

namespace kiv::defaults {

// Reads the definition files of the packages' "default-definitions" folders
// into the global defaults object.
void read_definitions(void *global);
// The global defaults object once made, else null.
void *global_made();
// Whether a value of the global defaults changed since they were last read or
// written.
bool changed();
void set_changed(bool on);

} // namespace kiv::defaults
