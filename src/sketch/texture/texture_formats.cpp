// The texture's formats: the data type, pixel format and internal format of
// its storage, the matrix-side plane counts and element types, the choice of
// storage GL fills itself (with a refusal text per case the hardware cannot
// hold), and what the data matrix must be for a source matrix (element type,
// target and size, planes, colormode code and plane map).
#include <GL/gl.h>
#include <GL/glext.h>

#include <kiv/kiv_post.h>
#include <kiv/kiv_symbol.h>

#include <algorithm>

#include "gl_context.h"
#include "texture.h"

namespace {

// Symbols are compared by pointer in the tests below, which relies on gensym returning the same
// symbol for the same spelling.
kiv_symbol *sym(const char *s)
{
    return gensym(s);
}

// Type words in groups: char ("char"), long, half ("half", "float16"),
// float ("float", "float32"), and words of no group.
enum class Group { Char, Long, Half, Float, None };

// A word outside the four groups, "auto" included, gives None. That is why
// trq_gl_texture_choose_internal_format and trq_gl_texture_matrix_format deal with "auto" before
// they switch on the group.
Group group_of(kiv_symbol *type)
{
    if (type == sym("char"))
        return Group::Char;
    if (type == sym("long"))
        return Group::Long;
    if (type == sym("half") || type == sym("float16"))
        return Group::Half;
    if (type == sym("float") || type == sym("float32"))
        return Group::Float;
    return Group::None;
}

// Missing support data reads as a capability the hardware lacks. Rules that must tell unknown from
// absent also ask trq_gl_texture_support_ready.
bool word(const trq_gl_texture *x, int w)
{
    return x->support && x->support->word[w];
}

// ---- the storage GL fills itself ----

enum Layout { Alpha, Depth, Intensity, Luminance, LumAlpha, Rgb, Argb, Uyvy };

// The depth and uyvy layouts go to choose_depth and choose_uyvy before the internal format columns
// are read, so what their rows hold there has no effect. For the other layouts, the row supplies
// both the formats and the refusal texts.
struct LayoutRow {
    Layout layout;
    kiv_int32 code;
    const char *word;
    GLenum pixel;
    GLenum char_internal, long_internal; // 0: refused
    GLenum float_internal[3];            // ARB and ATI, NV, APPLE
    GLenum half_internal[3];
    const char *no_float;                // without float support
    const char *float32_family0, *float16_family0; // null: refused without a text
};

// The pieces join as adjacent string literals, so the argument must itself be a literal, not a
// variable.
#define NOT_SUPPORTED(what) "trq.gl.texture: " what " textures not supported by hardware!"

// In the order the layouts are tried: the code bit or the word matches.
const LayoutRow kLayouts[] = {
    {Alpha, TRQ_GL_ALPHA, "alpha", GL_ALPHA, GL_ALPHA, GL_ALPHA,
     {GL_ALPHA32F_ARB, GL_FLOAT_R32_NV, GL_ALPHA32F_ARB}, {GL_ALPHA16F_ARB, GL_FLOAT_R16_NV, GL_ALPHA16F_ARB},
     NOT_SUPPORTED("float alpha"), NOT_SUPPORTED("float32 alpha"), NOT_SUPPORTED("float16 alpha")},
    {Depth, TRQ_GL_DEPTH, "depth", GL_DEPTH_COMPONENT, 0, 0, {}, {}, nullptr, nullptr, nullptr},
    {Intensity, TRQ_GL_INTENSITY, "intensity", GL_INTENSITY, GL_INTENSITY, GL_INTENSITY,
     {GL_INTENSITY32F_ARB, GL_FLOAT_R32_NV, GL_INTENSITY32F_ARB},
     {GL_INTENSITY16F_ARB, GL_FLOAT_R16_NV, GL_INTENSITY16F_ARB}, NOT_SUPPORTED("float intensity"),
     NOT_SUPPORTED("float32 intensity"), NOT_SUPPORTED("float16 intensity")},
    {Luminance, TRQ_GL_LUMINANCE, "luminance", GL_LUMINANCE, GL_LUMINANCE, GL_LUMINANCE,
     {GL_LUMINANCE32F_ARB, GL_FLOAT_R32_NV, GL_LUMINANCE32F_ARB},
     {GL_LUMINANCE16F_ARB, GL_FLOAT_R16_NV, GL_LUMINANCE16F_ARB}, NOT_SUPPORTED("float luminance"),
     NOT_SUPPORTED("float32 luminance"), NOT_SUPPORTED("float16 luminance")},
    {LumAlpha, TRQ_GL_LUMINANCE_ALPHA, "lumalpha", GL_LUMINANCE_ALPHA, GL_LUMINANCE_ALPHA, GL_LUMINANCE_ALPHA,
     {GL_LUMINANCE_ALPHA32F_ARB, GL_FLOAT_RG32_NV, GL_LUMINANCE_ALPHA32F_ARB},
     {GL_LUMINANCE_ALPHA16F_ARB, GL_FLOAT_RG16_NV, GL_LUMINANCE_ALPHA16F_ARB},
     NOT_SUPPORTED("float luminance alpha"), NOT_SUPPORTED("float32 luminance alpha"), nullptr},
    {Rgb, TRQ_GL_RGB, "rgb", GL_RGB, GL_RGB8, GL_RGB, {GL_RGB32F_ARB, GL_FLOAT_RGB32_NV, GL_RGB},
     {GL_RGB16F_ARB, GL_FLOAT_RGB16_NV, GL_RGB}, NOT_SUPPORTED("float rgb"), NOT_SUPPORTED("float32 rgb"),
     NOT_SUPPORTED("float16 rgb")},
    {Argb, TRQ_GL_RGBA, "argb", GL_BGRA, GL_RGBA, GL_RGBA, {GL_RGBA32F_ARB, GL_FLOAT_RGBA32_NV, GL_RGBA},
     {GL_RGBA16F_ARB, GL_FLOAT_RGBA16_NV, GL_RGBA}, NOT_SUPPORTED("float rgba"), NOT_SUPPORTED("float32 rgba"),
     NOT_SUPPORTED("float16 rgba")},
    {Uyvy, TRQ_GL_UYVY, "uyvy", GL_RGB, GL_RGB8, 0, {}, {}, nullptr, nullptr, nullptr},
};

// The first matching row wins, and a code bit counts as much as a word: a code with the
// TRQ_GL_ALPHA bit picks the alpha row even when colormode is "rgb". With a code of 0 the word
// alone decides. "auto" falls to the argb row unless an earlier row's bit matched.
const LayoutRow *layout_of(kiv_symbol *colormode, kiv_int32 code)
{
    for (const LayoutRow &r : kLayouts)
        if ((code & r.code) || colormode == sym(r.word) || (r.layout == Argb && colormode == sym("auto")))
            return &r;
    return nullptr;
}

// Returns the error whether or not there is a text, so a null text in the table is a silent
// refusal and not a success.
trq_err refuse(const char *text)
{
    if (text)
        object_error(nullptr, "%s", text);
    return TRQ_ERR_GENERIC;
}

// Only the long group can get depth storage. The internal format follows the depth buffer of the
// current GL context, so a context must be current; trq_gl_texture_choose_internal_format checks
// that before it calls here.
trq_err choose_depth(const trq_gl_support *support, Group g, kiv_int32 *internal, kiv_int32 *datatype)
{
    switch (g) {
    case Group::Char:
        return refuse("trq.gl.texture: 8bit char depth textures not supported by hardware");
    case Group::Half:
        return refuse(NOT_SUPPORTED("float16 depth"));
    case Group::Float:
        return refuse(NOT_SUPPORTED("float32 depth"));
    case Group::None:
        return 0;
    case Group::Long:
        break;
    }
    if (!support->word[TRQ_GL_SUPPORT_TEXTURE_DEPTH])
        return refuse(NOT_SUPPORTED("depth"));
    *datatype = GL_UNSIGNED_INT;
    // Starting at 0 sends a query that writes nothing to the refusal in the default case.
    GLint bits = 0;
    glGetIntegerv(GL_DEPTH_BITS, &bits);
    switch (bits) {
    case 16:
        *internal = GL_DEPTH_COMPONENT16;
        return 0;
    case 24:
        *internal = GL_DEPTH_COMPONENT24;
        return 0;
    case 32:
        *internal = GL_DEPTH_COMPONENT32;
        return 0;
    default:
        return refuse(NOT_SUPPORTED("depth"));
    }
}

// The outputs are written only for char, the one element type this layout can be stored with.
trq_err choose_uyvy(Group g, kiv_int32 *internal, kiv_int32 *datatype)
{
    switch (g) {
    case Group::Char:
        *internal = GL_RGB8;
        *datatype = GL_UNSIGNED_BYTE;
        return 0;
    case Group::Long:
        return refuse(NOT_SUPPORTED("long uyvy"));
    case Group::Half:
        return refuse(NOT_SUPPORTED("float16 uyvy"));
    case Group::Float:
        return refuse(NOT_SUPPORTED("float32 uyvy"));
    case Group::None:
        return 0;
    }
    return 0;
}

// ---- the data matrix for a source ----

void round_dims(trq_matrix_info *info, int count)
{
    // The rounded value is computed wider than 32 bits and capped, because a size above 2^30
    // rounds up to 2^31, which a kiv_int32 cannot hold.
    for (int i = 0; i < count; i++)
        info->dim[i] = kiv_int32(std::min<kiv_atom_long>(trq_math_roundup_poweroftwo(info->dim[i]), INT32_MAX));
}

// Two dimensions: powers of two, or a rectangle target where the driver has one.
void rectangle_rule(trq_gl_texture *x, trq_matrix_info *info)
{
    // A rectangle is ruled out only when support is known and lacks it. While support is not
    // ready, the request stands. When sizes are rounded instead, a 640x480 source becomes
    // 1024x512, and the target stays the GL_TEXTURE_2D both callers set beforehand.
    const bool no_rect = trq_gl_texture_support_ready(x) && !word(x, TRQ_GL_SUPPORT_TEXTURE_RECT);
    if (!x->rectangle || no_rect) {
        round_dims(info, std::min(info->dimcount, 2));
        return;
    }
    // The driver's own rectangle target is preferred; GL_TEXTURE_RECTANGLE stands in when support
    // is absent or its word is not positive.
    const kiv_int32 target = x->support ? x->support->word[TRQ_GL_SUPPORT_TEXTURE_RECT_TARGET] : 0;
    x->gltarget = target > 0 ? target : GL_TEXTURE_RECTANGLE;
}

// Callers must put the wanted sizes in info first, since they are rounded in place. On refusal
// neither info nor the texture's target has been changed.
trq_err three_d_rule(trq_gl_texture *x, trq_matrix_info *info)
{
    if (trq_gl_texture_support_ready(x) && !word(x, TRQ_GL_SUPPORT_TEXTURE_3D)) {
        trq_gl_post_error(x, "trq.gl.texture: 3D textures not supported by hardware");
        return TRQ_ERR_GENERIC;
    }
    info->dimcount = 3;
    x->gltarget = GL_TEXTURE_3D;
    round_dims(info, 3);
    return 0;
}

// Entries past the end of the list keep their earlier values, and the list must not be longer than
// planemap.
void set_map(trq_matrix_copy_info *copy, std::initializer_list<kiv_int32> map)
{
    int i = 0;
    for (kiv_int32 p : map)
        copy->planemap[i++] = p;
}

// Reads info->type, so the element type must be settled before the planes. The float32 map goes
// with GL_RGBA and the reversed map with GL_BGRA, as trq_gl_texture_format picks them. If source
// planes run alpha, red, green, blue and each entry names a source plane, {1, 2, 3, 0} yields red,
// green, blue, alpha and {3, 2, 1, 0} yields blue, green, red, alpha.
void argb_rule(const trq_gl_texture *x, const trq_matrix_info *info, trq_matrix_copy_info *copy)
{
    if (info->type == sym("float32"))
        set_map(copy, {1, 2, 3, 0});
    else if (x->regular_planemap)
        set_map(copy, {0, 1, 2, 3});
    else
        set_map(copy, {3, 2, 1, 0});
}

// Turns the colormode word into the three things that must agree: the matrix's plane count, the
// plane map and the colormode code from which the GL format is later derived. An unknown word
// changes none of them. source_planes is passed separately because info->planecount is overwritten
// here.
void planes_and_code(trq_gl_texture *x, kiv_int32 source_planes, trq_matrix_info *info,
                     trq_matrix_copy_info *copy)
{
    kiv_symbol *cm = x->colormode;
    struct One {
        const char *word;
        kiv_int32 code;
    };
    const One single[] = {{"alpha", TRQ_GL_ALPHA},
                          {"depth", TRQ_GL_DEPTH},
                          {"intensity", TRQ_GL_INTENSITY},
                          {"luminance", TRQ_GL_LUMINANCE}};
    for (const One &o : single)
        if (cm == sym(o.word)) {
            info->planecount = 1;
            set_map(copy, {0});
            x->colormode_code = o.code;
            return;
        }
    if (cm == sym("auto")) {
        // Starts from an identity map over all planes, which one to three source planes keep as it
        // is; only four or more go through argb_rule.
        for (int i = 0; i < TRQ_MATRIX_MAXPLANES; i++)
            copy->planemap[i] = i;
        if (source_planes <= 0)
            return;
        // Sources with more than four planes are cut to four, the most a GL pixel format here
        // carries.
        if (source_planes >= 4) {
            info->planecount = 4;
            argb_rule(x, info, copy);
            x->colormode_code = TRQ_GL_RGBA;
            return;
        }
        // Here source_planes is 1, 2 or 3, so the index stays within 0 to 2: two planes, for
        // example, give TRQ_GL_LUMINANCE_ALPHA. The plane count already in info is kept.
        const kiv_int32 codes[] = {TRQ_GL_LUMINANCE, TRQ_GL_LUMINANCE_ALPHA, TRQ_GL_RGB};
        x->colormode_code = codes[source_planes - 1];
        return;
    }
    if (cm == sym("lumalpha")) {
        info->planecount = 2;
        set_map(copy, {0, 1});
        x->colormode_code = TRQ_GL_LUMINANCE_ALPHA;
    } else if (cm == sym("rgb")) {
        info->planecount = 3;
        // A four-plane source has its plane 0 left out, so its last three planes fill the rgb
        // matrix.
        if (source_planes == 4)
            set_map(copy, {1, 2, 3});
        else
            set_map(copy, {0, 1, 2});
        x->colormode_code = TRQ_GL_RGB;
    } else if (cm == sym("argb")) {
        info->planecount = 4;
        argb_rule(x, info, copy);
        x->colormode_code = TRQ_GL_RGBA;
    } else if (cm == sym("uyvy")) {
        info->planecount = 3;
        // The doubling comes after the size rules have run, so it applies to the rounded width:
        // 320 becomes 512 and then 1024 in info, while the texture's own dim is not doubled.
        info->dim[0] *= 2;
        set_map(copy, {0, 1, 2, 3});
        x->colormode_code = TRQ_GL_UYVY;
    }
}

} // namespace

// Half shares GL_FLOAT with float because trq_gl_texture_matrix_type keeps half data in a float32
// matrix, so the elements GL reads are 32-bit floats.
kiv_uint32 trq_gl_texture_datatype(kiv_symbol *type)
{
    switch (group_of(type)) {
    case Group::Long:
        return GL_INT;
    case Group::Half:
    case Group::Float:
        return GL_FLOAT;
    default:
        return GL_UNSIGNED_BYTE;
    }
}

// Intensity data is handed over as GL_LUMINANCE, since GL_INTENSITY is an internal format and not
// a pixel format. The code is compared whole here, unlike the bit test in layout_of.
kiv_uint32 trq_gl_texture_format(kiv_int32 colormode_code, kiv_symbol *type)
{
    switch (colormode_code) {
    case TRQ_GL_LUMINANCE:
    case TRQ_GL_INTENSITY:
        return GL_LUMINANCE;
    case TRQ_GL_ALPHA:
        return GL_ALPHA;
    case TRQ_GL_LUMINANCE_ALPHA:
        return GL_LUMINANCE_ALPHA;
    case TRQ_GL_RGB:
    case TRQ_GL_UYVY:
        return GL_RGB;
    case TRQ_GL_RGBA:
        // Must stay in step with argb_rule, which orders the planes to suit this choice. Changing
        // one alone swaps the colour channels.
        return type == sym("float32") ? GL_RGBA : GL_BGRA;
    case TRQ_GL_DEPTH:
        return GL_DEPTH_COMPONENT;
    default:
        return GL_RGBA;
    }
}

// Looks up the row by pixel format and the column by type: GL_BGRA gives GL_RGBA16F_ARB for "half"
// and GL_RGBA8 for "char". An unknown format or a 0 entry gives GL_INVALID_ENUM, which
// trq_gl_texture_create tests for.
kiv_uint32 trq_gl_texture_internal_format(kiv_uint32 format, kiv_symbol *type)
{
    struct Row {
        GLenum format, f32, f16, other; // 0: refused
    };
    static const Row rows[] = {
        {GL_DEPTH_COMPONENT, GL_DEPTH_COMPONENT, GL_DEPTH_COMPONENT, GL_DEPTH_COMPONENT},
        {GL_ALPHA, GL_ALPHA32F_ARB, GL_ALPHA16F_ARB, GL_ALPHA},
        {GL_RGB, GL_RGB32F_ARB, GL_RGB16F_ARB, GL_RGB8},
        {GL_RGBA, GL_RGBA32F_ARB, GL_RGBA16F_ARB, GL_RGBA},
        {GL_LUMINANCE, GL_LUMINANCE32F_ARB, GL_LUMINANCE16F_ARB, GL_LUMINANCE},
        {GL_LUMINANCE_ALPHA, GL_LUMINANCE_ALPHA32F_ARB, GL_LUMINANCE_ALPHA16F_ARB, GL_LUMINANCE_ALPHA},
        {GL_BGR, GL_RGB32F_ARB, GL_RGB16F_ARB, GL_RGB},
        {GL_BGRA, GL_RGBA32F_ARB, GL_RGBA16F_ARB, GL_RGBA8},
        {GL_YCBCR_422_APPLE, 0, 0, GL_RGB8},
    };
    const bool f32 = type == sym("float32") || type == sym("float");
    const bool f16 = type == sym("float16") || type == sym("half");
    for (const Row &r : rows)
        if (r.format == format) {
            const GLenum e = f32 ? r.f32 : f16 ? r.f16 : r.other;
            return e ? e : GL_INVALID_ENUM;
        }
    return GL_INVALID_ENUM;
}

kiv_int32 trq_gl_texture_planecount(kiv_uint32 format)
{
    switch (format) {
    case GL_RED:
    case GL_GREEN:
    case GL_BLUE:
    case GL_ALPHA:
    case GL_LUMINANCE:
        return 1;
    case GL_RGB:
    case GL_BGR:
        return 3;
    case GL_LUMINANCE_ALPHA:
        return 2;
    default:
        return 4;
    }
}

// Reverses trq_gl_texture_datatype, except that half is not recovered: "half" goes to GL_FLOAT and
// comes back as "float32".
kiv_symbol *trq_gl_texture_matrix_type_of_gltype(kiv_uint32 gltype)
{
    switch (gltype) {
    case GL_INT:
        return sym("long");
    case GL_FLOAT:
        return sym("float32");
    default:
        return sym("char");
    }
}

kiv_symbol *trq_gl_texture_matrix_type(kiv_symbol *type)
{
    switch (group_of(type)) {
    case Group::Long:
        return sym("long");
    case Group::Half:
    case Group::Float:
        return sym("float32");
    default:
        return sym("char");
    }
}

// Fills the three outputs from the layout's row for the current context's hardware. The format is
// written as soon as a row is found, so on a refusal it may already have changed and callers
// should go by the return value.
trq_err trq_gl_texture_choose_internal_format(kiv_symbol *colormode, kiv_symbol *type, kiv_int32 *internal,
                                              kiv_int32 *format, kiv_int32 *datatype, kiv_int32 colormode_code)
{
    if (!type || !internal || !format || !datatype)
        return TRQ_ERR_INVALID_PTR;
    glcontext *rec = glcontext_getcurrent();
    if (!rec || !rec->caps)
        return TRQ_ERR_INVALID_PTR;
    const trq_gl_support *support = rec->caps;
    if (type == sym("auto"))
        type = sym("char");
    const LayoutRow *r = layout_of(colormode, colormode_code);
    if (!r)
        return refuse("trq.gl.texture: unknown texture format.");
    *format = kiv_int32(r->pixel);
    const Group g = group_of(type);
    if (r->layout == Depth)
        return choose_depth(support, g, internal, datatype);
    if (r->layout == Uyvy)
        return choose_uyvy(g, internal, datatype);
    if (g == Group::Char || g == Group::Long) {
        *internal = kiv_int32(g == Group::Char ? r->char_internal : r->long_internal);
        *datatype = g == Group::Char ? GL_UNSIGNED_BYTE : GL_UNSIGNED_INT;
        return 0;
    }
    const bool f32 = g == Group::Float;
    // Float32 and float16 are separate capabilities, so a driver may accept one and refuse the
    // other.
    const int needed = f32 ? TRQ_GL_SUPPORT_PIXEL_FLOAT32 : TRQ_GL_SUPPORT_PIXEL_FLOAT16;
    if (g == Group::None || !support->word[needed])
        return refuse(r->no_float);
    int column = -1;
    // Families 1 and 2 share the first column of internal formats, yet family 2 takes half texels
    // as GL_FLOAT while the rest take GL_HALF_FLOAT. Other numbers leave the column at -1 and are
    // refused.
    const kiv_int32 family = support->word[TRQ_GL_SUPPORT_PIXEL_FLOAT_TARGET];
    if (family == 1 || family == 2)
        column = 0;
    else if (family == 3)
        column = 1;
    else if (family == 4)
        column = 2;
    if (column < 0)
        return refuse(f32 ? r->float32_family0 : r->float16_family0);
    // Float argb data is in red, green, blue, alpha order, so the row's GL_BGRA is replaced.
    if (r->layout == Argb)
        *format = GL_RGBA;
    *internal = kiv_int32(f32 ? r->float_internal[column] : r->half_internal[column]);
    *datatype = f32 || family == 2 ? GL_FLOAT : GL_HALF_FLOAT;
    return 0;
}

// Works in a fixed order: element type, then target and sizes, then planes. The plane step depends
// on the type, and its uyvy case on the final width. Both info and the texture are updated on the
// way, so after an error from the 3D rule the type may already have changed.
trq_err trq_gl_texture_matrix_format(trq_gl_texture *x, void *source, trq_matrix_info *info,
                                     trq_matrix_copy_info *copy)
{
    if (!x || !source || !info || !copy)
        return TRQ_ERR_GENERIC;
    kiv_symbol *f32 = sym("float32"), *chr = sym("char");
    // element type
    if (!x->adapt && x->type != sym("auto")) {
        switch (group_of(x->type)) {
        case Group::Char:
            info->type = chr;
            break;
        case Group::Long:
            info->type = sym("long");
            break;
        case Group::Half:
        case Group::Float:
            info->type = f32;
            break;
        case Group::None:
            break;
        }
    } else {
        if (info->type == f32 || info->type == sym("float64")) {
            // glcontext_getcapabilities fills x->support, which word then reads, so it has to come
            // first. Either float size is enough, because the matrix holds float32 for both.
            // Without one, float sources are brought down to char.
            const bool floats = glcontext_getcapabilities(&x->support) &&
                                (word(x, TRQ_GL_SUPPORT_PIXEL_FLOAT32) || word(x, TRQ_GL_SUPPORT_PIXEL_FLOAT16));
            info->type = floats ? f32 : chr;
            x->type = info->type;
        } else {
            x->type = chr;
        }
        trq_attr_user_touch(x, sym("type"));
    }
    // dimensions beyond the third are read as their first slice
    info->dimcount = std::clamp<kiv_int32>(info->dimcount, 1, 3);
    // Kept because planes_and_code overwrites planecount, yet needs the source's own count for
    // "auto" and "rgb".
    const kiv_int32 source_planes = info->planecount;
    if (x->adapt) {
        if (info->dimcount == 1) {
            x->gltarget = GL_TEXTURE_1D;
        } else if (info->dimcount == 2) {
            x->gltarget = GL_TEXTURE_2D;
            rectangle_rule(x, info);
        } else if (trq_err e = three_d_rule(x, info)) {
            return e;
        }
        // Unused dimensions are set to 0 because trq_gl_texture_create picks its target from them:
        // a nonzero dim[2] means 3D, a nonzero dim[1] two dimensions, and neither 1D.
        for (int i = 0; i < 3; i++)
            x->dim[i] = i < info->dimcount ? info->dim[i] : 0;
    } else {
        // Without adapt the texture's own sizes rule. A depth counts only along with a height, and
        // rounding changes info but leaves x->dim as it was set.
        const kiv_int32 w = x->dim[0], h = x->dim[1], d = x->dim[2];
        if (h > 0 && d > 0) {
            info->dim[0] = w, info->dim[1] = h, info->dim[2] = d;
            if (trq_err e = three_d_rule(x, info))
                return e;
        } else if (h > 0) {
            // a one-dimension source still fills rows
            info->dimcount = std::max<kiv_int32>(info->dimcount, 2);
            for (int i = 0; i < info->dimcount; i++)
                info->dim[i] = x->dim[i];
            x->gltarget = GL_TEXTURE_2D;
            rectangle_rule(x, info);
        } else {
            x->gltarget = GL_TEXTURE_1D;
        }
    }
    planes_and_code(x, source_planes, info, copy);
    return 0;
}
