// The table of parameter symbols, in slot order; the labels of unit styles,
// types, modulation modes and visibilities pass through the translation.
#include "params/param_symbols.h"

#include <kiv/kiv_translation.h>

#include "params/params.h"

#include <atomic>

namespace {

// Position is the contract: a ParamSymbol value indexes this array and g_table alike, so a name
// added, dropped or moved here needs the same change in the enumeration.
const char *const kNames[] = {
    "valueof", "parameter_order", "parameter_index", "parameter_linknames", "parameter_path",
    "parameter_scriptname", "parameter_longname", "parameter_shortname", "parameter_type",
    "parameter_type_enable", "_parameter_type", "parameter_mmin", "parameter_mmax", "parameter_maxval",
    "parameter_range", "parameter_enum", "parameter_lmin", "parameter_lmax", "parameter_liveval",
    "parameter_modmode", "parameter_modmin", "parameter_modmax", "parameter_modrange", "parameter_initial",
    "_parameter_initial", "parameter_initial_enable", "parameter_initial_editable", "parameter_unitstyle",
    "parameter_exponent", "parameter_steps", "parameter_speedlim", "parameter_defer", "parameter_units",
    "parameter_info", "parameter_invisible", "parameter_annotation_name", "parameter_mapping_index",
    "parameter_dirty", "enumenabled", "showonlyinLive9", "showforblob", "showforfile", "real_method",
    "pre_method", "post_method", "param_object", "param_hub", "param_automate", "param_modulate",
    "_parameter", "_parameter_hub", "_parameter_hash", "parameter_enable", "parameter_disable",
    "_parameter_range", "_parameter_modmode", "_parameter_modrange", "_parameter_unitstyle",
    "_parameter_exponent", "_parameter_steps", "_parameter_speedlim", "_parameter_defer", "_parameter_units",
    "_parameter_info", "_parameter_invisible", "parameter_automation_value", "parameter_modulation_value",
    "parameter_bogus", "parameter_focus", "parameter_automation_state", "getparameterstate",
    "parameter_assignment_text_midi", "parameter_assignment_text_key", "parameter_assignment_text_macro",
    "parameter_learning_mode", "_parameter_mapping_index", "parameter_fileref_path",
    "parameter_fileref_displaypath", "parameter_fileref_displayname", "deviceselected", "loadbang_parameter",
    "devicestatechanged", "getdevicestate", "parameter_noblobcache", "kfl_kernel", "dodo.razeri~",
    "_remote_hash", "blob_changed", "relink", "parameters", "parameterbanks", "blob", "serializeblob",
    "deserializeblob", "fileref", "param_modify", "param_add", "param_remove", "param_valuechanged",
    "Native (Type-based)", "Integer", "Floating-point", "Milliseconds", "Frequency (Hertz)",
    "Loudness (Decibels)", "Percent", "Stereo Pan", "Semitones", "Midi Note Names", "Custom", "Float",
    "Int (0-255)", "Enum", "Blob", "File", "None", "Unipolar", "Bipolar", "Additive", "Absolute",
    "Automated and Stored", "Stored Only", "Hidden", "focus", "bankschanged", "parameter_enum_icons",
    "_parameter_enum_icons", "learning", "old_longname", "_parameter_initinfo",
    "##parameter_minmax_setting##", "##parameter_prototype##", "##parameter_hasminmax##",
    "##parameter_minmax##", "override_minimum", "override_maximum", "override_size", "getter", "setter",
    "enumgetter", "enumsetter", "midi", "key", "parameter_valuemodified", "parameter_mappable", "gethub",
};
// Catches a missing or surplus name when compiling; two names that have changed places still pass,
// and every lookup of either slot would then give the wrong symbol.
static_assert(sizeof kNames / sizeof kNames[0] == kiv::params::kParamSymbolCount);

// Both ends are inclusive. The labels must stay in one unbroken run, from "Native (Type-based)" to
// "Hidden", since a name placed between them is translated too, message selectors included.
constexpr int kFirstLabel = kiv::params::k_Native_Type_based, kLastLabel = kiv::params::k_Hidden;

// Written by params_symbols_fill alone, before g_filled turns true; readers test the flag first
// and so never meet a half-filled table.
kiv_symbol *g_table[kiv::params::kParamSymbolCount];
std::atomic<bool> g_filled{false};

} // namespace

// Null until the table is filled, so a caller that may run early has to test the result or go
// through psym.
kiv_symbol *const *kiv::params::param_symbols()
{
    return g_filled.load(std::memory_order_acquire) ? g_table : nullptr;
}

// Works before the fill as well, but a label slot then gives the untranslated symbol, which may
// differ from the one the table holds later.
kiv_symbol *kiv::params::psym(ParamSymbol slot)
{
    // A slot outside the table still yields a symbol, not a read past the array.
    if (slot < 0 || slot >= kParamSymbolCount)
        return gensym("");
    if (g_filled.load(std::memory_order_acquire))
        return g_table[slot];
    return gensym(kNames[slot]);
}

void params_symbols_fill()
{
    // Later calls leave the table alone, so labels keep the translation they got at the first
    // fill.
    if (g_filled.load(std::memory_order_acquire))
        return;
    for (int i = 0; i < kiv::params::kParamSymbolCount; i++) {
        kiv_symbol *s = gensym(kNames[i]);
        // Slots outside the label run keep their plain symbol, because they are matched as message
        // and attribute names: "focus", right after "Hidden", is not translated.
        g_table[i] = i >= kFirstLabel && i <= kLastLabel ? symbol_tr(s) : s;
    }
    // The release store comes after the last slot is written; paired with the acquire loads, it
    // makes all entries visible to a thread that sees true.
    g_filled.store(true, std::memory_order_release);
}
