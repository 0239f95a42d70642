// Process entry of the runtime program. Until windows exist, kivrt starts the
// kernel, opens the documents it is given and runs them, writing every console
// line as the console's text shows it (errors to standard error).
#include <kiv/kiv_app.h>
#include <kiv/kiv_external.h>
#include <kiv/kiv_patcher.h>
#include <kiv/kiv_path.h>
#include <kiv/kiv_refpage.h>
#include <kiv/kiv_resample.h>
#include <kiv/kiv_sched.h>
#include <kiv/kiv_translation.h>
#include <kiv/kiv_boxcolor.h>
#include <kiv/kiv_class.h>
#include <kiv/kiv_console.h>
#include <kiv/kiv_post.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_systhread.h>

#include "app/kivrt_documents.h"
#include "app/kivrt_quit.h"
#include "app/prefs/defaults_internal.h"
#include "app/prefs/prefs_internal.h"
#include "files/files_classes.h"
#include "platform/posix_folders.h"

#include <dlfcn.h>

#include <cstdio>
#include <string>

namespace {

// The console's text form: the name and ": " when there is a name, an
// error's prefix before them; each line out as it is posted.
void print_line(void *, const kiv_console_line *line, const char *text)
{
    FILE *out = line->kind == 0 ? stdout : stderr;
    const char *prefix = line->kind == 1 ? "error: " : line->kind == 2 ? "warning: " : line->kind == 3 ? "bug: " : "";
    const char *name = line->name ? line->name : "";
    std::fprintf(out, "%s%s%s%s\n", prefix, name, name[0] ? ": " : "", text);
    std::fflush(out);
}

// The audio engine library from the support folder, its start-up call made
// once when it has one; null (and the console told) when it cannot be loaded.
void *audio_engine_load()
{
    const std::string file = kiv::plat::folder_executable() + "/resources/support/KivAudio.so";
    void *lib = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!lib) {
        post("unable to load KivAudio.dll!");
        return nullptr;
    }
    if (auto start = reinterpret_cast<int (*)()>(dlsym(lib, "z_sysinit")))
        start();
    return lib;
}

} // namespace

extern "C" KIV_EXPORT int kivrt_main(int argc, char **argv)
{
    kivrt_quit_prepare(); // before any thread starts
    console_lines_setlistener(print_line, nullptr);
    systhread_init();
    mainthread_toolkit_start(); // the process's one toolkit start, ended below
    symboltable_init();
    if (kernel_init() != KIV_ERR_NONE) {
        std::fprintf(stderr, "kivrt: the kernel did not start\n");
        return 1;
    }
    sched_init(); // the scheduler's named entry points
    jpatcher_initclasses(); // the patcher and interface classes (the console store among them)
    object_refpage_init();
    path_init(); // fixed folders and the search path
    onecopy_initclass();
    fpviewer_initclass();
    preferences_readearly();
    simpleprefs_init();
    dialogpaths_read(0);
    translation_init();
    preferences_read(); // after translation: its "read" event ends translation's start
    boxcolor_read(); // the user's box colours, before anything else uses them
    patcher_defaults_init();
    const int started = kivrt_open_startup_folder("init"); // every built-in class is registered by now
    void *audio_engine = audio_engine_load();
    bitwrap_init(); // the resampling kernels' tables
    post("Kiv runtime started");
    bool failed = false;
    if (kivrt_open_documents(argc - 1, argv + 1, &failed) + started > 0)
        kivrt_run_until_quit();
    kivrt_quit();
    // what the program remembers until the next run
    patcher_defaults_write();
    userhistory_write();
    simpleprefs_shutdown();
    preferences_shutdown();
    files_shutdown();
    bitwrap_free();
    if (audio_engine)
        dlclose(audio_engine);
    mainthread_toolkit_end();
    return failed ? 1 : 0;
}
