// Box text measured with fonts (see box_text_measurer.h), handed to the box
// layer when the font layer starts.
#include "boxes/box_text_measurer.h"
#include "graphics/hooks.h"
#include "graphics/text/jfont_shared.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

using kiv::boxes::FontSpec;

namespace kiv::graphics {

namespace {

struct FontDeleter {
    void operator()(kiv_jfont *f) const { jfont_destroy(f); }
};
struct LayoutDeleter {
    void operator()(kiv_jtextlayout *l) const { jtextlayout_destroy(l); }
};
using FontPtr = std::unique_ptr<kiv_jfont, FontDeleter>;
using LayoutPtr = std::unique_ptr<kiv_jtextlayout, LayoutDeleter>;

FontPtr font_of(const FontSpec &fontspec)
{
    const bool bold = fontspec.face == KIV_JFONT_FACE_BOLD || fontspec.face == KIV_JFONT_FACE_BOLDITALIC;
    const bool italic = fontspec.face == KIV_JFONT_FACE_ITALIC || fontspec.face == KIV_JFONT_FACE_BOLDITALIC;
    return FontPtr(jfont_create(fontspec.name ? fontspec.name->name : nullptr, italic, bold, fontspec.size));
}

// The last font a thread measured with, kept with what was measured of it
// while boxes ask for the same name, size, face and font scale.
struct LastFont {
    kiv::boxes::FontSpec wanted{};
    double scale = 0;
    FontPtr font;
    bool sized = false;
    double charwidth = 0, charheight = 0;
};

LastFont &last_font(const FontSpec &fontspec)
{
    thread_local LastFont last;
    const double scale = font_scale();
    if (!last.font || last.wanted.name != fontspec.name || last.wanted.size != fontspec.size ||
        last.wanted.face != fontspec.face || last.scale != scale) {
        last.font = font_of(fontspec);
        last.wanted = fontspec;
        last.scale = scale;
        last.sized = false;
    }
    return last;
}

bool is_break(kiv_int32 c)
{
    return c == '\n' || c == '\r';
}

bool is_blank(kiv_int32 c)
{
    return c == ' ' || c == '\t' || c == 0x00A0 || c == 0x3000;
}

FontTextMeasurer g_measurer;
FontHeightMetrics g_metrics;

} // namespace

namespace {

void append_utf8(std::string &out, kiv_int32 c)
{
    const auto u = static_cast<uint32_t>(c);
    if (u < 0x80) {
        out += char(u);
    } else if (u < 0x800) {
        out += char(0xC0 | (u >> 6));
        out += char(0x80 | (u & 0x3F));
    } else if (u < 0x10000) {
        out += char(0xE0 | (u >> 12));
        out += char(0x80 | ((u >> 6) & 0x3F));
        out += char(0x80 | (u & 0x3F));
    } else {
        out += char(0xF0 | (u >> 18));
        out += char(0x80 | ((u >> 12) & 0x3F));
        out += char(0x80 | ((u >> 6) & 0x3F));
        out += char(0x80 | (u & 0x3F));
    }
}

// The one line-breaking rule of box text, for measuring and for painting:
// the size and line count, and (with out) the lines joined by line feeds.
void walk(const FontSpec &fontspec, const char *text, double wrap, double *width, double *height, long *lines,
          std::string *out)
{
    kiv_jfont *font = last_font(fontspec).font.get();
    double line = 0;
    jfont_text_measure(font, nullptr, nullptr, &line);
    LayoutPtr layout(jtextlayout_create());
    jtextlayout_settext(layout.get(), text ? text : "", font);
    const kiv_int32 n = jtextlayout_getnumchars(layout.get());
    struct Glyph {
        kiv_int32 c;
        double left, right;
    };
    std::vector<Glyph> g(size_t(std::max(n, 0)));
    for (kiv_int32 i = 0; i < n; i++) {
        kiv_rect r{};
        jtextlayout_getchar(layout.get(), i, &g[size_t(i)].c);
        jtextlayout_getcharbox(layout.get(), i, &r);
        g[size_t(i)].left = r.x;
        g[size_t(i)].right = r.x + r.width;
    }
    long count = 1;
    double widest = 0;
    size_t start = 0; // first glyph of the current line
    long lastBreak = -1;
    double end = 0;     // right edge of the line's last glyph that is not blank
    size_t endAt = 0;   // and the glyph after it
    double endBlank = 0; // the same as they were at the line's last blank
    size_t endAtBlank = 0;
    bool inked = false, inkedBlank = false;
    auto emit = [&](bool more) {
        if (!out)
            return;
        for (size_t k = start; inked && k < endAt; k++)
            append_utf8(*out, g[k].c);
        if (more)
            *out += '\n';
    };
    auto finish = [&](size_t next) {
        if (inked)
            widest = std::max(widest, end - g[start].left);
        emit(true);
        count++;
        start = next;
        lastBreak = -1;
        inked = false;
    };
    for (size_t i = 0; i < g.size(); i++) {
        const Glyph &x = g[i];
        if (is_break(x.c)) {
            const size_t next = x.c == '\r' && i + 1 < g.size() && g[i + 1].c == '\n' ? i + 2 : i + 1;
            finish(next);
            i = next - 1;
            continue;
        }
        if (is_blank(x.c)) {
            lastBreak = long(i) + 1;
            endBlank = end;
            endAtBlank = endAt;
            inkedBlank = inked;
            continue;
        }
        if (i > start && lastBreak > long(start) && x.right - 0.0001 >= g[start].left + wrap) {
            // the word starting after the last blank opens a new line; the
            // line ends where it stood at that blank
            const size_t next = size_t(lastBreak);
            end = endBlank;
            endAt = endAtBlank;
            inked = inkedBlank;
            finish(next);
            i = next - 1;
            continue;
        }
        end = x.right;
        endAt = i + 1;
        inked = true;
    }
    if (inked)
        widest = std::max(widest, end - g[start].left);
    emit(false);
    if (width)
        *width = widest;
    if (height)
        *height = double(count) * line;
    if (lines)
        *lines = count;
}

} // namespace

void FontTextMeasurer::measure(const FontSpec &fontspec, const char *text, double wrap, double *width, double *height,
                               long *lines)
{
    walk(fontspec, text, wrap, width, height, lines, nullptr);
}

std::string FontTextMeasurer::broken(const FontSpec &fontspec, const char *text, double wrap)
{
    std::string out;
    walk(fontspec, text, wrap, nullptr, nullptr, nullptr, &out);
    return out;
}

void FontTextMeasurer::charsize(const FontSpec &fontspec, double *width, double *height)
{
    LastFont &last = last_font(fontspec);
    if (!last.sized) {
        last.charwidth = 0;
        last.charheight = 0;
        jfont_text_measure(last.font.get(), "M", &last.charwidth, &last.charheight);
        last.sized = true;
    }
    *width = last.charwidth;
    *height = last.charheight;
}

double FontHeightMetrics::height_to_points(const FontSpec &fontspec)
{
    return 1.0 / jfont_get_heighttocharheightratio(last_font(fontspec).font.get());
}

namespace {

void fonts_start()
{
    kiv::boxes::set_text_measurer(&g_measurer);
    kiv::boxes::set_font_metrics(&g_metrics);
}

} // namespace

} // namespace kiv::graphics

void boxes_fill_hooks()
{
    kiv::graphics::hooks.box_fonts_start = kiv::graphics::fonts_start;
}
