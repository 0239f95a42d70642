// Stand-ins for the parts the drawing interface calls before they are built;
// see graphics_seams.h.
#include "graphics/graphics_seams.h"

#include <kiv/kiv_symbol.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <cstring>

namespace {

struct NamedColor {
    const char *name;
    kiv::graphics::ColorEntry entry;
};

NamedColor g_colors[] = {
    {"patcher_outlet", {{0.62, 0.78, 0.31, 1.0}, {0.0, 0.0, 0.0, 0.0}, 1}},
    {"patcher_hot_inlet", {{0.85, 0.35, 0.28, 1.0}, {0.0, 0.0, 0.0, 0.0}, 1}},
    {"patcher_cool_inlet", {{0.35, 0.55, 0.85, 1.0}, {0.0, 0.0, 0.0, 0.0}, 1}},
    {"patcher_box_selection", {{0.40, 0.60, 0.90, 0.75}, {0.30, 0.45, 0.70, 0.5}, 0}},
    {"assistance_background", {{1.0, 0.98, 0.80, 0.95}, {0.0, 0.0, 0.0, 0.0}, 1}},
    {"assistance_text", {{0.1, 0.1, 0.1, 1.0}, {0.0, 0.0, 0.0, 0.0}, 1}},
    {"menu_background", {{0.22, 0.22, 0.24, 1.0}, {0.0, 0.0, 0.0, 0.0}, 1}},
    {"menu_text", {{0.92, 0.92, 0.92, 1.0}, {0.5, 0.5, 0.5, 1.0}, 0}},
    {"menu_highlighted_background", {{0.30, 0.50, 0.80, 1.0}, {0.0, 0.0, 0.0, 0.0}, 1}},
    {"menu_highlighted_text", {{1.0, 1.0, 1.0, 1.0}, {0.0, 0.0, 0.0, 0.0}, 1}},
    {"alignmentguide", {{0.0, 0.65, 1.0, 0.8}, {0.0, 0.0, 0.0, 0.0}, 1}},
};

} // namespace

KIV_EXPORT kiv::graphics::ColorEntry *kiv_jcolor_lookupentry_seam(kiv_symbol *name)
{
    if (!name || !name->name)
        return nullptr;
    for (NamedColor &c : g_colors)
        if (std::strcmp(c.name, name->name) == 0)
            return &c.entry;
    return nullptr;
}

namespace {

struct StandInLookAndFeel final : juce::LookAndFeel_V2, private juce::DeletedAtShutdown {
    static std::atomic<StandInLookAndFeel *> instance;
    ~StandInLookAndFeel() override { instance.store(nullptr); }
};
std::atomic<StandInLookAndFeel *> StandInLookAndFeel::instance{nullptr};

} // namespace

KIV_EXPORT void *kiv_lookandfeel_seam(void)
{
    // made and used on the main thread, like every look-and-feel
    StandInLookAndFeel *l = StandInLookAndFeel::instance.load();
    if (!l) {
        l = new StandInLookAndFeel;
        StandInLookAndFeel::instance.store(l);
    }
    return static_cast<juce::LookAndFeel *>(l);
}

