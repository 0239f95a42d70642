// Named dictionaries: the internal forms shared with the dict object.
#pragma once

#include <kiv/kiv_atom.h>
#include <kiv/kiv_dictobj.h>
#include <kiv/kiv_export.h>
#include <kiv/kiv_string.h>

extern "C" {
// dictobj_outlet_atoms with a selector (null or the empty symbol: none).
KIV_EXPORT void dictobj_outlet_atoms_sel(void *outlet, kiv_symbol *sel, kiv_atom_long argc, kiv_atom *argv);
}

namespace kiv::dictobj {

// Text of a symbol or string-object atom, else null.
inline const char *atom_text(const kiv_atom &a)
{
    if (a.type == KIV_A_SYM)
        return a.w.s ? a.w.s->name : "";
    if (atomisstring(&a)) {
        const char *t = string_getptr(reinterpret_cast<kiv_string *>(a.w.o));
        return t ? t : "";
    }
    return nullptr;
}

} // namespace kiv::dictobj

extern "C" {
// dictobj_key_parse with a silent mode (no error posted; for "contains").
KIV_EXPORT kiv_err dictobj_key_parse_ex(void *x, kiv_dictionary *d, const kiv_atom *key, kiv_atom_long create,
                                        kiv_dictionary **targetdict, kiv_symbol **targetkey, kiv_int32 *index,
                                        int silent);
}
