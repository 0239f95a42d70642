// The steps of the parameter classes' start-up that later parts fill: the
// parameter symbols, "param_hub" and the banks window. Each
// does nothing until its part arrives.
#include "params/params.h"

void params_symbols_fill();   // param_symbols.cpp
void param_hub_register();    // param_hub.cpp

void params_symbols_init()
{
    params_symbols_fill();
}

void params_hub_classinit()
{
    param_hub_register();
}

void params_banks_window_init()
{
}
