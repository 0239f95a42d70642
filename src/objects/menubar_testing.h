// What the tests read of the custom menu bar object: its installs so far,
// whether the application's bar is held, and a script edit confirmed (as the
// editor's OK does).
#pragma once

#include <kiv/kiv_export.h>
#include <kiv/kiv_jmenu.h>

KIV_BEGIN_DECLS
KIV_EXPORT kiv_atom_long kiv_menubar_test_installs(void);
KIV_EXPORT int kiv_menubar_test_saved_held(void);
KIV_EXPORT void kiv_menubar_test_apply_script(void *menubar, const char *text);
// Frees the patcher of that name: 1 when there was one.
KIV_EXPORT int kiv_menubar_test_free_patcher(const char *name);
// The menu of a user menu index (5 ... N), null when it has none.
KIV_EXPORT kiv_jmenu *kiv_menubar_test_menu(void *menubar, kiv_atom_long index);
KIV_END_DECLS
