// The extras, package extras and examples submenus: folders of patchers
// listed into submenus, each item opened by its id or by name, and the
// package extras listed again when packages change.
#pragma once

#include <kiv/kiv_jmenu.h>
#include <kiv/kiv_types.h>

KIV_BEGIN_DECLS
// Which submenu's table an open looks in.
enum { KIV_EXTRAS = 0, KIV_EXTRAS_PACKAGES = 1, KIV_EXAMPLES = 2 };
// Fill the submenus ("listextras", "listextras_packages", "listexamples").
KIV_EXPORT void extras_listextras(kiv_jmenu *menu, kiv_jmenuitem *item);
KIV_EXPORT void extras_listpackages(kiv_jmenu *menu, kiv_jmenuitem *item);
KIV_EXPORT void extras_listexamples(kiv_jmenu *menu, kiv_jmenuitem *item);
// The same for an enumerated command's menu (the menu system's enumeration
// names the command, not the item).
KIV_EXPORT void extras_listextras_command(kiv_jmenu *menu, kiv_jcommand *command);
KIV_EXPORT void extras_listpackages_command(kiv_jmenu *menu, kiv_jcommand *command);
KIV_EXPORT void extras_listexamples_command(kiv_jmenu *menu, kiv_jcommand *command);
// Opens the item of a command id in one table: the loaded object, or null.
KIV_EXPORT void *extras_open(int table, kiv_atom_long id);
// Opens a file of that name: the extras, then the package extras
// (examples: the examples only); the loaded object, or null.
KIV_EXPORT void *extras_openbyname(int examples, kiv_symbol *name);
// Packages were installed or removed: the package extras are listed anew.
KIV_EXPORT void packages_refreshextras(void);
// The filters: non-zero leaves the file (or folder) out.
KIV_EXPORT kiv_atom_long extras_filefilter(kiv_uint32 type, const char *name, short path);
KIV_EXPORT kiv_atom_long examples_filefilter(kiv_uint32 type, const char *name, short path);
KIV_EXPORT kiv_atom_long examples_folderfilter(const char *name, short path);
// The examples folder (never set by the program; tests set it), and
// forgetting every folder and table (tests).
KIV_EXPORT void extras_test_setexamples(short path);
KIV_EXPORT void extras_test_forget(void);
KIV_END_DECLS
