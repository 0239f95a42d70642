// Calls of the application receiver into parts that are not built yet: the
// block pools, opening zipped projects, the console's highlighting, views, the
// help documents, the object browser, the recent lists and
// guided tours. Each does what keeps the receiver's messages whole (mostly
// nothing) until its part lands.
#pragma once

#include <kiv/kiv_export.h>
#include <kiv/kiv_types.h>

struct kiv_class;
struct kiv_app;

KIV_BEGIN_DECLS

// The two fixed-size block pools' counters (0 until the pools exist) and their reset.
KIV_EXPORT void receiver_blockpool_counters_seam(int pool, kiv_uint32 *got, kiv_uint32 *freed);
KIV_EXPORT void receiver_blockpool_reset_seam(void);

// A zipped project opened as a document.
KIV_EXPORT void receiver_document_open_seam(const char *name, short path);
// A device file's patcher opened as the test device "testdevice".
KIV_EXPORT void receiver_openakvd_seam(const char *name, short path);

// Bringing a patcher's window up and highlighting boxes in it.
KIV_EXPORT void receiver_tinge_seam(void *patcher, kiv_atom_long count, void **boxes, int front);
// The documentation window showing a file ("showdoc").
KIV_EXPORT void receiver_showdoc_seam(kiv_symbol *fullname);

// The recent files and projects: adding an entry, and the list as full names.
KIV_EXPORT void receiver_recent_add_seam(kiv_symbol *name, kiv_symbol *folder, kiv_atom_long projects);
KIV_EXPORT kiv_atom_long receiver_recent_getlist_seam(kiv_atom_long projects, kiv_symbol ***names);

// Guided tours and lessons.
KIV_EXPORT void receiver_tour_start_seam(kiv_symbol *file);
KIV_EXPORT void receiver_lesson_open_seam(kiv_symbol *file);

// Installs the box layer's highlighting through receiver_tinge_seam (start-up).
KIV_EXPORT void receiver_fill_hooks(void);

KIV_END_DECLS
