// Templates: patcher documents kept in template folders (the user's, the
// shared one, each package's "templates"), the templates submenu, the
// default template per class name space, saving a patcher as a template and
// applying a template's patcher attributes to a new subpatcher. Templates are
// never opened as patchers: template_find answers null. Template names are
// bare names (no "/", "\", "..", leading "." or control characters).
#pragma once

#include <kiv/kiv_jmenu.h>
#include <kiv/kiv_types.h>

KIV_BEGIN_DECLS
// Makes the folder list anew (moving legacy templates into the user's
// folder) and lists its templates into the submenu of the item.
KIV_EXPORT void templates_listmenu(kiv_jmenu *menu, kiv_jmenuitem *item);
// The same for the enumerated command's menu, as the menu system asks it.
KIV_EXPORT void templates_listmenu_command(kiv_jmenu *menu, kiv_jcommand *command);
// The user's templates folder, made when missing; 0 when it cannot be had.
KIV_EXPORT short template_userfolder(void);
// Writes the patcher's document as a template (temporary file, rename); the
// patcher keeps its own name. With flag set and the write done, the template
// becomes its name space's default.
KIV_EXPORT void template_save(void *patcher, kiv_symbol *name, kiv_atom_long flag);
KIV_EXPORT void template_setdefault(kiv_symbol *name, kiv_symbol *name_space);
// The stored default: the empty symbol when none is stored at all, null for a
// name space without an entry.
KIV_EXPORT kiv_symbol *template_getdefault(kiv_symbol *name_space);
// No patcher is made from templates: null.
KIV_EXPORT void *template_find(kiv_symbol *name_space);
// 0 with the file name and folder of the first template folder holding the
// template, else -1 (also for a name that is not bare).
KIV_EXPORT kiv_err template_locate(const char *name, char *filename, short *path);
// "<none>" then the template names sorted: the count (0 and no array when no
// template was found); the caller frees the array with sysmem_freeptr.
KIV_EXPORT kiv_atom_long template_listnames(kiv_atom_long *count, kiv_symbol ***names);
// Applies the template's patcher attributes to a patcher being made.
KIV_EXPORT void template_applysubpatcher(void *patcher, kiv_symbol *name);
// The "default_template" preference's getter, setter and choices getter.
KIV_EXPORT kiv_err template_pref_get(void *x, void *attr, kiv_atom_long *ac, kiv_atom **av);
KIV_EXPORT kiv_err template_pref_set(void *x, void *attr, kiv_atom_long ac, kiv_atom *av);
KIV_EXPORT kiv_err template_pref_enumvals(void *x, void *attr, kiv_atom_long *ac, kiv_atom **av);
// Forgets the folder list, so the next need makes it again (tests).
KIV_EXPORT void templates_test_forget(void);
KIV_END_DECLS
