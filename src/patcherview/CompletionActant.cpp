// The completion window's link owner: "autocompletion_actant" in "nobox",
// one method "action", one object for the process, made when the first
// window content is made.
#include "patcherview/CompletionActant.h"

#include <kiv/kiv_atom.h>
#include <kiv/kiv_atomtext.h>
#include <kiv/kiv_class.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_sysmem.h>

#include "kernel/builtin.h"

namespace {

// Both stay null until made. g_class is set after registration has succeeded, so a failed attempt
// leaves a later call free to try again.
kiv_class *g_class = nullptr;
void *g_actant = nullptr;

} // namespace

extern "C" KIV_EXPORT kiv_symbol *autocompletion_actant_action(void *, const char *text)
{
    kiv_atom_long ac = 0;
    kiv_atom *av = nullptr;
    if (!text || atom_setparse(&ac, &av, text) != 0)
        return nullptr;
    kiv_symbol *out = nullptr;
    // The symbol is picked while the atoms still exist. "object metro" gives metro, "metro help"
    // gives metro too, and a single word leaves out null.
    if (av && ac >= 2) {
        kiv_symbol *first = atom_getsym(av);
        out = first == gensym("object") ? atom_getsym(av + 1) : first;
    }
    if (av)
        sysmem_freeptr(av);
    return out;
}

extern "C" KIV_EXPORT void *autocompletion_actant_get(void)
{
    // When the class can't be made the answer is null, and the next call tries again.
    if (!g_actant && autocompletion_actant_initclass() == 0)
        g_actant = object_alloc(g_class);
    return g_actant;
}

extern "C" KIV_EXPORT kiv_err autocompletion_actant_initclass(void)
{
    if (g_class)
        return 0;
    kiv_class *c = class_new("autocompletion_actant", nullptr, nullptr, sizeof(kiv_object), nullptr, 0);
    if (!c)
        return KIV_ERR_OUT_OF_MEM;
    class_addmethod(c, kmeth(autocompletion_actant_action), "action", KIV_A_CANT, 0);
    // A class that fails to register is freed at once and its error handed on.
    if (kiv_err e = class_register(gensym("nobox"), c); e != 0) {
        class_free(c);
        return e;
    }
    g_class = c;
    return 0;
}
