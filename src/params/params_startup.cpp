// The steps of the parameter classes' start-up that later parts fill: the
// parameter symbols, "param_hub" and the banks window. Each
// does nothing until its part arrives.
#include "params/params.h"

void params_symbols_init()
{
}

void params_hub_classinit()
{
}

void params_banks_window_init()
{
}
