// The box colour table and its settings file, and the fixed colour palette.
// The table is changed only on the main thread (start-up and the application
// receiver's "boxcolor" message).
#include <kiv/kiv_boxcolor.h>
#include <kiv/kiv_post.h>

#include "settings/boxcolor.h"

#include "settings/settings.h"
#include "settings/textprefs.h"

#include <kiv/kiv_atom.h>
#include <kiv/kiv_binbuf.h>
#include <kiv/kiv_symbol.h>

namespace {

// boxcolor_save and boxcolor_read both use this name, so a saved table is found again only while
// they share it.
const char kFileName[] = "kivboxcolors.txt";

// Full 16-bit channels. The file keeps just the high byte, so entry 1 is written as 204 156 97 and
// comes back as 0xCC00, 0x9C00, 0x6100.
const kiv_rgbcolor kStartColors[KIV_BOXCOLOR_COUNT] = {
    {0xAAAA, 0xAAAA, 0xAAAA}, {0xCCCC, 0x9C28, 0x6147}, {0xFFFF, 0xBD6F, 0x9C28}, {0xCCCC, 0x8CCC, 0x8CCC},
    {0xFFFF, 0x9C28, 0x9C28}, {0xFFFF, 0xE3D6, 0x170A}, {0x28F5, 0xCCCC, 0x8CCC}, {0x4A3D, 0x9C28, 0x6147},
    {0x6147, 0x9C28, 0x9C28}, {0x9C28, 0xB332, 0xFFFF}, {0xC28E, 0xB5C1, 0xCF5B}, {0x9999, 0x9999, 0xFFFF},
    {0x6666, 0x6666, 0xCCCC}, {0x9999, 0x6666, 0x9999}, {0xFFFF, 0x5C28, 0xAE13}, {0xFFFF, 0x8A3C, 0xD709},
};

const kiv_rgbcolor kPalette[KIV_PALETTE_COUNT] = {
    {0xFFFF, 0xFFFF, 0xFFFF}, {0x0000, 0x0000, 0x0000}, {0xCE00, 0x9C00, 0x6300}, {0xFFFF, 0x6666, 0x3333},
    {0x2900, 0xCC00, 0x8D00}, {0x0000, 0xBBBB, 0x0000}, {0x3100, 0x9C00, 0x6300}, {0x3333, 0x6666, 0x6666},
    {0x9999, 0xFFFF, 0xFFFF}, {0x0000, 0x9999, 0xFFFF}, {0x0000, 0x0000, 0xDDDD}, {0x3333, 0x0000, 0x9999},
    {0xC300, 0xB600, 0xD100}, {0x9999, 0x9999, 0xFFFF}, {0x6666, 0x6666, 0xCCCC}, {0x3333, 0x3333, 0x6666},
    {0xFFFF, 0x5D00, 0xD700}, {0x9999, 0x0000, 0x6666}, {0x9999, 0x6666, 0x9999}, {0xFFFF, 0xFFFF, 0xCCCC},
    {0xEEEE, 0xEEEE, 0xEEEE}, {0xDDDD, 0xDDDD, 0xDDDD}, {0xCCCC, 0xCCCC, 0xCCCC}, {0xBBBB, 0xBBBB, 0xBBBB},
    {0xAAAA, 0xAAAA, 0xAAAA}, {0x8888, 0x8888, 0x8888}, {0x7777, 0x7777, 0x7777}, {0x5555, 0x5555, 0x5555},
    {0x4444, 0x4444, 0x4444}, {0x2222, 0x2222, 0x2222}, {0x1111, 0x1111, 0x1111}, {0xFFFF, 0xBE00, 0x9D00},
    {0xFFFF, 0xE500, 0x1800}, {0xDDDD, 0x0000, 0x0000}, {0xFFFF, 0x9999, 0x9999}, {0x9C00, 0xB500, 0xFFFF},
    {0xFFFF, 0x8B00, 0xD700}, {0x6300, 0x9C00, 0x9C00}, {0xCE00, 0x8E00, 0x8E00}, {0x7000, 0x1C69, 0x4D6B},
    {0x8000, 0x3F6E, 0x394F}, {0x7657, 0x8DDD, 0x6C79}, {0x534F, 0x5900, 0x2AB8}, {0x5586, 0x8653, 0x9000},
    {0xD000, 0x8F22, 0x26B0}, {0x8E00, 0x6DBF, 0xCDDD}, {0xBDDD, 0xA37C, 0xB0C9}, {0x5EB3, 0xCDDD, 0xCDDD},
};

kiv_rgbcolor g_table[KIV_BOXCOLOR_COUNT];
// The initialiser is run for its side effect: it fills g_table while static objects are set up,
// before boxcolor_read or any message can change an entry. The comma turns the void call into a
// value for the constant.
[[maybe_unused]] const bool g_table_filled = (boxcolor_restorestart(), true);

uint16_t channel_from_8bit(kiv_atom_long v)
{
    // Clamps first, so 300 counts as 255 and -5 as 0. Multiplying by 256 puts the value in the
    // high byte: 255 becomes 0xFF00, and the shift by 8 in boxcolor_save gives 255 back.
    return uint16_t((v < 0 ? 0 : v > 255 ? 255 : v) * 256);
}

// One message of the file: "kiv boxcolor" and five whole numbers, ended by
// its semicolon; nothing else in the file is run.
void apply_line(kiv_atom_long ac, kiv_atom *av, int ended)
{
    // The count is tested first because the tests after it read av[0] and av[1]. Symbols are
    // unique per text, so comparing pointers is enough.
    if (!ended || ac != 7 || av[0].type != KIV_A_SYM || av[0].w.s != gensym("kiv") || av[1].type != KIV_A_SYM ||
        av[1].w.s != gensym("boxcolor"))
        return;
    // A float among the numbers rejects the whole line; it is not rounded.
    for (int i = 2; i < 7; i++)
        if (av[i].type != KIV_A_LONG)
            return;
    // The order is index, red, green, blue, save. Lines from boxcolor_save carry 0 for save, so
    // reading the file does not write it again for each line.
    boxcolor_message(av[2].w.l, av[3].w.l, av[4].w.l, av[5].w.l, av[6].w.l);
}

} // namespace

extern "C" KIV_EXPORT kiv_int32 boxcolor_rgb2index(const kiv_rgbcolor *c)
{
    if (!c)
        return -1;
    // All 16 bits of each channel must match, so a colour that differs in the low byte is not
    // found. If two entries hold the same colour, the lower index is returned.
    for (int i = 0; i < KIV_BOXCOLOR_COUNT; i++)
        if (g_table[i].red == c->red && g_table[i].green == c->green && g_table[i].blue == c->blue)
            return i;
    return -1;
}

extern "C" KIV_EXPORT void box_getcolor(void *, kiv_int32 index, kiv_rgbcolor *out)
{
    post_bug("box_getcolor: we need a simple way to do this.");
    // An index outside the table leaves *out as it was, so a caller should give it a value
    // beforehand.
    if (out && index >= 0 && index < KIV_BOXCOLOR_COUNT)
        *out = g_table[index];
}

extern "C" KIV_EXPORT void palette_getcolor(void *, kiv_int32 index, kiv_rgbcolor *out)
{
    if (out && index >= 0 && index < KIV_PALETTE_COUNT)
        *out = kPalette[index];
}

extern "C" KIV_EXPORT void boxcolor_set(kiv_int32 index, const kiv_rgbcolor *c, kiv_int32 save)
{
    // Entry 0 may be set here, unlike through boxcolor_message.
    if (!c || index < 0 || index >= KIV_BOXCOLOR_COUNT)
        return;
    g_table[index] = *c;
    if (save)
        boxcolor_save();
}

extern "C" KIV_EXPORT void boxcolor_message(kiv_atom_long index, kiv_atom_long r, kiv_atom_long g,
                                            kiv_atom_long b, kiv_atom_long save)
{
    // entry 0 is written to the file but never taken from it
    if (index < 1 || index >= KIV_BOXCOLOR_COUNT)
        return;
    const kiv_rgbcolor c = {channel_from_8bit(r), channel_from_8bit(g), channel_from_8bit(b)};
    boxcolor_set(kiv_int32(index), &c, save ? 1 : 0);
}

extern "C" KIV_EXPORT kiv_err boxcolor_save(void)
{
    short folder = 0;
    // The folder is looked up before the buffer is opened, so this early return has nothing to
    // release.
    if (preferences_folder("", 1, &folder) != 0)
        return KIV_ERR_GENERIC;
    kiv_binbuf *b = textpreferences_open();
    if (!b)
        return KIV_ERR_OUT_OF_MEM;
    // The arguments must stay in the order apply_line reads them. The closing 0 is the save flag.
    for (int i = 0; i < KIV_BOXCOLOR_COUNT; i++)
        textpreferences_add(b, "slllll", gensym("boxcolor"), kiv_int32(i), kiv_int32(g_table[i].red >> 8),
                            kiv_int32(g_table[i].green >> 8), kiv_int32(g_table[i].blue >> 8), kiv_int32(0));
    return textpreferences_close(b, kFileName, folder) == 0 ? KIV_ERR_NONE : KIV_ERR_GENERIC;
}

extern "C" KIV_EXPORT kiv_err boxcolor_read(void)
{
    // Each accepted line overwrites one entry, and entries without a line keep their present
    // colour. The result is KIV_ERR_NONE whatever the file held.
    textpreferences_readwith(kFileName, 0, 0, apply_line);
    return KIV_ERR_NONE;
}

extern "C" KIV_EXPORT void boxcolor_restorestart(void)
{
    // Changes the table in memory and leaves the settings file alone.
    for (int i = 0; i < KIV_BOXCOLOR_COUNT; i++)
        g_table[i] = kStartColors[i];
}
