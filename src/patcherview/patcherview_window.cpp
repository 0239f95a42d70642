// The view's side of its window's frame: the drawer controller (made on first
// need and freed with the view), "keepopenkivsidebar", which opens the
// console tab of the drawer and answers the tab's view, and mapping mode.
#include "patcherview/patcherview_window.h"

#include <kiv/kiv_atom.h>
#include <kiv/kiv_attr.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_patcher.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_translation.h>

#include "kernel/builtin.h"

#include "patcher/controller/jpatchercontroller.h"
#include "patcherframe/drawercontroller.h"
#include "patcherview/patcherview.h"

#include <unordered_set>

namespace kiv::patcherview {

namespace {

// The views whose drawer controller they made themselves.
std::unordered_set<t_patcherview *> g_owners;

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

// "mappingenabled" on, source: 1 for MIDI mapping, 2 for key mapping, else 0.
void *m_mappingenabled(t_patcherview *v, kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    v->ismappingenabled = 0;
    if (!v->component)
        return nullptr;
    const bool on = ac > 0 && atom_getlong(av) != 0;
    kiv_symbol *source = ac > 1 && atom_gettype(av + 1) == KIV_A_SYM ? atom_getsym(av + 1) : nullptr;
    v->ismappingenabled = !on ? 0 : source == gensym("midi") ? 1 : source == gensym("key") ? 2 : 0;
    return nullptr;
}

} // namespace

void add_window_methods(kiv_class *c)
{
    class_addmethod(c, kmeth(m_keepopenkivsidebar), "keepopenkivsidebar", KIV_A_CANT, 0);
    class_addmethod(c, kmeth(m_mappingenabled), "mappingenabled", KIV_A_GIMME, 0);
}

void free_window_parts(t_patcherview *v)
{
    if (g_owners.erase(v)) {
        void *c = v->drawercontroller;
        v->drawercontroller = nullptr;
        if (c && !object_isnogood(c))
            freeobject(c);
    }
}

} // namespace kiv::patcherview

void patcherview_setboxmappable(void *view, kiv_symbol *, void *box, long on)
{
    using namespace kiv::patcherview;
    t_patcherview *v = view_cast(view);
    if (!v || !box || object_isnogood(box))
        return;
    // the box's own attribute, else its object's (which a box passes on)
    kiv_symbol *attr = gensym("parameter_enable");
    void *holder = object_attr_get(box, attr) ? box : nullptr;
    if (!holder)
        if (void *obj = jbox_get_object(box); obj && obj != box && !object_isnogood(obj) && object_attr_get(obj, attr))
            holder = obj;
    if (!holder) // no part in the parameter system
        return;
    if ((object_attr_getlong(holder, attr) != 0) == (on != 0))
        return;
    void *controller = v->patcher ? jpatcher_get_controller(v->patcher) : nullptr;
    if (!controller)
        return;
    kiv_atom target, value;
    atom_setobj(&target, box);
    atom_setlong(&value, on ? 1 : 0);
    // the controller's own transaction: one undo step
    jpatchercontroller_sendsetattr(controller, 1, &target, attr, -1, 1, &value);
    // the parameter maps' mode and the learning focus come with the parameter mappings
}

const char *patcherview_mappingitem(long status, int *enabled)
{
    if (enabled)
        *enabled = status == 2 || status == 3;
    return str_tr(status == 3 ? "Disable for Mapping" : "Enable for Mapping");
}
