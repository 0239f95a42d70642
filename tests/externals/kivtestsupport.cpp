// A support library an external needs, found only where a collective writes
// it: its one call answers a fixed number.
extern "C" __attribute__((visibility("default"))) int kivtestsupport_answer(void)
{
    return 42;
}
