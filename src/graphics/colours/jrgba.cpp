// Colours: jrgba values, their packed 8-bit form, hex text, interface colours
// by name, and the colour arithmetic, which works at 8 bits a channel as the
// toolkit's colours do.
#include "graphics/colours/jrgba_internal.h"

#include "graphics/graphics_convert.h"
#include "graphics/colours/jcolor.h"

#include <juce_graphics/juce_graphics.h>

#include <cfloat>
#include <cstdio>

using namespace kiv::graphics;

namespace {

// Rounds to the nearest byte: 0.5 gives 127.5 and so 128. The negated test also sends NaN to 0,
// and the two early returns leave only values between 0 and 255 for the conversion.
unsigned char channel_byte(double v)
{
    if (!(v > 0.0))
        return 0;
    if (v >= 1.0)
        return 255;
    return static_cast<unsigned char>(to_int(v * 255.0, Round::HalfUp));
}

// Alpha goes in the top byte, then red, green, blue: 255, 128, 0, 0 gives 0xFF800000. Nothing is
// masked, so an argument above 255 would spill into the channel above it.
kiv_uint32 pack_bytes(unsigned a, unsigned r, unsigned g, unsigned b)
{
    return (kiv_uint32(a) << 24) | (kiv_uint32(r) << 16) | (kiv_uint32(g) << 8) | kiv_uint32(b);
}

kiv_uint32 pack(const kiv_jrgba &c)
{
    return pack_bytes(channel_byte(c.alpha), channel_byte(c.red), channel_byte(c.green), channel_byte(c.blue));
}

juce::Colour colour(const kiv_jrgba &c)
{
    return juce::Colour(pack(c));
}

void unpack(kiv_jrgba *out, juce::Colour c)
{
    jrgba_frompacked(out, c.getARGB());
}

// Interface packing: value x 255 truncated, keeping the low 8 bits (no
// clamping); the conversion itself saturates, so NaN gives 0.
unsigned wrap_byte(double v)
{
    // A value of 1.5 gives 382.5, truncated to 382, whose low 8 bits are 126.
    return unsigned(kiv_double_to_long_sat(v * 255.0) & 0xff);
}

// Truncates where pack rounds, so the two differ: with all four components at 0.5 this gives
// 0x7F7F7F7F and pack gives 0x80808080. Keep each caller on its own form.
kiv_uint32 pack_interface(const kiv_jrgba &c)
{
    return pack_bytes(float_alpha_byte(c.alpha), wrap_byte(c.red), wrap_byte(c.green), wrap_byte(c.blue));
}

// A finite single-precision value for the toolkit's HSB conversion.
float finite_float(double v)
{
    // Only NaN differs from itself. It is caught here because std::clamp would let it through.
    if (v != v)
        return 0.0f;
    return float(std::clamp(v, double(-FLT_MAX), double(FLT_MAX)));
}

// trunc(v) limited to a byte.
unsigned char trunc_byte(float v)
{
    // Both limits are tested before the cast, since casting a float outside the range of a byte is
    // undefined; NaN fails the comparison and gives 0.
    if (!(v > 0.0f))
        return 0;
    if (v >= 255.0f)
        return 255;
    return static_cast<unsigned char>(v);
}

} // namespace

namespace kiv::graphics {

unsigned char float_alpha_byte(double alpha)
{
    if (!(alpha > 0.0))
        return 0;
    if (alpha >= 1.0)
        return 255;
    // The factor just below 256 gives the 256 bytes nearly equal shares and cannot reach 256, even
    // if the float rounds up to 1: 0.5 gives 127.998 and so 127.
    return static_cast<unsigned char>(float(alpha) * 255.996f);
}

} // namespace kiv::graphics

// ---- conversions ----

extern "C" KIV_EXPORT kiv_uint32 *jrgba_components_to_colour(kiv_uint32 *out, double red, double green,
                                                             double blue, double alpha)
{
    if (out)
        *out = pack({red, green, blue, alpha});
    return out;
}

extern "C" KIV_EXPORT kiv_uint32 *jrgba_to_colour(kiv_uint32 *out, const kiv_jrgba *c)
{
    if (out && c)
        *out = pack(*c);
    return out;
}

extern "C" KIV_EXPORT kiv_jrgba *jrgba_frompacked(kiv_jrgba *out, kiv_uint32 packed)
{
    if (out) {
        out->red = double((packed >> 16) & 0xff) / 255.0;
        out->green = double((packed >> 8) & 0xff) / 255.0;
        out->blue = double(packed & 0xff) / 255.0;
        // No mask is needed, as the shift leaves only the top byte. Dividing by 255 makes the trip
        // exact: pack turns each of these values back into the same byte.
        out->alpha = double(packed >> 24) / 255.0;
    }
    return out;
}

extern "C" KIV_EXPORT const char *jrgba_to_hexstring(const kiv_jrgba *c, kiv_atom_long)
{
    // One buffer per thread: the text lasts until the next call on the same thread, so a caller
    // that needs two must copy the first. It holds six digits and the end mark.
    thread_local char text[8];
    // A null colour reads as "000000". Alpha is packed but not written: red 1, green 0.5, blue 0
    // gives "FF8000".
    kiv_uint32 p = c ? pack(*c) : 0;
    std::snprintf(text, sizeof text, "%02X%02X%02X", unsigned((p >> 16) & 0xff), unsigned((p >> 8) & 0xff),
                  unsigned(p & 0xff));
    return text;
}

extern "C" KIV_EXPORT kiv_uint32 jcolor_getpackedcolour(kiv_symbol *name, kiv_uint32 *out)
{
    const kiv_jcolor *e = jcolor_lookupentry(name);
    // An absent name returns 0 and leaves *out alone. Transparent black also packs to 0, so the
    // result alone does not tell the two apart.
    if (!e)
        return 0;
    kiv_uint32 p = pack_interface(e->oncolor);
    if (out)
        *out = p;
    return p;
}

extern "C" KIV_EXPORT kiv_uint32 jcolor_getargbpair(kiv_symbol *name, kiv_uint32 *first, kiv_uint32 *second)
{
    const kiv_jcolor *e = jcolor_lookupentry(name);
    if (!e)
        return 0;
    // The result is the last colour packed: the second for a two-colour entry, else the first.
    // *second is not written for a single-coloured entry.
    kiv_uint32 last = pack_interface(e->oncolor);
    if (first)
        *first = last;
    if (!(e->flags & 1)) {
        last = pack_interface(e->offcolor);
        if (second)
            *second = last;
    }
    return last;
}

// ---- the exported colour calls ----

extern "C" KIV_EXPORT void jrgba_set(kiv_jrgba *c, double red, double green, double blue, double alpha)
{
    if (c)
        *c = {red, green, blue, alpha};
}

extern "C" KIV_EXPORT void jrgba_copy(kiv_jrgba *dest, const kiv_jrgba *src)
{
    if (dest && src)
        *dest = *src;
}

extern "C" KIV_EXPORT int jrgba_compare(const kiv_jrgba *a, const kiv_jrgba *b)
{
    if (!a || !b)
        return 0;
    // Returns 1 for equal, unlike strcmp. The match is exact, so 0.5 differs from the 128/255 it
    // becomes after packing, and a NaN component never matches.
    return a->red == b->red && a->green == b->green && a->blue == b->blue && a->alpha == b->alpha;
}

// ---- arithmetic ----

extern "C" KIV_EXPORT void jgraphics_jrgba_fromhsb(kiv_jrgba *out, double hue, double saturation,
                                                   double brightness, double alpha)
{
    // The result has passed through 8 bits, so each component is a whole number of 255ths.
    if (out)
        unpack(out, juce::Colour(finite_float(hue), finite_float(saturation), finite_float(brightness),
                                 juce::uint8(float_alpha_byte(alpha))));
}

extern "C" KIV_EXPORT void jgraphics_jrgba_gethsb(const kiv_jrgba *c, double *hue, double *saturation,
                                                  double *brightness)
{
    if (!c)
        return;
    // The toolkit fills floats by reference, so locals are needed both for the change to double
    // and to let the caller pass null for a part it does not want.
    float h = 0, s = 0, b = 0;
    colour(*c).getHSB(h, s, b);
    if (hue)
        *hue = h;
    if (saturation)
        *saturation = s;
    if (brightness)
        *brightness = b;
}

// Darker keeps trunc(c x f) of each channel, brighter trunc(255 - (255 - c) x f),
// with f = 1 / (1 + amount) in single precision; the results saturate at the
// ends of a byte, so negative amounts stay defined.
extern "C" KIV_EXPORT void jgraphics_jrgba_darker(kiv_jrgba *out, const kiv_jrgba *c, double amount)
{
    if (!out || !c)
        return;
    // Read in full before out is written, so out and c may be the same colour, as in
    // jgraphics_jrgba_set_brightness.
    juce::Colour k = colour(*c);
    // An amount of 1 gives f = 0.5, so a channel of 200 becomes 100; 0 gives f = 1 and keeps the
    // bytes.
    float f = 1.0f / (1.0f + finite_float(amount));
    jrgba_frompacked(out, pack_bytes(k.getAlpha(), trunc_byte(f * float(k.getRed())),
                                     trunc_byte(f * float(k.getGreen())), trunc_byte(f * float(k.getBlue()))));
}

extern "C" KIV_EXPORT void jgraphics_jrgba_brighter(kiv_jrgba *out, const kiv_jrgba *c, double amount)
{
    if (!out || !c)
        return;
    juce::Colour k = colour(*c);
    float f = 1.0f / (1.0f + finite_float(amount));
    // Scales the distance to white: with f = 0.5 a channel of 200 is 55 away, and 255 - 27.5 =
    // 227.5 is cut to 227.
    auto up = [f](unsigned v) { return trunc_byte(255.0f - f * float(255 - v)); };
    jrgba_frompacked(out, pack_bytes(k.getAlpha(), up(k.getRed()), up(k.getGreen()), up(k.getBlue())));
}

extern "C" KIV_EXPORT void jgraphics_jrgba_set_brightness(kiv_jrgba *c, double amount)
{
    // The sign picks the direction and the size is passed on as positive. Zero and NaN go to
    // darker with f = 1, which still rounds the colour to 8 bits.
    if (amount > 0)
        jgraphics_jrgba_brighter(c, c, amount);
    else
        jgraphics_jrgba_darker(c, c, -amount);
}

extern "C" KIV_EXPORT void jgraphics_jrgba_contrasting(kiv_jrgba *out, const kiv_jrgba *c, double amount)
{
    if (!out || !c)
        return;
    juce::Colour k = colour(*c);
    // Black goes over a light colour and white over a dark one; amount is the opacity of that
    // layer, not a brightness step.
    juce::Colour over = k.getPerceivedBrightness() >= 0.5f ? juce::Colours::black : juce::Colours::white;
    unpack(out, k.overlaidWith(over.withAlpha(juce::uint8(float_alpha_byte(amount)))));
}

extern "C" KIV_EXPORT void jgraphics_jrgba_contrastwith(kiv_jrgba *out, const kiv_jrgba *c1, const kiv_jrgba *c2)
{
    if (out && c1 && c2)
        unpack(out, juce::Colour::contrasting(colour(*c1), colour(*c2)));
}

extern "C" KIV_EXPORT void jgraphics_jrgba_interpolate(kiv_jrgba *out, const kiv_jrgba *c1, const kiv_jrgba *c2,
                                                       double proportion)
{
    if (!out || !c1 || !c2)
        return;
    juce::Colour a = colour(*c1), b = colour(*c2);
    // The ends skip the blend, so they give exactly the bytes of the chosen colour; NaN fails the
    // test and takes the first.
    if (!(proportion > 0.0))
        unpack(out, a);
    else if (proportion >= 1.0)
        unpack(out, b);
    else
        unpack(out, a.interpolatedWith(b, float(proportion)));
}

extern "C" KIV_EXPORT void jgraphics_jrgba_overlay(kiv_jrgba *out, const kiv_jrgba *c1, const kiv_jrgba *c2)
{
    // The second colour is laid over the first, so swapping the arguments changes the result.
    if (out && c1 && c2)
        unpack(out, colour(*c1).overlaidWith(colour(*c2)));
}
