// The "active" box: 1 for a non-zero number, 0 for zero.
#include <kiv/kiv_class.h>
#include <kiv/kiv_outlet.h>

#include "kernel/builtin.h"
#include "objects/objects_classes.h"
#include "objects/objects_util.h"

namespace {

// Turns each incoming int into 1 or 0 and sends it at once, keeping no number between messages: -3
// gives 1, 0 gives 0. The outlet made in active_new is the only thing an object holds.
struct t_active {
    kiv_object ob;
    void *out;
};

kiv_class *g_active_class = nullptr;

void *active_int(t_active *x, kiv_atom_long n)
{
    outlet_int(x->out, n != 0);
    return nullptr;
}

void *active_assist(t_active *, void *, kiv_atom_long, kiv_atom_long a, char *s)
{
    if (a == 0)
        objects_assist(s, " 1 When Window Active, O When Window Inactive");
    return nullptr;
}

void *active_new()
{
    auto *x = static_cast<t_active *>(object_alloc(g_active_class));
    if (x)
        x->out = outlet_new(x, "int");
    return x;
}

} // namespace

void active_initclass()
{
    if (g_active_class)
        return;
    kiv_class *c = class_new("active", kmeth(active_new), nullptr, sizeof(t_active), nullptr, 0);
    if (!c)
        return;
    class_addmethod(c, kmeth(active_int), "int", KIV_A_LONG, 0);
    class_addmethod(c, kmeth(active_assist), "assist", KIV_A_CANT, 0);
    // Set last, so the check at the top skips a repeated setup; if class_new fails it stays null
    // and a later call tries again.
    g_active_class = c;
    class_register(ksyms().box, c);
}
