// Recent items (recent files and recent projects, kept from
// "recentitems.txt", noted when a document opens, written back) and opening
// a file by its four-character type.
#pragma once

#include <kiv/kiv_jmenu.h>
#include <kiv/kiv_types.h>

KIV_BEGIN_DECLS
// A new array of one symbol atom per entry (its full name), freed by the
// caller; count 0 and no array when the list is empty, absent or the array
// cannot be made (posted).
KIV_EXPORT void recent_getlist(kiv_atom_long *count, kiv_atom **list);
KIV_EXPORT void recent_project_getlist(kiv_atom_long *count, kiv_atom **list);
// Changes nothing (entries are noted as documents open).
KIV_EXPORT void recent_add(void);
// An entry of "recentitems.txt": the file name and its folder's name.
KIV_EXPORT void recent_read_entry(kiv_symbol *name, kiv_symbol *folder, kiv_atom_long projects);
// Notes a file at the front of its list (once), cut to the cap, and writes
// "recentitems.txt".
KIV_EXPORT void recent_note(const char *name, short path, kiv_atom_long projects);
// Fills the submenu with the list's file names (the command's items).
KIV_EXPORT void recent_buildmenu(kiv_jmenu *menu, kiv_jcommand *command, kiv_atom_long projects);
// The entry of a full name, or of a submenu index: 0 with its file name and
// folder, -1 when none.
KIV_EXPORT kiv_err recent_lookup_name(kiv_symbol *fullname, kiv_atom_long projects, kiv_symbol **name,
                                      short *path);
KIV_EXPORT kiv_err recent_lookup_index(kiv_atom_long index, kiv_atom_long projects, kiv_symbol **name,
                                       short *path);
// The submenu index of an item id of the last build, -1 when none.
KIV_EXPORT kiv_atom_long recent_index_of_id(kiv_atom_long id, kiv_atom_long projects);
// Opens the file by type: collectives, projects, zipped projects, lessons,
// else the file loader (the object shown).
KIV_EXPORT void file_openbytype(const char *name, short path, kiv_uint32 type);
// The way file_openbytype went last ("collective", "project", "lesson",
// "load", "" for nothing), and forgetting the lists (tests).
KIV_EXPORT const char *recent_test_lastroute(void);
KIV_EXPORT void recent_test_forget(void);
// While on, the returned arrays cannot be made (tests).
KIV_EXPORT void recent_test_fail_arrays(int on);
// The entries kept per list.
enum { KIV_RECENT_MAX = 20 };
KIV_END_DECLS
