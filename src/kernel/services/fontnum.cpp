// Font numbers and the font map. Start-up stores the compiled-in numbers;
// the application receiver's messages add numbers and map entries. Records
// are never removed: a number or name stored again replaces the value of its
// key, and the earlier record stays reachable through its other key.
#include "kernel/services/fontnum_internal.h"

#include <kiv/kiv_font.h>
#include <kiv/kiv_symbol.h>

#include <deque>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

// The compiled-in font numbers: first, last, name (317 pairs in all).
struct FontRange {
    int first;
    // Both ends belong to the range, so a row from 5 to 9 stands for five numbers and a single
    // number is written twice.
    int last;
    const char *name;
};
// Row order matters where a name occurs more than once, because the last number stored wins the
// lookup by name: Arial ends up as 139 and Arial Black as 12077, while 0, 1 and 148 still lead
// back to their names.
const FontRange kFontRanges[] = {
    {0, 1, "Arial"},
    {2, 2, "Times New Roman"},
    {3, 3, "Arial"},
    {4, 4, "Courier New"},
    {5, 9, "Times New Roman"},
    {10, 10, "Arial"},
    {11, 11, "Wingdings"},
    {12, 12, "Baskerville Old Face"},
    {13, 19, "Arial"},
    {20, 20, "Times New Roman"},
    {21, 21, "Arial"},
    {22, 22, "Courier New"},
    {23, 23, "Symbol"},
    {24, 24, "Wingdings"},
    {25, 127, "Arial"},
    {128, 128, "MS Serif"},
    {129, 129, "Baskerville Old Face"},
    {130, 130, "MS Serif"},
    {131, 133, "MS Sans Serif"},
    {134, 134, "Courier"},
    {135, 135, "Modern"},
    {136, 136, "Roman"},
    {137, 137, "Script"},
    {138, 138, "Terminal"},
    {139, 139, "Arial"},
    {140, 140, "Times New Roman"},
    {141, 141, "Courier New"},
    {142, 142, "@Arial Unicode MS"},
    {143, 143, "@MS Mincho"},
    {144, 144, "ADMUI3Lg"},
    {145, 145, "ADMUI3Sm"},
    {146, 146, "Agency FB"},
    {147, 147, "Algerian"},
    {148, 148, "Arial Black"},
    {149, 149, "Arial Narrow"},
    {150, 150, "Arial Rounded MT Bold"},
    {151, 151, "Arial Unicode MS"},
    {152, 152, "Baskerville Old Face"},
    {153, 153, "Bauhaus 93"},
    {154, 154, "Bell MT"},
    {155, 155, "Berlin Sans FB"},
    {156, 156, "Berlin Sans FB Demi"},
    {157, 157, "Bernard MT Condensed"},
    {158, 158, "Blackadder ITC"},
    {159, 159, "Bodoni MT"},
    {160, 160, "Bodoni MT Black"},
    {161, 161, "Bodoni MT Condensed"},
    {162, 162, "Bodoni MT Poster Compressed"},
    {163, 163, "Book Antiqua"},
    {164, 164, "Bookman Old Style"},
    {165, 165, "Bookshelf Symbol 7"},
    {166, 166, "Bradley Hand ITC"},
    {167, 167, "Britannic Bold"},
    {168, 168, "Broadway"},
    {169, 169, "Brush Script MT"},
    {170, 170, "Calibri"},
    {171, 171, "Californian FB"},
    {172, 172, "Calisto MT"},
    {173, 173, "Cambria"},
    {174, 174, "Cambria Math"},
    {175, 175, "Candara"},
    {176, 176, "Castellar"},
    {177, 177, "Centaur"},
    {178, 178, "Century"},
    {179, 179, "Century Gothic"},
    {180, 180, "Century Schoolbook"},
    {181, 181, "Chiller"},
    {182, 182, "Colonna MT"},
    {183, 183, "Comic Sans MS"},
    {184, 184, "Consolas"},
    {185, 185, "Constantia"},
    {186, 186, "Cooper Black"},
    {187, 187, "Copperplate Gothic Bold"},
    {188, 188, "Copperplate Gothic Light"},
    {189, 189, "Corbel"},
    {190, 190, "Curlz MT"},
    {191, 191, "Edwardian Script ITC"},
    {192, 192, "Elephant"},
    {193, 193, "Engravers MT"},
    {194, 194, "Eras Bold ITC"},
    {195, 195, "Eras Demi ITC"},
    {196, 196, "Eras Light ITC"},
    {197, 197, "Eras Medium ITC"},
    {198, 198, "Estrangelo Edessa"},
    {199, 199, "Felix Titling"},
    {200, 200, "Fixedsys"},
    {201, 201, "Footlight MT Light"},
    {202, 202, "Forte"},
    {203, 203, "Franklin Gothic Book"},
    {204, 204, "Franklin Gothic Demi"},
    {205, 205, "Franklin Gothic Demi Cond"},
    {206, 206, "Franklin Gothic Heavy"},
    {207, 207, "Franklin Gothic Medium"},
    {208, 208, "Franklin Gothic Medium Cond"},
    {209, 209, "Freestyle Script"},
    {210, 210, "French Script MT"},
    {211, 211, "Garamond"},
    {212, 212, "Gautami"},
    {213, 213, "Georgia"},
    {214, 214, "Gigi"},
    {215, 215, "Gill Sans MT"},
    {216, 216, "Gill Sans MT Condensed"},
    {217, 217, "Gill Sans MT Ext Condensed Bold"},
    {218, 218, "Gill Sans Ultra Bold"},
    {219, 219, "Gill Sans Ultra Bold Condensed"},
    {220, 220, "Gloucester MT Extra Condensed"},
    {221, 221, "Goudy Old Style"},
    {222, 222, "Goudy Stout"},
    {223, 223, "Haettenschweiler"},
    {224, 224, "Harlow Solid Italic"},
    {225, 225, "Harrington"},
    {226, 226, "High Tower Text"},
    {227, 227, "Impact"},
    {228, 228, "Imprint MT Shadow"},
    {229, 229, "Informal Roman"},
    {230, 230, "Jokerman"},
    {231, 231, "Juice ITC"},
    {232, 232, "Kartika"},
    {233, 233, "Kristen ITC"},
    {234, 234, "Kunstler Script"},
    {235, 235, "Latha"},
    {236, 236, "Lucida Bright"},
    {237, 237, "Lucida Calligraphy"},
    {238, 238, "Lucida Console"},
    {239, 239, "Lucida Fax"},
    {240, 240, "Lucida Handwriting"},
    {241, 241, "Lucida Sans"},
    {242, 242, "Lucida Sans Typewriter"},
    {243, 243, "Lucida Sans Unicode"},
    {244, 244, "Magneto"},
    {245, 245, "Maiandra GD"},
    {246, 246, "Mangal"},
    {247, 247, "Marlett"},
    {248, 248, "Matura MT Script Capitals"},
    {249, 249, "Microsoft Sans Serif"},
    {250, 250, "Mistral"},
    {251, 251, "Modern No. 20"},
    {252, 252, "Monotype Corsiva"},
    {253, 253, "MS Mincho"},
    {254, 254, "MS Outlook"},
    {255, 255, "MS Reference Sans Serif"},
    {256, 256, "MS Reference Specialty"},
    {257, 257, "MT Extra"},
    {258, 258, "MV Boli"},
    {259, 259, "Myriad Condensed Web"},
    {260, 260, "Myriad Web"},
    {261, 261, "Myriad Web Pro"},
    {262, 262, "Myriad Web Pro Condensed"},
    {263, 263, "Niagara Engraved"},
    {264, 264, "Niagara Solid"},
    {265, 265, "OCR A Extended"},
    {266, 266, "Old English Text MT"},
    {267, 267, "Onyx"},
    {268, 268, "Palace Script MT"},
    {269, 269, "Palatino Linotype"},
    {270, 270, "Papyrus"},
    {271, 271, "Parchment"},
    {272, 272, "Perpetua"},
    {273, 273, "Perpetua Titling MT"},
    {274, 274, "Playbill"},
    {275, 275, "Poor Richard"},
    {276, 276, "Pristina"},
    {277, 277, "Raavi"},
    {278, 278, "Rage Italic"},
    {279, 279, "Ravie"},
    {280, 280, "Rockwell"},
    {281, 281, "Rockwell Condensed"},
    {282, 282, "Rockwell Extra Bold"},
    {283, 283, "Script MT Bold"},
    {284, 284, "Segoe UI"},
    {285, 285, "Showcard Gothic"},
    {286, 286, "Shruti"},
    {287, 287, "Small Fonts"},
    {288, 288, "Snap ITC"},
    {289, 289, "Stencil"},
    {290, 290, "Sydnie"},
    {291, 291, "Sylfaen"},
    {292, 292, "System"},
    {293, 293, "Tahoma"},
    {294, 294, "Tempus Sans ITC"},
    {295, 295, "Trebuchet MS"},
    {296, 296, "Tunga"},
    {297, 297, "Tw Cen MT"},
    {298, 298, "Tw Cen MT Condensed"},
    {299, 299, "Tw Cen MT Condensed Extra Bold"},
    {300, 300, "Verdana"},
    {301, 301, "Viner Hand ITC"},
    {302, 302, "VisualUI"},
    {303, 303, "Vivaldi"},
    {304, 304, "Vladimir Script"},
    {305, 305, "Vrinda"},
    {306, 306, "Webdings"},
    {307, 307, "Wide Latin"},
    {308, 308, "Wingdings 2"},
    {309, 309, "Wingdings 3"},
    {310, 310, "WST_Czec"},
    {311, 311, "WST_Engl"},
    {312, 312, "WST_Fren"},
    {313, 313, "WST_Germ"},
    {314, 314, "WST_Ital"},
    {315, 315, "WST_Span"},
    {12077, 12077, "Arial Black"},
};

struct FontRecord {
    kiv_symbol *name;
    kiv_int32 number;
};

struct MapRecord {
    kiv_symbol *from;
    kiv_symbol *to;
    kiv_int32 generic;
};

// records owns the entries and the two indexes only point into it. This needs a deque: its
// push_back leaves the addresses of earlier elements valid, whereas a vector could move them and
// leave the indexes dangling.
struct Tables {
    std::deque<FontRecord> records;
    std::unordered_map<kiv_int32, FontRecord *> bynumber;
    // The key is the lower-cased symbol from fontinfo_lowername, not the name in the record. It is
    // compared by address, so the lookup depends on gensym giving one symbol per text.
    std::unordered_map<kiv_symbol *, FontRecord *> byname;
};

// Built like Tables, with a deque that owns the entries. map answers fontmap_getmapping; saved is
// a separate list that has no influence on those answers.
struct FontMap {
    std::deque<MapRecord> records;
    std::vector<MapRecord *> map;
    std::vector<MapRecord *> saved;
};

std::recursive_mutex g_lock;
// Both pointers stay null until the matching init function has run. The read functions check for
// that instead of building the tables themselves.
Tables *g_tables = nullptr;
FontMap *g_map = nullptr;

// Files one record under both of its keys. The caller holds g_lock and has already run
// init_locked, since g_tables is used unchecked.
void add_locked(kiv_int32 number, kiv_symbol *name)
{
    g_tables->records.push_back({name ? name : gensym(""), number});
    FontRecord *r = &g_tables->records.back();
    // Assigning through [] replaces the value of an existing key. Storing "Foo" as 300 makes 300
    // answer Foo, while the name Verdana still finds its old record and gives 300.
    g_tables->bynumber[number] = r;
    g_tables->byname[fontinfo_lowername(r->name)] = r;
}

// Fills the tables once. A later call returns at once, so numbers added by messages are not
// overwritten by the compiled-in ones.
void init_locked()
{
    if (g_tables)
        return;
    g_tables = new Tables();
    for (const FontRange &f : kFontRanges)
        for (int n = f.first; n <= f.last; n++)
            add_locked(n, gensym(f.name));
}

void map_init_locked()
{
    if (!g_map)
        g_map = new FontMap();
}

} // namespace

// Gives the key for a lookup by name. It edits a copy, so the text of the symbol passed in stays
// as it is, and it takes no lock itself, which lets add_locked call it while g_lock is held.
extern "C" KIV_EXPORT kiv_symbol *fontinfo_lowername(kiv_symbol *name)
{
    std::string s = name && name->name ? name->name : "";
    for (char &c : s)
        if (c >= 'A' && c <= 'Z')
            c = char(c + 32);
    return gensym(s.c_str());
}

extern "C" KIV_EXPORT void fontinfo_init(void)
{
    std::lock_guard<std::recursive_mutex> lk(g_lock);
    init_locked();
}

extern "C" KIV_EXPORT void fontmap_init(void)
{
    std::lock_guard<std::recursive_mutex> lk(g_lock);
    map_init_locked();
}

extern "C" KIV_EXPORT void fontinfo_add(void *, kiv_atom_long number, kiv_symbol *name)
{
    std::lock_guard<std::recursive_mutex> lk(g_lock);
    // The compiled-in numbers must be in before the new one, so that the new pair replaces a
    // compiled-in one and not the other way round.
    init_locked();
    add_locked(kiv_int32(number), name);
}

extern "C" KIV_EXPORT kiv_atom_long fontinfo_numbercount(void)
{
    std::lock_guard<std::recursive_mutex> lk(g_lock);
    // Counts distinct numbers, not records: adding a known number again leaves the count as it
    // was. The compiled-in list alone gives 317, from 0 to 315 and 12077.
    return g_tables ? kiv_atom_long(g_tables->bynumber.size()) : 0;
}

// Falls back to Arial for an unknown number and also before the tables are filled. The parameter
// limits questions to -32768 to 32767, which covers every compiled-in number.
extern "C" KIV_EXPORT kiv_symbol *fontinfo_getname(int16_t number)
{
    std::lock_guard<std::recursive_mutex> lk(g_lock);
    if (g_tables) {
        auto it = g_tables->bynumber.find(number);
        // A record whose name has no characters counts as unknown too.
        if (it != g_tables->bynumber.end() && it->second->name && it->second->name->name[0])
            return it->second->name;
    }
    return gensym("Arial");
}

// Matches without regard to ASCII case. 65535 stands for no answer: a null name, tables not yet
// filled, or a name that was not stored.
extern "C" KIV_EXPORT uint16_t fontinfo_getnumber(kiv_symbol *name)
{
    if (!name)
        return 65535;
    kiv_symbol *low = fontinfo_lowername(name);
    std::lock_guard<std::recursive_mutex> lk(g_lock);
    if (!g_tables)
        return 65535;
    auto it = g_tables->byname.find(low);
    return it == g_tables->byname.end() ? 65535 : uint16_t(it->second->number);
}

extern "C" KIV_EXPORT double fontinfo_getsize(int16_t size)
{
    return double(size);
}

// Adds a mapping or redirects the one that from already has, so each from occurs at most once in
// map. Names are matched by symbol address, so case counts here, unlike in the lookup of a number
// by name. A null on either side leaves the map unchanged.
extern "C" KIV_EXPORT void fontmap_set(kiv_symbol *from, kiv_symbol *to, kiv_int32 generic)
{
    if (!from || !to)
        return;
    std::lock_guard<std::recursive_mutex> lk(g_lock);
    map_init_locked();
    for (MapRecord *r : g_map->map) {
        if (r->from == from) {
            r->to = to;
            return;
        }
    }
    g_map->records.push_back({from, to, generic ? 1 : 0});
    g_map->map.push_back(&g_map->records.back());
}

// Appends without looking for an earlier entry, so the same from can be in saved several times, in
// order of arrival.
extern "C" KIV_EXPORT void fontmap_addsaved(kiv_symbol *from, kiv_symbol *to, kiv_int32 generic)
{
    if (!from || !to)
        return;
    std::lock_guard<std::recursive_mutex> lk(g_lock);
    map_init_locked();
    g_map->records.push_back({from, to, generic ? 1 : 0});
    g_map->saved.push_back(&g_map->records.back());
}

// Follows one step only: with A to B and B to C stored, A gives B. A name without a mapping is
// returned itself, hence null for null.
extern "C" KIV_EXPORT kiv_symbol *fontmap_getmapping(kiv_symbol *name, char *mapped)
{
    // Cleared before anything can return, so the flag is also valid for a null name and before the
    // map exists.
    if (mapped)
        *mapped = 0;
    std::lock_guard<std::recursive_mutex> lk(g_lock);
    if (g_map && name) {
        for (MapRecord *r : g_map->map) {
            if (r->from == name) {
                if (mapped)
                    *mapped = 1;
                return r->to;
            }
        }
    }
    return name;
}
