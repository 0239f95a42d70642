// The "window" messages a patch sends its window through "thispatcher":
// queued style flags and a pending rectangle applied by "exec" with one
// rebuild, the size limits, the replies, and "savewindow".
#include "ui/windows/KivTopLevelWindow.h"
#include "ui/windows/jwind_internal.h"

#include "kernel/builtin.h"

#include <kiv/kiv_attr.h>
#include <kiv/kiv_binbuf.h>
#include <kiv/kiv_class.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_outlet.h>
#include <kiv/kiv_post.h>
#include <kiv/kiv_symbol.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace kiv::windows {

namespace {

// Implements the words that follow "window" in a message. m_window turns the first word into a
// "jw_" selector and sends the remaining arguments to that method of the same object. Style words
// and rectangles are only stored in the t_jwind. jw_exec later writes the rectangle to the patcher
// view and turns the words into window attributes. Size limits skip the queue and act at once, and
// the get words answer straight away through the outlet. m_savewindow writes the state back as the
// same messages, ending in "exec", so replaying them rebuilds the window.
kiv_symbol *S(const char *s)
{
    return gensym(s);
}

bool is_number(const kiv_atom &a)
{
    return a.type == KIV_A_LONG || a.type == KIV_A_FLOAT;
}

// Words beyond kPendingFlags are dropped silently. Order is kept, because jw_exec applies the
// words first to last and a later word overrides an earlier one: "title" then "notitle" leaves the
// title bar off.
void queue(t_jwind *x, kiv_symbol *s)
{
    if (x->pendingflagcount < kPendingFlags)
        x->pendingflags[x->pendingflagcount++] = s;
}

// The outlet of the "thispatcher" now handing a message on, or null.
void *reply_outlet()
{
    // The symbol's thing holds the address of a variable that in turn holds the outlet, hence the
    // two steps. An unset thing and an empty variable both give null, and reply() then sends
    // nothing.
    auto **slot = reinterpret_cast<void **>(S("g_thispatcher_out")->thing);
    return slot ? *slot : nullptr;
}

void reply(kiv_atom_long ac, kiv_atom *av)
{
    if (void *out = reply_outlet())
        outlet_anything(out, S("window"), short(ac), av);
}

// The window's minimum width or height: 50 unless constrained.
int minimum(t_jwind *x, int which)
{
    return x->minsize[which];
}

void *jw_flags(t_jwind *x, kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    for (kiv_atom_long i = 0; i < ac && av; i++) {
        // The first argument that is not a symbol ends the scan, but words already read stay
        // queued: "flags grow 5 close" queues only "grow".
        if (av[i].type != KIV_A_SYM)
            break;
        queue(x, av[i].w.s);
    }
    return nullptr;
}

void *jw_title(t_jwind *x, kiv_symbol *, kiv_atom_long, kiv_atom *)
{
    queue(x, S("title"));
    return nullptr;
}

void *jw_notitle(t_jwind *x, kiv_symbol *, kiv_atom_long, kiv_atom *)
{
    queue(x, S("notitle"));
    return nullptr;
}

void *jw_zoom(t_jwind *x, kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    // A missing argument counts as 0 and queues "restore". The "zoom" style word is something
    // else: it switches the haszoom attribute, not the zoomed state.
    queue(x, S(ac >= 1 && av && atom_getlong(av) != 0 ? "maximize" : "restore"));
    return nullptr;
}

void *jw_menu(t_jwind *x, kiv_symbol *, kiv_atom_long, kiv_atom *)
{
    queue(x, S("menu"));
    return nullptr;
}

void *jw_nomenu(t_jwind *x, kiv_symbol *, kiv_atom_long, kiv_atom *)
{
    queue(x, S("nomenu"));
    return nullptr;
}

// "size" and "windowrect": l t r b. A reversed edge would give a negative
// width or height: it is raised to the window's minimum.
void pending_rect(t_jwind *x, kiv_atom_long ac, kiv_atom *av, char kind)
{
    // Anything but four numbers leaves an earlier pending rectangle untouched, since nothing has
    // been written yet.
    if (ac != 4 || !av || !std::all_of(av, av + 4, is_number))
        return;
    // Edges become a width and height here because the attributes set by jw_exec take x, y, width,
    // height. For example 100 100 500 400 is stored as 100 100 400 300. With a right edge of 50
    // the width would be -50, so minsize[0] is stored instead. A width of exactly 0 is kept.
    const kiv_atom_long w = atom_getlong(av + 2) - atom_getlong(av);
    const kiv_atom_long h = atom_getlong(av + 3) - atom_getlong(av + 1);
    x->pendingrect[0] = av[0];
    x->pendingrect[1] = av[1];
    atom_setlong(&x->pendingrect[2], w < 0 ? minimum(x, 0) : w);
    atom_setlong(&x->pendingrect[3], h < 0 ? minimum(x, 1) : h);
    // The kind is set last and marks the rectangle as valid: 1 goes to "rect", 2 to "windowrect".
    // A second message before "exec" replaces the first, whichever kind it was.
    x->pendingrectkind = kind;
}

void *jw_size(t_jwind *x, kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    pending_rect(x, ac, av, 1);
    return nullptr;
}

void *jw_windowrect(t_jwind *x, kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    pending_rect(x, ac, av, 2);
    return nullptr;
}

// The four limits from up to four arguments.
void clamp_limits(kiv_atom_long ac, kiv_atom *av, int *l)
{
    l[0] = l[1] = kMinContent;
    l[2] = l[3] = kMaxContent;
    auto arg = [&](int i) { return std::clamp<kiv_atom_long>(atom_getlong(av + i), -kMaxContent, 2 * kMaxContent); };
    if (!av)
        ac = 0;
    if (ac > 0)
        l[0] = int(std::clamp<kiv_atom_long>(arg(0), kMinContent, kMaxContent));
    if (ac > 1)
        l[1] = int(std::clamp<kiv_atom_long>(arg(1), kMinContent, kMaxContent));
    // The minimums must be settled before this point, as each maximum is raised to at least its
    // minimum. If all values are within the allowed range, 300 200 100 500 gives 300 200 300 500.
    if (ac > 2)
        l[2] = int(std::max<kiv_atom_long>(std::min<kiv_atom_long>(arg(2), kMaxContent), l[0]));
    if (ac > 3)
        l[3] = int(std::max<kiv_atom_long>(std::min<kiv_atom_long>(arg(3), kMaxContent), l[1]));
}

void *jw_constrain(t_jwind *x, kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    int l[4];
    clamp_limits(ac, av, l);
    jwind_setlimits(x, l);
    x->minsize[0] = l[0];
    x->minsize[1] = l[1];
    // All zeros means no content constraint is in force. m_savewindow tests this to decide between
    // writing "constraincontent" and "constrain", so the two words must not both leave their mark.
    std::fill(x->contentconstraint, x->contentconstraint + 4, 0);
    return nullptr;
}

void *jw_constraincontent(t_jwind *x, kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    int l[4];
    clamp_limits(ac, av, l);
    // The limits are kept here without the window frame, so the saved numbers do not depend on the
    // frame of the machine they were saved on.
    std::copy(l, l + 4, x->contentconstraint);
    x->minsize[0] = l[0];
    x->minsize[1] = l[1];
    int fw = 0, fh = 0;
    // The limits handed to the window include its frame, so the frame is added when the peer can
    // report one. A minimum content width of 200 with 8 pixels of frame on each side becomes 216.
    // With no window, peer or frame size, the content limits are used as they are.
    if (juce::ComponentPeer *peer = x->topwindow ? x->topwindow->getPeer() : nullptr)
        if (auto f = peer->getFrameSizeIfPresent()) {
            fw = f->getLeftAndRight();
            fh = f->getTopAndBottom();
        }
    int w[4] = {std::max(0, l[0] + fw), std::max(0, l[1] + fh), 0, 0};
    w[2] = std::max(l[2] + fw, w[0]);
    w[3] = std::max(l[3] + fh, w[1]);
    jwind_setlimits(x, w);
    return nullptr;
}

// A leading "no" is stripped and turns the value to 0, so "nogrow" sets the same attributes as
// "grow". A null symbol becomes an empty string, which matches no branch, and unknown words are
// ignored in the same way.
void apply_flag(t_jwind *x, kiv_symbol *s)
{
    const std::string f = s && s->name ? s->name : "";
    const bool no = f.rfind("no", 0) == 0;
    const std::string base = no ? f.substr(2) : f;
    const long v = no ? 0 : 1;
    if (base == "grow") {
        for (const char *a : {"hasgrow", "hashorizscroll", "hasvertscroll"})
            jwind_setlong(x, a, v);
    } else if (base == "float") {
        jwind_setlong(x, "floating", v);
    } else if (base == "title") {
        jwind_setlong(x, "hastitlebar", v);
    } else if (base == "zoom") {
        jwind_setlong(x, "haszoom", v);
    } else if (base == "close") {
        jwind_setlong(x, "hasclose", v);
    } else if (base == "minimize") {
        jwind_setlong(x, "hasminimize", v);
    } else if (base == "hud") {
        jwind_setlong(x, "ishud", v);
    } else if (base == "menu") {
        jwind_setlong(x, "hasmenu", v);
    } else if (f == "maximize" || f == "restore") {
        // This branch compares the whole word, not the stripped one, so "nomaximize" has no
        // effect.
        jwind_setlong(x, "zoomed", f == "maximize" ? 1 : 0);
    }
}

// The rectangle goes to the patcher view first, then the flags are applied in one batch. Both
// stores are emptied afterwards, so a second "exec" with nothing new queued changes no attribute.
void *jw_exec(t_jwind *x, kiv_symbol *, kiv_atom_long, kiv_atom *)
{
    if (x->pendingrectkind == 1 || x->pendingrectkind == 2) {
        if (jwind_assoc_live(x))
            object_attr_setvalueof(x->assoc, S(x->pendingrectkind == 1 ? "rect" : "windowrect"), 4,
                                   x->pendingrect);
        // Cleared even when the patcher view is gone, so a stale rectangle is not applied by a
        // later "exec".
        x->pendingrectkind = 0;
    }
    jwind_begin_batch(x);
    for (kiv_int32 i = 0; i < x->pendingflagcount; i++)
        apply_flag(x, x->pendingflags[i]);
    jwind_end_batch(x);
    x->pendingflagcount = 0;
    return nullptr;
}

// The bit values tie this function to jw_getflags and jw_gettitle, which test them, so change both
// sides together. Resizability is asked of the live window, while the other bits come from fields
// of x.
int style_bits(t_jwind *x)
{
    int bits = 0;
    if (!x->notitle)
        bits |= 8;
    if (x->topwindow && x->topwindow->isResizable())
        bits |= 16;
    if (x->minimisable)
        bits |= 32;
    if (x->zoom)
        bits |= 64;
    if (x->closable)
        bits |= 128;
    if (x->floating)
        bits |= 0x800;
    return bits;
}

void *jw_getflags(t_jwind *x, kiv_symbol *, kiv_atom_long, kiv_atom *)
{
    if (!x->topwindow)
        return nullptr;
    const int b = style_bits(x);
    // The reply has a fixed length and order, with the "no" form for each style that is off. A
    // window that can only be resized and closed answers "window flags grow close nozoom nofloat
    // nominimize".
    kiv_atom a[6];
    atom_setsym(a, S("flags"));
    atom_setsym(a + 1, S(b & 16 ? "grow" : "nogrow"));
    atom_setsym(a + 2, S(b & 128 ? "close" : "noclose"));
    atom_setsym(a + 3, S(b & 64 ? "zoom" : "nozoom"));
    atom_setsym(a + 4, S(b & 0x800 ? "float" : "nofloat"));
    atom_setsym(a + 5, S(b & 32 ? "minimize" : "nominimize"));
    reply(6, a);
    return nullptr;
}

void *jw_gettitle(t_jwind *x, kiv_symbol *, kiv_atom_long, kiv_atom *)
{
    if (!x->topwindow)
        return nullptr;
    kiv_atom a;
    atom_setsym(&a, S(style_bits(x) & 8 ? "title" : "notitle"));
    reply(1, &a);
    return nullptr;
}

// x, y, width, height of an assoc attribute as l, t, r, b.
bool ltrb(t_jwind *x, const char *name, kiv_atom_long *out)
{
    double r[4];
    if (!jwind_assoc_live(x) || !object_attr_get(x->assoc, S(name)) ||
        object_attr_getdouble_array(x->assoc, S(name), 4, r) != 4)
        return false;
    // Converting a double that is not finite to an integer is undefined, so such values become 0
    // and the rest are bounded before the casts below.
    for (double &v : r)
        v = std::isfinite(v) ? std::clamp(v, -1e15, 1e15) : 0;
    out[0] = kiv_atom_long(r[0]);
    out[1] = kiv_atom_long(r[1]);
    out[2] = out[0] + kiv_atom_long(r[2]);
    out[3] = out[1] + kiv_atom_long(r[3]);
    return true;
}

void reply_rect(t_jwind *x, const char *name)
{
    kiv_atom_long v[4];
    if (!ltrb(x, name, v))
        return;
    kiv_atom a[5];
    // The reply uses the word that sets the same rectangle, so "rect" is answered as "size". The
    // other attribute names double as their reply words.
    atom_setsym(a, S(std::string(name) == "rect" ? "size" : name));
    for (int i = 0; i < 4; i++)
        atom_setlong(a + 1 + i, v[i]);
    reply(5, a);
}

void *jw_getsize(t_jwind *x, kiv_symbol *, kiv_atom_long, kiv_atom *)
{
    reply_rect(x, "rect");
    return nullptr;
}

void *jw_getwindowrect(t_jwind *x, kiv_symbol *, kiv_atom_long, kiv_atom *)
{
    reply_rect(x, "windowrect");
    return nullptr;
}

void *jw_getvisiblecanvasrect(t_jwind *x, kiv_symbol *, kiv_atom_long, kiv_atom *)
{
    reply_rect(x, "visiblecanvasrect");
    return nullptr;
}

// The dispatcher: "jw_" and the first word, built in a growing string.
void *m_window(t_jwind *x, kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    if (!x->topwindow)
        return nullptr;
    if (ac < 1 || !av || av[0].type != KIV_A_SYM || !av[0].w.s) {
        object_error(&x->ob, "patcher: window: bad arguments");
        return nullptr;
    }
    // The "jw_" prefix keeps these handlers apart from methods of the class that carry the plain
    // word. "window size 0 0 400 300" calls jw_size with the four numbers, the word itself
    // removed.
    kiv_symbol *sel = S((std::string("jw_") + av[0].w.s->name).c_str());
    object_method_typed(x, sel, ac - 1, av + 1, nullptr);
    return nullptr;
}

// Appends one message per line to b, each starting with the receiver. The order matters on replay:
// limits take effect at once and set minsize before "size" is read, while flags, size and title
// wait for the closing "exec".
void *m_savewindow(t_jwind *x, kiv_binbuf *b, kiv_symbol *receiver)
{
    if (!b || !receiver)
        return nullptr;
    auto pick = [&](const char *attr, const char *on, const char *off) {
        return S(jwind_getlong(x, attr) ? on : off);
    };
    kiv_atom flags[9];
    atom_setsym(flags, receiver);
    atom_setsym(flags + 1, S("window"));
    atom_setsym(flags + 2, S("flags"));
    atom_setsym(flags + 3, pick("hasgrow", "grow", "nogrow"));
    atom_setsym(flags + 4, pick("hasclose", "close", "noclose"));
    atom_setsym(flags + 5, pick("haszoom", "zoom", "nozoom"));
    atom_setsym(flags + 6, pick("floating", "float", "nofloat"));
    atom_setsym(flags + 7, S(x->hasmenu ? "menu" : "nomenu"));
    atom_setsym(flags + 8, pick("hasminimize", "minimize", "nominimize"));
    binbuf_insert(b, nullptr, 9, flags);
    // receiver "window" word numbers...
    auto line = [&](kiv_symbol *word, std::initializer_list<kiv_atom_long> numbers) {
        // Room for the three leading symbols and up to four numbers. A caller passing more would
        // write past the end.
        kiv_atom a[7];
        atom_setsym(a, receiver);
        atom_setsym(a + 1, S("window"));
        atom_setsym(a + 2, word);
        int n = 3;
        for (kiv_atom_long v : numbers)
            atom_setlong(a + n++, v);
        binbuf_insert(b, nullptr, n, a);
    };
    const kiv_int32 *cc = x->contentconstraint;
    if (cc[0] || cc[1] || cc[2] || cc[3]) {
        line(S("constraincontent"), {cc[0], cc[1], cc[2], cc[3]});
    } else if (x->topwindow) {
        int l[4];
        jwind_limits(x, l);
        line(S("constrain"), {l[0], l[1], l[2], l[3]});
    }
    kiv_atom_long r[4];
    if (ltrb(x, "rect", r))
        line(S("size"), {r[0], r[1], r[2], r[3]});
    line(pick("hastitlebar", "title", "notitle"), {});
    line(S("exec"), {});
    return nullptr;
}

} // namespace

void jwind_messages_register(kiv_class *c)
{
    // m_window finds handlers by name, so a new word needs both a function and a row here. They
    // take a symbol and an atom list, matching KIV_A_GIMME.
    const struct {
        const char *name;
        kiv_method fn;
    } jw[] = {
        {"jw_flags", kmeth(jw_flags)},
        {"jw_title", kmeth(jw_title)},
        {"jw_notitle", kmeth(jw_notitle)},
        {"jw_zoom", kmeth(jw_zoom)},
        {"jw_menu", kmeth(jw_menu)},
        {"jw_nomenu", kmeth(jw_nomenu)},
        {"jw_size", kmeth(jw_size)},
        {"jw_windowrect", kmeth(jw_windowrect)},
        {"jw_constrain", kmeth(jw_constrain)},
        {"jw_constraincontent", kmeth(jw_constraincontent)},
        {"jw_exec", kmeth(jw_exec)},
        {"jw_getflags", kmeth(jw_getflags)},
        {"jw_gettitle", kmeth(jw_gettitle)},
        {"jw_getsize", kmeth(jw_getsize)},
        {"jw_getwindowrect", kmeth(jw_getwindowrect)},
        {"jw_getvisiblecanvasrect", kmeth(jw_getvisiblecanvasrect)},
    };
    for (const auto &m : jw)
        class_addmethod(c, m.fn, m.name, KIV_A_GIMME, 0);
    class_addmethod(c, kmeth(m_window), "window", KIV_A_GIMME, 0);
    class_addmethod(c, kmeth(m_savewindow), "savewindow", KIV_A_CANT, 0);
}

} // namespace kiv::windows
