// Shared pieces of the built-in object classes: the box being made and
// tooltip texts.
#include "objects/objects_util.h"

#include <kiv/kiv_symbol.h>

#include "kernel/cformat.h"

#include <cstdarg>
#include <cstdio>

void *objects_creating_box()
{
    static kiv_symbol *const box = gensym("#B");
    return box->thing;
}

void objects_assist(char *s, const char *fmt, ...)
{
    if (!s)
        return;
    va_list ap;
    va_start(ap, fmt);
    kiv_vsnprintf_c(s, kObjectsAssistMax, fmt, ap);
    va_end(ap);
}

void objects_add_slot_methods(kiv_class *c, const kiv_method *ins, const kiv_method *fts, const kiv_method *sms,
                              int n)
{
    char name[16];
    for (int k = 0; k < n; k++) {
        std::snprintf(name, sizeof name, "in%d", k + 1);
        class_addmethod(c, ins[k], name, KIV_A_LONG, 0);
        std::snprintf(name, sizeof name, "ft%d", k + 1);
        class_addmethod(c, fts[k], name, KIV_A_FLOAT, 0);
        std::snprintf(name, sizeof name, "sm%d", k + 1);
        class_addmethod(c, sms[k], name, KIV_A_GIMME, 0);
    }
}
