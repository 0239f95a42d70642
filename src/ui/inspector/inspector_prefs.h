// The inspector's settings kept between runs (its window's place, its last
// tab, whether it shows attribute names and a column header), their getters
// and setters for the preference system, the callback that keeps its file of
// recent attributes with the preferences file, and its cache of SVG icons.
#pragma once

#include <kiv/kiv_atom.h>
#include <kiv/kiv_jgraphics.h>
#include <kiv/kiv_types.h>

KIV_BEGIN_DECLS

// Getters fill a caller's array when the count and the array are given (the
// location needs 4 atoms: a smaller array is left alone and 4 are allocated),
// else allocate one (4); always 0. Setters read the first atom (the first
// four): 0, or -1 when too few atoms are given.
KIV_EXPORT kiv_err inspector_prefs_getrect(void *x, void *attr, kiv_atom_long *ac, kiv_atom **av);
KIV_EXPORT kiv_err inspector_prefs_setrect(void *x, void *attr, kiv_atom_long ac, kiv_atom *av);
KIV_EXPORT kiv_err inspector_prefs_gettab(void *x, void *attr, kiv_atom_long *ac, kiv_atom **av);
KIV_EXPORT kiv_err inspector_prefs_settab(void *x, void *attr, kiv_atom_long ac, kiv_atom *av);
KIV_EXPORT kiv_err inspector_prefs_getshowattrs(void *x, void *attr, kiv_atom_long *ac, kiv_atom **av);
KIV_EXPORT kiv_err inspector_prefs_setshowattrs(void *x, void *attr, kiv_atom_long ac, kiv_atom *av);
KIV_EXPORT kiv_err inspector_prefs_getshowcolumnheader(void *x, void *attr, kiv_atom_long *ac, kiv_atom **av);
KIV_EXPORT kiv_err inspector_prefs_setshowcolumnheader(void *x, void *attr, kiv_atom_long ac, kiv_atom *av);

// Code 1: the preferences file was read from the folder; 2: it was written.
KIV_EXPORT void inspector_preffilecallback(kiv_int32 code, short path);

// The image of the SVG file of that name (one pixel a unit), made once per
// name and kept for the run; null when none is found, the file is no SVG,
// the name is 512 bytes or longer, or the drawing is larger than 16384 a
// side. The caller borrows the image.
KIV_EXPORT void inspector_geticonimage(kiv_symbol *name, kiv_jsurface **image);

// Binds the callback and defines the four preferences (start-up, once).
KIV_EXPORT kiv_err inspector_prefs_classinit(void);

KIV_END_DECLS

namespace kiv::inspector {

// The module's values, read and changed directly by the inspector.
struct Settings {
    double rect[4];          // x, y, width, height; width 0: no place stored
    kiv_int32 tab;           // -1: none stored
    kiv_int32 showattrs;
    signed char showcolumnheader;
};
KIV_EXPORT Settings &settings();

// The inspector's file of recent attributes, read and written with the
// preferences file ("inspector_recent.kivpref" in the settings folder);
// nothing until the inspector installs its reader and writer.
struct RecentFile {
    void (*read)(const char *name, short path) = nullptr;
    void (*write)(const char *name, short path) = nullptr;
};
KIV_EXPORT void set_recent_file(const RecentFile &f);

} // namespace kiv::inspector
