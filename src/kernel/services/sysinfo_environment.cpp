// The process's environment as a dictionary: under each name an atom array
// of the value's words and numbers, in the environment's order.
#include <kiv/kiv_atom.h>
#include <kiv/kiv_atomarray.h>
#include <kiv/kiv_atomtext.h>
#include <kiv/kiv_charset.h>
#include <kiv/kiv_dictionary.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_sysinfo.h>
#include <kiv/kiv_sysmem.h>

#include "platform/posix_sysinfo.h"

#include <string>
#include <vector>

namespace {

// The text as valid UTF-8: bad bytes become U+FFFD.
std::string as_utf8(std::string text)
{
    if (text.empty() || text.size() > 0x7FFFFFFF || charset_isvalidutf8(text.data(), kiv_int32(text.size()), nullptr))
        return text;
    static kiv_symbol *const utf8 = gensym("utf-8");
    char *out = nullptr;
    kiv_int32 outlen = 0;
    if (charset_convert(utf8, text.data(), kiv_int32(text.size()), utf8, &out, &outlen) != KIV_ERR_NONE || !out)
        return text;
    std::string mended(out, outlen > 0 ? size_t(outlen - 1) : 0);
    sysmem_freeptr(out);
    return mended;
}

// A new atom array of the words of text (every one kept, up to the
// tokenizer's own cap), or null when memory fails.
kiv_atomarray *parse_value(const std::string &text)
{
    kiv_atom_long ac = 0;
    kiv_atom *av = nullptr;
    if (atom_setparse(&ac, &av, text.c_str()) != KIV_ERR_NONE)
        return nullptr;
    kiv_atomarray *array = atomarray_new(ac, av);
    const bool complete = array && atomarray_getsize(array) == ac;
    sysmem_freeptr(av);
    if (!complete && array) {
        object_free(array);
        return nullptr;
    }
    return array;
}

} // namespace

extern "C" KIV_EXPORT kiv_dictionary *sysinfo_gestalt_get_environment(void)
{
    // (copied first: see environment_entries)
    const std::vector<std::string> entries = kivplatform::environment_entries();
    kiv_dictionary *d = dictionary_new();
    if (!d)
        return nullptr;
    for (const std::string &entry : entries) {
        const size_t eq = entry.find('=');
        if (eq == std::string::npos)
            continue;
        kiv_symbol *key = gensym(as_utf8(entry.substr(0, eq)).c_str());
        // a name given twice keeps its first value, as getenv answers
        if (dictionary_hasentry(d, key))
            continue;
        kiv_atomarray *value = parse_value(as_utf8(entry.substr(eq + 1)));
        if (value && dictionary_appendatomarray(d, key, value) != KIV_ERR_NONE)
            object_free(value);
    }
    return d;
}
