// The patcher's part of the workspace: its entry ("logfilename",
// "savedserialnumber") written and read back, and the restore of unsaved
// edits from the undo log named there.
#include "patcher/patcher_private.h"

#include <kiv/kiv_notify.h>
#include <kiv/kiv_path.h>
#include <kiv/kiv_symbol.h>

#include "patcher/kivworkspace.h"
#include "kernel/builtin.h"
#include "patcher/controller/jpatchercontroller.h"
#include "patcher/undo/undomanager.h"

namespace {

// Stores what is needed to recover a patcher's unsaved edits as a small dictionary in the
// workspace, and brings the edits back from it. Saving fills the dictionary and hands it over
// under the entry name; restoring fetches it, points the controller at the log and lets the undo
// manager replay. The entry name is the patcher's name, or patcherid when that is null or empty,
// so a restore without an explicit name finds the entry only if this choice comes out as it did
// when saving.
kiv_symbol *entry_name(kiv_patcher *p)
{
    return p->name && p->name->name[0] ? p->name : p->patcherid;
}

void *m_notifykivworkspacechange(kiv_patcher *p)
{
    jpatcher_workspacesave(p);
    return nullptr;
}

} // namespace

extern "C" KIV_EXPORT kiv_err jpatcher_workspacetodictionary(void *x, kiv_dictionary *d)
{
    kiv_patcher *p = patcher_cast(x);
    if (!p || !d)
        return KIV_ERR_GENERIC;
    char full[KIV_PATH_MAX];
    jpatchercontroller_logfilename(p->controller, full, sizeof full);
    dictionary_appendsym(d, gensym("logfilename"), gensym(full));
    dictionary_appendlong(d, gensym("savedserialnumber"), kiv_atom_long(p->savedserial));
    return 0;
}

extern "C" KIV_EXPORT kiv_err jpatcher_workspacefromdictionary(void *x, kiv_dictionary *d)
{
    kiv_patcher *p = patcher_cast(x);
    if (!p || !d)
        return KIV_ERR_GENERIC;
    kiv_symbol *log = nullptr;
    // Without a usable name the controller keeps the log file it already has.
    if (dictionary_getsym(d, gensym("logfilename"), &log) == 0 && log && log->name[0])
        jpatchercontroller_setlogfile(p->controller, log->name);
    kiv_atom_long saved = 0;
    if (dictionary_getlong(d, gensym("savedserialnumber"), &saved) == 0)
        p->savedserial = saved;
    // The log file and the saved serial must be in place first: the replay opens the controller's
    // log and compares each command's serial with the patcher's saved one.
    undomanager_restorefromlog(jpatchercontroller_getundomanager(p->controller));
    // Set whatever the replay achieved, as it reports no result.
    jpatcher_setdirty(p);
    object_notify(p, gensym("restorefromworkspace"), nullptr);
    return 0;
}

extern "C" KIV_EXPORT kiv_err jpatcher_workspacesave(void *x)
{
    kiv_patcher *p = patcher_cast(x);
    kiv_workspace *w = kivworkspace_get();
    // A patcher with workspacedisabled set gets an error and its entry is not written.
    if (!p || !w || p->workspacedisabled)
        return KIV_ERR_GENERIC;
    kiv_dictionary *d = dictionary_new();
    if (!d)
        return KIV_ERR_OUT_OF_MEM;
    jpatcher_workspacetodictionary(p, d);
    return kivworkspace_setdata(w, entry_name(p), d);
}

extern "C" KIV_EXPORT kiv_err jpatcher_workspacerestore(void *x, kiv_symbol *name, char crashed)
{
    kiv_patcher *p = patcher_cast(x);
    kiv_workspace *w = kivworkspace_get();
    kiv_dictionary *d = nullptr;
    if (!p || !w || kivworkspace_getdata(w, name ? name : entry_name(p), &d) != 0 || !d)
        return KIV_ERR_GENERIC;
    // From here to the matching reset there must be no early return, or the workspace would stay
    // marked as restoring. That is why the result of jpatcher_workspacefromdictionary is not
    // tested.
    kivworkspace_restoring(w, 1);
    if (crashed)
        kivworkspace_setrestoreflag(w, 1);
    jpatcher_workspacefromdictionary(p, d);
    jpatchercontroller_showrestorednotices(p->controller);
    if (crashed)
        kivworkspace_setrestoreflag(w, 0);
    kivworkspace_restoring(w, 0);
    return 0;
}

void patcher_workspace_register(kiv_class *c)
{
    class_addmethod(c, kmeth(m_notifykivworkspacechange), "notifykivworkspacechange", 0);
}
