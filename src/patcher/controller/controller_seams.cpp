// Stand-ins for the parts the controller calls before they exist; see controller_seams.h.
#include "patcher/controller/controller_seams.h"
#include "patcher/controller/controller_creation_seams.h"

#include <kiv/kiv_preferences.h>
#include <kiv/kiv_jbox.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_sysmem.h>

namespace {
kiv_symbol *g_crashrecovery = nullptr;
} // namespace

// The "crashrecovery" preference ("Ask" while the preferences have none); a
// value stored here (by tests) comes first.
kiv_symbol *controller_pref_crashrecovery_seam()
{
    if (g_crashrecovery)
        return g_crashrecovery;
    kiv_symbol *s = preferences_getsym(gensym("crashrecovery"));
    return s ? s : gensym("Ask");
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

// The plainest removal there is yet: the boxes' groups are deleted and the
// boxes freed, both recorded for undo.
kiv_atom_long jpatchercontroller_cut_remove_seam(kiv_jpatchercontroller *c, kiv_atom_long ac, kiv_atom *av)
{
    for (void *b : controller_boxes(c, ac, av)) {
        kiv_atom_long n = 0;
        kiv_atom *members = nullptr;
        if (jboxgroup_getgroupforbox(static_cast<kiv_jbox *>(b), &n, &members) == 0)
            jpatchercontroller_sendboxgroupdelete(c, n, members);
        sysmem_freeptr(members);
    }
    return controller_removeboxes_seam(c, ac, av);
}

// No prototype files are read yet.
kiv_dictionary *controller_prototype_seam(kiv_symbol *, kiv_symbol *)
{
    return nullptr;
}

// No parameter maps yet.
void *controller_parametermap_seam(void *)
{
    return nullptr;
}

// No styled attributes on boxes yet.
kiv_symbol *controller_stylekind_seam(void *, kiv_symbol *)
{
    return nullptr;
}

// No box keeps snapshots yet.
void *controller_snapshotlist_seam(void *)
{
    return nullptr;
}
