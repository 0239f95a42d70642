// The class "fpviewer" of the file preferences window; it has no window (and
// no methods) until windows exist.
#include <kiv/kiv_class.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_symbol.h>

#include "files/files_classes.h"

extern "C" KIV_EXPORT kiv_err fpviewer_initclass(void)
{
    static kiv_class *c = class_new("fpviewer", nullptr, nullptr, sizeof(kiv_object), nullptr, 0);
    if (!c)
        return KIV_ERR_OUT_OF_MEM;
    kiv_err e = class_register(gensym("nobox"), c);
    return e == KIV_ERR_DUPLICATE ? KIV_ERR_NONE : e;
}
