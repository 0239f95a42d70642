// The patcher's answers to the lower rooms' hooks: for the kernel the error
// display of posts, the places of event contexts, and for the outlets the
// top-level patcher, the outlets-disabled byte, the obtrusive error and the
// overflow listener it holds; for the dictionaries the current patcher and
// the document being loaded; for the settings the patchers that follow the
// object defaults.
#include "patcher/patcher_hooks.h"

#include <kiv/kiv_patcher.h>

#include "containers/hooks.h"
#include "kernel/hooks.h"
#include "patcher/patcher_private.h"
#include "settings/hooks.h"

namespace {

// The patcher that shows x takes the text as a notice (an ordinary error of x
// when no patcher up its chain has a window).
bool error_display(void *x, const char *text)
{
    void *p = jpatcher_ofobject(x);
    if (!p)
        return false;
    jpatcher_error_obtrusive(p, x, text, nullptr, nullptr, nullptr);
    return true;
}

// The file half; the projects room adds the project's name around it.
bool event_places(void *x, kiv_symbol **file, kiv_symbol **project)
{
    if (file)
        *file = nullptr;
    if (project)
        *project = nullptr;
    void *top = jpatcher_get_toppatcher(jpatcher_ofobject(x));
    if (!top)
        return false;
    if (file)
        *file = jpatcher_get_filename(top);
    return true;
}

void add_obtrusive_error(void *patcher, void *object, const char *text, void *owner)
{
    jpatcher_addobtrusiveerror(patcher, object, text, owner, 0);
}

} // namespace

void patcher_fill_hooks()
{
    kiv::KernelHooks &k = kiv::kernel_hooks;
    k.error_display = error_display;
    k.event_places = event_places;
    k.toppatcher = jpatcher_get_toppatcher;
    k.outlets_disabled = jpatcher_outletsdisabled;
    k.add_obtrusive_error = add_obtrusive_error;
    k.attach_listener = jpatcher_attachlistener;
    k.detach_listener = jpatcher_detachlistener;
    kiv::ContainerHooks &c = kiv::container_hooks;
    c.is_patcher = jpatcher_is_patcher;
    c.loading_document = patcher_loadingdocument;
    c.dictionary_modernui = jpatcher_dictionary_modernui;
    kiv::settings_hooks.defaults_follow = jpatcher_defaults_follow;
}
