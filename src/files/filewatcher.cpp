// The folder watcher: a "filewatcher" object watches one file through the
// shared inotify thread and, on the main thread, sends its owner
// "filechanged" (file name, path id) when the file's modification date moves.
#include <kiv/kiv_class.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_path.h>
#include <kiv/kiv_qelem.h>
#include <kiv/kiv_symbol.h>

#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#include "files/files_private.h"
#include "platform/posix_folders.h"
#include "platform/posix_watch.h"

namespace {

// object_alloc knows only a size, so no C++ constructor or destructor runs on this struct:
// filewatcher_new sets the fields by hand, and the string is held by pointer so that fw_free can
// delete it.
struct kiv_filewatcher {
    kiv_object ob;
    void *owner;
    short path;
    char name[KIV_FILENAME_MAX];
    std::string *full; // the watched file's full name
    int watch;         // platform watch id, 0 when stopped
    kiv_qelem *qelem;
    int64_t date;      // recorded modification time (ns)
    uint64_t size;
    bool started;
};

kiv_class *g_class = nullptr;
std::once_flag g_once;

void fw_free(kiv_filewatcher *w);

kiv_class *fw_class()
{
    // Both filewatcher_new and filewatcher_initclass come through here, and whichever is first
    // makes the class. A failed class_new is not tried again: later calls get null too.
    std::call_once(g_once, [] {
        g_class = class_new("filewatcher", nullptr, reinterpret_cast<kiv_method>(fw_free), sizeof(kiv_filewatcher),
                            nullptr, 0);
    });
    return g_class;
}

void fw_qfn(void *arg)
{
    filewatcher_check(arg);
}

// On the watch thread: the main thread checks the file.
void fw_event(void *arg)
{
    qelem_set(static_cast<kiv_filewatcher *>(arg)->qelem);
}

void fw_free(kiv_filewatcher *w)
{
    // The watch goes first, because its events reach for the qelem, and the qelem's check reads
    // the full name.
    filewatcher_stop(w);
    qelem_free(w->qelem);
    delete w->full;
}

}  // namespace

extern "C" KIV_EXPORT void *filewatcher_new(void *owner, short path, const char *filename)
{
    if (!filename || std::strlen(filename) >= KIV_FILENAME_MAX)
        return nullptr;
    kiv_class *c = fw_class();
    auto *w = c ? static_cast<kiv_filewatcher *>(object_alloc(c)) : nullptr;
    if (!w)
        return nullptr;
    w->owner = owner;
    w->path = path;
    std::strcpy(w->name, filename);
    w->full = new std::string;
    w->watch = 0;
    w->qelem = qelem_new(w, fw_qfn);
    w->date = 0;
    w->size = 0;
    w->started = false;
    return w;
}

extern "C" KIV_EXPORT kiv_err filewatcher_start(void *x)
{
    auto *w = static_cast<kiv_filewatcher *>(x);
    if (!w)
        return -1;
    filewatcher_stop(w);
    std::string folder = kiv::files::folder_of(w->path);
    // Path id 0 needs its own test, since folder_of turns it into the default folder instead of an
    // empty name.
    if (w->path == 0 || folder.empty() || !kiv::plat::file_stat(folder).is_dir)
        return -1;
    char full[KIV_PATH_MAX];
    if (path_topotentialname(w->path, w->name, full, 0) != 0)
        return -1;
    kiv::plat::FileStat st = kiv::plat::file_stat(full);
    if (!st.exists)
        return -1;
    *w->full = full;
    // Date and size are recorded before the watch is added, so the first event already has a state
    // to compare with.
    w->date = st.mtime_ns;
    w->size = st.size;
    // The watch is on the folder and fw_event is not told which file moved, so it is
    // filewatcher_check that finds out whether this one changed.
    int id = kiv::plat::watch_add(folder, fw_event, w);
    if (id < 0)
        return -1;
    w->watch = id;
    w->started = true;
    return 0;
}

extern "C" KIV_EXPORT kiv_err filewatcher_stop(void *x)
{
    auto *w = static_cast<kiv_filewatcher *>(x);
    if (!w)
        return -1;
    if (w->watch > 0)
        kiv::plat::watch_remove(w->watch);
    w->watch = 0;
    w->started = false;
    return 0;
}

extern "C" KIV_EXPORT kiv_int32 filewatcher_check(void *x)
{
    auto *w = static_cast<kiv_filewatcher *>(x);
    // A check queued before filewatcher_stop can still run after it; started turns it away.
    if (!w || !w->started)
        return 0;
    kiv::plat::FileStat st = kiv::plat::file_stat(*w->full);
    // A missing file leaves the record as it was, so one that is deleted and written anew is
    // reported when it is back with another date or size.
    if (!st.exists || (st.mtime_ns == w->date && st.size == w->size))
        return 0;
    // Recorded before the owner is told, so a check made from inside its "filechanged" method does
    // not report the same change twice.
    w->date = st.mtime_ns;
    w->size = st.size;
    if (w->owner)
        object_method(w->owner, gensym("filechanged"), w->name, reinterpret_cast<void *>(kiv_ptr_int(w->path)));
    return 1;
}

// Registers "filewatcher" in the "nobox" name space.
extern "C" KIV_EXPORT kiv_err filewatcher_initclass(void)
{
    kiv_class *c = fw_class();
    if (!c)
        return KIV_ERR_OUT_OF_MEM;
    kiv_err e = class_register(gensym("nobox"), c);
    // A class that is already registered counts as success.
    return e == KIV_ERR_DUPLICATE ? KIV_ERR_NONE : e;
}
