// The "change" box: passes a number on only when it differs from the last
// one, and reports the transitions between zero and non-zero.
#include <kiv/kiv_atom.h>
#include <kiv/kiv_class.h>
#include <kiv/kiv_outlet.h>
#include <kiv/kiv_symbol.h>

#include "kernel/builtin.h"
#include "objects/objects_classes.h"
#include "objects/objects_util.h"

namespace {

// Remembers one number and reacts when a new one differs from it. Ints, floats and set all go
// through process, which compares, stores and then, except for set, sends; floats first pass
// through kept, which may drop the fraction. The mode picks what the number outlet sends: the
// number itself, 1 for a rise or -1 for a fall. The two transition outlets work alike in every
// mode.
enum : short { kModeAll = 0, kModeDown = 1, kModeUp = 2 };

struct t_change {
    kiv_object ob;
    short mode;
    short state;     // the stored value is not zero
    short floatflag; // floats are kept as floats
    // Whoever stores here must recompute state as well, as process and change_new do, or the next
    // transition is judged wrongly.
    kiv_atom value;
    void *number;
    void *rising;
    void *falling;
};

kiv_class *g_change_class = nullptr;

bool is_number(const kiv_atom &a)
{
    return a.type == KIV_A_LONG || a.type == KIV_A_FLOAT;
}

double as_double(const kiv_atom &a)
{
    return a.type == KIV_A_FLOAT ? a.w.f : double(a.w.l);
}

// +1, -1, or 0 for equal or not comparable.
int compare(const kiv_atom &n, const kiv_atom &old)
{
    // Two ints are compared as ints because a double cannot hold every 64-bit value:
    // 9007199254740993 and 9007199254740992 would look equal. Mixed types meet as doubles, so int
    // 3 equals float 3.0.
    if (n.type == KIV_A_LONG && old.type == KIV_A_LONG)
        return n.w.l > old.w.l ? 1 : n.w.l < old.w.l ? -1 : 0;
    const double a = as_double(n), b = as_double(old);
    // A NaN input fails both tests and yields 0, so process drops it as no change.
    return a > b ? 1 : a < b ? -1 : 0;
}

void process(t_change *x, const kiv_atom &n, bool output)
{
    const int cmp = compare(n, x->value);
    if (cmp == 0)
        return;
    // The old state is saved and the new number stored before any output, so a message that loops
    // back during an output is compared with the new number, and an equal one stops there.
    const short was = x->state;
    x->state = as_double(n) != 0.0;
    x->value = n;
    if (!output)
        return;
    // Transitions go out before the number. Going from -2 to 5 triggers neither, since both are
    // non-zero.
    if (was && !x->state)
        outlet_int(x->falling, 1);
    if (!was && x->state)
        outlet_int(x->rising, 1);
    switch (x->mode) {
    case kModeAll:
        if (n.type == KIV_A_FLOAT)
            outlet_float(x->number, n.w.f);
        else
            outlet_int(x->number, n.w.l);
        break;
    case kModeUp:
        // From 3 to 5 sends 1. From 5 to 3 sends nothing here, but 3 is still stored, so a
        // following 4 counts as a rise.
        if (cmp > 0)
            outlet_int(x->number, 1);
        break;
    case kModeDown:
        if (cmp < 0)
            outlet_int(x->number, -1);
        break;
    default:
        break;
    }
}

// A float as this object keeps it: as is with the float flag, else truncated.
kiv_atom kept(const t_change *x, double f)
{
    kiv_atom a;
    // Without the flag 3.9 becomes the int 3, which after a stored 3 is no change.
    if (x->floatflag)
        atom_setfloat(&a, f);
    else
        atom_setlong(&a, obj_trunc64(f));
    return a;
}

void *change_int(t_change *x, kiv_atom_long v)
{
    kiv_atom a;
    atom_setlong(&a, v);
    process(x, a, true);
    return nullptr;
}

void *change_float(t_change *x, double f)
{
    process(x, kept(x, f), true);
    return nullptr;
}

void *change_set(t_change *x, kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    if (ac < 1 || !av || !is_number(av[0]))
        return nullptr;
    // The state moves along silently: after "set 0" the next 5 counts as a transition from zero.
    process(x, av[0].type == KIV_A_FLOAT ? kept(x, av[0].w.f) : av[0], false);
    return nullptr;
}

short mode_of(kiv_symbol *s)
{
    // Comparing pointers works because gensym gives the same symbol for the same text. Anything
    // but + or - selects kModeAll.
    if (s == gensym("+"))
        return kModeUp;
    if (s == gensym("-"))
        return kModeDown;
    return kModeAll;
}

void *change_mode(t_change *x, kiv_symbol *s)
{
    x->mode = mode_of(s);
    return nullptr;
}

void *change_assist(t_change *, void *, kiv_atom_long m, kiv_atom_long a, char *s)
{
    static const char *const outlets[] = {" Number if it Changes", " 1 for Logical Transition from 0 to Non-Zero",
                                          " 1 for Logical Transition from Non-Zero to 0"};
    if (m == 1)
        objects_assist(s, " Repeated to Output if Number Changes");
    else if (a >= 0 && a < 3)
        objects_assist(s, "%s", outlets[a]);
    return nullptr;
}

void *change_new(kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    auto *x = static_cast<t_change *>(object_alloc(g_change_class));
    if (!x)
        return nullptr;
    atom_setlong(&x->value, 0);
    // Index at which a mode symbol may stand: "change 5 -" has it at 1, "change -" at 0.
    kiv_atom_long next = 0;
    if (ac > 0 && av && is_number(av[0])) {
        x->value = av[0];
        x->floatflag = av[0].type == KIV_A_FLOAT;
        next = 1;
    }
    if (next < ac && av && av[next].type == KIV_A_SYM)
        x->mode = mode_of(av[next].w.s);
    x->state = as_double(x->value) != 0.0;
    x->falling = outlet_new(x, "int");
    x->rising = outlet_new(x, "int");
    x->number = outlet_new(x, nullptr);
    return x;
}

} // namespace

void change_initclass()
{
    if (g_change_class)
        return;
    kiv_class *c = class_new("change", kmeth(change_new), nullptr, sizeof(t_change), nullptr, KIV_A_GIMME, 0);
    if (!c)
        return;
    class_addmethod(c, kmeth(change_int), "int", KIV_A_LONG, 0);
    class_addmethod(c, kmeth(change_float), "float", KIV_A_FLOAT, 0);
    class_addmethod(c, kmeth(change_set), "set", KIV_A_GIMME, 0);
    class_addmethod(c, kmeth(change_mode), "mode", KIV_A_SYM, 0);
    class_addmethod(c, kmeth(change_assist), "assist", KIV_A_CANT, 0);
    g_change_class = c;
    class_register(ksyms().box, c);
}
