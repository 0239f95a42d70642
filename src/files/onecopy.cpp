// The class "onecopy" in "box": no methods and nothing to free.
#include <kiv/kiv_class.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_symbol.h>

#include "files/files_classes.h"

extern "C" KIV_EXPORT kiv_err onecopy_initclass(void)
{
    static kiv_class *c = class_new("onecopy", nullptr, nullptr, sizeof(kiv_object), nullptr, 0);
    if (!c)
        return KIV_ERR_OUT_OF_MEM;
    kiv_err e = class_register(gensym("box"), c);
    return e == KIV_ERR_DUPLICATE ? KIV_ERR_NONE : e;
}
