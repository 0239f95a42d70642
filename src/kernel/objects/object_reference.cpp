// "object_reference": an object standing for another; messages sent to it
// reach the referenced object through its "decorator" method.
#include "kernel/objects/class_private.h"

#include "kernel/symbols/kernel_syms.h"

namespace {

struct object_reference_rec {
    kiv_object ob;
    void *ref;
};

kiv_class *g_object_reference_class = nullptr;

void *object_reference_new(void *ref)
{
    auto *x = static_cast<object_reference_rec *>(object_alloc(g_object_reference_class));
    if (x)
        x->ref = ref;
    return x;
}

void *object_reference_decorator(object_reference_rec *x, kiv_symbol *)
{
    return x->ref;
}

void *object_reference_clone(object_reference_rec *x)
{
    return object_reference_new(x->ref);
}

} // namespace

kiv_err object_reference_classinit()
{
    if (g_object_reference_class)
        return 0;
    kiv_class *c = class_new("object_reference", kmeth(object_reference_new), nullptr,
                             sizeof(object_reference_rec), nullptr, KIV_A_CANT, 0);
    if (!c)
        return KIV_ERR_OUT_OF_MEM;
    class_addmethod(c, kmeth(object_reference_decorator), "decorator", KIV_A_CANT, 0);
    class_addmethod(c, kmeth(object_reference_clone), "object_clone", KIV_A_CANT, 0);
    g_object_reference_class = c;
    return class_register(ksyms().nobox, c);
}
