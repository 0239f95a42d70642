// The "bangbang" box (also "b"): any message sends a bang out of every
// outlet, right to left.
#include <kiv/kiv_class.h>
#include <kiv/kiv_outlet.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_sysmem.h>

#include "kernel/builtin.h"
#include "objects/objects_classes.h"
#include "objects/objects_util.h"

namespace {

// Answers any message with one bang per outlet, from the highest index down to 0. The handlers for
// int, float, list and other messages drop their arguments and end in bangbang_bang. Each object
// owns an array of outlet pointers, sized once at creation and released in bangbang_free; count is
// its length, and the loops rely on the two agreeing.
constexpr short kMaxOutlets = 40;

struct t_bangbang {
    kiv_object ob;
    short count;
    void **outlets; // left to right
};

kiv_class *g_bangbang_class = nullptr;

void *bangbang_bang(t_bangbang *x)
{
    // The index is signed so that the loop can end at -1; with 3 outlets it runs 2, 1, 0.
    for (short i = short(x->count - 1); i >= 0; i--)
        outlet_bang(x->outlets[i]);
    return nullptr;
}

void *bangbang_int(t_bangbang *x, kiv_atom_long)
{
    return bangbang_bang(x);
}

void *bangbang_float(t_bangbang *x, double)
{
    return bangbang_bang(x);
}

void *bangbang_anything(t_bangbang *x, kiv_symbol *, kiv_atom_long, kiv_atom *)
{
    return bangbang_bang(x);
}

void *bangbang_assist(t_bangbang *x, void *, kiv_atom_long m, kiv_atom_long a, char *s)
{
    // The test for the rightmost outlet comes before the test for 0, so a single outlet is
    // described as the first bang.
    if (m == 1)
        objects_assist(s, "Any Message, Repeated as One or More bangs");
    else if (a == x->count - 1)
        objects_assist(s, "First bang Output");
    else if (a == 0)
        objects_assist(s, "Last bang Output");
    else
        objects_assist(s, "bang Output After Right Outlet");
    return nullptr;
}

void bangbang_free(t_bangbang *x)
{
    // Null when the array could not be allocated in bangbang_new.
    if (x->outlets)
        sysmem_freeptr(x->outlets);
    x->outlets = nullptr;
}

void *bangbang_new(kiv_atom_long n)
{
    auto *x = static_cast<t_bangbang *>(object_alloc(g_bangbang_class));
    if (!x)
        return nullptr;
    // The limits are applied before narrowing to short, so 65537 gives 40 and not 1. Zero or a
    // negative number gives 2, and 5 gives 5.
    x->count = n <= 0 ? 2 : n >= kMaxOutlets ? kMaxOutlets : short(n);
    x->outlets = static_cast<void **>(sysmem_newptrclear(x->count * kiv_atom_long(sizeof(void *))));
    if (!x->outlets) {
        freeobject(x);
        return nullptr;
    }
    // Outlets are made from right to left, yet each is stored at its index counted from the left.
    for (short i = short(x->count - 1); i >= 0; i--)
        x->outlets[i] = bangout(x);
    return x;
}

} // namespace

void bangbang_initclass()
{
    if (g_bangbang_class)
        return;
    kiv_class *c = class_new("bangbang", kmeth(bangbang_new), kmeth(bangbang_free), sizeof(t_bangbang), nullptr,
                             KIV_A_OPTLONG, 0);
    if (!c)
        return;
    class_addmethod(c, kmeth(bangbang_bang), "bang", 0);
    class_addmethod(c, kmeth(bangbang_int), "int", KIV_A_LONG, 0);
    class_addmethod(c, kmeth(bangbang_float), "float", KIV_A_FLOAT, 0);
    class_addmethod(c, kmeth(bangbang_anything), "list", KIV_A_GIMME, 0);
    class_addmethod(c, kmeth(bangbang_anything), "anything", KIV_A_GIMME, 0);
    class_addmethod(c, kmeth(bangbang_assist), "assist", KIV_A_CANT, 0);
    g_bangbang_class = c;
    // The short name is added only once registration has returned 0.
    if (class_register(ksyms().box, c) == 0)
        class_alias(c, gensym("b"));
}
