// The "pvar" box: stands in for the box of its patcher that bears a
// scripting name. Messages go to that box's object; its outlets are linked to
// the pvar's, following the name as boxes get it and lose it. The class-init
// is last.
#include <kiv/kiv_atom.h>
#include <kiv/kiv_class.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_outlet.h>
#include <kiv/kiv_patcher.h>
#include <kiv/kiv_post.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_sysmem.h>

#include "kernel/builtin.h"
#include "objects/objects_classes.h"
#include "objects/objects_util.h"

namespace {

// Forwards messages to whichever box currently bears a given name and relays that box's output.
// The two directions work differently: input looks the box up by name for each message, while
// output relies on connections that link makes from the target's outlets to the pvar's own and
// unlink takes away. The patcher keeps those connections current through the pvar_boxnamed and
// pvar_namegone messages, after the pvar has announced itself with "addpvar". A name that finds no
// box at creation sets pending, and loadbang tries once more.
struct t_pvar {
    kiv_object ob;
    kiv_symbol *name;
    void **sources;  // the target's outlet linked to each of ours, or null
    void *target;
    kiv_int32 count;
    void **outlets;  // left to right
    unsigned char pending;
    void *ownerpatcher;
};

kiv_class *g_class = nullptr;

kiv_symbol *S(const char *s)
{
    return gensym(s);
}

// Tested on each use, because the patcher may be gone while this object still holds its pointer.
void *patcher_of(t_pvar *x)
{
    return x->ownerpatcher && !object_isnogood(x->ownerpatcher) ? x->ownerpatcher : nullptr;
}

void *named_box(t_pvar *x)
{
    void *p = patcher_of(x);
    return p && x->name != ksyms().empty ? jpatcher_getboxbyvarname(p, x->name) : nullptr;
}

// The object a named box stands for: its object, or a UI box itself.
void *object_of(void *box)
{
    void *o = jbox_get_object(box);
    return o ? o : box;
}

// Its debug line prints x->name, so callers run it before they change the name. Calling it with
// nothing linked is harmless: the sources are null and are skipped.
void unlink(t_pvar *x)
{
    if (registry_debug())
        post("disconnect %s", x->name->name);
    // a freed target took its outlets and their connections with it
    const bool live = x->target && !object_isnogood(x->target);
    x->target = nullptr;
    for (kiv_int32 i = 0; i < x->count; i++) {
        if (x->sources[i]) {
            if (live)
                outlet_rm(x->sources[i], x->outlets[i]);
            x->sources[i] = nullptr;
        }
    }
}

void link(t_pvar *x, void *o)
{
    if (registry_debug())
        post("pvar_connect %s", x->name->name);
    if (x->target)
        unlink(x);
    x->target = o;
    const kiv_atom_long n = outlet_count(o);
    // Stops at the smaller of the two outlet counts. With three outlets here and two on the
    // target, i runs over 0 and 1 and sources[2] stays null. A source is noted only when
    // outlet_add returned 0, so unlink removes just the connections made here.
    for (kiv_int32 i = 0; i < x->count && i < n; i++) {
        void *src = outlet_nth(o, i);
        if (src && outlet_add(src, x->outlets[i]) == 0)
            x->sources[i] = src;
    }
    x->pending = 0;
}

void deliver(t_pvar *x, kiv_symbol *s, kiv_atom_long ac, kiv_atom *av)
{
    // With no box of that name the message is dropped without an error.
    if (void *box = named_box(x))
        typedmess(object_of(box), s, ac, av);
}

void *pvar_bang(t_pvar *x, kiv_symbol *, kiv_atom_long, kiv_atom *)
{
    deliver(x, S("bang"), 0, nullptr);
    return nullptr;
}

void *pvar_int(t_pvar *x, kiv_atom_long n)
{
    kiv_atom a;
    atom_setlong(&a, n);
    deliver(x, S("int"), 1, &a);
    return nullptr;
}

void *pvar_float(t_pvar *x, double f)
{
    kiv_atom a;
    atom_setfloat(&a, f);
    deliver(x, S("float"), 1, &a);
    return nullptr;
}

void *pvar_anything(t_pvar *x, kiv_symbol *s, kiv_atom_long ac, kiv_atom *av)
{
    deliver(x, s, ac, av);
    return nullptr;
}

void *pvar_setname(t_pvar *x, kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    // A missing or non-symbol argument becomes the empty name, so a bare "setname" disconnects the
    // box.
    kiv_symbol *m = ac > 0 && av && av[0].type == KIV_A_SYM ? av[0].w.s : ksyms().empty;
    if (m == x->name)
        return nullptr;
    // Must come before the new name is stored, so that the lookup and the debug line still refer
    // to the old one.
    if (named_box(x) || x->target)
        unlink(x);
    x->name = m;
    if (void *box = named_box(x))
        link(x, object_of(box));
    return nullptr;
}

void *pvar_loadbang(t_pvar *x)
{
    // Only pvar_new sets pending, and link clears it, so a pvar that found its box in the meantime
    // is not linked twice.
    if (!x->pending)
        return nullptr;
    if (registry_debug())
        post("pvar_loadbang %s", x->name->name);
    if (void *box = named_box(x))
        link(x, object_of(box));
    return nullptr;
}

// The patcher tells its followers about names appearing and going.
void *pvar_boxnamed(t_pvar *x, kiv_symbol *name, void *box)
{
    // Uses the box handed over rather than a lookup by name. If another target is still linked,
    // link drops it first.
    if (name == x->name && x->name != ksyms().empty && box)
        link(x, object_of(box));
    return nullptr;
}

void *pvar_namegone(t_pvar *x, kiv_symbol *name)
{
    if (name == x->name && x->target)
        unlink(x);
    return nullptr;
}

void *pvar_assist(t_pvar *x, void *, kiv_atom_long m, kiv_atom_long a, char *s)
{
    // The state comes from a fresh lookup, whereas "In Use" tells whether that outlet is
    // connected. Outlet index 0 is shown as output 1.
    const char *state = named_box(x) ? "Connected" : "Disconnected";
    if (m == 1)
        objects_assist(s, "Messages for Object %s (%s)", x->name->name, state);
    else if (a >= 0 && a < x->count)
        objects_assist(s, "Object %s (%s) output %ld (%s)", x->name->name, state, long(a + 1),
                       x->sources[a] ? "In Use" : "Not In Use");
    return nullptr;
}

void *pvar_new(kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    auto *x = static_cast<t_pvar *>(object_alloc(g_class));
    if (!x)
        return nullptr;
    x->name = ksyms().empty;
    x->count = 1;
    // The patcher is taken from what "#P" is bound to at this moment, and kept for later lookups.
    kiv_object *p = S("#P")->thing;
    x->ownerpatcher = p && !object_isnogood(p) ? p : nullptr;
    if (x->ownerpatcher)
        object_method(x->ownerpatcher, S("addpvar"), x);
    kiv_atom_long i = 0;
    // The name is optional, and i moves on only if one was given: "foo 3" gives the name foo and
    // three outlets, while "3" alone gives three outlets and no name.
    if (ac > 0 && av && av[0].type == KIV_A_SYM)
        x->name = av[i++].w.s;
    if (i < ac && av && av[i].type == KIV_A_LONG) {
        kiv_atom_long n = av[i].w.l;
        if (n < 0) {
            object_error(x, "pvar: bad outlet count argument");
            n = 0;
        }
        x->count = kiv_int32(n > 32767 ? 32767 : n);
    }
    if (x->count > 0) {
        x->sources = static_cast<void **>(sysmem_newptrclear(x->count * kiv_atom_long(sizeof(void *))));
        x->outlets = static_cast<void **>(sysmem_newptrclear(x->count * kiv_atom_long(sizeof(void *))));
        if (!x->sources || !x->outlets) {
            // Freeing here runs pvar_free, which copes with one array missing and withdraws the
            // "addpvar" announcement.
            freeobject(x);
            return nullptr;
        }
        // Outlets are made from right to left, so the last one created is the leftmost and lands
        // at index 0.
        for (kiv_int32 k = x->count - 1; k >= 0; k--)
            x->outlets[k] = outlet_new(x, nullptr);
    }
    if (x->name != ksyms().empty) {
        if (void *box = named_box(x))
            link(x, object_of(box));
        else
            x->pending = 1;
    }
    return x;
}

void pvar_free(t_pvar *x)
{
    // The connections must go while both arrays still exist, since unlink reads each outlet and
    // source from them.
    if (x->count > 0 && x->sources && x->outlets)
        unlink(x);
    sysmem_freeptr(x->sources);
    x->sources = nullptr;
    sysmem_freeptr(x->outlets);
    x->outlets = nullptr;
    x->count = 0;
    if (void *p = patcher_of(x))
        object_method(p, S("deletepvar"), x);
}

} // namespace

void pvar_initclass()
{
    if (g_class)
        return;
    kiv_class *c = class_new("pvar", kmeth(pvar_new), kmeth(pvar_free), sizeof(t_pvar), nullptr, KIV_A_GIMME, 0);
    if (!c)
        return;
    class_addmethod(c, kmeth(pvar_bang), "bang", KIV_A_GIMME, 0);
    class_addmethod(c, kmeth(pvar_int), "int", KIV_A_LONG, 0);
    class_addmethod(c, kmeth(pvar_float), "float", KIV_A_FLOAT, 0);
    class_addmethod(c, kmeth(pvar_anything), "list", KIV_A_GIMME, 0);
    class_addmethod(c, kmeth(pvar_anything), "preset", KIV_A_GIMME, 0);
    class_addmethod(c, kmeth(pvar_anything), "anything", KIV_A_GIMME, 0);
    class_addmethod(c, kmeth(pvar_setname), "setname", KIV_A_GIMME, 0);
    class_addmethod(c, kmeth(pvar_loadbang), "loadbang", 0);
    class_addmethod(c, kmeth(pvar_boxnamed), "pvar_boxnamed", KIV_A_CANT, 0);
    class_addmethod(c, kmeth(pvar_namegone), "pvar_namegone", KIV_A_CANT, 0);
    class_addmethod(c, kmeth(pvar_assist), "assist", KIV_A_CANT, 0);
    // Set before registering, because pvar_new allocates from this pointer.
    g_class = c;
    class_register(ksyms().box, c);
}
