// The menu-bar processing: the active windows read from the receiver "kiv",
// the update pass before a menu shows, performing a chosen id, and a
// command's hover help.
#include "ui/windows/menubar.h"

#include "platform/native_menu.h"
#include "ui/menus/menus_internal.h"
#include "ui/windows/KivMenuModel.h"
#include "ui/windows/jwind.h"

#include <kiv/kiv_attr.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_symbol.h>

namespace {

// Reads two window attributes from the object bound to the symbol "kiv", brings command states in
// line with a target before a menu shows, performs chosen ids and fills the clue window. An update
// sets the window commands from the target first and only then runs jmenu_update on the menu, so
// the menu's own pass has the last word over the general one. Performing an id runs jmenu_process
// and then refreshes the menu model, if one exists and is not building. The flag here is the state
// kept between calls: while it is set menubar_update returns at once, but menubar_process still
// works.
bool g_hold = false;

// The one object of an attribute of "kiv", else null.
void *app_object(const char *attr)
{
    kiv_object *app = gensym("kiv")->thing;
    if (!app || object_isnogood(app))
        return nullptr;
    kiv_atom_long ac = 0;
    kiv_atom *av = nullptr;
    void *out = nullptr;
    // Only a successful read that yields a single object atom counts; a list, a number or an empty
    // value leaves the result null.
    if (object_attr_getvalueof(app, gensym(attr), &ac, &av) == 0 && ac == 1 && av && av[0].type == KIV_A_OBJ)
        out = av[0].w.o;
    // The getter started from a null pointer, so the atoms are memory this function must free,
    // also when their content was rejected.
    if (av)
        sysmem_freeptr(av);
    return out;
}

// The menu object given directly or as its native menu.
kiv_jmenu *menu_object(void *menu)
{
    if (!menu)
        return nullptr;
    auto *native = static_cast<kiv_sysmenu *>(menu);
    // The cast proves nothing by itself: the object field is read only once the pointer is known
    // as a live native menu, and anything else goes to as_menu unchanged.
    if (kiv::plat::native_menu_live(native))
        return kiv::menus::as_menu(native->object);
    return kiv::menus::as_menu(menu);
}

} // namespace

extern "C" KIV_EXPORT void *kiv_getactivewindow(void)
{
    return app_object("activewindow");
}

extern "C" KIV_EXPORT void *kiv_getactivenonfloatingwindow(void)
{
    return app_object("activenonfloatingwindow");
}

extern "C" KIV_EXPORT void menubar_disablewindowcommands(void)
{
    jmenu_command_enableall_fortarget(gensym("window"), 0);
    jmenu_command_enableall_fortarget(gensym("owner"), 0);
}

extern "C" KIV_EXPORT void menubar_holdupdates(kiv_int32 hold)
{
    g_hold = hold != 0;
}

extern "C" KIV_EXPORT void menubar_update(void *target, void *menu)
{
    if (g_hold)
        return;
    // A target that is no longer a good object is handled like no target, so the window commands
    // end up disabled.
    if (target && object_isnogood(target))
        target = nullptr;
    void *assoc = nullptr;
    if (target) {
        if (object_classname(target) == gensym("jwind")) {
            jmenu_command_enableall_fortarget(gensym("window"), 1);
            // This must follow the enabling of all window commands, which would otherwise
            // overwrite the answer of "canclose".
            if (object_getmethod(target, gensym("canclose")))
                jmenu_command_enable(gensym("close"), object_method(target, gensym("canclose")) != nullptr);
            // choosing the window is offered unless it is the front one
            void *top = jwind_getat(0);
            // Climbs from window 0 until nothing lies above; the cap ends the loop should the
            // chain never end.
            for (int guard = 0; top && guard < 100000; guard++) {
                void *above = jwind_getwindowabove(top);
                if (!above)
                    break;
                top = above;
            }
            if (jcommand_lookup(gensym("selectwindow")))
                jmenu_command_enable(gensym("selectwindow"), top != target);
        } else {
            menubar_disablewindowcommands();
        }
        // Asked of a target of any class, not just "jwind"; a null answer makes the update below
        // use the target itself.
        if (object_getmethod(target, gensym("getassoc")))
            assoc = object_method(target, gensym("getassoc"));
    } else {
        menubar_disablewindowcommands();
    }
    if (kiv_jmenu *m = menu_object(menu))
        jmenu_update(m, assoc ? assoc : target);
    // the window menus list the windows afresh
    if (kiv_jmenu *m = menu_object(menu); m && (m->id == gensym("windowmenu") || m->id == gensym("windowsubmenu")))
        if (auto *model = kiv::windows::KivMenuModel::existing(); !model || !model->building())
            if (jcommand_lookup(gensym("window")))
                jmenu_command_invalidate(gensym("window"), nullptr, nullptr);
    kiv_symbol *probe = gensym("__trq_matrix_probe_receive");
    if (jcommand_lookup(gensym("showmatrixprobe")))
        jmenu_command_setstate(gensym("showmatrixprobe"), probe->thing ? 1 : 0);
}

extern "C" KIV_EXPORT kiv_atom_long menubar_process(kiv_atom_long id, void *target)
{
    const kiv_atom_long r = jmenu_process(id, target);
    // The model is looked up after the command has run, so the refresh reflects what the command
    // changed.
    if (auto *model = kiv::windows::KivMenuModel::existing(); model && !model->building())
        model->refresh();
    return r;
}

namespace kiv::windows {

void show_command_help(kiv_int32 id)
{
    kiv_jcommand *c = jcommand_findbyindex(id);
    if (!c) {
        jclue_settext(-1, "", "");
        return;
    }
    const kiv_symbol *key = kiv::menus::is_empty(c->cluename) ? c->name : c->cluename;
    std::string headline, text;
    // An entry with a headline but no text clears the clue window just as a missing entry does.
    if (!key || !clue_lookup(key->name, headline, text) || text.empty()) {
        jclue_settext(-1, "", "");
        return;
    }
    if (headline.empty())
        headline = c->label && c->label->name ? c->label->name : "";
    jclue_settext(0, headline.c_str(), text.c_str());
}

} // namespace kiv::windows

// The command records keep no window-menu index of their own: the id's low
// 16 bits stand for it.
extern "C" KIV_EXPORT void app_menubarindex(kiv_atom_long id)
{
    kiv_object *bar = gensym("menubar")->thing;
    if (!jcommand_findbyindex(id) || !bar || object_isnogood(bar))
        return;
    // For example, id 0x30005 sends index 5, passed as a pointer-sized integer.
    object_method(bar, gensym("windowmenuindex"), reinterpret_cast<void *>(intptr_t(id & 0xFFFF)));
}
