// The view's side of its window's frame: the drawer controller (made on first
// need and freed with the view) and "keepopenkivsidebar", which opens the
// console tab of the drawer and answers the tab's view.
#include "patcherview/patcherview_window.h"

#include <kiv/kiv_object.h>
#include <kiv/kiv_symbol.h>

#include "kernel/builtin.h"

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

} // namespace

void add_window_methods(kiv_class *c)
{
    class_addmethod(c, kmeth(m_keepopenkivsidebar), "keepopenkivsidebar", KIV_A_CANT, 0);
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
