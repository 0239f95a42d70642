// Stand-ins for the parts the patcher calls before they exist; see patcher_seams.h.
#include "patcher/patcher_seams.h"

#include <initializer_list>
#include <kiv/kiv_attr.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_symbol.h>

#include "kernel/class_private.h"
#include "patcher/patcher_private.h"

// No style library yet: nothing a document carries is new to it.
bool patcher_style_merge_seam(kiv_dictionary *)
{
    return false;
}

void patcher_style_apply_seam(void *, kiv_dictionary *)
{
}

void *patcher_controller_new_seam(void *patcher)
{
    kiv_symbol *name = gensym("jpatchercontroller");
    if (!class_getifloaded(gensym("nobox"), name))
        return nullptr;
    return object_new(gensym("nobox"), name, patcher);
}

// The controller answers its direct method "topserialnumber" with the number.
bool patcher_controller_topserial_seam(void *controller, int64_t *serial)
{
    if (!controller || object_isnogood(controller))
        return false;
    kiv_method m = zgetfn(controller, gensym("topserialnumber"));
    if (!m)
        return false;
    *serial = int64_t(reinterpret_cast<intptr_t>(fn_as<void *(*)(void *)>(m)(controller)));
    return true;
}

// No templates yet.
void *patcher_template_seam(kiv_symbol *)
{
    return nullptr;
}

// No preferences yet: the preference's default, off.
bool patcher_pref_savesingletons_seam()
{
    return false;
}

// No projects yet.
void *patcher_contextproject_seam()
{
    return nullptr;
}
