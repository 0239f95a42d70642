// Stand-ins for the parts the application receiver calls before they are
// built; see receiver_seams.h.
#include "app/receiver/receiver_seams.h"

#include <kiv/kiv_attr.h>
#include <kiv/kiv_sched.h>
#include <kiv/kiv_symbol.h>

#include <atomic>
#include <cstring>

namespace {

std::atomic<int> g_overdrive_pref{0};
std::atomic<int> g_kivatstartup_pref{0};

bool has_attr(void *x, const char *name)
{
    return x && object_attr_get(x, gensym(name)) != nullptr;
}

} // namespace

void receiver_preferences_addattributes_seam(kiv_class *)
{
}

void receiver_preferences_startvalues_seam(kiv_app *)
{
}

void receiver_pref_setlong_seam(void *x, const char *name, kiv_atom_long v)
{
    if (has_attr(x, name)) {
        object_attr_setlong(x, gensym(name), v);
    } else if (!std::strcmp(name, "overdrive")) {
        g_overdrive_pref.store(v ? 1 : 0);
        sched_setoverdrive(v ? 1 : 0);
    } else if (!std::strcmp(name, "kivatstartup")) {
        g_kivatstartup_pref.store(v ? 1 : 0);
    }
}

kiv_atom_long receiver_pref_getlong_seam(void *x, const char *name)
{
    if (has_attr(x, name))
        return object_attr_getlong(x, gensym(name));
    if (!std::strcmp(name, "overdrive"))
        return g_overdrive_pref.load();
    if (!std::strcmp(name, "kivatstartup"))
        return g_kivatstartup_pref.load();
    if (!std::strcmp(name, "setpollthrottle"))
        return sched_getpollthrottle();
    if (!std::strcmp(name, "setqueuethrottle"))
        return sched_getqueuethrottle();
    if (!std::strcmp(name, "setsysqelemthrottle"))
        return sched_getsysqelemthrottle();
    return 0;
}

double receiver_pref_getfloat_seam(void *x, const char *name)
{
    if (has_attr(x, name))
        return object_attr_getfloat(x, gensym(name));
    if (!std::strcmp(name, "setinterval"))
        return systimer_getperiod();
    if (!std::strcmp(name, "setslop"))
        return sched_getslop();
    if (!std::strcmp(name, "refreshrate")) {
        double interval = sched_getrefreshinterval();
        return interval > 0 ? 1000.0 / interval : 0.0;
    }
    return double(receiver_pref_getlong_seam(x, name));
}

kiv_symbol *receiver_pref_getsym_seam(void *x, const char *name)
{
    return has_attr(x, name) ? object_attr_getsym(x, gensym(name)) : nullptr;
}

void receiver_tryquit_seam(void)
{
}

void receiver_clean_windows_seam(void)
{
}

void receiver_refresh_windows_seam(void)
{
}

void receiver_blockpool_counters_seam(int, kiv_uint32 *got, kiv_uint32 *freed)
{
    *got = 0;
    *freed = 0;
}

void receiver_blockpool_reset_seam(void)
{
}

void receiver_cursor_show_seam(int)
{
}

void receiver_cursor_move_seam(kiv_atom_long, kiv_atom_long)
{
}

void receiver_clipboard_settext_seam(const char *, kiv_atom_long)
{
}

void receiver_document_open_seam(const char *, short)
{
}

void receiver_openakvd_seam(const char *, short)
{
}

void receiver_tinge_seam(void *, kiv_atom_long, void **, int)
{
}

void receiver_exportimage_seam(void *, kiv_symbol *, kiv_atom_long, const double *)
{
}

void receiver_showdoc_seam(kiv_symbol *)
{
}

void receiver_loadtheme_seam(const char *, short)
{
}

void receiver_savetheme_seam(const char *, short)
{
}

void receiver_namedcolor_notify_seam(kiv_symbol *)
{
}

void receiver_clue_settext_seam(const char *, const char *)
{
}

kiv_symbol *receiver_textdialog_seam(const char *, const char *, kiv_atom_long *result)
{
    *result = 0;
    return nullptr;
}

void receiver_favoritefont_seam(kiv_symbol *)
{
}

void receiver_objectcategory_add_seam(kiv_symbol *, kiv_symbol *)
{
}

void receiver_menucommand_invalidate_seam(kiv_symbol *)
{
}

void receiver_recent_add_seam(kiv_symbol *, kiv_symbol *, kiv_atom_long)
{
}

kiv_atom_long receiver_recent_getlist_seam(kiv_atom_long, kiv_symbol ***names)
{
    *names = nullptr;
    return 0;
}

void receiver_tour_start_seam(kiv_symbol *)
{
}

void receiver_lesson_open_seam(kiv_symbol *)
{
}
