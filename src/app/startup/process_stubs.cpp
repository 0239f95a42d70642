// The program's identity (file name, command line, module), the values fixed
// at load, and the exports kept for modules built against earlier releases.
#include "app/startup/app_startup.h"
#include "app/startup/component_marks.h"

#include <kiv/kiv_main.h>
#include <kiv/kiv_post.h>
#include <kiv/kiv_qelem.h>
#include <kiv/kiv_sysmem.h>

#include "platform/posix_folders.h"

#include <dlfcn.h>

#include <cmath>
#include <cstring>
#include <mutex>
#include <string>

// Builds the identity strings once and hands out pointers into storage kept for the process, so
// callers must not free them. The command line is held in two forms: behind the program's path,
// and as the parameters alone. Most of the remaining exports do nothing or return null, but
// kfl_idle services the queue. The exponent here is about 4.82, the power that takes 1.27 to the
// square root of 10.
extern "C" KIV_EXPORT const double kiv_levelmeter_exponent = std::log(std::pow(10.0, 0.5)) / std::log(1.27);

namespace kiv::app {
// A const at namespace scope is local to its file by default; the extern declarations in
// component_marks.h make these visible to others.
const juce::Identifier mark_box{"BoxComponent"};
const juce::Identifier mark_selected{"selected"};
const juce::Identifier mark_start_x{"start_x"};
const juce::Identifier mark_start_y{"start_y"};
const juce::Identifier mark_start_width{"start_width"};
const juce::Identifier mark_start_height{"start_height"};
const juce::Identifier mark_start_fontsize{"start_fontsize"};
const juce::Identifier mark_selected_at_drag_start{"selected_at_drag_start"};
const juce::Identifier mark_patchline{"PatchlineComponent"};
const juce::Identifier mark_zoomable{"ZoomableComponent"};
} // namespace kiv::app

namespace {

std::string g_program;
std::string g_commandline;
char *g_saved = nullptr; // the parameters alone, null without any

} // namespace

extern "C" KIV_EXPORT void app_setcommandline(int argc, char **argv)
{
    static std::once_flag once;
    // Only the first call counts; later arguments are ignored.
    std::call_once(once, [&] {
        std::string joined;
        // Joining starts at index 0, so argv[0] is treated as a parameter. Boundaries are lost: "a
        // b" and "c" become "a b c".
        for (int i = 0; i < argc; i++)
            joined += (i ? " " : "") + std::string(argv[i]);
        g_commandline = main_get_appfilename() + std::string(joined.empty() ? "" : " ") + joined;
        if (!joined.empty()) {
            // One byte more for the terminator. If the allocation fails, g_saved stays null, just
            // as without parameters.
            g_saved = static_cast<char *>(sysmem_newptr(kiv_atom_long(joined.size() + 1)));
            if (g_saved)
                std::memcpy(g_saved, joined.c_str(), joined.size() + 1);
        }
    });
}

extern "C" KIV_EXPORT const char *app_savedcommandline(void)
{
    return g_saved;
}

extern "C" KIV_EXPORT const char *main_get_appfilename(void)
{
    static std::once_flag once;
    std::call_once(once, [] { g_program = kiv::plat::folder_executable() + "/kivrt"; });
    return g_program.c_str();
}

extern "C" KIV_EXPORT const char *main_get_commandline(void)
{
    // Before app_setcommandline has run this is an empty string, not null.
    return g_commandline.c_str();
}

extern "C" KIV_EXPORT void *main_get_frame(void)
{
    return nullptr;
}

extern "C" KIV_EXPORT void *main_get_client(void)
{
    return main_get_frame();
}

extern "C" KIV_EXPORT void *main_get_instance(void)
{
    // A null name gives the handle of the running program itself. The static keeps it from being
    // opened again on later calls.
    static void *self = dlopen(nullptr, RTLD_NOW);
    return self;
}

extern "C" KIV_EXPORT void kfl_idle(void)
{
    qelem_service();
}

extern "C" KIV_EXPORT void kfl_init(void)
{
}

extern "C" KIV_EXPORT void plug_init(void)
{
}

extern "C" KIV_EXPORT void plug_free(void)
{
}

extern "C" KIV_EXPORT void appbuilder_keyword(void)
{
}

extern "C" KIV_EXPORT void appbuilder_register(void)
{
}

extern "C" KIV_EXPORT void assist_string(void *, ...)
{
    error("assist_string: function no longer supported");
}

extern "C" KIV_EXPORT void startup_trace(const char *, ...)
{
}
