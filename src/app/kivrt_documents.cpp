// kivrt's documents: the command line's names opened as documents (shown
// in their windows when there is a display), and closed again when the
// program quits.
#include "app/kivrt_documents.h"

#include <kiv/kiv_fileformat.h>
#include <kiv/kiv_fileload.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_path.h>
#include <kiv/kiv_post.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_xpcoll.h>

#include "app/startup/app_startup.h"
#include "files/files_shared.h"
#include "platform/kiv_platform.h"
#include "platform/posix_folders.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct Open {
    void *document;
    uint64_t serial;
};

std::vector<Open> g_open;

// The folder and file name of an argument: a file that exists (relative to
// the current folder or full), else a name along the search path.
bool find(const char *arg, short *path, char *name)
{
    const kiv::plat::FileStat st = kiv::plat::file_stat(arg);
    if (st.exists && !st.is_dir) {
        const std::string full = kiv::plat::path_real(arg);
        return !full.empty() && path_frompathname(full.c_str(), path, name) == 0;
    }
    if (std::string(arg).find('/') != std::string::npos)
        return false;
    std::snprintf(name, KIV_PATH_MAX, "%s", arg);
    kiv_uint32 type = 0;
    return locatefile_extended(name, path, &type, nullptr, 0) == 0;
}

// Why an entry of that name (relative to the current folder or full) cannot
// be opened: a folder, a FIFO, a link loop, no permission; null when it opens
// or there is none (the search path may still have it).
const char *unopenable(const char *arg)
{
    const int fd = kiv::plat::file_open(arg, true, false, false, false);
    if (fd >= 0) {
        kiv::plat::file_close(fd);
        return nullptr;
    }
    return errno == ENOENT ? nullptr : kiv::plat::file_open_failure();
}

// Opens a document and keeps it to close at quit; with a display it is
// shown in its window ("vis"), a batch run without one shows none.
bool open_kept(const char *name, short path)
{
    void *doc = fileload_internal(name, path, 0, 0);
    if (!doc)
        return false;
    const uint64_t serial = object_serial(doc);
    g_open.push_back({doc, serial});
    if (app_has_display() && zgetfn(doc, gensym("vis")))
        object_method(doc, gensym("vis"));
    return true;
}

// Every file of a folder and its sub-folders but those named "disabled", in
// name order; how many opened.
int open_folder(const std::string &folder)
{
    std::vector<kiv::plat::DirEntry> entries;
    if (!kiv::plat::folder_list(folder, &entries))
        return 0;
    std::sort(entries.begin(), entries.end(),
              [](const kiv::plat::DirEntry &a, const kiv::plat::DirEntry &b) { return a.name < b.name; });
    const short path = kiv::files::folder_enter(folder);
    int opened = 0;
    for (const kiv::plat::DirEntry &e : entries) {
        if (e.name.empty() || e.name[0] == '.')
            continue;
        if (e.is_dir)
            opened += e.name == "disabled" ? 0 : open_folder(folder + "/" + e.name);
        else if (path && open_kept(e.name.c_str(), path))
            opened++;
    }
    return opened;
}

} // namespace

int kivrt_open_startup_folder(const char *name)
{
    for (short base : {path_getsupportpath(), path_getapppath()}) {
        short folder = 0;
        if (base && path_getsubfolder(base, name, &folder) == 0 && folder)
            return open_folder(kiv::files::folder_of(folder));
    }
    return 0; // none: nothing loaded, nothing said
}

KivrtArgument kivrt_argument_kind(const char *arg)
{
    long n = 0;
    if (std::strcmp(arg, "/sms") == 0 || std::sscanf(arg, "kfl_%ld", &n) == 1)
        return KivrtArgument::stop;
    if (arg[0] == '-') // "-psn_N_N" among them
        return KivrtArgument::skip;
    return KivrtArgument::document;
}

int kivrt_open_documents(int count, char **names, bool *failed)
{
    int opened = 0;
    for (int i = 0; i < count; i++) {
        const KivrtArgument kind = kivrt_argument_kind(names[i]);
        if (kind == KivrtArgument::stop)
            break;
        if (kind == KivrtArgument::skip)
            continue;
        short path = 0;
        char name[KIV_PATH_MAX];
        if (const char *why = unopenable(names[i])) {
            error("Kiv: unable to open %s: %s", names[i], why);
            *failed = true;
            continue;
        }
        if (!find(names[i], &path, name)) {
            error("Kiv: unable to open %s", names[i]);
            *failed = true;
            continue;
        }
        kiv_uint32 type = 0;
        if (fileformat_sniffname(name, path, &type) == 0 && type == KIV_TYPE_COLLECTIVE) {
            // a collective opens its marked documents itself
            if (!xpcoll_open(name, path, type, 1, 0, nullptr)) {
                *failed = true;
                continue;
            }
            opened++;
            continue;
        }
        if (!open_kept(name, path)) {
            error("kivrt: can't open %s", names[i]);
            *failed = true;
            continue;
        }
        opened++;
    }
    return opened;
}

void kivrt_close_documents()
{
    for (auto it = g_open.rbegin(); it != g_open.rend(); ++it)
        if (object_islive(it->document, it->serial))
            freeobject(it->document);
    g_open.clear();
}
