// The patcher view's notifications: what the patcher tells it of itself, of
// a box and of a cord, and the kernel's "notify" from attached objects.
#include "patcherview/patcherview.h"
#include "patcherview/patcherview_window.h"

#include <kiv/kiv_atom.h>
#include <kiv/kiv_attr.h>
#include <kiv/kiv_class.h>
#include <kiv/kiv_notify.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_patcher.h>
#include <kiv/kiv_symbol.h>

#include "boxes/box_shared.h"
#include "boxes/boxview.h"
#include "kernel/builtin.h"
#include "patcher/attr_table.h"
#include "patcherview/BoxComponent.h"
#include "patcherview/PatcherComponent.h"

#include <map>
#include <string>
#include <vector>

namespace kiv::patcherview {

namespace {

// Counts by key how often something was passed on: "contained redraw", "boxnotify " plus the
// message, or "linenotify " plus the message. One map serves every view, so the numbers are totals
// over all of them, and nothing here resets them.
std::map<std::string, long> g_forwards;

kiv_symbol *S(const char *s)
{
    return gensym(s);
}

void announce(t_patcherview *v, const char *attr)
{
    // The attribute object itself travels as the data, which is what m_notify unpacks with
    // attr_name when it receives "attr_modified". A view without the attribute sends nothing.
    if (void *a = object_attr_get(v, S(attr)))
        object_notify(v, S("attr_modified"), a);
}

void workspace_changed(t_patcherview *v)
{
    if (zgetfn(v->patcher, S("notifykivworkspacechange")))
        object_method(v->patcher, S("notifykivworkspacechange"));
}

// A patcher attribute copied through the view's own setter.
void copy_attr(t_patcherview *v, kiv_symbol *name)
{
    if (!object_attr_get(v->patcher, name))
        return;
    // The getter fills in both values. The block is released at the end whether the read failed,
    // gave no atoms or was copied.
    kiv_atom_long ac = 0;
    kiv_atom *av = nullptr;
    if (object_attr_getvalueof(v->patcher, name, &ac, &av) == 0 && ac > 0)
        object_attr_setvalueof(v, name, ac, av);
    sysmem_freeptr(av);
}

// The views shown inside this view's boxes redraw with it (and theirs with
// them).
void redraw_contained(t_patcherview *v)
{
    if (!v->component)
        return;
    // The views are gathered before any is told, so a handler that changes boxComponents cannot
    // invalidate the loop over it.
    std::vector<void *> shown;
    for (const auto &c : v->component->boxComponents)
        if (void *cv = jboxview_getcontainedview(c->box(), v))
            shown.push_back(cv);
    kiv_atom a;
    atom_setsym(&a, S("redraw"));
    // A contained view of this class lands in m_patchernotify again, which calls redraw_contained
    // on it, so the redraw goes down through each level of nesting.
    for (void *cv : shown) {
        g_forwards["contained redraw"]++;
        object_method_typed(cv, S("patchernotify"), 1, &a, nullptr);
    }
}

void *m_patchernotify(t_patcherview *v, kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    if (ac < 1 || !av || av->type != KIV_A_SYM)
        return nullptr;
    // The name is copied into a std::string, so the comparisons below are by text and not by
    // symbol pointer.
    const std::string m = atom_getsym(av)->name;
    PatcherComponent *c = v->component;
    if (m == "redraw" || m == "snaptogrid" || m == "bgcolor" || m == "locked_bgcolor") {
        if (c)
            c->repaint();
        // A grid change concerns this view's own surface only; the other three messages go on to
        // the contained views.
        if (m != "snaptogrid")
            redraw_contained(v);
    } else if (m == "title" || m == "imbed") {
        // Only "imbed" looks up the window. For "title" w stays null, so the call is skipped and
        // both messages continue with the announcement.
        if (void *w = m == "imbed" ? live_window(v) : nullptr; w && zgetfn(w, S("imbed")))
            object_method(w, S("imbed"));
        announce(v, "title");
        workspace_changed(v);
    } else if (m == "dirty") {
        announce(v, "dirty"); // the window's change mark
    } else if (m == "free") {
        // The view is gone after this, so nothing further down the function may touch v or c.
        freeobject(v);
    } else if (m == "vis") {
        show(v, true);
    } else if (m == "invis") {
        hide(v);
    } else if (m == "bglocked") {
        // The layer itself never takes clicks; the second argument decides for its children. With
        // locked 0 and bglocked 1 it is false and clicks pass through the background boxes; with
        // locked 1, or bglocked 0, they receive them.
        if (c)
            c->backgroundLayer->setInterceptsMouseClicks(false,
                                                         v->locked || !patcher_long(v->patcher, "bglocked", 0));
    } else if (m == "toolbarvisible" || m == "enablehscroll" || m == "enablevscroll" || m == "toolbarid") {
        // These messages carry the name of the attribute that changed, so the symbol serves
        // directly as the attribute name.
        copy_attr(v, atom_getsym(av));
    } else if (m == "begintransaction" || m == "endtransaction") {
        refresh_frame_toolbars(v);
        if (m == "endtransaction")
            schedule_refresh(v);
    } else if (m == "tabschanged") {
        frame_tabs_changed(v);
    } else if (m == "obtrusiveerror") {
        frame_show_error(v);
    }
    return nullptr;
}

bool shows_contained_view(void *box)
{
    return zgetfn(box, S("displaycontainingview")) && object_method(box, S("displaycontainingview"));
}

// The box shows or hides its view: its size follows (once, from the
// patcher's first view), its component is made again with or without the
// contained view, and it becomes the selection.
void view_visibility_changed(t_patcherview *v, kiv_jbox *box)
{
    PatcherComponent *c = v->component;
    // box_cast comes before the jbox calls, since the pointer arrived as a plain object atom. A
    // box with no component in this view is left alone.
    if (!c || !kiv::boxes::box_cast(box) || !jboxview_candisplayview(box) || !c->getBoxComponent(box))
        return;
    if (jpatcher_get_firstview(v->patcher) == v)
        jboxview_updatesize(box);
    c->removeBoxComponent(box);
    c->addBoxComponent(box);
    kiv_atom a;
    atom_setobj(&a, box);
    c->selectBoxes(1, &a);
    c->resized();
    c->updateContentBounds();
    c->repaint();
}

void *m_boxnotify(t_patcherview *v, kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    // The count is tested first, so av[1] is read only when a second atom exists.
    if (ac < 2 || !av || av->type != KIV_A_SYM || av[1].type != KIV_A_OBJ || !atom_getobj(av + 1))
        return nullptr;
    kiv_symbol *msg = atom_getsym(av);
    void *box = atom_getobj(av + 1);
    const std::string m = msg->name;
    if (m == "freecontainedview") {
        // The box drops its patcher view first, and only then does this view forget the component
        // that showed it.
        if (shows_contained_view(box)) {
            object_method(box, S("freepatcherview"), v);
            object_method(v, S("forgetcontainedcomponent"), box);
        }
        return nullptr;
    }
    if (m == "rebuildcontainedview") {
        if (shows_contained_view(box))
            object_method(box, S("internalnewpatcherview"), v);
        return nullptr;
    }
    if (m == "viewvisibilitychanged") {
        view_visibility_changed(v, static_cast<kiv_jbox *>(box));
        return nullptr;
    }
    // a new box that shows its view: its sizes with and without it (once,
    // from the patcher's first view)
    if (m == "newobject" && jpatcher_get_firstview(v->patcher) == v && kiv::boxes::box_cast(box) &&
        jboxview_candisplayview(static_cast<kiv_jbox *>(box)) && shows_contained_view(box))
        jboxview_updatesize(static_cast<kiv_jbox *>(box));
    // Runs after the size update above, so the surface hears of a new box with its sizes already
    // set. The three contained-view messages have returned by now and are not counted: "newobject"
    // adds to "boxnotify newobject".
    if (v->component) {
        g_forwards["boxnotify " + m]++;
        v->component->boxNotify(msg, box);
    }
    if (m == "newobject") {
        schedule_find(v);
        schedule_refresh(v);
    } else if (m == "free") {
        schedule_find(v);
    }
    // The direction differs here: the box is the sender and the view the data, so the box's
    // listeners hear it. In the branches below the view sends and the box is the data.
    if (m == "patching_rect" || m == "presentation_rect")
        object_notify(box, S("moved_or_resized"), v);
    else if (m == "newobject")
        object_notify(v, S("boxnotify_newobject"), box);
    else if (m == "free")
        object_notify(v, S("boxnotify_freeobject"), box);
    else if (m == "zorder")
        object_notify(v, S("boxnotify_zorder"), box);
    return nullptr;
}

void *m_linenotify(t_patcherview *v, kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    if (ac < 2 || !av || av->type != KIV_A_SYM || av[1].type != KIV_A_OBJ || !atom_getobj(av + 1))
        return nullptr;
    kiv_symbol *msg = atom_getsym(av);
    void *cord = atom_getobj(av + 1);
    const std::string m = msg->name;
    // Connections go to the view's listeners under their own names, and reach neither the surface
    // nor the counters.
    if (m == "lineconnected" || m == "linedisconnected") {
        object_notify(v, msg, cord);
        return nullptr;
    }
    if (v->component) {
        g_forwards["linenotify " + m]++;
        v->component->cordNotify(msg, cord);
    }
    if (m == "linechanged" || m == "color")
        redraw_contained(v);
    return nullptr;
}

void *m_notify(t_patcherview *v, kiv_symbol *, kiv_symbol *msg, void *sender, void *data)
{
    // gensym gives one symbol per name, so comparing pointers is enough.
    if (msg == S("free")) {
        forget_object(v, sender);
        forget_tempwindow(v, sender);
        // Pointer and serial are cleared together, so neither outlives the console they describe.
        if (sender && sender == v->console) {
            v->console = nullptr;
            v->console_serial = 0;
        }
    } else if (msg == S("begintransaction") || msg == S("endtransaction")) {
        refresh_frame_toolbars(v);
        if (msg == S("endtransaction"))
            schedule_refresh(v);
    } else if (msg == S("attr_modified")) {
        // Without data the name is null and matches neither attribute.
        kiv_symbol *name = data ? kiv::attrs::attr_name(data) : nullptr;
        if (name == S("selectedboxes") || name == S("selectedlines"))
            schedule_refresh(v);
    } else if (msg == S("kivwindow_updated")) {
        // the console holds messages (data not null); one is an error (all ones)
        const char messages = data ? 1 : 0;
        if (messages == v->consolemessages)
            return nullptr;
        v->consolemessages = messages;
        if (data == reinterpret_cast<void *>(~uintptr_t(0)) && !v->consoleerror)
            v->consoleerror = 1;
        schedule_refresh(v);
    }
    return nullptr;
}

} // namespace

long surface_forwards(const char *selector)
{
    // find is used because operator[] would add an entry for each key merely asked about; an
    // unknown key answers 0.
    auto it = g_forwards.find(selector ? selector : "");
    return it == g_forwards.end() ? 0 : it->second;
}

void add_notify_methods(kiv_class *c)
{
    // As KIV_A_GIMME methods these three receive a count and an atom array of any length and type,
    // which is why each checks its atoms first.
    class_addmethod(c, kmeth(m_patchernotify), "patchernotify", KIV_A_GIMME, 0);
    class_addmethod(c, kmeth(m_boxnotify), "boxnotify", KIV_A_GIMME, 0);
    class_addmethod(c, kmeth(m_linenotify), "linenotify", KIV_A_GIMME, 0);
    // KIV_A_CANT passes the arguments through untyped, so m_notify's signature must match what the
    // kernel sends.
    class_addmethod(c, kmeth(m_notify), "notify", KIV_A_CANT, 0);
}

} // namespace kiv::patcherview
