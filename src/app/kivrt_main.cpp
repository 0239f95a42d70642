// Process entry of the runtime program.
#include <kiv/kiv_app.h>

#include <juce_core/juce_core.h>

#include <cstdio>

extern "C" KIV_EXPORT int kivrt_main(int argc, char **argv)
{
    (void)argc;
    (void)argv;
    std::printf("Kiv %s\n", juce::String(JUCE_STRINGIFY(JUCE_MAJOR_VERSION)).toRawUTF8());
    return 0;
}
