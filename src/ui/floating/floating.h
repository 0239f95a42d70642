// The calls of the floating helpers beside the patcher windows: toolbar
// captions and the "caption" class, and the clue window's texts.
#pragma once

#include <kiv/kiv_types.h>

extern "C" {

// Registers "caption" (name space "nobox").
KIV_EXPORT kiv_err caption_classinit(void);

// The clue window's kind (0 system, non-zero user; negative keeps it),
// headline and text; stored, and shown when the window is open.
KIV_EXPORT void jclue_settext(kiv_int32 kind, const char *headline, const char *text);
// Shows the clue window, making the "jclue" object (its class registered and
// the clue file loaded the first time); the object, or null.
KIV_EXPORT void *jclue_show(void);
// The clue object, or null while it was never shown (or was freed).
KIV_EXPORT void *jclue_get(void);
// The start-up step: sends "showclue" to "kiv" when "cluewindow_startup" is
// on (1), else 0.
KIV_EXPORT kiv_int32 jclue_startup_step(void);
}

#ifdef __cplusplus
namespace kiv::floating {
class ToolbarCaptionComponent;
// The caption a "caption" object shows now, or null.
ToolbarCaptionComponent *caption_of(void *x);
} // namespace kiv::floating
#endif
