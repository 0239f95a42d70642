// What the receiver keeps for other parts of the program and for tests: the
// window menu's console flag, the object-browser category badges and the
// shortcut list.
#pragma once

#include <kiv/kiv_export.h>
#include <kiv/kiv_types.h>

KIV_BEGIN_DECLS
/* The console-out-of-window-menu flag ("kivinwmenu" 0 sets it): the menu bar
   then leaves the console's command out of the window menu. */
KIV_EXPORT char receiver_kivinwmenu_get(void);
/* The badge stored for an object-browser category ("setbadgeforcategory"), or null. */
KIV_EXPORT kiv_symbol *receiver_category_badge(kiv_symbol *category);
/* The shortcut list ("shortcut"): its length and the text of an entry (null out of range). */
KIV_EXPORT kiv_atom_long receiver_shortcut_count(void);
KIV_EXPORT kiv_symbol *receiver_shortcut_text(kiv_atom_long index);
/* The report of "reportnonfactoryexternals" over the externals of a folder
   and its sub-folders. */
KIV_EXPORT void receiver_reportnonfactory_folder(short path);
KIV_END_DECLS
