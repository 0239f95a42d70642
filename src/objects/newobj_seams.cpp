// Stand-in for the legacy object creator "#N": the creator messages of
// "seq" and "setclock", for the class definition of "#N" to add when it lands.
#include "objects/newobj_seams.h"
#include "objects/seq_classes.h"

#include "kernel/class_private.h"

extern "C" KIV_EXPORT void seq_newobj_messages_pending(kiv_class *newobj_class)
{
    if (!newobj_class)
        return;
    class_addmethod(newobj_class, kmeth(seq_new), "seq", KIV_A_GIMME, 0);
    class_addmethod(newobj_class, kmeth(setclock_new), "setclock", KIV_A_GIMME, 0);
}
