// Start-up list of the built-in object classes, run once by kernel start-up
// after the kernel's own classes.
#include "objects/objects_init.h"

#include "kernel/buffers_classes.h"
#include "objects/error_internal.h"
#include "objects/proxy_internal.h"
#include "objects/seq_classes.h"

extern "C" KIV_EXPORT void objects_init(void)
{
    proxy_initclass();
    toolfile_initclass();
    error_initclass();
    seq_initclass();
    follow_initclass();
    setclock_initclass();
}
