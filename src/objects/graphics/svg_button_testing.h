// Entry points the tests and benchmarks reach the "svgcolor" box's button
// component through, with plain values only (a component is a void pointer,
// as the box hands it to its view).
#pragma once

#include "graphics/graphics_testing.h"

#include <kiv/kiv_types.h>

KIV_BEGIN_DECLS

// A button component of the box for no view, showing the file.
KIV_EXPORT void *kiv_svgbutton_test_new(void *box, const char *filename);
// Whether the component is an SVG button.
KIV_EXPORT int kiv_svgbutton_test_is_button(void *component);
// Sized w x h and painted into the image.
KIV_EXPORT void kiv_svgbutton_test_paint(void *component, kiv_graphics_test_image *img, int w, int h);
// Mouse events in order: 'e' enter, 'x' exit, 'd' press, 'm' drag inside,
// 'o' drag outside, 'u' release (dragged when a drag came since the press).
KIV_EXPORT void kiv_svgbutton_test_mouse(void *component, const char *script);
KIV_EXPORT int kiv_svgbutton_test_state(void *component);
// Pulsating switched on, then ticks of its timer: the opacity after each
// (n of them into out).
KIV_EXPORT void kiv_svgbutton_test_pulse(void *component, int ticks, float *out);
// The component's picture (the cache's record) and its remap table.
KIV_EXPORT const void *kiv_svgbutton_test_picture(void *component);
KIV_EXPORT const void *kiv_svgbutton_test_table(void *component);
KIV_EXPORT void kiv_svgbutton_test_tooltip(void *component, char *out, int size);
// Put inside a parent with a tooltip of that text (NULL: taken out again).
KIV_EXPORT void kiv_svgbutton_test_set_parent_tooltip(void *component, const char *tooltip);
// Deleted, as its view deletes it.
KIV_EXPORT void kiv_svgbutton_test_free(void *component);

KIV_END_DECLS
