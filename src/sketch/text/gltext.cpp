// The GL text object: its attributes and messages, the text from atoms and
// matrices, the font rebuild, the draw in screen coordinates or the scene,
// and the class-init.
#include "gltext.h"

#include <GL/gl.h>

#include <kiv/kiv_atom.h>
#include <kiv/kiv_attr.h>
#include <kiv/kiv_post.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_symbol.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <new>

#include "gl_context.h"
#include "text_buffer.h"
#include "text_chunks.h"
#include "texture_font.h"
#include "font_shim.h"

namespace {

// Filled in as the last step of trq_gl_text_init, so a non-null value means the class is complete;
// text_new allocates its objects from it.
kiv_class *g_class = nullptr;

kiv_method meth(auto f)
{
    return reinterpret_cast<kiv_method>(f);
}

kiv_symbol *sym(const char *s)
{
    return gensym(s);
}

// What a new attribute value makes stale: rebuild replaces font and layout, relayout keeps the
// font and measures again, align touches just the layout, plane reads the matrix copy again, and
// none is for values looked up whenever they are used.
enum class Change { none, rebuild, relayout, align, plane };

// Apart from align, this just raises flags; the work waits for the next trq_gl_text_draw, so
// several changes in a row cost one rebuild.
void changed(trq_gl_text *x, Change c)
{
    if (c == Change::rebuild || c == Change::plane)
        x->rebuild = x->layout_changed = 1;
    if (c == Change::relayout)
        x->layout_changed = 1;
    // The clamp keeps the cast within the four alignments: an align of 7 is laid out as 3, while
    // x->align keeps the 7. Without a layout nothing is lost, since the rebuild that makes one
    // sets its alignment.
    if (c == Change::align && x->layout)
        x->layout->align = SketchTextAlign(std::clamp<kiv_atom_long>(x->align, 0, 3));
}

void store(kiv_atom_long &f, const kiv_atom *a)
{
    f = atom_getlong(a);
}

void store(float &f, const kiv_atom *a)
{
    f = float(atom_getfloat(a));
}

void store(kiv_symbol *&f, const kiv_atom *a)
{
    f = atom_getsym(a);
}

void take_matrix_text(trq_gl_text *x);

// One function is generated for each member and kind of change, and the member's type picks the
// store overload at compile time. With no atoms the member keeps its value, yet the change is
// still marked.
template <auto Member, Change C> kiv_err setter(trq_gl_text *x, void *, kiv_atom_long ac, kiv_atom *av)
{
    if (ac > 0 && av)
        store(x->*Member, av);
    // With a matrix held, this also makes its text the drawn one again, even if a "text" message
    // came in between.
    if constexpr (C == Change::plane)
        take_matrix_text(x);
    changed(x, C);
    return 0;
}

// A null label, style or enumvals means that the attribute is registered without that property.
struct Attr {
    const char *name, *type;
    kiv_atom_long count;
    std::size_t offset;
    kiv_method set;
    const char *label, *style, *enumvals;
};

// The member is named once and gives both the offset and the setter, so the two cannot drift
// apart.
#define TEXT_ATTR(n, t, m, c, label, style, values)                                                          \
    Attr { n, t, 1, offsetof(trq_gl_text, m), meth(&setter<&trq_gl_text::m, Change::c>), label, style, values }

// The type word must agree with the member's C++ type: "long" for kiv_atom_long, "float32" for
// float, "symbol" for a kiv_symbol pointer.
const Attr kAttrs[] = {
    TEXT_ATTR("mode", "symbol", mode, rebuild, "Mode", "enum", "2d 3d outline"),
    TEXT_ATTR("screenmode", "long", screenmode, none, "Screen Mode", "onoff", nullptr),
    TEXT_ATTR("fontsize", "long", fontsize, rebuild, "Font Size", nullptr, nullptr),
    TEXT_ATTR("fontname", "symbol", fontname, rebuild, "Font Name", nullptr, nullptr),
    TEXT_ATTR("plane", "long", plane, plane, "Plane", nullptr, nullptr),
    TEXT_ATTR("align", "long", align, align, "Align", "enumindex", "left center right justify"),
    TEXT_ATTR("leadscale", "float32", leadscale, relayout, "Leading Scale", nullptr, nullptr),
    TEXT_ATTR("tracking", "float32", tracking, relayout, "Tracking", nullptr, nullptr),
    TEXT_ATTR("depth", "float32", depth, rebuild, "Depth", nullptr, nullptr),
    TEXT_ATTR("precision", "float32", precision, rebuild, "Precision", nullptr, nullptr),
    TEXT_ATTR("floatchomp", "long", floatchomp, none, "Float Chomp", nullptr, nullptr),
    TEXT_ATTR("floatplaces", "long", floatplaces, none, "Float Places", nullptr, nullptr),
    TEXT_ATTR("slant", "long", slant, rebuild, "Slant", "enumindex", "normal italic"),
    TEXT_ATTR("weight", "long", weight, rebuild, "Weight", "enumindex", "normal bold"),
    TEXT_ATTR("line_length", "float32", line_length, relayout, "Line Length", nullptr, nullptr),
};

#undef TEXT_ATTR

void add_attributes(kiv_class *c)
{
    // Integers travel as pointer-sized words, like the pointers beside them in the counted
    // argument lists below.
    auto word = [](kiv_atom_long v) { return reinterpret_cast<void *>(kiv_ptr_int(v)); };
    for (const Attr &a : kAttrs) {
        // The 6 counts the arguments that follow it and must change with them.
        void *attr = trq_object_new_imp(sym("trq_attr_offset"), 6, a.name, sym(a.type), word(0), nullptr, a.set,
                                        word(kiv_atom_long(a.offset)));
        // One attribute that fails is passed over and the others are still added. The style and
        // enumvals calls find the attribute by name in the class, so they have to come after this.
        if (!attr || trq_class_addattr(c, attr) != 0)
            continue;
        if (a.label)
            object_addattr_parse(attr, "label", sym("symbol"), 0, a.label);
        if (a.style)
            class_attr_addattr_parse(c, a.name, "style", sym("symbol"), 0, a.style);
        if (a.enumvals)
            class_attr_addattr_parse(c, a.name, "enumvals", sym("atom"), 0, a.enumvals);
    }
    // the screen position a "drawraw" uses in place of the object's own
    void *over = trq_object_new_imp(sym("trq_attr_offset_array"), 8, "screen_override", sym("float32"), word(3),
                                    word(0), nullptr, nullptr, nullptr,
                                    word(kiv_atom_long(offsetof(trq_gl_text, screen_override))));
    // No setter of this object is attached, so writing the position marks nothing stale; the draw
    // reads the three floats afresh each time.
    if (over && trq_class_addattr(c, over) == 0)
        class_attr_addattr_parse(c, "screen_override", "invisible", sym("long"), 0, "1");
}

void destroy_font(trq_gl_text *x)
{
    sketch_texture_font_free(x->font);
    x->font = nullptr;
}

void free_matrix(trq_gl_text *x)
{
    if (x->matrix)
        trq_object_free(x->matrix);
    x->matrix = nullptr;
}

// The matrix copy's rows as the drawn text, read from the plane asked for.
void take_matrix_text(trq_gl_text *x)
{
    if (!x->matrix)
        return;
    trq_matrix_info info{};
    trq_object_method_imp(x->matrix, sym("getinfo"), 1, &info);
    auto *data = static_cast<const unsigned char *>(trq_object_method_imp(x->matrix, sym("getdata"), 0));
    if (!data) {
        trq_object_error(x, "trq.gl.text: null data ptr for matrix.");
        return;
    }
    x->columns = std::min<kiv_atom_long>(info.dim[0], SKETCH_TEXT_MATRIX_SIDE);
    x->rows = std::min<kiv_atom_long>(info.dimcount > 1 ? info.dim[1] : 1, SKETCH_TEXT_MATRIX_SIDE);
    // A matrix of 4 planes read with plane 9 gives plane 3. The inner max keeps the upper bound at
    // 0 or more, because std::clamp needs its bounds in order.
    const kiv_int32 plane = kiv_int32(std::clamp<kiv_atom_long>(x->plane, 0, std::max(info.planecount - 1, 0)));
    *x->matrix_text = sketch_text_from_matrix(data, kiv_int32(x->columns), kiv_int32(x->rows), info.dimstride[0],
                                              info.dimcount > 1 ? info.dimstride[1] : 0, plane);
    // Set only once the text has been read, so after an early return the earlier text stays the
    // drawn one.
    x->from_matrix = true;
}

// ---- messages ----

void m_text(trq_gl_text *x, kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    // The clamped value is written back, so a floatplaces of 50 reads as 32 after the first
    // message.
    x->floatplaces = std::clamp<kiv_atom_long>(x->floatplaces, 0, 32);
    sketch_text_from_atoms(*x->text, false, ac, av, kiv_int32(x->floatplaces), x->floatchomp != 0);
    x->from_matrix = false;
    x->layout_changed = 1;
}

// Extends the atom text even while matrix text is being drawn: the atom text from before the
// matrix comes back with the new atoms behind it.
void m_append(trq_gl_text *x, kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    x->floatplaces = std::clamp<kiv_atom_long>(x->floatplaces, 0, 32);
    sketch_text_from_atoms(*x->text, true, ac, av, kiv_int32(x->floatplaces), x->floatchomp != 0);
    x->from_matrix = false;
    x->layout_changed = 1;
}

// Keeps a private copy of the named matrix, so that a later change of plane can read the text
// again without the sender's matrix.
void m_matrix(trq_gl_text *x, kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    x->layout_changed = 1;
    kiv_symbol *name = ac > 0 ? atom_getsym(av) : sym("");
    void *m = trq_object_findregistered(name);
    if (!m) {
        object_error(nullptr, "trq.gl.text: couldn't get matrix object %s.", name->name);
        return;
    }
    trq_matrix_info info{};
    trq_object_method_imp(m, sym("getinfo"), 1, &info);
    // Tested before the copy is touched, so a matrix of another type leaves the earlier copy and
    // its text as they were.
    if (info.type != sym("char")) {
        trq_object_error(x, "trq.gl.text: please give me matrices of type char.");
        return;
    }
    // The first matrix creates the copy with the same type and dimensions; later ones reshape it,
    // where a nonzero result means failure.
    if (!x->matrix) {
        x->matrix = trq_object_new_imp(sym("trq_matrix"), 1, &info);
        if (!x->matrix) {
            trq_object_error(x, "trq.gl.text: could not allocate matrix.");
            return;
        }
    } else if (trq_object_method_imp(x->matrix, sym("setinfo"), 1, &info)) {
        trq_object_error(x, "trq.gl.text: could not set matrix info.");
        return;
    }
    trq_object_method_imp(x->matrix, sym("frommatrix"), 2, m, nullptr);
    take_matrix_text(x);
}

void m_font(trq_gl_text *x, kiv_symbol *s)
{
    x->fontname = s;
    x->rebuild = x->layout_changed = 1;
}

void m_size(trq_gl_text *x, kiv_atom_long size)
{
    x->fontsize = std::max<kiv_atom_long>(size, 1);
    x->rebuild = x->layout_changed = 1;
}

// Both flags are cleared first, so the list states the whole style: "bold" alone ends an earlier
// italic, an empty list gives the plain font, and other words are ignored.
void m_style(trq_gl_text *x, kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    x->slant = x->weight = 0;
    for (kiv_atom_long i = 0; i < ac; i++) {
        kiv_symbol *s = atom_getsym(av + i);
        if (s == sym("bold"))
            x->weight = 1;
        if (s == sym("italic"))
            x->slant = 1;
    }
    x->rebuild = x->layout_changed = 1;
}

// The font goes at once, but x->layout still holds its address until trq_gl_text_rebuild replaces
// the layout. Nothing may lay out text in between, which the rebuild flag ensures in the draw.
void m_dest_changed(trq_gl_text *x)
{
    destroy_font(x);
    x->rebuild = x->layout_changed = 1;
}

void m_dest_closing(trq_gl_text *x)
{
    destroy_font(x);
    // layout_changed is not needed here, because a successful rebuild raises it.
    x->rebuild = 1;
}

trq_err m_register(trq_gl_text *x, kiv_symbol *name)
{
    return trq_object_register(x, name);
}

void m_addchunks(trq_gl_text *x, trq_glchunk *chunk)
{
    // The merge frees the list it is given, so it gets a copy and the caller's chunk stays
    // untouched.
    trq_glchunk *merged = sketch_text_merge_chunks(trq_glchunk_copy(chunk), x);
    if (!merged)
        return;
    // Following the address of each link, not the chunk itself, lets an empty list take the same
    // path as a filled one.
    trq_glchunk **end = &x->chunks;
    while (*end)
        end = &(*end)->next;
    *end = merged;
}

trq_err m_ob3d_draw(trq_gl_text *x)
{
    return trq_gl_text_draw(x);
}

void *text_new(kiv_symbol *drawto)
{
    auto *x = static_cast<trq_gl_text *>(trq_object_alloc(g_class));
    if (!x)
        return nullptr;
    x->text = new (std::nothrow) std::string;
    x->matrix_text = new (std::nothrow) std::string;
    if (!x->text || !x->matrix_text) {
        delete x->text;
        delete x->matrix_text;
        // Nulled before the object is freed, because text_free deletes both strings too.
        x->text = x->matrix_text = nullptr;
        trq_object_free(x);
        return nullptr;
    }
    x->text->reserve(SKETCH_TEXT_CHARS + 1);
    ob3d_new(x, drawto ? drawto : sym(""));
    x->mode = sym("2d");
    x->screenmode = 1;
    x->displaylist = 1;
    x->fontname = sym("Helvetica");
    x->depth = 0;
    x->leadscale = 1;
    x->tracking = 1;
    x->layout_changed = x->rebuild = 1;
    x->from_matrix = false;
    x->columns = x->rows = 0;
    x->precision = 1;
    x->align = x->plane = 0;
    x->floatchomp = 1;
    x->floatplaces = 6;
    // Any length not above 0 means no fixed limit; the draw then measures the text itself.
    x->line_length = -1;
    x->fontsize = 9;
    x->matrix = nullptr;
    x->font = nullptr;
    x->layout = nullptr;
    x->chunks = nullptr;
    x->slant = x->weight = 0;
    // A negative first value stands for "no override", and the draw then works out the object's
    // own position.
    std::fill(x->screen_override, x->screen_override + 3, -1.0f);
    // The result can be ignored: a failure leaves the rebuild flag up, and the next draw tries
    // again.
    trq_gl_text_rebuild(x);
    return x;
}

void text_free(trq_gl_text *x)
{
    destroy_font(x);
    delete x->layout;
    x->layout = nullptr;
    free_matrix(x);
    trq_glchunk_delete(x->chunks);
    x->chunks = nullptr;
    delete x->text;
    delete x->matrix_text;
    x->text = x->matrix_text = nullptr;
    ob3d_free(x);
}

} // namespace

// Both strings are kept and a flag picks one. The reference is to the live string, so the next
// message can change what it shows.
const std::string &trq_gl_text_drawn(const trq_gl_text *x)
{
    return x->from_matrix ? *x->matrix_text : *x->text;
}

trq_err trq_gl_text_rebuild(trq_gl_text *x)
{
    // New faces take slant, weight and the other settings from the current owner, so it must be
    // set before the font is made. It is cleared before the error return, so no later face picks
    // up this object by accident.
    sketch_font_set_owner(x);
    destroy_font(x);
    if (x->mode == sym("2d"))
        x->font = sketch_texture_font_new(x->fontname ? x->fontname->name : "");
    sketch_font_set_owner(nullptr);
    if (!x->font) {
        trq_object_error(x, "trq.gl.text: error creating font");
        return TRQ_ERR_GENERIC;
    }
    sketch_texture_font_set_size(x->font, double(x->fontsize));
    // The old layout points at the font just freed, so it cannot be kept.
    delete x->layout;
    x->layout = new (std::nothrow) sketch_text_layout;
    if (x->layout) {
        x->layout->font = x->font;
        x->layout->align = SketchTextAlign(std::clamp<kiv_atom_long>(x->align, 0, 3));
    }
    x->rebuild = 0;
    // A new font has new measures, so the next draw has to set the line length and bounds again.
    x->layout_changed = 1;
    return 0;
}

// The order is fixed: pending rebuild, layout values, matrices, render, matrices restored, then
// bounds from the chunks gathered during the render.
trq_err trq_gl_text_draw(trq_gl_text *x)
{
    if (x->rebuild && trq_gl_text_rebuild(x) != 0)
        return TRQ_ERR_GENERIC;
    const std::string &text = trq_gl_text_drawn(x);
    if (x->font && x->layout && x->layout_changed) {
        x->layout->align = SketchTextAlign(std::clamp<kiv_atom_long>(x->align, 0, 3));
        // Must precede the advance measured below, which goes through the same font; negative
        // tracking counts as 0.
        sketch_texture_font_set_tracking(x->font, std::max(x->tracking, 0.0f));
        x->layout->line_spacing = x->leadscale;
        // With line_length -1 and a text 120 wide the limit becomes 121, just more than the text
        // needs.
        x->layout->line_length =
            x->line_length > 0 ? x->line_length : sketch_texture_font_advance(x->font, text.c_str()) + 1;
        // Raised only for the render of a changed layout and lowered again once the bounds are
        // done.
        if (x->ob3d)
            x->ob3d->boundcalc = 1;
    }
    const bool flat = x->mode == sym("2d");
    bool pushed_projection = false, pushed_modelview = false;
    if (flat) {
        // Without the 3-D part the size falls back to 1 by 1, as glOrtho refuses an empty range.
        const kiv_int32 width = x->ob3d ? x->ob3d->dest_width : 1, height = x->ob3d ? x->ob3d->dest_height : 1;
        if (x->screenmode) {
            float p[3] = {x->screen_override[0], x->screen_override[1], x->screen_override[2]};
            if (p[0] < 0) {
                p[0] = p[1] = p[2] = 0;
                ob3d_world_to_screen_at(x, p);
            }
            // Screen y counts down from the top but the projection below counts up from the
            // bottom: at height 480, a y of 100 becomes 380.
            const float sx = p[0], sy = float(height) - p[1];
            float rotate[4] = {0, 0, 0, 1}, scale[3] = {1, 1, 1};
            trq_attr_getfloat_array(x, sym("rotate"), 4, rotate);
            trq_attr_getfloat_array(x, sym("scale"), 3, scale);
            glMatrixMode(GL_PROJECTION);
            glPushMatrix();
            glLoadIdentity();
            // One unit is one pixel of the destination, so glyph sizes come out in pixels.
            glOrtho(0, width, 0, height, -1, 1);
            glMatrixMode(GL_MODELVIEW);
            glPushMatrix();
            glLoadIdentity();
            trq_gl_report_error("trq.gl.text:draw:glPushMatrix");
            // Cut to whole pixels, 150.7 to 150, so that glyph textures do not start between two
            // pixels.
            glTranslatef(std::trunc(sx), std::trunc(sy), 0);
            // Only the angle is used and the axis is fixed to z, which keeps the text in the
            // screen plane.
            glRotatef(rotate[0], 0, 0, 1);
            glScalef(scale[0], scale[1], 1);
            pushed_projection = pushed_modelview = true;
        } else {
            // In the scene the caller's projection stays in force, so just the modelview is
            // pushed; 200 text units make one scene unit.
            glMatrixMode(GL_MODELVIEW);
            glPushMatrix();
            glScalef(0.005f, 0.005f, 0.005f);
            pushed_modelview = true;
        }
        glEnable(GL_TEXTURE_2D);
        glDisable(GL_DEPTH_TEST);
    }
    if (x->font && x->layout && !text.empty())
        sketch_text_layout_render(*x->layout, text.c_str(), x->depth == 0 ? 1 : 0xFFFF);
    // Each push above is matched here, so no return may be added in between. Modelview comes last
    // and is left as the current matrix mode.
    if (flat) {
        if (pushed_projection) {
            glMatrixMode(GL_PROJECTION);
            glPopMatrix();
        }
        if (pushed_modelview) {
            glMatrixMode(GL_MODELVIEW);
            glPopMatrix();
        }
        glDisable(GL_TEXTURE_2D);
    }
    // Has to run before the chunks are deleted below, since the bounds are taken from them.
    if (x->layout_changed) {
        if (x->chunks)
            ob3d_calcbounds(x, nullptr, x->chunks);
        if (x->ob3d)
            x->ob3d->boundcalc = 0;
        x->layout_changed = 0;
    }
    trq_glchunk_delete(x->chunks);
    x->chunks = nullptr;
    return x->font ? 0 : TRQ_ERR_GENERIC;
}

void trq_gl_text_init()
{
    // Later calls do nothing; if creating the class failed, g_class is still null and a later call
    // tries again.
    if (g_class)
        return;
    kiv_class *c = trq_class_new("trq_gl_text_sketch", meth(&text_new), meth(&text_free), sizeof(trq_gl_text),
                                 KIV_A_OPTSYM, 0);
    if (!c)
        return;
    ob3d_setup(c, offsetof(trq_gl_text, ob3d), 0);
    // P marks methods that code calls with their own C arguments, G the atom messages that change
    // the text and run deferred at low priority.
    constexpr long P = KIV_A_CANT, G = KIV_A_DEFER_LOW;
    struct Method {
        kiv_method m;
        const char *name;
        long code;
        long arg;
    };
    const Method methods[] = {
        {meth(&m_ob3d_draw), "ob3d_draw", P, 0},
        {meth(&m_dest_changed), "dest_changed", P, 0},
        {meth(&m_dest_closing), "dest_closing", P, 0},
        {meth(&m_register), "register", P, 0},
        {meth(&m_font), "font", KIV_A_SYM, 0},
        {meth(&m_size), "size", KIV_A_LONG, 0},
        {meth(&m_style), "face", KIV_A_GIMME, 0},
        {meth(&m_style), "style", KIV_A_GIMME, 0},
        {meth(&m_text), "text", G, 0},
        {meth(&m_append), "append", G, 0},
        {meth(&m_matrix), "trq_matrix", G, 0},
        {meth(&m_addchunks), "addchunks", P, 0},
    };
    for (const Method &m : methods)
        trq_class_addmethod(c, m.m, m.name, m.code, 0);
    add_attributes(c);
    trq_class_register(c);
    g_class = c;
}
