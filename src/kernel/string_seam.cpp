// temporary: replaced by the string class (string_getptr, string_new, object_free).
// Until then no string object exists, so atoms never hold one.
#include "kernel/string_seam.h"

const char *kiv_string_text(void *x)
{
    (void)x;
    return nullptr;
}

void *kiv_string_make(const char *text)
{
    (void)text;
    return nullptr;
}

void kiv_string_release(void *x)
{
    (void)x;
}
