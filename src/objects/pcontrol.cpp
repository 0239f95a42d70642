// The "pcontrol" box: opens, closes and enables the subpatchers connected to
// its outlet, and loads patcher files by name; every action runs on the main
// thread from its queue. The class-init is last.
#include <kiv/kiv_atom.h>
#include <kiv/kiv_class.h>
#include <kiv/kiv_defer.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_outlet.h>
#include <kiv/kiv_patcher.h>
#include <kiv/kiv_symbol.h>

#include "patcher/nameload.h"
#include "kernel/builtin.h"
#include "objects/objects_classes.h"
#include "objects/objects_util.h"

namespace {

// Turns control messages into calls on patchers, always through a deferred step. The listed
// messages share one entry, pcontrol_message, which queues run with the message name and
// arguments; run then either messages the connected subpatchers through the outlet or loads a file
// or help by name. The patcher found at creation is used only to tell which class of owner to
// address.
struct t_pcontrol {
    kiv_object ob;
    void *out;
    void *patcher;
};

kiv_class *g_class = nullptr;

kiv_symbol *S(const char *s)
{
    return gensym(s);
}

// The message to the owners of connected inlets whose class is the patcher's.
void to_subpatchers(t_pcontrol *x, kiv_symbol *msg, void *a, void *b)
{
    // Without a usable patcher the class name is the empty symbol.
    kiv_symbol *cls = x->patcher && !object_isnogood(x->patcher) ? object_classname(x->patcher) : ksyms().empty;
    outlet_msg(x->out, cls ? cls : ksyms().empty, msg, a, b);
}

void run(t_pcontrol *x, kiv_symbol *s, short ac, kiv_atom *av)
{
    if (s == S("open")) {
        to_subpatchers(x, S("dblclick"), nullptr, nullptr);
    } else if (s == S("close")) {
        to_subpatchers(x, S("wclose"), nullptr, nullptr);
    } else if (s == S("enable")) {
        // Missing arguments count as 0.
        const kiv_atom_long a = ac > 0 && av ? atom_getlong(av) : 0, b = ac > 1 && av ? atom_getlong(av + 1) : 0;
        to_subpatchers(x, S("setrock"), reinterpret_cast<void *>(intptr_t(a)), reinterpret_cast<void *>(intptr_t(b)));
    } else if (s == S("load") || s == S("shroud") || s == S("loadunique")) {
        if (ac < 1 || !av || av[0].type != KIV_A_SYM)
            return;
        // The two flags are true, false for "load"; false, false for "shroud"; and true, true for
        // "loadunique".
        nameload_unique(av[0].w.s->name, ac - 1, av + 1, s != S("shroud"), s == S("loadunique"));
    } else if (s == S("help")) {
        if (ac > 0 && av && av[0].type == KIV_A_SYM)
            classname_openhelp(av[0].w.s->name);
    }
}

void *pcontrol_message(t_pcontrol *x, kiv_symbol *s, kiv_atom_long ac, kiv_atom *av)
{
    // Clamped before the cast, since 40000 would otherwise wrap to -25536 in a 16-bit short.
    defer_low(x, reinterpret_cast<kiv_deferfn>(run), s, short(ac > 32767 ? 32767 : ac), av);
    return nullptr;
}

void *pcontrol_new()
{
    auto *x = static_cast<t_pcontrol *>(object_alloc(g_class));
    if (!x)
        return nullptr;
    // Must be read in the constructor, as the object bound to "#P" may be a different one later.
    kiv_object *p = S("#P")->thing;
    x->patcher = p && !object_isnogood(p) ? p : nullptr;
    x->out = outlet_new(x, nullptr);
    return x;
}

void *pcontrol_assist(t_pcontrol *, void *, kiv_atom_long m, kiv_atom_long, char *s)
{
    if (m == 1)
        objects_assist(s, " Control Message to Send to Patcher Window");
    else
        objects_assist(s, " Connect to Inlet of Patcher to be Controlled");
    return nullptr;
}

} // namespace

void pcontrol_initclass()
{
    if (g_class)
        return;
    kiv_class *c = class_new("pcontrol", kmeth(pcontrol_new), nullptr, sizeof(t_pcontrol), nullptr, 0);
    if (!c)
        return;
    // A new message needs an entry here and a branch in run, which ignores names it does not know.
    for (const char *m : {"open", "close", "enable", "load", "shroud", "loadunique", "help"})
        class_addmethod(c, kmeth(pcontrol_message), m, KIV_A_GIMME, 0);
    class_addmethod(c, kmeth(pcontrol_assist), "assist", KIV_A_CANT, 0);
    g_class = c;
    class_register(ksyms().box, c);
}
