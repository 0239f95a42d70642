// The "closebang" box: a bang when its patcher's window closes.
#include <kiv/kiv_class.h>
#include <kiv/kiv_outlet.h>

#include "kernel/builtin.h"
#include "objects/objects_classes.h"
#include "objects/objects_util.h"

namespace {

// Sends a bang through its one outlet and holds nothing but that outlet. The closebang message and
// a plain bang share one handler, so a bang at the inlet produces the same output as the closebang
// message does.
struct t_closebang {
    kiv_object ob;
    void *out;
};

kiv_class *g_closebang_class = nullptr;

void *closebang_bang(t_closebang *x)
{
    outlet_bang(x->out);
    return nullptr;
}

void *closebang_assist(t_closebang *, void *, kiv_atom_long, kiv_atom_long a, char *s)
{
    if (a == 0)
        objects_assist(s, " Sends bang When Patcher Window Is Closed");
    return nullptr;
}

void *closebang_new()
{
    // When the allocation fails no outlet is made and the null pointer is returned as the result.
    auto *x = static_cast<t_closebang *>(object_alloc(g_closebang_class));
    if (x)
        x->out = bangout(x);
    return x;
}

} // namespace

void closebang_initclass()
{
    if (g_closebang_class)
        return;
    kiv_class *c = class_new("closebang", kmeth(closebang_new), nullptr, sizeof(t_closebang), nullptr, 0);
    if (!c)
        return;
    class_addmethod(c, kmeth(closebang_bang), "bang", 0);
    class_addmethod(c, kmeth(closebang_bang), "closebang", 0);
    class_addmethod(c, kmeth(closebang_assist), "assist", KIV_A_CANT, 0);
    // Stored last, so a null pointer means that setup has not succeeded and may be tried again.
    g_closebang_class = c;
    class_register(ksyms().box, c);
}
