// The application's start-up and shutdown in their fixed orders: the
// kernel's start-up with the other rooms' parts in it, the early start-up
// (before the toolkit decides about a second instance), the system
// initialisation, and the system shutdown. Each step is recorded as it runs;
// a step whose part is not built yet is recorded and does nothing.
#include "app/startup/app_startup.h"
#include "app/startup/startup_seams.h"
#include "app/startup/ui_classes.h"

#include <kiv/kiv_defer.h>
#include <kiv/kiv_eventcontext.h>
#include <kiv/kiv_external.h>
#include <kiv/kiv_fileformat.h>
#include <kiv/kiv_legacy.h>
#include <kiv/kiv_midi.h>
#include <kiv/kiv_patcher.h>
#include <kiv/kiv_path.h>
#include <kiv/kiv_post.h>
#include <kiv/kiv_receiver.h>
#include <kiv/kiv_refpage.h>
#include <kiv/kiv_regexp.h>
#include <kiv/kiv_resample.h>
#include <kiv/kiv_sched.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_sysmenu.h>
#include <kiv/kiv_systhread.h>
#include <kiv/kiv_translation.h>
#include <kiv/kiv_boxcolor.h>

#include "app/kivrt_documents.h"
#include "app/prefs/prefs_internal.h"
#include "app/receiver/receiver_seams.h"
#include "audio/audio_classes.h"
#include "collectives/xpcoll.h"
#include "boxes/box_text_measurer.h"
#include "console/kivwindow.h"
#include "files/files_classes.h"
#include "kernel/builtin.h"
#include "kernel/hooks.h"
#include "mixer/mixer_standins.h"
#include "app/startup/alert_private.h"
#include "objects/graphics/sketch_image.h"
#include "objects/objects_init.h"
#include "objects/outlet_objects.h"
#include "params/param_map_file.h"
#include "params/params.h"
#include "params/snapshot.h"
#include "patcher/patcher_hooks.h"
#include "patcherview/patcherview_init.h"
#include "platform/posix_folders.h"
#include "projects/project.h"
#include "timeline/itm.h"
#include "settings/settings.h"
#include "ui/dialogs/file_dialogs.h"
#include "ui/drop/drop_choice.h"
#include "kivzlib/kivzlib.h"
#include "yaml/yaml_class.h"
#include "ui/floating/floating.h"
#include "ui/floating/fontpanel.h"

#include <dlfcn.h>

#include <cstdlib>
#include <ctime>
#include <iterator>
#include <mutex>
#include <string>

namespace {

kiv::StepRecorder g_lists[4];

// An X display to open windows on.
bool display_present()
{
    const char *d = std::getenv("DISPLAY");
    return d && d[0];
}

struct Step {
    const char *name;
    void (*run)(); // null: its part is not built yet
};

// Set by a step after which its list stops.
bool g_endlist = false;

void run_list(int list, const Step *steps, int count)
{
    g_endlist = false;
    for (int i = 0; i < count && !g_endlist; i++)
        g_lists[list].run(steps[i].name, [&] {
            if (steps[i].run)
                steps[i].run();
            return 0;
        });
    g_endlist = false;
}

// The other rooms' steps in the kernel's start-up, each in its place there.
const kiv::KernelStep kKernel[] = {
    // before any built-in class registers: box classes copy their
    // constructor's codes from the creator bound to "#N"
    {"object creator", kiv::KernelPlace::Creator, legacynew_setup},
    {"trigger", kiv::KernelPlace::Flow, trigger_classinit},
    {"unpack", kiv::KernelPlace::Flow, unpack_classinit},
    {"sketch_image", kiv::KernelPlace::Classes, sketch_image_classinit},
    {"obfile", kiv::KernelPlace::Classes,
     [] {
         kiv_err e = obfile_initclass();
         kiv_err w = filewatcher_initclass();
         return e ? e : w;
     }},
    {"project", kiv::KernelPlace::Last, project_classinit},
    {"built-in objects", kiv::KernelPlace::Last, [] { objects_init(); return kiv_err(0); }},
};

const char g_appname[] = "Kiv";
kiv_eventcontext *g_startcontext = nullptr;
void *g_audio_engine = nullptr;

// The audio engine library from the support folder, its start-up call made
// once when it has one; the console told when it cannot be loaded.
void audio_engine_load()
{
    if (g_audio_engine)
        return;
    const std::string file = kiv::plat::folder_executable() + "/resources/support/KivAudio.so";
    g_audio_engine = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!g_audio_engine) {
        post("unable to load KivAudio.dll!");
        return;
    }
    if (auto start = reinterpret_cast<int (*)()>(dlsym(g_audio_engine, "z_sysinit")))
        start();
    // the engine's mixer classes, until the engine registers its own
    mixer_standins_classinit();
}

void audio_engine_free()
{
    if (g_audio_engine)
        dlclose(g_audio_engine);
    g_audio_engine = nullptr;
}

void packages_scan()
{
    short folder = 0;
    if (short support = path_getsupportpath())
        if (path_getsubfolder(support, "packages", &folder) != 0)
            folder = 0;
    packages_init(folder); // none: an empty table
}

void start_context()
{
    g_startcontext = eventcontext_begin(1, 0, 0, nullptr);
}

void end_context();

// A built application's own collective: opened here, loaded once the main
// thread is free; the start-up ends with it.
void standalone_step()
{
    if (!standalone_opencollective())
        return;
    defer_low(nullptr, [](void *, kiv_symbol *, short, kiv_atom *) { standalone_loadcollective(); }, nullptr, 0,
              nullptr);
    end_context();
    g_endlist = true;
}

void end_context()
{
    if (g_startcontext && eventcontext_get() == g_startcontext)
        eventcontext_end();
    g_startcontext = nullptr;
}

void start_timer()
{
    static bool once = false;
    if (once)
        return;
    once = true;
    gensym("systimer_notifystartiovector")->thing = reinterpret_cast<kiv_object *>(&systimer_resync);
    systimer_start();
}

const Step kEarly[] = {
    {"safe mode", nullptr}, // the held-keys test needs a keyboard state
    {"program file", nullptr}, // the path services find the program themselves (path_init)
    {"application name", nullptr},
    {"threads", [] { systhread_init(); }},
    {"kernel buffers", nullptr}, // made on first use
    {"block pools", nullptr},
    {"idle priority", [] { gensym("idlepriority"); }},
    // the kernel's list ends with every built-in class, so start-up
    // folders can use them
    {"kernel", [] { symboltable_init(); kernel_init(); }},
    {"character-set converter", nullptr}, // in the kernel's list
    {"file-preferences viewer", [] { fpviewer_initclass(); }},
    {"json reader and writer", nullptr},
    {"message stacks", nullptr},
    {"operators", nullptr}, // in the built-in classes
    {"application name symbol",
     [] { gensym("__#appname#__")->thing = reinterpret_cast<kiv_object *>(const_cast<char *>(g_appname)); }},
    {"file types", [] { fileformat_init(); snapshot_fileformats_init(); parameter_map_fileformats_init(); }},
    {"paths", [] { path_init(); }},
    // the reference pages beside the translations they read
    {"translations", [] { object_refpage_init(); translation_init(); }},
    {"application receiver", [] { kiv_setup(); }},
    {"event notifier", nullptr}, // in the kernel's list
    {"early preferences", [] { preferences_readearly(); }},
    {"event context", start_context},
    {"packages", packages_scan},
    {"translation folders", translation_addfolders_seam},
    {"simple preferences", [] { simpleprefs_init(); }},
};

const Step kSysinit[] = {
    {"temporary folder", [] { path_tempfolder(); }},
    {"collectives", [] { xpcoll_init(); kivzlib_classinit(); }},
    {"font tables", nullptr}, // made with the application receiver
    {"kivpcre", [] { kivpcre_initclass(); }},
    {"private fonts", nullptr},
    {"scheduler", [] { sched_init(); }},
    {"dialog paths", [] { dialogpaths_read(0); }},
    {"box colours", [] { boxcolor_read(); }},
    // the MIDI event list last, after every patcher class
    // with a display also the steps that need the toolkit (its look-and-feel)
    {"patcher classes",
     [] {
         display_present() ? jpatcher_initclasses_gui() : jpatcher_initclasses();
         jmidifile_initclass();
     }},
    {"preferences", [] { preferences_read(); }},
    {"random seed", [] { std::srand(unsigned(std::time(nullptr))); }},
    {"onecopy", [] { onecopy_initclass(); }},
    {"key classes", nullptr}, // in the built-in classes
    {"timeline", [] { itm_initclass(); }},
    {"init folder", [] { kivrt_open_startup_folder("init"); }},
    {"midi", [] { sysmidi_init(); }},
    {"audio engine", audio_engine_load},
    {"path cache", nullptr},
    {"proxy", nullptr}, // in the built-in classes
    {"install packages", [] { packages_install(); }},
    {"extensions folder", [] { kivrt_open_startup_folder("extensions"); }},
    {"file database", nullptr},
    {"native menu", [] { sysmenu_framemenu(); }},
    {"menus", [] { app_initmenus(); }},
    {"package extensions", nullptr},
    {"object defaults", [] { patcher_defaults_init(); }},
    {"window animation", nullptr},
    {"timer", start_timer},
    {"object prototypes", nullptr},
    {"resampling filters", [] { bitwrap_init(); }},
    {"built-in classes", nullptr}, // registered by the kernel's list, before the init folder
    {"globalsymbol", nullptr},
    {"standalone", standalone_step},
    {"clue window", [] { jclue_startup_step(); }},
    {"locale line", nullptr},
    {"eventreporter", nullptr},
    {"release event context", end_context},
    {"default path", [] { path_setdefault(path_getapppath(), 0); }},
};

const Step kShutdown[] = {
    {"background tasks", [] { backgroundtask_stopthreads(); }},
    {"reference pages", [] { object_refpage_shutdown(); }},
    {"named defaults", nullptr},
    {"projects", [] { project_shutdown(); }},
    {"preferences", [] { simpleprefs_shutdown(); preferences_shutdown(); }},
    {"object defaults", [] { patcher_defaults_write(); }},
    {"swatches", nullptr},
    {"font panel", [] { fontpanel_writefiles(); }},
    {"dialog paths", [] { dialogpaths_write(); }},
    {"user history", [] { userhistory_write(); }},
    {"timer", [] { systimer_stop(); }},
    {"midi", [] { sysmidi_shutdown(); }},
    {"files to delete", [] { path_deleteatexit_run(); }},
    {"quit tasks", [] { quittask_runall(); }},
    {"console window", nullptr},
    {"patcher view", patcherview_freeglobals},
    {"externals", [] { external_unloadall(); }},
    {"window animation", nullptr},
    {"collectives", [] { xpcoll_cleanup(); }},
    {"resampling filters", [] { bitwrap_free(); }},
    {"file types", nullptr},
    {"audio engine", audio_engine_free},
};

template <size_t N>
constexpr int count_of(const Step (&)[N])
{
    return int(N);
}

static_assert(count_of(kEarly) == 24 && count_of(kSysinit) == 38 && count_of(kShutdown) == 22);

} // namespace

// The kernel's start-up: the rooms above it fill its hooks (once), then its
// list runs with their steps in it.
extern "C" KIV_EXPORT kiv_err kernel_init(void)
{
    static std::once_flag filled;
    std::call_once(filled, [] {
        params_fill_hooks();
        settings_fill_hooks();
        prefs_fill_hooks();
        console_fill_hooks();
        patcher_fill_hooks();
        boxes_fill_hooks();
        drop_fill_hooks();
        receiver_fill_hooks();
        objects_fill_hooks();
        files_fill_hooks();
        projects_fill_hooks();
        yaml_fill_hooks();
        kivdebug_fill_hooks();
        alerts_fill_hooks();
        file_dialogs_fill_hooks();
    });
    return kiv::kernel_start(kKernel, int(std::size(kKernel)));
}

extern "C" KIV_EXPORT const char *app_startup_step(int list, int index)
{
    return list >= 0 && list < 4 ? g_lists[list].at(index) : nullptr;
}

void app_record_step(const char *name)
{
    g_lists[APP_LIST_APPLICATION].record(name);
}

extern "C" KIV_EXPORT void app_earlystartup(void)
{
    run_list(APP_LIST_EARLY, kEarly, count_of(kEarly));
}

extern "C" KIV_EXPORT int app_sysinit(void)
{
    run_list(APP_LIST_SYSINIT, kSysinit, count_of(kSysinit));
    return 0;
}

extern "C" KIV_EXPORT void app_sysshutdown(void)
{
    run_list(APP_LIST_SHUTDOWN, kShutdown, count_of(kShutdown));
}
