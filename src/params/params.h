// The parameter system's entry points used by class registration and object
// allocation, which the kernel calls through its hooks.
#pragma once

#include <kiv/kiv_class.h>

// Fills the kernel's parameter hooks (start-up).
void params_fill_hooks();

// The steps of the parameter classes' start-up after the record's class,
// each filled by the part that builds it (params_startup.cpp).
void params_symbols_init();       // the table of parameter symbols
void params_infocodes_init();     // the information-code tables
void params_attr_param_init();    // "attr_param"
void params_hub_classinit();      // "param_hub"
void params_banks_window_init();  // the parameter banks window
// "param_global" and its instance (paramcolors.cpp).
void param_global_classinit();
