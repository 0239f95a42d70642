// What the hub will answer for its records, before it exists; both live in
// params_seams.cpp.
#pragma once

#include <kiv/kiv_types.h>

#include <string>

struct kiv_param_object;

// The hub's value entry: a record's new linear value. Until the hub
// exists the record keeps the value (clamped and quantised) and pushes its
// curve into the owner.
void params_hub_value_seam(kiv_param_object *r, double linear);
// The report to the hub that a record's value changed; until the hub
// exists the reports are only counted.
void params_hub_report_seam(kiv_param_object *r);
KIV_EXPORT long params_hub_reports_seen();
// The built-in "sprintf" object's "eval" of a checked format with one value;
// false until that object exists, so that the caller falls back.
bool params_sprintf_seam(const char *format, double value, const char *text, std::string &out);
