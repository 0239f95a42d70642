// Test entry points of the popup holder: a holder for an owner object driven
// by hand (its settings by name), its state as plain numbers, and the pure
// placement rules.
#pragma once

#include <kiv/kiv_export.h>
#include <kiv/kiv_geometry.h>

#include "graphics/graphics_testing.h"

extern "C" {

typedef struct kiv_popup_test_holder kiv_popup_test_holder;

// A holder for owner (which answers "patchercomponent" and
// "patchercontentcomponent" with components of its own).
KIV_EXPORT kiv_popup_test_holder *kiv_popup_test_holder_new(void *owner);
KIV_EXPORT void kiv_popup_test_holder_free(kiv_popup_test_holder *h);
// A setting by its attribute name: "drawarrow", "positioninsidetoolbar",
// "borderthickness", "bordercornersize", "toolbaroffset", "animationtime",
// "animationgrowpos", "candragbackground", "clickscreenshouldblockmouse",
// "followownerview", "ignorekeypresses"; 0 for an unknown name.
KIV_EXPORT int kiv_popup_test_holder_set(kiv_popup_test_holder *h, const char *name, double value);
KIV_EXPORT void kiv_popup_test_holder_setownerview(kiv_popup_test_holder *h, void *view);
KIV_EXPORT void kiv_popup_test_holder_settoolbarcmd(kiv_popup_test_holder *h, const char *command);
KIV_EXPORT void kiv_popup_test_holder_setrect(kiv_popup_test_holder *h, const kiv_rect *r);
KIV_EXPORT void kiv_popup_test_holder_place(kiv_popup_test_holder *h);
KIV_EXPORT void kiv_popup_test_holder_show(kiv_popup_test_holder *h, int dismiss);
KIV_EXPORT void kiv_popup_test_holder_hide(kiv_popup_test_holder *h);
// Its bounds (x, y, w, h), the arrow tip (x, y), the arrow side, visible,
// on the desktop, modal, the content's screen bounds (x, y, w, h), the
// animator's destination (x, y, w, h; zeros when not animating), its X
// window: 19 values.
KIV_EXPORT void kiv_popup_test_holder_state(kiv_popup_test_holder *h, int *out);
// Its background colour as ARGB.
KIV_EXPORT kiv_uint32 kiv_popup_test_holder_background(kiv_popup_test_holder *h);
// Paints the holder into the image.
KIV_EXPORT void kiv_popup_test_holder_paint(kiv_popup_test_holder *h, kiv_graphics_test_image *img);
// Keeps holders off the desktop (no display needed).
KIV_EXPORT void kiv_popup_test_holder_offdesktop(int off);

// The pure rules: placement at an item (out: x, y, w, h, tip x, tip y,
// arrow side), keeping on the displays set by kiv_graphics_test_set_displays
// (out: x, y, w, h), and the strip an animation grows from.
KIV_EXPORT void kiv_popup_test_place_at_item(const kiv_rect *popup, const kiv_rect *item, int side,
                                             const kiv_rect *owner, int inside, int offset, int arrow,
                                             int *out);
KIV_EXPORT void kiv_popup_test_keep_on_screen(const kiv_rect *popup, const kiv_rect *item, int *out);
KIV_EXPORT void kiv_popup_test_grow_strip(const kiv_rect *bounds, int pos, int *out);
}
