// The texture's parameter words: each converter's enum, its message for a
// word it refuses, the hardware checks against a support record, and the
// rectangle texture's wrap modes.
#include "texture_test_util.h"

using namespace textest;

namespace {

using Map = trq_err (*)(trq_gl_texture *, kiv_symbol *, kiv_uint32 *);

// None stands for a null support pointer rather than a record of zeros. Full sets every flag the
// helper below knows, and the other three each clear one of them.
enum class Support { None, Full, NoCombine, NoAdd, NoMultitexture };

// Builds the record by value, so the caller has to keep its copy alive for as long as a texture's
// support field points at it.
trq_gl_support support_of(Support s)
{
    // Zeroed first, so any word not set below reads as absent.
    trq_gl_support r{};
    // The all-zero record is only a filler here: the table loop passes a null pointer for None and
    // never hands this one to the texture.
    if (s == Support::None)
        return r;
    r.word[TRQ_GL_SUPPORT_INITIALISED] = 1;
    // Clearing this word alone makes apply mode "decal" refused in the table.
    r.word[TRQ_GL_SUPPORT_MULTITEXTURE] = s == Support::NoMultitexture ? 0 : 1;
    r.word[TRQ_GL_SUPPORT_TEXTURE_ENV] = 1;
    // Clearing this word makes both function "replace" and apply mode "combine" refused, though
    // their enums are still written.
    r.word[TRQ_GL_SUPPORT_TEXTURE_ENV_COMBINE] = s == Support::NoCombine ? 0 : 1;
    // The table's "subtract" and the setter test's "add" both depend on this word.
    r.word[TRQ_GL_SUPPORT_TEXTURE_ENV_ADD] = s == Support::NoAdd ? 0 : 1;
    r.word[TRQ_GL_SUPPORT_TEXTURE_ENV_DOT3] = 1;
    return r;
}

} // namespace

// Runs every row through one loop on one texture. The rows pin down two kinds of refusal: a word
// the converter doesn't know leaves the output alone, while a known word the record can't support
// returns the error but still writes its enum, as "subtract" gives GL_SUBTRACT with NoAdd.
TEST(TextureWords, EachConverterGivesItsEnumOrItsMessage)
{
    ensure();
    const trq_err ok = 0, refused = TRQ_ERR_GENERIC;
    // Preloaded into the output before each call, so a row can tell "nothing was written" from a
    // written enum.
    constexpr kiv_uint32 untouched = 0xABCDu;
    struct Row {
        // The converters share one signature, which lets rows for different parameters sit in the
        // same table.
        Map map;
        const char *word; // null: the empty symbol
        kiv_int32 rectangle;
        Support support;
        trq_err result;
        // Checked on refusal as well as on success, so a refused row must state whether the enum
        // was written.
        kiv_uint32 e;
        // A message doesn't imply an error: "repeat" with rectangle 1 succeeds with GL_CLAMP and
        // still posts one line.
        const char *message; // null: no line
    };
    // Row order doesn't matter, since the loop sets support, rectangle and the output afresh each
    // time. With no record the hardware check is passed over for "combine", which is accepted
    // under None and refused under NoCombine.
    const Row rows[] = {
        {trq_gl_texture_get_filter_from_symbol, "none", 0, Support::None, ok, GL_NEAREST, nullptr},
        {trq_gl_texture_get_filter_from_symbol, "nearest", 0, Support::None, ok, GL_NEAREST, nullptr},
        {trq_gl_texture_get_filter_from_symbol, "linear", 0, Support::None, ok, GL_LINEAR, nullptr},
        {trq_gl_texture_get_filter_from_symbol, "bilinear", 0, Support::None, refused, untouched,
         "trq.gl.texture: invalid filter mode 'bilinear'"},
        {trq_gl_texture_get_mipmap_from_symbol, "none", 0, Support::None, ok, GL_NEAREST, nullptr},
        {trq_gl_texture_get_mipmap_from_symbol, "nearest", 0, Support::None, ok, GL_NEAREST, nullptr},
        {trq_gl_texture_get_mipmap_from_symbol, "bilinear", 0, Support::None, ok, GL_LINEAR_MIPMAP_NEAREST, nullptr},
        {trq_gl_texture_get_mipmap_from_symbol, "trilinear", 0, Support::None, ok, GL_LINEAR_MIPMAP_LINEAR, nullptr},
        {trq_gl_texture_get_source_from_symbol, "color", 0, Support::None, ok, GL_PRIMARY_COLOR, nullptr},
        {trq_gl_texture_get_source_from_symbol, "previous", 0, Support::None, ok, GL_PREVIOUS, nullptr},
        {trq_gl_texture_get_source_from_symbol, "alpha", 0, Support::None, refused, untouched,
         "trq.gl.texture: invalid combine source 'alpha'"},
        {trq_gl_texture_get_operand_from_symbol, "color", 0, Support::None, ok, GL_SRC_COLOR, nullptr},
        {trq_gl_texture_get_operand_from_symbol, "alpha", 0, Support::None, ok, GL_SRC_ALPHA, nullptr},
        {trq_gl_texture_get_operand_from_symbol, "texture", 0, Support::None, refused, untouched,
         "trq.gl.texture: invalid combine op 'texture'"},
        {trq_gl_texture_get_texture_mode_from_symbol, "alpha", 0, Support::None, ok, GL_ALPHA, nullptr},
        {trq_gl_texture_get_texture_mode_from_symbol, "intensity", 0, Support::None, ok, GL_INTENSITY, nullptr},
        {trq_gl_texture_get_compare_mode_from_symbol, "compare_r_to_texture", 0, Support::None, ok, 0x884E, nullptr},
        {trq_gl_texture_get_compare_mode_from_symbol, "bogus", 0, Support::None, refused, untouched,
         "trq.gl.texture: invalid compare mode 'bogus'"},
        {trq_gl_texture_get_compare_func_from_symbol, "never", 0, Support::None, ok, GL_NEVER, nullptr},
        {trq_gl_texture_get_compare_func_from_symbol, "lessequal", 0, Support::None, refused, untouched,
         "trq.gl.texture: invalid compare func 'lessequal'"},
        {trq_gl_texture_get_correction_from_symbol, "fastest", 0, Support::None, ok, GL_FASTEST, nullptr},
        {trq_gl_texture_get_correction_from_symbol, "slow", 0, Support::None, refused, untouched,
         "trq.gl.texture: invalid correction mode 'slow'"},
        // a function word outside the list gets the hardware message
        {trq_gl_texture_get_function_from_symbol, "bogus", 0, Support::None, refused, untouched,
         "trq.gl.texture: combine function 'bogus' not supported by hardware"},
        {trq_gl_texture_get_function_from_symbol, "addsigned", 0, Support::Full, ok, GL_ADD_SIGNED, nullptr},
        {trq_gl_texture_get_function_from_symbol, "subtract", 0, Support::NoAdd, refused, GL_SUBTRACT,
         "trq.gl.texture: combine function 'subtract' not supported by hardware"},
        {trq_gl_texture_get_function_from_symbol, "replace", 0, Support::NoCombine, refused, GL_REPLACE,
         "trq.gl.texture: combine function 'replace' not supported by hardware"},
        {trq_gl_texture_get_apply_from_symbol, "combine", 0, Support::NoCombine, refused, GL_COMBINE,
         "trq.gl.texture: apply mode 'combine' not supported by hardware"},
        {trq_gl_texture_get_apply_from_symbol, "combine", 0, Support::None, ok, GL_COMBINE, nullptr},
        {trq_gl_texture_get_apply_from_symbol, "combine", 0, Support::Full, ok, GL_COMBINE, nullptr},
        {trq_gl_texture_get_apply_from_symbol, "decal", 0, Support::NoMultitexture, refused, GL_DECAL,
         "trq.gl.texture: apply mode 'decal' not supported by hardware"},
        {trq_gl_texture_get_apply_from_symbol, "add", 0, Support::Full, refused, untouched,
         "trq.gl.texture: invalid apply mode 'add'"},
        // the rectangle attribute turns repeating modes into clamp
        {trq_gl_texture_get_wrap_from_symbol, "repeat", 1, Support::None, ok, GL_CLAMP,
         "trq.gl.texture @rectangle 1: doesn't support repeat wrap mode, reverting to 'clamp'"},
        {trq_gl_texture_get_wrap_from_symbol, "mirroredrepeat", 1, Support::None, ok, GL_CLAMP,
         "trq.gl.texture @rectangle 1: doesn't support mirroredrepeat wrap mode, reverting to 'clamp'"},
        {trq_gl_texture_get_wrap_from_symbol, "clampedge", 1, Support::None, ok, GL_CLAMP_TO_EDGE, nullptr},
        {trq_gl_texture_get_wrap_from_symbol, "repeat", 0, Support::None, ok, GL_REPEAT, nullptr},
        {trq_gl_texture_get_wrap_from_symbol, "mirroredrepeat", 0, Support::None, ok, 0x8370, nullptr},
        {trq_gl_texture_get_wrap_from_symbol, nullptr, 0, Support::None, refused, untouched,
         "trq.gl.texture: invalid wrap mode '<null>'"},
    };
    trq_gl_texture *x = make();
    ASSERT_NE(x, nullptr);
    for (const Row &r : rows) {
        // Lives for one pass of the loop only; the next pass points the texture at its own record
        // before calling a converter.
        trq_gl_support record = support_of(r.support);
        x->support = r.support == Support::None ? nullptr : &record;
        x->rectangle = r.rectangle;
        kiv_uint32 e = untouched;
        const char *word = r.word ? r.word : "";
        // Taken just before the call, so lines posted by earlier rows don't count towards this
        // one.
        kivtest::ConsoleMark mark;
        EXPECT_EQ(r.map(x, sym(word), &e), r.result) << word;
        EXPECT_EQ(e, r.e) << word;
        if (r.message) {
            EXPECT_EQ(mark.count(r.message), 1) << word;
            // Together with the count above, this demands that the expected line is the only one
            // posted.
            EXPECT_EQ(mark.lines().size(), 1u) << word;
        } else {
            // The streamed text is evaluated only when the expectation fails, and then there is at
            // least one line, so index 0 is valid.
            EXPECT_TRUE(mark.lines().empty()) << word << ": " << mark.lines()[0];
        }
    }
    // The last row's record went out of scope with the loop, so the pointer is dropped before the
    // texture is used again or freed.
    x->support = nullptr;
    // a missing word or place
    kiv_uint32 e = 0;
    // A null symbol pointer is a different case from the table's empty symbol: it gives the
    // pointer error, not the "invalid wrap mode" refusal.
    EXPECT_EQ(trq_gl_texture_get_wrap_from_symbol(x, nullptr, &e), TRQ_ERR_INVALID_PTR);
    EXPECT_EQ(trq_gl_texture_get_filter_from_symbol(x, sym("linear"), nullptr), TRQ_ERR_INVALID_PTR);
    // the operand and source converters do without a texture
    EXPECT_EQ(trq_gl_texture_get_source_from_symbol(nullptr, sym("constant"), &e), 0);
    // e started at 0, so this shows that the call without a texture really wrote its result.
    EXPECT_EQ(e, kiv_uint32(GL_CONSTANT));
    trq_object_free(x);
}

// Goes through the attribute setter instead of calling a converter, and shows that a refusal there
// leaves the stored value as it was.
TEST(TextureWords, SettersCheckWithTheSameTables)
{
    ensure();
    trq_gl_texture *x = make();
    ASSERT_NE(x, nullptr);
    // Declared at test scope, so it outlives each use of the pointer set on the next line.
    trq_gl_support record = support_of(Support::NoAdd);
    x->support = &record;
    kivtest::ConsoleMark mark;
    // "add" needs the add extension on this record: refused, the RGB kept
    EXPECT_EQ(call_setter(x, "function", "modulate add"), kiv_err(TRQ_ERR_GENERIC));
    // The refused second word isn't stored: reading back gives "replace" in its place, with
    // "modulate" still first.
    EXPECT_EQ(value(x, "function"), "modulate replace");
    EXPECT_EQ(mark.count("trq.gl.texture: combine function 'add' not supported by hardware"), 1);
    // The same words are then accepted with no record, which shows that the refusal came from the
    // record and not from the words.
    x->support = nullptr;
    EXPECT_EQ(call_setter(x, "function", "modulate add"), 0);
    EXPECT_EQ(value(x, "function"), "modulate add");
    trq_object_free(x);
}
