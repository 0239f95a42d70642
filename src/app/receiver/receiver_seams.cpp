// Stand-ins for the parts the application receiver calls before they are
// built; see receiver_seams.h.
#include "app/receiver/receiver_seams.h"

#include <kiv/kiv_atom.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_symbol.h>

#include "app/receiver/receiver_internal.h"
#include "boxes/box_seams.h"
#include "kernel/hooks.h"
#include "ui/dialogs/dialogs.h"
#include "ui/menus/interface.h"

void receiver_blockpool_counters_seam(int, kiv_uint32 *got, kiv_uint32 *freed)
{
    *got = 0;
    *freed = 0;
}

void receiver_blockpool_reset_seam(void)
{
}

void receiver_document_open_seam(const char *, short)
{
}

void receiver_openakvd_seam(const char *, short)
{
}

// The views' tinge path, shared with the box layer and the window frame.
void receiver_tinge_seam(void *patcher, kiv_atom_long count, void **boxes, int front)
{
    kiv::boxes::box_tinge().tinge(patcher, count, boxes, front);
}

// The documentation window's request goes to the receiver's "showdoc".
void receiver_showdoc_seam(kiv_symbol *fullname)
{
    kiv_object *app = gensym("kiv")->thing;
    if (!app || object_isnogood(app) || !fullname)
        return;
    kiv_atom a;
    atom_setsym(&a, fullname);
    typedmess(app, gensym("showdoc"), 1, &a);
}

void receiver_tour_start_seam(kiv_symbol *)
{
}

void receiver_lesson_open_seam(kiv_symbol *)
{
}

void receiver_fill_hooks(void)
{
    kiv::kernel_hooks.category_badge = receiver_category_badge; // the palette's badges
    // what the custom menu bar object asks of the menus and the dialogs
    kiv::kernel_hooks.interface_definitions = [] { return static_cast<void *>(jmenu_interface_get()); };
    kiv::kernel_hooks.console_in_window_menu = [] { return receiver_kivinwmenu_get() == 0; };
    kiv::kernel_hooks.edit_beside_box = modaleditor_edit_beside_box;
}
