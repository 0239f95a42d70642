// Fonts: the counted record over one toolkit font, its family, size and
// style, its metrics, shortening text with an ellipsis, the installed
// families and the font queries of other parts, and the boxes' font faces.
//
// Sizes are point heights; the toolkit keeps a height (ascent plus descent)
// and converts through the typeface's height-to-points factor. A font asked
// to be bold or italic takes the installed style of its family that the
// toolkit counts as such ("Oblique" where a family has no "Italic"), so it
// draws as asked and reads back the same.
#include "graphics/text/jfont_private.h"

#include "graphics/graphics_convert.h"
#include "graphics/hooks.h"
#include "platform/toolkit_text.h"
#include "settings/settings.h"

#include <kiv/kiv_attr.h>
#include <kiv/kiv_font.h>
#include <kiv/kiv_patcher.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_sysmem.h>

#include <cstring>
#include <mutex>
#include <new>
#include <string>

using namespace kiv::graphics;

namespace {

// Sizes are multiplied by this on the way in (with_size) and divided on the way out (size_of), so
// callers read back the size they set. A record keeps the scaled height, so changing the factor
// does not resize fonts already made.
double g_font_scale = 1.0;

const juce::juce_wchar kEllipsis = 0x2026;

// The family whose installed styles a font chooses from: the toolkit's
// generic names stand for the family they resolve to.
juce::String real_family(const juce::Font &f)
{
    const juce::String name = f.getTypefaceName();
    if (!name.startsWithChar('<'))
        return name;
    // A generic name such as "<Sans-Serif>" is a placeholder with no installed styles of its own;
    // the typeface it resolves to carries the real name.
    juce::Typeface::Ptr t = f.getTypefacePtr();
    return t ? t->getName() : name;
}

bool style_is_bold(const juce::String &style)
{
    // Whole words only: "Bold Italic" counts, "SemiBold" does not.
    return style.containsWholeWordIgnoreCase("Bold");
}

bool style_is_italic(const juce::String &style)
{
    return style.containsWholeWordIgnoreCase("Italic") || style.containsWholeWordIgnoreCase("Oblique");
}

// Sets bold and italic (underline kept); where the family has no style of
// the toolkit's name for them, its shortest style that is bold and italic as
// asked.
void set_style(juce::Font &f, bool bold, bool italic)
{
    // setStyleFlags replaces all the flags together, so the underline has to be carried over or it
    // would be lost.
    const int flags = (bold ? juce::Font::bold : 0) | (italic ? juce::Font::italic : 0) |
                      (f.isUnderlined() ? juce::Font::underlined : 0);
    f.setStyleFlags(flags);
    if (!bold && !italic)
        return;
    const juce::StringArray styles = juce::Font::findAllTypefaceStyles(real_family(f));
    // setStyleFlags writes the toolkit's own style name ("Bold", "Italic", "Bold Italic"); when
    // the family has that style, nothing more is needed.
    if (styles.contains(f.getTypefaceStyle()))
        return;
    const juce::String *best = nullptr;
    // Both properties must match, so asking for italic alone among "Bold Oblique", "Light Oblique"
    // and "Oblique" passes over the first, and "Oblique" wins as the shorter of the other two. Of
    // equal lengths the first listed stays.
    for (const juce::String &s : styles)
        if (style_is_bold(s) == bold && style_is_italic(s) == italic && (!best || s.length() < best->length()))
            best = &s;
    // Without a match the font keeps the style name the flags gave it.
    if (best)
        f.setTypefaceStyle(*best);
}

// The widths of the text's first k code points, for every k, as the
// toolkit's string width gives them (its sums in the same order).
std::vector<float> prefix_widths(const juce::Font &f, const juce::String &text)
{
    juce::Typeface::Ptr t = f.getTypefacePtr();
    juce::Array<int> glyphs;
    juce::Array<float> x;
    if (t)
        t->getGlyphPositions(text, glyphs, x);
    const int n = text.length();
    std::vector<float> out(size_t(n) + 1, 0.0f);
    // Positions can be matched to characters only when there is one per code point plus the end
    // position; otherwise, as with ligatures, every width stays 0.
    if (!t || x.size() != n + 1)
        return out;
    const float kerning = f.getExtraKerningFactor(), height = f.getHeight(), scale = f.getHorizontalScale();
    auto p = text.getCharPointer();
    // x[k - 1] is where character k starts, with the kerning of the pairs before it. For "AV" and
    // k = 1 the sum is 0 plus the width of "A" alone, not "A" drawn closer to the "V".
    for (int k = 1; k <= n; k++) {
        // the last character's advance has no kerning pair after it
        float w = x.getUnchecked(k - 1) + t->getStringWidth(juce::String::charToString(p.getAndAdvance()));
        // Extra kerning is a fraction of the font height added once per character, so k characters
        // carry it k times.
        if (kerning != 0.0f)
            w += kerning * float(k);
        // Typeface widths are for a height of 1; this brings them to the font's size.
        out[size_t(k)] = w * height * scale;
    }
    return out;
}

// Writes text into a buffer of size bytes, cut at whole characters so that
// it and its NUL fit.
void write_cut(const juce::String &text, char *buffer, size_t size)
{
    // size must be at least 1, as the NUL is written even when no character fits.
    size_t used = 0;
    for (auto p = text.getCharPointer(); !p.isEmpty();) {
        const juce::juce_wchar c = p.getAndAdvance();
        const size_t n = juce::CharPointer_UTF8::getBytesRequiredFor(c);
        // The 1 is the NUL's. "abcd" and a three-byte ellipsis need 4 + 3 + 1 = 8 bytes; with 7
        // the ellipsis is left off whole instead of being split.
        if (used + n + 1 > size)
            break;
        juce::CharPointer_UTF8(buffer + used).write(c);
        used += n;
    }
    buffer[used] = '\0';
}

// The face code of a box's "fontface" attribute, a signed 8-bit value.
int face_code(void *box)
{
    static kiv_symbol *const s_fontface = gensym("fontface");
    // The low byte is read as signed, so 255 becomes -1. No box gives 0.
    return box ? static_cast<signed char>(object_attr_getlong(box, s_fontface) & 0xFF) : 0;
}

} // namespace

namespace kiv::graphics {

double font_scale()
{
    return g_font_scale;
}

void font_scale_start()
{
    g_font_scale = 1.0;
}

void text_start()
{
    font_scale_start();
    if (hooks.box_fonts_start)
        hooks.box_fonts_start();
}

juce::Font make_font(const char *family, bool italic, bool bold, double size)
{
    juce::Font f;
    if (family && *family)
        f.setTypefaceName(kiv::platform::toolkit_text(family));
    // The family must be set before this, because the style is chosen from that family's installed
    // ones. Without a family name the toolkit's default font is used.
    set_style(f, bold, italic);
    return with_size(f, size);
}

juce::Font with_size(const juce::Font &f, double size)
{
    // With a scale of 2, size 12 is kept as 24 points and size_of gives 12 again.
    return f.withPointHeight(float(size * g_font_scale));
}

double size_of(const juce::Font &f)
{
    return double(f.getHeightInPoints()) / g_font_scale;
}

kiv_jfont *font_record(const juce::Font &f)
{
    auto *r = new (std::nothrow) kiv_jfont();
    if (r)
        r->font = f;
    return r;
}

} // namespace kiv::graphics

// ---- creation and lifetime ----

extern "C" KIV_EXPORT kiv_jfont *jfont_create(const char *family, kiv_int32 slant, kiv_int32 weight, double size)
{
    // Any slant or weight other than 0 counts here, while jfont_set_slant and jfont_set_weight
    // take only 1 as a yes.
    return font_record(make_font(family, slant != 0, weight != 0, size));
}

extern "C" KIV_EXPORT kiv_jfont *jfont_create_from_kivfont(short number, short size)
{
    kiv_symbol *name = fontinfo_getname(number);
    // An unknown font number, or one with an empty name, falls back to Courier.
    const char *family = name && name->name && *name->name ? name->name : "Courier";
    return jfont_create(family, 0, 0, size);
}

extern "C" KIV_EXPORT kiv_jfont *jfont_reference(kiv_jfont *font)
{
    if (font)
        font->count++;
    return font;
}

extern "C" KIV_EXPORT void jfont_destroy(kiv_jfont *font)
{
    // Each jfont_reference needs its own jfont_destroy; the record goes when the count reaches 0.
    if (font && --font->count == 0)
        delete font;
}

extern "C" KIV_EXPORT kiv_jfont *jbox_createfont(void *box)
{
    if (!box)
        return nullptr;
    kiv_symbol *name = jbox_get_fontname(box);
    if (!name)
        return nullptr;
    kiv_int32 weight = 0, slant = 0;
    jbox_fontface_to_weight_slant(box, &weight, &slant);
    return jfont_create(name->name, slant, weight, jbox_get_fontsize(box));
}

// ---- attributes ----

extern "C" KIV_EXPORT kiv_symbol *jfont_get_family(kiv_jfont *font)
{
    return gensym(font ? font->font.getTypefaceName().toRawUTF8() : "");
}

extern "C" KIV_EXPORT void jfont_set_family(kiv_jfont *font, kiv_symbol *family)
{
    if (!font || !family || !family->name)
        return;
    // Read before the family changes, since the new family may name its styles differently;
    // set_style then picks the matching one there.
    const bool bold = font->font.isBold(), italic = font->font.isItalic();
    font->font.setTypefaceName(kiv::platform::toolkit_text(family->name));
    set_style(font->font, bold, italic);
}

extern "C" KIV_EXPORT double jfont_get_font_size(kiv_jfont *font)
{
    return font ? size_of(font->font) : 0.0;
}

extern "C" KIV_EXPORT void jfont_set_font_size(kiv_jfont *font, double size)
{
    // The record is changed in place, so everyone holding a reference to it sees the new size.
    if (font)
        font->font = with_size(font->font, size);
}

extern "C" KIV_EXPORT kiv_int32 jfont_get_weight(kiv_jfont *font)
{
    return font && font->font.isBold() ? 1 : 0;
}

extern "C" KIV_EXPORT void jfont_set_weight(kiv_jfont *font, kiv_int32 weight)
{
    if (font)
        set_style(font->font, weight == 1, font->font.isItalic());
}

extern "C" KIV_EXPORT kiv_int32 jfont_get_slant(kiv_jfont *font)
{
    return font && font->font.isItalic() ? 1 : 0;
}

extern "C" KIV_EXPORT void jfont_set_slant(kiv_jfont *font, kiv_int32 slant)
{
    if (font)
        set_style(font->font, font->font.isBold(), slant == 1);
}

extern "C" KIV_EXPORT kiv_int32 jfont_get_underline(kiv_jfont *font)
{
    return font && font->font.isUnderlined() ? 1 : 0;
}

extern "C" KIV_EXPORT void jfont_set_underline(kiv_jfont *font, char underline)
{
    // Underline is no typeface style, so no installed style has to be chosen again.
    if (font)
        font->font.setUnderline(underline != 0);
}

extern "C" KIV_EXPORT kiv_int32 jfont_isequalto(kiv_jfont *a, kiv_jfont *b)
{
    // Compares the fonts, not the records; two NULLs are not equal.
    return a && b && a->font == b->font ? 1 : 0;
}

// ---- metrics ----

extern "C" KIV_EXPORT void jfont_extents(kiv_jfont *font, kiv_jfont_extents_info *extents)
{
    if (!font || !extents)
        return;
    const double ascent = font->font.getAscent(), height = font->font.getHeight();
    *extents = {ascent, height - ascent, height, 0.0, 0.0};
}

extern "C" KIV_EXPORT void jfont_get_em_dimensions(kiv_jfont *font, double *width, double *height)
{
    juce::Typeface::Ptr t = font ? font->font.getTypefacePtr() : nullptr;
    // Without a typeface the caller's values are left as they were.
    if (!t)
        return;
    const double h = font->font.getHeight();
    if (height)
        *height = h;
    if (width)
        *width = h * double(t->getStringWidth("M"));
}

extern "C" KIV_EXPORT double jfont_get_heighttocharheightratio(kiv_jfont *font)
{
    juce::Typeface::Ptr t = font ? font->font.getTypefacePtr() : nullptr;
    // The factor turns heights into points, so its inverse turns points into heights: a factor of
    // 0.8 gives 1.25, and 12 points stand 15 high.
    return t ? 1.0 / double(t->getHeightToPointsFactor()) : 1.0;
}

extern "C" KIV_EXPORT void jfont_text_measure(kiv_jfont *font, const char *text, double *width, double *height)
{
    if (!font)
        return;
    // The height is that of one line, whatever the text holds.
    if (height)
        *height = font->font.getHeight();
    if (width && text)
        *width = font->font.getStringWidthFloat(kiv::platform::toolkit_text(text));
}

extern "C" KIV_EXPORT void jfont_text_measuretext_wrapped(kiv_jfont *font, const char *text, double wrapwidth,
                                                          kiv_int32 includewhitespace, double *width,
                                                          double *height, kiv_int32 *numlines)
{
    if (!font)
        return;
    juce::GlyphArrangement glyphs;
    lay_out(glyphs, kiv::platform::toolkit_text(text), font->font, 0, 0, wrapwidth, 100.0, KIV_JGRAPHICS_TEXT_JUSTIFICATION_LEFT, 0);
    measure_glyphs(glyphs, 0, -1, includewhitespace != 0, width, height, numlines);
}

extern "C" KIV_EXPORT void jfont_ellipsifytext(kiv_jfont *font, char *text, kiv_int32 buffersize, double width)
{
    if (!font || !text || buffersize < 1)
        return;
    const juce::Font &f = font->font;
    const juce::String s = kiv::platform::toolkit_text(text);
    // Only a width greater than the text's leaves it alone; at exactly its width the text goes on
    // to be shortened.
    if (width > double(f.getStringWidthFloat(s)))
        return;
    const double ellipsis = f.getStringWidthFloat(juce::String::charToString(kEllipsis));
    const std::vector<float> widths = prefix_widths(f, s);
    // Tries the longest prefix first, always dropping at least one character. With prefix widths
    // 0, 10, 20, 30, 40, an ellipsis of 12 and a width of 35, k = 3 needs 42 and fails, k = 2
    // needs 32 and is taken. When not even the ellipsis fits, the text stays unchanged.
    for (int k = s.length() - 1; k >= 0; k--)
        if (width >= double(widths[size_t(k)]) + ellipsis) {
            // s holds its own copy of the characters, so the buffer it came from can be
            // overwritten.
            write_cut(s.substring(0, k) + juce::String::charToString(kEllipsis), text, size_t(buffersize));
            return;
        }
}

// ---- installed fonts ----

extern "C" KIV_EXPORT kiv_err jfont_getfontlist(kiv_int32 *count, kiv_symbol ***list)
{
    juce::StringArray names;
    for (const juce::String &n : juce::Font::findAllTypefaceNames())
        names.addIfNotAlreadyThere(n);
    kiv_symbol **out = nullptr;
    // No names or a failed allocation leave out NULL; the count is then 0 and the call still
    // returns 0.
    if (!names.isEmpty() && (out = static_cast<kiv_symbol **>(sysmem_newptr(kiv_atom_long(names.size()) * 8)))) {
        for (int i = 0; i < names.size(); i++)
            out[i] = gensym(names[i].toRawUTF8());
    }
    if (count)
        *count = out ? kiv_int32(names.size()) : 0;
    // The caller takes over the array; when it passes no list, the array is freed here and only
    // the count is reported.
    if (list)
        *list = out;
    else
        sysmem_freeptr(out);
    return 0;
}

extern "C" KIV_EXPORT kiv_int32 jfont_ismonospaced(const char *family)
{
    juce::Typeface::Ptr t = make_font(family, false, false, 12.0).getTypefacePtr();
    if (!t)
        return 0;
    const float first = t->getStringWidth("!");
    // Compares the rest of printable ASCII with "!", allowing a relative difference of 0.00001 for
    // rounding.
    for (juce::juce_wchar c = '"'; c <= '~'; c++)
        if (std::abs(t->getStringWidth(juce::String::charToString(c)) - first) > first * 1e-5f)
            return 0;
    // Widths that are all 0 would pass the loop, but do not make a font monospaced.
    return first > 0 ? 1 : 0;
}

extern "C" KIV_EXPORT const char *jfont_default_monospacedname(void)
{
    // Static, so the pointer returned stays good after the call; the lookup runs once, even with
    // several threads asking.
    static std::string name;
    static std::once_flag once;
    std::call_once(once, [] {
        juce::Font f(juce::Font::getDefaultMonospacedFontName(), 12.0f, juce::Font::plain);
        juce::Typeface::Ptr t = f.getTypefacePtr();
        name = (t ? t->getName() : f.getTypefaceName()).toStdString();
    });
    return name.c_str();
}

extern "C" KIV_EXPORT kiv_int32 jfont_isavailable(const char *family)
{
    if (!family || !*family)
        return 0;
    const juce::String name = kiv::platform::toolkit_text(family);
    // The toolkit's generic names are not in the installed list but always resolve to some font,
    // so they are answered first.
    if (name == juce::Font::getDefaultSansSerifFontName() || name == juce::Font::getDefaultSerifFontName() ||
        name == juce::Font::getDefaultMonospacedFontName())
        return 1;
    return juce::Font::findAllTypefaceNames().contains(name) ? 1 : 0;
}

extern "C" KIV_EXPORT const char *jfont_default_typefacename(void)
{
    // This is the generic name itself, not resolved to an installed family as
    // jfont_default_monospacedname does.
    return juce::Font::getDefaultSansSerifFontName().toRawUTF8();
}

extern "C" KIV_EXPORT kiv_int32 jfont_default_height(void *unused, double size)
{
    (void)unused;
    kiv_symbol *family = default_fontname_syms();
    // Measures the bold font; a size of 0 stands for 10.5.
    kiv_jfont *f = jfont_create(family ? family->name : nullptr, 0, 1, size == 0.0 ? 10.5 : size);
    // Fractions are cut off, so a height of 14.9 gives 14.
    const kiv_int32 h = f ? to_int(f->font.getHeight(), Round::Truncate) : 0;
    jfont_destroy(f);
    return h;
}

// ---- the boxes' font faces ----

extern "C" KIV_EXPORT void jbox_fontface_to_weight_slant(void *box, kiv_int32 *weight, kiv_int32 *slant)
{
    // Bold italic sets both results; a code that is none of the three named faces gives 0 for
    // both. Either pointer may be NULL, which the two getters below rely on.
    const int code = face_code(box);
    if (weight)
        *weight = code == KIV_JFONT_FACE_BOLD || code == KIV_JFONT_FACE_BOLDITALIC ? 1 : 0;
    if (slant)
        *slant = code == KIV_JFONT_FACE_ITALIC || code == KIV_JFONT_FACE_BOLDITALIC ? 1 : 0;
}

extern "C" KIV_EXPORT kiv_int32 jbox_get_font_weight(void *box)
{
    kiv_int32 weight = 0;
    jbox_fontface_to_weight_slant(box, &weight, nullptr);
    return weight;
}

extern "C" KIV_EXPORT kiv_int32 jbox_get_font_slant(void *box)
{
    kiv_int32 slant = 0;
    jbox_fontface_to_weight_slant(box, nullptr, &slant);
    return slant;
}
