// The display string of a built-in text.
#include "settings/translated.h"

#include <kiv/kiv_symbol.h>
#include <kiv/kiv_translation.h>

// Interns a text, swaps in its translation while one is in force, and hands out the symbol's name,
// which JUCE reads as UTF-8.
extern "C" KIV_EXPORT const char *translated_symbol_text(const char *text)
{
    kiv_symbol *s = gensym(text ? text : "");
    if (translation_iscurrent())
        if (kiv_symbol *t = symbol_tr(s))
            s = t;
    return s->name;
}

juce::String string_from_translated_symbol(const char *text)
{
    return juce::String::fromUTF8(translated_symbol_text(text));
}
