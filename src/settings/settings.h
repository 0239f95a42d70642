// The settings the rooms read: the settings folder, the listeners of the
// preferences' file events, and the interface font names.
#pragma once

#include <kiv/kiv_export.h>
#include <kiv/kiv_preferences.h>
#include <kiv/kiv_types.h>

#include <string>

KIV_BEGIN_DECLS

typedef void (*kiv_prefs_listener)(kiv_atom_long event, short path);

// The path id of the settings folder (made when create): 0; non-zero when
// there is none.
KIV_EXPORT kiv_err preferences_folder(const char *name, short create, short *path);

// The listeners hear the preferences' file events (1 read, 2 written) with the
// settings folder, in the order they were added.
KIV_EXPORT void preferences_addlistener(kiv_prefs_listener fn);
KIV_EXPORT void preferences_notifylisteners(kiv_atom_long event, short path);

// The interface font names: made on first use; the regular one, and the one
// of a weight and slant (each 0 or 1).
KIV_EXPORT kiv_symbol *default_fontname_syms(void);
KIV_EXPORT kiv_symbol *default_fontname_choice(kiv_int32 weight, kiv_int32 slant);

KIV_END_DECLS

namespace kiv::prefs {

// The settings folder as a native folder name (made when create), or empty.
std::string settings_folder(bool create);

} // namespace kiv::prefs

// Fills the kernel's hooks that the settings answer: the object-defaults
// registry of class attributes (start-up).
void settings_fill_hooks();
