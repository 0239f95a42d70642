// What the atoms need of string objects, over the string class.
#include "kernel/symbols/string_seam.h"

#include <kiv/kiv_object.h>
#include <kiv/kiv_string.h>

const char *kiv_string_text(void *x)
{
    if (!kiv_is_string_object(x))
        return nullptr;
    const char *t = string_getptr(static_cast<kiv_string *>(x));
    return t ? t : "";
}

void *kiv_string_make(const char *text)
{
    return string_new(text);
}

void kiv_string_release(void *x)
{
    if (kiv_is_string_object(x))
        object_free(x);
}
