// Text layouts: text laid out once in a font inside a rectangle by the
// toolkit's glyph arrangement (wrapped, or one line cut with or without an
// ellipsis, justified), with its colour; drawing, measuring, walking the
// glyphs and their outlines.
#include "graphics/text/jfont_private.h"

#include "graphics/context/jgraphics_private.h"
#include "graphics/graphics_convert.h"
#include "platform/toolkit_text.h"

#include <new>

using namespace kiv::graphics;

namespace kiv::graphics {

void lay_out(juce::GlyphArrangement &glyphs, const juce::String &text, const juce::Font &font, double x, double y,
             double width, double height, kiv_int32 justification, kiv_int32 flags)
{
    glyphs.clear();
    if (width == 0.0 || height == 0.0)
        return;
    const int bits = justification & 127;
    const juce::Justification just(bits);
    const bool vertical = (bits & (juce::Justification::bottom | juce::Justification::verticallyCentred |
                                   juce::Justification::horizontallyJustified)) != 0;
    const float left = float(to_pixel(x, Round::HalfUp)), top = float(to_pixel(y, Round::HalfUp));
    const float baseline = vertical ? 0.0f : float(to_pixel(y + double(font.getAscent()), Round::HalfUp));
    const float w = float(width), h = float(height);
    if (flags & KIV_JGRAPHICS_TEXTLAYOUT_NOWRAP) {
        glyphs.addCurtailedLineOfText(font, text, left, baseline, w, (flags & 2) != 0);
        if (bits > 1 || vertical)
            glyphs.justifyGlyphs(0, glyphs.getNumGlyphs(), left, top, w, h, just);
    } else {
        glyphs.addJustifiedText(font, text, left, baseline, w, just, 0.0f);
        if (vertical)
            glyphs.justifyGlyphs(0, glyphs.getNumGlyphs(), left, top, w, h, just);
    }
}

void measure_glyphs(juce::GlyphArrangement &glyphs, int start, int count, bool whitespace, double *width,
                    double *height, kiv_int32 *lines)
{
    const int n = glyphs.getNumGlyphs();
    if (lines) {
        float last = -1e8f;
        kiv_int32 runs = 0;
        for (int i = 0; i < n; i++) {
            const float y = glyphs.getGlyph(i).getBaselineY();
            if (y != last) {
                last = y;
                runs++;
            }
        }
        *lines = runs;
    }
    double w = 0, h = 0;
    if (start >= 0 && start < n) {
        const int num = count < 0 || count > n - start ? n - start : count;
        const juce::Rectangle<float> box = glyphs.getBoundingBox(start, num, whitespace);
        w = box.getWidth();
        h = box.getHeight();
    }
    if (width)
        *width = w;
    if (height)
        *height = h;
}

} // namespace kiv::graphics

extern "C" KIV_EXPORT kiv_jtextlayout *jtextlayout_create(void)
{
    return new (std::nothrow) kiv_jtextlayout();
}

extern "C" KIV_EXPORT kiv_jtextlayout *jtextlayout_withbgcolor(kiv_jgraphics *g, const kiv_jrgba *bgcolor)
{
    (void)g;
    (void)bgcolor;
    return jtextlayout_create();
}

extern "C" KIV_EXPORT void jtextlayout_destroy(kiv_jtextlayout *layout)
{
    delete layout;
}

extern "C" KIV_EXPORT void jtextlayout_set(kiv_jtextlayout *layout, const char *text, kiv_jfont *font, double x,
                                           double y, double width, double height, kiv_int32 justification,
                                           kiv_int32 flags)
{
    if (!layout)
        return;
    if (!font || !text) {
        layout->glyphs.clear();
        return;
    }
    lay_out(layout->glyphs, kiv::platform::toolkit_text(text), font->font, x, y, width, height, justification, flags);
}

extern "C" KIV_EXPORT void jtextlayout_settext(kiv_jtextlayout *layout, const char *text, kiv_jfont *font)
{
    if (!layout)
        return;
    layout->glyphs.clear();
    if (font && text)
        layout->glyphs.addLineOfText(font->font, kiv::platform::toolkit_text(text), 0.0f, 0.0f);
}

extern "C" KIV_EXPORT void jtextlayout_settextcolor(kiv_jtextlayout *layout, const kiv_jrgba *color)
{
    if (layout && color)
        layout->colour = *color;
}

extern "C" KIV_EXPORT void jtextlayout_draw(kiv_jtextlayout *layout, kiv_jgraphics *g)
{
    if (!layout || !g || layout->glyphs.getNumGlyphs() == 0)
        return;
    juce::AffineTransform t = g->state().full();
    if (t.isIdentity())
        t = {};
    jgraphics_save(g);
    const kiv_jrgba &c = layout->colour;
    jgraphics_set_source_rgba(g, c.red, c.green, c.blue, c.alpha);
    if (juce::Graphics *tg = g->state().graphics()) {
        tg->setColour(juce::Colour(g->state().sourceColour));
        if (is_finite(t) && within_draw_bound(layout->glyphs.getBoundingBox(0, -1, true).transformedBy(t)))
            layout->glyphs.draw(*tg, t);
    }
    jgraphics_restore(g);
}

extern "C" KIV_EXPORT void jtextlayout_measuretext(kiv_jtextlayout *layout, kiv_int32 startindex,
                                                   kiv_int32 numchars, kiv_int32 includewhitespace, double *width,
                                                   double *height, kiv_int32 *numlines)
{
    if (layout)
        measure_glyphs(layout->glyphs, startindex, numchars, includewhitespace != 0, width, height, numlines);
}

extern "C" KIV_EXPORT kiv_int32 jtextlayout_getnumchars(kiv_jtextlayout *layout)
{
    return layout ? layout->glyphs.getNumGlyphs() : 0;
}

namespace {

const juce::PositionedGlyph *glyph_at(kiv_jtextlayout *layout, kiv_int32 index)
{
    if (!layout || index < 0 || index >= layout->glyphs.getNumGlyphs())
        return nullptr;
    return &layout->glyphs.getGlyph(index);
}

} // namespace

extern "C" KIV_EXPORT kiv_err jtextlayout_getchar(kiv_jtextlayout *layout, kiv_int32 index, kiv_int32 *uchar)
{
    const juce::PositionedGlyph *pg = glyph_at(layout, index);
    if (!pg || !uchar)
        return -1;
    *uchar = kiv_int32(pg->getCharacter());
    return 0;
}

extern "C" KIV_EXPORT kiv_err jtextlayout_getcharbox(kiv_jtextlayout *layout, kiv_int32 index, kiv_rect *rect)
{
    const juce::PositionedGlyph *pg = glyph_at(layout, index);
    if (!pg || !rect)
        return -1;
    const juce::Rectangle<float> b = pg->getBounds();
    *rect = {b.getX(), b.getY(), b.getWidth(), b.getHeight()};
    return 0;
}

extern "C" KIV_EXPORT kiv_jpath *jtextlayout_createpath(kiv_jtextlayout *layout)
{
    auto *p = new (std::nothrow) kiv_jpath();
    if (p && layout)
        layout->glyphs.createPath(p->path);
    return p;
}
