// Stand-ins for the parameter hub; see params_seams.h.
#include "params/params_seams.h"

#include <kiv/kiv_atom.h>
#include <kiv/kiv_attr.h>
#include <kiv/kiv_symbol.h>

#include "params/param_record.h"

void params_hub_value_seam(kiv_param_object *r, double linear)
{
    using namespace kiv::params;
    const ChangeState cs = change_state(r);
    r->liveval = liveval_of(range_of(r), linear);
    if (!r->owner)
        return;
    std::lock_guard<std::recursive_mutex> g(*r->lock);
    ChangeContext c(r, 2, cs.notify);
    kiv_atom a;
    atom_setfloat(&a, curve(range_of(r), r->liveval));
    object_attr_setvalueof(r->owner, gensym("valueof"), 1, &a);
}

void *params_hub_new_seam(void *)
{
    return nullptr;
}
