// The preferences window's side of the receiver (the inspector's methods,
// the settings folder shown) and the preference editors' submenu.
#pragma once

#include <kiv/kiv_jmenu.h>
#include <kiv/kiv_types.h>

struct kiv_class;

// Adds the inspector's methods and "showprefsfolder" to the receiver's class.
void preferences_addwindowmethods(kiv_class *c);

KIV_BEGIN_DECLS
// Fills the submenu from the "preference-editors" folder (found once).
KIV_EXPORT void prefeditors_listmenu(kiv_jmenu *menu, kiv_jcommand *command);
// Opens the editor of a menu id (posting the id first): the object, or null.
KIV_EXPORT void *prefeditors_fromcmd(kiv_atom_long id);
// Non-zero leaves the file out ("Audio Status" in its name).
KIV_EXPORT kiv_atom_long prefeditors_filefilter(kiv_uint32 type, const char *name, short path);
// The folder as if found, and forgetting the folder and the items (tests).
KIV_EXPORT void prefeditors_test_setfolder(short path);
KIV_EXPORT void prefeditors_test_forget(void);
KIV_END_DECLS
