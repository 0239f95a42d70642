// Stand-ins for the parts the About box calls before they are built; see
// about_seams.h.
#include "app/about/about_seams.h"

#include <kiv/kiv_attr.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_patcher.h>
#include <kiv/kiv_symbol.h>

void about_window_seam(void *patcher, void *about)
{
    if (!patcher)
        return;
    if (object_getmethod(patcher, gensym("vis")))
        object_method(patcher, gensym("vis"));
    if (void *view = jpatcher_get_firstview(patcher))
        object_attr_setobj(view, gensym("owner"), about);
}
