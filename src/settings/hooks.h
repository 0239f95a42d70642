// What the settings ask of the rooms above them. A hook starts as the
// settings' answer while the room that gives it has not started; that room
// fills it at start-up (kernel_init fills them before any defaults object can
// be made).
#pragma once

#include <kiv/kiv_types.h>

namespace kiv {

struct SettingsHooks {
    // Every patcher follows a change of the global defaults
    // ("defaultvaluechanged", data: the change record) or the end of a
    // transaction ("defaultupdatetransaction").
    void (*defaults_follow)(void *defaults, kiv_symbol *msg, void *data);
    // The defaults objects' "loadskin" message, which the preference files
    // answer; null: the class has none.
    kiv_method defaults_loadskin;
};

extern SettingsHooks settings_hooks;

} // namespace kiv
