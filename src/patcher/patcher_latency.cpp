// The patcher of a device document declares a latency: the instance
// attribute "latency", made by the patcher's "defineattributes" for a patcher
// created with an attribute definer. It keeps nothing: it reads 0 and
// ignores writes.
#include "patcher/patcher_private.h"

#include <kiv/kiv_atom.h>
#include <kiv/kiv_attr.h>
#include <kiv/kiv_obex.h>
#include <kiv/kiv_sysmem.h>

#include "kernel/builtin.h"

extern "C" KIV_EXPORT kiv_err jpatcher_getlatency(void *, void *, kiv_atom_long *ac, kiv_atom **av)
{
    if (!ac || !av)
        return 0;
    if (*ac && *av) {
        atom_setlong(*av, 0);
        return 0;
    }
    *ac = 0;
    *av = static_cast<kiv_atom *>(sysmem_newptr(sizeof(kiv_atom)));
    if (*av) {
        atom_setlong(*av, 0);
        *ac = 1;
    }
    return 0;
}

extern "C" KIV_EXPORT kiv_err jpatcher_setlatency(void *, void *, kiv_atom_long, kiv_atom *)
{
    return 0;
}

namespace {

kiv_symbol *definer_key()
{
    static kiv_symbol *const s = gensym("##attributedefiner##");
    return s;
}

// "defineattributes" (patcher to define them on, its dictionary or null).
void *m_defineattributes(void *, void *patcher, kiv_dictionary *)
{
    if (!patcher_cast(patcher))
        return nullptr;
    void *a = attribute_new("latency", gensym("long"), 0, reinterpret_cast<kiv_method>(jpatcher_getlatency),
                            reinterpret_cast<kiv_method>(jpatcher_setlatency));
    if (!a || object_addattr(patcher, a) != 0)
        return nullptr;
    object_attr_addattr_parse(patcher, "latency", "label", gensym("symbol"), 0, "\"Defined Latency\"");
    object_attr_addattr_parse(patcher, "latency", "invisible", gensym("long"), 0, "1");
    return nullptr;
}

} // namespace

void patcher_defineattributes(kiv_patcher *p, kiv_dictionary *d)
{
    if (!d || !dictionary_hasentry(d, definer_key()))
        return;
    // kept in the patcher's store; not handed on to the patchers inside it
    void *definer = nullptr;
    if (dictionary_getobject(d, definer_key(), &definer) != 0 || !definer || object_isnogood(definer))
        definer = nullptr;
    object_obex_store(p, definer_key(), definer);
    object_method(definer ? definer : p, gensym("defineattributes"), p, d);
}

void patcher_latency_register(kiv_class *c)
{
    class_addmethod(c, kmeth(m_defineattributes), "defineattributes", KIV_A_CANT, 0);
}
