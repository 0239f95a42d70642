// The "print" box: every message it receives becomes one console line
// labelled with the box's name, optionally with the scheduler time and the
// time since the last line, and optionally shown in a bubble at the box. The
// class-init is last.
//
// Messages arrive in any thread. The bubble's text is handed to the main
// thread as an owned string exchanged under a small lock, and the queue
// element that shows it lives as long as the object.
#include <kiv/kiv_atom.h>
#include <kiv/kiv_atomtext.h>
#include <kiv/kiv_attr.h>
#include <kiv/kiv_class.h>
#include <kiv/kiv_console.h>
#include <kiv/kiv_dictobj.h>
#include <kiv/kiv_obex.h>
#include <kiv/kiv_patcher.h>
#include <kiv/kiv_popup.h>
#include <kiv/kiv_post.h>
#include <kiv/kiv_qelem.h>
#include <kiv/kiv_sched.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_sysmem.h>
#include <kiv/kiv_translation.h>

#include "kernel/builtin.h"
#include "objects/objects_classes.h"
#include "objects/objects_util.h"
#include "objects/print_seams.h"
#include "patcher/attr_table.h"

#include <cstring>
#include <mutex>
#include <new>
#include <string>

namespace {

// Formats incoming messages as text and posts them to the console. The message methods build a
// string, mostly with atoms_text or format_c, and pass it to print_line, which adds the times,
// posts the line and, when the bubble is on, leaves a copy in bubbletext and sets the queue
// element. print_showbubble later takes that copy and shows it. set_popup makes the bubble and its
// queue before it raises the popup flag, and print_free removes the queue before the things its
// task uses.
struct t_print {
    kiv_object ob;
    void *obex;
    // A symbol or a number, taken from the first argument; "print" when there is none.
    kiv_atom name;
    unsigned char popup;
    // Exists only while the popup attribute is on.
    kiv_popup *bubble;
    char *bubbletext;  // owned (sysmem); exchanged under the lock
    // Made when popup is first switched on and kept after it is switched off, so a null value
    // means it was never on.
    kiv_qelem *bubblequeue;
    unsigned char time;
    unsigned char deltatime;
    // The time of the last line that got a time prefix; lines posted with both time options off do
    // not update it.
    double lasttime;
    // 0 is regular, 1 low and 2 high, following the order of the attribute's enumvals.
    kiv_atom_long floatprecision;
    std::mutex *lock;  // guards bubbletext
};

kiv_class *g_class = nullptr;

kiv_symbol *S(const char *s)
{
    return gensym(s);
}

// Allocated with sysmem to match the sysmem_freeptr calls that release it. The size includes the
// terminator, and the result is null when memory runs out.
char *owned_copy(const std::string &s)
{
    auto *p = static_cast<char *>(sysmem_newptr(kiv_atom_long(s.size() + 1)));
    if (p)
        std::memcpy(p, s.c_str(), s.size() + 1);
    return p;
}

std::string format_c(const char *fmt, double v)
{
    char small[64];
    int n = kiv_snprintf_c(small, sizeof small, fmt, v);
    // A result that does not fit is formatted again at its full size. With "%.12f", 1e300 takes
    // 314 characters, so the second buffer has 315 bytes and the final resize drops the
    // terminator.
    if (n < int(sizeof small))
        return small;
    std::string big(size_t(n) + 1, '\0');
    kiv_snprintf_c(big.data(), big.size(), fmt, v);
    big.resize(size_t(n));
    return big;
}

kiv_atom_long gettext_flags(t_print *x)
{
    kiv_atom_long f = KIV_GETTEXT_SYM_RAW;
    // Uses the same precision steps as print_float, so a float inside a list follows the attribute
    // too.
    if (x->floatprecision == 2)
        f |= KIV_GETTEXT_FLOAT_12;
    else if (x->floatprecision == 1)
        f |= KIV_GETTEXT_FLOAT_2;
    return f;
}

// Posts one line, with the time prefix when asked, and hands the text to
// the bubble.
void print_line(t_print *x, const std::string &text)
{
    std::string line = text;
    if (x->time || x->deltatime) {
        // Read once, so the time shown, the difference and the stored lasttime all refer to the
        // same moment.
        const double now = sched_gettime_current();
        std::string prefix;
        // With lasttime at 1000 and now at 1250.5, the prefix is "1250.5 ms 250.5 ms - ".
        if (x->time && x->deltatime)
            prefix = format_c("%.1f ms ", now) + format_c("%.1f ms - ", now - x->lasttime);
        else if (x->time)
            prefix = format_c("%.1f ms - ", now);
        else
            prefix = format_c("%.1f ms - ", now - x->lasttime);
        // Must follow the prefix, which still needs the previous time.
        x->lasttime = now;
        line = prefix + text;
    }
    object_poststring(x, 0, 7, line.c_str());
    // The acquire load pairs with the release store in set_popup, so a thread that sees the
    // pointer also sees a finished queue element.
    kiv_qelem *q = __atomic_load_n(&x->bubblequeue, __ATOMIC_ACQUIRE);
    if (__atomic_load_n(&x->popup, __ATOMIC_RELAXED) && q) {
        // Copies the text without its time prefix, and before taking the lock, so that the lock
        // covers only the pointer exchange.
        char *copy = owned_copy(text);
        char *old = nullptr;
        {
            std::lock_guard<std::mutex> g(*x->lock);
            old = x->bubbletext;
            // A text that has not been shown yet is replaced, so a burst of messages shows only
            // the latest one.
            x->bubbletext = copy;
        }
        sysmem_freeptr(old);
        // Set after the exchange, so the task finds the new text when it runs.
        qelem_set(q);
    }
}

std::string atoms_text(t_print *x, kiv_atom_long ac, kiv_atom *av, kiv_atom_long limit)
{
    if (ac <= 0 || !av)
        return std::string();
    // A positive limit uses a fixed buffer of that many bytes; 0 lets atom_gettext allocate as
    // much as the text needs.
    if (limit > 0) {
        std::string buf(size_t(limit), '\0');
        char *p = buf.data();
        kiv_atom_long size = limit;
        if (atom_gettext(ac, av, &size, &p, gettext_flags(x)) != 0)
            return std::string();
        // Cuts the zero-filled buffer back to the text actually written.
        buf.resize(std::strlen(buf.c_str()));
        return buf;
    }
    char *text = nullptr;
    kiv_atom_long size = 0;
    if (atom_gettext(ac, av, &size, &text, gettext_flags(x)) != 0 || !text)
        return std::string();
    std::string s = text;
    // The buffer came from atom_gettext and is released here once its text has been copied.
    sysmem_freeptr(text);
    return s;
}

// ---- messages ----

void *print_bang(t_print *x)
{
    print_line(x, "bang");
    return nullptr;
}

void *print_int(t_print *x, kiv_atom_long n)
{
    // Ample room: the longest 64-bit value, with its sign, takes 20 characters.
    char buf[32];
    kiv_snprintf_c(buf, sizeof buf, "%lld", static_cast<long long>(n));
    print_line(x, buf);
    return nullptr;
}

void *print_float(t_print *x, double f)
{
    const char *fmt = x->floatprecision == 1 ? "%.2f" : x->floatprecision == 2 ? "%.12f" : "%f";
    print_line(x, format_c(fmt, f));
    return nullptr;
}

void *print_list(t_print *x, kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    // Lists go through the 2048-byte buffer, while print_anything passes 0 and has no such limit.
    print_line(x, atoms_text(x, ac, av, 2048));
    return nullptr;
}

void *print_anything(t_print *x, kiv_symbol *s, kiv_atom_long ac, kiv_atom *av)
{
    std::string text = s ? s->name : "";
    if (ac > 0)
        text += " " + atoms_text(x, ac, av, 0);
    print_line(x, text);
    return nullptr;
}

void *print_dictionary(t_print *x, kiv_symbol *name)
{
    // The reference taken here keeps the dictionary alive while it is posted, and the matching
    // release follows. An unknown name still prints the heading line.
    kiv_dictionary *d = name ? dictobj_findregistered_retain(name) : nullptr;
    print_line(x, std::string("dictionary ") + (name ? name->name : ""));
    if (d) {
        post_dictionary(x, d);
        dictobj_release(d);
    }
    return nullptr;
}

void *print_dblclick(t_print *)
{
    console_open();
    return nullptr;
}

void *print_assist(t_print *, void *, kiv_atom_long m, kiv_atom_long a, char *s)
{
    if (m == 1 && a == 0)
        objects_assist(s, "%s", symbol_tr(S(" Anything to be Printed in Kiv Window"))->name);
    return nullptr;
}

void *print_postname(t_print *x, kiv_symbol **result)
{
    if (!result)
        return nullptr;
    // The default name "print" is reported as the empty symbol, so a box without its own name can
    // be told apart.
    if (x->name.type == KIV_A_SYM) {
        *result = x->name.w.s == S("print") ? ksyms().empty : x->name.w.s;
        return nullptr;
    }
    // A numeric name is turned into text first, since the result has to be a symbol.
    char buf[64];
    char *p = buf;
    kiv_atom_long size = sizeof buf;
    *result = atom_gettext(1, &x->name, &size, &p, 0) == 0 ? gensym(buf) : ksyms().empty;
    return nullptr;
}

void *print_enumerate(t_print *, kiv_atom_long *count, kiv_symbol ***items)
{
    if (!count || !items)
        return nullptr;
    *items = static_cast<kiv_symbol **>(sysmem_newptr(sizeof(kiv_symbol *)));
    // When memory runs out the menu is reported as empty. On success the array passes to the
    // caller, and no pointer to it is kept here.
    if (!*items) {
        *count = 0;
        return nullptr;
    }
    (*items)[0] = symbol_tr(S("Show Output"));
    *count = 1;
    return nullptr;
}

void *first_view_of(t_print *x)
{
    void *p = nullptr;
    if (object_obex_lookup(x, S("#P"), &p) != 0 || !p || object_isnogood(p))
        return nullptr;
    return jpatcher_get_firstview(p);
}

void *print_itemchosen(t_print *x, kiv_symbol *)
{
    // The chosen item is not examined, as print_enumerate offers just one.
    void *view = first_view_of(x);
    if (!view)
        return nullptr;
    if (void *sidebar = object_method(view, S("keepopenkivsidebar")))
        print_sidebar_show_seam(sidebar, x);
    return nullptr;
}

// The bubble task (main thread): the latest text at the box.
void print_showbubble(t_print *x)
{
    void *box = nullptr;
    object_obex_lookup(x, S("#B"), &box);
    // Without a view the text stays in bubbletext, to be shown by a later run, replaced by a newer
    // line or released by print_free.
    void *view = first_view_of(x);
    if (!view)
        return;
    char *text = nullptr;
    {
        std::lock_guard<std::mutex> g(*x->lock);
        text = x->bubbletext;
        // Clearing the field under the lock makes this task the sole owner of the text, so it can
        // be shown and freed without holding the lock.
        x->bubbletext = nullptr;
    }
    popup_show(x->bubble, box, view, text ? text : "");
    sysmem_freeptr(text);
}

kiv_err set_popup(t_print *x, void *, kiv_atom_long ac, kiv_atom *av)
{
    // No argument counts as off, and any nonzero value is stored as 1.
    const unsigned char on = ac > 0 && av && atom_getlong(av) != 0;
    if (on == x->popup)
        return 0;
    if (on) {
        // The bubble and the queue are made before the flag is raised below, so a sender never
        // sees popup on ahead of them on this thread's path.
        if (!x->bubble)
            x->bubble = popup_new();
        // made once and kept until the object goes: a sender may hold it
        if (!x->bubblequeue)
            __atomic_store_n(&x->bubblequeue, qelem_new(x, reinterpret_cast<kiv_qelemfn>(print_showbubble)),
                             __ATOMIC_RELEASE);
    }
    __atomic_store_n(&x->popup, on, __ATOMIC_RELAXED);
    // Freed only after the flag is lowered. The queue element stays, because another thread may
    // already have loaded its pointer in print_line.
    if (!on && x->bubble) {
        popup_free(x->bubble);
        x->bubble = nullptr;
    }
    return 0;
}

void *print_new(kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    auto *x = static_cast<t_print *>(object_alloc(g_class));
    if (!x)
        return nullptr;
    // Made before the attributes are processed, since a popup attribute among the arguments can
    // already create the queue whose task takes this lock.
    x->lock = new (std::nothrow) std::mutex;
    if (!x->lock) {
        freeobject(x);
        return nullptr;
    }
    // Counts the arguments ahead of the first attribute. A box that starts with an attribute gets
    // 0 and keeps the default name.
    const short n = ac > 0 && av ? attr_args_offset(short(ac > 32767 ? 32767 : ac), av) : 0;
    if (n >= 1)
        x->name = av[0];
    else
        atom_setsym(&x->name, S("print"));
    if (ac > 0 && av)
        attr_args_process(x, short(ac > 32767 ? 32767 : ac), av);
    return x;
}

void print_free(t_print *x)
{
    // The queue element goes first, because its task uses the bubble, the text and the lock that
    // are released below.
    if (x->bubblequeue)
        qelem_free(x->bubblequeue);
    x->bubblequeue = nullptr;
    if (x->bubble)
        popup_free(x->bubble);
    x->bubble = nullptr;
    sysmem_freeptr(x->bubbletext);
    x->bubbletext = nullptr;
    delete x->lock;
    x->lock = nullptr;
}

} // namespace

void print_initclass()
{
    if (g_class)
        return;
    kiv_class *c = class_new("print", kmeth(print_new), kmeth(print_free), sizeof(t_print), nullptr, KIV_A_GIMME, 0);
    if (!c)
        return;
    class_obexoffset_set(c, kiv_int32(offsetof(t_print, obex)));
    class_addmethod(c, kmeth(print_bang), "bang", 0);
    class_addmethod(c, kmeth(print_int), "int", KIV_A_LONG, 0);
    class_addmethod(c, kmeth(print_float), "float", KIV_A_FLOAT, 0);
    class_addmethod(c, kmeth(print_list), "list", KIV_A_GIMME, 0);
    class_addmethod(c, kmeth(print_anything), "anything", KIV_A_GIMME, 0);
    class_addmethod(c, kmeth(print_dictionary), "dictionary", KIV_A_SYM, 0);
    class_addmethod(c, kmeth(print_dblclick), "dblclick", KIV_A_CANT, 0);
    class_addmethod(c, kmeth(print_assist), "assist", KIV_A_CANT, 0);
    class_addmethod(c, kmeth(print_postname), "postname", KIV_A_CANT, 0);
    class_addmethod(c, kmeth(print_enumerate), "objectspecific_enumerate", KIV_A_CANT, 0);
    class_addmethod(c, kmeth(print_itemchosen), "objectspecific_itemchosen", KIV_A_CANT, 0);

    using Def = kiv::attrs::AttrDef<t_print>;
    // Only popup has its own setter, as switching it has to create or free the bubble; the other
    // three are plain values that print_line and the formatting code read when a message arrives.
    const Def attrs[] = {
        {.name = "popup", .type = "char", .offset = offsetof(t_print, popup), .set = set_popup,
         .label = "Popup When Message Received", .category = "Behavior", .style = "onoff", .basic = true,
         .deflt = "0"},
        {.name = "time", .type = "char", .offset = offsetof(t_print, time), .label = "Print Message Time",
         .category = "Behavior", .style = "onoff", .basic = true, .deflt = "0"},
        {.name = "deltatime", .type = "char", .offset = offsetof(t_print, deltatime),
         .label = "Print Time Between Messages", .category = "Behavior", .style = "onoff", .basic = true,
         .deflt = "0"},
        {.name = "floatprecision", .type = "atom_long", .offset = offsetof(t_print, floatprecision),
         .label = "Float Precision", .category = "Behavior", .style = "enumindex", .basic = true,
         .enumvals = "regular low high", .deflt = "0"},
    };
    for (const Def &d : attrs) {
        // An attribute that cannot be made is left out, and the class is still registered with the
        // others.
        if (void *a = kiv::attrs::make_attr(d)) {
            class_addattr(c, a);
            kiv::attrs::add_marks(c, d.name, d.type, d.marks());
        }
    }
    // Set before registering, since print_new allocates from it; it also makes a second call
    // return at once.
    g_class = c;
    class_register(ksyms().box, c);
}
