// What the controller asks of other parts, and stand-ins for those not built yet; see controller_seams.h.
#include "patcher/controller/controller_seams.h"

#include <kiv/kiv_preferences.h>
#include <kiv/kiv_atom.h>
#include <kiv/kiv_attr.h>
#include <kiv/kiv_jmenu.h>
#include <kiv/kiv_parameter.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_sysmem.h>

#include <vector>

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

// The label of the command table's command of that name.
const char *controller_commandlabel_seam(kiv_symbol *command)
{
    kiv_jcommand *c = jcommand_lookup(command);
    kiv_symbol *label = c ? object_attr_getsym(c, gensym("label")) : nullptr;
    return label ? label->name : nullptr;
}

// The title of the menu table's menu of that name.
const char *controller_menutitle_seam(kiv_symbol *menu)
{
    kiv_jmenu *m = jmenu_lookup(menu);
    kiv_symbol *label = m ? object_attr_getsym(m, gensym("label")) : nullptr;
    return label ? label->name : nullptr;
}

namespace {
bool (*g_view_select)(void *view, void *target, bool line) = nullptr;
} // namespace

void controller_set_view_select(bool (*add)(void *view, void *target, bool line))
{
    g_view_select = add;
}

// A patcher view adds to its surface's selection; any other view that keeps
// "selectedboxes" or "selectedlines" lists gets the object appended there.
void controller_view_select_seam(void *view, void *target, bool line)
{
    if (!view || !target || object_isnogood(view))
        return;
    if (g_view_select && g_view_select(view, target, line))
        return;
    kiv_symbol *attr = gensym(line ? "selectedlines" : "selectedboxes");
    if (!object_attr_get(view, attr))
        return;
    kiv_atom_long ac = 0;
    kiv_atom *av = nullptr;
    object_attr_getvalueof(view, attr, &ac, &av);
    std::vector<kiv_atom> list(av, av + (av ? ac : 0));
    sysmem_freeptr(av);
    for (const kiv_atom &a : list)
        if (a.type == KIV_A_OBJ && a.w.o == target)
            return;
    kiv_atom a;
    atom_setobj(&a, target);
    list.push_back(a);
    object_attr_setvalueof(view, attr, kiv_atom_long(list.size()), list.data());
}

// No object collections yet: the recent objects are not kept.
void controller_recentobject_seam(void *, kiv_symbol *)
{
}

// The parameter of that long name in the hub serving the patcher.
void *controller_parameter_seam(void *patcher, kiv_symbol *longname)
{
    return param_hub_findbyname(patcher, longname);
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
