// The view's side of its window and frame: the window made for the window
// class with the frame and the drawer controller, the components the window
// asks for, "keepopenkivsidebar", which opens the console tab of the drawer
// and answers the tab's view, and the drawer's views.
#include "patcherview/patcherview_window.h"

#include <kiv/kiv_atom.h>
#include <kiv/kiv_attr.h>
#include <kiv/kiv_callforms.h>
#include <kiv/kiv_obex.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_patcher.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_translation.h>

#include "kernel/builtin.h"

#include "patcher/controller/jpatchercontroller.h"
#include "patcherframe/PatcherFrameComponent.h"
#include "patcherframe/drawercontroller.h"
#include "patcherview/PatcherComponent.h"
#include "patcherview/patcherview.h"

#include <unordered_set>
#include <vector>

namespace kiv::patcherview {

namespace {

// The views whose drawer controller they made themselves.
std::unordered_set<t_patcherview *> g_owners;

// Makes the drawer controller on first use, and again if the kept one has gone bad. The view is
// noted in g_owners only when it made the controller, which is how free_window_parts knows whether
// to free it.
void *controller(t_patcherview *v)
{
    if (v->drawercontroller && !object_isnogood(v->drawercontroller))
        return v->drawercontroller;
    v->drawercontroller = drawercontroller_new(v);
    if (v->drawercontroller)
        g_owners.insert(v);
    return v->drawercontroller;
}

void *m_keepopenkivsidebar(t_patcherview *v)
{
    void *c = controller(v);
    if (!c)
        return nullptr;
    showConsole(c);
    return drawercontroller_consoleview(c);
}

// The cast is unchecked, so whatever is stored in framecomponent has to be a
// PatcherFrameComponent, as it is wherever this file sets it.
kiv::patcherframe::PatcherFrameComponent *own_frame(t_patcherview *v)
{
    return static_cast<kiv::patcherframe::PatcherFrameComponent *>(v->framecomponent);
}

// The owner's "getcomponent" when it has one; else the frame, else the surface.
void *m_getcomponent(t_patcherview *v, juce::Component **out)
{
    if (!out)
        return nullptr;
    *out = nullptr;
    // The owner may have the method and still leave out null; the view's own components are then
    // used, as if there were no owner.
    if (v->owner && object_islive(v->owner, v->owner_serial) && zgetfn(v->owner, gensym("getcomponent"))) {
        object_method(v->owner, gensym("getcomponent"), out);
        if (*out)
            return nullptr;
    }
    *out = v->framecomponent ? v->framecomponent : static_cast<juce::Component *>(v->component);
    return nullptr;
}

// Answers the view's own frame even when that is null, whereas "getframecomponent" goes on to the
// frame of the window's view.
void *m_getframecomponent_nosearch(t_patcherview *v, juce::Component **out)
{
    if (out)
        *out = v->framecomponent;
    return nullptr;
}

void *m_getframecomponent(t_patcherview *v, juce::Component **out)
{
    if (!out)
        return nullptr;
    *out = frame_of(v);
    return nullptr;
}

void *m_getdrawerwidth(t_patcherview *v, kiv_atom_long *out)
{
    if (!out)
        return nullptr;
    // Only the view's own frame is asked, so a view shown inside another view's frame answers 0,
    // as does one whose drawer is closed.
    auto *f = own_frame(v);
    *out = f && f->isDrawerOpen() && f->getDrawer() ? f->getDrawer()->getWidth() : 0;
    return nullptr;
}

// At most one view: closing is the patcher's question; else 0 (allowed).
void *m_forbidclose(t_patcherview *v)
{
    // Sent before the views are counted, so an open box editor is ended even when the close turns
    // out to be allowed without asking the patcher.
    if (v->component && zgetfn(v, gensym("endeditbox")))
        object_method(v, gensym("endeditbox"));
    if (views_of(v->patcher).size() > 1)
        return nullptr;
    return zgetfn(v->patcher, gensym("forbidclose")) ? object_method(v->patcher, gensym("forbidclose")) : nullptr;
}

// Unless the window shows another view.
void *m_wclose(t_patcherview *v)
{
    void *w = live_window(v);
    if (!w)
        return nullptr;
    // A window tied to another view stays open, since closing it would take that view away too.
    // With no "assoc", a null one or this view, the window is closed.
    if (object_attr_get(w, gensym("assoc")))
        if (void *a = object_attr_getobj(w, gensym("assoc")); a && a != v)
            return nullptr;
    object_method(w, gensym("close"));
    return nullptr;
}

// The last view is only hidden and keeps its patcher shown nowhere but alive; with two or more,
// this one is freed. After the free, v must not be touched.
void *m_hidewindow(t_patcherview *v)
{
    if (views_of(v->patcher).size() <= 1)
        hide(v);
    else
        freeobject(v);
    return nullptr;
}

// "exec" rebuilds a visible window: the hiding then sends no "closebang".
void *m_window(t_patcherview *v, kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    void *w = live_window(v);
    if (!w)
        return nullptr;
    // The first atom's type is tested before its symbol is read, and a hidden view never counts as
    // rebuilding. Other "window" messages pass to the window unchanged.
    const bool exec = v->visible && ac > 0 && atom_gettype(av) == KIV_A_SYM && atom_getsym(av) == gensym("exec");
    if (exec)
        v->rebuilding = 1;
    // The rebuilding flag has to span this call, because the hiding happens inside it.
    object_method_typed(w, gensym("window"), ac, av, nullptr);
    if (exec) {
        v->rebuilding = 0;
        v->rebuilt = 1; // until the next "activate"
        // The window is looked up again rather than reusing w, which may not have survived the
        // message.
        if (void *again = live_window(v))
            record_event_object(again); // the new native peer
    }
    return nullptr;
}

// Sends a number to the window if it is alive and has the method; otherwise the message is
// dropped. The answer is null either way, so callers cannot tell the two apart.
void *forward_long(t_patcherview *v, const char *selector, kiv_atom_long n)
{
    if (void *w = live_window(v); w && zgetfn(w, gensym(selector)))
        object_method(w, gensym(selector), reinterpret_cast<void *>(kiv_ptr_int(n)));
    return nullptr;
}

void *m_fullscreen(t_patcherview *v, kiv_atom_long on)
{
    forward_long(v, "fullscreen", on);
    if (void *w = live_window(v))
        record_event_object(w); // its peer may be new
    return nullptr;
}

void *m_topmost(t_patcherview *v, kiv_atom_long on)
{
    return forward_long(v, "topmost", on);
}

void *m_savewindow(t_patcherview *v, kiv_atom_long on)
{
    return forward_long(v, "savewindow", on);
}

void *m_moveifoffdisplay(t_patcherview *v)
{
    if (void *w = live_window(v); w && zgetfn(w, gensym("moveifoffdisplay")))
        object_method(w, gensym("moveifoffdisplay"));
    return nullptr;
}

void *m_getsyswind(t_patcherview *v)
{
    void *w = live_window(v);
    return w && zgetfn(w, gensym("getsyswind")) ? object_method(w, gensym("getsyswind")) : nullptr;
}

// The window's native handle, else the surface's peer's.
void *m_nativewindow(t_patcherview *v, void **out)
{
    void *h = m_getsyswind(v);
    // The surface has a peer only while it is on the desktop, itself or through a parent, so the
    // handle can still be null.
    if (!h && v->component)
        if (juce::ComponentPeer *peer = v->component->getPeer())
            h = peer->getNativeHandle();
    if (out)
        *out = h;
    return h;
}

// Goes through frame_of, so changes in a view without its own frame reach the frame of the
// window's view.
kiv::patcherframe::PatcherFrameComponent *showing_frame(t_patcherview *v)
{
    return dynamic_cast<kiv::patcherframe::PatcherFrameComponent *>(frame_of(v));
}

} // namespace

void frame_tabs_changed(t_patcherview *v)
{
    if (auto *f = showing_frame(v))
        f->syncTabs();
}

void frame_show_error(t_patcherview *v)
{
    if (auto *f = showing_frame(v))
        f->updateMessageBar();
}

// The serial tells the window from a later object at the same address. A dead window is reported
// as null but the field is not cleared, so code here asks this function instead of reading
// v->window.
void *live_window(t_patcherview *v)
{
    return v->window && object_islive(v->window, v->window_serial) ? v->window : nullptr;
}

juce::Component *frame_of(t_patcherview *v)
{
    if (v->framecomponent)
        return v->framecomponent;
    void *w = live_window(v);
    if (!w || !object_attr_get(w, gensym("assoc")))
        return nullptr;
    t_patcherview *a = view_cast(object_attr_getobj(w, gensym("assoc")));
    // When the window's view is v itself there is nothing more to find, since its frame was
    // already seen to be null. A frame found here belongs to the other view and is not v's to
    // delete.
    return a && a != v ? a->framecomponent : nullptr;
}

void make_window_parts(t_patcherview *v, kiv_symbol *winclass, kiv_atom_long ac, kiv_atom *av, void *given)
{
    kiv_symbol *jwind = gensym("jwind");
    if (!winclass || winclass == gensym(""))
        return;
    // The controller and frame are made before the window, so that a window asking for
    // "getcomponent" while it is being created already gets the frame.
    if ((winclass == jwind && !given) || winclass == gensym("livewind")) {
        controller(v);
        auto *f = new kiv::patcherframe::PatcherFrameComponent(v);
        v->framecomponent = f;
        const juce::Rectangle<int> b = v->component->getBounds();
        // The surface keeps its size: its bounds are taken as the content, and the frame is made
        // larger by what surrounds it.
        f->setBounds(f->getWindowBoundsForContent(b));
        f->layout();
    }
    // A given window is borrowed. With ownswindow 0, free_window forgets it without freeing it,
    // and no frame is made for the view here.
    if (winclass == jwind && given) {
        v->window = given;
        v->ownswindow = 0;
    } else {
        // The view goes first and the caller's arguments follow, so two arguments make three
        // atoms. A negative count is treated as none.
        std::vector<kiv_atom> a(size_t(1 + std::max<kiv_atom_long>(ac, 0)));
        atom_setobj(&a[0], v);
        for (kiv_atom_long i = 0; i < ac; i++)
            a[size_t(1 + i)] = av[i];
        void *w = object_new_typed(gensym("nobox"), winclass, kiv_atom_long(a.size()), a.data());
        if (w) {
            v->window = w;
            v->ownswindow = 1;
            // Only the window of a patcher inside another patcher is asked to retain.
            if (jpatcher_get_parentpatcher(v->patcher) && zgetfn(w, gensym("retain")))
                object_method(w, gensym("retain"));
            object_obex_store(w, gensym("#P"), static_cast<kiv_object *>(v->patcher));
            record_event_object(w);
        }
    }
    // Needed for made and given windows alike: without the matching serial, live_window would not
    // recognise the window.
    if (v->window)
        v->window_serial = object_serial(v->window);
}

void free_window(t_patcherview *v)
{
    // A window that has already gone is not freed again. The fields are cleared before the free,
    // so anything called back during it finds a view without a window.
    void *w = live_window(v);
    const bool owns = v->ownswindow;
    v->window = nullptr;
    v->ownswindow = 0;
    if (w && owns)
        freeobject(w);
}

// Only the view's own frame is deleted, never one found through frame_of. Calling it without a
// frame, or twice, does nothing.
void delete_frame(t_patcherview *v)
{
    delete own_frame(v);
    v->framecomponent = nullptr;
}

// ---- the drawer's views ----

// The window's "assoc" view, else the view itself.
t_patcherview *root_view(t_patcherview *v)
{
    void *w = live_window(v);
    void *a = w && object_attr_get(w, gensym("assoc")) ? object_attr_getobj(w, gensym("assoc")) : nullptr;
    t_patcherview *r = a && !object_isnogood(a) ? view_cast(a) : nullptr;
    return r ? r : v;
}

kiv::patcherframe::PatcherFrameComponent *drawer_frame(t_patcherview *v)
{
    return dynamic_cast<kiv::patcherframe::PatcherFrameComponent *>(frame_of(v));
}

void *m_rootpatcherview(t_patcherview *v, void **out)
{
    if (out)
        *out = root_view(v);
    return nullptr;
}

void *m_currenttabpatcherview(t_patcherview *v, void **out)
{
    if (!out)
        return nullptr;
    kiv::patcherframe::PatcherFrameComponent *f = drawer_frame(v);
    *out = f && f->getCurrentPatcherView() ? f->getCurrentPatcherView() : v;
    return nullptr;
}

// The drawer controller's view, when it is a live view.
t_patcherview *drawer_view(void *c)
{
    void *a = c && object_attr_get(c, gensym("activeview")) ? object_attr_getobj(c, gensym("activeview")) : nullptr;
    return a && !object_isnogood(a) ? view_cast(a) : nullptr;
}

// A view already hidden is left alone. Otherwise it is deactivated first, while still visible, and
// then hidden.
void hide_drawer_view(t_patcherview *d)
{
    if (!d || !patcherview_get_visible(d))
        return;
    object_method(d, gensym("activate"), reinterpret_cast<void *>(kiv_ptr_int(0)));
    object_method(d, gensym("invis"));
}

// The controller's "activeview" is not cleared here, so "opendrawerwithpatcherview" without a view
// can show the same one again.
void *m_deactivatedrawerview(t_patcherview *v)
{
    hide_drawer_view(drawer_view(controller(root_view(v))));
    return nullptr;
}

// "opendrawerwithpatcherview" (view or none): the view in the frame's drawer.
// Only a live patcher view is taken; anything else counts as none.
void *m_opendrawerwithpatcherview(t_patcherview *v, void *given)
{
    t_patcherview *r = root_view(v);
    kiv::patcherframe::PatcherFrameComponent *f = drawer_frame(v);
    void *c = controller(r);
    if (!f || !c)
        return nullptr;
    t_patcherview *d = given && !object_isnogood(given) ? view_cast(given) : nullptr;
    if (!d) {
        d = drawer_view(c);
        if (!d) {
            // the tab opens its view through this method again; a tab
            // without a view comes back with none, and stops here
            static bool opening_tab = false;
            if (opening_tab)
                return nullptr;
            // The setter puts the flag back on every way out. The inner call normally carries a
            // view and runs on to the end; one without a view finds the flag set and returns,
            // which stops the two from calling each other endlessly.
            const juce::ScopedValueSetter<bool> guard(opening_tab, true);
            if (object_attr_getlong(r->patcher, gensym("ishelpfile")))
                showReference(c);
            else
                drawerTabClicked(c, getDefaultTab(c));
            // The tab's own call has done the work by now, so nothing is left to open.
            return nullptr;
        }
    } else if (t_patcherview *old = drawer_view(c); old && old != d) {
        hide_drawer_view(old);
    }
    // The root view is left out because the drawer sits in its frame. The other view shares the
    // root's window with ownswindow 0, so freeing the drawer's view leaves the window standing.
    if (!d->framecomponent && d != r) {
        // a frame of its own, in this view's window
        if (void *w = live_window(r); w && !d->window) {
            d->window = w;
            d->window_serial = object_serial(w);
            d->ownswindow = 0;
        }
        auto *df = new kiv::patcherframe::PatcherFrameComponent(d);
        d->framecomponent = df;
        df->setBounds(df->getWindowBoundsForContent(d->component->getBounds()));
    }
    object_method(d, gensym("makevisible"));
    juce::Component *content = nullptr;
    // Asked by message rather than read from the field, so an owner that supplies its own
    // component is respected.
    object_method(d, gensym("getcomponent"), &content);
    f->openDrawer(content);
    kiv_atom a;
    atom_setobj(&a, d);
    // Recorded after the drawer has opened; from here drawer_view finds d, which a later switch
    // uses to hide it.
    object_attr_setvalueof(c, gensym("activeview"), 1, &a);
    if (void *attr = object_attr_get(r, gensym("patcherdraweropen")))
        object_notify(r, gensym("attr_modified"), attr);
    object_notify(d, gensym("indrawer"), r->patcher);
    return nullptr;
}

void add_window_methods(kiv_class *c)
{
    class_addmethod(c, kmeth(m_keepopenkivsidebar), "keepopenkivsidebar", KIV_A_CANT, 0);
    struct Method {
        const char *name;
        kiv_method fn;
    } methods[] = {
        {"getcomponent", kmeth(m_getcomponent)},
        {"getframecomponent", kmeth(m_getframecomponent)},
        {"getframecomponent_nosearch", kmeth(m_getframecomponent_nosearch)},
        {"getdrawerwidth", kmeth(m_getdrawerwidth)},
        {"forbidclose", kmeth(m_forbidclose)},
        {"wclose", kmeth(m_wclose)},
        {"hidewindow", kmeth(m_hidewindow)},
        {"fullscreen", kmeth(m_fullscreen)},
        {"topmost", kmeth(m_topmost)},
        {"savewindow", kmeth(m_savewindow)},
        {"moveifoffdisplay", kmeth(m_moveifoffdisplay)},
        {"getsyswind", kmeth(m_getsyswind)},
        {"nativewindow", kmeth(m_nativewindow)},
        {"rootpatcherview", kmeth(m_rootpatcherview)},
        {"currenttabpatcherview", kmeth(m_currenttabpatcherview)},
        {"deactivatedrawerview", kmeth(m_deactivatedrawerview)},
        {"opendrawerwithpatcherview", kmeth(m_opendrawerwithpatcherview)},
    };
    for (const Method &m : methods)
        class_addmethod(c, m.fn, m.name, KIV_A_CANT, 0);
    // Registered apart from the table because it takes a symbol, a count and atoms, while the
    // others take plain C arguments such as out pointers.
    class_addmethod(c, kmeth(m_window), "window", KIV_A_GIMME, 0);
    add_window_step_methods(c);
}

void free_window_parts(t_patcherview *v)
{
    // Erasing answers 1 only for a view that made its controller; one that came from elsewhere is
    // left alone. The entry has to go with the view, or a later view at the same address would
    // pass for an owner.
    if (g_owners.erase(v)) {
        void *c = v->drawercontroller;
        v->drawercontroller = nullptr;
        if (c && !object_isnogood(c))
            freeobject(c);
    }
}

} // namespace kiv::patcherview
