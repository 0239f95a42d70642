// The gl and glu commands: each turns its arguments into one fixed-function
// GL call through the word tables below; the matrix commands work on the
// object's matrix state and load the changed matrix into GL.
#include <kiv/kiv_atom.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_jgraphics.h>
#include <kiv/kiv_notify.h>
#include <kiv/kiv_symbol.h>
#include <trqlib/trqlib.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <utility>
#include <vector>

#include "gl_context.h"
#include "matrixstate.h"
#include "sketch.h"
#include "sketch_gl.h"
#include "sketch_target.h"

namespace {

// The tables and tests below compare the returned pointers, which relies on equal text giving the
// same symbol.
kiv_symbol *sym(const char *s)
{
    return gensym(s);
}

// ---- arguments ----

struct Args {
    // A view of the message's own atoms: nothing is copied, so an Args must not outlive the call
    // that received av.
    kiv_atom_long ac;
    const kiv_atom *av;

    bool has(kiv_atom_long k) const { return k < ac; }
    bool is_name(kiv_atom_long k) const { return has(k) && atom_gettype(av + k) == KIV_A_SYM; }
    // Integers and floats both count as numbers. Other atom types are neither a name nor a number
    // unless they are symbols, and choose then treats them like a missing argument.
    bool is_number(kiv_atom_long k) const
    {
        return has(k) && (atom_gettype(av + k) == KIV_A_LONG || atom_gettype(av + k) == KIV_A_FLOAT);
    }
    // The fallback stands in for a missing argument, not for one of the wrong type. Values are
    // narrowed to single precision here, which sketch_glcleardepth avoids by reading its atom
    // directly.
    float f(kiv_atom_long k, float fallback = 0.0f) const { return has(k) ? float(atom_getfloat(av + k)) : fallback; }
    kiv_atom_long l(kiv_atom_long k, kiv_atom_long fallback = 0) const
    {
        return has(k) ? atom_getlong(av + k) : fallback;
    }
    // A missing name, or a number, reads as the empty name.
    kiv_symbol *name(kiv_atom_long k) const { return is_name(k) ? atom_getsym(av + k) : sym(""); }
    // Up to four floats from argument k; missing ones 0.
    std::array<float, 4> vec(kiv_atom_long k) const
    {
        std::array<float, 4> v = {0, 0, 0, 0};
        // Each element goes through f, so a short message is padded: with k = 1 and the message
        // "ambient 0.5 0.5", the result is (0.5, 0.5, 0, 0).
        for (int i = 0; i < 4; i++)
            v[i] = f(k + i);
        return v;
    }
    kiv_int32 i32(kiv_atom_long k, kiv_atom_long fallback = 0) const
    {
        // Clamping before the cast keeps a large integer from wrapping to an unrelated value:
        // 3000000000 becomes 2147483647 and not a negative number.
        return kiv_int32(std::clamp<kiv_atom_long>(l(k, fallback), INT32_MIN, INT32_MAX));
    }
};

// ---- word tables ----

struct Word {
    // The GL value is an enum in most tables but a bit mask in clear_masks, which is why the
    // command there converts it to GLbitfield.
    const char *word;
    GLenum value;
};

// Words made symbols once, compared by pointer.
class Words {
public:
    // Symbols are looked up here, once per table. The tables are function-local statics, so this
    // happens on the first command that needs one and not while the module is being loaded.
    Words(std::initializer_list<Word> words)
    {
        for (const Word &w : words)
            rows_.push_back({sym(w.word), w.value});
    }
    bool find(const kiv_symbol *s, GLenum *out) const
    {
        // A linear search, first match wins. Several words may share a GL value, but a repeated
        // word would leave its later row unreachable.
        for (const auto &r : rows_)
            if (r.first == s) {
                *out = r.second;
                return true;
            }
        // On a miss *out is left untouched. get depends on that for its fallback, and glenable and
        // gldisable must test the result before they use their uninitialised variable.
        return false;
    }
    GLenum get(const kiv_symbol *s, GLenum fallback) const
    {
        // The fallback is put in first and find overwrites it on a match, so the result of find
        // can be ignored.
        GLenum v = fallback;
        find(s, &v);
        return v;
    }

private:
    std::vector<std::pair<kiv_symbol *, GLenum>> rows_;
};

// The numeric counterpart of Word: a number accepted in a message and the GL value it selects.
// choose takes a short list of these next to a word table.
struct Number {
    kiv_atom_long number;
    GLenum value;
};

// Argument k through a table of names and one of numbers: other names and a
// missing argument give name_default, other numbers number_default.
GLenum choose(const Args &a, kiv_atom_long k, const Words &names, std::initializer_list<Number> numbers,
              GLenum name_default, GLenum number_default)
{
    // Numbers and names have separate defaults because some commands treat them differently. In
    // gltexgen an unknown coordinate name gives GL_S while the unknown number 7 gives 0; in
    // glcullface both fall back to GL_BACK.
    if (a.is_number(k)) {
        const kiv_atom_long n = a.l(k);
        for (const Number &row : numbers)
            if (row.number == n)
                return row.value;
        return number_default;
    }
    return names.get(a.name(k), name_default);
}

const Words &primitives()
{
    // Some GL primitives have more than one word: "tri_strip", "triangle_strip" and "tri_grid" all
    // open a GL_TRIANGLE_STRIP. A word outside the table makes glbegin use GL_LINES.
    static const Words w = {{"points", GL_POINTS},
                            {"lines", GL_LINES},
                            {"line_loop", GL_LINE_LOOP},
                            {"line_strip", GL_LINE_STRIP},
                            {"triangles", GL_TRIANGLES},
                            {"tri_strip", GL_TRIANGLE_STRIP},
                            {"triangle_strip", GL_TRIANGLE_STRIP},
                            {"tri_grid", GL_TRIANGLE_STRIP},
                            {"tri_fan", GL_TRIANGLE_FAN},
                            {"triangle_fan", GL_TRIANGLE_FAN},
                            {"quads", GL_QUADS},
                            {"quad_strip", GL_QUAD_STRIP},
                            {"quad_grid", GL_QUAD_STRIP},
                            {"polygon", GL_POLYGON}};
    return w;
}

const Words &blend_factors()
{
    // These are the names alone; numeric factors go through sketch_blendfactor_fromnumber, so a
    // new name here does not gain a number.
    static const Words w = {{"zero", GL_ZERO},
                            {"one", GL_ONE},
                            {"dst_color", GL_DST_COLOR},
                            {"src_color", GL_SRC_COLOR},
                            {"one_minus_dst_color", GL_ONE_MINUS_DST_COLOR},
                            {"one_minus_src_color", GL_ONE_MINUS_SRC_COLOR},
                            {"src_alpha", GL_SRC_ALPHA},
                            {"one_minus_src_alpha", GL_ONE_MINUS_SRC_ALPHA},
                            {"dst_alpha", GL_DST_ALPHA},
                            {"one_minus_dst_alpha", GL_ONE_MINUS_DST_ALPHA},
                            {"src_alpha_saturate", GL_SRC_ALPHA_SATURATE}};
    return w;
}

const Words &capabilities()
{
    // Shared by glenable and gldisable, so a word added here works for both. There is no fallback:
    // a word that is not listed makes no GL call.
    static const Words w = {{"fog", GL_FOG},
                            {"lighting", GL_LIGHTING},
                            {"texture", GL_TEXTURE_2D},
                            {"line_stipple", GL_LINE_STIPPLE},
                            {"polygon_stipple", GL_POLYGON_STIPPLE},
                            {"cull_face", GL_CULL_FACE},
                            {"alpha_test", GL_ALPHA_TEST},
                            {"blend", GL_BLEND},
                            {"index_logic_op", GL_INDEX_LOGIC_OP},
                            {"color_logic_op", GL_COLOR_LOGIC_OP},
                            {"dither", GL_DITHER},
                            {"stencil_test", GL_STENCIL_TEST},
                            {"depth_test", GL_DEPTH_TEST},
                            {"clip_plane0", GL_CLIP_PLANE0},
                            {"clip_plane1", GL_CLIP_PLANE1},
                            {"clip_plane2", GL_CLIP_PLANE2},
                            {"clip_plane3", GL_CLIP_PLANE3},
                            {"clip_plane4", GL_CLIP_PLANE4},
                            {"clip_plane5", GL_CLIP_PLANE5},
                            {"light0", GL_LIGHT0},
                            {"light1", GL_LIGHT1},
                            {"light2", GL_LIGHT2},
                            {"light3", GL_LIGHT3},
                            {"light4", GL_LIGHT4},
                            {"light5", GL_LIGHT5},
                            {"light6", GL_LIGHT6},
                            {"light7", GL_LIGHT7},
                            {"texture_gen_s", GL_TEXTURE_GEN_S},
                            {"texture_gen_t", GL_TEXTURE_GEN_T},
                            {"texture_gen_r", GL_TEXTURE_GEN_R},
                            {"texture_gen_q", GL_TEXTURE_GEN_Q},
                            {"point_smooth", GL_POINT_SMOOTH},
                            {"line_smooth", GL_LINE_SMOOTH},
                            {"polygon_smooth", GL_POLYGON_SMOOTH},
                            {"scissor_test", GL_SCISSOR_TEST},
                            {"color_material", GL_COLOR_MATERIAL},
                            {"normalize", GL_NORMALIZE},
                            {"auto_normal", GL_AUTO_NORMAL},
                            {"polygon_offset_point", GL_POLYGON_OFFSET_POINT},
                            {"polygon_offset_line", GL_POLYGON_OFFSET_LINE},
                            {"polygon_offset_fill", GL_POLYGON_OFFSET_FILL}};
    return w;
}

const Words &faces3()
{
    // Used by glcullface, whose default is GL_BACK. "front_and_back" therefore needs a row of its
    // own, unlike in faces2.
    static const Words w = {{"front", GL_FRONT}, {"back", GL_BACK}, {"front_and_back", GL_FRONT_AND_BACK}};
    return w;
}

const Words &faces2()
{
    // "front_and_back" needs no row, since material_face already answers GL_FRONT_AND_BACK for
    // names it does not find.
    static const Words w = {{"front", GL_FRONT}, {"back", GL_BACK}};
    return w;
}

// The material face of glmaterial, glcolormaterial and glpolygonmode.
GLenum material_face(const Args &a, kiv_atom_long k)
{
    // Number 2 gives GL_FRONT and 1 gives GL_BACK; 0, 3, other numbers, unknown names and a
    // missing argument all give both faces.
    return choose(a, k, faces2(), {{2, GL_FRONT}, {1, GL_BACK}}, GL_FRONT_AND_BACK, GL_FRONT_AND_BACK);
}

const Words &material_params()
{
    // Used by both glmaterial and glcolormaterial, which fall back to GL_AMBIENT_AND_DIFFUSE. GL
    // takes fewer of these for colour tracking than for materials: "shininess" is valid in
    // glmaterial but is an invalid enum for glColorMaterial.
    static const Words w = {{"ambient", GL_AMBIENT},   {"diffuse", GL_DIFFUSE},
                            {"specular", GL_SPECULAR}, {"emission", GL_EMISSION},
                            {"shininess", GL_SHININESS}, {"ambient_and_diffuse", GL_AMBIENT_AND_DIFFUSE}};
    return w;
}

const Words &light_params()
{
    // The parameters differ in how many values GL reads: four for the colours and "position",
    // three for "spot_direction", one for the rest. gllight passes four in each case and GL
    // ignores the surplus.
    static const Words w = {{"ambient", GL_AMBIENT},
                            {"diffuse", GL_DIFFUSE},
                            {"specular", GL_SPECULAR},
                            {"position", GL_POSITION},
                            {"spot_direction", GL_SPOT_DIRECTION},
                            {"spot_exponent", GL_SPOT_EXPONENT},
                            {"spot_cutoff", GL_SPOT_CUTOFF},
                            {"constant_attenuation", GL_CONSTANT_ATTENUATION},
                            {"linear_attenuation", GL_LINEAR_ATTENUATION},
                            {"quadratic_attenuation", GL_QUADRATIC_ATTENUATION}};
    return w;
}

const Words &light_model_params()
{
    // "ambient" takes four values, while "local_viewer" and "two_side" read just the first one as
    // a switch.
    static const Words w = {
        {"ambient", GL_LIGHT_MODEL_AMBIENT}, {"local_viewer", GL_LIGHT_MODEL_LOCAL_VIEWER}, {"two_side", GL_LIGHT_MODEL_TWO_SIDE}};
    return w;
}

const Words &logic_ops()
{
    static const Words w = {{"clear", GL_CLEAR},
                            {"and", GL_AND},
                            {"and_inverse", GL_AND_REVERSE},
                            {"copy", GL_COPY},
                            {"noop", GL_NOOP},
                            {"xor", GL_XOR},
                            {"or", GL_OR},
                            {"nor", GL_NOR},
                            {"equiv", GL_EQUIV},
                            {"invert", GL_INVERT},
                            {"or_reverse", GL_OR_REVERSE},
                            {"copy_inverted", GL_COPY_INVERTED},
                            {"or_inverted", GL_OR_INVERTED},
                            {"nand", GL_NAND},
                            {"set", GL_SET}};
    return w;
}

const Words &hint_targets()
{
    static const Words w = {{"perspective_correction", GL_PERSPECTIVE_CORRECTION_HINT},
                            {"point_smooth", GL_POINT_SMOOTH_HINT},
                            {"line_smooth", GL_LINE_SMOOTH_HINT},
                            {"polygon_smooth", GL_POLYGON_SMOOTH_HINT},
                            {"fog", GL_FOG_HINT}};
    return w;
}

const Words &hint_modes()
{
    static const Words w = {{"dont_care", GL_DONT_CARE}, {"nicest", GL_NICEST}, {"fastest", GL_FASTEST}};
    return w;
}

const Words &clear_masks()
{
    // These values are bits and not enums, but a message selects a single row, so one glclear
    // clears either one named buffer or the default pair of colour and depth.
    static const Words w = {{"color", GL_COLOR_BUFFER_BIT},
                            {"depth", GL_DEPTH_BUFFER_BIT},
                            {"stencil", GL_STENCIL_BUFFER_BIT},
                            {"accum", GL_ACCUM_BUFFER_BIT}};
    return w;
}

// "name0" ... or the numbers 0 ... count - 1 give first + i; anything else first.
GLenum numbered_choice(const Args &a, kiv_atom_long k, const char *stem, GLenum first, int count)
{
    // GL numbers its lights and clip planes consecutively, so first + i is the i-th one. With
    // "light" and a count of 8, the number 3 gives GL_LIGHT0 + 3, while 8 and -1 fall back to
    // GL_LIGHT0.
    if (a.is_number(k)) {
        const kiv_atom_long n = a.l(k);
        return n >= 0 && n < count ? first + GLenum(n) : first;
    }
    const kiv_symbol *s = a.name(k);
    for (int i = 0; i < count; i++) {
        // The candidate words are built and made symbols on each call, so that they can be
        // compared by pointer. Thirty-two bytes hold the stems in use, "light" and "clip_plane",
        // plus a digit.
        char word[32];
        std::snprintf(word, sizeof word, "%s%d", stem, i);
        if (sym(word) == s)
            return first + GLenum(i);
    }
    return first;
}

const Words &texenv_modes()
{
    static const Words w = {
        {"modulate", GL_MODULATE}, {"decal", GL_DECAL}, {"blend", GL_BLEND}, {"replace", GL_REPLACE}};
    return w;
}

const Words &texgen_coords()
{
    // The numbers 0 to 3 select the same coordinates in this order, through the list that gltexgen
    // passes to choose.
    static const Words w = {{"s", GL_S}, {"t", GL_T}, {"r", GL_R}, {"q", GL_Q}};
    return w;
}

const Words &texgen_params()
{
    static const Words w = {
        {"texture_gen_mode", GL_TEXTURE_GEN_MODE}, {"object_plane", GL_OBJECT_PLANE}, {"eye_plane", GL_EYE_PLANE}};
    return w;
}

const Words &texgen_modes()
{
    static const Words w = {
        {"object_linear", GL_OBJECT_LINEAR}, {"sphere_map", GL_SPHERE_MAP}, {"eye_linear", GL_EYE_LINEAR}};
    return w;
}

const Words &texparam_names()
{
    // A name missing from this table reaches GL as 0, because gltexparameter gives no better
    // fallback; the same holds for texparam_values.
    static const Words w = {{"mag_filter", GL_TEXTURE_MAG_FILTER},
                            {"min_filter", GL_TEXTURE_MIN_FILTER},
                            {"wrap_s", GL_TEXTURE_WRAP_S},
                            {"wrap_t", GL_TEXTURE_WRAP_T}};
    return w;
}

const Words &texparam_values()
{
    static const Words w = {
        {"nearest", GL_NEAREST}, {"linear", GL_LINEAR}, {"clamp", GL_CLAMP}, {"repeat", GL_REPEAT}};
    return w;
}

// ---- the steps every command shares ----

// The object's target made current when another is; false without a target,
// and then no GL call is made.
bool target_step(t_sketch *x)
{
    // An open glbegin block is left open here, unlike in sketch_drawing_prologue, so that commands
    // such as glcolor or glmaterial can be sent between two vertices.
    if (x->target != sketch_target_getcurrent())
        sketch_setcontext(x, nullptr, 0, nullptr);
    // Tested after the switch, so the answer reflects the target as sketch_setcontext left it.
    // Callers must not touch GL when this is false.
    return x->target != nullptr;
}

// Ends a user's open glbegin block.
void end_block(t_sketch *x)
{
    // glEnd without a matching glBegin is a GL error, so the flag decides. Both callers run
    // target_step first, which puts the glEnd in the same context as the block's glBegin.
    if (x->inbegin)
        skgl_end();
    x->inbegin = 0;
}

// The three matrix mode names, kept as symbols so that the matrix state's mode can be compared by
// pointer.
struct Modes {
    kiv_symbol *modelview = sym("modelview"), *projection = sym("projection"), *texture = sym("texture");
};

const Modes &modes()
{
    static const Modes m;
    return m;
}

// GL's matrix made the matrix state's top for the state's mode.
void reload(t_sketch *x)
{
    // Called after the matrix state has changed. It picks the stack from the state's current mode,
    // so a command that switches mode inside its change gets the matrix of the new mode loaded.
    trq_gl_matrixstate *ms = x->mstate;
    if (!ms)
        return;
    const float *m;
    if (ms->mode == modes().modelview) {
        skgl_matrixmode(GL_MODELVIEW);
        m = trq_gl_matrixstate_modelview(ms);
    } else if (ms->mode == modes().projection) {
        skgl_matrixmode(GL_PROJECTION);
        m = trq_gl_matrixstate_projection(ms);
    } else {
        // A mode that is neither modelview nor projection lands here. glmatrixmode keeps to the
        // three known symbols, so that an unknown word does not end up on the texture stack.
        skgl_matrixmode(GL_TEXTURE);
        m = trq_gl_matrixstate_texture(ms);
    }
    // With no matrix to load, GL's matrix mode has still been switched but its matrix stays as it
    // was.
    if (m)
        skgl_loadmatrixf(m);
}

// The identity with element i replaced by argument i where it exists.
std::array<float, 16> matrix_of(const Args &a)
{
    // A short message changes the leading elements and leaves the rest of the identity: "2" alone
    // gives a first element of 2 with the remaining diagonal at 1. Arguments past the sixteenth
    // are ignored.
    std::array<float, 16> m = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    for (kiv_atom_long i = 0; i < 16 && i < a.ac; i++)
        m[size_t(i)] = a.f(i);
    return m;
}

// A matrix command: target step, the change to the matrix state, reload.
template <typename F> void matrix_command(t_sketch *x, F change)
{
    // Without a target the matrix state is left unchanged too, so it does not move ahead of GL.
    // target_step comes first because the reload needs the object's context to be current.
    if (!target_step(x) || !x->mstate)
        return;
    // change must alter the state before reload reads it back; the reverse order would load the
    // previous matrix.
    change(x->mstate);
    reload(x);
}

// The GL colour of glcolor and glclearcolor: three values set alpha to 1.
std::array<float, 4> gl_colour(const Args &a)
{
    std::array<float, 4> c = {a.f(0), a.f(1), a.f(2), 1.0f};
    // The argument count picks between the 3 and 4 component GL calls. The returned array has four
    // values either way: "1 0 0" sends glColor3fv and returns (1, 0, 0, 1).
    if (a.ac < 4) {
        skgl_color3fv(c.data());
    } else {
        c[3] = a.f(3);
        skgl_color4fv(c.data());
    }
    return c;
}

GLint doubled(t_sketch *x, kiv_int32 v)
{
    // Under full-scene antialiasing pixel sizes are doubled. The product is formed in 64 bits and
    // clamped afterwards, so 320 gives 640 and 2000000000 gives 2147483647 instead of overflowing.
    const std::int64_t d = sketch_fsaa_active(x) ? std::int64_t(v) * 2 : v;
    return GLint(std::clamp<std::int64_t>(d, INT32_MIN, INT32_MAX));
}

void *find_texture(kiv_symbol *name)
{
    // Textures are found by their registered name at the time of use, so the object keeps no
    // pointer to a texture it does not own. A null name gives null without a lookup.
    return name ? object_findregistered(sym("torrel"), name) : nullptr;
}

} // namespace

// ---- shared with the pixel copy ----

void sketch_texture_send(void *texture, const char *message)
{
    // The message carries a single integer argument, 0, and its result is discarded. It is used
    // for "bind" and "unbind", which have to be paired by the caller.
    kiv_atom unit;
    atom_setlong(&unit, 0);
    object_method_typed(texture, sym(message), 1, &unit, nullptr);
}

void *sketch_private_texture(t_sketch *x)
{
    // Created on first need and kept in x->texture, so later calls return the same object. Without
    // a target there is no context to create it in: the answer is then the existing texture, or
    // null.
    if (x->texture || !x->target)
        return x->texture;
    x->texture = trq_object_new_imp(sym("trq_gl_texture_sketch"), 1, x->target->context);
    // Creation may fail. x->texture then stays null and the next call tries again, so callers must
    // check the result.
    if (x->texture) {
        sketch_texture_send(x->texture, "bind");
        sketch_texture_send(x->texture, "unbind");
    }
    return x->texture;
}

// The range test comes before the narrowing cast, so a large number cannot wrap into the table:
// -1, 11 and 4294967296 all give GL_ZERO.
unsigned sketch_blendfactor_fromnumber(kiv_atom_long n)
{
    // the engine table, which gives GL_ZERO for 0 as well
    return n >= 0 && n <= 10 ? trq_gl_blend_factor(kiv_int32(n)) : GL_ZERO;
}

// ---- the commands ----

void sketch_glbegin(t_sketch *x, kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    const Args a{ac, av};
    if (!target_step(x))
        return;
    // A block that is still open is closed first, as GL does not allow nested glBegin calls. A
    // second glbegin without a glend therefore starts a new primitive.
    end_block(x);
    // The flag is what lets glend, a later glbegin or the drawing prologue close this block; a
    // glBegin without it would stay open.
    x->inbegin = 1;
    skgl_begin(primitives().get(a.name(0), GL_LINES));
}

void sketch_glbindtexture(t_sketch *x, kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    // only a live object of the image class
    if (ac < 1 || atom_gettype(av) != KIV_A_OBJ)
        return;
    // The object is tested for being alive before its class name is read, since the class of a
    // freed object must not be asked for. Messages with another kind of object are ignored.
    void *image = atom_getobj(av);
    if (object_isnogood(image) || object_classname(image) != sym("sketch_image"))
        return;
    auto *surface = static_cast<kiv_jsurface *>(object_method(image, sym("getsurface")));
    // The surface is checked before the target step, so an image without one causes no context
    // switch. The step must precede the texture work below, which needs the object's context.
    if (!surface || !target_step(x))
        return;
    void *texture = sketch_private_texture(x);
    if (!texture)
        return;
    // The flip attribute is set before the surface is copied in, so that it is in place when the
    // upload happens.
    trq_attr_setlong(texture, sym("flip"), 0);
    object_method(texture, sym("fromsurface"), surface);
    // An id of 0 means that nothing is bound. The earlier texture is looked up by name, so one
    // that is no longer registered is skipped, and it is unbound before the new one is bound.
    if (x->boundtex_id != 0)
        if (void *previous = find_texture(x->boundtex_name))
            sketch_texture_send(previous, "unbind");
    sketch_texture_send(texture, "bind");
    // The id and name are read after the upload and bind, and stored as a pair: the id says
    // whether something is bound, the name is how it is found again for unbinding.
    x->boundtex_id = kiv_int32(trq_attr_getlong(texture, sym("glid")));
    x->boundtex_name = trq_attr_getsym(texture, sym("name"));
}

void sketch_glblendfunc(t_sketch *x, kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    const Args a{ac, av};
    // A missing factor takes a default number through the engine table, a name goes through
    // blend_factors, and a number through the table directly. An unknown name gives GL_ZERO, not
    // the default, so "src_alpha" alone still gets its second factor from the fallback.
    auto factor = [&](kiv_atom_long k, kiv_atom_long fallback) {
        if (!a.has(k))
            return sketch_blendfactor_fromnumber(fallback);
        if (a.is_name(k))
            return blend_factors().get(a.name(k), GL_ZERO);
        return sketch_blendfactor_fromnumber(a.l(k));
    };
    if (target_step(x))
        SKGL(glBlendFunc, factor(0, 6), factor(1, 7));
}

void sketch_glclear(t_sketch *x, kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    // One word is read. "depth" clears just the depth buffer, while no argument, a number or an
    // unknown word clears colour and depth together.
    const Args a{ac, av};
    if (target_step(x))
        SKGL(glClear, GLbitfield(clear_masks().get(a.name(0), GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT)));
}

void sketch_glclearcolor(t_sketch *x, kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    const Args a{ac, av};
    if (!target_step(x))
        return;
    // Going through gl_colour means that GL's current colour changes along with the clear colour;
    // x->color is not updated.
    const std::array<float, 4> c = gl_colour(a);
    SKGL(glClearColor, c[0], c[1], c[2], c[3]);
}

void sketch_glcleardepth(t_sketch *x, kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    // Read as a double straight from the atom, without the narrowing to float that Args::f would
    // apply. A missing depth is 0.
    if (target_step(x))
        SKGL(glClearDepth, ac > 0 ? atom_getfloat(av) : 0.0);
}

void sketch_glclipplane(t_sketch *x, kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    const Args a{ac, av};
    if (!target_step(x))
        return;
    const std::array<float, 4> v = a.vec(1);
    // glClipPlane takes doubles, so the four plane coefficients are widened here. A short message
    // leaves the trailing ones at 0.
    const GLdouble d[4] = {v[0], v[1], v[2], v[3]};
    skgl_clipplane(numbered_choice(a, 0, "clip_plane", GL_CLIP_PLANE0, 6), d);
}

void sketch_glcolor(t_sketch *x, kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    const Args a{ac, av};
    // The target is tested before anything else so that the colour can be stored without GL; a
    // missing alpha is 1 here as well, matching gl_colour.
    if (!x->target) {
        // no GL to set: the stored colour still follows
        const std::array<float, 4> c = {a.f(0), a.f(1), a.f(2), ac < 4 ? 1.0f : a.f(3)};
        std::copy(c.begin(), c.end(), x->color);
        return;
    }
    target_step(x);
    const std::array<float, 4> c = gl_colour(a);
    // The colour has to be stored before the two material calls, which read it from x->color.
    // Setting diffuse and ambient as well makes the colour take effect when lighting is on, where
    // GL uses the material and not the current colour.
    std::copy(c.begin(), c.end(), x->color);
    skgl_materialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, x->color);
    skgl_materialfv(GL_FRONT_AND_BACK, GL_AMBIENT, x->color);
}

void sketch_glcolormask(t_sketch *x, kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    // A missing argument reads as 0 and turns its channel off: "1 1" leaves red and green writable
    // and masks blue and alpha.
    const std::array<float, 4> v = Args{ac, av}.vec(0);
    auto on = [](float f) { return GLboolean(f != 0.0f ? GL_TRUE : GL_FALSE); };
    if (target_step(x))
        SKGL(glColorMask, on(v[0]), on(v[1]), on(v[2]), on(v[3]));
}

void sketch_glcolormaterial(t_sketch *x, kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    // A number is accepted for the face but not for the parameter, where it falls back to
    // GL_AMBIENT_AND_DIFFUSE.
    const Args a{ac, av};
    if (target_step(x))
        SKGL(glColorMaterial, material_face(a, 0), material_params().get(a.name(1), GL_AMBIENT_AND_DIFFUSE));
}

void sketch_glcullface(t_sketch *x, kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    const Args a{ac, av};
    // The numbers are 1 for back, 2 for front and 3 for both; everything else, including a missing
    // argument, culls back faces, which is also GL's initial setting.
    if (target_step(x))
        SKGL(glCullFace, choose(a, 0, faces3(), {{2, GL_FRONT}, {1, GL_BACK}, {3, GL_FRONT_AND_BACK}}, GL_BACK, GL_BACK));
}

void sketch_gldepthmask(t_sketch *x, kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    const Args a{ac, av};
    // A missing argument counts as 0 and switches depth writes off.
    if (target_step(x))
        SKGL(glDepthMask, GLboolean(a.l(0) != 0 ? GL_TRUE : GL_FALSE));
}

void sketch_gldepthrange(t_sketch *x, kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    const Args a{ac, av};
    if (target_step(x))
        SKGL(glDepthRange, GLdouble(a.f(0)), GLdouble(a.f(1)));
}

void sketch_gldisable(t_sketch *x, kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    GLenum cap;
    // The target step is on the left of the && and runs even when the word is unknown, but no GL
    // call follows then. cap is read only after find has set it.
    if (target_step(x) && capabilities().find(Args{ac, av}.name(0), &cap))
        SKGL(glDisable, cap);
}

void sketch_gledgeflag(t_sketch *x, kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    const Args a{ac, av};
    if (target_step(x))
        SKGL(glEdgeFlag, GLboolean(a.l(0) != 0 ? GL_TRUE : GL_FALSE));
}

void sketch_glenable(t_sketch *x, kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    GLenum cap;
    if (target_step(x) && capabilities().find(Args{ac, av}.name(0), &cap))
        SKGL(glEnable, cap);
}

void sketch_glend(t_sketch *x, kiv_symbol *, kiv_atom_long, kiv_atom *)
{
    // Without a target no glEnd can be sent, yet the flag is cleared below all the same, so a
    // later target does not receive a glEnd for a block it never opened.
    if (target_step(x))
        end_block(x);
    x->inbegin = 0;
}

void sketch_glfinish(t_sketch *x, kiv_symbol *s, kiv_atom_long ac, kiv_atom *av)
{
    // The open block is ended first because glFinish is not allowed between glBegin and glEnd.
    // That call has also made the target current, so a plain null test is enough afterwards.
    sketch_glend(x, s, ac, av);
    if (x->target)
        SKGL(glFinish);
}

void sketch_glflush(t_sketch *x, kiv_symbol *s, kiv_atom_long ac, kiv_atom *av)
{
    // Same order as glfinish: glFlush inside an open block is a GL error too.
    sketch_glend(x, s, ac, av);
    if (x->target)
        SKGL(glFlush);
}

// The mode sets GL_FOG_MODE; for "exp" and "exp2" the value sets the
// density, and for "linear" nothing more.
void sketch_glfog(t_sketch *x, kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    const Args a{ac, av};
    static const Words fog_modes = {{"linear", GL_LINEAR}, {"exp", GL_EXP}, {"exp2", GL_EXP2}};
    if (!target_step(x))
        return;
    const GLenum mode = fog_modes.get(a.name(0), GL_LINEAR);
    SKGL(glFogi, GL_FOG_MODE, GLint(mode));
    // "exp 0.2" sets the mode and then a density of 0.2; "exp" alone sets the density to 0, which
    // gives no fog. The linear mode leaves the stored density alone.
    if (mode != GL_LINEAR)
        SKGL(glFogf, GL_FOG_DENSITY, a.f(1));
}

void sketch_glfrustum(t_sketch *x, kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    const Args a{ac, av};
    if (target_step(x))
        SKGL(glFrustum, GLdouble(a.f(0)), GLdouble(a.f(1)), GLdouble(a.f(2)), GLdouble(a.f(3)), GLdouble(a.f(4)),
             GLdouble(a.f(5)));
}

void sketch_glhint(t_sketch *x, kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    const Args a{ac, av};
    // An unknown target or mode is passed on as 0. GL refuses that with GL_INVALID_ENUM and keeps
    // its current hints.
    if (target_step(x))
        SKGL(glHint, hint_targets().get(a.name(0), 0), hint_modes().get(a.name(1), 0));
}

void sketch_gllightmodel(t_sketch *x, kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    const Args a{ac, av};
    if (!target_step(x))
        return;
    // The values start at argument 1, after the name. For the two switches the first of them
    // decides: "two_side 1" passes (1, 0, 0, 0).
    const std::array<float, 4> v = a.vec(1);
    skgl_lightmodelfv(light_model_params().get(a.name(0), GL_LIGHT_MODEL_AMBIENT), v.data());
}

void sketch_gllight(t_sketch *x, kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    const Args a{ac, av};
    if (!target_step(x))
        return;
    // The values start at argument 2, after the light and the parameter, and missing ones are 0.
    // "0 position 0 0 1" thus passes a fourth component of 0, which GL takes as a directional
    // light.
    const std::array<float, 4> v = a.vec(2);
    skgl_lightfv(numbered_choice(a, 0, "light", GL_LIGHT0, 8), light_params().get(a.name(1), GL_AMBIENT), v.data());
}

void sketch_gllinestipple(t_sketch *x, kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    const Args a{ac, av};
    // The repeat factor is clamped to 32 bits, while the pattern keeps its low 16 bits: 65537 acts
    // as 1. Defaults apply to each argument separately.
    if (target_step(x))
        SKGL(glLineStipple, GLint(a.i32(0, 1)), GLushort(a.l(1, 240)));
}

void sketch_gllinewidth(t_sketch *x, kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    const Args a{ac, av};
    // Doubled under antialiasing like the viewport, so a line keeps its width relative to the
    // picture: 1.5 becomes 3. A missing width is 0, which GL rejects as an invalid value.
    if (target_step(x))
        SKGL(glLineWidth, sketch_fsaa_active(x) ? a.f(0) * 2 : a.f(0));
}

void sketch_glloadidentity(t_sketch *x, kiv_symbol *, kiv_atom_long, kiv_atom *)
{
    // Static, so the lambda can use it without a capture.
    static const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    matrix_command(x, [](trq_gl_matrixstate *ms) { trq_gl_matrixstate_loadmatrix(ms, identity); });
}

void sketch_glloadmatrix(t_sketch *x, kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    // The arguments are gathered before the target step; a message without arguments loads the
    // identity.
    const std::array<float, 16> m = matrix_of(Args{ac, av});
    matrix_command(x, [&](trq_gl_matrixstate *ms) { trq_gl_matrixstate_loadmatrix(ms, m.data()); });
}

void sketch_gllogicop(t_sketch *x, kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    const Args a{ac, av};
    // The fallback GL_COPY is GL's own initial operation, which writes the source colour
    // unchanged.
    if (target_step(x))
        SKGL(glLogicOp, logic_ops().get(a.name(0), GL_COPY));
}

void sketch_glmaterial(t_sketch *x, kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    const Args a{ac, av};
    if (!target_step(x))
        return;
    // Four values are passed whatever the parameter. "front shininess 50" sends (50, 0, 0, 0), of
    // which GL uses the first.
    const std::array<float, 4> v = a.vec(2);
    skgl_materialfv(material_face(a, 0), material_params().get(a.name(1), GL_AMBIENT_AND_DIFFUSE), v.data());
}

// An unknown name acts as "modelview", as unknown numbers do, so the matrix
// state and the reload agree on the stack.
void sketch_glmatrixmode(t_sketch *x, kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    const Args a{ac, av};
    if (!x->mstate)
        return;
    const Modes &m = modes();
    kiv_symbol *mode = m.modelview;
    if (a.is_number(0)) {
        const kiv_atom_long n = a.l(0);
        // The numbers are 0 for modelview, 1 for projection and 2 for texture; another number
        // gives modelview.
        mode = n == 1 ? m.projection : n == 2 ? m.texture : m.modelview;
    } else {
        kiv_symbol *s = a.name(0);
        if (s == m.projection || s == m.texture)
            mode = s;
    }
    // Nothing is sent to GL here, so neither a target nor a context switch is needed. The next
    // matrix command applies the mode when reload runs.
    trq_gl_matrixstate_matrixmode(x->mstate, mode);
}

void sketch_glmultmatrix(t_sketch *x, kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    const std::array<float, 16> m = matrix_of(Args{ac, av});
    // The product is formed in the matrix state and the result is loaded whole, so GL's own
    // glMultMatrix is not used.
    matrix_command(x, [&](trq_gl_matrixstate *ms) { trq_gl_matrixstate_multmatrix(ms, m.data()); });
}

void sketch_glnormal(t_sketch *x, kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    const Args a{ac, av};
    const GLfloat n[3] = {a.f(0), a.f(1), a.f(2)};
    // There is no target step here, as this is meant to run between glbegin and glend: glbegin has
    // already made the target current.
    if (x->target)
        skgl_normal3fv(n);
}

void sketch_glortho(t_sketch *x, kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    const Args a{ac, av};
    matrix_command(x, [&](trq_gl_matrixstate *ms) {
        // The mode is switched first so that the projection is applied to the projection stack,
        // whatever mode was set before. It stays on projection afterwards, so a glmatrixmode is
        // needed before moving the model again.
        trq_gl_matrixstate_matrixmode(ms, modes().projection);
        trq_gl_matrixstate_ortho(ms, a.f(0), a.f(1), a.f(2), a.f(3), a.f(4), a.f(5));
    });
}

void sketch_glpointsize(t_sketch *x, kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    const Args a{ac, av};
    if (target_step(x))
        SKGL(glPointSize, sketch_fsaa_active(x) ? a.f(0) * 2 : a.f(0));
}

void sketch_glpolygonmode(t_sketch *x, kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    static const Words polygon_modes = {{"fill", GL_FILL}, {"line", GL_LINE}, {"point", GL_POINT}};
    const Args a{ac, av};
    if (target_step(x))
        SKGL(glPolygonMode, material_face(a, 0),
             choose(a, 1, polygon_modes, {{0, GL_FILL}, {1, GL_LINE}, {2, GL_POINT}}, GL_FILL, GL_FILL));
}

void sketch_glpolygonoffset(t_sketch *x, kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    const Args a{ac, av};
    if (target_step(x))
        SKGL(glPolygonOffset, a.f(0), a.f(1));
}

void sketch_glpopattrib(t_sketch *x, kiv_symbol *, kiv_atom_long, kiv_atom *)
{
    if (target_step(x))
        SKGL(glPopAttrib);
}

void sketch_glpopmatrix(t_sketch *x, kiv_symbol *, kiv_atom_long, kiv_atom *)
{
    // The stack belongs to the matrix state and not to GL, so this works without a target and
    // makes no GL call.
    if (x->mstate)
        trq_gl_matrixstate_pop(x->mstate);
}

void sketch_glpushattrib(t_sketch *x, kiv_symbol *, kiv_atom_long, kiv_atom *)
{
    if (target_step(x))
        SKGL(glPushAttrib, GLbitfield(0x000FFFFF));
}

void sketch_glpushmatrix(t_sketch *x, kiv_symbol *, kiv_atom_long, kiv_atom *)
{
    if (x->mstate)
        trq_gl_matrixstate_push(x->mstate);
}

void sketch_glrect(t_sketch *x, kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    const Args a{ac, av};
    if (target_step(x))
        SKGL(glRectf, a.f(0), a.f(1), a.f(2), a.f(3));
}

void sketch_glrotate(t_sketch *x, kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    const Args a{ac, av};
    // The angle comes first and the axis after it, in the order of glRotatef. Missing axis
    // components are 0.
    matrix_command(x, [&](trq_gl_matrixstate *ms) { trq_gl_matrixstate_rotate(ms, a.f(0), a.f(1), a.f(2), a.f(3)); });
}

void sketch_glscale(t_sketch *x, kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    const Args a{ac, av};
    // Missing factors are 0 and not 1, so a uniform scale needs its value three times: "2" alone
    // flattens y and z.
    matrix_command(x, [&](trq_gl_matrixstate *ms) { trq_gl_matrixstate_scale(ms, a.f(0), a.f(1), a.f(2)); });
}

void sketch_glscissor(t_sketch *x, kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    const Args a{ac, av};
    if (target_step(x))
        SKGL(glScissor, GLint(a.i32(0)), GLint(a.i32(1)), GLsizei(a.i32(2)), GLsizei(a.i32(3)));
}

void sketch_glshademodel(t_sketch *x, kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    const Args a{ac, av};
    // A number is tested as a float, so 0.5 counts as smooth. Of the names, only "smooth" does;
    // another word or no argument gives flat shading.
    const bool smooth = a.is_number(0) ? a.f(0) != 0.0f : a.name(0) == sym("smooth");
    if (target_step(x))
        SKGL(glShadeModel, GLenum(smooth ? GL_SMOOTH : GL_FLAT));
}

void sketch_gltexcoord(t_sketch *x, kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    const Args a{ac, av};
    const GLfloat t[2] = {a.f(0), a.f(1)};
    // Like glnormal, this relies on glbegin having made the target current and does nothing
    // without one. Both values are sent even when one is missing, which then is 0.
    if (x->target)
        skgl_texcoord2fv(t);
}

void sketch_gltexenv(t_sketch *x, kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    const Args a{ac, av};
    if (!target_step(x))
        return;
    // "color" is followed by up to four values from argument 1. A different first argument is not
    // examined further: the second one is then the mode word.
    if (a.name(0) == sym("color")) {
        const std::array<float, 4> v = a.vec(1);
        skgl_texenvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, v.data());
        return;
    }
    const GLenum mode = ac >= 2 ? texenv_modes().get(a.name(1), GL_MODULATE) : GL_MODULATE;
    // The mode enum travels as a float because the vector form of the call is used for both cases;
    // the zeros fill the four values that the seam may read.
    const GLfloat v[4] = {GLfloat(mode), 0, 0, 0};
    skgl_texenvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, v);
}

void sketch_gltexgen(t_sketch *x, kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    const Args a{ac, av};
    if (!target_step(x))
        return;
    // An unknown name falls back to GL_S, but an unknown number gives 0, which GL refuses without
    // changing its state.
    const GLenum coord = choose(a, 0, texgen_coords(), {{0, GL_S}, {1, GL_T}, {2, GL_R}, {3, GL_Q}}, GL_S, 0);
    const GLenum param =
        ac >= 2 ? choose(a, 1, texgen_params(), {{0, GL_TEXTURE_GEN_MODE}, {1, GL_OBJECT_PLANE}, {2, GL_EYE_PLANE}},
                         GL_TEXTURE_GEN_MODE, GL_TEXTURE_GEN_MODE)
                : GL_TEXTURE_GEN_MODE;
    // The two plane parameters take four coefficients from argument 2, whereas the generation mode
    // takes a word or number and is handled below.
    if (param != GL_TEXTURE_GEN_MODE) {
        const std::array<float, 4> v = a.vec(2);
        skgl_texgenfv(coord, param, v.data());
        return;
    }
    GLfloat v[4] = {0, 0, 0, 0};
    // The mode may be given by name or number; 0 and 1 both select GL_OBJECT_LINEAR, 2 the sphere
    // map and 3 eye-linear. It is passed as a float in the first element.
    if (ac >= 3)
        v[0] = GLfloat(choose(a, 2, texgen_modes(),
                              {{0, GL_OBJECT_LINEAR}, {1, GL_OBJECT_LINEAR}, {2, GL_SPHERE_MAP}, {3, GL_EYE_LINEAR}},
                              GL_OBJECT_LINEAR, GL_OBJECT_LINEAR));
    skgl_texgenfv(coord, param, v);
}

void sketch_gltexparameter(t_sketch *x, kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    const Args a{ac, av};
    if (!target_step(x))
        return;
    // Handled ahead of the argument count test below, since a border colour may be short: its
    // missing components are 0.
    if (a.name(0) == sym("border_color")) {
        const std::array<float, 4> v = a.vec(1);
        skgl_texparameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, v.data());
        return;
    }
    // A filter or wrap name without a value is ignored, so the texture keeps its setting.
    if (ac < 2)
        return;
    SKGL(glTexParameteri, GLenum(GL_TEXTURE_2D), texparam_names().get(a.name(0), 0),
         GLint(texparam_values().get(a.name(1), 0)));
}

void sketch_gltranslate(t_sketch *x, kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    const Args a{ac, av};
    matrix_command(x, [&](trq_gl_matrixstate *ms) { trq_gl_matrixstate_translate(ms, a.f(0), a.f(1), a.f(2)); });
}

void sketch_glvertex(t_sketch *x, kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    const Args a{ac, av};
    const GLfloat v[3] = {a.f(0), a.f(1), a.f(2)};
    if (x->target)
        skgl_vertex3fv(v);
    // The pen follows the vertex even when there is no target, so a later lineto starts from the
    // same place with or without GL. Of the GL calls per vertex, this is the one that also changes
    // the object.
    std::copy(v, v + 3, x->pen);
}

void sketch_glviewport(t_sketch *x, kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    const Args a{ac, av};
    // All four numbers are doubled under antialiasing, origin included: "10 20 320 240" becomes
    // 20, 40, 640 and 480.
    if (target_step(x))
        SKGL(glViewport, doubled(x, a.i32(0)), doubled(x, a.i32(1)), GLsizei(doubled(x, a.i32(2))),
             GLsizei(doubled(x, a.i32(3))));
}

void sketch_glulookat(t_sketch *x, kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    const Args a{ac, av};
    // Nine numbers in the order eye, centre, up. They are copied out before the target step, and
    // missing ones are 0, so an up vector has to be given explicitly.
    const float eye[3] = {a.f(0), a.f(1), a.f(2)}, centre[3] = {a.f(3), a.f(4), a.f(5)},
                up[3] = {a.f(6), a.f(7), a.f(8)};
    matrix_command(x, [&](trq_gl_matrixstate *ms) {
        // The view belongs on the modelview stack, so the mode is switched before the look-at is
        // applied, and it stays there for the commands that follow.
        trq_gl_matrixstate_matrixmode(ms, modes().modelview);
        trq_gl_matrixstate_lookat(ms, eye, centre, up);
    });
}

void sketch_gluortho2d(t_sketch *x, kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    const Args a{ac, av};
    matrix_command(x, [&](trq_gl_matrixstate *ms) {
        trq_gl_matrixstate_matrixmode(ms, modes().projection);
        // The four bounds come from the message and the depth range is fixed at -1 to 100, so
        // arguments past the fourth have no effect.
        trq_gl_matrixstate_ortho(ms, a.f(0), a.f(1), a.f(2), a.f(3), -1.0f, 100.0f);
    });
}

void sketch_gluperspective(t_sketch *x, kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    const Args a{ac, av};
    matrix_command(x, [&](trq_gl_matrixstate *ms) {
        // As in glortho, the switch must come before the change, and the projection mode remains
        // set. Missing arguments reach the matrix state as 0; no defaults are filled in here.
        trq_gl_matrixstate_matrixmode(ms, modes().projection);
        trq_gl_matrixstate_perspective(ms, a.f(0), a.f(1), a.f(2), a.f(3));
    });
}
