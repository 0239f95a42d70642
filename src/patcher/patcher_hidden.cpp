// The patcher's "hidden" message: the rest of its atoms run as a message to
// the patcher, and every box made meanwhile starts hidden.
#include "patcher/patcher_private.h"

#include <kiv/kiv_atom.h>
#include <kiv/kiv_callforms.h>
#include <kiv/kiv_object.h>

#include "kernel/builtin.h"

#include <algorithm>
#include <vector>

namespace {

// The patchers running a "hidden" message now, innermost last (main thread).
std::vector<void *> g_running;

void *m_hidden(kiv_patcher *p, kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    if (ac < 1 || !av || av->type != KIV_A_SYM)
        return nullptr;
    g_running.push_back(p);
    kiv_atom rv;
    atom_setlong(&rv, 0);
    object_method_typed(p, av->w.s, ac - 1, av + 1, &rv);
    g_running.pop_back();
    return nullptr;
}

} // namespace

bool patcher_runs_hidden(void *p)
{
    return p && std::find(g_running.begin(), g_running.end(), p) != g_running.end();
}

void patcher_hidden_register(kiv_class *c)
{
    class_addmethod(c, kmeth(m_hidden), "hidden", KIV_A_GIMME, 0);
}
