// The "grab" box: sends a message to another object (the one its rightmost
// outlet is connected to, or the one bound to a name) and takes that
// object's output out of its own outlets instead.
#include <kiv/kiv_atom.h>
#include <kiv/kiv_class.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_outlet.h>
#include <kiv/kiv_sched.h>
#include <kiv/kiv_symbol.h>

#include "kernel/builtin.h"
#include "objects/objects_classes.h"
#include "objects/objects_util.h"

#include <algorithm>

namespace {

struct t_grab {
    kiv_object ob;
    kiv_symbol *name; // null without a name
    void *grabout;    // only without a name
    kiv_int32 count;
    kiv_scheduler *scheduler;
};

kiv_class *g_grab_class = nullptr;

// The grab of one bound object: a connection of an unchained outlet of our
// own lets the kernel's grab lend our outlets to the object's outlets.
void grab_object(void *target, void *first, kiv_symbol *s, short ac, kiv_atom *av)
{
    void *lender = outlet_append(nullptr, nullptr, nullptr);
    if (!lender)
        return;
    if (outlet_add(lender, target) == 0)
        outlet_grab(lender, first, s, ac, av);
    freeobject(lender);
}

void *grab_send(t_grab *x, kiv_symbol *s, kiv_atom_long ac, kiv_atom *av)
{
    const short n = short(std::min<kiv_atom_long>(ac, 32767));
    void *first = x->ob.o_outlet;
    if (x->grabout) {
        outlet_grab(x->grabout, first, s, n, av);
        return nullptr;
    }
    if (!x->name || !x->name->thing)
        return nullptr;
    void *target = x->name->thing;
    static kiv_symbol *const relay = gensym("through");
    if (object_classname(target) == relay)
        through_grab(reinterpret_cast<kiv_through *>(target), x->scheduler, first, s, n, av);
    else
        grab_object(target, first, s, n, av);
    return nullptr;
}

void *grab_bang(t_grab *x)
{
    return grab_send(x, gensym("bang"), 0, nullptr);
}

void *grab_int(t_grab *x, kiv_atom_long v)
{
    kiv_atom a;
    atom_setlong(&a, v);
    return grab_send(x, gensym("int"), 1, &a);
}

void *grab_float(t_grab *x, double f)
{
    kiv_atom a;
    atom_setfloat(&a, f);
    return grab_send(x, gensym("float"), 1, &a);
}

void *grab_set(t_grab *x, kiv_symbol *s)
{
    x->name = s;
    return nullptr;
}

void *grab_assist(t_grab *x, void *, kiv_atom_long m, kiv_atom_long a, char *s)
{
    if (m == 1)
        objects_assist(s, "Message to Send to Object");
    else if (a < x->count)
        objects_assist(s, "Result of Remote Message");
    else if (x->grabout)
        objects_assist(s, "Connect to Object That Will Receive Message");
    return nullptr;
}

void *grab_new(kiv_atom_long count, kiv_symbol *name)
{
    auto *x = static_cast<t_grab *>(object_alloc(g_grab_class));
    if (!x)
        return nullptr;
    const kiv_atom_long n = count == 0 ? 1 : count;
    x->count = n < 0 ? 0 : kiv_int32(n);
    if (name && name != ksyms().empty)
        x->name = name;
    else
        x->grabout = outlet_new(x, nullptr);
    for (kiv_int32 i = 0; i < x->count; i++)
        outlet_new(x, nullptr);
    x->scheduler = scheduler_fromobject(x);
    return x;
}

} // namespace

void grab_initclass()
{
    if (g_grab_class)
        return;
    kiv_class *c = class_new("grab", kmeth(grab_new), nullptr, sizeof(t_grab), nullptr, KIV_A_OPTLONG, KIV_A_OPTSYM,
                             0);
    if (!c)
        return;
    class_addmethod(c, kmeth(grab_bang), "bang", 0);
    class_addmethod(c, kmeth(grab_int), "int", KIV_A_LONG, 0);
    class_addmethod(c, kmeth(grab_float), "float", KIV_A_FLOAT, 0);
    class_addmethod(c, kmeth(grab_send), "list", KIV_A_GIMME, 0);
    class_addmethod(c, kmeth(grab_send), "anything", KIV_A_GIMME, 0);
    class_addmethod(c, kmeth(grab_set), "set", KIV_A_SYM, 0);
    class_addmethod(c, kmeth(grab_assist), "assist", KIV_A_CANT, 0);
    g_grab_class = c;
    class_register(ksyms().box, c);
}
