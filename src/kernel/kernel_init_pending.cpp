// Start-up steps of parts not built yet; see kernel_init_pending.h.
#include "kernel/kernel_init_pending.h"

#include "files/files_classes.h"
#include "kernel/outlet_private.h"

#include <kiv/kiv_legacy.h>
#include <kiv/kiv_systime.h>

#include "kernel/attr_private.h"
#include "kernel/legacy_private.h"
#include "kernel/registration_private.h"

void kernel_random_seed_pending()
{
    random_shuffled_seed(kiv_int32(systime_ms() & 0x7fffffff));
}

bool registered_object_tables_pending()
{
    return registered_object_tables_make();
}

kiv_err attr_classinit_pending()
{
    return attr_classinit();
}

kiv_err reg_object_classinit_pending()
{
    return reg_object_classinit();
}

kiv_err outlet_lock_init_pending()
{
    return kiv_flow_init();
}

kiv_err obex_tester_classinit_pending()
{
    obex_container_classinit();
    return obex_tester_classinit();
}

kiv_err obfile_classinit_pending()
{
    kiv_err e = obfile_initclass();
    kiv_err w = filewatcher_initclass();
    return e ? e : w;
}

kiv_err video_docs_init_pending()
{
    return 0;
}

kiv_err symobject_classinit_pending()
{
    kiv_err r = symobject_classinit();
    global_eventnotifier_init();
    return r;
}

kiv_err param_object_classinit_pending()
{
    return 0;
}

kiv_err dict_classinit_pending()
{
    return 0;
}

kiv_err project_classinit_pending()
{
    return 0;
}
