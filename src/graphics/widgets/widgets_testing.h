// Entry points the tests reach the small widgets through, with plain values
// only (the toolkit is private to the library).
#pragma once

#include "graphics/graphics_testing.h"

#include <kiv/kiv_types.h>

KIV_BEGIN_DECLS

// The link buttons' opener: fn gets each address opened; NULL puts back the
// desktop's opener.
KIV_EXPORT void kiv_widgets_test_set_launcher(void (*fn)(const char *address, void *arg), void *arg);
// A link button with that text and address (may be empty), clicked once.
KIV_EXPORT void kiv_widgets_test_hyperlink_click(const char *text, const char *address);

// An activity indicator triggered at each of the n times (ms, rising), its
// timer ticking as the toolkit's would; whether it is lit at at_ms.
KIV_EXPORT int kiv_widgets_test_activity_lit(const int *trigger_ms, int n, int at_ms);
// The indicator's dot over the image (lit or not, one part or two).
KIV_EXPORT void kiv_widgets_test_activity_draw(kiv_graphics_test_image *img, int lit, int two_part,
                                               kiv_uint32 active, kiv_uint32 idle);

// A colour selector set to the colour (ARGB), telling the target through
// the colour selector listener; a null target is allowed.
KIV_EXPORT void kiv_widgets_test_colour_selector(void *target, kiv_uint32 argb);

// A resizable rounded window of w x h: its corner resizer's bounds (x, y,
// width, height), all 0 when it has none.
KIV_EXPORT void kiv_widgets_test_rounded_window(int w, int h, int *bounds);
// The settings button over the whole image; clicks counts its listener's calls
// after one press in its middle.
KIV_EXPORT void kiv_widgets_test_settings_button(kiv_graphics_test_image *img, int *clicks);

// A hypertext component, "DejaVu Sans" 14, in a holder of holder_w x
// holder_h (no holder when holder_w is 0; then the component is w wide).
typedef struct kiv_widgets_test_hypertext kiv_widgets_test_hypertext;
KIV_EXPORT kiv_widgets_test_hypertext *kiv_widgets_test_hypertext_new(int holder_w, int holder_h, int w);
KIV_EXPORT void kiv_widgets_test_hypertext_free(kiv_widgets_test_hypertext *h);
// Appends a run (a link when target is not null) and lays the text out again.
KIV_EXPORT void kiv_widgets_test_hypertext_append(kiv_widgets_test_hypertext *h, const char *text, const char *target);
KIV_EXPORT void kiv_widgets_test_hypertext_clear(kiv_widgets_test_hypertext *h);
// The whole text (UTF-8), at most size bytes with the end.
KIV_EXPORT void kiv_widgets_test_hypertext_text(kiv_widgets_test_hypertext *h, char *out, int size);
// The middle of the glyph of character index (in the component); 0 when it has none.
KIV_EXPORT int kiv_widgets_test_hypertext_glyph(kiv_widgets_test_hypertext *h, int index, double *x, double *y);
// A press at one point and a release at another (either may come after a
// clear when clear_between is set); the targets the listeners heard,
// joined by "|" (two listeners: each call is recorded once per listener,
// newest listener first, as "A:" or "B:" and the target).
KIV_EXPORT void kiv_widgets_test_hypertext_click(kiv_widgets_test_hypertext *h, double px, double py, double rx,
                                                 double ry, int clear_between, char *heard, int size);
// The component's bounds and its layout's width.
KIV_EXPORT void kiv_widgets_test_hypertext_bounds(kiv_widgets_test_hypertext *h, int *w, int *hgt, double *layout_w);
// The holder's scroll bar thickness.
KIV_EXPORT int kiv_widgets_test_hypertext_bar(kiv_widgets_test_hypertext *h);

KIV_END_DECLS
