// The files layer's calls into services that are not built yet: the
// collectives, the current project, the name table and the image surfaces
// behind filekind_nametoicon (no icon). Each does the least that keeps the
// files layer whole; the name table's stand-in records what start-up enters
// into it.
#pragma once

#include <kiv/kiv_export.h>
#include <kiv/kiv_types.h>

// The loaded collectives and the current project: "not found" (-1) until they exist.
kiv_err files_xpcoll_locatefile_seam(char *name, short *path, kiv_uint32 *type, const kiv_uint32 *types,
                                     kiv_int32 numtypes);
bool files_project_current_seam();
kiv_err files_project_locatefile_seam(char *name, short *path, kiv_uint32 *type, const kiv_uint32 *types,
                                      kiv_int32 numtypes);
// Copies a file of a collective (positive path ids) to a full name: -1 until
// collectives exist.
kiv_err files_xpcoll_copyfile_seam(short path, const char *name, const char *tofullname);
// A collective's own external loader (positive path ids): -1 until collectives exist.
kiv_err files_xpcoll_loadexternal_seam(const char *name, short path, char *classname);
// The name table: the file of a class name (the name and the external
// suffix) and the class of a file (the file name without its suffix).
void files_nametab_filename_seam(const char *classname, char *filename, size_t size);
void files_nametab_classforfile_seam(const char *filename, char *classname, size_t size);

// The class-name table's entry: the class listed under a file name, with a
// help name (the file name when the empty symbol) and an extra name. The
// stand-in keeps the entries so that they can be read back.
void nametab_add(kiv_symbol *classname, kiv_symbol *filename, kiv_symbol *help, kiv_symbol *extra);
// The file and help name recorded for a class: false when it has none.
KIV_BEGIN_DECLS
KIV_EXPORT bool files_nametab_entry_seam(kiv_symbol *classname, kiv_symbol **filename, kiv_symbol **help);
KIV_END_DECLS
