// The "thispatcher" box: messages to the patcher that holds it, always run on
// the main thread; its lines in the legacy text form; bringing a tab to the
// front. The class-init is last.
//
// A message that frees objects under their own call ("dispose", or
// scripting that deletes a box whose object is on this thread's message
// stack) always waits for the main thread's queue.
#include <kiv/kiv_atom.h>
#include <kiv/kiv_attr.h>
#include <kiv/kiv_binbuf.h>
#include <kiv/kiv_class.h>
#include <kiv/kiv_defer.h>
#include <kiv/kiv_msgstack.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_outlet.h>
#include <kiv/kiv_patcher.h>
#include <kiv/kiv_symbol.h>

#include "kernel/builtin.h"
#include "objects/objects_classes.h"
#include "objects/objects_util.h"

namespace {

struct t_thispatcher {
    kiv_object ob;
    void *patcher;
    void *info;  // left outlet: window information
    void *path;  // right outlet: the path name
    unsigned char savewindow;
};

kiv_class *g_class = nullptr;

// The outlets of the thispatcher whose message runs now (main thread).
void *g_out = nullptr;
void *g_out2 = nullptr;

kiv_symbol *S(const char *s)
{
    return gensym(s);
}

kiv_symbol *sharp_q()
{
    static kiv_symbol *const q = gensym("#Q");
    return q;
}

void *tp_end(t_thispatcher *)
{
    sharp_q()->thing = nullptr;
    return nullptr;
}

void *tp_savewindow(t_thispatcher *x, kiv_atom_long n)
{
    x->savewindow = n != 0;
    return nullptr;
}

void forward(t_thispatcher *x, kiv_symbol *s, short ac, kiv_atom *av)
{
    void *p = x->patcher;
    if (!p || object_isnogood(p))
        return;
    if (s == S("bgcolor"))
        s = S("locked_bgcolor");
    g_out = x->info;
    g_out2 = x->path;
    if (zgetfn(p, s) || object_attr_get(p, s))
        object_method_typed(p, s, ac, av, nullptr);
    g_out = nullptr;
    g_out2 = nullptr;
}

// Scripting that deletes a box whose object is being called on this thread.
bool deletes_a_caller(t_thispatcher *x, kiv_symbol *s, kiv_atom_long ac, kiv_atom *av)
{
    if (s != S("script") || ac < 2 || !av || atom_getsym(av) != S("delete") || av[1].type != KIV_A_SYM)
        return false;
    void *box = x->patcher ? jpatcher_getboxbyvarname(x->patcher, av[1].w.s) : nullptr;
    if (!box)
        return false;
    void *o = jbox_get_object(box);
    // this object is being called whatever the stack records
    return o == &x->ob || msg_stack_hasobject(box) || (o && msg_stack_hasobject(o));
}

void *tp_anything(t_thispatcher *x, kiv_symbol *s, kiv_atom_long ac, kiv_atom *av)
{
    const bool later = s == S("replace") || s == S("patcher") || s == S("wclose") ||
                       (s == S("window") && sharp_q()->thing != &x->ob) || s == S("dispose") ||
                       deletes_a_caller(x, s, ac, av);
    const short n = short(ac > 32767 ? 32767 : ac < 0 ? 0 : ac);
    auto fn = reinterpret_cast<kiv_deferfn>(forward);
    if (later)
        defer_low(x, fn, s, n, av);
    else
        defer_medium(x, fn, s, n, av);
    return nullptr;
}

void *tp_save(t_thispatcher *x, kiv_binbuf *b)
{
    if (!b)
        return nullptr;
    binbuf_vinsert(b, "ss", S("#N"), S("thispatcher"));
    if (x->savewindow) {
        if (x->patcher && !object_isnogood(x->patcher))
            object_method(x->patcher, S("savewindow"), b, sharp_q());
        binbuf_vinsert(b, "ssl", sharp_q(), S("savewindow"), kiv_atom_long(1));
    }
    binbuf_vinsert(b, "ss", sharp_q(), S("end"));
    return nullptr;
}

void *tp_assist(t_thispatcher *, void *, kiv_atom_long m, kiv_atom_long a, char *s)
{
    if (m == 1)
        objects_assist(s, " Messages (write,dispose,etc.) to Send to Patcher");
    else if (a == 0)
        objects_assist(s, " Output From window info Messages");
    else
        objects_assist(s, " Pathname If patcher Is a File");
    return nullptr;
}

void *tp_setactivetab(t_thispatcher *x, kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    if (ac < 1 || !av || !x->patcher)
        return nullptr;
    void *top = jpatcher_get_toppatcher(x->patcher);
    if (!top)
        return nullptr;
    void *tab = nullptr;
    if (av[0].type == KIV_A_LONG)
        tab = object_method(top, S("gettabpatcherbyindex"), reinterpret_cast<void *>(intptr_t(av[0].w.l)));
    else if (av[0].type == KIV_A_SYM)
        tab = object_method(top, S("gettabpatcherbyname"), av[0].w.s);
    else
        return nullptr;
    if (!tab || object_isnogood(tab) || object_classname(tab) != S("jpatcher"))
        return nullptr;
    if (void *view = jpatcher_get_firstview(tab))
        object_method(view, S("showtab"));
    return nullptr;
}

} // namespace

void *thispatcher_new()
{
    thispatcher_initclass();
    auto *x = static_cast<t_thispatcher *>(object_alloc(g_class));
    if (!x)
        return nullptr;
    kiv_object *p = S("#P")->thing;
    x->patcher = p && !object_isnogood(p) ? p : nullptr;
    x->path = outlet_new(x, nullptr);
    x->info = outlet_new(x, nullptr);
    sharp_q()->thing = &x->ob;
    return x;
}

// "#Q" must not name a freed object (a document read later sends to it).
void thispatcher_free(t_thispatcher *x)
{
    if (sharp_q()->thing == &x->ob)
        sharp_q()->thing = nullptr;
}

void thispatcher_initclass()
{
    if (g_class)
        return;
    kiv_class *c = class_new("thispatcher", kmeth(thispatcher_new), kmeth(thispatcher_free),
                             sizeof(t_thispatcher), nullptr, 0);
    if (!c)
        return;
    class_addmethod(c, kmeth(tp_end), "end", 0);
    class_addmethod(c, kmeth(tp_savewindow), "savewindow", KIV_A_LONG, 0);
    class_addmethod(c, kmeth(tp_anything), "anything", KIV_A_GIMME, 0);
    class_addmethod(c, kmeth(tp_save), "save", KIV_A_CANT, 0);
    class_addmethod(c, kmeth(tp_assist), "assist", KIV_A_CANT, 0);
    class_addmethod(c, kmeth(tp_setactivetab), "setactivetab", KIV_A_GIMME, 0);
    // the patcher's methods answer through these while a message runs
    S("g_thispatcher_out")->thing = reinterpret_cast<kiv_object *>(&g_out);
    S("g_thispatcher_out2")->thing = reinterpret_cast<kiv_object *>(&g_out2);
    g_class = c;
    class_register(ksyms().box, c);
}
