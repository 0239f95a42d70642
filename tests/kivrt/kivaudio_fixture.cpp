// Audio engine libraries for kivrt's tests: one whose start-up call writes a
// line, and one without that call (KIVAUDIO_NO_INIT).
#include <unistd.h>

#ifndef KIVAUDIO_NO_INIT
extern "C" __attribute__((visibility("default"))) int z_sysinit(void)
{
    static const char line[] = "audio engine: z_sysinit\n";
    return int(write(1, line, sizeof line - 1));
}
#else
extern "C" __attribute__((visibility("default"))) int kivaudio_other(void)
{
    return 0;
}
#endif
