// Stand-ins for the object defaults and the style object of the parameter
// colours; see params_seams.h. Until those objects exist the values given to
// them are kept here by key.
#include "params/params_seams.h"

#include <kiv/kiv_atom.h>
#include <kiv/kiv_attr.h>
#include <kiv/kiv_symbol.h>

#include "params/param_record.h"

#include <array>
#include <mutex>
#include <unordered_map>

namespace {

std::mutex g_lock;
std::unordered_map<kiv_symbol *, std::array<double, 4>> g_values;

void keep(kiv_symbol *key, const double rgba[4])
{
    if (!key || !rgba)
        return;
    std::lock_guard<std::mutex> g(g_lock);
    g_values[key] = {rgba[0], rgba[1], rgba[2], rgba[3]};
}

} // namespace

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

void *params_defaults_object_seam()
{
    return gensym("defs")->thing;
}

void *params_style_object_seam()
{
    return nullptr;
}

void params_defaults_begin_seam(void *)
{
}

void params_defaults_end_seam(void *)
{
}

void params_defaults_initnameddefault_seam(void *, kiv_symbol *, kiv_symbol *)
{
}

void params_defaults_setcolor_seam(void *, kiv_symbol *key, const double rgba[4])
{
    keep(key, rgba);
}

void params_style_setdefault_seam(void *, kiv_symbol *attr, const double rgba[4])
{
    keep(attr, rgba);
}

extern "C" KIV_EXPORT kiv_err params_nameddefault_value(kiv_symbol *key, double rgba[4])
{
    std::lock_guard<std::mutex> g(g_lock);
    auto it = g_values.find(key);
    if (it == g_values.end() || !rgba)
        return KIV_ERR_GENERIC;
    for (int i = 0; i < 4; i++)
        rgba[i] = it->second[i];
    return 0;
}
