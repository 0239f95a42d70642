// The kernel's hooks as they stand until the rooms above fill them: the
// answers of a kernel without those rooms.
#include "kernel/hooks.h"

namespace {

void no_class_parameters(kiv_class *)
{
}

void no_object_parameters(void *, kiv_atom_long, kiv_atom_long)
{
}

void no_defaults(kiv_class *, void *)
{
}

void no_error_subscribers(void *, kiv_symbol *, const char *)
{
}

bool no_error_display(void *, const char *)
{
    return false;
}

char *no_dictionary_text(void *)
{
    return nullptr;
}

bool no_places(void *, kiv_symbol **file, kiv_symbol **project)
{
    if (file)
        *file = nullptr;
    if (project)
        *project = nullptr;
    return false;
}

void *no_toppatcher(void *)
{
    return nullptr;
}

unsigned char *no_disabled_byte(void *)
{
    return nullptr;
}

void no_obtrusive_error(void *, void *, const char *, void *)
{
}

void no_listener(void *, void *)
{
}

kiv_int32 no_proxy_inlet(void *)
{
    return 0;
}

void no_proxy_inlet_back(void *, kiv_int32)
{
}

bool no_external_loading(kiv_symbol **, short *)
{
    return false;
}

kiv_err no_external_found(kiv_symbol *)
{
    return -1;
}

kiv_err no_param_classes()
{
    return 0;
}

const char *no_external_suffix()
{
    return nullptr;
}

void *no_context_project()
{
    return nullptr;
}

kiv_err no_project_file(void *, char *, short *, kiv_uint32 *, const kiv_uint32 *, kiv_int32, kiv_int32 *, kiv_int32)
{
    return -1;
}

void *no_param_hub(void *, bool)
{
    return nullptr;
}

} // namespace

constinit kiv::KernelHooks kiv::kernel_hooks = {
    no_class_parameters,
    no_object_parameters,
    no_defaults,
    no_error_subscribers,
    no_error_display,
    no_dictionary_text,
    no_places,
    no_toppatcher,
    no_disabled_byte,
    no_obtrusive_error,
    no_listener,
    no_listener,
    no_proxy_inlet,
    no_proxy_inlet_back,
    no_external_loading,
    no_external_found,
    no_external_suffix,
    no_param_classes,
    no_context_project,
    no_project_file,
    no_param_hub,
    nullptr, // no parameters: any listener may hear a load stage
    nullptr, // no alerts yet: nothing to clear
    nullptr, // no application: no quit request
    nullptr, // no application: no badges
    nullptr, // no MIDI ports yet
    nullptr, // no interface definitions read
    nullptr, // no setting: the console stays in the window menu
    nullptr, // no editor
    nullptr, // no MIDI ports: no feedback
    nullptr, // no windows: file dialogs are cancelled
    nullptr, // no attribute is made on first use
    nullptr, // no parameter records: the disabled states are the tables'
};
