// The "gate" box: what arrives at the right inlet leaves by the open outlet
// (or nowhere while closed). The right inlet is pointed straight at the open
// outlet, so passing costs no method of the gate.
#include <kiv/kiv_class.h>
#include <kiv/kiv_inlet.h>
#include <kiv/kiv_outlet.h>
#include <kiv/kiv_post.h>
#include <kiv/kiv_sysmem.h>

#include "kernel/builtin.h"
#include "objects/objects_classes.h"
#include "objects/objects_util.h"

namespace {

// Routes messages by repointing the right inlet rather than by handling each message. Creation and
// the left inlet's numbers all end in gate_open, which stores the open outlet's number and aims
// passinlet at that outlet, so the two stay in step as long as nothing else writes either. The
// callers clamp the number first, because gate_open uses it as an index without a check.
constexpr kiv_int32 kMaxOutlets = 100;

struct t_gate {
    kiv_object ob;
    void **outlets; // left to right
    void *passinlet;
    kiv_int32 count;
    kiv_atom_long open; // 1-based; 0 closed
};

kiv_class *g_gate_class = nullptr;

void gate_open(t_gate *x, kiv_atom_long open)
{
    x->open = open;
    inlet_to(x->passinlet, open ? x->outlets[open - 1] : nullptr);
}

void *gate_int(t_gate *x, kiv_atom_long n)
{
    // Zero closes and a negative number opens outlet 1. With 4 outlets, 9 opens outlet 4 and -3
    // opens outlet 1. At creation a negative number closes the gate instead.
    gate_open(x, n == 0 ? 0 : n < 0 ? 1 : n < x->count ? n : x->count);
    return nullptr;
}

void *gate_float(t_gate *x, double f)
{
    return gate_int(x, obj_trunc64(f));
}

void *gate_bang(t_gate *x)
{
    // The state leaves by the leftmost outlet even when the gate is closed (0) or another outlet
    // is open.
    outlet_int(x->outlets[0], x->open);
    return nullptr;
}

void *gate_hello(t_gate *x)
{
    object_post(x, "hello");
    return nullptr;
}

void *gate_assist(t_gate *x, void *, kiv_atom_long m, kiv_atom_long a, char *s)
{
    // a counts from 0 and open from 1, hence a + 1; a closed gate matches no outlet.
    if (m == 1)
        objects_assist(s, "%s", a == 0 ? " 0 Closes gate, Non-zero Opens Gate Outlet" : " Incoming Gated Messages");
    else
        objects_assist(s, "Gate Output %d (Currently %s)", int(a + 1), x->open == a + 1 ? "Open" : "Closed");
    return nullptr;
}

// The left inlet only switches; the right inlet is hot.
void *gate_inletinfo(t_gate *, void *, kiv_atom_long index, char *t)
{
    if (index == 0 && t)
        *t = 1;
    return nullptr;
}

void gate_free(t_gate *x)
{
    if (x->outlets)
        sysmem_freeptr(x->outlets);
    x->outlets = nullptr;
}

void *gate_new(kiv_atom_long count, kiv_atom_long open)
{
    auto *x = static_cast<t_gate *>(object_alloc(g_gate_class));
    if (!x)
        return nullptr;
    x->count = count < 1 ? 1 : count > kMaxOutlets ? kMaxOutlets : kiv_int32(count);
    x->outlets = static_cast<void **>(sysmem_newptrclear(x->count * kiv_atom_long(sizeof(void *))));
    if (!x->outlets) {
        // Freeing runs gate_free, which therefore has to accept null outlets.
        freeobject(x);
        return nullptr;
    }
    // Made from right to left, so that outlets[0] is the leftmost.
    for (kiv_int32 i = x->count - 1; i >= 0; i--)
        x->outlets[i] = outlet_new(x, nullptr);
    x->passinlet = inlet_new(x, nullptr);
    // Needs outlets and passinlet in place, since it connects them at once.
    gate_open(x, open < 0 ? 0 : open < x->count ? open : x->count);
    return x;
}

} // namespace

void gate_initclass()
{
    if (g_gate_class)
        return;
    kiv_class *c = class_new("gate", kmeth(gate_new), kmeth(gate_free), sizeof(t_gate), nullptr, KIV_A_OPTLONG,
                             KIV_A_OPTLONG, 0);
    if (!c)
        return;
    class_addmethod(c, kmeth(gate_int), "int", KIV_A_LONG, 0);
    class_addmethod(c, kmeth(gate_float), "float", KIV_A_FLOAT, 0);
    class_addmethod(c, kmeth(gate_bang), "bang", 0);
    class_addmethod(c, kmeth(gate_assist), "assist", KIV_A_CANT, 0);
    class_addmethod(c, kmeth(gate_inletinfo), "inletinfo", KIV_A_CANT, 0);
    class_addmethod(c, kmeth(gate_hello), "hello", 0);
    g_gate_class = c;
    class_register(ksyms().box, c);
}
