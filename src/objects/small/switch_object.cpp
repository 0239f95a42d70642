// The "switch" box: the messages of one of several inputs pass to the
// outlet, the others are closed. The open input's inlet is pointed straight
// at the outlet, so passing costs no method of the switch.
#include <kiv/kiv_class.h>
#include <kiv/kiv_inlet.h>
#include <kiv/kiv_outlet.h>
#include <kiv/kiv_sysmem.h>

#include "kernel/builtin.h"
#include "objects/objects_classes.h"
#include "objects/objects_util.h"

#include <cstdint>

namespace {

// Selects an input by connecting its inlet to the outlet and disconnecting the one open before.
// Creation and the left inlet's numbers are clamped to 0..count and handed to switch_open, which
// changes the connections and then records the number. At most one input is connected at a time,
// and open has to name it, because the next change uses open to find the inlet to close.
constexpr kiv_int32 kMaxInputs = 100;

struct t_switch {
    kiv_object ob;
    void **inlets; // input k is element k - 1
    kiv_int32 open;  // 0 all closed
    kiv_int32 count; // 2 to 100
    void *out;
};

kiv_class *g_switch_class = nullptr;

void switch_open(t_switch *x, kiv_int32 k)
{
    // Choosing the input that is already open leaves the connections alone.
    if (k == x->open)
        return;
    // The old input is closed before the new one opens, so two are never connected together.
    if (x->open)
        inlet_to(x->inlets[x->open - 1], nullptr);
    if (k)
        inlet_to(x->inlets[k - 1], x->out);
    x->open = k;
}

void *switch_int(t_switch *x, kiv_atom_long n)
{
    // The sign is dropped, so -3 selects input 3. Negating as unsigned also handles the most
    // negative number, whose positive counterpart does not fit in a signed 64-bit integer.
    const uint64_t magnitude = n < 0 ? 0 - uint64_t(n) : uint64_t(n);
    // Compared at 64 bits before the cast: a huge number selects the last input instead of
    // wrapping to a small one.
    switch_open(x, magnitude > uint64_t(x->count) ? x->count : kiv_int32(magnitude));
    return nullptr;
}

void *switch_bang(t_switch *x)
{
    outlet_int(x->out, x->open);
    return nullptr;
}

void *switch_assist(t_switch *x, void *, kiv_atom_long m, kiv_atom_long a, char *s)
{
    if (m != 1)
        objects_assist(s, "Output if Open Input Receives Anything");
    else if (a == 0)
        objects_assist(s, "0 Turns switch Off, Non-zero Selects Input");
    else
        objects_assist(s, "Switch Input %d (Currently %s)", int(a), x->open == a ? "Open" : "Closed");
    return nullptr;
}

// The left inlet's messages make no output of their own.
void *switch_inletinfo(t_switch *, void *, kiv_atom_long index, char *t)
{
    if (index == 0 && t)
        *t = 1;
    return nullptr;
}

void switch_free(t_switch *x)
{
    if (x->inlets)
        sysmem_freeptr(x->inlets);
    x->inlets = nullptr;
}

void *switch_new(kiv_atom_long count, kiv_atom_long open)
{
    auto *x = static_cast<t_switch *>(object_alloc(g_switch_class));
    if (!x)
        return nullptr;
    // A count below 3 gives 2 inputs and one above 100 gives 100.
    x->count = count >= kMaxInputs ? kMaxInputs : count < 3 ? 2 : kiv_int32(count);
    x->inlets = static_cast<void **>(sysmem_newptrclear(x->count * kiv_atom_long(sizeof(void *))));
    if (!x->inlets) {
        freeobject(x);
        return nullptr;
    }
    for (kiv_int32 k = x->count - 1; k >= 0; k--) {
        x->inlets[k] = inlet_new(x, nullptr);
        // Each input starts closed, as switch_open only touches the inlets it switches between.
        inlet_to(x->inlets[k], nullptr);
    }
    x->out = outlet_new(x, nullptr);
    // Unlike a later message, a negative number here leaves the switch closed. The outlet has to
    // exist by now.
    switch_open(x, open < 0 ? 0 : open > x->count ? x->count : kiv_int32(open));
    return x;
}

} // namespace

void switch_initclass()
{
    if (g_switch_class)
        return;
    kiv_class *c = class_new("switch", kmeth(switch_new), kmeth(switch_free), sizeof(t_switch), nullptr,
                             KIV_A_OPTLONG, KIV_A_OPTLONG, 0);
    if (!c)
        return;
    class_addmethod(c, kmeth(switch_int), "int", KIV_A_LONG, 0);
    class_addmethod(c, kmeth(inlet_floattoint), "float", KIV_A_FLOAT, 0);
    class_addmethod(c, kmeth(switch_bang), "bang", 0);
    class_addmethod(c, kmeth(switch_assist), "assist", KIV_A_CANT, 0);
    class_addmethod(c, kmeth(switch_inletinfo), "inletinfo", KIV_A_CANT, 0);
    g_switch_class = c;
    class_register(ksyms().box, c);
}
