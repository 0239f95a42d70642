// The audio engine library kivrt loads from its support folder at start-up;
// this one starts nothing.
extern "C" __attribute__((visibility("default"))) int z_sysinit(void)
{
    return 0;
}
