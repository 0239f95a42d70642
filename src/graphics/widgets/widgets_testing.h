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

// ---- the find bar ----
// The search field's width for a bar w wide with those button widths.
KIV_EXPORT int kiv_widgets_test_findbar_field_width(int w, int next, int done, int select_all, int prev);
// A bar of that width laid out: the field's width, then x and width of
// "Select All", "Prev", "Next" and "Done", "Done"'s y, the bar's height and
// whether "Select All" is a shown child (12 values).
KIV_EXPORT void kiv_widgets_test_findbar_layout(int width, int show_select_all, int *out);
// A bar with that owner (may be null) and one user action: "type", "return",
// "escape", "done", "selectall", "prev", "next", "label1", "label2". The
// toolkit's queued calls run before it returns.
KIV_EXPORT void kiv_widgets_test_findbar_action(void *owner, const char *action);
// The find flags at first, after setting 5, and the labels' widths at
// height 20 for the texts "" and "12 found" (result labels fitted), and with
// -1 after a height of 30.
KIV_EXPORT void kiv_widgets_test_findbar_facts(int *flags_first, int *flags_set, int *empty_width, int *text_width,
                                               int *kept_height, int *refit_width);

// After setResultButtonsEnabled(0): whether "Select All", "Prev", "Next",
// "Done" and the search field are enabled (5 values); then whether
// focusSearchField(0) left the field's text unselected.
KIV_EXPORT void kiv_widgets_test_findbar_enabled(int *out, int *unselected);

// ---- the clearable field ----
typedef struct kiv_widgets_test_clearable_result {
    char text[64];       // the inner editor's text afterwards
    int changes;         // text-changed calls its listeners heard
    int editor[4];       // the inner editor's bounds
    double radius;       // the field's corner radius
} kiv_widgets_test_clearable_result;
// A field of w x h (icon and clear button as given) holding the text; a press
// and a release at those points.
KIV_EXPORT void kiv_widgets_test_clearable(int icon, int clear, int w, int h, const char *text, int px, int py,
                                           int rx, int ry, kiv_widgets_test_clearable_result *out);
// Tab order from a plain editor over an unfocused one to another plain one:
// the names Tab reaches from the first at first, after a click in the
// unfocused one, and after it lost the focus ("plain2" or "unfocused").
KIV_EXPORT void kiv_widgets_test_unfocused_tab(char *first, char *after_click, char *after_loss, int size);

// ---- the close button ----
// Whether it wants keyboard focus, a click takes focus or brings it to the
// front, and whether Tab from a text field beside it reaches it.
KIV_EXPORT void kiv_widgets_test_closebutton_focus(int *wants, int *click_grabs, int *to_front, int *tab_reaches);
// A click on a box's close button (the box hears "click").
KIV_EXPORT void kiv_widgets_test_closebutton_click(void *box);
// A click on a toolkit button a box handed to a view, and its deletion.
KIV_EXPORT void kiv_widgets_test_button_click(void *component);
KIV_EXPORT void kiv_widgets_test_component_free(void *component);
// Whether the component is a visible close button of 13 x 13 or of no size yet.
KIV_EXPORT int kiv_widgets_test_is_closebutton(void *component);

// ---- the message bar ----
typedef struct kiv_widgets_test_messagebar kiv_widgets_test_messagebar;
KIV_EXPORT kiv_widgets_test_messagebar *kiv_widgets_test_messagebar_new(int width);
KIV_EXPORT void kiv_widgets_test_messagebar_free(kiv_widgets_test_messagebar *b);
// setMessage; key may be null.
KIV_EXPORT int kiv_widgets_test_messagebar_set(kiv_widgets_test_messagebar *b, const char *title, const char *message,
                                               const char *link, const char *url, const char *key,
                                               const char *checkbox);
// Whether it has a link and a check box, and the check box's text.
KIV_EXPORT void kiv_widgets_test_messagebar_parts(kiv_widgets_test_messagebar *b, int *link, int *checkbox,
                                                  char *checkbox_text, int size);
// The check box clicked (toggled, its listeners told).
KIV_EXPORT void kiv_widgets_test_messagebar_check(kiv_widgets_test_messagebar *b);
// The link clicked.
KIV_EXPORT void kiv_widgets_test_messagebar_link(kiv_widgets_test_messagebar *b);
// Mouse input: kind 0 press, 1 drag, 2 release.
KIV_EXPORT void kiv_widgets_test_messagebar_mouse(kiv_widgets_test_messagebar *b, int kind, int x, int y);
// A listener that records its calls as "name:clicked", "name:close" or
// "name:link", joined by "|" (heard), in the order made.
KIV_EXPORT void kiv_widgets_test_messagebar_listen(kiv_widgets_test_messagebar *b, const char *name);
KIV_EXPORT void kiv_widgets_test_messagebar_heard(kiv_widgets_test_messagebar *b, char *out, int size);
// The bar painted over the image (its size).
KIV_EXPORT void kiv_widgets_test_messagebar_paint(kiv_widgets_test_messagebar *b, kiv_graphics_test_image *img);

// ---- the check box ----
// A check box over the whole image, font height f, in the theme colour
// named (may be empty), on or off, enabled or not (disabled 2: its parent).
KIV_EXPORT void kiv_widgets_test_checkbox(kiv_graphics_test_image *img, double f, const char *colour, int on,
                                          int disabled, const char *text, int *indent);

// ---- the message bubble and the popup bubble ----
// A message bubble's settings (a popup bubble's when popup is set, its box
// a component off the desktop), 12 values: takes clicks itself, and on its
// children; has an indicator; fade-in, fade-out and display time; target
// gap; the extra flag; on the desktop; always on top; the font's height
// (rounded) and whether it is bold; whether a second indicator call kept
// the first indicator.
KIV_EXPORT void kiv_widgets_test_bubble_settings(int popup, int *out);
// A message bubble (with an indicator or not) given the text: its content
// width and height, the text's one-line width (rounded up), the font's
// height (rounded up) and whether the text was wrapped (5 values).
KIV_EXPORT void kiv_widgets_test_bubble_content(const char *text, int indicator, int *out);
// A popup bubble with that text in the colour text_argb, placed beside a
// 40 x 20 area at 300, 300 of a 1000 x 800 parent, painted from its
// top-left corner over the image; lit: its indicator triggered, else
// triggered and ticked once. Its width, height and the content's x, y,
// width and height (6 values).
KIV_EXPORT void kiv_widgets_test_bubble_paint(kiv_graphics_test_image *img, const char *text, kiv_uint32 text_argb,
                                              int lit, int *out);
// A message bubble attached to a target of 40 x 20 at 300, 300, both in a
// 1000 x 800 parent off the desktop (17 values): whether it showed; its
// bounds; its bounds after the target moves to 600, 100; whether the bubble
// still follows after it is attached to a second target and the first
// moves again (1: its bounds did not change); whether it is alive after
// the second target is hidden; after a new bubble's target is deleted; after
// a shown popup bubble's display time ends (its timer run by hand); and
// a popup bubble's timer: running after the pointer enters (0 expected),
// its interval after the pointer leaves, the hover flag while inside.
KIV_EXPORT void kiv_widgets_test_bubble_follow(int *out);

// A message bubble with text "value 12" (with the arrow when arrow is set)
// placed beside the target (screen coordinates) on one 1280 x 1024 display:
// the arrow's tip (x, y) and the body (x, y, w, h), in screen coordinates
// (6 values).
KIV_EXPORT void kiv_widgets_test_bubble_place(const kiv_rect *target, int arrow, int *out);
// The same bubble placed near the point x, y of the target, with the allowed
// side (0 either, 1 prefer the right, -1 the left only) and the alternative
// placement when alternative is set; the same 6 values.
KIV_EXPORT void kiv_widgets_test_bubble_near(int x, int y, const kiv_rect *target, int allowed, int alternative,
                                             int *out);
// A popup handle's bubble (popup_new), or null; its text into text (at most
// size bytes with the end) and the component it points at into *box.
KIV_EXPORT void *kiv_widgets_test_popup_bubble(struct kiv_popup *p, char *text, int size, void **box);
// The number of popup bubbles alive that point at the component; the text
// of the last one into text (at most size bytes with the end).
KIV_EXPORT int kiv_widgets_test_popups_at(void *component, char *text, int size);
// Shows or hides a component.
KIV_EXPORT void kiv_widgets_test_component_setvisible(void *component, int visible);
// Keeps popup bubbles off the desktop (non-zero) or not.
KIV_EXPORT void kiv_widgets_test_bubbles_offdesktop(int off);

// A popup bubble for a box of w x h at x, y inside parent (a desktop
// component of kiv_graphics_test_component_new).
typedef struct kiv_widgets_test_popup kiv_widgets_test_popup;
KIV_EXPORT kiv_widgets_test_popup *kiv_widgets_test_popup_new(void *parent, int x, int y, int w, int h);
// Shows the text; 1 when shown.
KIV_EXPORT int kiv_widgets_test_popup_show(kiv_widgets_test_popup *p, const char *text);
// Whether the bubble lives, is on the desktop and visible; its X window
// (low bits); the number of desktop components; the widest gap between
// the box's and the bubble's screen bounds on one axis (negative when they
// overlap) (6 values). Its text, at most size bytes with the end.
KIV_EXPORT void kiv_widgets_test_popup_state(kiv_widgets_test_popup *p, int *out, char *text, int size);
// The bubble's screen bounds (x, y, w, h; zeros when it is gone).
KIV_EXPORT void kiv_widgets_test_popup_bounds(kiv_widgets_test_popup *p, int *out);
// Deletes the bubble (when it lives) and the box.
KIV_EXPORT void kiv_widgets_test_popup_free(kiv_widgets_test_popup *p);

// ---- a bubble's text and place, for the benchmark ----
// A message bubble (ours non-zero) or a plain component with a plain text
// layout of the bubble's font, and a 40 x 20 target at 300, 300 on one
// 1280 x 1024 display. A run sets the text and places the bubble beside the
// target, or lays the text out within 250 pixels and sets the component's
// bounds to its size.
typedef struct kiv_widgets_test_bubble_bench kiv_widgets_test_bubble_bench;
KIV_EXPORT kiv_widgets_test_bubble_bench *kiv_widgets_test_bubble_bench_new(int ours, const char *text);
KIV_EXPORT void kiv_widgets_test_bubble_bench_run(kiv_widgets_test_bubble_bench *b);
KIV_EXPORT void kiv_widgets_test_bubble_bench_free(kiv_widgets_test_bubble_bench *b);

// ---- a patcher frame's chrome, for the benchmark ----
// At w x h: a 12-tab bar, two toolbars of buttons, the find bar and the
// message bar, under the program's look-and-feel (ours set) or the same
// toolkit components at the same places under the toolkit's LookAndFeel_V4.
typedef struct kiv_widgets_test_chrome kiv_widgets_test_chrome;
KIV_EXPORT kiv_widgets_test_chrome *kiv_widgets_test_chrome_new(int ours, int w, int h);
// One repaint of the whole frame into the image.
KIV_EXPORT void kiv_widgets_test_chrome_paint(kiv_widgets_test_chrome *c, kiv_graphics_test_image *img);
KIV_EXPORT void kiv_widgets_test_chrome_free(kiv_widgets_test_chrome *c);
// Theme colour lookups made so far.
KIV_EXPORT long kiv_widgets_test_theme_lookups(void);

KIV_END_DECLS
