// The texture's settings as GL state: filters and anisotropy, wrap modes and
// border, priority, depth comparison, environment and combiner, coordinate
// generation and the texture matrix; and the table of plain GL calls they go
// through.
#include <GL/gl.h>
#include <GL/glext.h>

#include <kiv/kiv_symbol.h>

#include "gl_context.h"
#include "glext_table.h"
#include "texture.h"

namespace {

// Turns the settings stored in a texture object into GL state, one function per group of settings.
// Words pass through the maps of the word tables, and a word that yields no enum leaves its GL
// call out while the other settings still go through. The GL calls are made through a table of
// function pointers that can be swapped as a whole, which lets a caller record or replace them.
// Two orders matter: the wrap modes must be applied before the border colour, since they decide
// whether it is sent, and the transform leaves a pushed texture matrix for its caller to pop.
#define GLX(n) glext_proc<glext_slot::n>()

// The initialisers are positional, so their order must match the fields of trq_gl_texture_gl
// exactly. The calls wrapped in lambdas look up their extension entry point each time they run, so
// nothing is looked up while this table is being built.
const trq_gl_texture_gl kPlain = {
    glTexParameteri, glTexParameterf, glTexParameterfv, glTexEnvi,     glTexEnvfv,     glTexGeni,  glTexGenfv,
    glEnable,        glDisable,       glHint,           glMatrixMode,  glPushMatrix,   glPopMatrix, glLoadIdentity,
    glScalef,        glTranslatef,    glRotatef,        glGenTextures, glDeleteTextures, glBindTexture,
    glTexImage2D,    glTexImage1D,    glTexSubImage1D,  glTexSubImage2D, glGetTexImage, glPixelStorei,
    [](GLenum t, GLint l, GLint i, GLsizei w, GLsizei h, GLsizei d, GLint b, GLenum f, GLenum ty, const void *p) {
        GLX(glTexImage3D)(t, l, i, w, h, d, b, f, ty, p);
    },
    [](GLenum t, GLint l, GLint x, GLint y, GLint z, GLsizei w, GLsizei h, GLsizei d, GLenum f, GLenum ty,
       const void *p) { GLX(glTexSubImage3D)(t, l, x, y, z, w, h, d, f, ty, p); },
    [](GLenum unit) { GLX(glActiveTextureARB)(unit); },
    glCopyTexSubImage1D, glCopyTexSubImage2D, glCopyTexImage2D,
};

// Never null: it starts at the plain table and the setter turns null back into it, so gl() can
// dereference it unchecked. It is one pointer for the whole process, not one per texture.
const trq_gl_texture_gl *g_calls = &kPlain;

const trq_gl_texture_gl &gl()
{
    return *g_calls;
}

GLenum target_of(const trq_gl_texture *x)
{
    return GLenum(x->gltarget);
}

// A map's enum, or nothing when the map refused the word before naming one
// (the map has posted its message): the GL call it feeds is then left out.
using Map = trq_err (*)(trq_gl_texture *, kiv_symbol *, kiv_uint32 *);

bool mapped(Map map, trq_gl_texture *x, kiv_symbol *s, kiv_uint32 *e)
{
    // A marker that none of the word tables contains, so finding it unchanged after the map ran
    // means that no enum was written.
    constexpr kiv_uint32 unset = 0xFFFFFFFFu;
    *e = unset;
    // The map's result is left aside on purpose. The apply and function maps write the enum first
    // and check the hardware after, so they can return an error and still have named an enum; such
    // a word counts as mapped here.
    map(x, s, e);
    return *e != unset;
}

bool named(kiv_symbol *s)
{
    return s && s != gensym("") && s->name && s->name[0];
}

// Switches off all four coordinates whichever mode was in use, so the caller needn't know which of
// them that mode had enabled.
void texgen_off()
{
    gl().Disable(GL_TEXTURE_GEN_S);
    gl().Disable(GL_TEXTURE_GEN_T);
    gl().Disable(GL_TEXTURE_GEN_R);
    gl().Disable(GL_TEXTURE_GEN_Q);
}

} // namespace

const trq_gl_texture_gl &trq_gl_texture_glcalls()
{
    return gl();
}

// Returns the table in use before, so a caller can put it back later. Only the pointer is kept:
// the table must stay alive as long as it is installed. Null selects the plain GL table.
const trq_gl_texture_gl *trq_gl_texture_set_glcalls(const trq_gl_texture_gl *table)
{
    const trq_gl_texture_gl *before = g_calls;
    g_calls = table ? table : &kPlain;
    return before;
}

const trq_gl_texture_gl &trq_gl_texture_plain_gl()
{
    return kPlain;
}

trq_err trq_gl_texture_enable_filter_mode(trq_gl_texture *x)
{
    if (!x)
        return TRQ_ERR_INVALID_PTR;
    const GLenum target = target_of(x);
    kiv_uint32 f = 0;
    const trq_err e = trq_gl_texture_get_filter_from_symbol(x, x->filter, &f);
    // A refused filter word leaves both filters as GL has them, but the anisotropy below is still
    // applied.
    if (e == 0) {
        kiv_uint32 min = f;
        // Magnification takes the plain filter, because mipmaps only serve minification. With
        // filter 'linear' and mipmap 'trilinear', MAG becomes GL_LINEAR and MIN becomes
        // GL_LINEAR_MIPMAP_LINEAR. Rectangle textures skip this step, as they have no mipmap
        // levels, and use the same filter both ways.
        if (!x->rectangle && named(x->mipmap) && x->mipmap != gensym("none")) {
            // Preset to the plain filter, so a mipmap word that the map refuses falls back to it
            // instead of sending an undefined value.
            kiv_uint32 m = f;
            trq_gl_texture_get_mipmap_from_symbol(x, x->mipmap, &m);
            gl().TexParameteri(target, GL_GENERATE_MIPMAP, GL_TRUE);
            min = m;
        }
        gl().TexParameteri(target, GL_TEXTURE_MAG_FILTER, GLint(f));
        gl().TexParameteri(target, GL_TEXTURE_MIN_FILTER, GLint(min));
    }
    trq_gl_report_error("trq.gl.texture: setting texture filter mode.");
    // A negative anisotropy means leave it alone. The support record is only read once it is
    // marked as initialised.
    if (x->anisotropy < 0 || !trq_gl_texture_support_ready(x) ||
        !x->support->word[TRQ_GL_SUPPORT_TEXTURE_ANISOTROPIC])
        return e;
    const kiv_int32 a = x->anisotropy;
    // Rounds down to a power of two and caps at 16: 5 gives 4, 15 gives 8 and 100 gives 16. Zero
    // gives level 0, for which no call is made, so the level GL already holds stays.
    const float level = a >= 16 ? 16.f : a >= 8 ? 8.f : a >= 4 ? 4.f : a >= 2 ? 2.f : a >= 1 ? 1.f : 0.f;
    if (level > 0)
        gl().TexParameterf(target, GL_TEXTURE_MAX_ANISOTROPY_EXT, level);
    return trq_gl_report_error("trq.gl.texture: setting texture anisotropy mode.");
}

trq_err trq_gl_texture_apply_wrap(trq_gl_texture *x)
{
    if (!x)
        return TRQ_ERR_INVALID_PTR;
    const GLenum target = target_of(x);
    // Cleared before the words are read, so a texture that has left 'clampborder' stops sending
    // its border colour. trq_gl_texture_apply_border reads this flag and must therefore run after
    // this function.
    x->border_in_use = 0;
    // Sends one axis and reports whether its word was accepted. The enum is compared after
    // mapping, so the flag follows what GL was really given.
    auto one = [&](int i, GLenum pname) {
        kiv_uint32 e = 0;
        if (trq_gl_texture_get_wrap_from_symbol(x, x->wrap[i], &e) != 0)
            return false;
        gl().TexParameteri(target, pname, GLint(e));
        if (e == GL_CLAMP_TO_BORDER)
            x->border_in_use = 1;
        return true;
    };
    one(0, GL_TEXTURE_WRAP_S);
    trq_gl_report_error("trq.gl.texture: setting texture wrap mode s");
    const bool t = one(1, GL_TEXTURE_WRAP_T);
    trq_gl_report_error("trq.gl.texture: setting texture wrap mode t");
    // The third axis is set only for a 3D target, and only when the word for T was accepted. A
    // refused word for S stops neither of the others.
    if (t && target == GL_TEXTURE_3D)
        one(2, GL_TEXTURE_WRAP_R);
    return trq_gl_report_error("trq.gl.texture: setting texture wrap mode r");
}

// Sends the colour only when the last trq_gl_texture_apply_wrap found an axis that clamps to the
// border.
trq_err trq_gl_texture_apply_border(trq_gl_texture *x)
{
    if (!x)
        return TRQ_ERR_INVALID_PTR;
    if (x->border_in_use)
        gl().TexParameterfv(target_of(x), GL_TEXTURE_BORDER_COLOR, x->bordercolor);
    return trq_gl_report_error("trq.gl.texture: setting texture border.");
}

trq_err trq_gl_texture_apply_priority(trq_gl_texture *x)
{
    if (!x)
        return TRQ_ERR_INVALID_PTR;
    gl().TexParameterf(target_of(x), GL_TEXTURE_PRIORITY, x->priority);
    return trq_gl_report_error("trq.gl.texture: setting texture priority.");
}

trq_err trq_gl_texture_apply_compare(trq_gl_texture *x)
{
    if (!x)
        return TRQ_ERR_INVALID_PTR;
    // Without depth comparison in the hardware these parameters are skipped without an error, so
    // callers can apply them unconditionally.
    if (!x->support || !x->support->word[TRQ_GL_SUPPORT_TEXTURE_SHADOW])
        return 0;
    struct Row {
        kiv_symbol *word;
        Map map;
        GLenum pname;
        const char *label;
    };
    const Row rows[] = {
        {x->compare_mode, trq_gl_texture_get_compare_mode_from_symbol, GL_TEXTURE_COMPARE_MODE,
         "trq.gl.texture: setting compare mode."},
        {x->compare_func, trq_gl_texture_get_compare_func_from_symbol, GL_TEXTURE_COMPARE_FUNC,
         "trq.gl.texture: setting compare func."},
        {x->texture_mode, trq_gl_texture_get_texture_mode_from_symbol, GL_DEPTH_TEXTURE_MODE,
         "trq.gl.texture: setting texture mode."},
    };
    // Each row stands alone: a refused word skips its own call and the next row still runs. Errors
    // are reported after each row, so the label names the setting that caused them.
    for (const Row &r : rows) {
        kiv_uint32 e = 0;
        if (mapped(r.map, x, r.word, &e))
            gl().TexParameteri(target_of(x), r.pname, GLint(e));
        trq_gl_report_error(r.label);
    }
    return 0;
}

trq_err trq_gl_texture_apply_env(trq_gl_texture *x)
{
    if (!x)
        return TRQ_ERR_INVALID_PTR;
    // The perspective hint belongs to the context rather than to the texture, and it is sent
    // before the support check because it needs none of the support words.
    kiv_uint32 correction = 0;
    if (mapped(trq_gl_texture_get_correction_from_symbol, x, x->correction, &correction))
        gl().Hint(GL_PERSPECTIVE_CORRECTION_HINT, GLenum(correction));
    trq_gl_report_error("trq.gl.texture: setting correction mode.");
    if (!trq_gl_texture_support_ready(x) || !x->support->word[TRQ_GL_SUPPORT_TEXTURE_ENV])
        return 0;
    gl().TexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, x->blendcolor);
    trq_gl_report_error("trq.gl.texture: setting blend color.");
    kiv_uint32 mode = 0;
    const bool has_mode = mapped(trq_gl_texture_get_apply_from_symbol, x, x->apply, &mode);
    // The apply map writes GL_COMBINE before it refuses it for lack of hardware support, so
    // has_mode is true here even then. This test keeps the combiner rows away from hardware that
    // lacks them.
    if (has_mode && mode == GL_COMBINE && !x->support->word[TRQ_GL_SUPPORT_TEXTURE_ENV_COMBINE]) {
        trq_gl_report_error("trq.gl.texture: setting apply mode.");
        return 0;
    }
    if (has_mode && mode == GL_COMBINE) {
        struct Row {
            GLenum pname;
            Map map;
            kiv_symbol *word;
            kiv_int32 value; // when no map
            const char *label;
        };
        const Map fn = trq_gl_texture_get_function_from_symbol, src = trq_gl_texture_get_source_from_symbol,
                  op = trq_gl_texture_get_operand_from_symbol;
        // The symbol arrays interleave colour and alpha: even indexes hold RGB and odd ones alpha,
        // two per argument. Argument 1 thus reads source[2] for RGB and source[3] for alpha. Rows
        // without a map carry their number in value instead of a word.
        const Row rows[] = {
            {GL_TEXTURE_ENV_MODE, nullptr, nullptr, GL_COMBINE, "trq.gl.texture: Setting combine MODE."},
            {GL_COMBINE_RGB, fn, x->function[0], 0, "trq.gl.texture: Setting combine FUNCTION RGB."},
            {GL_COMBINE_ALPHA, fn, x->function[1], 0, "trq.gl.texture: Setting combine FUNCTION ALPHA."},
            {GL_SOURCE0_RGB, src, x->source[0], 0, "trq.gl.texture: Setting combine SOURCE 0 RGB."},
            {GL_SOURCE1_RGB, src, x->source[2], 0, "trq.gl.texture: Setting combine SOURCE 1 RGB."},
            {GL_SOURCE2_RGB, src, x->source[4], 0, "trq.gl.texture: Setting combine SOURCE 2 RGB."},
            {GL_SOURCE0_ALPHA, src, x->source[1], 0, "trq.gl.texture: Setting combine SOURCE 0 ALPHA."},
            {GL_SOURCE1_ALPHA, src, x->source[3], 0, "trq.gl.texture: Setting combine SOURCE 1 ALPHA."},
            {GL_SOURCE2_ALPHA, src, x->source[5], 0, "trq.gl.texture: Setting combine SOURCE 2 ALPHA."},
            {GL_OPERAND0_RGB, op, x->operand[0], 0, "trq.gl.texture: Setting combine OPERAND 0 RGB."},
            {GL_OPERAND1_RGB, op, x->operand[2], 0, "trq.gl.texture: Setting combine OPERAND 1 RGB."},
            {GL_OPERAND2_RGB, op, x->operand[4], 0, "trq.gl.texture: Setting combine OPERAND 2 RGB."},
            {GL_OPERAND0_ALPHA, op, x->operand[1], 0, "trq.gl.texture: Setting combine OPERAND 0 ALPHA."},
            {GL_OPERAND1_ALPHA, op, x->operand[3], 0, "trq.gl.texture: Setting combine OPERAND 1 ALPHA."},
            {GL_OPERAND2_ALPHA, op, x->operand[5], 0, "trq.gl.texture: Setting combine OPERAND 2 ALPHA."},
            {GL_RGB_SCALE, nullptr, nullptr, x->weight[0], "trq.gl.texture: Setting combine RGB scale."},
            {GL_ALPHA_SCALE, nullptr, nullptr, x->weight[1], "trq.gl.texture: setting combine ALPHA scale."},
        };
        for (const Row &r : rows) {
            // Rows without a map send this value as it is. For the others mapped() overwrites it,
            // and the call is left out when no enum was named.
            kiv_uint32 e = kiv_uint32(r.value);
            if (!r.map || mapped(r.map, x, r.word, &e))
                gl().TexEnvi(GL_TEXTURE_ENV, r.pname, GLint(e));
            trq_gl_report_error(r.label);
        }
    } else if (has_mode) {
        gl().TexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GLint(mode));
        trq_gl_report_error("trq.gl.texture: Setting apply MODE.");
    }
    trq_gl_report_error("trq.gl.texture: setting apply mode.");
    return 0;
}

trq_err trq_gl_texture_apply_texgen(trq_gl_texture *x)
{
    if (!x)
        return TRQ_ERR_INVALID_PTR;
    static const GLfloat s_plane[4] = {1, 0, 0, 0}, t_plane[4] = {0, 1, 0, 0}, r_plane[4] = {0, 0, 1, 0},
                         q_plane[4] = {0, 0, 0, 1};
    // Compared as interned symbols, by pointer. A null or unknown word matches none of the modes
    // and ends in the last branch, which turns generation off.
    kiv_symbol *g = x->texgen;
    const bool object = g == gensym("objectspace"), eye = g == gensym("eyespace");
    if (object || eye) {
        // Both modes share the same identity planes, so each generated coordinate equals the
        // matching vertex coordinate, in object space or in eye space. GL transforms an eye plane
        // by the inverse of the modelview matrix current when the plane is set, so the modelview
        // at this moment counts for 'eyespace' and 'projected'.
        const GLenum mode = object ? GL_OBJECT_LINEAR : GL_EYE_LINEAR, plane = object ? GL_OBJECT_PLANE : GL_EYE_PLANE;
        gl().Enable(GL_TEXTURE_GEN_R);
        gl().Enable(GL_TEXTURE_GEN_S);
        gl().Enable(GL_TEXTURE_GEN_T);
        gl().TexGeni(GL_R, GL_TEXTURE_GEN_MODE, GLint(mode));
        gl().TexGeni(GL_S, GL_TEXTURE_GEN_MODE, GLint(mode));
        gl().TexGeni(GL_T, GL_TEXTURE_GEN_MODE, GLint(mode));
        gl().TexGenfv(GL_R, plane, r_plane);
        gl().TexGenfv(GL_S, plane, s_plane);
        gl().TexGenfv(GL_T, plane, t_plane);
    } else if (g == gensym("environment")) {
        gl().Enable(GL_TEXTURE_GEN_S);
        gl().Enable(GL_TEXTURE_GEN_T);
        // Sphere mapping computes only S and T, from the normal and the view direction, so it
        // needs no planes.
        gl().TexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
        gl().TexGeni(GL_T, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
    } else if (g == gensym("projected")) {
        gl().Enable(GL_TEXTURE_GEN_S);
        gl().Enable(GL_TEXTURE_GEN_T);
        gl().Enable(GL_TEXTURE_GEN_R);
        // Q is generated too, because projection divides the other coordinates by it.
        gl().Enable(GL_TEXTURE_GEN_Q);
        gl().TexGenfv(GL_S, GL_EYE_PLANE, s_plane);
        gl().TexGenfv(GL_T, GL_EYE_PLANE, t_plane);
        gl().TexGenfv(GL_R, GL_EYE_PLANE, r_plane);
        gl().TexGenfv(GL_Q, GL_EYE_PLANE, q_plane);
        for (GLenum c : {GL_S, GL_T, GL_R, GL_Q})
            gl().TexGeni(c, GL_TEXTURE_GEN_MODE, GL_EYE_LINEAR);
        gl().MatrixMode(GL_TEXTURE);
        gl().LoadIdentity();
        // GL applies the last matrix call first, so coordinates are halved and then shifted, which
        // maps -1..1 onto 0..1: -1 becomes -0.5 + 0.5 = 0 and 1 becomes 0.5 + 0.5 = 1. R keeps its
        // value. This overwrites the top of the texture matrix stack without pushing it.
        gl().Translatef(0.5f, 0.5f, 0.f);
        gl().Scalef(0.5f, 0.5f, 1.f);
        gl().MatrixMode(GL_MODELVIEW);
    } else {
        texgen_off();
    }
    trq_gl_report_error("trq.gl.texture: setting texture coordinate generation.");
    return 0;
}

trq_err trq_gl_texture_disable_texgen(trq_gl_texture *x)
{
    if (!x)
        return TRQ_ERR_INVALID_PTR;
    // A texture with no mode word leaves the generation state as it is, so state set by other code
    // survives.
    if (named(x->texgen))
        texgen_off();
    trq_gl_report_error("trq.gl.texture: disabling texture coordinate generation.");
    return 0;
}

trq_err trq_gl_texture_apply_transform(trq_gl_texture *x)
{
    if (!x)
        return TRQ_ERR_INVALID_PTR;
    trq_gl_report_error("trq.gl.texture: error disabling transform");
    gl().MatrixMode(GL_TEXTURE);
    // This push is not popped here: whoever applies the transform must pop the texture matrix
    // afterwards, or the stack grows with each call until GL reports an overflow.
    gl().PushMatrix();
    gl().LoadIdentity();
    // Rectangle textures are addressed in texels, so 0..1 coordinates must be scaled by the image
    // size, unless the support word says that this is not needed. Until support is known no
    // scaling is done.
    const bool texels = x->rectangle && trq_gl_texture_support_ready(x) &&
                        !x->support->word[TRQ_GL_SUPPORT_TEXTURE_RECT_UNIFORM];
    // a captured image is already upright
    const bool flipping = x->flip && x->capturing == 0;
    if (x->autoscale) {
        const float w = texels ? float(x->width) : 1.f, h = texels ? float(x->height) : 1.f;
        if (flipping) {
            // The translation acts first, so t becomes -h * (t - 1), which is h * (1 - t). With h
            // = 480, t = 0 gives 480, t = 1 gives 0 and t = 0.25 gives 360. With h = 1 it is a
            // plain 1 - t.
            gl().Scalef(w, -h, 1.f);
            gl().Translatef(0.f, -1.f, 0.f);
        } else if (texels) {
            gl().Scalef(w, h, 1.f);
        }
    } else {
        gl().Translatef(0.f, 0.f, 0.f);
        gl().Rotatef(0.f, 1.f, 0.f, 0.f);
        gl().Rotatef(0.f, 0.f, 1.f, 0.f);
        gl().Rotatef(0.f, 0.f, 0.f, 1.f);
        if (flipping)
            gl().Scalef(-1.f, -1.f, 1.f);
        else
            gl().Scalef(1.f, 1.f, 1.f);
    }
    // Later matrix calls expect the modelview stack. It is selected outright; the mode current
    // before the call is not remembered.
    gl().MatrixMode(GL_MODELVIEW);
    return trq_gl_report_error("trq.gl.texture: error enabling transform");
}
