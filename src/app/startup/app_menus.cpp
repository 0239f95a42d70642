// The start-up step of the application menus: the snap-to-grid switch, the
// interfaces folder, the interface definition file and the themes.
#include "app/startup/app_startup.h"

#include <kiv/kiv_jmenu.h>
#include <kiv/kiv_post.h>
#include <kiv/kiv_symbol.h>

#include "ui/menus/interface.h"

namespace {

// Read by the patchers through the symbol "g_kiv_snaptogrid".
kiv_int32 g_snaptogrid = 0;

void app_internmenusymbols()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    for (const char *name : {"snaptogrid", "snaptogrid_notify", "windowmenuindex", "listwindows", "listcolors",
                             "minimizeall", "restoreall", "bringalltofront", "menubar"})
        gensym(name);
}

} // namespace

extern "C" KIV_EXPORT void app_initmenus(void)
{
    gensym("g_kiv_snaptogrid")->thing = reinterpret_cast<kiv_object *>(&g_snaptogrid);
    app_internmenusymbols();
    short interfaces = jmenu_interfacesfolder();
    if (!interfaces) {
        error("no interfaces folder, you are in serious trouble!");
        return;
    }
    jmenu_init();
    jmenu_interface_fromfile("kivinterface.json", interfaces);
    jcolor_loadthemes(interfaces);
}
