// Start-up steps of parts not built yet; see kernel_init_pending.h.
#include "kernel/kernel_init_pending.h"

void kernel_random_seed_pending()
{
}

bool registered_object_tables_pending()
{
    return true;
}

kiv_err attr_classinit_pending()
{
    return 0;
}

kiv_err scheduler_init_pending()
{
    return 0;
}

kiv_err reg_object_classinit_pending()
{
    return 0;
}

kiv_err outlet_lock_init_pending()
{
    return 0;
}

kiv_err obex_tester_classinit_pending()
{
    return 0;
}

kiv_err sketch_image_classinit_pending()
{
    return 0;
}

kiv_err obfile_classinit_pending()
{
    return 0;
}

kiv_err video_docs_init_pending()
{
    return 0;
}

kiv_err symobject_classinit_pending()
{
    return 0;
}

kiv_err param_object_classinit_pending()
{
    return 0;
}

kiv_err graph_classinit_pending()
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
