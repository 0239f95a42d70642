// Test entry points of the floating helpers: plain values in and out, the
// toolkit objects made inside the library.
#pragma once

#include <kiv/kiv_geometry.h>
#include <kiv/kiv_types.h>

extern "C" {

// Where a caption of the width goes for the owner rectangle, side and fit
// rectangle (x, y, width, height each).
KIV_EXPORT void kiv_floating_test_caption_place(const int owner[4], int side, const int fit[4], int width, int *x,
                                                int *y);
// A caption's width for a UTF-8 text.
KIV_EXPORT int kiv_floating_test_caption_width(const char *text);

// A caption with a container of its own, made as the toolbar items make them
// (not shown); its bounds, and its text changed; freed with its container.
KIV_EXPORT void *kiv_floating_test_caption_new(const char *text, const int owner[4], int side, const int fit[4]);
KIV_EXPORT void kiv_floating_test_caption_settext(void *caption, const char *text);
KIV_EXPORT void kiv_floating_test_caption_free(void *caption);

struct kiv_floating_caption_state {
    int exists;
    int x, y, width, height;
    int visible, ondesktop, styleflags, timerms;
    unsigned int textargb, backgroundargb;
};
// The state of a caption made above (null: of the "caption" object x).
KIV_EXPORT struct kiv_floating_caption_state kiv_floating_test_caption_state(void *caption, void *object);
// One tick of the caption's timer (of the "caption" object when caption is null).
KIV_EXPORT void kiv_floating_test_caption_tick(void *caption, void *object);
// Captions alive in the process.
KIV_EXPORT int kiv_floating_test_caption_count(void);

// The calls of fontpanel_client_setfont so far, and the last name and size.
KIV_EXPORT int kiv_floating_test_setfont_calls(const char **name, double *size);
// The calls of fontpanel_choosefont so far.
KIV_EXPORT int kiv_floating_test_choosefont_calls(void);

// The font panel's size text for a size, and a size box's text read.
KIV_EXPORT void kiv_floating_test_fontsize_text(double size, char *out, int max);
KIV_EXPORT int kiv_floating_test_fontsize_parse(const char *text, double *size);
// The panel's targets' common font: the live target count, the mixed bits,
// the first size and face.
KIV_EXPORT int kiv_floating_test_fontpanel_common(int *mixed, double *size, kiv_int32 *face);
// The panel's client, or null.
KIV_EXPORT void *kiv_floating_test_fontpanel_client(void);
// A size typed into the size box; 1 when it was set.
KIV_EXPORT int kiv_floating_test_fontpanel_typesize(const char *text);
// Whether the panel lists a name in the mode (null name: how many it lists).
KIV_EXPORT int kiv_floating_test_fontpanel_lists(int fixedwidth, const char *name);

// The panel's window: 1 while shown, 0 when hidden or not made; the names it
// lists, its size box's text, its style box's id (0: none) and its screen
// bounds. Whether it lists a name.
KIV_EXPORT int kiv_floating_test_fontpanel_window(int *listed, char *sizetext, int max, int *styleid, int *bounds);
KIV_EXPORT int kiv_floating_test_fontpanel_window_lists(const char *name);
// A key pressed while the panel's window has the focus (control held when
// control is set); 1 when something used it.
KIV_EXPORT int kiv_floating_test_fontpanel_key(int keycode, int control, int character);

// The clue texts now (cut to size bytes); the kind is the result.
KIV_EXPORT int kiv_floating_test_clue_texts(char *headline, char *text, int size);
// Adds a clue dictionary's classes to the clue table.
KIV_EXPORT int kiv_floating_test_clue_load(void *dictionary);
// 1 and the texts when the table has the class's element.
// The folder the clue file is read from at the first show (0: the interfaces folder).
KIV_EXPORT void kiv_floating_test_clue_folder(short path);
// The clue window's headline and text boxes made in a patcher with a font.
KIV_EXPORT void kiv_floating_test_clue_boxes(void *patcher, const char *font, void **headline, void **text);
KIV_EXPORT int kiv_floating_test_clue_lookup(const char *cls, const char *element, char *headline, char *text,
                                             int size);
}
