// Built-in texts as the interface shows them: translated while a
// translation is in force, else unchanged.
#pragma once

#include <kiv/kiv_export.h>

#include <juce_core/juce_core.h>

extern "C" {
// The text made a symbol and passed through the translation table while the
// translation switch is on: the symbol's text (lives for the run).
KIV_EXPORT const char *translated_symbol_text(const char *text);
}

// The same as a toolkit string, for labels of menus, buttons and dialogs.
juce::String string_from_translated_symbol(const char *text);
