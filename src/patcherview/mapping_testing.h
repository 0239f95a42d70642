// Test entry points of the view's mapping mode (C types only).
#pragma once

#include <kiv/kiv_export.h>
#include <kiv/kiv_types.h>

#ifdef __cplusplus
extern "C" {
#endif

// The view's mapping overlay: 1 shown, 0 hidden, -1 when the view has none;
// its source through source when given.
KIV_EXPORT int kiv_patcherview_test_overlay(void *view, kiv_symbol **source);
// Escape pressed on the view's surface: 1 when the surface took it, -1
// without a surface.
KIV_EXPORT int kiv_patcherview_test_escape(void *view);

#ifdef __cplusplus
}
#endif
