// Entry points the tests and benchmarks reach the colour selector's parts
// and the colour well through, with plain values only.
#pragma once

#include "graphics/graphics_testing.h"

#include <kiv/kiv_types.h>

KIV_BEGIN_DECLS

// A selector owner that keeps its state as the colour panels do (hue,
// saturation and brightness clamped to 0 ... 1, eight swatches, a number
// format, a store mode and a "store" toggle button). with_swatches 0 makes
// a plain selector, whose broadcasts the listener ignores.
typedef struct kiv_colour_test_owner kiv_colour_test_owner;
KIV_EXPORT kiv_colour_test_owner *kiv_colour_test_owner_new(int with_swatches);
KIV_EXPORT void kiv_colour_test_owner_free(kiv_colour_test_owner *o);
// Current colour (ARGB), number format (1 0-255, 2 0-1, 3 hex) and store mode
// (the store button follows it).
KIV_EXPORT void kiv_colour_test_owner_set(kiv_colour_test_owner *o, kiv_uint32 argb, int format, int store_mode);
KIV_EXPORT kiv_uint32 kiv_colour_test_owner_colour(kiv_colour_test_owner *o);
KIV_EXPORT int kiv_colour_test_owner_store_mode(kiv_colour_test_owner *o);
KIV_EXPORT int kiv_colour_test_owner_store_button(kiv_colour_test_owner *o);
KIV_EXPORT kiv_uint32 kiv_colour_test_owner_swatch(kiv_colour_test_owner *o, int index);
// Change messages the owner sent its listeners.
KIV_EXPORT int kiv_colour_test_owner_changes(kiv_colour_test_owner *o);

// A component slider of the owner: the text of a value, the value of a text.
KIV_EXPORT void kiv_colour_test_slider_text(kiv_colour_test_owner *o, double value, char *out, int size);
KIV_EXPORT double kiv_colour_test_slider_value(kiv_colour_test_owner *o, const char *text);
// A hue strip 20 wide and height high, clicked at y: the owner's hue after.
KIV_EXPORT float kiv_colour_test_hue_click(kiv_colour_test_owner *o, int height, int y);
// Swatch index of the owner clicked once.
KIV_EXPORT void kiv_colour_test_swatch_click(kiv_colour_test_owner *o, int index);
// Swatch index (its owner's colour set to argb) painted over the image,
// hovered or not; and the current-colour display painted over the image.
KIV_EXPORT void kiv_colour_test_swatch_paint(kiv_colour_test_owner *o, int index, kiv_uint32 argb, int hovered,
                                             kiv_graphics_test_image *img, int w, int h);
KIV_EXPORT void kiv_colour_test_display_paint(kiv_colour_test_owner *o, kiv_graphics_test_image *img, int w, int h);
// The owner tells a listener for the object of its colour.
KIV_EXPORT void kiv_colour_test_broadcast(kiv_colour_test_owner *o, void *object);
// The current-colour display dragged, inside a drag container or not:
// whether it touched the drag state.
KIV_EXPORT int kiv_colour_test_display_drag(kiv_colour_test_owner *o, int in_container);
// The colour field of the image's size for the hue painted into the image;
// and the peer: the same 2 x 2 cells filled by a plain loop.
KIV_EXPORT void kiv_colour_test_space_paint(kiv_graphics_test_image *img, int w, int h, float hue);
KIV_EXPORT void kiv_colour_test_plain_cells(kiv_graphics_test_image *img, int w, int h, float hue);

// The mouse-up poll for the object, driven by a script: 'a' arms it, 'd' is a
// tick with the left button down, 'u' one with it up.
KIV_EXPORT void kiv_colour_test_mouseup_poll(void *object, const char *script);

// A remap holder given n new remaps in turn (and the last again), then
// destroyed.
KIV_EXPORT void kiv_colour_test_holder_replace(int n);

// A colour well for the object, w x h.
typedef struct kiv_colour_test_well kiv_colour_test_well;
KIV_EXPORT kiv_colour_test_well *kiv_colour_test_well_new(void *object, int w, int h);
KIV_EXPORT void kiv_colour_test_well_free(kiv_colour_test_well *well);
// Painted into the image, pressed at x while the button is held (x < 0: not
// pressed); popup_showing as the object sets it.
KIV_EXPORT void kiv_colour_test_well_paint(kiv_colour_test_well *well, kiv_graphics_test_image *img, int pressed_x,
                                           int popup_showing);
// A press at x and a release, with a drag between them when dragged is set.
KIV_EXPORT void kiv_colour_test_well_click(kiv_colour_test_well *well, int x, int dragged);
// The millisecond clock of the popup's close time (NULL: the kernel's).
KIV_EXPORT void kiv_colour_test_well_set_clock(double (*clock)(void));
KIV_EXPORT int kiv_colour_test_well_has_preview(kiv_colour_test_well *well);
// The preview file name asked of the SVG cache ("" when none was).
KIV_EXPORT const char *kiv_colour_test_well_preview_name(kiv_colour_test_well *well);
// The remap table of the preview (NULL without one).
KIV_EXPORT const void *kiv_colour_test_well_table(kiv_colour_test_well *well);

// A window on the desktop at (x, y), 200 x 100, that is a drag container,
// holding at (20, 20) one draggable part: kind 0 a colour well 40 x 20 for
// the object, 1 the current-colour display (40 x 20) of an owner whose colour
// is argb, 2 an SVG button 40 x 40 of the "svgcolor" box object. NULL for
// another kind.
typedef struct kiv_colour_test_drag_window kiv_colour_test_drag_window;
KIV_EXPORT kiv_colour_test_drag_window *kiv_colour_test_drag_window_new(int kind, void *object, kiv_uint32 argb,
                                                                        int x, int y);
KIV_EXPORT void kiv_colour_test_drag_window_free(kiv_colour_test_drag_window *w);
// Whether the window shows; the container's current drag description ("" when
// no drag runs).
KIV_EXPORT int kiv_colour_test_drag_window_showing(kiv_colour_test_drag_window *w);
KIV_EXPORT void kiv_colour_test_drag_window_description(kiv_colour_test_drag_window *w, char *out, int size);

KIV_END_DECLS
