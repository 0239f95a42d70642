// The preferences inside the program: the lifecycle steps, the attribute
// files and the built-in table, over the settings the rooms read.
#pragma once

#include <kiv/kiv_export.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_preferences.h>
#include <kiv/kiv_types.h>

#include "settings/settings.h"

#include <string>

struct kiv_class;
struct kiv_dictionary;

KIV_BEGIN_DECLS

KIV_EXPORT void preferences_makeoptionattr(struct kiv_class *c, const char *name, const char *label,
                                           const char *category, const char *style, char *ptr, kiv_method notify,
                                           kiv_atom_long flags);
KIV_EXPORT kiv_err preferences_option_set(void *x, void *attr, kiv_atom_long ac, kiv_atom *av);
KIV_EXPORT kiv_err preferences_option_get(void *x, void *attr, kiv_atom_long *ac, kiv_atom **av);
KIV_EXPORT float preferences_getfloat(kiv_symbol *name);

KIV_EXPORT void preferences_read(void);
KIV_EXPORT void preferences_readearly(void);
KIV_EXPORT kiv_err preferences_write(void);
KIV_EXPORT void preferences_shutdown(void);
KIV_EXPORT void preferences_setinitialvalues(void);

KIV_EXPORT kiv_err preferences_attrstojson(void *x, kiv_symbol *key, char **text, kiv_atom_long flags);
KIV_EXPORT kiv_err preferences_writeattrsfile(void *x, kiv_symbol *key, const char *filename, short path,
                                              kiv_atom_long flags);
KIV_EXPORT kiv_err preferences_readattrsfile(void *x, const char *filename, kiv_symbol *key, short path,
                                             struct kiv_dictionary **d, struct kiv_dictionary **sub);

// The object defaults' file "defaults.kivdefaults": read into the global
// defaults after the packages' definitions (start-up), and written when they
// changed (shutdown).
KIV_EXPORT void patcher_defaults_init(void);
KIV_EXPORT kiv_err patcher_defaults_write(void);

// The built-in preferences of the receiver's class (called by its registration).
KIV_EXPORT void preferences_addbuiltins(struct kiv_class *c);

// The simple preferences' start-up and shutdown (a last write when one is due).
KIV_EXPORT void simpleprefs_init(void);
KIV_EXPORT void simpleprefs_shutdown(void);

// The user history.
KIV_EXPORT void userhistory_add(kiv_symbol *name, kiv_symbol *text, kiv_symbol *kind, kiv_symbol *othertext);
KIV_EXPORT void userhistory_find(kiv_symbol *name, const char *part, kiv_atom_long *count, void **entries);
KIV_EXPORT kiv_err userhistory_write(void);
KIV_EXPORT void userhistory_read(void);
// Forgets every history (as a new process starts).
KIV_EXPORT void userhistory_reset(void);

KIV_END_DECLS

// Fills the settings' hooks that the preference files answer (start-up).
void prefs_fill_hooks();
// The object box's completion sources (completion_sources.cpp).
void prefs_completion_fill();

namespace kiv::prefs {

// Reads a dictionary file; a file that is there but cannot be read is renamed
// once to "<name>.bad" with a warning. Null when nothing could be read.
struct kiv_dictionary *read_or_set_aside(const char *filename, short path);

// Makes room for one atom in a getter's result (allocating it when the caller
// gave none) and sets the count to 1; null when memory fails.
kiv_atom *one_atom(kiv_atom_long *ac, kiv_atom **av);

// Writes text as the file, replacing it only once written whole: 0, or the
// error, posted as "error %d writing %s".
kiv_err write_text_file(const char *text, const char *filename, short path, kiv_uint32 type);

} // namespace kiv::prefs

// One entry of a user history, as userhistory_find copies it.
struct kiv_historyentry {
    kiv_object ob;
    kiv_symbol *text;
    kiv_symbol *kind;
    kiv_symbol *othertext; // the empty symbol when absent
    kiv_atom_long seq;     // larger is newer
};
