// The "loadbang" and "freebang" boxes; the class-inits are last. The queue
// and the delivery they hear from are the patcher's (loadbang_queue.cpp).
#include "objects/objects_classes.h"

#include <kiv/kiv_attr.h>
#include <kiv/kiv_class.h>
#include <kiv/kiv_outlet.h>
#include <kiv/kiv_symbol.h>

#include "kernel/builtin.h"
#include "objects/loadbang_seams.h"
#include "objects/objects_util.h"
#include "platform/keystate.h"

namespace {

// Both classes here use this one layout, which is why "freebang" can share the bang method; the
// outlet is the only state a box keeps.
struct t_loadbang {
    kiv_object ob;
    void *out;
};

kiv_class *g_loadbang_class = nullptr;
kiv_class *g_freebang_class = nullptr;

// True only while both keys are down and the setting is off. With Control alone the test stops at
// Shift and the bang goes out as usual.
bool suppressed()
{
    using kiv::plat::Key;
    return kiv::plat::key_down(Key::Ctrl) && kiv::plat::key_down(Key::Shift) && !noloadbangdisable_seam();
}

void *loadbang_loadbang(t_loadbang *x)
{
    if (!suppressed())
        outlet_bang(x->out);
    return nullptr;
}

// Has no key check, so a click or a double-click still bangs while Control and Shift are held. The
// "freebang" class binds its own message here too, so those keys do not silence it either.
void *loadbang_bang(t_loadbang *x)
{
    outlet_bang(x->out);
    return nullptr;
}

void *loadbang_assist(t_loadbang *, void *, kiv_atom_long, kiv_atom_long a, char *s)
{
    if (a == 0)
        objects_assist(s, " Outputs bang When Patcher Window is Loaded");
    return nullptr;
}

void *freebang_assist(t_loadbang *, void *, kiv_atom_long, kiv_atom_long a, char *s)
{
    if (a == 0)
        objects_assist(s, " Sends bang When Patcher Is Freed");
    return nullptr;
}

void *loadbang_new()
{
    // The class pointer must be set by the class-init before a box can be made. A failed
    // allocation returns null to the caller and no outlet is made.
    auto *x = static_cast<t_loadbang *>(object_alloc(g_loadbang_class));
    if (x)
        x->out = bangout(x);
    return x;
}

void *freebang_new()
{
    auto *x = static_cast<t_loadbang *>(object_alloc(g_freebang_class));
    if (x)
        x->out = bangout(x);
    return x;
}

} // namespace

// ---- class-inits ----

void loadbang_initclass()
{
    // A second call finds the pointer set and leaves the registered class as it is.
    if (g_loadbang_class)
        return;
    kiv_class *c = class_new("loadbang", kmeth(loadbang_new), nullptr, sizeof(t_loadbang), nullptr, 0);
    if (!c)
        return;
    class_addmethod(c, kmeth(loadbang_loadbang), "loadbang", 0);
    class_addmethod(c, kmeth(loadbang_bang), "bang", 0);
    class_addmethod(c, kmeth(loadbang_bang), "dblclick", KIV_A_CANT, 0);
    class_addmethod(c, kmeth(loadbang_assist), "assist", KIV_A_CANT, 0);
    if (void *mo = class_getmethod_object(c, gensym("dblclick")))
        object_addattr_parse(mo, "label", gensym("symbol"), 0, "Retrigger");
    g_loadbang_class = c;
    class_register(ksyms().box, c);
}

void freebang_initclass()
{
    if (g_freebang_class)
        return;
    kiv_class *c = class_new("freebang", kmeth(freebang_new), nullptr, sizeof(t_loadbang), nullptr, 0);
    if (!c)
        return;
    // The shared method bangs the outlet whatever keys are down.
    class_addmethod(c, kmeth(loadbang_bang), "freebang", KIV_A_CANT, 0);
    class_addmethod(c, kmeth(freebang_assist), "assist", KIV_A_CANT, 0);
    g_freebang_class = c;
    class_register(ksyms().box, c);
}
