// The texture font over the font shim: glyphs loaded, rendered and kept as
// GL alpha textures, one per character code, at the font's size.
#include "texture_font.h"

#include <GL/gl.h>

#include <kiv/kiv_charset.h>
#include <kiv/kiv_sysmem.h>

#include <map>
#include <string>
#include <new>
#include <vector>

#include "font_shim.h"

// Measures and draws UTF-8 text from a cache of glyphs, each made on first use. Text becomes
// UTF-16 units, and each unit is looked up in the map; measuring needs only the advance, while
// drawing also makes the GL texture. The cached values hold for one size, so a size change empties
// the map. Making, drawing and dropping textures need the GL context that holds them to be
// current.
struct sketch_texture_font {
    sketch_font_face *face = nullptr;
    double points = 1.0;
    struct Glyph {
        GLuint texture = 0;
        double advance = 0;
        kiv_int32 top = 0, side = 0;
        bool inked = false;
    };
    std::map<std::uint32_t, Glyph> glyphs;
};

namespace {

// The text's UTF-16 units.
std::vector<std::uint16_t> units_of(const char *text, std::int64_t length)
{
    std::vector<std::uint16_t> out;
    if (!text)
        return out;
    // A negative length means the text runs to its terminator. The copy gives the converter a
    // terminated string even when the caller passes one line from the middle of a longer text.
    std::string copy = length < 0 ? std::string(text) : std::string(text, size_t(length));
    kiv_int32 n = 0;
    std::uint16_t *u = charset_utf8tounicode(copy.c_str(), &n);
    if (u) {
        out.assign(u, u + n);
        sysmem_freeptr(u);
    }
    return out;
}

void drop_glyphs(sketch_texture_font *f)
{
    // The textures go before the map is cleared, since the map holds their only names.
    for (auto &g : f->glyphs)
        if (g.second.texture)
            glDeleteTextures(1, &g.second.texture);
    f->glyphs.clear();
}

// The glyph of the code, loaded (and for drawing, its texture made) once.
sketch_texture_font::Glyph &glyph(sketch_texture_font *f, std::uint32_t code, bool texture)
{
    auto it = f->glyphs.find(code);
    if (it == f->glyphs.end()) {
        sketch_texture_font::Glyph g;
        if (sketch_font_load_glyph(f->face, code) == 0) {
            g.advance = f->face->glyph.advance;
            g.top = f->face->glyph.bitmap_top;
            g.inked = f->face->glyph.contours > 0;
        }
        // A glyph that fails to load is kept too, with advance 0 and no ink, so it is not tried
        // again until the cache is dropped. Map references stay valid when others are added, so
        // the one answered lasts until then.
        it = f->glyphs.emplace(code, g).first;
    }
    sketch_texture_font::Glyph &g = it->second;
    // The face has one glyph slot, which other characters may have filled since this one was
    // measured, so the code is loaded again before it is rendered. Glyphs without contours, such
    // as a blank, never get a texture.
    if (texture && g.inked && !g.texture && sketch_font_load_glyph(f->face, code) == 0 &&
        sketch_font_render_glyph(f->face) == 0) {
        const sketch_glyph_slot &s = f->face->glyph;
        std::vector<unsigned char> alpha(size_t(s.width) * size_t(s.rows));
        // Packs one byte per pixel into rows without padding. With width 2, pitch 8 and pixel
        // stride 4, the pixel at (1, 1) is read from byte 12 and written to byte 3.
        for (kiv_int32 y = 0; y < s.rows; y++)
            for (kiv_int32 x = 0; x < s.width; x++)
                alpha[size_t(y) * size_t(s.width) + size_t(x)] =
                    s.bitmap[size_t(y) * size_t(s.pitch) + size_t(x) * size_t(s.pixel_stride)];
        GLint previous = 0;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
        glGenTextures(1, &g.texture);
        glBindTexture(GL_TEXTURE_2D, g.texture);
        // Rows are exactly width bytes long; GL's default alignment of 4 would misread them
        // whenever the width is not a multiple of 4.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_ALPHA8, s.width, s.rows, 0, GL_ALPHA, GL_UNSIGNED_BYTE, alpha.data());
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glBindTexture(GL_TEXTURE_2D, GLuint(previous));
        g.side = s.width;
    }
    return g;
}

} // namespace

sketch_texture_font *sketch_texture_font_new(const char *name)
{
    auto *f = new (std::nothrow) sketch_texture_font;
    if (!f)
        return nullptr;
    if (sketch_font_face_new(name, &f->face) != 0) {
        delete f;
        return nullptr;
    }
    return f;
}

void sketch_texture_font_free(sketch_texture_font *f)
{
    if (!f)
        return;
    // Only the textures are tied to GL; the face is released after them and before the record that
    // points to it.
    drop_glyphs(f);
    sketch_font_done_face(f->face);
    delete f;
}

void sketch_texture_font_set_size(sketch_texture_font *f, double points)
{
    if (!f)
        return;
    // Advances, tops and textures all belong to the old size, so they are dropped and made again
    // on demand.
    drop_glyphs(f);
    f->points = points;
    sketch_font_set_char_size(f->face, points);
}

double sketch_texture_font_size(const sketch_texture_font *f)
{
    return f ? f->points : 0;
}

void sketch_texture_font_set_tracking(sketch_texture_font *f, float tracking)
{
    // Tracking is applied when advances are summed, not stored in the glyphs, so changing it
    // leaves the cache valid.
    if (f)
        f->face->tracking = tracking;
}

sketch_font_face *sketch_texture_font_face(sketch_texture_font *f)
{
    return f ? f->face : nullptr;
}

double sketch_texture_font_advance(sketch_texture_font *f, const char *text, std::int64_t length)
{
    if (!f)
        return 0;
    double sum = 0;
    // Tracking multiplies each advance: an advance of 10 at tracking 1.5 counts 15. No texture is
    // made here.
    for (std::uint16_t u : units_of(text, length))
        sum += glyph(f, u, false).advance * f->face->tracking;
    return sum;
}

double sketch_texture_font_line_height(sketch_texture_font *f)
{
    return f ? f->face->size.height : 0;
}

double sketch_texture_font_render(sketch_texture_font *f, const char *text, std::int64_t length, double x, double y)
{
    if (!f)
        return 0;
    const double start = x;
    GLint previous = 0;
    // The caller's binding is put back after the loop, as each glyph drawn binds its own texture.
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
    for (std::uint16_t u : units_of(text, length)) {
        sketch_texture_font::Glyph &g = glyph(f, u, true);
        // A glyph without a texture draws nothing but still moves the pen by its advance below.
        if (g.texture) {
            // the square's top-left corner stands bitmap top above the baseline
            const double left = x, top = y + g.top, right = x + g.side, bottom = top - g.side;
            glBindTexture(GL_TEXTURE_2D, g.texture);
            glBegin(GL_QUADS);
            glTexCoord2f(0, 0);
            glVertex2d(left, top);
            glTexCoord2f(1, 0);
            glVertex2d(right, top);
            glTexCoord2f(1, 1);
            glVertex2d(right, bottom);
            glTexCoord2f(0, 1);
            glVertex2d(left, bottom);
            glEnd();
        }
        x += g.advance * f->face->tracking;
    }
    glBindTexture(GL_TEXTURE_2D, GLuint(previous));
    return x - start;
}

int sketch_texture_font_glyph_count(const sketch_texture_font *f)
{
    int n = 0;
    if (f)
        for (const auto &g : f->glyphs)
            n += g.second.texture != 0;
    return n;
}
