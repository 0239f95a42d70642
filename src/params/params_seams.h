// Stand-ins for parts of the parameter system that are not built yet (in
// params_seams.cpp), and the hub's count of reported changes.
#pragma once

#include <kiv/kiv_types.h>

#include <string>

struct kiv_param_object;

// The number of value changes reported to hubs (param_automation.cpp).
KIV_EXPORT long params_hub_reports_seen();
// Makes the parameters window of a hub; none until that window exists.
void *params_hub_window_seam(void *hub);
// The built-in "sprintf" object's "eval" of a checked format with one value;
// false until that object exists, so that the caller falls back.
bool params_sprintf_seam(const char *format, double value, const char *text, std::string &out);
