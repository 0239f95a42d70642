// The receiver's menu updating: "updatemenu" before a menu shows,
// "updatecommand" answering whether a command is enabled, and "refreshmenu"
// rebuilding a command's submenus.
#include "app/receiver/receiver_internal.h"
#include "app/receiver/receiver_private.h"

#include <kiv/kiv_atom.h>
#include <kiv/kiv_attr.h>
#include <kiv/kiv_jmenu.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_preferences.h>
#include <kiv/kiv_sched.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_sysmem.h>

#include "kernel/builtin.h"
#include "ui/windows/KivMenuModel.h"
#include "ui/windows/menubar.h"

#include <cstring>

using namespace kiv::app;

namespace {

// Answers the menu system's questions about commands. The central function takes a command's name
// and returns 1 for enabled, 0 for disabled, or -1 when the answer was left to an attribute of the
// receiver with the same name. Commands with submenus have these invalidated first, unless the
// menu model is being built at that moment. The handlers wrap these helpers and are reached
// through the table at the end.
kiv_symbol *sym(const char *t)
{
    return gensym(t);
}

bool building()
{
    // With no menu model yet, nothing counts as being built.
    kiv::windows::KivMenuModel *m = kiv::windows::KivMenuModel::existing();
    return m && m->building();
}

void *m_updatemenu(kiv_app *, void *menu)
{
    menubar_update(kiv_getactivewindow(), menu);
    return nullptr;
}

void refresh_submenus(kiv_symbol *command)
{
    if (!building() && command)
        jmenu_command_invalidate(command, nullptr, nullptr);
}

void *m_refreshmenu(kiv_app *, kiv_symbol *command)
{
    refresh_submenus(command);
    return nullptr;
}

kiv_atom_long attribute_state(kiv_app *x, kiv_symbol *command)
{
    kiv_atom_long ac = 0;
    kiv_atom *av = nullptr;
    // The tests run in order: the attribute must exist, be readable and hold at least one atom
    // before av[0] is looked at. A value that is not a long leaves the command's state alone.
    if (object_attr_get(x, command) && object_attr_getvalueof(x, command, &ac, &av) == 0 && ac > 0 && av &&
        av[0].type == KIV_A_LONG)
        jmenu_command_setstate(command, av[0].w.l);
    // Freed outside the condition, so a value that was fetched but had the wrong type is released
    // too.
    if (av)
        sysmem_freeptr(av);
    return -1;
}

kiv_atom_long updatecommand(kiv_app *x, kiv_symbol *command)
{
    // A null command or name becomes "", which keeps strcmp valid and matches none of the names
    // below.
    const char *n = command && command->name ? command->name : "";
    auto is = [n](const char *t) { return std::strcmp(n, t) == 0; };
    if (is("openrecent") || is("openrecentproject") || is("subwindow") || is("subwindow2")) {
        refresh_submenus(command);
        return attribute_state(x, command);
    }
    if (is("tracestep") || is("tracecontinue") || is("traceabort"))
        return kernel_debuggerpaused() ? 1 : 0;
    if (is("tracepause"))
        return 0; // no message tracing yet
    // The preference wins over the scheduler's state. Without it, a running scheduler gives 1 here
    // and 0 for "resume", and a stopped one the reverse.
    if (is("stopscheduler"))
        return preferences_getchar(sym("disableschedstop")) ? 0 : (sched_isstopped() ? 0 : 1);
    if (is("resume"))
        return sched_isstopped() ? 1 : 0;
    if (is("removeallwiretaps"))
        return 0; // no wiretaps yet
    if (is("reference")) {
        void *w = kiv_getactivewindow();
        // The window is checked before its methods are looked up. With no usable window the
        // command stays enabled, while a window lacking the method disables it.
        if (!w || object_isnogood(w))
            return 1;
        if (!object_getmethod(w, sym("reference_enable")))
            return 0;
        return reinterpret_cast<kiv_atom_long>(object_method(w, sym("reference_enable"), command));
    }
    if (is("newproj"))
        return 1;
    return attribute_state(x, command);
}

void *m_updatecommand(kiv_app *x, kiv_symbol *command, kiv_atom_long *)
{
    // The number travels in the pointer-sized return value, so the caller must read it as an
    // integer: -1 is an answer here, not an address.
    return reinterpret_cast<void *>(updatecommand(x, command));
}

const Method kMethods[] = {
    {"updatemenu", kmeth(m_updatemenu), {C}, Doc::Sticky},
    {"updatecommand", kmeth(m_updatecommand), {C}, Doc::Sticky},
    {"refreshmenu", kmeth(m_refreshmenu), {C}, Doc::Sticky},
};

} // namespace

namespace kiv::app {

std::span<const Method> menu_methods()
{
    return kMethods;
}

} // namespace kiv::app
