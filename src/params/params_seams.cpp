// Stand-ins for the parameter hub; see params_seams.h.
#include "params/params_seams.h"

#include <kiv/kiv_atom.h>
#include <kiv/kiv_attr.h>
#include <kiv/kiv_symbol.h>

#include "params/param_record.h"

#include <atomic>

void params_hub_value_seam(kiv_param_object *r, double linear)
{
    using namespace kiv::params;
    if (!r->owner) {
        r->liveval = liveval_of(range_of(r), linear);
        return;
    }
    push(r, linear);
    report(r);
}

namespace {
std::atomic<long> g_reports{0};
}

void params_hub_report_seam(kiv_param_object *)
{
    g_reports++;
}

long params_hub_reports_seen()
{
    return g_reports.load();
}

bool params_sprintf_seam(const char *, double, const char *, std::string &)
{
    return false;
}
