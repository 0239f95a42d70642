// The window object: a context view given a patcher window of its own, with
// its flags, visibility, rectangles, mouse and keys turned into the context
// view's calls, recreation keeping the view's state, and the implementation
// class that holds the patcher. Made without arguments it is the hidden root
// window: a patcher never shown, whose native window is the root's pixel
// buffer (no X window).
#include <kiv/kiv_atom.h>
#include <kiv/kiv_attr.h>
#include <kiv/kiv_callforms.h>
#include <kiv/kiv_class.h>
#include <kiv/kiv_classextra.h>
#include <kiv/kiv_dictionary.h>
#include <kiv/kiv_geometry.h>
#include <kiv/kiv_jmouse.h>
#include <kiv/kiv_notify.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_patcher.h>
#include <kiv/kiv_symbol.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "gl_context.h"
#include "gl_egl.h"
#include "gl_present.h"
#include "gl_view.h"
#include "gl_window.h"

namespace {

struct Impl {
    kiv_object header;
    void *patcher;
    void *pwindow;
};

struct Window {
    kiv_object header;
    void *owner;
    Impl *impl;
    void *view;
    kiv_int32 rect[4];
    kiv_int32 fsrect[4];
    kiv_symbol *title;
    kiv_int32 title_set;
    kiv_int32 border, grow, fsmenubar, fullscreen, visible, floating, noaccel;
    kiv_int32 cached;
    kiv_atom_long cache[16];
    kiv_int32 pickray;
    kiv_int32 hidden;          // the hidden root window
    kiv_symbol *name;          // the hidden window's context name
    glnativewindow native;
    kiv_int32 view_attached;
    void *peer;                // the patcher view's native window, the child's parent
    void *child;               // the child X window the context draws on (a glnativewindow)
};

kiv_class *g_class = nullptr, *g_impl_class = nullptr;

kiv_symbol *sym(const char *s)
{
    return gensym(s);
}

void *word(kiv_atom_long v)
{
    return reinterpret_cast<void *>(kiv_ptr_int(v));
}

trq_err code_of(void *r)
{
    return trq_err(reinterpret_cast<kiv_ptr_int>(r));
}

// ---- sending ----

// An atom as a plain argument word: an object or symbol as its pointer, a
// number as a whole number.
void *word_of(const kiv_atom &a)
{
    switch (a.type) {
    case KIV_A_OBJ:
        return atom_getobj(&a);
    case KIV_A_SYM:
        return atom_getsym(&a);
    default:
        return word(atom_getlong(&a));
    }
}

// A method of plain arguments (the view's "vis", "invis" and
// "addmouselistener") takes no typed send: it is called with the atoms as
// words.
void plain_call(void *target, kiv_symbol *msg, kiv_atom_long ac, kiv_atom *av)
{
    void *w[3] = {nullptr, nullptr, nullptr};
    for (kiv_atom_long i = 0; i < ac && i < 3; i++)
        w[i] = word_of(av[i]);
    switch (ac) {
    case 0:
        object_method(target, msg);
        break;
    case 1:
        object_method(target, msg, w[0]);
        break;
    case 2:
        object_method(target, msg, w[0], w[1]);
        break;
    default:
        object_method(target, msg, w[0], w[1], w[2]);
        break;
    }
}

trq_gl_window_send_fn g_send = &trq_gl_window_send_default;

void send(void *target, const char *msg, std::initializer_list<kiv_atom> atoms = {})
{
    std::vector<kiv_atom> av(atoms);
    g_send(target, sym(msg), kiv_atom_long(av.size()), av.empty() ? nullptr : av.data());
}

kiv_atom asym(const char *s)
{
    kiv_atom a;
    atom_setsym(&a, sym(s));
    return a;
}

kiv_atom along(kiv_atom_long v)
{
    kiv_atom a;
    atom_setlong(&a, v);
    return a;
}

kiv_atom afloat(double v)
{
    kiv_atom a;
    atom_setfloat(&a, v);
    return a;
}

void flags(void *patcher, const char *flag)
{
    send(patcher, "window", {asym("flags"), asym(flag)});
}

void exec(void *patcher)
{
    send(patcher, "window", {asym("exec")});
}

void *patcher_of(Window *x)
{
    return x->impl ? x->impl->patcher : nullptr;
}

kiv_symbol *name_of(Window *x)
{
    if (x->hidden)
        return x->name;
    kiv_symbol *n = x->view ? trq_attr_getsym(x->view, sym("name")) : nullptr;
    return n && n->name[0] ? n : sym("nothing");
}

void set_patcher_rect(Window *x, const kiv_int32 *r)
{
    if (void *p = patcher_of(x))
        send(p, "rect", {afloat(r[0]), afloat(r[1]), afloat(r[2]), afloat(r[3])});
}

// The patcher's rect, truncated, or 0 0 1 1 with no patcher.
void live_rect(Window *x, kiv_int32 *out)
{
    const kiv_int32 none[4] = {0, 0, 1, 1};
    std::copy(none, none + 4, out);
    void *p = patcher_of(x);
    if (!p)
        return;
    double r[4] = {0, 0, 1, 1};
    if (object_attr_getdouble_array(p, sym("rect"), 4, r) == 4)
        for (int i = 0; i < 4; i++)
            out[i] = trq_gl_truncate(r[i]);
}

void attach_view(Window *x)
{
    void *p = patcher_of(x);
    void *pv = p ? jpatcher_get_firstview(p) : nullptr;
    if (!pv || x->view_attached)
        return;
    if (object_attach_byptr(x, pv) != 0) {
        object_register(sym("nobox"), symbol_unique(), pv);
        object_attach_byptr(x, pv);
    }
    kiv_atom me;
    atom_setobj(&me, x);
    send(pv, "addmouselistener", {me});
    send(pv, "keydelegate", {me});
    kiv_atom impl;
    atom_setobj(&impl, x->impl);
    send(pv, "owner", {impl});
    x->view_attached = 1;
}

const kiv_int32 *used_rect(Window *x)
{
    return x->fullscreen ? x->fsrect : x->rect;
}

// The patcher's attributes as atoms (never text parsed again): the name is
// one symbol, the numbers are number atoms.
trq_err make_patcher(Window *x)
{
    if (!x->impl)
        return TRQ_ERR_INVALID_PTR;
    const kiv_int32 *r = used_rect(x);
    if (!x->impl->patcher) {
        kiv_symbol *name = name_of(x);
        kiv_atom name_atom;
        atom_setsym(&name_atom, name);
        const kiv_atom av[] = {asym("@toolbarvisible"), along(0),    asym("@statusbarvisible"), along(0),
                               asym("@defrect"),        along(r[0]), along(r[1]),              along(r[2]),
                               along(r[3]),             asym("@title"), name_atom,             asym("@bgcolor"),
                               afloat(0),               afloat(0),   afloat(0),                afloat(1),
                               asym("@presentation"),   along(0),    asym("@toolbarid"),       name_atom};
        kiv_dictionary *d = dictionary_new();
        if (!d)
            return -4;
        attr_args_dictionary(d, short(sizeof av / sizeof av[0]), const_cast<kiv_atom *>(av));
        kiv_atom da;
        atom_setobj(&da, d);
        x->impl->patcher = object_new_typed(sym("nobox"), sym("jpatcher"), 1, &da);
        object_free(d);
        void *p = x->impl->patcher;
        if (!p)
            return -4;
        for (const char *c : {"bgcolor", "editing_bgcolor"})
            send(p, c, {afloat(0), afloat(0), afloat(0), afloat(1)});
        send(p, "cansave", {along(0)});
        send(p, "locked", {along(1)});
        send(p, "noedit", {along(1)});
        send(p, "enablehscroll", {along(0)});
        send(p, "enablevscroll", {along(0)});
        if (object_attach_byptr(x, p) != 0) {
            object_register(sym("nobox"), symbol_unique(), p);
            object_attach_byptr(x, p);
        }
        flags(p, "noclose");
        flags(p, "nomenu");
        exec(p);
        x->view_attached = 0;
    }
    void *p = x->impl->patcher;
    set_patcher_rect(x, r);
    send(p, x->visible ? "vis" : "invis");
    attach_view(x);
    return 0;
}

trq_err pwindow_step(Window *x)
{
    Impl *impl = x->impl;
    if (!impl)
        return TRQ_ERR_INVALID_PTR;
    if (!x->noaccel) {
        if (impl->pwindow)
            object_free(impl->pwindow);
        impl->pwindow = nullptr;
        return 0;
    }
    const kiv_int32 *r = used_rect(x);
    if (!impl->pwindow) {
        if (!impl->patcher)
            return TRQ_ERR_INVALID_OBJECT;
        impl->pwindow = newobject_sprintf(impl->patcher, "@kivclass trq.pwindow @size %d %d", int(r[2]), int(r[3]));
    } else {
        send(impl->pwindow, "size", {along(r[2]), along(r[3])});
    }
    return 0;
}

// The rect of the monitor holding the window rect's top-left point; a
// monitor rect of no size (no display) leaves the window rect in use.
void take_monitor_rect(Window *x)
{
    const kiv_pt pt{double(x->rect[0]), double(x->rect[1])};
    kiv_rect m{0, 0, 0, 0};
    jmonitor_getdisplayrect_forpoint(0, &pt, &m);
    if (!(m.width > 0) || !(m.height > 0)) {
        std::copy(x->rect, x->rect + 4, x->fsrect);
        return;
    }
    x->fsrect[0] = trq_gl_truncate(m.x);
    x->fsrect[1] = trq_gl_truncate(m.y);
    x->fsrect[2] = trq_gl_truncate(m.width);
    x->fsrect[3] = trq_gl_truncate(m.height);
}

trq_err update_flags(Window *x)
{
    if (!x->impl)
        return TRQ_ERR_INVALID_PTR;
    if (x->fullscreen)
        take_monitor_rect(x);
    if (trq_err e = make_patcher(x))
        return e;
    if (x->noaccel)
        if (trq_err e = pwindow_step(x))
            return e;
    void *p = patcher_of(x);
    flags(p, x->floating ? "float" : "nofloat");
    if (x->fullscreen) {
        flags(p, "nogrow");
        flags(p, "notitle");
    } else {
        flags(p, x->border ? "title" : "notitle");
        flags(p, x->grow ? "grow" : "nogrow");
    }
    flags(p, "nomenu");
    exec(p);
    return 0;
}

trq_err apply_rect(Window *x)
{
    if (x->noaccel || !x->view)
        return 0;
    kiv_int32 r[4];
    live_rect(x, r);
    r[0] = r[1] = 0;
    return trq_gl_context_view_set_rect(x->view, r);
}

// Whether the set-up makes the view's GL context now: not with noaccel, nor
// before the patcher has a view to draw on (hidden, or no display); the view
// then makes it at its first draw.
bool shows_gl(Window *x)
{
    void *p = patcher_of(x);
    return !x->noaccel && p && jpatcher_get_firstview(p);
}

trq_err setup_context(Window *x)
{
    if (!x->view)
        return TRQ_ERR_INVALID_PTR;
    if (trq_err e = code_of(trq_object_method_imp(x->view, sym("attach"), 1, x)))
        return e;
    const bool draws = shows_gl(x);
    if (draws)
        if (trq_err e = trq_gl_context_view_create_context(x->view))
            return e;
    apply_rect(x);
    if (draws)
        trq_gl_context_view_clear(x->view);
    trq_object_notify(x->view, sym("unblock"), nullptr);
    return 0;
}

trq_err block(Window *x)
{
    if (!x->view)
        return TRQ_ERR_INVALID_PTR;
    trq_object_notify(x->view, sym("block"), nullptr);
    return trq_gl_context_view_destroy_context(x->view);
}

trq_err create(Window *x)
{
    x->view = trq_object_new_imp(sym("trq_gl_context_view_sketch"), 0);
    if (!x->view)
        return TRQ_ERR_OUT_OF_MEMORY;
    if (x->cached) {
        trq_object_method_imp(x->view, sym("copyfromcache"), 1, x->cache);
        x->cached = 0;
    }
    // the context takes its owner's name before the patcher shows it
    if (kiv_symbol *n = x->owner ? trq_attr_getsym(x->owner, sym("name")) : nullptr; n && n->name[0])
        trq_attr_setsym(x->view, sym("name"), n);
    x->impl = g_impl_class ? static_cast<Impl *>(trq_object_alloc(g_impl_class)) : nullptr;
    if (x->impl)
        update_flags(x);
    return code_of(trq_object_method_imp(x->view, sym("attach"), 1, x));
}

void destroy(Window *x)
{
    if (x->view) {
        x->cached = 1;
        trq_object_method_imp(x->view, sym("copytocache"), 1, x->cache);
        trq_gl_context_view_destroy_context(x->view);
        trq_object_free(x->view);
        x->view = nullptr;
    }
    if (Impl *impl = x->impl) {
        if (impl->pwindow)
            object_free(impl->pwindow);
        if (impl->patcher) {
            object_detach_byptr(x, impl->patcher);
            object_free(impl->patcher);
        }
        trq_object_free(impl);
        x->impl = nullptr;
    }
    if (x->child)
        trq_gl_destroy_window(x->child);
    x->child = x->peer = nullptr;
    x->view_attached = 0;
}

trq_err recreate(Window *x)
{
    void *p = patcher_of(x);
    if (x->fullscreen) {
        if (block(x) == 0) {
            x->fullscreen = 0;
            send(p, "fullscreen", {along(0)});
            x->fullscreen = 1;
            send(p, "fullscreen", {along(1)});
        }
        return setup_context(x);
    }
    kiv_int32 r[4];
    live_rect(x, r);
    set_patcher_rect(x, r);
    std::copy(r, r + 4, x->rect);
    apply_rect(x);
    kiv_symbol *name = name_of(x);
    destroy(x);
    if (trq_err e = create(x))
        return e;
    if (x->owner) {
        trq_attr_setsym(x->owner, sym("name"), sym(""));
        trq_attr_setsym(x->owner, sym("name"), name);
    }
    block(x);
    return setup_context(x);
}

// ---- life ----

void *window_new(void *owner, kiv_atom_long *visible)
{
    auto *x = static_cast<Window *>(g_class ? trq_object_alloc(g_class) : nullptr);
    if (!x)
        return nullptr;
    const kiv_int32 r[4] = {100, 100, 320, 240};
    std::copy(r, r + 4, x->rect);
    x->title = sym("");
    x->border = x->grow = x->fsmenubar = x->visible = 1;
    if (!owner) {
        // the hidden root: never shown, drawn on the root's pixel buffer
        x->hidden = 1;
        x->rect[0] = x->rect[1] = 0;
        x->rect[2] = x->rect[3] = 1;
        x->border = 0;
        x->visible = 0;
        x->name = trq_symbol_unique();
        x->native = glnativewindow{0, 16, 16};
        x->impl = g_impl_class ? static_cast<Impl *>(trq_object_alloc(g_impl_class)) : nullptr;
        if (x->impl)
            x->impl->patcher = object_new_typed(sym("nobox"), sym("jpatcher"), 0, nullptr);
        x->view = trq_object_new_imp(sym("trq_gl_context_view_sketch"), 0);
        if (!x->view) {
            trq_object_free(x);
            return nullptr;
        }
        trq_attr_setsym(x->view, sym("name"), x->name);
        trq_object_method_imp(x->view, sym("attach"), 1, x);
        return x;
    }
    x->owner = owner;
    if (visible)
        x->visible = *visible ? 1 : 0;
    if (create(x) != 0 && !x->view) {
        trq_object_free(x);
        return nullptr;
    }
    return x;
}

void *window_free(Window *x)
{
    if (x->hidden) {
        if (x->view)
            trq_object_free(x->view);
        x->view = nullptr;
        if (x->impl) {
            if (x->impl->patcher)
                object_free(x->impl->patcher);
            trq_object_free(x->impl);
        }
        x->impl = nullptr;
        return nullptr;
    }
    destroy(x);
    return nullptr;
}

// ---- methods ----

// A child X window under the patcher view's peer (the toolkit never paints
// it, and it has the GL config's visual), made on first need.
void *m_getnative_window(Window *x, void **out)
{
    if (x->hidden) {
        if (out)
            *out = &x->native;
        return &x->native;
    }
    void *p = patcher_of(x);
    if (!p)
        return word(TRQ_ERR_INVALID_OBJECT);
    void *pv = jpatcher_get_firstview(p);
    void *peer = pv && object_getmethod(pv, sym("nativewindow")) ? object_method(pv, sym("nativewindow")) : nullptr;
    if (peer != x->peer && x->child) {
        trq_gl_destroy_window(x->child);
        x->child = nullptr;
    }
    x->peer = peer;
    if (peer && !x->child)
        x->child = trq_gl_create_window(peer, x);
    double scale = 1.0;
    if (pv && object_getmethod(pv, sym("getdevicescalefactor")))
        object_method(pv, sym("getdevicescalefactor"), &scale);
    if (x->view)
        trq_attr_setfloat(x->view, sym("scalefactor"), scale > 0 ? scale : 1.0);
    if (out)
        *out = x->child;
    return x->child;
}

// What the child window is made from: the peer, and the live rect at 0, 0.
void *m_nativeparentwind(Window *x)
{
    return x->peer;
}

void *m_patch_rect(Window *x, double *r)
{
    kiv_int32 live[4];
    live_rect(x, live);
    if (r) {
        r[0] = r[1] = 0;
        r[2] = live[2];
        r[3] = live[3];
    }
    return nullptr;
}

void *m_getrect(Window *x, kiv_int32 *out)
{
    if (out)
        std::copy(x->rect, x->rect + 4, out);
    return nullptr;
}

void *m_getfsrect(Window *x, kiv_int32 *out)
{
    take_monitor_rect(x);
    if (out)
        std::copy(x->fsrect, x->fsrect + 4, out);
    return nullptr;
}

void *m_update(Window *x, kiv_symbol *attr)
{
    if (attr == sym("name"))
        return nullptr;
    if (!x->impl || !x->view)
        return word(TRQ_ERR_INVALID_PTR);
    trq_gl_context_view_destroy_context(x->view);
    if (trq_err e = update_flags(x))
        return word(e);
    if (trq_err e = code_of(trq_object_method_imp(x->view, sym("attach"), 1, x)))
        return word(e);
    const bool draws = shows_gl(x);
    if (draws)
        if (trq_err e = trq_gl_context_view_create_context(x->view))
            return word(e);
    apply_rect(x);
    if (draws)
        trq_gl_context_view_clear(x->view);
    if (void *p = patcher_of(x))
        send(p, "title", {asym(x->title_set ? x->title->name : name_of(x)->name)});
    return nullptr;
}

void *m_notify(Window *x, kiv_symbol *, kiv_symbol *msg, void *sender, void *data)
{
    if (msg != sym("attr_modified"))
        return nullptr;
    void *p = patcher_of(x);
    void *pv = p ? jpatcher_get_firstview(p) : nullptr;
    if (sender && sender == pv && data && object_method(data, sym("getname")) == sym("rect")) {
        kiv_int32 r[4];
        live_rect(x, r);
        if (!x->noaccel) {
            apply_rect(x);
        } else {
            if (x->impl && x->impl->pwindow)
                send(x->impl->pwindow, "size", {along(r[2]), along(r[3])});
            std::copy(r, r + 4, x->rect);
        }
    }
    if (x->view)
        trq_object_notify(x->view, msg, data);
    return nullptr;
}

void *m_trq_matrix(Window *x, kiv_symbol *name)
{
    if (x->noaccel && x->impl && x->impl->pwindow && name)
        send(x->impl->pwindow, "trq_matrix", {asym(name->name)});
    return nullptr;
}

void *m_front(Window *x)
{
    send(patcher_of(x), "front");
    return nullptr;
}

void key(Window *x, bool down, kiv_atom_long keycode, kiv_atom_long modifiers, kiv_atom_long text)
{
    if (!x->view)
        return;
    trq_object_method_imp(x->view, sym("handle_key"), 5, sym(down ? "keydown" : "keyup"), word(down ? 1 : 0),
                          word(keycode), word(text), word(trq_gl_window_modifiers(modifiers)));
}

void *m_key(Window *x, void *, void *keycode, void *modifiers, void *text)
{
    key(x, true, reinterpret_cast<kiv_ptr_int>(keycode), reinterpret_cast<kiv_ptr_int>(modifiers),
        reinterpret_cast<kiv_ptr_int>(text));
    return nullptr;
}

void *m_keyup(Window *x, void *, void *keycode, void *modifiers, void *text)
{
    key(x, false, reinterpret_cast<kiv_ptr_int>(keycode), reinterpret_cast<kiv_ptr_int>(modifiers),
        reinterpret_cast<kiv_ptr_int>(text));
    return nullptr;
}

// The point as the context view takes it: x in the low 32 bits, y above.
void *packed(const kiv_pt *pt)
{
    const auto px = kiv_uint32(trq_gl_truncate(pt->x)), py = kiv_uint32(trq_gl_truncate(pt->y));
    return reinterpret_cast<void *>(kiv_ptr_int((uint64_t(py) << 32) | uint64_t(px)));
}

void mouse(Window *x, const char *msg, kiv_atom_long button, const kiv_pt *pt, void *modifiers)
{
    if (!x->view || !pt)
        return;
    trq_object_method_imp(x->view, sym("handle_mouse"), 4, sym(msg), word(button), packed(pt),
                          word(trq_gl_window_modifiers(reinterpret_cast<kiv_ptr_int>(modifiers))));
}

void *m_mousedown(Window *x, void *, kiv_pt *pt, void *mods) { mouse(x, "mouse", 1, pt, mods); return nullptr; }
void *m_mousedrag(Window *x, void *, kiv_pt *pt, void *mods) { mouse(x, "mouse", 1, pt, mods); return nullptr; }
void *m_mouseup(Window *x, void *, kiv_pt *pt, void *mods) { mouse(x, "mouse", 0, pt, mods); return nullptr; }
void *m_mousemove(Window *x, void *, kiv_pt *pt, void *mods) { mouse(x, "mouseidle", 0, pt, mods); return nullptr; }
void *m_mouseenter(Window *x, void *, kiv_pt *pt, void *mods) { mouse(x, "mouseidleout", 0, pt, mods); return nullptr; }
void *m_mouseleave(Window *x, void *, kiv_pt *pt, void *mods) { mouse(x, "mouseidleout", 0, pt, mods); return nullptr; }

void *m_mousewheel(Window *x, void *, kiv_pt *pt, void *mods, double *dx, double *dy)
{
    if (!x->view || !pt)
        return nullptr;
    const float deltas[2] = {dx ? float(*dx) : 0.0f, dy ? float(*dy) : 0.0f};
    trq_object_method_imp(x->view, sym("handle_mousewheel"), 5, sym("mousewheel"), word(0), packed(pt),
                          word(trq_gl_window_modifiers(reinterpret_cast<kiv_ptr_int>(mods))), deltas);
    return nullptr;
}

void *m_recreate(Window *x)
{
    return word(recreate(x));
}

void *impl_updatecommand(Impl *x, kiv_symbol *cmd, char *enabled)
{
    if (enabled)
        *enabled = 1;
    if (cmd)
        object_commandenabled(x, cmd);
    return nullptr;
}

// ---- attributes ----

kiv_int32 first_long(kiv_atom_long, kiv_atom *av)
{
    return kiv_int32(atom_getlong(av)) != 0 ? 1 : 0;
}

kiv_err set_flag(Window *x, void *attr, kiv_atom_long ac, kiv_atom *av)
{
    if (ac < 1 || !av)
        return 0;
    kiv_symbol *n = static_cast<kiv_attr *>(attr)->name;
    kiv_int32 *field = n == sym("border")     ? &x->border
                       : n == sym("grow")     ? &x->grow
                       : n == sym("floating") ? &x->floating
                                              : nullptr;
    const kiv_int32 v = first_long(ac, av);
    if (!field || *field == v)
        return 0;
    *field = v;
    if (x->hidden || !x->impl)
        return 0;
    if (block(x))
        return KIV_ERR_GENERIC;
    void *p = patcher_of(x);
    if (field == &x->border)
        flags(p, v ? "title" : "notitle");
    else if (field == &x->grow)
        flags(p, v ? "grow" : "nogrow");
    else
        flags(p, v ? "float" : "nofloat");
    exec(p);
    return setup_context(x) ? KIV_ERR_GENERIC : 0;
}

kiv_err set_fullscreen(Window *x, void *, kiv_atom_long ac, kiv_atom *av)
{
    if (ac < 1 || !av || x->fullscreen == first_long(ac, av))
        return 0;
    x->fullscreen = first_long(ac, av);
    if (x->hidden || !x->impl)
        return 0;
    if (x->fullscreen)
        take_monitor_rect(x);
    if (block(x))
        return KIV_ERR_GENERIC;
    send(patcher_of(x), "fullscreen", {along(x->fullscreen)});
    if (x->fullscreen)
        set_patcher_rect(x, x->fsrect);
    return setup_context(x) ? KIV_ERR_GENERIC : 0;
}

kiv_err set_noaccel(Window *x, void *, kiv_atom_long ac, kiv_atom *av)
{
    if (ac < 1 || !av || x->noaccel == first_long(ac, av))
        return 0;
    x->noaccel = first_long(ac, av);
    if (x->hidden || !x->impl)
        return 0;
    if (block(x))
        return KIV_ERR_GENERIC;
    if (pwindow_step(x))
        return KIV_ERR_GENERIC;
    if (!x->noaccel)
        return setup_context(x) ? KIV_ERR_GENERIC : 0;
    return 0;
}

kiv_err set_visible(Window *x, void *, kiv_atom_long ac, kiv_atom *av)
{
    if (ac < 1 || !av || x->visible == first_long(ac, av))
        return 0;
    x->visible = first_long(ac, av);
    void *p = patcher_of(x);
    if (x->hidden || !p)
        return 0;
    if (!x->visible) {
        if (void *pv = jpatcher_get_firstview(p))
            send(pv, "invis");
        return 0;
    }
    send(p, "vis");
    attach_view(x);
    if (block(x))
        return KIV_ERR_GENERIC;
    return setup_context(x) ? KIV_ERR_GENERIC : 0;
}

kiv_err set_title(Window *x, void *, kiv_atom_long ac, kiv_atom *av)
{
    kiv_symbol *s = ac > 0 && av ? atom_getsym(av) : sym("");
    x->title = s ? s : sym("");
    x->title_set = x->title->name[0] ? 1 : 0;
    if (void *p = patcher_of(x); p && !x->hidden)
        send(p, "title", {asym(x->title_set ? x->title->name : name_of(x)->name)});
    return 0;
}

void place(Window *x, const kiv_int32 *r)
{
    if (!x->hidden)
        set_patcher_rect(x, r);
    std::copy(r, r + 4, x->rect);
    if (!x->hidden)
        apply_rect(x);
}

kiv_err set_pos(Window *x, void *, kiv_atom_long ac, kiv_atom *av)
{
    if (ac < 1 || !av)
        return 0;
    kiv_int32 r[4];
    std::copy(x->rect, x->rect + 4, r);
    for (kiv_atom_long i = 0; i < std::min<kiv_atom_long>(ac, 2); i++)
        r[i] = trq_gl_truncate(atom_getfloat(av + i));
    place(x, r);
    return 0;
}

kiv_err set_size(Window *x, void *, kiv_atom_long ac, kiv_atom *av)
{
    if (ac < 1 || !av)
        return 0;
    kiv_int32 r[4];
    if (patcher_of(x) && !x->hidden)
        live_rect(x, r);
    else
        std::copy(x->rect, x->rect + 4, r);
    for (kiv_atom_long i = 0; i < std::min<kiv_atom_long>(ac, 2); i++)
        r[2 + i] = std::max(1, trq_gl_truncate(atom_getfloat(av + i)));
    place(x, r);
    return 0;
}

kiv_err set_rect(Window *x, void *, kiv_atom_long ac, kiv_atom *av)
{
    if (ac < 1 || !av)
        return 0;
    kiv_int32 r[4];
    std::copy(x->rect, x->rect + 4, r);
    double v[4] = {0, 0, 0, 0};
    for (kiv_atom_long i = 0; i < std::min<kiv_atom_long>(ac, 4); i++)
        v[i] = atom_getfloat(av + i);
    r[0] = trq_gl_truncate(v[0]);
    if (ac > 1)
        r[1] = trq_gl_truncate(v[1]);
    if (ac >= 3)
        r[2] = std::max(1, trq_gl_truncate(v[2] - v[0]));
    if (ac >= 4)
        r[3] = std::max(1, trq_gl_truncate(v[3] - v[1]));
    place(x, r);
    return 0;
}

kiv_err set_forwarded(Window *x, void *attr, kiv_atom_long ac, kiv_atom *av)
{
    if (ac < 1 || !av || !x->view)
        return 0;
    object_attr_setvalueof(x->view, static_cast<kiv_attr *>(attr)->name, ac, av);
    if (!x->hidden)
        recreate(x);
    return 0;
}

// The rectangle a getter answers: the kept one while hidden, else the live one.
void answered_rect(Window *x, kiv_int32 *r)
{
    if (x->hidden)
        std::copy(x->rect, x->rect + 4, r);
    else
        live_rect(x, r);
}

kiv_err get_pos(Window *x, void *, kiv_atom_long *ac, kiv_atom **av)
{
    if (kiv_err e = trq_gl_answer_atoms(ac, av, 2))
        return e;
    kiv_int32 r[4];
    answered_rect(x, r);
    atom_setlong(*av, r[0]);
    atom_setlong(*av + 1, r[1]);
    return 0;
}

kiv_err get_size(Window *x, void *, kiv_atom_long *ac, kiv_atom **av)
{
    if (kiv_err e = trq_gl_answer_atoms(ac, av, 2))
        return e;
    kiv_int32 r[4];
    answered_rect(x, r);
    atom_setlong(*av, r[2]);
    atom_setlong(*av + 1, r[3]);
    return 0;
}

kiv_err get_rect(Window *x, void *, kiv_atom_long *ac, kiv_atom **av)
{
    if (kiv_err e = trq_gl_answer_atoms(ac, av, 4))
        return e;
    kiv_int32 r[4];
    answered_rect(x, r);
    const kiv_atom_long v[4] = {r[0], r[1], kiv_atom_long(r[0]) + r[2], kiv_atom_long(r[1]) + r[3]};
    for (int i = 0; i < 4; i++)
        atom_setlong(*av + i, v[i]);
    return 0;
}

kiv_err get_forwarded(Window *x, void *attr, kiv_atom_long *ac, kiv_atom **av)
{
    if (!x->view)
        return KIV_ERR_GENERIC;
    return object_attr_getvalueof(x->view, static_cast<kiv_attr *>(attr)->name, ac, av);
}

kiv_method meth(auto f)
{
    return reinterpret_cast<kiv_method>(f);
}

constexpr kiv_atom_long kUser = 0x08040000;

void add(kiv_class *c, const char *name, const char *type, kiv_atom_long size, kiv_method get, kiv_method set,
         size_t offset, const char *label, const char *style, bool basic)
{
    void *a = size == 1 ? trq_object_new_imp(sym("trq_attr_offset"), 6, name, sym(type), word(kUser), get, set,
                                             word(kiv_atom_long(offset)))
                        : trq_object_new_imp(sym("trq_attr_offset_array"), 8, name, sym(type), word(size),
                                             word(kUser), get, set, word(0), word(kiv_atom_long(offset)));
    if (!a || trq_class_addattr(c, a) != 0)
        return;
    kiv_symbol *symtype = sym("symbol");
    if (label)
        class_attr_addattr_parse(c, name, "label", symtype, 0, label);
    if (style)
        class_attr_addattr_format(c, name, "style", symtype, 0, "s", sym(style));
    if (basic)
        class_attr_addattr_parse(c, name, "basic", sym("long"), 0, "1");
}

} // namespace

void trq_gl_window_send_default(void *target, kiv_symbol *msg, kiv_atom_long ac, kiv_atom *av)
{
    if (!target || !msg)
        return;
    if (object_attr_get(target, msg)) {
        object_attr_setvalueof(target, msg, ac, av);
        return;
    }
    const kiv_messlist *m = object_mess(target, msg);
    if (m && m->m_sym == msg && m->m_fun && m->m_type[0] == KIV_A_CANT)
        plain_call(target, msg, ac, av);
    else
        object_method_typed(target, msg, ac, av, nullptr);
}

trq_gl_window_send_fn trq_gl_window_set_send(trq_gl_window_send_fn fn)
{
    trq_gl_window_send_fn was = g_send;
    g_send = fn ? fn : &trq_gl_window_send_default;
    return was == &trq_gl_window_send_default ? nullptr : was;
}

void *trq_gl_window_view(void *window)
{
    return window && trq_object_classname(window) == sym("trq_gl_window_sketch") ? static_cast<Window *>(window)->view
                                                                                : nullptr;
}

void *trq_gl_window_patcher(void *window)
{
    return window && trq_object_classname(window) == sym("trq_gl_window_sketch")
               ? patcher_of(static_cast<Window *>(window))
               : nullptr;
}

kiv_atom_long trq_gl_window_modifiers(kiv_atom_long host)
{
    return (host & (0x01 | 0x02 | 0x08)) | ((host & 0x04) ? 0x10 : 0) | ((host & 0x100) ? 0x04 : 0);
}

void trq_gl_window_classinit()
{
    if (g_class)
        return;
    if (!g_impl_class) {
        g_impl_class = trq_class_new("trq_gl_window_impl_sketch", nullptr, nullptr, sizeof(Impl), KIV_A_CANT, 0);
        if (!g_impl_class)
            return;
        trq_class_addmethod(g_impl_class, meth(&impl_updatecommand), "updatecommand", KIV_A_CANT, 0);
        trq_class_register(g_impl_class);
    }
    kiv_class *c = trq_class_new("trq_gl_window_sketch", meth(&window_new), meth(&window_free), sizeof(Window),
                                 KIV_A_CANT, 0);
    if (!c)
        return;
    struct Method {
        kiv_method m;
        const char *name;
    };
    const Method methods[] = {
        {meth(&m_getnative_window), "getnative_window"}, {meth(&m_getrect), "getrect"},
        {meth(&m_getfsrect), "getfsrect"},               {meth(&m_update), "update"},
        {meth(&m_notify), "notify"},                     {meth(&m_trq_matrix), "trq_matrix"},
        {meth(&m_front), "front"},                       {meth(&m_key), "key"},
        {meth(&m_keyup), "keyup"},                       {meth(&m_mousedown), "mousedown"},
        {meth(&m_mousedrag), "mousedrag"},               {meth(&m_mouseup), "mouseup"},
        {meth(&m_mousemove), "mousemove"},               {meth(&m_mouseenter), "mouseenter"},
        {meth(&m_mouseleave), "mouseleave"},             {meth(&m_mousewheel), "mousewheel"},
        {meth(&m_recreate), "recreate"},
        {meth(&m_nativeparentwind), "nativeparentwind"}, {meth(&m_patch_rect), "patch_rect"},
    };
    for (const Method &m : methods)
        trq_class_addmethod(c, m.m, m.name, KIV_A_CANT, 0);
    // "name", "scalefactor" and the view's messages are the context view's
    add(c, "border", "long", 1, nullptr, meth(&set_flag), offsetof(Window, border), "Border", "onoff", true);
    add(c, "grow", "long", 1, nullptr, meth(&set_flag), offsetof(Window, grow), "Grow", "onoff", false);
    add(c, "fsmenubar", "long", 1, nullptr, nullptr, offsetof(Window, fsmenubar), "\"Fullscreen Menubar\"", "onoff",
        true);
    add(c, "fullscreen", "long", 1, nullptr, meth(&set_fullscreen), offsetof(Window, fullscreen), "Fullscreen",
        "onoff", true);
    add(c, "visible", "long", 1, nullptr, meth(&set_visible), offsetof(Window, visible), "Visible", "onoff", false);
    add(c, "floating", "long", 1, nullptr, meth(&set_flag), offsetof(Window, floating), "Floating", "onoff", true);
    add(c, "noaccel", "long", 1, nullptr, meth(&set_noaccel), offsetof(Window, noaccel), "Noaccel", "onoff", false);
    add(c, "title", "symbol", 1, nullptr, meth(&set_title), offsetof(Window, title), "Title", nullptr, true);
    add(c, "pickray", "long", 1, nullptr, nullptr, offsetof(Window, pickray), "Pickray", "onoff", false);
    add(c, "pos", "long", 2, meth(&get_pos), meth(&set_pos), offsetof(Window, rect), "Pos", nullptr, true);
    add(c, "size", "long", 2, meth(&get_size), meth(&set_size), offsetof(Window, rect), "Size", nullptr, true);
    add(c, "rect", "long", 4, meth(&get_rect), meth(&set_rect), offsetof(Window, rect), "Rect", nullptr, false);
    add(c, "doublebuffer", "long", 1, meth(&get_forwarded), meth(&set_forwarded), offsetof(Window, pickray),
        "\"Double Buffer\"", "onoff", false);
    add(c, "fsaa", "long", 1, meth(&get_forwarded), meth(&set_forwarded), offsetof(Window, pickray), "FSAA",
        "onoff", false);
    trq_class_addinterface(c, trq_class_findbyname(sym("trq_gl_context_view_sketch")), offsetof(Window, view), 0);
    trq_class_register(c);
    g_class = c;
}
