/* Externals: shared modules ending ".kve64" whose entry point "ext_main" (or
   "main") registers their classes. */
#ifndef KIV_EXTERNAL_H
#define KIV_EXTERNAL_H

#include "kiv_types.h"

KIV_BEGIN_DECLS

/* The entry point an external exports; it is passed null. */
typedef void (*kiv_ext_main_fn)(void *resources);

/* Loads the external file name in folder path and runs its entry point; the
   class name is the one asked for (empty: made from the file name). While it
   runs the current-load record holds the file and folder. 0, or -1 with the
   failure posted once per main-thread pass. */
KIV_EXPORT kiv_err external_load(const char *filename, short path, char *classname);
/* Closes every module loaded so far. */
KIV_EXPORT void external_unloadall(void);
/* The external being loaded: its file name without extension and folder;
   0 when no load runs. */
KIV_EXPORT kiv_int32 external_currentload(kiv_symbol **filename, short *path);

/* The record of externals that failed to load in this main-thread pass. */
KIV_EXPORT kiv_int32 external_failed_contains(short path, const char *name);
KIV_EXPORT void external_failed_add(short path, const char *name);
/* The main thread's deferred call that empties the record. */
KIV_EXPORT void external_failed_clear(void *x, kiv_symbol *s, short ac, kiv_atom *av);

/* An object property of an external file (found as a "kv64" file by name
   when path is 0), read without running it and kept per name: the value
   symbol, or null when it has none. */
KIV_EXPORT kiv_symbol *external_getobjectproperty(kiv_symbol *name, short path, kiv_symbol *key);
/* For an external carrying the object properties "oslfactoryexternal" "yes"
   and "version": -1 when it is older than the application (posted with
   postit), 1 when newer; 0 otherwise. */
KIV_EXPORT kiv_int32 external_checkversion(const char *name, short path, const char *classname, kiv_int32 postit);
/* The application's version text that external_checkversion compares with. */
KIV_EXPORT void external_setappversion(const char *version);
/* The shutdown steps of the files layer, in order: the dialog folders are
   written, the files to delete at exit deleted and every external closed. */
KIV_EXPORT void files_shutdown(void);
KIV_END_DECLS

#endif
