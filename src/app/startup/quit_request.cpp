// The quit request: the one path by which the program ends on the person's
// behalf. It marks "kiv" as quitting, has the workspace take its quit
// snapshot, closes every window through the window class, which asks about
// the changed documents they show, then asks about the changed documents no
// window shows (a cancel anywhere leaves the program running), lets the
// snapshot go, and then tells "kivapplication" to quit.
#include "app/startup/app_startup.h"
#include "patcher/kivworkspace.h"
#include "patcher/patcher_shared.h"
#include "ui/windows/jwind.h"

#include <kiv/kiv_alert.h>
#include <kiv/kiv_patcher.h>

#include <vector>

#include <kiv/kiv_attr.h>
#include <kiv/kiv_class.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_symbol.h>

namespace {

bool g_running = false;
int g_committed = 0;
bool g_refused = false;

void set_quitting(unsigned char v)
{
    if (kiv_object *k = gensym("kiv")->thing)
        object_attr_setchar(k, gensym("quitting"), v);
}

// "quit" with force 1 to the receiver, which ends the application's loop.
void commit()
{
    g_committed++;
    g_refused = false;
    if (void *app = app_kivapplication())
        object_method(app, gensym("quit"), reinterpret_cast<void *>(long(1)));
}

// The window class's "closeall", found by name: non-zero when a close was
// refused or cancelled; 0 without the class or the method.
int closeall()
{
    kiv_class *c = class_findbyname(gensym("nobox"), gensym("jwind"));
    kiv_symbol *s = gensym("closeall");
    kiv_messlist *m = c ? class_mess(c, s) : nullptr;
    if (!m || m->m_sym != s || !m->m_fun)
        return 0;
    using fn = void *(*)(void *);
    return reinterpret_cast<fn>(m->m_fun)(nullptr) != nullptr ? 1 : 0;
}

struct Changed {
    kiv_patcher *p;
    uint64_t serial;
};

// Whether any window shows the patcher (as its assoc or its assoc's patcher).
bool has_window(kiv_patcher *p)
{
    return jwind_enumerate(
               nullptr,
               [](void *assoc, void *arg, void *) -> void * {
                   if (assoc == arg)
                       return assoc;
                   if (object_attr_get(assoc, gensym("patcher")) && object_attr_getobj(assoc, gensym("patcher")) == arg)
                       return assoc;
                   return nullptr;
               },
               p) != nullptr;
}

// The changed top-level patchers that no window shows (opened headless,
// made by code) are asked about here, after the windows: 1 when the person
// cancelled or a save failed.
int ask_windowless()
{
    std::vector<Changed> changed;
    patcher_foreach(
        [](kiv_patcher *p, void *arg) {
            if (!p->box && !jpatcher_findparentpatcher(p) && jpatcher_get_dirty(p) && !has_window(p))
                static_cast<std::vector<Changed> *>(arg)->push_back({p, object_serial(p)});
            return false;
        },
        &changed);
    for (const Changed &c : changed) {
        if (!object_islive(c.p, c.serial) || !jpatcher_get_dirty(c.p))
            continue;
        const char *title = c.p->filename && c.p->filename->name[0] ? c.p->filename->name : "Untitled";
        const short answer = wind_advise(c.p, "Save changes to \"%s\" before closing?", title);
        if (answer == 3)
            return 1;
        if (answer == 1) {
            // an untitled document has nowhere to go without a file dialog: stay
            if (!c.p->filename || !c.p->filename->name[0] || !c.p->path ||
                jpatcher_saveto(c.p, nullptr, c.p->filename->name, c.p->path) != 0)
                return 1;
        }
    }
    return 0;
}

} // namespace

extern "C" KIV_EXPORT int app_tryquit(void)
{
    kiv_workspace *w = kivworkspace_get();
    if (g_running)
        return 0;
    g_running = true;
    set_quitting(1);
    // the workspace as it was before any window closes
    kivworkspace_beginquit();
    const bool cancelled = closeall() != 0 || ask_windowless() != 0;
    kivworkspace_dropsnapshot(w);
    if (cancelled) {
        set_quitting(0);
        g_refused = true;
    } else {
        commit();
    }
    g_running = false;
    return cancelled ? 0 : 1;
}

extern "C" KIV_EXPORT void app_forcequit(void)
{
    set_quitting(1);
    commit();
}

extern "C" KIV_EXPORT int app_quitcommitted(void)
{
    return g_committed;
}

extern "C" KIV_EXPORT int app_quitrefused(void)
{
    return g_refused ? 1 : 0;
}
