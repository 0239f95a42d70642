/* Fonts, text layouts and text on a drawing context.

   A font names a typeface, a style (bold, italic, underline) and a size in
   points, and measures text set in it; every measurement is the toolkit's.
   Fonts are counted by hand: a create call hands the caller one use,
   jfont_reference adds one and jfont_destroy releases one. Layouts and
   contexts that take a font copy its toolkit font, so a font may be
   destroyed once handed over. A font or layout is used by one thread at a
   time. Text is UTF-8 everywhere; a NULL text is empty text. */
#ifndef KIV_JFONT_H
#define KIV_JFONT_H

#include "kiv_jgraphics.h"

KIV_BEGIN_DECLS

typedef struct kiv_jfont kiv_jfont;
typedef struct kiv_jtextlayout kiv_jtextlayout;

/* Ascent, descent and height in drawing units; the two advances are 0. */
typedef struct kiv_jfont_extents_info {
    double ascent;
    double descent;
    double height;
    double max_x_advance;
    double max_y_advance;
} kiv_jfont_extents_info;

/* Face codes of the boxes' "fontface" attribute. */
enum {
    KIV_JFONT_FACE_REGULAR = 0,
    KIV_JFONT_FACE_BOLD = 1,
    KIV_JFONT_FACE_ITALIC = 2,
    KIV_JFONT_FACE_BOLDITALIC = 3
};

/* ---- fonts ---- */

/* A font of the family (an unknown one resolves to a substitute), italic for
   any nonzero slant, bold for any nonzero weight, at size points. */
KIV_EXPORT kiv_jfont *jfont_create(const char *family, kiv_int32 slant, kiv_int32 weight, double size);
/* A font of the legacy font number's family ("Courier" when it has none). */
KIV_EXPORT kiv_jfont *jfont_create_from_kivfont(short number, short size);
KIV_EXPORT kiv_jfont *jfont_reference(kiv_jfont *font);
/* Releases one use; NULL is ignored. */
KIV_EXPORT void jfont_destroy(kiv_jfont *font);
/* A font of a box's "fontname", "fontsize" and "fontface"; NULL for a NULL
   box or one without a font name. */
KIV_EXPORT kiv_jfont *jbox_createfont(void *box);

/* Setters ignore a NULL font; getters give the empty symbol or 0 for one. */
KIV_EXPORT kiv_symbol *jfont_get_family(kiv_jfont *font);
KIV_EXPORT void jfont_set_family(kiv_jfont *font, kiv_symbol *family);
KIV_EXPORT double jfont_get_font_size(kiv_jfont *font);
KIV_EXPORT void jfont_set_font_size(kiv_jfont *font, double size);
/* 1 when bold. The setter makes the font bold for exactly 1, else not bold. */
KIV_EXPORT kiv_int32 jfont_get_weight(kiv_jfont *font);
KIV_EXPORT void jfont_set_weight(kiv_jfont *font, kiv_int32 weight);
/* 1 when italic. The setter makes the font italic for exactly 1, else not. */
KIV_EXPORT kiv_int32 jfont_get_slant(kiv_jfont *font);
KIV_EXPORT void jfont_set_slant(kiv_jfont *font, kiv_int32 slant);
KIV_EXPORT kiv_int32 jfont_get_underline(kiv_jfont *font);
KIV_EXPORT void jfont_set_underline(kiv_jfont *font, char underline);
/* 1 when both describe the same font (0 when either is NULL). */
KIV_EXPORT kiv_int32 jfont_isequalto(kiv_jfont *a, kiv_jfont *b);

/* ---- metrics (the toolkit height is ascent plus descent, not the size) ---- */

KIV_EXPORT void jfont_extents(kiv_jfont *font, kiv_jfont_extents_info *extents);
/* The height and the width of "M"; nothing is written for NULL. */
KIV_EXPORT void jfont_get_em_dimensions(kiv_jfont *font, double *width, double *height);
/* 1 over the typeface's height-to-points factor (1.0 for NULL). */
KIV_EXPORT double jfont_get_heighttocharheightratio(kiv_jfont *font);
/* The text's width and the font's height; NULL pointers are skipped and a
   NULL text leaves the width as it is. */
KIV_EXPORT void jfont_text_measure(kiv_jfont *font, const char *text, double *width, double *height);
/* The text wrapped at wrapwidth: the width and height of its glyphs
   (whitespace counted when includewhitespace is nonzero) and its lines. */
KIV_EXPORT void jfont_text_measuretext_wrapped(kiv_jfont *font, const char *text, double wrapwidth,
                                               kiv_int32 includewhitespace, double *width, double *height,
                                               kiv_int32 *numlines);
/* Shortens the text in its buffer of buffersize bytes (NUL included) to its
   longest beginning that fits width with "…" after it; a text that fits, or
   a width narrower than "…" alone, is left as it is, and so is any buffer
   below 1 byte. The result is cut at whole characters to fit the buffer. */
KIV_EXPORT void jfont_ellipsifytext(kiv_jfont *font, char *text, kiv_int32 buffersize, double width);

/* ---- installed fonts ---- */

/* Every installed family once, in the toolkit's order: a block of *count
   symbols (sysmem_freeptr), or NULL and 0 for none. Returns 0. */
KIV_EXPORT kiv_err jfont_getfontlist(kiv_int32 *count, kiv_symbol ***list);
/* 1 when the typeface the family resolves to gives every character the same
   advance. */
KIV_EXPORT kiv_int32 jfont_ismonospaced(const char *family);
/* The family of the toolkit's default monospaced typeface (not to be freed). */
KIV_EXPORT const char *jfont_default_monospacedname(void);
/* Nonzero when the family is installed, or is one of the toolkit's generic
   names ("<Sans-Serif>", "<Serif>", "<Monospaced>"), which always resolve. */
KIV_EXPORT kiv_int32 jfont_isavailable(const char *family);
/* The toolkit's default typeface name (its generic sans-serif name). */
KIV_EXPORT const char *jfont_default_typefacename(void);
/* The height, truncated, of the bold interface font at size (10.5 for 0);
   the first argument is not used. */
KIV_EXPORT kiv_int32 jfont_default_height(void *unused, double size);

/* A box's "fontface" code as weight and slant: 1 and 1 for 3, 1 and 0 for 1,
   0 and 1 for 2, else 0 and 0 (also for a NULL box or no attribute). */
KIV_EXPORT kiv_int32 jbox_get_font_weight(void *box);
KIV_EXPORT kiv_int32 jbox_get_font_slant(void *box);
KIV_EXPORT void jbox_fontface_to_weight_slant(void *box, kiv_int32 *weight, kiv_int32 *slant);

/* ---- text layouts ---- */

/* Justification bits of jtextlayout_set (values above 127 are dropped). */
typedef enum kiv_jgraphics_text_justification {
    KIV_JGRAPHICS_TEXT_JUSTIFICATION_LEFT = 1,
    KIV_JGRAPHICS_TEXT_JUSTIFICATION_RIGHT = 2,
    KIV_JGRAPHICS_TEXT_JUSTIFICATION_HCENTERED = 4,
    KIV_JGRAPHICS_TEXT_JUSTIFICATION_TOP = 8,
    KIV_JGRAPHICS_TEXT_JUSTIFICATION_BOTTOM = 16,
    KIV_JGRAPHICS_TEXT_JUSTIFICATION_VCENTERED = 32,
    KIV_JGRAPHICS_TEXT_JUSTIFICATION_HJUSTIFIED = 64,
    KIV_JGRAPHICS_TEXT_JUSTIFICATION_CENTERED = 4 | 32
} kiv_jgraphics_text_justification;

/* Flags of jtextlayout_set: 0 wraps, 1 keeps one line cut at the width, 3
   ends a cut line with an ellipsis. */
typedef enum kiv_jgraphics_textlayout_flags {
    KIV_JGRAPHICS_TEXTLAYOUT_NOWRAP = 1,
    KIV_JGRAPHICS_TEXTLAYOUT_USEELLIPSIS = 3
} kiv_jgraphics_textlayout_flags;

/* An empty layout drawing in opaque black. */
KIV_EXPORT kiv_jtextlayout *jtextlayout_create(void);
/* The same; both arguments are accepted and not used. */
KIV_EXPORT kiv_jtextlayout *jtextlayout_withbgcolor(kiv_jgraphics *g, const kiv_jrgba *bgcolor);
KIV_EXPORT void jtextlayout_destroy(kiv_jtextlayout *layout);
/* Lays the text out anew in the rectangle: wrapped (flags 0) or on one line
   cut where it passes the width (flags 1, with an ellipsis for 3), placed by
   the justification. x and y are rounded to whole numbers. A width or height
   of 0 leaves the layout empty. */
KIV_EXPORT void jtextlayout_set(kiv_jtextlayout *layout, const char *text, kiv_jfont *font, double x, double y,
                                double width, double height, kiv_int32 justification, kiv_int32 flags);
/* The text on one line with no limit, starting at x 0 on the baseline y 0. */
KIV_EXPORT void jtextlayout_settext(kiv_jtextlayout *layout, const char *text, kiv_jfont *font);
KIV_EXPORT void jtextlayout_settextcolor(kiv_jtextlayout *layout, const kiv_jrgba *color);
/* Draws the glyphs in the text colour through the context's matrix; the
   context's source ends as it was, and its path is not touched. */
KIV_EXPORT void jtextlayout_draw(kiv_jtextlayout *layout, kiv_jgraphics *g);
/* The size of the glyphs numchars from startindex (numchars below 0, or past
   the end: to the last one), whitespace counted when includewhitespace is
   nonzero; a start outside the layout measures 0 x 0. numlines receives the
   line count of the whole layout. NULL pointers are skipped. */
KIV_EXPORT void jtextlayout_measuretext(kiv_jtextlayout *layout, kiv_int32 startindex, kiv_int32 numchars,
                                        kiv_int32 includewhitespace, double *width, double *height,
                                        kiv_int32 *numlines);
/* Glyphs in the layout (a cut layout counts its ellipsis). */
KIV_EXPORT kiv_int32 jtextlayout_getnumchars(kiv_jtextlayout *layout);
/* The code point of glyph index: 0, or -1 with nothing written for a NULL
   pointer or an index outside the layout. */
KIV_EXPORT kiv_err jtextlayout_getchar(kiv_jtextlayout *layout, kiv_int32 index, kiv_int32 *uchar);
/* Glyph index's box: its left edge, its baseline less the ascent, its
   advance and the font's height; -1 as for jtextlayout_getchar. */
KIV_EXPORT kiv_err jtextlayout_getcharbox(kiv_jtextlayout *layout, kiv_int32 index, kiv_rect *rect);
/* A new path of every glyph's outline (the caller destroys it). */
KIV_EXPORT kiv_jpath *jtextlayout_createpath(kiv_jtextlayout *layout);

/* ---- text on a context: the current state's font ---- */

/* The family and style change; the size stays. */
KIV_EXPORT void jgraphics_select_font_face(kiv_jgraphics *g, const char *family, kiv_int32 slant,
                                           kiv_int32 weight);
KIV_EXPORT void jgraphics_select_jfont(kiv_jgraphics *g, kiv_jfont *font);
KIV_EXPORT void jgraphics_set_font_size(kiv_jgraphics *g, double size);
KIV_EXPORT void jgraphics_set_underline(kiv_jgraphics *g, char underline);
KIV_EXPORT void jgraphics_font_extents(kiv_jgraphics *g, kiv_jfont_extents_info *extents);
KIV_EXPORT void jgraphics_text_measure(kiv_jgraphics *g, const char *text, double *width, double *height);
KIV_EXPORT void jgraphics_text_measuretext_wrapped(kiv_jgraphics *g, const char *text, double wrapwidth,
                                                   kiv_int32 includewhitespace, double *width, double *height,
                                                   kiv_int32 *numlines);
/* Draws the text with its baseline starting at the current point, with the
   source, and moves the current point past it (a new subpath). */
KIV_EXPORT void jgraphics_show_text(kiv_jgraphics *g, const char *text);
/* Adds the text's outline at the current point to the path, and moves the
   current point past it. */
KIV_EXPORT void jgraphics_text_path(kiv_jgraphics *g, const char *text);
/* The text in bold of the family at the largest size from maxsize down to
   minsize (steps of 1) that fits the rectangle less margin (a fraction of
   its width and height) on each axis, drawn from its top left in color;
   nothing when no size fits. */
KIV_EXPORT void jgraphics_text_fitted(kiv_jgraphics *g, const char *text, const kiv_rect *r,
                                      const kiv_jrgba *color, const char *family, double margin, double minsize,
                                      double maxsize);
/* The factor font sizes are multiplied by (1.0). */
KIV_EXPORT double jgraphics_getfontscale(void);
/* 1: text is drawn anti-aliased onto transparent surfaces. */
KIV_EXPORT kiv_int32 jgraphics_system_canantialiastexttotransparentbg(void);

KIV_END_DECLS

#endif
