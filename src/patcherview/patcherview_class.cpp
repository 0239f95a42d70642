// The patcher view object: its attributes, creation and release, and the
// class-init. A view made with the empty window class has no window and no
// frame; one of "jwind" (the default) or "livewind" gets both.
#include "patcherview/patcherview.h"

#include <kiv/kiv_atom.h>
#include <kiv/kiv_attr.h>
#include <kiv/kiv_class.h>
#include <kiv/kiv_jbox.h>
#include <kiv/kiv_linklist.h>
#include <kiv/kiv_notify.h>
#include <kiv/kiv_obex.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_patcher.h>
#include <kiv/kiv_preferences.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_translation.h>

#include "kernel/builtin.h"
#include "graphics/hooks.h"
#include "patcher/attr_table.h"
#include "boxes/box_shared.h"
#include "graphics/svg/jsvg_shared.h"
#include "patcher/patcher_shared.h"
#include "patcherview/BoxComponent.h"
#include "patcherview/PatcherComponent.h"
#include "patcherview/box_menus.h"
#include "patcherview/patcherview_mapping.h"
#include "patcherview/patcherview_tabmenu.h"
#include "patcherview/patcherview_toolbar.h"
#include "patcherview/patcherview_window.h"
#include "ui/windows/menubar.h"

#include <atomic>
#include <cmath>
#include <cstddef>

using kiv::attrs::out_doubles;
using kiv::attrs::out_long;
using kiv::attrs::out_obj;
using kiv::attrs::out_sym;

namespace kiv::patcherview {

namespace {

// Null until patcherview_classinit has made the class. view_cast answers null while it is unset,
// and a second class-init returns early once it is set.
kiv_class *g_class = nullptr;
// Raised as the last steps of patcherview_new run and lowered in patcherview_free, so a creation
// that fails early never counts.
std::atomic<long> g_live{0};

kiv_symbol *S(const char *s)
{
    return gensym(s);
}

// Null stands for a missing patcher or a patcher without the attribute; asking for the attribute
// first keeps the caller from reading a value that is not there.
kiv_symbol *patcher_sym(void *p, const char *attr)
{
    if (!p || !object_attr_get(p, S(attr)))
        return nullptr;
    return object_attr_getsym(p, S(attr));
}

// The owner is a bare pointer that does not keep its object alive. It counts as present only while
// object_islive accepts it with the serial taken when it was stored, so use this test before each
// call into the owner.
bool owner_live(t_patcherview *v)
{
    return v->owner && object_islive(v->owner, v->owner_serial);
}

// The owner's attribute when it has one.
bool owner_attr(t_patcherview *v, const char *name)
{
    return owner_live(v) && object_attr_get(v->owner, S(name));
}

// ---- stored fields ----

template <char t_patcherview::*F>
kiv_err flag_get(t_patcherview *v, void *, kiv_atom_long *ac, kiv_atom **av)
{
    return out_long(v->*F, ac, av);
}

// Stores the number itself cut to a char, so a flag set to 2 reads back as 2. No redraw or other
// action follows; attributes that need one have their own setter.
template <char t_patcherview::*F>
kiv_err flag_set(t_patcherview *v, void *, kiv_atom_long ac, kiv_atom *av)
{
    if (ac < 1 || !av)
        return KIV_ERR_GENERIC;
    v->*F = char(atom_getlong(av));
    return 0;
}

// Unlike flag_set, this reduces the value to 0 or 1 before storing, so setting 2 reads back as 1.
template <char t_patcherview::*F>
kiv_err bool_set(t_patcherview *v, void *, kiv_atom_long ac, kiv_atom *av)
{
    if (ac < 1 || !av)
        return KIV_ERR_GENERIC;
    v->*F = atom_getlong(av) != 0;
    return 0;
}

template <void *t_patcherview::*F>
kiv_err obj_get(t_patcherview *v, void *, kiv_atom_long *ac, kiv_atom **av)
{
    return out_obj(v->*F, ac, av);
}

// An atom that holds no object, such as a number or symbol, clears the field and still counts as
// success. Only a call with no atoms is an error.
template <void *t_patcherview::*F>
kiv_err obj_set(t_patcherview *v, void *, kiv_atom_long ac, kiv_atom *av)
{
    if (ac < 1 || !av)
        return KIV_ERR_GENERIC;
    v->*F = av->type == KIV_A_OBJ ? atom_getobj(av) : nullptr;
    return 0;
}

// The key delegate is kept with its serial: it may be freed while set.
kiv_err keydelegate_set(t_patcherview *v, void *, kiv_atom_long ac, kiv_atom *av)
{
    if (ac < 1 || !av)
        return KIV_ERR_GENERIC;
    void *o = av->type == KIV_A_OBJ ? atom_getobj(av) : nullptr;
    // An object that is no good is stored as null, and the serial is then 0. The serial is asked
    // for only after this test, so object_serial is never given a rejected object.
    v->keydelegate = o && !object_isnogood(o) ? o : nullptr;
    v->keydelegate_serial = v->keydelegate ? object_serial(v->keydelegate) : 0;
    return 0;
}

// Reads through key_delegate rather than the field, so a delegate freed since it was set comes
// back as null.
kiv_err keydelegate_get(t_patcherview *v, void *, kiv_atom_long *ac, kiv_atom **av)
{
    return out_obj(kiv::patcherview::key_delegate(v), ac, av);
}

// Refuses every set, even one without atoms. It is the setter of the rows flagged ro and takes no
// notice of its arguments.
kiv_err readonly_set(t_patcherview *, void *, kiv_atom_long, kiv_atom *)
{
    return KIV_ERR_GENERIC;
}

// ---- computed ----

kiv_err locked_set(t_patcherview *, void *, kiv_atom_long ac, kiv_atom *av)
{
    // the lock changes only through patcherview_set_locked
    return ac < 1 || !av ? KIV_ERR_GENERIC : 0;
}

// Does not write the field: show and hide keep `visible` and the patcher's count of visible views
// in step, and a direct store here would break that match. Setting it on also brings the view to
// the front.
kiv_err visible_set(t_patcherview *v, void *, kiv_atom_long ac, kiv_atom *av)
{
    if (ac < 1 || !av)
        return KIV_ERR_GENERIC;
    if (atom_getlong(av))
        show(v, true);
    else
        hide(v);
    return 0;
}

// The value is reduced to 0 or 1 and handed to set_presentation, whose error becomes the result of
// the attribute set.
kiv_err presentation_set(t_patcherview *v, void *, kiv_atom_long ac, kiv_atom *av)
{
    if (ac < 1 || !av)
        return KIV_ERR_GENERIC;
    return set_presentation(v, char(atom_getlong(av) != 0));
}

// Without a surface the zoom reads as 1.0, while zoom_set fails in that state because the surface
// alone holds the value.
kiv_err zoom_get(t_patcherview *v, void *, kiv_atom_long *ac, kiv_atom **av)
{
    const double z = v->component ? v->component->getZoom() : 1.0;
    return out_doubles(&z, 1, ac, av);
}

kiv_err zoom_set(t_patcherview *v, void *, kiv_atom_long ac, kiv_atom *av)
{
    if (ac < 1 || !av || !v->component)
        return KIV_ERR_GENERIC;
    return v->component->setZoom(atom_getfloat(av));
}

// Finds the view's neighbour in the patcher's list. With views A, B and C, B answers C and C
// answers null. The bound is written i + 1 < size so that an empty list does not wrap the unsigned
// subtraction.
kiv_err nextview_get(t_patcherview *v, void *, kiv_atom_long *ac, kiv_atom **av)
{
    void *next = nullptr;
    std::vector<t_patcherview *> all = views_of(v->patcher);
    for (size_t i = 0; i + 1 < all.size(); i++)
        if (all[i] == v)
            next = all[i + 1];
    return out_obj(next, ac, av);
}

kiv_err patcher_get(t_patcherview *v, void *, kiv_atom_long *ac, kiv_atom **av)
{
    return out_obj(v->patcher, ac, av);
}

// The view of the outermost surface that holds this view's surface.
kiv_err topview_get(t_patcherview *v, void *, kiv_atom_long *ac, kiv_atom **av)
{
    // Starts as the view itself, which is the answer when there is no surface or no enclosing one.
    // Each PatcherComponent met on the way up replaces it, so the last one found, the outermost,
    // wins.
    void *top = v;
    if (v->component)
        for (juce::Component *c = v->component->getParentComponent(); c; c = c->getParentComponent())
            if (auto *pc = dynamic_cast<PatcherComponent *>(c))
                top = pc->view;
    return out_obj(top, ac, av);
}

// Owning needs all three: the mark, a window, and that window being of class "jwind". A view in a
// window of another class answers 0 even when the mark is set.
kiv_err viewownswindow_get(t_patcherview *v, void *, kiv_atom_long *ac, kiv_atom **av)
{
    const bool owns = v->ownswindow && v->window && object_classname_compare(v->window, S("jwind"));
    return out_long(owns ? 1 : 0, ac, av);
}

kiv_err owner_set(t_patcherview *v, void *, kiv_atom_long ac, kiv_atom *av)
{
    if (ac < 1 || !av)
        return KIV_ERR_GENERIC;
    void *o = av->type == KIV_A_OBJ ? atom_getobj(av) : nullptr;
    // The pointer and its serial must change together, since owner_live checks them as a pair. A
    // new owner with an old serial would be taken for a freed one.
    v->owner = o && !object_isnogood(o) ? o : nullptr;
    v->owner_serial = v->owner ? object_serial(v->owner) : 0;
    return 0;
}

kiv_err owner_get(t_patcherview *v, void *, kiv_atom_long *ac, kiv_atom **av)
{
    return out_obj(owner_live(v) ? v->owner : nullptr, ac, av);
}

// Pushes both stored flags to the viewport, vertical first as JUCE's call expects. The two
// trailing true values let the surface still be scrolled when its bars are off. Without a surface
// it does nothing, and patcherview_new calls it again once there is one.
void apply_scrollbars(t_patcherview *v)
{
    if (v->component && v->component->viewport)
        v->component->viewport->setScrollBarsShown(v->enablevscroll != 0, v->enablehscroll != 0, true, true);
}

template <char t_patcherview::*F>
kiv_err scroll_set(t_patcherview *v, void *, kiv_atom_long ac, kiv_atom *av)
{
    if (ac < 1 || !av)
        return KIV_ERR_GENERIC;
    // The field is stored before the call because apply_scrollbars reads the flags from the view,
    // not from an argument.
    v->*F = atom_getlong(av) != 0;
    apply_scrollbars(v);
    return 0;
}

// The owner's "selectedboxes" goes before the surface's own selection. Callers may pass a buffer
// (*ac above 0 and *av set), which is filled up to its size, or no buffer, and then receive an
// allocated array.
kiv_err selectedboxes_get(t_patcherview *v, void *a, kiv_atom_long *ac, kiv_atom **av)
{
    if (owner_attr(v, "selectedboxes"))
        return object_attr_getvalueof(v->owner, kiv::attrs::attr_name(a), ac, av);
    if (!ac || !av)
        return KIV_ERR_GENERIC;
    if (!v->component) {
        *ac = 0;
        return 0;
    }
    if (*ac > 0 && *av) { // (the getter allocates)
        kiv_atom_long n = 0;
        kiv_atom *got = nullptr;
        v->component->getSelectedBoxesAsAtoms(&n, &got);
        // A buffer is cut to fit without an error: with 5 boxes selected and room for 2, two atoms
        // are copied and *ac becomes 2. A larger buffer gets the real count, so *ac is always the
        // number of atoms written.
        const kiv_atom_long keep = std::min(n, *ac);
        for (kiv_atom_long i = 0; i < keep; i++)
            (*av)[i] = got[i];
        *ac = keep;
        // The temporary array belongs to this function in the buffer case, as the caller only
        // receives copies. In the other case the caller gets the array itself.
        sysmem_freeptr(got);
        return 0;
    }
    v->component->getSelectedBoxesAsAtoms(ac, av);
    return 0;
}

kiv_err selectedboxes_set(t_patcherview *v, void *, kiv_atom_long ac, kiv_atom *av)
{
    if (!v->component)
        return KIV_ERR_GENERIC;
    v->component->selectBoxes(ac, av);
    return 0;
}

// Follows the same two calling forms as selectedboxes_get but never asks the owner. Without a
// surface the count is 0 and the array null, which both branches below handle.
kiv_err selectedlines_get(t_patcherview *v, void *, kiv_atom_long *ac, kiv_atom **av)
{
    if (!ac || !av)
        return KIV_ERR_GENERIC;
    const bool caller = *ac > 0 && *av;
    kiv_atom_long n = 0;
    kiv_atom *got = nullptr;
    if (v->component)
        selectedcomponentset_getatoms(&v->component->selectedCords, 0, 0, &n, &got);
    if (caller) {
        const kiv_atom_long keep = std::min(n, *ac);
        for (kiv_atom_long i = 0; i < keep; i++)
            (*av)[i] = got[i];
        *ac = keep;
        sysmem_freeptr(got);
    } else {
        *ac = n;
        *av = got;
    }
    return 0;
}

// Passes the atoms on unchecked, a count of 0 included; what they mean is decided by the surface's
// selectLines.
kiv_err selectedlines_set(t_patcherview *v, void *, kiv_atom_long ac, kiv_atom *av)
{
    if (!v->component)
        return KIV_ERR_GENERIC;
    v->component->selectLines(ac, av);
    return 0;
}

// Answers the object whose text editor is open in this view, or null when no box is being edited.
kiv_err editbox_get(t_patcherview *v, void *, kiv_atom_long *ac, kiv_atom **av)
{
    void *o = nullptr;
    if (v->component && v->component->editBox)
        o = jbox_get_object(v->component->editBox->box());
    return out_obj(o, ac, av);
}

kiv_err dirty_get(t_patcherview *v, void *a, kiv_atom_long *ac, kiv_atom **av)
{
    // The owner's "dirty" hides the patcher's as long as the owner lives and has the attribute.
    // The attribute's own name is passed on, so the same attribute is read on the other object.
    void *from = owner_attr(v, "dirty") ? v->owner : v->patcher;
    return object_attr_getvalueof(from, kiv::attrs::attr_name(a), ac, av);
}

kiv_err dirty_set(t_patcherview *v, void *a, kiv_atom_long ac, kiv_atom *av)
{
    if (ac < 1 || !av)
        return KIV_ERR_GENERIC;
    // The patcher is marked only when the owner has no "dirty" or its setter returns an error.
    // After a successful set on the owner the patcher's state stays as it was.
    if (owner_attr(v, "dirty") && object_attr_setvalueof(v->owner, kiv::attrs::attr_name(a), ac, av) == 0)
        return 0;
    return object_attr_setvalueof(v->patcher, kiv::attrs::attr_name(a), ac, av);
}

// "name", "filepath", "savefilepath", "filename": the owner's, else the patcher's.
kiv_err forward_get(t_patcherview *v, void *a, kiv_atom_long *ac, kiv_atom **av)
{
    kiv_symbol *n = kiv::attrs::attr_name(a);
    if (owner_live(v) && object_attr_get(v->owner, n))
        return object_attr_getvalueof(v->owner, n, ac, av);
    if (object_attr_get(v->patcher, n))
        return object_attr_getvalueof(v->patcher, n, ac, av);
    return out_sym(gensym(""), ac, av);
}

// The colour is kept in the patcher's "locked_bgcolor", not in the view, so a change made through
// one view holds for all views of that patcher.
kiv_err bgcolor_get(t_patcherview *v, void *, kiv_atom_long *ac, kiv_atom **av)
{
    return object_attr_getvalueof(v->patcher, S("locked_bgcolor"), ac, av);
}

kiv_err bgcolor_set(t_patcherview *v, void *, kiv_atom_long ac, kiv_atom *av)
{
    return object_attr_setvalueof(v->patcher, S("locked_bgcolor"), ac, av);
}

kiv_err grid_set(t_patcherview *v, void *, kiv_atom_long ac, kiv_atom *av)
{
    if (ac < 1 || !av)
        return KIV_ERR_GENERIC;
    const char g = char(atom_getlong(av));
    // Asks for a redraw only when the value changes. JUCE's repaint just marks the area and paints
    // later, so the drawing sees the new value although it is stored after the call.
    if (g != v->grid && v->component)
        v->component->repaint();
    v->grid = g;
    return 0;
}

kiv_err toolbarid_get(t_patcherview *v, void *, kiv_atom_long *ac, kiv_atom **av)
{
    return out_sym(v->toolbarid ? v->toolbarid : gensym(""), ac, av);
}

kiv_err toolbarid_set(t_patcherview *v, void *, kiv_atom_long ac, kiv_atom *av)
{
    if (ac < 1 || !av)
        return KIV_ERR_GENERIC;
    kiv_symbol *old = v->toolbarid;
    v->toolbarid = atom_getsym(av);
    // Symbols from gensym are unique per name, so comparing pointers compares names. Setting the
    // same toolbar again skips rebuilding the frame's items, and the new id is stored first
    // because the update is given only the view.
    if (v->toolbarid != old)
        update_frame_toolbar_items(v);
    return 0;
}

// Accepts only a live object; redraws the previous target when it is still
// a live box; the view attaches to the target to learn of its free.
kiv_err explorertarget_set(t_patcherview *v, void *, kiv_atom_long ac, kiv_atom *av)
{
    if (ac < 1 || !av)
        return KIV_ERR_GENERIC;
    // A target freed since it was set becomes null here, which keeps the detach and the redraw
    // below away from a dead object.
    void *old = v->explorertarget && object_islive(v->explorertarget, v->explorertarget_serial) ? v->explorertarget
                                                                                                : nullptr;
    void *o = av->type == KIV_A_OBJ ? atom_getobj(av) : nullptr;
    if (o && object_isnogood(o))
        o = nullptr;
    // Setting the same target again neither detaches nor attaches, so the single attachment stays.
    // Moving from A to B detaches A first and then attaches B; setting null only detaches A.
    if (old && old != o)
        object_detach_byptr(v, old);
    v->explorertarget = o;
    v->explorertarget_serial = o ? object_serial(o) : 0;
    if (o && o != old)
        object_attach_byptr_register(v, o, gensym("nobox"));
    // The redraw comes after the field has changed, so the old box no longer finds itself as the
    // target when it is drawn. box_cast filters out targets that are not boxes.
    if (kiv_jbox *b = old ? kiv::boxes::box_cast(old) : nullptr)
        jbox_redraw(b);
    return 0;
}

kiv_err explorertarget_get(t_patcherview *v, void *, kiv_atom_long *ac, kiv_atom **av)
{
    const bool live = v->explorertarget && object_islive(v->explorertarget, v->explorertarget_serial);
    return out_obj(live ? v->explorertarget : nullptr, ac, av);
}

// A window that does not grow gives the room its display leaves; without a
// window (or a display) the stored width stands.
kiv_err drawerwidth_get(t_patcherview *v, void *, kiv_atom_long *ac, kiv_atom **av)
{
    // A negative width means that no display sets the width, and the stored one is used. Zero is a
    // real answer and is returned as it is.
    const long room = display_drawer_width(v);
    return out_long(room >= 0 ? room : v->drawerwidth, ac, av);
}

kiv_err drawerwidth_set(t_patcherview *v, void *, kiv_atom_long ac, kiv_atom *av)
{
    if (ac < 1 || !av)
        return KIV_ERR_GENERIC;
    v->drawerwidth = atom_getlong(av);
    return 0;
}

kiv_err span_get(t_patcherview *v, void *, kiv_atom_long *ac, kiv_atom **av)
{
    return out_doubles(v->minimumviewspan, 4, ac, av);
}

kiv_err span_set(t_patcherview *v, void *, kiv_atom_long ac, kiv_atom *av)
{
    // All four numbers must come at once; with fewer, nothing is stored and the old span stays
    // whole.
    if (ac < 4 || !av)
        return KIV_ERR_GENERIC;
    for (int i = 0; i < 4; i++)
        v->minimumviewspan[i] = atom_getfloat(av + i);
    return 0;
}

bool held_by_box(void *p)
{
    return jpatcher_get_box(p) != nullptr;
}

// The title comes from the first source that has one: the owner, the view's own title, the
// patcher's title, then the patcher's name. Only text based on the patcher is changed further
// down, by the lock, presentation mode and the box that holds the patcher.
kiv_err title_get(t_patcherview *v, void *a, kiv_atom_long *ac, kiv_atom **av)
{
    if (owner_attr(v, "title"))
        return object_attr_getvalueof(v->owner, kiv::attrs::attr_name(a), ac, av);
    if (v->title)
        return out_sym(v->title, ac, av);
    kiv_symbol *empty = gensym("");
    kiv_symbol *ptitle = patcher_sym(v->patcher, "title");
    const bool titled = ptitle && ptitle != empty;
    kiv_symbol *name = titled ? ptitle : patcher_sym(v->patcher, "name");
    if (!name)
        name = empty;
    const bool boxed = held_by_box(v->patcher);
    const bool edited = patcher_long(v->patcher, "editedabstraction", 0) != 0;
    // A locked view outside presentation shows the plain name. The exception is an untitled
    // patcher held by a box and not edited as an abstraction, which goes on to get its brackets
    // whether locked or not.
    if (v->locked && !v->presentation && (titled || !boxed || edited))
        return out_sym(name, ac, av);
    std::string text = name == empty ? str_tr("sub patch") : name->name;
    // Brackets mark a patcher known only by its box: one named "foo", untitled and inside a box,
    // gives "[foo]", while the same patcher with the title "Mixer" gives "Mixer" in every mode.
    if (!titled && boxed && !edited)
        text = "[" + text + "]";
    return out_sym(gensym(text.c_str()), ac, av);
}

kiv_err title_set(t_patcherview *v, void *, kiv_atom_long ac, kiv_atom *av)
{
    if (ac < 1 || !av)
        return KIV_ERR_GENERIC;
    // Any atom that is not a symbol removes the view's own title, after which title_get falls back
    // to the patcher.
    v->title = av->type == KIV_A_SYM ? atom_getsym(av) : nullptr;
    return 0;
}

// Says whether title_get would find a real title in the owner, the view or the patcher. It is 0
// when the shown text is made from the patcher's name.
kiv_err titleoverride_get(t_patcherview *v, void *, kiv_atom_long *ac, kiv_atom **av)
{
    kiv_symbol *pt = patcher_sym(v->patcher, "title");
    const bool o = owner_attr(v, "title") || v->title || (pt && pt != gensym(""));
    return out_long(o ? 1 : 0, ac, av);
}

// Chooses what font changes apply to, from the narrowest target to the widest: the box whose text
// is being edited, the owner's choice, the selected boxes, and at last the whole patcher.
kiv_err fonttarget_get(t_patcherview *v, void *, kiv_atom_long *ac, kiv_atom **av)
{
    if (v->component && v->component->editBox)
        return out_obj(jbox_get_object(v->component->editBox->box()), ac, av);
    if (owner_attr(v, "fonttarget"))
        return object_attr_getvalueof(v->owner, S("fonttarget"), ac, av);
    if (v->component && v->component->getSelectedBoxCount() > 0)
        return selectedboxes_get(v, nullptr, ac, av);
    return out_obj(v->patcher, ac, av);
}

} // namespace

// The fourth argument of each row: the number of values (1 for scalars).
void add_attributes(kiv_class *c)
{
    const kiv_atom_long ro = KIV_ATTR_SET_OPAQUE | KIV_ATTR_SET_OPAQUE_USER;
    // A row holds the name, the type's name, the getter, the setter and the flags in this order.
    // Scalars and lists use the same row form; how many values there are is up to the getter and
    // setter.
    struct Attr {
        const char *name, *type;
        kiv_method get, set;
        kiv_atom_long flags;
    };
    using V = t_patcherview;
    // The scroll flags appear under two names each: "hashorizscroll" and "enablehscroll" share one
    // field and one setter, as do "hasvertscroll" and "enablevscroll", so setting either name
    // changes both.
    const Attr attrs[] = {
        {"visible", "char", kmeth(flag_get<&V::visible>), kmeth(visible_set), 0},
        {"locked", "char", kmeth(flag_get<&V::locked>), kmeth(locked_set), 0},
        {"autolockunselected", "char", kmeth(flag_get<&V::autolockunselected>),
         kmeth(flag_set<&V::autolockunselected>), 0},
        {"operateselected", "char", kmeth(flag_get<&V::operateselected>), kmeth(flag_set<&V::operateselected>), 0},
        {"unlockedinteraction", "char", kmeth(flag_get<&V::unlockedinteraction>),
         kmeth(flag_set<&V::unlockedinteraction>), 0},
        {"presentation", "char", kmeth(flag_get<&V::presentation>), kmeth(presentation_set), 0},
        {"zoomfactor", "float64", kmeth(zoom_get), kmeth(zoom_set), 0},
        {"nextview", "object", kmeth(nextview_get), kmeth(readonly_set), ro},
        {"minimumviewspan", "float64", kmeth(span_get), kmeth(span_set), 0},
        {"patcher", "object", kmeth(patcher_get), kmeth(readonly_set), ro},
        {"topview", "object", kmeth(topview_get), kmeth(readonly_set), ro},
        {"viewownswindow", "object", kmeth(viewownswindow_get), kmeth(readonly_set), ro},
        {"owner", "object", kmeth(owner_get), kmeth(owner_set), 0},
        {"listwindow", "char", kmeth(flag_get<&V::listwindow>), kmeth(flag_set<&V::listwindow>), 0},
        {"enablehscroll", "char", kmeth(flag_get<&V::enablehscroll>), kmeth(scroll_set<&V::enablehscroll>), 0},
        {"hashorizscroll", "char", kmeth(flag_get<&V::enablehscroll>), kmeth(scroll_set<&V::enablehscroll>), 0},
        {"enablevscroll", "char", kmeth(flag_get<&V::enablevscroll>), kmeth(scroll_set<&V::enablevscroll>), 0},
        {"hasvertscroll", "char", kmeth(flag_get<&V::enablevscroll>), kmeth(scroll_set<&V::enablevscroll>), 0},
        {"selectedboxes", "object", kmeth(selectedboxes_get), kmeth(selectedboxes_set), 0},
        {"fonttarget", "object", kmeth(fonttarget_get), kmeth(readonly_set), ro},
        {"selectedlines", "object", kmeth(selectedlines_get), kmeth(selectedlines_set), 0},
        {"editbox", "object", kmeth(editbox_get), kmeth(readonly_set), ro},
        {"dirty", "char", kmeth(dirty_get), kmeth(dirty_set), 0},
        {"title", "symbol", kmeth(title_get), kmeth(title_set), 0},
        {"titleoverride", "char", kmeth(titleoverride_get), kmeth(readonly_set), ro},
        {"name", "symbol", kmeth(forward_get), kmeth(readonly_set), ro},
        {"filepath", "symbol", kmeth(forward_get), kmeth(readonly_set), ro},
        {"savefilepath", "symbol", kmeth(forward_get), kmeth(readonly_set), ro},
        {"filename", "symbol", kmeth(forward_get), kmeth(readonly_set), ro},
        {"bgcolor", "float64", kmeth(bgcolor_get), kmeth(bgcolor_set), 0},
        {"active", "char", kmeth(flag_get<&V::active>), kmeth(flag_set<&V::active>), 0},
        {"showcpuusage", "char", kmeth(flag_get<&V::showcpuusage>), kmeth(flag_set<&V::showcpuusage>), 0},
        {"grid", "char", kmeth(flag_get<&V::grid>), kmeth(grid_set), 0},
        {"gridsnap", "char", kmeth(flag_get<&V::gridsnap>), kmeth(flag_set<&V::gridsnap>), 0},
        {"snaptoobjects", "char", kmeth(flag_get<&V::snaptoobjects>), kmeth(flag_set<&V::snaptoobjects>), 0},
        {"toolbarid", "symbol", kmeth(toolbarid_get), kmeth(toolbarid_set), 0},
        {"toolbarvisible", "char", kmeth(flag_get<&V::toolbarvisible>), kmeth(flag_set<&V::toolbarvisible>), 0},
        {"keydelegate", "object", kmeth(keydelegate_get), kmeth(keydelegate_set), 0},
        {"captionowner", "object", kmeth(obj_get<&V::captionowner>), kmeth(obj_set<&V::captionowner>), 0},
        {"findmaster", "object", kmeth(obj_get<&V::findmaster>), kmeth(findmaster_set), 0},
        {"drawercontroller", "object", kmeth(obj_get<&V::drawercontroller>), kmeth(obj_set<&V::drawercontroller>),
         0},
        {"explorertarget", "object", kmeth(explorertarget_get), kmeth(explorertarget_set), 0},
        {"fitinwindow", "char", kmeth(flag_get<&V::fitinwindow>), kmeth(bool_set<&V::fitinwindow>), 0},
        {"drawerwidth", "long", kmeth(drawerwidth_get), kmeth(drawerwidth_set), 0},
        {"overridelockedcommandenable", "char", kmeth(flag_get<&V::overridelockedcommandenable>),
         kmeth(flag_set<&V::overridelockedcommandenable>), 0},
        {"ismappingenabled", "char", kmeth(flag_get<&V::ismappingenabled>), kmeth(readonly_set), ro},
        {"mapping_ctx_box", "object", kmeth(mapping_ctx_box_get), kmeth(readonly_set), ro},
    };
    for (const Attr &a : attrs)
        class_addattr(c, attribute_new(a.name, S(a.type), a.flags, a.get, a.set));
}

t_patcherview *view_cast(void *x)
{
    // The order matters: object_isnogood must accept the pointer before object_class looks into
    // it. The class must match exactly, so other objects give null instead of a wrong cast.
    if (!x || !g_class || object_isnogood(x) || object_class(x) != g_class)
        return nullptr;
    return static_cast<t_patcherview *>(x);
}

long patcher_long(void *p, const char *attr, long deflt)
{
    if (!p || !object_attr_get(p, S(attr)))
        return deflt;
    return long(object_attr_getlong(p, S(attr)));
}

// A copy lets callers walk the items while the list itself changes. A null list gives an empty
// vector, and the second resize trims the result to the number linklist_makearray reports.
std::vector<void *> list_items(kiv_linklist *l)
{
    std::vector<void *> v;
    const kiv_atom_long n = l ? linklist_getsize(l) : 0;
    v.resize(size_t(n));
    if (n)
        v.resize(size_t(linklist_makearray(l, v.data(), n)));
    return v;
}

std::vector<t_patcherview *> views_of(void *patcher)
{
    std::vector<t_patcherview *> out;
    kiv_patcher *p = patcher_cast(patcher);
    if (!p || !p->views)
        return out;
    // Items that view_cast refuses are skipped, so the result can be shorter than the patcher's
    // list but holds no null.
    for (void *v : list_items(p->views))
        if (t_patcherview *pv = view_cast(v))
            out.push_back(pv);
    return out;
}

long visible_count(void *patcher)
{
    kiv_patcher *p = patcher_cast(patcher);
    // The field is a plain long made atomic through std::atomic_ref, which requires that any
    // access running at the same time goes through an atomic_ref too. Use visible_count and
    // visible_add rather than the field.
    return p ? std::atomic_ref<long>(p->visibleviews).load() : 0;
}

void visible_add(void *patcher, long delta)
{
    if (kiv_patcher *p = patcher_cast(patcher))
        std::atomic_ref<long>(p->visibleviews).fetch_add(delta);
}

} // namespace kiv::patcherview

using namespace kiv::patcherview;

namespace {

std::vector<void *> g_allviews; // every live view, oldest first

void publish_count()
{
    // the diagnostics object exists only while debugging is on
    if (void *d = object_findregistered(gensym("nobox"), gensym("kivdebug")))
        if (object_attr_get(d, gensym("patcherview_instances")))
            object_attr_setlong(d, gensym("patcherview_instances"), g_live.load());
}

// Left and top of a help patcher stay within 100.
void place_component(t_patcherview *v)
{
    double r[4] = {100, 100, 400, 300};
    kiv_atom_long ac = 0;
    kiv_atom *av = nullptr;
    // When "defrect" is missing or has fewer than 4 values, the default of 400 x 300 at 100, 100
    // stands. The array is released after the branch in either case.
    if (object_attr_getvalueof(v->patcher, gensym("defrect"), &ac, &av) == 0 && ac >= 4)
        for (int i = 0; i < 4; i++)
            r[i] = atom_getfloat(av + i);
    sysmem_freeptr(av);
    if (patcher_long(v->patcher, "ishelpfile", 0)) {
        // The limit only pulls back: a left edge of 250 becomes 100, while 40 or a negative one
        // stays. Width and height are not touched.
        r[0] = std::min(r[0], 100.0);
        r[1] = std::min(r[1], 100.0);
    }
    // A value that is not finite becomes 0 and the rest is held within a million either way,
    // because converting an out-of-range double to int is undefined in C++.
    auto px = [](double d) { return std::isfinite(d) ? int(std::clamp(std::round(d), -1e6, 1e6)) : 0; };
    const int x = px(r[0]), y = px(r[1]);
    // Edges are rounded rather than sizes. A left of 10.4 and a width of 20.3 give edges 10 and
    // 31, so 21 pixels, where rounding the width alone would give 20.
    v->component->setBounds(x, y, px(r[0] + r[2]) - x, px(r[1] + r[3]) - y);
}

// The first atom must be the patcher. The second is either an object, taken as the owner, or a
// symbol naming the window class, so one call cannot give both. Bad arguments return null before
// anything is allocated or attached.
void *patcherview_new(kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    if (ac < 1 || !av || av->type != KIV_A_OBJ || !atom_getobj(av))
        return nullptr;
    void *patcher = atom_getobj(av);
    if (!patcher_cast(patcher))
        return nullptr;
    auto *v = static_cast<t_patcherview *>(object_alloc(g_class));
    if (!v)
        return nullptr;
    if (ac >= 2 && av[1].type == KIV_A_OBJ && atom_getobj(av + 1) && !object_isnogood(atom_getobj(av + 1))) {
        v->owner = atom_getobj(av + 1);
        v->owner_serial = object_serial(v->owner);
    }
    // the window class ("jwind" unless named), its arguments after the view,
    // and for "jwind" a window given to use
    kiv_symbol *winclass = gensym("jwind");
    kiv_atom_long winac = 0;
    kiv_atom *winav = nullptr;
    void *given = nullptr;
    if (ac >= 2 && av[1].type == KIV_A_SYM) {
        winclass = atom_getsym(av + 1);
        winac = ac - 2;
        winav = av + 2;
        // For "jwind" an object right after the class name is a window to use. It is passed
        // separately but also stays the first of the window arguments, since winav is not moved
        // past it.
        if (winclass == gensym("jwind") && ac >= 3 && av[2].type == KIV_A_OBJ && atom_getobj(av + 2) &&
            !object_isnogood(atom_getobj(av + 2)))
            given = atom_getobj(av + 2);
    }
    // The view is registered before anything attaches to it. The listener is the first argument of
    // the attach calls, so the patcher listens to the view, and the view listens to itself.
    object_register(gensym("nobox"), symbol_unique(), v);
    object_attach_byptr_register(patcher, v, gensym("nobox"));
    object_attach_byptr(v, v);
    v->patcher = patcher;
    object_obex_store(v, gensym("#P"), static_cast<kiv_object *>(patcher));

    // The patcher's attributes give only the starting state. These fields are filled before the
    // surface is made, because its constructor receives the view. The scroll bars default to on
    // when the patcher has no such attribute, the other flags to off.
    v->locked = char(patcher_long(patcher, "locked", 0) != 0);
    v->presentation = char(patcher_long(patcher, "presentation", 0) != 0);
    v->enablehscroll = char(patcher_long(patcher, "enablehscroll", 1) != 0);
    v->enablevscroll = char(patcher_long(patcher, "enablevscroll", 1) != 0);
    v->listwindow = 1;
    v->grid = char(patcher_long(patcher, "gridonopen", 0));
    v->gridsnap = char(patcher_long(patcher, "gridsnaponopen", 0));
    v->snaptoobjects = char(patcher_long(patcher, "objectsnaponopen", 0));
    v->toolbarvisible = char(patcher_long(patcher, "toolbarvisible", 0));
    if (kiv_symbol *t = object_attr_get(patcher, gensym("toolbarid")) ? object_attr_getsym(patcher, gensym("toolbarid"))
                                                                        : nullptr)
        v->toolbarid = t;

    // The view owns the surface and deletes it in patcherview_free.
    v->component = new PatcherComponent(patcher, v);
    apply_scrollbars(v);
    make_queues(v);
    v->autolockunselected = char(preferences_getlong(gensym("autolockunselected")) != 0);
    v->operateselected = 1;
    place_component(v);
    make_window_parts(v, winclass, winac, winav, given);

    // From here views_of and "nextview" find the view. By now it has its surface, queues and
    // window parts, so code that walks the list meets a view with these in place.
    linklist_append(jpatcher_viewlist(patcher), v);

    v->component->populate();
    v->component->updateBackgroundClicks();
    v->component->resized();
    v->component->updateViewMode(false);
    if (v->framecomponent)
        v->framecomponent->resized();
    jboxgroup_attachviewall(v);
    g_live++;
    g_allviews.push_back(v);
    publish_count();
    return v;
}

void patcherview_free(t_patcherview *v)
{
    // Marked before anything else, so that code reached from the steps below can tell that the
    // view is going away. hide comes next, while surface and window still exist, and takes a shown
    // view out of the patcher's visible count.
    v->freeing = 1;
    hide(v);
    // The window's command target is cleared only if it is still this view; another view may have
    // taken it over, and its claim must stay.
    if (void *w = live_window(v); w && v->active && object_attr_get(w, gensym("commandtarget")) &&
                                  object_attr_getobj(w, gensym("commandtarget")) == v)
        object_attr_setobj(w, gensym("commandtarget"), nullptr);
    free_window(v);
    free_window_parts(v);
    free_mouse_listeners(v);
    drop_tempwindows(v);
    detach_console(v);
    if (v->explorertarget && object_islive(v->explorertarget, v->explorertarget_serial))
        object_detach_byptr(v, v->explorertarget);
    v->explorertarget = nullptr;
    // The queues go before the surface, so that a pending refresh or find cannot run against a
    // deleted component.
    free_queues(v);
    delete v->component;
    // Nulled at once because many getters test this pointer, and the steps that follow may still
    // lead to them.
    v->component = nullptr;
    delete_frame(v);
    kiv_patcher *p = patcher_cast(v->patcher);
    // A patcher that is itself being freed drops its list on its own, so the view touches the list
    // and the attachment only while the patcher lives on. Chucking takes the view out of the list
    // without freeing it a second time.
    if (p && !p->freeing && p->views)
        linklist_chuckobject(p->views, v);
    if (p && !p->freeing)
        object_detach_byptr(v->patcher, v);
    object_unregister(v);
    std::erase(g_allviews, static_cast<void *>(v));
    g_live--;
    publish_count();
}

} // namespace

extern "C" KIV_EXPORT void patcherview_freeglobals(void)
{
    // Releases the mouse listener records of views still alive when the globals go. The views
    // themselves are not freed here.
    if (g_class)
        for (void *o : g_allviews)
            if (t_patcherview *v = view_cast(o))
                free_mouse_listeners(v);
    jsvg_cache_clear();
    free_tabmenu();
}

extern "C" KIV_EXPORT kiv_err patcherview_classinit(void)
{
    // Makes a repeated call harmless: the class, its methods and the installed hooks are set up
    // once. After a failed class_new the pointer is still null, so a later call tries again.
    if (g_class)
        return 0;
    kiv_class *c = class_new("patcherview", kmeth(patcherview_new), kmeth(patcherview_free), sizeof(t_patcherview),
                             nullptr, KIV_A_GIMME, 0);
    if (!c)
        return KIV_ERR_OUT_OF_MEM;
    class_obexoffset_set(c, offsetof(t_patcherview, obex));
    // Set before the tables are filled and the class is registered, since patcherview_new
    // allocates from it and view_cast compares against it.
    g_class = c;
    add_attributes(c);
    add_show_methods(c);
    add_notify_methods(c);
    add_other_methods(c);
    add_image_methods(c);
    add_window_methods(c);
    add_mapping_methods(c);
    add_contained_methods(c);
    add_forward_methods(c);
    add_owner_methods(c);
    add_commands(c);
    add_find_methods(c);
    add_toolbar_methods(c);
    add_tabmenu_methods(c);
    class_register(gensym("nobox"), c);
    // The hooks follow the registration, so whatever they lead to finds a complete class.
    install_box_views();
    install_controller_select();
    install_group_frames();
    install_tinge_paths();
    install_textfield_completion();
    install_box_menus();
    // The graphics code reaches jclue_settext through this pointer, so it does not have to call
    // into the view code by name.
    kiv::graphics::hooks.clue_settext = jclue_settext;
    return 0;
}
