// Stand-ins for the parts the drawing interface calls before they are built;
// see graphics_seams.h.
#include "graphics/graphics_seams.h"

#include <kiv/kiv_symbol.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>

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

