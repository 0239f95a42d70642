// The controller's recovery log: the log folder, making and deleting the
// time-stamped log file, taking over a log named by the workspace, and the
// notice shown when unsaved changes were restored.
#include "patcher/controller/jpatchercontroller.h"

#include <kiv/kiv_attr.h>
#include <kiv/kiv_path.h>
#include <kiv/kiv_patcher.h>
#include <kiv/kiv_patchertraversal.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_sysfile.h>
#include <kiv/kiv_sysmem.h>
#include <kiv/kiv_systime.h>

#include "patcher/kivworkspace.h"
#include "patcher/patcher_private.h"
#include "patcher/undo/undomanager.h"
#include "platform/posix_folders.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr kiv_uint32 kTypeJSON = 0x4A534F4E; // 'JSON'

// Builds the path only; jpatchercontroller_logfolder is what makes the folder.
std::string log_folder()
{
    return kiv::plat::folder_user_data() + "/Undo Logs";
}

std::string full_name(const std::string &folder, const char *name)
{
    return folder + "/" + name;
}

// A folder of that name counts as no file, so callers can treat a true answer as something to open
// or delete.
bool file_exists(const std::string &full)
{
    kiv::plat::FileStat st = kiv::plat::file_stat(full);
    return st.exists && !st.is_dir;
}

void hold(kiv_jpatchercontroller *c, short path, const char *name)
{
    // A nonzero logpath is the mark that a log is held, and the create, delete and name functions
    // all test it. The name is cut to fit the field if it is too long.
    c->logpath = path;
    std::snprintf(c->logname, sizeof c->logname, "%s", name);
}

void notify_workspace(kiv_jpatchercontroller *c)
{
    if (c->patcher && !object_isnogood(c->patcher))
        object_method(c->patcher, gensym("notifykivworkspacechange"));
}

void notices_of(void *patcher, int depth)
{
    // The depth limit ends the walk if patchers should contain one another in a ring.
    if (!patcher || depth > 256)
        return;
    // The patcher's own notice comes first, then those of the patchers inside its boxes.
    jpatchercontroller_showrestorednotice(patcher);
    kiv_atom_long n = 0;
    kiv_atom *boxes = nullptr;
    if (jpatcher_allboxes(patcher, &n, &boxes) != 0)
        return;
    for (kiv_atom_long i = 0; i < n; i++) {
        void *obj = jbox_get_object(boxes[i].w.o);
        kiv_atom_long index = 0;
        // One object can hold several patchers; object_subpatcher moves index along on each call
        // until it returns null. A patcher that reports itself is left out, or the walk would
        // enter it again and again.
        while (void *sub = object_subpatcher(obj, &index, nullptr))
            if (sub != patcher && jpatcher_is_patcher(sub))
                notices_of(sub, depth + 1);
    }
    sysmem_freeptr(boxes);
}

} // namespace

extern "C" KIV_EXPORT kiv_err jpatchercontroller_logfolder(char *out, size_t size, short *path)
{
    // Both out and path are optional, so a caller may ask for the text, the path number, both, or
    // just that the folder be made.
    const std::string folder = log_folder();
    if (!kiv::plat::folder_make(folder))
        return KIV_ERR_GENERIC;
    if (out && size)
        std::snprintf(out, size, "%s", folder.c_str());
    if (path) {
        char name[KIV_PATH_MAX];
        // The path number comes from splitting a full file name, so a made-up file "x" stands in
        // for one. The name split off is dropped.
        if (path_frompathname(full_name(folder, "x").c_str(), path, name) != 0)
            return KIV_ERR_GENERIC;
    }
    return 0;
}

extern "C" KIV_EXPORT void jpatchercontroller_createlogfile(void *x)
{
    kiv_jpatchercontroller *c = controller_cast(x);
    short path = 0;
    char folder[KIV_PATH_MAX];
    // A controller that already holds a log keeps it, so repeated calls make no second file.
    if (!c || c->logpath != 0 || jpatchercontroller_logfolder(folder, sizeof folder, &path) != 0)
        return;
    kiv_datetime t{};
    systime_datetimefromtime(systime_ms(), &t);
    char name[512];
    // Padding to two digits turns month 3 into 03, which makes names of different times sort in
    // the order of time.
    std::snprintf(name, sizeof name, "stack-%d-%.2d-%.2d_%.2d-%.2d-%.2d.log", t.year, t.month, t.day, t.hour,
                  t.minute, t.second);
    // The clock has a resolution of one second here, so two logs made within it would share a
    // name. The suffixes [1], [2] and so on are tried until one is free.
    for (int n = 1; file_exists(full_name(folder, name)); n++)
        std::snprintf(name, sizeof name, "stack-%d-%.2d-%.2d_%.2d-%.2d-%.2d[%d].log", t.year, t.month, t.day,
                      t.hour, t.minute, t.second, n);
    hold(c, path, name);
    kiv_filehandle fh = nullptr;
    // The handle is closed at once, as the aim is just that the file exists. The workspace hears
    // of it only when the file was really made.
    if (path_createsysfile(name, path, kTypeJSON, &fh) == 0 && fh) {
        sysfile_close(fh);
        notify_workspace(c);
    }
}

extern "C" KIV_EXPORT void jpatchercontroller_deletelogfile(void *x, char notify)
{
    kiv_jpatchercontroller *c = controller_cast(x);
    if (!c || c->logpath == 0)
        return;
    // The file is deleted before the fields are cleared because they are what names it. Once they
    // are clear, a second call returns at the test above.
    path_deletefile(c->logname, c->logpath);
    c->logpath = 0;
    c->logname[0] = 0;
    if (notify)
        notify_workspace(c);
}

extern "C" KIV_EXPORT void jpatchercontroller_setlogfile(void *x, const char *name)
{
    kiv_jpatchercontroller *c = controller_cast(x);
    if (!c || !name || !name[0])
        return;
    char copy[512];
    // Names over 511 bytes are cut to fit.
    std::snprintf(copy, sizeof copy, "%s", name);
    short path = 0;
    char folder[KIV_PATH_MAX];
    if (jpatchercontroller_logfolder(folder, sizeof folder, &path) != 0)
        return;
    // only a file of the log folder is taken over: the controller overwrites
    // and deletes what it holds
    const std::string full = std::strchr(copy, '/') ? std::string(copy) : full_name(folder, copy);
    // Both sides are resolved, so that another spelling of the same folder compares equal.
    const std::string real = kiv::plat::path_real(full), home = kiv::plat::path_real(folder);
    const size_t slash = real.rfind('/');
    // The parent has to equal the log folder exactly. A log in a subfolder "old" has a parent
    // ending in "/old" and is refused, as is a name that resolves to nothing or to a folder.
    if (real.empty() || home.empty() || slash == std::string::npos || real.substr(0, slash) != home ||
        !file_exists(real))
        return;
    // Adding 1 steps over the slash and leaves the bare file name. It belongs with path because
    // the test above showed the file's parent to be the log folder.
    hold(c, path, real.c_str() + slash + 1);
}

extern "C" KIV_EXPORT void jpatchercontroller_makehistoryfile(void *x)
{
    jpatchercontroller_createlogfile(x);
}

extern "C" KIV_EXPORT void jpatchercontroller_deletehistoryfile(void *x, char notify)
{
    jpatchercontroller_deletelogfile(x, notify);
}

extern "C" KIV_EXPORT const char *jpatchercontroller_logfilename(void *x, char *out, size_t size)
{
    kiv_jpatchercontroller *c = controller_cast(x);
    // Without a buffer the answer is an empty literal, so callers get a string they can read in
    // every case.
    if (!out || !size)
        return "";
    // Cleared first, so that a controller without a log, or a path that can't be built, gives an
    // empty string.
    out[0] = 0;
    char full[KIV_PATH_MAX];
    if (c && c->logpath != 0 && c->logname[0] && path_topathname(c->logpath, c->logname, full) == 0)
        std::snprintf(out, size, "%s", full);
    return out;
}

extern "C" KIV_EXPORT kiv_atom_long jpatchercontroller_showrestorednotice(void *p)
{
    void *controller = jpatcher_get_controller(p);
    // Equal serial numbers mean that the patcher stands as it was saved, so there is nothing to
    // announce.
    if (!controller_cast(controller) || jpatchercontroller_topserialnumber(controller) == jpatcher_getsavedserial(p))
        return 0;
    char flag = 0;
    // The notice belongs to a workspace restore, so both the call's answer and the flag it fills
    // in must be true.
    if (!kivworkspace_isrestoring(kivworkspace_get(), &flag) || !flag)
        return 0;
    // A notice needs a view to appear in, so one is made if the patcher has none, and it is shown
    // if it is not yet visible.
    void *view = jpatcher_get_firstview(p);
    if (!view)
        view = object_new(gensym("nobox"), gensym("patcherview"), p);
    if (view && !object_isnogood(view) && !object_attr_getlong(view, gensym("visible")))
        object_method(view, gensym("vis"));
    jpatcher_shownotice(p, nullptr, "Unsaved changes were restored! Revert or undo to rollback.", nullptr, 0,
                        nullptr, nullptr, gensym("unsaved_noshow"));
    return 0;
}

extern "C" KIV_EXPORT void jpatchercontroller_showrestorednotices(void *x)
{
    if (kiv_jpatchercontroller *c = controller_cast(x))
        notices_of(c->patcher, 0);
}
