// Stand-in for the window layer's "closeall"; see quit_seams.h. The documents
// themselves are closed when the program shuts down.
#include "app/startup/quit_seams.h"

#include <kiv/kiv_alert.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_patcher.h>

#include "patcher/patcher_shared.h"

#include <vector>

namespace {

struct Changed {
    kiv_patcher *p;
    uint64_t serial;
};

} // namespace

extern "C" KIV_EXPORT int quit_closeall_seam(void)
{
    std::vector<Changed> changed;
    patcher_foreach(
        [](kiv_patcher *p, void *arg) {
            if (!p->box && !jpatcher_findparentpatcher(p) && jpatcher_get_dirty(p))
                static_cast<std::vector<Changed> *>(arg)->push_back({p, object_serial(p)});
            return false;
        },
        &changed);
    for (const Changed &c : changed) {
        if (!object_islive(c.p, c.serial) || !jpatcher_get_dirty(c.p))
            continue;
        const char *title = c.p->filename && c.p->filename->name[0] ? c.p->filename->name : "Untitled";
        const short answer = wind_advise(c.p, "Save changes to \"%s\" before closing?", title);
        if (answer == 3)
            return 1;
        if (answer == 1) {
            // an untitled document has nowhere to go without a file dialog: stay
            if (!c.p->filename || !c.p->filename->name[0] || !c.p->path ||
                jpatcher_saveto(c.p, nullptr, c.p->filename->name, c.p->path) != 0)
                return 1;
        }
    }
    return 0;
}
