// The window object "jwind": its window, attributes and methods, the close
// protocol, Save and Save As, the file manager and the external editor;
// its class-init.
#include "ui/windows/jwind.h"

#include "ui/windows/KivTopLevelWindow.h"
#include "ui/windows/jwind_internal.h"
#include "ui/windows/menubar.h"

#include "kernel/builtin.h"
#include "kernel/hooks.h"
#include "projects/project.h"
#include "workspace/workspace_standin.h"

#include <kiv/kiv_alert.h>
#include <kiv/kiv_attr.h>
#include <kiv/kiv_callforms.h>
#include <kiv/kiv_class.h>
#include <kiv/kiv_fileformat.h>
#include <kiv/kiv_jmenu.h>
#include <kiv/kiv_notify.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_path.h>
#include <kiv/kiv_post.h>
#include <kiv/kiv_qelem.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_sysmem.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace kiv::windows {

namespace {

// Stays null until jwind_classinit has registered the class. jwind_cast tests it too, so before
// that moment no object passes as a jwind.
kiv_class *g_class = nullptr;

kiv_symbol *S(const char *s)
{
    return gensym(s);
}

// Tells null and dead objects from usable ones, but not whether an address has since been given to
// another object. Where that matters the code keeps a serial and asks object_islive, as
// jwind_assoc_live does.
bool live(void *x)
{
    return x && !object_isnogood(x);
}

bool nonempty(kiv_symbol *s)
{
    return s && s->name && s->name[0];
}

// Halves go up, also below zero: 2.5 gives 3 and -2.5 gives -2. NaN and infinities give 0.
int round_half_up(double v)
{
    if (!std::isfinite(v))
        return 0;
    const double r = std::floor(v + 0.5);
    // Clamped while still a double, because converting a double outside the int range is undefined
    // in C++. The lowest int is written as a subtraction since 2147483648 itself does not fit an
    // int.
    return r > 2147483647.0 ? 2147483647 : r < -2147483648.0 ? int(-2147483647 - 1) : int(r);
}

// The program object hangs on the symbol "kiv". Callers must cope with null, which they get while
// nothing live is bound there.
void *app()
{
    kiv_object *a = S("kiv")->thing;
    return live(a) ? a : nullptr;
}

// An attribute of another object as a symbol, or null.
kiv_symbol *attr_sym(void *x, const char *name)
{
    // A dead object, a missing attribute and an empty symbol all come out as null, so callers can
    // chain fallbacks with a plain test, as save does with "filepath" and "savefilepath".
    if (!live(x) || !object_attr_get(x, S(name)))
        return nullptr;
    kiv_symbol *s = object_attr_getsym(x, S(name));
    return nonempty(s) ? s : nullptr;
}

long attr_long(void *x, const char *name)
{
    // A missing attribute reads as 0, the same as a stored 0. This lets jwind_close ask any assoc
    // for "dirty" without first checking that it has one.
    if (!live(x) || !object_attr_get(x, S(name)))
        return 0;
    return long(object_attr_getlong(x, S(name)));
}

bool has_method(void *x, const char *name)
{
    return live(x) && object_getmethod(x, S(name));
}

// The patcher an assoc shows: itself, or its "patcher".
void *patcher_of(void *assoc)
{
    if (!live(assoc))
        return nullptr;
    // Class names are compared as symbol pointers, which relies on gensym giving one symbol for
    // equal strings.
    if (object_classname(assoc) == S("jpatcher"))
        return assoc;
    if (!object_attr_get(assoc, S("patcher")))
        return nullptr;
    void *p = object_attr_getobj(assoc, S("patcher"));
    return live(p) && object_classname(p) == S("jpatcher") ? p : nullptr;
}

// The document's changed flag. A patcher refuses writes of its "dirty":
// it is told "clean" (which also cleans its subpatchers without a file of
// their own) or "dirty".
void set_dirty(void *assoc, bool on)
{
    if (void *p = patcher_of(assoc)) {
        object_method(p, S(on ? "dirty" : "clean"));
        return;
    }
    // An assoc that is no patcher and has no "dirty" attribute is left alone, and the caller is
    // not told.
    if (live(assoc) && object_attr_get(assoc, S("dirty")))
        object_attr_setlong(assoc, S("dirty"), on ? 1 : 0);
}

kiv_err no_window(t_jwind *x)
{
    object_error(&x->ob, "no window");
    return KIV_ERR_GENERIC;
}

bool window_missing(t_jwind *x)
{
    // While create_window runs the window's constructor, topwindow is still null but making is 1.
    // Attribute calls arriving from the constructor then pass this test, which is why the getters
    // and setters behind WINDOW_OR_FAIL still check topwindow for themselves and fall back to
    // defaults.
    return !x->topwindow && !x->making;
}

kiv_err out_long(kiv_atom_long v, kiv_atom_long *ac, kiv_atom **av)
{
    char alloc = 0;
    if (kiv_err e = atom_alloc(ac, av, &alloc))
        return e;
    atom_setlong(*av, v);
    return 0;
}

kiv_err out_obj(void *v, kiv_atom_long *ac, kiv_atom **av)
{
    char alloc = 0;
    if (kiv_err e = atom_alloc(ac, av, &alloc))
        return e;
    atom_setobj(*av, v);
    return 0;
}

kiv_err out_doubles(const double *v, kiv_atom_long n, kiv_atom_long *ac, kiv_atom **av)
{
    char alloc = 0;
    if (kiv_err e = atom_alloc_array(n, ac, av, &alloc))
        return e;
    for (kiv_atom_long i = 0; i < n; i++)
        atom_setfloat(*av + i, v[i]);
    *ac = n;
    return 0;
}

kiv_symbol *attr_name(void *attr)
{
    // The attribute object passed to a getter or setter knows its own name. That is how the single
    // pair fwd_get and fwd_set serves "title", "visible", "dirty" and the other forwarded
    // attributes.
    return attr ? static_cast<kiv_symbol *>(object_method(attr, S("getname"))) : nullptr;
}

// ---- forwarded attributes ----

kiv_err fwd_get(t_jwind *x, void *attr, kiv_atom_long *ac, kiv_atom **av)
{
    if (!jwind_assoc_live(x)) {
        object_error(&x->ob, "no associated object");
        return KIV_ERR_GENERIC;
    }
    return object_attr_getvalueof(x->assoc, attr_name(attr), ac, av);
}

kiv_err fwd_set(t_jwind *x, void *attr, kiv_atom_long ac, kiv_atom *av)
{
    if (!jwind_assoc_live(x)) {
        object_error(&x->ob, "no associated object");
        return KIV_ERR_GENERIC;
    }
    if (ac < 1 || !av)
        return 0;
    kiv_symbol *name = attr_name(attr);
    // A patcher's "dirty" has to go through set_dirty, since the plain write further down would be
    // refused. Other assocs take the plain write.
    if (name == S("dirty") && patcher_of(x->assoc)) {
        set_dirty(x->assoc, atom_getlong(av) != 0);
        return 0;
    }
    return object_attr_setvalueof(x->assoc, name, ac, av);
}

// Goes with the opaque flags of the read-only attributes: a write that still gets here ends in an
// error and changes nothing.
kiv_err readonly_set(t_jwind *, void *, kiv_atom_long, kiv_atom *)
{
    return KIV_ERR_GENERIC;
}

// ---- attributes that reach the window ----

#define WINDOW_OR_FAIL                                                                                               \
    if (window_missing(x))                                                                                           \
    return no_window(x)

kiv_err refcount_get(t_jwind *x, void *, kiv_atom_long *ac, kiv_atom **av)
{
    return out_long(x->refcount, ac, av);
}

// Writes the same count that retain and release move. While it is not zero, jwind_close hides the
// window instead of closing it, unless the assoc overrides this.
kiv_err refcount_set(t_jwind *x, void *, kiv_atom_long ac, kiv_atom *av)
{
    if (ac >= 1 && av)
        x->refcount = kiv_int32(atom_getlong(av));
    return 0;
}

kiv_err active_get(t_jwind *x, void *, kiv_atom_long *ac, kiv_atom **av)
{
    return out_long(x->active, ac, av);
}

// Only stores the flag, reduced to 0 or 1. It does not bring the window to the front or give it
// the focus.
kiv_err active_set(t_jwind *x, void *, kiv_atom_long ac, kiv_atom *av)
{
    if (ac >= 1 && av)
        x->active = char(atom_getlong(av) != 0);
    return 0;
}

// The state lives in the native window and not in the jwind, so while the window is being made
// this answers 0.
kiv_err hasgrow_get(t_jwind *x, void *, kiv_atom_long *ac, kiv_atom **av)
{
    WINDOW_OR_FAIL;
    return out_long(x->topwindow && x->topwindow->isResizable() ? 1 : 0, ac, av);
}

kiv_err hasgrow_set(t_jwind *x, void *, kiv_atom_long ac, kiv_atom *av)
{
    WINDOW_OR_FAIL;
    if (ac < 1 || !av || !x->topwindow)
        return 0;
    x->topwindow->setResizable(atom_getlong(av) != 0, false);
    return 0;
}

kiv_err hastitlebar_get(t_jwind *x, void *, kiv_atom_long *ac, kiv_atom **av)
{
    WINDOW_OR_FAIL;
    return out_long(x->notitle ? 0 : 8, ac, av); // the title-bar style bit
}

kiv_err hastitlebar_set(t_jwind *x, void *, kiv_atom_long ac, kiv_atom *av)
{
    WINDOW_OR_FAIL;
    if (ac < 1 || !av)
        return 0;
    // The setter only looks at zero or not zero, so the 8 that the getter answers can be written
    // back unchanged.
    const char notitle = atom_getlong(av) == 0;
    // A rebuild replaces the native window, so it is done only when the value really changes.
    if (notitle != x->notitle) {
        x->notitle = notitle;
        jwind_rebuild(x);
    }
    // The window that was active gets its place in front again, in case the rebuild put this one
    // over it. This also runs when nothing changed, and it is skipped when this window is the
    // active one.
    void *active = kiv_getactivewindow();
    if (active && active != x && live(active))
        object_method(active, S("bringtofront"));
    return 0;
}

// The style flags that set and rebuild.
template <char t_jwind::*Field>
kiv_err flag_get(t_jwind *x, void *, kiv_atom_long *ac, kiv_atom **av)
{
    // The field is a template argument, so each style flag gets its own getter and setter from one
    // body, with the signature the attribute table needs.
    WINDOW_OR_FAIL;
    return out_long(x->*Field ? 1 : 0, ac, av);
}

template <char t_jwind::*Field, bool OnlyOnChange>
kiv_err flag_set(t_jwind *x, void *, kiv_atom_long ac, kiv_atom *av)
{
    WINDOW_OR_FAIL;
    if (ac < 1 || !av)
        return 0;
    const char v = atom_getlong(av) != 0;
    // Only "floating" is registered with OnlyOnChange. The other flags rebuild the window on every
    // write, even of the value they already hold.
    if (OnlyOnChange && v == x->*Field)
        return 0;
    // The field must be stored before the rebuild, since the new native window is made from the
    // owner's style attributes.
    x->*Field = v;
    jwind_rebuild(x);
    return 0;
}

kiv_err fullscreen_get(t_jwind *x, void *, kiv_atom_long *ac, kiv_atom **av)
{
    WINDOW_OR_FAIL;
    return out_long(x->topwindow && x->topwindow->isFullScreen() ? 1 : 0, ac, av);
}

kiv_err fullscreen_set(t_jwind *x, void *, kiv_atom_long ac, kiv_atom *av)
{
    WINDOW_OR_FAIL;
    if (ac < 1 || !av || !x->topwindow)
        return 0;
    // the window tells its own changes with bit 0x20000000: nothing to do
    if (av[0].type == KIV_A_LONG && (av[0].w.l & 0x20000000))
        return 0;
    x->topwindow->setFullScreen(atom_getlong(av) != 0);
    return 0;
}

kiv_err zoomed_set(t_jwind *x, void *, kiv_atom_long ac, kiv_atom *av)
{
    WINDOW_OR_FAIL;
    if (ac < 1 || !av || !x->topwindow)
        return 0;
    // Full screen is left first, so that the maximise below starts from an ordinary window.
    // Without a peer, that is while the window is not on the desktop, leaving full screen is all
    // that happens.
    x->topwindow->setFullScreen(false);
    if (juce::ComponentPeer *peer = x->topwindow->getPeer())
        peer->setFullScreen(atom_getlong(av) != 0); // the toolkit's maximise
    return 0;
}

kiv_err minimized_get(t_jwind *x, void *, kiv_atom_long *ac, kiv_atom **av)
{
    WINDOW_OR_FAIL;
    return out_long(x->topwindow && x->topwindow->isMinimised() ? 1 : 0, ac, av);
}

kiv_err minimized_set(t_jwind *x, void *, kiv_atom_long ac, kiv_atom *av)
{
    WINDOW_OR_FAIL;
    if (ac >= 1 && av && x->topwindow)
        x->topwindow->setMinimised(atom_getlong(av) != 0);
    return 0;
}

// Shared by "size", "rect" and the setrect method. Each number is rounded by itself: 10.5, 20.4,
// 300, 200 becomes 11, 20, 300, 200. Without a window it does nothing.
void set_bounds(t_jwind *x, const double *r)
{
    if (x->topwindow)
        x->topwindow->setBounds(round_half_up(r[0]), round_half_up(r[1]), round_half_up(r[2]), round_half_up(r[3]));
}

kiv_err size_get(t_jwind *x, void *, kiv_atom_long *ac, kiv_atom **av)
{
    WINDOW_OR_FAIL;
    const auto b = x->topwindow ? x->topwindow->getBounds() : juce::Rectangle<int>();
    const double v[2] = {double(b.getWidth()), double(b.getHeight())};
    return out_doubles(v, 2, ac, av);
}

kiv_err size_set(t_jwind *x, void *, kiv_atom_long ac, kiv_atom *av)
{
    WINDOW_OR_FAIL;
    if (ac < 2 || !av || !x->topwindow)
        return 0;
    // The present corner is passed along unchanged, so only the width and height move.
    const auto b = x->topwindow->getBounds();
    const double r[4] = {double(b.getX()), double(b.getY()), atom_getfloat(av), atom_getfloat(av + 1)};
    set_bounds(x, r);
    return 0;
}

kiv_err rect_get(t_jwind *x, void *, kiv_atom_long *ac, kiv_atom **av)
{
    WINDOW_OR_FAIL;
    const auto b = x->topwindow ? x->topwindow->getBounds() : juce::Rectangle<int>();
    const double v[4] = {double(b.getX()), double(b.getY()), double(b.getWidth()), double(b.getHeight())};
    return out_doubles(v, 4, ac, av);
}

kiv_err rect_set(t_jwind *x, void *, kiv_atom_long ac, kiv_atom *av)
{
    WINDOW_OR_FAIL;
    // Fewer than four values are ignored without an error, so the window never gets half a
    // rectangle.
    if (ac < 4 || !av)
        return 0;
    const double r[4] = {atom_getfloat(av), atom_getfloat(av + 1), atom_getfloat(av + 2), atom_getfloat(av + 3)};
    set_bounds(x, r);
    return 0;
}

kiv_err assoc_get(t_jwind *x, void *, kiv_atom_long *ac, kiv_atom **av)
{
    return out_obj(x->assoc, ac, av);
}

kiv_err commandtarget_get(t_jwind *x, void *, kiv_atom_long *ac, kiv_atom **av)
{
    return out_obj(x->commandtarget, ac, av);
}

// Changes where the reference commands and the messages caught by m_anything go; the shown object
// stays the same. A dead target may be stored, because those users check it through has_method
// before sending.
kiv_err commandtarget_set(t_jwind *x, void *, kiv_atom_long ac, kiv_atom *av)
{
    if (ac >= 1 && av)
        x->commandtarget = atom_getobj(av);
    return 0;
}

kiv_err next_get(t_jwind *x, void *, kiv_atom_long *ac, kiv_atom **av)
{
    // At the end of the window order the read fails with an error instead of answering a null
    // object; "prev" does the same at the other end.
    void *below = jwind_getwindowbelow(x);
    if (!below)
        return KIV_ERR_GENERIC;
    return out_obj(below, ac, av);
}

kiv_err prev_get(t_jwind *x, void *, kiv_atom_long *ac, kiv_atom **av)
{
    void *above = jwind_getwindowabove(x);
    if (!above)
        return KIV_ERR_GENERIC;
    return out_obj(above, ac, av);
}

kiv_err hasmenu_get(t_jwind *x, void *, kiv_atom_long *ac, kiv_atom **av)
{
    return out_long(x->hasmenu, ac, av);
}

kiv_err hasmenu_set(t_jwind *x, void *, kiv_atom_long ac, kiv_atom *av)
{
    if (ac < 1 || !av)
        return 0;
    const char v = atom_getlong(av) != 0;
    // The wish is stored even without a window, which is why this setter does not demand one.
    // "reallyhasmenu" reads the window's actual bar, so the two can differ.
    x->hasmenu = v;
    // Compared with the bar that is really there, so writing the same value twice neither adds a
    // second bar nor removes a missing one.
    if (x->topwindow && x->topwindow->hasMenuBar() != bool(v)) {
        if (v)
            x->topwindow->addNativeMenuBar();
        else
            x->topwindow->removeNativeMenuBar();
    }
    return 0;
}

kiv_err reallyhasmenu_get(t_jwind *x, void *, kiv_atom_long *ac, kiv_atom **av)
{
    WINDOW_OR_FAIL;
    return out_long(x->topwindow && x->topwindow->hasMenuBar() ? 1 : 0, ac, av);
}

// ---- the window ----

void repaint_now(t_jwind *x)
{
    // Runs later from the queue element, so it checks again that the jwind and its window are
    // still there.
    if (jwind_live(x) && x->topwindow)
        x->topwindow->repaint();
}

void create_window(t_jwind *x)
{
    double r[4] = {0, 0, 400, 300};
    // The assoc's rectangle counts only when all four values arrive. Otherwise the window keeps
    // the size and place it gave itself.
    const bool given = live(x->assoc) && object_attr_get(x->assoc, S("windowrect")) &&
                       object_attr_getdouble_array(x->assoc, S("windowrect"), 4, r) == 4;
    // Must be raised around the constructor: topwindow gets its value only when new returns, and
    // until then attribute reads by the new window would fail with "no window".
    x->making = 1;
    x->topwindow = new KivTopLevelWindow(x, x->assoc);
    x->making = 0;
    if (!given)
        return;
    const int w = round_half_up(r[2]), h = round_half_up(r[3]);
    // a view whose content sits at the origin asks for no place (its frame's
    // toolbars may put the window's own corner above or left of it)
    double content[4] = {0, 0, 0, 0};
    // When the assoc has no usable "rect" (missing, short, or without width), the window's own
    // corner stands in for the content's corner in the test below.
    if (!object_attr_get(x->assoc, S("rect")) ||
        object_attr_getdouble_array(x->assoc, S("rect"), 4, content) != 4 || content[2] <= 0)
        content[0] = r[0], content[1] = r[1];
    // Example: content at 0, 0 and a windowrect of -5, -30, 320, 260 gives a window of 320 by 260
    // at the place it already had. With content at 50, 80 the windowrect is used whole, corner
    // included.
    if (content[0] == 0 && content[1] == 0) {
        // The corner is read before the resize and put back after it, so the place chosen when the
        // window was made survives any shift the resize causes.
        const auto b = x->topwindow->getBounds();
        x->topwindow->setSize(w, h);
        x->topwindow->setTopLeftPosition(b.getX(), b.getY());
    } else {
        x->topwindow->setBounds(round_half_up(r[0]), round_half_up(r[1]), w, h);
    }
}

void *jwind_new(kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    // The one argument that counts is the object to show. Anything else, or a dead object, makes
    // creation fail with null before memory is taken.
    if (ac < 1 || !av || av[0].type != KIV_A_OBJ || !live(av[0].w.o))
        return nullptr;
    auto *x = static_cast<t_jwind *>(object_alloc(g_class));
    if (!x)
        return nullptr;
    object_register(S("nobox"), symbol_unique(), x);
    x->assoc = av[0].w.o;
    // The serial is taken together with the pointer. jwind_assoc_live compares both, so an assoc
    // freed behind the window's back is noticed even if its address is used again.
    x->assocserial = object_serial(x->assoc);
    x->commandtarget = x->assoc;
    x->topwindow = nullptr;
    x->refcount = 0;
    x->pendingflagcount = 0;
    x->pendingrectkind = 0;
    x->hasmenu = 1;
    x->active = 0;
    std::memset(x->contentconstraint, 0, sizeof x->contentconstraint);
    x->floating = 0;
    x->notitle = 0;
    x->zoom = x->closable = x->minimisable = 1;
    x->hud = 0;
    x->minsize[0] = x->minsize[1] = kMinContent;
    x->repaintqelem = qelem_new(x, reinterpret_cast<kiv_qelemfn>(repaint_now));
    // Attaching to the assoc is what lets its attribute changes arrive in m_notify; jwind_free
    // undoes it.
    object_attach_byptr(x, x->assoc);
    // Comes last because the new window gets this jwind as its owner and may read the attributes
    // while it is built. A new field needs its starting value above this line.
    create_window(x);
    return x;
}

void jwind_free(t_jwind *x)
{
    // The queue element goes first, so that no queued repaint can run on a jwind that is half
    // taken apart.
    if (x->repaintqelem)
        qelem_free(static_cast<kiv_qelem *>(x->repaintqelem));
    x->repaintqelem = nullptr;
    jmenu_forgetowner(x);
    // An assoc that died earlier must not be touched, hence the check with the serial. The jwind
    // does not own the assoc and never frees it.
    if (jwind_assoc_live(x))
        object_detach_byptr(x, x->assoc);
    delete x->topwindow;
    x->topwindow = nullptr;
    object_unregister(x);
}

// ---- methods ----

void *m_notify(t_jwind *x, kiv_symbol *, kiv_symbol *msg, void *sender, void *data)
{
    // The window is told only that "dirty" or "title" changed and gets no value. Messages from any
    // other sender are ignored.
    if (sender != x->assoc || msg != S("attr_modified") || !x->topwindow)
        return nullptr;
    kiv_symbol *name = attr_name(data);
    if (name == S("dirty"))
        x->topwindow->updateDirtyMark();
    else if (name == S("title"))
        x->topwindow->updateTitle();
    return nullptr;
}

void *m_close(t_jwind *x, kiv_symbol *, kiv_atom_long, kiv_atom *)
{
    return reinterpret_cast<void *>(intptr_t(jwind_close(x)));
}

void menuindex(kiv_atom_long ac, kiv_atom *av)
{
    // An optional number is handed to the application's menu bar; other argument types are
    // dropped. Minimize and restore do this even when there is no window to act on.
    if (ac >= 1 && av && (av[0].type == KIV_A_LONG || av[0].type == KIV_A_FLOAT))
        app_menubarindex(atom_getlong(av));
}

void *m_minimize(t_jwind *x, kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    // Floating and hidden windows are not minimised, but the menu index is still passed on.
    if (x->topwindow && x->topwindow->isVisible() && !x->floating)
        x->topwindow->setMinimised(true);
    menuindex(ac, av);
    return nullptr;
}

void *m_restore(t_jwind *x, kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    if (x->topwindow)
        x->topwindow->setMinimised(false);
    menuindex(ac, av);
    return nullptr;
}

void *m_zoomwindow(t_jwind *, kiv_symbol *, kiv_atom_long, kiv_atom *)
{
    return nullptr;
}

void *m_refresh(t_jwind *x, kiv_symbol *, kiv_atom_long, kiv_atom *)
{
    if (x->topwindow) {
        x->topwindow->repaint();
        x->topwindow->sendLookAndFeelChange();
    }
    return nullptr;
}

void *m_selectwindow(t_jwind *x, kiv_symbol *, kiv_atom_long, kiv_atom *)
{
    if (x->topwindow)
        x->topwindow->toFront(true);
    return nullptr;
}

void *m_vis(t_jwind *x)
{
    if (x->topwindow)
        x->topwindow->showContent();
    return nullptr;
}

// Also the fallback of jwind_close for a window that is still retained and whose assoc has no
// "hidewindow" method.
void *m_invis(t_jwind *x)
{
    if (x->topwindow)
        x->topwindow->close();
    jwind_clearactivewindow(x);
    return nullptr;
}

void *m_updatecomponent(t_jwind *x)
{
    if (!x->topwindow || !jwind_assoc_live(x) || !has_method(x->assoc, "getcomponent"))
        return nullptr;
    juce::Component *c = nullptr;
    // The assoc answers by filling the pointer. If it leaves it null, the window keeps the content
    // it has.
    object_method(x->assoc, S("getcomponent"), &c);
    // The window does not take ownership, so the component must outlive its use here and is
    // deleted elsewhere. The false keeps the window's size instead of fitting it to the content.
    if (c)
        x->topwindow->setContentNonOwned(c, false);
    return nullptr;
}

void *m_topmost(t_jwind *x, void *, kiv_atom_long on)
{
    if (x->topwindow)
        x->topwindow->setAlwaysOnTop(on != 0);
    return nullptr;
}

void *m_fullscreen(t_jwind *x, void *, kiv_atom_long on)
{
    if (x->topwindow)
        x->topwindow->setFullScreen(on != 0);
    return nullptr;
}

void *m_moveifoffdisplay(t_jwind *x)
{
    if (x->topwindow)
        x->topwindow->moveIfOffDisplay();
    return nullptr;
}

void *m_movetomainscreen(t_jwind *x)
{
    if (!x->topwindow)
        return nullptr;
    const auto &displays = juce::Desktop::getInstance().getDisplays();
    const juce::Displays::Display *main = displays.getPrimaryDisplay();
    // Without a primary display the area is empty and the window goes to 100, 100. With a user
    // area that starts at 0, 28 below a panel it goes to 100, 128.
    const auto area = main ? main->userArea : juce::Rectangle<int>();
    x->topwindow->setTopLeftPosition(area.getX() + 100, area.getY() + 100);
    return nullptr;
}

void *m_repaint(t_jwind *x)
{
    // Queues the repaint instead of doing it on the spot, unlike m_refresh; repaint_now does the
    // work later.
    if (x->repaintqelem)
        qelem_set(static_cast<kiv_qelem *>(x->repaintqelem));
    return nullptr;
}

void *m_one(t_jwind *)
{
    return reinterpret_cast<void *>(intptr_t(1));
}

// Answers -1 when the rectangle was filled in. Null means no window or no buffer, and then the
// buffer is untouched; setrect follows the same convention.
void *m_getrect(t_jwind *x, double *r)
{
    if (!x->topwindow || !r)
        return nullptr;
    const auto b = x->topwindow->getBounds();
    r[0] = b.getX();
    r[1] = b.getY();
    r[2] = b.getWidth();
    r[3] = b.getHeight();
    return reinterpret_cast<void *>(intptr_t(-1));
}

void *m_setrect(t_jwind *x, const double *r)
{
    if (!x->topwindow || !r)
        return nullptr;
    set_bounds(x, r);
    return reinterpret_cast<void *>(intptr_t(-1));
}

void *m_canvastoscreen(t_jwind *x, double px, double py, kiv_atom_long *sx, kiv_atom_long *sy)
{
    if (!x->topwindow)
        return nullptr;
    // The point is rounded to whole pixels before the conversion and counts from the window's own
    // corner, not from the content below the menu bar. Either result pointer may be null.
    const auto p = x->topwindow->localPointToGlobal(juce::Point<int>(round_half_up(px), round_half_up(py)));
    if (sx)
        *sx = p.getX();
    if (sy)
        *sy = p.getY();
    return nullptr;
}

void *m_screentocanvas(t_jwind *x, kiv_atom_long sx, kiv_atom_long sy, double *px, double *py)
{
    if (!x->topwindow)
        return nullptr;
    // A null source component means that the point is given in screen coordinates.
    const auto p = x->topwindow->getLocalPoint(nullptr, juce::Point<int>(int(sx), int(sy)));
    if (px)
        *px = p.getX();
    if (py)
        *py = p.getY();
    return nullptr;
}

void *m_getwind(t_jwind *x)
{
    return x;
}

void *m_getowner(t_jwind *x)
{
    // Answers the shown object. It differs from the answer of "getassoc" as soon as somebody has
    // written "commandtarget".
    return x ? x->assoc : nullptr;
}

// The command target ("getassoc" answers it, as the menus expect).
void *m_getassoc(t_jwind *x)
{
    return x ? x->commandtarget : nullptr;
}

void *m_getcomponent(t_jwind *x, void **out)
{
    // The cast to juce::Component matters, because jwind_of_window turns the untyped pointer back
    // into exactly that type.
    if (out)
        *out = x->topwindow ? static_cast<juce::Component *>(x->topwindow) : nullptr;
    return nullptr;
}

void *m_getcomponentpeer(t_jwind *x, void **out)
{
    if (out)
        *out = x->topwindow ? x->topwindow->getPeer() : nullptr;
    return nullptr;
}

void *m_getsyswind(t_jwind *x)
{
    // The peer, and with it the native handle, exists only while the window is on the desktop and
    // is replaced by a rebuild, so callers should not keep the answer.
    juce::ComponentPeer *peer = x->topwindow ? x->topwindow->getPeer() : nullptr;
    return peer ? peer->getNativeHandle() : nullptr;
}

void *m_retain(t_jwind *x)
{
    // Also registered as "imbed". Retain and release only count; a release that reaches zero does
    // not close anything, it just lets the next jwind_close really close.
    x->refcount++;
    return nullptr;
}

void *m_release(t_jwind *x)
{
    x->refcount--;
    return nullptr;
}

void *m_scrollto(t_jwind *x, void *a, void *b)
{
    if (jwind_assoc_live(x))
        object_method(x->assoc, S("scrollto"), a, b);
    return nullptr;
}

void *m_reference(t_jwind *x)
{
    // The command target may bring its own help; otherwise the program object is asked to show its
    // browser.
    if (has_method(x->commandtarget, "reference"))
        object_method(x->commandtarget, S("reference"));
    else if (void *a = app())
        object_method_typed(a, S("showunibrowser"), 0, nullptr, nullptr);
    return nullptr;
}

void *m_reference_enable(t_jwind *x)
{
    if (has_method(x->commandtarget, "reference_enable"))
        return object_method(x->commandtarget, S("reference_enable"), S("reference"));
    // Enabled by default, to match the fallback in m_reference that needs nothing from the target.
    return reinterpret_cast<void *>(intptr_t(1));
}

// A command of the command table that the window has no method for goes to
// its command target, which routes it ("command").
void m_anything(t_jwind *x, kiv_symbol *s, kiv_atom_long ac, kiv_atom *av)
{
    void *t = x->commandtarget;
    // Only names in the command table are passed on, and only to a target that has a "command"
    // method. Everything else is reported as not understood.
    if (!s || !jcommand_lookup(s) || !has_method(t, "command")) {
        object_error(&x->ob, "doesn't understand \"%s\"", s ? s->name : "");
        return;
    }
    // One place more than the arguments, for the name in front: foo 1 2 is sent as "command" with
    // the three atoms foo, 1, 2. A null argument list counts as empty.
    std::vector<kiv_atom> a(size_t(ac > 0 && av ? ac : 0) + 1);
    atom_setsym(&a[0], s);
    for (size_t i = 1; i < a.size(); i++)
        a[i] = av[i - 1];
    object_method_typed(t, S("command"), kiv_atom_long(a.size()), a.data(), nullptr);
}

void *m_externaleditor_enabled(t_jwind *x)
{
    // An assoc without a "filepath" has no file to open, so the menu item stays off.
    return reinterpret_cast<void *>(intptr_t(jwind_assoc_live(x) && attr_sym(x->assoc, "filepath") ? 1 : 0));
}

void *m_canclose(t_jwind *x)
{
    return reinterpret_cast<void *>(intptr_t(x->closable ? 128 : 0));
}

// ---- Save and Save As ----

std::vector<std::string> &protected_roots()
{
    // Worked out at the first call and kept for the whole run. If the program's folder cannot be
    // found the list stays empty, and no folder counts as protected.
    static std::vector<std::string> roots = [] {
        std::vector<std::string> r;
        char app[KIV_PATH_MAX] = "";
        if (path_topathname(path_getapppath(), "", app) == 0 && app[0]) {
            std::string a = app;
            while (a.size() > 1 && a.back() == '/')
                a.pop_back();
            r.push_back(a);
            // the examples the program ships beside its build folder
            const size_t slash = a.rfind('/');
            // A program in /opt/prog/build gives the roots /opt/prog/build and /opt/prog/examples.
            // A folder directly under the root, such as /prog, gives no examples entry.
            if (slash != std::string::npos && slash > 0)
                r.push_back(a.substr(0, slash) + "/examples");
        }
        return r;
    }();
    return roots;
}

bool inside(const std::string &folder, const std::string &root)
{
    if (root.empty() || folder.compare(0, root.size(), root) != 0)
        return false;
    // The character after the common part must be a slash, otherwise /opt/build2 would count as
    // lying inside /opt/build.
    return folder.size() == root.size() || folder[root.size()] == '/';
}

bool protected_folder(short path)
{
    char full[KIV_PATH_MAX] = "";
    if (!path || path_topathname(path, "", full) != 0)
        return false;
    std::string f = full;
    // Trailing slashes are cut just as for the roots, since inside compares plain text.
    while (f.size() > 1 && f.back() == '/')
        f.pop_back();
    for (const std::string &r : protected_roots())
        if (inside(f, r))
            return true;
    return false;
}

// A full name split into the folder's path id and the file name.
bool split_full(kiv_symbol *full, short &path, std::string &name)
{
    char file[KIV_FILENAME_MAX] = "";
    path = 0;
    // On failure the name keeps what the caller put in it; save and saveas pass an empty string
    // and later test for that.
    if (!nonempty(full) || path_frompathname(full->name, &path, file) != 0)
        return false;
    name = file;
    return true;
}

// Has the document write itself; 0 means written. It uses the assoc without a check, so callers
// must have made sure that it is live. fromsave is 1 only when the name came from "savefilepath".
kiv_atom_long saveto(t_jwind *x, const char *name, short path, long fromsave)
{
    return kiv_atom_long(intptr_t(object_method(x->assoc, S("saveto"), const_cast<char *>(name),
                                                reinterpret_cast<void *>(intptr_t(path)),
                                                reinterpret_cast<void *>(intptr_t(fromsave)))));
}

long saveas(t_jwind *x);

// A name into a buffer of size bytes, cut on a character boundary.
void copy_name(char *out, size_t size, const std::string &name)
{
    size_t n = std::min(name.size(), size - 1);
    // Steps back over UTF-8 continuation bytes so that no character is cut in two. The three bytes
    // of "aé" in a buffer of 3 leave room for two; the third byte is a continuation, so only "a"
    // is kept. A name that fits whole is not shortened.
    while (n > 0 && n < name.size() && (static_cast<unsigned char>(name[n]) & 0xC0) == 0x80)
        n--;
    std::memcpy(out, name.data(), n);
    out[n] = 0;
}

long save(t_jwind *x)
{
    if (!jwind_assoc_live(x))
        return -1;
    // A document may do the whole save itself. The separate handled flag tells "not my job" from a
    // result of 0, which means saved.
    if (has_method(x->assoc, "rawsave")) {
        kiv_int32 handled = 0;
        void *r = object_method(x->assoc, S("rawsave"), &handled);
        if (handled)
            return long(intptr_t(r));
    }
    // the name the program set (loader, Save As): a document's own
    // "filename" never decides where it is written
    long fromsave = 0;
    kiv_symbol *full = attr_sym(x->assoc, "filepath");
    if (!full) {
        full = attr_sym(x->assoc, "savefilepath");
        fromsave = 1;
    }
    if (!full)
        return saveas(x);
    short path = 0;
    std::string name;
    // A name without a folder can still be placed through the current project. That needs a
    // writable project with a volume and a file of that name found there; any miss ends in Save
    // As.
    if (!split_full(full, path, name) || !path) {
        void *project = project_getcontextproject();
        short resolved = 0;
        if (!project || attr_long(project, "readonly") || (attr_long(project, "pluginvol") & 0xFFFF) == 0 ||
            path_resolvefile_internal(name.c_str(), short(attr_long(project, "pluginvol") & 0xFFFF), &resolved, 0) !=
                0)
            return saveas(x);
        // Path ids are shorts kept in the low 16 bits of the attribute, so a stored 65534 stands
        // for the id -2.
        path = resolved;
    }
    if (protected_folder(path)) {
        object_warn(&x->ob, "Please save Examples to a new location");
        return saveas(x);
    }
    // A write that fails leads to the dialog, so the user can pick another place. The final result
    // is then that of saveas.
    if (!name.empty() && saveto(x, name.c_str(), path, fromsave) == 0)
        return 0;
    return saveas(x);
}

long saveas(t_jwind *x)
{
    // The result is -1 when the assoc is gone or the dialog does not end with 0, else whatever the
    // document's own "saveto" answers. jwind_close takes any value but 0 as a reason to stay open.
    if (!jwind_assoc_live(x))
        return -1;
    kiv_symbol *full = attr_sym(x->assoc, "filepath");
    kiv_uint32 deftype = 0;
    kiv_atom_long ntypes = 0;
    kiv_uint32 *types = nullptr;
    char ext[KIV_FILENAME_MAX] = "";
    // These three methods are optional. Without them the dialog gets type 0, no type list and an
    // empty extension.
    if (has_method(x->assoc, "getdeftype"))
        object_method(x->assoc, S("getdeftype"), &deftype);
    if (has_method(x->assoc, "gettypelist"))
        object_method(x->assoc, S("gettypelist"), &ntypes, &types);
    if (has_method(x->assoc, "getdefext"))
        object_method(x->assoc, S("getdefext"), ext);
    // The assoc fills the buffer itself, so the last byte is set to zero to make sure the string
    // ends inside it.
    ext[sizeof ext - 1] = 0;
    char proposed[KIV_FILENAME_MAX] = "";
    short path = 0;
    std::string name;
    if (full && split_full(full, path, name)) {
        // A document from a protected folder makes the dialog open in the user's own folder, so
        // that the examples are not offered as the target again.
        if (protected_folder(path))
            saveasdialog_pathset(path_userkivfolder(), 0);
        else if (path)
            saveasdialog_pathset(path, 0);
    }
    if (!name.empty()) {
        copy_name(proposed, sizeof proposed, name);
    } else {
        // Without a file name from "filepath" the proposal comes from "filename", then "name",
        // then "Untitled".
        kiv_symbol *given = attr_sym(x->assoc, "filename");
        if (!given)
            given = attr_sym(x->assoc, "name");
        std::string p = given ? given->name : "Untitled";
        kiv_symbol *suffix = nullptr;
        // A name that already ends in a suffix of one of the document's types is left as it is;
        // otherwise the default extension is added, so "song" with ".ext" becomes "song.ext".
        // "Untitled" counts as having no suffix.
        const bool known = given && types && ntypes > 0 &&
                           fileformat_matchsuffix(p.c_str(), &suffix, types, kiv_int32(ntypes)) == 0 && suffix;
        if (!known)
            p += ext;
        copy_name(proposed, sizeof proposed, p);
    }
    kiv_uint32 chosen = deftype;
    short folder = saveasdialog_pathget();
    long result = -1;
    if (saveasdialog_extended(proposed, &folder, &chosen, types, kiv_int32(ntypes)) == 0)
        result = long(saveto(x, proposed, folder, 0));
    // The list made by "gettypelist" belongs to this function, which frees it whether or not the
    // dialog was confirmed. The assoc must therefore hand out memory that sysmem_freeptr can take.
    if (types)
        sysmem_freeptr(types);
    return result;
}

void *m_save(t_jwind *x)
{
    return reinterpret_cast<void *>(intptr_t(save(x)));
}

void *m_saveas(t_jwind *x)
{
    return reinterpret_cast<void *>(intptr_t(saveas(x)));
}

// The outside "workspace" class does the file manager and the editor.
void to_workspace(t_jwind *x, bool editor)
{
    // the stand-in comes in only when no outside module brought the class
    if (!class_getifloaded(S("nobox"), S("workspace")))
        workspace_standin_classinit();
    kiv_class *c = class_findbyname(S("nobox"), S("workspace"));
    if (!c || !jwind_assoc_live(x))
        return;
    // A fresh workspace object serves this one call and is freed at the end, also when the
    // document has no file and nothing was sent.
    void *w = object_new_typed(S("nobox"), S("workspace"), 0, nullptr);
    if (!w)
        return;
    short path = 0;
    std::string name;
    // attr_sym may answer null here; split_full turns that down, so a document without a file just
    // skips the request.
    if (split_full(attr_sym(x->assoc, "filepath"), path, name)) {
        void *p = reinterpret_cast<void *>(intptr_t(path));
        if (editor) {
            void *a = app();
            kiv_symbol *ed = a ? attr_sym(a, "externaleditor") : nullptr;
            object_method(w, S("open"), p, const_cast<char *>(name.c_str()), ed ? ed : S(""));
        } else {
            object_method(w, S("revealinfinder"), p, const_cast<char *>(name.c_str()));
        }
    }
    object_free(w);
}

void *m_showinfinder(t_jwind *x)
{
    to_workspace(x, false);
    return nullptr;
}

void *m_openexternaleditor(t_jwind *x)
{
    to_workspace(x, true);
    return nullptr;
}

// The name the close question uses.
std::string document_name(void *assoc)
{
    // The first name that is not empty wins. With none of them the question shows an empty name.
    for (const char *a : {"filename", "name", "title"})
        if (kiv_symbol *s = attr_sym(assoc, a))
            return s->name;
    return "";
}

// Whether window w's patcher lies below (or is) the patcher p.
bool inside_patcher(void *w_patcher, void *p)
{
    int depth = 0;
    // Climbs from the window's patcher through the parents. The limit of 256 steps ends the walk
    // even if the parents form a ring. Another window on the very same patcher also counts as
    // inside.
    for (void *q = w_patcher; q && depth < 256; depth++) {
        if (q == p)
            return true;
        void *parent = object_attr_get(q, S("parentpatcher")) ? object_attr_getobj(q, S("parentpatcher")) : nullptr;
        q = live(parent) ? parent : nullptr;
    }
    return false;
}

// A window noted before others are closed. The serial shows later whether the pointer still means
// the same object.
struct Held {
    t_jwind *w;
    uint64_t serial;
};

} // namespace

t_jwind *jwind_cast(void *x)
{
    // The type is checked by class name before the cast, so any pointer that object_isnogood can
    // judge may be passed in; what is no live jwind gives null.
    return live(x) && g_class && object_classname(x) == S("jwind") ? static_cast<t_jwind *>(x) : nullptr;
}

bool jwind_live(t_jwind *x)
{
    return jwind_cast(x) != nullptr;
}

bool jwind_assoc_live(t_jwind *x)
{
    return x && x->assoc && object_islive(x->assoc, x->assocserial);
}

void jwind_rebuild(t_jwind *x)
{
    // Inside a batch the rebuild is only noted. Setting three style flags between begin and end
    // makes one new native window instead of three.
    if (x->batch) {
        x->rebuildwanted = 1;
        return;
    }
    x->rebuilds++;
    if (x->topwindow)
        x->topwindow->recreateDesktopWindow();
}

void jwind_begin_batch(t_jwind *x)
{
    // This is a flag and not a counter: batches do not nest, and the first end closes the batch.
    x->batch = 1;
}

void jwind_end_batch(t_jwind *x)
{
    // Must be cleared before the call below, or jwind_rebuild would only note the request once
    // more.
    x->batch = 0;
    if (x->rebuildwanted) {
        x->rebuildwanted = 0;
        jwind_rebuild(x);
    }
}

long jwind_getlong(t_jwind *x, const char *name)
{
    // Goes through the attribute and so through its getter, with the getter's own rules:
    // "hastitlebar" gives 8 or 0, not 1 or 0.
    return long(object_attr_getlong(x, S(name)));
}

void jwind_setlong(t_jwind *x, const char *name, long v)
{
    object_attr_setlong(x, S(name), v);
}

void jwind_limits(t_jwind *x, int *out)
{
    // Four values: least width and height, then greatest width and height. Without a window the
    // general content limits are answered.
    if (x->topwindow) {
        x->topwindow->limits(out);
        return;
    }
    out[0] = out[1] = kMinContent;
    out[2] = out[3] = kMaxContent;
}

void jwind_setlimits(t_jwind *x, const int *limits)
{
    // Limits are kept by the window and not by the jwind, so without a window they are lost.
    if (x->topwindow)
        x->topwindow->setOwnerLimits(limits);
}

t_jwind *jwind_of_window(void *toplevel)
{
    // The pointer must have been a juce::Component pointer when it lost its type, as
    // m_getcomponent makes it. Windows of other classes, and null, give null.
    auto *w = dynamic_cast<KivTopLevelWindow *>(static_cast<juce::Component *>(toplevel));
    return w ? jwind_cast(w->owner()) : nullptr;
}

// Answers 0 when the close went through, or the window was only hidden, and -1 when the window
// stays open or is no live jwind. The order is: retained or not, the document's veto, unsaved
// changes, subpatcher windows, the document's own "close", and last the question of quitting.
long jwind_close(t_jwind *x)
{
    if (!jwind_live(x))
        return -1;
    // The destructor calls the hook on every way out below, the early returns included, so each
    // new return is covered too.
    struct ClearNoCancel {
        ~ClearNoCancel()
        {
            if (kiv::kernel_hooks.alert_clear_nocancel)
                kiv::kernel_hooks.alert_clear_nocancel();
        }
    } clear;
    void *assoc = jwind_assoc_live(x) ? x->assoc : nullptr;
    const bool override = assoc && has_method(assoc, "refcountoverride") &&
                          object_method(assoc, S("refcountoverride")) != nullptr;
    // A retained window is only hidden and nobody is asked about changes. The assoc can lift this
    // with "refcountoverride".
    if (!override && x->refcount != 0) {
        if (x->topwindow) {
            if (has_method(assoc, "hidewindow"))
                object_method(assoc, S("hidewindow"));
            else
                m_invis(x);
        }
    } else {
        // Asked before any question about changes, so a document that refuses to close does not
        // bother the user.
        if (has_method(assoc, "forbidclose") && object_method(assoc, S("forbidclose")))
            return -1;
        bool cleared = false; // "Don't Save" cleared the changed flag
        if (assoc && attr_long(assoc, "dirty")) {
            const std::string name = document_name(assoc);
            if (x->topwindow)
                x->topwindow->toFront(true);
            char question[1024];
            std::snprintf(question, sizeof question, "Save changes to %s before closing?", name.c_str());
            // The document may ask by itself: 2 throws the changes away, 4 cancels, 3 goes on
            // without another question. Any other answer, also the 0 that stays when there is no
            // "okclose", leads to the standard question.
            short answer = 0;
            if (has_method(assoc, "okclose"))
                object_method(assoc, S("okclose"), question, &answer);
            if (answer == 2) {
                set_dirty(assoc, false);
                cleared = true;
            } else if (answer == 4) {
                return -1;
            } else if (answer != 3) {
                const short a = wind_advise(x, "Save changes to %s before closing?", name.c_str());
                // Here 1 means save, 2 drop the changes, 3 cancel. A save that failed, or whose
                // dialog was cancelled, also stops the close, so that the changes are not lost.
                if (a == 1 && save(x) != 0)
                    return -1;
                if (a == 2) {
                    set_dirty(assoc, false);
                    cleared = true;
                }
                if (a == 3)
                    return -1;
            }
        }
        // subpatcher windows first: a snapshot, since closing frees windows
        void *mine = patcher_of(assoc);
        // Windows are noted as pointer and serial, because each close in the loop below can free
        // windows and shift the list.
        std::vector<Held> others;
        for (kiv_int32 i = jwind_getcount() - 1; i >= 0; i--)
            if (t_jwind *w = jwind_cast(jwind_getat(i)); w && w != x)
                others.push_back({w, object_serial(w)});
        for (const Held &h : others) {
            // Checked again right before use, as an earlier round may have freed this window.
            // Subpatcher windows without changes are passed over here.
            if (!object_islive(h.w, h.serial) || !jwind_assoc_live(h.w) || !attr_long(h.w->assoc, "dirty"))
                continue;
            if (!mine || !inside_patcher(patcher_of(h.w->assoc), mine))
                continue;
            // Runs the whole protocol for the subpatcher window, with its own question. One cancel
            // there stops the outer close as well.
            if (jwind_close(h.w) == -1) {
                // The changed flag was dropped on "Don't Save", but the document stays open after
                // all, so it gets the flag back. Reading x is still fine here because "close" has
                // not been sent yet.
                if (cleared && object_islive(assoc, x->assocserial))
                    set_dirty(assoc, true); // stays open and changed
                return -1;
            }
        }
        // "close" normally frees this jwind: nothing of it is read after
        if (assoc && has_method(assoc, "close"))
            object_method(assoc, S("close"));
    }
    // When the program is already quitting, closing its windows must not start another attempt.
    if (void *a = app(); a && attr_long(a, "quitting"))
        return 0;
    for (kiv_int32 i = jwind_getcount() - 1; i >= 0; i--) {
        auto *w = dynamic_cast<KivTopLevelWindow *>(juce::TopLevelWindow::getTopLevelWindow(i));
        // The jwind may be gone by now, so x is only compared as an address and never read. One
        // other visible window that does not float is enough to keep the program running.
        if (w && w->owner() != x && w->isVisible() && !w->floating())
            return 0;
    }
    if (!jwind_quitdisabled() && kiv::kernel_hooks.app_tryquit)
        kiv::kernel_hooks.app_tryquit();
    return 0;
}

} // namespace kiv::windows

using namespace kiv::windows;

extern "C" KIV_EXPORT kiv_err jwind_classinit(void)
{
    // A second call does nothing and reports success.
    if (g_class)
        return 0;
    kiv_class *c = class_new("jwind", kmeth(jwind_new), kmeth(jwind_free), sizeof(t_jwind), nullptr, KIV_A_GIMME, 0);
    if (!c)
        return KIV_ERR_OUT_OF_MEM;
    // Both opaque flags mark an attribute as read-only, for code and for users; such entries also
    // get readonly_set as their setter.
    const kiv_atom_long ro = KIV_ATTR_SET_OPAQUE | KIV_ATTR_SET_OPAQUE_USER;
    struct Attr {
        const char *name;
        const char *type;
        kiv_method get, set;
        kiv_atom_long flags;
        int size;
    } attrs[] = {
        {"refcount", "long", kmeth(refcount_get), kmeth(refcount_set), 0, 1},
        {"active", "char", kmeth(active_get), kmeth(active_set), 0, 1},
        {"hashorizscroll", "char", kmeth(fwd_get), kmeth(fwd_set), 0, 1},
        {"hasvertscroll", "char", kmeth(fwd_get), kmeth(fwd_set), 0, 1},
        {"hasgrow", "char", kmeth(hasgrow_get), kmeth(hasgrow_set), 0, 1},
        {"hastitlebar", "char", kmeth(hastitlebar_get), kmeth(hastitlebar_set), 0, 1},
        {"haszoom", "char", kmeth(flag_get<&t_jwind::zoom>), kmeth(flag_set<&t_jwind::zoom, false>), 0, 1},
        {"hasminimize", "char", kmeth(flag_get<&t_jwind::minimisable>),
         kmeth(flag_set<&t_jwind::minimisable, false>), 0, 1},
        {"hasclose", "char", kmeth(flag_get<&t_jwind::closable>), kmeth(flag_set<&t_jwind::closable, false>), 0,
         1},
        {"floating", "char", kmeth(flag_get<&t_jwind::floating>), kmeth(flag_set<&t_jwind::floating, true>), 0, 1},
        {"fullscreen", "char", kmeth(fullscreen_get), kmeth(fullscreen_set), 0, 1},
        // "zoomed" reads the full-screen state, as it always has
        {"zoomed", "char", kmeth(fullscreen_get), kmeth(zoomed_set), 0, 1},
        {"minimized", "char", kmeth(minimized_get), kmeth(minimized_set), 0, 1},
        {"size", "float64", kmeth(size_get), kmeth(size_set), 0, 2},
        {"rect", "float64", kmeth(rect_get), kmeth(rect_set), 0, 4},
        {"visible", "char", kmeth(fwd_get), kmeth(fwd_set), 0, 1},
        {"title", "symbol", kmeth(fwd_get), kmeth(fwd_set), 0, 1},
        {"assoc", "object", kmeth(assoc_get), kmeth(readonly_set), ro, 1},
        {"commandtarget", "object", kmeth(commandtarget_get), kmeth(commandtarget_set), 0, 1},
        {"dirty", "char", kmeth(fwd_get), kmeth(fwd_set), 0, 1},
        {"next", "object", kmeth(next_get), kmeth(readonly_set), ro, 1},
        {"prev", "object", kmeth(prev_get), kmeth(readonly_set), ro, 1},
        {"listwindow", "char", kmeth(fwd_get), kmeth(fwd_set), 0, 1},
        {"filepath", "symbol", kmeth(fwd_get), kmeth(readonly_set), ro, 1},
        {"hasmenu", "char", kmeth(hasmenu_get), kmeth(hasmenu_set), 0, 1},
        {"reallyhasmenu", "char", kmeth(reallyhasmenu_get), kmeth(readonly_set), ro, 1},
        {"ishud", "char", kmeth(flag_get<&t_jwind::hud>), kmeth(flag_set<&t_jwind::hud, false>), 0, 1},
    };
    for (const Attr &a : attrs)
        class_addattr(c, attribute_new(a.name, S(a.type), a.flags, a.get, a.set));

    // The code decides the form of the function: GIMME methods take the message name and an atom
    // list, CANT methods take plain C arguments, as in m_getrect. A wrong code would make the
    // function read its arguments in the wrong form.
    struct Method {
        const char *name;
        kiv_method fn;
        int code;
    } methods[] = {
        {"close", kmeth(m_close), KIV_A_GIMME},
        {"minimize", kmeth(m_minimize), KIV_A_GIMME},
        {"restore", kmeth(m_restore), KIV_A_GIMME},
        {"zoomwindow", kmeth(m_zoomwindow), KIV_A_GIMME},
        {"refresh", kmeth(m_refresh), KIV_A_GIMME},
        {"selectwindow", kmeth(m_selectwindow), KIV_A_GIMME},
        {"vis", kmeth(m_vis), KIV_A_CANT},
        {"invis", kmeth(m_invis), KIV_A_CANT},
        {"updatecomponent", kmeth(m_updatecomponent), KIV_A_CANT},
        {"topmost", kmeth(m_topmost), KIV_A_CANT},
        {"fullscreen", kmeth(m_fullscreen), KIV_A_CANT},
        {"moveifoffdisplay", kmeth(m_moveifoffdisplay), KIV_A_CANT},
        {"movetomainscreen", kmeth(m_movetomainscreen), KIV_A_CANT},
        {"repaint", kmeth(m_repaint), KIV_A_CANT},
        {"focusonvis", kmeth(m_one), KIV_A_CANT},
        {"paintsbackground", kmeth(m_one), KIV_A_CANT},
        {"getrect", kmeth(m_getrect), KIV_A_CANT},
        {"setrect", kmeth(m_setrect), KIV_A_CANT},
        {"canvastoscreen", kmeth(m_canvastoscreen), KIV_A_CANT},
        {"screentocanvas", kmeth(m_screentocanvas), KIV_A_CANT},
        {"getwind", kmeth(m_getwind), KIV_A_CANT},
        {"getowner", kmeth(m_getowner), KIV_A_CANT},
        {"getassoc", kmeth(m_getassoc), KIV_A_CANT},
        {"getcomponent", kmeth(m_getcomponent), KIV_A_CANT},
        {"getcomponentpeer", kmeth(m_getcomponentpeer), KIV_A_CANT},
        {"getsyswind", kmeth(m_getsyswind), KIV_A_CANT},
        {"retain", kmeth(m_retain), KIV_A_CANT},
        {"imbed", kmeth(m_retain), KIV_A_CANT},
        {"release", kmeth(m_release), KIV_A_CANT},
        {"scrollto", kmeth(m_scrollto), KIV_A_CANT},
        {"notify", kmeth(m_notify), KIV_A_CANT},
        {"reference", kmeth(m_reference), KIV_A_CANT},
        {"reference_enable", kmeth(m_reference_enable), KIV_A_CANT},
        {"externaleditor_enabled", kmeth(m_externaleditor_enabled), KIV_A_CANT},
        {"save", kmeth(m_save), KIV_A_CANT},
        {"saveas", kmeth(m_saveas), KIV_A_CANT},
        {"showinfinder", kmeth(m_showinfinder), KIV_A_CANT},
        {"openexternaleditor", kmeth(m_openexternaleditor), KIV_A_CANT},
        {"canclose", kmeth(m_canclose), KIV_A_CANT},
        {"anything", kmeth(m_anything), KIV_A_GIMME},
    };
    for (const Method &m : methods)
        class_addmethod(c, m.fn, m.name, m.code, 0);
    jwind_list_register(c);
    jwind_messages_register(c);
    // If registering fails the class is freed and g_class stays null, so the class-init can be
    // tried again.
    if (kiv_err e = class_register(S("nobox"), c); e != 0) {
        class_free(c);
        return e;
    }
    g_class = c;
    // Publishes the function's address under a symbol, so other modules can find it by name
    // without linking to it. What hangs there is a function and not an object, so it must not be
    // used as one.
    S("jwind_setdisablequitonlastwindowclosed")->thing =
        reinterpret_cast<kiv_object *>(reinterpret_cast<void *>(&jwind_setdisablequitonlastwindowclosed));
    return 0;
}
