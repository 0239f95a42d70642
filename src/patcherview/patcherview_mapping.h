// The view's mapping mode: the mode switch, the learning-focus box, the
// overlay it answers, making a box mappable, the mapping commands and the
// drawer tabs of the mappings and the search.
#pragma once

#include <kiv/kiv_class.h>
#include <kiv/kiv_export.h>
#include <kiv/kiv_types.h>

struct t_patcherview;

namespace kiv::patcherview {

// "mappingenabled", the learning-focus methods and "mappingoverlaycomponent".
void add_mapping_methods(kiv_class *c);

// The mapping commands' actions and enablers (the commands table's entries).
kiv_atom_long cmd_enablemapping(t_patcherview *v, kiv_symbol *cmd, kiv_atom_long ac, kiv_atom *av, kiv_atom *rv);
kiv_atom_long en_enablemapping(t_patcherview *v, kiv_symbol *cmd);
kiv_atom_long cmd_enableformapping(t_patcherview *v, kiv_symbol *cmd, kiv_atom_long ac, kiv_atom *av, kiv_atom *rv);
kiv_atom_long en_enableformapping(t_patcherview *v, kiv_symbol *cmd);
kiv_atom_long cmd_deletemapping(t_patcherview *v, kiv_symbol *cmd, kiv_atom_long ac, kiv_atom *av, kiv_atom *rv);
kiv_atom_long en_deletemapping(t_patcherview *v, kiv_symbol *cmd);
kiv_atom_long cmd_sourcemap(t_patcherview *v, kiv_symbol *cmd, kiv_atom_long ac, kiv_atom *av, kiv_atom *rv);
kiv_atom_long en_sourcemap(t_patcherview *v, kiv_symbol *cmd);
kiv_atom_long cmd_drawertab(t_patcherview *v, kiv_symbol *cmd, kiv_atom_long ac, kiv_atom *av, kiv_atom *rv);
kiv_atom_long en_drawertab(t_patcherview *v, kiv_symbol *cmd);
// The "mapping_ctx_box" attribute: the box while it lives, else none.
kiv_err mapping_ctx_box_get(t_patcherview *v, void *attr, kiv_atom_long *ac, kiv_atom **av);

} // namespace kiv::patcherview

// Makes the box mappable for the source ("midi" or "key") or not, when it
// takes part in the parameter system: its "parameter_enable" is set through
// the patcher's controller (one undo step) when it differs; on, the
// parameter maps switch to the source and the box becomes the learning
// focus; off, in mapping mode, the learning focus is cleared.
KIV_EXPORT void patcherview_setboxmappable(void *view, kiv_symbol *source, void *box, long on);
// The mapping context item for a box's parameter status: enabled for 2 or 3,
// "Disable for Mapping" for 3, else "Enable for Mapping" (translated).
KIV_EXPORT const char *patcherview_mappingitem(long status, int *enabled);
// The box whose mapping menu is open (null: none), kept with its serial.
KIV_EXPORT void patcherview_setmappingctxbox(void *view, void *box);
// The drawer tab state of a command for a tab: 0 when the window's frame
// view has no frame or its window does not grow (the command is disabled);
// else 1, with the out flag set (and the command ticked, with setstate) when
// the drawer is open on that tab, the command unticked otherwise.
KIV_EXPORT long patcherview_drawertabstate(void *view, kiv_symbol *command, kiv_symbol *tabname, long *out,
                                           long setstate);
