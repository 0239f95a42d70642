// The quit request: the one path by which the program ends on the person's
// behalf. It marks "kiv" as quitting, has the workspace take its quit
// snapshot, asks about every changed document (a cancel leaves the program
// running), lets the snapshot go, and then tells "kivapplication" to quit.
#include "app/startup/app_startup.h"
#include "app/startup/quit_seams.h"
#include "patcher/kivworkspace.h"

#include <kiv/kiv_attr.h>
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
    const bool cancelled = quit_closeall_seam() != 0;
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
