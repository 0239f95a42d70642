// Start-up steps of parts not built yet; see kernel_init_pending.h.
#include "kernel/kernel_init_pending.h"

kiv_err video_docs_init_pending()
{
    return 0;
}

kiv_err dict_classinit_pending()
{
    return 0;
}
