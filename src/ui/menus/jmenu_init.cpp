// Starting the menus: the tables, the symbols they compare against, the
// classes (the toolbars' and the colour table's among them), and the native
// menus' popups; a second call does nothing.
#include "ui/menus/menus_internal.h"
#include "ui/menus/toolbar_internal.h"

#include "graphics/colours/jcolor.h"

#include "system/sysmenu_hooks.h"

namespace kiv::menus {

const Syms &syms()
{
    static const Syms s = {gensym(""),          gensym("-"),          gensym("kiv"),       gensym("window"),
                           gensym("owner"),     gensym("updatecommand"), gensym("getassoc"), gensym("getwind"),
                           gensym("optionsdirty"), gensym("invoke"),  gensym("enumerate"), gensym("__jmenu_proxy__"),
                           gensym("proxypop"),  gensym("standin"),    gensym("nobox"),     gensym("free"),
                           gensym("name"),      gensym("number"),     gensym("index")};
    return s;
}

Tables &tables()
{
    static Tables *t = new Tables; // never freed: commands live to the end of the run
    return *t;
}

} // namespace kiv::menus

extern "C" KIV_EXPORT void jmenu_init(void)
{
    using namespace kiv::menus;
    if (menu_class())
        return;
    syms();
    Tables &t = tables();
    t.commands = hashtab_new(101);
    t.commandbyid = hashtab_new(101);
    t.itembyid = hashtab_new(101);
    t.menus = hashtab_new(0);
    for (kiv_hashtab *h : {t.commands, t.commandbyid, t.itembyid, t.menus})
        hashtab_flags(h, KIV_HT_NOFREE | KIV_HT_NONOTIFY);
    command_classinit();
    menu_classinit();
    enumerate_classinit();
    proxy_classinit();
    toolbar_classinit();
    jcolor_init();
    kiv_sysmenu_set_popup_hook(native_popup);
}
