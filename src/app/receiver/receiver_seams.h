// Calls of the application receiver into parts that are not built yet: the
// block pools, opening zipped projects, the console's highlighting, views, the
// help documents, the object browser and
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
// The documentation window showing a file: the receiver's "showdoc".
KIV_EXPORT void receiver_showdoc_seam(kiv_symbol *fullname);

// Guided tours and lessons.
KIV_EXPORT void receiver_tour_start_seam(kiv_symbol *file);
KIV_EXPORT void receiver_lesson_open_seam(kiv_symbol *file);

// Installs the receiver's kernel hooks (start-up).
KIV_EXPORT void receiver_fill_hooks(void);

KIV_END_DECLS
