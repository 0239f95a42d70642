// Text on a context: the current state's font (selected, sized, measured)
// and text shown, or added to the path as outlines, at the current point,
// which then moves past the text.
#include "graphics/text/jfont_private.h"

#include "graphics/context/jgraphics_private.h"
#include "platform/toolkit_text.h"

using namespace kiv::graphics;

namespace {

// The current state's font as a font record of its own, for the font calls.
struct StateFont {
    kiv_jfont font;
    explicit StateFont(kiv_jgraphics *g) { font.font = g->state().font(); }
};

// Lays the text out as one line from the current point, then draws it or
// adds its outline to the path, and moves the current point past it.
void text_at_current_point(kiv_jgraphics *g, const char *text, bool draw)
{
    if (!g)
        return;
    double x = 0, y = 0;
    jgraphics_get_current_point(g, &x, &y);
    double advance = 0;
    if (text) {
        const GraphicsState &s = g->state();
        juce::GlyphArrangement glyphs;
        glyphs.addCurtailedLineOfText(s.font(), kiv::platform::toolkit_text(text), float(x), float(y), 1e10f, false);
        const juce::Rectangle<float> box = glyphs.getBoundingBox(0, -1, true);
        if (draw) {
            juce::Graphics *tg = s.graphics();
            const juce::AffineTransform t = s.full();
            if (tg && glyphs.getNumGlyphs() > 0 && is_finite(t) && within_draw_bound(box.transformedBy(t)) &&
                set_fill(s, *tg, 1.0))
                glyphs.draw(*tg, t);
        } else {
            juce::Path outline;
            glyphs.createPath(outline);
            g->path.addPath(outline, s.user);
        }
        advance = box.getWidth();
    }
    jgraphics_move_to(g, x + advance, y);
}

} // namespace

extern "C" KIV_EXPORT void jgraphics_select_font_face(kiv_jgraphics *g, const char *family, kiv_int32 slant,
                                                      kiv_int32 weight)
{
    if (g)
        g->edit().setFont(make_font(family, slant != 0, weight != 0, size_of(g->state().font())));
}

extern "C" KIV_EXPORT void jgraphics_select_jfont(kiv_jgraphics *g, kiv_jfont *font)
{
    if (g && font)
        g->edit().setFont(font->font);
}

extern "C" KIV_EXPORT void jgraphics_set_font_size(kiv_jgraphics *g, double size)
{
    if (g)
        g->edit().setFont(with_size(g->state().font(), size));
}

extern "C" KIV_EXPORT void jgraphics_set_underline(kiv_jgraphics *g, char underline)
{
    if (!g)
        return;
    juce::Font f = g->state().font();
    f.setUnderline(underline != 0);
    g->edit().setFont(f);
}

extern "C" KIV_EXPORT void jgraphics_font_extents(kiv_jgraphics *g, kiv_jfont_extents_info *extents)
{
    if (g) {
        StateFont f(g);
        jfont_extents(&f.font, extents);
    }
}

extern "C" KIV_EXPORT void jgraphics_text_measure(kiv_jgraphics *g, const char *text, double *width, double *height)
{
    if (g) {
        StateFont f(g);
        jfont_text_measure(&f.font, text, width, height);
    }
}

extern "C" KIV_EXPORT void jgraphics_text_measuretext_wrapped(kiv_jgraphics *g, const char *text, double wrapwidth,
                                                              kiv_int32 includewhitespace, double *width,
                                                              double *height, kiv_int32 *numlines)
{
    if (g) {
        StateFont f(g);
        jfont_text_measuretext_wrapped(&f.font, text, wrapwidth, includewhitespace, width, height, numlines);
    }
}

extern "C" KIV_EXPORT void jgraphics_show_text(kiv_jgraphics *g, const char *text)
{
    text_at_current_point(g, text, true);
}

extern "C" KIV_EXPORT void jgraphics_text_path(kiv_jgraphics *g, const char *text)
{
    text_at_current_point(g, text, false);
}

extern "C" KIV_EXPORT void jgraphics_text_fitted(kiv_jgraphics *g, const char *text, const kiv_rect *r,
                                                const kiv_jrgba *color, const char *family, double margin,
                                                double minsize, double maxsize)
{
    if (!g || !text || !r || !color || !family)
        return;
    const double uw = r->width - r->width * margin, uh = r->height - r->height * margin;
    jgraphics_save(g);
    jgraphics_select_font_face(g, family, 0, 1);
    double fitted = 0;
    for (double size = maxsize; size >= minsize; size -= 1.0) {
        jgraphics_set_font_size(g, size * font_scale());
        double w = 0, h = 0;
        jgraphics_text_measure(g, text, &w, &h);
        if (w < uw && h < uh) {
            fitted = size;
            break;
        }
    }
    jgraphics_restore(g);
    if (fitted <= 0)
        return;
    kiv_jfont *font = jfont_create(family, 0, 1, fitted * font_scale());
    kiv_jtextlayout *layout = jtextlayout_withbgcolor(g, nullptr);
    jtextlayout_set(layout, text, font, r->x + margin * r->width, r->y + margin * r->height, uw, uh,
                    KIV_JGRAPHICS_TEXT_JUSTIFICATION_LEFT | KIV_JGRAPHICS_TEXT_JUSTIFICATION_TOP,
                    KIV_JGRAPHICS_TEXTLAYOUT_USEELLIPSIS);
    jtextlayout_settextcolor(layout, color);
    jtextlayout_draw(layout, g);
    jtextlayout_destroy(layout);
    jfont_destroy(font);
}

extern "C" KIV_EXPORT double jgraphics_getfontscale(void)
{
    return font_scale();
}

extern "C" KIV_EXPORT kiv_int32 jgraphics_system_canantialiastexttotransparentbg(void)
{
    return 1;
}
