// Process entry of the runtime program: the application object's life
// cycle over the toolkit's message loop. Without a display every console
// line is written as the console's text shows it (errors to standard error).
#include <kiv/kiv_app.h>
#include <kiv/kiv_console.h>
#include <kiv/kiv_main.h>
#include <kiv/kiv_sched.h>
#include <kiv/kiv_systhread.h>

#include "app/app_receiver.h"
#include "app/kivrt_documents.h"
#include "app/kivrt_quit.h"
#include "app/startup/app_startup.h"
#include "app/startup/application.h"
#include "app/testmode/testmode.h"
#include "platform/instance_socket.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// The document names of an argument list as full names, so that a running
// instance finds them: relative names resolved against this working folder.
std::vector<std::string> kivrt_absolute_names(const std::vector<std::string> &args)
{
    std::vector<std::string> out;
    for (const std::string &a : args) {
        std::error_code ec;
        const std::filesystem::path p(a);
        if (kivrt_argument_kind(a.c_str()) == KivrtArgument::document && p.is_relative() &&
            std::filesystem::exists(p, ec))
            out.push_back(std::filesystem::absolute(p, ec).string());
        else
            out.push_back(a);
    }
    return out;
}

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

} // namespace

extern "C" KIV_EXPORT int kivrt_main(int argc, char **argv)
{
    kivrt_quit_prepare(); // before any thread starts
    console_lines_setlistener(print_line, nullptr);
    systhread_init();
    mainthread_toolkit_start(); // the process's one toolkit start, ended below
    app_setcommandline(argc - 1, argv + 1);
    std::vector<std::string> parameters(argv + 1, argv + argc);
    KivApplication app;
    app.moreThanOneInstanceAllowed();
    if (!app_receiver_get()) {
        std::fprintf(stderr, "kivrt: the kernel did not start\n");
        return 1;
    }
    // a second start of this program file hands its documents to the first;
    // without a display there is no window to bring forward, and each run
    // does its own work and reports its own status
    const std::string socket =
        app_has_display() ? kiv::plat::instance_socket_path(main_get_appfilename()) : std::string();
    if (!socket.empty() && kiv::plat::instance_handover(socket, kivrt_absolute_names(parameters), 5000)) {
        app.shutdown();
        mainthread_toolkit_end();
        return 0;
    }
    testmode_start();
    app.initialise(parameters);
    if (!socket.empty())
        kiv::plat::instance_listen(socket, [&app](std::vector<std::string> names) {
            app_postmessage_call([&app, names] { app.anotherInstanceStarted(names); });
        });
    kivrt_watch_signals();
    app_runloop();
    testmode_stop();
    kiv::plat::instance_stop();
    app.shutdown();
    mainthread_toolkit_end();
    return app.documentFailed() ? 1 : 0;
}
