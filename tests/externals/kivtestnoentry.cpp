// A module that exports neither ext_main nor main.
extern "C" __attribute__((visibility("default"))) int kivtestnoentry_value(void)
{
    return 7;
}
