// The "stripnote" box: passes only note-on messages (a pitch with a
// velocity other than 0), velocity first.
#include <kiv/kiv_class.h>
#include <kiv/kiv_inlet.h>
#include <kiv/kiv_legacy.h>
#include <kiv/kiv_outlet.h>

#include "kernel/builtin.h"
#include "objects/objects_classes.h"
#include "objects/objects_util.h"

namespace {

// Remembers the last velocity from the right inlet and uses it to decide whether a pitch at the
// left inlet passes. Storing a velocity makes no output; only a pitch does, so the velocity has to
// arrive before its pitch. The float methods convert with obj_trunc64 and otherwise act as the int
// ones.
struct t_stripnote {
    kiv_object ob;
    kiv_atom_long velocity;
    void *pitchout;
    void *velocityout;
};

kiv_class *g_stripnote_class = nullptr;

void *stripnote_int(t_stripnote *x, kiv_atom_long p)
{
    // The velocity is not used up: after 64, the pitches 60 and 62 both pass with 64, until a 0
    // arrives and blocks those that follow.
    if (x->velocity != 0) {
        // Velocity goes first so that a receiver already has it when the pitch arrives at its left
        // inlet.
        outlet_int(x->velocityout, x->velocity);
        outlet_int(x->pitchout, p);
    }
    return nullptr;
}

void *stripnote_float(t_stripnote *x, double p)
{
    return stripnote_int(x, obj_trunc64(p));
}

void *stripnote_in1(t_stripnote *x, kiv_atom_long v)
{
    x->velocity = v;
    return nullptr;
}

void *stripnote_ft1(t_stripnote *x, double v)
{
    x->velocity = obj_trunc64(v);
    return nullptr;
}

void *stripnote_assist(t_stripnote *, void *, kiv_atom_long m, kiv_atom_long a, char *s)
{
    if (m == 1)
        objects_assist(s, "%s", a == 0 ? " Pitch (from notein Left Outlet)" : " Velocity (from notein Velocity Outlet)");
    else
        objects_assist(s, "%s", a == 0 ? " Pitch" : " Velocity if Note-on Message");
    return nullptr;
}

} // namespace

void *stripnote_new()
{
    auto *x = static_cast<t_stripnote *>(object_alloc(g_stripnote_class));
    if (!x)
        return nullptr;
    // Outlets are made from right to left: the velocity outlet comes first and ends up on the
    // right.
    x->velocityout = outlet_new(x, "int");
    x->pitchout = outlet_new(x, "int");
    intin(x, 1);
    return x;
}

void stripnote_initclass()
{
    if (g_stripnote_class)
        return;
    kiv_class *c = class_new("stripnote", kmeth(stripnote_new), nullptr, sizeof(t_stripnote), nullptr, 0);
    if (!c)
        return;
    class_addmethod(c, kmeth(stripnote_int), "int", KIV_A_LONG, 0);
    class_addmethod(c, kmeth(stripnote_float), "float", KIV_A_FLOAT, 0);
    class_addmethod(c, kmeth(stripnote_in1), "in1", KIV_A_LONG, 0);
    class_addmethod(c, kmeth(stripnote_ft1), "ft1", KIV_A_FLOAT, 0);
    class_addmethod(c, kmeth(stripnote_assist), "assist", KIV_A_CANT, 0);
    class_addmethod(c, kmeth(stdinletinfo), "inletinfo", KIV_A_CANT, 0);
    g_stripnote_class = c;
    class_register(ksyms().box, c);
}
