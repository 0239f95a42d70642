// The application receiver bound to "kiv". Kernel modules answer its
// messages; this file holds the object and the table of its messages. The
// application shell keeps it and adds its own messages here.
#include "app/app_receiver.h"

#include <kiv/kiv_path.h>
#include <kiv/kiv_atom.h>
#include <kiv/kiv_boxcolor.h>
#include <kiv/kiv_class.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_defer.h>
#include <kiv/kiv_sched.h>
#include <kiv/kiv_style.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_systhread.h>

#include "boxes/newobj.h"
#include "kernel/boxcolor_internal.h"
#include "kernel/finder_internal.h"
#include "kernel/fontnum_internal.h"
#include "kernel/membench_internal.h"

#include <mutex>

namespace {

// Receives the messages sent to the symbol "kiv" and hands each to the kernel function that does
// the work. app_receiver_init runs once: it prepares the font tables, builds the class with its
// message table, then allocates the single receiver and binds it to the symbol. The methods keep
// no state in the object. The two default-style messages are sent again from the main thread when
// they arrive on another.
struct Receiver {
    kiv_object ob;
};

kiv_class *g_class = nullptr;
Receiver *g_receiver = nullptr;
std::once_flag g_once;

bool whole(const kiv_atom &a)
{
    // Despite the name, floats pass too; the test only keeps symbols and other non-numbers away
    // from atom_getlong.
    return a.type == KIV_A_LONG || a.type == KIV_A_FLOAT;
}

// "boxcolor" index red green blue [save]
void *m_boxcolor(Receiver *, kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    if (ac < 4 || !av)
        return nullptr;
    // One non-number among the first four drops the whole message, so a colour is never set from
    // part of its values.
    for (int i = 0; i < 4; i++)
        if (!whole(av[i]))
            return nullptr;
    // The fifth value is optional, and a non-number there counts as 0: "boxcolor 3 255 0 0" passes
    // save as 0, "boxcolor 3 255 0 0 1" passes 1. Further values are ignored.
    const kiv_atom_long save = ac > 4 && whole(av[4]) ? atom_getlong(&av[4]) : 0;
    boxcolor_message(atom_getlong(&av[0]), atom_getlong(&av[1]), atom_getlong(&av[2]), atom_getlong(&av[3]), save);
    return nullptr;
}

void *m_oblist(Receiver *x, kiv_symbol *category, kiv_symbol *classname, kiv_symbol *third)
{
    finder_oblist(x, category, classname, third);
    return nullptr;
}

void *m_findertest(Receiver *x)
{
    finder_test(x);
    return nullptr;
}

void *m_fontinfo(Receiver *x, kiv_atom_long number, kiv_symbol *name)
{
    fontinfo_add(x, number, name);
    return nullptr;
}

void *m_fontmap(Receiver *, kiv_symbol *from, kiv_symbol *to)
{
    // The last argument tells the two kinds of map apart: 0 here, 1 from m_genericfontmap. The two
    // saved-map methods below follow the same convention with fontmap_addsaved.
    fontmap_set(from, to, 0);
    return nullptr;
}

void *m_genericfontmap(Receiver *, kiv_symbol *from, kiv_symbol *to)
{
    fontmap_set(from, to, 1);
    return nullptr;
}

void *m_savefontmap(Receiver *, kiv_symbol *from, kiv_symbol *to)
{
    fontmap_addsaved(from, to, 0);
    return nullptr;
}

void *m_genericsavefontmap(Receiver *, kiv_symbol *from, kiv_symbol *to)
{
    fontmap_addsaved(from, to, 1);
    return nullptr;
}

// "definesubstitution" name text...: the object box's substitution table.
void *m_definesubstitution(Receiver *, kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    // Count and atoms go on unchecked, an empty message included, so their checking is left to the
    // callee.
    newobj_definesubstitution(ac, av);
    return nullptr;
}

// "newobj_border": accepted, without effect on object boxes.
void *m_newobj_border(Receiver *, kiv_symbol *, kiv_atom_long, kiv_atom *)
{
    return nullptr;
}

// Serves both "fontinfomake" and "fontinfomakecode": the messages are accepted with their symbol
// and have no effect.
void *m_ignore_symbol(Receiver *, kiv_symbol *)
{
    return nullptr;
}

void *m_membench(Receiver *x)
{
    membench_start(x);
    return nullptr;
}

void *m_dialogsuppress(Receiver *x, kiv_atom_long v)
{
    testing_dialogsuppress(x, v);
    return nullptr;
}

void *m_settranslation(Receiver *x, kiv_symbol *language)
{
    settranslation_set(x, language);
    return nullptr;
}

void *m_mempagetest(Receiver *x)
{
    mempagetest(x);
    return nullptr;
}

void *m_mempagealign(Receiver *x, kiv_atom_long n)
{
    mempagealign(x, n);
    return nullptr;
}

void *m_showstylemap(Receiver *x, kiv_atom_long n)
{
    showstylemap(x, n);
    return nullptr;
}

void *m_takedump(Receiver *)
{
    sched_takedump();
    return nullptr;
}

void *m_editmenustatus(Receiver *x)
{
    editmenustatus(x);
    return nullptr;
}

// ---- the default style ("resetdefaultstyle", "setdefaultstylecolor") ----
// Both write the default style, which changes on the main thread only: from
// another thread they queue themselves there.

void style_message_later(void *x, kiv_symbol *s, short ac, kiv_atom *av)
{
    // Sends the message again by its own name, so the same method runs a second time. Now on the
    // main thread, style_message_queued answers false and the method does its work.
    typedmess(x, s, ac, av);
}

// True means the message has been queued and the caller must do nothing more; false means the
// caller is on the main thread and goes on itself.
bool style_message_queued(Receiver *x, kiv_symbol *s, kiv_atom_long ac, kiv_atom *av)
{
    if (systhread_ismainthread())
        return false;
    // The queue takes the count as a short. Clipping keeps 40000 atoms at 32767, where a plain
    // cast would wrap to -25536; atoms past the limit are dropped.
    defer_low(x, style_message_later, s, short(ac > 32767 ? 32767 : ac), av);
    return true;
}

void *m_resetdefaultstyle(Receiver *x, kiv_symbol *s, kiv_atom_long ac, kiv_atom *av)
{
    if (!style_message_queued(x, s, ac, av))
        style_default_reset();
    return nullptr;
}

// "setdefaultstylecolor" attribute values...
void *m_setdefaultstylecolor(Receiver *x, kiv_symbol *s, kiv_atom_long ac, kiv_atom *av)
{
    // style_message_queued has to stay last in this test: it queues as a side effect, and the
    // checks before it keep a malformed message out of the queue.
    if (ac < 1 || !av || atom_gettype(av) != KIV_A_SYM || style_message_queued(x, s, ac, av))
        return nullptr;
    // The first atom names the attribute and the rest are its values: a name followed by four
    // numbers arrives with ac 5 and passes 4 atoms. A name alone passes a count of 0.
    style_default_setcolor(atom_getsym(av), ac - 1, av + 1);
    return nullptr;
}

void add_style_messages(kiv_class *c)
{
    class_addmethod(c, reinterpret_cast<kiv_method>(m_resetdefaultstyle), "resetdefaultstyle", KIV_A_GIMME, 0);
    class_addmethod(c, reinterpret_cast<kiv_method>(m_setdefaultstylecolor), "setdefaultstylecolor", KIV_A_GIMME,
                    0);
}

// ---- end of the default style's messages ----

template <class F>
kiv_method meth(F f)
{
    // The cast discards the parameter list, so the compiler cannot check it. The type codes given
    // to class_addmethod must match the function's parameters in number, order and kind.
    return reinterpret_cast<kiv_method>(f);
}

void app_receiver_initclass();

} // namespace

extern "C" KIV_EXPORT kiv_err app_receiver_init(void)
{
    // Callers arriving at the same time wait for the first to finish. A failed set-up is not tried
    // again: later calls return the same error.
    std::call_once(g_once, [] {
        // Both font tables are set up before the symbol is bound, so a "fontmap" or "fontinfo"
        // message cannot reach them too early.
        fontinfo_init();
        fontmap_init();
        app_receiver_initclass();
        if (!g_class)
            return;
        // Allocated directly from the class pointer, since the class has no registered name to
        // create it by. The class has no constructor either, so any field added to Receiver needs
        // its starting value set here.
        g_receiver = static_cast<Receiver *>(object_alloc(g_class));
        if (g_receiver)
            gensym("kiv")->thing = &g_receiver->ob;
    });
    return g_receiver ? KIV_ERR_NONE : KIV_ERR_GENERIC;
}

extern "C" KIV_EXPORT void *app_receiver_get(void)
{
    return g_receiver;
}

namespace {

// The receiver's class: not registered, there is one instance.
void app_receiver_initclass()
{
    kiv_class *c = class_new("kivapp", nullptr, nullptr, sizeof(Receiver), nullptr, 0);
    if (!c)
        return;
    // Short names for the type codes in the table below. Each list of codes ends with 0, which
    // class_addmethod needs to find its end; KIV_A_GIMME methods take symbol, count and atoms
    // instead of fixed parameters.
    const char S = KIV_A_SYM, L = KIV_A_LONG;
    class_addmethod(c, meth(m_boxcolor), "boxcolor", KIV_A_GIMME, 0);
    // Two symbols are required and the third is optional, matching the three symbol parameters of
    // m_oblist.
    class_addmethod(c, meth(m_oblist), "oblist", S, S, KIV_A_OPTSYM, 0);
    class_addmethod(c, meth(m_findertest), "findertest", 0);
    class_addmethod(c, meth(m_fontinfo), "fontinfo", L, S, 0);
    class_addmethod(c, meth(m_fontmap), "fontmap", S, S, 0);
    class_addmethod(c, meth(m_genericfontmap), "genericfontmap", S, S, 0);
    class_addmethod(c, meth(m_savefontmap), "savefontmap", S, S, 0);
    class_addmethod(c, meth(m_genericsavefontmap), "genericsavefontmap", S, S, 0);
    class_addmethod(c, meth(m_ignore_symbol), "fontinfomake", S, 0);
    class_addmethod(c, meth(m_ignore_symbol), "fontinfomakecode", S, 0);
    class_addmethod(c, meth(m_membench), "membench", 0);
    class_addmethod(c, meth(m_dialogsuppress), "testing_dialogsuppress", KIV_A_OPTLONG, 0);
    class_addmethod(c, meth(m_settranslation), "settranslation", KIV_A_OPTSYM, 0);
    class_addmethod(c, meth(m_mempagetest), "mempagetest", 0);
    class_addmethod(c, meth(m_mempagealign), "mempagealign", KIV_A_OPTLONG, 0);
    class_addmethod(c, meth(m_showstylemap), "showstylemap", L, 0);
    class_addmethod(c, meth(m_editmenustatus), "editmenustatus", 0);
    class_addmethod(c, meth(m_takedump), "takedump", 0);
    class_addmethod(c, meth(m_definesubstitution), "definesubstitution", KIV_A_GIMME, 0);
    class_addmethod(c, meth(m_newobj_border), "newobj_border", KIV_A_GIMME, 0);
    path_receiver_addmethods(c);
    add_style_messages(c);
    // Set last, when the table is complete. If class_new failed it stays null, and
    // app_receiver_init then creates no receiver.
    g_class = c;
}

} // namespace
