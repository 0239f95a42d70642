// Class-name completion for the object box, the forwarders of its item and
// enumeration calls, and the box-view test.
#include "objects/newobj_names.h"

#include <kiv/kiv_obex.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_strutil.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_sysmem.h>

#include <kiv/kiv_jbox.h>
#include "kernel/builtin.h"

#include <cstring>
#include <vector>

// Filters a class table's names for completion and handles small calls between a box and its
// object. The completion sorts the keys, collects the matches in a local vector, and copies them
// into two parallel arrays. The outputs are cleared first and filled only once both arrays exist,
// so a failure looks like no match. The forwarders ask for the object inside the box and send
// nothing when there is none. No state is kept between calls.
extern "C" KIV_EXPORT void newobj_completion(void *, kiv_symbol *name_space, const char *text, kiv_atom_long mode,
                                             kiv_atom_long *count, kiv_symbol ***names, kiv_symbol ***values,
                                             char *flag)
{
    if (flag)
        *flag = 0;
    // Callers read the outputs whatever happens: no match is a count of 0.
    if (count)
        *count = 0;
    if (names)
        *names = nullptr;
    if (values)
        *values = nullptr;
    if (!count || !names || !values || !text)
        return;
    kiv_atom_long n = 0;
    kiv_symbol **keys = nullptr;
    if (class_namespace_getnames(name_space, &n, &keys) != 0 || !keys)
        return;
    // Sorting comes before filtering, so the matches are already in order.
    symbolarray_sort(n, keys);
    const size_t len = std::strlen(text);
    std::vector<kiv_symbol *> kept;
    for (kiv_atom_long i = 0; i < n; i++) {
        const char *name = keys[i] && keys[i]->name ? keys[i]->name : "";
        const bool prefix = std::strncmp(name, text, len) == 0;
        // For "og" in mode 1, "toggle" is kept but "ogre" is not, since it begins with the text.
        // Empty text has length 0 and so matches every name in mode 0.
        const bool inner = !prefix && len > 1 && std::strstr(name, text);
        if ((mode == 0 && prefix) || (mode == 1 && inner))
            kept.push_back(keys[i]);
    }
    // Only the array goes; kept holds the symbol pointers themselves.
    sysmem_freeptr(keys);
    if (kept.empty())
        return;
    const kiv_atom_long bytes = kiv_atom_long(kept.size() * sizeof(kiv_symbol *));
    auto *out_names = static_cast<kiv_symbol **>(sysmem_newptr(bytes));
    auto *out_values = static_cast<kiv_symbol **>(sysmem_newptr(bytes));
    if (!out_names || !out_values) {
        if (out_names)
            sysmem_freeptr(out_names);
        if (out_values)
            sysmem_freeptr(out_values);
        return;
    }
    kiv_symbol *object = gensym("object");
    for (size_t i = 0; i < kept.size(); i++) {
        out_names[i] = kept[i];
        out_values[i] = object;
    }
    *names = out_names;
    *values = out_values;
    *count = kiv_atom_long(kept.size());
}

extern "C" KIV_EXPORT void newobj_forward_itemchosen(void *box, kiv_atom_long n)
{
    // The number travels in a pointer-sized argument, so the receiving method must read it back as
    // an integer.
    if (void *o = box ? jbox_contained(box) : nullptr)
        object_method(o, gensym("objectspecific_itemchosen"), reinterpret_cast<void *>(intptr_t(n)));
}

extern "C" KIV_EXPORT void newobj_forward_enumerate(void *box, void *a, void *b)
{
    if (void *o = box ? jbox_contained(box) : nullptr)
        object_method(o, gensym("objectspecific_enumerate"), a, b);
}

extern "C" KIV_EXPORT kiv_atom_long newobj_hasnoboxview(void *x)
{
    void *view = nullptr;
    // A stored null counts as no view, and so does a null x.
    if (x && object_obex_lookup(x, gensym("jboxview"), &view) == 0 && view)
        return 0;
    return 1;
}
