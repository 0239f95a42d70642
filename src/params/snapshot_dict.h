// Small readers of snapshot dictionaries, shared by the snapshot reader and
// writer.
#pragma once

#include <kiv/kiv_dictionary.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_symbol.h>

namespace kiv::snapshots::dict {

inline kiv_symbol *S(const char *s)
{
    return gensym(s);
}

inline kiv_symbol *empty()
{
    return S("");
}

inline bool has_text(const kiv_symbol *s)
{
    return s && s->name && s->name[0];
}

inline bool is_dictionary(void *o)
{
    return o && !object_isnogood(o) && object_classname(o) == S("dictionary");
}

// The dictionary under a key, null when there is none.
inline kiv_dictionary *sub_dictionary(kiv_dictionary *d, const char *key)
{
    void *sub = nullptr;
    if (dictionary_getdictionary(d, S(key), &sub) != 0 || !is_dictionary(sub))
        return nullptr;
    return static_cast<kiv_dictionary *>(sub);
}

// The string under a key as a symbol, empty when there is none.
inline kiv_symbol *text_of(kiv_dictionary *d, const char *key)
{
    const char *t = nullptr;
    if (!dictionary_hasentry(d, S(key)) || dictionary_getstring(d, S(key), &t) != 0 || !t)
        return empty();
    return S(t);
}

} // namespace kiv::snapshots::dict
