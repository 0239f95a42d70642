// The font shim over the host's fonts: faces with their size records and a
// glyph slot, glyphs laid out one at a time, their outlines from the text
// layout's path and their bitmaps drawn into the face's 8-bit square.
#include "font_shim.h"

#include <kiv/kiv_attr.h>
#include <kiv/kiv_charset.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_sysmem.h>
#include <trqlib/trqlib.h>

#include <algorithm>
#include <cmath>
#include <new>

#include "glsupport.h"

namespace {

// Builds font faces on the host's font, text layout and graphics calls, and turns one character at
// a time into measurements, an outline and, on request, an 8-bit picture. A face reads its style
// from the current owner once, at creation, and allocates a square surface sized for it. Loading a
// glyph fills the face's text layout and glyph slot; rendering then draws that same layout into
// the square, so a load has to come first. The slot's pixels stay locked until the next render or
// the end of the face.
void *g_owner = nullptr;

struct Settings {
    kiv_int32 slant = 0, weight = 0;
    double fontsize = 9, precision = 1, tracking = 1;
    bool bitmap = true;
};

// Without an owner the defaults stand: size 9 in bitmap mode. With one, any mode other than "2d"
// selects outlines.
Settings settings_of(void *owner)
{
    Settings s;
    if (!owner)
        return s;
    s.slant = kiv_int32(object_attr_getlong(owner, gensym("slant")));
    s.weight = kiv_int32(object_attr_getlong(owner, gensym("weight")));
    s.fontsize = double(object_attr_getlong(owner, gensym("fontsize")));
    s.precision = object_attr_getfloat(owner, gensym("precision"));
    s.tracking = object_attr_getfloat(owner, gensym("tracking"));
    s.bitmap = object_attr_getsym(owner, gensym("mode")) == gensym("2d");
    return s;
}

// Clearing the pointer makes a second call harmless, so both rendering and teardown can call this
// unconditionally.
void unlock_bitmap(sketch_font_face *f)
{
    if (f->glyph.bitmap && f->surface)
        jgraphics_image_surface_unlockpixels_readonly(f->surface, f->glyph.bitmap);
    f->glyph.bitmap = nullptr;
}

void free_outline(sketch_glyph_slot &g)
{
    if (g.outline)
        sysmem_freeptr(g.outline);
    g.outline = nullptr;
    g.outline_count = 0;
    g.contours = 0;
}

} // namespace

// The texture limit counts only once the support table is initialised and holds a positive value;
// until then the matrix limit alone applies.
kiv_int32 sketch_font_square_cap()
{
    const trq_gl_support *caps = trq_gl_support_get();
    kiv_int32 cap = TRQ_MATRIX_MAX_SIDE;
    if (caps && caps->word[TRQ_GL_SUPPORT_INITIALISED] && caps->word[TRQ_GL_SUPPORT_TEXTURE_MAX_SIZE] > 0)
        cap = std::min<kiv_int32>(cap, caps->word[TRQ_GL_SUPPORT_TEXTURE_MAX_SIZE]);
    return cap;
}

kiv_int32 sketch_font_square_side(double fontsize, double height, kiv_int32 cap)
{
    // Finds the largest power of two within the cap, but at least 2: a cap of 3000 gives 2048.
    kiv_int32 most = 2;
    while (most <= cap / 2)
        most *= 2;
    // The height is per unit of font size, so the product is a line height, with 5 pixels to
    // spare. Size 9 and height 1.2 give 15.8, cut to 15, and the side becomes 16.
    const double want = std::trunc(std::max(2.0, fontsize * height + 5.0));
    if (!(want <= double(most))) // also NaN
        return most;
    kiv_int32 side = 2;
    while (double(side) < want)
        side *= 2;
    return side;
}

void sketch_font_set_owner(void *owner)
{
    g_owner = owner;
}

void *sketch_font_owner()
{
    return g_owner;
}

int sketch_font_face_new(const char *name, sketch_font_face **out)
{
    *out = nullptr;
    auto *f = new (std::nothrow) sketch_font_face{};
    if (!f)
        return 1;
    const Settings s = settings_of(g_owner);
    f->num_faces = 0;
    f->num_charmaps = 1;
    f->charmap.encoding = SKETCH_ENCODING_UNICODE;
    f->charmaps[0] = &f->charmap;
    f->face_flags = SKETCH_FACE_FLAGS;
    f->glyph.face = f;
    f->glyph.format = s.bitmap ? SKETCH_GLYPH_BITMAP : SKETCH_GLYPH_OUTLINE;
    f->glyph.precision = float(s.precision);
    f->size.face = f;
    f->owner = g_owner;
    f->tracking = float(s.tracking);
    // Created at size 1, so the metrics read below are per unit of size and can be scaled later.
    f->font = jfont_create(name ? name : "", s.slant, s.weight, 1.0);
    f->layout = jtextlayout_create();
    // From here on a failure goes through the face's own teardown, which tests each handle and so
    // copes with a half-built face.
    if (!f->font || !f->layout) {
        sketch_font_done_face(f);
        return 1;
    }
    kiv_jfont_extents_info e{};
    jfont_extents(f->font, &e);
    f->size.ascent = e.ascent;
    f->size.descent = e.descent;
    f->size.height = e.height;
    jfont_get_em_dimensions(f->font, &f->size.em_width, &f->size.em_height);
    f->square = sketch_font_square_side(s.fontsize, e.height, sketch_font_square_cap());
    f->surface = jgraphics_image_surface_create(KIV_JGRAPHICS_FORMAT_A8, f->square, f->square);
    f->graphics = f->surface ? jgraphics_create(f->surface) : nullptr;
    if (!f->graphics) {
        sketch_font_done_face(f);
        return 1;
    }
    *out = f;
    return 0;
}

int sketch_font_set_char_size(sketch_font_face *f, double size)
{
    if (!f || !f->font)
        return 1;
    jfont_set_font_size(f->font, size);
    kiv_jfont_extents_info e{};
    jfont_extents(f->font, &e);
    // Only the height is read again. Ascent and descent keep their size-1 values, which is why
    // loading a glyph multiplies the descent by the current font size.
    f->size.height = e.height;
    return 0;
}

std::uint32_t sketch_font_char_index(sketch_font_face *, std::uint32_t code)
{
    // The character code serves as its own glyph index, so loading a glyph takes the code
    // directly.
    return code;
}

int sketch_font_load_glyph(sketch_font_face *f, std::uint32_t code)
{
    if (!f || !f->font || !f->layout)
        return 1;
    const std::uint16_t unit[2] = {std::uint16_t(code), 0};
    char *text = charset_unicodetoutf8(unit, 1, nullptr);
    if (!text)
        return 1;
    sketch_glyph_slot &g = f->glyph;
    // Bitmap mode lays the text out inside the face's square, matching the surface it will be
    // drawn on; outline mode needs no bounds.
    if (g.format == SKETCH_GLYPH_BITMAP)
        jtextlayout_set(f->layout, text, f->font, 0, 0, f->square, f->square, 1, 1);
    else
        jtextlayout_settext(f->layout, text, f->font);
    double w = 0, h = 0;
    jfont_text_measure(f->font, text, &w, &h);
    sysmem_freeptr(text);
    const double d = jfont_get_font_size(f->font) * f->size.descent;
    // Measured height less the scaled descent: 12 high at size 10 with descent 0.25 gives 9.5,
    // stored as 9. The clamp keeps huge values within the integer's range.
    g.bitmap_top = kiv_int32(std::clamp(std::trunc(h - d), -1e9, 1e9));
    f->path = jtextlayout_createpath(f->layout);
    // The previous glyph's elements are released before the slot takes new ones. Without a path
    // the slot stays empty, and the load still succeeds.
    free_outline(g);
    if (f->path) {
        kiv_jpathelem *elems = nullptr;
        const kiv_int32 n = jgraphics_path_getpathelems(f->path, &elems);
        // The slot owns this array and keeps it after the path is destroyed below.
        g.outline = elems;
        g.outline_count = elems ? n : 0;
        kiv_int32 moves = 0;
        // Each move starts a new contour, so counting moves counts contours.
        for (kiv_int32 i = 0; i < g.outline_count; i++)
            if (elems[i].type == KIV_JPATHELEM_MOVE_TO)
                moves++;
        g.contours = std::int16_t(std::min<kiv_int32>(moves, INT16_MAX));
    }
    g.advance = w;
    kiv_rect box{};
    if (jtextlayout_getnumchars(f->layout) > 0 && jtextlayout_getcharbox(f->layout, 0, &box) == 0) {
        g.box[0] = box.x;
        g.box[1] = box.y + (f->size.ascent - f->size.descent);
        g.box[2] = box.width;
        g.box[3] = h;
    } else {
        g.box[0] = g.box[1] = g.box[2] = g.box[3] = 0;
    }
    const kiv_jrgba white = {1, 1, 1, 1};
    // Set on the layout now because rendering draws this layout later without setting its text
    // colour.
    jtextlayout_settextcolor(f->layout, &white);
    if (f->path)
        jgraphics_path_destroy(f->path);
    f->path = nullptr;
    return 0;
}

void sketch_font_glyph_bbox(const sketch_glyph_slot *g, double *xmin, double *ymin, double *xmax, double *ymax)
{
    *xmin = g->box[0];
    *ymin = g->box[1];
    *xmax = g->box[0] + g->box[2];
    *ymax = g->box[1] + g->box[3];
}

int sketch_font_render_glyph(sketch_font_face *f)
{
    if (!f || !f->surface || !f->graphics)
        return 1;
    // The previous render's lock is released before the surface is cleared and drawn on again.
    unlock_bitmap(f);
    jgraphics_image_surface_clear(f->surface, 0, 0, f->square, f->square);
    jgraphics_set_source_rgba(f->graphics, 1, 1, 1, 1);
    jtextlayout_draw(f->layout, f->graphics);
    sketch_glyph_slot &g = f->glyph;
    kiv_int32 stride = 0, pixel = 0;
    g.bitmap = jgraphics_image_surface_lockpixels_readonly(f->surface, 0, 0, f->square, f->square, &stride, &pixel);
    if (!g.bitmap)
        return 1;
    g.rows = g.width = f->square;
    g.pitch = stride;
    g.pixel_stride = pixel > 0 ? pixel : 1;
    return 0;
}

void sketch_font_done_face(sketch_font_face *f)
{
    if (!f)
        return;
    // The pixels are unlocked while the surface still exists, and the drawing context goes before
    // the surface it draws on.
    unlock_bitmap(f);
    if (f->graphics)
        jgraphics_destroy(f->graphics);
    if (f->surface)
        jgraphics_surface_destroy(f->surface);
    if (f->font)
        jfont_destroy(f->font);
    if (f->layout)
        jtextlayout_destroy(f->layout);
    if (f->path)
        jgraphics_path_destroy(f->path);
    free_outline(f->glyph);
    delete f;
}
