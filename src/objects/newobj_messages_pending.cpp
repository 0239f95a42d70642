// The legacy creator's messages for "f", "float", "swap", "fswap" and
// "stripnote"; see newobj_messages_pending.h.
#include "objects/newobj_messages_pending.h"

#include <kiv/kiv_legacy.h>
#include <kiv/kiv_symbol.h>

#include "kernel/class_private.h"
#include "objects/objects_classes.h"

#include <cstring>

namespace {

// The first argument, the creator, is ignored in all four of these functions; the result is the
// new object.
void *creator_float(void *, double f)
{
    return float_new(f);
}

void *creator_swap(void *, kiv_symbol *s, kiv_atom_long ac, kiv_atom *av)
{
    return swap_new(s, ac, av);
}

void *creator_fswap(void *, kiv_symbol *s, kiv_atom_long ac, kiv_atom *av)
{
    return fswap_new(s, ac, av);
}

void *creator_stripnote(void *)
{
    return stripnote_new();
}

struct Message {
    const char *name;
    kiv_method fn;
    int code; // 0 for none
};

// "f" and "float" share one constructor. Each code must fit its function's parameters.
const Message kMessages[] = {
    {"f", kmeth(creator_float), KIV_A_OPTFLOAT},
    {"float", kmeth(creator_float), KIV_A_OPTFLOAT},
    {"swap", kmeth(creator_swap), KIV_A_GIMME},
    {"fswap", kmeth(creator_fswap), KIV_A_GIMME},
    {"stripnote", kmeth(creator_stripnote), 0},
};

} // namespace

extern "C" KIV_EXPORT kiv_err objects_newobj_messages_pending(kiv_class *c, kiv_symbol *s)
{
    if (!s || !s->name)
        return -1;
    for (const Message &m : kMessages) {
        // Names are compared as text, so the row is found by spelling and not by symbol address.
        if (std::strcmp(m.name, s->name) != 0)
            continue;
        // classdef_addmess answers with a pointer, so null is turned into -1 here. Both branches
        // return, so one call adds at most one message.
        if (!c)
            return classdef_addmess(m.fn, s, m.code, 0) ? 0 : -1;
        return class_addmethod(c, m.fn, m.name, m.code, 0);
    }
    return -1;
}
