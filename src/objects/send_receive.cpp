// The "send" (also "s") and "receive" (also "r") boxes: messages by name,
// without patch cords, through the kernel's named relays. The class-init
// is last.
#include <kiv/kiv_atom.h>
#include <kiv/kiv_attr.h>
#include <kiv/kiv_binbuf.h>
#include <kiv/kiv_class.h>
#include <kiv/kiv_defer.h>
#include <kiv/kiv_inlet.h>
#include <kiv/kiv_obex.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_outlet.h>
#include <kiv/kiv_patcher.h>
#include <kiv/kiv_sched.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_sysmem.h>
#include <kiv/kiv_systhread.h>
#include <kiv/kiv_through.h>
#include <kiv/kiv_translation.h>

#include "kernel/builtin.h"
#include "objects/objects_classes.h"
#include "objects/objects_util.h"

#include <string>
#include <vector>

namespace {

// Relays messages by name: a send passes each message to through_sendit on the kiv_through found
// for its symbol, and a receive registers its outlet there with through_add. A box keeps the
// reference it got from through_get and gives it back with through_release, on free or, for a
// receive, on a change of name. In a receive, name and binding change together, and the empty
// symbol goes with a null binding. send_initclass makes both classes and must run before either
// constructor, since neither does so itself.
struct t_send {
    kiv_object ob;
    void *obex;
    kiv_through *binding;
    kiv_scheduler *scheduler;
    void *plugdevice;
    kiv_symbol *name;
};

struct t_receive {
    kiv_object ob;
    void *obex;
    void *out;
    kiv_through *binding;
    // Null stands for the global scheduler, see group_of; through_add and through_remove must be
    // given the same value.
    kiv_scheduler *scheduler;
    kiv_symbol *name;
    unsigned char unnamed;
};

kiv_class *g_send_class = nullptr;
kiv_class *g_receive_class = nullptr;

kiv_symbol *S(const char *s)
{
    return gensym(s);
}

// The plug-in device hosting the patcher being built, or null.
void *hosting_device(void *x)
{
    void *p = nullptr, *dev = nullptr;
    // The object's own "#P" entry is tried first, then whatever the symbol "#P" points at. The
    // test after this covers both, since either may be missing or no longer valid.
    if (object_obex_lookup(x, S("#P"), &p) != 0 || !p || object_isnogood(p))
        p = S("#P")->thing;
    if (!p || object_isnogood(p))
        return nullptr;
    if (object_obex_lookup(p, S("##plugdevice##"), &dev) != 0)
        return nullptr;
    return dev;
}

void *send_new(kiv_symbol *name)
{
    auto *x = static_cast<t_send *>(object_alloc(g_send_class));
    if (!x)
        return nullptr;
    // The name is never null after this, so send_assist and create_partner can read name->name
    // directly.
    x->name = name ? name : ksyms().empty;
    x->plugdevice = hosting_device(x);
    x->scheduler = scheduler_fromobject(x);
    x->binding = through_get(x->name);
    if (!x->binding) {
        freeobject(x);
        return nullptr;
    }
    return x;
}

void send_free(t_send *x)
{
    if (x->binding)
        through_release(x->binding);
    x->binding = nullptr;
}

void send_message(t_send *x, kiv_int32 flags, kiv_symbol *s, kiv_atom_long ac, kiv_atom *av)
{
    // All output of a send goes through here; flags is 0 except for send_preset, which must have
    // its answers before it returns.
    through_sendit(x->binding, x->scheduler, x->plugdevice, flags, s, kiv_int32(ac), av, nullptr, nullptr);
}

void *send_bang(t_send *x)
{
    send_message(x, 0, S("bang"), 0, nullptr);
    return nullptr;
}

void *send_int(t_send *x, kiv_atom_long n)
{
    kiv_atom a;
    atom_setlong(&a, n);
    send_message(x, 0, S("int"), 1, &a);
    return nullptr;
}

void *send_float(t_send *x, double f)
{
    kiv_atom a;
    atom_setfloat(&a, f);
    send_message(x, 0, S("float"), 1, &a);
    return nullptr;
}

void *send_anything(t_send *x, kiv_symbol *s, kiv_atom_long ac, kiv_atom *av)
{
    send_message(x, 0, s, ac, av);
    return nullptr;
}

// Collects the preset entries of the receivers reachable at once, addressed
// to this object.
void *send_preset(t_send *x)
{
    kiv_symbol *cur = S("_preset");
    kiv_binbuf *outer = static_cast<kiv_binbuf *>(objects_preset_buffer());
    kiv_binbuf *inner = binbuf_new();
    if (!inner)
        return nullptr;
    kiv_object *saved = cur->thing;
    // Receivers that write to the thing of "_preset" now fill this private buffer instead of the
    // outer one. KIV_THROUGH_NOQUEUE goes with that: a message delivered later would find the
    // saved pointer back in place.
    cur->thing = reinterpret_cast<kiv_object *>(inner);
    send_message(x, KIV_THROUGH_NOQUEUE, S("preset"), 0, nullptr);
    cur->thing = saved;
    if (outer) {
        std::vector<kiv_atom> msg;
        kiv_atom_long to = 0, vo = 0;
        kiv_atom a;
        auto flush = [&] {
            // The first two atoms of each entry are overwritten with this object and the symbol
            // "send", so an entry of four atoms keeps its last two, such as "int 5", but now
            // addresses the send. A single atom has no such head and is copied unchanged.
            if (msg.size() >= 2) {
                atom_setobj(&msg[0], x);
                atom_setsym(&msg[1], S("send"));
                binbuf_insert(outer, nullptr, kiv_atom_long(msg.size()), msg.data());
            } else if (!msg.empty()) {
                binbuf_insert(outer, nullptr, kiv_atom_long(msg.size()), msg.data());
            }
            msg.clear();
        };
        while (binbuf_getatom(inner, &to, &vo, &a) == 0) {
            // The semicolon only ends an entry and is not copied; empty entries add nothing.
            if (a.type == KIV_A_SEMI) {
                flush();
                continue;
            }
            msg.push_back(a);
        }
        flush();
    }
    freeobject(inner);
    return nullptr;
}

// Does nothing when called, but gives label_dblclick a method on which to set the label; both
// classes register it.
void *send_dblclick(void *)
{
    return nullptr;
}

void *send_assist(t_send *x, void *, kiv_atom_long m, kiv_atom_long, char *s)
{
    if (m == 1)
        objects_assist(s, "Message to Send to receive %s", x->name->name);
    return nullptr;
}

void *send_checkin(t_send *)
{
    return nullptr;
}

// One context-menu item, "Create receive %s" or "Create send %s".
void enumerate_one(const char *fmt, kiv_symbol *name, kiv_atom_long *count, kiv_symbol ***items)
{
    if (!count || !items)
        return;
    *count = 0;
    *items = static_cast<kiv_symbol **>(sysmem_newptr(sizeof(kiv_symbol *)));
    // The count is already 0 here and becomes 1 only once the item is filled in, so a failed
    // allocation reads as an empty menu. The array is not freed here; it passes to the caller.
    if (!*items)
        return;
    char text[512];
    snprintf_tr(text, sizeof text, fmt, name->name);
    (*items)[0] = gensym(text);
    *count = 1;
}

// Places a box of the given class and name 25 right of and below the
// object's box, in the coordinates the patcher's first view shows.
void create_partner(void *x, const char *cls, kiv_symbol *name)
{
    void *p = nullptr, *box = nullptr;
    if (object_obex_lookup(x, S("#P"), &p) != 0 || !p || object_obex_lookup(x, S("#B"), &box) != 0 || !box)
        return;
    void *view = jpatcher_get_firstview(p);
    if (!view)
        return;
    // The rectangle must come from the mode the view shows, since the new box is placed in those
    // coordinates. A box at 100, 40 gives 125, 65 for its partner, with width and height
    // unchanged.
    kiv_rect r{};
    if (patcherview_get_presentation(view))
        jbox_get_presentation_rect(box, &r);
    else
        jbox_get_patching_rect(box, &r);
    r.x += 25;
    r.y += 25;
    const std::string text = std::string(cls) + " " + name->name;
    // the view's "insertobj": atom count, atoms, rectangle
    kiv_atom av[3];
    atom_setsym(&av[0], S("newobj"));
    atom_setsym(&av[1], S("@text"));
    atom_setsym(&av[2], gensym(text.c_str()));
    if (zgetfn(view, S("insertobj")))
        object_method(view, S("insertobj"), reinterpret_cast<void *>(kiv_ptr_int(3)), av, &r);
}

void *send_enumerate(t_send *x, kiv_atom_long *count, kiv_symbol ***items)
{
    enumerate_one("Create receive %s", x->name, count, items);
    return nullptr;
}

void *send_itemchosen(t_send *x, kiv_atom_long)
{
    create_partner(x, "receive", x->name);
    return nullptr;
}

// ---- receive ----

void receive_unbind(t_receive *x)
{
    if (!x->binding)
        return;
    // The outlet leaves the relay before the reference is given up, with the same scheduler and
    // outlet that through_add was given.
    through_remove(x->binding, x->scheduler, x->out);
    through_release(x->binding);
    x->binding = nullptr;
    x->name = ksyms().empty;
}

bool receive_bind(t_receive *x, kiv_symbol *m)
{
    // The new relay is fetched before the old one is let go, so a failure keeps the present
    // binding and name. The name is set after receive_unbind because that clears it.
    kiv_through *t = through_get(m);
    if (!t)
        return false;
    receive_unbind(x);
    x->binding = t;
    x->name = m;
    through_add(t, x->scheduler, x->out);
    return true;
}

// The two unused parameters give it the form defer_low calls, so receive_set can run it directly
// or post it.
void receive_doset(t_receive *x, kiv_symbol *m, short, kiv_atom *)
{
    if (!m)
        m = ksyms().empty;
    // Setting the present name again must not take the outlet off the relay and add it anew.
    if (x->binding && m == x->name)
        return;
    if (m != ksyms().empty)
        receive_bind(x, m);
    else
        receive_unbind(x);
}

void *receive_set(t_receive *x, kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    // Anything but a symbol, such as "set" alone or "set 5", yields the empty symbol and so
    // unbinds.
    kiv_symbol *m = ac > 0 && av && av[0].type == KIV_A_SYM ? av[0].w.s : ksyms().empty;
    // Binding changes run on the main thread. Only the chosen symbol is posted, so the atoms need
    // not outlive this call.
    if (!systhread_ismainthread()) {
        defer_low(x, reinterpret_cast<kiv_deferfn>(receive_doset), m, 0, nullptr);
        return nullptr;
    }
    receive_doset(x, m, 0, nullptr);
    return nullptr;
}

// The receive's group: none (the main thread's) for the global scheduler.
kiv_scheduler *group_of(void *x)
{
    kiv_scheduler *s = scheduler_fromobject(x);
    return s == scheduler_getglobal() ? nullptr : s;
}

void *receive_new(kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    auto *x = static_cast<t_receive *>(object_alloc(g_receive_class));
    if (!x)
        return nullptr;
    kiv_symbol *name = ac > 0 && av && av[0].type == KIV_A_SYM ? av[0].w.s : ksyms().empty;
    x->name = ksyms().empty;
    x->scheduler = group_of(x);
    // Binding takes two steps here: the relay is fetched first, so a failure frees the object
    // before it has an outlet, and through_add waits until x->out exists.
    if (name != ksyms().empty) {
        x->binding = through_get(name);
        if (!x->binding) {
            freeobject(x);
            return nullptr;
        }
        x->name = name;
    } else {
        x->unnamed = 1;
        // the class has no inlet of its own: an unnamed receive adds one
        inlet_new(x, nullptr);
    }
    x->out = outlet_new(x, nullptr);
    if (x->binding)
        through_add(x->binding, x->scheduler, x->out);
    return x;
}

void receive_free(t_receive *x)
{
    receive_unbind(x);
}

void *receive_assist(t_receive *x, void *, kiv_atom_long m, kiv_atom_long, char *s)
{
    if (m == 1)
        objects_assist(s, "set Changes Receive Source (currently %s)",
                       x->binding ? x->name->name : "not assigned");
    else
        objects_assist(s, "Message Received from send %s", x->binding ? x->name->name : "");
    return nullptr;
}

// A receive without a name offers no item.
void *receive_enumerate(t_receive *x, kiv_atom_long *count, kiv_symbol ***items)
{
    if (!x->binding) {
        if (count)
            *count = 0;
        if (items)
            *items = nullptr;
        return nullptr;
    }
    enumerate_one("Create send %s", x->name, count, items);
    return nullptr;
}

void *receive_itemchosen(t_receive *x, kiv_atom_long)
{
    // Tested again because the receive may have lost its name since the menu was offered.
    if (x->binding)
        create_partner(x, "send", x->name);
    return nullptr;
}

void label_dblclick(kiv_class *c)
{
    // Finds the method object only if "dblclick" has been added, so the callers register that
    // method first.
    if (void *mo = class_getmethod_object(c, S("dblclick")))
        object_addattr_parse(mo, "label", S("symbol"), 0, "\"Show Others\"");
}

} // namespace

void send_initclass()
{
    if (g_send_class)
        return;
    kiv_class *c = class_new("send", kmeth(send_new), kmeth(send_free), sizeof(t_send), nullptr, KIV_A_SYM, 0);
    if (!c)
        return;
    class_obexoffset_set(c, kiv_int32(offsetof(t_send, obex)));
    class_addmethod(c, kmeth(send_bang), "bang", 0);
    class_addmethod(c, kmeth(send_int), "int", KIV_A_LONG, 0);
    class_addmethod(c, kmeth(send_float), "float", KIV_A_FLOAT, 0);
    // One method serves lists and other messages: the selector s is passed on as it came.
    class_addmethod(c, kmeth(send_anything), "list", KIV_A_GIMME, 0);
    class_addmethod(c, kmeth(send_anything), "anything", KIV_A_GIMME, 0);
    class_addmethod(c, kmeth(send_preset), "preset", 0);
    class_addmethod(c, kmeth(send_dblclick), "dblclick", KIV_A_CANT, 0);
    class_addmethod(c, kmeth(send_assist), "assist", KIV_A_CANT, 0);
    class_addmethod(c, kmeth(send_checkin), "checkin", KIV_A_CANT, 0);
    class_addmethod(c, kmeth(send_enumerate), "objectspecific_enumerate", KIV_A_CANT, 0);
    class_addmethod(c, kmeth(send_itemchosen), "objectspecific_itemchosen", KIV_A_CANT, 0);
    label_dblclick(c);
    g_send_class = c;
    if (class_register(ksyms().box, c) == 0)
        class_alias(c, S("s"));

    kiv_class *r =
        class_new("receive", kmeth(receive_new), kmeth(receive_free), sizeof(t_receive), nullptr, KIV_A_GIMME, 0);
    if (!r)
        return;
    r->c_noinlet = 1;
    class_obexoffset_set(r, kiv_int32(offsetof(t_receive, obex)));
    class_addmethod(r, kmeth(receive_set), "set", KIV_A_GIMME, 0);
    class_addmethod(r, kmeth(send_dblclick), "dblclick", KIV_A_CANT, 0);
    class_addmethod(r, kmeth(receive_assist), "assist", KIV_A_CANT, 0);
    class_addmethod(r, kmeth(receive_enumerate), "objectspecific_enumerate", KIV_A_CANT, 0);
    class_addmethod(r, kmeth(receive_itemchosen), "objectspecific_itemchosen", KIV_A_CANT, 0);
    label_dblclick(r);
    g_receive_class = r;
    if (class_register(ksyms().box, r) == 0)
        class_alias(r, S("r"));
}
