// Toolkit glue: the toolkit's standard ids of the edit commands, drawing and
// measuring popup-menu items through a look-and-feel, and the high-DPI
// rendering setting.
//
// The toolkit on this platform has no switch for DPI awareness, so the
// setting is a stored flag. It counts as applied once the window layer has
// made its first window; a change after that needs a restart.
#include "graphics/context/jgraphics_internal.h"
#include "graphics/lookandfeel/program_lookandfeel.h"
#include "platform/toolkit_text.h"

#include <kiv/kiv_post.h>
#include <kiv/kiv_symbol.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <cstring>

namespace {

juce::LookAndFeel &look(void *lookandfeel)
{
    return *static_cast<juce::LookAndFeel *>(lookandfeel ? lookandfeel : kiv_lookandfeel_seam());
}

// The setting starts as whether the platform offers per-window DPI queries:
// it does not here.
std::atomic<int> g_highdpi{0};
std::atomic<bool> g_highdpi_applied{false};

} // namespace

extern "C" KIV_EXPORT kiv_int32 jcommand_standardid(kiv_symbol *name)
{
    namespace ids = juce::StandardApplicationCommandIDs;
    static const struct {
        const char *name;
        int id;
    } kCommands[] = {{"cut", ids::cut},         {"copy", ids::copy}, {"paste", ids::paste},
                     {"selectall", ids::selectAll}, {"undo", ids::undo}, {"redo", ids::redo}};
    if (!name || !name->name)
        return 0;
    for (const auto &c : kCommands)
        if (std::strcmp(name->name, c.name) == 0)
            return c.id;
    return 0;
}

extern "C" KIV_EXPORT void popupmenu_item_draw(void *lookandfeel, void *graphics, const kiv_int32 *area,
                                               const char *text, kiv_int32 highlighted, kiv_int32 ticked)
{
    if (!graphics || !area)
        return;
    look(lookandfeel).drawPopupMenuItem(*static_cast<juce::Graphics *>(graphics),
                                        juce::Rectangle<int>(area[0], area[1], area[2], area[3]), false, true,
                                        highlighted != 0, ticked != 0, false, kiv::platform::toolkit_text(text ? text : ""),
                                        juce::String(), nullptr, nullptr);
}

extern "C" KIV_EXPORT void popupmenu_item_idealsize(void *lookandfeel, const char *text, kiv_int32 *width,
                                                    kiv_int32 *height)
{
    int w = 0, h = 0;
    look(lookandfeel).getIdealPopupMenuItemSize(kiv::platform::toolkit_text(text ? text : ""), false, 0, w, h);
    if (width)
        *width = w;
    if (height)
        *height = h;
}

extern "C" KIV_EXPORT void jgraphics_set_highdpi(kiv_int32 flag)
{
    const int on = flag != 0;
    if (g_highdpi.exchange(on) != on && g_highdpi_applied.load())
        post("restart Kiv for High DPI rendering change to take effect");
}

extern "C" KIV_EXPORT kiv_int32 jgraphics_get_highdpi(void)
{
    return g_highdpi.load();
}

extern "C" KIV_EXPORT void jgraphics_highdpi_set_applied(void)
{
    g_highdpi_applied.store(true);
}
