// Registration of the list and table classes, which start-up makes before
// the class registry exists.
#include "containers/container_classes.h"

#include "containers/hashtab_private.h"
#include "containers/linklist_private.h"

#include <kiv/kiv_class.h>
#include <kiv/kiv_symbol.h>

#include <atomic>

namespace {
// Registers the three container classes in "nobox" and sets a flag once all are in, so later calls
// return at once. After a failure the flag stays clear and a later call tries all three again.
std::atomic<bool> g_registered{false};
} // namespace

extern "C" KIV_EXPORT kiv_err container_classes_register(void)
{
    if (g_registered.load(std::memory_order_acquire))
        return 0;
    kiv_class *const classes[] = {kiv::ll::list_class(), kiv::ht::table_class_get(), kiv::ht::entry_class_get()};
    kiv_err result = 0;
    for (kiv_class *c : classes) {
        kiv_err err = c ? class_register(gensym("nobox"), c) : KIV_ERR_OUT_OF_MEM;
        // A duplicate counts as success, so a retry passes over classes registered earlier.
        if (err != 0 && err != KIV_ERR_DUPLICATE)
            result = err;
    }
    if (result == 0)
        g_registered.store(true, std::memory_order_release);
    return result;
}
