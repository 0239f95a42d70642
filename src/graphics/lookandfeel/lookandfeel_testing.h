// Entry points the tests and benchmarks reach the look-and-feel through: each
// draws one part into a test image (graphics_testing.h) or answers a measure.
#pragma once

#include "graphics/graphics_testing.h"

#include <kiv/kiv_jgraphics.h>

KIV_BEGIN_DECLS

// A scroll-bar thumb: vertical bar of the image's size (horizontal when
// vertical is 0), fading when the look-and-feel gives a fade-out delay, range
// 0 ... 100 with 0 ... 100 (fits) or 0 ... 50 visible.
KIV_EXPORT void kiv_lookandfeel_test_scrollbar(kiv_graphics_test_image *img, int vertical, int fading,
                                               int thumb_start, int thumb_size, int fits, int mouse_over);
// A text button's background over the whole image. disabled: 0 enabled, 1
// itself, 2 through its parent.
KIV_EXPORT void kiv_lookandfeel_test_button(kiv_graphics_test_image *img, int mouse_over, int connected_left,
                                            int connected_right, int disabled);
// A popup item over the whole image in that style, with the menu's colours;
// with an icon (a red square) when icon is set.
KIV_EXPORT void kiv_lookandfeel_test_popup_item(kiv_graphics_test_image *img, int style, int highlighted, int ticked,
                                                int icon, kiv_uint32 text, kiv_uint32 highlighted_text,
                                                kiv_uint32 highlighted_background);
// A popup menu's background over the whole image, in that style, with the
// menu's background and text colours.
KIV_EXPORT void kiv_lookandfeel_test_popup_background(kiv_graphics_test_image *img, int style, kiv_uint32 background,
                                                      kiv_uint32 text);
// The menu window's semi-transparent and drop-shadow flags in that style.
KIV_EXPORT void kiv_lookandfeel_test_menu_flags(int style, int *semi_transparent, int *shadow);
// The typeface name the look-and-feel finds for a font of that family;
// the toolkit's own default look-and-feel when plain is set.
KIV_EXPORT void kiv_lookandfeel_test_typeface(const char *family, int plain, char *out, int size);
// The face every named font is drawn in ("" for each its own), whether
// carets blink, and how many of n ticks show a caret without an owner.
KIV_EXPORT void kiv_lookandfeel_test_fixed_face(const char *face);
KIV_EXPORT void kiv_lookandfeel_test_caret_blinks(int blinks);
KIV_EXPORT int kiv_lookandfeel_test_caret_shown(int ticks);
// The text drawn black at (2, 2) in that family at height 14, through the
// look-and-feel's typeface lookup.
KIV_EXPORT void kiv_lookandfeel_test_text(kiv_graphics_test_image *img, const char *family, const char *text);
// Plain answers of the look-and-feel.
typedef struct kiv_lookandfeel_test_facts {
    int scrollbar_width, scrollbar_button_size, fade_delay, fade_delay_other_name;
    int border_size;
    char slider_box_name[16], slider_box_font[64];
    double slider_box_font_height;
    kiv_uint32 slider_box_background, slider_box_editor_background; // of a LinearBar slider
    int tooltip_width, tooltip_height, tooltip_text_width; // of "Tip text"
    char tooltip_font[64];
    double tooltip_font_height;
    int caret_width; // placed at a 5-wide character area
    int viewport_bars_are_ours; // the viewport's two bars can fade
} kiv_lookandfeel_test_facts;
KIV_EXPORT void kiv_lookandfeel_test_get_facts(kiv_lookandfeel_test_facts *out);
// A window border t thick drawn over the whole image.
KIV_EXPORT void kiv_lookandfeel_test_window_border(kiv_graphics_test_image *img, int t);
// The toolkit's default look-and-feel.
KIV_EXPORT void *kiv_lookandfeel_test_default(void);

// The best width of a tab with that text.
KIV_EXPORT int kiv_lookandfeel_test_tab_width(const char *text);
// A text's width in whole pixels (rounded up) in that family, bold or not.
KIV_EXPORT int kiv_lookandfeel_test_text_width(const char *family, int bold, double height, const char *text);
// A tab button of w x h at the image's top-left, the front tab or a back one.
KIV_EXPORT void kiv_lookandfeel_test_tab(kiv_graphics_test_image *img, int w, int h, int front);
// A table header column's sort arrow over the whole image: direction 1
// forwards, -1 backwards, 0 unsorted.
KIV_EXPORT void kiv_lookandfeel_test_header_column(kiv_graphics_test_image *img, int direction);
// A toolbar of that width and 30 high with n buttons of 40: whether its
// missing-items button shows, takes clicks or focus, and how many of its
// pixels it paints.
KIV_EXPORT void kiv_lookandfeel_test_toolbar(int width, int n, int *shows, int *clicks, int *focus, int *painted);

// A list row on white with a blue first icon (icons 1), an invalid one
// (icons -1), or two (icons 2: blue, green) or none (0).
KIV_EXPORT void kiv_lookandfeel_test_list_row(kiv_graphics_test_image *img, int icons, const char *name,
                                              const char *description, int dash);
// A category row over the whole image, font "DejaVu Sans" 13.
KIV_EXPORT void kiv_lookandfeel_test_category_row(kiv_graphics_test_image *img, int selected, const char *name,
                                                  int open, const char *right, int bottom_line);

// A tab bar of n tabs, drawn by the program's look-and-feel (ours set) or by
// the toolkit's LookAndFeel_V4, painted again and again.
typedef struct kiv_lookandfeel_test_tabbar kiv_lookandfeel_test_tabbar;
KIV_EXPORT kiv_lookandfeel_test_tabbar *kiv_lookandfeel_test_tabbar_new(int n, int ours, int width, int height);
KIV_EXPORT void kiv_lookandfeel_test_tabbar_paint(kiv_lookandfeel_test_tabbar *bar, kiv_graphics_test_image *img);
KIV_EXPORT void kiv_lookandfeel_test_tabbar_free(kiv_lookandfeel_test_tabbar *bar);

KIV_END_DECLS
