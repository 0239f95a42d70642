// Stand-ins for the parts the controller calls before they exist; see controller_seams.h.
#include "patcher/controller/controller_seams.h"

namespace {
kiv_symbol *g_crashrecovery = nullptr;
} // namespace

// No preferences yet: the value last stored, else the default "Ask".
kiv_symbol *controller_pref_crashrecovery_seam()
{
    return g_crashrecovery ? g_crashrecovery : gensym("Ask");
}

void controller_pref_setcrashrecovery_seam(kiv_symbol *value)
{
    g_crashrecovery = value;
}

// No command table yet: no command has a label.
const char *controller_commandlabel_seam(kiv_symbol *)
{
    return nullptr;
}

// No menu table yet.
const char *controller_menutitle_seam(kiv_symbol *)
{
    return nullptr;
}

// No editing view yet: a view has no selection to add to.
void controller_view_select_seam(void *, void *, bool)
{
}

// No parameter hub yet: a patcher has no parameters.
void *controller_parameter_seam(void *, kiv_symbol *)
{
    return nullptr;
}
