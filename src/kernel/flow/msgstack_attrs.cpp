// The read-only attributes of "msg_stack_node", each with its label and the
// display style "symbol".
#include "kernel/flow/msgstack_private.h"

#include <kiv/kiv_atom.h>
#include <kiv/kiv_attr.h>
#include <kiv/kiv_obex.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_sysmem.h>

#include "kernel/objects/objlive.h"

#include <cstring>

namespace {

// Room for n atoms: the caller's when it gave enough, else a new block.
kiv_err room(kiv_atom_long *ac, kiv_atom **av, kiv_atom_long n)
{
    if (!ac || !av)
        return KIV_ERR_INVALID_PTR;
    // A caller's buffer for two atoms is reused when n is 1 but replaced in *av when n is 3. A new
    // block is zeroed and has room for at least one atom, so *av is valid even when n is 0.
    if (!*av || *ac < n) {
        *av = static_cast<kiv_atom *>(sysmem_newptrclear((n > 0 ? n : 1) * kiv_atom_long(sizeof(kiv_atom))));
        if (!*av) {
            *ac = 0;
            return KIV_ERR_OUT_OF_MEM;
        }
    }
    *ac = n;
    return 0;
}

kiv_err one_sym(kiv_atom_long *ac, kiv_atom **av, kiv_symbol *s)
{
    kiv_err e = room(ac, av, 1);
    if (e == 0)
        atom_setsym(*av, s);
    return e;
}

// Stands for a missing target class or patcher name; a missing selector or sender gives the empty
// symbol instead.
kiv_symbol *none()
{
    return gensym("<none>");
}

kiv_err get_classsym(msg_stack_node *n, void *, kiv_atom_long *ac, kiv_atom **av)
{
    return one_sym(ac, av, n->dstclass && n->dstclass->c_sym ? n->dstclass->c_sym : none());
}

kiv_err get_messagesym(msg_stack_node *n, void *, kiv_atom_long *ac, kiv_atom **av)
{
    return one_sym(ac, av, n->selector ? n->selector : gensym(""));
}

kiv_err get_arguments(msg_stack_node *n, void *, kiv_atom_long *ac, kiv_atom **av)
{
    // argc counts only when there is a block to copy from. A node without one reports zero
    // arguments and the copy is skipped.
    kiv_atom_long k = n->argv ? n->argc : 0;
    kiv_err e = room(ac, av, k);
    if (e == 0 && k > 0)
        std::memcpy(*av, n->argv, size_t(k) * sizeof(kiv_atom));
    return e;
}

kiv_err get_patchersym(msg_stack_node *n, void *, kiv_atom_long *ac, kiv_atom **av)
{
    void *d = n->destination;
    void *p = nullptr;
    // The destination may have been freed since the node was filled in, so it is checked before
    // use. Its patcher comes from the "#P" entry or, failing that, from the "patcher" attribute.
    if (d && objlive_valid(d)) {
        if (object_obex_lookup(d, gensym("#P"), &p) != 0 || !p)
            p = object_attr_getobj(d, gensym("patcher"));
    }
    kiv_symbol *name = p && objlive_valid(p) ? object_attr_getsym(p, gensym("name")) : nullptr;
    return one_sym(ac, av, name ? name : none());
}

kiv_err get_breakpoint(msg_stack_node *n, void *, kiv_atom_long *ac, kiv_atom **av)
{
    kiv_err e = room(ac, av, 1);
    if (e != 0)
        return e;
    // Gives a number when a watchpoint is set and the empty symbol when it is 0, which is why the
    // table below declares this attribute as "atom".
    if (n->watchpoint)
        atom_setlong(*av, n->watchpoint);
    else
        atom_setsym(*av, gensym(""));
    return 0;
}

kiv_err get_senderclasssym(msg_stack_node *n, void *, kiv_atom_long *ac, kiv_atom **av)
{
    void *s = n->source;
    return one_sym(ac, av, s && objlive_valid(s) ? object_classname(s) : gensym(""));
}

} // namespace

// Works from a table, so another attribute needs one row and a getter with the same signature as
// those above.
void msg_stack_node_attributes(kiv_class *c)
{
    struct Attr {
        const char *name, *type, *label;
        kiv_method get;
    } attrs[] = {
        {"classsym", "symbol", "\"Target Class\"", kmeth(get_classsym)},
        {"messagesym", "symbol", "\"Message Name\"", kmeth(get_messagesym)},
        {"arguments", "atom", "\"Message Arguments\"", kmeth(get_arguments)},
        {"patchersym", "symbol", "\"Patcher Name\"", kmeth(get_patchersym)},
        {"breakpoint", "atom", "\"Watchpoint Number\"", kmeth(get_breakpoint)},
        {"senderclasssym", "symbol", "\"Sender Class\"", kmeth(get_senderclasssym)},
    };
    // The flags close the attributes to setting, in line with the null setter passed below.
    const kiv_atom_long readonly = KIV_ATTR_SET_OPAQUE | KIV_ATTR_SET_OPAQUE_USER;
    for (const Attr &a : attrs) {
        class_addattr(c, attribute_new(a.name, gensym(a.type), readonly, a.get, nullptr));
        // The labels contain a space, so their inner quotes keep each one a single symbol when the
        // string is parsed.
        class_attr_addattr_parse(c, a.name, "label", gensym("symbol"), 0, a.label);
        class_attr_addattr_parse(c, a.name, "style", gensym("symbol"), 0, "symbol");
    }
}
