// The "bag" box: a collection of whole numbers, newest first, that inputs
// add to and remove from and that "bang" dumps.
#include <kiv/kiv_atom.h>
#include <kiv/kiv_class.h>
#include <kiv/kiv_inlet.h>
#include <kiv/kiv_legacy.h>
#include <kiv/kiv_linklist.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_outlet.h>
#include <kiv/kiv_post.h>
#include <kiv/kiv_sysmem.h>

#include "kernel/builtin.h"
#include "objects/objects_classes.h"
#include "objects/objects_util.h"

#include <vector>

namespace {

// Holds its numbers in a linked list of separately allocated blocks. A number at the left inlet
// reaches bag_int, which adds it when addmode is non-zero and removes it when addmode is 0; the
// other inlet sets addmode. New blocks go in at the front, so bang and send run from newest to
// oldest and cut takes the oldest from the back. Outputs may lead back into the same bag before
// they return, so bang and send walk a copy and cut removes before it sends.
struct t_bag {
    kiv_object ob;
    kiv_linklist *list; // 8-byte blocks, front is newest
    kiv_atom_long addmode;
    short duplicates;
    void *out;
};

kiv_class *g_bag_class = nullptr;

// Compares the numbers, not the addresses; a non-zero result marks the match that
// linklist_findfirst looks for in bag_int.
kiv_atom_long equals_value(void *block, void *value)
{
    return *static_cast<kiv_atom_long *>(block) == *static_cast<kiv_atom_long *>(value);
}

// Every value, front to back (a copy: outputs may change the bag).
std::vector<kiv_atom_long> values(t_bag *x)
{
    std::vector<kiv_atom_long> v;
    const kiv_atom_long n = linklist_getsize(x->list);
    v.reserve(size_t(n > 0 ? n : 0));
    for (kiv_atom_long i = 0; i < n; i++)
        if (auto *b = static_cast<kiv_atom_long *>(linklist_getindex(x->list, i)))
            v.push_back(*b);
    return v;
}

void *bag_int(t_bag *x, kiv_atom_long n)
{
    void *found = nullptr;
    const kiv_atom_long at = linklist_findfirst(x->list, &found, equals_value, &n);
    // Remove mode takes out one match per message: with 5, 7, 5 in the bag, a 5 leaves 7, 5. A
    // number that is not there changes nothing.
    if (x->addmode == 0) {
        if (at >= 0)
            linklist_deleteindex(x->list, at);
        return nullptr;
    }
    if (!x->duplicates && at >= 0)
        return nullptr;
    auto *b = static_cast<kiv_atom_long *>(sysmem_newptr(sizeof(kiv_atom_long)));
    if (!b)
        return nullptr; // the allocator has said why; nothing is stored
    *b = n;
    // After a successful insert the block belongs to the list; after a failed one it is still
    // owned here and has to be freed.
    if (linklist_insertindex(x->list, b, 0) < 0)
        sysmem_freeptr(b);
    return nullptr;
}

void *bag_float(t_bag *x, double f)
{
    return bag_int(x, obj_trunc64(f));
}

void *bag_in1(t_bag *x, kiv_atom_long n)
{
    x->addmode = n;
    return nullptr;
}

void *bag_bang(t_bag *x)
{
    for (kiv_atom_long v : values(x))
        outlet_int(x->out, v);
    return nullptr;
}

void *bag_cut(t_bag *x)
{
    const kiv_atom_long n = linklist_getsize(x->list);
    if (n <= 0)
        return nullptr;
    // The value is read before the delete, because the block may not outlive it. The delete comes
    // before the output, so a receiver that sends cut again gets the next oldest number.
    auto *b = static_cast<kiv_atom_long *>(linklist_getindex(x->list, n - 1));
    const kiv_atom_long v = b ? *b : 0;
    linklist_deleteindex(x->list, n - 1);
    outlet_int(x->out, v);
    return nullptr;
}

void *bag_length(t_bag *x)
{
    outlet_int(x->out, linklist_getsize(x->list));
    return nullptr;
}

void send_int(void *to, kiv_atom_long v)
{
    kiv_atom a;
    atom_setlong(&a, v);
    typedmess(to, gensym("int"), 1, &a);
}

void *bag_send(t_bag *x, kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    if (ac < 1 || !av || av[0].type != KIV_A_SYM || !av[0].w.s) {
        object_error(x, "missing or incorrect arguments to send");
        return nullptr;
    }
    // The name stands for whatever object is bound to it at this moment. An unbound name is
    // ignored silently, while a malformed message is reported above.
    void *to = av[0].w.s->thing;
    if (!to)
        return nullptr;
    if (ac == 1) {
        for (kiv_atom_long v : values(x))
            send_int(to, v);
    } else if (av[1].type == KIV_A_SYM && av[1].w.s == gensym("length")) {
        send_int(to, linklist_getsize(x->list));
    }
    return nullptr;
}

void *bag_clear(t_bag *x)
{
    linklist_clear(x->list);
    return nullptr;
}

void *bag_assist(t_bag *, void *, kiv_atom_long m, kiv_atom_long a, char *s)
{
    if (m != 1)
        objects_assist(s, " Output for Items When bang is Received");
    else
        objects_assist(s, "%s", a == 0 ? " list Adds Items, bang Dumps Items" : " Item Value in List");
    return nullptr;
}

void bag_free(t_bag *x)
{
    // The list is null when linklist_new failed in bag_new, which then frees the half-made object.
    if (x->list)
        freeobject(x->list);
    x->list = nullptr;
}

void *bag_new(kiv_symbol *s)
{
    auto *x = static_cast<t_bag *>(object_alloc(g_bag_class));
    if (!x)
        return nullptr;
    x->list = linklist_new();
    if (!x->list) {
        freeobject(x);
        return nullptr;
    }
    // No method here frees a block once it is stored, so releasing it on delete and clear is left
    // to the list; the flag is set before anything goes in.
    linklist_flags(x->list, KIV_LL_SYSMEM);
    // Any non-empty symbol as argument allows duplicates. Because addmode starts at 0, numbers
    // remove rather than add until the right inlet receives a non-zero one.
    x->duplicates = s && s != ksyms().empty;
    x->addmode = 0;
    x->out = outlet_new(x, "int");
    intin(x, 1);
    return x;
}

} // namespace

void bag_initclass()
{
    if (g_bag_class)
        return;
    kiv_class *c = class_new("bag", kmeth(bag_new), kmeth(bag_free), sizeof(t_bag), nullptr, KIV_A_OPTSYM, 0);
    if (!c)
        return;
    class_addmethod(c, kmeth(bag_bang), "bang", 0);
    class_addmethod(c, kmeth(bag_int), "int", KIV_A_LONG, 0);
    class_addmethod(c, kmeth(bag_float), "float", KIV_A_FLOAT, 0);
    class_addmethod(c, kmeth(bag_in1), "in1", KIV_A_LONG, 0);
    class_addmethod(c, kmeth(bag_cut), "cut", 0);
    class_addmethod(c, kmeth(bag_length), "length", 0);
    class_addmethod(c, kmeth(bag_send), "send", KIV_A_GIMME, 0);
    class_addmethod(c, kmeth(bag_clear), "clear", 0);
    class_addmethod(c, kmeth(bag_assist), "assist", KIV_A_CANT, 0);
    class_addmethod(c, kmeth(stdinletinfo), "inletinfo", KIV_A_CANT, 0);
    g_bag_class = c;
    class_register(ksyms().box, c);
}
