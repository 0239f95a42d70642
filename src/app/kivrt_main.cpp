// Process entry of the runtime program. Until windows exist, kivrt starts the
// kernel and writes every console line to standard output.
#include <kiv/kiv_app.h>
#include <kiv/kiv_external.h>
#include <kiv/kiv_patcher.h>
#include <kiv/kiv_path.h>
#include <kiv/kiv_refpage.h>
#include <kiv/kiv_sched.h>
#include <kiv/kiv_translation.h>
#include <kiv/kiv_boxcolor.h>
#include <kiv/kiv_class.h>
#include <kiv/kiv_console.h>
#include <kiv/kiv_post.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_systhread.h>

#include "app/prefs/defaults_internal.h"
#include "app/prefs/prefs_internal.h"
#include "files/files_classes.h"

#include <cstdio>

namespace {

void print_line(void *, const kiv_console_line *line, const char *text)
{
    FILE *out = line->kind == 0 ? stdout : stderr;
    const char *prefix = line->kind == 1 ? "error: " : line->kind == 2 ? "warning: " : line->kind == 3 ? "bug: " : "";
    std::fprintf(out, "%s%s\n", prefix, text);
    std::fflush(out);
}

} // namespace

extern "C" KIV_EXPORT int kivrt_main(int argc, char **argv)
{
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
    post("Kiv runtime started");
    int rc = 0;
    for (int i = 1; i < argc && rc == 0; i++) {
        FILE *f = std::fopen(argv[i], "rb");
        if (!f) {
            error("kivrt: can't open %s", argv[i]);
            rc = 1;
            break;
        }
        std::fclose(f);
        post("kivrt: %s: opening documents is not built yet", argv[i]);
    }
    patcher_defaults_write();
    userhistory_write();
    simpleprefs_shutdown();
    preferences_shutdown();
    files_shutdown();
    mainthread_toolkit_end();
    return rc;
}
