// The cell model of the MIDI Setup table: texts, values, menus and settings
// of the port rows.
#include "objects/midi/midisetup_cells.h"

#include <kiv/kiv_object.h>
#include <kiv/kiv_symbol.h>

namespace {

// Resolves a column symbol to a Col, then switches on it to produce a port's cell text, cell value
// or popup menu, or to store a new value in the port. For the abbreviation and offset columns the
// cell value is an index into the menu's items, so midisetup_cellvalue, midisetup_cellmenu and
// midisetup_setvalue must keep the same item order.
enum class Col { Enable, Mapping, Name, Abbrev, Offset, None };

Col column_of(kiv_symbol *c)
{
    if (c == gensym("enable"))
        return Col::Enable;
    if (c == gensym("mappingenable"))
        return Col::Mapping;
    if (c == gensym("name"))
        return Col::Name;
    if (c == gensym("abbrev"))
        return Col::Abbrev;
    if (c == gensym("offset"))
        return Col::Offset;
    return Col::None;
}

// Bounds the menu, the value and the setter alike: items 0 to 19 stand for offsets 0 to 16 * 19 =
// 304.
constexpr kiv_int32 kOffsetItems = 20;

} // namespace

const std::vector<MidiSetupColumn> &midisetup_columns()
{
    static const std::vector<MidiSetupColumn> cols = {
        {"enable", "On", 40, 21, 50, false},          {"mappingenable", "Map", 40, 21, 50, false},
        {"name", "Name", 180, 50, 280, true},         {"abbrev", "Abbrev", 60, 30, 140, true},
        {"offset", "Offset", 60, 30, 100, false},
    };
    return cols;
}

std::string midisetup_celltext(const kiv_midiport *p, kiv_symbol *column)
{
    switch (column_of(column)) {
    case Col::Name: return p->name && p->name->name ? p->name->name : "";
    case Col::Abbrev: {
        // The letter is 0 outside 1-26, which shows as "-".
        char l = sysmidi_letter(p->abbrev);
        return l ? std::string(1, l) : std::string("-");
    }
    case Col::Offset: return std::to_string(p->offset);
    default: return "";
    }
}

kiv_int32 midisetup_cellvalue(const kiv_midiport *p, kiv_symbol *column)
{
    switch (column_of(column)) {
    case Col::Enable: return p->enabled;
    case Col::Mapping: return p->mapping;
    case Col::Abbrev: return p->abbrev >= 0 && p->abbrev <= 26 ? p->abbrev : -1;
    case Col::Offset:
        // Offset 32 gives item 2; 40 (no multiple of 16) and 320 (item 20) match no item and give
        // -1.
        return p->offset >= 0 && p->offset % 16 == 0 && p->offset / 16 < kOffsetItems ? p->offset / 16 : -1;
    default: return 0;
    }
}

MidiSetupMenu midisetup_cellmenu(kiv_int32 isinput, kiv_symbol *column)
{
    MidiSetupMenu m;
    Col c = column_of(column);
    if (c == Col::Abbrev) {
        m.items.push_back("_");
        m.enabled.push_back(true);
        for (int l = 1; l <= 26; l++) {
            m.items.emplace_back(1, char('a' + l - 1));
            // A letter in use in this direction is disabled, even when the edited row's own port
            // holds it, since the port is not passed in.
            m.enabled.push_back(sysmidi_abbrevtoport(l, isinput) == nullptr);
        }
    } else if (c == Col::Offset) {
        for (kiv_int32 i = 0; i < kOffsetItems; i++) {
            m.items.push_back(std::to_string(16 * i));
            m.enabled.push_back(true);
        }
    }
    return m;
}

void midisetup_setvalue(kiv_midiport *p, kiv_int32 isinput, kiv_symbol *column, kiv_int32 value)
{
    switch (column_of(column)) {
    // This call sends no notice itself; the one at the end covers it.
    case Col::Enable: sysmidi_setportenable(p, value != 0); break;
    case Col::Mapping: p->mapping = value != 0; break;
    case Col::Abbrev:
        // An out-of-range value leaves the port unchanged and skips the notice.
        if (value < 0 || value > 26)
            return;
        p->abbrev = int16_t(value);
        break;
    case Col::Offset:
        if (value < 0 || value >= kOffsetItems)
            return;
        p->offset = int16_t(16 * value);
        break;
    default: return;
    }
    sysmidi_notifyobjects(p, isinput, 0);
}
