// The program's one look-and-feel (see program_lookandfeel.h).
#include "graphics/lookandfeel/program_lookandfeel.h"

#include "graphics/lookandfeel/KivLookAndFeel.h"

#include <atomic>

namespace {

struct ProgramLookAndFeel final : kiv::graphics::KivLookAndFeel, private juce::DeletedAtShutdown {
    static std::atomic<ProgramLookAndFeel *> instance;
    bool installed = false;
    ~ProgramLookAndFeel() override
    {
        // the desktop was made first, so it is still there
        if (installed)
            juce::LookAndFeel::setDefaultLookAndFeel(nullptr);
        instance.store(nullptr);
    }
};
std::atomic<ProgramLookAndFeel *> ProgramLookAndFeel::instance{nullptr};

ProgramLookAndFeel *program()
{
    // made and used on the main thread, like every look-and-feel
    ProgramLookAndFeel *l = ProgramLookAndFeel::instance.load();
    if (!l) {
        juce::Desktop::getInstance(); // deleted after this look-and-feel
        l = new ProgramLookAndFeel;
        ProgramLookAndFeel::instance.store(l);
    }
    return l;
}

} // namespace

KIV_EXPORT void *kiv_lookandfeel_seam(void)
{
    return static_cast<juce::LookAndFeel *>(program());
}

namespace kiv::graphics {

void lookandfeel_install()
{
    ProgramLookAndFeel *l = program();
    if (l->installed)
        return;
    l->setDefaultSansSerifTypefaceName("Tahoma");
    juce::LookAndFeel::setDefaultLookAndFeel(l);
    l->installed = true;
}

} // namespace kiv::graphics
