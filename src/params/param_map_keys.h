// The key grammar of the "midi" and "key" mapping sources: one bounded
// parser for source keys and readable names, and what each source answers.
#pragma once

#include <kiv/kiv_export.h>
#include <kiv/kiv_symbol.h>

#include <optional>
#include <string>
#include <string_view>

namespace kiv::params {

// A MIDI source key read apart: kind is "ctrl", "ctrl14", "note" or "bend".
struct MidiKey {
    std::string kind;
    long number = 0; // 0 for bend
    long channel = 0;
    long port = 0; // 0 when the key names none
};

KIV_EXPORT std::optional<MidiKey> midikey_parse(std::string_view key);
KIV_EXPORT std::string midikey_format(const MidiKey &k);

// Readable names; none (nullopt) where the source gives none.
KIV_EXPORT std::optional<std::string> midi_readablename(std::string_view key);
KIV_EXPORT std::optional<std::string> midi_keyfromreadable(std::string_view readable);
// The key source: a key that does not parse reads as itself.
KIV_EXPORT std::string key_readablename(std::string_view key);
KIV_EXPORT std::optional<std::string> key_keyfromreadable(std::string_view readable);
// A 14-bit key and a plain controller key of the same number and channel.
KIV_EXPORT bool midi_keysequal(kiv_symbol *existing, kiv_symbol *incoming);

// The bytes feedback starts from: status, data 1, data 2 and the channel.
struct FeedbackStatus {
    unsigned char status = 0, data1 = 0, data2 = 0;
    long channel = 0;
};
KIV_EXPORT std::optional<FeedbackStatus> midikey_feedbackstatus(std::string_view key);

// The key source's special-key code of a name and back (the table).
KIV_EXPORT const char *key_codename(long code);

} // namespace kiv::params
