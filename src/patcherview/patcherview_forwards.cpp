// The patcher view's small forwarding methods: the patcher's "extension",
// the owner's resizer answer, a window rebuild told to the boxes, scrolling
// to the selection, the scroll bars' mode read again, the visible area's
// notice, and a component added over the surface.
#include "patcherview/patcherview.h"

#include <kiv/kiv_atom.h>
#include <kiv/kiv_attr.h>
#include <kiv/kiv_class.h>
#include <kiv/kiv_notify.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_symbol.h>

#include "kernel/builtin.h"
#include "patcher/patcher_shared.h"
#include "patcherview/PatcherComponent.h"

namespace kiv::patcherview {

namespace {

kiv_symbol *S(const char *s)
{
    return gensym(s);
}

void *m_extension(t_patcherview *v, kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    if (v->patcher && zgetfn(v->patcher, S("extension")))
        object_method_typed(v->patcher, S("extension"), ac, av, nullptr);
    return nullptr;
}

// The owner's answer to "drawsresizer"; 0 without a live owner that has it.
void *m_ownerdrawsresizer(t_patcherview *v)
{
    void *o = v->owner;
    if (!o || !object_islive(o, v->owner_serial) || !zgetfn(o, S("drawsresizer")))
        return nullptr;
    return object_method(o, S("drawsresizer"));
}

// Every box of the patcher hears the window's rebuild, with the view.
void tell_boxes(t_patcherview *v, kiv_symbol *selector)
{
    kiv_patcher *p = patcher_cast(v->patcher);
    if (!p)
        return;
    for (void *b : list_items(p->boxes))
        if (!object_isnogood(b) && zgetfn(b, selector))
            object_method(b, selector, v);
}

void *m_recreate_vis(t_patcherview *v)
{
    tell_boxes(v, S("recreate_vis"));
    return nullptr;
}

void *m_recreate_invis(t_patcherview *v)
{
    tell_boxes(v, S("recreate_invis"));
    return nullptr;
}

void *m_scrollselectedobjectsintoview(t_patcherview *v, kiv_atom_long animated)
{
    if (v->component)
        v->component->scrollToSelection(animated != 0);
    return nullptr;
}

// The viewport reads the scroll-bar preference again through its look (the
// numbers are taken and not needed: the preference decides).
void *m_refreshscrollbarmode(t_patcherview *v)
{
    if (v->component && v->component->viewport)
        v->component->viewport->sendLookAndFeelChange();
    return nullptr;
}

void *m_visiblecanvasrectnotify(t_patcherview *v)
{
    if (void *a = object_attr_get(v, S("visiblecanvasrect")))
        object_notify(v, S("attr_modified"), a);
    return nullptr;
}

// The component is shown as the surface's last child (it stays its
// giver's).
void *m_setchildcomponent(t_patcherview *v, juce::Component *component)
{
    if (!v->component || !component)
        return nullptr;
    component->setVisible(true);
    v->component->addChildComponent(component);
    return nullptr;
}

} // namespace

void add_forward_methods(kiv_class *c)
{
    class_addmethod(c, kmeth(m_extension), "extension", KIV_A_GIMME, 0);
    struct Method {
        const char *name;
        kiv_method fn;
    } methods[] = {
        {"ownerdrawsresizer", kmeth(m_ownerdrawsresizer)},
        {"refreshscrollbarmode", kmeth(m_refreshscrollbarmode)},
        {"scrollselectedobjectsintoview", kmeth(m_scrollselectedobjectsintoview)},
        {"recreate_vis", kmeth(m_recreate_vis)},
        {"recreate_invis", kmeth(m_recreate_invis)},
        {"visiblecanvasrectnotify", kmeth(m_visiblecanvasrectnotify)},
        {"setchildcomponent", kmeth(m_setchildcomponent)},
    };
    for (const Method &m : methods)
        class_addmethod(c, m.fn, m.name, KIV_A_CANT, 0);
}

} // namespace kiv::patcherview
