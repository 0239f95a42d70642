// The containers' hooks as they stand until the rooms above fill them: the
// answers of containers without those rooms.
#include "containers/hooks.h"

namespace {

kiv_atom_long no_patcher(void *)
{
    return 0;
}

kiv_dictionary *no_loading_document()
{
    return nullptr;
}

kiv_atom_long modern_without_document(kiv_dictionary *)
{
    return 1;
}

kiv_err no_fullname(short, const char *, char *, size_t)
{
    return -1;
}

kiv_err no_yaml()
{
    return -1;
}

void no_debug_statistics(const char *, kiv_atom_long)
{
}

} // namespace

constinit kiv::ContainerHooks kiv::container_hooks = {
    no_patcher,
    no_loading_document,
    modern_without_document,
    no_fullname,
    no_yaml,
    no_debug_statistics,
};
