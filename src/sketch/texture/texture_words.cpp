// The texture's parameter words: one table per word family (word -> GL
// enum, and the message for a word outside it), read by the setters'
// checks and by the parameters applied at bind, and the hardware checks.
#include <GL/gl.h>
#include <GL/glext.h>

#include <kiv/kiv_post.h>
#include <kiv/kiv_symbol.h>

#include "texture.h"

namespace {

// Translates parameter words into GL enums by searching a small table per family, and posts that
// family's message when a word isn't in it. The shared search knows nothing of hardware; the
// getters for apply mode and combine function add a check against the texture's support record,
// and the one for wrap modes replaces those that rectangle textures can't use. Hardware checks
// apply only once the support record is initialised, so a word can be accepted early and refused
// when it is read again later. The getters have one signature, so that callers can keep them in
// tables as function pointers.
struct Word {
    const char *text;
    kiv_uint32 e;
};

// A word table with its length and its refusal message. The message is used as a format string and
// must hold exactly one %s, which receives the word.
struct Family {
    const Word *words;
    int count;
    const char *refused; // for a word outside the list
};

// Takes the length from the array type, so adding a word to a table needs no other change.
template <int N>
constexpr Family family(const Word (&w)[N], const char *refused)
{
    return {w, N, refused};
}

const Word kApply[] = {{"replace", GL_REPLACE}, {"decal", GL_DECAL}, {"modulate", GL_MODULATE},
                       {"blend", GL_BLEND},     {"combine", GL_COMBINE}};
const Word kCompareFunc[] = {{"lequal", GL_LEQUAL}, {"gequal", GL_GEQUAL},     {"less", GL_LESS},
                             {"greater", GL_GREATER}, {"equal", GL_EQUAL},     {"notequal", GL_NOTEQUAL},
                             {"always", GL_ALWAYS},   {"never", GL_NEVER}};
const Word kCompareMode[] = {{"none", GL_NONE}, {"compare_r_to_texture", GL_COMPARE_R_TO_TEXTURE}};
const Word kCorrection[] = {{"fastest", GL_FASTEST}, {"nicest", GL_NICEST}};
// 'none' and 'nearest' give the same enum, so the enum can't be turned back into the word the user
// chose.
const Word kFilter[] = {{"none", GL_NEAREST}, {"nearest", GL_NEAREST}, {"linear", GL_LINEAR}};
const Word kFunction[] = {{"replace", GL_REPLACE},     {"modulate", GL_MODULATE}, {"interpolate", GL_INTERPOLATE},
                          {"add", GL_ADD},             {"addsigned", GL_ADD_SIGNED}, {"subtract", GL_SUBTRACT},
                          {"dot3rgb", GL_DOT3_RGB},    {"dot3rgba", GL_DOT3_RGBA}};
// Only 'bilinear' and 'trilinear' sample the smaller levels. The first three entries are plain
// filters that read the base level alone.
const Word kMipmap[] = {{"none", GL_NEAREST},
                        {"nearest", GL_NEAREST},
                        {"linear", GL_LINEAR},
                        {"bilinear", GL_LINEAR_MIPMAP_NEAREST},
                        {"trilinear", GL_LINEAR_MIPMAP_LINEAR}};
const Word kOperand[] = {{"color", GL_SRC_COLOR},
                         {"oneminuscolor", GL_ONE_MINUS_SRC_COLOR},
                         {"alpha", GL_SRC_ALPHA},
                         {"oneminusalpha", GL_ONE_MINUS_SRC_ALPHA}};
const Word kSource[] = {{"texture", GL_TEXTURE}, {"color", GL_PRIMARY_COLOR}, {"constant", GL_CONSTANT},
                        {"previous", GL_PREVIOUS}};
const Word kTextureMode[] = {{"luminance", GL_LUMINANCE}, {"intensity", GL_INTENSITY}, {"alpha", GL_ALPHA}};
const Word kWrap[] = {{"clamp", GL_CLAMP},
                      {"repeat", GL_REPEAT},
                      {"clampedge", GL_CLAMP_TO_EDGE},
                      {"clampborder", GL_CLAMP_TO_BORDER},
                      {"mirroredrepeat", GL_MIRRORED_REPEAT}};

// Shared by the family and by the hardware check in trq_gl_texture_get_function_from_symbol, so an
// unknown word and an unsupported one give the same message.
const char *const kFunctionRefused = "trq.gl.texture: combine function '%s' not supported by hardware";

const Family kApplyWords = family(kApply, "trq.gl.texture: invalid apply mode '%s'");
const Family kCompareFuncWords = family(kCompareFunc, "trq.gl.texture: invalid compare func '%s'");
const Family kCompareModeWords = family(kCompareMode, "trq.gl.texture: invalid compare mode '%s'");
const Family kCorrectionWords = family(kCorrection, "trq.gl.texture: invalid correction mode '%s'");
const Family kFilterWords = family(kFilter, "trq.gl.texture: invalid filter mode '%s'");
const Family kFunctionWords = family(kFunction, kFunctionRefused);
const Family kMipmapWords = family(kMipmap, "trq.gl.texture: invalid mipmap mode '%s'");
const Family kOperandWords = family(kOperand, "trq.gl.texture: invalid combine op '%s'");
const Family kSourceWords = family(kSource, "trq.gl.texture: invalid combine source '%s'");
const Family kTextureModeWords = family(kTextureMode, "trq.gl.texture: invalid texture mode '%s'");
const Family kWrapWords = family(kWrap, "trq.gl.texture: invalid wrap mode '%s'");

// Never returns null, so the result can always go to a %s; a missing or empty name prints as
// <null>.
const char *shown(kiv_symbol *s)
{
    return s && s->name && s->name[0] ? s->name : "<null>";
}

// The word's enum in the family: 0 and the enum written, or 'EROR' after
// posting the family's message.
trq_err convert(const Family &f, kiv_symbol *s, kiv_uint32 *e)
{
    // A null word is an error without a message, unlike an unknown one. In both cases *e is left
    // untouched, and callers rely on that to keep a preset value.
    if (!s || !e)
        return TRQ_ERR_INVALID_PTR;
    // words are interned symbols: comparing the text compares the symbol
    for (int i = 0; i < f.count; i++)
        if (s == gensym(f.words[i].text)) {
            *e = f.words[i].e;
            return 0;
        }
    object_error(nullptr, f.refused, shown(s));
    return TRQ_ERR_GENERIC;
}

// Reads the support record without checking it, so trq_gl_texture_support_ready must have returned
// true first.
bool has(const trq_gl_texture *x, int word)
{
    return x->support->word[word] != 0;
}

} // namespace

// Also answers false for a null texture or one without a support record, so this single call
// guards every use of has().
bool trq_gl_texture_support_ready(const trq_gl_texture *x)
{
    return x && x->support && x->support->word[TRQ_GL_SUPPORT_INITIALISED];
}

trq_err trq_gl_texture_get_apply_from_symbol(trq_gl_texture *x, kiv_symbol *s, kiv_uint32 *e)
{
    if (trq_err r = convert(kApplyWords, s, e))
        return r;
    // The enum is already in *e at this point and stays there when the hardware check fails. A
    // caller must look at the result, or handle GL_COMBINE itself, as trq_gl_texture_apply_env
    // does. Without multitexture every mode is refused, not just 'combine'.
    if (trq_gl_texture_support_ready(x) &&
        (!has(x, TRQ_GL_SUPPORT_MULTITEXTURE) || (*e == GL_COMBINE && !has(x, TRQ_GL_SUPPORT_TEXTURE_ENV_COMBINE)))) {
        object_error(nullptr, "trq.gl.texture: apply mode '%s' not supported by hardware", shown(s));
        return TRQ_ERR_GENERIC;
    }
    return 0;
}

// The texture is unused here and in the other getters that leave it unnamed; it is there only to
// keep the common signature.
trq_err trq_gl_texture_get_compare_func_from_symbol(trq_gl_texture *, kiv_symbol *s, kiv_uint32 *e)
{
    return convert(kCompareFuncWords, s, e);
}

trq_err trq_gl_texture_get_compare_mode_from_symbol(trq_gl_texture *, kiv_symbol *s, kiv_uint32 *e)
{
    return convert(kCompareModeWords, s, e);
}

trq_err trq_gl_texture_get_correction_from_symbol(trq_gl_texture *, kiv_symbol *s, kiv_uint32 *e)
{
    return convert(kCorrectionWords, s, e);
}

trq_err trq_gl_texture_get_filter_from_symbol(trq_gl_texture *, kiv_symbol *s, kiv_uint32 *e)
{
    return convert(kFilterWords, s, e);
}

trq_err trq_gl_texture_get_function_from_symbol(trq_gl_texture *x, kiv_symbol *s, kiv_uint32 *e)
{
    if (trq_err r = convert(kFunctionWords, s, e))
        return r;
    // With the hardware still unknown, any word of the table is accepted.
    if (!trq_gl_texture_support_ready(x))
        return 0;
    // Combiner support is needed for every function, and the add and dot3 groups each need their
    // own word on top. 'subtract' thus needs both ENV_COMBINE and ENV_ADD, while 'interpolate'
    // needs only the first.
    bool ok = has(x, TRQ_GL_SUPPORT_TEXTURE_ENV_COMBINE);
    if (*e == GL_ADD || *e == GL_ADD_SIGNED || *e == GL_SUBTRACT)
        ok = ok && has(x, TRQ_GL_SUPPORT_TEXTURE_ENV_ADD);
    if (*e == GL_DOT3_RGB || *e == GL_DOT3_RGBA)
        ok = ok && has(x, TRQ_GL_SUPPORT_TEXTURE_ENV_DOT3);
    if (ok)
        return 0;
    // As with the apply modes, *e keeps the enum although the word is refused.
    object_error(nullptr, kFunctionRefused, shown(s));
    return TRQ_ERR_GENERIC;
}

trq_err trq_gl_texture_get_mipmap_from_symbol(trq_gl_texture *, kiv_symbol *s, kiv_uint32 *e)
{
    return convert(kMipmapWords, s, e);
}

trq_err trq_gl_texture_get_operand_from_symbol(trq_gl_texture *, kiv_symbol *s, kiv_uint32 *e)
{
    return convert(kOperandWords, s, e);
}

trq_err trq_gl_texture_get_source_from_symbol(trq_gl_texture *, kiv_symbol *s, kiv_uint32 *e)
{
    return convert(kSourceWords, s, e);
}

trq_err trq_gl_texture_get_texture_mode_from_symbol(trq_gl_texture *, kiv_symbol *s, kiv_uint32 *e)
{
    return convert(kTextureModeWords, s, e);
}

trq_err trq_gl_texture_get_wrap_from_symbol(trq_gl_texture *x, kiv_symbol *s, kiv_uint32 *e)
{
    if (trq_err r = convert(kWrapWords, s, e))
        return r;
    // the attribute decides, not the target in use
    if (x && x->rectangle && (*e == GL_REPEAT || *e == GL_MIRRORED_REPEAT)) {
        object_post(nullptr, "trq.gl.texture @rectangle 1: doesn't support %s wrap mode, reverting to 'clamp'",
                    shown(s));
        *e = GL_CLAMP;
    }
    return 0;
}
