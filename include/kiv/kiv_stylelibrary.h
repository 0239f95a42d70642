/* The style library: styles kept one to a file ("NAME.kivstyle") in the
   factory folder (read only), the user's styles folder, the packages' and the
   settings folder's "styles" folders; saving a patcher's style into it.
   Everything here runs on the main thread. */
#ifndef KIV_STYLELIBRARY_H
#define KIV_STYLELIBRARY_H

#include "kiv_style.h"

KIV_BEGIN_DECLS

/* The sections of styles a style menu lists. */
enum {
    KIV_STYLE_SECTION_LIBRARY = 0, /* the user's, the packages' and the settings folder's */
    KIV_STYLE_SECTION_FACTORY = 1, /* shipped with the program */
    KIV_STYLE_SECTION_HIDDEN = 2   /* shipped, kept out of menus ("greenroom" folders) */
};
/* Called for each style of a section: its name and the style. */
typedef void (*kiv_style_visitor)(kiv_symbol *name, kiv_style *s, void *arg);
/* Calls visit for each style of the section in name order; the number of
   styles visited. The tables must not change during the walk. */
KIV_EXPORT kiv_atom_long style_library_foreach(kiv_int32 section, kiv_style_visitor visit, void *arg);

/* Reads the factory folder, the user's styles folder, each package's and the
   settings folder's styles into the tables (a later style of a name replaces
   an earlier one). Called once by the style class. */
KIV_EXPORT void style_library_load(void);
/* Reads every file of the folder whose name contains ".kivstyle" into the
   library, or the factory table (factory non-zero) or the hidden factory
   table (hidden too); sub-folders are read the same way, "greenroom" ones as
   hidden. A folder reached twice (a link) is read once. */
KIV_EXPORT void style_folder_scan(short path, kiv_int32 factory, kiv_int32 hidden);
/* Path id of the user's styles folder (made when missing), 0 when there is
   none; styles of the old shared folder are moved into it first. */
KIV_EXPORT short style_userfolder(void);
/* Moves the styles of the old shared folder into target: an entry whose name
   target holds already stays where it is; emptied folders are deleted. */
KIV_EXPORT void style_folder_migrate(short target);
/* Writes each changed library style to its file in the user's styles folder. */
KIV_EXPORT void style_library_save(void);
/* Deletes the library style's file. */
KIV_EXPORT void style_deletefile(kiv_symbol *name);
/* Saves the style of that name, as object's patcher sees it, into the library
   without a parent (its parents' values copied in); asks before replacing a
   library style of the name (over owner's window). */
KIV_EXPORT void style_savetolibrary(void *owner, void *object, kiv_symbol *name);

KIV_END_DECLS

#endif
