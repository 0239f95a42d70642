// The settings' hooks as they stand until the rooms above fill them.
#include "settings/hooks.h"

namespace {

void no_followers(void *, kiv_symbol *, void *)
{
}

} // namespace

constinit kiv::SettingsHooks kiv::settings_hooks = {
    no_followers,
    nullptr,
};
