// Test entry points for the view's small forwarding methods: a component
// handed to the surface, and the viewport's scroll-bar thickness.
#pragma once

#include <kiv/kiv_export.h>

// Sends the view "setchildcomponent" with a hidden component of the tests'
// own; 1 when it is then shown as the surface's last child, 0 not, -1
// without a surface.
KIV_EXPORT int kiv_viewfwd_test_child(void *view);
// Deletes that component.
KIV_EXPORT void kiv_viewfwd_test_child_clear(void);
// The view's viewport's scroll-bar thickness, -1 without a surface.
KIV_EXPORT int kiv_viewfwd_test_scrollbar_thickness(void *view);
