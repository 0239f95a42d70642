// The cells of the MIDI Setup table: one row per port, the columns "enable",
// "mappingenable", "name", "abbrev" and "offset", their texts, values, menus
// and the settings a choice makes. The window that shows them is built with
// the windows; this is its model.
#pragma once

#include "objects/midi/midi_private.h"

#include <string>
#include <vector>

struct MidiSetupColumn {
    const char *name;
    const char *label;
    int width, minwidth, maxwidth;
    bool hideable;
};

struct MidiSetupMenu {
    std::vector<std::string> items;
    std::vector<bool> enabled;
};

// The five columns, in order.
KIV_EXPORT const std::vector<MidiSetupColumn> &midisetup_columns();
// A cell's text: the port name, the letter or "-", the offset in decimal;
// empty for the check boxes.
KIV_EXPORT std::string midisetup_celltext(const kiv_midiport *p, kiv_symbol *column);
// A cell's value: enabled, mapping, the letter number, offset / 16; -1 when
// the setting has no item in the column's menu (letters past 26, offsets past
// 304 or not a multiple of 16).
KIV_EXPORT kiv_int32 midisetup_cellvalue(const kiv_midiport *p, kiv_symbol *column);
// The menu of the "abbrev" column ("_" and "a"-"z", a letter enabled only
// when no port of the direction has it) or the "offset" column (0 to 304).
KIV_EXPORT MidiSetupMenu midisetup_cellmenu(kiv_int32 isinput, kiv_symbol *column);
// Sets the cell's setting from a check box value or a menu item, then tells
// the MIDI objects the port changed.
KIV_EXPORT void midisetup_setvalue(kiv_midiport *p, kiv_int32 isinput, kiv_symbol *column, kiv_int32 value);
